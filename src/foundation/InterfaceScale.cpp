/*
 * Brings a scale factor into the allowed range and returns the index of the closest entry in
 * kSteps, the larger on a tie, so 2.25 gives index 7 (2.5).
 */
#include "InterfaceScale.h"

#include <algorithm>
#include <cmath>

namespace InterfaceScale {

double bounded(double factor)
{
    if (!std::isfinite(factor) || factor <= 0)
        return 1.0;
    return std::clamp(factor, kMinimum, kMaximum);
}

int nearestStep(double factor)
{
    factor = bounded(factor);
    int nearest = 0;
    for (int i = 1; i < int(kSteps.size()); ++i)
        if (std::abs(kSteps[size_t(i)] - factor) <= std::abs(kSteps[size_t(nearest)] - factor))
            nearest = i;
    return nearest;
}

} // namespace InterfaceScale
