/*
 * Drives the main window against a throwaway data folder and checks what a user would see. Each
 * test installs a DataDir, optionally writes settings with saveSettings, and then builds a
 * MainWindow from quietOptions. Its layoutFactory is swapped for a counter, or its screenFactory
 * for a ScreenRecorder, so that layout rebuilds and opened screens can be counted. Design state is
 * global: init resets the scale before each test, and tests that change the colour scheme read it
 * back through Design. Popup answers are given by clicking the real keypad and buttons of
 * MessagePopups. Sound lookups are checked through replaceable SoundPlayer hooks that a scope
 * guard restores.
 */
#include "Dialogs.h"
#include "Controller.h"
#include "MainWindow.h"
#include "MessagePopups.h"
#include "PinHash.h"
#include "PopupWindows.h"
#include "SettingsFile.h"
#include "SilentWav.h"
#include "SoundPlayer.h"
#include "Connector.h"
#include "ValueStore.h"
#include "Design.h"
#include "Helpers.h"
#include "Translator.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// One data folder per test, with an optional settings file written before the window starts.
struct DataDir
{
    QTemporaryDir dir;
    // The override is installed as soon as the object exists, so every settings read or write
    // after this point goes into the temporary folder. QTemporaryDir removes that folder when the
    // DataDir goes out of scope.
    DataDir() { setDataDirOverride(dir.path()); }
    // The file name is appended to getDataDir() directly, with no separator added here.
    QString settingsFile() const { return getDataDir() + QStringLiteral("settings.xcf"); }
    // A failing QVERIFY returns only from this helper, so the calling test keeps running after a
    // failed write.
    void writeSettings(const AppSettings &s) const { QVERIFY(saveSettings(settingsFile(), s)); }
};

// Only a configured account gets host, port, user name and password. menuRules uses this
// difference to tell "unconfigured" from "configured". Design and scheme default to 1;
// accountSwitching gives one account scheme 5 so that a switch can be seen.
std::unique_ptr<Settings> account(const QString &name, bool configured, int design = 1, int scheme = 1)
{
    auto a = std::make_unique<Settings>();
    a->accountName = name;
    a->designType = design;
    a->designColorScheme = scheme;
    if (configured) {
        a->LocalHost = QStringLiteral("127.0.0.1");
        a->LocalPort = 1;
        a->Username = QStringLiteral("user");
        a->Password = QStringLiteral("secret");
    }
    return a;
}

// Records the screens the window opens and hands out a content widget for each.
struct ScreenRecorder
{
    // opened keeps every screen asked for, in order, and contents owns the widgets handed out so
    // they outlive the window's use of them.
    QList<Screen> opened;
    std::vector<std::unique_ptr<QWidget>> contents;
    // The lambda captures this, so the recorder must be declared before, and outlive, the window
    // that calls the factory. Each call records the screen and returns a new 200 by 200 widget
    // that is still owned by contents.
    std::function<QWidget *(Screen)> factory()
    {
        return [this](Screen s) {
            opened << s;
            contents.push_back(std::make_unique<QWidget>());
            contents.back()->resize(200, 200);
            return contents.back().get();
        };
    }
};

MainWindowOptions quietOptions()
{
    MainWindowOptions o = MainWindowOptions::fromEnvironment();
    // Every window in these tests is built with search turned off.
    o.search = false;
    return o;
}

// Checks eight fixed menu keys in this order and keeps the enabled ones in the same order. The
// expected lists in menuRules_data must therefore follow this order, or QCOMPARE fails even when
// the same items are enabled.
QStringList enabledItems(const MainWindow &w)
{
    QStringList out;
    for (const char *key : {"Enable remote KNX access", "Disable remote KNX access", "Reload profile", "Alerts log",
                            "Scenarios", "Scheduler", "Presence simulation", "SEM"})
        if (w.menuAction(QLatin1String(key))->isEnabled())
            out << QLatin1String(key);
    return out;
}
} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void startsWithoutSettingsFile();
    void menuFollowsSavedLanguage_data();
    void menuFollowsSavedLanguage();
    void menuRules_data();
    void menuRules();
    void pinGuardedItems_data();
    void pinGuardedItems();
    void gotoMenu_data();
    void gotoMenu();
    void accountSwitching();
    void settingsSavedAtShutdown();
    void closingEndsAWaitingQuestion();
    void restoredGeometryLandsOnAScreen_data();
    void restoredGeometryLandsOnAScreen();
    void grabWithPinPopup();
    void soundsComeOnlyFromTheSoundsFolder();
};

void TestMainWindow::init()
{
    // Runs before each test function and each data row, so a scale change in one test does not
    // carry over into the pixel sizes of the next.
    Design::setScaleFactor(1.0);
}

void TestMainWindow::startsWithoutSettingsFile()
{
    // No settings are written here, so the window must start from its built-in defaults with one
    // account.
    DataDir data;
    int built = 0;
    MainWindowOptions o = quietOptions();
    // Counts how often the window asks for a layout, which shows when it rebuilds one.
    o.layoutFactory = [&built](Controller &) {
        ++built;
        auto *w = new QWidget;
        w->setObjectName(QStringLiteral("layout"));
        return w;
    };
    // The window builds its first layout during construction, before it is shown or connected.
    MainWindow w(o);
    QCOMPARE(int(w.controller().prefs.accounts.size()), 1);
    QCOMPARE(w.controller().currentAccount()->accountName, translate(QStringLiteral("New account")));
    // The cached layout (none yet) is shown at start, before any connection.
    QCOMPARE(built, 1);
    QVERIFY(!w.controller().connected);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The menu bar starts hidden.
    QVERIFY(!w.menuBar()->isVisible());
    QCOMPARE(w.layoutWidget()->parentWidget(), w.mainPanel());
    // The layout is parented to the main panel and fills it exactly.
    QCOMPARE(w.layoutWidget()->geometry(), w.mainPanel()->rect());
    // A layout change replaces the shown layout.
    QPointer<QWidget> first = w.layoutWidget();
    // Asking the controller for a layout builds a second one. The QPointer then becomes null
    // because the previous widget was deleted, not just hidden.
    w.controller().loadLayout();
    QCOMPARE(built, 2);
    QVERIFY(!first);
    // The page header toggles the menu bar.
    w.headerClick();
    QVERIFY(w.menuBar()->isVisible());
    // A click on the layout itself hides the menu bar again.
    QTest::mouseClick(w.layoutWidget(), Qt::LeftButton);
    QVERIFY(!w.menuBar()->isVisible());
}

void TestMainWindow::menuFollowsSavedLanguage_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("quit");
    // Each row pairs a saved language code with the text the Quit item must show.
    QTest::newRow("en") << "en" << "Quit";
    QTest::newRow("de") << "de" << "Beenden";
}

// Menu actions are looked up by their English key even when their text is translated. The shortcut
// stays Ctrl+Q in every language.
void TestMainWindow::menuFollowsSavedLanguage()
{
    QFETCH(QString, lang);
    QFETCH(QString, quit);
    DataDir data;
    AppSettings s;
    s.Lang = lang;
    s.accounts.push_back(account(QStringLiteral("Home"), false));
    // The language is saved before the window exists, so the menu must be translated from
    // construction on, with no later reload.
    data.writeSettings(s);
    MainWindow w(quietOptions());
    QCOMPARE(w.menuAction(QStringLiteral("Quit"))->text(), quit);
    QCOMPARE(w.menuAction(QStringLiteral("Quit"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QCOMPARE(w.controller().Lang, lang);
}

void TestMainWindow::menuRules_data()
{
    QTest::addColumn<bool>("configured");
    QTest::addColumn<bool>("semSetUp");
    QTest::addColumn<int>("demo");
    QTest::addColumn<QStringList>("enabled");
    // Seven items are live for a configured account; SEM is added only when the account has
    // deviceHasSEMSetup set.
    const QStringList live{"Enable remote KNX access", "Disable remote KNX access", "Reload profile", "Alerts log",
                           "Scenarios", "Scheduler", "Presence simulation"};
    QTest::newRow("unconfigured") << false << false << 0 << QStringList{};
    QTest::newRow("configured") << true << false << 0 << live;
    QTest::newRow("configured with SEM") << true << true << 0 << (live + QStringList{"SEM"});
    // In a demo only Scenarios and Scheduler stay enabled, whether or not the underlying account
    // is configured or has SEM.
    QTest::newRow("demo, unconfigured account") << false << false << 2 << QStringList{"Scenarios", "Scheduler"};
    QTest::newRow("demo, configured account") << true << true << 3 << QStringList{"Scenarios", "Scheduler"};
}

void TestMainWindow::menuRules()
{
    QFETCH(bool, configured);
    QFETCH(bool, semSetUp);
    QFETCH(int, demo);
    QFETCH(QStringList, enabled);
    DataDir data;
    AppSettings s;
    s.accounts.push_back(account(QStringLiteral("Home"), configured));
    s.accounts[0]->deviceHasSEMSetup = semSetUp;
    data.writeSettings(s);
    MainWindow w(quietOptions());
    w.controller().setActive(false);
    if (demo)
        w.gotoAccount(-demo);
    w.updateMenu();
    QCOMPARE(enabledItems(w), enabled);
    QCOMPARE(w.controller().demo, demo);
    // Only the running demo's item reads "End demo n". With demo 3, items 1 and 2 read "Start demo
    // 1" and "Start demo 2", and item 3 reads "End demo 3".
    for (int n = 1; n <= 3; ++n)
        QCOMPARE(w.menuAction(QStringLiteral("Start demo %1").arg(n))->text(),
                 translate((n == demo ? QStringLiteral("End demo %1") : QStringLiteral("Start demo %1")).arg(n)));
}

void TestMainWindow::pinGuardedItems_data()
{
    // The row columns are: the item to trigger, the setup PIN (empty means none stored), the value
    // of all pinRequired flags, whether the keypad should appear, the digits to type, and whether
    // a screen should open.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("setupPin");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("opened");
    QTest::newRow("flag set, right PIN") << "Scenarios" << "2580" << true << true << "2580" << true;
    QTest::newRow("flag set, wrong PIN") << "Scenarios" << "2580" << true << true << "1111" << false;
    QTest::newRow("flag not set") << "Scenarios" << "2580" << false << false << "" << true;
    // With no setup PIN stored, the item opens without asking even though its flag is set.
    QTest::newRow("no setup PIN") << "Scheduler" << "" << true << false << "" << true;
    // Open settings asks for the PIN even with every flag cleared; About never asks.
    QTest::newRow("settings always ask") << "Open settings" << "2580" << false << true << "2580" << true;
    QTest::newRow("settings, wrong PIN") << "Open settings" << "2580" << false << true << "0000" << false;
    QTest::newRow("style") << "DesignStyle" << "2580" << true << true << "2581" << false;
    QTest::newRow("energy manager") << "SEM" << "2580" << true << true << "2580" << true;
    QTest::newRow("alert log") << "Alerts log" << "2580" << true << true << "2580" << true;
    QTest::newRow("firmware") << "Update device firmware" << "2580" << true << true << "9" << false;
    QTest::newRow("about needs none") << "About" << "2580" << true << false << "" << true;
}

void TestMainWindow::pinGuardedItems()
{
    QFETCH(QString, item);
    QFETCH(QString, setupPin);
    QFETCH(bool, flag);
    QFETCH(bool, asked);
    QFETCH(QString, typed);
    QFETCH(bool, opened);
    DataDir data;
    AppSettings s;
    s.accounts.push_back(account(QStringLiteral("Home"), true));
    s.accounts[0]->deviceHasSEMSetup = true;
    // The PIN is stored in its hashed form, and an empty column stays a null QString.
    s.SetupPIN = setupPin.isEmpty() ? QString() : hashPIN(setupPin);
    // All six flags are set together, so a single row column controls each guarded item.
    s.pinRequiredForScene = s.pinRequiredForScheduler = s.pinRequiredForStyle = s.pinRequiredForSem = s.pinRequiredForAlert = s.pinRequiredForFirmwareUpdate = flag;
    data.writeSettings(s);
    ScreenRecorder screens;
    MainWindowOptions o = quietOptions();
    o.screenFactory = screens.factory();
    MainWindow w(o);
    w.controller().setActive(false);
    w.controller().prefs.introDone = 1;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QAction *a = w.menuAction(item);
    QVERIFY(a->isEnabled());
    a->trigger();
    // The PIN question returns at once with its keypad open; the screen opens on its answer.
    MessagePopups &p = w.popups();
    // A question counts as asked only if a popup id is current and the keypad is visible.
    const bool wasAsked = p.currentPopup() != 0 && p.keypad()->isVisible();
    QCOMPARE(wasAsked, asked);
    if (wasAsked) {
        // Nothing may open before the PIN is answered.
        QVERIFY(screens.opened.isEmpty());
        // Each typed character is pressed as the keypad key with that digit value, and button2
        // then confirms.
        for (QChar c : typed)
            QTest::mouseClick(p.key(c.digitValue()), Qt::LeftButton);
        QTest::mouseClick(p.button2(), Qt::LeftButton);
        // Lets the answer be delivered, so the screen it opens is recorded before the checks.
        QCoreApplication::processEvents();
    }
    QCOMPARE(!screens.opened.isEmpty(), opened);
    // A screen that opens must also be shown as a popup window; a refused PIN leaves neither.
    QCOMPARE(w.popupWindows().shownWindow() != nullptr, opened);
}

void TestMainWindow::gotoMenu_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("screen");
    // Numbers 0 and 9 both open the general settings screen, and 5 opens nothing (-1).
    QTest::newRow("0") << 0 << int(Screen::GeneralSettings);
    QTest::newRow("9") << 9 << int(Screen::GeneralSettings);
    QTest::newRow("2") << 2 << int(Screen::Scenes);
    QTest::newRow("3") << 3 << int(Screen::Scheduler);
    QTest::newRow("4") << 4 << int(Screen::AlertLog);
    QTest::newRow("5 is nothing") << 5 << -1;
    QTest::newRow("6") << 6 << int(Screen::Simulation);
    QTest::newRow("21") << 21 << int(Screen::CleanScreen);
    QTest::newRow("22") << 22 << int(Screen::SEM);
}

void TestMainWindow::gotoMenu()
{
    QFETCH(int, number);
    QFETCH(int, screen);
    DataDir data;
    ScreenRecorder screens;
    MainWindowOptions o = quietOptions();
    o.screenFactory = screens.factory();
    MainWindow w(o);
    w.controller().onGotoMenu(number);
    // At most one screen may open per number; a negative expected value means the list must stay
    // empty.
    QCOMPARE(screens.opened, screen < 0 ? QList<Screen>{} : QList<Screen>{Screen(screen)});
}

void TestMainWindow::accountSwitching()
{
    DataDir data;
    AppSettings s;
    // The two accounts differ only in colour scheme (1 and 5), which makes the design switch
    // observable.
    s.accounts.push_back(account(QStringLiteral("Home"), false, 1, 1));
    s.accounts.push_back(account(QStringLiteral("Office"), false, 1, 5));
    data.writeSettings(s);
    int built = 0;
    MainWindowOptions o = quietOptions();
    o.layoutFactory = [&built](Controller &) {
        ++built;
        return new QWidget;
    };
    MainWindow w(o);
    Controller &d = w.controller();
    // The design of account 0 is applied at start.
    QCOMPARE(Design::getColorScheme(), 1);
    QCOMPARE(built, 1);

    w.gotoAccount(1);
    QCOMPARE(d.prefs.accountNumber, 1);
    // The connection is made for the account switched to.
    QCOMPARE(d.connector()->settings, d.prefs.accounts[1].get());
    QCOMPARE(Design::getColorScheme(), 5);
    // After the switch, the panel background is repainted from the new design's page colour.
    QCOMPARE(w.mainPanel()->palette().color(QPalette::Window), QColor::fromRgba(Design::pageBackgroundColor()));
    QCOMPARE(built, 2);
    // The switch leaves no popup open.
    QCOMPARE(w.popups().currentPopup(), 0);

    // The current account again: nothing.
    w.gotoAccount(1);
    QCOMPARE(built, 2);

    // A demonstration changes the design and the menu at once; its layout follows once the
    // current event is handled.
    w.gotoAccount(-1);
    QCOMPARE(d.demo, 1);
    // Demo 1 has its own scheme, 4, which differs from both accounts' schemes.
    QCOMPARE(Design::getColorScheme(), 4);
    QCOMPARE(built, 2);
    // As in menuRules, Alerts log is disabled during a demo.
    QVERIFY(!w.menuAction(QStringLiteral("Alerts log"))->isEnabled());

    // Its menu item ends it: back to the current account, connected again.
    w.menuAction(QStringLiteral("Start demo 1"))->trigger();
    QCOMPARE(d.demo, 0);
    QCOMPARE(d.prefs.accountNumber, 1);
    QCOMPARE(Design::getColorScheme(), 5);
    // By now the layout has been built one more time than before the demo.
    QCOMPARE(built, 3);
    QCOMPARE(w.menuAction(QStringLiteral("Start demo 1"))->text(), translate(QStringLiteral("Start demo 1")));

    // A number without an account changes nothing.
    w.gotoAccount(7);
    QCOMPARE(d.prefs.accountNumber, 1);
}

void TestMainWindow::settingsSavedAtShutdown()
{
    DataDir data;
    {
        MainWindow w(quietOptions());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.resize(420, 700);
        // Values are changed directly in prefs, not through the UI, yet must still be written at
        // close.
        w.controller().prefs.pinRequiredForSem = true;
        w.controller().prefs.accounts[0]->accountName = QStringLiteral("Garden");
        ValueStore::instance().set(QStringLiteral("0.shutdown"), QStringLiteral("kept"));
        // close() must return true, meaning the window accepted the close and saved.
        QVERIFY(w.close());
    }
    AppSettings back;
    const SettingsReadResult r = loadSettings(data.settingsFile(), back);
    QVERIFY(r.fileFound);
    QVERIFY(back.pinRequiredForSem);
    QCOMPARE(back.accounts.at(0)->accountName, QStringLiteral("Garden"));
    QCOMPARE(back.windowWidth, 420);
    QCOMPARE(back.windowHeight, 700);
    // Entries set in ValueStore are expected in status.xlf in the data folder.
    QFile store(getDataDir() + QStringLiteral("status.xlf"));
    QVERIFY(store.open(QIODevice::ReadOnly));
    QVERIFY(store.readAll().contains("kept"));
}

void TestMainWindow::closingEndsAWaitingQuestion()
{
    DataDir data;
    MainWindow w(quietOptions());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Installed as the dialog hook: the window asks through its popups.
    QList<bool> answers;
    // The question returns at once, and its text is shown in the popup's second label.
    askConfirm(&w, QStringLiteral("Delete the scene?"), [&answers](bool yes) { answers << yes; });
    QCOMPARE(w.popups().label2()->text(), QStringLiteral("Delete the scene?"));
    w.close();
    // QTRY_COMPARE keeps processing events until the answer arrives: closing must answer the
    // waiting question with no and leave no popup open.
    QTRY_COMPARE(answers, QList<bool>{false});
    // The settings file must exist after close, even though none was written before.
    QVERIFY(QFile::exists(data.settingsFile()));
    QCOMPARE(w.popups().currentPopup(), 0);
}

void TestMainWindow::restoredGeometryLandsOnAScreen_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<bool>("kept");
    QTest::newRow("on the screen") << 20 << 30 << true;
    // Coordinates this large fall outside any screen, so the saved position must be dropped.
    QTest::newRow("far right") << 40000 << 30 << false;
    QTest::newRow("far above") << 20 << 40000 << false;
}

void TestMainWindow::restoredGeometryLandsOnAScreen()
{
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(bool, kept);
    DataDir data;
    AppSettings s;
    s.accounts.push_back(account(QStringLiteral("Home"), false));
    s.windowLeft = left;
    s.windowTop = top;
    s.windowWidth = 300;
    s.windowHeight = 400;
    data.writeSettings(s);
    MainWindow w(quietOptions());
    // The saved size is always restored, but the position only in the rows that keep it. In every
    // row the window must at least overlap the primary screen's available area.
    QCOMPARE(w.size(), QSize(300, 400));
    if (kept)
        QCOMPARE(w.pos(), QPoint(left, top));
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().intersects(QRect(w.pos(), w.size())));
}

void TestMainWindow::grabWithPinPopup()
{
    DataDir data;
    AppSettings s;
    // Scheme 2 gives a fixed page background to compare pixels against.
    s.accounts.push_back(account(QStringLiteral("Home"), false, 1, 2));
    data.writeSettings(s);
    MainWindow w(quietOptions());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QImage before = w.grab().toImage();
    // The empty content panel shows the page background.
    QCOMPARE(before.pixelColor(10, 10), QColor::fromRgba(Design::pageBackgroundColor()));
    // The trailing "*" argument opens the PIN keypad with the popup, as in tst_messagepopups.
    w.popups().showPopupEx(QString(), QStringLiteral("Authentication required"), QStringLiteral("PIN"),
                           QStringLiteral("Cancel"), QStringLiteral("OK"), nullptr, nullptr, true, QStringLiteral("*"));
    QTest::mouseClick(w.popups().key(4), Qt::LeftButton);
    QTest::mouseClick(w.popups().key(2), Qt::LeftButton);
    const QImage shot = w.grab().toImage();
    // The copy in the data folder must save; the copy in HOVRA_GRAB_DIR is saved for viewing and
    // its result is not checked.
    QVERIFY(shot.save(getDataDir() + QStringLiteral("mainform-pin.png")));
    QDir().mkpath(QStringLiteral(HOVRA_GRAB_DIR));
    shot.save(QStringLiteral(HOVRA_GRAB_DIR "/mainform-pin.png"));
    // Outside the popup the pages are dimmed; the popup itself has the cell colour.
    const QColor dimmed = shot.pixelColor(10, 10);
    QVERIFY(dimmed.lightness() < before.pixelColor(10, 10).lightness());
    // The panel rectangle is mapped into window coordinates so that it can index the grabbed
    // image. The point 20,60 lies inside it.
    const QRect panel(w.popups().panel()->mapTo(&w, QPoint()), w.popups().panel()->size());
    QCOMPARE(shot.pixelColor(panel.left() + 20, panel.top() + 60), QColor::fromRgba(Design::cellColor()));

    // A long message in a dark scheme: the text stays inside the popup, above its button.
    w.popups().closePopup(w.popups().currentPopup());
    // Switches straight to scheme 5 without changing accounts.
    Design::setDesign(1, 5, false, false);
    // The message is 35 characters repeated five times, 175 in all.
    w.popups().popupOK(QStringLiteral("Warning"), QString(QStringLiteral("The device did not answer in time. ")).repeated(5));
    QLabel *message = w.popups().label2();
    // Measures the height the text needs when wrapped at the label's width, using a very tall box
    // so nothing is clipped.
    const QRect needed = message->fontMetrics().boundingRect(QRect(0, 0, message->width(), 100000),
                                                            Qt::TextWordWrap | Qt::AlignCenter, message->text());
    // tst_messagepopups expects 120 pixels up to 70 characters, 137 from 71 and 154 from 141.
    // Following that pattern, 175 characters need 120 plus two steps of 17.
    QVERIFY(w.popups().panel()->height() >= 120 + 2 * 17);
    QVERIFY(message->height() >= needed.height());
    // The wrapped text must end above button1, not run into it.
    QVERIFY(message->geometry().bottom() < w.popups().button1()->geometry().top());
    w.grab().toImage().save(QStringLiteral(HOVRA_GRAB_DIR "/mainform-long-dark.png"));
}

// An alert's sound is read only from the sounds folder: a name that climbs out of it is
// refused, even where a file of that name exists.
void TestMainWindow::soundsComeOnlyFromTheSoundsFolder()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Sounds")));
    const QString sounds = dir.filePath(QStringLiteral("Sounds"));
    // ding.wav sits inside Sounds, while outside.wav sits beside the Sounds folder.
    QVERIFY(writeSilentWav(sounds + QStringLiteral("/ding.wav")));
    QVERIFY(writeSilentWav(dir.filePath(QStringLiteral("outside.wav"))));
    QStringList opened;
    SoundPlayer::setSoundsFolder(sounds);
    // Records each path the player would open instead of playing it.
    SoundPlayer::setPlayerForTests([&opened](const QString &path) { opened << path; });
    // The guard puts the global sound state back even when a check returns early. This includes
    // the shellHooks entry that install is undone by.
    const auto restore = qScopeGuard([] {
        SoundPlayer::setPlayerForTests({});
        SoundPlayer::setSoundsFolder({});
        shellHooks().playSound = nullptr;
    });
    SoundPlayer::install();
    playSound(QStringLiteral("ding"));
    playSound(QStringLiteral("missing"));
    playSound(QStringLiteral("../outside"));
    playSound(QStringLiteral("../../etc/passwd"));
    // Only the file inside the folder is opened, with ".wav" added to its name. "missing" has no
    // file, and the two relative names are refused even though outside.wav exists.
    QCOMPARE(opened, QStringList{sounds + QStringLiteral("/ding.wav")});
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
