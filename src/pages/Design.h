#pragma once
// The program-wide design: the classic design or "design one" with six colour schemes, the
// scale factor, the palette of role colours, the font factories and the background shapes
// that group cells. Pages, cells, popups and views ask here instead of using literals, so a
// design change re-colours the whole interface. Main thread only.

#include "Records.h"

#include <QFont>
#include <QPainterPath>
#include <QString>
#include <functional>
#include <optional>

class Settings;

namespace Design {

int getDesignType();
int getColorScheme();
// Design one with scheme 4, 5 or 6.
bool isDarkScheme();
double scaleFactor();
void setScaleFactor(double gsf);
// A design value in pixels at the current scale.
inline int px(double v) { return int(v * scaleFactor() + 0.5); }

// Stores the design; with save, also in the current account (which then keeps the user's own
// choice) and in the settings file, and the pages are rebuilt.
void setDesign(int type, int scheme, bool autoDark, bool save);
// Remakes the shared cell fonts and asks the shell to rebuild the pages.
void refreshDesignFonts();
// The shell's part of a design change: rebuild the layout, update the status icon.
void setOnDesignChanged(std::function<void()> f);
// Saving the design needs the accounts: the shell gives access to the current one and to
// the settings file.
struct AccountAccess
{
    std::function<Settings *()> current;
    std::function<void()> save;
};
void setAccountAccess(AccountAccess access);

// ---- Palette (32-bit ARGB; every colour is 0 in the classic design) ----
Rgba accentColor();
Rgba selectedCellColor();
Rgba reverseStartColor();
Rgba cellTextColor();
Rgba selectedTextColor();
Rgba pageBackgroundColor();
Rgba cellColor();
Rgba photoPageBackgroundColor();
Rgba headerBackgroundColor();
Rgba headerTextColor();
Rgba backButtonColor();
Rgba separatorColor();
Rgba shadowColor();
Rgba photoShadowColor();
Rgba buttonColor();
Rgba buttonActiveColor();
Rgba buttonIconColor();
Rgba buttonActiveIconColor();
Rgba disabledButtonColor();
Rgba disabledButtonActiveColor();
Rgba disabledIconColor();
Rgba disabledButtonActiveIconColor();
Rgba viewTextColor();
Rgba valueTextColor();
Rgba chartColor();

// ---- Fonts (sizes at the current scale) ----
QFont cellFont();
QFont headerFont();
QFont smallFont();
QFont smallPlainFont();
QFont valueFont();
QFont mediumFont();
QFont largeFont();
QFont hugeFont();
QFont tinyFont();
QFont captionFont();
QFont groupHeaderFont();
QFont photoIconFont();
// The two shared cell fonts; the second one's size follows the scale (16 × GSF).
const QFont &sharedCellFont();
const QFont &sharedCellFont2();

// ---- Cell shapes ----
// The background that groups cells: rounded corners where a group ends (schemes 1-4), or
// cut corners (schemes 5 and 6): the top-right at a group's top, the bottom-left at its bottom.
struct CellShape
{
    bool cutCorners = false;
    int tag = 0; // 1 top, 2 bottom, 3 both, 0 neither
    double radius = 21;
};
std::optional<CellShape> createCellShape(bool top, bool bottom);
void updateCellShape(CellShape &shape, bool top, bool bottom);
// The outline of a shape at a size, in pixels.
QPainterPath cellShapePath(const CellShape &shape, const QSizeF &size);
// The path text of a cut-corner shape at a size (24 px cut top right, 12 px bottom left);
// empty for tag 0, which keeps its plain rectangle.
QString cutCornerPathText(int tag, double width, double height);

// ---- Page colours of the classic design ----
// What a page shows where its options name no colour of their own, and the header's colours
// until its page controller sets them.
namespace classicPage {
constexpr Rgba text = 0xFF000000;
constexpr Rgba background = 0xFFFFFFFF;
constexpr Rgba separator = 0xFFE0E0E0;
constexpr Rgba headerBackground = 0xFF728CA7;
constexpr Rgba headerStartBackground = 0xFF2B65AD;
constexpr Rgba headerStartText = 0xFFEEEEDD;
} // namespace classicPage
// The line under a page header in design one.
constexpr Rgba headerBottomLineColor = 0x30808080;
// The layout's background behind its frames.
constexpr Rgba layoutBackgroundColor = 0xFFFFFFFF;

} // namespace Design
