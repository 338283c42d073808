#pragma once
// The interface scale (the factor every design size is multiplied by): one setting
// (AppSettings::GSF), one range and one list of steps for every place that changes it: the
// style screen's slider, the settings screen's choice, the account import and the settings file.

#include <array>

namespace InterfaceScale {

constexpr double kMinimum = 0.5;
constexpr double kMaximum = 4.0;
// The steps a user picks from, smallest first.
constexpr std::array<double, 10> kSteps{0.5, 0.6, 0.8, 1.0, 1.2, 1.5, 2.0, 2.5, 3.0, 4.0};

// A stored or imported factor brought into the range (1 for one that is not a number or not
// above 0).
double bounded(double factor);
// The index of the step nearest to a factor (the larger one when it lies halfway).
int nearestStep(double factor);

} // namespace InterfaceScale
