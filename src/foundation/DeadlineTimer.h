#pragma once

#include <QTimer>
#include <functional>

// A one-shot timer with a deadline on Clock. The Qt timer only wakes it; poll() decides
// from the clock whether the deadline has passed, so a test can move the clock and poll.
class DeadlineTimer
{
public:
    explicit DeadlineTimer(std::function<void()> fire);
    void start(qint64 ms);
    void stop();
    bool isActive() const { return m_active; }
    // Milliseconds left (0 when due or not running).
    qint64 remaining() const;
    // Fires when running and due; true when it fired.
    bool poll();

private:
    std::function<void()> m_fire;
    QTimer m_timer;
    qint64 m_deadline = 0;
    bool m_active = false;
};
