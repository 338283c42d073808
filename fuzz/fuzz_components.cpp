// The readers of the cache files: components, layouts, alerts and picture list, each as an
// inflated value stream and as a whole (compressed) file's content.
#include "StreamIO.h"
#include "Alerts.h"
#include "FrameInfo.h"
#include "PageComponent.h"
#include "ImageInfo.h"
#include "ValueStream.h"

#include <cstdint>

namespace {
void readAll(const QByteArray &bytes)
{
    {
        ValueReader r(bytes);
        PageComponent root;
        if (root.loadFromReader(r)) {
            ValueWriter w;
            root.saveToWriter(w);
        }
    }
    {
        ValueReader r(bytes);
        FrameInfo frame;
        frame.loadFromReader(r);
    }
    {
        ValueReader r(bytes);
        Alerts alerts;
        alerts.loadFromReader(r);
    }
    {
        ValueReader r(bytes);
        ImageInfoList list;
        list.loadFromReader(r);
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
