// The settings file reader: a zlib stream of length-prefixed texts.
#include "SettingsFile.h"
#include "StreamIO.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    // As a whole file (compressed) and as already inflated content.
    const InflateResult z = zlibInflate(raw, 1 << 20);
    AppSettings a;
    parseSettingsContent(z.data, a);
    AppSettings b;
    parseSettingsContent(raw, b);
    // What was read can always be written again (without the PIN, whose stretching is slow).
    b.SetupPIN.clear();
    serializeSettingsContent(b);
    return 0;
}
