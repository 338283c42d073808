// RTSP pictures through the RTSP module (the FFmpeg libraries) from a GStreamer RTSP server on
// loopback, over TCP and UDP; stopping returns at once and the stream's thread is seen to end;
// only rtsp addresses are played (rtsps is refused), and pictures above the size limit are not.
#include "RtspPlayer.h"

#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QSemaphore>
#include <QTcpServer>
#include <QTest>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class TestRtspPlayer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void picturesOverTcpAndUdp_data();
    void picturesOverTcpAndUdp();
    void stopReturnsWhileTheThreadIsBusy();
    void onlyRtspAddresses_data();
    void onlyRtspAddresses();
    void silentServerEnds();
    void picturesAboveTheLimitAreRefused_data();
    void picturesAboveTheLimitAreRefused();

private:
    QString liveUrl() const { return QStringLiteral("rtsp://127.0.0.1:%1/live").arg(m_port); }

    QProcess m_server;
    quint16 m_port = 0;
    QLibrary m_module;
    OpenRtspStream m_open = nullptr;
};

void TestRtspPlayer::initTestCase()
{
    // The module as the client loads it; the player finds the same file from the build tree.
    m_module.setFileName(QStringLiteral(HOVRA_RTSP_MODULE));
    QVERIFY2(m_module.load(), qPrintable(m_module.errorString()));
    m_open = reinterpret_cast<OpenRtspStream>(m_module.resolve(kOpenRtspStreamSymbol));
    QVERIFY(m_open);
    QVERIFY2(RtspPlayer::moduleAvailable(), qPrintable(RtspPlayer::moduleError()));

    const QString script = QStringLiteral(HOVRA_RTSP_SERVER);
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.start(QStringLiteral("/usr/bin/python3"), {script, QStringLiteral("0"), QStringLiteral("640x480")});
    if (!m_server.waitForStarted() || !m_server.waitForReadyRead(15000)) {
        const QString why = QStringLiteral("the GStreamer RTSP server did not start: ") +
                            QString::fromUtf8(m_server.readAllStandardError()).left(300);
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL(qPrintable(why));
        QSKIP(qPrintable(why + QStringLiteral(" (tools/install-deps)")));
    }
    const QByteArray line = m_server.readLine().trimmed();
    QVERIFY2(line.startsWith("ready "), line.constData());
    m_port = quint16(line.mid(6).toUInt());
    QVERIFY(m_port > 0);
}

void TestRtspPlayer::cleanupTestCase()
{
    m_server.closeWriteChannel();
    if (!m_server.waitForFinished(3000)) {
        m_server.kill();
        m_server.waitForFinished();
    }
}

void TestRtspPlayer::picturesOverTcpAndUdp_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::newRow("tcp") << true;
    QTest::newRow("udp") << false;
}

void TestRtspPlayer::picturesOverTcpAndUdp()
{
    QFETCH(bool, tcp);
    RtspPlayer::Options o;
    o.url = liveUrl();
    o.tcp = tcp;
    o.size = QSize(200, 200);
    RtspPlayer player(o);
    QList<QImage> frames;
    QStringList ended;
    player.onFrame = [&](const QImage &img) { frames << img; };
    player.onEnded = [&](const QString &why) { ended << why; };
    player.start();
    QTRY_VERIFY_WITH_TIMEOUT(frames.size() >= 5, 15000);
    QVERIFY2(ended.isEmpty(), qPrintable(ended.join(QLatin1Char(';'))));
    QVERIFY(player.running());
    // 640x480 shown in 200x200: the ratio kept, decoded at that size.
    for (const QImage &f : frames)
        QCOMPARE(f.size(), QSize(200, 150));
    // The pattern moves: not every picture is the same.
    QVERIFY(frames.first() != frames.last());
    // Stopped: no picture is shown any more, nothing is reported, and the stream's thread ends.
    player.stop();
    const qsizetype shown = frames.size();
    QTRY_VERIFY(!player.running());
    QCoreApplication::processEvents();
    QCOMPARE(frames.size(), shown);
    QVERIFY(ended.isEmpty());
}

// The module's stream with a picture sink that holds the stream's thread: stop() and the
// stream's end must not wait for it, and the thread's real end is seen once it is let go.
void TestRtspPlayer::stopReturnsWhileTheThreadIsBusy()
{
    // Shared with the stream's thread, which may outlive a failed check.
    struct Held
    {
        QSemaphore inSink, letGo;
        std::atomic<int> pictures{0}, ends{0};
    };
    const auto held = std::make_shared<Held>();
    RtspOptions o;
    o.url = liveUrl();
    RtspSinks sinks;
    sinks.picture = [held](QImage) {
        if (held->pictures.fetch_add(1) == 0) {
            held->inSink.release();
            held->letGo.acquire();
        }
    };
    sinks.ended = [held](const QString &) { ++held->ends; };
    std::unique_ptr<RtspStream> stream(m_open(o, std::move(sinks)));
    const auto release = qScopeGuard([held] { held->letGo.release(); }); // never leave it held
    QVERIFY2(held->inSink.tryAcquire(1, 15000), "no picture reached the sink");

    // stop() from another thread, so that a stop() that waited fails here instead of hanging.
    QSemaphore stopped;
    std::thread stopper([&] {
        stream->stop();
        stopped.release();
    });
    const bool returned = stopped.tryAcquire(1, 10000);
    if (!returned)
        held->letGo.release(); // let the stream go, so that stop() and the test can end
    stopper.join();
    QVERIFY2(returned, "stop() waited for the stream's thread");
    // The thread is still inside the sink: it has not ended, and the stream says so.
    QVERIFY(stream->running());

    held->letGo.release();
    QTRY_VERIFY(!stream->running());
    QCOMPARE(held->pictures.load(), 1); // stopped while busy: no picture after the held one
    QCOMPARE(held->ends.load(), 0);     // a stop is no end to report
}

void TestRtspPlayer::onlyRtspAddresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("why");
    const QString notRtsp = QStringLiteral("not an rtsp address");
    QTest::newRow("http") << "http://127.0.0.1/live" << notRtsp;
    QTest::newRow("a file") << "file:///etc/passwd" << notRtsp;
    QTest::newRow("a bare path") << "/dev/zero" << notRtsp;
    QTest::newRow("no host") << "rtsp:///live" << notRtsp;
    QTest::newRow("tls (rtsps)") << "rtsps://127.0.0.1:%1/live"
                                 << "rtsps is not played: the camera's certificate cannot be checked";
}

void TestRtspPlayer::onlyRtspAddresses()
{
    QFETCH(QString, url);
    QFETCH(QString, why);
    // A listening port: an address that slipped through would be tried against it.
    QTcpServer listening;
    QVERIFY(listening.listen(QHostAddress::LocalHost));
    if (url.contains(QLatin1String("%1")))
        url = url.arg(listening.serverPort());
    QCOMPARE(RtspPlayer::refusal(url), why);

    RtspPlayer::Options o;
    o.url = url;
    o.openTimeoutMs = 1000;
    RtspPlayer player(o);
    QStringList ended;
    player.onEnded = [&](const QString &text) { ended << text; };
    player.start();
    QTRY_COMPARE(ended.size(), 1);
    QCOMPARE(ended[0], why);
    QVERIFY(!player.running());

    // The module refuses the same addresses itself, whoever calls it.
    struct Ends
    {
        std::mutex mutex;
        QStringList texts;
    };
    const auto moduleEnded = std::make_shared<Ends>();
    RtspSinks sinks;
    sinks.ended = [moduleEnded](const QString &text) {
        std::lock_guard lock(moduleEnded->mutex);
        moduleEnded->texts << text;
    };
    std::unique_ptr<RtspStream> stream(m_open(o, std::move(sinks)));
    QTRY_VERIFY(!stream->running());
    {
        std::lock_guard lock(moduleEnded->mutex);
        QCOMPARE(moduleEnded->texts, QStringList{why});
    }
    QVERIFY(!listening.hasPendingConnections());
}

// A server that takes the connection and never answers: the open gives up at its time-out.
void TestRtspPlayer::silentServerEnds()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    RtspPlayer::Options o;
    o.url = QStringLiteral("rtsp://127.0.0.1:%1/live").arg(silent.serverPort());
    o.openTimeoutMs = 500;
    RtspPlayer player(o);
    QStringList ended;
    player.onEnded = [&](const QString &why) { ended << why; };
    player.start();
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 5000);
    QVERIFY2(ended[0].contains(QLatin1String("could not be opened")), qPrintable(ended[0]));
    QTRY_VERIFY(!player.running());
}

void TestRtspPlayer::picturesAboveTheLimitAreRefused_data()
{
    QTest::addColumn<qint64>("maxPixels");
    QTest::addColumn<bool>("shown");
    QTest::newRow("at the limit") << qint64(640 * 480) << true;
    QTest::newRow("one pixel over") << qint64(640 * 480 - 1) << false;
}

void TestRtspPlayer::picturesAboveTheLimitAreRefused()
{
    QFETCH(qint64, maxPixels);
    QFETCH(bool, shown);
    RtspPlayer::Options o;
    o.url = liveUrl();
    o.maxPixels = maxPixels;
    RtspPlayer player(o);
    int frames = 0;
    QStringList ended;
    player.onFrame = [&](const QImage &) { ++frames; };
    player.onEnded = [&](const QString &why) { ended << why; };
    player.start();
    QTRY_VERIFY_WITH_TIMEOUT(frames > 0 || !ended.isEmpty(), 15000);
    if (shown) {
        QVERIFY2(ended.isEmpty(), qPrintable(ended.join(QLatin1Char(';'))));
    } else {
        QCOMPARE(frames, 0);
        QCOMPARE(ended, QStringList{QStringLiteral("the pictures (640 x 480) are larger than allowed")});
    }
}

QTEST_GUILESS_MAIN(TestRtspPlayer)
#include "tst_rtspplayer.moc"
