// The presence simulation screen against the stand-in device: the set and the components that
// can be added are shown sorted (scenes and scripts never offered), an edited set is saved with
// the id the client does not know kept, and reads back the same; the status button toggles
// within its pair and the device follows; a read-only or inaccessible simulation changes
// nothing and says so; a refused save or status change keeps the screen as it was.
#include "AppScreens.h"
#include "AppWindow.h"
#include "Design.h"
#include "ScreenGeometry.h"
#include "DeviceSimThread.h"
#include "Dialogs.h"
#include "SceneList.h"
#include "Settings.h"
#include "SimulationScreen.h"
#include "Translator.h"

#include "Helpers.h"

#include <QDir>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace devicesim;

class TestSimulation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void editSaveAndReadBack();
    void statusButton_data();
    void statusButton();
    void readOnlyChangesNothing();
    void noAccess();
    void refusals_data();
    void refusals();
    void layout_data();
    void layout();

private:
    void answerQuestions();
    bool openWindow(MainWindow &window, DeviceSimThread &sim);
    bool openScreen(SimulationScreen &screen);
    QStringList m_warnings;
    int m_choices = 0;
    int m_done = -1;
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

BaseCell *cellNamed(SceneList *list, const QString &name)
{
    if (!list)
        return nullptr;
    for (BaseCell *c : list->cells())
        if (c->leftLabel.text == name)
            return c;
    return nullptr;
}

QStringList shownNames(SceneList *list)
{
    QStringList out;
    if (list)
        for (BaseCell *c : list->cells())
            out << c->leftLabel.text;
    return out;
}

// A tap just after a page behind scrolled (or started) counts as part of the scroll: the tests
// tap once that moment has passed.
void settle()
{
    (void)QTest::qWaitFor([] { return !scrolledRecently(); });
}

void click(QWidget *w, QPoint at = QPoint(-1, -1))
{
    QPointer<QWidget> guard(w);
    settle();
    if (!guard) {
        qWarning("the widget to tap went away while the pages settled");
        return;
    }
    if (at.x() < 0)
        at = w->rect().center();
    QTest::mousePress(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
}

// The strip of the add panel left of its list: opens the panel when closed, closes it when open.
void tapAddPanel(SimulationScreen &screen)
{
    click(screen.addPanel(), QPoint(8, screen.addPanel()->height() / 2));
}

bool listsSettled(SimulationScreen &screen)
{
    return !screen.simulationList()->rebuildPending() && !screen.addList()->rebuildPending();
}

QList<int> deviceIds(DeviceSimThread &sim)
{
    return sim.value([](DeviceSim &s) { return s.model().simulationIds(); });
}

int deviceStatus(DeviceSimThread &sim)
{
    return sim.value([](DeviceSim &s) { return s.model().simulationStatus; });
}

// How many times the device was sent the simulation set.
int savesReceived(DeviceSimThread &sim)
{
    return int(sim.logLines().filter(QStringLiteral("POST /iphone/ssimulation ")).size());
}

QString tr_(const char *key)
{
    return translate(QString::fromLatin1(key));
}

// The fixture's schedule actions that can be added, in the editors' order, without the
// simulation's "Ceiling light".
const QStringList kOffered{"Desk lamp",     "Reading lamp", "Mood light",    "Heat pump", "Bedroom temperature",
                           "Set-point",     "Bedroom blind", "Blinds"};

} // namespace

void TestSimulation::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    setDataDirOverride(m_dir->path());
    m_warnings.clear();
    m_choices = 0;
    m_done = -1;
}

// The window installs its popups as the dialogs: the test answers in their place. A playing
// simulation makes the device mark every answer, and the controller offers to turn it off:
// the test says "Close".
void TestSimulation::answerQuestions()
{
    dialogHooks().ok = [this](const QString &, const QString &text) { m_warnings << text; };
    dialogHooks().yesNo = [](const QString &, const QString &, QuestionAnswer reply) { reply(false); };
    dialogHooks().choice = [this](const QString &, const QString &, const QString &, const QString &, QuestionAnswer reply) {
        ++m_choices;
        reply(false);
    };
}

void TestSimulation::cleanup()
{
    dialogHooks() = DialogHooks();
    m_dir.reset();
}

bool TestSimulation::openWindow(MainWindow &window, DeviceSimThread &sim)
{
    answerQuestions();
    Controller *d = Controller::instance();
    if (!d || !d->currentAccount())
        return false;
    sim.fillAccount(*d->currentAccount());
    if (!showExposed(window, QSize(1000, 700)))
        return false;
    return goOnline(*d);
}

bool TestSimulation::openScreen(SimulationScreen &screen)
{
    settle();
    screen.hooks.onDone = [this](bool ok) { m_done = ok ? 1 : 0; };
    screen.show();
    screen.formShow();
    return QTest::qWaitFor([&] { return screen.loaded() && listsSettled(screen); }, 10000);
}

void TestSimulation::editSaveAndReadBack()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    QVERIFY(openWindow(window, sim));
    Controller &d = *Controller::instance();
    SimulationScreen screen(d);
    QVERIFY(openScreen(screen));
    QCOMPARE(screen.windowTitle(), tr_("Presence simulation"));

    // Id 21 names no schedule action: not shown. Scenes and scripts are never offered.
    SceneList *set = screen.simulationList();
    SceneList *add = screen.addList();
    QCOMPARE(shownNames(set), QStringList{"Ceiling light"});
    QCOMPARE(shownNames(add), kOffered);
    QVERIFY(!screen.addPanelOpen());
    QVERIFY(!add->isVisible());

    // A component added from the panel takes its sorted place; the panel closes.
    tapAddPanel(screen);
    QVERIFY(screen.addPanelOpen());
    QVERIFY(add->isVisible());
    click(cellNamed(add, QStringLiteral("Reading lamp")));
    QTRY_VERIFY(!screen.addPanelOpen());
    QTRY_VERIFY(listsSettled(screen) && shownNames(set).size() == 2);
    QCOMPARE(shownNames(set), (QStringList{"Ceiling light", "Reading lamp"}));
    QStringList offered = kOffered;
    offered.removeAll(QStringLiteral("Reading lamp"));
    QCOMPARE(shownNames(add), offered);

    // One removed goes back to the add list, in its sorted place.
    click(cellNamed(set, QStringLiteral("Ceiling light")));
    QTRY_VERIFY(listsSettled(screen) && shownNames(set).size() == 1);
    QCOMPARE(shownNames(set), QStringList{"Reading lamp"});
    QCOMPARE(shownNames(add).first(), QStringLiteral("Ceiling light"));
    QCOMPARE(shownNames(add).size(), kOffered.size());
    QVERIFY(screen.hasChanged());
    QCOMPARE(m_done, -1);

    // "OK" saves the shown set with the unknown id kept after it, and closes once it is taken.
    screen.okButton->click();
    QTRY_COMPARE(m_done, 1);
    QCOMPARE(deviceIds(sim), (QList<int>{12, 21}));
    QCOMPARE(savesReceived(sim), 1);
    QVERIFY(sim.value([](DeviceSim &s) { return s.model().malformedBodies(); }).isEmpty());
    QVERIFY(m_warnings.isEmpty());

    // Opened again: the same set; "OK" without a change sends nothing.
    m_done = -1;
    QVERIFY(openScreen(screen));
    QCOMPARE(shownNames(screen.simulationList()), QStringList{"Reading lamp"});
    QCOMPARE(shownNames(screen.addList()).first(), QStringLiteral("Ceiling light"));
    QVERIFY(!screen.hasChanged());
    // Another screen that took the schedule actions' event meanwhile keeps it when this one
    // closes; this one's own event goes.
    d.onPartsItemsLoaded = [](std::shared_ptr<PartsDocument>) {};
    screen.okButton->click();
    QCOMPARE(m_done, 1);
    QVERIFY(d.onPartsItemsLoaded);
    QVERIFY(!d.onSimuItemsLoaded);
    d.onPartsItemsLoaded = nullptr;

    // A tap whose report is still queued when the screen closes and shows again: the records
    // it named are gone, and it changes nothing.
    m_done = -1;
    QVERIFY(openScreen(screen));
    tapAddPanel(screen);
    click(cellNamed(screen.addList(), QStringLiteral("Desk lamp")));
    screen.cancelButton->click();
    QCOMPARE(m_done, 0);
    screen.formShow();
    QTRY_VERIFY(screen.loaded() && listsSettled(screen));
    QVERIFY(!screen.hasChanged());
    QCOMPARE(shownNames(screen.simulationList()), QStringList{"Reading lamp"});
    screen.okButton->click();
    QTRY_COMPARE(m_done, 1);
    QCOMPARE(savesReceived(sim), 1);
    QCOMPARE(deviceIds(sim), (QList<int>{12, 21}));
    QVERIFY(m_warnings.isEmpty());
}

void TestSimulation::statusButton_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("shownBefore");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("shownAfter");
    QTest::newRow("stopped starts playing") << 0 << "Status stopped" << 1 << "Status playing";
    QTest::newRow("playing stops") << 1 << "Status playing" << 0 << "Status stopped";
    QTest::newRow("recording plays back") << 2 << "Status recording" << 3 << "Status playing";
    QTest::newRow("playing back goes back to recording") << 3 << "Status playing" << 2 << "Status recording";
    // -1: the button cannot be pressed.
    QTest::newRow("an unknown status") << 5 << "Status unknown" << -1 << "Status unknown";
}

void TestSimulation::statusButton()
{
    QFETCH(int, before);
    QFETCH(QString, shownBefore);
    QFETCH(int, after);
    QFETCH(QString, shownAfter);
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    QCOMPARE(sim.execute(QStringLiteral("simulation %1").arg(before)), QStringLiteral("OK"));
    MainWindow window(appTestOptions());
    QVERIFY(openWindow(window, sim));
    SimulationScreen screen(*Controller::instance());
    QVERIFY(openScreen(screen));
    QCOMPARE(screen.statusButton->text(), translate(shownBefore));
    QCOMPARE(screen.statusButton->isEnabled(), after >= 0);
    QCOMPARE(screen.statusButton->icon().isNull(), after < 0);

    click(screen.statusButton);
    QCOMPARE(screen.statusButton->text(), translate(shownAfter));
    if (after < 0) {
        QCOMPARE(screen.status(), before);
        QCOMPARE(deviceStatus(sim), before);
        return;
    }
    // Sent at once; the button is back once the device took it.
    QTRY_COMPARE(deviceStatus(sim), after);
    QTRY_VERIFY(screen.statusButton->isEnabled());
    QCOMPARE(screen.statusButton->text(), translate(shownAfter));

    // And back again.
    click(screen.statusButton);
    QCOMPARE(screen.statusButton->text(), translate(shownBefore));
    QTRY_COMPARE(deviceStatus(sim), before);
    QTRY_VERIFY(screen.statusButton->isEnabled());
    QCOMPARE(screen.statusButton->text(), translate(shownBefore));
    QVERIFY(m_warnings.isEmpty());
    // The status alone is never a save.
    QCOMPARE(savesReceived(sim), 0);
    QVERIFY(!screen.hasChanged());
}

void TestSimulation::readOnlyChangesNothing()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    QCOMPARE(sim.execute(QStringLiteral("simulation-readonly 1")), QStringLiteral("OK"));
    MainWindow window(appTestOptions());
    QVERIFY(openWindow(window, sim));
    SimulationScreen screen(*Controller::instance());
    QVERIFY(openScreen(screen));
    QVERIFY(screen.readOnly());
    SceneList *set = screen.simulationList();
    SceneList *add = screen.addList();
    QCOMPARE(shownNames(set), QStringList{"Ceiling light"});

    const QString noAccess = tr_("No access");
    tapAddPanel(screen);
    QVERIFY(screen.addPanelOpen());
    click(cellNamed(add, QStringLiteral("Desk lamp")));
    QTRY_COMPARE(m_warnings, QStringList{noAccess});
    tapAddPanel(screen);
    QVERIFY(!screen.addPanelOpen());
    click(cellNamed(set, QStringLiteral("Ceiling light")));
    QTRY_COMPARE(m_warnings, (QStringList{noAccess, noAccess}));
    QVERIFY(screen.statusButton->isEnabled());
    click(screen.statusButton);
    QCOMPARE(m_warnings, (QStringList{noAccess, noAccess, noAccess}));
    QCOMPARE(screen.statusButton->text(), tr_("Status stopped"));

    QVERIFY(listsSettled(screen));
    QCOMPARE(shownNames(set), QStringList{"Ceiling light"});
    QCOMPARE(shownNames(add), kOffered);
    QVERIFY(!screen.hasChanged());
    screen.okButton->click();
    QCOMPARE(m_done, 1);
    QCOMPARE(savesReceived(sim), 0);
    QCOMPARE(deviceIds(sim), (QList<int>{11, 21}));
    QCOMPARE(deviceStatus(sim), 0);
}

void TestSimulation::noAccess()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    QCOMPARE(sim.execute(QStringLiteral("simulation-access off")), QStringLiteral("OK"));
    MainWindow window(appTestOptions());
    QVERIFY(openWindow(window, sim));
    Controller &d = *Controller::instance();
    SimulationScreen screen(d);
    screen.hooks.onDone = [this](bool ok) { m_done = ok ? 1 : 0; };
    int simulations = 0, actions = 0;
    d.onDocument = [&](int toDo, const QString &) {
        simulations += toDo == 30;
        actions += toDo == 10;
    };
    screen.show();
    // Shown twice in a row: the answers to both shows arrive while the second is open, and the
    // user hears it once.
    screen.formShow();
    screen.formShow();
    QTRY_VERIFY(simulations == 2 && actions == 2);
    d.onDocument = nullptr;
    QCOMPARE(m_warnings, QStringList{tr_("No access")});
    // The screen stays empty.
    QVERIFY(listsSettled(screen));
    QVERIFY(!screen.loaded());
    QVERIFY(screen.simulationList()->cells().isEmpty());
    QVERIFY(screen.addList()->cells().isEmpty());
    QVERIFY(!screen.statusButton->isEnabled());
    tapAddPanel(screen);
    QVERIFY(!screen.addPanelOpen());
    screen.okButton->click();
    QCOMPARE(m_done, 1);
    QCOMPARE(savesReceived(sim), 0);
    QCOMPARE(m_warnings.size(), 1);
}

void TestSimulation::refusals_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("connectionLost");
    QTest::newRow("set, read-only after loading") << true << false;
    QTest::newRow("set, device gone") << true << true;
    QTest::newRow("status, read-only after loading") << false << false;
    QTest::newRow("status, device gone") << false << true;
}

void TestSimulation::refusals()
{
    QFETCH(bool, save);
    QFETCH(bool, connectionLost);
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    QVERIFY(openWindow(window, sim));
    SimulationScreen screen(*Controller::instance());
    QVERIFY(openScreen(screen));
    QVERIFY(!screen.readOnly());
    SceneList *set = screen.simulationList();

    if (save) {
        tapAddPanel(screen);
        click(cellNamed(screen.addList(), QStringLiteral("Desk lamp")));
        QTRY_VERIFY(listsSettled(screen) && shownNames(set).size() == 2);
    }
    if (connectionLost)
        sim.stop();
    else
        QCOMPARE(sim.execute(QStringLiteral("simulation-readonly 1")), QStringLiteral("OK"));

    if (save) {
        screen.okButton->click();
        QTRY_COMPARE(m_warnings, QStringList{tr_("Error setting simulation data")});
        // Still open, with the edit.
        QCOMPARE(m_done, -1);
        QVERIFY(screen.hasChanged());
        QCOMPARE(shownNames(set), (QStringList{"Ceiling light", "Desk lamp"}));
    } else {
        click(screen.statusButton);
        QTRY_COMPARE(m_warnings, QStringList{tr_("Error changing simulation status")});
        QCOMPARE(screen.statusButton->text(), tr_("Status stopped"));
        QCOMPARE(screen.status(), 0);
        QVERIFY(screen.statusButton->isEnabled());
    }
    if (connectionLost)
        return;
    QCOMPARE(deviceIds(sim), (QList<int>{11, 21}));
    QCOMPARE(deviceStatus(sim), 0);

    // Once the device allows it again, the same press goes through.
    QCOMPARE(sim.execute(QStringLiteral("simulation-readonly 0")), QStringLiteral("OK"));
    m_warnings.clear();
    if (save) {
        screen.okButton->click();
        QTRY_COMPARE(m_done, 1);
        QCOMPARE(deviceIds(sim), (QList<int>{11, 18, 21}));
    } else {
        click(screen.statusButton);
        QTRY_COMPARE(deviceStatus(sim), 1);
        QTRY_VERIFY(screen.statusButton->isEnabled());
        QCOMPARE(screen.statusButton->text(), tr_("Status playing"));
    }
    QVERIFY(m_warnings.isEmpty());
}

void TestSimulation::layout_data()
{
    ScreenGeometry::addSizeRows();
}

// The screen as the window shows it at the default, the designed and a full-screen size, with
// its add panel closed and open: nothing on top of anything, nothing cut. The grabs are kept
// for a look.
void TestSimulation::layout()
{
    QFETCH(int, design);
    QFETCH(QSize, windowSize);
    QFETCH(QString, lang);
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    auto screens = std::make_shared<AppScreens>();
    MainWindowOptions options = appTestOptions();
    options.screenFactory = AppScreens::factory(screens);
    MainWindow window(options);
    screens->attach(&window);
    // The screens go before the window and its controller, as at the program's end.
    const auto dropScreens = qScopeGuard([&screens] { screens.reset(); });
    answerQuestions();
    Controller &d = window.controller();
    QVERIFY(d.currentAccount());
    sim.fillAccount(*d.currentAccount());
    QVERIFY(showExposed(window, windowSize));
    QVERIFY(goOnline(d));
    // After the window, which takes the account's language and design.
    QVERIFY(loadLanguage(lang));
    setCurrentLanguage(lang);
    Design::setDesign(design, design ? 4 : 1, false, false);
    settle();
    window.openScreen(Screen::Simulation);
    // Opened once the PIN check (none here) answered.
    SimulationScreen *screen = nullptr;
    QTRY_VERIFY((screen = window.findChild<SimulationScreen *>()));
    QTRY_VERIFY(screen->isVisible() && screen->loaded() && listsSettled(*screen));

    const QString stem =
        ScreenGeometry::grabStem(QStringLiteral(HOVRA_GRAB_DIR), QStringLiteral("simulation"), design, windowSize, lang);
    const auto faultsIn = [&](const QString &state) { return ScreenGeometry::grabAndJudge(screen, stem, state); };
    QStringList faults = faultsIn(QStringLiteral("set"));
    screen->addPanelClicked();
    QVERIFY(screen->addPanelOpen());
    QTRY_VERIFY(listsSettled(*screen));
    faults += faultsIn(QStringLiteral("add"));
    screen->cancelClicked();
    Design::setDesign(0, 1, false, false);
    loadLanguage(QStringLiteral("en"));
    setCurrentLanguage(QStringLiteral("en"));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestSimulation)
#include "tst_simulation.moc"
