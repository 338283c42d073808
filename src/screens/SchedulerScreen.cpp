/*
 * Runs the scheduler screen: a schedule list beside the open schedule's detail (or instead of it
 * on narrow widths), a bar of Delete, Cancel and OK, and time and action popups on a dim layer.
 * formShow requests commands, schedules and parts, and completeLoaded links and lists the
 * schedules once all three have arrived. Choosing a row opens an edited copy in m_work after
 * leaving the previous one. m_openSerial grows on every open and close, so late question answers,
 * popup OKs and device answers can tell whether they still concern the open schedule. Saves and
 * deletions go out as Request objects that receive their own answer.
 */
#include "SchedulerScreen.h"

#include "Dialogs.h"
#include "DocumentBuilders.h"
#include "SceneEditing.h"
#include "SceneList.h"
#include "ScheduleActionPopup.h"
#include "ScheduleDetail.h"
#include "ScheduleEditing.h"
#include "ScheduleGrid.h"
#include "ScheduleList.h"
#include "ScheduleTimePopup.h"
#include "ScheduleTimesEditor.h"
#include "ScreenStyle.h"
#include "ScreenTexts.h"
#include "Translator.h"

#include <QEvent>
#include <QPushButton>
#include <QScrollArea>

namespace {

// The device's answer to a saved or deleted schedule (the controller's toDo code).
constexpr int kScheduleSaved = 11;
// From this width on the list and the detail stand side by side.
constexpr int kSideBySideWidth = 700;
// The gap in pixels around the list, the detail and the button bar, and between the buttons.
constexpr int kMargin = 8;

} // namespace

// One save or deletion on its way to the device: what it is about, and for a save the edited
// copy it sent, kept until the device took it. It is the request's sender, so its answer comes
// to it and no other.
class SchedulerScreen::Request : public QObject, public IAnswerReceiver
{
public:
    // Parented to the screen, so requests still pending when the screen is destroyed go with it.
    Request(SchedulerScreen *screen, bool deletion) : QObject(screen), screen(screen), deletion(deletion) {}
    void answerReceived(int toDo, bool ok, int statusCode, const QString &, const QByteArray &, int,
                        const QString &) override
    {
        // Only the save/delete answer counts, and only the first one.
        if (toDo != kScheduleSaved || answered)
            return;
        answered = true;
        // Success needs ok and a status code of 200 together.
        const bool good = ok && statusCode == 200;
        if (deletion)
            screen->deleteAnswered(this, good);
        else
            screen->saveAnswered(this, good);
        // deleteLater rather than delete, because the object is still running its own answer
        // handler.
        deleteLater();
    }

    SchedulerScreen *screen;
    const bool deletion;
    bool answered = false;
    // nr and isNew tell which schedule the request is for, openSerial is the m_openSerial it was
    // sent under, and closeAfter is whether success closes the detail.
    int nr = 0;
    bool isNew = false;
    int openSerial = 0;
    bool closeAfter = false;
    // The edited schedule as sent; a failed save can reopen it.
    std::unique_ptr<SchedulerListItem> copy;
};

SchedulerScreen::SchedulerScreen(Controller &controller, QWidget *parent) : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("SchedulerScreen"));
    // A pseudo item for Send time/date (rtype -2, id 0). It lives as long as the screen, so
    // schedules and the target list can point at it.
    m_sendTimeItem = std::make_unique<SceneListItem>();
    m_sendTimeItem->rtype = -2;
    m_sendTimeItem->id = 0;
    buildControls();
}

SchedulerScreen::~SchedulerScreen()
{
    unregisterEvents();
    // Pending requests are deleted before anything else, so no answer reaches a screen being torn
    // down.
    dropRequests();
    // The lists go before the items they show.
    m_actionPopup->release();
    m_detail->clearChoices();
}

void SchedulerScreen::buildControls()
{
    list = new ScheduleList(this);
    list->onChosen = [this](QListWidgetItem *row) { rowChosen(row); };

    m_detailScroll = new QScrollArea(this);
    m_detailScroll->setObjectName(QStringLiteral("detailscroll"));
    m_detailScroll->setWidgetResizable(true);
    m_detailScroll->setFrameShape(QFrame::NoFrame);
    m_detailScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_detail = new ScheduleDetail;
    m_detailScroll->setWidget(m_detail);
    // Every edit in the detail only sets m_changed.
    m_detail->onEdited = [this] { markChanged(); };
    m_detail->onTypeChosen = [this](int type) { typeChosen(type); };
    ScheduleTimesEditor *times = m_detail->timesEditor();
    times->onCellClicked = [this](int wday, int hour, int time) { openTimePopup(wday, hour, time); };
    times->onActionClicked = [this](int index) { openActionPopup(index); };

    deleteButton = new QPushButton(this);
    okButton = new QPushButton(this);
    okButton->setProperty("primary", true);
    cancelButton = new QPushButton(this);
    connect(deleteButton, &QPushButton::clicked, this, [this] { deleteClicked(); });
    connect(okButton, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancelClicked(); });

    // The popups lie on a dim layer over the whole screen: nothing under them can change the
    // schedule they edit while they are open.
    m_layer = new QWidget(this);
    m_layer->setObjectName(QStringLiteral("layer"));
    m_layer->setAttribute(Qt::WA_StyledBackground);
    m_layer->hide();
    m_timePopup = new ScheduleTimePopup(m_layer);
    m_timePopup->hide();
    m_timePopup->onOk = [this] { timePopupOk(); };
    m_timePopup->onCancel = [this] { closePopups(); };
    m_actionPopup = new ScheduleActionPopup(m_layer);
    m_actionPopup->hide();
    m_actionPopup->onOk = [this] { actionPopupOk(); };
    m_actionPopup->onRemove = [this] { actionPopupRemove(); };
    m_actionPopup->onCancel = [this] { closePopups(); };
    // A popup that grows or shrinks (the action list opened) is placed again.
    m_timePopup->installEventFilter(this);
    m_actionPopup->installEventFilter(this);

    ScreenStyle::applyWithBackground(this);
    // Initial size; layoutControls places the children on every resize.
    resize(820, 600);
}

ScheduleGrid *SchedulerScreen::grid() const
{
    return m_detail->timesEditor()->grid();
}

// ---- Layout --------------------------------------------------------------------------------------

void SchedulerScreen::resizeEvent(QResizeEvent *)
{
    layoutControls();
}

bool SchedulerScreen::eventFilter(QObject *watched, QEvent *e)
{
    // Only the popup being shown is re-placed when its layout changes; the event still goes on to
    // the base class.
    if (e->type() == QEvent::LayoutRequest && watched == m_shownPopup)
        placePopup();
    return QWidget::eventFilter(watched, e);
}

bool SchedulerScreen::listShown() const
{
    // isVisibleTo tells whether the list would show with the screen, even while the screen itself
    // is hidden.
    return list->isVisibleTo(this);
}

bool SchedulerScreen::detailShown() const
{
    return m_detailScroll->isVisibleTo(this);
}

void SchedulerScreen::layoutControls()
{
    const int w = width(), h = height();
    m_narrow = w < kSideBySideWidth;
    // Each button is at least 90×28, and the bar takes the tallest height so all three share one
    // line.
    const auto buttonSize = [](QPushButton *b) {
        const QSize hint = b->sizeHint();
        return QSize(std::max(hint.width(), 90), std::max(hint.height(), 28));
    };
    const QSize ok = buttonSize(okButton), cancel = buttonSize(cancelButton), del = buttonSize(deleteButton);
    const int barHeight = std::max({ok.height(), cancel.height(), del.height()});
    // The content runs from the top margin to one margin above the bar. For example, height 600
    // with a 28-pixel bar gives barTop 564 and contentHeight 548.
    const int barTop = h - kMargin - barHeight;
    const int contentHeight = barTop - 2 * kMargin;
    okButton->setGeometry(w - kMargin - ok.width(), barTop, ok.width(), barHeight);
    // Cancel sits to the left of OK and Delete at the left edge. Delete shows only while a
    // schedule is open.
    cancelButton->setGeometry(okButton->x() - kMargin - cancel.width(), barTop, cancel.width(), barHeight);
    deleteButton->setGeometry(kMargin, barTop, del.width(), barHeight);
    deleteButton->setVisible(m_work != nullptr);
    if (m_narrow) {
        // One at a time: the list, or the open schedule.
        list->setGeometry(kMargin, kMargin, w - 2 * kMargin, contentHeight);
        // In the narrow layout the detail spans the full width with no side margin, unlike the
        // list.
        m_detailScroll->setGeometry(0, kMargin, w, contentHeight);
        list->setVisible(!m_work);
        m_detailScroll->setVisible(m_work != nullptr);
    } else {
        // The list takes a third of the width, kept between 220 and 380. At 820 wide it is 273
        // pixels, leaving 820 − 273 − 24 = 523 for the detail.
        const int listWidth = std::clamp(w / 3, 220, 380);
        list->setGeometry(kMargin, kMargin, listWidth, contentHeight);
        m_detailScroll->setGeometry(listWidth + 2 * kMargin, kMargin, w - listWidth - 3 * kMargin, contentHeight);
        list->show();
        m_detailScroll->setVisible(m_work != nullptr);
    }
    // The layer always covers the whole screen, and a shown popup is centred again in the new
    // size.
    m_layer->setGeometry(rect());
    placePopup();
}

void SchedulerScreen::showLayer(QWidget *popup)
{
    // Only one popup is visible at a time: both are hidden before the chosen one shows.
    m_timePopup->hide();
    m_actionPopup->hide();
    m_shownPopup = popup;
    popup->show();
    m_layer->show();
    // raise keeps the layer above every other child of the screen.
    m_layer->raise();
    placePopup();
}

void SchedulerScreen::placePopup()
{
    if (!m_shownPopup || !m_layer->isVisibleTo(this))
        return;
    // At its preferred size, within the screen.
    const QSize room = m_layer->size() - QSize(2 * kMargin, 2 * kMargin);
    // The width is at least the smaller of the room and 340, otherwise the size hint decides, and
    // the result is clipped to the room. On a 300-wide screen the room is 284, so a popup wanting
    // 400 gets 284.
    const QSize want = m_shownPopup->sizeHint().expandedTo(QSize(std::min(room.width(), 340), 0));
    const QSize size = want.boundedTo(room);
    m_shownPopup->setGeometry((m_layer->width() - size.width()) / 2, (m_layer->height() - size.height()) / 2,
                              size.width(), size.height());
}

// ---- Loading ---------------------------------------------------------------------------------------

void SchedulerScreen::formShow()
{
    // The design may have changed since the last showing.
    ScreenStyle::applyWithBackground(this);
    setWindowTitle(screenText("Scheduler"));
    okButton->setText(screenText("OK"));
    cancelButton->setText(screenText("Cancel"));
    deleteButton->setText(screenText("Delete"));
    m_detail->retranslate();
    m_timePopup->retranslate();
    m_actionPopup->retranslate();
    // Nothing from the last showing: no open schedule, no answer still to come.
    dropRequests();
    closeDetail();
    m_loaded = false;
    m_schedulesDoc.reset();
    m_commandsDoc.reset();
    m_partsDoc.reset();
    m_detail->clearChoices();
    m_schedules.clear();
    // The list shows the loading row until all three documents are in.
    list->showLoading();
    registerEvents();
    // The three answers may come in any order; each callback stores its document, and
    // documentArrived waits for the rest.
    m_controller.getCommands(this);
    m_controller.getSchedulers(this);
    m_controller.getScheduleParts(this);
    layoutControls();
}

void SchedulerScreen::registerEvents()
{
    // Through the QPointer, a callback that runs after the screen is gone returns without touching
    // it.
    QPointer<SchedulerScreen> self(this);
    m_controller.onSchedulersLoaded = [self](std::shared_ptr<SchedulesDocument> d) {
        if (!self)
            return;
        self->m_schedulesDoc = d;
        self->documentArrived();
    };
    m_controller.onCommandsLoaded = [self](std::shared_ptr<CommandsDocument> d) {
        if (!self)
            return;
        self->m_commandsDoc = d;
        self->documentArrived();
    };
    m_controller.onPartsItemsLoaded = [self](std::shared_ptr<PartsDocument> d) {
        if (!self)
            return;
        self->m_partsDoc = d;
        self->documentArrived();
    };
}

void SchedulerScreen::unregisterEvents()
{
    // Cleared so the controller no longer calls into this screen.
    m_controller.onSchedulersLoaded = nullptr;
    m_controller.onCommandsLoaded = nullptr;
    m_controller.onPartsItemsLoaded = nullptr;
}

void SchedulerScreen::documentArrived()
{
    // Whichever document arrives third triggers completeLoaded. Later, a getSchedulers reply alone
    // runs it again, because the other two documents stay set until formShow resets them.
    if (m_schedulesDoc && m_commandsDoc && m_partsDoc)
        completeLoaded();
}

void SchedulerScreen::completeLoaded()
{
    const SchedulesDocument &doc = *m_schedulesDoc;
    m_sunEnabled = doc.sunEnabled;
    m_weekAndDay = doc.weeknday;
    m_addNotAllowed = doc.addNotAllowed;
    m_sunrise = doc.sunriseTime;
    m_sunset = doc.sunsetTime;
    const QList<SceneListItem *> actions = itemPointers(m_partsDoc->parts);
    m_schedules.clear();
    for (const auto &s : doc.schedules) {
        // Entries with stype -1 are skipped and never listed.
        if (s->stype == -1)
            continue;
        normaliseLoadedSchedule(*s);
        linkSchedule(*s, m_commandsDoc->top, actions);
        // These are raw pointers into the document; m_schedulesDoc keeps them alive until it is
        // replaced.
        m_schedules << s.get();
    }
    // stable_sort keeps document order among equal names. The comparison is case-sensitive, so "B"
    // sorts before "a".
    std::stable_sort(m_schedules.begin(), m_schedules.end(), [](const SchedulerListItem *a, const SchedulerListItem *b) {
        return a->name.compare(b->name, Qt::CaseSensitive) < 0;
    });
    m_sendTimeItem->name = screenText("Send time/date");
    // The targets are the command document's top items, Send time/date and all parts, sorted
    // together.
    m_targets = m_commandsDoc->top;
    m_targets << m_sendTimeItem.get();
    m_targets += actions;
    sortSceneItems(m_targets);
    m_enableObjects.clear();
    // Only parts of rtype 0 or 1 are offered as enable objects.
    for (SceneListItem *a : actions)
        if (a->rtype == 0 || a->rtype == 1)
            m_enableObjects << a;
    sortSceneItems(m_enableObjects);
    m_detail->setChoices(m_targets, m_enableObjects, m_sunEnabled, m_weekAndDay, m_sunrise, m_sunset);
    m_loaded = true;
    // Refilling keeps the open schedule's row chosen across reloads without running onChosen.
    fillList();
}

void SchedulerScreen::fillList()
{
    // The open schedule (and only it) stays chosen; what is open is never replaced here.
    list->fill(m_schedules, !m_addNotAllowed, m_work && !m_workIsNew ? std::optional<int>(m_work->nr) : std::nullopt,
               m_work && m_workIsNew);
}

QStringList SchedulerScreen::rowTexts() const
{
    return list->rowTexts();
}

bool SchedulerScreen::selectSchedule(int nr)
{
    return list->selectSchedule(nr);
}

bool SchedulerScreen::selectNewSchedule()
{
    return list->selectAddRow();
}

// ---- Choosing and leaving a schedule -------------------------------------------------------------------

void SchedulerScreen::rowChosen(QListWidgetItem *row)
{
    // Choices made before loading finishes, including the loading row, are ignored.
    if (!m_loaded || !row)
        return;
    // A demonstration numbers its first schedule 0: the row's kind tells a schedule, not its number.
    const bool isNew = list->isAddRow(row);
    if (!isNew && !list->isScheduleRow(row))
        return;
    const int nr = list->scheduleNumber(row);
    if (m_work && isNew == m_workIsNew && (isNew || m_work->nr == nr)) {
        // Already open (back on a narrow screen): show it again.
        layoutControls();
        return;
    }
    // nr and isNew are captured by value, because refilling the list deletes the row.
    leaveThen([this, isNew, nr] { openSchedule(isNew, nr); });
}

// Leaves the open schedule (asking to save it when changed), then runs next. A question's
// answer that comes when another schedule has been opened meanwhile does nothing.
void SchedulerScreen::leaveThen(std::function<void()> next)
{
    if (m_work)
        m_detail->readValues();
    if (!m_work || !(m_changed || m_detail->targetValuesChanged())) {
        next();
        return;
    }
    const int serial = m_openSerial;
    askWarning(this, QStringLiteral("Schedule has changed, save the changed?"),
               [this, serial, next = std::move(next)](bool yes) {
            if (serial != m_openSerial)
                return;
            // save(false) keeps this schedule open, and next runs at once without waiting for the
            // device. saveAnswered later sees a different serial.
            if (yes && !save(false)) {
                // Not sent (the reason was shown): the schedule stays open, and chosen.
                fillList();
                return;
            }
            next();
        });
}

void SchedulerScreen::openSchedule(bool isNew, int nr)
{
    if (isNew) {
        auto fresh = std::make_unique<SchedulerListItem>();
        // A new schedule starts from initNewSchedule, targets Send time/date, and takes the
        // document's sun and week settings.
        initNewSchedule(*fresh);
        fresh->sceneItem = m_sendTimeItem.get();
        fresh->name = screenText("Add schedule");
        fresh->sunEnabled = m_sunEnabled;
        fresh->sunriseTime = m_sunrise;
        fresh->sunsetTime = m_sunset;
        fresh->weeknday = m_weekAndDay;
        openCopy(std::move(fresh), true);
        return;
    }
    // If no schedule has that number, nothing opens.
    for (const SchedulerListItem *s : std::as_const(m_schedules)) {
        if (s->nr != nr)
            continue;
        auto copy = std::make_unique<SchedulerListItem>();
        copy->copyFrom(*s);
        openCopy(std::move(copy), false);
        return;
    }
}

void SchedulerScreen::openCopy(std::unique_ptr<SchedulerListItem> copy, bool isNew)
{
    // The popups of the previous schedule are closed first, since they edit that copy.
    closePopups();
    m_work = std::move(copy);
    m_workIsNew = isNew;
    // The new serial invalidates questions, popup OKs and requests tied to the previous open.
    ++m_openSerial;
    // A componentID of -2 is linked to this screen's Send time/date item, as in a new schedule.
    if (m_work->componentID == -2)
        m_work->sceneItem = m_sendTimeItem.get();
    // A wday of 0 becomes 127 (seven low bits set), on the copy only.
    if (m_work->wday == 0)
        m_work->wday = 127;
    m_changed = false;
    m_detail->setEnabled(true);
    m_detail->showSchedule(m_work.get(), true);
    // fillList marks the opened row chosen without running onChosen.
    fillList();
    layoutControls();
}

void SchedulerScreen::closeDetail()
{
    closePopups();
    // Shows nothing, enables the detail again in case a save disabled it, and bumps the serial so
    // pending answers no longer count as open.
    m_detail->showSchedule(nullptr, true);
    m_detail->setEnabled(true);
    m_work.reset();
    m_workIsNew = false;
    ++m_openSerial;
    m_changed = false;
    list->clearChoice();
    layoutControls();
}

void SchedulerScreen::markChanged()
{
    m_changed = true;
}

void SchedulerScreen::typeChosen(int type)
{
    if (!m_work)
        return;
    // The popups edit times and actions of the type that was.
    closePopups();
    changeScheduleType(*m_work, type);
    markChanged();
    m_detail->showSchedule(m_work.get(), false);
}

// ---- The popups of day and week schedules ------------------------------------------------------------

bool SchedulerScreen::timePopupOpen() const
{
    return m_shownPopup == m_timePopup && m_layer->isVisibleTo(this);
}

bool SchedulerScreen::actionPopupOpen() const
{
    return m_shownPopup == m_actionPopup && m_layer->isVisibleTo(this);
}

bool SchedulerScreen::closePopups()
{
    // Returns whether a popup was open, so the first OK or Cancel only closes it.
    const bool open = m_layer->isVisibleTo(this);
    // What the popups edit are copies: closing them keeps nothing.
    m_layer->hide();
    m_timePopup->hide();
    m_actionPopup->hide();
    m_actionPopup->release();
    m_shownPopup = nullptr;
    return open;
}

void SchedulerScreen::openTimePopup(int wday, int hour, int time)
{
    // No popup opens for a schedule of stype 0.
    if (!m_work || m_work->stype == 0)
        return;
    closePopups();
    // The popup keeps the serial it was opened under, and its OK is ignored if another schedule
    // has opened since.
    m_popupSerial = m_openSerial;
    m_timePopup->open(*m_work, wday, hour, time, m_sunEnabled);
    showLayer(m_timePopup);
}

void SchedulerScreen::timePopupOk()
{
    // Rechecked at OK; if anything no longer matches, the edit is dropped and only the popup
    // closes.
    const bool same = m_work && m_popupSerial == m_openSerial && m_work->stype != 0;
    if (same)
        storeScheduleTime(*m_work, m_timePopup->timeIndex(), m_timePopup->edited(), m_sunrise, m_sunset);
    closePopups();
    if (!same)
        return;
    markChanged();
    // After storing, only the times editor is shown again, not the whole detail.
    m_detail->timesEditor()->showSchedule(m_work.get(), m_sunrise, m_sunset, false);
}

void SchedulerScreen::openActionPopup(int index)
{
    if (!m_work || m_work->stype == 0)
        return;
    closePopups();
    // At the action limit, Add action opens nothing.
    if (index < 0 && m_work->actions.size() >= size_t(kMaxScheduleActions))
        return;
    m_popupSerial = m_openSerial;
    m_actionPopup->open(*m_work, index, m_targets);
    showLayer(m_actionPopup);
}

void SchedulerScreen::actionPopupOk()
{
    const bool same = m_work && m_popupSerial == m_openSerial && m_work->stype != 0;
    // The store's result decides; when it refuses, nothing is marked changed.
    const bool stored = same && storeScheduleAction(*m_work, m_actionPopup->actionIndex(), m_actionPopup->edited());
    closePopups();
    if (!stored)
        return;
    markChanged();
    m_detail->timesEditor()->showSchedule(m_work.get(), m_sunrise, m_sunset, false);
}

void SchedulerScreen::actionPopupRemove()
{
    // The index is read before closePopups, which releases the popup.
    const int index = m_actionPopup->actionIndex();
    // Removal needs an existing index, so a popup opened for a new action (-1) removes nothing.
    const bool same = m_work && m_popupSerial == m_openSerial && index >= 0 && index < int(m_work->actions.size());
    closePopups();
    if (!same)
        return;
    removeScheduleAction(*m_work, index);
    markChanged();
    m_detail->timesEditor()->showSchedule(m_work.get(), m_sunrise, m_sunset, false);
}

// ---- Saving, deleting, closing ----------------------------------------------------------------------

bool SchedulerScreen::save(bool closeAfter)
{
    if (!m_work)
        return false;
    // The detail's values are taken in before the check and before the copies below.
    m_detail->readValues();
    m_detail->takeTargetValues();
    if (m_work->enabled == 2 && m_work->enabledComponent <= 0) {
        // Depending on an object that was never chosen: the schedule would silently switch off.
        showWarning(translate(QStringLiteral("Objectdep")) + QStringLiteral(": ") +
                    translate(QStringLiteral("Select action")));
        return false;
    }
    // The request keeps its own copy as sent, unaffected by later edits to m_work.
    auto *request = new Request(this, false);
    request->nr = m_work->nr;
    request->isNew = m_workIsNew;
    request->openSerial = m_openSerial;
    request->closeAfter = closeAfter;
    request->copy = std::make_unique<SchedulerListItem>();
    request->copy->copyFrom(*m_work);
    SchedulerListItem out;
    out.copyFrom(*m_work);
    // A new schedule gets its number only in the outgoing copy; m_work and request->copy keep
    // theirs.
    if (m_workIsNew)
        out.nr = newScheduleNumber(m_schedules);
    prepareForSave(out);
    // Tracked in m_requests so dropRequests can delete it before its answer comes.
    m_requests << request;
    // Until the answer the detail keeps what was sent: no edit can slip in and be lost.
    if (closeAfter)
        m_detail->setEnabled(false);
    m_controller.saveScheduler(buildScheduleDocument(out), request);
    // true means sent, not saved; the outcome comes in saveAnswered.
    return true;
}

void SchedulerScreen::saveAnswered(Request *request, bool good)
{
    m_requests.removeAll(request);
    // Compares serials, not numbers: a schedule that was closed and reopened since no longer
    // counts as still open.
    const bool stillOpen = m_work && request->openSerial == m_openSerial;
    if (!good) {
        showWarning(QStringLiteral("Error saving schedule"));
        if (stillOpen) {
            // The edits stay, for another try.
            m_detail->setEnabled(true);
            m_changed = true;
        } else if (!m_work || !m_changed) {
            // Saved on the way to another schedule: the edited copy comes back.
            openCopy(std::move(request->copy), request->isNew);
            m_changed = true;
        }
        // When another changed schedule is open, the failed copy is dropped and only the warning
        // remains.
        return;
    }
    if (stillOpen) {
        m_changed = false;
        m_detail->targetValuesSaved();
        if (request->closeAfter)
            closeDetail();
    }
    // After any good save the schedules are fetched again, and completeLoaded refills the list.
    m_controller.getSchedulers(this);
}

void SchedulerScreen::deleteClicked()
{
    if (!m_work)
        return;
    // The question is about the schedule open now, whatever is open when it is answered.
    const int nr = m_work->nr;
    const bool isNew = m_workIsNew;
    const int serial = m_openSerial;
    askConfirm(this, QStringLiteral("Are you sure?"), [this, nr, isNew, serial](bool yes) {
        if (!yes)
            return;
        if (isNew) {
            // Never sent: nothing to delete on the device.
            if (serial == m_openSerial)
                closeDetail();
            return;
        }
        // A deletion carries only the number and serial; deleteAnswered finds the open schedule by
        // number.
        auto *request = new Request(this, true);
        request->nr = nr;
        request->openSerial = serial;
        m_requests << request;
        m_controller.saveScheduler(buildScheduleDeletion(nr), request);
    });
}

void SchedulerScreen::deleteAnswered(Request *request, bool good)
{
    m_requests.removeAll(request);
    if (!good) {
        showWarning(QStringLiteral("Error saving schedule"));
        return;
    }
    // The open schedule is closed only if it is the deleted one, matched by number because the
    // serial may have moved on.
    if (m_work && !m_workIsNew && m_work->nr == request->nr)
        closeDetail();
    // Removed from the list at once, without waiting for the reload.
    m_schedules.removeIf([nr = request->nr](const SchedulerListItem *s) { return s->nr == nr; });
    fillList();
    m_controller.getSchedulers(this);
}

void SchedulerScreen::dropRequests()
{
    // Their answers, if any still come, find no sender.
    for (const QPointer<Request> &r : std::as_const(m_requests))
        delete r.data();
    // A request already gone leaves a null QPointer, and deleting null does nothing; the list
    // itself is emptied afterwards.
    m_requests.clear();
}

void SchedulerScreen::okClicked()
{
    // The first OK or Cancel only closes an open popup.
    if (closePopups())
        return;
    // With no schedule open, OK closes the whole screen as accepted.
    if (!m_work)
        return close(true);
    if (!m_detail->isEnabled())
        return; // its save is on its way
    m_detail->readValues();
    if (m_changed || m_detail->targetValuesChanged()) {
        // The detail closes only after a good answer; if save refuses on the enabled-object check,
        // the detail stays open.
        save(true);
        return;
    }
    closeDetail();
}

void SchedulerScreen::cancelClicked()
{
    if (closePopups())
        return;
    if (!m_work)
        return close(false);
    if (!m_detail->isEnabled())
        return;
    m_detail->readValues();
    if (!(m_changed || m_detail->targetValuesChanged())) {
        closeDetail();
        return;
    }
    const int serial = m_openSerial;
    askWarning(this, QStringLiteral("Schedule has changed, save the changed?"), [this, serial](bool yes) {
        if (serial != m_openSerial)
            return;
        if (yes)
            save(true); // closes the detail once the device took it
        else
            closeDetail();
    });
}

void SchedulerScreen::close(bool ok)
{
    // Callbacks are cleared first, so a late document does not reload a closed screen.
    unregisterEvents();
    closeDetail();
    // onDone tells the owner whether the screen was left with OK.
    if (hooks.onDone)
        hooks.onDone(ok);
}
