#pragma once
// The colour-temperature popup: brightness and colour temperature of a tunable-white light on
// two sliders that report on release. Used by the dimmer cell and the scheduler. One popup,
// created on first use and reused; its Kelvin range is the one of the cell that opened it.

#include "ThovraCellPopup.h"
#include "hovraRecords.h"

#include <QPointer>

class TTrackBar;
class ThovraDimmerCell;
class ThovraPageComponent;

class TColorTempPopupForm : public ThovraCellPopup
{
    Q_OBJECT
public:
    static TColorTempPopupForm *instance(QWidget *anchor);
    static TColorTempPopupForm *existing();

    void setPC(ThovraPageComponent *p);
    void setName(const QString &n);
    // The Kelvin range of the colour-temperature slider; 2100..6500 until a cell sets its own.
    void setRange(int minK, int maxK);
    int minKelvin() const { return m_min; }
    int maxKelvin() const { return m_max; }
    // 1: brightness 0..100; 2: colour-temperature position 0..100; 3: colour temperature in K.
    void setValue(int which, int v);
    void RefreshValues();
    void scheduleInit();
    void detach();
    // A slider released by the user (1 brightness, 2 colour temperature).
    void sliderReleased(int which);

    TTrackBar *TrackBar1 = nullptr; // brightness
    TTrackBar *TrackBar2 = nullptr; // colour temperature
    ThovraPageComponent *pc = nullptr;
    bool fromS = false;
    QPointer<ThovraDimmerCell> parentCell;
    OCTCProc onCTChange;

    static constexpr int kDefaultMinK = 2100;
    static constexpr int kDefaultMaxK = 6500;

protected:
    void applyDesign() override;
    void layoutPanel() override;
    void paintEvent(QPaintEvent *e) override;

private:
    explicit TColorTempPopupForm(QWidget *host);
    int m_min = kDefaultMinK, m_max = kDefaultMaxK;
    QString m_percentage;
};
