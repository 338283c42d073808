#include "hovraCells.h"

void registerValueCells()
{
}
