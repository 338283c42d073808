// The alert log screen against the stand-in device and its cloud: newest entry first under
// "Clear log", the snapshot picture of an entry from the cloud or the device with its spinner,
// an answer for another snapshot left alone, "Clear log" saved at once and later fetches asking
// only for newer alerts, a long log, the keyboard, a demonstration, and the layout.
#include "AlertLogModel.h"
#include "AlertLogScreen.h"
#include "AppScreens.h"
#include "AppWindow.h"
#include "Clock.h"
#include "CloudApi.h"
#include "Design.h"
#include "DeviceSimThread.h"
#include "Dialogs.h"
#include "Helpers.h"
#include "ScreenGeometry.h"
#include "Settings.h"
#include "SettingsFile.h"
#include "SimCerts.h"
#include "Translator.h"

#include <QBuffer>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace devicesim;

namespace {

QString tr_(const char *key)
{
    // Looks the key up through the app's translator, so the expected texts follow whichever
    // language is loaded, which is English except inside layout().
    return translate(QString::fromLatin1(key));
}

// Reads the display text of the model's first rows, capped by limit. In longLog, a limit of 3 on
// 10004 rows returns only "Clear log" and the two newest generated alerts.
QStringList shownRows(AlertLogScreen &screen, int limit = 100)
{
    QStringList out;
    const AlertLogModel *m = screen.model();
    for (int r = 0; r < qMin(limit, m->rowCount()); ++r)
        out << m->index(r).data(Qt::DisplayRole).toString();
    return out;
}

// A row has a decoration exactly when its entry carries a snapshot, so a non-null DecorationRole
// stands for "has a picture".
bool hasRowImage(AlertLogScreen &screen, int row)
{
    return !screen.model()->index(row).data(Qt::DecorationRole).isNull();
}

QImage fixtureSnapshot()
{
    return QImage(QStringLiteral(HOVRA_DEVICESIM_FIXTURES "/images/snapshot.png"));
}

// The sim answers "OK" followed by the since-values of each log fetch, separated by spaces. mid(3)
// drops "OK ", so "OK 0 1709985600" gives {0, 1709985600}.
QList<qint64> fetchesAsked(DeviceSimThread &sim)
{
    QList<qint64> out;
    for (const QString &v : sim.execute(QStringLiteral("alertlog-requests")).mid(3).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out << v.toLongLong();
    return out;
}

int snapshotRequests(DeviceSimThread &sim)
{
    // Adds the device endpoint's request count to the number of cloud snapshot POSTs in the sim's
    // log, so zero means neither source was asked.
    return sim.execute(QStringLiteral("requests /iphone/getsnapshot")).mid(3).toInt() +
           int(sim.logLines().filter(QStringLiteral("POST /iphone/getsnapshot.php")).size());
}

// Clicks the centre of the row's visual rectangle. The row must be laid out in the viewport, or
// the rectangle is empty and the click misses.
void click(QListView *list, int row)
{
    const QRect r = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

// Display texts of the fixture's entries, newest first, as they follow "Clear log".
const QStringList kFixtureRows{"Doorbell (cloud picture)", "Outside temperature below zero", "Someone is at the door"};

} // namespace

class TestAlertLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void newestFirstWithSnapshots();
    void snapshotOfAnotherEntryIsLeftAlone();
    void clearLogAsksOnlyForNewer();
    void longLog();
    void failedFetchSaysSoAndRetries();
    void keyboard();
    void demonstration();
    void layout_data();
    void layout();

private:
    bool openWindow(MainWindow &window, DeviceSimThread &sim);
    bool openScreen(AlertLogScreen &screen);

    // Canned dialog answers; install() routes the app's dialogs to them, and warnings collects
    // what would have been shown.
    DialogAnswers m_answers;
    // Counts calls of the screen's onDone hook, so a test can tell whether the screen finished.
    int m_done = 0;
    // A fresh data directory for each test, removed in cleanup().
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestAlertLog::initTestCase()
{
    QVERIFY(loadLanguage(QStringLiteral("en")));
    setCurrentLanguage(QStringLiteral("en"));
}

void TestAlertLog::init()
{
    // A new directory per test keeps the settings that "Clear log" saves from reaching the next
    // test.
    m_dir = std::make_unique<QTemporaryDir>();
    setDataDirOverride(m_dir->path());
    m_done = 0;
    m_answers.reset();
}

void TestAlertLog::cleanup()
{
    // Undoes everything a test may have set (fixed clock, dialog hooks, cloud address) before the
    // directory goes away.
    Clock::setNowForTests({});
    dialogHooks() = DialogHooks();
    setCloudBaseUrl(QString());
    m_dir.reset();
}

bool TestAlertLog::openWindow(MainWindow &window, DeviceSimThread &sim)
{
    // The answers and the cloud address must be in place before the account is filled and
    // goOnline() runs, so requests reach the sim. Returns false if there is no controller or
    // account, or if the window cannot be shown.
    m_answers.install();
    setCloudBaseUrl(sim.cloudUrl());
    setCloudCaFile(testCloudCaFile());
    Controller *d = Controller::instance();
    if (!d || !d->currentAccount())
        return false;
    sim.fillAccount(*d->currentAccount());
    if (!showExposed(window, QSize(800, 600)))
        return false;
    return goOnline(*d);
}

bool TestAlertLog::openScreen(AlertLogScreen &screen)
{
    // formShow() starts the fetch. The wait gives up after 15 s, and openScreen() then returns
    // false.
    screen.hooks.onDone = [this] { ++m_done; };
    screen.resize(420, 521);
    screen.show();
    screen.formShow();
    return QTest::qWaitFor([&] { return !screen.loading(); }, 15000);
}

void TestAlertLog::newestFirstWithSnapshots()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    QVERIFY(openWindow(window, sim));
    AlertLogScreen screen(window.controller());
    // The title is set only by formShow().
    QCOMPARE(screen.windowTitle(), QString());
    screen.hooks.onDone = [this] { ++m_done; };
    screen.show();
    screen.formShow();
    QCOMPARE(screen.windowTitle(), tr_("Alerts log"));
    // Until the fetch answers, the list holds a single placeholder row.
    QCOMPARE(shownRows(screen), QStringList{tr_("Loading...")});
    QTRY_VERIFY(!screen.loading());
    // The last entry of the document (the newest) right under "Clear log".
    QCOMPARE(shownRows(screen), QStringList{tr_("Clear log")} + kFixtureRows);
    QCOMPARE(screen.model()->index(1).data(AlertLogModel::WhenRole).toString(), QStringLiteral("2024-02-28 09:30:02"));
    QVERIFY(hasRowImage(screen, 1));
    QVERIFY(!hasRowImage(screen, 2));
    QVERIFY(hasRowImage(screen, 3));
    QVERIFY(!screen.list()->selectionModel()->hasSelection());
    // Nothing was cleared yet, so the one fetch asks for everything since 0.
    QCOMPARE(fetchesAsked(sim), QList<qint64>{0});

    // An entry without snapshot: nothing happens.
    click(screen.list(), 2);
    QVERIFY(!screen.snapshotShown());
    QCOMPARE(snapshotRequests(sim), 0);

    const QImage expected = fixtureSnapshot();
    QVERIFY(!expected.isNull());
    // From the cloud (the entry has an access text), then from the device.
    for (int row : {1, 3}) {
        click(screen.list(), row);
        QVERIFY(screen.snapshotShown());
        QVERIFY(screen.spinnerShown());
        QVERIFY(screen.shownPicture().isNull());
        QTRY_VERIFY(!screen.spinnerShown());
        QCOMPARE(screen.shownPicture().size(), expected.size());
        QCOMPARE(screen.shownPicture().pixel(5, 5), expected.pixel(5, 5));
        // A click on the picture closes it.
        QTest::mouseClick(screen.list()->parentWidget()->childAt(screen.list()->geometry().center()), Qt::LeftButton);
        QVERIFY(!screen.snapshotShown());
    }
    // Only row 3 reached the device endpoint, which shows row 1's picture came from the cloud.
    QCOMPARE(sim.execute(QStringLiteral("requests /iphone/getsnapshot")), QStringLiteral("OK 1"));
    // Closing pictures does not finish the screen; only OK does.
    QCOMPARE(m_done, 0);
    screen.okButton->click();
    QCOMPARE(m_done, 1);
    QVERIFY(m_answers.warnings.isEmpty());
}

// The picture asked for last is the one shown: an answer for another snapshot neither shows
// its picture nor stops the spinner.
void TestAlertLog::snapshotOfAnotherEntryIsLeftAlone()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    QVERIFY(openWindow(window, sim));
    Controller &d = window.controller();
    AlertLogScreen screen(d);
    QVERIFY(openScreen(screen));
    // The device's snapshot takes its time.
    QCOMPARE(sim.execute(QStringLiteral("fault /iphone/getsnapshot delay=1500")), QStringLiteral("OK"));
    click(screen.list(), 3);
    QCOMPARE(screen.awaitedSnapshot(), 345);
    QVERIFY(screen.spinnerShown());
    // Meanwhile another snapshot's answer (a layout's alert, an earlier click).
    QVERIFY(d.onSnapShotLoad);
    const QImage other(16, 16, QImage::Format_RGB32);
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        other.save(&b, "PNG");
    }
    // Calls the controller's snapshot callback directly with id 346 while 345 is awaited. The
    // screen must ignore it.
    d.onSnapShotLoad(346, png, "image/png");
    QVERIFY(screen.spinnerShown());
    QVERIFY(screen.shownPicture().isNull());

    // The user gives up on it and opens the cloud's picture; the device's comes late.
    screen.hideSnapshot();
    click(screen.list(), 1);
    QCOMPARE(screen.awaitedSnapshot(), 346);
    QTRY_VERIFY(!screen.spinnerShown());
    const qint64 shown = screen.shownPicture().cacheKey();
    QVERIFY(!screen.shownPicture().isNull());
    // Waits for the late device answer to be served and for the controller to have nothing
    // pending. The unchanged cacheKey then proves it did not replace the cloud picture.
    QTRY_COMPARE(sim.execute(QStringLiteral("requests /iphone/getsnapshot")), QStringLiteral("OK 1"));
    QTRY_COMPARE(d.pendingCount(), 0);
    QCOMPARE(screen.shownPicture().cacheKey(), shown);
    QCOMPARE(screen.awaitedSnapshot(), 346);
}

void TestAlertLog::clearLogAsksOnlyForNewer()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    QVERIFY(openWindow(window, sim));
    Controller &d = window.controller();
    // Cleared a week after the fixture's alerts.
    const QDateTime clearedAt(QDate(2024, 3, 9), QTime(12, 0), Qt::UTC);
    // A fixed now makes alertSinceWhen predictable. The clock works in local time, hence
    // toLocalTime().
    Clock::setNowForTests([clearedAt] { return clearedAt.toLocalTime(); });
    AlertLogScreen screen(d);
    QVERIFY(openScreen(screen));
    // "Clear log" plus the three fixture entries.
    QCOMPARE(shownRows(screen).size(), 4);
    click(screen.list(), 0);
    QCOMPARE(shownRows(screen), QStringList{tr_("Clear log")});
    QCOMPARE(d.currentAccount()->alertSinceWhen, clearedAt.toSecsSinceEpoch());
    // Saved at once.
    AppSettings saved;
    // Reading the file before okClicked() shows the clearing was written at once, not when the
    // screen closes.
    loadSettings(d.dataDir + QStringLiteral("settings.xcf"), saved);
    QVERIFY(saved.currentAccount());
    QCOMPARE(saved.currentAccount()->alertSinceWhen, clearedAt.toSecsSinceEpoch());
    screen.okClicked();

    // Two alerts since: the next opening asks for what came after the clearing and shows them.
    QCOMPARE(sim.execute(QStringLiteral("alertlog-generate 2")), QStringLiteral("OK 5 entries"));
    QVERIFY(openScreen(screen));
    // The second fetch asks only for alerts after the clearing. The older fixture entries are
    // therefore absent below.
    QCOMPARE(fetchesAsked(sim), (QList<qint64>{0, clearedAt.toSecsSinceEpoch()}));
    QCOMPARE(shownRows(screen), (QStringList{tr_("Clear log"), "Generated alert 2", "Generated alert 1"}));
}

void TestAlertLog::longLog()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    QVERIFY(openWindow(window, sim));
    // 10000 generated entries, every seventh with a snapshot, plus the three fixture entries make
    // 10003. The "Clear log" row brings the model to 10004 rows.
    QCOMPARE(sim.execute(QStringLiteral("alertlog-generate 10000 7")), QStringLiteral("OK 10003 entries"));
    AlertLogScreen screen(window.controller());
    QVERIFY(openScreen(screen));
    QCOMPARE(screen.model()->rowCount(), 10004);
    QCOMPARE(shownRows(screen, 3), (QStringList{tr_("Clear log"), "Generated alert 10000", "Generated alert 9999"}));
    // The oldest is last.
    // Every seventh has a snapshot: alert 9996 (row 5) has, alert 9997 (row 4) has not.
    QVERIFY(hasRowImage(screen, 5));
    QVERIFY(!hasRowImage(screen, 4));
    // Row k for k ≥ 1 holds generated alert 10001 − k, so the last row is the oldest fixture
    // entry.
    QCOMPARE(screen.model()->index(10003).data().toString(), QStringLiteral("Someone is at the door"));
    screen.list()->scrollToBottom();
    // A point 5 px inside the viewport's bottom-left corner must land on a row numbered 10000 or
    // more, which proves the list scrolls to its end.
    QVERIFY(screen.list()->indexAt(screen.list()->viewport()->rect().bottomLeft() + QPoint(5, -5)).row() >= 10000);
}

void TestAlertLog::failedFetchSaysSoAndRetries()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    QVERIFY(openWindow(window, sim));
    // Only the first log fetch fails, with status 500; the next one succeeds.
    QCOMPARE(sim.execute(QStringLiteral("fault /iphone/proxygeturlP status=500 times=1")), QStringLiteral("OK"));
    AlertLogScreen screen(window.controller());
    QVERIFY(openScreen(screen));
    QCOMPARE(shownRows(screen), QStringList{tr_("Connection failed, error occured during request.")});
    // Nothing to clear; a click asks again.
    click(screen.list(), 0);
    QCOMPARE(window.controller().currentAccount()->alertSinceWhen, 0);
    QTRY_VERIFY(!screen.loading());
    QCOMPARE(shownRows(screen), QStringList{tr_("Clear log")} + kFixtureRows);
    QCOMPARE(fetchesAsked(sim).size(), 1);
}

void TestAlertLog::keyboard()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    QVERIFY(openWindow(window, sim));
    AlertLogScreen screen(window.controller());
    QVERIFY(openScreen(screen));
    // The screen must be the active window before the list can take focus and receive the keys.
    screen.activateWindow();
    QTRY_VERIFY(screen.list()->hasFocus());
    QTest::keyClick(screen.list(), Qt::Key_Home);
    // Home then Down lands on row 1, the cloud-picture entry. Return opens it as a click would.
    QTest::keyClick(screen.list(), Qt::Key_Down);
    QCOMPARE(screen.list()->currentIndex().row(), 1);
    QTest::keyClick(screen.list(), Qt::Key_Return);
    QVERIFY(screen.snapshotShown());
    QTRY_VERIFY(!screen.spinnerShown());
    // The picture has the focus: Escape (or Return) closes it.
    QVERIFY(screen.focusWidget() && screen.focusWidget() != screen.list());
    // The first Escape goes to the picture and closes only it. The second, sent to the screen,
    // finishes it and raises m_done to 1.
    QTest::keyClick(screen.focusWidget(), Qt::Key_Escape);
    QVERIFY(!screen.snapshotShown());
    QCOMPARE(m_done, 0);
    QTest::keyClick(&screen, Qt::Key_Escape);
    QCOMPARE(m_done, 1);
}

void TestAlertLog::demonstration()
{
    // No sim here. gotoAccount(-1) enters the demonstration, where the screen loads nothing and
    // shows only "Clear log".
    MainWindow window(appTestOptions());
    m_answers.install();
    QVERIFY(showExposed(window, QSize(800, 600)));
    Controller &d = window.controller();
    window.gotoAccount(-1);
    QCOMPARE(d.demo, 1);
    AlertLogScreen screen(d);
    screen.show();
    screen.formShow();
    // Nothing to wait for.
    QVERIFY(!screen.loading());
    QCOMPARE(shownRows(screen), QStringList{tr_("Clear log")});
}

void TestAlertLog::layout_data()
{
    // One data row per combination of design, window size and language.
    ScreenGeometry::addSizeRows();
}

// The screen as the window opens it from a cell's menu number, with its list and with a
// snapshot on its way: nothing on top of anything, nothing cut. The grabs are kept for a look.
void TestAlertLog::layout()
{
    QFETCH(int, design);
    QFETCH(QSize, windowSize);
    QFETCH(QString, lang);
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    auto screens = std::make_shared<AppScreens>();
    MainWindowOptions options = appTestOptions();
    // The window creates its screens through AppScreens. The guard, declared after the window,
    // releases them before the window is destroyed.
    options.screenFactory = AppScreens::factory(screens);
    MainWindow window(options);
    screens->attach(&window);
    const auto dropScreens = qScopeGuard([&screens] { screens.reset(); });
    m_answers.install();
    setCloudBaseUrl(sim.cloudUrl());
    setCloudCaFile(testCloudCaFile());
    Controller &d = window.controller();
    sim.fillAccount(*d.currentAccount());
    QVERIFY(showExposed(window, windowSize));
    QVERIFY(goOnline(d));
    QVERIFY(loadLanguage(lang));
    setCurrentLanguage(lang);
    Design::setDesign(design, design ? 4 : 1, false, false);
    // A very long delay keeps the device snapshot pending, so the "snapshot" grab shows the
    // spinner.
    QCOMPARE(sim.execute(QStringLiteral("fault /iphone/getsnapshot delay=100000")), QStringLiteral("OK"));
    // Opens the screen the way the window does, then polls until it exists, is visible and has
    // finished loading.
    d.onGotoMenu(4);
    AlertLogScreen *screen = nullptr;
    QTRY_VERIFY((screen = window.findChild<AlertLogScreen *>()));
    QTRY_VERIFY(screen->isVisible() && !screen->loading());
    const QString stem =
        ScreenGeometry::grabStem(QStringLiteral(HOVRA_GRAB_DIR), QStringLiteral("alertlog"), design, windowSize, lang);
    QStringList faults = ScreenGeometry::grabAndJudge(screen, stem, QStringLiteral("list"));
    // Row 3 is the entry whose picture comes from the device, so the spinner stays up.
    screen->rowClicked(3);
    QVERIFY(screen->spinnerShown());
    faults += ScreenGeometry::grabAndJudge(screen, stem, QStringLiteral("snapshot"));
    screen->okClicked();
    // Design and language are restored before the final check, because a failing QVERIFY2 returns
    // at once and would otherwise leave them set for later rows and tests.
    Design::setDesign(0, 1, false, false);
    loadLanguage(QStringLiteral("en"));
    setCurrentLanguage(QStringLiteral("en"));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// QTEST_MAIN creates the application object the widgets need and runs every private slot as a
// test.
QTEST_MAIN(TestAlertLog)
#include "tst_alertlog.moc"
