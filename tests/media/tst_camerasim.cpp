// A camera view against the stand-in camera: what the pan, tilt, zoom and centre commands put
// on the wire by the camera's templates, one command in flight, the position read back in the
// three dialects (also after a redirect), Digest and TLS, a stream cut in the middle, answers
// that hold no picture, still pictures however framed, one connection per camera whatever the
// layout does, and a hidden view holding no stream open.
#include "CameraFrame.h"
#include "CameraView.h"
#include "DeviceSimThread.h"
#include "Log.h"
#include "SimCamera.h"
#include "SimCerts.h"

#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

using namespace devicesim;

namespace {

const QString kUser = QStringLiteral("installer");
const QString kPassword = QStringLiteral("c4m-secret");

// A local connection, trusting the stand-in's TLS certificate.
CameraView::Network localNetwork()
{
    CameraView::Network n;
    n.remote = [] { return false; };
    n.accountUsesRelay = [] { return false; };
    n.callOptions = [](const QUrl &url) {
        HttpCallOptions options;
        options.url = url;
        options.extraCaFile = testCloudCaFile();
        return options;
    };
    n.relay = [] { return std::optional<HttpRelay>(); };
    return n;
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
        view->setNetwork(localNetwork());
    }
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
};

} // namespace

class TestCameraSim : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void commandsByTheTemplates_data();
    void commandsByTheTemplates();
    void oneCommandInFlightTheLastValueWins();
    void clickToCentreInTheCamerasPixels();
    void positionReadBack_data();
    void positionReadBack();
    void positionQueryRedirected();
    void streams_data();
    void streams();
    void cutStreamConnectsAgainAtTheRefreshPace();
    void answersWithoutAPicture_data();
    void answersWithoutAPicture();
    void stillPictures_data();
    void stillPictures();
    void oneConnectionPerCameraAcrossLayouts();
    void hiddenViewHoldsNoStream();

private:
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_sim->cameraPort()); }
    QList<CameraRequest> requests() { return m_sim->value([](DeviceSim &s) { return s.camera().requests(); }); }
    int activeStreams() { return m_sim->value([](DeviceSim &s) { return s.camera().activeStreams(); }); }
    int pictureRequests() { return m_sim->value([](DeviceSim &s) { return s.camera().pictureRequests(); }); }
    int streamRequests() { return m_sim->value([](DeviceSim &s) { return s.camera().streamRequests(); }); }
    std::unique_ptr<DeviceSimThread> m_sim;
};

void TestCameraSim::init()
{
    DeviceSimOptions o = DeviceSimOptions::forTests();
    o.cameraUser = kUser;
    o.cameraPassword = kPassword;
    m_sim = std::make_unique<DeviceSimThread>(o);
    QString error;
    QVERIFY2(m_sim->start(&error), qPrintable(error));
}

void TestCameraSim::cleanup()
{
    m_sim.reset();
    QVERIFY(HttpCall::waitForAll(5000));
}

void TestCameraSim::commandsByTheTemplates_data()
{
    QTest::addColumn<QString>("slider"); // pan, tilt or zoom
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("panPath");
    QTest::addColumn<QString>("tiltPath");
    QTest::addColumn<QString>("ptzPath");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<bool>("tiltInverted");
    QTest::addColumn<QString>("target"); // empty: nothing may be sent
    QTest::addColumn<QByteArray>("body");
    const QString pan = QStringLiteral("/ptz/move?pan=%.0f"), tilt = QStringLiteral("/ptz/move?tilt=%.1f");
    QTest::newRow("pan alone") << "pan" << 40 << pan << tilt << QString() << QString() << QByteArray("GET") << false
                               << "/ptz/move?pan=40" << QByteArray();
    QTest::newRow("tilt alone, decimals") << "tilt" << -25 << pan << tilt << QString() << QString() << QByteArray("GET") << false
                                          << "/ptz/move?tilt=-25.0" << QByteArray();
    QTest::newRow("tilt mirrored") << "tilt" << 30 << pan << tilt << QString() << QString() << QByteArray("GET") << true
                                   << "/ptz/move?tilt=-30.0" << QByteArray();
    QTest::newRow("combined path and body") << "zoom" << 7 << pan << tilt << QStringLiteral("/ptz/abs?pan=%g&tilt=%g&zoom=%g")
                                            << QStringLiteral("{\"p\":%.0f,\"t\":%.0f,\"z\":%05.1f}") << QByteArray("PUT") << false
                                            << "/ptz/abs?pan=0&tilt=0&zoom=7" << QByteArray("{\"p\":0,\"t\":0,\"z\":007.0}");
    QTest::newRow("a string conversion is refused") << "pan" << 5 << QStringLiteral("/ptz/move?pan=%s") << tilt << QString()
                                                    << QString() << QByteArray("GET") << false << QString() << QByteArray();
    QTest::newRow("too few numbers for the template") << "pan" << 5 << QStringLiteral("/ptz/move?pan=%d&x=%d") << tilt << QString()
                                                      << QString() << QByteArray("GET") << false << QString() << QByteArray();
}

void TestCameraSim::commandsByTheTemplates()
{
    QFETCH(QString, slider);
    QFETCH(int, value);
    QFETCH(QString, panPath);
    QFETCH(QString, tiltPath);
    QFETCH(QString, ptzPath);
    QFETCH(QString, payload);
    QFETCH(QByteArray, method);
    QFETCH(bool, tiltInverted);
    QFETCH(QString, target);
    QFETCH(QByteArray, body);
    CameraOptions o;
    o.url = base();
    o.demoNumber = 0; // pictures from here, commands to the camera
    o.panPath = panPath;
    o.tiltPath = tiltPath;
    o.zoomPath = QStringLiteral("/ptz/move?zoom=%.0f");
    o.ptzPath = ptzPath;
    o.ptzPayload = payload;
    o.ptzMethod = method;
    o.tiltInverted = tiltInverted;
    Shown s(o);
    QVERIFY(s.show());
    QSlider *control = slider == QLatin1String("pan") ? s.view->panSlider() : slider == QLatin1String("tilt") ? s.view->tiltSlider() : s.view->zoomSlider();
    control->setValue(value);
    if (target.isEmpty()) {
        QCOMPARE(s.view->commandsSent(), 0);
        return;
    }
    QTRY_COMPARE(requests().size(), 1);
    const CameraRequest r = requests().first();
    QCOMPARE(r.method, QString::fromLatin1(method));
    QCOMPARE(r.target, target);
    QCOMPARE(r.body, body);
}

void TestCameraSim::oneCommandInFlightTheLastValueWins()
{
    CameraOptions o;
    o.url = base();
    o.demoNumber = 0;
    o.panPath = QStringLiteral("/ptz/move?pan=%.0f");
    Shown s(o);
    QVERIFY(s.show());
    // A drag: twenty values before the first answer can come.
    for (int v = 1; v <= 20; ++v)
        s.view->panSlider()->setValue(v * 3);
    // The camera ends where the drag ended, told twice: the first value, then the newest.
    QTRY_COMPARE(m_sim->value([](DeviceSim &sim) { return sim.camera().position().pan; }), 60.0);
    QTRY_VERIFY(!s.view->commandPending());
    QCOMPARE(requests().size(), 2);
    QCOMPARE(requests().at(0).target, QStringLiteral("/ptz/move?pan=3"));
    QCOMPARE(requests().at(1).target, QStringLiteral("/ptz/move?pan=60"));
}

void TestCameraSim::clickToCentreInTheCamerasPixels()
{
    CameraOptions o;
    o.url = base();
    // The configuration says 640 x 480; the camera's pictures have 800 x 600 pixels.
    o.imagePath = QStringLiteral("/snap.jpg?size=800x600");
    o.size = QSize(640, 480);
    o.refreshSeconds = 60;
    o.centerPath = QStringLiteral("/ptz/center?x=[x]&y=[y]");
    Shown s(o);
    QVERIFY(s.show());
    s.view->connectStream();
    QTRY_COMPARE(s.view->framesShown(), 1);
    // Shown at the view's size.
    QCOMPARE(s.view->picture().size(), QSize(320, 240));
    // The first click shows the controls; the second, a moment later, centres.
    QTest::mouseClick(s.view, Qt::LeftButton, {}, QPoint(100, 100));
    QTRY_VERIFY(s.view->controlsShown());
    QTest::mouseClick(s.view, Qt::LeftButton, {}, QPoint(80, 180));
    QTRY_COMPARE(requests().size(), 1);
    // The 320 x 240 view shows the camera's 800 x 600 pixels.
    QCOMPARE(requests().first().target, QStringLiteral("/ptz/center?x=200&y=450"));
}

void TestCameraSim::positionReadBack_data()
{
    QTest::addColumn<int>("dialect");
    QTest::addColumn<bool>("tiltInverted");
    QTest::addColumn<double>("pan");
    QTest::addColumn<double>("tilt");
    QTest::addColumn<double>("zoom");
    QTest::newRow("name=value lines") << 1 << false << 12.0 << -7.0 << 3.0;
    QTest::newRow("name=value lines, inverted: taken as they are") << 1 << true << 12.0 << -7.0 << 3.0;
    QTest::newRow("status lines") << 2 << false << 12.0 << -7.0 << 3.0;
    QTest::newRow("status lines, tilt mirrored") << 2 << true << 12.0 << 7.0 << 3.0;
    QTest::newRow("XML element") << 3 << false << 12.0 << -7.0 << 3.0;
}

void TestCameraSim::positionReadBack()
{
    QFETCH(int, dialect);
    QFETCH(bool, tiltInverted);
    QFETCH(double, pan);
    QFETCH(double, tilt);
    QFETCH(double, zoom);
    m_sim->call([](DeviceSim &s) { s.camera().setPosition({12, -7, 3}); });
    CameraOptions o;
    o.url = base();
    o.imagePath = QStringLiteral("/snap.jpg");
    o.refreshSeconds = 60;
    o.infoPath = QStringLiteral("/ptz/info?dialect=%1").arg(dialect);
    o.panPath = QStringLiteral("/ptz/move?pan=%.0f");
    o.tiltInverted = tiltInverted;
    Shown s(o);
    QVERIFY(s.show());
    s.view->connectStream();
    QTRY_COMPARE(s.view->pan(), pan);
    QCOMPARE(s.view->tilt(), tilt);
    QCOMPARE(s.view->zoom(), zoom);
    QCOMPARE(s.view->panSlider()->value(), int(pan));
    // Read back, the sliders moved without sending anything: only the query went out.
    QCOMPARE(requests().size(), 1);
    QCOMPARE(requests().first().target, o.infoPath);
}

void TestCameraSim::positionQueryRedirected()
{
    // The query is sent to an address that sends it on to one answering no position: it is
    // still the query, asked again 3 s later.
    CameraOptions o;
    o.url = base();
    o.imagePath = QStringLiteral("/snap.jpg");
    o.refreshSeconds = 60;
    o.infoPath = QStringLiteral("/redirect?to=%2Fptz%2Fstatus");
    o.panPath = QStringLiteral("/ptz/move?pan=%.0f");
    Shown s(o);
    QVERIFY(s.show());
    s.view->connectStream();
    const auto queries = [this] {
        int n = 0;
        for (const CameraRequest &r : requests())
            n += r.target.startsWith(QLatin1String("/redirect")) ? 1 : 0;
        return n;
    };
    QTRY_COMPARE(queries(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(queries(), 2, CameraView::kInfoRepeatMs + 5000);
    QCOMPARE(s.view->pan(), 0.0);
}

void TestCameraSim::streams_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("tls");
    QTest::newRow("stream with lengths") << "/video.mjpg" << false;
    QTest::newRow("stream without lengths") << "/video.mjpg?nolength=1" << false;
    QTest::newRow("Digest") << "/digest/video.mjpg" << false;
    QTest::newRow("Basic over TLS") << "/basic/video.mjpg" << true;
}

void TestCameraSim::streams()
{
    QFETCH(QString, path);
    QFETCH(bool, tls);
    CameraOptions o;
    o.url = tls ? QStringLiteral("https://127.0.0.1:%1").arg(m_sim->value([](DeviceSim &s) { return s.camera().tlsPort(); })) : base();
    o.imagePath = path;
    o.username = kUser;
    o.password = kPassword;
    o.size = QSize(320, 240);
    Shown s(o);
    QVERIFY(s.show());
    s.view->connectStream();
    QTRY_VERIFY_WITH_TIMEOUT(s.view->framesShown() >= 5, 10000);
    // One connection carried them all (a challenge refuses the first before it counts).
    QCOMPARE(pictureRequests(), 1);
    QVERIFY(s.view->streaming());
}

void TestCameraSim::cutStreamConnectsAgainAtTheRefreshPace()
{
    CameraOptions o;
    o.url = base();
    o.imagePath = QStringLiteral("/video.mjpg?drop=3");
    o.refreshSeconds = 0.5;
    Shown s(o);
    QVERIFY(s.show());
    s.view->connectStream();
    // Cut halfway through its fourth picture: after pictures, the camera is asked again at the
    // refresh pace, as after a still picture.
    QTRY_COMPARE_WITH_TIMEOUT(s.view->retryDelayMs(), 500, 10000);
    const int shownBefore = s.view->framesShown();
    QVERIFY(shownBefore >= 1 && shownBefore <= 3);
    QCOMPARE(pictureRequests(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(pictureRequests(), 2, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(s.view->framesShown() > shownBefore, 5000);
}

void TestCameraSim::answersWithoutAPicture_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("logged"); // the one line the first failure writes
    QTest::newRow("absurd length") << "/video.mjpg?absurd=1" << "a part length that is not a number or larger than";
    QTest::newRow("PPM called image/jpeg") << "/snap.jpg?format=ppm" << "no JPEG, PNG, BMP or GIF picture";
    QTest::newRow("an error page") << "/error?bytes=300" << "Camera stream: failed (-4, HTTP 404)";
    QTest::newRow("an error page longer than 1 MiB: not read") << "/error?bytes=1500000" << "Camera stream: failed (-7)";
}

void TestCameraSim::answersWithoutAPicture()
{
    QFETCH(QString, path);
    QFETCH(QString, logged);
    QStringList log;
    setLogListener([&log](const QString &line) { log << line; });
    const auto quiet = qScopeGuard([] { setLogListener({}); });
    CameraOptions o;
    o.url = base();
    o.imagePath = path;
    o.noWarning = true;
    Shown s(o);
    QVERIFY(s.show());
    s.view->connectStream();
    // Tried again after 1 s, then after 2 s: while that wait runs, exactly two requests.
    QTRY_COMPARE_WITH_TIMEOUT(s.view->retryDelayMs(), 2000, 10000);
    QCOMPARE(s.view->framesShown(), 0);
    QCOMPARE(m_sim->value([](DeviceSim &sim) { return sim.camera().requestsServed(); }), 2);
    // Said once, not once a try.
    QTRY_VERIFY(!log.filter(QLatin1String("Camera stream:")).isEmpty());
    QCOMPARE(log.filter(QLatin1String("Camera stream:")).size(), 1);
    QVERIFY2(log.filter(QLatin1String("Camera stream:")).first().contains(logged), qPrintable(log.join(QLatin1Char('\n'))));
}

void TestCameraSim::stillPictures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size"); // of the picture shown in the 320 x 240 view
    QTest::newRow("JPEG with a length") << "/snap.jpg" << QSize(320, 240);
    QTest::newRow("JPEG in chunks") << "/snap.jpg?framing=chunked&size=640x480" << QSize(320, 240);
    QTest::newRow("JPEG up to the end") << "/snap.jpg?framing=end" << QSize(320, 240);
    QTest::newRow("PNG") << "/snap.jpg?format=png&size=160x120" << QSize(160, 120);
    QTest::newRow("PNG in chunks") << "/snap.jpg?format=png&framing=chunked" << QSize(320, 240);
    QTest::newRow("BMP up to the end") << "/snap.jpg?format=bmp&framing=end" << QSize(320, 240);
}

void TestCameraSim::stillPictures()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QStringList log;
    setLogListener([&log](const QString &line) { log << line; });
    const auto quiet = qScopeGuard([] { setLogListener({}); });
    CameraOptions o;
    o.url = base();
    o.imagePath = path;
    o.refreshSeconds = 0.4;
    Shown s(o);
    QVERIFY(s.show());
    s.view->connectStream();
    // A picture, then the next one asked for at the refresh pace.
    QTRY_COMPARE_WITH_TIMEOUT(s.view->retryDelayMs(), 400, 10000);
    QCOMPARE(s.view->framesShown(), 1);
    QCOMPARE(pictureRequests(), 1);
    QCOMPARE(s.view->picture().size(), size);
    // One request a picture: while the next one waits for its time, as many of each.
    QTRY_VERIFY_WITH_TIMEOUT(s.view->framesShown() >= 3 && s.view->retryDelayMs() == 400, 10000);
    const int shown = s.view->framesShown();
    QCOMPARE(pictureRequests(), shown);
    // Nothing failed.
    QCOMPARE(log.filter(QLatin1String("Camera stream:")), QStringList());
}

void TestCameraSim::oneConnectionPerCameraAcrossLayouts()
{
    // Four cameras in a grid on the stand-in's stream, their frame resized, laid out again and
    // given its corners as a cell does on every layout: each camera keeps its one connection.
    QWidget window;
    window.resize(400, 300);
    auto *frame = new CameraFrame(&window);
    frame->setGeometry(0, 0, 400, 300);
    const QString url = QString::fromLatin1(base().toUtf8().toHex()), path = QString::fromLatin1(QByteArray("/video.mjpg").toHex());
    QString extra = QStringLiteral("QUAD");
    for (int c = 1; c <= 4; ++c)
        extra += QStringLiteral(",CAM0%1url=%2,CAM0%1image-path=%3").arg(c).arg(url, path);
    frame->setExtra(extra);
    for (int c = 1; c <= 4; ++c)
        frame->camera(c)->setNetwork(localNetwork());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    frame->connectStreams();
    // Every camera shows pictures newer than those counted.
    const auto shown = [frame] {
        QList<int> out;
        for (int c = 1; c <= 4; ++c)
            out << frame->camera(c)->framesShown();
        return out;
    };
    const auto allShowMoreThan = [&shown](const QList<int> &before) {
        const QList<int> now = shown();
        for (int c = 0; c < 4; ++c)
            if (now[c] <= before[c])
                return false;
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(allShowMoreThan({0, 0, 0, 0}), 10000);
    QCOMPARE(streamRequests(), 4);
    const QSize sizes[] = {QSize(800, 600), QSize(300, 200), QSize(1200, 900), QSize(401, 301)};
    for (const QSize &size : sizes) {
        window.resize(size);
        frame->setGeometry(QRect(QPoint(0, 0), size));
        frame->makeLayout();
        frame->setCornerRadius(0);
        frame->setCornerRadius(21, 4 | 8);
        const QList<int> before = shown();
        QTRY_VERIFY_WITH_TIMEOUT(allShowMoreThan(before), 10000);
    }
    // New pictures came after every change, so a camera connected anew would have been seen.
    QCOMPARE(streamRequests(), 4);
    QCOMPARE(activeStreams(), 4);
    // Pictures are decoded at the size shown (on the same connection).
    QTRY_COMPARE(frame->camera(1)->picture().size(), frame->camera(1)->pictureRect().size());
}

void TestCameraSim::hiddenViewHoldsNoStream()
{
    CameraOptions o;
    o.url = base();
    o.imagePath = QStringLiteral("/video.mjpg");
    Shown s(o);
    QVERIFY(s.show());
    s.view->connectStream();
    QTRY_COMPARE(activeStreams(), 1);
    QTRY_VERIFY(s.view->framesShown() > 0);
    s.window.hide();
    QTRY_COMPARE(activeStreams(), 0);
    s.window.show();
    QTRY_COMPARE(activeStreams(), 1);
}

QTEST_MAIN(TestCameraSim)
#include "tst_camerasim.moc"
