// The firmware update screen against the stand-in device and its cloud: what the check ends
// in (offered, up to date, the device or the cloud failing, a device too old or away, a
// demonstration), the serial number as it is kept and sent, the pace and the deadline of the
// status requests on the injected clock, closing in the middle, and a whole update through the
// device's restart without a connection warning, ending with the new version shown.
#include "AppScreens.h"
#include "AppWindow.h"
#include "Clock.h"
#include "Connector.h"
#include "CloudApi.h"
#include "Design.h"
#include "DeviceSimThread.h"
#include "Dialogs.h"
#include "FirmwareAnswer.h"
#include "FirmwareUpdateScreen.h"
#include "Helpers.h"
#include "ScreenGeometry.h"
#include "SettingsFile.h"
#include "Settings.h"
#include "SimCerts.h"
#include "SimCloud.h"
#include "Translator.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace devicesim;
using State = FirmwareUpdateScreen::State;

Q_DECLARE_METATYPE(FirmwareUpdateScreen::State)

namespace {

QString tr_(const char *key)
{
    return translate(QString::fromLatin1(key));
}

int deviceRequests(DeviceSimThread &sim, const char *path)
{
    return sim.execute(QStringLiteral("requests ") + QLatin1String(path)).mid(3).toInt();
}

// The form fields of the availability queries the cloud received.
QList<QList<std::pair<QString, QString>>> availabilityForms(DeviceSimThread &sim)
{
    QList<QList<std::pair<QString, QString>>> out;
    sim.call([&](DeviceSim &s) {
        for (const HttpRequest &r : s.cloud().requests())
            if (r.path == QLatin1String("/iphone/fwavailable.php"))
                out << SimCloud::formFields(r.body);
    });
    return out;
}

QString field(const QList<std::pair<QString, QString>> &form, const QString &name)
{
    for (const auto &[n, v] : form)
        if (n == name)
            return v;
    return QStringLiteral("<none>");
}

// A check or an update has come to rest: nothing is on its way to the device.
bool settledIn(FirmwareUpdateScreen &screen, State state)
{
    return screen.state() == state && !screen.waiting();
}

} // namespace

class TestFirmwareUpdate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void check_data();
    void check();
    void demonstrationSaysSo();
    void serialNumberKeptAndSentClean();
    void pollPaceAndDeadline();
    void closingStopsPolling();
    void failureBeforeProgressIsAnError();
    void updateThroughRestart();
    void layout_data();
    void layout();

private:
    bool openWindow(MainWindow &window, DeviceSimThread &sim);
    bool openScreen(FirmwareUpdateScreen &screen);
    // Opens the screen and starts the offered update; true once the device took it.
    bool startUpdate(FirmwareUpdateScreen &screen);
    void useFakeClock();

    DialogAnswers m_answers;
    int m_done = 0;
    qint64 m_now = 0;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestFirmwareUpdate::initTestCase()
{
    qRegisterMetaType<FirmwareUpdateScreen::State>();
    QVERIFY(loadLanguage(QStringLiteral("en")));
    setCurrentLanguage(QStringLiteral("en"));
}

void TestFirmwareUpdate::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    setDataDirOverride(m_dir->path());
    m_done = 0;
    m_answers.reset();
}

void TestFirmwareUpdate::cleanup()
{
    Clock::setMonotonicForTests({});
    dialogHooks() = DialogHooks();
    setCloudBaseUrl(QString());
    m_dir.reset();
}

void TestFirmwareUpdate::useFakeClock()
{
    m_now = Clock::nowMs();
    Clock::setMonotonicForTests([this] { return m_now; });
}

bool TestFirmwareUpdate::openWindow(MainWindow &window, DeviceSimThread &sim)
{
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

bool TestFirmwareUpdate::openScreen(FirmwareUpdateScreen &screen)
{
    screen.hooks.onDone = [this] { ++m_done; };
    screen.show();
    screen.formShow();
    return QTest::qWaitFor([&] { return screen.state() != State::Checking; }, 15000);
}

bool TestFirmwareUpdate::startUpdate(FirmwareUpdateScreen &screen)
{
    if (!openScreen(screen) || screen.state() != State::Offered || !screen.updateButton->isVisible())
        return false;
    screen.updateButton->click();
    return QTest::qWaitFor([&] { return settledIn(screen, State::Updating); }, 10000);
}

void TestFirmwareUpdate::check_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("accountSerial");
    QTest::addColumn<bool>("deviceAway");
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detail");
    const QString current = tr_("Current firmware version:") + QLatin1Char(' ');
    const QString offered = tr_("New firmware available:") + QLatin1Char(' ');
    const QString failed = tr_("Checking for updates failed");
    QTest::newRow("newer firmware") << QStringList{"firmware installed 1002003", "firmware available 1002004"} << ""
                                    << false << State::Offered << current + "1.2.3" << offered + "1.2.4";
    QTest::newRow("same firmware") << QStringList{"firmware installed 1002004", "firmware available 1002004"} << ""
                                   << false << State::UpToDate << tr_("Checking for updates success")
                                   << tr_("No new firmware available.");
    QTest::newRow("answer with CR LF") << QStringList{"firmware lines crlf"} << "" << false << State::Offered
                                       << current + "2.6.1" << offered + "2.6.2";
    QTest::newRow("answer with CR only") << QStringList{"firmware lines cr"} << "" << false << State::Offered
                                         << current + "2.6.1" << offered + "2.6.2";
    // A single line is not read; the account's serial number still gets the query, and without
    // a version of the device nothing is offered.
    QTest::newRow("one line, serial known") << QStringList{"firmware lines oneline"} << "HV-0001234" << false
                                            << State::UpToDate << tr_("Checking for updates success")
                                            << tr_("No new firmware available.");
    QTest::newRow("one line, no serial") << QStringList{"firmware lines oneline"} << "" << false << State::CheckFailed
                                         << failed << tr_("Error during firmware update check...");
    QTest::newRow("cloud fails") << QStringList{"fwavailable-fault 500"} << "" << false << State::CheckFailed << failed
                                 << tr_("Error during firmware update check...");
    QTest::newRow("device knows no firmware request")
        << QStringList{"fault /iphone/firmwareversion status=404"} << "" << false << State::CheckFailed << failed
        << tr_("The firmware might be to old to support remote updates") + QLatin1Char(' ') +
               tr_("Your device firmware is too old to support updates throught the app.");
    QTest::newRow("device away") << QStringList{} << "" << true << State::CheckFailed << failed
                                 << tr_("Currently not possible to check for updates, please connect to your device first.");
}

void TestFirmwareUpdate::check()
{
    QFETCH(QStringList, commands);
    QFETCH(QString, accountSerial);
    QFETCH(bool, deviceAway);
    QFETCH(State, state);
    QFETCH(QString, message);
    QFETCH(QString, detail);
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    QVERIFY(openWindow(window, sim));
    Controller &d = window.controller();
    d.currentAccount()->SN = accountSerial;
    for (const QString &c : commands)
        QVERIFY2(sim.execute(c).startsWith(QLatin1String("OK")), qPrintable(c));
    if (deviceAway)
        sim.stop();
    FirmwareUpdateScreen screen(d);
    QVERIFY(openScreen(screen));
    QTRY_VERIFY(settledIn(screen, state));
    QCOMPARE(screen.titleLabel->text(), tr_("Update device firmware"));
    QCOMPARE(screen.messageLabel->text(), message);
    QCOMPARE(screen.detailLabel->text(), detail);
    QCOMPARE(screen.updateButton->isVisible(), state == State::Offered);
    QVERIFY(!screen.progressBar->isVisible());
    // The screen told what happened; no warning on top.
    QVERIFY2(m_answers.warnings.isEmpty(), qPrintable(m_answers.warnings.join(QLatin1Char('|'))));
    if (!deviceAway && state != State::CheckFailed)
        QCOMPARE(availabilityForms(sim).size(), 1);
}

void TestFirmwareUpdate::demonstrationSaysSo()
{
    MainWindow window(appTestOptions());
    m_answers.install();
    QVERIFY(showExposed(window, QSize(800, 600)));
    Controller &d = window.controller();
    window.gotoAccount(-1);
    QCOMPARE(d.demo, 1);
    FirmwareUpdateScreen screen(d);
    screen.show();
    screen.formShow();
    // At once, not after a wait for a device that is not there.
    QCOMPARE(screen.state(), State::NotPossible);
    QCOMPARE(screen.messageLabel->text(), tr_("This option is not available for demonstration"));
    QVERIFY(!screen.updateButton->isVisible());
    screen.closeClicked();
    QCOMPARE(m_done, 0); // no hook set here
    QCOMPARE(screen.state(), State::Closed);
}

// What the device calls itself is trimmed, shortened and stripped of control characters before
// it is kept and saved, and reaches the cloud as one form field, however many "&" and "=" it has.
void TestFirmwareUpdate::serialNumberKeptAndSentClean()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    QVERIFY(openWindow(window, sim));
    Controller &d = window.controller();
    const QString raw = QStringLiteral("  HV&SN=evil+1 \u00fc\x01%1\t ").arg(QString(80, QLatin1Char('9')));
    QString expected = QStringLiteral("HV&SN=evil+1 \u00fc") + QString(80, QLatin1Char('9'));
    expected.truncate(kMaxSerialNumberLength);
    sim.call([&](DeviceSim &s) {
        s.model().firmware.serialOverride = raw;
        s.model().firmware.useSerialOverride = true;
    });
    FirmwareUpdateScreen screen(d);
    QVERIFY(openScreen(screen));
    QTRY_VERIFY(!screen.waiting() && screen.state() != State::Checking);
    QCOMPARE(d.currentAccount()->SN, expected);
    const auto forms = availabilityForms(sim);
    QCOMPARE(forms.size(), 1);
    QCOMPARE(field(forms[0], QStringLiteral("SN")), expected);
    QCOMPARE(field(forms[0], QStringLiteral("username")), QStringLiteral("demo"));
    QCOMPARE(forms[0].size(), 3);
    // Saved at once, since it differed from what the account had.
    AppSettings saved;
    loadSettings(d.dataDir + QStringLiteral("settings.xcf"), saved);
    QVERIFY(saved.currentAccount());
    QCOMPARE(saved.currentAccount()->SN, expected);
}

void TestFirmwareUpdate::pollPaceAndDeadline()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    QVERIFY(openWindow(window, sim));
    QCOMPARE(sim.execute(QStringLiteral("firmware step 10")), QStringLiteral("OK"));
    QCOMPARE(sim.execute(QStringLiteral("firmware restart-ms 0")), QStringLiteral("OK"));
    useFakeClock();
    FirmwareUpdateScreen screen(window.controller());
    QVERIFY(startUpdate(screen));
    QCOMPARE(screen.messageLabel->text(), tr_("Updating hovra"));
    QCOMPARE(screen.detailLabel->text(), tr_("One moment please..."));
    QVERIFY(screen.progressBar->isVisible());
    // The device took the update without telling progress: counted as 2.
    QCOMPARE(screen.progress(), 2);
    const auto polls = [&] { return deviceRequests(sim, "/iphone/firmwareupdatestatus"); };
    QCOMPARE(polls(), 0);

    for (int i = 1; i <= 3; ++i) {
        // Not before a second has passed...
        m_now += 1000;
        screen.pollTimers();
        QVERIFY(!screen.waiting());
        // ...and by one and a half.
        m_now += FirmwareUpdateScreen::kPollIntervalMs - 1000;
        screen.pollTimers();
        QVERIFY(screen.waiting());
        QTRY_VERIFY(!screen.waiting());
        QCOMPARE(polls(), i);
        QCOMPARE(screen.progress(), 10 * i);
        QCOMPARE(screen.progressBar->value(), 10 * i);
    }

    // Past the deadline: no further request, the update counts as failed.
    m_now += FirmwareUpdateScreen::kUpdateDeadlineMs;
    screen.pollTimers();
    QVERIFY(!screen.waiting());
    QCOMPARE(screen.state(), State::Failed);
    QCOMPARE(screen.detailLabel->text(), tr_("Error during firmware update."));
    QVERIFY(!screen.progressBar->isVisible());
    m_now += 10 * FirmwareUpdateScreen::kPollIntervalMs;
    screen.pollTimers();
    QCOMPARE(polls(), 3);
}

void TestFirmwareUpdate::closingStopsPolling()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    QVERIFY(openWindow(window, sim));
    QCOMPARE(sim.execute(QStringLiteral("firmware step 10")), QStringLiteral("OK"));
    useFakeClock();
    FirmwareUpdateScreen screen(window.controller());
    QVERIFY(startUpdate(screen));
    // Closed while a status request is on its way: its answer changes nothing, and no other follows.
    QCOMPARE(sim.execute(QStringLiteral("fault /iphone/firmwareupdatestatus delay=300")), QStringLiteral("OK"));
    // The status request's end as the connector reports it (the page refresh keeps other
    // requests coming, so the controller is never without one for long on a loaded machine).
    Connector *connector = window.controller().connector();
    const auto succeeded = connector->onRequestSucceeded;
    const auto failed = connector->onRequestFailed;
    int statusRequestsEnded = 0;
    const auto count = [&statusRequestsEnded](DeviceRequest *r) {
        if (r->postCommand == QLatin1String("/iphone/firmwareupdatestatus"))
            ++statusRequestsEnded;
    };
    connector->onRequestSucceeded = [&count, succeeded](DeviceRequest *r) {
        count(r);
        succeeded(r);
    };
    connector->onRequestFailed = [&count, failed](DeviceRequest *r) {
        count(r);
        failed(r);
    };
    const auto restore = qScopeGuard([&] {
        connector->onRequestSucceeded = succeeded;
        connector->onRequestFailed = failed;
    });
    m_now += FirmwareUpdateScreen::kPollIntervalMs;
    screen.pollTimers();
    QVERIFY(screen.waiting());
    screen.closeClicked();
    QCOMPARE(m_done, 1);
    QCOMPARE(screen.state(), State::Closed);
    QTRY_COMPARE_WITH_TIMEOUT(deviceRequests(sim, "/iphone/firmwareupdatestatus"), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(statusRequestsEnded, 1, 20000);
    const QString detail = screen.detailLabel->text();
    for (int i = 0; i < 5; ++i) {
        m_now += FirmwareUpdateScreen::kPollIntervalMs;
        screen.pollTimers();
    }
    QVERIFY(!screen.waiting());
    QCOMPARE(deviceRequests(sim, "/iphone/firmwareupdatestatus"), 1);
    QCOMPARE(screen.progress(), 2);
    QCOMPARE(screen.detailLabel->text(), detail);
}

void TestFirmwareUpdate::failureBeforeProgressIsAnError()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    QVERIFY(openWindow(window, sim));
    FirmwareUpdateScreen screen(window.controller());
    QVERIFY(openScreen(screen));
    QTRY_VERIFY(settledIn(screen, State::Offered));
    QCOMPARE(sim.execute(QStringLiteral("fault /iphone/dofirmwareupdate status=500")), QStringLiteral("OK"));
    screen.updateButton->click();
    QTRY_VERIFY(settledIn(screen, State::Failed));
    QCOMPARE(screen.messageLabel->text(), tr_("Updating hovra"));
    QCOMPARE(screen.detailLabel->text(), tr_("Error during firmware update."));
    QVERIFY(!screen.progressBar->isVisible());
    QVERIFY(m_answers.warnings.isEmpty());
    QVERIFY(!window.controller().deviceRestartExpected());
}

// The whole way: offered, updated at the device's pace, the device restarts and refuses
// connections for a while, comes back with the new firmware, and the window reconnects
// without a warning; the screen shows the new version.
void TestFirmwareUpdate::updateThroughRestart()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    QVERIFY(openWindow(window, sim));
    Controller &d = window.controller();
    QCOMPARE(sim.execute(QStringLiteral("firmware step 50")), QStringLiteral("OK"));
    QCOMPARE(sim.execute(QStringLiteral("firmware restart-ms 4000")), QStringLiteral("OK"));
    const int channelsBefore = deviceRequests(sim, "setPC");
    FirmwareUpdateScreen screen(d);
    QVERIFY(startUpdate(screen));
    QTRY_VERIFY_WITH_TIMEOUT(screen.state() == State::Restarting, 20000);
    QCOMPARE(screen.messageLabel->text(), tr_("Updating firmware finished"));
    QCOMPARE(screen.detailLabel->text(), tr_("The device is rebooting, this might take a while."));
    QCOMPARE(screen.progressBar->value(), 100);
    // Polling stopped at 100 %.
    const int polls = deviceRequests(sim, "/iphone/firmwareupdatestatus");
    QCOMPARE(polls, 2);
    QTRY_VERIFY_WITH_TIMEOUT(sim.logLines().filter(QStringLiteral("restarting: no connections")).size() == 1, 5000);
    // The window notices the device is gone.
    QTRY_VERIFY_WITH_TIMEOUT(d.currentStatus != 4, 10000);

    QTRY_VERIFY_WITH_TIMEOUT(settledIn(screen, State::Finished), 30000);
    QCOMPARE(screen.messageLabel->text(), tr_("Updating firmware finished"));
    QCOMPARE(screen.detailLabel->text(), tr_("Current firmware version:") + QStringLiteral(" 2.6.2"));
    QCOMPARE(screen.currentVersion(), 2006002);
    QCOMPARE(deviceRequests(sim, "/iphone/firmwareupdatestatus"), polls);
    // Connected again, on a new channel, and nobody was told the connection failed.
    QTRY_VERIFY_WITH_TIMEOUT(d.currentStatus == 4, 15000);
    QVERIFY(deviceRequests(sim, "setPC") > channelsBefore);
    QVERIFY2(m_answers.warnings.isEmpty(), qPrintable(m_answers.warnings.join(QLatin1Char('|'))));
    QVERIFY(!d.deviceRestartExpected());
    QVERIFY(sim.logLines().filter(QStringLiteral("back after the restart")).size() == 1);
}

void TestFirmwareUpdate::layout_data()
{
    ScreenGeometry::addSizeRows();
}

// The screen as the window shows it, checking, offering and updating: nothing on top of
// anything, nothing cut. The grabs are kept for a look.
void TestFirmwareUpdate::layout()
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
    QCOMPARE(sim.execute(QStringLiteral("fault /iphone/dofirmwareupdate delay=100000")), QStringLiteral("OK"));
    window.openScreen(Screen::FirmwareUpdate);
    FirmwareUpdateScreen *screen = nullptr;
    QTRY_VERIFY((screen = window.findChild<FirmwareUpdateScreen *>()));
    QTRY_VERIFY(screen->isVisible());
    const QString stem = ScreenGeometry::grabStem(QStringLiteral(HOVRA_GRAB_DIR), QStringLiteral("firmwareupdate"),
                                                  design, windowSize, lang);
    const auto faultsIn = [&](const QString &state) { return ScreenGeometry::grabAndJudge(screen, stem, state); };
    QStringList faults = faultsIn(QStringLiteral("checking"));
    QTRY_VERIFY(settledIn(*screen, State::Offered));
    faults += faultsIn(QStringLiteral("offered"));
    screen->updateClicked();
    faults += faultsIn(QStringLiteral("updating"));
    screen->closeClicked();
    Design::setDesign(0, 1, false, false);
    loadLanguage(QStringLiteral("en"));
    setCurrentLanguage(QStringLiteral("en"));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestFirmwareUpdate)
#include "tst_firmwareupdate.moc"
