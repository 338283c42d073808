#pragma once
// The day or week grid of a day/week schedule: 24 hour rows, one column a day (Monday to
// Sunday) or one column for the day schedule. Each switch time is drawn in its action's colour
// with the action's name; from each time to the next the cells carry the lighter "continues"
// colour of that action, wrapping past the end of the day or week. Sun-relative times are
// placed where today's sunrise or sunset with their offset falls.

#include "Records.h"

#include <QColor>
#include <QStaticText>
#include <QWidget>
#include <vector>

class ScheduleGrid : public QWidget
{
    Q_OBJECT
public:
    explicit ScheduleGrid(QWidget *parent = nullptr);

    // The schedule shown (not owned; set again when it changes) and the sun's times (HHMM).
    void setSchedule(const SchedulerListItem *s, int sunriseTime, int sunsetTime);
    bool weekView() const { return m_week; }
    // The width the grid may take (its scroll area's): the columns widen to fill it.
    void setAvailableWidth(int width);
    int columnWidth() const { return m_columnWidth; }
    static constexpr int kRowHeight = 15;
    static constexpr int kWeekColumn = 65;
    static constexpr int kMinWeekColumn = 46;
    static constexpr int kMaxWeekColumn = 140;
    static constexpr int kDayColumn = 215;
    static constexpr int kHeader = 20;
    static constexpr int kHourColumn = 36;

    // The action colours by name: main, and the lighter "continues" one.
    static Rgba actionColor(const QString &name, bool continues);
    // Where a time is drawn (weekday column 0..6, or 0 in the day view; minutes of the day).
    struct Placed
    {
        int column = 0;
        int minutes = 0;
        int action = 0; // 1-based
        bool sun = false;
        int index = 0;  // in the schedule's times
    };
    std::vector<Placed> placedTimes() const { return m_placed; }
    // The time drawn at a point (an index into the schedule's times), or -1; the cell's
    // weekday (1..7, 0 in the day view) and hour.
    int timeAt(QPoint p, int *wday = nullptr, int *hour = nullptr) const;
    // A click on the grid: the cell's weekday and hour, and the time under the pointer (-1: none).
    std::function<void(int wday, int hour, int time, QPoint globalPos)> onCellClicked;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void place();
    void fitColumns();
    // What a repaint draws, worked out when the schedule is set: the filled cells and the
    // labelled times with their texts shaped once.
    struct Fill
    {
        QRect rect;
        QColor color;
    };
    struct Label
    {
        QRect rect;
        QColor color;
        QStaticText text;
        int index = 0;
    };
    void prepare();
    std::vector<Fill> m_fills;
    std::vector<Label> m_labels;
    const SchedulerListItem *m_schedule = nullptr;
    int m_sunrise = 600, m_sunset = 1800;
    bool m_week = true;
    int m_availableWidth = 0;
    int m_columnWidth = kWeekColumn;
    std::vector<Placed> m_placed;
};
