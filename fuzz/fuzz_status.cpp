// The status text of the persistent channel, as list pages, photo pages and the alert
// handling read it.
#include "StatusData.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    parseListPageStatus(text);
    parsePhotoPageStatus(text);
    bool ok = false;
    parseAlertRecords(text, &ok);
    return 0;
}
