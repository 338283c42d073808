#pragma once
// One schedule's detail: its name, type and how it is enabled (always, never, depending on an
// object or on a period); for a standard schedule the date (fields and calendar), weekdays,
// the time (clock face or an offset to sunrise or sunset) and the action with its value; for a
// day or week schedule the times editor. Fields write into the working copy the screen owns;
// the screen decides what an edit means (changed, saved, discarded).
//
// The rows stack their parts on a narrow screen and line them up on a wide one.

#include "Records.h"

#include <QWidget>
#include <functional>
#include <memory>

class ClockFace;
class QBoxLayout;
class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class SceneList;
class ScheduleTimesEditor;
class SunOffsetSpin;

class ScheduleDetail : public QWidget
{
    Q_OBJECT
public:
    explicit ScheduleDetail(QWidget *parent = nullptr);
    ~ScheduleDetail() override;

    // What the fields offer: targets for the action, objects an enabling rule may depend on
    // (both kept alive by the caller until clearChoices), and what the device allows.
    void setChoices(const QList<SceneListItem *> &targets, const QList<SceneListItem *> &enableObjects,
                    bool sunEnabled, bool weekAndDay, int sunrise, int sunset);
    void clearChoices();
    // The working copy shown (not owned; none: nothing shown); a schedule shown for the first
    // time starts with the year untouched and the grid at 08:00.
    void showSchedule(SchedulerListItem *work, bool firstTime);
    SchedulerListItem *schedule() const { return m_work; }
    // The fields from the working copy, and back.
    void showValues();
    void readValues();
    // The action's value as edited in the target editor, taken into the working copy.
    bool targetValuesChanged() const;
    void takeTargetValues();
    void targetValuesSaved();
    void retranslate();

    void toggleDay(int index); // 0 Monday .. 6 Sunday
    void showActionChooser(bool show);
    SceneList *targetEditor() const { return m_targetEditor.get(); }
    SceneList *actionChooser() const { return m_chooser.get(); }
    ScheduleTimesEditor *timesEditor() const { return m_timesEditor; }

    // A field changed the working copy.
    std::function<void()> onEdited;
    // The user chose another type (0 standard, 1 day, 2 week).
    std::function<void(int type)> onTypeChosen;

    QLineEdit *nameEdit = nullptr;
    QComboBox *typeCombo = nullptr;
    QComboBox *enableCombo = nullptr;
    QComboBox *objectCombo = nullptr;
    QCheckBox *invertCheck = nullptr;
    QSpinBox *fromDay = nullptr, *fromMonth = nullptr, *fromYear = nullptr;
    QSpinBox *toDay = nullptr, *toMonth = nullptr, *toYear = nullptr;
    QSpinBox *yearSpin = nullptr, *monthSpin = nullptr, *daySpin = nullptr;
    QPushButton *dayButtons[7] = {}; // Monday .. Sunday
    QComboBox *whenCombo = nullptr;  // on time, on sunrise, on sunset
    QSpinBox *hourSpin = nullptr, *minuteSpin = nullptr;
    SunOffsetSpin *offsetSpin = nullptr;
    ClockFace *clockFace = nullptr;
    QPushButton *plus12Button = nullptr;
    QCalendarWidget *calendar = nullptr;
    QPushButton *actionButton = nullptr;
    QLabel *actionLabel = nullptr;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void build();
    void edited();
    void actionChosen(SceneListItem *item);
    void rebuildTargetEditor();
    void arrange();
    int currentYear() const;

    SchedulerListItem *m_work = nullptr;
    std::unique_ptr<SceneListItem> m_target;
    std::unique_ptr<SceneList> m_targetEditor;
    std::unique_ptr<SceneList> m_chooser;
    ScheduleTimesEditor *m_timesEditor = nullptr;
    QWidget *m_standard = nullptr;
    QWidget *m_period = nullptr;
    QList<QLabel *> m_captions;
    QLabel *m_nameCaption = nullptr, *m_enableCaption = nullptr, *m_dateCaption = nullptr;
    QLabel *m_weekdaysCaption = nullptr, *m_timeCaption = nullptr;
    QLabel *m_fromLabel = nullptr, *m_toLabel = nullptr;
    QList<QBoxLayout *> m_turningRows; // side by side when wide, stacked when narrow
    QGridLayout *m_days = nullptr;
    bool m_narrow = false;
    bool m_arranged = false;
    QList<SceneListItem *> m_enableObjects;
    bool m_sunEnabled = false;
    bool m_weekAndDay = false;
    int m_sunrise = 600, m_sunset = 1800;
    bool m_filling = false;
    bool m_yearEdited = false;
    bool m_timeEdited = false; // the user changed the time fields since the schedule was opened
};
