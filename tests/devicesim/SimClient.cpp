#include "SimClient.h"

#include <QDeadlineTimer>
#include <QtEndian>

// Compares lower-cased, so the name matches in any case when followed by ": "; the first matching
// line's value is returned, and empty bytes when none matches.
QByteArray WireAnswer::header(const QByteArray &name) const
{
    for (const QByteArray &h : headers)
        if (h.toLower().startsWith(name.toLower() + ": "))
            return h.mid(name.size() + 2);
    return {};
}

QByteArray frameRequest(const RequestText &r)
{
    QStringList body;
    body << QStringLiteral("username=") + r.username << QStringLiteral("password=") + r.password
         << QStringLiteral("sk=") + r.sharedKey;
    body << (r.subVersion >= 1 ? QStringLiteral("version=%1-%2").arg(r.version).arg(r.subVersion)
                               : QStringLiteral("version=%1").arg(r.version));
    // An empty option list still ends the body with one empty line.
    if (r.options.isEmpty())
        body << QString();
    else
        body += r.options;
    // Content-Length counts each body line plus its CR LF in QString characters, not UTF-8 bytes;
    // "sk=house-key" counts 12 + 2 = 14. lengthDelta lets a test announce a wrong length.
    qint64 length = 0;
    for (const QString &l : body)
        length += l.size() + 2;
    QString text = QStringLiteral("POST ") + r.command + QStringLiteral("\r\n");
    text += QStringLiteral("Content-Length: %1\r\n").arg(length + r.lengthDelta);
    text += QStringLiteral("AppToken: ") + r.appToken + QStringLiteral("\r\n");
    text += QStringLiteral("User-Agent: Hovra/1.0\r\n\r\n");
    for (const QString &l : body)
        text += l + QStringLiteral("\r\n");
    return text.toUtf8();
}

RequestText deviceRequest(const QString &command, const QStringList &options, int version, int sub)
{
    RequestText r;
    r.command = command;
    r.options = options;
    r.version = version;
    r.subVersion = sub;
    return r;
}

QByteArray relayBlock(const QString &token, quint32 deviceId, quint64 clientId, const QString &target)
{
    // Layout: token bytes 0 to 15, device id little-endian at 16, token bytes 16 to 31 at 20,
    // client id little-endian at 36, then the target as upper-case hex from 44, followed by one
    // '0' character; the rest stays zero.
    QByteArray b(244, '\0');
    const QByteArray t = QByteArray::fromHex(token.toLatin1());
    b.replace(0, 16, t.left(16));
    qToLittleEndian<quint32>(deviceId, b.data() + 16);
    b.replace(20, 16, t.mid(16, 16));
    qToLittleEndian<quint64>(clientId, b.data() + 36);
    const QByteArray hex = target.toLatin1().toHex().toUpper();
    b.replace(44, hex.size(), hex);
    b[44 + hex.size()] = '0';
    return b;
}

SimClient::SimClient() : m_socket(std::make_unique<QSslSocket>())
{
    m_socket->setPeerVerifyMode(QSslSocket::VerifyNone);
}

bool SimClient::connectPlain(quint16 port)
{
    m_socket->connectToHost(QStringLiteral("127.0.0.1"), port);
    return m_socket->waitForConnected(10000);
}

bool SimClient::startTls()
{
    m_socket->startClientEncryption();
    return m_socket->waitForEncrypted(10000);
}

WireAnswer SimClient::openChannel(quint16 devicePort)
{
    if (!connectTls(devicePort))
        return {};
    write(frameRequest(deviceRequest(QStringLiteral("setPC"), {}, 2)));
    const WireAnswer a = readAnswer();
    // The answer is returned only once the readiness marker has followed it; bytes after the
    // marker stay in m_buf.
    if (readUntil(QStringLiteral("\u00a7ENDRESULT\u00a7NEXTCOMMAND").toUtf8()).isEmpty())
        return {};
    return a;
}

void SimClient::write(const QByteArray &bytes)
{
    m_socket->write(bytes);
    m_socket->flush();
    m_socket->waitForBytesWritten(10000);
}

bool SimClient::fill(int timeoutMs)
{
    // Waits only when the socket holds nothing unread; false on timeout or error ends the caller's
    // loop.
    if (m_socket->bytesAvailable() == 0 && !m_socket->waitForReadyRead(timeoutMs))
        return false;
    m_buf += m_socket->readAll();
    return true;
}

QByteArray SimClient::readUntil(const QByteArray &marker, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    qsizetype at;
    // The whole buffer is searched on each pass, so a marker split across two packets is still
    // found; only the part up to the marker is consumed.
    while ((at = m_buf.indexOf(marker)) < 0)
        if (deadline.hasExpired() || !fill(int(deadline.remainingTime())))
            return {};
    const QByteArray out = m_buf.left(at + marker.size());
    m_buf.remove(0, out.size());
    return out;
}

QByteArray SimClient::readBytes(qsizetype n, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_buf.size() < n)
        if (deadline.hasExpired() || !fill(int(deadline.remainingTime())))
            return {};
    const QByteArray out = m_buf.left(n);
    m_buf.remove(0, n);
    return out;
}

WireAnswer SimClient::readAnswer(int timeoutMs)
{
    WireAnswer a;
    const QByteArray head = readUntil("\r\n\r\n", timeoutMs);
    if (head.isEmpty())
        return a;
    // Drops the blank-line terminator, then splits on LF and trims each line so the CR goes too.
    QList<QByteArray> lines = head.left(head.size() - 4).split('\n');
    for (QByteArray &l : lines)
        l = l.trimmed();
    a.statusLine = lines.value(0);
    // The status digits are characters 9 to 11, as in "HTTP/1.1 200 OK"; text that is not a number
    // gives 0.
    a.status = a.statusLine.mid(9, 3).toInt();
    // The second line is taken as the server line, and the headers start after it.
    a.serverLine = lines.value(1);
    a.headers = lines.mid(2);
    const qint64 length = a.header("Content-Length").toLongLong();
    // A body is read only for lengths from 1 up to just under 16 MiB; otherwise it stays empty.
    if (length > 0 && length < 16 * 1024 * 1024)
        a.body = readBytes(length, timeoutMs);
    return a;
}

QByteArray SimClient::readToClose(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Stops when the peer closes, the deadline passes or a wait fails; the buffered bytes plus the
    // rest are returned and the buffer is emptied.
    while (m_socket->state() == QAbstractSocket::ConnectedState && !deadline.hasExpired())
        if (!m_socket->waitForReadyRead(int(deadline.remainingTime())))
            break;
    m_buf += m_socket->readAll();
    const QByteArray out = m_buf;
    m_buf.clear();
    return out;
}

bool SimClient::isOpen() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

QSslCertificate SimClient::peerCertificate() const
{
    return m_socket->peerCertificate();
}
