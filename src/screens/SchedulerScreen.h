#pragma once
// SchedulerScreen: the device's schedules. One row per schedule says when it runs and what it
// does; a standard schedule is edited in full (date, weekdays, clock time or an offset to
// sunrise or sunset, how it is enabled, its action and value), a day or week schedule shows
// its times on the grid. Edits go to a working copy; only a save the device took replaces the
// list (and the list is read again), a failed one keeps the copy and says so.

#include "Controller.h"
#include "DocumentParsers.h"

#include <QWidget>
#include <memory>

class QCalendarWidget;
class QCheckBox;
class ClockFace;
class QFrame;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class SceneList;
class ScheduleGrid;

struct SchedulerHooks
{
    std::function<void(bool ok)> onDone;
};

class SchedulerScreen : public QWidget, public IAnswerReceiver
{
    Q_OBJECT
public:
    explicit SchedulerScreen(Controller &controller, QWidget *parent = nullptr);
    ~SchedulerScreen() override;

    void formShow();
    SchedulerHooks hooks;
    void answerReceived(int toDo, bool ok, int statusCode, const QString &text, const QByteArray &data, int nid,
                        const QString &snid) override;

    // ---- State (tests) ----
    bool loaded() const { return m_loaded; }
    QList<SchedulerListItem *> schedules() const { return m_list; }
    SchedulerListItem *workingCopy() const { return m_work.get(); }
    bool changed() const { return m_changed; }
    // Selects the row of schedule nr (1: "Add schedule"), as a click does.
    bool selectSchedule(int nr);
    // The rows as shown: "first line | second line".
    QStringList rowTexts() const;
    SceneList *targetEditor() const { return m_targetList.get(); }
    SceneList *actionChooser() const { return m_chooser.get(); }
    ScheduleGrid *grid() const { return m_grid; }

    // ---- Controls ----
    QListWidget *list = nullptr;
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
    QSpinBox *hourSpin = nullptr, *minuteSpin = nullptr, *offsetSpin = nullptr;
    ClockFace *clockFace = nullptr;
    QPushButton *plus12Button = nullptr;
    QCalendarWidget *calendar = nullptr;
    QPushButton *actionButton = nullptr;
    QLabel *actionLabel = nullptr;
    QPushButton *deleteButton = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;

    // ---- Day and week schedules: their actions and times ----
    QListWidget *actionsList = nullptr;
    QComboBox *timeAction = nullptr, *timeWeekday = nullptr, *timeWhen = nullptr;
    QSpinBox *timeHour = nullptr, *timeMinute = nullptr, *timeOffset = nullptr;
    QLineEdit *actionName = nullptr;
    QComboBox *actionColour = nullptr;
    // The time popup for a cell (weekday 1..7 or 0, hour) and the time there (-1: a new one).
    void openTimePopup(int wday, int hour, int time);
    void timePopupOk();
    bool timePopupOpen() const;
    // The action popup for action index (0-based; -1: a new one).
    void openActionPopup(int index);
    void actionPopupOk();
    void actionPopupRemove();
    bool actionPopupOpen() const;
    SceneList *actionPopupChooser() const { return m_actionChooser.get(); }
    SceneList *actionPopupTarget() const { return m_actionTargetList.get(); }
    // Closes an open popup without keeping its edits; true when one was open.
    bool closePopups();

    // ---- Actions ----
    void okClicked();
    void cancelClicked();
    void deleteClicked();
    void showActionChooser(bool show);
    // A weekday button (0 Monday .. 6 Sunday) toggled.
    void toggleDay(int index);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void buildControls();
    void layoutControls();
    void registerEvents();
    void unregisterEvents();
    void documentArrived();
    void completeLoaded();
    void fillList();
    void rowChosen();
    void openSchedule(const SchedulerListItem *s);
    void closeDetail();
    void showValues();
    void readValues();
    void markChanged();
    void actionChosen(SceneListItem *item);
    void rebuildTargetEditor();
    void save();
    // Opens the schedule numbered nr from the list (1: a new one).
    void openNumber(int nr);
    void close(bool ok);
    int currentYear() const;

    void buildPopups();
    void fillActionsList();
    void actionPopupChosen(SceneListItem *item);
    void rebuildActionTarget();

    QFrame *m_timePopup = nullptr;
    QFrame *m_actionPopup = nullptr;
    QPushButton *m_actionChoose = nullptr;
    QLabel *m_actionWhat = nullptr;
    int m_editTime = -1;
    int m_editAction = -1;
    // The action being edited in the popup (a copy until OK).
    std::unique_ptr<SchedulerAction> m_actionWork;
    std::unique_ptr<SceneListItem> m_actionTarget;
    std::unique_ptr<SceneList> m_actionChooser;
    std::unique_ptr<SceneList> m_actionTargetList;

    Controller &m_d;
    std::shared_ptr<SchedulesDocument> m_schedulesDoc;
    std::shared_ptr<CommandsDocument> m_commandsDoc;
    std::shared_ptr<PartsDocument> m_partsDoc;
    bool m_loaded = false;
    QList<SchedulerListItem *> m_list;
    QList<SceneListItem *> m_scl; // commands, "Send time/date", the schedule actions
    QList<SceneListItem *> m_cpe; // objects an enabling rule may depend on
    std::unique_ptr<SceneListItem> m_sendTime;
    std::unique_ptr<SchedulerListItem> m_work;
    std::unique_ptr<SceneListItem> m_target;
    std::unique_ptr<SceneList> m_targetList;
    std::unique_ptr<SceneList> m_chooser;
    ScheduleGrid *m_grid = nullptr;
    QScrollArea *m_gridScroll = nullptr;
    int m_gridShownNr = 0; // the schedule the grid last opened on
    QWidget *m_detail = nullptr;
    QWidget *m_standard = nullptr;
    QLabel *m_fromLabel = nullptr;
    QLabel *m_toLabel = nullptr;
    bool m_changed = false;
    bool m_filling = false;
    bool m_yearEdited = false;
    bool m_closeAfterSave = false;
    int m_savingNr = 0;
    int m_deletingNr = 0;
    int m_keepSelection = 0;
    QString m_keepName;
    int m_sunrise = 600, m_sunset = 1800;
    bool m_sunEnabled = false, m_weeknday = false, m_addNotAllowed = false;
};
