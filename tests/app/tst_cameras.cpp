// The cameras of the stand-in's house as a person meets them: the outside page shows the
// front door's stream and the garden's still pictures from the stand-in camera, a pan reaches
// the camera by its template, a double click shows the camera full screen and the doorbell's
// alert ends that, and leaving the page closes the stream.
#include "AppWindow.h"
#include "CameraCell.h"
#include "CameraFrame.h"
#include "CameraView.h"
#include "Controller.h"
#include "DeviceSimThread.h"
#include "Helpers.h"
#include "Layout.h"
#include "LayoutFactory.h"
#include "MainWindow.h"
#include "Painted.h"
#include "Settings.h"

#include <QDir>
#include <QPointer>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

using namespace devicesim;

class TestCameras : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void outsidePageCameras();
};

namespace {

CameraCell *cameraNamed(QWidget *root, const QString &name)
{
    for (CameraCell *c : root->findChildren<CameraCell *>())
        if (c->leftLabel.text == name && c->isVisible())
            return c;
    return nullptr;
}

} // namespace

void TestCameras::outsidePageCameras()
{
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    Controller *d = Controller::instance();
    QVERIFY(d && d->currentAccount());
    sim.fillAccount(*d->currentAccount());
    QVERIFY(showExposed(window, QSize(1024, 760)));
    QVERIFY(goOnline(*d));
    PageStack *shown = openLayoutPage(window, *d, 5);
    QVERIFY(shown);
    CameraCell *door = nullptr, *garden = nullptr;
    QTRY_VERIFY((door = cameraNamed(shown, QStringLiteral("Front door"))) && (garden = cameraNamed(shown, QStringLiteral("Garden"))));
    CameraView *front = door->frame()->camera(1);
    // The stand-in's camera, reached at the address it put into the configuration.
    QTRY_VERIFY_WITH_TIMEOUT(front->framesShown() >= 3, 10000);
    QCOMPARE(front->lastStreamUrl().port(), int(sim.cameraPort()));
    QCOMPARE(front->lastStreamUrl().path(), QStringLiteral("/video.mjpg"));
    QTRY_VERIFY_WITH_TIMEOUT(garden->frame()->camera(1)->framesShown() >= 1, 10000);
    QTRY_COMPARE(sim.value([](DeviceSim &s) { return s.camera().activeStreams(); }), 1);
    // The position was asked for when the camera connected.
    const auto targets = [&sim] {
        QStringList out;
        for (const CameraRequest &r : sim.value([](DeviceSim &s) { return s.camera().requests(); }))
            out << r.target;
        return out;
    };
    QTRY_VERIFY(targets().contains(QStringLiteral("/ptz/info?dialect=1")));
    QDir().mkpath(QStringLiteral(HOVRA_GRAB_DIR));
    window.grab().save(QStringLiteral(HOVRA_GRAB_DIR "/cameras-outside.png"));

    // The window resized and the page laid out again: the stream goes on on its one
    // connection (pictures came after every change, so a new one would have been seen).
    const auto streams = [&sim] { return sim.value([](DeviceSim &s) { return s.camera().streamRequests(); }); };
    QCOMPARE(streams(), 1);
    for (const QSize &size : {QSize(900, 700), QSize(1200, 800), QSize(1024, 760)}) {
        window.resize(size);
        door->doLayout(nullptr);
        const int before = front->framesShown();
        QTRY_VERIFY_WITH_TIMEOUT(front->framesShown() >= before + 2, 10000);
    }
    QCOMPARE(streams(), 1);

    // A click shows the sliders; the pan slider moves the camera.
    QTest::mouseClick(front, Qt::LeftButton, {}, QPoint(60, 60));
    QTRY_VERIFY(front->panSlider()->isVisible());
    front->panSlider()->setValue(25);
    QTRY_VERIFY(targets().contains(QStringLiteral("/ptz/move?pan=25")));
    QTRY_COMPARE(sim.value([](DeviceSim &s) { return s.camera().position().pan; }), 25.0);

    // Full screen, then the doorbell rings: the alert must not hide behind the camera.
    QTest::mouseDClick(front, Qt::LeftButton, {}, QPoint(60, 60));
    QVERIFY(door->frame()->isFullScreen());
    QCOMPARE(front->window(), CameraFrame::fullScreenWindow());
    // Pictures go on in full screen.
    const int beforeFullScreen = front->framesShown();
    QTRY_VERIFY_WITH_TIMEOUT(front->framesShown() >= beforeFullScreen + 3, 10000);
    sim.execute(QStringLiteral("alert1 12 0 5 1"));
    QTRY_VERIFY_WITH_TIMEOUT(!door->frame()->isFullScreen(), 10000);
    QCOMPARE(front->window(), &window);

    // Another page: the stream is closed at the camera. The page may be freed on the way, and
    // its cameras with it.
    const QPointer<CameraView> watched(front);
    auto *layout = dynamic_cast<Layout *>(d->layout);
    QVERIFY(layout);
    layout->gotoPageNr(1);
    endRunningSlides(&window);
    QTRY_VERIFY(!watched || !watched->isVisible());
    QTRY_COMPARE(sim.value([](DeviceSim &s) { return s.camera().activeStreams(); }), 0);
    QVERIFY(!watched || !watched->streaming());
    window.shutdown();
}

QTEST_MAIN(TestCameras)
#include "tst_cameras.moc"
