#pragma once
// A clock face for picking a time: twelve hours round the dial, the hands showing the time set.
// A click points at a time on the 12-hour dial: the hour it falls in and the minutes in steps
// of five (the "+12" next to it moves the time into the afternoon).

#include <QWidget>
#include <functional>
#include <utility>

class ClockFace : public QWidget
{
    Q_OBJECT
public:
    explicit ClockFace(QWidget *parent = nullptr);
    void setTime(int hour, int minute);
    // The time (hour 0..11, minute 0..55) a point of a face of this size points at.
    static std::pair<int, int> timeAt(QPointF p, QSizeF size);
    std::function<void(int hour, int minute)> onTimeClicked;
    QSize sizeHint() const override { return {120, 120}; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    int m_hour = 0, m_minute = 0;
};
