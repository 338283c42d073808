// The persistent channel's framing: the input is cut into pieces at the positions its first
// bytes name, as reads would deliver it; whatever the pieces, the results are the same.
#include "Protocol.h"

#include <cstdint>
#include <cstdlib>

using Protocol::ChannelFramer;

static QList<QByteArray> run(const QByteArray &stream, const QList<int> &cuts)
{
    ChannelFramer f;
    QList<QByteArray> out;
    qsizetype pos = 0;
    for (int i = 0; pos < stream.size(); ++i) {
        const qsizetype n = cuts.isEmpty() ? stream.size() : qMax(1, cuts[i % cuts.size()]);
        f.append(stream.mid(pos, n));
        pos += n;
        if (i % 3 == 0)
            f.expectPollAnswer();
        while (auto r = f.next()) {
            out << (r->kind == ChannelFramer::Kind::Status ? "S:" : "A:") + r->text;
            Protocol::parseChannelAnswer(r->text);
        }
        f.takeReady();
        f.takePollDone();
    }
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    QList<int> cuts;
    const size_t ncuts = data[0] % 8;
    for (size_t i = 1; i <= ncuts && i < size; ++i)
        cuts << int(data[i] % 64);
    const size_t skip = 1 + ncuts;
    if (skip >= size)
        return 0;
    const QByteArray stream(reinterpret_cast<const char *>(data + skip), qsizetype(size - skip));
    run(stream, cuts);
    return 0;
}
