/*
 * Runs the single colour-temperature popup. instance() creates it over the anchor's window on the
 * first call and returns the same one after that; a guarded pointer holds it and becomes null once
 * Qt deletes the popup. The two track bars report only when released. sliderReleased passes
 * brightness or slider position to the parent cell, then to onCTChange, which gets brightness as a
 * rounded percentage and colour temperature converted to Kelvin over the current range. setValue
 * raises fromS while it writes, so its writes are not passed on.
 */
#include "TColorTempPopupForm.h"

#include "ThovraDimmerCell.h"
#include "ThovraPageComponent.h"
#include "hDesign.h"
#include "hovraControls.h"

#include <QPainter>
#include <QTimer>
#include <cmath>

namespace {
QPointer<TColorTempPopupForm> &holder()
{
    static QPointer<TColorTempPopupForm> f;
    return f;
}
} // namespace

TColorTempPopupForm *TColorTempPopupForm::instance(QWidget *anchor)
{
    auto &f = holder();
    if (!f)
        f = new TColorTempPopupForm(anchor->window());
    return f;
}

TColorTempPopupForm *TColorTempPopupForm::existing()
{
    return holder();
}

// Both sliders call sliderReleased only when the user lets go, with 1 or 2 to say which; only
// TrackBar2 is marked as a temperature track.
TColorTempPopupForm::TColorTempPopupForm(QWidget *host) : ThovraCellPopup(host, QSize(504, 212))
{
    TrackBar1 = new TTrackBar(this);
    TrackBar1->setReportOnRelease(true);
    TrackBar1->onChange = [this] { sliderReleased(1); };
    TrackBar2 = new TTrackBar(this);
    TrackBar2->setReportOnRelease(true);
    TrackBar2->setTemperatureTrack(true);
    TrackBar2->onChange = [this] { sliderReleased(2); };
}

void TColorTempPopupForm::detach()
{
    parentCell = nullptr;
    closePopup();
}

void TColorTempPopupForm::setPC(ThovraPageComponent *p)
{
    pc = p;
    setTitle(p ? p->Name : QString());
}

void TColorTempPopupForm::setName(const QString &n)
{
    pc = nullptr;
    setTitle(n);
}

void TColorTempPopupForm::setRange(int minK, int maxK)
{
    // Reversed bounds are accepted: setRange(6500, 2100) stores 2100..6500.
    if (minK > maxK)
        std::swap(minK, maxK);
    m_min = minK;
    m_max = maxK;
}

void TColorTempPopupForm::setValue(int which, int v)
{
    // fromS stays raised while the sliders are written, so if a write makes a track bar fire
    // onChange, sliderReleased only updates the label and forwards nothing.
    fromS = true;
    if (which == 1) {
        TrackBar1->setValue(v);
        m_percentage = QString::number(v) + QStringLiteral(" %");
        update();
    } else if (which == 2) {
        TrackBar2->setValue(v);
    } else if (which == 3) {
        // Kelvin is turned into a slider position over m_min..m_max, so setRange has to come first
        // for the position to match the cell's range.
        TrackBar2->setValue(positionOfKelvin(v, m_min, m_max));
    }
    fromS = false;
}

void TColorTempPopupForm::RefreshValues()
{
    if (parentCell)
        parentCell->RefreshValues();
}

void TColorTempPopupForm::scheduleInit()
{
    // Lays the sliders out 250 ms later, with this popup as the timer's context, so the call is
    // dropped if the popup is deleted first.
    QTimer::singleShot(250, this, [this] { layoutPanel(); });
}

void TColorTempPopupForm::sliderReleased(int which)
{
    if (which == 1) {
        m_percentage = QString::number(int(std::lround(TrackBar1->value()))) + QStringLiteral(" %");
        update();
    }
    if (fromS)
        return;
    if (parentCell) {
        parentCell->userActive();
        if (which == 1)
            parentCell->popupBrightness(TrackBar1->value());
        else
            parentCell->popupColorTemp(TrackBar2->value());
    }
    if (onCTChange) {
        if (which == 1)
            onCTChange(1, int(std::lround(TrackBar1->value())));
        else
            onCTChange(2, kelvinOfPosition(TrackBar2->value(), m_min, m_max));
    }
}

void TColorTempPopupForm::applyDesign()
{
    update();
}

void TColorTempPopupForm::layoutPanel()
{
    if (!TrackBar1)
        return;
    const QRect pr = panelRect();
    using hDesign::px;
    const int m = px(30);
    // The brightness slider leaves px(90) free at its right end, where paintEvent draws the
    // percentage text.
    TrackBar1->setGeometry(pr.left() + m, pr.top() + px(80), pr.width() - 2 * m - px(90), px(36));
    TrackBar2->setGeometry(pr.left() + m, pr.top() + px(140), pr.width() - 2 * m, px(36));
}

void TColorTempPopupForm::paintEvent(QPaintEvent *e)
{
    ThovraCellPopup::paintEvent(e);
    QPainter p(this);
    p.setPen(QColor::fromRgba(textColor()));
    p.setFont(hDesign::mediumFont());
    const QRect t = TrackBar1->geometry();
    p.drawText(QRect(t.right() + hDesign::px(10), t.top(), hDesign::px(80), t.height()), Qt::AlignRight | Qt::AlignVCenter,
               m_percentage);
}
