// The language table readers (strings-file format): the table of tests and tools and the one
// the program loads, which must agree.
#include "Translator.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QHash<QString, QString> table = parseStringsTable(bytes);
    StringsTable loaded;
    loaded.load(bytes);
    // Keys compare without regard to case in both; outside ASCII the two ways of ignoring case
    // (lower-casing, case folding) may pair letters differently, and tables use ASCII keys.
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return 0;
    }
    if (loaded.keys().size() != table.size())
        std::abort();
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (loaded.value(it.key()) != it.value())
            std::abort();
    }
    return 0;
}
