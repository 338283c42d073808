/*
 * Keeps a value clamped to a min..max range and maps it to and from a position along a track inset
 * by half a knob, so the knob never leaves the widget. Mouse presses and drags turn pointer
 * positions into values through valueAt, then paintEvent draws the track, the filled part and the
 * knob from the same fraction. Only userSetValue and the mouse handlers call onChange; with
 * report-on-release the handlers move the value silently and report once, on release.
 */
#include "TrackBar.h"

#include "LocalImageCache.h"
#include "Design.h"
#include "ColorTemperature.h"
#include "ControlColors.h"
#include "Helpers.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

using namespace controlColors;

TrackBar::TrackBar(QWidget *parent, Qt::Orientation o) : QWidget(parent), m_orient(o) {}

void TrackBar::setValue(double v)
{
    // Clamping first means an out-of-range value lands on the nearest end; an unchanged result
    // skips the repaint.
    v = qBound(m_min, v, m_max);
    if (v == m_value)
        return;
    m_value = v;
    update();
}

void TrackBar::setMaximum(double m)
{
    // The maximum stays at least 1 above the minimum, so the (m_max - m_min) divisions in valueAt
    // and paintEvent never divide by zero.
    m_max = qMax(m_min + 1.0, m);
    m_value = qMin(m_value, m_max);
    update();
}

void TrackBar::setRange(double min, double max)
{
    // A reversed or empty range is ignored and leaves the old ends in place; this also rejects
    // NaN.
    if (!(max > min))
        return;
    m_min = min;
    m_max = max;
    m_value = qBound(m_min, m_value, m_max);
    update();
}

void TrackBar::setColors(Rgba fill, Rgba track)
{
    m_fill = fill;
    m_track = track;
    update();
}

void TrackBar::setTemperatureTrack(bool t)
{
    m_temperature = t;
    update();
}

void TrackBar::userSetValue(double v)
{
    v = qBound(m_min, v, m_max);
    if (v == m_value)
        return;
    m_value = v;
    update();
    if (onChange)
        onChange();
}

double TrackBar::knobSize() const
{
    // The knob is 80% of the bar's thickness across its orientation, capped at 24 design pixels.
    return qMin((m_orient == Qt::Horizontal ? height() : width()) * 0.8, double(Design::px(24)));
}

QRectF TrackBar::trackRect() const
{
    const double knob = knobSize();
    // With a 16 px knob the pad is 9, so a 200 px wide bar's track runs from 9 to 191 and the
    // knob's centre stays within them.
    const double pad = knob / 2 + 1;
    if (m_orient == Qt::Horizontal)
        return QRectF(pad, height() / 2.0, qMax(1.0, width() - 2 * pad), 0);
    // The track is a zero-thickness line through the middle; its length is at least 1, which keeps
    // valueAt from dividing by zero on tiny widgets.
    return QRectF(width() / 2.0, pad, 0, qMax(1.0, height() - 2 * pad));
}

double TrackBar::valueAt(QPointF p) const
{
    const QRectF t = trackRect();
    double f;
    if (m_orient == Qt::Horizontal)
        f = (p.x() - t.left()) / t.width();
    else
        f = (p.y() - t.top()) / t.height();
    // Inverted vertical bars put the maximum at the top, so the fraction is flipped before
    // scaling.
    if (m_orient == Qt::Vertical && m_invVert)
        f = 1 - f;
    // Clamping the fraction makes pointer positions beyond either end give the min or the max.
    // Example: x = 100 on the track above gives (100 - 9) / 182 = 0.5, i.e. 50 on a 0..100 bar.
    return m_min + qBound(0.0, f, 1.0) * (m_max - m_min);
}

void TrackBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool d1 = Design::getDesignType() == 1;
    // A zero colour set through setColors falls back to the design's own.
    Rgba fill = m_fill ? m_fill : (d1 ? Design::accentColor() : kClassicOn);
    Rgba track = m_track ? m_track : (d1 ? Design::shadowColor() : kClassicTrack);
    if (!isEnabled())
        fill = d1 ? Design::disabledIconColor() : kClassicTrack;
    const QRectF t = trackRect();
    const double thick = m_temperature ? qMax(6.0, knobSize() * 0.45) : qMax(4.0, knobSize() * 0.25);
    const double f = (m_value - m_min) / (m_max - m_min);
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
        p.setPen(QPen(argb(0x40000000), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(full, thick / 2, thick / 2);
        p.setPen(Qt::NoPen);
    } else {
        p.setBrush(argb(track));
        p.drawRoundedRect(full, thick / 2, thick / 2);
        QRectF part = full;
        // An inverted vertical bar fills upward from the bottom; a plain one fills downward from
        // the top.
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
    if (horiz)
        c = QPointF(t.left() + t.width() * f, t.top());
    else
        c = QPointF(t.left(), m_invVert ? t.bottom() - t.height() * f : t.top() + t.height() * f);
    p.setBrush(Qt::white);
    p.setPen(QPen(argb(d1 && !m_temperature ? fill : kClassicKnobBorder), d1 ? 2 : 1));
    p.drawEllipse(c, knob / 2 - 1, knob / 2 - 1);
}

void TrackBar::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    const double v = valueAt(e->position());
    // In report-on-release mode the press only moves the value; onChange waits for the release.
    if (m_onRelease)
        setValue(v);
    else
        userSetValue(v);
    e->accept();
}

void TrackBar::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_dragging)
        return;
    const double v = valueAt(e->position());
    if (m_onRelease)
        setValue(v);
    else
        userSetValue(v);
}

void TrackBar::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    // The release position becomes the final value without reporting here; onChange follows only
    // in report-on-release mode, because otherwise every step was already reported while dragging.
    setValue(valueAt(e->position()));
    if (m_onRelease && onChange)
        onChange();
    if (onRelease)
        onRelease();
}
