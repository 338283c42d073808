#include "Platform.h"

#include "Log.h"

#include <QGuiApplication>
#include <QLibrary>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <QtGui/qguiapplication_platform.h>
#endif

namespace platform {

namespace {

#if defined(Q_OS_WIN)
bool systemWake()
{
    // Posted, not sent: a window that hangs must not hang the client.
    PostMessageW(HWND_BROADCAST, WM_SYSCOMMAND, SC_MONITORPOWER, LPARAM(-1));
    SetThreadExecutionState(ES_DISPLAY_REQUIRED);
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
    QueryExtension dpmsQueryExtension = nullptr;
    Capable dpmsCapable = nullptr;
    ForceLevel dpmsForceLevel = nullptr;
    ResetScreenSaver resetScreenSaver = nullptr;
    Flush flush = nullptr;
    bool loaded = false;

    static XCalls &get()
    {
        static XCalls calls = [] {
            XCalls c;
            static QLibrary x11(QStringLiteral("X11"), 6);
            static QLibrary xext(QStringLiteral("Xext"), 6);
            c.resetScreenSaver = reinterpret_cast<ResetScreenSaver>(x11.resolve("XResetScreenSaver"));
            c.flush = reinterpret_cast<Flush>(x11.resolve("XFlush"));
            c.dpmsQueryExtension = reinterpret_cast<QueryExtension>(xext.resolve("DPMSQueryExtension"));
            c.dpmsCapable = reinterpret_cast<Capable>(xext.resolve("DPMSCapable"));
            c.dpmsForceLevel = reinterpret_cast<ForceLevel>(xext.resolve("DPMSForceLevel"));
            c.loaded = c.resetScreenSaver && c.flush;
            return c;
        }();
        return calls;
    }
};

bool systemWake()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    void *display = x11 ? static_cast<void *>(x11->display()) : nullptr;
    if (!display)
        return false;
    XCalls &x = XCalls::get();
    if (!x.loaded)
        return false;
    constexpr unsigned short kDpmsModeOn = 0;
    int event = 0, error = 0;
    if (x.dpmsQueryExtension && x.dpmsCapable && x.dpmsForceLevel && x.dpmsQueryExtension(display, &event, &error) &&
        x.dpmsCapable(display))
        x.dpmsForceLevel(display, kDpmsModeOn);
    x.resetScreenSaver(display);
    x.flush(display);
    return true;
}
#else
bool systemWake()
{
    return false;
}
#endif

} // namespace

std::function<bool()> &wakeDisplayBackend()
{
    static std::function<bool()> backend = systemWake;
    return backend;
}

bool wakeDisplay()
{
    const std::function<bool()> &backend = wakeDisplayBackend();
    const bool woken = backend && backend();
    static bool told = false;
    if (!woken && !told) {
        told = true;
        writeLog(QStringLiteral("The display cannot be woken on this system (%1)").arg(QGuiApplication::platformName()));
    }
    return woken;
}

} // namespace platform
