/*
 * Builds and runs the account's visible panel. The constructor builds the frame tree from the
 * description, registers itself as the controller's layout, and starts a timer that asks for the
 * shown values on each tick. Status text comes in through processStatusData, which first turns
 * alert records into alerts and then hands the text to the frame tree. Page requests go through
 * gotoPage, which may ask for a PIN before openPage picks a frame. One page stack can be lifted
 * out of its frame to cover the whole layout through setPreferFullView; doLayout then sizes that
 * stack instead of the frames. Alert snapshots are asked of the controller and come back through
 * answerReceived.
 */
#include "Layout.h"

#include "Clock.h"
#include "Dialogs.h"
#include "LocalImageCache.h"
#include "StatusData.h"
#include "DelayedTask.h"
#include "Alerts.h"
#include "Connector.h"
#include "Frame.h"
#include "FrameInfo.h"
#include "PageComponent.h"
#include "PageHeader.h"
#include "PageStack.h"
#include "Design.h"
#include "Helpers.h"

#include <QEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>

namespace {

// A snapshot that keeps failing is asked for again only this often.
constexpr int kMaxSnapshotFailures = 4;

} // namespace

Layout::Layout(QWidget *owner, const FrameInfo *bFrame, PageComponent *pci)
    : QWidget(owner), mainPageComponent(pci)
{
    // Taking the owner's rect and watching its events keeps the layout the owner's size;
    // eventFilter follows each later resize of the owner.
    if (owner) {
        setGeometry(owner->rect());
        owner->installEventFilter(this);
    }
    startRefreshTimer();
    // The controller is pointed at this layout before any frame is built.
    Controller *d = Controller::instance();
    if (d)
        d->layout = this;
    if (bFrame) {
        frame = Frame::fromInfo(*bFrame, this);
        frame->setLayout(this, this);
        frame->setGeometry(rect());
        frame->show();
        // The controller's status icon goes into the header of the first page stack found in the
        // tree; with no stack it gets no header.
        if (d) {
            PageStack *first = frame->findFirstPages();
            d->statusIconHeader = first ? first->getStatusIconHeader() : nullptr;
            d->updateStatusIcon();
        }
        // Pages are initialised only after setLayout and the status header are in place, and then
        // laid out once at full size.
        frame->initPages();
        frame->doLayout();
    }
    // The foreground panel stays hidden until getTopFrame shows and raises it.
    m_foregroundPanel = new QWidget(this);
    m_foregroundPanel->hide();
}

Layout::~Layout()
{
    // The timer goes first, so its lambda, which calls refreshValues on this, cannot fire during
    // the rest of the teardown.
    m_refreshTimer.reset();
    delete m_foregroundPanel;
    delete frame;
    frame = nullptr;
    // Pending requests sent for this layout are dropped. The controller's pointer is cleared only
    // if it still names this layout, because a newer layout may already have replaced it.
    if (Controller *d = Controller::instance()) {
        d->removeAllSenders(this);
        if (d->layout == this)
            d->layout = nullptr;
    }
}

void Layout::startRefreshTimer()
{
    // A new timer is made on each call: changeKilledPhase drops it with reset when killing and
    // calls this again when reviving.
    m_refreshTimer = std::make_unique<QTimer>();
    m_refreshTimer->setInterval(kRefreshMs);
    // The timer itself is passed as the sender of each refresh.
    connect(m_refreshTimer.get(), &QTimer::timeout, this, [this] { refreshValues(m_refreshTimer.get()); });
    m_refreshTimer->start();
}

void Layout::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor::fromRgba(Design::layoutBackgroundColor));
}

bool Layout::eventFilter(QObject *o, QEvent *e)
{
    // The layout fills its parent.
    if (o == parentWidget() && e->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(o, e);
}

void Layout::resizeEvent(QResizeEvent *)
{
    doLayout();
}

void Layout::doLayout()
{
    if (m_foregroundPanel)
        m_foregroundPanel->setGeometry(rect());
    if (!frame)
        return;
    // With no full-view page the frame tree fills the layout. Otherwise the tree is hidden and the
    // lifted page stack takes the whole area.
    if (!currentFSpage) {
        frame->show();
        frame->setGeometry(rect());
        frame->doLayout();
    } else {
        frame->hide();
        currentFSpage->setGeometry(rect());
        currentFSpage->doLayout();
    }
}

void Layout::doLayoutE()
{
    if (frame)
        frame->doLayoutE();
}

void Layout::rescale()
{
    if (frame)
        frame->rescale();
}

void Layout::iconsVisibilityUpdate()
{
    if (frame)
        frame->iconsVisibilityUpdate();
}

void Layout::refreshImages()
{
    if (frame)
        frame->refreshImages();
}

void Layout::hideWebsites()
{
    if (!frame)
        return;
    frame->hideWebsites();
    frame->setFocus();
    frame->update();
}

void Layout::showWebsites()
{
    if (frame)
        frame->showWebsites();
}

void Layout::pauseDemoVideo()
{
    if (frame)
        frame->pauseDemoVideo();
}

void Layout::showDemoVideo()
{
    if (frame)
        frame->showDemoVideo();
}

// True only when a frame tree exists and holds at least one page stack.
bool Layout::hasPages() const
{
    return frame && frame->findFirstPages();
}

void Layout::resetVisEnToAppOpen()
{
    if (mainPageComponent)
        mainPageComponent->resetVisEnToAppOpen();
}

void Layout::refreshValues(QObject *Sender)
{
    Controller *d = Controller::instance();
    if (!d) {
        if (frame)
            frame->refreshValues(Sender);
        return;
    }
    // The frames' value requests are collected between initMultiRequest and doMultiRequest into
    // one combined request. The frames are asked only while the connector status is 2 or demo mode
    // is on, but doMultiRequest runs either way.
    d->initMultiRequest();
    if (frame && (d->connector()->status == 2 || d->demo > 0))
        frame->refreshValues(Sender);
    d->doMultiRequest();
}

void Layout::processStatusData(const QString &S)
{
    QPointer<Layout> self(this);
    // Alerts are handled before the frames see the text.
    for (const AlertRecord &a : parseAlertRecords(S)) {
        processAlert(a.alertId, a.diffTime, a.Value, a.snapshotId, a.snapshotCamera);
        // An alert's handlers may replace the layout.
        if (!self)
            return;
    }
    if (frame)
        frame->processStatusData(S);
}

// Maps the setting to a wait in seconds: 1 gives a minute, 2 five minutes, 3 fifteen, 4 an hour
// and 5 three hours. Zero, negatives and anything above 5 give a day.
int Layout::maxEverySeconds(int maxEvery)
{
    switch (maxEvery) {
    case 1: return 60;
    case 2: return 300;
    case 3: return 900;
    case 4: return 3600;
    case 5: return 10800;
    default: return 86400;
    }
}

QString Layout::alertMessage(const QString &message, const QString &value, const QDateTime &at)
{
    // One pass over the message, so that a value which itself holds "[d]" or "[t]" stays as sent.
    static const QRegularExpression placeholder(QStringLiteral("\\[(x|d|D|t|T)\\]"));
    QString out;
    qsizetype from = 0;
    auto it = placeholder.globalMatch(message);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Text between placeholders is copied unchanged. For example "Door [x] at [t]" with value
        // "open" at 14:05 gives "Door open at 14:05".
        out += message.mid(from, m.capturedStart() - from);
        const QString key = m.captured(1);
        if (key == QLatin1String("x"))
            out += value;
        else if (key == QLatin1String("d"))
            out += at.toString(QStringLiteral("dd-MM"));
        else if (key == QLatin1String("D"))
            out += at.toString(QStringLiteral("dd-MM-yyyy"));
        else if (key == QLatin1String("t"))
            out += at.toString(QStringLiteral("hh:mm"));
        else
            out += at.toString(QStringLiteral("hh:mm:ss"));
        from = m.capturedEnd();
    }
    // The tail after the last placeholder is appended. A message with no placeholders comes back
    // unchanged.
    return out + message.mid(from);
}

// With no sender, openPage uses the frame with id -2 if it is visible, and otherwise the first
// visible frame.
void Layout::openAlertTarget(PageComponent *target)
{
    gotoPage(nullptr, target, -2);
}

void Layout::processAlert(int alertId, int, const QString &Value, int snapshotId, int snapshotCamera)
{
    Controller *d = Controller::instance();
    // Alert ids the controller does not know are ignored.
    Alert *a = d && d->alerts ? d->alerts->findAlert(alertId) : nullptr;
    if (!a)
        return;
    const QDateTime now = Clock::now();
    // Rate limit: when maxEvery is set and the alert fired before, it is dropped inside the wait.
    // For example, maxEvery 2 fired 200 s ago is skipped, since 200 < 300.
    if (a->maxEvery > 0 && a->lastDone.isValid() && a->lastDone.secsTo(now) < maxEverySeconds(a->maxEvery))
        return;
    // Opening a page, showing the message and onAlert may all destroy this layout, so every later
    // step checks self first.
    QPointer<Layout> self(this);
    wakeMonitor();
    bringMainWindowToFront();
    const QString msg = alertMessage(a->Message, Value, now);
    if (alertHooks.leaveCameraFullScreen)
        alertHooks.leaveCameraFullScreen();
    // A message of exactly "-" plays no sound. Without a snapshot, "-" and "." also show no
    // message.
    if (msg != QLatin1String("-"))
        playSound(a->Sound);
    PageComponent *target = nullptr;
    bool targetProtected = false;
    // The path to the alert's page is searched. The target counts as protected when any page on
    // that path has a PIN.
    if (a->gotoPage >= 0 && mainPageComponent) {
        const auto path = mainPageComponent->findPage(a->gotoPage, 0, 20);
        if (!path.empty()) {
            target = path.back();
            for (const PageComponent *p : path)
                targetProtected = targetProtected || !p->getPIN().isEmpty();
        }
    }
    // An unprotected target opens at once, before the message is shown.
    if (target && !targetProtected)
        openAlertTarget(target);
    if (!self)
        return;
    if (snapshotId > 0) {
        if (alertHooks.showMessage)
            alertHooks.showMessage(msg, true);
    } else if (msg != QLatin1String("-") && msg != QLatin1String(".")) {
        if (alertHooks.showMessage)
            alertHooks.showMessage(msg, false);
    }
    // lastDone is set only once the alert has passed the rate limit, and before onAlert runs.
    a->lastDone = now;
    if (d->onAlert)
        d->onAlert();
    // The PIN question of a protected page follows the message.
    if (!self)
        return;
    if (target && targetProtected)
        openAlertTarget(target);
    if (!self)
        return;
    // The snapshot id is kept so that answers for older snapshots are ignored. The request goes
    // out 200 ms later through a cancelable task that first checks the layout still exists.
    if (snapshotId > 0) {
        lastSnapshotId = snapshotId;
        snapshotFailedCount = 0;
        lastSnapshotCamera = snapshotCamera;
        runDelayedCancelable(200, [self] {
            if (self)
                self->getSnapShotDelayed();
        });
    } else {
        // With -1 stored, getSnapShotDelayed asks for nothing, and answers for earlier snapshots
        // fail the id check.
        lastSnapshotId = -1;
    }
}

// Asks nothing unless lastSnapshotId is positive. The layout itself is the receiver of the answer.
void Layout::getSnapShotDelayed()
{
    if (Controller *d = Controller::instance(); d && lastSnapshotId > 0)
        d->getSnapShot(lastSnapshotId, lastSnapshotCamera, this);
}

void Layout::snapshotSucceeded(int snapid, const QByteArray &data)
{
    // Answers for any snapshot but the latest are dropped.
    if (snapid != lastSnapshotId)
        return;
    const QImage img = LocalImageCache::parseDataToBitmap(data);
    // Data that does not decode to an image with both sides above zero counts as a failure.
    if (img.width() <= 0 || img.height() <= 0) {
        snapshotFailed(snapid);
        return;
    }
    if (alertHooks.setImage)
        alertHooks.setImage(img);
}

void Layout::snapshotFailed(int snapid)
{
    if (snapid != lastSnapshotId)
        return;
    // On the first failure a resource image from the local cache is shown and nothing is asked
    // again. The second to fourth failures ask again with camera 0. From the fifth on, nothing
    // happens.
    ++snapshotFailedCount;
    if (snapshotFailedCount == 1) {
        if (alertHooks.setImage)
            if (LocalImageCache *li = LocalImageCache::instance())
                alertHooks.setImage(li->getResourceImage(QStringLiteral("IM411")));
    } else if (snapshotFailedCount <= kMaxSnapshotFailures) {
        lastSnapshotCamera = 0;
        getSnapShotDelayed();
    }
}

void Layout::answerReceived(int toDo, bool ok, int, const QString &, const QByteArray &data, int nid,
                                  const QString &)
{
    if (toDo != 52)
        return;
    if (ok)
        snapshotSucceeded(nid, data);
    else
        snapshotFailed(nid);
}

// Returns the first node on the path to page pnr. With no path it returns the first cell of
// section 0, or null when there is no such section or cell.
PageComponent *Layout::getPageComponent(int pnr)
{
    if (!mainPageComponent)
        return nullptr;
    const auto path = mainPageComponent->findPage(pnr, 0, 20);
    if (!path.empty())
        return path.front();
    PageComponent *section = mainPageComponent->getSection(0);
    return section ? section->getCell(0) : nullptr;
}

void Layout::gotoPage(PageStack *sender, PageComponent *pageComponent, int target)
{
    if (!pageComponent)
        return;
    const QString pin = pageComponent->getPIN();
    // Pages without a PIN open at once.
    if (pin.isEmpty())
        return openPage(sender, pageComponent, target);
    // The layout owns the page tree: while it lives, the component asked about does too. The
    // stack that asked may have been closed meanwhile.
    QPointer<PageStack> from(sender);
    askPIN(this, pin, [this, from, hadSender = sender != nullptr, pageComponent, target](bool entered) {
        // The page opens only when the answer is true. When a stack asked, that stack must still
        // exist; when none asked, the page opens regardless.
        if (entered && (!hadSender || from))
            openPage(from.data(), pageComponent, target);
    });
}

void Layout::openPage(PageStack *sender, PageComponent *pageComponent, int target)
{
    QPointer<PageStack> from(sender);
    // Target -1 always means the asking stack itself; with no sender nothing opens.
    if (target == -1) {
        if (sender)
            sender->pushPage(pageComponent, false);
        return;
    }
    // Otherwise a visible frame with that id takes the page, and the asking stack is told so it
    // can mark its link. The QPointer covers a stack that is destroyed during gotoPage.
    Frame *f = frame ? frame->getFrameById(target) : nullptr;
    if (f && f->isVis()) {
        f->gotoPage(pageComponent, sender);
        if (from)
            from->goneToPage(pageComponent);
    } else if (sender) {
        // The fallbacks are, in order, the asking stack itself and then the first visible frame.
        sender->pushPage(pageComponent, false);
    } else if (Frame *first = frame ? frame->getFirstVisibleFrame() : nullptr) {
        first->gotoPage(pageComponent, nullptr);
    }
}

// Only the last node of the path is opened, with no sender.
void Layout::gotoPages(const std::vector<PageComponent *> &gp)
{
    if (!gp.empty())
        gotoPage(nullptr, gp.back(), -2);
}

void Layout::gotoPageNr(int i)
{
    if (!mainPageComponent)
        return;
    const auto path = mainPageComponent->findPage(i, 0, 15);
    if (!path.empty())
        gotoPages(path);
}

// The frames' pages are initialised again, except in demo mode.
void Layout::returnToPage()
{
    Controller *d = Controller::instance();
    if (frame && !(d && d->demo > 0))
        frame->initPages();
}

bool Layout::setPreferFullView(PageStack *page, bool yn)
{
    // When both the stack and its frame still exist, the stack goes back into the frame at the
    // frame's size. Both pointers are cleared in every case.
    auto putBack = [this] {
        if (currentFSpage && currentFSframe) {
            currentFSpage->setParent(currentFSframe);
            currentFSpage->setGeometry(currentFSframe->rect());
            currentFSpage->show();
        }
        currentFSpage = nullptr;
        currentFSframe = nullptr;
    };
    // Leaving full view always returns false.
    if (!yn) {
        putBack();
        doLayout();
        return false;
    }
    if (!page || !frame)
        return false;
    if (currentFSpage)
        putBack();
    // The return value tells the caller whether the tree has more than one frame. It is taken
    // before the stack is moved out.
    const bool multiple = frame->hasMultipleFrames();
    // The stack's parent is remembered only if it is a Frame; otherwise putBack leaves the stack
    // where it is.
    currentFSframe = qobject_cast<Frame *>(page->parentWidget());
    currentFSpage = page;
    page->setParent(this);
    page->show();
    page->raise();
    doLayout();
    return multiple;
}

// Shows the foreground panel over everything at full size and hands it out; hideTopFrame hides it
// again. The panel stays owned by the layout.
QWidget *Layout::getTopFrame()
{
    m_foregroundPanel->setGeometry(rect());
    m_foregroundPanel->show();
    m_foregroundPanel->raise();
    return m_foregroundPanel;
}

void Layout::hideTopFrame()
{
    m_foregroundPanel->hide();
}

void Layout::changeKilledPhase(bool nkp)
{
    // Repeated calls with the same value do nothing.
    if (nkp == killedPhase)
        return;
    killedPhase = nkp;
    Controller *d = Controller::instance();
    if (nkp) {
        // Killing stops the timer, drops the controller's senders, clears the full-view pointers,
        // deletes the frame tree and removes the status header.
        m_refreshTimer.reset();
        if (d)
            d->removeAllSenders(nullptr);
        currentFSpage = nullptr;
        currentFSframe = nullptr;
        delete frame;
        frame = nullptr;
        if (d)
            d->statusIconHeader = nullptr;
        return;
    }
    // Reviving restarts the timer before the controller loads a layout.
    startRefreshTimer();
    // Loading replaces this layout: nothing may touch it afterwards.
    if (d)
        d->loadLayout();
}

// Only tells the frames they are about to hide.
void Layout::appWillClose()
{
    if (frame)
        frame->willHide();
}
