// The readers of the cache files: components, layouts, alerts and picture list, each as an
// inflated value stream and as a whole (compressed) file's content.
#include "StreamIO.h"
#include "ThovraAlerts.h"
#include "ThovraFrameInfo.h"
#include "ThovraPageComponent.h"
#include "TImageInfo.h"
#include "hovraValueStream.h"

#include <cstdint>

namespace {
void readAll(const QByteArray &bytes)
{
    {
        TValueReader r(bytes);
        ThovraPageComponent root;
        if (root.LoadFromReader(r)) {
            TValueWriter w;
            root.SaveToWriter(w);
        }
    }
    {
        TValueReader r(bytes);
        ThovraFrameInfo frame;
        frame.LoadFromReader(r);
    }
    {
        TValueReader r(bytes);
        ThovraAlerts alerts;
        alerts.LoadFromReader(r);
    }
    {
        TValueReader r(bytes);
        TImageInfoList list;
        list.LoadFromReader(r);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    readAll(raw);
    const InflateResult z = zlibInflate(raw, 1 << 22);
    if (!z.data.isEmpty())
        readAll(z.data);
    return 0;
}
