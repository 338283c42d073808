/*
 * Builds the frame tree under a panel that follows its parent's size, and drives it. A timer
 * refreshes values, and status text is scanned for alert records before it goes down the frames.
 * Page requests are routed to a frame by id after any PIN question, and one page stack can be
 * lifted over the tree. Alerts end in message and image hooks, with the camera snapshot fetched
 * asynchronously and answered through answerReceived. Handlers may destroy the layout, so it
 * guards itself with QPointer copies.
 */
#include "ThovraLayout.h"

#include "Clock.h"
#include "Dialogs.h"
#include "LocalImage.h"
#include "StatusData.h"
#include "TaskDelayed.h"
#include "ThovraAlerts.h"
#include "ThovraConnector.h"
#include "ThovraFrame.h"
#include "ThovraFrameInfo.h"
#include "ThovraPageComponent.h"
#include "ThovraPageHeader.h"
#include "ThovraPages.h"
#include "hDesign.h"
#include "hovraBase.h"

#include <QEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>

namespace {

// A snapshot that keeps failing is asked for again only this often.
constexpr int kMaxSnapshotFailures = 4;

} // namespace

// Registers as the singleton's layout before building. Order matters: setLayout creates the stacks
// that findFirstPages and InitPages need, and doLayout sizes them last. FGpanel is created after
// the frame, so it stacks above it when shown.
ThovraLayout::ThovraLayout(QWidget *owner, const ThovraFrameInfo *bFrame, ThovraPageComponent *pci)
    : QWidget(owner), MainPageComponent(pci)
{
    if (owner) {
        setGeometry(owner->rect());
        owner->installEventFilter(this);
    }
    startRefreshTimer();
    TDomus *d = TDomus::instance();
    if (d)
        d->layout = this;
    if (bFrame) {
        frame = ThovraFrame::fromInfo(*bFrame, this);
        frame->setLayout(this, this);
        frame->setGeometry(rect());
        frame->show();
        if (d) {
            ThovraPages *first = frame->findFirstPages();
            d->statusIconHeader = first ? first->getStatusIconHeader() : nullptr;
            d->updateStatusIcon();
        }
        frame->InitPages();
        frame->doLayout();
    }
    FGpanel = new QWidget(this);
    FGpanel->hide();
}

ThovraLayout::~ThovraLayout()
{
    // The timer has no Qt parent, so it is deleted first; no tick can then refresh a half-deleted
    // tree.
    refreshtimer.reset();
    delete FGpanel;
    delete frame;
    frame = nullptr;
    if (TDomus *d = TDomus::instance()) {
        d->RemoveAllSenders(this);
        // Cleared only if no newer layout has registered itself meanwhile.
        if (d->layout == this)
            d->layout = nullptr;
    }
}

void ThovraLayout::startRefreshTimer()
{
    refreshtimer = std::make_unique<QTimer>();
    refreshtimer->setInterval(kRefreshMs);
    connect(refreshtimer.get(), &QTimer::timeout, this, [this] { RefreshValues(refreshtimer.get()); });
    refreshtimer->start();
}

void ThovraLayout::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor::fromRgba(hDesign::layoutBackgroundColor));
}

bool ThovraLayout::eventFilter(QObject *o, QEvent *e)
{
    // The layout fills its parent.
    if (o == parentWidget() && e->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(o, e);
}

void ThovraLayout::resizeEvent(QResizeEvent *)
{
    doLayout();
}

void ThovraLayout::doLayout()
{
    if (FGpanel)
        FGpanel->setGeometry(rect());
    if (!frame)
        return;
    // In full view the whole tree is hidden, and the lifted stack alone fills the area.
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

void ThovraLayout::doLayoutE()
{
    if (frame)
        frame->doLayoutE();
}

void ThovraLayout::Rescale()
{
    if (frame)
        frame->Rescale();
}

void ThovraLayout::iconsVisibilityUpdate()
{
    if (frame)
        frame->iconsVisibilityUpdate();
}

void ThovraLayout::RefreshImages()
{
    if (frame)
        frame->RefreshImages();
}

void ThovraLayout::HideWebsites()
{
    if (!frame)
        return;
    frame->HideWebsites();
    frame->setFocus();
    frame->update();
}

void ThovraLayout::ShowWebsites()
{
    if (frame)
        frame->ShowWebsites();
}

void ThovraLayout::pauseDemoVideo()
{
    if (frame)
        frame->pauseDemoVideo();
}

void ThovraLayout::showDemoVideo()
{
    if (frame)
        frame->showDemoVideo();
}

bool ThovraLayout::hasPages() const
{
    return frame && frame->findFirstPages();
}

void ThovraLayout::resetVisEnToAppOpen()
{
    if (MainPageComponent)
        MainPageComponent->resetVisEnToAppOpen();
}

void ThovraLayout::RefreshValues(QObject *Sender)
{
    // Without a singleton, the frames refresh directly. Otherwise they refresh only while the
    // connector status is 2 or demo is above 0, but initMultiRequest and doMultiRequest bracket
    // every tick either way.
    TDomus *d = TDomus::instance();
    if (!d) {
        if (frame)
            frame->RefreshValues(Sender);
        return;
    }
    d->initMultiRequest();
    if (frame && (d->hovraConnector()->status == 2 || d->demo > 0))
        frame->RefreshValues(Sender);
    d->doMultiRequest();
}

void ThovraLayout::processStatusData(const QString &S)
{
    QPointer<ThovraLayout> self(this);
    for (const AlertRecord &a : parseAlertRecords(S)) {
        processAlert(a.AlertID, a.diftime, a.Value, a.snapshotid, a.snapshotcam);
        // An alert's handlers may replace the layout.
        if (!self)
            return;
    }
    if (frame)
        frame->processStatusData(S);
}

int ThovraLayout::maxEverySeconds(int maxEvery)
{
    // Values 1 to 5 give a minute, 5 minutes, 15 minutes, an hour and 3 hours, and any other value
    // gives a day. processAlert asks only when maxEvery is above 0.
    switch (maxEvery) {
    case 1: return 60;
    case 2: return 300;
    case 3: return 900;
    case 4: return 3600;
    case 5: return 10800;
    default: return 86400;
    }
}

QString ThovraLayout::alertMessage(const QString &message, const QString &value, const QDateTime &at)
{
    // One pass over the message, so that a value which itself holds "[d]" or "[t]" stays as sent.
    static const QRegularExpression placeholder(QStringLiteral("\\[(x|d|D|t|T)\\]"));
    QString out;
    qsizetype from = 0;
    // Example: "Door [x] at [t]" with value "open" at 14:05 gives "Door open at 14:05". An unknown
    // key such as "[y]" is copied unchanged.
    auto it = placeholder.globalMatch(message);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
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
    return out + message.mid(from);
}

void ThovraLayout::openAlertTarget(ThovraPageComponent *target)
{
    GotoPage(nullptr, target, -2);
}

void ThovraLayout::processAlert(int AlertID, int, const QString &Value, int snapshotid, int snapshotcam)
{
    TDomus *d = TDomus::instance();
    ThovraAlert *a = d && d->Alerts ? d->Alerts->FindAlert(AlertID) : nullptr;
    if (!a)
        return;
    const QDateTime now = hovraClock::now();
    // Example: with maxEvery 2 and the last firing 200 s ago, 200 < 300, so the alert is dropped.
    // A dropped alert leaves lastDone unchanged.
    if (a->maxEvery > 0 && a->lastDone.isValid() && a->lastDone.secsTo(now) < maxEverySeconds(a->maxEvery))
        return;
    QPointer<ThovraLayout> self(this);
    wakeMonitor();
    bringMainWindowToFront();
    const QString msg = alertMessage(a->Message, Value, now);
    if (alertHooks.leaveCameraFullScreen)
        alertHooks.leaveCameraFullScreen();
    // A message of "-" plays no sound and, without a snapshot, shows nothing; "." plays the sound
    // but shows no message.
    if (msg != QLatin1String("-"))
        playSound(a->Sound);
    ThovraPageComponent *target = nullptr;
    bool targetProtected = false;
    // The target counts as protected when any page on its path from the root has a PIN. An
    // unprotected target opens before the message is shown.
    if (a->gotoPage >= 0 && MainPageComponent) {
        const auto path = MainPageComponent->findPage(a->gotoPage, 0, 20);
        if (!path.empty()) {
            target = path.back();
            for (const ThovraPageComponent *p : path)
                targetProtected = targetProtected || !p->getPIN().isEmpty();
        }
    }
    if (target && !targetProtected)
        openAlertTarget(target);
    if (!self)
        return;
    if (snapshotid > 0) {
        // With a snapshot the message always shows, even "-" or ".", with the image flag set.
        if (alertHooks.showMessage)
            alertHooks.showMessage(msg, true);
    } else if (msg != QLatin1String("-") && msg != QLatin1String(".")) {
        if (alertHooks.showMessage)
            alertHooks.showMessage(msg, false);
    }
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
    if (snapshotid > 0) {
        lastsnapid = snapshotid;
        snapshotfailedcount = 0;
        lastsnapshotcam = snapshotcam;
        // The snapshot is requested 200 ms later. An alert without a snapshot sets lastsnapid to
        // -1, so any late answer for the old one is ignored.
        runDelayedCancelable(200, [self] {
            if (self)
                self->getSnapShotDelayed();
        });
    } else {
        lastsnapid = -1;
    }
}

void ThovraLayout::getSnapShotDelayed()
{
    if (TDomus *d = TDomus::instance(); d && lastsnapid > 0)
        d->getSnapShot(lastsnapid, lastsnapshotcam, this);
}

void ThovraLayout::snapshotsucces(int snapid, const QByteArray &data)
{
    // Drops answers for any id except the latest requested snapshot; an unparsable image counts as
    // a failure.
    if (snapid != lastsnapid)
        return;
    const QImage img = TLocalImages::parseDataToBitmap(data);
    if (img.width() <= 0 || img.height() <= 0) {
        snapshotfailed(snapid);
        return;
    }
    if (alertHooks.setImage)
        alertHooks.setImage(img);
}

void ThovraLayout::snapshotfailed(int snapid)
{
    if (snapid != lastsnapid)
        return;
    // The first failure only shows a resource image, and the second to fourth failures each ask
    // again with camera 0. From the fifth failure on, nothing happens. A new snapshot alert resets
    // the count.
    ++snapshotfailedcount;
    if (snapshotfailedcount == 1) {
        if (alertHooks.setImage)
            if (TLocalImages *li = TLocalImages::instance())
                alertHooks.setImage(li->getResourceImage(QStringLiteral("IM411")));
    } else if (snapshotfailedcount <= kMaxSnapshotFailures) {
        lastsnapshotcam = 0;
        getSnapShotDelayed();
    }
}

void ThovraLayout::answerReceived(int toDo, bool ok, int, const QString &, const QByteArray &data, int nid,
                                  const QString &)
{
    if (toDo != 52)
        return;
    if (ok)
        snapshotsucces(nid, data);
    else
        snapshotfailed(nid);
}

ThovraPageComponent *ThovraLayout::getPageComponent(int pnr)
{
    if (!MainPageComponent)
        return nullptr;
    // Takes the first entry of the found path. If nothing matches, it falls back to cell 0 of
    // section 0, or to null when that section is missing.
    const auto path = MainPageComponent->findPage(pnr, 0, 20);
    if (!path.empty())
        return path.front();
    ThovraPageComponent *section = MainPageComponent->getSection(0);
    return section ? section->getCell(0) : nullptr;
}

void ThovraLayout::GotoPage(ThovraPages *sender, ThovraPageComponent *pagecomponent, int target)
{
    if (!pagecomponent)
        return;
    // The sender is re-checked after the PIN question, and the request is dropped if the sender
    // has gone.
    QPointer<ThovraPages> from(sender);
    const QString pin = pagecomponent->getPIN();
    if (!pin.isEmpty() && !askPIN(pin))
        return;
    if (sender && !from)
        return;
    if (target == -1) {
        if (sender)
            sender->PushPage(pagecomponent, false);
        return;
    }
    // The frame is found by id, where -2 means the base frame. A visible frame takes the page and
    // the sender gets GoneToPage; otherwise the sender's own stack takes it, or, with no sender,
    // the first visible page frame does.
    ThovraFrame *f = frame ? frame->getFrameById(target) : nullptr;
    if (f && f->isVis()) {
        f->gotoPage(pagecomponent, sender);
        if (from)
            from->GoneToPage(pagecomponent);
    } else if (sender) {
        sender->PushPage(pagecomponent, false);
    } else if (ThovraFrame *first = frame ? frame->getFirstVisibleFrame() : nullptr) {
        first->gotoPage(pagecomponent, nullptr);
    }
}

void ThovraLayout::gotoPages(const std::vector<ThovraPageComponent *> &gp)
{
    // Only the last entry of the path opens, in the base frame.
    if (!gp.empty())
        GotoPage(nullptr, gp.back(), -2);
}

void ThovraLayout::GotoPageNr(int i)
{
    if (!MainPageComponent)
        return;
    const auto path = MainPageComponent->findPage(i, 0, 15);
    if (!path.empty())
        gotoPages(path);
}

void ThovraLayout::returnToPage()
{
    TDomus *d = TDomus::instance();
    if (frame && !(d && d->demo > 0))
        frame->InitPages();
}

bool ThovraLayout::setPreferFullView(ThovraPages *page, bool yn)
{
    // Returns the lifted stack to the frame it came from, sized to fill it, then forgets both
    // pointers.
    auto putBack = [this] {
        if (currentFSpage && currentFSframe) {
            currentFSpage->setParent(currentFSframe);
            currentFSpage->setGeometry(currentFSframe->rect());
            currentFSpage->show();
        }
        currentFSpage = nullptr;
        currentFSframe = nullptr;
    };
    if (!yn) {
        putBack();
        doLayout();
        return false;
    }
    if (!page || !frame)
        return false;
    if (currentFSpage)
        putBack();
    // Measured before doLayout hides the tree: it tells whether the root showed more than one
    // sub-frame. Any stack already lifted is put back first.
    const bool multiple = frame->hasMultipleFrames();
    currentFSframe = qobject_cast<ThovraFrame *>(page->parentWidget());
    currentFSpage = page;
    page->setParent(this);
    page->show();
    page->raise();
    doLayout();
    return multiple;
}

QWidget *ThovraLayout::getTopFrame()
{
    // The panel covers the whole layout, above the tree and any lifted stack.
    FGpanel->setGeometry(rect());
    FGpanel->show();
    FGpanel->raise();
    return FGpanel;
}

void ThovraLayout::hideTopFrame()
{
    FGpanel->hide();
}

void ThovraLayout::changeKilledPhase(bool nkp)
{
    if (nkp == killedphase)
        return;
    killedphase = nkp;
    TDomus *d = TDomus::instance();
    // Entering this phase stops the timer, calls RemoveAllSenders(nullptr), clears the full-view
    // pointers and deletes the tree. A lifted stack goes with the tree, because ThovraFrame's
    // destructor deletes its stack wherever it sits.
    if (nkp) {
        refreshtimer.reset();
        if (d)
            d->RemoveAllSenders(nullptr);
        currentFSpage = nullptr;
        currentFSframe = nullptr;
        delete frame;
        frame = nullptr;
        if (d)
            d->statusIconHeader = nullptr;
        return;
    }
    startRefreshTimer();
    // Loading replaces this layout: nothing may touch it afterwards.
    if (d)
        d->loadLayout();
}

void ThovraLayout::appWillClose()
{
    if (frame)
        frame->willHide();
}
