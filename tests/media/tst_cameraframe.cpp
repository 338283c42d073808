// The camera frame and the camera cell: one camera, the 2 x 2 grid with an enlarged camera,
// the sequence, full screen (double click, the close square, Escape, an alert), and the
// cell's height by the cameras' proportions. The cameras here are demonstration cameras, so
// what is shown can be checked without a network.
#include "CameraCell.h"
#include "CameraFrame.h"
#include "CameraView.h"
#include "PageComponent.h"

#include <QDir>
#include <QKeyEvent>
#include <QTest>
#include <QToolButton>

// Drives CameraFrame and CameraCell with demonstration cameras, checking layout geometry, which
// cameras are visible and which are streaming.
class TestCameraFrame : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void optionsGoToTheirCamera();
    void quadGridAndEnlargedCamera();
    void sequenceShowsOneCameraAtATime();
    void fullScreenAndBack_data();
    void fullScreenAndBack();
    void cellHeight_data();
    void cellHeight();
    void cellWithoutProportionsShowsNothing();
};

namespace {

// Shown frames with their cameras wanted.
struct ShownFrame
{
    QWidget window;
    // The frame is a child of the window, so the window deletes it.
    CameraFrame *frame = new CameraFrame(&window);
    explicit ShownFrame(const QString &extra, QSize size = QSize(640, 480))
    {
        window.resize(size);
        // The frame fills the window from its top-left corner, so the geometries checked below
        // follow from the window size alone.
        frame->setGeometry(QRect(QPoint(0, 0), size));
        frame->setExtra(extra);
    }
    // Streams connect only after the window is exposed; false means it never became exposed within
    // QTest's timeout.
    bool show()
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        frame->connectStreams();
        return true;
    }
    // Cameras are numbered from 1 to cameraCount, not from 0.
    QList<int> visibleCameras() const
    {
        QList<int> out;
        for (int i = 1; i <= frame->cameraCount(); ++i)
            if (frame->camera(i)->isVisible())
                out << i;
        return out;
    }
};

void saveGrab(QWidget *w, const QString &name)
{
    // HOVRA_GRAB_DIR is a string macro given at build time; the folder is created if missing and
    // the widget's rendering is saved as a PNG named after the case.
    QDir().mkpath(QStringLiteral(HOVRA_GRAB_DIR));
    w->grab().save(QStringLiteral(HOVRA_GRAB_DIR "/%1.png").arg(name));
}

} // namespace

void TestCameraFrame::optionsGoToTheirCamera()
{
    // Camera 2's address (hexadecimal text), a grid, UDP for camera 3 followed by more options.
    const QString extra = QStringLiteral("CAM02url=%1,QUAD,CAM03rtspurl=%2,CAM03forceUDP=1,CAM03refresh=2")
                              .arg(QString::fromLatin1(QByteArray("http://127.0.0.1:8002").toHex()),
                                   QString::fromLatin1(QByteArray("rtsp://127.0.0.1:8554/live").toHex()));
    // Options are comma-separated; a CAMnn prefix sends an option to camera nn, and url values are
    // hexadecimal text. QUAD alone makes four cameras.
    CameraFrame frame;
    frame.setExtra(extra);
    QCOMPARE(frame.viewType(), CameraFrame::Quad);
    QCOMPARE(frame.cameraCount(), 4);
    QCOMPARE(frame.camera(2)->options().url, QStringLiteral("http://127.0.0.1:8002"));
    for (int c : {1, 3, 4})
        QVERIFY(frame.camera(c)->options().url.isEmpty());
    QVERIFY(frame.camera(3)->options().rtspOverUdp);
    // The option after forceUDP still reaches camera 3, so one camera's options need not be
    // adjacent.
    QCOMPARE(frame.camera(3)->options().refreshSeconds, 2.0);
    // An index outside 1 to 4 gives a null camera rather than failing.
    QVERIFY(!frame.camera(0));
    QVERIFY(!frame.camera(5));
}

void TestCameraFrame::quadGridAndEnlargedCamera()
{
    ShownFrame s(QStringLiteral("QUAD,CSEL,CAM01demonr=0,CAM02demonr=1,CAM03demonr=2,CAM04demonr=3"));
    QVERIFY(s.show());
    // Classic design: 10 in from every side, then a 2 x 2 grid.
    QCOMPARE(s.visibleCameras(), (QList<int>{1, 2, 3, 4}));
    // 640 x 480 less 10 on each side leaves 620 x 460, and half of that is 310 x 230. Camera 4
    // therefore starts at (310, 230) in the cameras' parent coordinates.
    QCOMPARE(s.frame->camera(1)->geometry(), QRect(0, 0, 310, 230));
    QCOMPARE(s.frame->camera(4)->geometry(), QRect(310, 230, 310, 230));
    for (int c = 1; c <= 4; ++c)
        QTRY_VERIFY(s.frame->camera(c)->framesShown() > 0);
    saveGrab(&s.window, QStringLiteral("camera-quad"));
    // The select icon of camera 3 enlarges it; pressed again it brings the grid back.
    CameraView *three = s.frame->camera(3);
    // The first click only reveals the camera's controls, so the select button appears
    // asynchronously and is waited for.
    QTest::mouseClick(three, Qt::LeftButton, {}, QPoint(100, 100));
    QTRY_VERIFY(three->selectButton()->isVisible());
    three->selectButton()->click();
    QCOMPARE(s.frame->selectedCamera(), 3);
    QCOMPARE(s.visibleCameras(), QList<int>{3});
    // The enlarged camera takes the whole 620 x 460 area.
    QCOMPARE(three->geometry(), QRect(0, 0, 620, 460));
    // The hidden cameras stream nothing.
    QVERIFY(!s.frame->camera(1)->streaming());
    QVERIFY(three->streaming());
    three->selectButton()->click();
    // -1 means no camera is enlarged.
    QCOMPARE(s.frame->selectedCamera(), -1);
    QCOMPARE(s.visibleCameras(), (QList<int>{1, 2, 3, 4}));
    // Streams restart asynchronously after the grid returns, hence the waiting check.
    QTRY_VERIFY(s.frame->camera(1)->streaming());
}

void TestCameraFrame::sequenceShowsOneCameraAtATime()
{
    // SEQ=1 switches cameras every 1 s and SCC=3 makes three cameras. Each step is given a 2 s
    // timeout.
    ShownFrame s(QStringLiteral("SEQ=1,SCC=3,CAM01demonr=0,CAM02demonr=1,CAM03demonr=2"));
    QVERIFY(s.show());
    QCOMPARE(s.frame->viewType(), CameraFrame::Sequence);
    QCOMPARE(s.visibleCameras(), QList<int>{1});
    QTRY_COMPARE_WITH_TIMEOUT(s.visibleCameras(), QList<int>{2}, 2000);
    // A camera switched away from stops streaming at once.
    QVERIFY(!s.frame->camera(1)->streaming());
    QTRY_COMPARE_WITH_TIMEOUT(s.visibleCameras(), QList<int>{3}, 2000);
    // After the last, the first again.
    QTRY_COMPARE_WITH_TIMEOUT(s.visibleCameras(), QList<int>{1}, 2000);
}

void TestCameraFrame::fullScreenAndBack_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("double click") << QStringLiteral("double click");
    QTest::newRow("close square") << QStringLiteral("close square");
    QTest::newRow("Escape") << QStringLiteral("Escape");
    QTest::newRow("an alert") << QStringLiteral("alert");
}

void TestCameraFrame::fullScreenAndBack()
{
    QFETCH(QString, how);
    // The 400 x 300 frame leaves the camera 380 x 280, the size checked after returning.
    ShownFrame s(QStringLiteral("CAM01demonr=1"), QSize(400, 300));
    QVERIFY(s.show());
    CameraView *view = s.frame->camera(1);
    QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(50, 50));
    QVERIFY(s.frame->isFullScreen());
    // The full-screen window is one static window, and the camera's own view is moved into it, not
    // copied.
    QWidget *full = CameraFrame::fullScreenWindow();
    QVERIFY(full);
    QCOMPARE(view->window(), full);
    QVERIFY(QTest::qWaitForWindowExposed(full));
    // The camera fills the screen less 10 on each side, and streams there.
    QCOMPARE(view->size(), full->size() - QSize(20, 20));
    QTRY_VERIFY(view->streaming());
    const int before = view->framesShown();
    // New frames must keep arriving after the move, not just a stream flag.
    QTRY_VERIFY(view->framesShown() > before);
    saveGrab(full, QStringLiteral("camera-fullscreen"));
    if (how == QLatin1String("double click")) {
        QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(50, 50));
    } else if (how == QLatin1String("close square")) {
        QWidget *close = full->findChild<QWidget *>(QStringLiteral("close"));
        QVERIFY(close && close->isVisible());
        // The close square is 50 x 50, placed 10 from the top and 10 from the right edge: x =
        // width - 10 - 50.
        QCOMPARE(close->geometry(), QRect(full->width() - 60, 10, 50, 50));
        QTest::mouseClick(close, Qt::LeftButton, {}, QPoint(25, 25));
    } else if (how == QLatin1String("Escape")) {
        QTest::keyClick(full, Qt::Key_Escape);
    } else {
        // The alert row calls the static leaveFullScreen directly.
        CameraFrame::leaveFullScreen();
    }
    QVERIFY(!s.frame->isFullScreen());
    QVERIFY(!CameraFrame::fullScreenWindow());
    // The view goes back to its original window at 400 x 300 less 20, which is 380 x 280.
    QCOMPARE(view->window(), &s.window);
    QCOMPARE(view->size(), QSize(380, 280));
    QTRY_VERIFY(view->streaming());
}

void TestCameraFrame::cellHeight_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<bool>("named");
    QTest::addColumn<int>("extra");
    QTest::addColumn<int>("height");
    // Columns are width, height-per-width ratio, name shown, extra strip height, and expected
    // height. 400 x 0.75 = 300, plus 5, plus 30 for a name gives 335. Without a name it is 305;
    // with a 90 strip it is 300 + 5 + 90 = 395.
    QTest::newRow("4:3, named") << 400 << 0.75 << true << 0 << 400 * 3 / 4 + 5 + 30;
    QTest::newRow("4:3, no name") << 400 << 0.75 << false << 0 << 305;
    QTest::newRow("with the intercom strip") << 400 << 0.75 << false << 90 << 395;
    // 100 x 0.01 + 5 = 6, raised to the minimum of 44.
    QTest::newRow("very wide: at least 44") << 100 << 0.01 << false << 0 << 44;
    // 800 x 20 = 16000, cut to the maximum of 1000.
    QTest::newRow("very tall: at most 1000") << 800 << 20.0 << false << 0 << 1000;
    // A negative ratio with a name gives 50.
    QTest::newRow("negative proportions") << 400 << -1.0 << true << 0 << 50;
}

void TestCameraFrame::cellHeight()
{
    QFETCH(int, width);
    QFETCH(double, ratio);
    QFETCH(bool, named);
    QFETCH(int, extra);
    QFETCH(int, height);
    QCOMPARE(CameraCell::heightFor(width, ratio, named, extra), height);
}

void TestCameraFrame::cellWithoutProportionsShowsNothing()
{
    QWidget page;
    page.resize(400, 600);
    // "size=0x0": no proportions, no camera.
    auto none = PageComponent::make(QStringLiteral("camera"), QStringLiteral("Door"), {}, {}, {}, QStringLiteral("size=0x0"));
    // init must run before camFv is read; a 0x0 size leaves it at 0.
    none->init();
    QCOMPARE(none->camFv, 0.0);
    CameraCell hidden(&page, none.get());
    QVERIFY(hidden.onlyIntercom());
    QVERIFY(!hidden.frame());
    // Without proportions the cell keeps only its intercom part, creates no frame and takes no
    // height.
    QCOMPARE(hidden.height(), 0);

    auto door = PageComponent::make(QStringLiteral("camera"), QStringLiteral("Door"), {}, {}, {}, QStringLiteral("size=640x480,demonr=2"));
    door->init();
    CameraCell cell(&page, door.get());
    cell.resize(400, 10);
    // 640 x 480 gives the ratio 0.75, so at width 400 the named cell is 335 high.
    cell.doLayout(nullptr);
    QCOMPARE(cell.height(), 400 * 3 / 4 + 5 + 30);
    QVERIFY(cell.frame());
    // Below the name, 10 in from the sides and the bottom.
    QCOMPARE(cell.frame()->geometry(), QRect(10, 40, 380, cell.height() - 50));
    // Status values change nothing, and none are asked for.
    QStringList groups, addresses;
    // Both flags start true, so the check below proves statusRouting clears them.
    bool all = true, allAddresses = true;
    cell.statusRouting(groups, addresses, all, allAddresses);
    QVERIFY(!all && !allAddresses && groups.isEmpty());
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Streaming starts only on didShow, after the page is exposed.
    cell.didShow();
    QTRY_VERIFY(cell.frame()->camera(1)->framesShown() > 0);
    saveGrab(&page, QStringLiteral("camera-cell"));
    cell.willHide();
    // willHide stops the stream at once, since this is checked without waiting.
    QVERIFY(!cell.frame()->camera(1)->streaming());
}

QTEST_MAIN(TestCameraFrame)
#include "tst_cameraframe.moc"
