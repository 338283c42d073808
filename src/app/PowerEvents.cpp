/*
 * Turns the system's suspend and resume notices into one pair of callbacks, with repeats filtered
 * out by m_suspended. On Windows a native event filter forwards WM_POWERBROADCAST to
 * powerBroadcast; elsewhere the constructor subscribes to logind's PrepareForSleep on the system
 * bus, and prepareForSleep maps it onto the same event numbers. A delay lock is held while the
 * computer is awake: it is taken at start and after each resume, and released right after
 * onSuspend returns. Private holds each platform's part behind the d pointer.
 */
#include "PowerEvents.h"

#include "Log.h"

#include <QCoreApplication>

#if defined(Q_OS_WIN)
#include <QAbstractNativeEventFilter>
#include <windows.h>
#else
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#endif

namespace {
#if !defined(Q_OS_WIN)
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
#endif
} // namespace

#if defined(Q_OS_WIN)
// The power broadcasts reach the toolkit's window procedure; the filter hands them on.
struct PowerEvents::Private : QAbstractNativeEventFilter
{
    PowerEvents *owner = nullptr;
    bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override
    {
        const MSG *msg = static_cast<const MSG *>(message);
        if (msg->message == WM_POWERBROADCAST) {
            writeLog(QStringLiteral("PBC: %1 %2").arg(quint64(msg->wParam)).arg(qint64(msg->lParam)));
            // wParam carries the event number; lParam is only logged.
            owner->powerBroadcast(int(msg->wParam));
        }
        // Returning false lets the toolkit handle the message as usual.
        return false;
    }
};
#else
struct PowerEvents::Private
{
    // The delay lock: logind waits (up to its limit) until it is closed.
    QDBusUnixFileDescriptor lock;
    // Set while an Inhibit call is in flight, so no second call is made before the answer.
    bool taking = false;
};
#endif

PowerEvents::PowerEvents(QObject *parent) : QObject(parent), d(std::make_unique<Private>())
{
#if defined(Q_OS_WIN)
    d->owner = this;
    QCoreApplication::instance()->installNativeEventFilter(d.get());
    // On Windows, listening is assumed once the filter is installed.
    m_listening = true;
#else
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        writeLog(QStringLiteral("Suspend and resume are not heard (no system bus)"));
        return;
    }
    // connect returns false when the match rule cannot be added; then no lock is taken.
    m_listening = bus.connect(kService, kPath, kManager, QStringLiteral("PrepareForSleep"), this,
                              SLOT(prepareForSleep(bool)));
    if (m_listening)
        takeDelayLock();
    else
        writeLog(QStringLiteral("Suspend and resume are not heard (logind not reached)"));
#endif
}

PowerEvents::~PowerEvents()
{
#if defined(Q_OS_WIN)
    // Removed before d is destroyed, so the application never calls into a freed filter.
    QCoreApplication::instance()->removeNativeEventFilter(d.get());
#endif
}

bool PowerEvents::holdsDelayLock() const
{
#if defined(Q_OS_WIN)
    return false;
#else
    return d->lock.isValid();
#endif
}

void PowerEvents::takeDelayLock()
{
#if !defined(Q_OS_WIN)
    // Neither a second lock nor a second call in flight.
    if (d->lock.isValid() || d->taking)
        return;
    d->taking = true;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("Inhibit"));
    // The arguments are what, who, why and mode, in the order logind's Inhibit expects.
    call << QStringLiteral("sleep") << QStringLiteral("hovra")
         << QStringLiteral("Closing the connection to the home-automation device") << QStringLiteral("delay");
    // Asked without waiting: the answer arrives as an event, and this object may be gone by then.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        // deleteLater, because the watcher is still emitting this signal.
        w->deleteLater();
        d->taking = false;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        if (reply.isError()) {
            writeLog(QStringLiteral("No delay lock for suspend: ") + reply.error().message());
            return;
        }
        // Taken while the computer went to sleep: not needed until it wakes.
        if (m_suspended)
            return;
        // The returned descriptor is the lock; keeping this copy holds it.
        d->lock = reply.value();
    });
#endif
}

void PowerEvents::releaseDelayLock()
{
#if !defined(Q_OS_WIN)
    // Closing the last copy of the descriptor lets logind go on.
    d->lock = QDBusUnixFileDescriptor();
#endif
}

void PowerEvents::prepareForSleep(bool start)
{
    writeLog(start ? QStringLiteral("The computer goes to sleep") : QStringLiteral("The computer woke up"));
    // true maps to 4, a suspend number, and false to 7, a resume number, so both platforms share
    // powerBroadcast.
    powerBroadcast(start ? 4 : 7);
}

void PowerEvents::powerBroadcast(int event)
{
    // Any other event number is ignored.
    if (event == 4 || event == 5) {
        if (m_suspended)
            return;
        m_suspended = true;
        if (onSuspend)
            onSuspend();
        // Released only after onSuspend returned, so its synchronous work is done before logind
        // goes on; on Windows this does nothing.
        releaseDelayLock();
    } else if (event == 6 || event == 7 || event == 8) {
        // Windows sends more than one resume event for one wake.
        if (!m_suspended)
            return;
        m_suspended = false;
        if (onResume)
            onResume();
        // Without the bus subscription there is nothing to ask for a lock.
        if (m_listening)
            takeDelayLock();
    }
}
