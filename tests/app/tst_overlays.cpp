// What lies in front in the main window: a message popup stays in front of a screen opened
// after it.
#include "Controller.h"
#include "Helpers.h"
#include "LayoutFactory.h"
#include "MainWindow.h"
#include "MessagePopups.h"
#include "PopupWindows.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

class TestOverlays : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void messagePopupStaysInFront();
};

void TestOverlays::messagePopupStaysInFront()
{
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    QWidget screen; // a screen's content, shown in a popup window
    screen.resize(400, 300);
    MainWindowOptions options;
    options.search = false;
    options.layoutFactory = makeLayoutWidget;
    options.screenFactory = [&screen](Screen) { return &screen; };
    MainWindow window(options);
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *popups = window.findChild<MessagePopups *>();
    auto *windows = window.findChild<PopupWindows *>();
    QVERIFY(popups && windows);

    popups->showPopup(QString(), QStringLiteral("Could not successfully connect"), QString(), QStringLiteral("OK"),
                      QString(), {}, {}, false);
    QTRY_VERIFY(popups->isShowing() && popups->button1()->isVisible());
    window.gotoMenu(1); // the settings screen opens in a popup window
    QTRY_COMPARE(windows->shownWindow(), &screen);
    QVERIFY(windows->isVisible());

    // What a click on the popup's button reaches: the button, not the screen behind it.
    QWidget *host = popups->parentWidget();
    const QPoint button = popups->button1()->mapTo(host, popups->button1()->rect().center());
    QWidget *hit = host->childAt(button);
    QVERIFY(hit);
    QVERIFY2(hit == popups->button1() || popups->button1()->isAncestorOf(hit), qPrintable(hit->objectName()));
    window.shutdown();
}

QTEST_MAIN(TestOverlays)
#include "tst_overlays.moc"
