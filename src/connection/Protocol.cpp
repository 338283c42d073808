/*
 * Builds the device's requests and reads its answers as plain strings and bytes. buildRequest()
 * writes the head and body lines and takes Content-Length from contentLength(), which counts those
 * same body lines, so the two must change together. ChannelFramer keeps a buffer and flags across
 * append(), next() and takeReady(): consumeBoundary() eats what may follow an end marker, and
 * next() cuts one result up to the marker.
 */
#include "Protocol.h"

#include "Helpers.h"

namespace Protocol {

namespace {
qint64 lineBytes(const QString &s)
{
    // The line's UTF-8 bytes and 2 for its CR LF: "sk=ab" counts 7.
    return s.toUtf8().size() + 2;
}
} // namespace

qint64 contentLength(const Credentials &c, int version, int subVersion, const std::optional<QStringList> &options)
{
    // Counted in bytes of UTF-8, as they go on the wire; for ASCII that is the character count.
    qint64 n = 0;
    if (options && !options->isEmpty()) {
        for (const QString &o : *options)
            n += lineBytes(o);
    } else {
        // Without options buildRequest sends one empty line, which is just its CR LF.
        n += 2;
    }
    QString version_ = QString::number(version);
    if (subVersion >= 1)
        version_ += QLatin1Char('-') + QString::number(subVersion);
    n += lineBytes(QStringLiteral("username=") + c.username);
    n += lineBytes(QStringLiteral("password=") + c.password);
    n += lineBytes(QStringLiteral("sk=") + c.sharedKey);
    n += lineBytes(QStringLiteral("version=") + version_);
    return n;
}

QByteArray buildRequest(const QString &command, const Credentials &c, int version, int subVersion,
                        const std::optional<QStringList> &options)
{
    const QString token = c.appToken.isEmpty() ? QStringLiteral("GETNEW") : c.appToken;
    QByteArray out;
    const auto line = [&out](const QString &s) {
        out += s.toUtf8();
        out += "\r\n";
    };
    line(QStringLiteral("POST ") + command);
    // Example: username=a, password=b, sk=c, version=5 and no options give 12 + 12 + 6 + 11 + 2 =
    // 43.
    line(QStringLiteral("Content-Length: ") + QString::number(contentLength(c, version, subVersion, options)));
    line(QStringLiteral("AppToken: ") + token);
    line(QStringLiteral("User-Agent: Hovra/1.0"));
    line(QString());
    line(QStringLiteral("username=") + c.username);
    line(QStringLiteral("password=") + c.password);
    line(QStringLiteral("sk=") + c.sharedKey);
    QString v = QStringLiteral("version=") + QString::number(version);
    if (subVersion >= 1)
        v += QLatin1Char('-') + QString::number(subVersion);
    line(v);
    if (options && !options->isEmpty()) {
        for (const QString &o : *options)
            line(o);
    } else {
        line(QString());
    }
    return out;
}

int statusCodeOfLine(const QString &line)
{
    QString l = line;
    const int http = l.indexOf(QLatin1String("HTTP"));
    // Only text before HTTP is dropped; a line without HTTP is read from its start.
    if (http > 0)
        l = l.mid(http);
    // The code sits at offsets 9 to 11, as in "HTTP/1.1 200 OK", so 12 characters is the least.
    if (l.size() < 12)
        return -1;
    bool ok = false;
    const int code = l.mid(9, 3).toInt(&ok);
    return ok ? code : -1;
}

bool isAcceptedBanner(const QString &line)
{
    return line == QLatin1String("Server: Hovra Server/1.0") || line == QLatin1String("Server: hovra/1.0");
}

void parseHeaderLine(const QString &line, AnswerHead &head)
{
    const QString lower = line.toLower();
    // Names are matched anywhere in the line, and values are taken at fixed offsets: 10 is the
    // length of "AppToken: ", 14 of "Content-Type: ", 16 of "Content-Length: ".
    if (lower.contains(QLatin1String("apptoken"))) {
        head.hasToken = true;
        head.appToken = line.mid(10).trimmed();
    } else if (lower.contains(QLatin1String("content-type"))) {
        head.contentType = line.mid(14).trimmed();
    } else if (lower.contains(QLatin1String("content-length"))) {
        bool ok = false;
        const qint64 n = line.mid(16).trimmed().toLongLong(&ok);
        head.contentLength = ok ? n : -1;
    }
}

QByteArray relayConnectBlock(const QString &token, quint32 relayDeviceId, quint64 clientId)
{
    return *relayConnectBlock(token, relayDeviceId, clientId, QByteArrayLiteral("127.0.0.1 2199"));
}

std::optional<QByteArray> relayConnectBlock(const QString &token, quint32 relayDeviceId, quint64 clientId,
                                            const QByteArray &target)
{
    if (target.size() > kMaxRelayTarget)
        return std::nullopt;
    QByteArray block(kRelayBlockSize, '\0');
    // Padded with '0' or cut to 64 characters: the first 32 give bytes 0-15, the last 32 bytes
    // 20-35.
    const QString t = token.leftJustified(64, QLatin1Char('0'), true);
    for (int i = 0; i < 16; ++i) {
        block[i] = char(hexPairToByte(t.at(2 * i), t.at(2 * i + 1)));
        block[20 + i] = char(hexPairToByte(t.at(32 + 2 * i), t.at(32 + 2 * i + 1)));
    }
    // Both numbers go least significant byte first: the device at 16-19, the client at 36-43.
    for (int i = 0; i < 4; ++i)
        block[16 + i] = char((relayDeviceId >> (8 * i)) & 0xFF);
    for (int i = 0; i < 8; ++i)
        block[36 + i] = char((clientId >> (8 * i)) & 0xFF);
    for (int i = 0; i < target.size(); ++i) {
        const QString hex = byteToHexPair(quint8(target[i]));
        block[44 + 2 * i] = hex.at(0).toLatin1();
        block[45 + 2 * i] = hex.at(1).toLatin1();
    }
    // A target of the full 100 bytes fills the block to its end, leaving no room for the "0".
    if (44 + 2 * target.size() < kRelayBlockSize)
        block[44 + 2 * target.size()] = '0';
    return block;
}

int persistentAcknowledge(const QString &line)
{
    if (!line.startsWith(QLatin1String("Persistant OK")))
        return -1;
    // 13 is the length of "Persistant OK"; a bare acknowledgement gives the default version.
    if (line.size() <= 13)
        return kDefaultFirmwareVersion;
    bool ok = false;
    const int v = line.mid(13).trimmed().toInt(&ok);
    return ok ? v : kDefaultFirmwareVersion;
}

ChannelAnswer parseChannelAnswer(const QByteArray &result)
{
    ChannelAnswer a;
    QByteArray text = result;
    const int http = text.indexOf("HTTP/1.");
    if (http >= 0) {
        // Seven bytes skip "HTTP/1."; with the two below, "HTTP/1.1 200 OK" leaves "200 OK".
        text = text.mid(http + 7);
        // the minor version and the following space
        text = text.mid(qMin<qsizetype>(2, text.size()));
    }
    const int space = text.indexOf(' ');
    // A space within the first 7 bytes means a leading code; no space at all leaves ok false, so
    // the answer is malformed. A later space means no code.
    if (space < 7) {
        bool ok = false;
        const int code = space < 0 ? 0 : text.left(space).toInt(&ok);
        if (!ok) {
            a.malformed = true;
            return a;
        }
        a.hasCode = true;
        a.code = code;
    }
    // The head ends at the first empty line; without one, all is head and the body stays empty.
    const int blank = text.indexOf("\r\n\r\n");
    const QByteArray head = blank < 0 ? text : text.left(blank);
    a.simuPlayback = head.contains("SimuStatus: Playback");
    a.body = blank < 0 ? QString() : QString::fromUtf8(text.mid(blank + 4));
    return a;
}

const QByteArray &ChannelFramer::endMarker()
{
    static const QByteArray marker = QStringLiteral("§ENDRESULT§").toUtf8();
    return marker;
}

void ChannelFramer::append(const QByteArray &bytes)
{
    if (m_overflow)
        return;
    m_buffer += bytes;
    // The buffer may pass kMaxBuffered while it holds a marker, since next() will remove that
    // result; past the bound without one it is dropped.
    if (m_buffer.size() > kMaxBuffered && m_buffer.indexOf(endMarker()) < 0) {
        m_overflow = true;
        m_buffer.clear();
    }
}

// Handles what may follow a marker (or start the channel): one "§", "NEXTCOMMAND", and the
// line that answers a poll without news.
void ChannelFramer::consumeBoundary()
{
    static const QByteArray section = QStringLiteral("§").toUtf8();
    static const QByteArray next("NEXTCOMMAND");
    if (!m_atBoundary)
        return;
    for (;;) {
        if (m_buffer.isEmpty())
            return;
        if (m_dropSection) {
            // A buffer that holds only the first byte of the two-byte UTF-8 "§" waits for the
            // second.
            if (section.startsWith(m_buffer.left(section.size())) && m_buffer.size() < section.size())
                return; // wait for the rest of the character
            if (m_buffer.startsWith(section))
                m_buffer.remove(0, section.size());
            m_dropSection = false;
            continue;
        }
        // A proper prefix of NEXTCOMMAND waits, since the rest may come in the next piece.
        if (m_buffer.size() < next.size() && next.startsWith(m_buffer))
            return; // maybe "NEXTCOMMAND" in pieces
        if (m_buffer.startsWith(next)) {
            m_buffer.remove(0, next.size());
            m_ready = true;
            continue;
        }
        if (m_buffer == "\r")
            return; // a line end cut between its CR and LF
        if (m_buffer.startsWith("\r\n") || m_buffer.startsWith('\n')) {
            m_buffer.remove(0, m_buffer.startsWith('\n') ? 1 : 2);
            continue;
        }
        // A "#" opens a status block for next(); any other first line after a poll is taken as its
        // answer.
        if (m_pollPending && !m_buffer.startsWith('#')) {
            // A poll answered without news: that line carries nothing.
            const int lf = m_buffer.indexOf('\n');
            if (lf < 0 && m_buffer.indexOf(endMarker()) < 0)
                return;
            const int marker = m_buffer.indexOf(endMarker());
            // A marker before any line end makes this text a result of its own, left for next().
            if (marker >= 0 && (lf < 0 || marker < lf)) {
                m_pollPending = false;
                m_atBoundary = false; // it ends with a marker: an ordinary (empty) result
                return;
            }
            m_buffer.remove(0, lf + 1);
            m_pollPending = false;
            m_pollDone = true;
            continue;
        }
        m_atBoundary = false;
        return;
    }
}

std::optional<ChannelFramer::Result> ChannelFramer::next()
{
    consumeBoundary();
    if (m_atBoundary)
        return std::nullopt;
    const int at = m_buffer.indexOf(endMarker());
    if (at < 0)
        return std::nullopt;
    Result r{Kind::Answer, m_buffer.left(at)};
    m_buffer.remove(0, at + endMarker().size());
    m_atBoundary = true;
    m_dropSection = true;
    if (r.text.startsWith('#')) {
        r.kind = Kind::Status;
        r.text.remove(0, 1);
        m_pollPending = false;
    }
    // Eats what follows the marker now, so an already buffered NEXTCOMMAND sets m_ready and
    // buffered() counts only unread result bytes.
    consumeBoundary();
    return r;
}

bool ChannelFramer::takeReady()
{
    consumeBoundary();
    const bool r = m_ready;
    m_ready = false;
    return r;
}

} // namespace Protocol
