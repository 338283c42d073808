// The persistent channel's framing: whatever pieces the reads deliver the stream in, the
// results are those of the whole stream read at once. The input names the pieces and the
// stream positions at which the client sent a poll; a poll is tied to a position of the
// stream, not to a piece, so every run sends its polls at the same places.
#include "Protocol.h"

#include <QList>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using Protocol::ChannelFramer;

namespace {

// Reads the stream in pieces of the given sizes (cycled; none: all at once), cut also at every
// poll position, and collects every result in order.
QList<QByteArray> run(const QByteArray &stream, const QList<int> &pieces, const QList<qsizetype> &polls)
{
    ChannelFramer f;
    QList<QByteArray> out;
    const auto drain = [&] {
        while (auto r = f.next()) {
            out << (r->kind == ChannelFramer::Kind::Status ? "S:" : "A:") + r->text;
            Protocol::parseChannelAnswer(r->text);
        }
        f.takeReady();
        f.takePollDone();
    };
    qsizetype pos = 0;
    qsizetype nextPoll = 0;
    for (int i = 0; pos < stream.size(); ++i) {
        while (nextPoll < polls.size() && polls[nextPoll] <= pos) {
            f.expectPollAnswer();
            ++nextPoll;
        }
        qsizetype n = pieces.isEmpty() ? stream.size() - pos : qMax(1, pieces[i % pieces.size()]);
        if (nextPoll < polls.size())
            n = qMin(n, polls[nextPoll] - pos);
        f.append(stream.mid(pos, n));
        pos += n;
        drain();
    }
    return out;
}

void report(const char *what, const QList<QByteArray> &whole, const QList<QByteArray> &split)
{
    std::fprintf(stderr, "%s: %lld results read whole, %lld in pieces\n", what, qlonglong(whole.size()),
                 qlonglong(split.size()));
    for (qsizetype i = 0; i < qMax(whole.size(), split.size()); ++i)
        if (i >= whole.size() || i >= split.size() || whole[i] != split[i]) {
            std::fprintf(stderr, "first difference at result %lld: whole [%s], pieces [%s]\n", qlonglong(i),
                         i < whole.size() ? whole[i].toHex().constData() : "",
                         i < split.size() ? split[i].toHex().constData() : "");
            break;
        }
    std::abort();
}

} // namespace

// Input: byte 0 holds the number of piece sizes (low 3 bits) and of poll positions (next
// 3 bits); then the piece sizes (mod 64), the poll positions (mod the stream's length + 1),
// then the stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t npieces = data[0] % 8;
    const size_t npolls = (data[0] >> 3) % 8;
    const size_t skip = 1 + npieces + npolls;
    if (skip >= size)
        return 0;
    const QByteArray stream(reinterpret_cast<const char *>(data + skip), qsizetype(size - skip));
    QList<int> pieces;
    for (size_t i = 1; i <= npieces; ++i)
        pieces << int(data[i] % 64);
    QList<qsizetype> polls;
    for (size_t i = 1 + npieces; i < skip; ++i)
        polls << qsizetype(data[i] % (stream.size() + 1));
    std::sort(polls.begin(), polls.end());

    const QList<QByteArray> whole = run(stream, {}, polls);
    const QList<QByteArray> split = run(stream, pieces, polls);
    if (split != whole)
        report("the given pieces", whole, split);
    const QList<QByteArray> bytes = run(stream, {1}, polls);
    if (bytes != whole)
        report("byte by byte", whole, bytes);
    return 0;
}
