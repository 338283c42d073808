#pragma once
// SchedulerScreen: the device's schedules. The list says per schedule when it runs and what it
// does; choosing a row opens its detail (ScheduleDetail: a standard schedule in full, a day or
// week schedule on its grid with its actions), whose times and actions are edited in popups
// that lie over the screen until closed. On a narrow window the list and the detail take turns
// (Cancel and OK lead back to the list); on a wide one they stand side by side.
//
// Edits go to a working copy. A save sends a copy of it and keeps that copy until the device
// took it: a refused or lost save shows the error and the edited copy again. Every answer and
// every question's answer names the schedule it is about, so it never acts on another one that
// was opened meanwhile.

#include "Controller.h"
#include "DocumentParsers.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QListWidgetItem;
class QPushButton;
class QScrollArea;
class ScheduleActionPopup;
class ScheduleDetail;
class ScheduleGrid;
class ScheduleList;
class ScheduleTimePopup;
class SceneList;

struct SchedulerHooks
{
    std::function<void(bool ok)> onDone;
};

class SchedulerScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SchedulerScreen(Controller &controller, QWidget *parent = nullptr);
    ~SchedulerScreen() override;

    void formShow();
    SchedulerHooks hooks;

    // ---- State (tests) ----
    bool loaded() const { return m_loaded; }
    QList<SchedulerListItem *> schedules() const { return m_schedules; }
    SchedulerListItem *workingCopy() const { return m_work.get(); }
    bool changed() const { return m_changed; }
    // Chooses the row of schedule nr, or "Add schedule", as a click does.
    bool selectSchedule(int nr);
    bool selectNewSchedule();
    // The rows as shown: "first line | second line".
    QStringList rowTexts() const;
    // Whether the list and the detail are on screen (on a narrow one they take turns).
    bool listShown() const;
    bool detailShown() const;
    ScheduleDetail *detail() const { return m_detail; }
    ScheduleGrid *grid() const;
    ScheduleTimePopup *timePopup() const { return m_timePopup; }
    ScheduleActionPopup *actionPopup() const { return m_actionPopup; }

    ScheduleList *list = nullptr;
    QPushButton *deleteButton = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;

    // ---- Day and week schedules: the popups of their times and actions ----
    // The time popup for a cell (weekday 1..7 or 0, hour) and the time there (-1: a new one).
    void openTimePopup(int wday, int hour, int time);
    void timePopupOk();
    bool timePopupOpen() const;
    // The action popup for action index (0-based; -1: a new one).
    void openActionPopup(int index);
    void actionPopupOk();
    void actionPopupRemove();
    bool actionPopupOpen() const;
    // Closes an open popup without keeping its edits; true when one was open.
    bool closePopups();

    // ---- Actions ----
    void okClicked();
    void cancelClicked();
    void deleteClicked();

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    class Request;
    friend class Request;
    void buildControls();
    void layoutControls();
    void registerEvents();
    void unregisterEvents();
    void documentArrived();
    void completeLoaded();
    void fillList();
    void rowChosen(QListWidgetItem *row);
    void leaveThen(std::function<void()> next);
    void openSchedule(bool isNew, int nr);
    void openCopy(std::unique_ptr<SchedulerListItem> copy, bool isNew);
    void closeDetail();
    void markChanged();
    void typeChosen(int type);
    bool save(bool closeAfter);
    void saveAnswered(Request *request, bool good);
    void deleteAnswered(Request *request, bool good);
    void dropRequests();
    void showLayer(QWidget *popup);
    void placePopup();
    void close(bool ok);

    Controller &m_controller;
    std::shared_ptr<SchedulesDocument> m_schedulesDoc;
    std::shared_ptr<CommandsDocument> m_commandsDoc;
    std::shared_ptr<PartsDocument> m_partsDoc;
    bool m_loaded = false;
    QList<SchedulerListItem *> m_schedules;
    QList<SceneListItem *> m_targets;       // commands, "Send time/date", the schedule actions
    QList<SceneListItem *> m_enableObjects; // what an enabling rule may depend on
    std::unique_ptr<SceneListItem> m_sendTimeItem;

    // The schedule open in the detail: a working copy, whether it is a new one (not numbered
    // yet) and a serial that tells this opening from any other.
    std::unique_ptr<SchedulerListItem> m_work;
    bool m_workIsNew = false;
    int m_openSerial = 0;
    bool m_changed = false;
    // Saves and deletions on their way, each with what it is about.
    QList<QPointer<Request>> m_requests;

    ScheduleDetail *m_detail = nullptr;
    QScrollArea *m_detailScroll = nullptr;
    QWidget *m_layer = nullptr;
    QWidget *m_shownPopup = nullptr;
    ScheduleTimePopup *m_timePopup = nullptr;
    ScheduleActionPopup *m_actionPopup = nullptr;
    int m_popupSerial = 0; // the opening of the schedule the popup edits
    bool m_narrow = false;
    int m_sunrise = 600, m_sunset = 1800;
    bool m_sunEnabled = false, m_weekAndDay = false, m_addNotAllowed = false;
};
