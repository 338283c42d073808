/*
 * Runs one device connection on its own thread, either a single request started by doPost or a
 * persistent channel started by startPersistent and fed through addPost. Results, failures, status
 * text, logs and state changes are not delivered from the worker. post queues them to the
 * application thread, and they reach the Listener there only while this object still exists. run
 * owns the ConnectorSocket and publishes it in m_con under m_conMutex, so closeConnection can
 * interrupt it from another thread. When run ends, it fails whatever is still queued.
 */
#include "ConnectionThread.h"

#include "Clock.h"
#include "ConnectorSocket.h"
#include "Settings.h"
#include "Protocol.h"

#include <QCoreApplication>
#include <QPointer>

using namespace Protocol;

ConnectionThread::ConnectionThread(QObject *parent) : QThread(parent) {}

ConnectionThread::~ConnectionThread()
{
    closeConnection();
    // Closing first makes a blocked run return, so the wait can finish.
    wait();
    // run() released this as its last act: everything it did happened before this point.
    std::lock_guard ran(m_runMutex);
    std::lock_guard lock(m_sendMutex);
    m_sendList.clear();
}

void ConnectionThread::doPost(DeviceRequest *request)
{
    // A single request never takes posts from the queue: run sets m_acceptPosts from m_persist.
    m_persist = false;
    m_single = request;
    Helper = request ? request->postCommand : QString();
    start();
}

void ConnectionThread::startPersistent()
{
    m_persist = true;
    Helper = QStringLiteral("persistant connection");
    start();
}

void ConnectionThread::addPost(DeviceRequest *request)
{
    {
        std::lock_guard lock(m_sendMutex);
        // Requests are queued only while a persistent run accepts them; failQueued ends this when
        // the channel closes.
        if (m_acceptPosts) {
            m_sendList.push_back(request);
            return;
        }
    }
    // The channel is gone: the asker hears it at once instead of waiting for ever.
    postFailure(request, ConError::Unexpected, -1);
}

void ConnectionThread::closeConnection()
{
    // m_stopping is set before the lock is taken. If run has not yet published its socket, it sees
    // the flag and closes the socket as soon as it does.
    m_stopping = true;
    std::lock_guard lock(m_conMutex);
    if (m_con)
        m_con->closeConnection();
}

template<typename F>
void ConnectionThread::post(F &&f)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // The QPointer drops a queued call whose thread object has been destroyed, and Listener is
    // checked when the call runs, not when it is queued. Without a QCoreApplication nothing is
    // delivered.
    QPointer<ConnectionThread> self(this);
    QMetaObject::invokeMethod(
        app,
        [self, f = std::forward<F>(f)]() mutable {
            if (self && self->Listener)
                f(self.data(), self->Listener);
        },
        Qt::QueuedConnection);
}

ConnectionThread::State ConnectionThread::currentState() const
{
    const int e = m_errorNr.load();
    // Any error from 101 to 119 reads as a failed connect, even while m_connected is still set;
    // for example, 105 gives ConnectFailed.
    if (e >= 101 && e <= 119)
        return State::ConnectFailed;
    return m_connected.load() ? State::Connected : State::Disconnected;
}

void ConnectionThread::postState()
{
    const State s = currentState();
    post([s](ConnectionThread *t, ConnectionListener *l) {
        switch (s) {
        case State::ConnectFailed:
            l->onConnectFailed(t);
            break;
        case State::Connected:
            l->onConnected(t);
            break;
        case State::Disconnected:
            l->onDisconnected(t);
            break;
        }
    });
}

void ConnectionThread::postResult(DeviceRequest *req, const Result &r)
{
    post([req, r](ConnectionThread *t, ConnectionListener *l) {
        // The request's fields are written on the application thread, right before the listener
        // sees them.
        req->errorNr = r.errorNr;
        req->statusCode = r.statusCode;
        req->contentType = r.contentType;
        req->requestResultString = r.text;
        req->requestData = r.data;
        req->simuPlayback = r.simuPlayback;
        l->onRequestResponse(t, req);
    });
}

void ConnectionThread::postFailure(DeviceRequest *req, int error, int status)
{
    if (!req)
        return;
    post([req, error, status](ConnectionThread *t, ConnectionListener *l) {
        req->errorNr = error;
        req->statusCode = status;
        l->onRequestFailed(t, req);
    });
}

void ConnectionThread::postStatus(const QString &text)
{
    {
        // Text collects under the lock, each part on its own line. If "a" and "b" arrive before
        // delivery, the first queued call hands over "a\nb" and the second finds nothing to
        // deliver.
        QMutexLocker lock(&m_statusMutex);
        if (m_statusString.isEmpty())
            m_statusString = text;
        else if (m_statusString.endsWith(QLatin1Char('\n')))
            m_statusString += text;
        else
            m_statusString += QLatin1Char('\n') + text;
    }
    post([](ConnectionThread *t, ConnectionListener *l) {
        QString s;
        {
            QMutexLocker lock(&t->m_statusMutex);
            s.swap(t->m_statusString);
        }
        if (!s.isEmpty())
            l->onStatusUpdate(t, s);
    });
}

void ConnectionThread::postLog(const QString &text)
{
    // Log lines from the connection are marked with a leading '*'.
    post([text](ConnectionThread *t, ConnectionListener *l) { l->onLog(t, QLatin1Char('*') + text); });
}

void ConnectionThread::reportCertFailure()
{
    // The connector fails the single request with this report; the thread's own failure
    // report at its end would only repeat it.
    if (!m_persist)
        m_singleReported = true;
    // A persistent channel has no single request, so its report carries nullptr.
    postCertFailed(m_persist ? nullptr : m_single);
}

void ConnectionThread::postCertFailed(DeviceRequest *req)
{
    post([req](ConnectionThread *t, ConnectionListener *l) { l->onSSLCertFailed(t, req); });
}

// ---- The thread ---------------------------------------------------------------------------

bool ConnectionThread::connectSocket(ConnectorSocket &con)
{
    con.Host = Host;
    con.Port = quint16(Port);
    con.Username = Username;
    con.Password = Password;
    con.SharedKey = SharedKey;
    con.AppToken = AppToken;
    con.certificateText = certificateText;
    con.typedValidationCode = typedValidationCode;
    // The socket's callbacks run on this worker thread, so each one forwards through post.
    con.onLog = [this](const QString &s) { postLog(s); };
    con.onNewAppToken = [this](const QString &token) {
        post([token](ConnectionThread *t, ConnectionListener *l) { l->onNewAppToken(t, token); });
    };
    con.onCertificate = [this](const CertificateDecision &d) {
        post([d](ConnectionThread *t, ConnectionListener *l) { l->onCertificate(t, d); });
    };
    if (useTunnel) {
        if (!settings) {
            m_errorNr = ConError::RelayToken;
            m_statusCode = -1;
            return false;
        }
        int ec = 0;
        // The stop predicate lets the hash fetch give up when closeConnection is called.
        const QString token = settings->getNewTunnelHash(false, ec, [this] { return stopping(); });
        if (ec != 0 || token.isEmpty()) {
            postLog(QStringLiteral("Hash failed: ") + QString::number(ec));
            m_errorNr = ConError::RelayToken;
            m_statusCode = ec;
            return false;
        }
        // The token itself is a credential: only its arrival is logged.
        postLog(QStringLiteral("New hash: obtained"));
        // Through the tunnel, the socket connects to the relay's host and port instead of Host.
        const Settings::RelayTarget relay = settings->relayTarget();
        con.Host = relay.host;
        con.Port = quint16(relay.port);
        con.relayDeviceId = quint32(relay.deviceId);
        con.clientId = quint64(relay.clientId);
        if (!con.connectTunnel(token, m_persist)) {
            // While stopping, a certificate failure is not reported.
            if (con.sslFailed && !stopping())
                reportCertFailure();
            m_errorNr = con.errorNr;
            m_statusCode = con.statusCode;
            return false;
        }
        return true;
    }
    const bool ok = m_persist ? con.connectPersistent() : con.connectSsl();
    if (!ok) {
        if (con.sslFailed && !stopping())
            reportCertFailure();
        m_errorNr = con.errorNr;
        m_statusCode = con.statusCode;
    }
    return ok;
}

void ConnectionThread::run()
{
    std::lock_guard running(m_runMutex);
    auto con = std::make_unique<ConnectorSocket>();
    {
        std::lock_guard lock(m_conMutex);
        m_con = con.get();
        if (m_stopping)
            con->closeConnection();
    }
    {
        std::lock_guard lock(m_sendMutex);
        // Only a persistent channel accepts queued posts.
        m_acceptPosts = m_persist;
    }
    // A stop that came before the thread started skips the connection entirely.
    if (!m_stopping) {
        if (m_persist)
            runChannel(*con);
        else
            runSingle(*con);
    }
    {
        std::lock_guard lock(m_conMutex);
        // m_con is cleared before the socket is closed and freed, so closeConnection never reaches
        // a socket that is gone.
        m_con = nullptr;
    }
    con->closeConnection();
    con->closeSocket();
    con.reset();
    m_connected = false;
    // After a stop, neither the single request's failure nor the channel's final state is
    // reported; queued requests still fail below.
    if (!m_stopping) {
        // This is skipped when reportCertFailure has already failed the single request.
        if (!m_persist && m_errorNr != 0 && !m_singleReported)
            postFailure(m_single, m_errorNr, m_statusCode);
        if (m_persist)
            postState();
    }
    // Whatever is still queued never reaches the device: its askers hear it failed.
    failQueued(m_errorNr != 0 ? m_errorNr.load() : ConError::Unexpected);
    Q_EMIT ended();
}

void ConnectionThread::failQueued(int error)
{
    std::deque<DeviceRequest *> left;
    {
        std::lock_guard lock(m_sendMutex);
        // Posts are refused before the queue is emptied, so a later addPost fails at once instead
        // of being left in the queue.
        m_acceptPosts = false;
        left.swap(m_sendList);
    }
    for (DeviceRequest *r : left)
        postFailure(r, error, m_statusCode);
}

void ConnectionThread::runSingle(ConnectorSocket &con)
{
    if (!m_single) {
        m_errorNr = ConError::NoRequest;
        m_statusCode = -1;
        return;
    }
    if (!connectSocket(con))
        return;
    m_connected = true;
    if (stopping())
        return;
    DeviceRequest *r = m_single;
    if (!con.post(r->postCommand, r->postVersion, r->postSubVersion, r->postBody)) {
        m_errorNr = con.errorNr;
        m_statusCode = con.statusCode;
        return;
    }
    m_statusCode = con.statusCode;
    Result res;
    res.statusCode = con.statusCode;
    // Text content is read as a UTF-8 string; anything else is kept as raw bytes.
    if (con.ContentType.contains(QLatin1String("text")))
        res.text = con.readCompleteBufferUTF8();
    else
        res.data = con.readBuffer();
    // A read error takes precedence over the result: run reports it as a failure.
    if (con.errorNr != 0) {
        m_errorNr = con.errorNr;
        return;
    }
    postResult(r, res);
}

void ConnectionThread::runChannel(ConnectorSocket &con)
{
    if (!connectSocket(con))
        return;
    deviceFirmwareVersion = con.firmwareVersion;
    m_connected = true;
    postState();

    // The channel keeps at most one request in flight. A request is sent only after the device has
    // signalled that it is ready, through a status frame, a ready marker or a finished poll.
    ChannelFramer framer;
    DeviceRequest *pending = nullptr;
    DeviceRequest *inFlight = nullptr;
    bool ready = false;
    qint64 lastActivity = Clock::nowMs();
    qint64 pollSentAt = 0;

    const auto lose = [&](int error) {
        if (error != 0)
            m_errorNr = error;
        m_connected = false;
    };

    while (!stopping() && m_connected) {
        // One request is taken from the queue at a time, and it waits in pending until it can be
        // sent.
        if (!pending) {
            std::lock_guard lock(m_sendMutex);
            if (!m_sendList.empty()) {
                pending = m_sendList.front();
                m_sendList.pop_front();
            }
        }
        if (pending && ready && !inFlight) {
            ready = false;
            if (!con.post(pending->postCommand, pending->postVersion, pending->postSubVersion, pending->postBody)) {
                // When a send fails, that request fails and the channel ends; its error falls back
                // to ConError::Send.
                postFailure(pending, con.errorNr ? con.errorNr : ConError::Send, con.statusCode);
                pending = nullptr;
                lose(con.errorNr);
                break;
            }
            inFlight = pending;
            pending = nullptr;
            lastActivity = Clock::nowMs();
        }
        // The loop waits at most one slice for data. A quiet but healthy socket keeps the loop
        // running; a dead socket or a stop ends it.
        if (con.waitReadable(ConnectorSocket::kSliceMs)) {
            framer.append(con.readAvailable());
            lastActivity = Clock::nowMs();
        } else if (!con.alive() || stopping()) {
            lose(0);
            break;
        }
        if (framer.overflow()) {
            postLog(QStringLiteral("Channel data without end marker, closing"));
            lose(ConError::Read);
            break;
        }
        bool broken = false;
        while (auto r = framer.next()) {
            // A status frame is passed on as status text and also shows that the device is ready.
            if (r->kind == ChannelFramer::Kind::Status) {
                postStatus(QString::fromUtf8(r->text));
                ready = true;
                continue;
            }
            if (!inFlight) {
                ready = true; // a poll's answer without news
                continue;
            }
            const ChannelAnswer a = parseChannelAnswer(r->text);
            if (a.malformed) {
                postLog(QStringLiteral("Unreadable answer on the channel"));
                broken = true;
                break;
            }
            // An answer with a code becomes a text result with contentType 1, while an answer
            // without a code fails the request with ConError::Read.
            if (a.hasCode) {
                Result res;
                res.statusCode = a.code;
                res.contentType = 1;
                res.text = a.body;
                res.simuPlayback = a.simuPlayback;
                postResult(inFlight, res);
            } else {
                postFailure(inFlight, ConError::Read, 0);
            }
            inFlight = nullptr;
        }
        // An unreadable answer closes the channel, and the request in flight fails with
        // ConError::Unexpected.
        if (broken) {
            if (inFlight)
                postFailure(inFlight, ConError::Unexpected, -1);
            inFlight = nullptr;
            lose(ConError::Unexpected);
            m_statusCode = -1;
            break;
        }
        if (framer.takeReady() || framer.takePollDone())
            ready = true;
        const qint64 now = Clock::nowMs();
        if (framer.pollPending() && framer.buffered() == 0 && now - pollSentAt > pollIntervalMs) {
            // Silence is the answer of a device without news.
            framer.cancelPoll();
            ready = true;
        }
        // In the background the idle time before a poll is 500 ms; otherwise it is pollIntervalMs.
        const int interval = m_inBackground ? 500 : pollIntervalMs;
        // A poll "*" goes out only when the channel is idle, ready and past the interval. For
        // example, with the 500 ms interval and the last activity 600 ms ago, a poll is sent.
        if (ready && !pending && !inFlight && !framer.pollPending() && now - lastActivity > interval) {
            if (!con.writeln(QStringLiteral("*"))) {
                lose(ConError::Send);
                break;
            }
            framer.expectPollAnswer();
            ready = false;
            pollSentAt = now;
            lastActivity = now;
        }
    }
    // A request left in flight or pending fails with the channel's error, or with
    // ConError::Unexpected when there is none.
    if (inFlight)
        postFailure(inFlight, m_errorNr ? m_errorNr.load() : ConError::Unexpected, -1);
    if (pending)
        postFailure(pending, m_errorNr ? m_errorNr.load() : ConError::Unexpected, -1);
}
