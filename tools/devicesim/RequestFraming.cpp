/*
 * Parses the client's POST framing, or a "*" poll, from the start of a receive buffer. It returns
 * NeedMore as soon as a needed line or the body is incomplete, and an Error naming the rule
 * otherwise. readLine cuts bounded CR LF lines, and parseRequest walks the request line, the three
 * fixed headers and the empty line. It then decides with byteEndForCharacters whether
 * Content-Length counted bytes or UTF-16 units before splitting the body into lines. consumed lets
 * the caller drop exactly one request or poll from its buffer.
 */
#include "RequestFraming.h"

namespace devicesim {

namespace {

enum class LineState { Ok, NeedMore, Error };

struct Line
{
    LineState state = LineState::NeedMore;
    QByteArray text;
    qsizetype next = 0;
    QString error;
};

// One line ended by CR LF; a bare LF or an overlong line breaks the framing.
Line readLine(const QByteArray &buf, qsizetype pos, const char *what)
{
    Line l;
    const qsizetype lf = buf.indexOf('\n', pos);
    const qsizetype limit = pos + kMaxLineBytes;
    if (lf < 0) {
        // With no LF yet, waiting is only allowed while the unterminated part still fits within
        // the bound.
        if (buf.size() > limit) {
            l.state = LineState::Error;
            l.error = QStringLiteral("%1 longer than %2 bytes").arg(QLatin1String(what)).arg(kMaxLineBytes);
        }
        return l;
    }
    if (lf > limit) {
        l.state = LineState::Error;
        l.error = QStringLiteral("%1 longer than %2 bytes").arg(QLatin1String(what)).arg(kMaxLineBytes);
        return l;
    }
    // A bare LF at pos also fails, and this check keeps buf.at(lf - 1) from reading before the
    // line's start.
    if (lf == pos || buf.at(lf - 1) != '\r') {
        l.state = LineState::Error;
        l.error = QStringLiteral("%1 ends with a bare LF instead of CR LF").arg(QLatin1String(what));
        return l;
    }
    l.state = LineState::Ok;
    // For "POST x\r\n" at pos 0, the LF sits at 7, so text is the six bytes before the CR and next
    // is 8.
    l.text = buf.mid(pos, lf - 1 - pos);
    l.next = lf + 1;
    return l;
}

bool isAscii(const char *p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (quint8(p[i]) >= 0x80)
            return false;
    return true;
}

// Byte offset (from start) at which the UTF-8 text holds exactly `units` UTF-16 code units;
// -1 when the buffer ends first, -2 when a four-byte sequence steps over the count.
qsizetype byteEndForCharacters(const QByteArray &buf, qsizetype start, qint64 units)
{
    qint64 counted = 0;
    qsizetype i = start;
    while (counted < units) {
        if (i >= buf.size())
            return -1;
        const quint8 b = quint8(buf.at(i));
        int n = 1;
        if (b >= 0xF0)
            n = 4;
        else if (b >= 0xE0)
            n = 3;
        else if (b >= 0xC0)
            n = 2;
        if (i + n > buf.size())
            return -1;
        i += n;
        // A four-byte sequence becomes a surrogate pair in UTF-16, so it counts as two units.
        counted += (n == 4) ? 2 : 1;
    }
    // Counting 2 units over "a" followed by a four-byte character reaches 3 and gives -2; over
    // "é\r" it stops at byte 3 with exactly 2.
    return counted == units ? i - start : -2;
}

FramingResult fail(const QString &why)
{
    FramingResult r;
    r.kind = FramingResult::Error;
    r.error = why;
    return r;
}

bool headerValue(const QByteArray &line, const char *name, QString &value)
{
    // The name must match in exact case and be followed by exactly one space.
    const QByteArray prefix = QByteArray(name) + ": ";
    if (!line.startsWith(prefix))
        return false;
    value = QString::fromUtf8(line.mid(prefix.size()));
    return true;
}

} // namespace

QString SimRequest::option(const QString &key, const QString &def) const
{
    const QString prefix = key + QLatin1Char('=');
    for (const QString &l : lines)
        if (l.startsWith(prefix))
            return l.mid(prefix.size());
    return def;
}

QStringList SimRequest::options(const QString &key) const
{
    QStringList out;
    const QString prefix = key + QLatin1Char('=');
    for (const QString &l : lines)
        if (l.startsWith(prefix))
            out << l.mid(prefix.size());
    return out;
}

FramingResult parseRequest(const QByteArray &buf, bool allowPoll, bool stalled)
{
    FramingResult r;
    if (buf.isEmpty())
        return r;

    if (allowPoll && buf.at(0) == '*') {
        if (buf.size() < 3)
            return QByteArray("*\r\n").startsWith(buf) ? r : fail(QStringLiteral("poll is not \"*\" CR LF"));
        if (!buf.startsWith("*\r\n"))
            return fail(QStringLiteral("poll is not \"*\" CR LF"));
        r.kind = FramingResult::Poll;
        r.consumed = 3;
        return r;
    }

    static const QByteArray post("POST ");
    if (buf.size() < post.size())
        return post.startsWith(buf) ? r : fail(QStringLiteral("request line does not start with \"POST \""));
    if (!buf.startsWith(post))
        return fail(QStringLiteral("request line does not start with \"POST \""));

    Line l = readLine(buf, 0, "request line");
    if (l.state != LineState::Ok)
        return l.state == LineState::Error ? fail(l.error) : r;
    SimRequest &q = r.request;
    // Everything between "POST " and the CR is the path, so a trailing " HTTP/1.1" is rejected
    // below as a second word.
    q.path = QString::fromUtf8(l.text.mid(post.size()));
    if (q.path.isEmpty())
        return fail(QStringLiteral("request line names no path"));
    if (q.path.contains(QLatin1Char(' ')))
        return fail(QStringLiteral("request line carries more than a path: \"%1\"").arg(q.path.left(80)));

    // The three headers, in the client's order and spelling.
    struct Header { const char *name; QString *value; };
    QString lengthText;
    // Each header must fill its slot in this order, once, with a non-empty value.
    const Header headers[] = {{"Content-Length", &lengthText}, {"AppToken", &q.appToken}, {"User-Agent", &q.userAgent}};
    qsizetype pos = l.next;
    for (const Header &h : headers) {
        l = readLine(buf, pos, "header line");
        if (l.state != LineState::Ok)
            return l.state == LineState::Error ? fail(l.error) : r;
        if (!headerValue(l.text, h.name, *h.value))
            return fail(QStringLiteral("expected header \"%1\", got \"%2\"")
                            .arg(QLatin1String(h.name), QString::fromUtf8(l.text.left(60))));
        if (h.value->isEmpty())
            return fail(QStringLiteral("header \"%1\" is empty").arg(QLatin1String(h.name)));
        pos = l.next;
    }
    bool ok = false;
    q.contentLength = lengthText.toLongLong(&ok);
    if (!ok || q.contentLength < 0 || lengthText.startsWith(QLatin1Char('+')))
        return fail(QStringLiteral("Content-Length \"%1\" is not a number").arg(lengthText.left(40)));
    if (q.contentLength > kMaxBodyBytes)
        return fail(QStringLiteral("Content-Length %1 is above the limit of %2").arg(q.contentLength).arg(kMaxBodyBytes));
    l = readLine(buf, pos, "header end");
    if (l.state != LineState::Ok)
        return l.state == LineState::Error ? fail(l.error) : r;
    // The line after the three headers must be the empty one; a fourth header is reported as
    // unexpected.
    if (!l.text.isEmpty())
        return fail(QStringLiteral("unexpected header \"%1\"").arg(QString::fromUtf8(l.text.left(60))));
    pos = l.next;

    // The body: the announced length must be exactly what follows, counted in bytes or (as
    // some clients do) in characters; for ASCII text the two are the same.
    const qint64 cl = q.contentLength;
    const qsizetype avail = buf.size() - pos;
    // Too few bytes is only an error once the peer has stopped sending.
    if (avail < cl) {
        if (stalled)
            return fail(QStringLiteral("Content-Length %1 announced, only %2 bytes followed").arg(cl).arg(avail));
        return r;
    }
    qsizetype end = cl;
    // Exactly cl bytes that end a line: the peer counted bytes, as HTTP does.
    const bool byteCounted = avail == cl && buf.endsWith("\r\n");
    if (!byteCounted && !isAscii(buf.constData() + pos, cl)) {
        const qsizetype charEnd = byteEndForCharacters(buf, pos, cl);
        if (charEnd == -1) {
            if (!stalled)
                return r;
            // The peer stopped: it counted bytes; that is fine as long as nothing else is wrong.
        } else if (charEnd == -2) {
            return fail(QStringLiteral("Content-Length %1 ends inside a character").arg(cl));
        } else {
            // "é\r\n" announced as 3 with 4 bytes present: é counts 1 unit and CR and LF one each,
            // so the body ends after byte 4.
            end = charEnd;
            q.lengthInCharacters = true;
        }
    }
    const QByteArray body = buf.mid(pos, end);
    // Both readings must leave the body ending in CR LF, which also rules out an empty body.
    if (!body.endsWith("\r\n"))
        return fail(QStringLiteral("Content-Length %1 does not end the body at a line end").arg(cl));
    // Nothing may follow the body; trailing bytes mean the announced count was off.
    if (buf.size() > pos + end)
        return fail(QStringLiteral("Content-Length %1 announced, but %2 more bytes followed the body")
                        .arg(cl).arg(buf.size() - pos - end));
    q.bodyBytes = end;

    QStringList lines = QString::fromUtf8(body.left(body.size() - 2)).split(QStringLiteral("\r\n"));
    static const char *const fixed[] = {"username=", "password=", "sk=", "version="};
    if (lines.size() < 4)
        return fail(QStringLiteral("body holds %1 lines, fewer than the four account lines").arg(lines.size()));
    for (int i = 0; i < 4; ++i)
        if (!lines.at(i).startsWith(QLatin1String(fixed[i])))
            return fail(QStringLiteral("body line %1 does not start with \"%2\"").arg(i + 1).arg(QLatin1String(fixed[i])));
    // The offsets 9, 9, 3 and 8 are the lengths of the prefixes checked above.
    q.username = lines.at(0).mid(9);
    q.password = lines.at(1).mid(9);
    q.sharedKey = lines.at(2).mid(3);
    const QString v = lines.at(3).mid(8);
    const qsizetype dash = v.indexOf(QLatin1Char('-'));
    bool okv = false, oks = true;
    // "version=12-3" gives version 12 and subVersion 3, while "version=12" leaves subVersion at
    // -1.
    q.version = (dash < 0 ? v : v.left(dash)).toInt(&okv);
    if (dash >= 0)
        q.subVersion = v.mid(dash + 1).toInt(&oks);
    if (!okv || !oks || (dash >= 0 && q.subVersion < 1))
        return fail(QStringLiteral("version line \"%1\" is not version[-subversion]").arg(v.left(40)));
    q.lines = lines.mid(4);
    r.kind = FramingResult::Request;
    // consumed covers the headers and the body bytes, whichever way the length was counted.
    r.consumed = pos + end;
    return r;
}

} // namespace devicesim
