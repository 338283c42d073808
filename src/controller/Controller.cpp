/*
 * Runs the controller's lifecycle, connection state, numbered warnings, certificate pairing and
 * request bookkeeping. The constructor binds the connector's callbacks and several static hooks to
 * members of this object, and the destructor unbinds them in a set order. Connection events update
 * connecting and connected and set a status code: 2 while connecting, 4 on success, 3 on failure
 * or loss, 1 when disconnected or when the account is incomplete. They also raise warnings, each
 * suppressed by its flag in m_flags until the flags are reset. Pending requests are owned in
 * m_pending; released ones wait in m_released until kReleaseDelayMs has passed.
 */
#include "Controller.h"
#include "ScenePreviewQueue.h"
#include "HttpCall.h"

#include "Clock.h"
#include "CloudApi.h"
#include "Dialogs.h"
#include "Log.h"
#include "DelayedTask.h"
#include "Connector.h"
#include "ConnectorSocket.h"
#include "DemoController.h"
#include "Settings.h"
#include "Helpers.h"
#include "Translator.h"

#include <QPointer>
#include <QThread>

namespace {
// Set by the constructor; the destructor clears it only while it still points to that controller.
Controller *g_instance = nullptr;

// Warning flags: which flag keeps each warning from showing twice (-1: always shown).
enum Flag { UPSK = 0, UPSK3 = 1, Other = 2, Other2 = 3, Other3 = 4, Other4 = 5, Other5 = 6, Other6 = 7 };
// Maps a warning number to the flag that suppresses its repeats. Warnings that share a flag
// suppress each other: after warning 7, warning 9 stays hidden until clearOtherWarnings or
// resetWarnings. Numbers without a flag return -1 and are never suppressed.
int flagOf(int warning)
{
    switch (warning) {
    case 1:
        return UPSK;
    case 2:
    case 6:
    case 7:
    case 8:
    case 9:
        return Other;
    case 3:
        return Other2;
    case 4:
        return Other3;
    case 5:
        return Other4;
    case 11:
    case 12:
    case 14:
        return Other5;
    case 22:
        return UPSK3;
    case 24:
        return Other6;
    default:
        return -1;
    }
}
} // namespace

// The connector exists before its callbacks are bound; every callback captures this, which is why
// the destructor resets the connector before the rest.
Controller::Controller(QObject *parent) : QObject(parent), m_connector(std::make_unique<Connector>())
{
    g_instance = this;
    PageComponent::setController(this);
    dataDir = getDataDir();
    prefs.deviceName = getDeviceName();
    DeviceRequest::onRemoveAllRequests = [this](DeviceRequest *r) { removeAllRequests(r); };
    m_connector->onConnectionFailed = [this](int e, int s, const QString &t) { connectionFailed(e, s, t); };
    m_connector->onConnectionSucceeded = [this](int s, const QString &t) { connectionSucceeded(s, t); };
    m_connector->onConnectionDisconnected = [this](const QString &t) { connectionDisconnected(t); };
    m_connector->onRequestFailed = [this](DeviceRequest *r) { requestFailed(r); };
    m_connector->onRequestSucceeded = [this](DeviceRequest *r) { requestSucceeded(r); };
    m_connector->onStatusData = [this](const QString &s) { processStatusData(s); };
    m_connector->onSSLFail = [this] { getDeviceAppCert(); };
    m_connector->onAccountChanged = [this](Settings *) { saveSettingsFile(); };
    m_connector->onLog = [this](const QString &s) {
        if (onLog)
            onLog(s);
    };
    m_demo = std::make_unique<DemoController>(*this);
    // Scene items reach the queue through the static hook; the queue calls previewComponents with
    // the lines it collected, and no sender.
    m_previews = std::make_unique<ScenePreviewQueue>([this](const QString &lines) { previewComponents(lines, nullptr); });
    SceneListItem::previewComponents = [this](SceneListItem *item, const QString &line) { m_previews->add(item, line); };
    demoHandler = [this](DeviceRequest *r) { return m_demo->handleRequest(r, demo); };
    // Ticks every 2000 ms once setActive(true) starts it.
    m_reconnectTimer.setInterval(2000);
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this] { onReconnectTimer(); });
}

Controller::~Controller()
{
    // The demo controller answers through this object: it goes first.
    demoHandler = nullptr;
    // The static hook is cleared only by the registered instance, so destroying another controller
    // leaves the hook of the registered one in place.
    if (g_instance == this)
        SceneListItem::previewComponents = nullptr;
    m_demo.reset();
    // Running HTTP calls stop within a slice of their own threads; none may outlive the program.
    cancelAllHTTPcalls();
    HttpCall::waitForAll(1000);
    // The certificate fetch gives up within a slice.
    stopCertificateFetch();
    m_reconnectTimer.stop();
    m_connector->closeConnection();
    m_connector->disconnectFromDevice();
    // The connector waits for its threads, which may still be reading the requests: they
    // go after it.
    m_connector.reset();
    // Requests free themselves through removeAllRequests: detach that first.
    DeviceRequest::onRemoveAllRequests = nullptr;
    // Pending and released requests are freed only after the connector is gone and the removal
    // hook is detached, so freeing them calls back into nothing.
    m_pending.clear();
    m_released.clear();
    if (PageComponent::controller() == this)
        PageComponent::setController(nullptr);
    if (g_instance == this)
        g_instance = nullptr;
}

Controller *Controller::instance()
{
    return g_instance;
}

void Controller::log(const QString &text)
{
    // The log reaches the shell's log view through its listener; onLog carries the
    // connection's own lines.
    writeLog(text);
}

void Controller::userAction()
{
    if (onUserAction)
        onUserAction();
}

// ---- Settings -------------------------------------------------------------------------------

SettingsReadResult Controller::loadSettings(const QString &fn)
{
    // Lang mirrors prefs.Lang: it is copied out after loading here and copied back before saving.
    const SettingsReadResult r = ::loadSettings(fn, prefs);
    Lang = prefs.Lang;
    return r;
}

bool Controller::saveSettings(const QString &fn)
{
    prefs.Lang = Lang;
    return ::saveSettings(fn, prefs);
}

void Controller::saveSettingsFile()
{
    saveSettings(dataDir + QStringLiteral("settings.xcf"));
}

void Controller::switchAccountFiles(int ac1, int ac2)
{
    ::switchAccountFiles(dataDir, ac1, ac2);
}

void Controller::removeAccountFiles(int ac)
{
    ::removeAccountFiles(dataDir, ac);
}

// ---- Activation and connection ----------------------------------------------------------------

void Controller::setActive(bool a)
{
    // Repeating the current state does nothing. Deactivating stops only the reconnect timer.
    if (a == active)
        return;
    active = a;
    if (!a) {
        m_reconnectTimer.stop();
        return;
    }
    // Activating clears all warning flags and sets justActive, which makes warningNr ignore every
    // warning until onActiveTimer runs 2000 ms later.
    resetWarnings();
    justActive = true;
    m_activeTimer = std::make_unique<QTimer>();
    m_activeTimer->setSingleShot(true);
    connect(m_activeTimer.get(), &QTimer::timeout, this, [this] { onActiveTimer(); });
    m_activeTimer->start(2000);
    m_reconnectTimer.start();
}

void Controller::onActiveTimer()
{
    // The timer is released and deleted later because this runs inside its own timeout; destroying
    // it directly would delete the sender during its signal.
    if (m_activeTimer)
        m_activeTimer.release()->deleteLater();
    justActive = false;
    if (layout)
        layout->refreshAllValues();
}

void Controller::onReconnectTimer()
{
    // A tick does nothing in the configuration menu, without an account, or without any host; it
    // reconnects only when neither connecting nor connected.
    if (inConfigMenu)
        return;
    const Settings *a = currentAccount();
    if (!a || (a->LocalHost.isEmpty() && a->RemoteHost.isEmpty()))
        return;
    if (!connecting && !connected)
        reconnect();
}

void Controller::reconnect()
{
    Settings *a = currentAccount();
    // The connector gets the current account even when it is null or incomplete; status 2 is set
    // first and drops to 1 when the account cannot connect.
    m_connector->settings = a;
    setConnectionStatus(2);
    if (!a || (a->LocalHost.isEmpty() && a->RemoteHost.isEmpty()) || a->Username.isEmpty() || a->Password.isEmpty()) {
        log(QStringLiteral("Domus.Reconnect"));
        setConnectionStatus(1);
        m_connector->disconnectFromDevice();
        return;
    }
    connecting = true;
    log(QStringLiteral("Domus.Reconnect"));
    m_connector->reconnect();
}

void Controller::disconnectFromDevice()
{
    setConnectionStatus(1);
    m_connector->disconnectFromDevice();
    connecting = connected = false;
    log(QStringLiteral("Domus.Disconnect"));
}

void Controller::expectDeviceRestart(qint64 ms)
{
    // Stores an absolute deadline: with ms 60000 at Clock time 1000, m_restartUntil is 61000 and
    // deviceRestartExpected holds while the time is below it. A zero or negative ms clears it.
    m_restartUntil = ms > 0 ? Clock::nowMs() + ms : 0;
}

bool Controller::deviceRestartExpected() const
{
    return m_restartUntil != 0 && Clock::nowMs() < m_restartUntil;
}

void Controller::connectionSucceeded(int SC, const QString &s)
{
    connecting = false;
    m_restartUntil = 0;
    connected = true;
    log(QStringLiteral("Domus.ConnectionSucces"));
    setConnectionStatus(4);
    firstConnectionSucceeded = false;
    if (onLog)
        onLog(s);
    // Values the pages asked for while the connection was being made were turned away; what
    // they show is asked again now that the channel is there, not at the next refresh.
    if (layout && layout->hasPages() && demo == 0)
        layout->refreshAllValues();
    // An account set up with its profile (imported for a panel, or added in the settings screen)
    // has nothing cached yet: its pages are loaded at the first connection, once per account,
    // without waiting for a click.
    Settings *a = currentAccount();
    // Nothing is shown when there is no page tree or it has no children.
    const bool nothingShown = !basePage || basePage->children.empty();
    // m_autoLoaded stores the account pointer, so each account loads its profile automatically at
    // most once; demo mode never does.
    if (a && a->Profile > 0 && nothingShown && demo == 0 && m_autoLoaded != a) {
        m_autoLoaded = a;
        log(QStringLiteral("Loading the configuration of profile ") + QString::number(a->Profile));
        if (onShowLoadingForm)
            onShowLoadingForm();
        reloadConfigProxy();
    }
    // Status codes 202, 203 and 204 raise warnings 3, 4 and 5; warning 3 offers to reload the
    // profile.
    if (SC == 202)
        warningNr(3);
    else if (SC == 203)
        warningNr(4);
    else if (SC == 204)
        warningNr(5);
}

void Controller::connectionFailed(int EN, int SC, const QString &s)
{
    connecting = connected = false;
    log(QStringLiteral("Domus.ConnectionFailed"));
    setConnectionStatus(3);
    if (onLog)
        onLog(s);
    // During an expected restart the status still becomes 3; only the warning is skipped.
    if (deviceRestartExpected()) {
        // The user started the restart and the screen that did says so: no warning.
        log(QStringLiteral("Device restarting, not reachable yet"));
        return;
    }
    // Relay token failures map by status code: 101 gives warning 11, 106 gives 14, 98 to 104
    // otherwise give 12, and 429 gives 22. A status failure warns only on 429. Any other failure
    // gives 22 on 429 and 2 otherwise.
    if (EN == ConError::RelayToken) {
        switch (SC) {
        case 98:
        case 99:
        case 100:
        case 102:
        case 103:
        case 104:
            warningNr(12);
            break;
        case 101:
            warningNr(11);
            break;
        case 106:
            warningNr(14);
            break;
        case 429:
            warningNr(22);
            break;
        default:
            break;
        }
    } else if (EN == ConError::Status) {
        if (SC == 429)
            warningNr(22);
    } else {
        warningNr(SC == 429 ? 22 : 2);
    }
}

void Controller::connectionDisconnected(const QString &s)
{
    connecting = connected = false;
    log(QStringLiteral("Domus.ConnectionDisconnect"));
    setConnectionStatus(3);
    if (onLog)
        onLog(s);
}

void Controller::setConnectionStatus(int newStatus)
{
    writeLog(QStringLiteral("Domus.setConnectionStatus ") + QString::number(newStatus));
    // Every call is logged, but the icon is updated only when the status changes.
    if (newStatus == currentStatus)
        return;
    currentStatus = newStatus;
    updateStatusIcon();
}

void Controller::updateStatusIcon()
{
    if (!statusIconHeader)
        return;
    // Demo mode always shows 419. Status 1, or any status without an icon, leaves the header's
    // icon unchanged because 0 is never sent.
    int icon = 0;
    if (demo > 0) {
        icon = 419;
    } else if (currentStatus == 2) {
        icon = 415;
    } else if (currentStatus == 3) {
        icon = 411;
    } else if (currentStatus == 4) {
        icon = 419;
        if (layout && layout->hasPages())
            layout->resetVisEnToAppOpen();
    }
    if (icon)
        statusIconHeader->setStatusIcon(icon);
}

// ---- Warnings -------------------------------------------------------------------------------

void Controller::resetWarnings()
{
    // Clearing lastCertLoad lets the next certificate failure fetch at once: since is then the
    // whole clock value, above the 15-minute limit.
    for (bool &f : m_flags)
        f = false;
    lastCertLoad = 0;
}

void Controller::clearOtherWarnings()
{
    // Clears flags 2 to 7 only; the account flags UPSK and UPSK3 keep their state.
    for (int f = Other; f <= Other6; ++f)
        m_flags[f] = false;
}

bool Controller::warningShown(int i) const
{
    const int f = flagOf(i);
    // A warning without a flag is never reported as shown.
    return f >= 0 && m_flags[f];
}

void Controller::warningNr(int i, bool alwaysShow)
{
    if (justActive)
        return;
    const int f = flagOf(i);
    // An already flagged warning is skipped unless alwaysShow is set; warning 22 (flag UPSK3) is
    // skipped even then.
    if (f >= 0 && m_flags[f] && (!alwaysShow || f == UPSK3))
        return;
    const Settings *a = currentAccount();
    // For warnings 1 and 2, a password of five characters or fewer shows "Password too short."
    // instead of the connection text.
    const bool longPassword = a && a->Password.size() > 5;
    QString text;
    switch (i) {
    case 1:
        text = longPassword ? QStringLiteral("Username, password or shared key are not valid.")
                            : QStringLiteral("Password too short.");
        break;
    case 2:
        text = longPassword ? QStringLiteral("Could not succesfully connect to the device.")
                            : QStringLiteral("Password too short.");
        break;
    case 3:
        // A popup defers warning 3 without setting its flag, so the next 202 status can still show
        // it.
        if (!alwaysShow && isPopupVisible && isPopupVisible())
            return;
        break;
    case 4:
        text = QStringLiteral("There was no KNX connection. Check your device.");
        break;
    case 5:
        text = QStringLiteral("There was no enOcean connection. Check your device.");
        break;
    case 6:
        text = QStringLiteral("This profile was not selected for a device, please check this in the configuration.");
        break;
    case 7:
        text = QStringLiteral("The request was not complete, check the settings.");
        break;
    case 8:
        text = QStringLiteral("Error enabling remote access");
        break;
    case 9:
        text = QStringLiteral("Error disabling remote access");
        break;
    case 10:
        text = QStringLiteral("This user is not authorized for this operation.");
        break;
    case 11:
        text = QStringLiteral("hovra Connect Service: Could not find your hovra.");
        break;
    case 12:
        text = QStringLiteral("hovra Connect Service: Could not get token, please try again later.");
        break;
    case 14:
        text = QStringLiteral("hovra Connect Service: Not authorized.");
        break;
    case 22:
        text = QStringLiteral("BruteForceProtection");
        break;
    case 24:
        break;
    default:
        // Unlisted numbers, such as 13 or 23, end here without flag, log or message.
        return;
    }
    // Warning 10 has no flag, so it is shown every time it is raised.
    if (f >= 0)
        m_flags[f] = true;
    log(QStringLiteral("Domus.Warning ") + QString::number(i));
    // Warnings 3 and 24 ask a question and act on the answer; all others show their text.
    if (i == 3) {
        askWarning(this,
                   translate(QStringLiteral("The configuration in your hovra is not the same as in your app.")) +
                       QLatin1Char(' ') + translate(QStringLiteral("Load profile configuration?")),
                   [this](bool load) {
                       if (!load)
                           return;
                       if (onShowLoadingForm)
                           onShowLoadingForm();
                       reloadConfigProxy();
                   });
    } else if (i == 24) {
        askChoice(this, QStringLiteral("Presence simulation is active."), QStringLiteral("Warning"),
                  QStringLiteral("Turn off"), QStringLiteral("Close"), [this](bool turnOff) {
                      if (turnOff)
                          setSimulationStatus(-2);
                  });
    } else {
        showWarning(text);
    }
    bringMainWindowToFront();
}

// ---- Pairing ----------------------------------------------------------------------------------

void Controller::getDeviceAppCert()
{
    Settings *a = currentAccount();
    if (!a)
        return;
    // since is the time from the last fetch. Example: with a fetch at t and MVC >= 0, a failure at
    // t+5 s does nothing, one at t+60 s asks for the validation code, and one after t+15 min
    // fetches again. Without MVC, nothing happens until the 15 minutes have passed, and never
    // while a fetch is running.
    const qint64 now = Clock::msecsSinceDateOrigin();
    const qint64 since = now - lastCertLoad;
    if (a->MVC >= 0 && since > 15000 && since < 900000) {
        getMVCSync();
        return;
    }
    if (since < 900000 || m_certFetch)
        return;
    lastCertLoad = now;
    log(QStringLiteral("Domus.getDeviceAppCert"));
    // The fetch is a blocking HTTPS call: it runs on a worker; the result is applied here.
    const QString body = a->cloudRequestBody();
    QPointer<Controller> self(this);
    // The account may be removed or changed while the cloud is asked: the answer is applied
    // only to the same account, found again by its address and user.
    const QString host = a->LocalHost, user = a->Username;
    // The stop flag is shared with the worker: cloudPost polls it to give up, and a stopped fetch
    // posts no result.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_certFetchStop = stop;
    m_certFetch.reset(QThread::create([self, a, host, user, body, stop] {
        const FormResult res = cloudPost(QStringLiteral("/iphone/getAppCert.php"), body, [stop] { return stop->load(); });
        if (stop->load())
            return;
        // The result goes to the main thread; the QPointer drops it when the controller was
        // destroyed first.
        queueOnMain([self, a, host, user, res] {
            if (!self)
                return;
            // Joins the worker, which has already queued this result, and empties m_certFetch so a
            // later fetch can start.
            self->waitForCertificateFetch();
            const auto &accounts = self->prefs.accounts;
            // The pointer is compared with the accounts first, and only then dereferenced.
            const bool same = std::any_of(accounts.begin(), accounts.end(), [&](const auto &p) { return p.get() == a; }) &&
                              a->LocalHost == host && a->Username == user;
            if (!same)
                return;
            const QString answer = res.body.trimmed();
            // The answer needs "OK" and more text. Example: "OK AB:CD" gives "AB:CD" from index 3,
            // then "ABCD" without colons, then "abcd". The certificate is saved and the connection
            // made again.
            if (res.status == 200 && answer.startsWith(QLatin1String("OK")) && answer.size() > 3) {
                a->appCertificate = answer.mid(3).trimmed().remove(QLatin1Char(':')).toLower();
                self->saveSettingsFile();
                self->reconnect();
            } else {
                self->log(QStringLiteral("Domus.getDeviceAppCert failed"));
            }
        });
    }));
    m_certFetch->start();
}

void Controller::stopCertificateFetch()
{
    if (m_certFetchStop)
        m_certFetchStop->store(true);
    waitForCertificateFetch();
}

void Controller::waitForCertificateFetch()
{
    if (!m_certFetch)
        return;
    m_certFetch->wait();
    m_certFetch.reset();
}

void Controller::getMVCSync()
{
    Settings *a = currentAccount();
    if (!a)
        return;
    // The code belongs to the account asked about: the answer applies to it only, and only
    // while it is still the current one with the same code.
    const QString account = a->accountName;
    const int code = a->MVC;
    askValidationCode(this, QStringLiteral("Validation code"), QStringLiteral("Found on web interface of device"), code,
                      [this, account, code](bool match) {
                          Settings *now = currentAccount();
                          if (!now || now->accountName != account || now->MVC != code)
                              return;
                          if (!match) {
                              showWarning(QStringLiteral("Could not validate device"));
                              return;
                          }
                          now->manMVC = code;
                          reconnect();
                      });
}

// ---- Status ----------------------------------------------------------------------------------

void Controller::processStatusData(const QString &S)
{
    // Status from the device reaches the layout only outside demo mode, and demo status only
    // inside it.
    if (layout && demo == 0)
        layout->processStatusData(S);
}

void Controller::processStatusDataDemo(const QString &S)
{
    if (layout && demo > 0)
        layout->processStatusData(S);
}

// ---- Bookkeeping -----------------------------------------------------------------------------

bool Controller::isPending(const DeviceRequest *r) const
{
    for (const auto &p : m_pending)
        if (p.get() == r)
            return true;
    return false;
}

std::unique_ptr<DeviceRequest> Controller::takePending(DeviceRequest *r)
{
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (it->get() == r) {
            // Ownership moves to the caller; a request that is not pending gives null and is left
            // alone.
            std::unique_ptr<DeviceRequest> owned = std::move(*it);
            m_pending.erase(it);
            return owned;
        }
    }
    return nullptr;
}

void Controller::removeAllSenders(QObject *s)
{
    if (!s)
        m_componentSenders.clear();
    for (const auto &p : m_pending) {
        // A new layout detaches the page tree's requests; picture fetches belong to the image
        // cache, the alert log and firmware requests to their screens, which outlive layouts.
        if (!s && (p->toDo == 51 || p->toDo == 15 || (p->toDo >= 38 && p->toDo <= 40)))
            continue;
        if (!s || p->sender == s) {
            p->sender = nullptr;
            p->doReturn = false;
        }
        for (const auto &sub : p->subRequests) {
            if (!s || sub->sender == s) {
                sub->sender = nullptr;
                sub->doReturn = false;
            }
        }
    }
    for (const auto &sub : m_multiGetRequests) {
        if (!s || sub->sender == s) {
            sub->sender = nullptr;
            sub->doReturn = false;
        }
    }
}

// Runs through DeviceRequest::onRemoveAllRequests when a request goes away: no other request keeps
// it as relatedRequest, and it loses its component sender.
void Controller::removeAllRequests(DeviceRequest *s)
{
    m_componentSenders.remove(s);
    for (const auto &p : m_pending) {
        if (p->relatedRequest == s)
            p->relatedRequest = nullptr;
        for (const auto &sub : p->subRequests)
            if (sub->relatedRequest == s)
                sub->relatedRequest = nullptr;
    }
    // Only the bookkeeping entry goes: whoever is freeing the request frees it.
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (it->get() == s) {
            (void)it->release();
            m_pending.erase(it);
            break;
        }
    }
}

void Controller::demoAnswer(DeviceRequest *r, const QString &text)
{
    // A request that was released or removed in the meantime gets no answer.
    if (!isPending(r))
        return;
    r->statusCode = 200;
    r->requestResultString = text;
    requestSucceeded(r);
}

void Controller::demoRelease(DeviceRequest *r)
{
    if (isPending(r))
        freeDelayed(r);
}

void Controller::freeDelayed(DeviceRequest *s)
{
    const qint64 now = Clock::nowMs();
    // Only a pending request is moved, with its release time; each call also frees the entries
    // that have waited at least kReleaseDelayMs.
    std::unique_ptr<DeviceRequest> owned = takePending(s);
    if (owned)
        m_released.push_back({now, std::move(owned)});
    // Answered requests stay valid for a while, so late references (a twin, a sender's last
    // look) never dangle.
    std::erase_if(m_released, [now](const Released &r) { return now - r.at >= kReleaseDelayMs; });
}
