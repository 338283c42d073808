#pragma once
// Work run later on the main thread. Every task runs on the main thread's event loop;
// cancellable tasks are dropped all at once when the visible page or layout changes.

#include "Records.h"

#include <QObject>
#include <memory>

class QTimer;

class DelayedTask
{
public:
    Callback proc;
    ObjectCallback proc2;
    QPointer<QObject> data;
    bool canBeCanceled = false;

private:
    friend class DelayedTasks;
    std::unique_ptr<QTimer> timer;
    bool active = false;
};

using TaskHandle = std::shared_ptr<DelayedTask>;

// A handle stays valid after its task ran or was cancelled; cancelling it then does nothing.
TaskHandle runDelayed(int ms, bool cancellable, Callback proc);
TaskHandle runDelayedCancelable(int ms, Callback proc);
TaskHandle runDelayedWithData(ObjectCallback proc2, int ms, bool cancellable, QObject *data);
void cancelDelayed(const TaskHandle &task);
void cancelAllDelayed();
// Posts a function to the main thread's queue.
void queueOnMain(Callback proc);
// Number of tasks waiting to run (tests).
int activeDelayedCount();

// Frees an object later on the main thread (not cancellable).
template<typename T>
void freeObjectLater(std::unique_ptr<T> obj, int ms)
{
    auto holder = std::make_shared<std::unique_ptr<T>>(std::move(obj));
    runDelayed(ms, false, [holder] { holder->reset(); });
}
