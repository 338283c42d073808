#pragma once
// The colour popup: three ways to choose a colour: a colour wheel with a quad that refines
// saturation and brightness for the picked hue, red/green/blue sliders, and a brightness mode
// that changes saturation and brightness of a base colour. One popup, created on first use and
// reused; the cell that opened it last is its parent cell.

#include "CellPopup.h"
#include "Records.h"

#include <QImage>
#include <QPointer>

class TrackBar;
class CellButton;
class ColorQuad;
class ColorCell;

class ColorWheelPopup : public CellPopup
{
    Q_OBJECT
public:
    static ColorWheelPopup *instance(QWidget *anchor);
    static ColorWheelPopup *existing();

    // Sets the colour from outside: nothing is reported.
    void setColor(Rgba c);
    Rgba currentColor() const { return m_currentColor; }
    void setCurrentColor(Rgba c);
    Rgba baseColor() const { return m_baseColor; }
    // 1 wheel, 2 sliders, 3 brightness.
    void setSelectType(int t);
    int selectType() const { return m_selectType; }
    void scheduleInit();
    void detach();

    // The pointer released on the wheel picture at a point of it (0..399 both ways).
    void wheelReleased(QPointF p);
    // The quad picked saturation and value (0..1) for its hue.
    void quadPicked(double s, double v);
    // The colour of the brightness mode from a base colour, a saturation and a brightness
    // (0..255 each). A grey base colour has no saturation to scale: it gives grey of that
    // brightness.
    static Rgba brightnessColor(Rgba base, int S, int V);

    TrackBar *slider(int i) const { return m_sliders[i]; }
    CellButton *modeButton(int i) const { return m_modes[i]; }
    const QImage &wheelImage() const { return m_wheel; }
    QRect wheelRect() const;

    bool settingColor = false;
    ColorCallback onColorPick;
    QPointer<ColorCell> parentCell;

protected:
    void applyDesign() override;
    void layoutPanel() override;
    void paintEvent(QPaintEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    explicit ColorWheelPopup(QWidget *host);
    void slidersChanged();
    void syncSliders();
    void applyMode();
    Rgba m_currentColor = 0xFF0000AA;
    Rgba m_baseColor = 0xFF0000AA;
    Rgba m_picker = 0xFF0000AA;
    int m_selectType = 1;
    QImage m_wheel;
    TrackBar *m_sliders[4] = {};
    CellButton *m_modes[3] = {};
    ColorQuad *m_quad = nullptr;
    bool m_syncing = false;
};
