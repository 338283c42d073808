// The name/value store reader ("status.xlf"): whatever it reads, it writes back and reads
// back to the same content.
#include "ValueStore.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ValueStore &store = ValueStore::instance();
    store.parse(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QByteArray once = store.serialize();
    store.parse(once);
    if (store.serialize() != once)
        std::abort();
    return 0;
}
