#include "HttpCall.h"

#include "HttpMessage.h"
#include "Protocol.h"

#include <QDeadlineTimer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

using HttpMessage::AnswerReader;

namespace {

// Every wait is cut into slices this long, each looking at the stop flag.
constexpr int kSliceMs = 50;
// The pause before a connect block is sent again after the relay said "wait".
constexpr int kRelayPauseMs = 15;

// What a call shares with its thread. The thread never touches the call itself.
struct Link
{
    std::atomic<bool> stop{false};
    std::mutex mutex;
    QObject *context = nullptr; // receives the completion; null once the call is gone
};

// The threads calls run on. A call has a thread to itself while it runs; a thread that is done
// waits a while for the next call before it ends (starting a thread costs more than many a
// call on loopback). Shutdown waits for the calls still winding down and ends every thread.
class ThreadPool
{
public:
    static ThreadPool &instance()
    {
        // Never destroyed: a thread still winding down at exit must not meet a destroyed pool.
        static ThreadPool *pool = new ThreadPool;
        return *pool;
    }

    void launch(std::function<void()> work)
    {
        std::list<std::thread> ended;
        {
            std::lock_guard lock(m_mutex);
            ended.splice(ended.end(), m_ended);
            ++m_busy;
            m_jobs.push_back(std::move(work));
            // Every job waiting has a thread of its own to come for it.
            if (m_idle >= qsizetype(m_jobs.size()))
                m_wake.notify_one();
            else
                spawn();
        }
        for (std::thread &t : ended)
            t.join();
    }

    bool waitForAll(int ms)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax(0, ms));
        std::list<std::thread> ended;
        bool none = false;
        {
            std::unique_lock lock(m_mutex);
            none = m_changed.wait_until(lock, deadline, [this] { return m_busy == 0; });
            m_retire = true;
            m_wake.notify_all();
            m_changed.wait_until(lock, deadline, [this] { return qsizetype(m_threads.size()) <= m_busy; });
            m_retire = false;
            ended.splice(ended.end(), m_ended);
        }
        for (std::thread &t : ended)
            t.join();
        return none;
    }

    int busy()
    {
        std::lock_guard lock(m_mutex);
        return m_busy;
    }

private:
    static constexpr auto kIdleLife = std::chrono::seconds(5);

    // Under the lock. The thread files itself away under the same lock, so not before it is stored.
    void spawn()
    {
        m_threads.emplace_front();
        const auto self = m_threads.begin();
        *self = std::thread([this, self] { serve(self); });
    }

    void serve(std::list<std::thread>::iterator self)
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                ++m_idle;
                m_wake.wait_for(lock, kIdleLife, [this] { return !m_jobs.empty() || m_retire; });
                --m_idle;
                if (m_jobs.empty()) {
                    m_ended.splice(m_ended.end(), m_threads, self);
                    m_changed.notify_all();
                    return;
                }
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
            job = nullptr; // what the call left with its thread goes before the call counts as done
            std::lock_guard lock(m_mutex);
            --m_busy;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;    // a job is waiting, or the idle threads are to end
    std::condition_variable m_changed; // a call ended, or a thread did
    std::deque<std::function<void()>> m_jobs;
    std::list<std::thread> m_threads; // living
    std::list<std::thread> m_ended;   // done, not yet joined
    qsizetype m_busy = 0;             // calls started and not yet done
    qsizetype m_idle = 0;             // threads waiting for a job
    bool m_retire = false;
};

bool isHttpScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool isTls(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

int portOf(const QUrl &url)
{
    return url.port(isTls(url) ? 443 : 80);
}

struct Origin
{
    QString scheme, host;
    int port = 0;
    bool operator==(const Origin &) const = default;
};

Origin originOf(const QUrl &url)
{
    return {url.scheme().toLower(), url.host().toLower(), portOf(url)};
}

bool isRedirect(int code)
{
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

int sliceOf(const QDeadlineTimer &deadline)
{
    return int(qBound(qint64(1), deadline.remainingTime(), qint64(kSliceMs)));
}

QSslConfiguration tlsConfiguration(const HttpCallOptions &options)
{
    QSslConfiguration cfg = QSslConfiguration::defaultConfiguration();
    if (options.trust == HttpTrust::Device) {
        // Which certificate is trusted is decided by the device's rules after the handshake.
        cfg.setPeerVerifyMode(QSslSocket::VerifyNone);
        return cfg;
    }
    cfg.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!options.extraCaFile.isEmpty()) {
        // A list of authorities replaces the system's, which are otherwise loaded on demand.
        static const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
        cfg.setCaCertificates(system + QSslCertificate::fromPath(options.extraCaFile, QSsl::Pem));
    }
    return cfg;
}

// One call's work on its own thread: the requests (after redirects and a challenge), each on
// a connection of its own, directly or through the relay.
class Exchange
{
public:
    Exchange(const HttpCallOptions &options, const std::atomic<bool> &stop) : m_options(options), m_stop(stop) {}
    HttpResult run();

private:
    bool stopped() const { return m_stop.load(); }
    int open(const QUrl &url);
    int relayToken();
    int relayHandshake(const QUrl &url);
    int readRaw(QByteArray &out, qsizetype n);
    int encrypt(const QUrl &url);
    int send(const QByteArray &bytes);
    int receive(AnswerReader &reader);
    bool handOver(AnswerReader &reader, bool moreWaiting);

    const HttpCallOptions &m_options;
    const std::atomic<bool> &m_stop;
    std::unique_ptr<QSslSocket> m_sock;
    int m_relayError = 0;
    RelayFailure m_relayFailure = RelayFailure::None;
    std::optional<HttpRelay> m_relay; // this connection's relay route, its token taken
    QString m_token;
    bool m_streamStarted = false;
};

HttpResult Exchange::run()
{
    HttpResult result;
    QUrl url = m_options.url;
    result.finalUrl = url;
    const auto end = [&result](int status) {
        result.status = status;
        return result;
    };
    if (!url.isValid() || !isHttpScheme(url.scheme().toLower()))
        return end(HttpStatus::Refused);
    if (url.host().isEmpty())
        return end(HttpStatus::NoHost);
    QString user = m_options.username, password = m_options.password;
    // Credentials in the address fill only what the caller left empty.
    if (user.isEmpty())
        user = url.userName();
    if (password.isEmpty())
        password = url.password();
    if (HttpMessage::hasLineBreak(user.toUtf8()) || HttpMessage::hasLineBreak(password.toUtf8()))
        return end(HttpStatus::Refused);

    // Credentials go only to the origin first asked, and only after it asked for them.
    const Origin home = originOf(url);
    QByteArray method = m_options.method.isEmpty() ? QByteArray(m_options.body.isEmpty() ? "GET" : "POST") : m_options.method;
    QByteArray body = m_options.body;
    std::optional<QList<HttpMessage::Challenge>> challenges;
    quint32 nc = 0;
    bool challenged = false;
    for (int redirects = 0;;) {
        const QByteArray target = HttpMessage::requestTarget(url);
        QByteArray authorization;
        if (challenges && originOf(url) == home)
            authorization = HttpMessage::authorizationFor(*challenges, {method, target, body, user, password, {}, ++nc}, true)
                                .value_or(QByteArray());
        const auto request = HttpMessage::buildRequest({method, url.host(QUrl::FullyEncoded), portOf(url), isTls(url),
                                                        target, m_options.contentType, body, authorization});
        if (!request)
            return end(HttpStatus::Refused);
        result.finalUrl = url;
        AnswerReader reader(m_options.maxBody, method == "HEAD");
        int status = open(url);
        if (status == HttpStatus::Ok)
            status = send(*request);
        if (status == HttpStatus::Ok)
            status = receive(reader);
        m_sock.reset();
        result.relayError = m_relayError;
        result.relayFailure = m_relayFailure;
        if (status != HttpStatus::Ok)
            return end(status);
        if (reader.state() == AnswerReader::State::Failed)
            return end(reader.fault() == AnswerReader::Fault::Malformed ? HttpStatus::Malformed : HttpStatus::Body);

        const HttpMessage::Head &head = reader.head();
        result.httpCode = head.code;
        if (isRedirect(head.code) && !head.location.isEmpty()) {
            if (++redirects > m_options.maxRedirects)
                return end(HttpStatus::Redirects);
            const QUrl next = url.resolved(QUrl(QString::fromUtf8(head.location))).adjusted(QUrl::RemoveUserInfo);
            if (!next.isValid() || !isHttpScheme(next.scheme().toLower()))
                return end(HttpStatus::Refused);
            if (isTls(url) && !isTls(next))
                return end(HttpStatus::Redirects);
            if (next.host().isEmpty())
                return end(HttpStatus::NoHost);
            // The method and its body are sent again only to the same origin, and never after 303.
            if (head.code == 303 || originOf(next) != originOf(url)) {
                if (method != "HEAD")
                    method = "GET";
                body.clear();
            }
            url = next;
            continue;
        }
        if (head.code == 401 && !challenged && !user.isEmpty() && originOf(url) == home) {
            challenged = true;
            QList<HttpMessage::Challenge> offered;
            for (const QByteArray &line : head.authenticate)
                offered += HttpMessage::parseChallenges(line);
            if (HttpMessage::authorizationFor(offered, {method, target, body, user, password, {}, 1}, true)) {
                challenges = offered;
                nc = 0;
                continue;
            }
        }
        result.status = head.code >= 200 && head.code < 300 ? HttpStatus::Ok : HttpStatus::Status;
        result.contentType = head.mediaType;
        result.charset = head.charset;
        result.body = reader.body();
        result.bodyIsText = HttpMessage::isTextType(head.mediaType);
        if (result.bodyIsText)
            result.text = HttpMessage::decodeText(result.body, head.charset);
        return result;
    }
}

int Exchange::open(const QUrl &url)
{
    m_sock = std::make_unique<QSslSocket>();
    if (isTls(url))
        m_sock->setSslConfiguration(tlsConfiguration(m_options));
    m_sock->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (m_options.relay) {
        // The token comes first: it also says which relay takes the connection.
        if (const int status = relayToken(); status != HttpStatus::Ok)
            return status;
        m_sock->connectToHost(m_relay->host, m_relay->port);
    } else
        m_sock->connectToHost(url.host(), quint16(portOf(url)));
    const QDeadlineTimer deadline(m_options.connectTimeoutMs);
    while (m_sock->state() != QAbstractSocket::ConnectedState) {
        if (stopped())
            return HttpStatus::Stopped;
        if (deadline.hasExpired())
            return HttpStatus::TimedOut;
        if (!m_sock->waitForConnected(sliceOf(deadline)) && m_sock->state() == QAbstractSocket::UnconnectedState) {
            if (m_options.relay)
                m_relayFailure = RelayFailure::Handshake;
            return HttpStatus::Connect;
        }
    }
    if (m_options.relay) {
        if (const int status = relayHandshake(url); status != HttpStatus::Ok) {
            if (status != HttpStatus::Stopped && m_relayFailure == RelayFailure::None)
                m_relayFailure = RelayFailure::Handshake;
            return status;
        }
    }
    return isTls(url) ? encrypt(url) : HttpStatus::Ok;
}

int Exchange::relayToken()
{
    m_relay = *m_options.relay;
    int error = 0;
    // A relay token serves one connection: every connection asks for its own.
    m_token = m_relay->token ? m_relay->token(error, [this] { return stopped(); }) : QString();
    if (stopped())
        return HttpStatus::Stopped;
    if (m_token.isEmpty()) {
        m_relayError = error;
        m_relayFailure = RelayFailure::Token;
        return HttpStatus::Stopped;
    }
    if (m_relay->route)
        m_relay->route(*m_relay);
    return HttpStatus::Ok;
}

int Exchange::relayHandshake(const QUrl &url)
{
    const HttpRelay &relay = *m_relay;
    const QByteArray target = url.host(QUrl::FullyEncoded).toUtf8() + ' ' + QByteArray::number(portOf(url));
    const auto block = Protocol::relayConnectBlock(m_token, relay.deviceId, relay.clientId, target);
    if (!block)
        return HttpStatus::Refused;
    for (int waits = 0;;) {
        QByteArray answer, more;
        int status = send(*block);
        if (status == HttpStatus::Ok)
            status = readRaw(answer, 1);
        if (status != HttpStatus::Ok)
            return status;
        if (answer == "#") {
            m_relayFailure = RelayFailure::Refused; // the relay refuses without a reason
            return HttpStatus::Connect;
        }
        if ((status = readRaw(more, 1)) != HttpStatus::Ok)
            return status;
        answer += more;
        if (answer == "OK")
            return HttpStatus::Ok;
        if (answer == "WA") {
            // "WA" and two more characters: the target is not there yet; ask again.
            if ((status = readRaw(more, 2)) != HttpStatus::Ok)
                return status;
            if (++waits > m_options.maxRelayWaits)
                return HttpStatus::Connect;
            QThread::msleep(kRelayPauseMs);
            continue;
        }
        if (answer == "EC" && readRaw(more, 3) == HttpStatus::Ok) {
            bool ok = false;
            const int code = more.toInt(&ok);
            if (ok)
                m_relayError = code;
        }
        return HttpStatus::Connect;
    }
}

// Exactly n bytes in the clear (the relay's answer; nothing after it is taken).
int Exchange::readRaw(QByteArray &out, qsizetype n)
{
    out.clear();
    QDeadlineTimer silence(m_options.readTimeoutMs);
    while (out.size() < n) {
        if (m_sock->bytesAvailable() > 0) {
            out += m_sock->read(n - out.size());
            silence.setRemainingTime(m_options.readTimeoutMs);
            continue;
        }
        if (m_sock->state() != QAbstractSocket::ConnectedState)
            return HttpStatus::Connect;
        if (stopped())
            return HttpStatus::Stopped;
        if (silence.hasExpired())
            return HttpStatus::TimedOut;
        m_sock->waitForReadyRead(sliceOf(silence));
    }
    return HttpStatus::Ok;
}

int Exchange::encrypt(const QUrl &url)
{
    m_sock->setPeerVerifyName(url.host());
    m_sock->startClientEncryption();
    const QDeadlineTimer deadline(m_options.connectTimeoutMs);
    while (!m_sock->isEncrypted()) {
        if (stopped())
            return HttpStatus::Stopped;
        if (deadline.hasExpired())
            return HttpStatus::TimedOut;
        if (!m_sock->waitForEncrypted(sliceOf(deadline))) {
            if (!m_sock->sslHandshakeErrors().isEmpty())
                return HttpStatus::Certificate;
            if (m_sock->state() != QAbstractSocket::ConnectedState ||
                m_sock->error() == QAbstractSocket::SslHandshakeFailedError)
                return HttpStatus::Connect;
        }
    }
    if (m_options.trust == HttpTrust::Device) {
        const QSslCertificate cert = m_sock->peerCertificate();
        if (cert.isNull() ||
            !checkDeviceCertificate(cert.digest(QCryptographicHash::Sha256), issuerLine(cert), m_options.device).accept)
            return HttpStatus::Certificate;
    }
    return HttpStatus::Ok;
}

int Exchange::send(const QByteArray &bytes)
{
    if (m_sock->write(bytes) != bytes.size())
        return HttpStatus::Connect;
    m_sock->flush(); // mostly all goes at once, without a wait
    QDeadlineTimer silence(m_options.readTimeoutMs);
    while (m_sock->bytesToWrite() > 0 || m_sock->encryptedBytesToWrite() > 0) {
        if (stopped())
            return HttpStatus::Stopped;
        if (m_sock->state() != QAbstractSocket::ConnectedState)
            return m_sock->bytesAvailable() > 0 ? HttpStatus::Ok : HttpStatus::Connect; // it may have answered
        if (silence.hasExpired())
            return HttpStatus::TimedOut;
        if (m_sock->waitForBytesWritten(sliceOf(silence)))
            silence.setRemainingTime(m_options.readTimeoutMs);
    }
    return HttpStatus::Ok;
}

// A stream's body goes to its reader as it arrives; false: the reader wants no more.
bool Exchange::handOver(AnswerReader &reader, bool moreWaiting)
{
    if (!m_options.onStreamBytes || reader.state() == AnswerReader::State::Head ||
        reader.state() == AnswerReader::State::Failed)
        return true;
    const HttpMessage::Head &head = reader.head();
    if (head.code < 200 || head.code >= 300)
        return true;
    if (!m_streamStarted) {
        m_streamStarted = true;
        QByteArray contentType;
        for (const auto &[name, value] : head.fields)
            if (name == "content-type") {
                contentType = value;
                break;
            }
        const qint64 length = head.chunked ? -1 : head.contentLength;
        if (m_options.onStreamHead && !m_options.onStreamHead(contentType, length))
            return false;
    }
    const QByteArray bytes = reader.takeBody();
    const bool complete = reader.state() == AnswerReader::State::Done;
    // Told also without bytes when nothing more waits (the reader may have held a picture back
    // for a newer one) and when the body ended.
    if (bytes.isEmpty() && moreWaiting && !complete)
        return true;
    return m_options.onStreamBytes(bytes, {moreWaiting, complete});
}

int Exchange::receive(AnswerReader &reader)
{
    QDeadlineTimer silence(m_options.readTimeoutMs);
    reader.setStreaming(bool(m_options.onStreamBytes));
    m_streamStarted = false;
    for (;;) {
        if (m_sock->bytesAvailable() > 0) {
            reader.feed(m_sock->read(qMin<qint64>(m_sock->bytesAvailable(), 256 * 1024)));
            if (!handOver(reader, m_sock->bytesAvailable() > 0))
                return HttpStatus::Ok;
            if (reader.finished())
                return HttpStatus::Ok;
            silence.setRemainingTime(m_options.readTimeoutMs);
            continue;
        }
        if (m_sock->state() != QAbstractSocket::ConnectedState) {
            reader.finish();
            handOver(reader, false);
            return HttpStatus::Ok;
        }
        if (stopped())
            return HttpStatus::Stopped;
        if (silence.hasExpired())
            return HttpStatus::TimedOut;
        m_sock->waitForReadyRead(sliceOf(silence));
    }
}

} // namespace

// ---- The call -----------------------------------------------------------------------------

struct HttpCall::State
{
    explicit State(HttpCall *call, HttpCallOptions s) : owner(call), options(std::move(s)) {}
    ~State()
    {
        // Gone from inside its own completion: the context is still running that completion.
        if (context && delivering)
            context.release()->deleteLater();
    }

    // Runs on the starting thread, in the context's event.
    static void deliver(const std::weak_ptr<State> &weak, const HttpResult &result)
    {
        const std::shared_ptr<State> state = weak.lock();
        if (!state || !state->owner || state->finished || state->link->stop.load())
            return;
        state->finished = true;
        state->delivering = true;
        HttpCall &call = *state->owner;
        // A copy runs: the handler may destroy the call, and with it onFinished.
        if (const auto handler = call.onFinished)
            handler(call, result);
        if (state->owner)
            state->delivering = false;
    }

    HttpCall *owner;
    HttpCallOptions options;
    std::shared_ptr<Link> link = std::make_shared<Link>();
    std::unique_ptr<QObject> context;
    bool started = false;
    bool finished = false;
    bool delivering = false;
};

HttpCall::HttpCall(HttpCallOptions options) : m_state(std::make_shared<State>(this, std::move(options))) {}

HttpCall::~HttpCall()
{
    cancel();
    {
        // After this the thread posts nothing, and the context may go (with a completion it
        // queued already).
        std::lock_guard lock(m_state->link->mutex);
        m_state->link->context = nullptr;
    }
    m_state->owner = nullptr;
}

void HttpCall::start()
{
    State &s = *m_state;
    if (s.started || s.finished)
        return;
    s.started = true;
    s.context = std::make_unique<QObject>();
    s.link->context = s.context.get();
    ThreadPool::instance().launch([options = s.options, link = s.link, weak = std::weak_ptr<State>(m_state)] {
        const HttpResult result = Exchange(options, link->stop).run();
        std::lock_guard lock(link->mutex);
        if (link->context && !link->stop.load())
            QMetaObject::invokeMethod(link->context, [weak, result] { State::deliver(weak, result); }, Qt::QueuedConnection);
    });
}

void HttpCall::cancel()
{
    m_state->link->stop = true;
    m_state->finished = true;
}

bool HttpCall::running() const
{
    return m_state->started && !m_state->finished;
}

const HttpCallOptions &HttpCall::options() const
{
    return m_state->options;
}

bool HttpCall::waitForAll(int ms)
{
    return ThreadPool::instance().waitForAll(ms);
}

int HttpCall::threadsAlive()
{
    return int(ThreadPool::instance().busy());
}
