#include "FirmwareUpdateScreen.h"

#include "Clock.h"
#include "Design.h"
#include "FirmwareAnswer.h"
#include "ScreenStyle.h"
#include "ScreenTexts.h"
#include "Settings.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using Design::px;

namespace {

// The controller's toDo codes of the firmware requests.
constexpr int kStartUpdate = 38;
constexpr int kUpdateStatus = 39;
constexpr int kVersion = 40;

// Shorthand for screenText, used for every text on the screen.
constexpr auto tr_ = &screenText;

// Joins a translated label, a space and the version as firmwareVersionText formats it.
QString withVersion(const char *key, int version)
{
    return tr_(key) + QLatin1Char(' ') + firmwareVersionText(version);
}

} // namespace

// The controller's availability hook holds one of these: an answer meant for an earlier show,
// or for a screen that is gone, reaches nobody.
struct FirmwareUpdateScreen::AvailabilityReceiver
{
    // The QPointer turns null when the screen is destroyed, so an answer that comes later is
    // dropped instead of calling into a freed object.
    QPointer<FirmwareUpdateScreen> screen;
    void operator()(int httpStatus, const QString &body) const
    {
        if (screen)
            screen->availabilityAnswered(httpStatus, body);
    }
};

FirmwareUpdateScreen::FirmwareUpdateScreen(Controller &controller, QWidget *parent)
    : QWidget(parent), m_d(controller), m_timer([this] { tick(); })
{
    setObjectName(QStringLiteral("screen"));
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(px(8), px(8), px(8), px(8));
    auto *card = new QWidget(this);
    card->setObjectName(QStringLiteral("card"));
    card->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(card, 1);

    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(px(12), px(10), px(12), px(10));
    v->setSpacing(px(8));
    titleLabel = new QLabel(card);
    titleLabel->setObjectName(QStringLiteral("titlelabel"));
    titleLabel->setWordWrap(true);
    messageLabel = new QLabel(card);
    messageLabel->setWordWrap(true);
    detailLabel = new QLabel(card);
    detailLabel->setWordWrap(true);
    progressBar = new QProgressBar(card);
    progressBar->setRange(0, 100);
    progressBar->setTextVisible(false);
    progressBar->setFixedHeight(px(12));
    v->addWidget(titleLabel);
    v->addWidget(messageLabel);
    v->addWidget(detailLabel);
    v->addWidget(progressBar);
    // The buttons stay at the bottom whichever texts show.
    v->addStretch(1);

    auto *buttons = new QHBoxLayout;
    updateButton = new QPushButton(card);
    updateButton->setProperty("primary", true);
    closeButton = new QPushButton(card);
    buttons->addWidget(updateButton);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    v->addLayout(buttons);

    connect(updateButton, &QPushButton::clicked, this, [this] { updateClicked(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { closeClicked(); });
    setMinimumSize(px(260), px(200));
    resize(px(420), px(230));
}

FirmwareUpdateScreen::~FirmwareUpdateScreen()
{
    // The timer is stopped and both the cloud hook and the pending device requests are detached
    // before the members are destroyed.
    m_timer.stop();
    unregister();
    m_d.removeAllSenders(this);
}

void FirmwareUpdateScreen::unregister()
{
    // target returns null when the hook holds something other than an AvailabilityReceiver. The
    // hook is cleared only while it still points at this screen, so a receiver installed by
    // another screen stays in place.
    if (const auto *r = m_d.onFirmwareAvailability.target<AvailabilityReceiver>(); r && r->screen == this)
        m_d.onFirmwareAvailability = nullptr;
}

void FirmwareUpdateScreen::showTexts(const QString &message, const QString &detail)
{
    messageLabel->setText(message);
    detailLabel->setText(detail);
    // An empty detail hides its label, so no blank row takes space.
    detailLabel->setVisible(!detail.isEmpty());
}

void FirmwareUpdateScreen::setState(State s)
{
    m_state = s;
    // The update button shows only in Offered; the progress bar shows in Updating, Restarting and
    // Finished.
    updateButton->setVisible(s == State::Offered);
    progressBar->setVisible(s == State::Updating || s == State::Restarting || s == State::Finished);
    // Focus goes to the update button when an update is offered, else to close, which is left
    // alone if it already has focus.
    if (s == State::Offered)
        updateButton->setFocus();
    else if (!closeButton->hasFocus())
        closeButton->setFocus();
}

// ---- Checking ------------------------------------------------------------------------------------

void FirmwareUpdateScreen::formShow()
{
    ScreenStyle::apply(this);
    setWindowTitle(tr_("Update device firmware"));
    titleLabel->setText(tr_("Update device firmware"));
    updateButton->setText(tr_("Update firmware"));
    closeButton->setText(tr_("Close"));
    // The style's padding and focus frame take their share of a button: its text keeps room.
    for (QPushButton *b : {updateButton, closeButton}) {
        b->setMinimumWidth(0);
        // The minimum is set afresh on each show from the current translated text plus px(12).
        b->setMinimumWidth(b->sizeHint().width() + px(12));
    }
    // What an earlier show still waits for answers nobody.
    m_timer.stop();
    m_d.removeAllSenders(this);
    m_waiting = false;
    m_availabilityAsked = false;
    // Versions and progress start at zero, which availabilityAnswered reads as unknown.
    m_currentVersion = m_availableVersion = m_progress = m_versionBefore = 0;
    progressBar->setValue(0);
    // The hook is installed on every show, even a demonstration, replacing whatever it held
    // before.
    m_d.onFirmwareAvailability = AvailabilityReceiver{this};
    if (m_d.demo > 0) {
        // A demonstration has no device behind it.
        showTexts(tr_("This option is not available for demonstration"), QString());
        setState(State::NotPossible);
        return;
    }
    showTexts(tr_("Checking for updates..."), QString());
    setState(State::Checking);
    m_waiting = true;
    // The answer comes back through answerReceived under kVersion.
    m_d.getFirmwareInfo(this);
}

void FirmwareUpdateScreen::answerReceived(int toDo, bool ok, int statusCode, const QString &text, const QByteArray &,
                                          int, const QString &)
{
    if (m_state == State::Closed)
        return;
    // Only a completed request with HTTP 200 is taken; anything else goes to the failure path for
    // its request.
    const bool taken = ok && statusCode == 200;
    switch (toDo) {
    case kVersion:
        m_waiting = false;
        // A failed request passes its status code on, with a negative code turned into 0. A
        // refused connection with code 0 then reads as "connect first", while a 404 reads as
        // firmware too old.
        if (taken)
            versionAnswered(text);
        else
            versionFailed(ok ? statusCode : (statusCode > 0 ? statusCode : 0));
        break;
    // The answer to the start request takes the same path as the status answers, so it counts as
    // the first status.
    case kStartUpdate:
    case kUpdateStatus:
        m_waiting = false;
        if (taken)
            statusAnswered(text);
        else
            updateFailed();
        break;
    // Answers to other requests are ignored.
    default:
        break;
    }
}

void FirmwareUpdateScreen::versionAnswered(const QString &text)
{
    const FirmwareAnswer answer = readFirmwareAnswer(text);
    Settings *a = m_d.currentAccount();
    if (answer.serialNumber && a) {
        // What the device calls itself goes into a cloud request and the settings file: kept
        // short and plain.
        const QString serial = cleanSerialNumber(*answer.serialNumber);
        // The comparison ignores case: a stored "ab12" and a reported "AB12" count as unchanged,
        // so the new spelling is kept in memory but the file is not saved.
        const bool changed = serial.compare(a->SN, Qt::CaseInsensitive) != 0;
        a->SN = serial;
        if (changed)
            m_d.saveSettingsFile();
    }
    // A version answer without a version keeps the earlier value.
    if (answer.currentVersion)
        m_currentVersion = *answer.currentVersion;

    if (m_state == State::Restarting) {
        // The device counts as back once it reports a higher version than before the update. With
        // 105 before, an answer of 105 means it is not yet running the new firmware, and 106
        // finishes.
        if (m_currentVersion > m_versionBefore) {
            showTexts(tr_("Updating firmware finished"), withVersion("Current firmware version:", m_currentVersion));
            setState(State::Finished);
        } else {
            // Not restarted yet, or still starting: asked again.
            m_timer.start(kPollIntervalMs);
        }
        return;
    }
    // In any other state, a late version answer only updates the serial and the version.
    if (m_state != State::Checking)
        return;
    const QString serial = a ? cleanSerialNumber(a->SN) : QString();
    // An empty or one-character serial fails the check.
    if (serial.size() <= 1) {
        // Without a serial number the maker cannot tell which firmware fits.
        showTexts(tr_("Checking for updates failed"), tr_("Error during firmware update check..."));
        setState(State::CheckFailed);
        return;
    }
    m_availabilityAsked = true;
    // a is non-null here: without an account the serial is empty and the check above has returned.
    // The answer arrives through AvailabilityReceiver.
    m_d.getFirmwareUpdateAV(serial, a->Username);
}

void FirmwareUpdateScreen::versionFailed(int statusCode)
{
    // A failure is expected while the device reboots, so polling carries on until tick sees the
    // deadline.
    if (m_state == State::Restarting) {
        // Still away.
        m_timer.start(kPollIntervalMs);
        return;
    }
    if (m_state != State::Checking)
        return;
    // Any 4xx or 5xx answer gets the too-old text; a status of 0 or any other code gets the
    // connect-first text.
    if (statusCode >= 400 && statusCode <= 599) {
        // The device answered, but knows no such request: its firmware predates them.
        showTexts(tr_("Checking for updates failed"),
             tr_("The firmware might be to old to support remote updates") + QLatin1Char(' ') +
                 tr_("Your device firmware is too old to support updates throught the app."));
    } else {
        showTexts(tr_("Checking for updates failed"),
             tr_("Currently not possible to check for updates, please connect to your device first."));
    }
    setState(State::CheckFailed);
}

void FirmwareUpdateScreen::availabilityAnswered(int httpStatus, const QString &body)
{
    // The answer is ignored unless this show is checking and has asked the cloud. The flag is
    // cleared at once, so a second answer is dropped.
    if (m_state != State::Checking || !m_availabilityAsked)
        return;
    m_availabilityAsked = false;
    if (httpStatus != 200) {
        showTexts(tr_("Checking for updates failed"), tr_("Error during firmware update check..."));
        setState(State::CheckFailed);
        return;
    }
    const FirmwareAnswer answer = readFirmwareAnswer(body);
    if (answer.availableVersion)
        m_availableVersion = *answer.availableVersion;
    // Zero means unknown. With either version missing, or with current 12 against available 12,
    // the device counts as up to date; current 10 against available 12 offers the update.
    if (m_availableVersion < 1 || m_currentVersion < 1 || m_currentVersion >= m_availableVersion) {
        showTexts(tr_("Checking for updates success"), tr_("No new firmware available."));
        setState(State::UpToDate);
        return;
    }
    showTexts(withVersion("Current firmware version:", m_currentVersion),
         withVersion("New firmware available:", m_availableVersion));
    setState(State::Offered);
}

// ---- Updating ------------------------------------------------------------------------------------

void FirmwareUpdateScreen::updateClicked()
{
    // Returns at once outside the Offered state, since tests call this directly too.
    if (m_state != State::Offered)
        return;
    m_progress = 0;
    // Kept so the restart wait can recognise the new firmware by its higher version.
    m_versionBefore = m_currentVersion;
    progressBar->setValue(0);
    showTexts(tr_("Requesting update"), tr_("One moment please..."));
    setState(State::Updating);
    // The update has kUpdateDeadlineMs, 15 minutes, to reach 100 %. The controller is told to
    // expect the device away for that time plus the 5 minutes allowed for the restart.
    m_deadline = Clock::nowMs() + kUpdateDeadlineMs;
    // From here the device may go away at any moment: that is no connection fault.
    m_d.expectDeviceRestart(kUpdateDeadlineMs + kRestartDeadlineMs);
    m_waiting = true;
    // The answer comes back under kStartUpdate or kUpdateStatus; later polls from tick pass true
    // here instead of false.
    m_d.getFirmwareUpdate(this, false);
}

void FirmwareUpdateScreen::statusAnswered(const QString &text)
{
    // Status answers that arrive after a failure, during the restart or after closing are dropped.
    if (m_state != State::Updating)
        return;
    const FirmwareAnswer answer = readFirmwareAnswer(text);
    // An answer without a progress value keeps the last one. Raising progress to at least 2 below
    // means a later failed request is read by updateFailed as a restart, not as a failure.
    if (answer.progress)
        m_progress = *answer.progress;
    // The device has taken the update: progress, however little.
    if (m_progress < 1)
        m_progress = 2;
    // A value of 100 or more is clamped to 100 and ends the status polling; from then on the
    // version is polled instead.
    if (m_progress >= 100) {
        m_progress = 100;
        progressBar->setValue(100);
        showTexts(tr_("Updating firmware finished"), tr_("The device is rebooting, this might take a while."));
        startRestartWait();
        return;
    }
    progressBar->setValue(m_progress);
    showTexts(tr_("Updating hovra"), tr_("One moment please..."));
    // The next status request goes out one poll interval after this answer.
    m_timer.start(kPollIntervalMs);
}

void FirmwareUpdateScreen::updateFailed()
{
    if (m_state != State::Updating)
        return;
    // A failed request with no progress reported means the update never started. The screen fails,
    // and the controller's restart allowance is withdrawn with 0.
    if (m_progress < 1) {
        showTexts(tr_("Updating hovra"), tr_("Error during firmware update."));
        setState(State::Failed);
        m_d.expectDeviceRestart(0);
        return;
    }
    // After progress, a device that stops answering is restarting with its new firmware.
    m_progress = 100;
    progressBar->setValue(100);
    showTexts(tr_("Updating hovra"), tr_("The device is rebooting, this might take a while."));
    startRestartWait();
}

void FirmwareUpdateScreen::startRestartWait()
{
    setState(State::Restarting);
    // The restart wait gets its own deadline, kRestartDeadlineMs from now, which replaces the
    // update deadline.
    m_deadline = Clock::nowMs() + kRestartDeadlineMs;
    m_d.expectDeviceRestart(kRestartDeadlineMs);
    m_timer.start(kPollIntervalMs);
}

void FirmwareUpdateScreen::tick()
{
    // A tick while a request is on its way sends nothing; the timer is started again when that
    // request's answer arrives.
    if (m_waiting)
        return;
    // For example, with the update started at t and no 100 % by t plus 15 minutes, the next tick
    // fails the update.
    const bool late = Clock::nowMs() >= m_deadline;
    if (m_state == State::Updating) {
        if (late) {
            showTexts(tr_("Updating hovra"), tr_("Error during firmware update."));
            setState(State::Failed);
            return;
        }
        m_waiting = true;
        m_d.getFirmwareUpdate(this, true);
    } else if (m_state == State::Restarting) {
        // Past the deadline the screen stops asking and keeps saying that the device restarts.
        if (late)
            return;
        m_waiting = true;
        // The answer arrives under kVersion and is handled by the Restarting branches of
        // versionAnswered and versionFailed.
        m_d.getFirmwareInfo(this);
    }
}

void FirmwareUpdateScreen::pollTimers()
{
    // Fires m_timer once its time on Clock has passed, so a test that moves Clock gets the tick
    // without waiting.
    m_timer.poll();
}

// ---- Closing -------------------------------------------------------------------------------------

void FirmwareUpdateScreen::closeClicked()
{
    if (m_state == State::Closed)
        return;
    // With the state Closed, answerReceived and later close requests return at once.
    m_state = State::Closed;
    m_timer.stop();
    m_waiting = false;
    unregister();
    // What is still on its way answers nobody; the next show asks again.
    m_d.removeAllSenders(this);
    // onDone may be empty.
    if (hooks.onDone)
        hooks.onDone();
}

void FirmwareUpdateScreen::keyPressEvent(QKeyEvent *e)
{
    // Escape acts like Close; other keys go to QWidget.
    if (e->key() == Qt::Key_Escape) {
        closeClicked();
        return;
    }
    QWidget::keyPressEvent(e);
}
