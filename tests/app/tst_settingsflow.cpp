// Reaching a real device as a person does, against the stand-in device: an account added in
// the settings screen, applied (both checks answer, the device confirmed by its validation
// code), the profile list fetched, a profile loaded and the device's layout shown; and the same
// account provisioned from a JSON file, by the import and by the client's command line.
#include "AccountImport.h"
#include "AppScreens.h"
#include "DeviceSimThread.h"
#include "Controller.h"
#include "LayoutFactory.h"
#include "MainWindow.h"
#include "MessagePopups.h"
#include "PopupWindows.h"
#include "SettingsFile.h"
#include "SettingsScreen.h"
#include "SimCerts.h"
#include "CloudApi.h"
#include "Helpers.h"
#include "EmptyStartCell.h"
#include "BaseCell.h"
#include "Painted.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {
MainWindowOptions options(const std::shared_ptr<AppScreens> &screens)
{
    MainWindowOptions o;
    o.search = false;
    o.layoutFactory = makeLayoutWidget;
    o.screenFactory = AppScreens::factory(screens);
    return o;
}

// A main window with the app's screens, shown at a size.
struct WindowWithScreens
{
    std::shared_ptr<AppScreens> screens = std::make_shared<AppScreens>();
    MainWindow window{options(screens)};
    explicit WindowWithScreens(QSize size)
    {
        screens->attach(&window);
        window.resize(size);
        window.show();
    }
};

QByteArray accountJson(devicesim::DeviceSimThread &sim, const QString &password)
{
    return QStringLiteral(R"({"accounts": [{"name": "Hall", "localHost": "127.0.0.1", "localPort": %1,
        "username": "demo", "password": "%2", "sharedKey": "house-key", "profile": 1,
        "certificateFingerprint": "%3"}], "preferences": {"language": "en"}})")
        .arg(sim.devicePort())
        .arg(password, sim.fingerprint())
        .toUtf8();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QString grab(QWidget &w, const QString &name)
{
    QDir().mkpath(QStringLiteral(HOVRA_GRAB_DIR));
    const QString path = QStringLiteral(HOVRA_GRAB_DIR "/") + name;
    w.grab().save(path);
    return path;
}
} // namespace

class TestSettingsFlow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void accountAddedInTheScreen();
    void accountImported();
    void importFromTheCommandLine();
    void closingTheScreen();
    void relayedCheck();
    void startPageSetupOpensTheScreen();
    void scaleChangeRebuildsThePages();
    void profileLoadedFromTheScreenTakesValues();
    void importedAccountShowsItsPagesAtStart();
};

void TestSettingsFlow::accountAddedInTheScreen()
{
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    devicesim::DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));

    WindowWithScreens shown(QSize(1024, 780));
    MainWindow &window = shown.window;
    const auto &screens = shown.screens;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Controller &controller = window.controller();

    window.menuAction(QStringLiteral("Open settings"))->trigger();
    SettingsScreen *form = screens->settingsScreen();
    QVERIFY(form);
    QCOMPARE(window.popupWindows().shownWindow(), form);
    QVERIFY(controller.inConfigMenu);

    form->plusButton->click();
    QCOMPARE(form->prevIndex, 1);
    const auto type = [](QLineEdit *e, const QString &text) {
        e->selectAll();
        QTest::keyClicks(e, text);
    };
    const QString host = QStringLiteral("127.0.0.1:%1").arg(sim.devicePort());
    type(form->accountNameEdit, QStringLiteral("Hall"));
    type(form->usernameEdit, QStringLiteral("demo"));
    type(form->passwordEdit, QStringLiteral("demo1234"));
    type(form->ipEdit, host);
    type(form->ipExternEdit, host);
    type(form->sharedKeyEdit, QStringLiteral("house-key"));

    // The device is new to this client: the user types the code its web interface shows.
    const int code = deviceValidationCode(QByteArray::fromHex(sim.fingerprint().remove(QLatin1Char(':')).toLatin1()));
    QVERIFY(code >= 0);
    int codesTyped = 0;
    QTimer answer;
    answer.setInterval(50);
    connect(&answer, &QTimer::timeout, &window, [&] {
        MessagePopups &p = window.popups();
        if (!p.isShowing() || !p.pinEdit()->isVisible() || !p.pinEdit()->text().isEmpty())
            return;
        ++codesTyped;
        QTest::keyClicks(p.pinEdit(), QString::number(code));
        QTest::keyClick(p.pinEdit(), Qt::Key_Return);
    });
    answer.start();

    form->applyButton->click();
    QVERIFY(form->popupPanel->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(form->result1 != SettingsScreen::kPending && form->result2 != SettingsScreen::kPending,
                             20000);
    QCOMPARE(codesTyped, 1);
    QCOMPARE(form->result1, SettingsScreen::kSuccess);
    QCOMPARE(form->result2, SettingsScreen::kSuccess);
    QCOMPARE(form->credentialsResult->text(), QStringLiteral("OK"));
    QCOMPARE(form->localResult->text(), QStringLiteral("OK"));
    QCOMPARE(form->remoteResult->text(), QStringLiteral("OK"));
    grab(window, QStringLiteral("settingsflow-checked.png"));
    Settings *hall = controller.prefs.accounts[1].get();
    QCOMPARE(hall->LocalPort, int(sim.devicePort()));
    QCOMPARE(hall->appCertificate, sim.fingerprint().remove(QLatin1Char(':')).toLower());

    // A wrong password is reported as such, and a host nobody listens on as unreachable.
    form->button2->click();
    QTRY_VERIFY_WITH_TIMEOUT(form->profilesList->count() == 3 && !window.popups().isShowing(), 15000);
    type(form->passwordEdit, QStringLiteral("wrong-password"));
    type(form->ipExternEdit, QStringLiteral("127.0.0.1:1"));
    form->applyButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(form->result1 != SettingsScreen::kPending && form->result2 != SettingsScreen::kPending,
                             20000);
    QCOMPARE(form->credentialsResult->text(), QStringLiteral("Failed"));
    QCOMPARE(form->localResult->text(), QStringLiteral("OK"));
    QCOMPARE(form->remoteResult->text(), QStringLiteral("Failed"));
    form->button2->click();
    type(form->passwordEdit, QStringLiteral("demo1234"));
    type(form->ipExternEdit, host);
    form->applyButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(form->result1 == SettingsScreen::kSuccess && form->result2 == SettingsScreen::kSuccess,
                             20000);
    form->button2->click();

    // The profile list comes from the device; the one loaded brings its layout.
    QTRY_VERIFY_WITH_TIMEOUT(form->profilesList->count() == 3 && !window.popups().isShowing(), 15000);
    QCOMPARE(form->profilesList->item(0)->text(), QStringLiteral("House"));
    QCOMPARE(form->profilesList->item(1)->text(), QStringLiteral("Wall panel \u2630 kitchen"));
    QCOMPARE(form->profilesList->item(2)->text(), QStringLiteral("Floor plan"));
    // Nothing of the device is shown yet.
    QVERIFY(!controller.basePage || controller.basePage->children.empty());
    form->profilesList->setCurrentRow(0);
    form->loadProfileButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(controller.layout && controller.basePage && !controller.basePage->children.empty(), 15000);
    QVERIFY(QFile::exists(getDataDir() + QStringLiteral("layouts.1.xcf")));
    QCOMPARE(controller.prefs.accountNumber, 1);
    QCOMPARE(hall->Profile, 1);
    QTRY_COMPARE_WITH_TIMEOUT(window.popupWindows().shownWindow(), static_cast<QWidget *>(nullptr), 5000);
    QVERIFY(!controller.inConfigMenu);
    QTRY_COMPARE_WITH_TIMEOUT(controller.currentStatus, 4, 15000);
    QTRY_VERIFY(pagesSettled(&window));
    grab(window, QStringLiteral("settingsflow-layout.png"));

    // What was set up survives a restart.
    answer.stop();
    window.shutdown();
    AppSettings back;
    QVERIFY(loadSettings(getDataDir() + QStringLiteral("settings.xcf"), back).complete);
    QCOMPARE(int(back.accounts.size()), 2);
    QCOMPARE(back.accounts[1]->accountName, QStringLiteral("Hall"));
    QCOMPARE(back.accounts[1]->appCertificate, hall->appCertificate);
    QCOMPARE(back.accountNumber, 1);
}

void TestSettingsFlow::accountImported()
{
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    devicesim::DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    writeFile(dir.filePath(QStringLiteral("accounts.json")), accountJson(sim, QStringLiteral("demo1234")));
    const AccountImportResult r =
        importAccountsFile(dir.filePath(QStringLiteral("accounts.json")), getDataDir() + QStringLiteral("settings.xcf"));
    QVERIFY2(r.ok, qPrintable(r.error));

    WindowWithScreens shown(QSize(1024, 700));
    MainWindow &window = shown.window;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Controller &controller = window.controller();
    QCOMPARE(int(controller.prefs.accounts.size()), 1);
    QCOMPARE(controller.currentAccount()->accountName, QStringLiteral("Hall"));
    // Started at once, without a click.
    QTRY_COMPARE_WITH_TIMEOUT(controller.currentStatus, 4, 15000);
    window.loadProfile();
    QTRY_VERIFY_WITH_TIMEOUT(controller.layout && controller.basePage && !controller.basePage->children.empty(), 15000);
    QTRY_VERIFY(pagesSettled(&window));
    grab(window, QStringLiteral("settingsflow-imported.png"));
    window.shutdown();
}

void TestSettingsFlow::importFromTheCommandLine()
{
    QTemporaryDir dir;
    devicesim::DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    const QString settings = dir.filePath(QStringLiteral("settings.xcf"));
    const QStringList args = {QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--import-accounts"),
                              dir.filePath(QStringLiteral("accounts.json"))};

    // A refused file: a clear message, exit code 2, nothing written, no window.
    writeFile(dir.filePath(QStringLiteral("accounts.json")), accountJson(sim, QStringLiteral("short")));
    QProcess bad;
    bad.start(QStringLiteral(HOVRA_CLIENT), args);
    QVERIFY(bad.waitForFinished(30000));
    QCOMPARE(bad.exitCode(), 2);
    const QString message = QString::fromUtf8(bad.readAllStandardError());
    QVERIFY2(message.contains(QStringLiteral("accounts[0] \"Hall\": password is too short")), qPrintable(message));
    QVERIFY(!QFile::exists(settings));

    // A good one is imported before the client starts as usual.
    writeFile(dir.filePath(QStringLiteral("accounts.json")), accountJson(sim, QStringLiteral("demo1234")));
    QProcess good;
    good.start(QStringLiteral(HOVRA_CLIENT), args);
    QVERIFY(good.waitForStarted(30000));
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += good.readAllStandardOutput()).contains("accounts imported: 1 added"), 30000);
    AppSettings s;
    QVERIFY(loadSettings(settings, s).complete);
    QCOMPARE(s.accounts[0]->accountName, QStringLiteral("Hall"));
    QCOMPARE(s.accounts[0]->LocalPort, int(sim.devicePort()));
    // The client connects with it: the device sees its requests.
    QTRY_VERIFY_WITH_TIMEOUT(sim.logLines().join(QLatin1Char('\n')).contains(QStringLiteral("user=demo")), 30000);
    good.terminate();
    if (!good.waitForFinished(10000)) {
        good.kill();
        good.waitForFinished(10000);
    }
}

// What the window does when the screen closes: another account chosen with "OK" is shown;
// "Cancel" goes back to the account of the opening, wherever moves put it.
void TestSettingsFlow::closingTheScreen()
{
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    {
        AppSettings s;
        for (const char *name : {"Home", "Office"}) {
            auto a = std::make_unique<Settings>();
            a->accountName = QString::fromLatin1(name);
            s.accounts.push_back(std::move(a));
        }
        QVERIFY(saveSettings(getDataDir() + QStringLiteral("settings.xcf"), s));
    }
    WindowWithScreens shown(QSize(1024, 780));
    MainWindow &window = shown.window;
    const auto &screens = shown.screens;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Controller &controller = window.controller();
    // The office account has a cached layout; home has none.
    controller.prefs.accountNumber = 1;
    QFile config(QString::fromUtf8(HOVRA_DEVICESIM_FIXTURES) + QStringLiteral("/config/1.xml"));
    QVERIFY(config.open(QIODevice::ReadOnly));
    QVERIFY(controller.parseProfileXML(QString::fromUtf8(config.readAll())));
    controller.prefs.accountNumber = 0;
    controller.loadLayout();
    QVERIFY(!controller.basePage || controller.basePage->children.empty());
    Settings *home = controller.prefs.accounts[0].get();

    window.menuAction(QStringLiteral("Open settings"))->trigger();
    SettingsScreen *form = screens->settingsScreen();
    QCOMPARE(form->prevIndex, 0);
    form->downButton->click();
    QCOMPARE(controller.prefs.accounts[1].get(), home);
    form->cancelButton->click();
    QCOMPARE(controller.currentAccount(), home);
    QCOMPARE(controller.prefs.accountNumber, 1);
    // Home's position now holds the office's cached layout... which moved with the office.
    QVERIFY(!controller.basePage || controller.basePage->children.empty());
    QTRY_COMPARE_WITH_TIMEOUT(window.popupWindows().shownWindow(), static_cast<QWidget *>(nullptr), 5000);
    QVERIFY(!controller.inConfigMenu);

    window.menuAction(QStringLiteral("Open settings"))->trigger();
    QCOMPARE(form->prevIndex, 1);
    form->settingsLV->setCurrentRow(0);
    QCOMPARE(form->accountNameEdit->text(), QStringLiteral("Office"));
    form->OK->click();
    QCOMPARE(controller.prefs.accountNumber, 0);
    QVERIFY(controller.basePage && !controller.basePage->children.empty());
    AppSettings back;
    QVERIFY(loadSettings(getDataDir() + QStringLiteral("settings.xcf"), back).complete);
    QCOMPARE(back.accountNumber, 0);
    QCOMPARE(back.accounts[0]->accountName, QStringLiteral("Office"));
    window.shutdown();
}

// The remote check through the relay: the device is reached by its name at the relay service.
void TestSettingsFlow::relayedCheck()
{
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    devicesim::DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    setCloudBaseUrl(sim.cloudUrl());
    setCloudCaFile(devicesim::testCloudCaFile());
    sim.execute(QStringLiteral("notice off")); // this flow is about the relay, not the maker's news

    WindowWithScreens shown(QSize(1024, 780));
    MainWindow &window = shown.window;
    const auto &screens = shown.screens;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTimer answer; // the validation code, should the device be new to the client
    answer.setInterval(50);
    const int code = deviceValidationCode(QByteArray::fromHex(sim.fingerprint().remove(QLatin1Char(':')).toLatin1()));
    connect(&answer, &QTimer::timeout, &window, [&] {
        MessagePopups &p = window.popups();
        if (p.isShowing() && p.pinEdit()->isVisible() && p.pinEdit()->text().isEmpty()) {
            QTest::keyClicks(p.pinEdit(), QString::number(code));
            QTest::keyClick(p.pinEdit(), Qt::Key_Return);
        }
    });
    answer.start();

    window.menuAction(QStringLiteral("Open settings"))->trigger();
    SettingsScreen *form = screens->settingsScreen();
    const auto type = [](QLineEdit *e, const QString &text) {
        e->selectAll();
        QTest::keyClicks(e, text);
    };
    type(form->usernameEdit, QStringLiteral("demo"));
    type(form->passwordEdit, QStringLiteral("demo1234"));
    type(form->sharedKeyEdit, QStringLiteral("house-key"));
    type(form->ipExternEdit, QStringLiteral("HV-0001234"));
    form->m_relayCheck->setChecked(true);
    form->applyButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(form->result1 != SettingsScreen::kPending && form->result2 != SettingsScreen::kPending,
                             20000);
    QCOMPARE(form->localResult->text(), QString::fromUtf8("\u2013")); // no local host given
    QCOMPARE(form->remoteResult->text(), QStringLiteral("OK"));
    QCOMPARE(form->credentialsResult->text(), QStringLiteral("OK"));
    QVERIFY(window.controller().currentAccount()->useTunnel);
    QVERIFY(sim.logLines().join(QLatin1Char('\n')).contains(QStringLiteral("relay")));
    answer.stop();
    window.shutdown();
    setCloudBaseUrl({});
    setCloudCaFile({});
}

// A newcomer's first step to a real device: the start page's setup button opens the settings.
void TestSettingsFlow::startPageSetupOpensTheScreen()
{
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    WindowWithScreens shown(QSize(1024, 780));
    MainWindow &window = shown.window;
    const auto &screens = shown.screens;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    EmptyStartCell *start = window.findChild<EmptyStartCell *>();
    QVERIFY(start && start->configButton);
    QTRY_VERIFY(!scrolledRecently()); // past the page's delayed start
    QTest::mouseClick(start->configButton, Qt::LeftButton, {}, start->configButton->rect().center());
    QTRY_VERIFY(screens->settingsScreen());
    QCOMPARE(window.popupWindows().shownWindow(), screens->settingsScreen());
}

namespace {
// The text the visible cell of that name shows on its right; empty when there is none.
QString cellValue(QWidget &window, const QString &name)
{
    for (BaseCell *c : window.findChildren<BaseCell *>())
        if (c->leftLabel.text == name && c->isVisible())
            return c->rightLabel.text;
    return {};
}
} // namespace

// A new user's way, many times in a row: the profile loaded from the settings screen shows its
// pages, and a value the device pushes right after is painted in its cell.
void TestSettingsFlow::profileLoadedFromTheScreenTakesValues()
{
    devicesim::DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    // Each round a newly set-up client: the account imported, nothing cached yet; the device
    // answers at once, slowly to the configuration, or slowly to everything.
    const QStringList faults{QStringLiteral("faults clear"), QStringLiteral("fault /iphone/proxygeturl delay=700"),
                             QStringLiteral("fault * delay=300")};
    for (int round = 1; round <= 6; ++round) {
        sim.execute(QStringLiteral("faults clear"));
        sim.execute(faults[round % faults.size()]);
        QTemporaryDir dir;
        setDataDirOverride(dir.path());
        writeFile(dir.filePath(QStringLiteral("accounts.json")), accountJson(sim, QStringLiteral("demo1234")));
        QVERIFY(importAccountsFile(dir.filePath(QStringLiteral("accounts.json")), getDataDir() + QStringLiteral("settings.xcf")).ok);
        WindowWithScreens shown(QSize(1024, 700));
        MainWindow &window = shown.window;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Controller &controller = window.controller();
        QTRY_COMPARE_WITH_TIMEOUT(controller.currentStatus, 4, 15000);
        // The imported account's profile comes by itself at the first connection.
        QTRY_VERIFY_WITH_TIMEOUT(controller.basePage && !controller.basePage->children.empty() &&
                                     !window.popups().isShowing(),
                                 15000);

        window.menuAction(QStringLiteral("Open settings"))->trigger();
        SettingsScreen *form = shown.screens->settingsScreen();
        QVERIFY(form);
        QTRY_COMPARE(window.popupWindows().shownWindow(), static_cast<QWidget *>(form));
        form->button1->click(); // "Refresh profile list"
        QTRY_VERIFY_WITH_TIMEOUT(form->profilesList->count() == 3 && !window.popups().isShowing(), 15000);
        form->profilesList->setCurrentRow(0);
        // The value the device holds when the pages come: their first answer brings it.
        const QString initial = QStringLiteral("1%1.25").arg(round);
        sim.execute(QStringLiteral("set 1/3/2 9.001 ") + initial);
        // The new layout may take the old one's address: its replacement is told by the old
        // object's end.
        QPointer<QObject> before(dynamic_cast<QObject *>(controller.layout));
        QVERIFY(before);
        form->loadProfileButton->click();
        // The configuration answer replaces the layout shown so far.
        QTRY_VERIFY_WITH_TIMEOUT(controller.layout && !before && controller.basePage &&
                                     !controller.basePage->children.empty(),
                                 15000);
        QTRY_COMPARE_WITH_TIMEOUT(window.popupWindows().shownWindow(), static_cast<QWidget *>(nullptr), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(controller.currentStatus, 4, 15000);
        // Sooner than the layout's refresh (every 3 s) could bring it.
        QTRY_VERIFY2_WITH_TIMEOUT(cellValue(window, QStringLiteral("Temperature")).startsWith(initial),
                                  qPrintable(QStringLiteral("round %1: %2").arg(round).arg(cellValue(window, QStringLiteral("Temperature")))),
                                  2000);

        const QString pushed = QStringLiteral("%1.75").arg(20 + round);
        sim.execute(QStringLiteral("set 1/3/2 9.001 ") + pushed);
        QTRY_VERIFY2_WITH_TIMEOUT(cellValue(window, QStringLiteral("Temperature")).startsWith(pushed),
                                  qPrintable(QStringLiteral("round %1: %2").arg(round).arg(cellValue(window, QStringLiteral("Temperature")))),
                                  3000);
        window.shutdown();
    }
}

// A panel set up by an installer: the imported account names its profile, nothing is cached.
// The client starts, connects and shows that profile's pages without a click.
void TestSettingsFlow::importedAccountShowsItsPagesAtStart()
{
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    devicesim::DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    writeFile(dir.filePath(QStringLiteral("accounts.json")), accountJson(sim, QStringLiteral("demo1234")));
    QVERIFY(importAccountsFile(dir.filePath(QStringLiteral("accounts.json")), getDataDir() + QStringLiteral("settings.xcf")).ok);
    sim.execute(QStringLiteral("set 1/3/2 9.001 18.5"));
    WindowWithScreens shown(QSize(1024, 700));
    MainWindow &window = shown.window;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Controller &controller = window.controller();
    QVERIFY(!controller.basePage || controller.basePage->children.empty());
    QTRY_VERIFY_WITH_TIMEOUT(controller.layout && controller.basePage && !controller.basePage->children.empty(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(cellValue(window, QStringLiteral("Temperature")).startsWith(QLatin1String("18.5")), 5000);
    QVERIFY(QFile::exists(getDataDir() + QStringLiteral("layouts.0.xcf")));
    QTRY_VERIFY(!window.popups().isShowing()); // the loading popup went with the pages' arrival
    window.shutdown();
}

// The interface scale picked in the settings screen is taken at OK: the pages are built again
// at that scale (no restart) and it is kept for the next start.
void TestSettingsFlow::scaleChangeRebuildsThePages()
{
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    WindowWithScreens shown(QSize(1024, 780));
    MainWindow &window = shown.window;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Controller &controller = window.controller();
    controller.sendHook = [](DeviceRequest *, Controller::Route) {};
    QFile config(QString::fromUtf8(HOVRA_DEVICESIM_FIXTURES) + QStringLiteral("/config/1.xml"));
    QVERIFY(config.open(QIODevice::ReadOnly));
    QVERIFY(controller.parseProfileXML(QString::fromUtf8(config.readAll())));
    const auto kitchenHeight = [&window] {
        for (BaseCell *c : window.findChildren<BaseCell *>())
            if (c->leftLabel.text == QLatin1String("Kitchen") && c->isVisible())
                return c->height();
        return -1;
    };
    QTRY_VERIFY(kitchenHeight() > 0);
    const int before = kitchenHeight();

    window.menuAction(QStringLiteral("Open settings"))->trigger();
    SettingsScreen *form = shown.screens->settingsScreen();
    QVERIFY(form);
    QCOMPARE(form->scaleCombo->currentData().toDouble(), 1.0);
    form->scaleCombo->setCurrentIndex(form->scaleCombo->findData(2.0));
    form->OK->click();
    QCOMPARE(controller.prefs.GSF, 2.0);
    QTRY_COMPARE(kitchenHeight(), 2 * before);

    AppSettings stored;
    QVERIFY(loadSettings(getDataDir() + QStringLiteral("settings.xcf"), stored).complete);
    QCOMPARE(stored.GSF, 2.0);
    window.shutdown();
}

QTEST_MAIN(TestSettingsFlow)
#include "tst_settingsflow.moc"
