#pragma once
// The few calls into the operating system the shell needs, one place for each platform.

#include <functional>

class QWidget;

namespace platform {

// Turns a dark display on and resets the screen saver, so an alert is seen on a wall panel.
// X11: the DPMS extension and the screen saver reset (libXext and libX11, loaded on first
// use); Windows: the monitor power message. Where neither is available it does nothing and
// says so once in the log. False when the display could not be woken.
bool wakeDisplay();

// How the display is woken; tests replace it (a virtual X server has no DPMS).
std::function<bool()> &wakeDisplayBackend();

// Whether a window manager runs. Without one (a bare X session) a window sets its full-screen
// geometry itself. Windows and Wayland always have one.
bool hasWindowManager();
// Wayland: a client can neither place its window nor learn where it is, so the behaviours that
// move the window (auto-hide, snapping, start position) are off there.
bool isWayland();

// Keeps the top-level window above the others (or not), without hiding it to change its flags.
void setStayOnTop(QWidget *window, bool on);
// Takes the window manager's frame off the shown window (or gives it back).
void setFrameless(QWidget *window, bool on);

// Runs onTerminate on the main thread when the system asks the program to end (SIGTERM, SIGINT
// and SIGHUP on Unix: a shutdown or `systemctl stop`). Installed once; a later call replaces
// the function.
void installTerminationHandler(std::function<void()> onTerminate);

} // namespace platform
