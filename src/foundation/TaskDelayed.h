#pragma once
// Work run later on the main thread. Every task runs on the main thread's event loop;
// cancellable tasks are dropped all at once when the visible page or layout changes.

#include "hovraRecords.h"

#include <QObject>
#include <memory>

class QTimer;

class TTaskDelayed
{
public:
    TNProc proc;
    TNOProc proc2;
    QPointer<QObject> data;
    bool canbecanceled = false;

private:
    friend class TDelayedTasks;
    std::unique_ptr<QTimer> timer;
    bool active = false;
};

using TaskHandle = std::shared_ptr<TTaskDelayed>;

// A handle stays valid after its task ran or was cancelled; cancelling it then does nothing.
TaskHandle runDelayed(int ms, bool cancellable, TNProc proc);
TaskHandle runDelayedCancelable(int ms, TNProc proc);
TaskHandle runDelayedWithData(TNOProc proc2, int ms, bool cancellable, QObject *data);
void cancelDelayed(const TaskHandle &task);
void cancelAllDelayed();
// Posts a function to the main thread's queue.
void queueOnMain(TNProc proc);
// Number of tasks waiting to run (tests).
int activeDelayedCount();

// Frees an object later on the main thread (not cancellable).
template<typename T>
void freeObjectLater(std::unique_ptr<T> obj, int ms)
{
    auto holder = std::make_shared<std::unique_ptr<T>>(std::move(obj));
    runDelayed(ms, false, [holder] { holder->reset(); });
}
