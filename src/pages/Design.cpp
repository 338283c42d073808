/*
 * Keeps the program-wide design state in one function-local State and derives every design value
 * from it. Palette functions pick one of six entries by colour scheme, and only in design one;
 * font factories multiply design pixel sizes by the scale factor; cell shapes become painter
 * paths. setDesign and setScaleFactor update the state and then rebuild the two shared cell fonts,
 * so they must run before sharedCellFont is read. A saved design change goes through the
 * AccountAccess callbacks and ends in refreshDesignFonts, which calls the shell's onChanged hook.
 */
#include "Design.h"

#include "BundledFonts.h"
#include "Settings.h"

#include <QGuiApplication>

#include <array>

namespace Design {

namespace {

// Defaults are the classic design (type 0) at scale 1.0, with no shell hooks set.
struct State
{
    int type = 0;
    int scheme = 0;
    double gsf = 1.0;
    QFont cellFont1, cellFont2;
    std::function<void()> onChanged;
    AccountAccess accounts;
};

State &state()
{
    // Created on first use and shared by every function in this file.
    static State s;
    return s;
}

bool designOne()
{
    return state().type == 1;
}

// Scheme 1..6 as an index; anything else behaves as scheme 1.
int schemeIndex()
{
    const int s = state().scheme;
    // For example, scheme 4 gives index 3, while scheme 0 or 7 gives index 0.
    return s >= 1 && s <= 6 ? s - 1 : 0;
}

using Row = std::array<Rgba, 6>;

Rgba pick(const Row &row)
{
    // In the classic design every role colour is 0, whatever the scheme.
    return designOne() ? row[size_t(schemeIndex())] : 0u;
}

QFont make(const QString &family, QFont::Weight weight, double size)
{
    // Made with the family that draws (the stand-in where the system lacks the design's own).
    const bool gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    QFont f(gui ? drawingFamily(family) : family);
    f.setWeight(weight);
    // Rounds to the nearest pixel and never goes below 1. For example, size 18 at scale 1.5 gives
    // 27.0 + 0.5, which truncates to 27.
    f.setPixelSize(qMax(1, int(size * state().gsf + 0.5)));
    return f;
}

QFont one(QFont::Weight w, double size)
{
    return make(QStringLiteral("SF Pro Display"), w, size);
}

QFont classic(QFont::Weight w, double size)
{
    return make(QStringLiteral("Arial"), w, size);
}

} // namespace

int getDesignType()
{
    return state().type;
}

int getColorScheme()
{
    return state().scheme;
}

bool isDarkScheme()
{
    // Only schemes 4 to 6 count as dark, and only in design one; the classic design is never dark.
    return designOne() && state().scheme >= 4 && state().scheme <= 6;
}

double scaleFactor()
{
    return state().gsf;
}

namespace {
// The two shared cell fonts: the design's cell font, the second at 16 x the scale factor.
void makeSharedCellFonts()
{
    state().cellFont1 = cellFont();
    // cellFont2 starts as a copy of the cell font and is then resized. In design one that changes
    // 18 × scale to 16 × scale; in the classic design both fonts stay at 16 × scale.
    state().cellFont2 = cellFont();
    state().cellFont2.setPixelSize(qMax(1, int(16 * state().gsf + 0.5)));
}
} // namespace

void setScaleFactor(double gsf)
{
    // Zero, negative or NaN factors fall back to 1.0, since any comparison with NaN is false.
    state().gsf = gsf > 0 ? gsf : 1.0;
    // The shared fonts store their pixel sizes, so they must be remade whenever the scale changes.
    makeSharedCellFonts();
}

void setOnDesignChanged(std::function<void()> f)
{
    state().onChanged = std::move(f);
}

void setAccountAccess(AccountAccess access)
{
    state().accounts = std::move(access);
}

void setDesign(int type, int scheme, bool autoDark, bool save)
{
    // Type and scheme are stored first, because both font loading and makeSharedCellFonts read
    // them from the state.
    state().type = type;
    state().scheme = scheme;
    // The faces of this design are registered when it is first used.
    if (QCoreApplication::instance() && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        loadBundledFontsFor(type);
    // The shared cell fonts are the design's (the design applied at start included).
    makeSharedCellFonts();
    // Without save, the account is left untouched and the shell's onChanged hook is not called.
    if (!save)
        return;
    // If the shell has set no accessor, or there is no current account, nothing is saved and no
    // rebuild follows.
    Settings *account = state().accounts.current ? state().accounts.current() : nullptr;
    if (!account)
        return;
    account->designType = type;
    account->designColorScheme = scheme;
    account->autoDarkMode = autoDark;
    account->preferedDesign = -2;
    if (state().accounts.save)
        state().accounts.save();
    // Only the saved path reaches here, so the shared fonts are rebuilt a second time before the
    // shell hook runs.
    refreshDesignFonts();
}

void refreshDesignFonts()
{
    // The fonts are rebuilt before the hook, so the shell already sees the new fonts while it
    // rebuilds.
    makeSharedCellFonts();
    if (state().onChanged)
        state().onChanged();
}

const QFont &sharedCellFont()
{
    return state().cellFont1;
}

const QFont &sharedCellFont2()
{
    return state().cellFont2;
}

// ---- Palette ------------------------------------------------------------------------------

Rgba accentColor() { return pick({0xFF2DBECD, 0xFF00AFED, 0xFFFD687D, 0xFF5F6480, 0xFF4E8C8C, 0xFF98667E}); }
// Each row lists one value per scheme, 1 to 6 in order, and pick chooses the entry for the current
// scheme.
Rgba selectedCellColor() { return pick({0xFF2DBECD, 0xFF00AFED, 0xFFFD687D, 0xFF5F6480, 0xFF4E8C8C, 0xFFFDF3F4}); }
Rgba reverseStartColor() { return pick({0xFFF4F4F8, 0xFFF4F4F8, 0xFFF4F4F8, 0xFF5F6480, 0xFF204B44, 0xFF3E2635}); }
Rgba cellTextColor() { return pick({0xFF4A4A4A, 0xFF4A4A4A, 0xFF4A4A4A, 0xFFFFFFFF, 0xFFFBFDFD, 0xFFFDF3F4}); }
Rgba selectedTextColor() { return pick({0xFFF4F4F8, 0xFFF4F4F8, 0xFFF4F4F8, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF98667E}); }
Rgba pageBackgroundColor() { return pick({0xFFEFEFF4, 0xFFEFEFF4, 0xFFEFEFF4, 0xFF10101C, 0xFF0D2726, 0xFF1F101B}); }
Rgba cellColor() { return pick({0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF212436, 0xFF204B44, 0xFF3E2635}); }
Rgba photoPageBackgroundColor() { return pick({0xFF2DBECD, 0xFF00AFED, 0xFFFD687D, 0xFF5F6480, 0xFF0D2726, 0xFF1F101B}); }
Rgba headerBackgroundColor() { return pick({0xFFEFEFF4, 0xFFEFEFF4, 0xFFEFEFF4, 0xFF10101C, 0xFF0E2725, 0xFF1F111C}); }
Rgba headerTextColor() { return pick({0xFF4A4A4A, 0xFF4A4A4A, 0xFF4A4A4A, 0xFFDCE3FF, 0xFFFFFFFF, 0xFFF9E3FD}); }
Rgba backButtonColor() { return pick({0xFF2DBECD, 0xFF00AFED, 0xFFFD687D, 0xFFDCE3FF, 0xFFFFFFFF, 0xFFF9E3FD}); }
Rgba separatorColor() { return pick({0xFFEFEFF4, 0xFFEFEFF4, 0xFFEFEFF4, 0xFF10101C, 0xFF10101C, 0xFF10101C}); }
Rgba shadowColor() { return pick({0xFFA4A4A8, 0xFFA4A4A8, 0xFFA4A4A8, 0xC2000000, 0xC2000000, 0xC2000000}); }
Rgba photoShadowColor() { return pick({0xC2000000, 0xC2000000, 0xC2000000, 0xC2000000, 0xC2000000, 0xC2000000}); }
Rgba buttonColor() { return pick({0xFFEFEFF4, 0xFFEFEFF4, 0xFFEFEFF4, 0xFF5F6480, 0xFF4E8C8C, 0xFF98667E}); }
Rgba buttonActiveColor() { return pick({0xFF2DBECD, 0xFF00AFED, 0xFFFD687D, 0xFF10101C, 0xFF183935, 0xFF1F101B}); }
Rgba buttonIconColor() { return pick({0xFF2DBECD, 0xFF00AFED, 0xFFFD687D, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}); }
Rgba buttonActiveIconColor() { return pick({0xFFEFEFF4, 0xFFEFEFF4, 0xFFEFEFF4, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}); }
Rgba disabledButtonColor() { return pick({0xFFF7F7F9, 0xFFF7F7F9, 0xFFF7F7F9, 0xFF404358, 0xFF376B68, 0xFF6A4558}); }
Rgba disabledButtonActiveColor() { return pick({0xFFA2D9E1, 0xFF90D0EF, 0xFFEFB3BC, 0xFF10101C, 0xFF183935, 0xFF1F101B}); }
Rgba disabledIconColor() { return pick({0xFFA2D9E1, 0xFF90D0EF, 0xFFEFB3BC, 0xFF9FA0AB, 0xFF96B4B3, 0xFFB3A2AB}); }
Rgba disabledButtonActiveIconColor() { return pick({0xFFF7F7F9, 0xFFF7F7F9, 0xFFF7F7F9, 0xFF9FA0AB, 0xFF96B4B3, 0xFFB3A2AB}); }
Rgba viewTextColor() { return pick({0xFF4A4A4A, 0xFF4A4A4A, 0xFF4A4A4A, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFDF3F4}); }
Rgba valueTextColor() { return pick({0xFF717171, 0xFF717171, 0xFF717171, 0xFFAAAAAA, 0xFFDDDDDD, 0xFFAAAAAA}); }
Rgba chartColor() { return pick({0xFF2DBECD, 0xFF00AFED, 0xFFFD687D, 0xFFCDC3F4, 0xFF4E8C8C, 0xFFFDF3F4}); }

// ---- Fonts --------------------------------------------------------------------------------

QFont cellFont() { return designOne() ? one(QFont::Light, 18) : classic(QFont::Normal, 16); }
// In the classic design several factories below simply return cellFont, so they share its 16-pixel
// size and normal weight.
QFont headerFont() { return designOne() ? one(QFont::DemiBold, 24) : classic(QFont::Bold, 16); }
// In the classic design the small font is cellFont at 16, not 14 as in design one.
QFont smallFont() { return designOne() ? one(QFont::Light, 14) : cellFont(); }
QFont smallPlainFont() { return designOne() ? one(QFont::Light, 14) : classic(QFont::Normal, 14); }
QFont valueFont() { return designOne() ? one(QFont::Light, 16) : cellFont(); }
QFont mediumFont() { return designOne() ? one(QFont::Normal, 16) : cellFont(); }
QFont largeFont() { return designOne() ? one(QFont::Light, 30) : cellFont(); }
QFont hugeFont() { return designOne() ? one(QFont::Normal, 40) : classic(QFont::Normal, 40); }
QFont tinyFont() { return designOne() ? one(QFont::Light, 9) : classic(QFont::Light, 9); }
QFont captionFont() { return designOne() ? one(QFont::Light, 12) : classic(QFont::Light, 12); }
QFont groupHeaderFont() { return designOne() ? one(QFont::Light, 12) : classic(QFont::Normal, 10); }
QFont photoIconFont() { return designOne() ? one(QFont::Normal, 18) : classic(QFont::Normal, 16); }

// ---- Shapes -------------------------------------------------------------------------------

void updateCellShape(CellShape &shape, bool top, bool bottom)
{
    // The classic design leaves the shape exactly as it was passed in.
    if (!designOne())
        return;
    // Schemes 5 and 6 use cut corners; every other scheme uses rounded ones.
    shape.cutCorners = state().scheme == 5 || state().scheme == 6;
    // Bit 1 marks the top of a group and bit 2 its bottom, so a cell that is alone in its group
    // gets tag 3.
    shape.tag = (top ? 1 : 0) | (bottom ? 2 : 0);
    // A design value; cellShapePath scales it when it builds the outline.
    shape.radius = 21;
}

std::optional<CellShape> createCellShape(bool top, bool bottom)
{
    // In the classic design there is no shape at all, so callers draw their cells without one.
    if (!designOne())
        return std::nullopt;
    CellShape s;
    updateCellShape(s, top, bottom);
    return s;
}

QString cutCornerPathText(int tag, double width, double height)
{
    // Sizes are truncated to whole pixels. The cut sizes of 24 and 12 are not scaled, unlike the
    // rounded radius.
    const int w = int(width), h = int(height);
    const int w24 = int(width - 24), h12 = int(height - 12);
    const auto n = [](int v) { return QString::number(v); };
    switch (tag) {
    // For example, width 100 and height 50 give "M0,0 L76,0 L100,24 L100,50 L12,50 L0,38 Z".
    case 3:
        return QStringLiteral("M0,0 L") + n(w24) + QStringLiteral(",0 L") + n(w) + QStringLiteral(",24 L") + n(w) +
               QLatin1Char(',') + n(h) + QStringLiteral(" L12,") + n(h) + QStringLiteral(" L0,") + n(h12) +
               QStringLiteral(" Z");
    case 1:
        return QStringLiteral("M0,0 L") + n(w24) + QStringLiteral(",0 L") + n(w) + QStringLiteral(",24 L") + n(w) +
               QLatin1Char(',') + n(h) + QStringLiteral(" L0,") + n(h) + QStringLiteral(" Z");
    case 2:
        return QStringLiteral("M0,0 L") + n(w) + QStringLiteral(",0 L") + n(w) + QLatin1Char(',') + n(h) +
               QStringLiteral(" L12,") + n(h) + QStringLiteral(" L0,") + n(h12) + QStringLiteral(" Z");
    default:
        return {};
    }
}

QPainterPath cellShapePath(const CellShape &shape, const QSizeF &size)
{
    QPainterPath p;
    const double w = size.width(), h = size.height();
    const bool top = shape.tag & 1, bottom = shape.tag & 2;
    // This traces the same outline as cutCornerPathText, but in unrounded doubles.
    if (shape.cutCorners) {
        p.moveTo(0, 0);
        p.lineTo(top ? w - 24 : w, 0);
        if (top)
            p.lineTo(w, 24);
        p.lineTo(w, h);
        p.lineTo(bottom ? 12 : 0, h);
        if (bottom)
            p.lineTo(0, h - 12);
        p.closeSubpath();
        return p;
    }
    // Rounded corners only where the group ends.
    const double r = qMin(shape.radius * scaleFactor(), qMin(w, h) / 2);
    const double rt = top ? r : 0, rb = bottom ? r : 0;
    p.moveTo(rt, 0);
    p.lineTo(w - rt, 0);
    // A quadratic curve whose control point sits on the corner rounds that corner; an end with a
    // zero radius keeps its square corner.
    if (rt > 0)
        p.quadTo(w, 0, w, rt);
    p.lineTo(w, h - rb);
    if (rb > 0)
        p.quadTo(w, h, w - rb, h);
    p.lineTo(rb, h);
    if (rb > 0)
        p.quadTo(0, h, 0, h - rb);
    p.lineTo(0, rt);
    if (rt > 0)
        p.quadTo(0, 0, rt, 0);
    p.closeSubpath();
    return p;
}

} // namespace Design
