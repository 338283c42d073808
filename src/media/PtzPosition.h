#pragma once
// A camera's answer to a position query or a pan/tilt/zoom command, read in the three dialects
// cameras speak: "name=value" lines ("pan", "tilt", "zoom", any case); "status.Postion[n]=" or
// "status.AbsPosition[n]=" lines; or an XML "<AbsoluteHigh>" element with "<azimuth>",
// "<elevation>" and "<absoluteZoom>". Numbers that do not read count as 0.

#include <QString>
#include <optional>

struct PtzPosition
{
    std::optional<double> pan, tilt, zoom;
    bool found() const { return pan || tilt || zoom; }
};

struct PtzRanges
{
    double tiltMin = -100, tiltMax = 100, zoomMin = -100, zoomMax = 100;
    bool tiltInverted = false;
};

// The position the answer gives, or nothing found. In the second and third dialects the tilt is
// mirrored within its range when inverted and the zoom kept within its range; the first
// dialect's values are taken as they are.
PtzPosition readPtzPosition(const QString &answer, const PtzRanges &ranges);
