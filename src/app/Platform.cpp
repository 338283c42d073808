/*
 * Wraps the few system calls the shell makes, with one branch per platform chosen at compile time.
 * Waking the display goes through a replaceable backend function that defaults to the platform's
 * systemWake; wakeDisplay calls it and logs only the first failure. On X11 the libX11 and libXext
 * entry points are resolved lazily into one shared XCalls table, which both the wake and the
 * window-manager check use. On Unix a termination signal becomes a byte on a socket pair whose
 * read end a notifier on the main thread watches, so the stored callback runs outside the signal
 * handler.
 */
#include "Platform.h"

#include "Log.h"

#include <QGuiApplication>
#include <QLibrary>
#include <QWidget>
#include <QWindow>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <QSocketNotifier>
#include <QtGui/qguiapplication_platform.h>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

#if defined(Q_OS_WIN)
bool systemWake()
{
    // Posted, not sent: a window that hangs must not hang the client.
    PostMessageW(HWND_BROADCAST, WM_SYSCOMMAND, SC_MONITORPOWER, LPARAM(-1));
    // Without ES_CONTINUOUS this only resets the display idle timer once, so the display is not
    // turned straight off again.
    SetThreadExecutionState(ES_DISPLAY_REQUIRED);
    // The results of both calls are not checked, so the Windows wake reports success in every
    // case.
    return true;
}
#elif defined(QT_FEATURE_xcb) || defined(Q_OS_LINUX)
// The X calls, resolved when first needed so that the client does not load the libraries at
// every start. Display is opaque here.
struct XCalls
{
    using QueryExtension = int (*)(void *, int *, int *);
    using Capable = unsigned char (*)(void *);
    using ForceLevel = int (*)(void *, unsigned short);
    using ResetScreenSaver = int (*)(void *);
    using Flush = int (*)(void *);
    using InternAtom = unsigned long (*)(void *, const char *, int);
    using DefaultRootWindow = unsigned long (*)(void *);
    using GetWindowProperty = int (*)(void *, unsigned long, unsigned long, long, long, int, unsigned long,
                                      unsigned long *, int *, unsigned long *, unsigned long *, unsigned char **);
    using Free = int (*)(void *);
    // Each pointer stays null when its symbol or library is missing; callers test the ones they
    // need before calling.
    InternAtom internAtom = nullptr;
    DefaultRootWindow defaultRootWindow = nullptr;
    GetWindowProperty getWindowProperty = nullptr;
    Free free = nullptr;
    QueryExtension dpmsQueryExtension = nullptr;
    Capable dpmsCapable = nullptr;
    ForceLevel dpmsForceLevel = nullptr;
    ResetScreenSaver resetScreenSaver = nullptr;
    Flush flush = nullptr;
    // True when the two calls the wake cannot do without resolved (screen saver reset and flush);
    // the DPMS and property calls are optional and tested one by one.
    bool loaded = false;

    static XCalls &get()
    {
        // Built once, on the first call, by a static initialiser; later calls return the same
        // table even when loading failed.
        static XCalls calls = [] {
            XCalls c;
            // Static, so the libraries stay loaded for the program's life and the resolved
            // pointers stay valid; the version 6 asks for the ".so.6" file names.
            static QLibrary x11(QStringLiteral("X11"), 6);
            static QLibrary xext(QStringLiteral("Xext"), 6);
            c.resetScreenSaver = reinterpret_cast<ResetScreenSaver>(x11.resolve("XResetScreenSaver"));
            c.flush = reinterpret_cast<Flush>(x11.resolve("XFlush"));
            c.internAtom = reinterpret_cast<InternAtom>(x11.resolve("XInternAtom"));
            c.defaultRootWindow = reinterpret_cast<DefaultRootWindow>(x11.resolve("XDefaultRootWindow"));
            c.getWindowProperty = reinterpret_cast<GetWindowProperty>(x11.resolve("XGetWindowProperty"));
            c.free = reinterpret_cast<Free>(x11.resolve("XFree"));
            c.dpmsQueryExtension = reinterpret_cast<QueryExtension>(xext.resolve("DPMSQueryExtension"));
            c.dpmsCapable = reinterpret_cast<Capable>(xext.resolve("DPMSCapable"));
            c.dpmsForceLevel = reinterpret_cast<ForceLevel>(xext.resolve("DPMSForceLevel"));
            c.loaded = c.resetScreenSaver && c.flush;
            return c;
        }();
        return calls;
    }
};

void *x11Display()
{
    // Null when there is no application yet or the platform plugin is not X11 (for example
    // Wayland); both callers treat that as no X display.
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? static_cast<void *>(x11->display()) : nullptr;
}

// A window manager that follows the desktop conventions names its check window on the root.
bool systemHasWindowManager()
{
    void *display = x11Display();
    // Without an X display, only a Wayland session counts as having a window manager.
    if (!display)
        return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    XCalls &x = XCalls::get();
    // When any property call could not be resolved the check cannot be made, and a window manager
    // is assumed.
    if (!x.internAtom || !x.defaultRootWindow || !x.getWindowProperty || !x.free)
        return true;
    // The last argument asks for the atom only if it already exists; zero means no client ever
    // created it, so no window manager of that kind runs.
    const unsigned long check = x.internAtom(display, "_NET_SUPPORTING_WM_CHECK", 1);
    if (!check)
        return false;
    constexpr unsigned long kAnyPropertyType = 0;
    unsigned long type = 0, items = 0, after = 0;
    int format = 0;
    unsigned char *data = nullptr;
    // Reads at most one 32-bit unit of the property from the root window, of any type, without
    // deleting it; status 0 is Success and items counts the units returned.
    const int status = x.getWindowProperty(display, x.defaultRootWindow(display), check, 0, 1, 0, kAnyPropertyType,
                                           &type, &format, &items, &after, &data);
    // Freed whenever data came back, even when the result is empty.
    if (data)
        x.free(data);
    return status == 0 && items > 0;
}

bool systemWake()
{
    void *display = x11Display();
    // No X display: wakeDisplay logs the failure once.
    if (!display)
        return false;
    XCalls &x = XCalls::get();
    if (!x.loaded)
        return false;
    constexpr unsigned short kDpmsModeOn = 0;
    int event = 0, error = 0;
    // The DPMS calls are made only when all three resolved and the server has the extension and is
    // DPMS-capable; otherwise the screen saver is still reset and the wake reports success.
    if (x.dpmsQueryExtension && x.dpmsCapable && x.dpmsForceLevel && x.dpmsQueryExtension(display, &event, &error) &&
        x.dpmsCapable(display))
        x.dpmsForceLevel(display, kDpmsModeOn);
    x.resetScreenSaver(display);
    // Xlib buffers requests; the flush sends them to the server now.
    x.flush(display);
    return true;
}
#else
bool systemWake()
{
    // Other platforms cannot wake the display.
    return false;
}
#endif

#if defined(Q_OS_WIN)
bool systemHasWindowManager()
{
    return true;
}
#elif !(defined(QT_FEATURE_xcb) || defined(Q_OS_LINUX))
bool systemHasWindowManager()
{
    // Neither Windows nor X11/Linux: no window manager is assumed.
    return false;
}
#endif

#if !defined(Q_OS_WIN)
// A signal handler may only write to a pipe; the main thread's notifier does the rest.
int g_signalSockets[2] = {-1, -1};
// Replaced on each install call and read only by the notifier's slot on the main thread.
std::function<void()> g_onTerminate;

// Does nothing but write, which may be called from a signal handler; the write end is index 0 and
// the notifier reads index 1, and the result is ignored since nothing can be reported from here.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalSockets[0], &byte, 1);
}
#endif

} // namespace

// A function-local static, so tests can assign through the returned reference at any time; an
// empty function makes wakeDisplay report failure.
std::function<bool()> &wakeDisplayBackend()
{
    static std::function<bool()> backend = systemWake;
    return backend;
}

bool hasWindowManager()
{
    return systemHasWindowManager();
}

bool isWayland()
{
    // Decided by the platform plugin's name, such as "wayland" or "wayland-egl".
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// A null widget, or one that has no native window yet because it was never shown, is ignored.
void setStayOnTop(QWidget *window, bool on)
{
    // Changing the widget's flags would hide and remake the native window; the native window's
    // own flags change the window manager's state of the shown window.
    if (QWindow *w = window ? window->windowHandle() : nullptr)
        w->setFlag(Qt::WindowStaysOnTopHint, on);
}

// Same path as setStayOnTop, for the frame hint.
void setFrameless(QWidget *window, bool on)
{
    if (QWindow *w = window ? window->windowHandle() : nullptr)
        w->setFlag(Qt::FramelessWindowHint, on);
}

void installTerminationHandler(std::function<void()> onTerminate)
{
#if defined(Q_OS_WIN)
    // Windows ends a session through the toolkit's commit request (see the main window).
    Q_UNUSED(onTerminate);
#else
    // Stored before the early return, so a later call only swaps the callback.
    g_onTerminate = std::move(onTerminate);
    // The sockets, notifier and handlers are set up only on the first successful call.
    if (g_signalSockets[0] >= 0)
        return;
    // On failure no handler is installed and the signals keep their default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalSockets) != 0) {
        writeLog(QStringLiteral("Termination signals are not handled (no socket pair)"));
        return;
    }
    // Parented to the application, so it lives as long as the application does; its slot runs in
    // the main thread's event loop.
    auto *notifier = new QSocketNotifier(g_signalSockets[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        // Reads one byte per activation; several quick signals leave several bytes, and each one
        // runs the callback again.
        [[maybe_unused]] const ssize_t read = ::read(g_signalSockets[1], &byte, 1);
        if (g_onTerminate)
            g_onTerminate();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls the signal interrupts resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    // All three signals share the one handler, and the callback cannot tell which one arrived.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
#endif
}

bool wakeDisplay()
{
    const std::function<bool()> &backend = wakeDisplayBackend();
    // An empty backend counts as a failed wake and is not called.
    const bool woken = backend && backend();
    // Static across calls: only the first failure is logged, later ones are silent, and a success
    // does not reset it.
    static bool told = false;
    if (!woken && !told) {
        told = true;
        writeLog(QStringLiteral("The display cannot be woken on this system (%1)").arg(QGuiApplication::platformName()));
    }
    return woken;
}

} // namespace platform
