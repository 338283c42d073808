#include "CellKinds.h"
#include "ThermostatCells.h"
#include "CellPopup.h"
#include "PhotoPage.h"

void registerCells()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerControlCells();
    registerValueCells();
    registerThermostatCells();
    // A floor plan keeps its opened cell while a popup over the window is in use.
    PhotoPage::setBusyCheck([] { return CellPopup::shownPopup() != nullptr; });
}
