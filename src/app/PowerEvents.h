#pragma once
// Suspend and resume of the computer, heard from the system: on Linux logind's PrepareForSleep
// signal on the system bus, with a delay lock so the client can close its connection before
// the computer sleeps; on Windows the power broadcast messages.

#include <QObject>
#include <functional>
#include <memory>

class PowerEvents : public QObject
{
    Q_OBJECT
public:
    explicit PowerEvents(QObject *parent = nullptr);
    ~PowerEvents() override;

    // Run on the main thread: before the computer sleeps, and after it woke.
    std::function<void()> onSuspend;
    std::function<void()> onResume;

    // Whether the system's notifications are heard (logind reached).
    bool isListening() const { return m_listening; }
    // Whether the delay lock is held (tests).
    bool holdsDelayLock() const;

    // Windows and tests: a power broadcast event number (4, 5 suspend; 6, 7, 8 resume).
    void powerBroadcast(int event);

private Q_SLOTS:
    void prepareForSleep(bool start);

private:
    void takeDelayLock();
    void releaseDelayLock();

    struct Private;
    std::unique_ptr<Private> d;
    bool m_listening = false;
    bool m_suspended = false;
};
