// The audio player and the weather of the stand-in's house as a person meets them: the
// player cell follows the stand-in player and controls it (play, volume, seek, favourites,
// rooms), the full-screen view shows its cover art (none for a missing or an oversized
// picture), an unreachable player is covered, and the weather cell shows a published report
// and marks it once it is stale.
#include "AppWindow.h"
#include "Clock.h"
#include "Controller.h"
#include "DeviceSimThread.h"
#include "Helpers.h"
#include "Layout.h"
#include "MainWindow.h"
#include "PlayerButton.h"
#include "PlayerCell.h"
#include "PlayerControls.h"
#include "PlayerFullView.h"
#include "ScreenGeometry.h"
#include "SimPlayers.h"
#include "Design.h"
#include "PageComponent.h"
#include "Translator.h"
#include "TrackBar.h"
#include "WeatherCell.h"
#include "WeatherView.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace devicesim;

namespace {

const QString kUdn = QStringLiteral("RINCON_SIM000001400");

QStringList playerCommands(DeviceSimThread &sim)
{
    return sim.value([](DeviceSim &s) { return s.model().players().commands(); });
}

// Builds the recorded form "udn name value", so command("SVOLUME", "60") gives kUdn followed by "
// SVOLUME 60".
QString command(const QString &name, const QString &value)
{
    return kUdn + QLatin1Char(' ') + name + QLatin1Char(' ') + value;
}

QColor coverColour(const QString &url)
{
    int status = 0;
    return QImage::fromData(coverArtFor(url, &status)).pixelColor(5, 5);
}

} // namespace

class TestPlayers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void playerFollowsAndControls();
    void weatherShowsAndMarksStaleData();
    // The design, windowSize and lang columns fetched by fullViewLayout come from these shared
    // rows.
    void fullViewLayout_data() { ScreenGeometry::addSizeRows(); }
    void fullViewLayout();
    void weatherViewGeometry();
};

void TestPlayers::playerFollowsAndControls()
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
    QVERIFY(showExposed(window, QSize(400, 650)));
    QVERIFY(goOnline(*d));
    PageStack *shown = openLayoutPage(window, *d, 6);
    QVERIFY(shown);
    PlayerCell *cell = nullptr;
    // The assignment sits inside QTRY_VERIFY so the search repeats until the page has built the
    // cell; the extra parentheses mark the assignment as intended.
    QTRY_VERIFY((cell = shown->findChild<PlayerCell *>()));
    auto state = cell->controls()->state();
    QTRY_COMPARE(state->cellLine(), QStringLiteral("Blue in Green"));
    // QCOMPARE needs both sides of one type, so the expected count is a size_t to match size().
    QCOMPARE(state->favourites.size(), size_t(5));

    // Play: the icon turns at once, the stand-in hears the command and pushes its status.
    QTest::mouseClick(cell->controls()->playButton, Qt::LeftButton);
    // Checked without waiting: the icon changes on the click itself, before any status comes back.
    QCOMPARE(cell->controls()->playButton->picture(), QStringLiteral("sonospause"));
    QTRY_VERIFY(playerCommands(sim).contains(command(QStringLiteral("PLAY"), QStringLiteral("x"))));
    QTRY_VERIFY(sim.value([](DeviceSim &s) { return s.model().players().statusValue(QStringLiteral("sonosbas-") + kUdn); })
                    .size() > 0);
    QVERIFY(state->flags.playing);

    // Volume.
    cell->controls()->volumeBar->userSetValue(60);
    QTRY_VERIFY(playerCommands(sim).contains(command(QStringLiteral("SVOLUME"), QStringLiteral("60"))));
    QTRY_COMPARE(state->volume, 60);

    // Full screen: the cover of the track's address.
    QTest::mouseClick(cell->controls()->fullScreenButton, Qt::LeftButton);
    PlayerFullView *view = cell->fullView();
    QVERIFY(view && view->isVisible());
    QTRY_VERIFY(!view->cover().isNull());
    QCOMPARE(view->cover().pixelColor(5, 5), coverColour(QStringLiteral("http://127.0.0.1:2280/cover/blue.png")));

    // Seek in the middle of the bar.
    PlayerSeekBar *bar = view->seekBar;
    // The seek target depends on the duration, so the click waits until the state knows the track
    // is seekable and 337000 ms long.
    QTRY_VERIFY(state->flags.seekable && state->duration == 337000);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 2));
    // The expected position comes from PlayerState::seekPosition with the bar's own width, so the
    // test does not depend on how the middle is rounded.
    const qint64 expected = *PlayerState::seekPosition(337000, bar->width() / 2, bar->width());
    QTRY_VERIFY(playerCommands(sim).contains(command(QStringLiteral("SEEK"), QString::number(expected))));

    // A favourite starts playing under its name, and the panel closes.
    view->showFavourites();
    QTRY_COMPARE(view->favouriteRowCount(), 5);
    // Row 1 is the second favourite; its command is FV:101X and the title then becomes that
    // favourite's name.
    QTest::mouseClick(view->favouriteRow(1), Qt::LeftButton, {}, QPoint(40, 10));
    QVERIFY(!view->favouritesShown());
    QTRY_VERIFY(playerCommands(sim).contains(command(QStringLiteral("FV:101X"), QStringLiteral("x"))));
    QTRY_COMPARE(state->titleLine(), QStringLiteral("Station 2"));
    // The same favourites again make no new rows.
    const int rowsBefore = view->rowsMade();
    // Asks for the extended group again; after the answer, and after queued events have run, an
    // unchanged rowsMade shows identical favourites are reused, not rebuilt.
    d->getValueForGroup(QStringLiteral("sonosext-") + kUdn, cell->controls(), 0);
    QTRY_COMPARE(state->volume, 60);
    QCoreApplication::processEvents();
    QCOMPARE(view->rowsMade(), rowsBefore);

    // Rooms: the player leads; the bedroom joins the group.
    view->showRooms();
    QCOMPARE(view->roomRowCount(), 3);
    QCOMPARE(state->rooms[0].deviceId, kUdn);
    // setRoomInGroup returns a request that PlayerControls::send dispatches; room 2 is the third
    // row, so the recorded command names that room's device.
    PlayerControls::send(state->setRoomInGroup(2, true, Clock::nowMs()), view);
    QTRY_VERIFY(playerCommands(sim).contains(
        command(QStringLiteral("ADDDEVICETOMYGROUPRINCON_SIM000003400"), QStringLiteral("x"))));
    view->hidePanels();

    // Next: a title with quotes and markup is shown as it is; a missing cover shows none.
    QTest::mouseClick(view->nextButton, Qt::LeftButton);
    QTRY_COMPARE(state->titleLine(), QStringLiteral("A \"quoted\" \"title\""));
    QCOMPARE(state->secondLine(), QStringLiteral("Markup & Co"));
    QTRY_VERIFY(!view->cover().isNull());
    QTRY_COMPARE(view->cover().pixelColor(5, 5), coverColour(QStringLiteral("http://127.0.0.1:2280/cover/long.png")));
    // The remaining time is shown with a leading minus, so its text starts "- " followed by the
    // first digit.
    QCOMPARE(view->remainingText().left(3), QStringLiteral("- 1"));
    QTest::mouseClick(view->nextButton, Qt::LeftButton);
    QTRY_COMPARE(state->titleLine(), QStringLiteral("Missing Cover"));
    QTRY_VERIFY(view->cover().isNull());
    QTest::mouseClick(view->nextButton, Qt::LeftButton);
    QTRY_COMPARE(state->titleLine(), QStringLiteral("Huge Cover"));
    QTRY_COMPARE(view->coverUrl(), QStringLiteral("http://127.0.0.1:2280/cover/huge.png"));
    // The oversized answer is not shown.
    QVERIFY(view->cover().isNull());
    QDir().mkpath(QStringLiteral(HOVRA_GRAB_DIR));
    window.grab().save(QStringLiteral(HOVRA_GRAB_DIR "/player-fullscreen.png"));

    // The player goes away: both views cover their controls.
    sim.execute(QStringLiteral("player ") + kUdn + QStringLiteral(" base.online false"));
    QTRY_VERIFY(view->offlineShown());
    QVERIFY(cell->controls()->offlineShown());
    sim.execute(QStringLiteral("player ") + kUdn + QStringLiteral(" base.online true"));
    QTRY_VERIFY(!view->offlineShown());

    QTest::mouseClick(view->closeButton, Qt::LeftButton);
    QTRY_VERIFY(!cell->fullView());
    window.shutdown();
}

void TestPlayers::weatherShowsAndMarksStaleData()
{
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    const qint64 start = QDateTime::currentSecsSinceEpoch();
    qint64 now = start;
    // Time is read from now through the override, so the test moves the weather's clock by
    // changing that variable.
    Clock::setNowForTests([&now] { return QDateTime::fromSecsSinceEpoch(now); });
    // The guard puts the real clock back even when a check returns early, so later tests are not
    // left on the test clock.
    auto restore = qScopeGuard([] { Clock::setNowForTests({}); });
    MainWindow window(appTestOptions());
    Controller *d = Controller::instance();
    sim.fillAccount(*d->currentAccount());
    QVERIFY(showExposed(window, QSize(400, 650)));
    QVERIFY(goOnline(*d));
    PageStack *shown = openLayoutPage(window, *d, 6);
    QVERIFY(shown);
    WeatherCell *cell = nullptr;
    QTRY_VERIFY((cell = shown->findChild<WeatherCell *>()));
    WeatherView *view = cell->view();

    // The report is published with the current test time, which lastCurrent must then equal.
    sim.execute(QStringLiteral("weather fresh weatherreport %1").arg(now));
    QTRY_VERIFY(view->report().lastCurrent() == now);
    const WeatherView::Shown &s = view->shown();
    QVERIFY(!s.error);
    QVERIFY(s.temperature.endsWith(QChar(0x00B0)));
    QVERIFY(s.picture.startsWith(QStringLiteral("WI_")) && s.picture != QStringLiteral("WI_nodata"));
    // A minimum starting with a minus must be longer than two characters, which rules out the "- "
    // placeholder shown without data.
    QVERIFY(!s.minimum.startsWith(QLatin1Char('-')) || s.minimum.size() > 2);
    QVERIFY(s.vane);
    QVERIFY(!s.direction.isEmpty() && !s.speed.isEmpty());
    // Hourly slots: a temperature ending in a degree sign and a time containing a colon.
    for (const WeatherView::Slot &slot : s.forecastSlots) {
        QVERIFY(slot.line1.endsWith(QChar(0x00B0)));
        QVERIFY(slot.line2.contains(QLatin1Char(':')));
    }
    // Daily forecast on a click: weekday names.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 20));
    // The click switches this view to forecast 2, whose slots show a range with " - " and no
    // times.
    QCOMPARE(view->options().forecast, 2);
    QVERIFY(view->shown().forecastSlots[0].line1.contains(QStringLiteral(" - ")));
    QVERIFY(!view->shown().forecastSlots[0].line2.contains(QLatin1Char(':')));
    QDir().mkpath(QStringLiteral(HOVRA_GRAB_DIR));
    window.grab().save(QStringLiteral(HOVRA_GRAB_DIR "/weather-fresh.png"));

    // Two days later (the hourly forecast has run out) the device publishes only an old
    // report: there is no current data for more than an hour, which is marked.
    now += 49 * 3600;
    sim.execute(QStringLiteral("weather stale weatherreport %1").arg(now));
    // The failure text carries the report's last current time, the clock and the shown temperature
    // to explain why the mark did not appear.
    QTRY_VERIFY2(view->shown().error, qPrintable(QStringLiteral("last current %1, now %2, temperature %3")
                                                   .arg(view->report().lastCurrent())
                                                   .arg(now)
                                                   .arg(view->shown().temperature)));
    QCOMPARE(view->shown().picture, QStringLiteral("WI_error"));
    QCOMPARE(view->shown().temperature, QStringLiteral("- "));
    window.grab().save(QStringLiteral(HOVRA_GRAB_DIR "/weather-stale.png"));
    window.shutdown();
}

// The full-screen view at every size: its buttons, bars and panels inside the view and apart.
void TestPlayers::fullViewLayout()
{
    QFETCH(int, design);
    QFETCH(QSize, windowSize);
    QFETCH(QString, lang);
    QVERIFY(loadLanguage(lang));
    Design::setDesign(design, 1, false, false);
    // Restores design 0 and English so the next row and the next test start from the same look.
    auto restore = qScopeGuard([] {
        Design::setDesign(0, 1, false, false);
        loadLanguage(QStringLiteral("en"));
    });
    QWidget panel;
    panel.resize(windowSize);
    auto state = std::make_shared<PlayerState>(kUdn);
    state->lines[0] = QStringLiteral("A rather long title of a piece of music that does not fit");
    state->lines[2] = QStringLiteral("An album");
    state->flags = *PlayerFlags::fromText(QStringLiteral("XxxxXxx"));
    // 3725000 ms is 1 h 2 min 5 s and 65000 ms is 1 min 5 s, so the time texts carry hours.
    state->duration = 3725000;
    state->position = 65000;
    for (int i = 0; i < 12; ++i)
        state->favourites.push_back({QStringLiteral("Favourite %1").arg(i), i % 2 == 1, QStringLiteral("F"), QString::number(i)});
    state->rooms = {{QStringLiteral("Living room"), kUdn, true, false, 30, true},
                    {QStringLiteral("Kitchen"), QStringLiteral("K"), true, true, 10, false},
                    {QStringLiteral("Bedroom"), QStringLiteral("B"), false, false, 5, false}};
    PlayerFullView view(&panel, state);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCOMPARE(view.size(), windowSize);
    const QString stem = ScreenGeometry::grabStem(QStringLiteral(HOVRA_GRAB_DIR), QStringLiteral("player"), design,
                                                  windowSize, lang);
    // Collects grabAndJudge's faults plus two checks on the visible buttons and bars that are
    // direct children of the view: each must lie inside the view and cover no other.
    auto judge = [&](const QString &name) {
        QStringList faults = ScreenGeometry::grabAndJudge(&view, stem, name);
        QList<QWidget *> controls;
        for (QWidget *w : view.findChildren<QWidget *>())
            if ((qobject_cast<PlayerButton *>(w) || qobject_cast<TrackBar *>(w) || qobject_cast<PlayerSeekBar *>(w)) &&
                w->isVisibleTo(&view) && w->parentWidget() == &view)
                controls << w;
        for (QWidget *w : controls) {
            // Mapping the origin gives the control's top-left in the view's coordinates.
            const QRect r(w->mapTo(&view, QPoint()), w->size());
            // An empty rectangle counts as a fault too, so a control squeezed to nothing is
            // caught.
            if (!view.rect().contains(r) || r.isEmpty())
                faults << name + QStringLiteral(": %1 outside at %2").arg(ScreenGeometry::describe(w), ScreenGeometry::rectText(r));
            // Every pair is compared both ways, so one overlap is reported twice.
            for (QWidget *o : controls)
                if (o != w && r.intersects(QRect(o->mapTo(&view, QPoint()), o->size())))
                    faults << name + QStringLiteral(": %1 over %2").arg(ScreenGeometry::describe(w), ScreenGeometry::describe(o));
        }
        return faults;
    };
    QStringList faults = judge(QStringLiteral("player"));
    view.showFavourites();
    // Waits for the panel to reach x 0 before judging the panel.
    QTRY_COMPARE(view.shownPanel()->x(), 0);
    faults << judge(QStringLiteral("favourites"));
    view.showRooms();
    QTRY_COMPARE(view.shownPanel()->x(), 0);
    faults << judge(QStringLiteral("rooms"));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// The forecast row's slots, and a reserved forecast line without a row.
void TestPlayers::weatherViewGeometry()
{
    Design::setDesign(0, 1, false, false);
    auto pc = PageComponent::make(QStringLiteral("weatherinfo"), QStringLiteral("Weather"), QStringLiteral("w"), {}, {},
                                  QStringLiteral("type=2,ifc=1"), QStringLiteral("type=2,ifc=1"));
    WeatherView view(nullptr, pc.get());
    // A row 600 wide: slots 150 apart, each 100 wide, the first 25 into the row (which starts at 8).
    view.resize(int(600 + 6.8 * Design::scaleFactor() + 15 + 0.5), 200);
    QCOMPARE(view.slotRect(0).x(), 8 + 25);
    QCOMPARE(view.slotRect(0).width(), 100);
    QCOMPARE(view.slotRect(1).x() - view.slotRect(0).x(), 150);
    // With type=2 the view asks for three rows and shows a forecast; after setExtra with type=1 it
    // asks for two and shows none.
    QCOMPARE(view.preferredHeight(), 3 * WeatherView::rowHeight());
    QVERIFY(view.shown().forecast);
    // Without a report: empty slots and unset temperatures.
    QCOMPARE(view.shown().forecastSlots[0].line2, QStringLiteral("-"));
    QCOMPARE(view.shown().temperature, QStringLiteral("- "));

    view.setExtra(QStringLiteral("type=1,ifc=3"));
    QCOMPARE(view.preferredHeight(), 2 * WeatherView::rowHeight());
    QVERIFY(!view.shown().forecast);
    // Here the click sets forecast 1, whereas the fresh-report view above went to 2.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(view.options().forecast, 1);
    QVERIFY(view.shown().forecast);
}

// QTEST_MAIN builds the application object and runs the private slots in the order they are
// declared.
QTEST_MAIN(TestPlayers)
#include "tst_players.moc"
