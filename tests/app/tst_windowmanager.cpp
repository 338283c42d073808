// The real program under a real window manager (Xvfb with openbox), seen as the user sees it:
// the window manager's state (xprop) and the window's place on the screen (xdotool). Kiosk and
// full screen, the maximise button giving the borderless full screen, the user's close refused
// in kiosk mode while SIGTERM ends it, auto-hide leaving a 3-pixel strip and coming back when
// the pointer touches it, and snapping to the screen edges.
#include "SettingsFile.h"

#include <QDir>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QScopeGuard>
#include <QFile>

#include <csignal>
#include <memory>

namespace {

// One X server with openbox, for the whole test.
class XSession
{
public:
    bool start(QString *why, bool withWindowManager = true)
    {
        for (const char *tool : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "xmessage"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
                *why = QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
                return false;
            }
        m_server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        if (!m_server.waitForStarted() || !QTest::qWaitFor([this] { return m_server.canReadLine(); }, 20000)) {
            *why = QStringLiteral("Xvfb did not start");
            return false;
        }
        m_display = QStringLiteral(":") + QString::fromLatin1(m_server.readLine()).trimmed();
        if (!withWindowManager)
            return true;
        m_wm.setProcessEnvironment(environment());
        m_wm.start(QStringLiteral("openbox"), {});
        // openbox names its check window on the root once it manages the screen.
        const bool managing = QTest::qWaitFor(
            [this] { return run(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id"); },
            20000);
        if (!managing)
            *why = QStringLiteral("openbox did not start");
        return managing;
    }
    ~XSession()
    {
        for (QProcess *p : {&m_wm, &m_server}) {
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
        }
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }
    QString run(const QString &program, const QStringList &args) const
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(program, args);
        p.waitForFinished(20000);
        return QString::fromLatin1(p.readAllStandardOutput());
    }

private:
    QProcess m_server;
    QProcess m_wm;
    QString m_display;
};

// The client started on the session with its own data folder.
class Client
{
public:
    Client(XSession &x, const AppSettings &settings, const QStringList &args) : m_x(x)
    {
        if (!saveSettings(m_dir.path() + QStringLiteral("/settings.xcf"), settings))
            qWarning("settings not written");
        m_process.setProcessEnvironment(x.environment());
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(HOVRA_CLIENT), QStringList{"--data-dir", m_dir.path()} + args);
    }
    ~Client()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // The client's window, once it is shown.
    bool waitForWindow()
    {
        return QTest::qWaitFor([this] {
            const QStringList ids =
                m_x.run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^hovra$"}).split('\n', Qt::SkipEmptyParts);
            if (!ids.isEmpty())
                m_window = ids.first().trimmed();
            return !m_window.isEmpty();
        }, 30000);
    }
    QString window() const { return m_window; }
    QString wmState() const { return m_x.run(QStringLiteral("xprop"), {"-id", m_window, "_NET_WM_STATE"}); }
    // The client area on the screen.
    QRect geometry() const
    {
        const QString out = m_x.run(QStringLiteral("xwininfo"), {"-id", m_window});
        const auto number = [&out](const char *label) {
            const QRegularExpressionMatch m =
                QRegularExpression(QLatin1String(label) + QStringLiteral(":\\s+(-?\\d+)")).match(out);
            return m.hasMatch() ? m.captured(1).toInt() : -100000;
        };
        return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                     number("Height"));
    }
    QString log() const
    {
        QFile f(m_dir.path() + QStringLiteral("/log.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QString dataDir() const { return m_dir.path(); }
    QProcess &process() { return m_process; }

private:
    XSession &m_x;
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_window;
};

AppSettings windowSettings(int left, int top)
{
    AppSettings s;
    s.introDone = 1;
    s.windowLeft = left;
    s.windowTop = top;
    s.windowWidth = 400;
    s.windowHeight = 650;
    s.accounts.push_back(std::make_unique<Settings>());
    return s;
}

} // namespace

class TestWindowManager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void sizeFromTheCommandLine();
    void kioskIsFullScreenAndRefusesTheClose();
    void maximisingGivesFullScreen();
    void autoHideLeavesAStrip();
    void snapsToTheScreenEdges();
    void kioskWithoutWindowManager();
    void waylandSwitchesPlacementOff();

private:
    std::unique_ptr<XSession> m_x;
};

void TestWindowManager::initTestCase()
{
    m_x = std::make_unique<XSession>();
    QString why;
    if (!m_x->start(&why))
        QSKIP(qPrintable(why));
}

void TestWindowManager::sizeFromTheCommandLine()
{
    {
        // 20000 x 20000 is held to the screen.
        Client big(*m_x, windowSettings(10, 10), {"--size", "20000x20000"});
        QVERIFY(big.waitForWindow());
        QTRY_VERIFY(big.geometry().width() > 0);
        QVERIFY2(big.geometry().width() <= 1280 && big.geometry().height() <= 800, qPrintable(big.window()));
    }

    Client client(*m_x, windowSettings(10, 10), {"--size=400x650", "--position=right"});
    QVERIFY(client.waitForWindow());
    QTRY_COMPARE(client.geometry().size(), QSize(400, 650));
    QVERIFY(!client.wmState().contains(QLatin1String("_NET_WM_STATE_FULLSCREEN")));
    // At the right edge of the screen, frame included.
    QTRY_VERIFY2(client.geometry().right() >= 1270 && client.geometry().right() <= 1280,
                 qPrintable(QString::number(client.geometry().right())));
}

void TestWindowManager::kioskIsFullScreenAndRefusesTheClose()
{
    Client client(*m_x, windowSettings(100, 100), {"--kiosk"});
    QVERIFY(client.waitForWindow());
    QTRY_VERIFY_WITH_TIMEOUT(client.wmState().contains(QLatin1String("_NET_WM_STATE_FULLSCREEN")), 10000);
    QTRY_COMPARE(client.geometry(), QRect(0, 0, 1280, 800));
    // The window manager's close (Alt+F4 in openbox) is refused.
    m_x->run(QStringLiteral("xdotool"), {"windowactivate", "--sync", client.window()});
    m_x->run(QStringLiteral("xdotool"), {"key", "--window", client.window(), "alt+F4"});
    QTest::qWait(1000); // nothing is to happen: give the close its time
    QCOMPARE(client.process().state(), QProcess::Running);
    QVERIFY(!client.wmState().isEmpty());
    // The system's end is obeyed, and the settings are saved.
    ::kill(pid_t(client.process().processId()), SIGTERM);
    QVERIFY(client.process().waitForFinished(20000));
    QCOMPARE(client.process().exitCode(), 0);
    AppSettings saved;
    loadSettings(client.dataDir() + QStringLiteral("/settings.xcf"), saved);
    QCOMPARE(saved.windowState, 9);
    QCOMPARE(QSize(saved.windowWidth, saved.windowHeight), QSize(400, 650));
}

void TestWindowManager::maximisingGivesFullScreen()
{
    Client client(*m_x, windowSettings(200, 100), {});
    QVERIFY(client.waitForWindow());
    QTRY_COMPARE(client.geometry().size(), QSize(400, 650));
    const QRect before = client.geometry();
    // openbox maximises on a double click on the title bar.
    m_x->run(QStringLiteral("xdotool"),
             {"mousemove", "--sync", QString::number(before.center().x()), QString::number(before.top() - 8)});
    m_x->run(QStringLiteral("xdotool"), {"click", "--repeat", "2", "--delay", "80", "1"});
    QTRY_VERIFY_WITH_TIMEOUT(client.wmState().contains(QLatin1String("_NET_WM_STATE_FULLSCREEN")), 10000);
    QTRY_COMPARE(client.geometry(), QRect(0, 0, 1280, 800));
}

void TestWindowManager::autoHideLeavesAStrip()
{
    AppSettings s = windowSettings(300, 0);
    s.autohide = true;
    Client client(*m_x, s, {});
    QVERIFY(client.waitForWindow());
    QTRY_COMPARE(client.geometry().size(), QSize(400, 650));
    // Another program takes the focus: the window slides up, 3 pixels stay, and it stays on top.
    QProcess other;
    other.setProcessEnvironment(m_x->environment());
    other.start(QStringLiteral("xmessage"), {"-geometry", "+700+300", "another program"});
    auto stopOther = qScopeGuard([&other] {
        other.kill();
        other.waitForFinished();
    });
    const QRect shown = client.geometry();
    QTRY_COMPARE_WITH_TIMEOUT(client.geometry().height(), 3, 10000);
    const QRect strip = client.geometry();
    QCOMPARE(strip.top(), 0);
    QVERIFY2(strip.left() <= shown.left() && strip.right() >= shown.right(), "the strip is where the window was");
    QTRY_VERIFY(client.wmState().contains(QLatin1String("_NET_WM_STATE_ABOVE")));
    // The pointer touches the strip: the window comes back (after its first second) and is an
    // ordinary window again.
    m_x->run(QStringLiteral("xdotool"), {"mousemove", "--sync", "500", "1"});
    QTRY_COMPARE_WITH_TIMEOUT(client.geometry(), shown, 10000);
    QTRY_VERIFY(!client.wmState().contains(QLatin1String("_NET_WM_STATE_ABOVE")));
}

void TestWindowManager::snapsToTheScreenEdges()
{
    AppSettings s = windowSettings(300, 100);
    s.autoSnap = true;
    Client client(*m_x, s, {});
    QVERIFY(client.waitForWindow());
    QTRY_COMPARE(client.geometry().size(), QSize(400, 650));
    const QRect before = client.geometry();
    QVERIFY(before.left() > 100);
    // Moved near the left edge: it snaps to it; the top stays where it was put (far from an edge).
    m_x->run(QStringLiteral("xdotool"), {"windowmove", "--sync", client.window(), "30", "120"});
    QTRY_VERIFY_WITH_TIMEOUT(client.geometry().left() < 10, 10000);
    QVERIFY2(client.geometry().top() > 60, qPrintable(QString::number(client.geometry().top())));
}

// A bare X session: nobody makes the window as large as the screen but the client itself.
void TestWindowManager::kioskWithoutWindowManager()
{
    XSession bare;
    QString why;
    QVERIFY2(bare.start(&why, false), qPrintable(why));
    Client client(bare, windowSettings(100, 100), {"--kiosk"});
    QVERIFY(client.waitForWindow());
    QTRY_COMPARE_WITH_TIMEOUT(client.geometry(), QRect(0, 0, 1280, 800), 10000);
    QVERIFY(client.log().contains(QLatin1String("Full screen on")));
}

// Wayland (weston without a screen): the client cannot place its window, so auto-hide,
// snapping and --position are off, said once in the log; the kiosk still goes full screen
// and SIGTERM still ends it.
void TestWindowManager::waylandSwitchesPlacementOff()
{
    const bool plugin = QFile::exists(QStringLiteral("/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so"));
    if (QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty() || !plugin)
        QSKIP("weston or qt6-wayland is not installed");
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("hovra-test"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    env.remove(QStringLiteral("DISPLAY"));
    QProcess weston;
    weston.setProcessEnvironment(env);
    weston.start(QStringLiteral("weston"), {"--backend=headless-backend.so", "--socket=hovra-test", "--width=1280",
                                            "--height=800"});
    auto stopWeston = qScopeGuard([&weston] {
        weston.terminate();
        if (!weston.waitForFinished(5000))
            weston.kill();
    });
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime.path() + QStringLiteral("/hovra-test")), 20000);

    QTemporaryDir data;
    AppSettings s = windowSettings(100, 100);
    s.autohide = true;
    s.autoSnap = true;
    QVERIFY(saveSettings(data.path() + QStringLiteral("/settings.xcf"), s));
    QProcess client;
    client.setProcessEnvironment(env);
    client.start(QStringLiteral(HOVRA_CLIENT), {"--data-dir", data.path(), "--position=left", "--kiosk"});
    const auto log = [&data] {
        QFile f(data.path() + QStringLiteral("/log.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(log().contains(QLatin1String("Full screen on")), 30000);
    QCOMPARE(log().count(QLatin1String("Wayland: auto-hide, snapping to the screen edges and --position are off")), 1);
    QVERIFY(log().contains(QLatin1String("--position is not used on Wayland")));
    ::kill(pid_t(client.processId()), SIGTERM);
    QVERIFY(client.waitForFinished(20000));
    QCOMPARE(client.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestWindowManager)
#include "tst_windowmanager.moc"
