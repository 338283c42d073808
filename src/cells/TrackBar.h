#pragma once

#include "Records.h"

#include <QWidget>
#include <functional>

// A horizontal or vertical track bar from 0 to maximum. The user's changes are reported
// through onChange: while dragging, or only when the pointer is released. setValue from code
// never reports.
class TrackBar : public QWidget
{
    Q_OBJECT
public:
    explicit TrackBar(QWidget *parent, Qt::Orientation o = Qt::Horizontal);
    double value() const { return m_value; }
    void setValue(double v);
    double maximum() const { return m_max; }
    double minimum() const { return m_min; }
    void setMaximum(double m);
    // Both ends (a command's range in the scenes editor); max must exceed min.
    void setRange(double min, double max);
    // true: report only on release (the value still follows the pointer while dragging).
    void setReportOnRelease(bool r) { m_onRelease = r; }
    // The filled part's colour and the track's; 0 for the design's own.
    void setColors(Rgba fill, Rgba track);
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
    double m_min = 0;
    double m_max = 100;
    bool m_onRelease = false;
    bool m_dragging = false;
    bool m_invVert = true;
    bool m_temperature = false;
    Rgba m_fill = 0, m_track = 0;
};
