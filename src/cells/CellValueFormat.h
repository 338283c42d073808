#pragma once

#include <QString>

// preUnits + (factor * v + shift, fixed with `decimals` decimals, "." as separator) + units.
// A result that rounds to zero never shows a minus sign.
QString formatCellValue(double v, const QString &preUnits, const QString &units, double factor, double shift,
                        int decimals);
