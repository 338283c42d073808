/*
 * Builds HTTP/1.1 requests and reads answers that arrive in pieces of any size. buildRequest
 * assembles the request text from a target (requestTarget) and a Host value (hostField), refusing
 * any part that could break the framing. AnswerReader passes bytes through one reused
 * LineCollector for the status line and fields, then reads the body by Content-Length, through a
 * ChunkDecoder, or up to the connection's end, which finish() settles. For authentication,
 * parseChallenges splits WWW-Authenticate values, and authorizationFor turns them into a Digest
 * (MD5, MD5-sess, auth or auth-int) or Basic Authorization value.
 */
#include "HttpMessage.h"

#include "Protocol.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <limits>
#include <string_view>

namespace HttpMessage {

namespace {

// Letters, digits and the punctuation HTTP allows in tokens; blanks, separators such as ':' or
// '"', and bytes above 127 (negative as char) are not token characters.
bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return c && std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// An empty view is no token, so an empty method or a field line beginning with ':' is refused.
bool isToken(QByteArrayView s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), isTokenChar);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Only spaces and tabs are stripped; CR and LF never reach here because LineCollector removes the
// line end.
QByteArrayView trimmed(QByteArrayView s)
{
    while (!s.isEmpty() && isBlank(s.front()))
        s = s.sliced(1);
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    return s;
}

void skipBlanks(QByteArrayView s, qsizetype &pos)
{
    while (pos < s.size() && isBlank(s[pos]))
        ++pos;
}

// May return an empty token; pos is left on the first byte that is not a token character.
QByteArray readToken(QByteArrayView s, qsizetype &pos)
{
    const qsizetype from = pos;
    while (pos < s.size() && isTokenChar(s[pos]))
        ++pos;
    return s.sliced(from, pos - from).toByteArray();
}

// A quoted-string starting at pos ('"'): its text with the backslash escapes undone.
bool readQuoted(QByteArrayView s, qsizetype &pos, QByteArray &out)
{
    out.clear();
    for (qsizetype i = pos + 1; i < s.size(); ++i) {
        if (s[i] == '"') {
            pos = i + 1;
            return true;
        }
        if (s[i] == '\\' && i + 1 < s.size())
            ++i;
        out += s[i];
    }
    // No closing quote: false, and pos stays on the opening quote.
    return false;
}

// A parameter's value: a quoted-string, or the text up to the next blank or comma (more
// than a token: some servers send nonces in Base64 without quotes).
bool readValue(QByteArrayView s, qsizetype &pos, QByteArray &out)
{
    if (pos < s.size() && s[pos] == '"')
        return readQuoted(s, pos, out);
    const qsizetype from = pos;
    // Stopping also at '"' and ';' lets Content-Type parameters and challenge parameters end a
    // bare value there.
    while (pos < s.size() && !isBlank(s[pos]) && s[pos] != ',' && s[pos] != '"' && s[pos] != ';')
        ++pos;
    out = s.sliced(from, pos - from).toByteArray();
    return true;
}

// The inverse of readQuoted: a"b becomes "a\"b", so a username or realm containing quotes survives
// inside a Digest field.
QByteArray quoted(const QByteArray &text)
{
    QByteArray out("\"");
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// QByteArray::toHex gives lower-case digits, the form Digest hashes are computed and sent in.
QByteArray md5Hex(const QByteArray &text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

} // namespace

// ---- The request --------------------------------------------------------------------------

QByteArray requestTarget(const QUrl &url)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (!target.startsWith('/'))
        target.prepend('/');
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    return target;
}

// An IPv6 literal contains ':' and is bracketed, and the port is left out when it is the scheme's
// default: ("fe80::1", 8080, plain) gives [fe80::1]:8080, ("cam", 443, TLS) gives cam.
QByteArray hostField(const QString &host, int port, bool tls)
{
    QByteArray out = host.toUtf8();
    if (out.contains(':'))
        out = '[' + out + ']';
    if (port != (tls ? 443 : 80))
        out += ':' + QByteArray::number(port);
    return out;
}

bool hasLineBreak(QByteArrayView text)
{
    // CR and LF would start a new header line, and NUL is refused with them.
    return std::any_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

std::optional<QByteArray> buildRequest(const Request &r)
{
    const QByteArray host = hostField(r.host, r.port, r.tls);
    // The target must be non-empty and hold no space, control byte or DEL; bytes above 0x7f pass
    // the unsigned comparison.
    const bool targetClean = !r.target.isEmpty() && std::all_of(r.target.begin(), r.target.end(), [](char c) {
        return quint8(c) > 0x20 && c != 0x7f;
    });
    // nullopt when the method is not a token or any value would break the request's framing;
    // nothing is built in that case.
    if (!isToken(r.method) || !targetClean || hasLineBreak(host) || hasLineBreak(r.contentType) ||
        hasLineBreak(r.authorization))
        return std::nullopt;
    QByteArray out;
    // Reserving for the body and the long fields up front avoids growing the buffer while
    // appending.
    out.reserve(256 + r.target.size() + r.authorization.size() + r.body.size());
    out += r.method + ' ' + r.target + " HTTP/1.1\r\n";
    out += "Host: " + host + "\r\n";
    out += "Accept: */*\r\nUser-Agent: Hovra/1.0\r\n";
    if (!r.authorization.isEmpty())
        out += "Authorization: " + r.authorization + "\r\n";
    // Content-Type is sent only together with a body; a body gets its exact length.
    if (!r.body.isEmpty()) {
        if (!r.contentType.isEmpty())
            out += "Content-Type: " + r.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    } else if (r.method == "POST" || r.method == "PUT" || r.method == "PATCH") {
        out += "Content-Length: 0\r\n";
    }
    // With Connection: close the server ends the connection after its answer, which is what lets a
    // body without length or chunking end at the connection's end.
    out += "Connection: close\r\n\r\n";
    out += r.body;
    return out;
}

// ---- The answer ---------------------------------------------------------------------------

QByteArray Head::value(QByteArrayView name) const
{
    // Field names are stored lower case by headLine, so name must be given lower case; the first
    // matching field wins, and an absent field yields an empty value.
    for (const auto &[n, v] : fields)
        if (n == name)
            return v;
    return {};
}

bool parseStatusLine(QByteArrayView line, int &code, QByteArray &reason)
{
    // "HTTP/1.1 404 Not Found" gives 404 and "Not Found"; "HTTP/1.1 200" of exactly 12 bytes is
    // accepted with no reason; when more follows, byte 12 must be a space.
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || !std::isdigit(quint8(line[7])) || line[8] != ' ')
        return false;
    int n = 0;
    for (int i = 9; i < 12; ++i) {
        if (!std::isdigit(quint8(line[i])))
            return false;
        n = n * 10 + (line[i] - '0');
    }
    // Codes below 100 are refused, so three digits always give 100 to 999.
    if (n < 100 || (line.size() > 12 && line[12] != ' '))
        return false;
    code = n;
    reason = line.size() > 13 ? line.sliced(13).toByteArray() : QByteArray();
    return true;
}

// "Text/HTML; Charset=\"UTF-8\"" gives media type text/html and charset utf-8; parameters other
// than the first charset are skipped.
void parseContentType(QByteArrayView value, QByteArray &mediaType, QByteArray &charset)
{
    qsizetype pos = 0;
    while (pos < value.size() && value[pos] != ';')
        ++pos;
    mediaType = trimmed(value.first(pos)).toByteArray().toLower();
    charset.clear();
    while (pos < value.size()) {
        ++pos; // the ';'
        skipBlanks(value, pos);
        const QByteArray name = readToken(value, pos).toLower();
        skipBlanks(value, pos);
        QByteArray v;
        if (pos < value.size() && value[pos] == '=') {
            ++pos;
            skipBlanks(value, pos);
            // readValue fails only on an unclosed quoted-string; parsing then stops, keeping
            // whatever charset was already found.
            if (!readValue(value, pos, v))
                return;
        }
        if (name == "charset" && charset.isEmpty())
            charset = v.trimmed().toLower();
        // Anything after a parameter's value up to the next ';' is passed over.
        while (pos < value.size() && value[pos] != ';')
            ++pos;
    }
}

bool isTextType(QByteArrayView mediaType)
{
    return mediaType.startsWith("text/") || mediaType == "application/xml" || mediaType == "application/json" ||
           mediaType.endsWith("+xml") || mediaType.endsWith("+json");
}

QString decodeText(const QByteArray &body, const QByteArray &charset)
{
    // The decoder is looked up by the charset's name; a name Qt does not know falls back to UTF-8
    // instead of failing.
    QStringDecoder decoder(charset.isEmpty() ? "utf-8" : charset.constData());
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(body);
}

bool LineCollector::take(QByteArrayView &in, qsizetype max)
{
    // A line completed by the previous call is dropped here, so the caller must read line() before
    // taking the next one.
    if (m_complete)
        clear();
    // Input without a line feed is appended and fully consumed; the line is completed by a later
    // piece.
    const qsizetype lf = in.indexOf('\n');
    if (lf < 0) {
        // Never more than max + 2 bytes are held: past max + 1 (the line and its CR) the line
        // is too long whatever follows.
        m_line += in.first(qMin(in.size(), qMax<qsizetype>(0, max + 2 - m_line.size())));
        in = {};
        if (m_line.size() > max + 1)
            m_overflow = true;
        return false;
    }
    // With the line feed in sight, more than max + 1 bytes (the line and its CR) overflow, and the
    // rest of the input is discarded.
    if (m_line.size() + lf > max + 1) {
        m_overflow = true;
        in = {};
        return false;
    }
    m_line += in.first(lf);
    in = in.sliced(lf + 1);
    // The CR is dropped but optional: a bare LF also ends a line.
    if (m_line.endsWith('\r'))
        m_line.chop(1);
    // A line of max + 1 bytes without a CR is still too long. With max 0 only an empty line
    // passes: "\r\n" gives an empty line, "x\n" overflows.
    if (m_line.size() > max)
        m_overflow = true;
    m_complete = true;
    return true;
}

void ChunkDecoder::feed(QByteArrayView &in, QByteArray &out)
{
    // Size, Data, DataEnd and back to Size for each chunk; a size of 0 leads through Trailer to
    // Done. Bytes after Done stay in in; Malformed and TooLarge stop the decoder.
    while (!in.isEmpty() && !finished()) {
        switch (m_state) {
        case State::Size: {
            const bool complete = m_line.take(in, kMaxChunkLine);
            if (m_line.overflow()) {
                m_state = State::Malformed;
                return;
            }
            if (!complete)
                return;
            QByteArrayView size = m_line.line();
            // Chunk extensions after ';' are ignored: "1a;name=x" is a chunk of 26 bytes.
            if (const qsizetype semicolon = size.indexOf(';'); semicolon >= 0)
                size = size.first(semicolon);
            size = trimmed(size);
            if (size.isEmpty() || !std::all_of(size.begin(), size.end(), [](char c) { return hexValue(c) >= 0; })) {
                m_state = State::Malformed;
                return;
            }
            // Leading zeros say nothing; past them at most kMaxChunkDigits digits, so the size
            // is far from overflowing whatever the allowance (a stream's is unbounded).
            while (size.size() > 1 && size.front() == '0')
                size = size.sliced(1);
            if (size.size() > kMaxChunkDigits) {
                m_state = State::TooLarge;
                return;
            }
            // room is what the allowance still permits; each digit is checked as it adds, e.g.
            // with 64 MiB allowed and nothing read, "5000000" (83886080) is TooLarge.
            const qint64 room = m_maxBody - m_total;
            qint64 n = 0;
            for (char c : size) {
                n = n * 16 + hexValue(c);
                if (n > room) {
                    m_state = State::TooLarge;
                    return;
                }
            }
            m_left = n;
            m_state = n == 0 ? State::Trailer : State::Data;
            break;
        }
        case State::Data: {
            // Only the chunk's data reaches out; sizes, line ends and trailers never do.
            const qsizetype n = qsizetype(qMin<qint64>(m_left, in.size()));
            out += in.first(n);
            in = in.sliced(n);
            m_left -= n;
            m_total += n;
            if (m_left == 0)
                m_state = State::DataEnd;
            break;
        }
        case State::DataEnd: {
            // Only the line end may follow a chunk's data.
            const bool complete = m_line.take(in, 0);
            if (m_line.overflow())
                m_state = State::Malformed;
            else if (complete)
                m_state = State::Size;
            break;
        }
        case State::Trailer: {
            const bool complete = m_line.take(in, Protocol::kMaxLineLength);
            // Trailer fields are counted against the header line limit and discarded; the empty
            // line ends the body.
            if (m_line.overflow() || (complete && !m_line.line().isEmpty() && ++m_trailerLines > kMaxHeaderLines))
                m_state = State::Malformed;
            else if (complete && m_line.line().isEmpty())
                m_state = State::Done;
            break;
        }
        default:
            return;
        }
    }
}

void AnswerReader::fail(Fault f)
{
    m_state = State::Failed;
    m_fault = f;
    // After any failure takeBody yields nothing rather than a partial body.
    m_body = QByteArray(); // a part of a body is no body
}

void AnswerReader::feed(QByteArrayView in)
{
    // Head lines are taken until the empty line, then the rest goes to the body; once finished,
    // bytes still in the input are ignored.
    while (!in.isEmpty() && !finished()) {
        if (m_state == State::Body) {
            feedBody(in);
            continue;
        }
        const bool complete = m_line.take(in, Protocol::kMaxLineLength);
        if (m_line.overflow())
            return fail(Fault::Malformed);
        // headLine returns false only after fail(), which ends the loop through finished().
        if (!complete || !headLine(m_line.line()))
            return;
    }
}

bool AnswerReader::headLine(const QByteArray &line)
{
    if (!m_statusSeen) {
        // Empty lines before the status line are passed over (they count as lines); anything
        // else must be the status line.
        const bool ok = line.isEmpty() ? ++m_lines <= kMaxHeaderLines : parseStatusLine(line, m_head.code, m_head.reason);
        if (!ok) {
            fail(Fault::Malformed);
            return false;
        }
        // An empty line leaves the status line still awaited.
        m_statusSeen = !line.isEmpty();
        return true;
    }
    if (line.isEmpty()) {
        headDone();
        return true;
    }
    if (++m_lines > kMaxHeaderLines) {
        fail(Fault::Malformed);
        return false;
    }
    // An obsolete folded line is joined with one space, and the joined value is kept within the
    // line length limit.
    if (isBlank(line.front())) {
        // A folded line continues the previous field's value.
        if (m_head.fields.isEmpty() || m_head.fields.last().second.size() + line.size() > Protocol::kMaxLineLength) {
            fail(Fault::Malformed);
            return false;
        }
        m_head.fields.last().second += ' ' + trimmed(line).toByteArray();
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    // A line without a colon yields an empty name, which is no token and so malformed; blanks
    // before the colon are trimmed and tolerated.
    const QByteArrayView name = colon < 0 ? QByteArrayView() : trimmed(QByteArrayView(line).first(colon));
    if (!isToken(name)) {
        fail(Fault::Malformed);
        return false;
    }
    // Names are stored lower case with trimmed values; repeated fields are all kept, in order.
    m_head.fields.append({name.toByteArray().toLower(), trimmed(QByteArrayView(line).sliced(colon + 1)).toByteArray()});
    return true;
}

void AnswerReader::headDone()
{
    const int code = m_head.code;
    // Interim answers such as 100 Continue are thrown away and the head starts over; 101 is
    // treated as final and, being below 200, has no body.
    if (code >= 100 && code < 200 && code != 101) {
        // An interim answer: the final one follows.
        if (++m_interim > kMaxInterimAnswers)
            return fail(Fault::Malformed);
        m_head = Head();
        m_statusSeen = false;
        return;
    }
    QList<QByteArray> transfer;
    QByteArray length;
    bool lengthSeen = false, lengthBad = false;
    for (const auto &[name, value] : std::as_const(m_head.fields)) {
        if (name == "content-type" && m_head.mediaType.isEmpty()) {
            parseContentType(value, m_head.mediaType, m_head.charset);
        } else if (name == "content-length") {
            // "42, 42" is accepted as 42; differing values or non-digits make the length bad,
            // which matters only without Transfer-Encoding.
            for (const QByteArray &part : value.split(',')) {
                const QByteArray n = part.trimmed();
                const bool digits = !n.isEmpty() && std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; });
                if (!digits || (lengthSeen && n != length))
                    lengthBad = true;
                length = n;
                lengthSeen = true;
            }
        } else if (name == "transfer-encoding") {
            for (const QByteArray &part : value.split(','))
                transfer << part.trimmed().toLower();
        } else if (name == "location" && m_head.location.isEmpty()) {
            m_head.location = value;
        } else if (name == "www-authenticate") {
            m_head.authenticate << value;
        }
    }
    // Answers below 200, 204 and 304, and any answer when m_noBody is set, end with the head
    // whatever their fields announce.
    const bool noBody = m_noBody || code < 200 || code == 204 || code == 304;
    if (m_streaming && code >= 200 && code < 300)
        m_maxBody = std::numeric_limits<qint64>::max(); // taken piece by piece: no size to bound
    if (!transfer.isEmpty()) {
        // The transfer coding decides; a length beside it is ignored.
        m_head.chunked = transfer.last() == "chunked";
        m_mode = m_head.chunked ? BodyMode::Chunked : BodyMode::ToClose;
    } else if (lengthSeen) {
        if (lengthBad)
            return fail(Fault::Malformed);
        // Up to 18 digits fit; more is more than any body allowed here.
        m_head.contentLength = length.size() > 18 ? std::numeric_limits<qint64>::max() : length.toLongLong();
        // A length beyond the allowance fails before any body byte is read.
        if (m_head.contentLength > m_maxBody && !noBody)
            return fail(Fault::TooLarge);
        m_mode = BodyMode::Length;
    } else {
        m_mode = BodyMode::ToClose;
    }
    if (noBody || (m_mode == BodyMode::Length && m_head.contentLength == 0)) {
        m_state = State::Done;
        return;
    }
    if (m_mode == BodyMode::Chunked)
        m_chunks = ChunkDecoder(m_maxBody);
    if (m_mode == BodyMode::Length)
        m_body.reserve(qsizetype(qMin<qint64>(m_head.contentLength, 1 << 20)));
    m_state = State::Body;
}

void AnswerReader::feedBody(QByteArrayView &in)
{
    switch (m_mode) {
    case BodyMode::Length: {
        // Never more than the bytes still announced: anything past them stays in in and is ignored
        // once the state is Done.
        const qsizetype n = qsizetype(qMin<qint64>(m_head.contentLength - m_bodyTotal, in.size()));
        m_body += in.first(n);
        m_bodyTotal += n;
        in = in.sliced(n);
        if (m_bodyTotal == m_head.contentLength)
            m_state = State::Done;
        break;
    }
    case BodyMode::Chunked:
        m_chunks.feed(in, m_body);
        if (m_chunks.state() == ChunkDecoder::State::Done)
            m_state = State::Done;
        else if (m_chunks.state() == ChunkDecoder::State::Malformed)
            fail(Fault::Malformed);
        else if (m_chunks.state() == ChunkDecoder::State::TooLarge)
            fail(Fault::TooLarge);
        break;
    // Reading to the connection's end: everything is kept within m_maxBody, and only finish() ends
    // the body.
    default:
        if (m_bodyTotal + in.size() > m_maxBody)
            return fail(Fault::TooLarge);
        m_body += in;
        m_bodyTotal += in.size();
        in = {};
        break;
    }
}

QByteArray AnswerReader::takeBody()
{
    QByteArray out;
    // The swap leaves the reader's body empty, so a second call returns an empty array.
    out.swap(m_body);
    return out;
}

void AnswerReader::finish()
{
    // At the connection's end: a head not yet complete is malformed, a body read to the close is
    // complete, and an unfinished length or chunked body is incomplete; Done and Failed are left
    // as they are.
    if (m_state == State::Head)
        fail(Fault::Malformed);
    else if (m_state == State::Body && m_mode == BodyMode::ToClose)
        m_state = State::Done;
    else if (m_state == State::Body)
        fail(Fault::Incomplete);
}

// ---- Authentication -----------------------------------------------------------------------

QByteArray Challenge::param(QByteArrayView name) const
{
    // Parameter names are stored lower case; an absent and an empty parameter both yield empty,
    // which has() tells apart.
    for (const auto &[n, v] : params)
        if (n == name)
            return v;
    return {};
}

bool Challenge::has(QByteArrayView name) const
{
    return std::any_of(params.begin(), params.end(), [name](const auto &p) { return p.first == name; });
}

QList<Challenge> parseChallenges(QByteArrayView s)
{
    // `Digest realm="cam", nonce="abc", Basic realm="x"` gives two challenges, digest with realm
    // and nonce and basic with realm. On malformed input the challenges already complete are
    // returned and the one in progress is dropped.
    QList<Challenge> out;
    qsizetype pos = 0;
    const auto skipSeparators = [&s](qsizetype &p) {
        while (p < s.size() && (isBlank(s[p]) || s[p] == ','))
            ++p;
    };
    for (;;) {
        skipSeparators(pos);
        if (pos >= s.size())
            return out;
        Challenge c;
        c.scheme = readToken(s, pos).toLower();
        if (c.scheme.isEmpty())
            return out;
        skipBlanks(s, pos);
        // token68 ("Negotiate abc=="): token characters, "=" padding, then the end or a comma.
        {
            qsizetype p = pos;
            while (p < s.size() && (std::isalnum(quint8(s[p])) || std::string_view("-._~+/").find(s[p]) != std::string_view::npos))
                ++p;
            const qsizetype chars = p;
            while (p < s.size() && s[p] == '=')
                ++p;
            qsizetype q = p;
            skipBlanks(s, q);
            // Only a run followed by the end or a comma is token68: in `realm="x"` the '=' is
            // taken as padding but a quote follows, so it is read as a parameter instead.
            if (chars > pos && (q >= s.size() || s[q] == ',')) {
                c.token68 = s.sliced(pos, p - pos).toByteArray();
                pos = q;
            }
        }
        // auth-params, until a name without "=" starts the next challenge.
        for (;;) {
            qsizetype p = pos;
            skipSeparators(p);
            qsizetype q = p;
            const QByteArray name = readToken(s, q).toLower();
            skipBlanks(s, q);
            // A name without '=' begins the next challenge: pos is left on it for the outer loop
            // to read as a scheme.
            if (name.isEmpty() || q >= s.size() || s[q] != '=') {
                // A byte that is neither a token character nor a separator ends all parsing.
                if (name.isEmpty() && p < s.size())
                    return out; // a stray character
                pos = p;
                break;
            }
            ++q;
            skipBlanks(s, q);
            QByteArray value;
            if (!readValue(s, q, value))
                return out; // an unclosed quoted-string
            c.params.append({name, value});
            pos = q;
            skipBlanks(s, pos);
            // After a value only a comma or the end may follow.
            if (pos < s.size() && s[pos] != ',')
                return out; // two parameters without a comma between them
        }
        out.append(c);
    }
}

QByteArray newClientNonce()
{
    // 64 bits from the system generator written as 16 hexadecimal digits, zero-padded on the left.
    const quint64 n = QRandomGenerator::system()->generate64();
    return QByteArray::number(n, 16).rightJustified(16, '0');
}

std::optional<QByteArray> digestAuthorization(const Challenge &c, const AuthRequest &r)
{
    // nullopt unless the challenge is Digest with a nonce, names no algorithm or MD5 or MD5-sess,
    // and offers a usable qop; auth is chosen over auth-int when both are offered.
    if (c.scheme != "digest" || !c.has("nonce"))
        return std::nullopt;
    const QByteArray algorithm = c.param("algorithm");
    const QByteArray algo = algorithm.toLower();
    const bool session = algo == "md5-sess";
    if (!algo.isEmpty() && algo != "md5" && !session)
        return std::nullopt;
    QByteArray qop;
    if (c.has("qop")) {
        QList<QByteArray> offered;
        for (const QByteArray &q : c.param("qop").split(','))
            offered << q.trimmed().toLower();
        if (offered.contains("auth"))
            qop = "auth";
        else if (offered.contains("auth-int"))
            qop = "auth-int";
        else
            return std::nullopt;
    } else if (session) {
        return std::nullopt; // the session key needs the client nonce, which goes only with qop
    }
    const QByteArray realm = c.param("realm"), nonce = c.param("nonce"), opaque = c.param("opaque");
    // A client nonce given in the request is used as is; otherwise a fresh one is made.
    const QByteArray cnonce = r.cnonce.isEmpty() ? newClientNonce() : r.cnonce;
    // The nonce count as 8 hexadecimal digits: a count of 1 gives 00000001.
    const QByteArray nc = QByteArray::number(r.nc, 16).rightJustified(8, '0');
    // HA1 hashes username:realm:password; with MD5-sess it is hashed again with the nonce and
    // client nonce.
    QByteArray ha1 = md5Hex(r.username.toUtf8() + ':' + realm + ':' + r.password.toUtf8());
    if (session)
        ha1 = md5Hex(ha1 + ':' + nonce + ':' + cnonce);
    // auth-int also covers the body through its own hash, after the method and uri.
    const QByteArray ha2 = qop == "auth-int" ? md5Hex(r.method + ':' + r.uri + ':' + md5Hex(r.body))
                                             : md5Hex(r.method + ':' + r.uri);
    // Without qop the response hashes only HA1, nonce and HA2; with qop the count, client nonce
    // and qop enter it as well.
    const QByteArray response = qop.isEmpty() ? md5Hex(ha1 + ':' + nonce + ':' + ha2)
                                              : md5Hex(ha1 + ':' + nonce + ':' + nc + ':' + cnonce + ':' + qop + ':' + ha2);
    QByteArray out = "Digest username=" + quoted(r.username.toUtf8()) + ", realm=" + quoted(realm) +
                     ", nonce=" + quoted(nonce) + ", uri=" + quoted(r.uri);
    // The algorithm is echoed unquoted, spelled as the server sent it.
    if (!algorithm.isEmpty())
        out += ", algorithm=" + algorithm;
    out += ", response=\"" + response + '"';
    // opaque is returned whenever the challenge had it, even empty.
    if (c.has("opaque"))
        out += ", opaque=" + quoted(opaque);
    if (!qop.isEmpty())
        out += ", qop=" + qop + ", nc=" + nc + ", cnonce=" + quoted(cnonce);
    return out;
}

QByteArray basicAuthorization(const QString &username, const QString &password)
{
    // Base64 of the UTF-8 text username:password.
    return "Basic " + (username + QLatin1Char(':') + password).toUtf8().toBase64();
}

std::optional<QByteArray> authorizationFor(const QList<Challenge> &challenges, const AuthRequest &r, bool allowBasic)
{
    // Any acceptable Digest challenge wins over Basic, wherever it stands in the list.
    for (const Challenge &c : challenges)
        if (auto digest = digestAuthorization(c, r))
            return digest;
    // Basic is used only when allowBasic is set and some challenge offers it; otherwise nullopt.
    if (allowBasic)
        for (const Challenge &c : challenges)
            if (c.scheme == "basic")
                return basicAuthorization(r.username, r.password);
    return std::nullopt;
}

} // namespace HttpMessage
