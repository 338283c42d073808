/*
 * Runs the race for a device channel and the one-shot request connections, all on the main thread.
 * Connect starts a local and a remote persistent thread; the first whose onConnected arrives
 * becomes activeCon and the other is retired. Threads report through TConListener, which drops
 * reports from retired threads. A thread is freed only after it is retired and has ended, either
 * through its queued finished signal or through a queued call when it was not running.
 * attemptFailed keeps the most telling error of the race and reports failure only once neither
 * attempt is left. m_concluded lets each one-shot thread report its request only once.
 */
#include "ThovraConnector.h"

#include "ThovraConnectorSocket.h"
#include "ThovraSettings.h"

// Turns thread reports into connector state and callbacks. The destructor and CloseCon set parent
// to null, so every handler that checks parent does nothing afterwards.
class ThovraConnector::TConListener : public ThovraConListener
{
public:
    explicit TConListener(ThovraConnector *c) : parent(c) {}
    ThovraConnector *parent;

    void onConnected(ThovraConThread *t) override
    {
        ThovraConnector *c = parent;
        if (!c || c->isRetired(t))
            return;
        c->log(t, QStringLiteral("Connected"));
        // Reports from one-shot threads, or from an attempt after a channel was already chosen, go
        // no further than the log.
        if ((t != c->localCon && t != c->remoteCon) || c->activeCon)
            return;
        c->activeCon = t;
        c->local = t == c->localCon;
        c->status = 2;
        ThovraConThread *other = c->local ? c->remoteCon : c->localCon;
        // Clearing both race slots ends the race. RequestEx now posts to activeCon, and a later
        // Connect does not retire the winner as a leftover attempt.
        c->localCon = nullptr;
        c->remoteCon = nullptr;
        if (other)
            c->retire(other);
        if (c->onConnectionSucces)
            c->onConnectionSucces(t->StatusCode(), QStringLiteral("Connected"));
    }

    void onConnectFailed(ThovraConThread *t) override
    {
        ThovraConnector *c = parent;
        if (!c || c->isRetired(t))
            return;
        c->log(t, QStringLiteral("Connect failed"));
        c->attemptFailed(t);
    }

    void onDisconnected(ThovraConThread *t) override
    {
        ThovraConnector *c = parent;
        if (!c || c->isRetired(t))
            return;
        c->log(t, QStringLiteral("Disconnected"));
        if (t == c->localCon || t == c->remoteCon) {
            // An attempt that ended without a channel failed, whatever its error number.
            c->attemptFailed(t);
            return;
        }
        // This is read before forget, because forget clears activeCon.
        const bool wasActive = t == c->activeCon;
        c->forget(t);
        c->retire(t);
        if (wasActive && c->onConnectionDisconnected)
            c->onConnectionDisconnected(QStringLiteral("Disconnected"));
    }

    void onStatusUpdate(ThovraConThread *t, const QString &s) override
    {
        ThovraConnector *c = parent;
        if (!c || c->isRetired(t))
            return;
        c->log(t, QStringLiteral("status ") + s);
        if (c->onStatusData)
            c->onStatusData(s);
    }

    void onRequestResponse(ThovraConThread *t, ThovraRequest *req) override
    {
        ThovraConnector *c = parent;
        // This checks m_concluded, not isRetired, because a retired thread's request failures must
        // still reach their askers; each one-shot thread is still heard only once.
        if (!c || c->m_concluded.count(t))
            return;
        c->log(t, QStringLiteral("response ") + req->requestResultString.left(200));
        // A one-shot thread is concluded, removed from singleConnectors and retired before the
        // asker is called. A persistent channel returns early in concludeSingle and keeps running.
        concludeSingle(t);
        if (c->onRequestSucces)
            c->onRequestSucces(req);
    }

    void onRequestFailed(ThovraConThread *t, ThovraRequest *req) override
    {
        ThovraConnector *c = parent;
        if (!c || c->m_concluded.count(t))
            return;
        c->log(t, QStringLiteral("response failed ") + QString::number(req->ErrorNr) + QStringLiteral(" [") +
                      QString::number(req->statusCode) + QLatin1Char(']'));
        concludeSingle(t);
        if (c->onRequestFailed)
            c->onRequestFailed(req);
    }

    // A one-shot thread has done its work once its request was reported.
    void concludeSingle(ThovraConThread *t)
    {
        if (t->persist())
            return;
        parent->m_concluded.insert(t);
        parent->singleConnectors.removeAll(t);
        parent->retire(t);
    }

    void onLog(ThovraConThread *t, const QString &s) override
    {
        if (parent)
            parent->log(t, s);
    }

    void onSSLCertFailed(ThovraConThread *t, ThovraRequest *req) override
    {
        ThovraConnector *c = parent;
        if (!c)
            return;
        if (c->onSSLFail)
            c->onSSLFail();
        // A failed certificate check that belongs to a request is marked as a Connect error and
        // reported through onRequestFailed, so the asker gets one answer.
        if (req) {
            req->ErrorNr = ConError::Connect;
            req->statusCode = 88;
            onRequestFailed(t, req);
        }
    }

    void onNewAppToken(ThovraConThread *t, const QString &token) override
    {
        ThovraConnector *c = parent;
        // Only a token that differs from the stored one is saved and announced, so a repeated
        // token causes no settings save.
        if (!c || !t->settings || t->settings->AppToken == token)
            return;
        t->settings->AppToken = token;
        if (c->onAccountChanged)
            c->onAccountChanged(t->settings);
    }

    void onCertificate(ThovraConThread *t, const CertificateDecision &d) override
    {
        ThovraConnector *c = parent;
        ThovraSettings *s = t->settings;
        // A thread without settings, as RequestS makes when the connector has none, can only pass
        // the decision on.
        if (!c || !s) {
            if (c && c->onCertificate)
                c->onCertificate(d);
            return;
        }
        // Only a non-negative validation code replaces the stored MVC.
        if (d.validationCode >= 0)
            s->MVC = d.validationCode;
        if (d.trustNow) {
            s->appcert = d.fingerprint;
            if (c->onAccountChanged)
                c->onAccountChanged(s);
        }
        if (c->onCertificate)
            c->onCertificate(d);
    }
};

ThovraConnector::ThovraConnector(QObject *parent)
    : QObject(parent), m_listener(std::make_unique<TConListener>(this))
{
}

// Listener reports are cut off first. Then every thread is told to close before any wait, so they
// shut down side by side rather than one after another.
ThovraConnector::~ThovraConnector()
{
    m_listener->parent = nullptr;
    for (auto &t : m_threads) {
        t->Listener = nullptr;
        t->CloseCon();
    }
    for (auto &t : m_threads)
        t->wait();
    m_threads.clear();
}

// The prefix names the thread's current role. One-shot and retired threads fill no slot, so they
// log as unknown.
void ThovraConnector::log(ThovraConThread *t, const QString &text)
{
    if (!onLog || m_silenced)
        return;
    QString prefix = QStringLiteral("unknown: ");
    if (t == activeCon)
        prefix = QStringLiteral("active: ");
    else if (t == localCon)
        prefix = QStringLiteral("local: ");
    else if (t == remoteCon)
        prefix = QStringLiteral("remote: ");
    onLog(prefix + text);
}

ThovraConThread *ThovraConnector::newThread()
{
    auto t = std::make_unique<ThovraConThread>();
    ThovraConThread *raw = t.get();
    raw->Listener = m_listener.get();
    // The queued lambda runs on the main thread after any reports the thread queued earlier. Only
    // retired threads are erased; a thread that ends without being retired stays until retire
    // queues its removal.
    connect(raw, &QThread::finished, this, [this, raw] {
        // Reports the thread queued before it ended have been handled by now.
        if (!isRetired(raw))
            return;
        m_retired.erase(raw);
        m_concluded.erase(raw);
        std::erase_if(m_threads, [raw](const std::unique_ptr<ThovraConThread> &p) { return p.get() == raw; });
    }, Qt::QueuedConnection);
    m_threads.push_back(std::move(t));
    return raw;
}

ThovraConThread *ThovraConnector::newAccountThread()
{
    ThovraConThread *t = newThread();
    t->Username = settings->Username;
    t->Password = settings->Password;
    t->SharedKey = settings->SharedKey;
    t->AppToken = settings->AppToken;
    t->CertStr = settings->appcert;
    t->typedValidationCode = settings->manMVC;
    t->settings = settings;
    return t;
}

// Calling this twice is harmless, because m_retired makes the second call return at once.
void ThovraConnector::retire(ThovraConThread *t)
{
    if (!t || isRetired(t))
        return;
    m_retired.insert(t);
    t->CloseCon();
    // A running thread is freed by the finished handler from newThread. Otherwise a queued removal
    // is made, which checks again whether the thread has since been started.
    if (!t->isRunning()) {
        // Never started, or already ended and its finished report is behind us.
        QMetaObject::invokeMethod(this, [this, t] {
            if (!isRetired(t) || t->isRunning())
                return;
            m_retired.erase(t);
            m_concluded.erase(t);
            std::erase_if(m_threads, [t](const std::unique_ptr<ThovraConThread> &p) { return p.get() == t; });
        }, Qt::QueuedConnection);
    }
}

void ThovraConnector::forget(ThovraConThread *t)
{
    if (activeCon == t)
        activeCon = nullptr;
    if (prefactivecon == t)
        prefactivecon = nullptr;
    if (localCon == t)
        localCon = nullptr;
    if (remoteCon == t)
        remoteCon = nullptr;
    singleConnectors.removeAll(t);
}

void ThovraConnector::attemptFailed(ThovraConThread *t)
{
    const bool wasLocal = t == localCon, wasRemote = t == remoteCon;
    if (wasLocal || wasRemote) {
        // An endpoint without a host says nothing about the device: its "failure" does not
        // hide the real error of the other attempt.
        const bool configured = !t->Host.isEmpty();
        // Example: the local host is set and fails with Connect, so that error is saved; a later
        // remote failure does not overwrite it unless it is RelayToken. If the local host is
        // empty, nothing is saved, so the remote's error is kept.
        if ((configured && !m_saved) || (wasRemote && t->ErrorNr() == ConError::RelayToken)) {
            m_saveEN = t->ErrorNr();
            m_saveSC = t->StatusCode();
            m_saved = true;
        }
        forget(t);
        retire(t);
        const ThovraConThread *other = wasLocal ? remoteCon : localCon;
        // After the first of two failures the other attempt still exists, so nothing is reported.
        // Failure is reported only when no attempt and no active channel remain.
        if (!other && !activeCon && onConnectionFailed)
            onConnectionFailed(m_saveEN, m_saveSC, QStringLiteral("Could not connect."));
        return;
    }
    forget(t);
    retire(t);
}

void ThovraConnector::Connect()
{
    if (!settings)
        return;
    // The saved error is reset for each race. If neither endpoint has a host, the failure is
    // reported as 0, 0.
    m_saveEN = m_saveSC = 0;
    m_saved = false;
    status = 1;
    // Attempts left from an earlier Connect are retired; activeCon is left as it is.
    if (localCon)
        retire(localCon);
    if (remoteCon)
        retire(remoteCon);
    localCon = newAccountThread();
    remoteCon = newAccountThread();
    localCon->Host = settings->LocalHost;
    localCon->Port = settings->LocalPort;
    remoteCon->Host = settings->RemoteHost;
    remoteCon->Port = settings->RemotePort;
    remoteCon->useTunl = settings->useTunl;
    // Both attempts are judged before any report: an endpoint without a host fails at once.
    ThovraConThread *l = localCon, *r = remoteCon;
    const bool hasLocal = !settings->LocalHost.isEmpty(), hasRemote = !settings->RemoteHost.isEmpty();
    if (hasLocal)
        l->startPersistant();
    if (hasRemote)
        r->startPersistant();
    if (!hasLocal)
        m_listener->onConnectFailed(l);
    // The callback for the local failure can replace remoteCon, for example by starting a new
    // Connect, so r is reported only while it is still the remote attempt.
    if (!hasRemote && remoteCon == r)
        m_listener->onConnectFailed(r);
}

void ThovraConnector::Disconnect()
{
    status = 4;
    // prefactivecon keeps the old active channel visible while it is retired and waited for, and
    // it is cleared at the end.
    prefactivecon = activeCon;
    ThovraConThread *channels[] = {activeCon, localCon, remoteCon};
    // The slots are emptied before retiring, so the threads' late reports no longer match any
    // role.
    activeCon = localCon = remoteCon = nullptr;
    for (ThovraConThread *t : channels)
        if (t)
            retire(t);
    // Every wait of a thread is cut into short slices: they end within a few hundred ms.
    for (ThovraConThread *t : channels)
        if (t)
            t->wait(1000);
    prefactivecon = nullptr;
}

void ThovraConnector::Reconnect()
{
    Disconnect();
    Connect();
}

void ThovraConnector::CloseCon()
{
    // After this, no listener report reaches the connector and log stays silent. The threads are
    // only asked to close, and the destructor waits for them.
    m_listener->parent = nullptr;
    m_silenced = true;
    for (ThovraConThread *t : {activeCon, localCon, remoteCon})
        if (t)
            t->CloseCon();
}

void ThovraConnector::setBackground(bool tobg)
{
    if (activeCon)
        activeCon->setInBackground(tobg);
}

void ThovraConnector::RequestEx(ThovraRequest *r, bool persistifconnected, int localremote)
{
    if (!settings || !r)
        return;
    // If persistifconnected is set and no race or channel exists, the request goes to a one-shot
    // thread.
    if (persistifconnected) {
        if (activeCon) {
            activeCon->addPost(r);
            return;
        }
        if (localCon || remoteCon) {
            // Not connected yet: the channel that wins will not know of it, so the asker
            // hears at once that it was not sent.
            r->ErrorNr = ConError::Send;
            if (onRequestFailed)
                onRequestFailed(r);
            return;
        }
    }
    ThovraConThread *t = newAccountThread();
    // Examples: localremote 2 gives remote and 1 gives local. With 3, the choice follows local:
    // false means remote, true means the local endpoint.
    const bool remote = localremote == 2 || (localremote != 1 && !local);
    if (remote) {
        t->Host = settings->RemoteHost;
        t->Port = settings->RemotePort;
        t->useTunl = settings->useTunl;
    } else {
        t->Host = settings->LocalHost;
        t->Port = settings->LocalPort;
    }
    // The thread is registered before the host check, so the failure path below can remove it
    // through concludeSingle.
    singleConnectors.append(t);
    if (!t->Host.isEmpty()) {
        t->doPost(r);
        return;
    }
    r->ErrorNr = ConError::Send;
    // The failure goes through the listener, so the empty-host thread is concluded and retired
    // like any other one-shot thread.
    m_listener->onRequestFailed(t, r);
}

void ThovraConnector::RequestS(ThovraRequest *r, const QString &host, int port, bool useTunl, const QString &un,
                               const QString &pw, const QString &sk, const QString &iCert)
{
    if (!r)
        return;
    ThovraConThread *t = newThread();
    t->Host = host;
    t->Port = port;
    t->useTunl = useTunl;
    t->Username = un;
    t->Password = pw;
    t->SharedKey = sk;
    t->CertStr = iCert;
    // A validation code the user typed for this account lets the one-shot check trust the
    // device it confirmed, as the account's own connections do.
    t->typedValidationCode = settings ? settings->manMVC : -1;
    t->settings = settings;
    singleConnectors.append(t);
    if (!host.isEmpty()) {
        t->doPost(r);
        return;
    }
    r->ErrorNr = ConError::Send;
    m_listener->onRequestFailed(t, r);
}
