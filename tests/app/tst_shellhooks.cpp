// What the shell does for the pages: an alert on a minimised or hidden window brings it
// forward and wakes the display; configured addresses open only as web addresses.
#include "Controller.h"
#include "Helpers.h"
#include "LayoutFactory.h"
#include "MainWindow.h"
#include "Platform.h"

#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestShellHooks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void alertBringsWindowForwardAndWakesDisplay_data();
    void alertBringsWindowForwardAndWakesDisplay();
    void onlyWebAddressesOpen_data();
    void onlyWebAddressesOpen();
};

namespace {
// Stands in for the desktop's handlers: records what would have opened.
class OpenRecorder : public QObject
{
    Q_OBJECT
public:
    // Each call of open appends the URL it is given, so after a run the list holds every address
    // the desktop services would have opened, in order, duplicates included.
    QList<QUrl> opened;
    // QDesktopServices::setUrlHandler calls the handler method by name through the meta-object
    // system, which is why open is marked Q_INVOKABLE and takes a const QUrl reference.
    Q_INVOKABLE void open(const QUrl &url) { opened << url; }
};
} // namespace

void TestShellHooks::alertBringsWindowForwardAndWakesDisplay_data()
{
    QTest::addColumn<bool>("minimised");
    // Two rows: the window is either minimised or left open behind another active window, and both
    // must end with the window active again.
    QTest::newRow("minimised") << true;
    QTest::newRow("behind another window") << false;
}

void TestShellHooks::alertBringsWindowForwardAndWakesDisplay()
{
    QFETCH(bool, minimised);
    QTemporaryDir dir;
    // Points the application's data directory at a temporary directory that is deleted when the
    // test ends.
    setDataDirOverride(dir.path());
    int wakes = 0;
    // The lambda captures wakes by reference, so the backend is reset to nullptr before wakes goes
    // out of scope.
    platform::wakeDisplayBackend() = [&wakes] {
        ++wakes;
        return true;
    };
    MainWindowOptions options;
    options.search = false;
    options.layoutFactory = makeLayoutWidget;
    MainWindow window(options);
    Controller &d = window.controller();
    // Replaces sending with a no-op, so requests the controller makes while parsing and processing
    // are dropped here.
    d.sendHook = [](DeviceRequest *, Controller::Route) {};
    QFile config(QString::fromUtf8(HOVRA_DEVICESIM_FIXTURES) + QStringLiteral("/config/1.xml"));
    QVERIFY(config.open(QIODevice::ReadOnly));
    QVERIFY(d.parseProfileXML(QString::fromUtf8(config.readAll())));
    window.resize(900, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The layout is built after the profile is parsed and the window is shown, so the test waits
    // for it before starting.
    QTRY_VERIFY(d.layout != nullptr);

    // Declared outside the branch so the other window stays alive and in front until the checks
    // below have run.
    QWidget other;
    if (minimised) {
        window.showMinimized();
        QTRY_VERIFY(window.isMinimized());
    } else {
        other.resize(300, 300);
        other.show();
        other.activateWindow();
        QTRY_VERIFY(QApplication::activeWindow() == &other);
    }
    // The doorbell of the stand-in's house rings.
    d.processStatusData(QStringLiteral("A 12 0 Anna\r\n"));
    // A plain compare, not a retry: the wake must already have happened once, during
    // processStatusData, while raising the window is checked with retries.
    QCOMPARE(wakes, 1);
    QTRY_VERIFY(!window.isMinimized());
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(&window));
    platform::wakeDisplayBackend() = nullptr;
    window.shutdown();
}

void TestShellHooks::onlyWebAddressesOpen_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("opens"); // empty: refused
    QTest::newRow("http") << "http://127.0.0.1:8080/cam" << "http://127.0.0.1:8080/cam";
    QTest::newRow("https") << "https://127.0.0.1/" << "https://127.0.0.1/";
    QTest::newRow("no scheme") << "127.0.0.1/page" << "http://127.0.0.1/page";
    QTest::newRow("script") << "javascript:alert(1)" << "";
    QTest::newRow("file") << "file:///etc/passwd" << "";
    QTest::newRow("share") << "smb://127.0.0.1/share" << "";
}

void TestShellHooks::onlyWebAddressesOpen()
{
    QFETCH(QString, text);
    QFETCH(QString, opens);
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    OpenRecorder recorder;
    // The refused schemes are redirected too, so a refused address that got through would appear
    // in the list instead of reaching the desktop.
    const QStringList schemes{"http", "https", "javascript", "file", "smb"};
    for (const QString &scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    {
        MainWindowOptions options;
        options.search = false;
        MainWindow window(options);
        openURL(text);
        window.shutdown();
    }
    // Unset before the compare, because a failing QCOMPARE returns at once and would leave
    // handlers pointing at the local recorder.
    for (const QString &scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
    // An empty expected string means the list must be empty, and otherwise it must hold exactly
    // one URL equal to it.
    QCOMPARE(recorder.opened, opens.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opens)});
}

QTEST_MAIN(TestShellHooks)
#include "tst_shellhooks.moc"
