// A camera's multipart stream: whatever pieces the reads deliver it in, the pictures and the
// failure are those of the whole stream read at once, and nothing grows past its bounds.
#include "MultipartReader.h"

#include <QList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

struct Outcome
{
    QList<QByteArray> pictures;
    bool failed = false;
    bool operator==(const Outcome &) const = default;
};

Outcome run(const QByteArray &boundary, const QByteArray &stream, qsizetype piece)
{
    MultipartReader r(boundary, 4096);
    Outcome out;
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        r.append(stream.mid(at, piece));
        while (auto p = r.next()) {
            if (p->size() > 4096)
                std::abort();
            out.pictures << *p;
        }
    }
    out.failed = r.failed();
    return out;
}

} // namespace

// Input: byte 0 the piece size (mod 64, at least 1), byte 1 the boundary's length (mod 16),
// then the boundary, then the stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const qsizetype piece = qMax(1, int(data[0] % 64));
    const size_t blen = data[1] % 16;
    if (2 + blen > size)
        return 0;
    const QByteArray boundary(reinterpret_cast<const char *>(data + 2), qsizetype(blen));
    const QByteArray stream(reinterpret_cast<const char *>(data + 2 + blen), qsizetype(size - 2 - blen));
    const Outcome whole = run(boundary, stream, qMax<qsizetype>(1, stream.size()));
    const Outcome split = run(boundary, stream, piece);
    const Outcome bytes = run(boundary, stream, 1);
    if (!(whole == split) || !(whole == bytes)) {
        std::fprintf(stderr, "pieces differ: whole %lld pictures (failed %d), pieces %lld (failed %d), bytes %lld (failed %d)\n",
                     qlonglong(whole.pictures.size()), whole.failed, qlonglong(split.pictures.size()), split.failed,
                     qlonglong(bytes.pictures.size()), bytes.failed);
        std::abort();
    }
    return 0;
}
