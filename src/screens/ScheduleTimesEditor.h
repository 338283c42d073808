#pragma once
// The editor of a day or week schedule: its switch times on the day or week grid (a click on a
// cell or a time asks for the time popup) and its actions as a row of coloured entries with
// "Add action" while there is room (a click asks for the action popup).

#include "Records.h"

#include <QWidget>
#include <functional>

class QListWidget;
class QScrollArea;
class ScheduleGrid;

class ScheduleTimesEditor : public QWidget
{
    Q_OBJECT
public:
    explicit ScheduleTimesEditor(QWidget *parent = nullptr);

    // Shows s (not owned; shown again after each change); a schedule shown for the first time
    // opens on its working day, 08:00 at the top.
    void showSchedule(const SchedulerListItem *s, int sunrise, int sunset, bool firstTime);
    ScheduleGrid *grid() const { return m_grid; }
    QListWidget *actionsList = nullptr;
    // A cell (weekday 1..7 or 0, hour) and the time drawn there (-1: none).
    std::function<void(int wday, int hour, int time)> onCellClicked;
    // An action (0-based) or "Add action" (-1).
    std::function<void(int index)> onActionClicked;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void fitGrid();
    ScheduleGrid *m_grid = nullptr;
    QScrollArea *m_gridScroll = nullptr;
};
