/*
 * Reads one HTTP/1.x request out of a growing receive buffer and builds complete answers that
 * close the connection. The caller re-parses the whole buffer after each read. parseHttpRequest
 * reports NeedMore until the blank line and the announced body have arrived, then fills an
 * HttpRequest whose header() searches the kept header lines.
 */
#include "HttpRequest.h"

namespace devicesim {

namespace {
// This bound is only checked while no blank line has been seen, so a complete header block of any
// size is parsed.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
constexpr qint64 kMaxBody = 1024 * 1024;

// Statuses without a case here, such as 302 or 500, get the generic phrase.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    default: return "Error";
    }
}
} // namespace

QByteArray HttpRequest::header(const QByteArray &name) const
{
    // Matching uses the lowercased "name:" prefix, so "Host" finds "host: x" but not "Hostname:
    // x".
    const QByteArray prefix = name.toLower() + ':';
    for (const QByteArray &h : headers)
        if (h.toLower().startsWith(prefix))
            return h.mid(prefix.size()).trimmed();
    return {};
}

HttpParse parseHttpRequest(const QByteArray &buf)
{
    HttpParse r;
    const qsizetype end = buf.indexOf("\r\n\r\n");
    if (end < 0) {
        if (buf.size() > kMaxHeaderBytes) {
            r.kind = HttpParse::Error;
            r.error = QStringLiteral("headers longer than %1 bytes").arg(kMaxHeaderBytes);
        }
        return r;
    }
    const QList<QByteArray> lines = buf.left(end).split('\n');
    // A line such as "GET /ptz/info?dialect=2 HTTP/1.1" must split on single spaces into exactly
    // three parts.
    const QList<QByteArray> first = lines.first().trimmed().split(' ');
    if (first.size() != 3 || !first[2].startsWith("HTTP/1.")) {
        r.kind = HttpParse::Error;
        r.error = QStringLiteral("bad request line");
        return r;
    }
    qint64 length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray l = lines[i].trimmed();
        r.request.headers << l;
        if (l.toLower().startsWith("content-length:")) {
            bool ok = false;
            // Fifteen is the length of "content-length:"; when the header repeats, the last one
            // read wins.
            length = l.mid(15).trimmed().toLongLong(&ok);
            if (!ok || length < 0 || length > kMaxBody) {
                r.kind = HttpParse::Error;
                r.error = QStringLiteral("bad Content-Length");
                return r;
            }
        }
    }
    // While the body is still short, r.kind keeps its NeedMore default; bytes past the body are
    // left out of the request.
    if (buf.size() - end - 4 < length)
        return r;
    r.request.method = QString::fromLatin1(first[0]);
    r.request.target = QString::fromUtf8(first[1]);
    // "/ptz/info?dialect=2" gives path "/ptz/info" and query "dialect=2"; without a '?' the query
    // is empty.
    r.request.path = r.request.target.section(QLatin1Char('?'), 0, 0);
    r.request.query = r.request.target.section(QLatin1Char('?'), 1);
    r.request.body = buf.mid(end + 4, length);
    r.kind = HttpParse::Done;
    return r;
}

QByteArray httpAnswer(int status, const QByteArray &contentType, const QByteArray &body, const QByteArray &extraHeaders)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\nContent-Type: " + contentType
         + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extraHeaders + "Connection: close\r\n\r\n" + body;
}

} // namespace devicesim
