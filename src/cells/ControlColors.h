#pragma once
// Colours the painted controls share: the classic design's switch and track colours, and the
// conversion of the design's ARGB values for the painter.

#include "Records.h"

#include <QColor>

namespace controlColors {
inline QColor argb(Rgba c) { return QColor::fromRgba(c); }
constexpr Rgba kClassicOn = 0xFF00B0EE;
constexpr Rgba kClassicTrack = 0xFFB8B8B8;
constexpr Rgba kClassicKnobBorder = 0xFF909090;
} // namespace controlColors
