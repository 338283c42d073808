/*
 * Runs on the main thread and owns every ConnectionThread through m_threads. connectToDevice races
 * a local and a remote persistent thread: the first whose Connected report arrives becomes
 * activeConnection, and the other is retired. requestEx and requestSingle start one-shot threads
 * instead. ThreadListener turns the threads' queued reports into the public callbacks; connection
 * and status reports of retired threads are dropped, while request results are dropped only once a
 * one-shot thread has concluded. retire marks and closes a thread, and a queued erase or the
 * handler on its ended signal later frees it; forget only clears the slots that name it.
 */
#include "Connector.h"

#include "ConnectorSocket.h"
#include "Settings.h"

#include <QDeadlineTimer>

// Holds a raw back pointer that the destructor and closeConnection set to null; every handler
// tests it first and then does nothing.
class Connector::ThreadListener : public ConnectionListener
{
public:
    explicit ThreadListener(Connector *c) : parent(c) {}
    Connector *parent;

    void onConnected(ConnectionThread *t) override
    {
        Connector *c = parent;
        if (!c || c->isRetired(t))
            return;
        c->log(t, QStringLiteral("Connected"));
        // The loser of the race was retired when the first thread won, so its own success already
        // returned at the isRetired test. A thread in neither racing slot, such as a one-shot
        // thread, is never made active.
        if ((t != c->localConnection && t != c->remoteConnection) || c->activeConnection)
            return;
        c->activeConnection = t;
        // Remembered so that requestEx with localRemote 3 sends one-shot requests to the endpoint
        // that won.
        c->local = t == c->localConnection;
        c->status = 2;
        ConnectionThread *other = c->local ? c->remoteConnection : c->localConnection;
        // The winner now lives only in activeConnection, so its log lines switch to the "active: "
        // prefix.
        c->localConnection = nullptr;
        c->remoteConnection = nullptr;
        if (other)
            c->retire(other);
        if (c->onConnectionSucceeded)
            c->onConnectionSucceeded(t->statusCode(), QStringLiteral("Connected"));
    }

    void onConnectFailed(ConnectionThread *t) override
    {
        Connector *c = parent;
        if (!c || c->isRetired(t))
            return;
        c->log(t, QStringLiteral("Connect failed"));
        c->attemptFailed(t);
    }

    void onDisconnected(ConnectionThread *t) override
    {
        Connector *c = parent;
        if (!c || c->isRetired(t))
            return;
        c->log(t, QStringLiteral("Disconnected"));
        if (t == c->localConnection || t == c->remoteConnection) {
            // An attempt that ended without a channel failed, whatever its error number.
            c->attemptFailed(t);
            return;
        }
        // Read before forget clears activeConnection. A one-shot thread that disconnects is
        // forgotten and retired without telling the controller.
        const bool wasActive = t == c->activeConnection;
        c->forget(t);
        c->retire(t);
        if (wasActive && c->onConnectionDisconnected)
            c->onConnectionDisconnected(QStringLiteral("Disconnected"));
    }

    void onStatusUpdate(ConnectionThread *t, const QString &s) override
    {
        Connector *c = parent;
        if (!c || c->isRetired(t))
            return;
        c->log(t, QStringLiteral("status ") + s);
        if (c->onStatusData)
            c->onStatusData(s);
    }

    void onRequestResponse(ConnectionThread *t, DeviceRequest *req) override
    {
        Connector *c = parent;
        // Filtered by m_concluded, not by retirement, so a retired thread's request still reaches
        // its asker. The set only stops a second report after a one-shot thread has concluded.
        if (!c || c->m_concluded.count(t))
            return;
        c->log(t, QStringLiteral("response ") + req->requestResultString.left(200));
        concludeSingle(t);
        if (c->onRequestSucceeded)
            c->onRequestSucceeded(req);
    }

    void onRequestFailed(ConnectionThread *t, DeviceRequest *req) override
    {
        Connector *c = parent;
        if (!c || c->m_concluded.count(t))
            return;
        c->log(t, QStringLiteral("response failed ") + QString::number(req->errorNr) + QStringLiteral(" [") +
                      QString::number(req->statusCode) + QLatin1Char(']'));
        concludeSingle(t);
        if (c->onRequestFailed)
            c->onRequestFailed(req);
    }

    // A one-shot thread has done its work once its request was reported.
    void concludeSingle(ConnectionThread *t)
    {
        // A persistent channel keeps running after each answer. A one-shot thread enters
        // m_concluded before retire, so any later report for it, such as a certificate failure, is
        // dropped.
        if (t->persist())
            return;
        parent->m_concluded.insert(t);
        parent->singleConnectors.removeAll(t);
        parent->retire(t);
    }

    void onLog(ConnectionThread *t, const QString &s) override
    {
        if (parent)
            parent->log(t, s);
    }

    void onSSLCertFailed(ConnectionThread *t, DeviceRequest *req) override
    {
        // The controller hears of the failure even from a retired thread. A request that came with
        // it is failed with ConError::Connect and status 88, which also concludes a one-shot
        // thread.
        Connector *c = parent;
        if (!c)
            return;
        if (c->onSSLFail)
            c->onSSLFail();
        if (req) {
            req->errorNr = ConError::Connect;
            req->statusCode = 88;
            onRequestFailed(t, req);
        }
    }

    void onNewAppToken(ConnectionThread *t, const QString &token) override
    {
        Connector *c = parent;
        // A thread without settings has no account to update, so its token is dropped. An equal
        // token causes no save.
        if (!c || !t->settings || t->settings->AppToken == token)
            return;
        t->settings->AppToken = token;
        if (c->onAccountChanged)
            c->onAccountChanged(t->settings);
    }

    void onCertificate(ConnectionThread *t, const CertificateDecision &d) override
    {
        Connector *c = parent;
        Settings *s = t->settings;
        if (!c || !s) {
            if (c && c->onCertificate)
                c->onCertificate(d);
            return;
        }
        // A negative validationCode leaves MVC as it is. onAccountChanged fires only when trustNow
        // stores the fingerprint, and the controller hears every decision, even with no account.
        if (d.validationCode >= 0)
            s->MVC = d.validationCode;
        if (d.trustNow) {
            s->appCertificate = d.fingerprint;
            if (c->onAccountChanged)
                c->onAccountChanged(s);
        }
        if (c->onCertificate)
            c->onCertificate(d);
    }
};

Connector::Connector(QObject *parent)
    : QObject(parent), m_listener(std::make_unique<ThreadListener>(this))
{
}

// Every thread is closed before any is waited for, so they wind down side by side. The unbounded
// wait() returns only after each run() is over, and only then does clear() destroy the threads.
Connector::~Connector()
{
    m_listener->parent = nullptr;
    for (auto &t : m_threads) {
        t->Listener = nullptr;
        t->closeConnection();
    }
    for (auto &t : m_threads)
        t->wait();
    m_threads.clear();
}

void Connector::log(ConnectionThread *t, const QString &text)
{
    if (!onLog || m_silenced)
        return;
    // The prefix comes from the slot the thread holds when the line is logged. A thread that left
    // every slot, whether retired or one-shot, shows as "unknown: ".
    QString prefix = QStringLiteral("unknown: ");
    if (t == activeConnection)
        prefix = QStringLiteral("active: ");
    else if (t == localConnection)
        prefix = QStringLiteral("local: ");
    else if (t == remoteConnection)
        prefix = QStringLiteral("remote: ");
    onLog(prefix + text);
}

ConnectionThread *Connector::newThread()
{
    auto t = std::make_unique<ConnectionThread>();
    ConnectionThread *raw = t.get();
    raw->Listener = m_listener.get();
    // The handler runs on the main thread after every report the thread queued before ended. It
    // frees only retired threads; a thread that ended unretired stays in m_threads until a later
    // retire finds it not running.
    connect(raw, &ConnectionThread::ended, this, [this, raw] {
        // Reports the thread queued before it ended have been handled by now.
        if (!isRetired(raw))
            return;
        m_retired.erase(raw);
        m_concluded.erase(raw);
        // ended is emitted from the thread itself, which is still winding down: it is over
        // a moment later, and only then may its object go.
        raw->wait();
        std::erase_if(m_threads, [raw](const std::unique_ptr<ConnectionThread> &p) { return p.get() == raw; });
    }, Qt::QueuedConnection);
    m_threads.push_back(std::move(t));
    return raw;
}

ConnectionThread *Connector::newAccountThread()
{
    ConnectionThread *t = newThread();
    t->Username = settings->Username;
    t->Password = settings->Password;
    t->SharedKey = settings->SharedKey;
    t->AppToken = settings->AppToken;
    t->certificateText = settings->appCertificate;
    t->typedValidationCode = settings->manMVC;
    t->settings = settings;
    return t;
}

// Calling it twice is harmless, because the second call returns early. A running thread is freed
// by its ended handler. For one not running, the erase is queued instead of done in place, so the
// pointer stays valid for the rest of the current handler. The queued code tests again because the
// thread may have been freed or forgotten by then.
void Connector::retire(ConnectionThread *t)
{
    if (!t || isRetired(t))
        return;
    m_retired.insert(t);
    t->closeConnection();
    if (!t->isRunning()) {
        // Never started, or already ended and its finished report is behind us.
        QMetaObject::invokeMethod(this, [this, t] {
            if (!isRetired(t) || t->isRunning())
                return;
            m_retired.erase(t);
            m_concluded.erase(t);
            std::erase_if(m_threads, [t](const std::unique_ptr<ConnectionThread> &p) { return p.get() == t; });
        }, Qt::QueuedConnection);
    }
}

// Only clears references and neither stops nor frees the thread, so each caller pairs it with
// retire.
void Connector::forget(ConnectionThread *t)
{
    if (activeConnection == t)
        activeConnection = nullptr;
    if (preferredActiveConnection == t)
        preferredActiveConnection = nullptr;
    if (localConnection == t)
        localConnection = nullptr;
    if (remoteConnection == t)
        remoteConnection = nullptr;
    singleConnectors.removeAll(t);
}

void Connector::attemptFailed(ConnectionThread *t)
{
    // Example: local, with a host, fails first with Connect, and its error is saved. Remote then
    // fails with RelayToken, which may overwrite it. With no slot left and nothing active,
    // onConnectionFailed reports RelayToken. If neither endpoint has a host, nothing is saved and
    // 0, 0 is reported.
    const bool wasLocal = t == localConnection, wasRemote = t == remoteConnection;
    if (wasLocal || wasRemote) {
        // An endpoint without a host says nothing about the device: its "failure" does not
        // hide the real error of the other attempt.
        const bool configured = !t->Host.isEmpty();
        if ((configured && !m_saved) || (wasRemote && t->errorNr() == ConError::RelayToken)) {
            m_saveEN = t->errorNr();
            m_saveSC = t->statusCode();
            m_saved = true;
        }
        forget(t);
        retire(t);
        const ConnectionThread *other = wasLocal ? remoteConnection : localConnection;
        if (!other && !activeConnection && onConnectionFailed)
            onConnectionFailed(m_saveEN, m_saveSC, QStringLiteral("Could not connect."));
        return;
    }
    forget(t);
    retire(t);
}

void Connector::connectToDevice()
{
    if (!settings)
        return;
    // The saved error belongs to one race, so it starts empty each time.
    m_saveEN = m_saveSC = 0;
    m_saved = false;
    status = 1;
    // Earlier attempts are retired, so their late reports are dropped.
    if (localConnection)
        retire(localConnection);
    if (remoteConnection)
        retire(remoteConnection);
    localConnection = newAccountThread();
    remoteConnection = newAccountThread();
    localConnection->Host = settings->LocalHost;
    localConnection->Port = settings->LocalPort;
    remoteConnection->Host = settings->RemoteHost;
    remoteConnection->Port = settings->RemotePort;
    remoteConnection->useTunnel = settings->useTunnel;
    // Both attempts are judged before any report: an endpoint without a host fails at once.
    ConnectionThread *l = localConnection, *r = remoteConnection;
    const bool hasLocal = !settings->LocalHost.isEmpty(), hasRemote = !settings->RemoteHost.isEmpty();
    // Example: with only RemoteHost set, r starts, then l fails at once. attemptFailed still finds
    // r in its slot and stays quiet, leaving the outcome to r.
    if (hasLocal)
        l->startPersistent();
    if (hasRemote)
        r->startPersistent();
    if (!hasLocal)
        m_listener->onConnectFailed(l);
    // r is reported here only while it still holds the remote slot; otherwise it has already been
    // handled.
    if (!hasRemote && remoteConnection == r)
        m_listener->onConnectFailed(r);
}

void Connector::disconnectFromDevice()
{
    status = 4;
    preferredActiveConnection = activeConnection;
    ConnectionThread *channels[] = {activeConnection, localConnection, remoteConnection};
    // The slots are cleared before retiring, so status 4 goes with no channel named anywhere. The
    // old channel stays in preferredActiveConnection until the end of this call.
    activeConnection = localConnection = remoteConnection = nullptr;
    for (ConnectionThread *t : channels)
        if (t)
            retire(t);
    // Every wait of a thread is cut into short slices, so they usually end at once; the window
    // is never held longer than kDisconnectWaitMs in all. One still running ends on its own
    // and is freed when it reports that it finished.
    const QDeadlineTimer deadline(kDisconnectWaitMs);
    // A single deadline is shared by all three waits. For example, if the first takes 80 ms, the
    // others together get at most the remaining 20.
    for (ConnectionThread *t : channels)
        if (t)
            t->wait(deadline);
    preferredActiveConnection = nullptr;
}

void Connector::reconnect()
{
    disconnectFromDevice();
    connectToDevice();
}

// Unlike the destructor, it neither waits nor frees. Only the three channel slots are closed, and
// none is retired, so they stay in m_threads until the destructor. One-shot threads go on, but
// with the parent nulled their reports are dropped.
void Connector::closeConnection()
{
    m_listener->parent = nullptr;
    m_silenced = true;
    for (ConnectionThread *t : {activeConnection, localConnection, remoteConnection})
        if (t)
            t->closeConnection();
}

void Connector::setBackground(bool tobg)
{
    if (activeConnection)
        activeConnection->setInBackground(tobg);
}

void Connector::requestEx(DeviceRequest *r, bool persistIfConnected, int localRemote)
{
    if (!settings || !r)
        return;
    if (persistIfConnected) {
        if (activeConnection) {
            // The request is queued on the live channel, whose thread sends queued requests one at
            // a time.
            activeConnection->addPost(r);
            return;
        }
        if (localConnection || remoteConnection) {
            // Not connected yet: the channel that wins will not know of it, so the asker
            // hears at once that it was not sent.
            r->errorNr = ConError::Send;
            if (onRequestFailed)
                onRequestFailed(r);
            return;
        }
    }
    ConnectionThread *t = newAccountThread();
    // Example: after a remote win local is false, so localRemote 3 picks the remote endpoint. 1
    // always picks local, and 2 always picks remote.
    const bool remote = localRemote == 2 || (localRemote != 1 && !local);
    if (remote) {
        t->Host = settings->RemoteHost;
        t->Port = settings->RemotePort;
        t->useTunnel = settings->useTunnel;
    } else {
        t->Host = settings->LocalHost;
        t->Port = settings->LocalPort;
    }
    // Added before the host test so the immediate failure below goes through concludeSingle, which
    // removes the entry again and retires the never-started thread.
    singleConnectors.append(t);
    if (!t->Host.isEmpty()) {
        t->doPost(r);
        return;
    }
    r->errorNr = ConError::Send;
    m_listener->onRequestFailed(t, r);
}

void Connector::requestSingle(DeviceRequest *r, const QString &host, int port, bool useTunnel, const QString &un,
                               const QString &pw, const QString &sk, const QString &iCert)
{
    if (!r)
        return;
    // A plain thread: unlike newAccountThread, it copies no app token or stored certificate from
    // the account.
    ConnectionThread *t = newThread();
    t->Host = host;
    t->Port = port;
    t->useTunnel = useTunnel;
    t->Username = un;
    t->Password = pw;
    t->SharedKey = sk;
    t->certificateText = iCert;
    // A validation code the user typed for this account lets the one-shot check trust the
    // device it confirmed, as the account's own connections do.
    t->typedValidationCode = settings ? settings->manMVC : -1;
    // With settings kept, an app token or certificate decision from this check is still written
    // into the current account by onNewAppToken and onCertificate.
    t->settings = settings;
    singleConnectors.append(t);
    if (!host.isEmpty()) {
        t->doPost(r);
        return;
    }
    r->errorNr = ConError::Send;
    m_listener->onRequestFailed(t, r);
}
