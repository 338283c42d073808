// The window options of the command line: whatever the arguments, the reader ends with either
// an error or options that hold (a size within bounds, a kiosk PIN only as a hash), and every
// argument it does not take is handed on unchanged and in order.
#include "PinHash.h"
#include "WindowArguments.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One argument a line.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList args = text.split(QLatin1Char('\n'));
    args.prepend(QStringLiteral("hovra"));
    if (args.size() > 64)
        return 0;
    const WindowArgumentsResult r = extractWindowArguments(args);
    for (const int i : r.clearPinArguments)
        if (i <= 0 || i >= args.size() || !args[i].startsWith(QLatin1String("--kiosk=")))
            std::abort();
    if (!r.error.isEmpty())
        return 0;
    const WindowArguments &w = r.arguments;
    if (w.size && (w.size->width() < 1 || w.size->height() < 1 || w.size->width() > 100000 || w.size->height() > 100000))
        std::abort();
    if (!w.kioskPinHash.isEmpty() && (!w.kiosk || !isPinHash(w.kioskPinHash)))
        std::abort();
    // What is left over is a subsequence of the arguments, the program name first.
    qsizetype at = 0;
    for (const QString &left : r.rest) {
        while (at < args.size() && args[at] != left)
            ++at;
        if (at == args.size())
            std::abort();
        ++at;
    }
    if (r.rest.isEmpty() || r.rest.first() != QLatin1String("hovra"))
        std::abort();
    return 0;
}
