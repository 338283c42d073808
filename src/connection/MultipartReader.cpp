/*
 * Splits a multipart body into pictures as bytes arrive. append() adds to one buffer and runs
 * parse(), which alternates between a part's header lines and its body, read either by the
 * Content-Length of those headers or up to the next "\n--boundary". Each finished body is queued
 * for next(), oldest first. m_pos marks what is parsed and m_scan how far a boundary search got;
 * append() then drops the parsed bytes and shifts both. Passing any bound calls fail(), after
 * which every append() does nothing.
 */
#include "MultipartReader.h"

#include <QList>

namespace {

// A strictly decimal length, or -1.
qint64 lengthOf(const QByteArray &raw)
{
    // At most 18 digits: the largest, 999999999999999999, stays below 2^63, so n cannot overflow.
    const QByteArray text = raw.trimmed();
    if (text.isEmpty() || text.size() > 18)
        return -1;
    qint64 n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

MultipartReader::MultipartReader(QByteArray boundary, qsizetype maxPart) : m_maxPart(maxPart)
{
    // Either "x" or "--x" gives the line "--x"; an empty boundary leaves the line empty, so only
    // lengths can end parts.
    if (boundary.startsWith("--"))
        boundary.remove(0, 2);
    if (!boundary.isEmpty())
        m_boundaryLine = "--" + boundary;
}

QByteArray MultipartReader::boundaryOf(const QByteArray &contentType)
{
    for (QByteArray param : contentType.split(';')) {
        param = param.trimmed();
        const qsizetype eq = param.indexOf('=');
        if (eq < 0 || param.left(eq).trimmed().toLower() != "boundary")
            continue;
        QByteArray value = param.mid(eq + 1).trimmed();
        // Example: boundary="--myboundary" loses its quotes, then its dashes, giving myboundary.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        if (value.startsWith("--"))
            value.remove(0, 2);
        // A boundary is at most 70 characters, and has no line break.
        if (value.size() > 70 || value.contains('\r') || value.contains('\n'))
            return {};
        return value;
    }
    return {};
}

void MultipartReader::append(const QByteArray &bytes)
{
    if (failed() || bytes.isEmpty())
        return;
    m_buffer += bytes;
    parse();
    if (m_pos > 0) {
        // Keeps only the unfinished bytes; m_scan moves back by the same amount so it still points
        // at the same byte.
        m_buffer.remove(0, m_pos);
        m_scan = qMax<qsizetype>(0, m_scan - m_pos);
        m_pos = 0;
    }
}

std::optional<QByteArray> MultipartReader::next()
{
    if (m_ready.empty())
        return std::nullopt;
    QByteArray picture = std::move(m_ready.front());
    m_ready.pop_front();
    return picture;
}

void MultipartReader::fail(const QString &why)
{
    m_error = why;
    m_buffer.clear();
    m_pos = m_scan = 0;
}

void MultipartReader::finishPart(QByteArray picture)
{
    m_ready.push_back(std::move(picture));
    m_state = State::Headers;
    m_length = -1;
    m_headers = 0;
    m_sawHeader = false;
}

void MultipartReader::parse()
{
    // Runs step after step until one needs more bytes or fails, so a single append can finish
    // several pictures.
    for (;;) {
        if (failed())
            return;
        bool progressed = false;
        if (m_state == State::Headers)
            progressed = readHeaderLine();
        else if (m_length >= 0)
            progressed = readByLength();
        else
            progressed = readByBoundary();
        if (!progressed)
            return;
    }
}

bool MultipartReader::readHeaderLine()
{
    const qsizetype lf = m_buffer.indexOf('\n', m_pos);
    if (lf < 0) {
        // No line end yet: only the waiting bytes can be measured, so a line that never ends still
        // fails once past kMaxLine.
        if (m_buffer.size() - m_pos > kMaxLine)
            fail(QStringLiteral("a header line of the stream is longer than %1 bytes").arg(kMaxLine));
        return false;
    }
    if (lf - m_pos > kMaxLine) {
        fail(QStringLiteral("a header line of the stream is longer than %1 bytes").arg(kMaxLine));
        return false;
    }
    QByteArrayView line(m_buffer.constData() + m_pos, lf - m_pos);
    m_pos = lf + 1;
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.trimmed().isEmpty()) {
        if (!m_sawHeader)
            return true; // the line end after a picture, or blank lines between parts
        // Without a length the body ends only at a boundary line, so with neither the part could
        // never end.
        if (m_length < 0 && m_boundaryLine.isEmpty()) {
            fail(QStringLiteral("a part without Content-Length in a stream without a boundary"));
            return false;
        }
        m_state = State::Body;
        m_scan = m_pos;
        return true;
    }
    // The boundary line also counts here, since readByBoundary leaves it to be read as a header
    // line.
    if (++m_headers > kMaxHeaders) {
        fail(QStringLiteral("a part with more than %1 header lines").arg(kMaxHeaders));
        return false;
    }
    m_sawHeader = true;
    const QByteArray lower = line.trimmed().toByteArray().toLower();
    static const QByteArray key("content-length:");
    // Matched on the lower-cased line, so "Content-length:" counts too.
    if (lower.startsWith(key)) {
        const qint64 n = lengthOf(lower.mid(key.size()));
        if (n < 0 || n > m_maxPart) {
            fail(QStringLiteral("a part length that is not a number or larger than %1 bytes").arg(m_maxPart));
            return false;
        }
        m_length = n;
    }
    return true;
}

bool MultipartReader::readByLength()
{
    // Waits until the whole part is buffered; a length above m_maxPart was already refused with
    // its header.
    if (m_buffer.size() - m_pos < m_length)
        return false;
    QByteArray picture = m_buffer.mid(m_pos, m_length);
    m_pos += m_length;
    finishPart(std::move(picture));
    return true;
}

bool MultipartReader::readByBoundary()
{
    // The part ends at the line that starts with the boundary: "\n--boundary".
    const QByteArray needle = '\n' + m_boundaryLine;
    // Skips what an earlier call already searched without a match.
    const qsizetype from = qMax(m_pos, m_scan);
    const qsizetype at = m_buffer.indexOf(needle, from);
    if (at < 0) {
        // The last needle.size() - 1 bytes are searched again next time, since a needle cut across
        // two pieces starts there. Example: a 14-byte needle and 1000 buffered bytes give 987.
        m_scan = qMax(m_pos, m_buffer.size() - needle.size() + 1);
        // The needle's length is allowed on top, since the bytes held may end with its first
        // bytes.
        if (m_buffer.size() - m_pos > m_maxPart + needle.size())
            fail(QStringLiteral("a part larger than %1 bytes").arg(m_maxPart));
        return false;
    }
    qsizetype end = at;
    // The CR of the CR LF before the boundary is not part of the picture.
    if (end > m_pos && m_buffer.at(end - 1) == '\r')
        --end;
    if (end - m_pos > m_maxPart) {
        fail(QStringLiteral("a part larger than %1 bytes").arg(m_maxPart));
        return false;
    }
    QByteArray picture = m_buffer.mid(m_pos, end - m_pos);
    m_pos = at + 1; // the boundary line is read as the next part's first header line
    finishPart(std::move(picture));
    return true;
}
