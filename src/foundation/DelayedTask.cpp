/*
 * Runs callbacks after a delay on the main thread's event loop. A process-wide registry keeps each
 * task in a mutex-guarded list. start arms a single-shot QTimer on the main thread, posting the
 * arming there when called from another thread. The timer's slot, cancel and cancelAll each clear
 * a task's active flag and callbacks under the lock before anything runs, so a task runs at most
 * once. Timers are released through deleteLater, so none is deleted inside its own timeout signal.
 */
#include "DelayedTask.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <mutex>
#include <vector>

// Keeps the active tasks. One mutex guards the list; timers live on the main thread.
class DelayedTasks
{
public:
    static DelayedTasks &instance()
    {
        static DelayedTasks tasks;
        return tasks;
    }

    TaskHandle start(int ms, bool cancellable, Callback proc, ObjectCallback proc2, QObject *data)
    {
        auto task = std::make_shared<DelayedTask>();
        task->proc = std::move(proc);
        task->proc2 = std::move(proc2);
        task->data = data;
        task->canBeCanceled = cancellable;
        task->active = true;
        {
            std::lock_guard lock(m_mutex);
            m_active.push_back(task);
        }
        QCoreApplication *app = QCoreApplication::instance();
        // Without an application object the task is listed but never armed, so it stays pending
        // until it is cancelled.
        if (!app)
            return task;
        // The arming lambda holds only a weak reference. A task that was cancelled and dropped
        // before the queued arm runs is skipped, and the active check under the lock skips one
        // that was cancelled but is still held.
        std::weak_ptr<DelayedTask> weak = task;
        auto arm = [this, weak, ms] {
            TaskHandle t = weak.lock();
            if (!t)
                return;
            std::lock_guard lock(m_mutex);
            if (!t->active)
                return;
            t->timer = std::make_unique<QTimer>();
            t->timer->setSingleShot(true);
            // A negative delay is treated as zero, so the task runs on the next timer pass.
            t->timer->setInterval(ms < 0 ? 0 : ms);
            // The timer itself is the connection's context, so deleting the timer also disconnects
            // the slot.
            QObject::connect(t->timer.get(), &QTimer::timeout, t->timer.get(), [this, weak] { onTimer(weak); });
            t->timer->start();
        };
        if (QThread::currentThread() == app->thread())
            arm();
        else
            QMetaObject::invokeMethod(app, arm, Qt::QueuedConnection);
        return task;
    }

    void cancel(const TaskHandle &task)
    {
        if (!task)
            return;
        // The timer is moved out under the lock and disposed of after unlocking, which keeps stop
        // and deleteLater out of the critical section.
        std::unique_ptr<QTimer> timer;
        {
            std::lock_guard lock(m_mutex);
            if (!task->active)
                return;
            timer = stopLocked(task);
            removeLocked(task);
        }
        disposeTimer(std::move(timer));
    }

    void cancelAll()
    {
        std::vector<std::unique_ptr<QTimer>> timers;
        {
            std::lock_guard lock(m_mutex);
            std::vector<TaskHandle> kept;
            for (auto &t : m_active) {
                // Tasks that are not cancellable stay listed and armed; only cancellable ones are
                // stopped and dropped.
                if (t->canBeCanceled)
                    timers.push_back(stopLocked(t));
                else
                    kept.push_back(t);
            }
            m_active = std::move(kept);
        }
        for (auto &timer : timers)
            disposeTimer(std::move(timer));
    }

    int count()
    {
        std::lock_guard lock(m_mutex);
        return int(m_active.size());
    }

private:
    // Called with the lock held: the task never runs after this.
    std::unique_ptr<QTimer> stopLocked(const TaskHandle &t)
    {
        t->active = false;
        t->proc = nullptr;
        t->proc2 = nullptr;
        // Moving the timer out leaves the task without one; the caller must pass it to
        // disposeTimer.
        return std::move(t->timer);
    }

    void removeLocked(const TaskHandle &t) { std::erase(m_active, t); }

    // A timer belongs to the main thread; free it there (and never inside its own signal).
    static void disposeTimer(std::unique_ptr<QTimer> timer)
    {
        if (!timer)
            return;
        QTimer *raw = timer.release();
        // stop is called only on the timer's own thread; from any other thread, deleteLater alone
        // ends the timer on its own thread.
        if (QThread::currentThread() == raw->thread())
            raw->stop();
        raw->deleteLater();
    }

    void onTimer(const std::weak_ptr<DelayedTask> &weak)
    {
        TaskHandle t = weak.lock();
        if (!t)
            return;
        Callback proc;
        ObjectCallback proc2;
        QPointer<QObject> data;
        std::unique_ptr<QTimer> timer;
        {
            std::lock_guard lock(m_mutex);
            if (!t->active)
                return;
            // The callbacks and data are taken under the lock and run after unlocking, so a
            // callback may start or cancel tasks without deadlocking on m_mutex.
            proc = std::move(t->proc);
            proc2 = std::move(t->proc2);
            data = t->data;
            timer = stopLocked(t);
            removeLocked(t);
        }
        disposeTimer(std::move(timer));
        // proc runs after the current event; proc2 at once.
        if (proc)
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(proc), Qt::QueuedConnection);
        if (proc2)
            proc2(data.data());
    }

    std::mutex m_mutex;
    std::vector<TaskHandle> m_active;
};

TaskHandle runDelayed(int ms, bool cancellable, Callback proc)
{
    return DelayedTasks::instance().start(ms, cancellable, std::move(proc), nullptr, nullptr);
}

TaskHandle runDelayedCancelable(int ms, Callback proc)
{
    return runDelayed(ms, true, std::move(proc));
}

TaskHandle runDelayedWithData(ObjectCallback proc2, int ms, bool cancellable, QObject *data)
{
    return DelayedTasks::instance().start(ms, cancellable, nullptr, std::move(proc2), data);
}

void cancelDelayed(const TaskHandle &task)
{
    DelayedTasks::instance().cancel(task);
}

void cancelAllDelayed()
{
    DelayedTasks::instance().cancelAll();
}

void queueOnMain(Callback proc)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(proc), Qt::QueuedConnection);
}

int activeDelayedCount()
{
    return DelayedTasks::instance().count();
}
