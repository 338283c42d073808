#include "SimCloud.h"

#include "DeviceModel.h"
#include "SimCerts.h"
#include "SimDevice.h"
#include "SimRelay.h"

#include <QFile>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>
#include <QUrlQuery>

namespace devicesim {

SimCloud::SimCloud(DeviceModel &model, SimDevice &device, SimRelay *relay, quint32 relayDeviceId, const SimCerts &certs,
                   std::function<void(const QString &)> log, QObject *parent)
    : QObject(parent), m_model(model), m_device(device), m_relay(relay), m_relayDeviceId(relayDeviceId), m_log(std::move(log))
{
    // The server presents the cloud pair, so clients need the test cloud authority to trust it.
    m_server.setSslConfiguration(SimCerts::serverConfiguration(certs.cloud()));
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, &SimCloud::accept);
    connect(&m_server, &QSslServer::errorOccurred, this, [this](QSslSocket *s, QAbstractSocket::SocketError) {
        this->log(QStringLiteral("TLS error: %1").arg(s->errorString()));
    });
}

bool SimCloud::listen(quint16 port, QString *error)
{
    if (!m_server.listen(QHostAddress::LocalHost, port)) {
        if (error)
            *error = QStringLiteral("cloud port %1: %2").arg(port).arg(m_server.errorString());
        return false;
    }
    return true;
}

QString SimCloud::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(port());
}

void SimCloud::accept()
{
    while (m_server.hasPendingConnections()) {
        QTcpSocket *s = m_server.nextPendingConnection();
        // Each connection gets its own buffer, shared into the readyRead handler so the buffer
        // lives as long as that handler does.
        auto buffer = std::make_shared<QByteArray>();
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] {
            *buffer += s->readAll();
            // The whole buffer is parsed again on every read; NeedMore keeps the bytes for the
            // next read.
            const HttpParse p = parseHttpRequest(*buffer);
            if (p.kind == HttpParse::NeedMore)
                return;
            if (p.kind == HttpParse::Done && m_tokenHang &&
                (p.request.path == QLatin1String("/iphone/getTunlClientToken.php") ||
                 p.request.path == QLatin1String("/iphone/getAppCert.php"))) {
                // A cloud that takes the call and never answers it: the connection stays open.
                log(QStringLiteral("%1 %2 -> no answer").arg(p.request.method, p.request.path));
                // Hung calls are not recorded in m_requests and emit no requestAnswered.
                buffer->clear();
                return;
            }
            if (p.kind == HttpParse::Done)
                m_requests << p.request;
            // The slow request is recorded before the delay, so it shows in requests() even when
            // its caller leaves first.
            if (p.kind == HttpParse::Done && m_notice == QLatin1String("slow") && p.request.path == QLatin1String("/iphone/windowscheck.php")) {
                // A notice that takes its time: answered two seconds later, if still wanted.
                buffer->clear();
                // The QPointer becomes null if the socket is deleted after a disconnect, so the
                // late answer is skipped rather than written to a freed socket.
                QPointer<QTcpSocket> sock(s);
                QTimer::singleShot(2000, this, [this, sock, req = p.request] {
                    log(QStringLiteral("%1 %2 -> answered late%3").arg(req.method, req.path, sock ? QString() : QStringLiteral(" (caller gone)")));
                    if (sock)
                        answer(sock, route(req));
                });
                return;
            }
            Reply reply;
            // A parse error gets a bare 400 and is not routed, recorded or signalled.
            if (p.kind == HttpParse::Error) {
                reply.status = 400;
                log(QStringLiteral("bad request: %1 -> 400").arg(p.error));
            } else {
                reply = route(p.request);
                log(QStringLiteral("%1 %2 -> %3 (%4 bytes)").arg(p.request.method, p.request.path).arg(reply.status).arg(reply.body.size()));
                if (!p.request.body.isEmpty()) {
                    // What the client sent, field by field, as the cloud read it.
                    QStringList fields;
                    for (const auto &[name, value] : formFields(p.request.body))
                        if (name != QLatin1String("password"))
                            fields << name + QStringLiteral("=[") + value + QLatin1Char(']');
                    log(QStringLiteral("form %1: %2").arg(p.request.path, fields.join(QLatin1Char(' '))));
                }
                Q_EMIT requestAnswered(p.request.path, reply.status);
            }
            // The buffer is emptied before answering; the connection then closes after this single
            // answer.
            buffer->clear();
            answer(s, reply);
        });
    }
}

void SimCloud::answer(QTcpSocket *s, const Reply &reply)
{
    s->write(httpAnswer(reply.status, reply.contentType, reply.body));
    // One request per connection: disconnectFromHost lets the written bytes go out before the
    // socket closes.
    s->disconnectFromHost();
}

QStringList SimCloud::noticeVariants()
{
    return {QStringLiteral("standard"), QStringLiteral("commas"), QStringLiteral("nobutton"), QStringLiteral("open"),
            QStringLiteral("short"), QStringLiteral("error"), QStringLiteral("slow")};
}

bool SimCloud::setNotice(const QString &variant)
{
    // Empty turns the notice off. An unknown name keeps the current variant and returns false.
    if (!variant.isEmpty() && !noticeVariants().contains(variant))
        return false;
    m_notice = variant;
    return true;
}

// The notice body of the current variant: the fixture house's notice ("standard", and "slow"
// two seconds late), or one of the awkward ones below ("error": status 500).
SimCloud::Reply SimCloud::notice() const
{
    Reply r;
    r.contentType = "application/json";
    const QString v = m_notice;
    if (v == QLatin1String("standard") || v == QLatin1String("slow")) {
        QFile f(m_model.fixturesDir() + QStringLiteral("/cloud/notice.json"));
        if (f.open(QIODevice::ReadOnly))
            r.body = f.readAll();
    } else if (v == QLatin1String("commas"))
        r.body = R"({"title":"News, \"fresh\"","message":"Heating, lights, blinds: all \"new\"\nSee you"})";
    else if (v == QLatin1String("nobutton"))
        r.body = R"({"title":"News","message":"Update ready"})";
    else if (v == QLatin1String("open"))
        r.body = R"({"title":"News","message":"Update ready","buttontitle":"Open","buttonlink":"open /bin/sh"})";
    else if (v == QLatin1String("short"))
        r.body = R"({"a":"b"})";
    else if (v == QLatin1String("error"))
        r = Reply{500, "application/json", R"({"title":"News","message":"Update ready"})"};
    // An empty variant, or a notice fixture that cannot be read, gives status 200 with an empty
    // JSON body.
    return r;
}

SimCloud::Reply SimCloud::route(const HttpRequest &req)
{
    Reply r;
    // Reads the body as a URL-encoded form. '+' is turned into a space before the query decodes
    // percent escapes, so "a+b%2B" reads as "a b+".
    const QUrlQuery form(QString::fromUtf8(req.body).replace(QLatin1Char('+'), QLatin1Char(' ')));
    // Both fields must match; a missing field decodes to an empty string.
    const bool accountOk = form.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded) == m_model.username
                        && form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded) == m_model.password;
    auto fixture = [&](const QString &rel, bool &ok) {
        QFile f(m_model.fixturesDir() + QLatin1Char('/') + rel);
        ok = f.open(QIODevice::ReadOnly);
        return ok ? f.readAll() : QByteArray();
    };
    bool ok = false;
    // The token error code is checked first, then the account, then whether a relay exists. A
    // success line holds the token base from issueTokenBase, a lifetime of 3600, the relay device
    // id, the loopback address and the relay port, separated by spaces.
    if (req.path == QLatin1String("/iphone/getTunlClientToken.php")) {
        if (m_tokenError)
            r.body = "- " + QByteArray::number(m_tokenError);
        else if (!accountOk)
            r.body = "- 106";
        else if (!m_relay)
            r.body = "- 101";
        else
            r.body = QStringLiteral("%1 %2 %3 127.0.0.1 %4")
                         .arg(m_relay->issueTokenBase(m_relayDeviceId))
                         .arg(3600)
                         .arg(m_relayDeviceId)
                         .arg(m_relay->port())
                         .toUtf8();
    } else if (req.path == QLatin1String("/iphone/getAppCert.php")) {
        // The fingerprint is that of the device's current certificate mode, so it changes with
        // setCertMode.
        r.body = accountOk ? "OK " + m_device.fingerprint().toUtf8() : QByteArray("- 106");
    } else if (req.path == QLatin1String("/iphone/windowscheck.php")) {
        r = notice();
    } else if (req.path == QLatin1String("/iphone/fwavailable.php")) {
        // A set fault answers with that status and an empty body instead of the version lines.
        if (m_availabilityFault)
            r = Reply{m_availabilityFault, "text/plain", {}};
        else
            r.body = QStringLiteral("FWVersion=%1\nSN=%2\n")
                         .arg(m_model.firmware.available)
                         .arg(form.queryItemValue(QStringLiteral("SN"), QUrl::FullyDecoded))
                         .toUtf8();
    } else if (req.path == QLatin1String("/iphone/getsnapshot.php")) {
        r.contentType = "image/png";
        r.body = fixture(QStringLiteral("images/snapshot.png"), ok);
        // The answer needs both the fixture picture and a non-empty snapac form field; otherwise
        // it is a 404 with no body.
        if (!ok || form.queryItemValue(QStringLiteral("snapac")).isEmpty())
            r = Reply{404, "text/plain", {}};
    } else {
        // Any other path gets a 404 with the default text type and an empty body.
        r.status = 404;
    }
    return r;
}

QList<std::pair<QString, QString>> SimCloud::formFields(const QByteArray &body)
{
    QList<std::pair<QString, QString>> out;
    // Empty items are kept, so a trailing '&' adds an empty name and value. An item without '=' is
    // a name with an empty value, and only the first '=' splits, so "a=b=c" gives a and "b=c".
    for (const QByteArray &item : body.split('&')) {
        const qsizetype eq = item.indexOf('=');
        QByteArray name = eq < 0 ? item : item.left(eq), value = eq < 0 ? QByteArray() : item.mid(eq + 1);
        name.replace('+', ' ');
        value.replace('+', ' ');
        out.append({QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                    QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return out;
}

void SimCloud::log(const QString &line) const
{
    if (m_log)
        m_log(QStringLiteral("cloud ") + line);
}

} // namespace devicesim
