// The window on a desk and on a wall: the command line's window options (matched exactly, a bad
// value stops the program with 2, the kiosk PIN never in the clear), the kiosk that refuses the
// user's close but ends on SIGTERM with its settings saved, the return to the first pages after
// a time without use (the injected clock), and suspend/resume heard from logind.
#include "AppWindow.h"
#include "Clock.h"
#include "Controller.h"
#include "DeviceSimThread.h"
#include "Helpers.h"
#include "Frame.h"
#include "Layout.h"
#include "MainWindow.h"
#include "Painted.h"
#include "PinHash.h"
#include "PopupWindows.h"
#include "PowerEvents.h"
#include "SettingsFile.h"
#include "WindowArguments.h"
#include "WindowStates.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QScopeGuard>

#include <csignal>

// These declarations let the QTest data columns and QFETCH carry the WindowPosition and
// WantedWindowState enums.
Q_DECLARE_METATYPE(WindowPosition)
Q_DECLARE_METATYPE(WantedWindowState)

namespace {
// Returns the whole file as UTF-8, or an empty string while it cannot be opened, so a QTRY loop
// waiting for a log line just retries until the log exists.
QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The arguments of a running process as the system shows them in its process list (NUL-separated
// in /proc); empty if the process is gone or the file cannot be read.
QByteArray commandLineOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// The tests drive a MainWindow inside this process, or start the built client (HOVRA_CLIENT) as a
// child process and judge it by its exit code, output, log and settings file.
class TestWindowStates : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void windowArguments_data();
    void windowArguments();
    void programStopsOnBadOption_data();
    void programStopsOnBadOption();
    void hashPinPrintsTheSettingsHash();
    void kioskRefusesTheUsersClose();
    void sigtermSavesSettingsInKiosk();
    void storedFullScreenComesBack();
    void returnToFirstPages_data();
    void returnToFirstPages();
    void fullScreenButtons();
    void escapeAndFocusCloseWhatIsOpen();
    void suspendAndResumeFromLogind();

private:
    // A private bus stands in for the system bus of every window in this test (the toolkit
    // reads its address once).
    QProcess m_bus;
    QString m_busAddress;
};

// Without dbus-daemon this returns early, m_busAddress stays empty and suspendAndResumeFromLogind
// skips.
void TestWindowStates::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        return;
    // With --print-address the daemon writes its address as its first line on stdout, and --nofork
    // keeps it a child of this process, so cleanupTestCase can end it.
    m_bus.start(daemon, {"--session", "--nofork", "--print-address"});
    if (m_bus.waitForStarted() && QTest::qWaitFor([this] { return m_bus.canReadLine(); }, 20000))
        m_busAddress = QString::fromLatin1(m_bus.readLine()).trimmed();
    // This must be set before anything in this process connects to the system bus, so every
    // MainWindow and QDBusConnection::systemBus() here talk to the private bus.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_busAddress.toLatin1());
}

void TestWindowStates::cleanupTestCase()
{
    m_bus.kill();
    m_bus.waitForFinished();
}

// One row per command line, without the program name: the expected error fragment, or else the
// values parsed, what is left for the other options' parser, and which argument indices held a
// clear PIN.
void TestWindowStates::windowArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");      // a part of the message; empty: no error
    QTest::addColumn<QSize>("size");         // invalid: none
    QTest::addColumn<WindowPosition>("position");
    QTest::addColumn<WantedWindowState>("state");
    QTest::addColumn<bool>("kiosk");
    QTest::addColumn<QString>("pin");        // the PIN the hash must match; empty: no PIN
    // The arguments left for the other parser, after the program name.
    QTest::addColumn<QStringList>("rest");
    // Indices into the full argument list, program name at 0: "--kiosk=1234" after "hovra",
    // "--data-dir" and "/tmp/x" is index 3.
    QTest::addColumn<QList<int>>("wiped");

    // Shorthands for the columns most rows leave at their defaults.
    const QStringList none;
    const auto P = WindowPosition::None;
    const auto U = WantedWindowState::Unchanged;
    // A size or a position alone sets the state to Normal, while a kiosk row leaves it Unchanged.
    QTest::newRow("size with =") << QStringList{"--size=400x650"} << "" << QSize(400, 650) << P
                                 << WantedWindowState::Normal << false << "" << none << QList<int>{};
    QTest::newRow("size with a space") << QStringList{"--size", "1280x800"} << "" << QSize(1280, 800) << P
                                       << WantedWindowState::Normal << false << "" << none << QList<int>{};
    // Every malformed size (not numbers, one number, zero, no value, negative) gives an error
    // naming --size; in error rows only the error and the wiped indices are checked.
    QTest::newRow("size not numbers") << QStringList{"--size=axb"} << "--size" << QSize() << P << U << false << ""
                                      << none << QList<int>{};
    QTest::newRow("size one number") << QStringList{"--size=400"} << "--size" << QSize() << P << U << false << ""
                                     << none << QList<int>{};
    QTest::newRow("size zero") << QStringList{"--size=0x650"} << "--size" << QSize() << P << U << false << ""
                               << none << QList<int>{};
    QTest::newRow("size missing") << QStringList{"--size"} << "--size" << QSize() << P << U << false << "" << none
                                  << QList<int>{};
    QTest::newRow("size negative") << QStringList{"--size=-4x650"} << "--size" << QSize() << P << U << false << ""
                                   << none << QList<int>{};
    QTest::newRow("position right") << QStringList{"--position=right"} << "" << QSize() << WindowPosition::Right
                                    << WantedWindowState::Normal << false << "" << none << QList<int>{};
    QTest::newRow("position unknown") << QStringList{"--position=middle"} << "--position" << QSize() << P << U
                                      << false << "" << none << QList<int>{};
    // Of several state options the last one counts: --maximized is overridden by --minimized, and
    // the size between them is still taken.
    QTest::newRow("later wins") << QStringList{"--maximized", "--size=300x300", "--minimized"} << ""
                                << QSize(300, 300) << P << WantedWindowState::Minimized << false << "" << none
                                << QList<int>{};
    QTest::newRow("kiosk alone") << QStringList{"--kiosk"} << "" << QSize() << P << U << true << "" << none
                                 << QList<int>{};
    // A clear PIN is hashed, its argument index is reported for wiping, and the unrelated
    // --data-dir pair passes through to rest.
    QTest::newRow("kiosk clear PIN hashed and wiped") << QStringList{"--data-dir", "/tmp/x", "--kiosk=1234"} << ""
                                                      << QSize() << P << U << true << "1234"
                                                      << QStringList{"--data-dir", "/tmp/x"} << QList<int>{3};
    // An argument that is already a hash is kept as it is, nothing is wiped, and the hash still
    // has to match the PIN 4711.
    const QString hash = hashPIN(QStringLiteral("4711"));
    QTest::newRow("kiosk hash kept") << QStringList{"--kiosk=" + hash} << "" << QSize() << P << U << true << "4711"
                                     << none << QList<int>{};
    // Not a window option: the other options' parser rejects it.
    QTest::newRow("kiosk glued to PIN is no kiosk") << QStringList{"--kiosk1234"} << "" << QSize() << P << U << false
                                                    << "" << QStringList{"--kiosk1234"} << QList<int>{};
    // Even a rejected, non-digit PIN is reported at index 1, so the bad value is still cleared
    // from the command line.
    QTest::newRow("kiosk PIN not digits") << QStringList{"--kiosk=12ab"} << "--kiosk" << QSize() << P << U << false
                                          << "" << none << QList<int>{1};
    QTest::newRow("kiosk empty PIN") << QStringList{"--kiosk="} << "--kiosk" << QSize() << P << U << false << ""
                                     << none << QList<int>{};
    // Options are matched whole: a name with extra letters is not the option and goes on to rest
    // untouched.
    QTest::newRow("maximized prefix is not the option") << QStringList{"--maximizedx"} << "" << QSize() << P << U
                                                        << false << "" << QStringList{"--maximizedx"}
                                                        << QList<int>{};
}

void TestWindowStates::windowArguments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    QFETCH(QSize, size);
    QFETCH(WindowPosition, position);
    QFETCH(WantedWindowState, state);
    QFETCH(bool, kiosk);
    QFETCH(QString, pin);
    QFETCH(QStringList, rest);
    QFETCH(QList<int>, wiped);

    // The program name is prepended because the parser sees the list as argv, with the name at
    // index 0; rest is compared with the name at its head as well.
    const WindowArgumentsResult r = extractWindowArguments(QStringList{"hovra"} + args);
    // Compared before the error branch, so error rows check the wiped indices too.
    QCOMPARE(r.clearPinArguments, wiped);
    if (!error.isEmpty()) {
        QVERIFY2(r.error.contains(error), qPrintable(r.error));
        return;
    }
    QCOMPARE(r.error, QString());
    // The size is optional; value_or(QSize()) turns "none" into the invalid QSize the column uses.
    QCOMPARE(r.arguments.size.value_or(QSize()), size);
    QCOMPARE(r.arguments.position, position);
    QCOMPARE(r.arguments.state, state);
    QCOMPARE(r.arguments.kiosk, kiosk);
    QCOMPARE(r.rest, QStringList{"hovra"} + rest);
    if (pin.isEmpty()) {
        QVERIFY(r.arguments.kioskPinHash.isEmpty());
    } else {
        // The stored value must look like a hash, must not contain the PIN in the clear, must
        // match the right PIN and must reject a wrong one such as 0000.
        QVERIFY(isPinHash(r.arguments.kioskPinHash));
        QVERIFY(!r.arguments.kioskPinHash.contains(pin));
        QVERIFY(pinMatches(pin, r.arguments.kioskPinHash));
        QVERIFY(!pinMatches(QStringLiteral("0000"), r.arguments.kioskPinHash));
    }
}

// Each row gives a fragment that must appear on the client's standard error.
void TestWindowStates::programStopsOnBadOption_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // The window parser passes "--kiosk1234" on (see the windowArguments row), and the other
    // options' parser then rejects it, naming it in its message.
    QTest::newRow("kiosk glued to PIN") << QStringList{"--kiosk1234"} << "kiosk1234";
    QTest::newRow("size not numbers") << QStringList{"--size=big"} << "--size";
    QTest::newRow("position unknown") << QStringList{"--position", "middle"} << "--position";
    QTest::newRow("unknown option") << QStringList{"--fullscreen"} << "fullscreen";
    // Not a window option: the range of --demo is checked by the other parser, which still stops
    // with 2.
    QTest::newRow("demo out of range") << QStringList{"--demo=7"} << "--demo";
}

// Run without a display: every one of these stops before a window could open.
void TestWindowStates::programStopsOnBadOption()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QProcess p;
    p.start(QStringLiteral(HOVRA_CLIENT), QStringList{"--data-dir", dir.path()} + args);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // A normal exit with code 2 separates a rejected command line from a crash or a timeout.
    QCOMPARE(p.exitCode(), 2);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(err.contains(message), qPrintable(err));
}

void TestWindowStates::hashPinPrintsTheSettingsHash()
{
    QProcess p;
    // --hash-pin reads the PIN from standard input and prints its hash on standard output.
    p.start(QStringLiteral(HOVRA_CLIENT), {QStringLiteral("--hash-pin")});
    p.write("2580\n");
    // Closing stdin gives the client end of input, so it never waits for more lines.
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QString hash = QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    QVERIFY2(isPinHash(hash), qPrintable(hash));
    QVERIFY(pinMatches(QStringLiteral("2580"), hash));

    QProcess bad;
    bad.start(QStringLiteral(HOVRA_CLIENT), {QStringLiteral("--hash-pin")});
    bad.write("12ab\n");
    bad.closeWriteChannel();
    QVERIFY(bad.waitForFinished(60000));
    // A PIN that is not all digits is refused with the same exit code 2 as a bad option.
    QCOMPARE(bad.exitCode(), 2);
}

void TestWindowStates::kioskRefusesTheUsersClose()
{
    QTemporaryDir dir;
    // The data folder is overridden before the MainWindow is built, so its settings and log go to
    // the temporary folder.
    setDataDirOverride(dir.path());
    MainWindow window(appTestOptions());
    WindowArguments kiosk;
    kiosk.kiosk = true;
    // The same hash a "--kiosk=1234" command line would yield.
    kiosk.kioskPinHash = hashPIN(QStringLiteral("1234"));
    window.applyWindowArguments(kiosk);
    QVERIFY(showExposed(window, QSize(400, 650)));
    // Full screen a moment after the first show.
    QTRY_VERIFY(window.windowStates().isFullScreen());
    QVERIFY(window.isFullScreen());
    // QWidget::close() returns false when the close event is ignored, so false here is the
    // refusal.
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    // Quit from the menu (its shortcut works while the menu bar is hidden) and the
    // controller's close are refused too; the menu bar never opens.
    window.menuAction(QStringLiteral("Quit"))->trigger();
    window.gotoMenu(-1);
    QVERIFY(window.isVisible());
    // Outside kiosk mode a header click opens the menu bar, as escapeAndFocusCloseWhatIsOpen
    // shows.
    window.headerClick();
    QVERIFY(!window.isMenuVisible());
    // shutdown() ends the window without a close event, which the kiosk would refuse anyway.
    window.shutdown();
}

// The real program in kiosk mode with a clear PIN: the PIN is not in its process list entry
// nor in its log; SIGTERM saves the settings (full screen stored as 9) and ends it with 0.
void TestWindowStates::sigtermSavesSettingsInKiosk()
{
    QTemporaryDir dir;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the real client show its window with no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    // 97531 is a clear PIN that must vanish from the process list, and 500x600 is the normal size
    // that must end up as the stored restore size.
    p.start(QStringLiteral(HOVRA_CLIENT), {"--data-dir", dir.path(), "--kiosk=97531", "--size=500x600"});
    QVERIFY(p.waitForStarted());
    const QString log = dir.path() + QStringLiteral("/log.txt");
    // The log line shows the kiosk has reached full screen, so the arguments have long been parsed
    // and any wiping done.
    QTRY_VERIFY_WITH_TIMEOUT(readFile(log).contains(QLatin1String("Full screen on")), 30000);
    const QByteArray cmdline = commandLineOf(p.processId());
    QVERIFY(cmdline.contains("--data-dir"));
    QVERIFY2(!cmdline.contains("97531"), cmdline.constData());
    ::kill(pid_t(p.processId()), SIGTERM);
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(!readFile(log).contains(QLatin1String("97531")));
    QVERIFY(readFile(log).contains(QLatin1String("hovra stopped")));
    AppSettings saved;
    const SettingsReadResult read = loadSettings(dir.path() + QStringLiteral("/settings.xcf"), saved);
    // fileFound shows the settings were written at shutdown, not merely defaulted by the load.
    QVERIFY(read.fileFound);
    QCOMPARE(saved.windowState, 9);
    // The restore size is the normal window's, not the screen's.
    QCOMPARE(QSize(saved.windowWidth, saved.windowHeight), QSize(500, 600));
}

// A full-screen window stored at shutdown opens full screen again, with the normal geometry as
// its restore size; a geometry off every screen comes onto the primary one.
void TestWindowStates::storedFullScreenComesBack()
{
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    {
        MainWindow window(appTestOptions());
        QVERIFY(showExposed(window, QSize(420, 610)));
        // Full screen is entered only after a normal show, so 420x610 is the normal geometry the
        // shutdown stores.
        window.windowStates().setToFullScreen(true);
        QTRY_VERIFY(window.isFullScreen());
        window.shutdown();
    }
    AppSettings saved;
    loadSettings(dir.path() + QStringLiteral("/settings.xcf"), saved);
    QCOMPARE(saved.windowState, 9);
    QCOMPARE(QSize(saved.windowWidth, saved.windowHeight), QSize(420, 610));
    // A position of 30000,30000 lies off every screen; the second window must pull its restore
    // geometry onto the primary screen.
    saved.windowLeft = 30000;
    saved.windowTop = 30000;
    QVERIFY(saveSettings(dir.path() + QStringLiteral("/settings.xcf"), saved));

    MainWindow window(appTestOptions());
    // A plain show, not showExposed with a size, so the size and state come only from the stored
    // settings.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(window.windowStates().isFullScreen());
    QCOMPARE(window.windowStates().savedGeometry().size(), QSize(420, 610));
    const QRect primary = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(primary.intersects(window.windowStates().savedGeometry()), "restore geometry is off the screen");
    // Leaving full screen must give back the stored normal size.
    window.windowStates().setToFullScreen(false);
    QTRY_VERIFY(!window.isFullScreen());
    QTRY_COMPARE(window.size(), QSize(420, 610));
    window.shutdown();
}

void TestWindowStates::returnToFirstPages_data()
{
    // returnToPage 0 switches the rule off, and an alert counts as use, restarting the wait.
    QTest::addColumn<int>("returnToPage");
    QTest::addColumn<bool>("alertBeforeTime");
    QTest::addColumn<bool>("returns");
    QTest::newRow("on") << 1 << false << true;
    QTest::newRow("0 is off") << 0 << false << false;
    QTest::newRow("an alert counts as use") << 1 << true << false;
}

void TestWindowStates::returnToFirstPages()
{
    QFETCH(int, returnToPage);
    QFETCH(bool, alertBeforeTime);
    QFETCH(bool, returns);

    // A fake monotonic clock in milliseconds; the lambda captures now by reference, so each "now
    // +=" moves the time the rule reads.
    qint64 now = 5000000;
    Clock::setMonotonicForTests([&now] { return now; });
    // The guard puts the real clock back even when a QVERIFY returns early.
    auto restoreClock = qScopeGuard([] { Clock::setMonotonicForTests({}); });
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    // A simulated device; fillAccount points the current account at it so goOnline can connect.
    devicesim::DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    Controller &d = window.controller();
    sim.fillAccount(*d.currentAccount());
    QVERIFY(showExposed(window, QSize(900, 600)));
    QVERIFY(goOnline(d));
    WindowStates &states = window.windowStates();
    // The clock drives the rule, not the timer.
    states.inactiveTimer().stop();

    PageStack *shown = openLayoutPage(window, d, 5);
    QVERIFY(shown);
    // The first page of the frame that shows page 5.
    auto *frame = qobject_cast<Frame *>(shown->parentWidget());
    auto *layout = dynamic_cast<Layout *>(d.layout);
    QVERIFY(frame && layout && frame->framePage >= 0);
    const PageComponent *firstPage = layout->mainPageComponent->findPage(frame->framePage, 0, 20).back();
    // The shown page must differ from the first page, or a return to it could not be seen.
    QVERIFY(shown->lastController()->pc != firstPage);
    // A popup window over the pages closes too.
    auto *cover = new QWidget;
    cover->setObjectName(QStringLiteral("cover"));
    window.popupWindows().popupWindow(cover);
    QVERIFY(window.popupWindows().shownWindow());

    Settings *account = d.currentAccount();
    account->returnToPage = returnToPage;
    // With a 20 s limit: 15 s after userActive nothing happens, and at 25 s the window returns;
    // with the alert at 15 s only 10 s have passed since the last use, below 20, so it stays.
    account->returnToPageTime = 20;
    states.userActive();
    now += 15000;
    // The tick is called by hand since the timer is stopped, so each check happens at an exact
    // clock value.
    states.inactivityTick();
    QVERIFY(stackShowingPage(&window, shown->lastController()->pc));
    if (alertBeforeTime)
        d.onAlert();
    now += 10000; // 25 s without use (10 s since the alert)
    states.inactivityTick();
    if (returns) {
        // endRunningSlides finishes any page transition, so stackShowingPage sees the final page;
        // the lambda is called on every QTRY retry.
        QTRY_VERIFY([&] {
            endRunningSlides(&window);
            return stackShowingPage(&window, firstPage) != nullptr;
        }());
        QVERIFY(!window.popupWindows().shownWindow());
    } else {
        // A short wait lets any queued page change happen before asserting that none did.
        QTest::qWait(50);
        QVERIFY(!stackShowingPage(&window, firstPage));
        QVERIFY(window.popupWindows().shownWindow());
    }
    // The popups are closed before the test deletes the cover widget it created.
    window.popupWindows().closeAll();
    delete cover;
    window.shutdown();
}

void TestWindowStates::fullScreenButtons()
{
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    MainWindow window(appTestOptions());
    // The buttons are a preference; they appear only while full screen, as the checks before and
    // after show.
    window.controller().prefs.fullScreenButtons = true;
    QVERIFY(showExposed(window, QSize(400, 650)));
    WindowStates &states = window.windowStates();
    QVERIFY(!states.fullScreenButton(QStringLiteral("BBclose")));
    states.setToFullScreen(true);
    QLabel *close = states.fullScreenButton(QStringLiteral("BBclose"));
    QLabel *normal = states.fullScreenButton(QStringLiteral("BBnorm"));
    QVERIFY(close && normal && states.fullScreenButton(QStringLiteral("BBmin")));
    // The expected edge fits a 33-pixel label placed 40 pixels in from the window's right edge,
    // since QRect::right() is left + width - 1: a 1000-pixel window gives 960 + 33 - 1 = 992.
    QTRY_COMPARE(close->geometry().right(), window.width() - 40 + 33 - 1);
    QVERIFY(!close->pixmap().isNull());
    // "Normal" leaves full screen and the buttons go.
    QTest::mouseClick(normal, Qt::LeftButton);
    QVERIFY(!window.isFullScreen());
    QVERIFY(!states.fullScreenButton(QStringLiteral("BBclose")));
    window.shutdown();
}

// Escape closes the shown popup window; the menu bar closes when the focus goes into the window.
void TestWindowStates::escapeAndFocusCloseWhatIsOpen()
{
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    MainWindow window(appTestOptions());
    QVERIFY(showExposed(window, QSize(400, 650)));
    // The content and its line edit have no parent until shown as a popup; the test deletes
    // content itself at the end.
    auto *content = new QWidget;
    auto *field = new QLineEdit(content);
    window.popupWindows().popupWindow(content);
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    // Escape is sent to the line edit inside the popup, not to the window, and still closes the
    // popup.
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!window.popupWindows().shownWindow());

    window.headerClick();
    QVERIFY(window.isMenuVisible());
    // A field in the main panel; moving the focus into it is what closes the open menu bar.
    auto *other = new QLineEdit(window.mainPanel());
    other->show();
    other->setFocus();
    QTRY_VERIFY(!window.isMenuVisible());
    delete content;
    window.shutdown();
}

// logind (python3-dbusmock's template) on a private bus stands in for the system: the client
// holds a delay lock, drops its connection when the computer goes to sleep (and lets the lock
// go), and connects again after the wake, which the stand-in device sees.
void TestWindowStates::suspendAndResumeFromLogind()
{
    // The logind template's presence is checked by its installed path; without it, or without the
    // private bus, the test skips.
    const bool haveMock = QFile::exists(QStringLiteral("/usr/lib/python3/dist-packages/dbusmock/templates/logind.py"));
    if (m_busAddress.isEmpty() || !haveMock)
        QSKIP("dbus-daemon or python3-dbusmock is not installed");
    const QString address = m_busAddress;
    QProcess mock;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
    mock.setProcessEnvironment(env);
    // The mock registers org.freedesktop.login1 on the bus given by DBUS_SYSTEM_BUS_ADDRESS, here
    // the private bus.
    mock.start(QStringLiteral("/usr/bin/python3"), {"-m", "dbusmock", "--template", "logind"});
    QVERIFY(mock.waitForStarted());
    auto stopMock = qScopeGuard([&mock] {
        mock.terminate();
        mock.waitForFinished();
    });
    // This process's system bus is the private one, because initTestCase set the address before
    // any connection.
    QDBusConnection system = QDBusConnection::systemBus();
    QVERIFY(system.isConnected());
    // The service must exist before the window starts, or its power events could not listen.
    QTRY_VERIFY_WITH_TIMEOUT(system.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.login1")), 20000);
    QDBusInterface manager(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"), system);
    // The mock's own interface lets the test emit logind's signals.
    QDBusInterface mockControl(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                               QStringLiteral("org.freedesktop.DBus.Mock"), system);
    // Returns the number of listed inhibitors as text, or an empty string when the call gave no
    // arguments, so QTRY_COMPARE against "1" keeps retrying until the mock answers.
    const auto inhibitors = [&manager] {
        const QDBusMessage reply = manager.call(QStringLiteral("ListInhibitors"));
        return reply.arguments().isEmpty() ? QString()
                                           : QString::number(qdbus_cast<QVariantList>(reply.arguments().first()).size());
    };
    // PrepareForSleep(true) announces the sleep and PrepareForSleep(false) the wake; "b" is the
    // signal's boolean signature, and the result tells whether the emit call succeeded.
    const auto sleep = [&mockControl](bool start) {
        QDBusMessage m = mockControl.call(QStringLiteral("EmitSignal"), QStringLiteral("org.freedesktop.login1.Manager"),
                                          QStringLiteral("PrepareForSleep"), QStringLiteral("b"),
                                          QVariant::fromValue(QVariantList{start}));
        return m.type() != QDBusMessage::ErrorMessage;
    };

    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    devicesim::DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    Controller &d = window.controller();
    sim.fillAccount(*d.currentAccount());
    QVERIFY(showExposed(window, QSize(400, 650)));
    QVERIFY(goOnline(d));
    QVERIFY(window.powerEvents().isListening());
    QTRY_VERIFY(window.powerEvents().holdsDelayLock());
    // Exactly one inhibitor: the client's delay lock, and no other.
    QTRY_COMPARE(inhibitors(), QStringLiteral("1"));

    // The log is cleared so only lines written after the signal are matched.
    sim.clearLog();
    QVERIFY(sleep(true));
    // The status must leave 4, the value the wake is expected to bring back.
    QTRY_VERIFY(d.currentStatus != 4);
    QTRY_VERIFY(sim.logLines().join(QLatin1Char('\n')).contains(QLatin1String("closed (channel)")));
    // The lock is let go once the connection is closed: the computer may sleep.
    QTRY_COMPARE(inhibitors(), QStringLiteral("0"));

    sim.clearLog();
    QVERIFY(sleep(false));
    // The reconnect after the wake gets up to 15 s.
    QTRY_COMPARE_WITH_TIMEOUT(d.currentStatus, 4, 15000);
    QTRY_VERIFY(!sim.logLines().isEmpty());
    // After the reconnect the delay lock is taken again for the next sleep.
    QTRY_COMPARE(inhibitors(), QStringLiteral("1"));
    window.shutdown();
}

// QTEST_MAIN builds a full QApplication, which the windows shown in these tests need.
QTEST_MAIN(TestWindowStates)
#include "tst_windowstates.moc"
