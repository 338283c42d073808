#include "SimDevice.h"

#include <QRandomGenerator>
#include <QSslSocket>
#include <QTimer>

namespace devicesim {

namespace {

// Codes not listed get the generic reason "Status".
QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 429: return "Too Many Requests";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

// Fills a fresh rule from space-separated items: key=value items set numbers and bare words set
// flags. For example, "status=503 times=2 close" gives status 503, remaining 2 and closeMidAnswer.
// A non-numeric value, an unknown item or a status outside 100..599 fails and names the item; rule
// then keeps whatever the earlier items set.
bool FaultRule::parse(const QString &text, FaultRule &rule, QString *error)
{
    rule = FaultRule{};
    for (const QString &item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString key = item.section(QLatin1Char('='), 0, 0), value = item.section(QLatin1Char('='), 1);
        bool ok = true;
        if (key == QLatin1String("status"))
            rule.status = value.toInt(&ok);
        else if (key == QLatin1String("delay"))
            rule.delayMs = value.toInt(&ok);
        else if (key == QLatin1String("times"))
            rule.remaining = value.toInt(&ok);
        else if (key == QLatin1String("banner") && value == QLatin1String("wrong"))
            rule.wrongBanner = true;
        else if (item == QLatin1String("close"))
            rule.closeMidAnswer = true;
        else if (item == QLatin1String("garbage"))
            rule.garbage = true;
        else if (item == QLatin1String("absurd-length"))
            rule.absurdLength = true;
        else
            ok = false;
        if (!ok || (key == QLatin1String("status") && (rule.status < 100 || rule.status > 599))) {
            if (error)
                *error = QStringLiteral("unknown fault item \"%1\"").arg(item);
            return false;
        }
    }
    return true;
}

// Lists only the parts that are set, in a fixed order, so the text can order items differently
// from what was parsed. The count is shown whenever remaining is zero or more.
QString FaultRule::describe() const
{
    QStringList parts;
    if (status)
        parts << QStringLiteral("status=%1").arg(status);
    if (wrongBanner)
        parts << QStringLiteral("banner=wrong");
    if (delayMs)
        parts << QStringLiteral("delay=%1").arg(delayMs);
    if (closeMidAnswer)
        parts << QStringLiteral("close");
    if (garbage)
        parts << QStringLiteral("garbage");
    if (absurdLength)
        parts << QStringLiteral("absurd-length");
    if (remaining >= 0)
        parts << QStringLiteral("times=%1").arg(remaining);
    return parts.join(QLatin1Char(' '));
}

// One client connection: a one-shot request, or a persistent channel after "setPC".
class DeviceConnection : public QObject
{
public:
    DeviceConnection(SimDevice &device, QSslSocket *socket, int id)
        : QObject(&device), m_device(device), m_socket(socket), m_id(id)
    {
        // The socket is reparented so it is destroyed with the connection.
        socket->setParent(this);
        m_peer = QStringLiteral("#%1 %2:%3").arg(id).arg(socket->peerAddress().toString()).arg(socket->peerPort());
        m_stall.setSingleShot(true);
        connect(&m_stall, &QTimer::timeout, this, [this] { process(true); });
        connect(socket, &QSslSocket::readyRead, this, [this] { onRead(); });
        connect(socket, &QSslSocket::disconnected, this, [this] { finish(); });
        // Bytes that arrived before the readyRead connection existed would raise no signal, so a
        // zero-delay call reads them.
        if (socket->bytesAvailable() > 0)
            QTimer::singleShot(0, this, [this] { onRead(); });
    }

    // A closing channel no longer counts as one and takes no more pushes.
    bool persistent() const { return m_persistent && !m_closing; }
    void queueStatus(const QString &records)
    {
        // Records from separate pushes are joined by one newline, so "A" then "B" gives "A\nB";
        // the queue empties on the next poll.
        if (!m_pending.isEmpty() && !m_pending.endsWith(QLatin1Char('\n')))
            m_pending += QLatin1Char('\n');
        m_pending += records;
    }
    void close()
    {
        // Safe to call repeatedly. If the socket is already unconnected after disconnectFromHost,
        // finish runs here directly.
        if (m_closing)
            return;
        m_closing = true;
        m_socket->disconnectFromHost();
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            finish();
    }

private:
    void onRead()
    {
        if (m_closing)
            return;
        m_buf += m_socket->readAll();
        // The buffer may grow to the body limit plus 64 KiB for the request line and headers;
        // anything beyond that without a complete request is a framing error.
        if (m_buf.size() > kMaxBodyBytes + 65536) {
            framingError(QStringLiteral("more than %1 bytes without a complete request").arg(m_buf.size()));
            return;
        }
        process(false);
    }

    // Handles buffered requests one after another, but stops while a delayed answer is pending.
    // stalled is true only when called from the stall timer; an incomplete request then becomes a
    // framing error instead of waiting again. Every other NeedMore restarts the timer for
    // m_stallMs.
    void process(bool stalled)
    {
        m_stall.stop();
        while (!m_closing && !m_busy && !m_buf.isEmpty()) {
            const FramingResult r = parseRequest(m_buf, m_persistent, stalled);
            if (r.kind == FramingResult::NeedMore) {
                if (stalled)
                    framingError(QStringLiteral("request stopped after %1 bytes inside its request line or headers").arg(m_buf.size()));
                else
                    m_stall.start(m_device.m_stallMs);
                return;
            }
            if (r.kind == FramingResult::Error) {
                framingError(r.error);
                return;
            }
            // The consumed bytes are removed before handling, so pipelined requests follow in
            // order.
            m_buf.remove(0, r.consumed);
            if (r.kind == FramingResult::Poll)
                poll();
            else
                request(r.request);
        }
    }

    // Answers 400 with the token "-" and no fault, without the channel markers, then discards the
    // buffer and closes.
    void framingError(const QString &error)
    {
        m_device.log(QStringLiteral("%1 FRAMING ERROR: %2 -> 400").arg(m_peer, error));
        Q_EMIT m_device.framingError(error);
        Answer a = Answer::text(QStringLiteral("protocol error: ") + error + QStringLiteral("\r\n"), 400);
        write(a, QStringLiteral("-"), {}, false);
        m_buf.clear();
        close();
    }

    void poll()
    {
        // Every poll is counted. Queued records go out as '#', the text, the end marker and the
        // next-command marker. With nothing queued, IdlePoll::Line answers NOCHANGE; any other
        // setting writes nothing.
        ++m_device.m_polls;
        if (!m_pending.isEmpty()) {
            const QString text = m_pending;
            m_pending.clear();
            m_device.log(QStringLiteral("%1 poll -> status %2").arg(m_peer, QString(text).replace(QLatin1Char('\n'), QLatin1String(" | "))));
            m_socket->write((QLatin1Char('#') + text + kEndMarker + kNextCommand).toUtf8());
            Q_EMIT m_device.statusSent(text);
        } else if (m_device.m_idlePoll == IdlePoll::Line) {
            m_socket->write("NOCHANGE\r\n");
        }
    }

    void request(const SimRequest &req)
    {
        DeviceModel &model = m_device.m_model;
        // The fault is taken before credentials are checked, so a rejected request still uses up
        // one of the fault's times. GETNEW gets a fresh random token; any other token is echoed
        // back unchanged.
        const std::optional<FaultRule> fault = m_device.takeFault(req.path);
        const QString token = req.appToken == QLatin1String("GETNEW") ? m_device.newAppToken() : req.appToken;
        Answer a;
        QStringList pushes;
        QString note;
        // Requests are counted by path before the credential check, so rejected requests count
        // too.
        ++m_device.m_requestCounts[req.path];
        // Rejected credentials win over a fault status of 300 or more, which wins over setPC and
        // the model.
        if (!model.credentialsMatch(req)) {
            a = Answer::text({}, 401);
            note = QStringLiteral(" (credentials rejected)");
        } else if (fault && fault->status >= 300) {
            a = Answer::text({}, fault->status);
        } else if (req.path == QLatin1String("setPC")) {
            if (m_device.m_refusePersistent) {
                a = Answer::text(QStringLiteral("Persistant refused\r\n"));
                note = QStringLiteral(" (persistent channel refused)");
            } else {
                a = Answer::text(QStringLiteral("Persistant OK %1\r\n").arg(model.firmware.installed));
                m_persistent = true;
                note = QStringLiteral(" (channel open)");
            }
        } else {
            a = model.handle(req, pushes);
        }
        // A 2xx fault status replaces the status only of a successful answer; a 1xx fault status
        // changes nothing.
        if (fault && fault->status >= 200 && fault->status < 300 && a.status < 300)
            a.status = fault->status;
        if (req.lengthInCharacters)
            note += QStringLiteral(" (length counted in characters)");
        if (fault)
            note += QStringLiteral(" [fault %1]").arg(fault->describe());
        m_device.log(QStringLiteral("%1 POST %2 v%3%4 user=%5 len=%6 -> %7%8%9")
                         .arg(m_peer, req.path)
                         .arg(req.version)
                         .arg(req.subVersion >= 1 ? QStringLiteral("-%1").arg(req.subVersion) : QString())
                         .arg(req.username)
                         .arg(req.contentLength)
                         .arg(a.status)
                         .arg(m_persistent ? QStringLiteral(" channel") : QString(), note));
        // Emitted for any setPC answered while the connection is persistent.
        if (req.path == QLatin1String("setPC") && m_persistent)
            Q_EMIT m_device.channelOpened();
        // Pushes go to every channel, this one included, before this answer is written; clients
        // receive them only on their next poll.
        if (!pushes.isEmpty())
            m_device.pushStatus(pushes.join(QLatin1Char('\n')));
        Q_EMIT m_device.requestAnswered(req.path, a.status);
        // m_busy holds back further buffered requests until the delayed answer is written. The
        // lambda copies the answer, token and rule, while m_persistent is read only when the timer
        // fires.
        if (fault && fault->delayMs > 0) {
            m_busy = true;
            const FaultRule f = *fault;
            QTimer::singleShot(f.delayMs, this, [this, a, token, f] {
                m_busy = false;
                write(a, token, f, m_persistent);
                process(false);
            });
            return;
        }
        // With no fault, a default rule writes a plain answer.
        write(a, token, fault.value_or(FaultRule{}), m_persistent);
        // An answer that finished a firmware update is the last before the restart.
        if (const int ms = model.firmware.takeRestart(); ms > 0)
            m_device.restart(ms);
    }

    // garbage replaces the whole answer with fixed bytes. Otherwise the banner comes from
    // wrongBanner or m_banner, and absurdLength declares a huge Content-Length. On a channel the
    // markers follow, even after garbage. closeMidAnswer sends only the first half, for example 40
    // of 81 bytes, then closes. A one-shot connection closes after its answer.
    void write(const Answer &a, const QString &token, const FaultRule &f, bool channel)
    {
        QByteArray out;
        if (f.garbage) {
            static const char junk[] = "\x16\x03\xff garbage \x00\x01\x02 not an answer \xfe\xfd\r\n";
            out = QByteArray(junk, sizeof junk - 1);
        } else {
            out = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reason(a.status) + "\r\n";
            out += f.wrongBanner ? QByteArray("Server: Apache/2.4.57") : (m_device.m_banner == 2 ? kBanner2 : kBanner1);
            out += "\r\nAppToken: " + token.toUtf8() + "\r\n";
            out += "Content-Type: " + a.contentType + "\r\n";
            out += "Content-Length: " + (f.absurdLength ? QByteArray("99999999999999") : QByteArray::number(a.body.size())) + "\r\n";
            if (m_device.m_model.simulationPlayback())
                out += "SimuStatus: Playback\r\n";
            out += "\r\n" + a.body;
        }
        if (channel)
            out += (kEndMarker + kNextCommand).toUtf8();
        if (f.closeMidAnswer) {
            m_socket->write(out.left(out.size() / 2));
            close();
            return;
        }
        m_socket->write(out);
        if (!channel)
            close();
    }

    // Runs on disconnect or from close; m_finished makes sure the log line and deleteLater happen
    // only once.
    void finish()
    {
        m_stall.stop();
        m_closing = true;
        if (!m_finished) {
            m_finished = true;
            m_device.log(QStringLiteral("%1 closed%2").arg(m_peer, m_persistent ? QStringLiteral(" (channel)") : QString()));
            deleteLater();
        }
    }

    SimDevice &m_device;
    QSslSocket *m_socket; // child of this object
    int m_id;
    QString m_peer;
    QByteArray m_buf;
    // Status records waiting for this channel's next poll, separated by newlines.
    QString m_pending;
    QTimer m_stall;
    bool m_persistent = false;
    bool m_busy = false;
    bool m_closing = false;
    bool m_finished = false;
};

SimDevice::SimDevice(DeviceModel &model, const SimCerts &certs, LogFn log, QObject *parent)
    : QObject(parent), m_model(model), m_certs(certs), m_log(std::move(log))
{
    // Starts with the pair of the current m_certMode. TLS and certificate errors are only logged.
    m_server.setSslConfiguration(SimCerts::serverConfiguration(m_certs.pair(m_certMode)));
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, &SimDevice::accept);
    connect(&m_server, &QSslServer::errorOccurred, this, [this](QSslSocket *s, QAbstractSocket::SocketError) {
        this->log(QStringLiteral("TLS error with %1: %2").arg(s->peerAddress().toString(), s->errorString()));
    });
    connect(&m_server, &QSslServer::sslErrors, this, [this](QSslSocket *, const QList<QSslError> &errors) {
        for (const QSslError &e : errors)
            this->log(QStringLiteral("TLS: %1").arg(e.errorString()));
    });
}

SimDevice::~SimDevice() = default;

bool SimDevice::listen(quint16 port, QString *error)
{
    if (!m_server.listen(QHostAddress::LocalHost, port)) {
        if (error)
            *error = QStringLiteral("device port %1: %2").arg(port).arg(m_server.errorString());
        return false;
    }
    return true;
}

quint16 SimDevice::port() const
{
    // While the server is closed for a restart, this reports the port it will listen on again.
    return m_server.isListening() ? m_server.serverPort() : m_port;
}

// Ignored while a restart is pending. It remembers the port, closes every connection and the
// server, and listens again on the same port after ms. If listening fails, that is only logged and
// the device stays off.
void SimDevice::restart(int ms)
{
    if (m_restarting)
        return;
    m_port = m_server.serverPort();
    m_restarting = true;
    log(QStringLiteral("restarting: no connections for %1 ms").arg(ms));
    dropConnections();
    m_server.close();
    QTimer::singleShot(ms, this, [this] {
        m_restarting = false;
        QString error;
        if (!m_server.listen(QHostAddress::LocalHost, m_port))
            log(QStringLiteral("could not listen again after the restart: %1").arg(m_server.errorString()));
        else
            log(QStringLiteral("back after the restart"));
    });
}

void SimDevice::setCertMode(CertMode mode)
{
    m_certMode = mode;
    // Only new connections get the new pair; open ones are closed.
    m_server.setSslConfiguration(SimCerts::serverConfiguration(m_certs.pair(mode)));
    // A device with another certificate is another device: its open connections end.
    dropConnections();
    log(QStringLiteral("certificate now %1, sha256 %2").arg(certModeName(mode), fingerprint()));
}

QString SimDevice::fingerprint() const
{
    return fingerprintHex(m_certs.pair(m_certMode).cert);
}

void SimDevice::setFault(const QString &path, const FaultRule &rule)
{
    m_faults.insert(path, rule);
}

// A rule for the exact path is taken before the "*" rule. A positive remaining counts down, and
// the rule is removed when it reaches zero. A zero or negative remaining keeps the rule for every
// request, so "times=0" never expires. The returned copy carries the count from before this use.
std::optional<FaultRule> SimDevice::takeFault(const QString &path)
{
    for (const QString &key : {path, QStringLiteral("*")}) {
        auto it = m_faults.find(key);
        if (it == m_faults.end())
            continue;
        FaultRule rule = *it;
        if (it->remaining > 0 && --it->remaining == 0)
            m_faults.erase(it);
        return rule;
    }
    return std::nullopt;
}

QString SimDevice::newAppToken()
{
    // 16 random bytes give 32 lower-case hexadecimal characters.
    QByteArray bytes(16, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(bytes.toHex());
}

void SimDevice::pushStatus(const QString &text)
{
    QString records = text;
    // With m_statusCrLf, each non-empty line is given a trailing CR before the newline join, so
    // "a\nb" becomes "a\r\nb\r". Only persistent channels queue the records.
    if (m_statusCrLf) {
        QStringList lines = text.split(QLatin1Char('\n'));
        for (QString &line : lines)
            if (!line.isEmpty() && !line.endsWith(QLatin1Char('\r')))
                line += QLatin1Char('\r');
        records = lines.join(QLatin1Char('\n'));
    }
    for (DeviceConnection *c : findChildren<DeviceConnection *>(Qt::FindDirectChildrenOnly))
        if (c->persistent())
            c->queueStatus(records);
}

int SimDevice::channelCount() const
{
    int n = 0;
    for (DeviceConnection *c : findChildren<DeviceConnection *>(Qt::FindDirectChildrenOnly))
        n += c->persistent() ? 1 : 0;
    return n;
}

void SimDevice::dropConnections()
{
    // Each connection closes and deletes itself later; it stops counting as a channel as soon as
    // it starts closing.
    for (DeviceConnection *c : findChildren<DeviceConnection *>(Qt::FindDirectChildrenOnly))
        c->close();
}

void SimDevice::accept()
{
    while (m_server.hasPendingConnections()) {
        auto *socket = qobject_cast<QSslSocket *>(m_server.nextPendingConnection());
        // Connections that are not QSslSocket are skipped. Ids increase with each accepted
        // connection and appear in the log's peer name.
        if (!socket)
            continue;
        auto *c = new DeviceConnection(*this, socket, m_nextConnection++); // owned by this (QObject parent)
        Q_UNUSED(c);
    }
}

void SimDevice::log(const QString &line) const
{
    if (m_log)
        m_log(QStringLiteral("device ") + line);
}

} // namespace devicesim
