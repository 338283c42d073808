#include "ToggleSwitch.h"

#include "LocalImageCache.h"
#include "Design.h"
#include "ControlColors.h"
#include "Helpers.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

using namespace controlColors;

ToggleSwitch::ToggleSwitch(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ToggleSwitch::setChecked(bool on)
{
    if (on == m_checked)
        return;
    m_checked = on;
    update();
}

void ToggleSwitch::setDesignOne(bool d1)
{
    m_d1 = d1;
    update();
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double rad = r.height() / 2;
    Rgba on = m_d1 ? Design::accentColor() : kClassicOn;
    // The dark schemes' accent is their button colour: their idle track is the darker separator.
    Rgba off = !m_d1 ? kClassicTrack : Design::isDarkScheme() ? Design::separatorColor() : Design::buttonColor();
    if (!isEnabled()) {
        on = (on & 0x00FFFFFF) | 0x80000000;
        off = (off & 0x00FFFFFF) | 0x80000000;
    }
    // Design one's idle track is close to the cell colour: an outline keeps it visible.
    p.setPen(m_d1 && !m_checked ? QPen(argb(Design::shadowColor()), 1) : QPen(Qt::NoPen));
    p.setBrush(argb(m_checked ? on : off));
    p.drawRoundedRect(r, rad, rad);
    p.setPen(Qt::NoPen);
    const double k = r.height() - 4;
    const QRectF knob(m_checked ? r.right() - 2 - k : r.left() + 2, r.top() + 2, k, k);
    p.setBrush(Qt::white);
    p.setPen(QPen(argb(m_d1 ? Design::shadowColor() : kClassicKnobBorder), 1));
    p.drawEllipse(knob);
}
