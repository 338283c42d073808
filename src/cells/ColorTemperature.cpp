/*
 * Converts colour temperatures: a 0..1 curve position becomes an opaque colour, and values are
 * mapped both ways between slider positions 0..100 and Kelvin.
 */
#include "ColorTemperature.h"

#include "Helpers.h"

#include <QtGlobal>
#include <cmath>
#include <utility>

Rgba colorOfTemperature(double t)
{
    // The cell's dot and popup cut the channels down (the stored colours round them).
    const RgbF c = colorTemperatureCurve(t);
    // Each channel is scaled by 256 and floored; for example, 0.5 gives 128, and 1.0 gives 256,
    // which is clamped to 255.
    auto ch = [](double v) { return Rgba(qBound(0, int(std::floor(v * 256)), 255)); };
    return 0xFF000000u | (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
}

int kelvinOfPosition(double p, int minK, int maxK)
{
    if (minK > maxK)
        std::swap(minK, maxK);
    p = qBound(0.0, p, 100.0);
    // For example, on the range 2100..6500 with p = 25: 75 * 4400 / 100 + 2100 = 5400 K.
    return int(std::lround((100 - p) * (maxK - minK) / 100.0 + minK));
}

double positionOfKelvin(double k, int minK, int maxK)
{
    if (minK > maxK)
        std::swap(minK, maxK);
    if (maxK == minK)
        return 0;
    return qBound(0.0, 100 - (k - minK) * 100.0 / (maxK - minK), 100.0);
}
