// The settings file reader: a zlib stream of length-prefixed texts. Whatever it reads can be
// written again, and what was written reads back whole to the same settings.
#include "SettingsFile.h"
#include "StreamIO.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Writes what was read, reads it back and checks that the second reading is whole and writes
// the same bytes again.
void roundTrip(AppSettings &read)
{
    // Without the PIN, whose stretching is slow (it is written as it was read).
    read.SetupPIN.clear();
    const QByteArray written = serializeSettingsContent(read);
    AppSettings back;
    const SettingsReadResult r = parseSettingsContent(written, back);
    if (!r.complete || r.accountsRead != int(read.accounts.size())) {
        std::fprintf(stderr, "what was written did not read back whole: %s, %d of %d accounts\n",
                     qPrintable(r.error), r.accountsRead, int(read.accounts.size()));
        std::abort();
    }
    back.SetupPIN.clear();
    if (serializeSettingsContent(back) != written) {
        std::fprintf(stderr, "read back, the settings write other bytes\n");
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    // As a whole file (compressed) and as already inflated content.
    const InflateResult z = zlibInflate(raw, 1 << 20);
    AppSettings a;
    parseSettingsContent(z.data, a);
    roundTrip(a);
    AppSettings b;
    parseSettingsContent(raw, b);
    roundTrip(b);
    return 0;
}
