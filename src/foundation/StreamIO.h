#pragma once
// The binary pieces every cache and settings file of the client is made of: zlib streams
// (deflate and a bounded inflate that keeps what was good) and length-prefixed UTF-16 texts.

#include <QByteArray>
#include <QString>

struct InflateResult
{
    QByteArray data;    // everything that inflated cleanly, up to the limit
    bool complete = false; // the stream ended properly
    QString error;      // why it stopped early, empty when complete
};

// One zlib stream (with its header and checksum), written with streaming deflate.
QByteArray zlibDeflate(const QByteArray &data, int level = 9);
// Streaming inflate that never produces more than maxOutput bytes and stops at the first
// bad or missing byte, keeping what came before.
InflateResult zlibInflate(const QByteArray &compressed, qint64 maxOutput);

// Writes a text as a 4-byte little-endian count of UTF-16 code units, then the code units
// (two bytes each, little-endian).
void writeStreamString(QByteArray &out, const QString &text);

// Reads what writeStreamString wrote; never reads past the end nor allocates more than the
// bytes that are left.
class StreamReader
{
public:
    explicit StreamReader(const QByteArray &data) : m_data(data) {}
    bool readString(QString &text);
    bool atEnd() const { return m_pos >= m_data.size(); }
    qsizetype position() const { return m_pos; }

private:
    const QByteArray &m_data;
    qsizetype m_pos = 0;
};
