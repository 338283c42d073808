#pragma once
// The blinds popup: the position of a blind or shutter on a vertical slider and, when the blind
// has a tilt object, the slats' tilt on a dial. The switch cell opens it; the values go to the
// device by component id. One popup, created on first use and reused.

#include "CellPopup.h"
#include "Records.h"

#include <QPointer>

class TrackBar;
class TiltDial;
class PageComponent;
class SwitchCell;

class BlindsPopup : public CellPopup
{
    Q_OBJECT
public:
    // The popup, made on first use as a child of anchor's window.
    static BlindsPopup *instance(QWidget *anchor);
    // The popup when it was created, else none.
    static BlindsPopup *existing();
    ~BlindsPopup() override;

    void setPC(PageComponent *p);
    void setName(const QString &n);
    void init(qint64 posIDs, qint64 tiltIDs);
    // 1: position 0..100; 2: tilt -90..90.
    void setValue(int which, int v);
    // p = 0..100: the dial's value arc, panel and slats.
    void setToArc(int p);
    void refreshValues();
    // Initialised again shortly after showing (the window has its final size then).
    void scheduleInit();
    // The parent cell goes away.
    void detach();

    // A tilt gesture at a point of the dial (dial coordinates): press, move and release.
    void tiltPress(QPointF p);
    void tiltMove(QPointF p);
    void tiltRelease(QPointF p);
    // The position slider released at a value (as the user does it).
    void positionReleased(int v);

    int dialPosition() const { return m_arc; }
    bool dialShown() const;
    TrackBar *positionSlider() const { return m_slider; }
    TiltDial *dial() const { return m_dial; }

    PageComponent *pc = nullptr;
    bool doNotSend = false;
    bool fromS = false;
    bool mouseD = false;
    qint64 posID = 0, tiltID = 0;
    int pos = 0;
    int tilt = 0;
    QPointer<SwitchCell> parentCell;
    ColorTemperatureCallback onBlindsChange;

protected:
    void applyDesign() override;
    void layoutPanel() override;
    void paintEvent(QPaintEvent *e) override;

private:
    explicit BlindsPopup(QWidget *host);
    // Reads a point of the dial: the angle in degrees, or nothing outside the ring.
    bool angleAt(QPointF p, double &h) const;
    void takeTilt(double h);
    void endTiltDrag();
    TrackBar *m_slider = nullptr;
    TiltDial *m_dial = nullptr;
    int m_arc = 50;
};
