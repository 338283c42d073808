#include "Clock.h"

#include <QElapsedTimer>
#include <mutex>

namespace Clock {
namespace {
std::mutex g_mutex;
std::function<qint64()> g_monotonic;
std::function<QDateTime()> g_now;

qint64 realMonotonic()
{
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Offset so that "long ago" (0) is never mistaken for "just now".
    return timer.elapsed() + 1000000;
}
} // namespace

qint64 nowMs()
{
    std::lock_guard lock(g_mutex);
    return g_monotonic ? g_monotonic() : realMonotonic();
}

QDateTime now()
{
    std::lock_guard lock(g_mutex);
    return g_now ? g_now() : QDateTime::currentDateTime();
}

qint64 msecsSinceDateOrigin()
{
    // The origin is a local date: count in local wall-clock time.
    const QDateTime n = now();
    const QDateTime wall(n.date(), n.time(), Qt::UTC);
    const QDateTime origin(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    return origin.msecsTo(wall);
}

void setMonotonicForTests(std::function<qint64()> f)
{
    std::lock_guard lock(g_mutex);
    g_monotonic = std::move(f);
}

void setNowForTests(std::function<QDateTime()> f)
{
    std::lock_guard lock(g_mutex);
    g_now = std::move(f);
}

} // namespace Clock
