/*
 * Builds one Qt style sheet for the management screens from the current design's colours, font and
 * scale, and offers helpers for the text and field colours the screens paint themselves. Each
 * design colour that the design leaves at zero falls back to the matching role of the application
 * palette, so the same rules work for designs that bring no colours. The two apply functions set
 * the sheet on a screen's top widget. The contrast helpers use relative luminance to nudge a text
 * colour along its lightness until it reads on a background.
 */
#include "ScreenStyle.h"

#include "Design.h"
#include "Helpers.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

using Design::px;

namespace {
// A design colour, or the toolkit's own when the design has none (the classic design).
QColor roleColor(Rgba c, const QColor &fallback)
{
    // A zero Rgba counts as "no colour" and selects the fallback, so a design colour that is fully
    // transparent black can never be used as such.
    return c ? QColor::fromRgba(c) : fallback;
}

// The alpha goes out as an integer from 0 to 255, the same scale as the red, green and blue parts.
QString css(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}
} // namespace

QString ScreenStyle::styleSheet()
{
    // Each role below pairs one design colour with the palette role that stands in for it: page
    // with Window, card with Base, text with WindowText, accent with Highlight, and so on.
    const QPalette pal = QApplication::palette();
    const QColor page = roleColor(Design::pageBackgroundColor(), pal.color(QPalette::Window));
    const QColor card = roleColor(Design::cellColor(), pal.color(QPalette::Base));
    const QColor text = roleColor(Design::cellTextColor(), pal.color(QPalette::WindowText));
    const QColor accent = roleColor(Design::accentColor(), pal.color(QPalette::Highlight));
    QColor onAccent = roleColor(Design::selectedTextColor(), pal.color(QPalette::HighlightedText));
    // Where the scheme's selected text is the accent itself (it is meant for a plain cell), text
    // on an accent background takes white or the dark text by the shared light-colour test.
    if (onAccent == accent)
        onAccent = isLightColor(accent.rgba()) ? QColor(0x20, 0x20, 0x20) : QColor(Qt::white);
    const QColor button = roleColor(Design::buttonColor(), pal.color(QPalette::Button));
    const QColor line = roleColor(Design::separatorColor(), pal.color(QPalette::Mid));
    const QColor muted = roleColor(Design::disabledIconColor(), pal.color(QPalette::PlaceholderText));
    // The dim overlay takes the design's shadow colour, or black, and always gets an alpha of 110
    // of 255, so the layer darkens the screen while what lies under it stays visible.
    QColor dim = roleColor(Design::shadowColor(), QColor(0, 0, 0));
    dim.setAlpha(110);
    const QString family = Design::cellFont().family();
    // Design type 0 gets corners of 4 scaled pixels and every other design gets 10; the value is
    // shared by cards, layer panels and the rounded corners set further down.
    const int radius = px(Design::getDesignType() == 0 ? 4 : 10);

    QString s;
    // Rules are appended one after another into a single string; selectors starting with "#" match
    // widgets by their objectName, so a widget only takes these looks when it carries that name.
    s += QStringLiteral("#screen { background: %1; }").arg(css(page));
    s += QStringLiteral("QWidget { font-family: '%1'; font-size: %2px; color: %3; }")
             .arg(family)
             .arg(px(14))
             .arg(css(text));
    // The content widget, scroll areas and their inner viewport widget are made transparent so the
    // page or card background shows through them instead of the toolkit's own fill.
    s += QStringLiteral("#screencontent, QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    s += QStringLiteral("#card, #layerpanel { background: %1; border-radius: %2px; }").arg(css(card)).arg(radius);
    s += QStringLiteral("#layer { background: %1; }").arg(css(dim));
    s += QStringLiteral("#titlelabel { font-size: %1px; font-weight: 600; }").arg(px(20));
    s += QStringLiteral("#sectionlabel { font-size: %1px; color: %2; text-transform: uppercase; }")
             .arg(px(12))
             .arg(css(muted));
    s += QStringLiteral("#hintlabel { font-size: %1px; color: %2; }").arg(px(12)).arg(css(muted));
    // Text fields, combo boxes and lists take the page colour rather than the card colour, which
    // sets them apart when they sit on a card.
    s += QStringLiteral("QLineEdit, QComboBox, QListWidget { background: %1; color: %2; border: 1px solid %3;"
                        " border-radius: %4px; padding: %5px; selection-background-color: %6;"
                        " selection-color: %7; }")
             .arg(css(page), css(text), css(line))
             .arg(px(4))
             .arg(px(3))
             .arg(css(accent), css(onAccent));
    // Number fields and the calendar show their values in the design's colours too (the
    // toolkit's own would put the design's light text on a white field).
    s += QStringLiteral("QAbstractSpinBox { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                        " padding: %5px; selection-background-color: %6; selection-color: %7; }")
             .arg(css(page), css(text), css(line))
             .arg(px(4))
             .arg(px(2))
             .arg(css(accent), css(onAccent));
    // Their step buttons: a plain button face with an arrow drawn as a border triangle.
    s += QStringLiteral("QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { width: %1px; border: none;"
                        " background: %2; }")
             .arg(px(16))
             .arg(css(button));
    // Both step buttons share one radius argument: the up button rounds its top right corner and
    // the down button its bottom right corner, to follow the field's own rounded border.
    s += QStringLiteral("QAbstractSpinBox::up-button { subcontrol-position: top right; border-top-right-radius: %1px; }"
                        "QAbstractSpinBox::down-button { subcontrol-position: bottom right;"
                        " border-bottom-right-radius: %1px; }")
             .arg(px(4));
    // Each arrow is a zero-sized box whose one coloured border draws a triangle: a bottom border
    // points up, a top border points down, and the transparent side borders shape the slopes.
    s += QStringLiteral("QAbstractSpinBox::up-arrow { width: 0; height: 0; border-left: %1px solid transparent;"
                        " border-right: %1px solid transparent; border-bottom: %2px solid %3; }"
                        "QAbstractSpinBox::down-arrow { width: 0; height: 0; border-left: %1px solid transparent;"
                        " border-right: %1px solid transparent; border-top: %2px solid %3; }")
             .arg(px(4))
             .arg(px(5))
             .arg(css(text));
    s += QStringLiteral("QCalendarWidget QAbstractItemView { background: %1; color: %2;"
                        " selection-background-color: %3; selection-color: %4; }")
             .arg(css(page), css(text), css(accent), css(onAccent));
    s += QStringLiteral("QCalendarWidget QAbstractItemView:disabled { color: %1; }").arg(css(muted));
    // The focus border is at least one pixel, because at small scales px(2) can come out as zero
    // and the focus would then not show.
    s += QStringLiteral("QLineEdit:focus, QComboBox:focus, QListWidget:focus { border: %1px solid %2; }")
             .arg(std::max(1, px(2)))
             .arg(css(accent));
    s += QStringLiteral("QListWidget::item { padding: %1px; }").arg(px(3));
    s += QStringLiteral("QListWidget::item:selected { background: %1; color: %2; }").arg(css(accent), css(onAccent));
    s += QStringLiteral("QListWidget::item:disabled { color: %1; }").arg(css(muted));
    s += QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                        " padding: %5px %6px; min-height: %7px; }")
             .arg(css(button), css(text), css(line))
             .arg(px(6))
             .arg(px(4))
             .arg(px(12))
             .arg(px(22));
    s += QStringLiteral("QPushButton:focus { border: %1px solid %2; }").arg(std::max(1, px(2))).arg(css(accent));
    s += QStringLiteral("QPushButton:disabled { color: %1; }").arg(css(muted));
    // Toggle buttons ("Delete parts", "Add action") show when they are on.
    s += QStringLiteral("QPushButton:checked { background: %1; color: %2; border-color: %1; }")
             .arg(css(accent), css(onAccent));
    // Buttons with the dynamic property primary set to true get the accent fill; the same colours
    // as a checked toggle button, so both read as highlighted.
    s += QStringLiteral("QPushButton[primary=\"true\"] { background: %1; color: %2; border-color: %1; }")
             .arg(css(accent), css(onAccent));
    // Keypad buttons are at least 50 scaled pixels wide and high and have no padding, so the
    // digits fit square keys with a large font.
    s += QStringLiteral("QPushButton[keypad=\"true\"] { font-size: %1px; min-width: %2px; min-height: %2px;"
                        " padding: 0; }")
             .arg(px(24))
             .arg(px(50));
    s += QStringLiteral("QCheckBox { spacing: %1px; }").arg(px(8));
    return s;
}

void ScreenStyle::apply(QWidget *screen)
{
    // Setting the sheet replaces any style sheet the widget had before; the sheet is built anew on
    // each call, so a call after a design or scale change picks up the new values.
    screen->setStyleSheet(styleSheet());
}

// The appended rule selects the screen by its own objectName, so the screen needs a non-empty
// object name for the rule to match. WA_StyledBackground lets a plain QWidget paint the background
// its style sheet gives it.
void ScreenStyle::applyWithBackground(QWidget *screen)
{
    // The screen is a card: its fields (in the page colour) stand out from it.
    const QColor page = roleColor(Design::cellColor(), QApplication::palette().color(QPalette::Window));
    screen->setAttribute(Qt::WA_StyledBackground);
    screen->setStyleSheet(styleSheet() +
                          QStringLiteral("#%1 { background: %2; }").arg(screen->objectName(), css(page)));
}

QColor ScreenStyle::textColor()
{
    return roleColor(Design::cellTextColor(), QApplication::palette().color(QPalette::WindowText));
}

Rgba ScreenStyle::sceneListTextColor()
{
    // With no text colour in the design, the scene lists fall back to a fixed opaque dark grey
    // instead of a palette role.
    return Design::cellTextColor() ? Design::cellTextColor() : 0xFF303030u;
}

QColor ScreenStyle::fieldBackground()
{
    return roleColor(Design::pageBackgroundColor(), QApplication::palette().color(QPalette::Window));
}

namespace {
// Each channel from 0 to 1 is first turned into linear light (a straight division near zero, a
// power curve above), then weighted, with green counting most; black gives 0 and white gives 1.
double luminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
} // namespace

// The brighter colour goes on top, so the order of the arguments does not matter. Example: white
// on black gives (1 + 0.05) / (0 + 0.05) = 21; two equal colours give 1.
double ScreenStyle::contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ScreenStyle::readableOn(QColor text, const QColor &background)
{
    // Body text wants a contrast of 4.5 at least.
    constexpr double kEnough = 4.5;
    // A colour that already reaches the 4.5 ratio comes back unchanged, hue and all.
    if (contrast(text, background) >= kEnough)
        return text;
    // Luminance 0.18 is where both directions can still succeed: white on a background below it
    // gives at least 1.05 / 0.23, about 4.57, and black on one at or above it gives at least 0.23
    // / 0.05 = 4.6.
    const bool darkBackground = luminance(background) < 0.18;
    float h = 0, s = 0, l = 0, a = 0;
    text.getHslF(&h, &s, &l, &a);
    // Lightness moves in steps of 0.05, clamped to the range 0 to 1, and hue, saturation and alpha
    // stay as they were. Twenty steps span the whole range, so the loop can end at white or black,
    // where hue no longer matters.
    for (int step = 0; step < 20 && contrast(text, background) < kEnough; ++step) {
        l = std::clamp(l + (darkBackground ? 0.05f : -0.05f), 0.0f, 1.0f);
        text = QColor::fromHslF(h, s, l, a);
    }
    return text;
}
