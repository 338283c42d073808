#include "CellKinds.h"
#include "ThermostatCells.h"

void registerCells()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerControlCells();
    registerValueCells();
    registerThermostatCells();
}
