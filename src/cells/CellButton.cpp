/*
 * Draws an optional rounded background under the cell image and turns left-button presses and
 * releases into the onPress and onRelease callbacks. setClickable switches mouse transparency, so
 * an unclickable button lets presses fall through to the widget beneath it.
 */
#include "CellButton.h"

#include "LocalImageCache.h"
#include "Design.h"
#include "ControlColors.h"
#include "Helpers.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

using namespace controlColors;

CellButton::CellButton(QWidget *parent) : CellImage(parent) {}

void CellButton::setBackground(Rgba c, double radius)
{
    m_bg = c;
    m_radius = radius;
    update();
}

void CellButton::setClickable(bool c)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, !c);
}

void CellButton::paintEvent(QPaintEvent *e)
{
    if (m_bg) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(argb(m_bg));
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }
    CellImage::paintEvent(e);
}

void CellButton::mousePressEvent(QMouseEvent *e)
{
    // Other buttons are left unaccepted and trigger nothing.
    if (e->button() != Qt::LeftButton)
        return;
    e->accept();
    if (onPress)
        onPress();
}

void CellButton::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    e->accept();
    if (onRelease)
        onRelease();
}
