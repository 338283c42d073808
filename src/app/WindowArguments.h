#pragma once
// The window options of the command line: size, position, maximised, minimised and kiosk.
// They are read before the toolkit starts, so that a clear kiosk PIN is hashed and wiped from
// the program's arguments before anything (the process list, the log) can show it.

#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

enum class WindowPosition { None, Center, Left, Right, Top, Bottom };
enum class WantedWindowState { Unchanged, Normal, Minimized, Maximized };

struct WindowArguments
{
    std::optional<QSize> size;
    WindowPosition position = WindowPosition::None;
    // Later options win: "--size" and "--position" ask for the normal state.
    WantedWindowState state = WantedWindowState::Unchanged;
    bool kiosk = false;
    // The PIN that releases the kiosk, always in the settings' hashed form; empty: none.
    QString kioskPinHash;
    // "--hash-pin": print the hash of a PIN read from standard input and stop.
    bool hashPin = false;
};

struct WindowArgumentsResult
{
    WindowArguments arguments;
    // Empty when every window option read; otherwise what is wrong (the program stops with 2).
    QString error;
    // The arguments that are not window options, in their order (for the other options).
    QStringList rest;
    // Indexes (into the list given) of arguments that held a PIN in the clear.
    QList<int> clearPinArguments;
};

// Takes the window options out of args (args[0] is the program). Options match exactly:
// "--size=WxH" or "--size WxH", "--position=center|left|right|top|bottom" (or with a space),
// "--maximized", "--minimized", "--kiosk" or "--kiosk=PIN" (a PIN hash as the settings store
// it, or digits, hashed at once), "--hash-pin".
WindowArgumentsResult extractWindowArguments(const QStringList &args);

// The lines --help shows for the window options.
QString windowOptionsHelp();

// Overwrites the arguments that held a clear PIN in the process's own argument memory, so the
// process list no longer shows them.
void wipeArguments(int argc, char *argv[], const QList<int> &indexes);
