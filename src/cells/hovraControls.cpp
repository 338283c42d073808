/*
 * Paints the small controls with QPainter and maps colour temperatures to colours and slider
 * positions. Each control takes its colours from hDesign unless the caller set its own. TTrackBar
 * keeps its value clamped to 0..maximum and turns pointer positions into values through trackRect
 * and valueAt. The reporting mode decides whether onChange fires on every move or once on release.
 * TCellButton paints its optional rounded background first, then lets TCellImage paint the icon
 * over it, and passes left-button presses and releases to its callbacks.
 */
#include "hovraControls.h"

#include "LocalImage.h"
#include "hDesign.h"
#include "hovraBase.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
QColor argb(TColor c) { return QColor::fromRgba(c); }
// Colours of the classic design's controls.
constexpr TColor kClassicOn = 0xFF00B0EE;
constexpr TColor kClassicTrack = 0xFFB8B8B8;
constexpr TColor kClassicKnobBorder = 0xFF909090;
} // namespace

TColor colorOfTemperature(double t)
{
    // The cell's dot and popup cut the channels down (the stored colours round them).
    const TRgbF c = colorTemperatureCurve(t);
    // floor(v * 256) clamped to 255 maps 0.5 to 128 and 1.0 to 255 instead of 256.
    auto ch = [](double v) { return TColor(qBound(0, int(std::floor(v * 256)), 255)); };
    return 0xFF000000u | (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
}

// ---- TToggleSwitch --------------------------------------------------------------------------

TToggleSwitch::TToggleSwitch(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TToggleSwitch::setChecked(bool on)
{
    // An unchanged state returns early so no repaint is queued.
    if (on == m_checked)
        return;
    m_checked = on;
    update();
}

void TToggleSwitch::setDesignOne(bool d1)
{
    m_d1 = d1;
    update();
}

void TToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The one-pixel inset keeps the antialiased outline inside the widget; half the height as
    // radius gives the pill shape.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double rad = r.height() / 2;
    TColor on = m_d1 ? hDesign::accentColor() : kClassicOn;
    // The dark schemes' accent is their button colour: their idle track is the darker separator.
    TColor off = !m_d1 ? kClassicTrack : hDesign::isDarkScheme() ? hDesign::separatorColor() : hDesign::buttonColor();
    if (!isEnabled()) {
        // Keeps the RGB channels and sets the alpha byte to 0x80, so a disabled switch paints
        // see-through.
        on = (on & 0x00FFFFFF) | 0x80000000;
        off = (off & 0x00FFFFFF) | 0x80000000;
    }
    // Design one's idle track is close to the cell colour: an outline keeps it visible.
    p.setPen(m_d1 && !m_checked ? QPen(argb(hDesign::shadowColor()), 1) : QPen(Qt::NoPen));
    p.setBrush(argb(m_checked ? on : off));
    p.drawRoundedRect(r, rad, rad);
    p.setPen(Qt::NoPen);
    // The knob is inset 2 px on every side and slides to the right end when checked; a 24 px high
    // switch gives r 22 high and a knob of 18.
    const double k = r.height() - 4;
    const QRectF knob(m_checked ? r.right() - 2 - k : r.left() + 2, r.top() + 2, k, k);
    p.setBrush(Qt::white);
    p.setPen(QPen(argb(m_d1 ? hDesign::shadowColor() : kClassicKnobBorder), 1));
    p.drawEllipse(knob);
}

// ---- TTrackBar -------------------------------------------------------------------------------

TTrackBar::TTrackBar(QWidget *parent, Qt::Orientation o) : QWidget(parent), m_orient(o) {}

void TTrackBar::setValue(double v)
{
    // Clamped to 0..maximum; a value set from code never calls onChange, unlike userSetValue.
    v = qBound(0.0, v, m_max);
    if (v == m_value)
        return;
    m_value = v;
    update();
}

void TTrackBar::setMaximum(double m)
{
    // A maximum of at least 1 keeps m_value / m_max in paintEvent from dividing by zero; the
    // current value is pulled down into the new range.
    m_max = qMax(1.0, m);
    m_value = qMin(m_value, m_max);
    update();
}

void TTrackBar::setColors(TColor fill, TColor track)
{
    m_fill = fill;
    m_track = track;
    update();
}

void TTrackBar::setTemperatureTrack(bool t)
{
    m_temperature = t;
    update();
}

void TTrackBar::userSetValue(double v)
{
    v = qBound(0.0, v, m_max);
    if (v == m_value)
        return;
    m_value = v;
    update();
    if (onChange)
        onChange();
}

double TTrackBar::knobSize() const
{
    // The knob is 80% of the bar's cross size, capped at px(24), so it shrinks on thin bars.
    return qMin((m_orient == Qt::Horizontal ? height() : width()) * 0.8, double(hDesign::px(24)));
}

QRectF TTrackBar::trackRect() const
{
    const double knob = knobSize();
    // The track is a zero-thickness line padded by half a knob plus one pixel, so the knob fits
    // whole at both ends; for a horizontal bar 200 wide and 20 high the knob is 16 (when px(24) is
    // larger), the pad 9 and the track runs from x 9 over 182.
    const double pad = knob / 2 + 1;
    if (m_orient == Qt::Horizontal)
        return QRectF(pad, height() / 2.0, qMax(1.0, width() - 2 * pad), 0);
    // Length is kept at least 1 so valueAt never divides by zero on a tiny widget.
    return QRectF(width() / 2.0, pad, 0, qMax(1.0, height() - 2 * pad));
}

double TTrackBar::valueAt(QPointF p) const
{
    const QRectF t = trackRect();
    double f;
    if (m_orient == Qt::Horizontal)
        f = (p.x() - t.left()) / t.width();
    else
        f = (p.y() - t.top()) / t.height();
    // With m_invVert the top of a vertical bar is the maximum, so the fraction is flipped.
    if (m_orient == Qt::Vertical && m_invVert)
        f = 1 - f;
    return qBound(0.0, f, 1.0) * m_max;
}

void TTrackBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool d1 = hDesign::getDesignType() == 1;
    // A colour of 0 falls back to the design's accent or the classic colour; a disabled bar
    // replaces the fill whatever was set.
    TColor fill = m_fill ? m_fill : (d1 ? hDesign::accentColor() : kClassicOn);
    TColor track = m_track ? m_track : (d1 ? hDesign::shadowColor() : kClassicTrack);
    if (!isEnabled())
        fill = d1 ? hDesign::disabledIconColor() : kClassicTrack;
    const QRectF t = trackRect();
    // Temperature tracks are drawn thicker because the gradient itself shows the scale and there
    // is no filled part.
    const double thick = m_temperature ? qMax(6.0, knobSize() * 0.45) : qMax(4.0, knobSize() * 0.25);
    const double f = m_value / m_max;
    const bool horiz = m_orient == Qt::Horizontal;
    const QRectF full = horiz ? QRectF(t.left(), t.top() - thick / 2, t.width(), thick)
                              : QRectF(t.left() - thick / 2, t.top(), thick, t.height());
    p.setPen(Qt::NoPen);
    if (m_temperature) {
        QLinearGradient g(full.topLeft(), horiz ? full.topRight() : full.bottomLeft());
        g.setColorAt(0, argb(colorOfTemperature(0)));
        g.setColorAt(0.5, argb(colorOfTemperature(0.5)));
        g.setColorAt(1, argb(colorOfTemperature(1)));
        p.setBrush(g);
        p.drawRoundedRect(full, thick / 2, thick / 2);
        // A thin outline is drawn over the gradient so its ends stay visible against the cell.
        p.setPen(QPen(argb(0x40000000), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(full, thick / 2, thick / 2);
        p.setPen(Qt::NoPen);
    } else {
        p.setBrush(argb(track));
        p.drawRoundedRect(full, thick / 2, thick / 2);
        QRectF part = full;
        // The filled part grows from the left, from the bottom for inverted vertical bars, or from
        // the top otherwise.
        if (horiz)
            part.setWidth(full.width() * f);
        else if (m_invVert)
            part.setTop(full.bottom() - full.height() * f);
        else
            part.setHeight(full.height() * f);
        p.setBrush(argb(fill));
        p.drawRoundedRect(part, thick / 2, thick / 2);
    }
    const double knob = knobSize();
    QPointF c;
    // The knob's centre sits at the same fraction f along the track as the filled part's end.
    if (horiz)
        c = QPointF(t.left() + t.width() * f, t.top());
    else
        c = QPointF(t.left(), m_invVert ? t.bottom() - t.height() * f : t.top() + t.height() * f);
    p.setBrush(Qt::white);
    p.setPen(QPen(argb(d1 && !m_temperature ? fill : kClassicKnobBorder), d1 ? 2 : 1));
    p.drawEllipse(c, knob / 2 - 1, knob / 2 - 1);
}

void TTrackBar::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    const double v = valueAt(e->position());
    // Reporting on release moves the value silently while dragging; otherwise userSetValue reports
    // every change.
    if (m_onRelease)
        setValue(v);
    else
        userSetValue(v);
    e->accept();
}

void TTrackBar::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_dragging)
        return;
    const double v = valueAt(e->position());
    if (m_onRelease)
        setValue(v);
    else
        userSetValue(v);
}

void TTrackBar::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    // The final position is set silently; in release mode onChange then fires once, and onRelease
    // fires in both modes.
    setValue(valueAt(e->position()));
    if (m_onRelease && onChange)
        onChange();
    if (onRelease)
        onRelease();
}

// ---- TCellButton -----------------------------------------------------------------------------

TCellButton::TCellButton(QWidget *parent) : TCellImage(parent) {}

void TCellButton::setBackground(TColor c, double radius)
{
    m_bg = c;
    m_radius = radius;
    update();
}

void TCellButton::setClickable(bool c)
{
    // Not clickable means presses pass through to the cell under the button.
    setAttribute(Qt::WA_TransparentForMouseEvents, !c);
}

void TCellButton::paintEvent(QPaintEvent *e)
{
    if (m_bg) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(argb(m_bg));
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }
    // The background goes first so the icon drawn by TCellImage sits on top of it.
    TCellImage::paintEvent(e);
}

void TCellButton::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The press is accepted so it does not also reach the cell underneath.
    e->accept();
    if (onPress)
        onPress();
}

void TCellButton::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    e->accept();
    if (onRelease)
        onRelease();
}

int kelvinOfPosition(double p, int minK, int maxK)
{
    if (minK > maxK)
        std::swap(minK, maxK);
    p = qBound(0.0, p, 100.0);
    // Position 0 gives the maximum Kelvin: for 2700..6500, p 25 gives 75 * 3800 / 100 + 2700 =
    // 5550.
    return int(std::lround((100 - p) * (maxK - minK) / 100.0 + minK));
}

double positionOfKelvin(double k, int minK, int maxK)
{
    if (minK > maxK)
        std::swap(minK, maxK);
    if (maxK == minK)
        return 0;
    // The inverse of kelvinOfPosition: 5550 in 2700..6500 gives 100 - 2850 * 100 / 3800 = 25,
    // clamped to 0..100.
    return qBound(0.0, 100 - (k - minK) * 100.0 / (maxK - minK), 100.0);
}
