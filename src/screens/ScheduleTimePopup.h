#pragma once
// The popup of a day/week schedule's switch time: its action, its weekday (week schedules),
// whether it is a clock time or relative to sunrise or sunset, and the time or the offset. It
// edits values only; the screen stores them into the schedule it opened the popup for.

#include "Records.h"

#include <QFrame>
#include <functional>

class QComboBox;
class QPushButton;
class QSpinBox;
class SunOffsetSpin;

class ScheduleTimePopup : public QFrame
{
    Q_OBJECT
public:
    explicit ScheduleTimePopup(QWidget *parent = nullptr);

    // Fills the fields from s's time at timeIndex (-1: a new time in the cell wday/hour).
    void open(const SchedulerListItem &s, int wday, int hour, int timeIndex, bool sunEnabled);
    // The time as edited (action 0: none) and where it goes in the schedule.
    SchedulerTime edited() const;
    int timeIndex() const { return m_timeIndex; }
    void retranslate();

    QComboBox *actionCombo = nullptr;
    QComboBox *weekdayCombo = nullptr;
    QComboBox *whenCombo = nullptr;
    QSpinBox *hourSpin = nullptr;
    QSpinBox *minuteSpin = nullptr;
    SunOffsetSpin *offsetSpin = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *okButton = nullptr;
    std::function<void()> onOk;
    std::function<void()> onCancel;

private:
    void showWhen();
    int m_timeIndex = -1;
};
