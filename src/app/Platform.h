#pragma once
// The few calls into the operating system the shell needs, one place for each platform.

#include <functional>

namespace platform {

// Turns a dark display on and resets the screen saver, so an alert is seen on a wall panel.
// X11: the DPMS extension and the screen saver reset (libXext and libX11, loaded on first
// use); Windows: the monitor power message. Where neither is available it does nothing and
// says so once in the log. False when the display could not be woken.
bool wakeDisplay();

// How the display is woken; tests replace it (a virtual X server has no DPMS).
std::function<bool()> &wakeDisplayBackend();

} // namespace platform
