// RTSP pictures through the FFmpeg libraries from a GStreamer RTSP server on loopback, over
// TCP and UDP; stopping ends the pictures at once; only rtsp addresses are played.
#include "RtspPlayer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTest>

class TestRtspPlayer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void picturesOverTcpAndUdp_data();
    void picturesOverTcpAndUdp();
    void onlyRtspAddresses_data();
    void onlyRtspAddresses();
    void silentServerEnds();

private:
    QProcess m_server;
    quint16 m_port = 0;
};

void TestRtspPlayer::initTestCase()
{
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
    o.url = QStringLiteral("rtsp://127.0.0.1:%1/live").arg(m_port);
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
    // 640x480 shown in 200x200: the ratio kept, decoded at that size.
    for (const QImage &f : frames)
        QCOMPARE(f.size(), QSize(200, 150));
    // The pattern moves: not every picture is the same.
    QVERIFY(frames.first() != frames.last());
    // Stopped: the player's thread ends within 200 ms and no picture follows.
    QElapsedTimer t;
    t.start();
    player.stop();
    QVERIFY(t.elapsed() < 50); // stop() never waits
    const qsizetype shown = frames.size();
    QTRY_VERIFY_WITH_TIMEOUT(!player.running(), 200);
    QCoreApplication::processEvents();
    QCOMPARE(frames.size(), shown);
    QVERIFY(ended.isEmpty());
}

void TestRtspPlayer::onlyRtspAddresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("http") << "http://127.0.0.1/live";
    QTest::newRow("a file") << "file:///etc/passwd";
    QTest::newRow("a bare path") << "/dev/zero";
    QTest::newRow("no host") << "rtsp:///live";
}

void TestRtspPlayer::onlyRtspAddresses()
{
    QFETCH(QString, url);
    RtspPlayer::Options o;
    o.url = url;
    RtspPlayer player(o);
    QStringList ended;
    player.onEnded = [&](const QString &why) { ended << why; };
    player.start();
    QTRY_COMPARE(ended.size(), 1);
    QCOMPARE(ended[0], QStringLiteral("not an rtsp address"));
    QVERIFY(!player.running());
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
}

QTEST_GUILESS_MAIN(TestRtspPlayer)
#include "tst_rtspplayer.moc"
