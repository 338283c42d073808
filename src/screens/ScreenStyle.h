#pragma once
// The look the management screens share: colours, fonts and sizes from the design in use
// (Design), so a design or scale change restyles every screen the same way.

#include <QString>

class QWidget;

namespace ScreenStyle {
// The style sheet of a screen and its dialogs for the current design and scale. Object names
// it knows: "card" (a grouped panel), "sectionlabel", "titlelabel", "layer" (a dim overlay),
// "layerpanel" (the panel on it), "hintlabel"; buttons with the property primary=true stand out.
QString styleSheet();
// Applies the style sheet and the page background to a screen's top widget.
void apply(QWidget *screen);
} // namespace ScreenStyle
