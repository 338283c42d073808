/*
 * Checks where AlertFrame places its box, message, image and OK button over a parent widget of
 * several sizes, with and without an image. It also checks that a message area with more lines
 * pushes the image down and that setting an image stops the spinner. The remaining checks cover OK
 * hiding the frame and the frame still covering its parent after resizes. Every test builds its
 * own parent widget, so no state carries from one test to the next.
 */
#include "AlertFrame.h"
#include "Helpers.h"

#include <QApplication>
#include <QTest>

class TestAlertFrame : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void boxSize_data();
    void boxSize();
    void labelGrowsWithLines_data();
    void labelGrowsWithLines();
    void okHidesAndImageStopsSpinner();
    void coversItsLayoutAfterResize_data();
    void coversItsLayoutAfterResize();
};

void TestAlertFrame::boxSize_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<bool>("withImage");
    QTest::addColumn<QSize>("box");
    // An alert with an image gets a far larger box on a large parent. On a 100 by 100 parent, both
    // kinds get a 150 by 100 box, wider than the parent itself.
    QTest::newRow("large, message") << QSize(1000, 1000) << false << QSize(400, 250);
    QTest::newRow("large, image") << QSize(1000, 1000) << true << QSize(800, 800);
    QTest::newRow("small, message") << QSize(100, 100) << false << QSize(150, 100);
    QTest::newRow("small, image") << QSize(100, 100) << true << QSize(150, 100);
    QTest::newRow("medium") << QSize(300, 200) << false << QSize(240, 160);
}

void TestAlertFrame::boxSize()
{
    QFETCH(QSize, frame);
    QFETCH(bool, withImage);
    QFETCH(QSize, box);
    QWidget layout;
    layout.resize(frame);
    AlertFrame a(&layout);
    if (withImage)
        a.showMessageWithIcon(QStringLiteral("Door"));
    else
        a.showMessage(QStringLiteral("Door"));
    QCOMPARE(a.boxRect().size(), box);
    QCOMPARE(a.boxRect().center(), a.rect().center());
    QCOMPARE(a.okRect().size(), QSize(100, 30));
    // The OK button is 100 by 30 and its top sits 50 pixels above the box's bottom, so its bottom
    // row is that top plus 29.
    QCOMPARE(a.okRect().bottom(), a.boxRect().y() + box.height() - 50 + 29);
}

void TestAlertFrame::labelGrowsWithLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("height");
    // Three lines make the message area 40 pixels taller than an empty message.
    QTest::newRow("three lines") << "one\ntwo\nthree" << 80;
    QTest::newRow("empty") << "" << 40;
}

void TestAlertFrame::labelGrowsWithLines()
{
    QFETCH(QString, text);
    QFETCH(int, height);
    QWidget layout;
    layout.resize(800, 600);
    AlertFrame a(&layout);
    a.showMessageWithIcon(text);
    QCOMPARE(a.messageRect().height(), height);
    QCOMPARE(a.messageRect().width(), a.boxRect().width() - 40);
    // The image starts 35 pixels below the message area's height. It takes the box height less 120
    // and less that message height, so a taller message shrinks the image.
    QCOMPARE(a.imageRect().y(), a.boxRect().y() + height + 35);
    QCOMPARE(a.imageRect().height(), a.boxRect().height() - 120 - height);
}

void TestAlertFrame::okHidesAndImageStopsSpinner()
{
    QWidget layout;
    layout.resize(800, 600);
    layout.show();
    AlertFrame a(&layout);
    a.showMessageWithIcon(QStringLiteral("Front door <b>rang</b>\nCamera 2"));
    QVERIFY(a.isVisible());
    QVERIFY(a.spinning());
    QImage snap(640, 480, QImage::Format_RGB32);
    snap.fill(QColor(40, 90, 140));
    a.setImage(snap);
    QVERIFY(!a.spinning());
    const QImage shot = layout.grab().toImage();
    // The frame is saved to the data folder to be looked at; a failed save fails the test.
    QVERIFY(shot.save(getDataDir() + QStringLiteral("alertframe.png")));
    // Outside the box the layout is dimmed; the box is white.
    QCOMPARE(QColor(shot.pixel(5, 5)).lightness() < 100, true);
    QCOMPARE(shot.pixel(a.boxRect().x() + 5, a.boxRect().y() + 5), qRgb(255, 255, 255));
    // A second alert replaces the text of a frame still shown.
    a.showMessage(QStringLiteral("Frost"));
    QCOMPARE(a.message(), QStringLiteral("Frost"));
    // Replacing the alert with a text-only message also drops the earlier image.
    QVERIFY(!a.hasImage());
    QTest::mouseClick(&a, Qt::LeftButton, {}, a.okRect().center());
    QVERIFY(!a.isVisible());
}

void TestAlertFrame::coversItsLayoutAfterResize_data()
{
    QTest::addColumn<QSize>("before");
    QTest::addColumn<QSize>("after");
    QTest::newRow("grows") << QSize(300, 200) << QSize(1000, 800);
    QTest::newRow("shrinks") << QSize(1000, 800) << QSize(300, 200);
}

// The layout is resized while an alert shows (and before one shows): the dim layer covers it
// and the box sits in its middle.
void TestAlertFrame::coversItsLayoutAfterResize()
{
    QFETCH(QSize, before);
    QFETCH(QSize, after);
    QWidget layout;
    layout.resize(before);
    auto *alert = new AlertFrame(&layout);
    layout.show();
    alert->showMessage(QStringLiteral("Front door open"));
    QCOMPARE(alert->geometry(), layout.rect());
    layout.resize(after);
    // The frame may follow its parent's resize only once events are processed, so this compare
    // polls until it matches.
    QTRY_COMPARE(alert->geometry(), layout.rect());
    QCOMPARE(alert->boxRect().center(), layout.rect().center());

    // The parent is resized while the alert is hidden. The next message must take the new size at
    // once, which is why plain compares follow.
    alert->okClick();
    layout.resize(before);
    alert->showMessage(QStringLiteral("Window open"));
    QCOMPARE(alert->geometry(), layout.rect());
    QCOMPARE(alert->boxRect().center(), layout.rect().center());
}

QTEST_MAIN(TestAlertFrame)
#include "tst_alertframe.moc"
