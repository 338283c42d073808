// A camera view against the stand-in camera: what the pan, tilt, zoom and centre commands put
// on the wire by the camera's templates, one command in flight, the position read back in the
// three dialects, Digest and TLS, a stream cut in the middle, an absurd picture length, and a
// hidden view holding no stream open.
#include "CameraView.h"
#include "DeviceSimThread.h"
#include "SimCamera.h"
#include "SimCerts.h"

#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

using namespace devicesim;

namespace {

const QString kUser = QStringLiteral("installer");
const QString kPassword = QStringLiteral("c4m-secret");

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
        view->setNetwork(n);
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
    void streams_data();
    void streams();
    void hiddenViewHoldsNoStream();

private:
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_sim->cameraPort()); }
    QList<CameraRequest> requests() { return m_sim->value([](DeviceSim &s) { return s.camera().requests(); }); }
    int activeStreams() { return m_sim->value([](DeviceSim &s) { return s.camera().activeStreams(); }); }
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
    o.imagePath = QStringLiteral("/snap.jpg");
    o.size = QSize(640, 480);
    o.centerPath = QStringLiteral("/ptz/center?x=[x]&y=[y]");
    Shown s(o);
    QVERIFY(s.show());
    s.view->connectStream();
    // The first click shows the controls; the second, a moment later, centres.
    QTest::mouseClick(s.view, Qt::LeftButton, {}, QPoint(100, 100));
    QTRY_VERIFY(s.view->controlsShown());
    QTest::mouseClick(s.view, Qt::LeftButton, {}, QPoint(80, 180));
    QTRY_COMPARE(requests().size(), 1);
    // The 320 x 240 view shows the camera's 640 x 480 pixels.
    QCOMPARE(requests().first().target, QStringLiteral("/ptz/center?x=160&y=360"));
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

void TestCameraSim::streams_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("framesExpected");
    QTest::addColumn<int>("connections"); // picture requests the camera sees, at least
    QTest::newRow("stream with lengths") << "/video.mjpg" << false << true << 1;
    QTest::newRow("stream without lengths") << "/video.mjpg?nolength=1" << false << true << 1;
    QTest::newRow("Digest") << "/digest/video.mjpg" << false << true << 1;
    QTest::newRow("Basic over TLS") << "/basic/video.mjpg" << true << true << 1;
    QTest::newRow("cut after three pictures: connected again") << "/video.mjpg?drop=3" << false << true << 2;
    QTest::newRow("absurd length: refused, tried again") << "/video.mjpg?absurd=1" << false << false << 2;
}

void TestCameraSim::streams()
{
    QFETCH(QString, path);
    QFETCH(bool, tls);
    QFETCH(bool, framesExpected);
    QFETCH(int, connections);
    CameraOptions o;
    o.url = tls ? QStringLiteral("https://127.0.0.1:%1").arg(m_sim->value([](DeviceSim &s) { return s.camera().tlsPort(); })) : base();
    o.imagePath = path;
    o.username = kUser;
    o.password = kPassword;
    o.size = QSize(320, 240);
    Shown s(o);
    QVERIFY(s.show());
    s.view->connectStream();
    const auto pictureRequests = [this] { return m_sim->value([](DeviceSim &sim) { return sim.camera().pictureRequests(); }); };
    if (framesExpected)
        QTRY_VERIFY_WITH_TIMEOUT(s.view->framesShown() >= 5, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(pictureRequests() >= connections, 10000);
    if (!framesExpected) {
        QCOMPARE(s.view->framesShown(), 0);
        QVERIFY(s.view->retryDelayMs() > 0 || s.view->streaming());
    }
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
