#pragma once
// The scheduler's list: one row per schedule (when it runs, then what it does, in the colour
// that tells how it is enabled, made readable on the design's background), then "Add schedule"
// unless the device forbids adding. Rows know whether they are a schedule (by its number) or
// the add row, so a schedule numbered 1 is a schedule like any other.

#include "Records.h"

#include <QListWidget>
#include <optional>
#include <functional>

class ScheduleList : public QListWidget
{
    Q_OBJECT
public:
    explicit ScheduleList(QWidget *parent = nullptr);

    void showLoading();
    // The rows; the schedule numbered selectNr (or the add row with selectAdd) stays selected.
    void fill(const QList<SchedulerListItem *> &schedules, bool offerAdd, std::optional<int> selectNr, bool selectAdd);
    // Selects a row as a click does (onChosen runs); false when there is none.
    bool selectSchedule(int nr);
    bool selectAddRow();
    void clearChoice();
    // The chosen row: a schedule's number, or the add row.
    bool isAddRow(const QListWidgetItem *row) const;
    // A row of a schedule (any number, 0 included), not the add or loading row.
    bool isScheduleRow(const QListWidgetItem *row) const;
    int scheduleNumber(const QListWidgetItem *row) const;
    // "first line | second line" per row.
    QStringList rowTexts() const;
    // A row chosen by the user (not while the rows are filled).
    std::function<void(QListWidgetItem *row)> onChosen;

private:
    bool m_filling = false;
};
