/*
 * Builds the display text as preUnits, then factor * v + shift in fixed notation with 0..10
 * decimals, then units; a non-finite result shows as zero.
 */
#include "CellValueFormat.h"

#include "Clock.h"
#include "Helpers.h"
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

QString formatCellValue(double v, const QString &preUnits, const QString &units, double factor, double shift,
                        int decimals)
{
    const int d = qBound(0, decimals, 10);
    double shown = factor * v + shift;
    if (!std::isfinite(shown))
        shown = 0;
    // For example, -0.004 with 2 decimals gives round(0.4) = 0, so it prints "0.00" and not
    // "-0.00".
    if (std::round(std::abs(shown) * std::pow(10.0, d)) == 0)
        shown = 0; // no "-0.0"
    const QString n = QString::number(shown, 'f', d);
    return preUnits + n + units;
}
