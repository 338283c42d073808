// An HTTP answer (head, then a body by length, in chunks or to the end) read in pieces, also
// as a stream whose body is taken as it arrives: the result is that of the whole answer read
// at once, a body stays within its allowance (a stream's 2xx body has none, but never holds
// more than arrived), and the challenges it carries are parsed and answered.
#include "HttpMessage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>

using HttpMessage::AnswerReader;

namespace {

// Everything a reader tells about the answer, as one text.
QByteArray outcome(const AnswerReader &r)
{
    const HttpMessage::Head &h = r.head();
    QByteArray out = QByteArray::number(int(r.state())) + '/' + QByteArray::number(int(r.fault())) + '/' +
                     QByteArray::number(h.code) + '/' + h.reason + '/' + h.mediaType + '/' + h.charset + '/' +
                     QByteArray::number(h.contentLength) + '/' + QByteArray::number(h.chunked) + '/' + h.location;
    for (const auto &[name, value] : h.fields)
        out += '\n' + name + ':' + value;
    for (const QByteArray &a : h.authenticate)
        out += "\nA:" + a;
    return out + "\nB:" + r.body();
}

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

} // namespace

// Input: byte 0 holds the flags (bit 0: the answer to HEAD; bits 1-2: the body allowance;
// bit 3: the connection closes at the end; bit 4: a stream, whose 2xx body is taken piece by
// piece as it arrives), bytes 1-2 the split position (modulo the answer's length + 1), byte 3
// the size of the small pieces; then the answer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const bool noBody = data[0] & 1;
    const qint64 allowances[] = {0, 64, 4096, 1 << 20};
    const qint64 maxBody = allowances[(data[0] >> 1) & 3];
    const bool closes = data[0] & 8;
    const bool streaming = data[0] & 16;
    const QByteArrayView answer(reinterpret_cast<const char *>(data + 4), qsizetype(size - 4));
    const qsizetype split = qsizetype((data[1] << 8) | data[2]) % (answer.size() + 1);
    const qsizetype piece = 1 + data[3] % 64;

    // Feeds the pieces one by one; a stream's 2xx body is taken after each, as its reader does.
    const auto read = [&](const QList<QByteArrayView> &pieces) {
        AnswerReader r(maxBody, noBody);
        r.setStreaming(streaming);
        QByteArray taken;
        const auto take = [&] {
            const int code = r.head().code;
            if (streaming && code >= 200 && code < 300 && r.state() != AnswerReader::State::Head)
                taken += r.takeBody();
        };
        for (const QByteArrayView &p : pieces) {
            r.feed(p);
            take();
        }
        if (closes)
            r.finish();
        take();
        const int code = r.head().code;
        if (!streaming || code < 200 || code >= 300)
            check(r.body().size() <= maxBody, "body beyond its allowance");
        check(taken.size() + r.body().size() <= answer.size(), "more body than bytes");
        check(r.head().fields.size() <= HttpMessage::kMaxHeaderLines, "more header lines than allowed");
        QByteArray out = outcome(r);
        // What a stream took before a fault depends on the pieces; a whole body does not.
        if (r.state() != AnswerReader::State::Failed)
            out += "\nT:" + taken;
        return out;
    };
    const QByteArray whole = read({answer});
    const QByteArray two = read({answer.first(split), answer.sliced(split)});
    check(two == whole, "two pieces read differently from the whole");
    QList<QByteArrayView> smallPieces;
    for (qsizetype at = 0; at < answer.size(); at += piece)
        smallPieces << answer.sliced(at, qMin(piece, answer.size() - at));
    const QByteArray small = read(smallPieces);
    check(small == whole, "small pieces read differently from the whole");

    AnswerReader r(maxBody, noBody);
    r.feed(answer);
    for (const QByteArray &line : r.head().authenticate) {
        const auto challenges = HttpMessage::parseChallenges(line);
        HttpMessage::authorizationFor(challenges, {"GET", "/", r.body(), QStringLiteral("user"), QStringLiteral("pass"), "0a4f113b", 1}, true);
    }
    HttpMessage::decodeText(r.body(), r.head().charset);
    return 0;
}
