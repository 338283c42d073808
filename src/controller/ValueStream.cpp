/*
 * Encodes values into the typed byte stream, decodes them back, and wraps finished streams in zlib
 * cache files. ValueWriter appends a type byte and then a little-endian payload to its buffer.
 * ValueReader moves a cursor over a borrowed byte array, and take() is the one place that checks
 * the bytes left and advances. Its first failure message stays, so every later read fails too. The
 * cache functions deflate a stream into a file that is replaced on commit, and inflate it back up
 * to kMaxCacheFileContent.
 */
#include "ValueStream.h"

#include "StreamIO.h"
#include "Helpers.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <zlib.h>

using namespace ValueType;

namespace {
// Appends the low `bytes` bytes of v, least significant first; v=0x1234 with bytes=2 appends 0x34
// then 0x12. Higher bytes are dropped, so callers range-check v first.
void appendLE(QByteArray &out, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}
} // namespace

void ValueWriter::writeInteger(qint32 v)
{
    // Picks the narrowest form: 100 takes two bytes (Int8, 0x64), 1000 takes three (Int16, 0xE8
    // 0x03), 70000 takes five.
    if (v >= -128 && v <= 127) {
        m_data.append(char(Int8));
        m_data.append(char(qint8(v)));
    } else if (v >= -32768 && v <= 32767) {
        m_data.append(char(Int16));
        // Going through qint16 and then quint16 keeps the two's-complement bits, so -300 becomes
        // 0xFED4 and is written as 0xD4 0xFE, which readInteger sign-extends back.
        appendLE(m_data, quint32(quint16(qint16(v))), 2);
    } else {
        m_data.append(char(Int32));
        appendLE(m_data, quint32(v), 4);
    }
}

void ValueWriter::writeString(const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    // Compares UTF-8 bytes with UTF-16 units. "日本" is 6 bytes against 2 units, and 6 >= 4 picks
    // wide text. "Zürich" is 7 bytes against 6 units, so it falls through to UTF-8.
    if (utf8.size() >= 2 * s.size()) {
        m_data.append(char(WString));
        // The count is QString::size(), in UTF-16 code units, so a surrogate pair counts and
        // writes as two units.
        appendLE(m_data, quint32(s.size()), 4);
        for (QChar c : s)
            appendLE(m_data, c.unicode(), 2);
        return;
    }
    bool ascii = true;
    // A byte at 128 or above means non-ASCII. The short and long forms are kept for pure ASCII
    // because readString decodes them as Latin-1.
    for (char c : utf8)
        if (uchar(c) >= 128) {
            ascii = false;
            break;
        }
    if (!ascii) {
        m_data.append(char(Utf8String));
        appendLE(m_data, quint32(utf8.size()), 4);
    } else if (utf8.size() <= 255) {
        m_data.append(char(String));
        m_data.append(char(uchar(utf8.size())));
    } else {
        m_data.append(char(LString));
        appendLE(m_data, quint32(utf8.size()), 4);
    }
    m_data.append(utf8);
}

// Only the first reason is kept, so error() reports the earliest fault rather than a later
// consequence of it.
void ValueReader::fail(const QString &why)
{
    if (m_error.isEmpty())
        m_error = why;
}

// Points p into m_data at the cursor and advances by n. p stays valid only while the referenced
// array is unchanged.
bool ValueReader::take(qsizetype n, const uchar *&p)
{
    if (failed())
        return false;
    // Subtracting before comparing avoids overflow for a large n, and a negative n is refused.
    if (n < 0 || m_data.size() - m_pos < n) {
        fail(QStringLiteral("unexpected end of data"));
        return false;
    }
    p = reinterpret_cast<const uchar *>(m_data.constData()) + m_pos;
    m_pos += n;
    return true;
}

bool ValueReader::readType(quint8 &t)
{
    const uchar *p = nullptr;
    if (!take(1, p))
        return false;
    t = p[0];
    return true;
}

// Neither advances nor records an error at the end of data, so callers can test it in a loop.
bool ValueReader::peekType(quint8 &type) const
{
    if (failed() || m_pos >= m_data.size())
        return false;
    type = quint8(m_data.at(m_pos));
    return true;
}

bool ValueReader::nextIsEndOfList() const
{
    quint8 t = 0;
    return peekType(t) && t == EndOfList;
}

bool ValueReader::nextIsShortString() const
{
    quint8 t = 0;
    return peekType(t) && t == String;
}

bool ValueReader::readListBegin()
{
    quint8 t = 0;
    if (!readType(t))
        return false;
    // The wrong type byte is still consumed; this is harmless because the stored error makes every
    // later read fail.
    if (t != List)
        fail(QStringLiteral("start of list expected"));
    return !failed();
}

bool ValueReader::readListEnd()
{
    quint8 t = 0;
    if (!readType(t))
        return false;
    if (t != EndOfList)
        fail(QStringLiteral("end of list expected"));
    return !failed();
}

bool ValueReader::readInteger(qint32 &v)
{
    quint8 t = 0;
    if (!readType(t))
        return false;
    const uchar *p = nullptr;
    switch (t) {
    case Int8:
        if (!take(1, p))
            return false;
        v = qint8(p[0]);
        return true;
    case Int16:
        if (!take(2, p))
            return false;
        // Builds the unsigned 16-bit value and then reinterprets it as signed, so 0xD4 0xFE gives
        // 0xFED4, which is -300.
        v = qint16(quint16(p[0] | (p[1] << 8)));
        return true;
    case Int32:
        if (!take(4, p))
            return false;
        v = qint32(quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24));
        return true;
    default:
        fail(QStringLiteral("integer expected"));
        return false;
    }
}

bool ValueReader::readString(QString &s)
{
    quint8 t = 0;
    if (!readType(t))
        return false;
    const uchar *p = nullptr;
    quint32 n = 0;
    if (t == String) {
        if (!take(1, p))
            return false;
        n = p[0];
    } else if (t == LString || t == WString || t == Utf8String) {
        if (!take(4, p))
            return false;
        n = quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
    } else {
        fail(QStringLiteral("text expected"));
        return false;
    }
    // The length is checked against the bytes left before anything is allocated.
    const qint64 bytes = t == WString ? qint64(n) * 2 : qint64(n);
    // The 64-bit product means a wide count of 0x80000000 becomes 2^32 bytes instead of wrapping.
    // Any length beyond the remaining data fails before a QString is sized from it.
    if (bytes > m_data.size() - m_pos) {
        fail(QStringLiteral("unexpected end of data"));
        return false;
    }
    if (!take(qsizetype(bytes), p))
        return false;
    const char *c = reinterpret_cast<const char *>(p);
    switch (t) {
    case WString:
        // The string can be created uninitialized because the loop writes every unit.
        s = QString(qsizetype(n), Qt::Uninitialized);
        for (quint32 i = 0; i < n; ++i)
            s[qsizetype(i)] = QChar(ushort(p[2 * i] | (p[2 * i + 1] << 8)));
        break;
    case Utf8String:
        s = QString::fromUtf8(c, qsizetype(n));
        break;
    // Short and long text are decoded as Latin-1, which matches the writer's ASCII-only use of
    // them.
    default:
        s = QString::fromLatin1(c, qsizetype(n));
    }
    return true;
}

bool ValueReader::readBoolean(bool &b)
{
    quint8 t = 0;
    if (!readType(t))
        return false;
    if (t != True && t != False) {
        fail(QStringLiteral("boolean expected"));
        return false;
    }
    b = t == True;
    return true;
}

bool writeCacheFile(const QString &fileName, const QByteArray &stream, QString *error)
{
    // Deflating an empty result counts as a failure, like an open, write or commit error.
    // QSaveFile replaces the target only on commit, so a failed write leaves the earlier file in
    // place.
    const QByteArray z = zlibDeflate(stream, Z_DEFAULT_COMPRESSION);
    QSaveFile f(fileName);
    if (z.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(z) != z.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

CacheRead readCacheFile(const QString &fileName, QByteArray &content, QString *error)
{
    // Cleared first, so that on Missing the content is empty.
    content.clear();
    QFile f(fileName);
    if (!f.exists())
        return CacheRead::Missing;
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return CacheRead::Damaged;
    }
    // A compressed file never needs to be larger than what it may inflate to.
    const QByteArray z = f.read(kMaxCacheFileContent);
    // A file longer than the cap is cut at the read, so its stream ends early and is reported as
    // Damaged.
    InflateResult r = zlibInflate(z, kMaxCacheFileContent);
    // The inflated part is handed over even when inflation did not complete.
    content = std::move(r.data);
    if (!r.complete) {
        if (error)
            *error = r.error;
        return CacheRead::Damaged;
    }
    return CacheRead::Complete;
}

QString accountCacheFile(const QString &kind, int account, const QString &ext)
{
    // With kind "layout", account 3 and the default ext this gives "layout.3.xcf" inside the data
    // folder.
    return QDir(getDataDir()).filePath(kind + QLatin1Char('.') + QString::number(account) + ext);
}
