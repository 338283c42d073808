#include "hovraCells.h"

void registerControlCells()
{
}
