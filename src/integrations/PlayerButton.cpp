/*
 * Draws a named picture from the local image cache, tinted in one colour and scaled to the largest
 * centred square that fits. A press followed by a release inside the widget becomes a call to
 * onClick. The setters repaint only when the value really changes.
 */
#include "PlayerButton.h"

#include "LocalImageCache.h"

#include <QMouseEvent>
#include <QPainter>

PlayerButton::PlayerButton(QWidget *parent, const QString &picture) : QWidget(parent), m_picture(picture)
{
    setCursor(Qt::PointingHandCursor);
}

void PlayerButton::setPicture(const QString &name)
{
    if (name == m_picture)
        return;
    m_picture = name;
    update();
}

void PlayerButton::setTint(Rgba c)
{
    if (c == m_tint)
        return;
    m_tint = c;
    update();
}

void PlayerButton::setDimmed(bool d)
{
    if (d == m_dimmed)
        return;
    m_dimmed = d;
    update();
}

void PlayerButton::click()
{
    if (isEnabled() && onClick)
        onClick();
}

void PlayerButton::paintEvent(QPaintEvent *)
{
    const LocalImageCache *cache = LocalImageCache::instance();
    // Without a cache or a picture name nothing is painted, and the button stays blank.
    if (!cache || m_picture.isEmpty())
        return;
    const int side = qMin(width(), height());
    const QSize size(side, side);
    const QImage img = cache->imageNamedOfColor(m_picture, m_tint, size, devicePixelRatioF());
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Dimming takes precedence over the pressed look: a dimmed button stays at half opacity even
    // while it is held down.
    p.setOpacity(m_dimmed ? 0.5 : m_pressed ? 0.7 : 1.0);
    p.drawImage(QRect((width() - side) / 2, (height() - side) / 2, side, side), img);
}

void PlayerButton::mousePressEvent(QMouseEvent *e)
{
    m_pressed = true;
    update();
    e->accept();
}

void PlayerButton::mouseReleaseEvent(QMouseEvent *e)
{
    // A release outside the rect cancels the click; click() also requires the widget to be enabled
    // and a handler to be set.
    const bool inside = rect().contains(e->position().toPoint());
    m_pressed = false;
    update();
    e->accept();
    if (inside)
        click();
}
