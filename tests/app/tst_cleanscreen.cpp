// The clean screen as the window opens it from its menu, on a desktop of two screens: it covers
// the screen the window is on; on the injected clock it swaps black and white every 10 seconds,
// counts down and ends after a minute; touching the circles 1, 2, 3, 4 in order ends it early,
// any other order starts again. What is checked is what a user sees: the cover's pixels.
#include "AppScreens.h"
#include "AppWindow.h"
#include "CleanScreen.h"
#include "Clock.h"
#include "Design.h"
#include "Helpers.h"
#include "ScreenGeometry.h"
#include "Translator.h"
#include "PopupWindows.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

namespace {

qint64 g_nowMs = 0;

struct ScreensWindow
{
    std::shared_ptr<AppScreens> screens = std::make_shared<AppScreens>();
    std::unique_ptr<MainWindow> window;

    ScreensWindow()
    {
        MainWindowOptions options = appTestOptions();
        options.screenFactory = AppScreens::factory(screens);
        window = std::make_unique<MainWindow>(options);
        screens->attach(window.get());
        window->resize(400, 650);
    }
    ~ScreensWindow()
    {
        screens.reset();
        window.reset();
    }
};

// The colour a user sees in the middle of the cover, between the text and the bar's ends.
QColor backgroundSeen(CleanScreen *cover)
{
    return cover->grab().toImage().pixelColor(cover->width() / 8, cover->height() / 2);
}

} // namespace

class TestCleanScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void coversTheWindowsScreen_data();
    void coversTheWindowsScreen();
    void overTime_data();
    void overTime();
    void touches_data();
    void touches();
    void layout_data();
    void layout();

private:
    CleanScreen *openCover(ScreensWindow &w);
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCleanScreen::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    setDataDirOverride(m_dir->path());
    g_nowMs = 1000000;
    Clock::setMonotonicForTests([] { return g_nowMs; });
}

void TestCleanScreen::cleanup()
{
    Clock::setMonotonicForTests({});
}

CleanScreen *TestCleanScreen::openCover(ScreensWindow &w)
{
    w.window->menuAction(QStringLiteral("ScreenClean"))->trigger();
    CleanScreen *cover = w.screens->cleanScreen();
    if (!cover || !QTest::qWaitFor([cover] { return cover->isVisible(); }))
        return nullptr;
    return cover;
}

void TestCleanScreen::coversTheWindowsScreen_data()
{
    QTest::addColumn<int>("screen");
    QTest::newRow("first screen") << 0;
    QTest::newRow("second screen") << 1;
}

// On two screens the cover lies over the one the window is on, wholly.
void TestCleanScreen::coversTheWindowsScreen()
{
    QFETCH(int, screen);
    const QList<QScreen *> screens = QGuiApplication::screens();
    QCOMPARE(screens.size(), 2);
    ScreensWindow w;
    w.window->winId();
    w.window->windowHandle()->setScreen(screens[screen]);
    w.window->move(screens[screen]->geometry().topLeft() + QPoint(40, 40));
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    QCOMPARE(w.window->screen(), screens[screen]);
    CleanScreen *cover = openCover(w);
    QVERIFY(cover);
    QCOMPARE(cover->screen(), screens[screen]);
    QCOMPARE(cover->geometry(), screens[screen]->geometry());
    // A window of its own, not a panel of the main window's popup layer.
    QVERIFY(cover->isWindow());
    QVERIFY(w.window->popupWindows().shownWindow() != cover);
    QTest::keyClick(cover, Qt::Key_Escape);
    QVERIFY(!cover->isVisible());
}

void TestCleanScreen::overTime_data()
{
    QTest::addColumn<int>("atMs");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("white");
    QTest::addColumn<int>("secondsLeft");
    QTest::addColumn<int>("progress");
    QTest::newRow("start") << 0 << true << false << 60 << 100;
    QTest::newRow("9.9 s") << 9900 << true << false << 50 << 84;
    QTest::newRow("15 s") << 15000 << true << true << 45 << 75;
    QTest::newRow("25 s") << 25000 << true << false << 35 << 59;
    QTest::newRow("35 s") << 35000 << true << true << 25 << 42;
    QTest::newRow("60 s") << 60000 << true << false << 0 << 0;
    QTest::newRow("past 60 s") << 60001 << false << false << 0 << 0;
}

// The cover's colours and countdown follow the clock; past a minute it is gone.
void TestCleanScreen::overTime()
{
    QFETCH(int, atMs);
    QFETCH(bool, shown);
    QFETCH(bool, white);
    QFETCH(int, secondsLeft);
    QFETCH(int, progress);
    ScreensWindow w;
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    CleanScreen *cover = openCover(w);
    QVERIFY(cover);
    QCOMPARE(backgroundSeen(cover), QColor(Qt::black));
    g_nowMs += atMs;
    // The cover's own timer reads the clock.
    if (!shown) {
        QTRY_VERIFY(!cover->isVisible());
        return;
    }
    QTRY_COMPARE(cover->secondsLeft(), secondsLeft);
    QCOMPARE(cover->isVisible(), true);
    QCOMPARE(cover->isWhite(), white);
    QCOMPARE(cover->progress(), progress);
    QCOMPARE(backgroundSeen(cover), white ? QColor(Qt::white) : QColor(Qt::black));
    cover->close();
}

void TestCleanScreen::touches_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<int>("sequence");
    QTest::newRow("1 2 3 4 ends it") << "1234" << true << 4;
    QTest::newRow("1 3 starts again") << "13" << false << 0;
    QTest::newRow("1 2 3 is three along") << "123" << false << 3;
    QTest::newRow("1 1 starts again") << "11" << false << 0;
    QTest::newRow("4 alone does nothing") << "4" << false << 0;
    QTest::newRow("1 3 then 1 2 3 4 ends it") << "131234" << true << 4;
    QTest::newRow("2 1 2 3 4 ends it") << "21234" << true << 4;
}

// Touches on the circles where they are drawn: the touched ones turn blue, the right order ends it.
void TestCleanScreen::touches()
{
    QFETCH(QString, order);
    QFETCH(bool, ends);
    QFETCH(int, sequence);
    ScreensWindow w;
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    CleanScreen *cover = openCover(w);
    QVERIFY(cover);
    for (QChar c : order)
        QTest::mouseClick(cover, Qt::LeftButton, {}, cover->circleRect(c.digitValue()).center());
    QCOMPARE(!cover->isVisible(), ends);
    QCOMPARE(cover->sequence(), sequence);
    if (ends)
        return;
    const QImage seen = cover->grab().toImage();
    for (int n = 1; n <= 4; ++n) {
        const QRect r = cover->circleRect(n);
        // Inside the circle, beside its number.
        const QColor at = seen.pixelColor(r.center() + QPoint(0, r.height() / 3));
        QCOMPARE(at, n <= sequence ? QColor(0x14, 0x7E, 0xFB) : QColor(0xA0, 0xA0, 0xA0));
    }
    cover->close();
}

void TestCleanScreen::layout_data()
{
    QTest::addColumn<int>("design");
    QTest::addColumn<QString>("lang");
    for (const QString lang : {QStringLiteral("en"), QStringLiteral("de")})
        for (int design : {0, 1})
            QTest::addRow("%s %s", design ? "design one" : "classic", qPrintable(lang)) << design << lang;
}

// The cover in both designs and two languages: its text fits its place, and nothing it draws
// lies over anything else. The grabs are kept for a look.
void TestCleanScreen::layout()
{
    QFETCH(int, design);
    QFETCH(QString, lang);
    ScreensWindow w;
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    QVERIFY(loadLanguage(lang));
    setCurrentLanguage(lang);
    Design::setDesign(design, design ? 4 : 1, false, false);
    const auto restore = qScopeGuard([] {
        Design::setDesign(0, 0, false, false);
        loadLanguage(QStringLiteral("en"));
        setCurrentLanguage(QStringLiteral("en"));
    });
    CleanScreen *cover = openCover(w);
    QVERIFY(cover);
    const QString stem =
        ScreenGeometry::grabStem(QStringLiteral(HOVRA_GRAB_DIR), QStringLiteral("clean"), design, cover->size(), lang);
    QStringList faults = ScreenGeometry::grabAndJudge(cover, stem, QStringLiteral("black"));
    g_nowMs += 15000;
    QTRY_VERIFY(cover->isWhite());
    faults += ScreenGeometry::grabAndJudge(cover, stem, QStringLiteral("white"));
    QCOMPARE(cover->text(), translate(QStringLiteral("ScreenCleanText")));
    const QRect need = QFontMetrics(cover->textFont())
                           .boundingRect(cover->textRect(), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap,
                                         cover->text());
    if (!cover->textRect().contains(need))
        faults << QStringLiteral("text cut: needs %1x%2, has %3x%4")
                      .arg(need.width())
                      .arg(need.height())
                      .arg(cover->textRect().width())
                      .arg(cover->textRect().height());
    QList<QPair<QString, QRect>> parts{{QStringLiteral("text"), need},
                                       {QStringLiteral("bar"), cover->barRect()},
                                       {QStringLiteral("countdown"), cover->countdownRect()}};
    for (int n = 1; n <= 4; ++n)
        parts.append({QStringLiteral("circle %1").arg(n), cover->circleRect(n)});
    for (int i = 0; i < parts.size(); ++i) {
        if (!cover->rect().contains(parts[i].second))
            faults << parts[i].first + QStringLiteral(" off the screen");
        for (int j = i + 1; j < parts.size(); ++j)
            if (parts[i].second.intersects(parts[j].second))
                faults << QStringLiteral("overlap: %1 and %2").arg(parts[i].first, parts[j].first);
    }
    cover->close();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// Two screens side by side, on the offscreen platform the tests run on.
int main(int argc, char **argv)
{
    QTemporaryDir configDir;
    const QString config = configDir.path() + QStringLiteral("/screens.json");
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    f.write(R"({"screens": [
        {"name": "left", "x": 0, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96, "dpr": 1},
        {"name": "right", "x": 1280, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "dpr": 1}]})");
    f.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.toLocal8Bit());
    QApplication app(argc, argv);
    TestCleanScreen test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cleanscreen.moc"
