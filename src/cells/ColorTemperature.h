#pragma once
// Colour temperatures of the dimmer cell and the colour-temperature popup.

#include "Records.h"

// The colour of a colour temperature: t from 0 (coldest) to 1 (warmest).
Rgba colorOfTemperature(double t);

// Colour temperature on a slider of 0..100 over a Kelvin range: the left end (0) is the
// coldest. A range without width puts every temperature at 0 and every position at the
// minimum, instead of dividing by zero; a reversed range is read the right way round.
int kelvinOfPosition(double p, int minK, int maxK);
double positionOfKelvin(double k, int minK, int maxK);
