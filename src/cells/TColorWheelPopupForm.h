#pragma once
// The colour popup: three ways to choose a colour: a colour wheel with a quad that refines
// saturation and brightness for the picked hue, red/green/blue sliders, and a brightness mode
// that changes saturation and brightness of a base colour. One popup, created on first use and
// reused; the cell that opened it last is its parent cell.

#include "ThovraCellPopup.h"
#include "hovraRecords.h"

#include <QImage>
#include <QPointer>

class TTrackBar;
class TCellButton;
class TColorQuad;
class ThovraRGBCell;

class TColorWheelPopupForm : public ThovraCellPopup
{
    Q_OBJECT
public:
    static TColorWheelPopupForm *instance(QWidget *anchor);
    static TColorWheelPopupForm *existing();

    // Sets the colour from outside: nothing is reported.
    void SetColor(TColor c);
    TColor currentColor() const { return FcurrentColor; }
    void setCurrentColor(TColor c);
    TColor baseColor() const { return FbaseColor; }
    // 1 wheel, 2 sliders, 3 brightness.
    void setSelectType(int t);
    int selectType() const { return SelectType; }
    void scheduleInit();
    void detach();

    // The pointer released on the wheel picture at a point of it (0..399 both ways).
    void wheelReleased(QPointF p);
    // The quad picked saturation and value (0..1) for its hue.
    void quadPicked(double s, double v);
    // The colour of the brightness mode from a base colour, a saturation and a brightness
    // (0..255 each). A grey base colour has no saturation to scale: it gives grey of that
    // brightness.
    static TColor brightnessColor(TColor base, int S, int V);

    TTrackBar *slider(int i) const { return m_sliders[i]; }
    TCellButton *modeButton(int i) const { return m_modes[i]; }
    const QImage &wheelImage() const { return m_wheel; }
    QRect wheelRect() const;

    bool settingColor = false;
    SCSProc onColorPick;
    QPointer<ThovraRGBCell> parentCell;

protected:
    void applyDesign() override;
    void layoutPanel() override;
    void paintEvent(QPaintEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    explicit TColorWheelPopupForm(QWidget *host);
    void slidersChanged();
    void syncSliders();
    void applyMode();
    TColor FcurrentColor = 0xFF0000AA;
    TColor FbaseColor = 0xFF0000AA;
    TColor m_picker = 0xFF0000AA;
    int SelectType = 1;
    QImage m_wheel;
    TTrackBar *m_sliders[4] = {};
    TCellButton *m_modes[3] = {};
    TColorQuad *m_quad = nullptr;
    bool m_syncing = false;
};
