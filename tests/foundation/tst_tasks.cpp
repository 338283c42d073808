/*
 * Tests the delayed-task helpers. Tasks must run later, on the main thread and in order of due
 * time. Cancellable tasks can be dropped one at a time or all at once, and activeDelayedCount
 * falls back to zero once tasks have run or been cancelled. Tasks started from other threads must
 * still run on the main thread.
 */
#include "DelayedTask.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

class TestTasks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void runsLaterOnMainThread();
    void cancelledTaskNeverRuns();
    void cancelAllKeepsNonCancellable();
    void dataTaskGetsItsObject();
    void freeObjectLater();
    void startFromWorkerThread();
    void cancelAfterRunIsHarmless();
};

void TestTasks::runsLaterOnMainThread()
{
    QList<int> order;
    // The 30 ms task is queued first yet must run after the 0 ms one, so order follows due time,
    // not call order.
    runDelayed(30, false, [&] { order << 2; });
    runDelayed(0, false, [&] { order << 1; });
    QVERIFY(order.isEmpty()); // nothing runs inside the call
    QTRY_COMPARE(order, (QList<int>{1, 2}));
    QTRY_COMPARE(activeDelayedCount(), 0);
}

void TestTasks::cancelledTaskNeverRuns()
{
    bool ran = false;
    const TaskHandle t = runDelayedCancelable(10, [&] { ran = true; });
    cancelDelayed(t);
    QTest::qWait(60);
    QVERIFY(!ran);
    QCOMPARE(activeDelayedCount(), 0);
}

void TestTasks::cancelAllKeepsNonCancellable()
{
    QStringList ran;
    runDelayedCancelable(10, [&] { ran << QStringLiteral("page"); });
    runDelayed(10, false, [&] { ran << QStringLiteral("keep"); });
    // Passing true makes this data task cancellable, so cancelAllDelayed drops it along with the
    // first task and leaves only the plain task counted.
    runDelayedWithData([&](QObject *) { ran << QStringLiteral("data"); }, 10, true, nullptr);
    cancelAllDelayed();
    QCOMPARE(activeDelayedCount(), 1);
    QTRY_COMPARE(ran, QStringList{QStringLiteral("keep")});
    // The extra wait outlasts the cancelled tasks' 10 ms delays, showing that they did not merely
    // run late.
    QTest::qWait(30);
    QCOMPARE(ran, QStringList{QStringLiteral("keep")});
}

void TestTasks::dataTaskGetsItsObject()
{
    QObject obj;
    QObject *got = nullptr;
    runDelayedWithData([&](QObject *o) { got = o; }, 5, false, &obj);
    QTRY_COMPARE(got, &obj);
    // An object freed before the task runs arrives as null, never dangling.
    auto gone = std::make_unique<QObject>();
    bool called = false;
    got = &obj;
    runDelayedWithData([&](QObject *o) {
        called = true;
        got = o;
    }, 5, false, gone.get());
    gone.reset();
    QTRY_VERIFY(called);
    QCOMPARE(got, nullptr);
}

void TestTasks::freeObjectLater()
{
    auto obj = std::make_unique<QObject>();
    QSignalSpy destroyed(obj.get(), &QObject::destroyed);
    ::freeObjectLater(std::move(obj), 20);
    QCOMPARE(destroyed.count(), 0);
    cancelAllDelayed(); // not cancellable
    QTRY_COMPARE(destroyed.count(), 1);
}

void TestTasks::startFromWorkerThread()
{
    Qt::HANDLE ranOn = nullptr;
    // The worker thread ends right after scheduling, so the task cannot rely on that thread's
    // event loop and has to run on the test's main thread.
    std::unique_ptr<QThread> worker(QThread::create([&] { runDelayed(5, false, [&] { ranOn = QThread::currentThreadId(); }); }));
    worker->start();
    QVERIFY(worker->wait(5000));
    QTRY_VERIFY(ranOn != nullptr);
    QCOMPARE(ranOn, QThread::currentThreadId());
    bool queued = false;
    std::unique_ptr<QThread> poster(QThread::create([&] { queueOnMain([&] { queued = true; }); }));
    poster->start();
    QVERIFY(poster->wait(5000));
    QTRY_VERIFY(queued);
}

void TestTasks::cancelAfterRunIsHarmless()
{
    int runs = 0;
    const TaskHandle t = runDelayed(0, true, [&] { ++runs; });
    QTRY_COMPARE(runs, 1);
    // Cancelling a handle whose task already ran, and cancelling a null handle, must both do
    // nothing.
    cancelDelayed(t);
    cancelDelayed(nullptr);
    QTest::qWait(10);
    QCOMPARE(runs, 1);
}

QTEST_GUILESS_MAIN(TestTasks)
#include "tst_tasks.moc"
