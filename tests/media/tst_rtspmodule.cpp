// The FFmpeg libraries come with the RTSP module, loaded by the first RTSP camera: cameras of
// other kinds never load them; without the module, or with an rtsps address, an RTSP camera
// fails with one log line.
#include "CameraView.h"
#include "Log.h"
#include "RtspPlayer.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The process has mapped the FFmpeg decoders.
bool ffmpegLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return true; // cannot tell: claim the worst
    return maps.readAll().contains("libavcodec.so");
}

struct Shown
{
    QWidget window;
    CameraView *view = new CameraView(&window);
    explicit Shown(const CameraOptions &o)
    {
        auto *l = new QVBoxLayout(&window);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(view);
        window.resize(320, 240);
        view->setOptions(o);
    }
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
};

// The log lines written until now: a marker line is written and awaited, and what came
// before it is returned (lines arrive in call order).
class LogLines
{
public:
    LogLines()
    {
        setLogListener([this](const QString &line) { m_lines << line.section(QStringLiteral(" - "), 1); });
    }
    ~LogLines() { setLogListener({}); }
    QStringList untilNow()
    {
        const QString marker = QStringLiteral("marker %1").arg(++m_markers);
        writeLog(marker);
        if (!QTest::qWaitFor([&] { return m_lines.contains(marker); }))
            return {QStringLiteral("the marker never arrived")};
        QStringList before = m_lines.mid(0, m_lines.indexOf(marker));
        m_lines.clear();
        return before.filter(QStringLiteral("Camera stream"));
    }

private:
    QStringList m_lines;
    int m_markers = 0;
};

} // namespace

class TestRtspModule : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void camerasWithoutRtspLoadNoFfmpeg();
    void camerasThatCannotPlayFailOnce_data();
    void camerasThatCannotPlayFailOnce();
    void anRtspCameraLoadsTheModule();
};

void TestRtspModule::initTestCase()
{
    // The media layer itself links none of it.
    QVERIFY(!ffmpegLoaded());
}

void TestRtspModule::camerasWithoutRtspLoadNoFfmpeg()
{
    QTcpServer camera;
    QVERIFY(camera.listen(QHostAddress::LocalHost));
    CameraOptions mjpeg;
    mjpeg.url = QStringLiteral("http://127.0.0.1:%1").arg(camera.serverPort());
    mjpeg.imagePath = QStringLiteral("/video.mjpg");
    CameraOptions demo;
    demo.demoNumber = 1;
    Shown a(mjpeg), b(demo);
    QVERIFY(a.show());
    QVERIFY(b.show());
    a.view->connectStream();
    b.view->connectStream();
    QTRY_VERIFY(b.view->framesShown() >= 2);
    QTRY_VERIFY_WITH_TIMEOUT(camera.hasPendingConnections(), 15000); // the MJPEG view asks its camera
    QVERIFY(a.view->streaming());
    QVERIFY(!ffmpegLoaded());
}

void TestRtspModule::camerasThatCannotPlayFailOnce_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<bool>("moduleMissing");
    QTest::addColumn<QString>("line");
    QTest::newRow("no module") << "rtsp" << true
                               << "Camera stream: RTSP cameras cannot be played: the module hovra_rtsp is missing (";
    QTest::newRow("rtsps") << "rtsps" << false
                           << "Camera stream: rtsps is not played: the camera's certificate cannot be checked";
}

void TestRtspModule::camerasThatCannotPlayFailOnce()
{
    QFETCH(QString, scheme);
    QFETCH(bool, moduleMissing);
    QFETCH(QString, line);
    QTemporaryDir empty;
    if (moduleMissing) {
        RtspPlayer::setModuleFileForTests(empty.filePath(QStringLiteral("hovra_rtsp")));
        QVERIFY(!RtspPlayer::moduleAvailable());
    }
    const auto restore = qScopeGuard([] { RtspPlayer::setModuleFileForTests({}); });

    QTcpServer camera;
    QVERIFY(camera.listen(QHostAddress::LocalHost));
    CameraOptions o;
    o.rtspUrl = QStringLiteral("%1://127.0.0.1:%2/live").arg(scheme).arg(camera.serverPort());
    LogLines log;
    Shown s(o);
    QVERIFY(s.show());
    s.view->connectStream();
    const QStringList lines = log.untilNow();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith(line), qPrintable(lines[0]));
    // Failed for good: no stream, no retry, no picture.
    QVERIFY(!s.view->streaming());
    QCOMPARE(s.view->retryDelayMs(), 0);
    QVERIFY(s.view->picture().isNull());
    // Hidden and shown again, it fails again without a second line.
    s.window.hide();
    QVERIFY(s.show());
    QCOMPARE(log.untilNow(), QStringList());
    QVERIFY(!s.view->streaming());
    QVERIFY(!camera.hasPendingConnections());
    // Refused before the module was needed.
    QVERIFY(!ffmpegLoaded());
}

void TestRtspModule::anRtspCameraLoadsTheModule()
{
    QTcpServer camera;
    QVERIFY(camera.listen(QHostAddress::LocalHost));
    CameraOptions o;
    o.rtspUrl = QStringLiteral("rtsp://127.0.0.1:%1/live").arg(camera.serverPort());
    Shown s(o);
    QVERIFY(s.show());
    s.view->connectStream();
    QVERIFY(s.view->streaming());
    QTRY_VERIFY_WITH_TIMEOUT(camera.hasPendingConnections(), 15000); // the player asks the camera
    QVERIFY(ffmpegLoaded());
}

QTEST_MAIN(TestRtspModule)
#include "tst_rtspmodule.moc"
