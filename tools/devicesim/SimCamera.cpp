#include "SimCamera.h"

#include "SimCerts.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QTime>
#include <QTimer>
#include <QUrlQuery>

#include <cmath>
#include <limits>

namespace devicesim {

namespace {

const QByteArray kRealm = "Stand-in camera";
const QByteArray kBoundary = "simframe";
constexpr QSize kDefaultSize(320, 240);
constexpr QSize kLargestSize(1920, 1080);
constexpr int kDefaultFps = 10;
constexpr int kNoncesKept = 64;
// Beyond this many unsent bytes a stream skips pictures: a reader that stopped reading
// costs memory no longer.
constexpr qint64 kMaxStreamBacklog = 4 * 1024 * 1024;

QSize sizeOf(const QString &text)
{
    // "640x480" gives 640 by 480, and "4000x3000" is cut to 1920 by 1080; malformed or
    // non-positive text gives 320 by 240.
    const QStringList wh = text.split(QLatin1Char('x'));
    bool okW = false, okH = false;
    const int w = wh.value(0).toInt(&okW), h = wh.value(1).toInt(&okH);
    if (wh.size() != 2 || !okW || !okH || w <= 0 || h <= 0)
        return kDefaultSize;
    return QSize(w, h).boundedTo(kLargestSize);
}

int numberOf(const QUrlQuery &query, const QString &key, int fallback, int low, int high)
{
    bool ok = false;
    const int n = query.queryItemValue(key).toInt(&ok);
    // A missing or non-numeric value takes the fallback, and a number is clamped, so fps=50
    // becomes 30.
    return ok ? qBound(low, n, high) : fallback;
}

QByteArray md5Hex(const QByteArray &text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

// The name="value" and name=value pairs of an Authorization header after its scheme.
QHash<QByteArray, QByteArray> authParameters(const QByteArray &text)
{
    QHash<QByteArray, QByteArray> out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && (text[i] == ' ' || text[i] == ',' || text[i] == '\t'))
            ++i;
        const qsizetype eq = text.indexOf('=', i);
        if (eq < 0)
            break;
        // Keys are lowercased; a repeated key keeps the later value.
        const QByteArray key = text.mid(i, eq - i).trimmed().toLower();
        QByteArray value;
        i = eq + 1;
        if (i < n && text[i] == '"') {
            for (++i; i < n && text[i] != '"'; ++i) {
                // Inside quotes, a backslash takes the next character literally.
                if (text[i] == '\\' && i + 1 < n)
                    ++i;
                value += text[i];
            }
            ++i;
        } else {
            qsizetype comma = text.indexOf(',', i);
            if (comma < 0)
                comma = n;
            value = text.mid(i, comma - i).trimmed();
            i = comma;
        }
        // For `username="u", nc=00000001` this holds username u and nc 00000001.
        out.insert(key, value);
    }
    return out;
}

// Digits as seven segments of filled rectangles: the pictures need no fonts, so the stand-in
// paints them without a GUI application.
void paintDigits(QPainter &p, const QString &text, QPoint at, int height, const QColor &colour)
{
    static constexpr quint8 kSegments[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};
    // Height 40 gives digits 20 wide with strokes 5 thick, each advancing 30.
    const int w = qMax(3, height / 2), t = qMax(1, height / 8), half = height / 2;
    int x = at.x();
    const int y = at.y();
    for (const QChar c : text) {
        if (c == QLatin1Char(':')) {
            p.fillRect(x, y + height / 4, t, t, colour);
            p.fillRect(x, y + 3 * height / 4 - t, t, t, colour);
            x += 3 * t;
            continue;
        }
        const int d = c.digitValue();
        // Characters that are neither digits nor colons are skipped without advancing.
        if (d < 0)
            continue;
        const quint8 s = kSegments[d];
        const QRect segments[7] = {{x, y, w, t},           {x + w - t, y, t, half},    {x + w - t, y + half, t, height - half},
                                   {x, y + height - t, w, t}, {x, y + half, t, height - half}, {x, y, t, half},
                                   {x, y + half - t / 2, w, t}};
        // Bit i of the digit's table entry selects segments[i].
        for (int i = 0; i < 7; ++i)
            if (s & (1 << i))
                p.fillRect(segments[i], colour);
        x += w + 2 * t;
    }
}

} // namespace

QByteArray withCameraUrl(const QByteArray &configuration, const QString &url)
{
    if (url.isEmpty())
        return configuration;
    // Entries are compared in hex form, so both the placeholder and the new url are written as hex
    // after "url=".
    const QString placeholder = QStringLiteral("url=") + QString::fromLatin1(QByteArray(kCameraPlaceholderUrl).toHex());
    const QString replacement = QStringLiteral("url=") + QString::fromLatin1(url.toUtf8().toHex());
    const QLatin1String open("<extra>"), close("</extra>"), componentEnd("</component>");
    QString text = QString::fromUtf8(configuration);
    for (qsizetype at = text.indexOf(QLatin1String("<component>")); at >= 0;
         at = text.indexOf(QLatin1String("<component>"), at + 1)) {
        const qsizetype end = text.indexOf(componentEnd, at);
        if (end < 0)
            break;
        const QString component = text.mid(at, end - at);
        const qsizetype a = component.indexOf(open), b = component.indexOf(close);
        // A component is only changed when it has the camera type and an extra element.
        if (!component.contains(QLatin1String("<type>camera</type>")) || a < 0 || b < a)
            continue;
        QStringList entries = component.mid(a + open.size(), b - a - open.size()).split(QLatin1Char(','));
        for (QString &e : entries)
            if (e.trimmed().compare(placeholder, Qt::CaseInsensitive) == 0)
                e = replacement;
        // Only the extra element's contents are replaced, and the next search starts after this
        // component's start, which the length change does not move.
        text.replace(at + a + open.size(), b - a - open.size(), entries.join(QLatin1Char(',')));
    }
    return text.toUtf8();
}

SimCamera::SimCamera(const SimCerts &certs, std::function<void(const QString &)> log, QObject *parent)
    : QObject(parent), m_log(std::move(log))
{
    m_tls.setSslConfiguration(SimCerts::serverConfiguration(certs.cloud()));
    connect(&m_plain, &QTcpServer::pendingConnectionAvailable, this, [this] { accept(m_plain); });
    connect(&m_tls, &QTcpServer::pendingConnectionAvailable, this, [this] { accept(m_tls); });
    connect(&m_tls, &QSslServer::errorOccurred, this, [this](QSslSocket *s, QAbstractSocket::SocketError) {
        this->log(QStringLiteral("TLS error: %1").arg(s->errorString()));
    });
}

SimCamera::~SimCamera() = default;

bool SimCamera::listen(int port, int tlsPort, QString *error)
{
    const std::pair<QTcpServer *, int> servers[] = {{&m_plain, port}, {&m_tls, tlsPort}};
    for (const auto &[server, number] : servers) {
        // A negative port skips that server; the plain server is tried first, and its failure
        // stops before the TLS one.
        if (number < 0 || server->listen(QHostAddress::LocalHost, quint16(number)))
            continue;
        if (error)
            *error = QStringLiteral("camera %1port %2: %3").arg(server == &m_tls ? QStringLiteral("TLS ") : QString()).arg(number).arg(server->errorString());
        return false;
    }
    return true;
}

QString SimCamera::baseUrl() const
{
    return m_plain.isListening() ? QStringLiteral("http://127.0.0.1:%1").arg(port()) : QString();
}

QString SimCamera::tlsBaseUrl() const
{
    return m_tls.isListening() ? QStringLiteral("https://127.0.0.1:%1").arg(tlsPort()) : QString();
}

void SimCamera::setAccount(const QString &user, const QString &password)
{
    m_user = user;
    m_password = password;
}

int SimCamera::activeStreams() const
{
    int n = 0;
    // Pointers to deleted sockets read as null and are not counted.
    for (const QPointer<QTcpSocket> &s : m_streams)
        if (s && s->state() == QAbstractSocket::ConnectedState)
            ++n;
    return n;
}

void SimCamera::accept(QTcpServer &server)
{
    while (server.hasPendingConnections()) {
        QTcpSocket *s = server.nextPendingConnection(); // child of the server
        struct Incoming
        {
            QByteArray bytes;
            bool taken = false;
        };
        auto in = std::make_shared<Incoming>();
        // The socket deletes itself after disconnecting, which also ends its stream timer and
        // handlers.
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, this, [this, s, in] {
            // One request a connection; whatever follows it is not read.
            if (in->taken)
                return void(s->readAll());
            in->bytes += s->readAll();
            // The whole accumulated buffer is parsed again on each read until it holds a full
            // request.
            const HttpParse p = parseHttpRequest(in->bytes);
            if (p.kind == HttpParse::NeedMore)
                return;
            in->taken = true;
            in->bytes.clear();
            if (p.kind == HttpParse::Error) {
                log(QStringLiteral("bad request: %1 -> 400").arg(p.error));
                s->write(httpAnswer(400, "text/plain", p.error.toUtf8()));
                s->disconnectFromHost();
                return;
            }
            serve(s, p.request);
        });
    }
}

void SimCamera::serve(QTcpSocket *s, const HttpRequest &r)
{
    ++m_served;
    const auto answer = [&](int status, const QByteArray &type, const QByteArray &body, const QByteArray &headers = {}) {
        log(QStringLiteral("%1 %2 -> %3 (%4 bytes)").arg(r.method, r.target).arg(status).arg(body.size()));
        s->write(httpAnswer(status, type, body, headers));
        s->disconnectFromHost();
    };
    QString path = r.path;
    const bool basic = path.startsWith(QLatin1String("/basic/")), digest = path.startsWith(QLatin1String("/digest/"));
    if (basic || digest) {
        // "/basic/snap.jpg" and "/digest/snap.jpg" both become "/snap.jpg", keeping the leading
        // slash.
        path = path.mid(basic ? 6 : 7);
        // Without an account, protected paths answer 403 before any credentials are looked at.
        if (m_user.isEmpty())
            return answer(403, "text/plain", "no camera account was given (--camera-user, --camera-password)\n");
        QByteArray challenge;
        if (!authorised(r, digest, challenge))
            return answer(401, "text/plain", "authorisation needed\n", challenge);
    }
    const QUrlQuery query(r.query);
    if (path == QLatin1String("/snap.jpg")) {
        ++m_pictureRequests;
        // A picture of another format (png, bmp; ppm, which no camera sends), and framed
        // without a length: in chunks or up to the end of the connection.
        static const QHash<QString, std::pair<const char *, QByteArray>> formats{
            {QStringLiteral("png"), {"PNG", "image/png"}}, {QStringLiteral("bmp"), {"BMP", "image/bmp"}},
            {QStringLiteral("ppm"), {"PPM", "image/jpeg"}}};
        // An unknown or missing format falls back to JPEG.
        const auto format = formats.value(query.queryItemValue(QStringLiteral("format")), {"JPG", "image/jpeg"});
        const QString framing = query.queryItemValue(QStringLiteral("framing"));
        log(QStringLiteral("%1 %2 -> picture").arg(r.method, r.target));
        return answerStill(s, format.second, picture(sizeOf(query.queryItemValue(QStringLiteral("size"))), format.first),
                           framing == QLatin1String("chunked") ? Framing::Chunked
                           : framing == QLatin1String("end")   ? Framing::ToTheEnd
                                                               : Framing::Length);
    }
    if (path == QLatin1String("/redirect")) {
        m_requests << CameraRequest{r.method, r.target, r.body, QDateTime::currentDateTime()};
        // The "to" value is fully decoded, so "/redirect?to=%2Fsnap.jpg" sends "Location:
        // /snap.jpg".
        return answer(302, "text/plain", "moved\n", "Location: " + query.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded).toUtf8() + "\r\n");
    }
    if (path == QLatin1String("/error")) {
        // An error page as long as asked (at most 8 MiB).
        const int bytes = numberOf(query, QStringLiteral("bytes"), 100, 0, 8 * 1024 * 1024);
        return answer(404, "text/html", QByteArray(bytes, 'e'));
    }
    if (path == QLatin1String("/video.mjpg")) {
        ++m_pictureRequests;
        ++m_streamRequests;
        StreamOptions o;
        o.size = sizeOf(query.queryItemValue(QStringLiteral("size")));
        o.fps = numberOf(query, QStringLiteral("fps"), kDefaultFps, 1, 30);
        // drop=N cuts the (N+1)-th picture in half and closes; without drop, no picture is cut.
        o.withLength = query.queryItemValue(QStringLiteral("nolength")) != QLatin1String("1");
        o.dropAfter = numberOf(query, QStringLiteral("drop"), -1, 0, std::numeric_limits<int>::max());
        o.absurdLength = query.queryItemValue(QStringLiteral("absurd")) == QLatin1String("1");
        if (query.queryItemValue(QStringLiteral("format")) == QLatin1String("png"))
            o.format = "PNG";
        log(QStringLiteral("%1 %2 -> stream").arg(r.method, r.target));
        return startStream(s, o);
    }
    // Every other path, known or not, counts as a PTZ command and answers 200.
    QByteArray type = "text/plain";
    const QByteArray body = ptzAnswer(r, path, type);
    answer(200, type, body);
}

// Basic compares the account; Digest (MD5, qop "auth" only: the response counts the client's
// nonce and count) checks that the nonce is one handed out, that the address is the requested
// one and that the response is the account's.
bool SimCamera::authorised(const HttpRequest &r, bool digest, QByteArray &challenge)
{
    const QByteArray auth = r.header("Authorization");
    const qsizetype space = auth.indexOf(' ');
    // The scheme is the text before the first space, lowercased; a header without a space is all
    // scheme with empty credentials.
    const QByteArray scheme = auth.left(space).toLower(), credentials = space < 0 ? QByteArray() : auth.mid(space + 1);
    if (!digest) {
        challenge = "WWW-Authenticate: Basic realm=\"" + kRealm + "\"\r\n";
        // The credentials must decode from Base64 to exactly "user:password" in UTF-8.
        return scheme == "basic" && QByteArray::fromBase64(credentials.trimmed()) == (m_user + QLatin1Char(':') + m_password).toUtf8();
    }
    if (scheme == "digest") {
        const QHash<QByteArray, QByteArray> p = authParameters(credentials);
        const QByteArray user = m_user.toUtf8(), nonce = p.value("nonce"), uri = p.value("uri");
        // The uri must equal the request target byte for byte, query included, and a missing
        // algorithm counts as MD5.
        const bool wellFormed = p.value("username") == user && p.value("realm") == kRealm && m_nonces.contains(nonce)
                             && uri == r.target.toUtf8() && p.value("algorithm", "MD5").toUpper() == "MD5";
        if (wellFormed) {
            const QByteArray ha1 = md5Hex(user + ':' + kRealm + ':' + m_password.toUtf8());
            const QByteArray ha2 = md5Hex(r.method.toLatin1() + ':' + uri);
            // The expected value is MD5(HA1:nonce:nc:cnonce:auth:HA2), with nc and cnonce taken as
            // sent and the client's response lowercased.
            if (p.value("response").toLower() == md5Hex(ha1 + ':' + nonce + ':' + p.value("nc") + ':' + p.value("cnonce") + ":auth:" + ha2))
                return true;
        }
    }
    // Every failed digest attempt, including one with no header, issues a fresh nonce made of two
    // random 64-bit numbers in hex.
    const QByteArray nonce = QByteArray::number(QRandomGenerator::global()->generate64(), 16)
                           + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    m_nonces << nonce;
    // Only the latest 64 nonces are accepted; older ones fail the check above.
    if (m_nonces.size() > kNoncesKept)
        m_nonces.removeFirst();
    challenge = "WWW-Authenticate: Digest realm=\"" + kRealm + "\", qop=\"auth\", algorithm=MD5, nonce=\"" + nonce + "\"\r\n";
    return false;
}

void SimCamera::startStream(QTcpSocket *s, const StreamOptions &o)
{
    // The stream head carries no length; the pictures follow as boundary-separated parts until the
    // connection ends.
    s->write("HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=" + kBoundary
             + "\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n");
    m_streams.removeAll(nullptr);
    m_streams << s;
    auto *timer = new QTimer(s); // ends with its connection
    // fps 10 ticks every 100 ms and fps 30 every 33 ms.
    timer->setInterval(1000 / o.fps);
    auto sent = std::make_shared<int>(0);
    const auto next = [this, s, timer, o, sent] {
        if (s->state() != QAbstractSocket::ConnectedState)
            return timer->stop();
        // While the backlog is over the limit, a tick sends nothing and the frame number does not
        // advance.
        if (s->bytesToWrite() > kMaxStreamBacklog)
            return;
        const QByteArray jpeg = picture(o.size, o.format.constData());
        QByteArray part = "--" + kBoundary + "\r\nContent-Type: image/jpeg\r\n";
        // With absurd=1, only the first part carries the oversized length.
        if (o.absurdLength && *sent == 0)
            part += "Content-Length: 99999999999\r\n";
        else if (o.withLength)
            part += "Content-Length: " + QByteArray::number(jpeg.size()) + "\r\n";
        part += "\r\n";
        // The timer stops before the half picture is written and the connection closes.
        if (*sent == o.dropAfter) {
            log(QStringLiteral("stream cut in picture %1").arg(*sent + 1));
            timer->stop();
            s->write(part + jpeg.left(jpeg.size() / 2));
            s->disconnectFromHost();
            return;
        }
        s->write(part + jpeg + "\r\n");
        ++*sent;
    };
    connect(timer, &QTimer::timeout, s, next);
    timer->start();
    // The first picture goes out at once rather than after one interval.
    next();
}

QByteArray SimCamera::ptzAnswer(const HttpRequest &r, const QString &path, QByteArray &contentType)
{
    m_requests << CameraRequest{r.method, r.target, r.body, QDateTime::currentDateTime()};
    if (m_requests.size() > kMaxRequests)
        m_requests.removeFirst();
    takePosition(QUrlQuery(r.query));
    // Body values are applied after query values, so the body wins when both name a field.
    if (!r.body.isEmpty())
        takePosition(QUrlQuery(QString::fromUtf8(r.body)));
    // Only /ptz/info reports the position; other commands answer OK after the update.
    if (path != QLatin1String("/ptz/info"))
        return "OK";
    const QString pan = QString::number(m_position.pan), tilt = QString::number(m_position.tilt),
                  zoom = QString::number(m_position.zoom);
    const QString dialect = QUrlQuery(r.query).queryItemValue(QStringLiteral("dialect"));
    // dialect=2 writes scaled integers, so pan 12.5 gives 1250 and zoom 3 gives 30.
    if (dialect == QLatin1String("2"))
        return QStringLiteral("status.AbsPosition[0]=%1\nstatus.AbsPosition[1]=%2\nstatus.AbsPosition[2]=%3\n")
            .arg(qRound64(m_position.pan * 100))
            .arg(qRound64(m_position.tilt * 100))
            .arg(qRound64(m_position.zoom * 10))
            .toUtf8();
    // dialect=3 reports tilt as elevation and pan as azimuth.
    if (dialect == QLatin1String("3")) {
        contentType = "application/xml";
        return QStringLiteral("<PTZStatus><AbsoluteHigh>\n<elevation>%1</elevation>\n<azimuth>%2</azimuth>\n"
                              "<absoluteZoom>%3</absoluteZoom>\n</AbsoluteHigh></PTZStatus>")
            .arg(tilt, pan, zoom)
            .toUtf8();
    }
    return QStringLiteral("pan=%1\ntilt=%2\nzoom=%3\n").arg(pan, tilt, zoom).toUtf8();
}

void SimCamera::takePosition(const QUrlQuery &values)
{
    const std::pair<const char *, double *> fields[] = {{"pan", &m_position.pan}, {"tilt", &m_position.tilt}, {"zoom", &m_position.zoom}};
    for (const auto &[key, value] : fields) {
        bool ok = false;
        const double v = values.queryItemValue(QLatin1String(key)).toDouble(&ok);
        // Missing, unparsable, infinite or NaN values leave the field unchanged.
        if (ok && std::isfinite(v))
            *value = v;
    }
}

// A picture that differs from the one before: its number and the time in large digits on a
// colour that turns with the number, and a cross where the camera points.
void SimCamera::answerStill(QTcpSocket *s, const QByteArray &type, const QByteArray &body, Framing framing)
{
    if (framing == Framing::Length) {
        s->write(httpAnswer(200, type, body, "Cache-Control: no-cache\r\n"));
    } else if (framing == Framing::Chunked) {
        // Chunks of at most 1000 bytes.
        QByteArray out = "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        // A 2500-byte picture goes out as chunks of 3e8, 3e8 and 1f4 bytes, then the zero chunk.
        for (qsizetype at = 0; at < body.size(); at += 1000) {
            const QByteArray piece = body.mid(at, 1000);
            out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        }
        s->write(out + "0\r\n\r\n");
    } else {
        // Without any length, the body ends only when the connection closes.
        s->write("HTTP/1.0 200 OK\r\nContent-Type: " + type + "\r\nConnection: close\r\n\r\n" + body);
    }
    s->disconnectFromHost();
}

QByteArray SimCamera::picture(const QSize &size, const char *format)
{
    // Stills and streams share this counter, so every picture from this camera gets the next
    // number.
    ++m_frame;
    QImage image(size, QImage::Format_RGB32);
    // The hue steps 7 degrees per picture and wraps at 360.
    image.fill(QColor::fromHsv((m_frame * 7) % 360, 110, 90));
    {
        QPainter p(&image);
        const int digit = qMax(5, size.height() / 6), margin = qMax(2, size.height() / 20);
        paintDigits(p, QString::number(m_frame), {margin, margin}, digit, Qt::white);
        paintDigits(p, QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), {margin, 2 * margin + digit}, digit, QColor(255, 210, 80));
        // Pan and tilt are clamped to -100 to 100 and map to half the picture each way: width 320
        // and pan 50 put the cross at x 240, and positive tilt moves it up.
        const int x = size.width() / 2 + int(qBound(-100.0, m_position.pan, 100.0) * size.width() / 200);
        const int y = size.height() / 2 - int(qBound(-100.0, m_position.tilt, 100.0) * size.height() / 200);
        const int arm = qMax(2, size.height() / 12), t = qMax(1, size.height() / 120);
        p.fillRect(x - arm, y - t / 2, 2 * arm, t, Qt::white);
        p.fillRect(x - t / 2, y - arm, t, 2 * arm, Qt::white);
    }
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // A failed save is logged, and the buffer's contents are still returned.
    if (!image.save(&out, format, 75))
        log(QStringLiteral("cannot write a %1 picture (is the Qt image plug-in installed?)").arg(QLatin1String(format)));
    return out.data();
}

void SimCamera::log(const QString &line) const
{
    // Without a callback nothing is logged; otherwise each line is prefixed with "camera ".
    if (m_log)
        m_log(QStringLiteral("camera ") + line);
}

} // namespace devicesim
