/*
 * Packs byte arrays into zlib streams and back through a 16 KiB scratch buffer, and writes texts
 * as a 4-byte little-endian count of UTF-16 code units followed by the units. zlibInflate caps its
 * output and keeps what inflated before a fault, so a caller can use the good part of a damaged
 * file. StreamReader::readString walks that data and checks each string before moving past it.
 */
#include "StreamIO.h"

#include <zlib.h>

QByteArray zlibDeflate(const QByteArray &data, int level)
{
    z_stream zs{};
    if (deflateInit(&zs, level) != Z_OK)
        return {};
    QByteArray out;
    char buf[16384];
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = static_cast<uInt>(data.size());
    int rc;
    do {
        zs.next_out = reinterpret_cast<Bytef *>(buf);
        zs.avail_out = sizeof buf;
        // All input is given at once, so Z_FINISH is passed every round. deflate answers Z_OK
        // while output is still pending and Z_STREAM_END once the stream is closed. Any other code
        // ends the loop and yields an empty array.
        rc = deflate(&zs, Z_FINISH);
        out.append(buf, qsizetype(sizeof buf - zs.avail_out));
    } while (rc == Z_OK);
    deflateEnd(&zs);
    return rc == Z_STREAM_END ? out : QByteArray();
}

InflateResult zlibInflate(const QByteArray &compressed, qint64 maxOutput)
{
    InflateResult r;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        r.error = QStringLiteral("inflate could not start");
        return r;
    }
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
    zs.avail_in = static_cast<uInt>(compressed.size());
    char buf[16384];
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef *>(buf);
        zs.avail_out = sizeof buf;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(sizeof buf - zs.avail_out);
        // The cap is checked before appending. With maxOutput 20000 and 16384 bytes already held,
        // a second full buffer would make 32768, so only 3616 more bytes are kept and complete
        // stays false.
        if (r.data.size() + produced > maxOutput) {
            r.data.append(buf, qsizetype(maxOutput - r.data.size()));
            r.error = QStringLiteral("data larger than allowed");
            break;
        }
        r.data.append(buf, produced);
        if (rc == Z_STREAM_END) {
            r.complete = true;
            break;
        }
        // Z_BUF_ERROR, or Z_OK with all input used and nothing produced, means the input ended
        // before the stream's end marker.
        if (rc == Z_BUF_ERROR || (rc == Z_OK && zs.avail_in == 0 && produced == 0)) {
            r.error = QStringLiteral("data cut short");
            break;
        }
        if (rc != Z_OK) {
            r.error = zs.msg ? QString::fromLatin1(zs.msg) : QStringLiteral("corrupt data");
            break;
        }
    }
    inflateEnd(&zs);
    return r;
}

void writeStreamString(QByteArray &out, const QString &text)
{
    const quint32 n = quint32(text.size());
    const char len[4] = {char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char((n >> 24) & 0xFF)};
    out.append(len, 4);
    for (QChar c : text) {
        const ushort u = c.unicode();
        out.append(char(u & 0xFF));
        out.append(char(u >> 8));
    }
}

bool StreamReader::readString(QString &text)
{
    if (m_data.size() - m_pos < 4)
        return false;
    const auto *p = reinterpret_cast<const uchar *>(m_data.constData() + m_pos);
    const quint32 n = quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
    const qsizetype left = m_data.size() - m_pos - 4;
    // This is computed in 64 bits so a count near 2^32 cannot wrap. Nothing is allocated until the
    // bytes are known to be present.
    if (qint64(n) * 2 > left)
        return false;
    QString s(qsizetype(n), Qt::Uninitialized);
    const uchar *q = p + 4;
    for (quint32 i = 0; i < n; ++i)
        s[qsizetype(i)] = QChar(ushort(q[2 * i] | (q[2 * i + 1] << 8)));
    // m_pos moves only on success, so a failed read leaves the reader where it was.
    m_pos += 4 + qsizetype(n) * 2;
    text = std::move(s);
    return true;
}
