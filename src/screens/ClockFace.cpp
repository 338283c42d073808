/*
 * Analogue clock face that draws the twelve hour numbers and, once a time is set, an hour and a
 * minute hand. A left click is turned by timeAt into the nearest five-minute time on a twelve-hour
 * dial and reported through onTimeClicked.
 */
#include "ClockFace.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <numbers>

ClockFace::ClockFace(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(100, 100);
    setCursor(Qt::PointingHandCursor);
}

void ClockFace::setTime(int hour, int minute)
{
    // A negative hour or minute leaves the hands out (paintEvent returns before them).
    m_hour = hour;
    m_minute = minute;
    update();
}

std::pair<int, int> ClockFace::timeAt(QPointF p, QSizeF size)
{
    using std::numbers::pi;
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    // Clockwise from twelve o'clock, in degrees.
    double a = std::atan2(p.x() - c.x(), c.y() - p.y()) * 180.0 / pi;
    if (a < 0)
        a += 360.0;
    // 30 degrees an hour, 2.5 degrees for five minutes.
    int fives = int(std::lround(a / 2.5)) % 144;
    return {fives / 12, (fives % 12) * 5};
}

void ClockFace::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const auto [h, m] = timeAt(e->position(), size());
    if (onTimeClicked)
        onTimeClicked(h, m);
}

void ClockFace::paintEvent(QPaintEvent *)
{
    using std::numbers::pi;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 4 px inset keeps the 1.5 px outline inside the widget.
    const double side = std::min(width(), height()) - 4.0;
    const QPointF c(width() / 2.0, height() / 2.0);
    const double r = side / 2.0;
    p.setPen(QPen(palette().color(QPalette::Mid), 1.5));
    p.setBrush(palette().color(QPalette::Base));
    p.drawEllipse(c, r, r);
    QFont f = font();
    f.setPixelSize(std::max(8, int(r / 5)));
    p.setFont(f);
    p.setPen(palette().color(QPalette::Text));
    for (int h = 0; h < 12; ++h) {
        const double a = h * 30.0 * pi / 180.0;
        // Numbers sit at 78% of the radius, inside the rim.
        const QPointF at(c.x() + std::sin(a) * r * 0.78, c.y() - std::cos(a) * r * 0.78);
        p.drawText(QRectF(at.x() - 12, at.y() - 8, 24, 16), Qt::AlignCenter, QString::number(h == 0 ? 12 : h));
    }
    if (m_hour < 0 || m_minute < 0)
        return;
    const auto hand = [&](double degrees, double length, double width, const QColor &colour) {
        const double a = degrees * pi / 180.0;
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c, QPointF(c.x() + std::sin(a) * r * length, c.y() - std::cos(a) * r * length));
    };
    // The hour hand moves 0.5° per minute: 3:30 points at 105°.
    hand((m_hour % 12) * 30.0 + m_minute * 0.5, 0.5, 3.5, palette().color(QPalette::Text));
    hand(m_minute * 6.0, 0.68, 2.0, palette().color(QPalette::Highlight));
}
