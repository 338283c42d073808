#pragma once

#include "Log.h"
// The typed value stream that the cached component, layout, picture-list and alert files are
// made of, and the zlib file wrapper around it.
//
// Each value is a type byte and its payload: 0 end of list, 1 start of list, 2/3/4 signed
// 8/16/32-bit little-endian integers, 6 short text (1-byte length, single-byte characters),
// 12 long text (32-bit length), 18 wide text (32-bit count of UTF-16 code units, UTF-16LE),
// 20 UTF-8 text (32-bit byte length), 8 false, 9 true.

#include <QByteArray>
#include <QString>

namespace ValueType {
enum : quint8 {
    EndOfList = 0,
    List = 1,
    Int8 = 2,
    Int16 = 3,
    Int32 = 4,
    String = 6,
    False = 8,
    True = 9,
    LString = 12,
    WString = 18,
    Utf8String = 20,
};
}

class ValueWriter
{
public:
    void writeListBegin() { m_data.append(char(ValueType::List)); }
    void writeListEnd() { m_data.append(char(ValueType::EndOfList)); }
    // The smallest integer type that holds v.
    void writeInteger(qint32 v);
    // Wide text when UTF-8 would not be shorter than twice the length (so the empty text
    // too), UTF-8 text when it holds non-ASCII bytes, otherwise a short or long text.
    void writeString(const QString &s);
    void writeBoolean(bool b) { m_data.append(char(b ? ValueType::True : ValueType::False)); }

    const QByteArray &data() const { return m_data; }

private:
    QByteArray m_data;
};

// Reads what ValueWriter wrote. Every read checks the type and the bytes that are left, so a
// damaged stream ends with an error instead of reading past the end or allocating more than
// the stream holds. After the first failure every read fails.
class ValueReader
{
public:
    explicit ValueReader(const QByteArray &data) : m_data(data) {}

    // The type byte of the next value; false at the end of the data.
    bool peekType(quint8 &type) const;
    bool nextIsEndOfList() const;
    bool nextIsShortString() const;

    bool readListBegin();
    bool readListEnd();
    bool readInteger(qint32 &v);
    bool readString(QString &s);
    bool readBoolean(bool &b);

    bool failed() const { return !m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    bool atEnd() const { return m_pos >= m_data.size(); }
    qsizetype position() const { return m_pos; }
    // Ends reading with this error (used by the record readers for content faults).
    void fail(const QString &why);

private:
    bool take(qsizetype n, const uchar *&p);
    bool readType(quint8 &t);

    const QByteArray &m_data;
    qsizetype m_pos = 0;
    QString m_error;
};

// Cache files: one zlib stream (default compression) of a value stream, replaced atomically.
// Larger inflated contents are not read.
constexpr qint64 kMaxCacheFileContent = 64 * 1024 * 1024;

bool writeCacheFile(const QString &fileName, const QByteArray &stream, QString *error = nullptr);

enum class CacheRead { Missing, Complete, Damaged };
// Inflates the file. Damaged: the file could not be read, or its stream ends early or exceeds
// the limit; content then holds the part that inflated cleanly.
CacheRead readCacheFile(const QString &fileName, QByteArray &content, QString *error = nullptr);

// Writes an object's value stream (its saveToWriter) as a cache file; what says which file in
// the log line of a failure.
template<typename T>
bool saveObjectToCacheFile(const T &object, const QString &fileName, const char *what)
{
    ValueWriter w;
    object.saveToWriter(w);
    QString why;
    if (writeCacheFile(fileName, w.data(), &why))
        return true;
    writeLog(QLatin1String(what) + QStringLiteral(" not written: ") + why);
    return false;
}

// Reads an object (its loadFromReader) from a cache file. A missing file leaves the object as it
// is and succeeds; a damaged one fails with the reason and leaves the object as it was.
template<typename T>
bool loadObjectFromCacheFile(T &object, const QString &fileName, QString *error)
{
    QByteArray content;
    QString why;
    const CacheRead state = readCacheFile(fileName, content, &why);
    if (state == CacheRead::Missing)
        return true;
    if (state == CacheRead::Damaged) {
        if (error)
            *error = why;
        return false;
    }
    ValueReader r(content);
    if (!object.loadFromReader(r)) {
        if (error)
            *error = r.error();
        return false;
    }
    return true;
}

// The data-folder name of a per-account cache file: kind + "." + account + ext.
QString accountCacheFile(const QString &kind, int account, const QString &ext = QStringLiteral(".xcf"));
