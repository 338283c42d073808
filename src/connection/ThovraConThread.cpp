/*
 * Runs one connection on its own thread and reports to a listener on the application's thread.
 * doPost() starts a single request; startPersistant() starts a channel that takes requests queued
 * by addPost() under m_sendMutex. run() picks runSingle() or runChannel(), then cleans up and
 * fails whatever is left in the queue. Every listener call goes through post(), which queues it to
 * the QCoreApplication instance, so results, state, status text and logs arrive there in posting
 * order. CloseCon() may come from another thread: it sets m_stopping and closes the connector that
 * run() published in m_con.
 */
#include "ThovraConThread.h"

#include "Clock.h"
#include "ThovraConnectorSocket.h"
#include "ThovraSettings.h"
#include "hovraProtocol.h"

#include <QCoreApplication>
#include <QPointer>

using namespace hovraProtocol;

ThovraConThread::ThovraConThread(QObject *parent) : QThread(parent) {}

ThovraConThread::~ThovraConThread()
{
    // Closes first so that a blocked run() can return; wait() then lets it end before the queue is
    // cleared.
    CloseCon();
    wait();
    // The worker's last touch of the queue was under this lock; taking it orders the
    // clean-up after it (also for tools that cannot see into QThread::wait).
    std::lock_guard lock(m_sendMutex);
    m_sendList.clear();
}

void ThovraConThread::doPost(ThovraRequest *request)
{
    // Both are read by run() on the new thread, so they are set before start().
    m_persist = false;
    m_single = request;
    Helper = request ? request->postcom : QString();
    start();
}

void ThovraConThread::startPersistant()
{
    m_persist = true;
    Helper = QStringLiteral("persistant connection");
    start();
}

void ThovraConThread::addPost(ThovraRequest *request)
{
    {
        std::lock_guard lock(m_sendMutex);
        // run() sets m_acceptPosts to m_persist and failQueued() clears it, so a single request's
        // thread and a finished channel refuse posts.
        if (m_acceptPosts) {
            m_sendList.push_back(request);
            return;
        }
    }
    // The channel is gone: the asker hears it at once instead of waiting for ever.
    postFailure(request, ConError::Unexpected, -1);
}

void ThovraConThread::CloseCon()
{
    m_stopping = true;
    if (ThovraConnectorSocket *con = m_con.load())
        con->CloseCon();
}

template<typename F>
void ThovraConThread::post(F &&f)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // The queued call may run after this object is gone; the QPointer check then skips it, as it
    // does when no Listener is set.
    QPointer<ThovraConThread> self(this);
    QMetaObject::invokeMethod(
        app,
        [self, f = std::forward<F>(f)]() mutable {
            if (self && self->Listener)
                f(self.data(), self->Listener);
        },
        Qt::QueuedConnection);
}

ThovraConThread::State ThovraConThread::currentState() const
{
    const int e = m_errorNr.load();
    // Error numbers 101 to 119 count as a failed connect, whatever m_connected says.
    if (e >= 101 && e <= 119)
        return State::ConnectFailed;
    return m_connected.load() ? State::Connected : State::Disconnected;
}

void ThovraConThread::postState()
{
    const State s = currentState();
    post([s](ThovraConThread *t, ThovraConListener *l) {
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

void ThovraConThread::postResult(ThovraRequest *req, const Result &r)
{
    post([req, r](ThovraConThread *t, ThovraConListener *l) {
        req->ErrorNr = r.ErrorNr;
        req->statusCode = r.statusCode;
        req->contentType = r.contentType;
        req->requestResultString = r.text;
        req->requestData = r.data;
        req->simuPlayback = r.simuPlayback;
        l->onRequestResponse(t, req);
    });
}

void ThovraConThread::postFailure(ThovraRequest *req, int error, int status)
{
    if (!req)
        return;
    post([req, error, status](ThovraConThread *t, ThovraConListener *l) {
        req->ErrorNr = error;
        req->statusCode = status;
        l->onRequestFailed(t, req);
    });
}

void ThovraConThread::postStatus(const QString &text)
{
    {
        QMutexLocker lock(&m_statusMutex);
        // Texts that arrive faster than the application thread delivers them gather here, one per
        // line.
        if (m_statusString.isEmpty())
            m_statusString = text;
        else if (m_statusString.endsWith(QLatin1Char('\n')))
            m_statusString += text;
        else
            m_statusString += QLatin1Char('\n') + text;
    }
    post([](ThovraConThread *t, ThovraConListener *l) {
        QString s;
        {
            QMutexLocker lock(&t->m_statusMutex);
            // The first queued call takes all gathered text; calls queued for texts it already
            // took find it empty and skip the listener.
            s.swap(t->m_statusString);
        }
        if (!s.isEmpty())
            l->onStatusUpdate(t, s);
    });
}

void ThovraConThread::postLog(const QString &text)
{
    post([text](ThovraConThread *t, ThovraConListener *l) { l->onLog(t, QLatin1Char('*') + text); });
}

void ThovraConThread::reportCertFailure()
{
    // The connector fails the single request with this report; the thread's own failure
    // report at its end would only repeat it.
    if (!m_persist)
        m_singleReported = true;
    postCertFailed(m_persist ? nullptr : m_single);
}

void ThovraConThread::postCertFailed(ThovraRequest *req)
{
    post([req](ThovraConThread *t, ThovraConListener *l) { l->onSSLCertFailed(t, req); });
}

// ---- The thread ---------------------------------------------------------------------------

bool ThovraConThread::connectSocket(ThovraConnectorSocket &con)
{
    con.Host = Host;
    con.Port = quint16(Port);
    con.Username = Username;
    con.Password = Password;
    con.SharedKey = SharedKey;
    con.AppToken = AppToken;
    con.CertStr = CertStr;
    con.typedValidationCode = typedValidationCode;
    // The connector's callbacks run on this thread; each is forwarded through post() to reach the
    // listener on the application's thread.
    con.onLog = [this](const QString &s) { postLog(s); };
    con.onNewAppToken = [this](const QString &token) {
        post([token](ThovraConThread *t, ThovraConListener *l) { l->onNewAppToken(t, token); });
    };
    con.onCertificate = [this](const CertificateDecision &d) {
        post([d](ThovraConThread *t, ThovraConListener *l) { l->onCertificate(t, d); });
    };
    if (useTunl) {
        if (!settings) {
            m_errorNr = ConError::RelayToken;
            m_statusCode = -1;
            return false;
        }
        int ec = 0;
        // A nonzero ec or an empty token both mean no relay token; ec becomes the reported status
        // code.
        const QString token = settings->getNewTunlHash(false, ec);
        if (ec != 0 || token.isEmpty()) {
            postLog(QStringLiteral("Hash failed: ") + QString::number(ec));
            m_errorNr = ConError::RelayToken;
            m_statusCode = ec;
            return false;
        }
        // The token itself is a credential: only its arrival is logged.
        postLog(QStringLiteral("New hash: obtained"));
        const ThovraSettings::RelayTarget relay = settings->relayTarget();
        con.Host = relay.host;
        con.Port = quint16(relay.port);
        con.relayDeviceId = quint32(relay.deviceId);
        con.clientId = quint64(relay.clientId);
        if (!con.ConnectTunl(token, m_persist)) {
            // A certificate failure is reported unless the thread is being stopped.
            if (con.sslfail && !stopping())
                reportCertFailure();
            m_errorNr = con.ErrorNr;
            m_statusCode = con.StatusCode;
            return false;
        }
        return true;
    }
    // A channel connects with ConnectPersistant and a single request with ConnectSSL; either way
    // the connector's error and status are kept for run()'s report.
    const bool ok = m_persist ? con.ConnectPersistant() : con.ConnectSSL();
    if (!ok) {
        if (con.sslfail && !stopping())
            reportCertFailure();
        m_errorNr = con.ErrorNr;
        m_statusCode = con.StatusCode;
    }
    return ok;
}

void ThovraConThread::run()
{
    auto con = std::make_unique<ThovraConnectorSocket>();
    // Published before m_stopping is checked: a CloseCon() that ran earlier found no connector, so
    // this check closes it instead.
    m_con = con.get();
    if (m_stopping)
        con->CloseCon();
    {
        std::lock_guard lock(m_sendMutex);
        // Only a channel takes queued posts; for a single request addPost() fails them at once.
        m_acceptPosts = m_persist;
    }
    if (!m_stopping) {
        if (m_persist)
            runChannel(*con);
        else
            runSingle(*con);
    }
    // Cleared before the connector is freed so that CloseCon() no longer reaches it.
    m_con = nullptr;
    con->CloseCon();
    con->xDisconnect();
    con.reset();
    m_connected = false;
    if (!m_stopping) {
        // A single request's failure goes out once; after a certificate failure, onSSLCertFailed
        // has already carried it.
        if (!m_persist && m_errorNr != 0 && !m_singleReported)
            postFailure(m_single, m_errorNr, m_statusCode);
        if (m_persist)
            postState();
    }
    // Whatever is still queued never reaches the device: its askers hear it failed.
    failQueued(m_errorNr != 0 ? m_errorNr.load() : ConError::Unexpected);
}

void ThovraConThread::failQueued(int error)
{
    // Swapped out under the lock with m_acceptPosts cleared, so no addPost() can slip a request in
    // after the queue was emptied.
    std::deque<ThovraRequest *> left;
    {
        std::lock_guard lock(m_sendMutex);
        m_acceptPosts = false;
        left.swap(m_sendList);
    }
    for (ThovraRequest *r : left)
        postFailure(r, error, m_statusCode);
}

void ThovraConThread::runSingle(ThovraConnectorSocket &con)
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
    ThovraRequest *r = m_single;
    if (!con.POST(r->postcom, r->postver, r->postsubver, r->postbody)) {
        m_errorNr = con.ErrorNr;
        m_statusCode = con.StatusCode;
        return;
    }
    m_statusCode = con.StatusCode;
    Result res;
    res.statusCode = con.StatusCode;
    // Any content type containing "text" is read as UTF-8 text, and any other as raw data.
    if (con.ContentType.contains(QLatin1String("text")))
        res.text = con.readCompleteBufferUTF8();
    else
        res.data = con.readBuffer();
    // Reading the body can fail after a good status; then no result is posted and run() reports
    // the error.
    if (con.ErrorNr != 0) {
        m_errorNr = con.ErrorNr;
        return;
    }
    postResult(r, res);
}

void ThovraConThread::runChannel(ThovraConnectorSocket &con)
{
    if (!connectSocket(con))
        return;
    deviceFirmwareVersion = con.firmwareversion;
    m_connected = true;
    postState();

    ChannelFramer framer;
    // pending is taken from the queue but not yet sent; inflight is sent and its answer awaited.
    // At most one request is on the wire at a time.
    ThovraRequest *pending = nullptr;
    ThovraRequest *inflight = nullptr;
    // ready means the device may take the next line: after NEXTCOMMAND, a status block or a poll's
    // answer.
    bool ready = false;
    qint64 lastActivity = hovraClock::nowMs();
    qint64 pollSentAt = 0;

    // An error of 0 keeps any error already set, such as the connector's.
    const auto lose = [&](int error) {
        if (error != 0)
            m_errorNr = error;
        m_connected = false;
    };

    while (!stopping() && m_connected) {
        if (!pending) {
            std::lock_guard lock(m_sendMutex);
            if (!m_sendList.empty()) {
                pending = m_sendList.front();
                m_sendList.pop_front();
            }
        }
        // A request goes out only when the device is ready and no answer is awaited; sending takes
        // the readiness away.
        if (pending && ready && !inflight) {
            ready = false;
            if (!con.POST(pending->postcom, pending->postver, pending->postsubver, pending->postbody)) {
                postFailure(pending, con.ErrorNr ? con.ErrorNr : ConError::Send, con.StatusCode);
                pending = nullptr;
                lose(con.ErrorNr);
                break;
            }
            inflight = pending;
            pending = nullptr;
            lastActivity = hovraClock::nowMs();
        }
        // Waits at most one slice, so the loop also sees queued requests, stops and poll times
        // when no data comes.
        if (con.waitReadable(ThovraConnectorSocket::kSliceMs)) {
            framer.append(con.readAvailable());
            lastActivity = hovraClock::nowMs();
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
            if (r->kind == ChannelFramer::Kind::Status) {
                postStatus(QString::fromUtf8(r->text));
                ready = true;
                continue;
            }
            if (!inflight) {
                ready = true; // a poll's answer without news
                continue;
            }
            const ChannelAnswer a = parseChannelAnswer(r->text);
            if (a.malformed) {
                postLog(QStringLiteral("Unreadable answer on the channel"));
                broken = true;
                break;
            }
            // A result without a code, its first space past the seventh byte, fails the request
            // with a read error.
            if (a.hasCode) {
                Result res;
                res.statusCode = a.code;
                res.contentType = 1;
                res.text = a.body;
                res.simuPlayback = a.simuPlayback;
                postResult(inflight, res);
            } else {
                postFailure(inflight, ConError::Read, 0);
            }
            inflight = nullptr;
        }
        if (broken) {
            if (inflight)
                postFailure(inflight, ConError::Unexpected, -1);
            inflight = nullptr;
            lose(ConError::Unexpected);
            m_statusCode = -1;
            break;
        }
        if (framer.takeReady() || framer.takePollDone())
            ready = true;
        const qint64 now = hovraClock::nowMs();
        // Example: with an interval of 5000, a poll sent at 10000 ms with no byte buffered is
        // given up after 15000 ms.
        if (framer.pollPending() && framer.buffered() == 0 && now - pollSentAt > pollIntervalMs) {
            // Silence is the answer of a device without news.
            framer.cancelPoll();
            ready = true;
        }
        // In the background the channel is polled after 500 ms of quiet, otherwise after
        // pollIntervalMs.
        const int interval = m_inBackground ? 500 : pollIntervalMs;
        if (ready && !pending && !inflight && !framer.pollPending() && now - lastActivity > interval) {
            // A poll is the line "*"; its answer is a status block, a line without news, or
            // silence.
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
    // A request taken or sent but not answered still gets a failure, with the channel's error or
    // Unexpected.
    if (inflight)
        postFailure(inflight, m_errorNr ? m_errorNr.load() : ConError::Unexpected, -1);
    if (pending)
        postFailure(pending, m_errorNr ? m_errorNr.load() : ConError::Unexpected, -1);
}
