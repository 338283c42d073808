// One camera view against real servers on loopback (ffmpeg's multipart JPEG, lighttpd's still
// picture and digest area, the GStreamer RTSP server): pictures shown only while the view is
// shown and its window not minimised, still pictures at the refresh pace, failures retried
// with a growing wait, warnings once, the relay and address choice, and the gestures.
#include "CameraView.h"
#include "DelayedTask.h"
#include "Dialogs.h"
#include "Log.h"
#include "StreamServers.h"

#include <QApplication>
#include <QBuffer>
#include <QMouseEvent>
#include <QFile>
#include <QProcess>
#include <QSlider>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>
#include <QVBoxLayout>

using namespace webservers;

namespace {

// A window with one camera view filling it.
struct Shown
{
    QWidget window;
    CameraView *view = new CameraView(&window);
    explicit Shown(const CameraOptions &o, QSize size = QSize(320, 240))
    {
        auto *l = new QVBoxLayout(&window);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(view);
        window.resize(size);
        view->setOptions(o);
    }
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
};

// A network where the device is reached from outside, with a relay route to a test server.
CameraView::Network remoteNetwork(bool accountRelay, quint16 relayPort)
{
    CameraView::Network n;
    n.remote = [] { return true; };
    n.accountUsesRelay = [accountRelay] { return accountRelay; };
    n.callOptions = [](const QUrl &url) {
        HttpCallOptions o;
        o.url = url;
        return o;
    };
    n.relay = [relayPort]() -> std::optional<HttpRelay> {
        HttpRelay r;
        r.host = QStringLiteral("127.0.0.1");
        r.port = relayPort;
        r.deviceId = 1;
        r.clientId = 2;
        r.token = [](int &, const std::function<bool()> &) { return QString(64, QLatin1Char('a')); };
        return r;
    };
    return n;
}

} // namespace

class TestCameraView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void mjpegFromFfmpegStopsWhenHidden();
    void stillPictureAtTheRefreshPaceAndMinimised();
    void failuresAreRetriedWithAGrowingWait();
    void wrongPasswordWarnsOnce();
    void addressAndRelayChoice_data();
    void addressAndRelayChoice();
    void relayRefusalFallsBackToTheOutsideAddress();
    void demoCameraNeedsNoNetwork();
    void rtspStopsWithinAMomentOfHiding();
    void clickShowsControlsDoubleClickTogglesFullScreen();
    void readBackMovesSlidersWithoutCommands();
    void viewWithoutAnAddressWaitsForOne();
    void changedCameraDropsTheCommandsOfTheOldOne();
    void doubleClickWithoutItsReleaseKeepsTheNextClick();

private:
    streamservers::PictureSite m_pictures;
    QStringList m_warnings;
};

void TestCameraView::initTestCase()
{
    REQUIRE_STREAM_PROGRAMS();
    QString error;
    QVERIFY2(m_pictures.start(&error), qPrintable(error));
    dialogHooks().ok = [this](const QString &, const QString &text) { m_warnings << text; };
}

void TestCameraView::cleanupTestCase()
{
    m_pictures.lighttpd.stop();
    QVERIFY(HttpCall::waitForAll(5000));
}

void TestCameraView::init()
{
    m_warnings.clear();
}

void TestCameraView::mjpegFromFfmpegStopsWhenHidden()
{
    const quint16 port = freePort();
    QProcess ffmpeg;
    QVERIFY(streamservers::startFfmpegStream(ffmpeg, QStringLiteral("1280x720"), QStringLiteral("http://127.0.0.1:%1/cam").arg(port)));
    const auto end = qScopeGuard([&ffmpeg] {
        ffmpeg.kill();
        ffmpeg.waitForFinished();
    });
    CameraOptions o;
    o.url = QStringLiteral("http://127.0.0.1:%1").arg(port);
    o.imagePath = QStringLiteral("/cam");
    o.size = QSize(1280, 720);
    Shown s(o, QSize(400, 300));
    QVERIFY(s.show());
    // Before it is wanted, nothing streams, shown or not.
    QVERIFY(!s.view->streaming());
    s.view->connectStream();
    // ffmpeg listens a moment after it started: the first attempts may fail and are retried.
    QTRY_VERIFY_WITH_TIMEOUT(s.view->framesShown() >= 10, 20000);
    // The picture keeps 16:9 in the 4:3 view, across the full width, and is decoded at the
    // size shown, not at 1280x720.
    QCOMPARE(s.view->pictureRect(), QRect(0, (300 - 225) / 2, 400, 225));
    QCOMPARE(s.view->picture().size(), QSize(400, 225));
    // A page of the window taken away: the stream ends at once.
    s.view->hide();
    QVERIFY(!s.view->streaming());
    const int shown = s.view->framesShown();
    QCoreApplication::processEvents();
    QCOMPARE(s.view->framesShown(), shown);
}

void TestCameraView::stillPictureAtTheRefreshPaceAndMinimised()
{
    CameraOptions o;
    o.url = QStringLiteral("http://127.0.0.1:%1").arg(m_pictures.site.port);
    o.imagePath = QStringLiteral("/snap.jpg");
    o.size = QSize(640, 480);
    o.refreshSeconds = 0.3;
    Shown s(o);
    QVERIFY(s.show());
    s.view->connectStream();
    QTRY_VERIFY_WITH_TIMEOUT(s.view->framesShown() >= 1, 10000);
    QCOMPARE(s.view->picture().pixelColor(10, 10).green() > 120, true);
    // The next picture is asked for at the refresh pace, not at once.
    QTRY_COMPARE(s.view->retryDelayMs(), 300);
    QTRY_VERIFY_WITH_TIMEOUT(s.view->framesShown() >= 3, 5000);
    QCOMPARE(s.view->lastStreamUrl().toString(), QStringLiteral("http://127.0.0.1:%1/snap.jpg").arg(m_pictures.site.port));
    // A minimised window streams nothing; restored, it streams again.
    s.window.showMinimized();
    QTRY_VERIFY(!s.view->streaming());
    QTRY_COMPARE(s.view->retryDelayMs(), 0);
    const int before = s.view->framesShown();
    s.window.showNormal();
    QTRY_VERIFY_WITH_TIMEOUT(s.view->framesShown() > before, 5000);
}

void TestCameraView::failuresAreRetriedWithAGrowingWait()
{
    CameraOptions o;
    o.url = QStringLiteral("http://127.0.0.1:%1").arg(freePort());
    o.imagePath = QStringLiteral("/video.mjpg");
    Shown s(o);
    QVERIFY(s.show());
    s.view->connectStream();
    QTRY_COMPARE(s.view->retryDelayMs(), 1000);
    QTRY_COMPARE_WITH_TIMEOUT(s.view->retryDelayMs(), 2000, 3000);
    // A connection refused is no reason for a popup.
    QVERIFY(m_warnings.isEmpty());
    // Taken away, the waiting attempt goes too.
    s.view->disconnectStream();
    QCOMPARE(s.view->retryDelayMs(), 0);
    QVERIFY(!s.view->streaming());
}

void TestCameraView::wrongPasswordWarnsOnce()
{
    CameraOptions o;
    o.url = QStringLiteral("http://127.0.0.1:%1").arg(m_pictures.site.port);
    o.imagePath = QStringLiteral("/digest/a.txt");
    o.username = kUser;
    o.password = QStringLiteral("wrong");
    Shown s(o);
    QVERIFY(s.show());
    s.view->connectStream();
    QTRY_COMPARE(m_warnings.size(), 1);
    QCOMPARE(m_warnings.first(), QStringLiteral("Username or password of the camera are not valid."));
    // The second failure, a second later, says nothing new.
    QTRY_COMPARE_WITH_TIMEOUT(s.view->retryDelayMs(), 2000, 3000);
    QCoreApplication::processEvents();
    QCOMPARE(m_warnings.size(), 1);

    // A camera that asks for no warnings gets none.
    m_warnings.clear();
    o.noWarning = true;
    Shown quiet(o);
    QVERIFY(quiet.show());
    quiet.view->connectStream();
    QTRY_COMPARE(quiet.view->retryDelayMs(), 1000);
    QCoreApplication::processEvents();
    QVERIFY(m_warnings.isEmpty());
}

void TestCameraView::addressAndRelayChoice_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("urlex");
    QTest::addColumn<bool>("remote");
    QTest::addColumn<bool>("accountRelay");
    QTest::addColumn<bool>("neverRelay");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("relayed");
    // A loopback port nothing answers on stands for both; the path tells inside from outside.
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(freePort());
    const QString in = base + QStringLiteral("/inside"), out = base + QStringLiteral("/outside");
    QTest::newRow("local connection: inside address") << in << out << false << true << false << in << false;
    QTest::newRow("only inside, remote") << in << QString() << true << true << false << in << false;
    QTest::newRow("only outside, local") << QString() << out << false << false << false << out << false;
    QTest::newRow("remote, relay wanted") << in << out << true << true << false << in << true;
    QTest::newRow("remote, no relay wanted") << in << out << true << false << false << out << false;
    QTest::newRow("remote, Tunl=0") << in << out << true << true << true << out << false;
}

void TestCameraView::addressAndRelayChoice()
{
    QFETCH(QString, url);
    QFETCH(QString, urlex);
    QFETCH(bool, remote);
    QFETCH(bool, accountRelay);
    QFETCH(bool, neverRelay);
    QFETCH(QString, expected);
    QFETCH(bool, relayed);
    CameraOptions o;
    o.url = url;
    o.urlex = urlex;
    o.neverRelay = neverRelay;
    o.imagePath = QStringLiteral("/snap.jpg");
    o.noWarning = true;
    Shown s(o);
    CameraView::Network n = remoteNetwork(accountRelay, freePort());
    n.remote = [remote] { return remote; };
    s.view->setNetwork(n);
    QVERIFY(s.show());
    s.view->connectStream();
    QCOMPARE(s.view->lastStreamUrl().toString(), expected + QStringLiteral("/snap.jpg"));
    QCOMPARE(s.view->lastStreamRelayed(), relayed);
    s.view->disconnectStream();
}

void TestCameraView::relayRefusalFallsBackToTheOutsideAddress()
{
    // A relay that refuses every target with a lone "#".
    QTcpServer relay;
    QVERIFY(relay.listen(QHostAddress::LocalHost));
    int blocks = 0;
    connect(&relay, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *c = relay.nextPendingConnection()) {
            connect(c, &QTcpSocket::readyRead, c, [c, &blocks] {
                c->readAll();
                ++blocks;
                c->write("#");
                c->disconnectFromHost();
            });
        }
    });
    CameraOptions o;
    o.url = QStringLiteral("http://127.0.0.1:%1").arg(freePort()); // only named to the relay
    o.urlex = QStringLiteral("http://127.0.0.1:%1").arg(m_pictures.site.port);
    o.imagePath = QStringLiteral("/snap.jpg");
    Shown s(o);
    s.view->setNetwork(remoteNetwork(true, relay.serverPort()));
    QVERIFY(s.show());
    s.view->connectStream();
    QVERIFY(s.view->lastStreamRelayed());
    // Refused: straight to the outside address, without a popup and without a wait.
    QTRY_VERIFY_WITH_TIMEOUT(s.view->framesShown() >= 1, 10000);
    QVERIFY(s.view->relayRefused());
    QCOMPARE(blocks, 1);
    QVERIFY(!s.view->lastStreamRelayed());
    QCOMPARE(s.view->lastStreamUrl().host(), QStringLiteral("127.0.0.1"));
    QVERIFY(m_warnings.isEmpty());
}

void TestCameraView::demoCameraNeedsNoNetwork()
{
    CameraOptions o;
    o.demoNumber = 1;
    o.size = QSize(640, 480);
    Shown s(o);
    QVERIFY(s.show());
    s.view->connectStream();
    QTRY_VERIFY(s.view->framesShown() >= 3);
    QVERIFY(s.view->lastStreamUrl().isEmpty());
    QVERIFY(!s.view->picture().isNull());
    // Pictures move: the passer-by walks.
    const QImage first = s.view->picture();
    QTRY_VERIFY(s.view->picture() != first);
    s.view->pauseDemoVideo();
    QVERIFY(!s.view->streaming());
    s.view->showDemoVideo();
    QVERIFY(s.view->streaming());
}

void TestCameraView::rtspStopsWithinAMomentOfHiding()
{
    QProcess server;
    server.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(HOVRA_RTSP_SERVER), QStringLiteral("0"), QStringLiteral("640x480")});
    if (!server.waitForStarted() || !server.waitForReadyRead(15000)) {
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL("the GStreamer RTSP server did not start");
        QSKIP("the GStreamer RTSP server did not start (tools/install-deps)");
    }
    const auto end = qScopeGuard([&server] {
        server.kill();
        server.waitForFinished();
    });
    const QByteArray line = server.readLine().trimmed();
    QVERIFY2(line.startsWith("ready "), line.constData());
    CameraOptions o;
    o.rtspUrl = QStringLiteral("rtsp://127.0.0.1:%1/live").arg(QString::fromLatin1(line.mid(6)));
    o.size = QSize(640, 480);
    Shown s(o);
    QVERIFY(s.show());
    s.view->connectStream();
    QTRY_VERIFY_WITH_TIMEOUT(s.view->framesShown() >= 5, 15000);
    QCOMPARE(s.view->picture().size(), QSize(320, 240));
    // Hidden: the player is gone at once, and what it decoded meanwhile is not shown.
    s.window.hide();
    QVERIFY(!s.view->streaming());
    const int shown = s.view->framesShown();
    QCoreApplication::processEvents();
    QCOMPARE(s.view->framesShown(), shown);
    // Shown again, a new player.
    s.window.show();
    QTRY_VERIFY_WITH_TIMEOUT(s.view->framesShown() > shown, 15000);
}

void TestCameraView::clickShowsControlsDoubleClickTogglesFullScreen()
{
    CameraOptions o;
    o.demoNumber = 0;
    o.panPath = QStringLiteral("/ptz?pan=%.0f");
    o.zoomPath = QStringLiteral("/ptz?zoom=%.0f");
    Shown s(o);
    int toggles = 0;
    s.view->onToggleFullScreen = [&toggles](CameraView *) { ++toggles; };
    QVERIFY(s.show());
    s.view->connectStream();
    QVERIFY(!s.view->controlsShown());
    // A single click shows the sliders whose commands the camera has (not tilt).
    QTest::mouseClick(s.view, Qt::LeftButton, {}, QPoint(100, 100));
    QVERIFY(s.view->clickPending());
    QTRY_VERIFY(s.view->controlsShown());
    QVERIFY(s.view->panSlider()->isVisible());
    QVERIFY(s.view->zoomSlider()->isVisible());
    QVERIFY(!s.view->tiltSlider()->isVisible());
    QVERIFY(!s.view->selectButton()->isVisible());
    QCOMPARE(toggles, 0);
    // A double click toggles full screen and is no click as well.
    s.view->onToggleFullScreen = [&toggles](CameraView *) { ++toggles; };
    QTest::mouseDClick(s.view, Qt::LeftButton, {}, QPoint(100, 100));
    QCOMPARE(toggles, 1);
    QVERIFY(!s.view->clickPending());
    // A long press toggles full screen too, for a touch panel.
    QTest::mousePress(s.view, Qt::LeftButton, {}, QPoint(100, 100));
    QTRY_COMPARE(toggles, 2);
    QTest::mouseRelease(s.view, Qt::LeftButton, {}, QPoint(100, 100));
}

void TestCameraView::readBackMovesSlidersWithoutCommands()
{
    CameraOptions o;
    o.demoNumber = 0;
    o.url = QStringLiteral("http://127.0.0.1:%1").arg(freePort());
    o.panPath = QStringLiteral("/ptz?pan=%.0f");
    o.tiltPath = QStringLiteral("/ptz?tilt=%.0f");
    Shown s(o);
    QVERIFY(s.show());
    s.view->setPan(40);
    s.view->setTilt(-30);
    QCOMPARE(s.view->panSlider()->value(), 40);
    QCOMPARE(s.view->tiltSlider()->value(), -30);
    QCOMPARE(s.view->commandsSent(), 0);
    // The user's move sends one.
    s.view->panSlider()->setValue(41);
    QCOMPARE(s.view->commandsSent(), 1);
    QCOMPARE(s.view->pan(), 41.0);
}

void TestCameraView::doubleClickWithoutItsReleaseKeepsTheNextClick()
{
    // The double click that enters full screen moves the view to another window: the release
    // of that click goes there, not to the view.
    CameraOptions o;
    o.demoNumber = 0;
    Shown s(o);
    int toggles = 0;
    s.view->onToggleFullScreen = [&toggles](CameraView *) { ++toggles; };
    QVERIFY(s.show());
    const QPoint at(100, 100);
    QMouseEvent press(QEvent::MouseButtonPress, at, s.view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, s.view->mapToGlobal(at), Qt::LeftButton, {}, {});
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, at, s.view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(s.view, &press);
    QApplication::sendEvent(s.view, &release);
    QApplication::sendEvent(s.view, &press);
    QApplication::sendEvent(s.view, &doubleClick);
    QCOMPARE(toggles, 1);
    QVERIFY(!s.view->clickPending());
    // The next click is a click.
    QApplication::sendEvent(s.view, &press);
    QApplication::sendEvent(s.view, &release);
    QVERIFY(s.view->clickPending());
    QTRY_VERIFY(s.view->controlsShown());
    QCOMPARE(toggles, 1);
}

void TestCameraView::viewWithoutAnAddressWaitsForOne()
{
    QStringList log;
    setLogListener([&log](const QString &line) { log << line; });
    const auto quiet = qScopeGuard([] { setLogListener({}); });
    CameraOptions o;
    o.imagePath = QStringLiteral("/snap.jpg");
    Shown s(o);
    QVERIFY(s.show());
    s.view->connectStream();
    // Nothing to connect to and nothing to try again: the configuration must change.
    QVERIFY(!s.view->streaming());
    QCOMPARE(s.view->retryDelayMs(), 0);
    QTRY_COMPARE(log.filter(QLatin1String("Camera stream:")).size(), 1);
    QVERIFY(log.filter(QLatin1String("Camera stream:")).first().endsWith(QLatin1String("Camera stream: no camera address")));
    // Given one, it streams.
    o.url = QStringLiteral("http://127.0.0.1:%1").arg(m_pictures.site.port);
    s.view->setOptions(o);
    s.view->connectStream();
    QTRY_VERIFY_WITH_TIMEOUT(s.view->framesShown() >= 1, 10000);
}

void TestCameraView::changedCameraDropsTheCommandsOfTheOldOne()
{
    // A camera that takes commands and never answers: one in flight, one waiting.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> held;
    connect(&silent, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *c = silent.nextPendingConnection())
            held << c;
    });
    CameraOptions o;
    o.demoNumber = 0;
    o.url = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
    o.panPath = QStringLiteral("/ptz?pan=%.0f");
    o.tiltPath = QStringLiteral("/ptz?tilt=%.0f");
    Shown s(o);
    QVERIFY(s.show());
    s.view->panSlider()->setValue(10);
    s.view->tiltSlider()->setValue(20);
    QCOMPARE(s.view->commandsSent(), 1);
    QTRY_COMPARE(held.size(), 1);
    QVERIFY(s.view->commandPending());
    // Another camera, without an address: nothing of the old one waits any more, and its
    // commands go nowhere.
    o.url.clear();
    s.view->setOptions(o);
    QVERIFY(!s.view->commandPending());
    s.view->panSlider()->setValue(30);
    s.view->zoomSlider()->setValue(5);
    QVERIFY(!s.view->commandPending());
    QCOMPARE(s.view->commandsSent(), 1);
}

QTEST_MAIN(TestCameraView)
#include "tst_cameraview.moc"
