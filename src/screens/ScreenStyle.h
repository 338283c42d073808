#pragma once
// The look the management screens share: colours, fonts and sizes from the design in use
// (Design), so a design or scale change restyles every screen the same way.

#include "Records.h"

#include <QColor>
#include <QString>

class QWidget;

namespace ScreenStyle {
// The style sheet of a screen and its dialogs for the current design and scale. Object names
// it knows: "card" (a grouped panel), "sectionlabel", "titlelabel", "layer" (a dim overlay),
// "layerpanel" (the panel on it), "hintlabel"; buttons with the property primary=true stand out.
QString styleSheet();
// Applies the style sheet and the page background to a screen's top widget.
void apply(QWidget *screen);
// The same, and the page background drawn behind the screen's own widgets (for a screen that
// is shown on something lighter than its text, as a popup window's panel may be).
void applyWithBackground(QWidget *screen);
// The background of lists and fields (what the style sheet gives them).
QColor fieldBackground();
// The text colour of the screens.
QColor textColor();
// The text colour of a scene list on a screen: the design's text, or dark on the classic
// design's light rows.
Rgba sceneListTextColor();
// A text colour meant for a light background (the device's row colours: dark green, dark red,
// navy), kept in its hue but made light or dark enough to read on background.
QColor readableOn(QColor text, const QColor &background);
// The contrast of two colours, 1 (none) to 21 (black on white).
double contrast(const QColor &a, const QColor &b);
} // namespace ScreenStyle
