/*
 * Keeps a one-shot deadline on Clock: the single-shot Qt timer only wakes poll(), and the clock
 * alone decides whether the callback runs.
 */
#include "DeadlineTimer.h"

#include "Clock.h"

DeadlineTimer::DeadlineTimer(std::function<void()> fire) : m_fire(std::move(fire))
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // A wake-up before the deadline re-arms for the time left, at least 1 ms so the timer
        // never spins at zero.
        if (!poll() && m_active)
            m_timer.start(int(qMax<qint64>(1, remaining())));
    });
}

void DeadlineTimer::start(qint64 ms)
{
    m_deadline = Clock::nowMs() + qMax<qint64>(0, ms);
    m_active = true;
    m_timer.start(int(qMax<qint64>(0, ms)));
}

void DeadlineTimer::stop()
{
    m_active = false;
    m_timer.stop();
}

qint64 DeadlineTimer::remaining() const
{
    return m_active ? qMax<qint64>(0, m_deadline - Clock::nowMs()) : 0;
}

bool DeadlineTimer::poll()
{
    if (!m_active || Clock::nowMs() < m_deadline)
        return false;
    stop();
    if (m_fire)
        m_fire();
    return true;
}
