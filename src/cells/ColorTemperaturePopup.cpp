/*
 * A single shared popup with a brightness slider and a colour-temperature slider. setValue fills
 * the sliders from status with fromS set, so any resulting slider change only refreshes the
 * percentage text. A user release reports to the owning DimmerCell as a slider position and to
 * onCTChange as a percent or Kelvin value. scheduleInit defers layoutPanel by 250 ms.
 */
#include "ColorTemperaturePopup.h"

#include "DimmerCell.h"
#include "PageComponent.h"
#include "Design.h"
#include "CellButton.h"
#include "ColorTemperature.h"
#include "ToggleSwitch.h"
#include "TrackBar.h"

#include <QPainter>
#include <QTimer>
#include <cmath>

namespace {
QPointer<ColorTemperaturePopup> &holder()
{
    // The QPointer clears itself when the popup is destroyed, so instance() then builds a new one.
    static QPointer<ColorTemperaturePopup> f;
    return f;
}
} // namespace

ColorTemperaturePopup *ColorTemperaturePopup::instance(QWidget *anchor)
{
    auto &f = holder();
    if (!f)
        f = new ColorTemperaturePopup(anchor->window());
    return f;
}

ColorTemperaturePopup *ColorTemperaturePopup::existing()
{
    return holder();
}

ColorTemperaturePopup::ColorTemperaturePopup(QWidget *host) : CellPopup(host, QSize(504, 212))
{
    trackBar1 = new TrackBar(this);
    trackBar1->setReportOnRelease(true);
    trackBar1->onChange = [this] { sliderReleased(1); };
    trackBar2 = new TrackBar(this);
    trackBar2->setReportOnRelease(true);
    trackBar2->setTemperatureTrack(true);
    trackBar2->onChange = [this] { sliderReleased(2); };
}

void ColorTemperaturePopup::detach()
{
    // parentCell is cleared before closing, so later slider releases no longer reach the cell.
    parentCell = nullptr;
    closePopup();
}

void ColorTemperaturePopup::setPC(PageComponent *p)
{
    pc = p;
    setTitle(p ? p->Name : QString());
}

void ColorTemperaturePopup::setName(const QString &n)
{
    pc = nullptr;
    setTitle(n);
}

void ColorTemperaturePopup::setRange(int minK, int maxK)
{
    // A reversed range is stored in order; for example, (6500, 2100) becomes 2100..6500.
    if (minK > maxK)
        std::swap(minK, maxK);
    m_min = minK;
    m_max = maxK;
}

void ColorTemperaturePopup::setValue(int which, int v)
{
    // While fromS is set, sliderReleased reports nothing.
    fromS = true;
    if (which == 1) {
        trackBar1->setValue(v);
        m_percentage = QString::number(v) + QStringLiteral(" %");
        update();
    } else if (which == 2) {
        trackBar2->setValue(v);
    } else if (which == 3) {
        // Kelvin goes through positionOfKelvin over the current range; with 2100..6500, 5400 K
        // becomes position 25.
        trackBar2->setValue(positionOfKelvin(v, m_min, m_max));
    }
    fromS = false;
}

void ColorTemperaturePopup::refreshValues()
{
    if (parentCell)
        parentCell->refreshValues();
}

void ColorTemperaturePopup::scheduleInit()
{
    QTimer::singleShot(250, this, [this] { layoutPanel(); });
}

void ColorTemperaturePopup::sliderReleased(int which)
{
    if (which == 1) {
        // The label is refreshed before the fromS check, so status updates show there as well.
        m_percentage = QString::number(int(std::lround(trackBar1->value()))) + QStringLiteral(" %");
        update();
    }
    if (fromS)
        return;
    if (parentCell) {
        parentCell->userActive();
        if (which == 1)
            parentCell->popupBrightness(trackBar1->value());
        else
            parentCell->popupColorTemp(trackBar2->value());
    }
    if (onCTChange) {
        // Brightness is reported as a rounded percent. Colour temperature is reported as Kelvin,
        // so position 0 gives the range's maximum.
        if (which == 1)
            onCTChange(1, int(std::lround(trackBar1->value())));
        else
            onCTChange(2, kelvinOfPosition(trackBar2->value(), m_min, m_max));
    }
}

void ColorTemperaturePopup::applyDesign()
{
    update();
}

void ColorTemperaturePopup::layoutPanel()
{
    if (!trackBar1)
        return;
    const QRect pr = panelRect();
    using Design::px;
    const int m = px(30);
    // The brightness slider leaves px(90) on its right for the percentage that paintEvent draws.
    trackBar1->setGeometry(pr.left() + m, pr.top() + px(80), pr.width() - 2 * m - px(90), px(36));
    trackBar2->setGeometry(pr.left() + m, pr.top() + px(140), pr.width() - 2 * m, px(36));
}

void ColorTemperaturePopup::paintEvent(QPaintEvent *e)
{
    CellPopup::paintEvent(e);
    QPainter p(this);
    p.setPen(QColor::fromRgba(textColor()));
    p.setFont(Design::mediumFont());
    const QRect t = trackBar1->geometry();
    // The percentage is right-aligned in a box px(80) wide, just to the right of the brightness
    // slider.
    p.drawText(QRect(t.right() + Design::px(10), t.top(), Design::px(80), t.height()), Qt::AlignRight | Qt::AlignVCenter,
               m_percentage);
}
