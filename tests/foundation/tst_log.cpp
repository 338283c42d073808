/*
 * Tests the logging functions, in four areas: lines from several threads all arriving in order,
 * size-based rotation, masking of secrets, and a listener that is called on the main thread. The
 * log file, listener and rotate size are process-wide state, so cleanup puts all three back after
 * each test function. Each test opens its own log inside a QTemporaryDir, closes it, and then
 * reads the bytes back from disk.
 */
#include "Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class TestLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void linesFromManyThreadsAllArrive();
    void rotatesKeepingOnePreviousCopy();
    void secretsAreMasked_data();
    void secretsAreMasked();
    void listenerGetsLinesOnMainThread();
    void closedLogIgnoresLines();
};

void TestLog::cleanup()
{
    closeLogFile();
    setLogListener({});
    // 10 * 1024 * 1024 = 10485760 bytes. rotatesKeepingOnePreviousCopy lowers the limit to 1000,
    // and this reset keeps that small limit from reaching later test functions.
    setLogRotateSize(10 * 1024 * 1024);
}

void TestLog::linesFromManyThreadsAllArrive()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    QVERIFY(openLogFile(path));
    // The unique_ptrs own the QThreads, so each thread object is deleted after the wait loop below
    // has joined it.
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(QThread::create([t] {
            for (int i = 0; i < 500; ++i)
                writeLog(QStringLiteral("worker %1 line %2").arg(t).arg(i));
        }));
        threads.back()->start();
    }
    for (auto &th : threads)
        QVERIFY(th->wait(20000));
    closeLogFile();
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // 4 threads × 500 lines = 2000 lines, each ended by CR LF, so splitting on '\n' yields 2000
    // pieces plus the empty tail.
    QCOMPARE(lines.size(), 2001); // last piece after the final CR LF is empty
    // The line ending is CR LF, not only LF.
    QVERIFY(lines.first().endsWith('\r'));
    // " - " separates what writeLog puts in front of the message from the message itself;
    // listenerGetsLinesOnMainThread relies on the same separator.
    QVERIFY(lines.first().contains(" - worker "));
    // Each thread's lines keep their order.
    for (int t = 0; t < 4; ++t) {
        int next = 0;
        const QByteArray tag = "worker " + QByteArray::number(t) + " line ";
        // Lines from the four threads are interleaved. Only the lines carrying this thread's tag
        // are checked, and their numbers must count 0, 1, 2 … in file order.
        for (const QByteArray &l : lines) {
            const int at = l.indexOf(tag);
            if (at < 0)
                continue;
            // mid() after the tag yields the number followed by '\r', and trimmed() drops that
            // '\r' before toInt.
            QCOMPARE(l.mid(at + tag.size()).trimmed().toInt(), next);
            ++next;
        }
        QCOMPARE(next, 500);
    }
}

void TestLog::rotatesKeepingOnePreviousCopy()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    setLogRotateSize(1000);
    QVERIFY(openLogFile(path));
    for (int i = 0; i < 100; ++i)
        writeLog(QStringLiteral("line %1 ").arg(i) + QString(20, QLatin1Char('x')));
    closeLogFile();
    // After several rotations exactly two files remain: the current file and log.1.txt, which is
    // overwritten at each rotation. Both stay within the limit.
    QVERIFY(QFileInfo(path).size() <= 1000);
    const QString old = dir.filePath(QStringLiteral("log.1.txt"));
    QVERIFY(QFile::exists(old));
    QVERIFY(QFileInfo(old).size() <= 1000);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The newest line ends up in the current file, not in the rotated copy.
    QVERIFY(f.readAll().contains("line 99 "));
}

void TestLog::secretsAreMasked_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("masked");
    QTest::newRow("header") << "AppToken: 8f3a9c" << "AppToken: ***";
    // "sk" is masked like the password, while "username" stays readable.
    QTest::newRow("form fields") << "username=anna&password=geheim&sk=k1" << "username=anna&password=***&sk=***";
    // Masking stops at the CR LF, so the next body line keeps its value.
    QTest::newRow("body lines") << "pass=abc\r\ngroup=1/2/3" << "pass=***\r\ngroup=1/2/3";
    QTest::newRow("plain text stays") << "Domus.Reconnect" << "Domus.Reconnect";
}

void TestLog::secretsAreMasked()
{
    QFETCH(QString, text);
    QFETCH(QString, masked);
    QCOMPARE(redactSecrets(text), masked);
    QTemporaryDir dir;
    QVERIFY(openLogFile(dir.filePath(QStringLiteral("log.txt"))));
    writeLog(text);
    closeLogFile();
    QFile f(dir.filePath(QStringLiteral("log.txt")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Only the form-fields row contains "geheim". Its absence from the file shows that writeLog
    // applies the same masking as redactSecrets.
    QVERIFY(!f.readAll().contains("geheim"));
}

void TestLog::listenerGetsLinesOnMainThread()
{
    QStringList seen;
    Qt::HANDLE on = nullptr;
    setLogListener([&](const QString &line) {
        seen << line;
        on = QThread::currentThreadId();
    });
    // The line is written from a worker thread, not from the thread running the test.
    std::unique_ptr<QThread> worker(QThread::create([] { writeLog(QStringLiteral("from worker")); }));
    worker->start();
    QVERIFY(worker->wait(5000));
    // QTRY_COMPARE spins the event loop until the listener has run. The listener is delivered on
    // the main thread, not called inline on the worker.
    QTRY_COMPARE(seen.size(), 1);
    QVERIFY(seen.first().endsWith(QStringLiteral(" - from worker")));
    // The listener recorded the test's own (main) thread id.
    QCOMPARE(on, QThread::currentThreadId());
}

void TestLog::closedLogIgnoresLines()
{
    // cleanup of the previous test closed the file, so this write has no file to go to.
    QVERIFY(!logFileOpen());
    writeLog(QStringLiteral("nobody listens"));
    // Opening a path inside a folder that does not exist must report failure.
    QVERIFY(!openLogFile(QStringLiteral("/nonexistent-folder/log.txt")));
}

QTEST_GUILESS_MAIN(TestLog)
#include "tst_log.moc"
