// Reaching a real device as a person does, against the stand-in device: an account added in
// the settings screen, applied (both checks answer, the device confirmed by its validation
// code), the profile list fetched, a profile loaded and the device's layout shown; and the same
// account provisioned from a JSON file, by the import and by the client's command line.
#include "AccountImport.h"
#include "AppScreens.h"
#include "DeviceSimThread.h"
#include "DomusController.h"
#include "LayoutFactory.h"
#include "MainForm.h"
#include "MessagePopups.h"
#include "PopupWindows.h"
#include "SettingsFile.h"
#include "SettingsForm.h"
#include "SimCerts.h"
#include "CloudApi.h"
#include "hovraBase.h"
#include "hovraEmptyStartCell.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
TMainFormOptions options(const std::shared_ptr<TAppScreens> &screens)
{
    TMainFormOptions o;
    o.search = false;
    o.layoutFactory = makeLayoutWidget;
    o.screenFactory = TAppScreens::factory(screens);
    return o;
}

// A main window with the app's screens, shown at a size.
struct TWindowWithScreens
{
    std::shared_ptr<TAppScreens> screens = std::make_shared<TAppScreens>();
    TMainForm window{options(screens)};
    explicit TWindowWithScreens(QSize size)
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
};

void TestSettingsFlow::accountAddedInTheScreen()
{
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    devicesim::DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));

    TWindowWithScreens shown(QSize(1024, 780));
    TMainForm &window = shown.window;
    const auto &screens = shown.screens;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TDomus &domus = window.domus();

    window.menuAction(QStringLiteral("Open settings"))->trigger();
    TsettingsForm *form = screens->settingsForm();
    QVERIFY(form);
    QCOMPARE(window.popupWindows().shownWindow(), form);
    QVERIFY(domus.inConfigMenu);

    form->PlusButton->click();
    QCOMPARE(form->prevIndex, 1);
    const auto type = [](QLineEdit *e, const QString &text) {
        e->selectAll();
        QTest::keyClicks(e, text);
    };
    const QString host = QStringLiteral("127.0.0.1:%1").arg(sim.devicePort());
    type(form->AccountNameEdit, QStringLiteral("Hall"));
    type(form->UsernameEdit, QStringLiteral("demo"));
    type(form->PasswordEdit, QStringLiteral("demo1234"));
    type(form->IPEdit, host);
    type(form->IPExternEdit, host);
    type(form->SharedKeyEdit, QStringLiteral("house-key"));

    // The device is new to this client: the user types the code its web interface shows.
    const int code = deviceValidationCode(QByteArray::fromHex(sim.fingerprint().remove(QLatin1Char(':')).toLatin1()));
    QVERIFY(code >= 0);
    int codesTyped = 0;
    QTimer answer;
    answer.setInterval(50);
    connect(&answer, &QTimer::timeout, &window, [&] {
        TMessagePopups &p = window.popups();
        if (!p.isShowing() || !p.pinEdit()->isVisible() || !p.pinEdit()->text().isEmpty())
            return;
        ++codesTyped;
        QTest::keyClicks(p.pinEdit(), QString::number(code));
        QTest::keyClick(p.pinEdit(), Qt::Key_Return);
    });
    answer.start();

    form->ApplyButton->click();
    QVERIFY(form->PopupPanel->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(form->result1 != TsettingsForm::kPending && form->result2 != TsettingsForm::kPending,
                             20000);
    QCOMPARE(codesTyped, 1);
    QCOMPARE(form->result1, TsettingsForm::kSuccess);
    QCOMPARE(form->result2, TsettingsForm::kSuccess);
    QCOMPARE(form->CredentialsResult->text(), QStringLiteral("OK"));
    QCOMPARE(form->LocalResult->text(), QStringLiteral("OK"));
    QCOMPARE(form->RemoteResult->text(), QStringLiteral("OK"));
    grab(window, QStringLiteral("settingsflow-checked.png"));
    ThovraSettings *hall = domus.prefs.accounts[1].get();
    QCOMPARE(hall->LocalPort, int(sim.devicePort()));
    QCOMPARE(hall->appcert, sim.fingerprint().remove(QLatin1Char(':')).toLower());

    // A wrong password is reported as such, and a host nobody listens on as unreachable.
    form->Button2->click();
    QTRY_VERIFY_WITH_TIMEOUT(form->ProfilesLV->count() == 2 && !window.popups().isShowing(), 15000);
    type(form->PasswordEdit, QStringLiteral("wrong-password"));
    type(form->IPExternEdit, QStringLiteral("127.0.0.1:1"));
    form->ApplyButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(form->result1 != TsettingsForm::kPending && form->result2 != TsettingsForm::kPending,
                             20000);
    QCOMPARE(form->CredentialsResult->text(), QStringLiteral("Failed"));
    QCOMPARE(form->LocalResult->text(), QStringLiteral("OK"));
    QCOMPARE(form->RemoteResult->text(), QStringLiteral("Failed"));
    form->Button2->click();
    type(form->PasswordEdit, QStringLiteral("demo1234"));
    type(form->IPExternEdit, host);
    form->ApplyButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(form->result1 == TsettingsForm::kSuccess && form->result2 == TsettingsForm::kSuccess,
                             20000);
    form->Button2->click();

    // The profile list comes from the device; the one loaded brings its layout.
    QTRY_VERIFY_WITH_TIMEOUT(form->ProfilesLV->count() == 2 && !window.popups().isShowing(), 15000);
    QCOMPARE(form->ProfilesLV->item(0)->text(), QStringLiteral("House"));
    QCOMPARE(form->ProfilesLV->item(1)->text(), QStringLiteral("Wall panel \u2630 kitchen"));
    // Nothing of the device is shown yet.
    QVERIFY(!domus.basePage || domus.basePage->childeren.empty());
    form->ProfilesLV->setCurrentRow(0);
    form->LoadProfileButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(domus.layout && domus.basePage && !domus.basePage->childeren.empty(), 15000);
    QVERIFY(QFile::exists(getDataDir() + QStringLiteral("layouts.1.xcf")));
    QCOMPARE(domus.prefs.accountnr, 1);
    QCOMPARE(hall->Profile, 1);
    QTRY_COMPARE_WITH_TIMEOUT(window.popupWindows().shownWindow(), static_cast<QWidget *>(nullptr), 5000);
    QVERIFY(!domus.inConfigMenu);
    QTRY_COMPARE_WITH_TIMEOUT(domus.currentStatus, 4, 15000);
    QTest::qWait(400);
    grab(window, QStringLiteral("settingsflow-layout.png"));

    // What was set up survives a restart.
    answer.stop();
    window.shutdown();
    ThovraAppSettings back;
    QVERIFY(loadSettings(getDataDir() + QStringLiteral("settings.xcf"), back).complete);
    QCOMPARE(int(back.accounts.size()), 2);
    QCOMPARE(back.accounts[1]->Accountname, QStringLiteral("Hall"));
    QCOMPARE(back.accounts[1]->appcert, hall->appcert);
    QCOMPARE(back.accountnr, 1);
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

    TWindowWithScreens shown(QSize(1024, 700));
    TMainForm &window = shown.window;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TDomus &domus = window.domus();
    QCOMPARE(int(domus.prefs.accounts.size()), 1);
    QCOMPARE(domus.currentAccount()->Accountname, QStringLiteral("Hall"));
    // Started at once, without a click.
    QTRY_COMPARE_WITH_TIMEOUT(domus.currentStatus, 4, 15000);
    window.LoadProfile();
    QTRY_VERIFY_WITH_TIMEOUT(domus.layout && domus.basePage && !domus.basePage->childeren.empty(), 15000);
    QTest::qWait(400);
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
    ThovraAppSettings s;
    QVERIFY(loadSettings(settings, s).complete);
    QCOMPARE(s.accounts[0]->Accountname, QStringLiteral("Hall"));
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
        ThovraAppSettings s;
        for (const char *name : {"Home", "Office"}) {
            auto a = std::make_unique<ThovraSettings>();
            a->Accountname = QString::fromLatin1(name);
            s.accounts.push_back(std::move(a));
        }
        QVERIFY(saveSettings(getDataDir() + QStringLiteral("settings.xcf"), s));
    }
    TWindowWithScreens shown(QSize(1024, 780));
    TMainForm &window = shown.window;
    const auto &screens = shown.screens;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TDomus &domus = window.domus();
    // The office account has a cached layout; home has none.
    domus.prefs.accountnr = 1;
    QFile config(QString::fromUtf8(HOVRA_DEVICESIM_FIXTURES) + QStringLiteral("/config/1.xml"));
    QVERIFY(config.open(QIODevice::ReadOnly));
    QVERIFY(domus.parseProfileXML(QString::fromUtf8(config.readAll())));
    domus.prefs.accountnr = 0;
    domus.loadLayout();
    QVERIFY(!domus.basePage || domus.basePage->childeren.empty());
    ThovraSettings *home = domus.prefs.accounts[0].get();

    window.menuAction(QStringLiteral("Open settings"))->trigger();
    TsettingsForm *form = screens->settingsForm();
    QCOMPARE(form->prevIndex, 0);
    form->DownButton->click();
    QCOMPARE(domus.prefs.accounts[1].get(), home);
    form->CancelButton->click();
    QCOMPARE(domus.currentAccount(), home);
    QCOMPARE(domus.prefs.accountnr, 1);
    // Home's position now holds the office's cached layout... which moved with the office.
    QVERIFY(!domus.basePage || domus.basePage->childeren.empty());
    QTRY_COMPARE_WITH_TIMEOUT(window.popupWindows().shownWindow(), static_cast<QWidget *>(nullptr), 5000);
    QVERIFY(!domus.inConfigMenu);

    window.menuAction(QStringLiteral("Open settings"))->trigger();
    QCOMPARE(form->prevIndex, 1);
    form->settingsLV->setCurrentRow(0);
    QCOMPARE(form->AccountNameEdit->text(), QStringLiteral("Office"));
    form->OK->click();
    QCOMPARE(domus.prefs.accountnr, 0);
    QVERIFY(domus.basePage && !domus.basePage->childeren.empty());
    ThovraAppSettings back;
    QVERIFY(loadSettings(getDataDir() + QStringLiteral("settings.xcf"), back).complete);
    QCOMPARE(back.accountnr, 0);
    QCOMPARE(back.accounts[0]->Accountname, QStringLiteral("Office"));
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

    TWindowWithScreens shown(QSize(1024, 780));
    TMainForm &window = shown.window;
    const auto &screens = shown.screens;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTimer answer; // the validation code, should the device be new to the client
    answer.setInterval(50);
    const int code = deviceValidationCode(QByteArray::fromHex(sim.fingerprint().remove(QLatin1Char(':')).toLatin1()));
    connect(&answer, &QTimer::timeout, &window, [&] {
        TMessagePopups &p = window.popups();
        if (p.isShowing() && p.pinEdit()->isVisible() && p.pinEdit()->text().isEmpty()) {
            QTest::keyClicks(p.pinEdit(), QString::number(code));
            QTest::keyClick(p.pinEdit(), Qt::Key_Return);
        }
    });
    answer.start();

    window.menuAction(QStringLiteral("Open settings"))->trigger();
    TsettingsForm *form = screens->settingsForm();
    const auto type = [](QLineEdit *e, const QString &text) {
        e->selectAll();
        QTest::keyClicks(e, text);
    };
    type(form->UsernameEdit, QStringLiteral("demo"));
    type(form->PasswordEdit, QStringLiteral("demo1234"));
    type(form->SharedKeyEdit, QStringLiteral("house-key"));
    type(form->IPExternEdit, QStringLiteral("HV-0001234"));
    form->TunlCB->setChecked(true);
    form->ApplyButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(form->result1 != TsettingsForm::kPending && form->result2 != TsettingsForm::kPending,
                             20000);
    QCOMPARE(form->LocalResult->text(), QString::fromUtf8("\u2013")); // no local host given
    QCOMPARE(form->RemoteResult->text(), QStringLiteral("OK"));
    QCOMPARE(form->CredentialsResult->text(), QStringLiteral("OK"));
    QVERIFY(window.domus().currentAccount()->useTunl);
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
    TWindowWithScreens shown(QSize(1024, 780));
    TMainForm &window = shown.window;
    const auto &screens = shown.screens;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ThovraEmptyStartCell *start = window.findChild<ThovraEmptyStartCell *>();
    QVERIFY(start && start->configButton);
    QTRY_VERIFY(!scrolledRecently()); // past the page's delayed start
    QTest::mouseClick(start->configButton, Qt::LeftButton, {}, start->configButton->rect().center());
    QTRY_VERIFY(screens->settingsForm());
    QCOMPARE(window.popupWindows().shownWindow(), screens->settingsForm());
}

QTEST_MAIN(TestSettingsFlow)
#include "tst_settingsflow.moc"
