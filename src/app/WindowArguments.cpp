/*
 * Splits the command line into window options and everything else. extractWindowArguments walks
 * the list once, parses each window option with the helpers in the anonymous namespace, and copies
 * every other argument into rest in its original order. It stops at the first bad option and
 * returns an error message. A PIN given in digits is hashed at once, and its index is recorded so
 * that wipeArguments can overwrite it later in the process's own argv. windowOptionsHelp supplies
 * the matching help text.
 */
#include "WindowArguments.h"

#include "PinHash.h"

#include <algorithm>
#include <cstring>

namespace {

// The largest size anyone could mean; the window clamps to its screen later.
constexpr int kLargestSide = 100000;

// Empty text counts as not digits, so "" and "x650" are rejected. Only 0 to 9 pass, which keeps
// signs and spaces away from the toInt calls that follow.
bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

std::optional<QSize> readSize(const QString &text)
{
    // Only a lowercase 'x' separates the two numbers. For example, "400x650" gives {"400", "650"},
    // while "400X650" gives one part and is rejected.
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() != 2 || !allDigits(parts[0]) || !allDigits(parts[1]))
        return std::nullopt;
    bool okW = false, okH = false;
    const int w = parts[0].toInt(&okW);
    const int h = parts[1].toInt(&okH);
    // toInt fails on numbers too large for an int, such as "99999999999", and so does the range
    // check on anything above kLargestSide. Zero is refused too, so "0x650" gives nullopt.
    if (!okW || !okH || w < 1 || h < 1 || w > kLargestSide || h > kLargestSide)
        return std::nullopt;
    return QSize(w, h);
}

std::optional<WindowPosition> readPosition(const QString &text)
{
    // The names must match exactly and in lowercase. "Center" and "centre" both give nullopt.
    static const std::pair<const char *, WindowPosition> names[] = {{"center", WindowPosition::Center},
                                                                    {"left", WindowPosition::Left},
                                                                    {"right", WindowPosition::Right},
                                                                    {"top", WindowPosition::Top},
                                                                    {"bottom", WindowPosition::Bottom}};
    for (const auto &[name, position] : names)
        if (text == QLatin1String(name))
            return position;
    return std::nullopt;
}

} // namespace

WindowArgumentsResult extractWindowArguments(const QStringList &args)
{
    WindowArgumentsResult r;
    WindowArguments &w = r.arguments;
    // Returns a copy of r with the message set. The options read so far and the rest collected so
    // far stay in that copy.
    const auto fail = [&r](const QString &message) {
        r.error = message;
        return r;
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // The program name is always passed on as the first entry of rest and is never parsed as
        // an option.
        if (i == 0) {
            r.rest << a;
            continue;
        }
        // "--name=value" or "--name value" for the options with a value.
        const auto valueOf = [&](const QString &name, QString &value) {
            // In the separate form, the next argument is consumed by advancing i, so it is never
            // treated as an option or put into rest. A trailing "--size" with nothing after it
            // returns false. "--size=" gives an empty value, which the parser then rejects.
            if (a == name) {
                if (i + 1 >= args.size())
                    return false;
                value = args[++i];
                return true;
            }
            if (a.startsWith(name + QLatin1Char('='))) {
                value = a.mid(name.size() + 1);
                return true;
            }
            return false;
        };
        QString value;
        if (a == QLatin1String("--size") || a.startsWith(QLatin1String("--size="))) {
            if (!valueOf(QStringLiteral("--size"), value))
                return fail(QStringLiteral("--size: needs WIDTHxHEIGHT, for example --size=400x650"));
            const std::optional<QSize> size = readSize(value);
            if (!size)
                return fail(QStringLiteral("--size: not WIDTHxHEIGHT in pixels: ") + value);
            // Each option overwrites the earlier one, so a second --size wins. Setting Normal lets
            // a later --maximized or --minimized still override it.
            w.size = size;
            w.state = WantedWindowState::Normal;
        } else if (a == QLatin1String("--position") || a.startsWith(QLatin1String("--position="))) {
            if (!valueOf(QStringLiteral("--position"), value))
                return fail(QStringLiteral("--position: needs center, left, right, top or bottom"));
            const std::optional<WindowPosition> position = readPosition(value);
            if (!position)
                return fail(QStringLiteral("--position: center, left, right, top or bottom, not: ") + value);
            w.position = *position;
            w.state = WantedWindowState::Normal;
        } else if (a == QLatin1String("--maximized")) {
            w.state = WantedWindowState::Maximized;
        } else if (a == QLatin1String("--minimized")) {
            w.state = WantedWindowState::Minimized;
        } else if (a == QLatin1String("--kiosk")) {
            w.kiosk = true;
            // A plain --kiosk after "--kiosk=PIN" drops the PIN again, so the last kiosk option
            // decides.
            w.kioskPinHash.clear();
        } else if (a.startsWith(QLatin1String("--kiosk="))) {
            // Skips the 8 characters of "--kiosk=".
            const QString pin = a.mid(8);
            if (isPinHash(pin)) {
                w.kiosk = true;
                w.kioskPinHash = pin;
            } else if (allDigits(pin)) {
                // A PIN in the clear: kept only as its hash, and wiped from the arguments.
                w.kiosk = true;
                w.kioskPinHash = hashPIN(pin);
                // Only the index is kept, never the digits. wipeArguments later uses it to rewrite
                // argv.
                r.clearPinArguments << i;
            } else {
                // Any non-empty value that is neither a hash nor digits is also marked for wiping,
                // even though parsing fails here. An empty value is not marked.
                if (!pin.isEmpty())
                    r.clearPinArguments << i;
                return fail(pin.isEmpty() ? QStringLiteral("--kiosk=: no PIN given (--kiosk alone is a kiosk without PIN)")
                                          : QStringLiteral("--kiosk: the PIN is digits, or a hash made by hovra --hash-pin"));
            }
        } else if (a == QLatin1String("--hash-pin")) {
            w.hashPin = true;
        } else {
            r.rest << a;
        }
    }
    return r;
}

QString windowOptionsHelp()
{
    return QStringLiteral(
        "Window options:\n"
        "  --size=WIDTHxHEIGHT        Window size in pixels (at most the screen's).\n"
        "  --position=WHERE           center, left, right, top or bottom of the screen.\n"
        "  --maximized                Start maximised (that is full screen).\n"
        "  --minimized                Start minimised.\n"
        "  --kiosk[=PIN-HASH]         Kiosk: full screen, no menu, the user cannot close\n"
        "                             the window. A click on the status icon asks for the\n"
        "                             PIN and leaves full screen. Give the PIN as a hash,\n"
        "                             so that it never shows in the process list:\n"
        "                             make one with  hovra --hash-pin  (a PIN given in\n"
        "                             digits is hashed at once, but is seen briefly).\n"
        "  --hash-pin                 Read a PIN (digits) from standard input, print its\n"
        "                             hash for --kiosk=, and stop.\n");
}

void wipeArguments(int argc, char *argv[], const QList<int> &indexes)
{
    // The argument becomes "--kiosk" (the rest of its memory zeros): read again, it still asks
    // for the kiosk, and the PIN is gone.
    static const char kept[] = "--kiosk";
    // The indexes are positions in the list given to extractWindowArguments, so they fit argv only
    // if that list was built from argv in the same order. Index 0, indexes out of range and null
    // entries are skipped.
    for (const int i : indexes) {
        if (i <= 0 || i >= argc || !argv[i])
            continue;
        const size_t length = std::strlen(argv[i]);
        std::memset(argv[i], 0, length);
        // Only 7 bytes are copied, without the terminator. For "--kiosk=1234" (12 bytes), all 12
        // are zeroed and then "--kiosk" is written, so the zeros end the string. A shorter
        // argument keeps its own terminator.
        std::memcpy(argv[i], kept, std::min(length, sizeof(kept) - 1));
    }
}
