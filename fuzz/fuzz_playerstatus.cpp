// An audio player's status value as the device sends it (Base64 JSON), taken by the player's
// status model; the input is tried as the value itself and as the JSON inside it. The state
// must stay within its bounds whatever arrives.
#include "PlayerStatus.h"

#include <cstdint>

namespace {

void check(const PlayerState &s)
{
    if (s.volume < 0 || s.volume > 100 || s.position < 0 || s.position > s.duration || s.duration < 0)
        __builtin_trap();
    for (size_t i = 0; i < s.rooms.size(); ++i)
        if (s.rooms[i].first && i != 0)
            __builtin_trap();
    for (int width : {0, 1, 800})
        if (const auto at = PlayerState::seekPosition(s.duration, 400, width); at && (*at < 0 || *at > s.duration))
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    PlayerState s(QStringLiteral("RINCON_FUZZ01400"));
    s.take(QString::fromUtf8(bytes), 0);
    check(s);
    s.take(QString::fromLatin1(bytes.toBase64()), 500);
    check(s);
    s.advance(1000);
    check(s);
    if (!s.cellLine().size())
        __builtin_trap();
    s.titleLine();
    s.secondLine();
    s.positionText();
    s.remainingText();
    return 0;
}
