#pragma once
// The small painted controls the kinds of cell and their popups are made of: a toggle switch,
// a track bar and a button that shows an icon (optionally on a rounded background). They
// take their colours from the design and paint in one pass, so a page of many cells stays
// cheap to draw and to grab headless.

#include "ThovraBaseCell.h"
#include "hovraRecords.h"

#include <QImage>
#include <QWidget>
#include <functional>

// The on/off switch at a cell's right end. It leaves clicks to its cell: the cell's click
// toggles it.
class TToggleSwitch : public QWidget
{
    Q_OBJECT
public:
    explicit TToggleSwitch(QWidget *parent);
    bool isChecked() const { return m_checked; }
    void setChecked(bool on);
    void setDesignOne(bool d1);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    bool m_checked = false;
    bool m_d1 = false;
};

// A horizontal or vertical track bar from 0 to maximum. The user's changes are reported
// through onChange: while dragging, or only when the pointer is released. setValue from code
// never reports.
class TTrackBar : public QWidget
{
    Q_OBJECT
public:
    explicit TTrackBar(QWidget *parent, Qt::Orientation o = Qt::Horizontal);
    double value() const { return m_value; }
    void setValue(double v);
    double maximum() const { return m_max; }
    void setMaximum(double m);
    // true: report only on release (the value still follows the pointer while dragging).
    void setReportOnRelease(bool r) { m_onRelease = r; }
    // The filled part's colour and the track's; 0 for the design's own.
    void setColors(TColor fill, TColor track);
    // A colour-temperature track: a gradient from cold (left) to warm (right).
    void setTemperatureTrack(bool t);
    // Vertical bars: true when the maximum is at the top.
    void setInvertedVertical(bool inv) { m_invVert = inv; update(); }
    // Moves as the user would: the value changes and is reported (tests and keyboard).
    void userSetValue(double v);
    std::function<void()> onChange;
    // The pointer went up (after a drag or a tap).
    std::function<void()> onRelease;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    double valueAt(QPointF p) const;
    double knobSize() const;
    QRectF trackRect() const;
    Qt::Orientation m_orient;
    double m_value = 0;
    double m_max = 100;
    bool m_onRelease = false;
    bool m_dragging = false;
    bool m_invVert = true;
    bool m_temperature = false;
    TColor m_fill = 0, m_track = 0;
};

// An icon, optionally on a rounded background, that either leaves the pointer to its cell or
// takes presses itself (the two-button switch). As a cell image it takes part in the cell's
// selection tint.
class TCellButton : public TCellImage
{
    Q_OBJECT
public:
    explicit TCellButton(QWidget *parent);
    // 0: no background.
    void setBackground(TColor c, double radius);
    TColor background() const { return m_bg; }
    void setClickable(bool c);
    std::function<void()> onPress;
    std::function<void()> onRelease;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    TColor m_bg = 0;
    double m_radius = 0;
};

// The colour of a colour temperature: t from 0 (coldest) to 1 (warmest).
TColor colorOfTemperature(double t);

// Colour temperature on a slider of 0..100 over a Kelvin range: the left end (0) is the
// coldest. A range without width puts every temperature at 0 and every position at the
// minimum, instead of dividing by zero; a reversed range is read the right way round.
int kelvinOfPosition(double p, int minK, int maxK);
double positionOfKelvin(double k, int minK, int maxK);
