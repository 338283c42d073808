#pragma once
// The colour-temperature popup: brightness and colour temperature of a tunable-white light on
// two sliders that report on release. Used by the dimmer cell and the scheduler. One popup,
// created on first use and reused; its Kelvin range is the one of the cell that opened it.

#include "CellPopup.h"
#include "Records.h"

#include <QPointer>

class TrackBar;
class DimmerCell;
class PageComponent;

class ColorTemperaturePopup : public CellPopup
{
    Q_OBJECT
public:
    static ColorTemperaturePopup *instance(QWidget *anchor);
    static ColorTemperaturePopup *existing();

    void setPC(PageComponent *p);
    void setName(const QString &n);
    // The Kelvin range of the colour-temperature slider; 2100..6500 until a cell sets its own.
    void setRange(int minK, int maxK);
    int minKelvin() const { return m_min; }
    int maxKelvin() const { return m_max; }
    // 1: brightness 0..100; 2: colour-temperature position 0..100; 3: colour temperature in K.
    void setValue(int which, int v);
    void refreshValues();
    void scheduleInit();
    void detach();
    // A slider released by the user (1 brightness, 2 colour temperature).
    void sliderReleased(int which);

    TrackBar *trackBar1 = nullptr; // brightness
    TrackBar *trackBar2 = nullptr; // colour temperature
    PageComponent *pc = nullptr;
    bool fromS = false;
    QPointer<DimmerCell> parentCell;
    ColorTemperatureCallback onCTChange;

    static constexpr int kDefaultMinK = 2100;
    static constexpr int kDefaultMaxK = 6500;

protected:
    void applyDesign() override;
    void layoutPanel() override;
    void paintEvent(QPaintEvent *e) override;

private:
    explicit ColorTemperaturePopup(QWidget *host);
    int m_min = kDefaultMinK, m_max = kDefaultMaxK;
    QString m_percentage;
};
