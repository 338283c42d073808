// The settings screen and the PIN dialogs, driven through their controls against a controller
// whose requests are recorded instead of sent, with the dialog hooks answered by the test.
#include "Dialogs.h"
#include "Controller.h"
#include "LocalImageCache.h"
#include "PinKeypad.h"
#include "PinPopup.h"
#include "PinSettingsScreen.h"
#include "PinHash.h"
#include "SettingsFile.h"
#include "SettingsScreen.h"
#include "ValueStore.h"
#include "Design.h"
#include "Helpers.h"
#include "Translator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// One request the controller handed to its send hook. The fields are copied out when it is sent,
// so later assertions read these values and never touch the request pointer.
struct Sent
{
    QString command;
    int toDo = 0;
    // For the check requests, the tests feed 21 and 22 back into onAccountCheckResult.
    // checkResults pairs 21 with the local result row and 22 with the remote one.
    int tag = 0;
    Controller::Route route;
};

// What the dialog hooks were asked, and what they answer.
struct Dialogs
{
    QStringList messages; // "title|text"
    QStringList questions;
    // The answer to every yes/no question. Tests set it to false to see the screen keep its state
    // when the user declines.
    bool answerYes = true;
    QList<int> codesAsked;
    bool confirmCode = true;
    std::function<void()> whileAsking; // what arrives while the code popup waits
    // Replaces the global dialog hooks with ones that record what they were asked and answer from
    // the fields above, so no real dialog ever opens. The reset to a default DialogHooks first
    // drops any hook a previous test installed.
    Dialogs()
    {
        DialogHooks &h = dialogHooks();
        h = DialogHooks();
        h.ok = [this](const QString &t, const QString &m) { messages << t + QLatin1Char('|') + m; };
        h.yesNo = [this](const QString &, const QString &m, QuestionAnswer reply) {
            questions << m;
            reply(answerYes);
        };
        h.validationCode = [this](const QString &, const QString &, int code, QuestionAnswer reply) {
            codesAsked << code;
            // whileAsking runs before the reply. This lets a second check result arrive while the
            // first code question is still open, which oneCodeConfirmsBothHosts needs.
            if (whileAsking)
                whileAsking();
            reply(confirmCode);
        };
    }
    // Puts default hooks back, so the lambdas that capture this object cannot run after it is
    // destroyed.
    ~Dialogs() { dialogHooks() = DialogHooks(); }
};

std::unique_ptr<Settings> account(const QString &name, const QString &host = QString())
{
    auto a = std::make_unique<Settings>();
    a->accountName = name;
    a->LocalHost = host;
    if (!host.isEmpty()) {
        a->Username = QStringLiteral("user-") + name;
        a->Password = QStringLiteral("secret-") + name;
    }
    return a;
}

// QVERIFY inside a void helper returns from the helper only. A failed open marks the test failed,
// but the caller carries on.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// A data folder, a controller that records its requests, the dialogs and the screen.
struct Fixture
{
    // The data folder for one test. The constructor points the data directory here, so
    // settings.xcf, the per-account files and the GPXF marker all land inside it and vanish with
    // the fixture.
    QTemporaryDir dir;
    std::unique_ptr<Controller> controller;
    std::unique_ptr<LocalImageCache> images;
    std::unique_ptr<SettingsScreen> form;
    Dialogs dialogs;
    QList<Sent> sent;
    // Each value onDone was called with, in order. OK gives true; Cancel and a closing Escape give
    // false.
    QList<bool> done;
    int loadProfileCalls = 0;
    // What the foundDevice hook returns. It stays empty unless a test sets it, so by default no
    // discovered device is offered.
    std::optional<FoundDevice> found;
    QStringList pinsRepeated;
    // What the repeat-PIN hook answers. false makes the repetition count as different.
    bool repeatMatches = true;

    // The order is needed. The data folder and value store are reset before the controller is
    // made, accounts are added before the screen is built from them, and all hooks are installed
    // before formShow, so the first display already uses them.
    explicit Fixture(int accounts = 1)
    {
        setDataDirOverride(dir.path());
        // Clearing the store keeps values from an earlier test out. movingSwapsTheAccountFiles
        // expects only the values it stores itself.
        ValueStore::instance().clear();
        controller = std::make_unique<Controller>();
        // Requests are recorded, never sent. Nothing is answered until a test calls
        // onAccountCheckResult or onProfilesLoaded itself.
        controller->sendHook = [this](DeviceRequest *r, Controller::Route route) {
            sent << Sent{r->postCommand, r->toDo, r->tag, route};
        };
        const char *names[] = {"Home", "Office", "Cabin", "Barn"};
        for (int i = 0; i < accounts; ++i)
            controller->prefs.accounts.push_back(account(QString::fromLatin1(names[i]), QStringLiteral("127.0.0.%1").arg(i + 1)));
        images = std::make_unique<LocalImageCache>(controller.get());
        form = std::make_unique<SettingsScreen>(*controller, images.get());
        form->hooks.onDone = [this](bool ok) { done << ok; };
        form->hooks.onLoadProfile = [this] { ++loadProfileCalls; };
        form->hooks.foundDevice = [this] { return found; };
        // Answers the request to repeat the PIN at once. It records the PIN that was typed and
        // passes repeatMatches to the continuation.
        form->hooks.repeatPIN = [this](const QString &, const QString &pin, std::function<void(bool)> then) {
            pinsRepeated << pin;
            then(repeatMatches);
        };
        // Fills the screen from prefs. Tests that change an account afterwards call
        // settingsLVChange or formShow again so the fields show the change.
        form->formShow();
    }
    // The account the screen is editing, found through the screen's prevIndex and not through
    // prefs.accountNumber.
    Settings &shown() const { return *controller->prefs.accounts[size_t(form->prevIndex)]; }
    // Tags of the check requests in send order. A test that sends both checks twice sees 21, 22,
    // 21, 22.
    QList<int> checkTags() const
    {
        QList<int> tags;
        for (const Sent &s : sent)
            if (s.toDo == 12)
                tags << s.tag;
        return tags;
    }
    // Replaces the whole text through real key events, so the edit fires its change signals as if
    // typed. An empty text is made by deleting the selected text, because keyClicks with an empty
    // string sends nothing.
    void typeInto(QLineEdit *e, const QString &text) const
    {
        e->setFocus();
        e->selectAll();
        if (text.isEmpty())
            QTest::keyClick(e, Qt::Key_Delete);
        else
            QTest::keyClicks(e, text);
    }
    // The path of an account's numbered file. For example, accountFile("layouts", 2) gives
    // layouts.2.xcf inside the data folder.
    QString accountFile(const char *kind, int n) const
    {
        return dir.filePath(QStringLiteral("%1.%2.xcf").arg(QLatin1String(kind)).arg(n));
    }
};

// Creates the screenshot folder named by the build-time macro. mkpath also succeeds when the
// folder already exists.
QString grabDir()
{
    const QString d = QStringLiteral(HOVRA_GRAB_DIR);
    QDir().mkpath(d);
    return d;
}
} // namespace

// Each slot builds its own Fixture or widgets, so screens, files and dialog hooks do not carry
// over between tests. Only the language and the design are global, and cleanup resets them.
class TestSettingsScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();

    // Account fields
    void hostTextsApplied_data();
    void hostTextsApplied();
    void badEntriesChangeNothing_data();
    void badEntriesChangeNothing();
    void userChangeForgetsPairing();
    void leavingAnEditedAccountAsks();
    void foundDeviceFillsOnlyEmptyFieldsUntilApplied();
    void introTypedAsName();

    // Account list
    void moveButtonsFollowThePosition();
    void movingSwapsTheAccountFiles();
    void removingMovesLaterFilesIntoPlace();
    void removingTheOnlyAccountLeavesANewOne();

    // Checks
    void checkResults_data();
    void checkResults();
    void validationCodeRetry_data();
    void validationCodeRetry();
    void oneCodeConfirmsBothHosts();

    // Profiles
    void profilesLoadedAndLoaded();

    // PIN
    void pinSetup_data();
    void pinSetup();
    void pinKeypad_data();
    void pinKeypad();
    void pinPopupForm_data();
    void pinPopupForm();
    void pinSettingsScreen();

    void keyboard();

    // Preferences and closing
    void okStoresPreferences();
    void languageTranslatesTheScreen();

    // Looks
    void grabs_data();
    void grabs();
};

// Design 1 with scheme 1 is the look every test runs in except grabs, which sets its own per data
// row.
void TestSettingsScreen::initTestCase()
{
    Design::setDesign(1, 1, false, false);
}

// QtTest calls this after every test function, failed ones included, so a test that switches
// language or design cannot change the next one.
void TestSettingsScreen::cleanup()
{
    loadLanguage(QStringLiteral("en"));
    setCurrentLanguage(QStringLiteral("en"));
    Design::setDesign(1, 1, false, false);
}

// ---- Account fields ----------------------------------------------------------------------------

void TestSettingsScreen::hostTextsApplied_data()
{
    // The rows show how a host text is split. One colon separates a port, a bare address gets
    // 2199, a port of 2199 is stored but not shown back, and brackets mark an IPv6 address
    // followed by a port.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("shown");
    QTest::newRow("address and port") << "127.0.2.7:8443" << "127.0.2.7" << 8443 << "127.0.2.7:8443";
    QTest::newRow("address alone") << "127.0.2.7" << "127.0.2.7" << 2199 << "127.0.2.7";
    QTest::newRow("port 2199 not shown") << "hall.lan:2199" << "hall.lan" << 2199 << "hall.lan";
    QTest::newRow("bracketed ipv6 and port") << "[::1]:2200" << "::1" << 2200 << "[::1]:2200";
    QTest::newRow("bare ipv6") << "::1" << "::1" << 2199 << "::1";
    // Several colons: an address taken whole, not a host and a port.
    QTest::newRow("ipv6 written out") << "0:0:0:0:0:0:0:1" << "0:0:0:0:0:0:0:1" << 2199 << "0:0:0:0:0:0:0:1";
}

// The same text goes into the local and the external field. Each row therefore checks both parsers
// and both stored host/port pairs.
void TestSettingsScreen::hostTextsApplied()
{
    QFETCH(QString, typed);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, shown);
    Fixture f;
    f.typeInto(f.form->ipEdit, typed);
    f.typeInto(f.form->ipExternEdit, typed);
    // Typing alone sets changed. The successful Apply below clears it again.
    QVERIFY(f.form->changed);
    f.form->applyButton->click();
    QCOMPARE(f.shown().LocalHost, host);
    QCOMPARE(f.shown().LocalPort, port);
    QCOMPARE(f.shown().RemoteHost, host);
    QCOMPARE(f.shown().RemotePort, port);
    QCOMPARE(f.form->ipEdit->text(), shown);
    QCOMPARE(f.form->ipExternEdit->text(), shown);
    QVERIFY(!f.form->changed);
    // A successful Apply starts a check of both hosts, sent as tag 21 and then tag 22.
    QCOMPARE(f.checkTags(), QList<int>({21, 22}));
    // The check layer can only be visible on a shown form. This fixture never calls show, so a
    // hidden form passes as well.
    QVERIFY(f.form->popupPanel->isVisible() || !f.form->isVisible());
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestSettingsScreen::badEntriesChangeNothing_data()
{
    // field is an objectName looked up at run time with findChild. A renamed widget makes the
    // lookup return null rather than fail to compile.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("relay");
    QTest::addColumn<QString>("message");
    QTest::newRow("password of five") << "PasswordEdit" << "12345" << false << "Warning|Password too short.";
    QTest::newRow("empty password") << "PasswordEdit" << "" << false << "Warning|Password too short.";
    // The message names the field it is about, local or external, before the reason.
    QTest::newRow("port not a number") << "IPEdit" << "hall:abc" << false
                                       << "Warning|IP or host: The port must be a number from 1 to 65535.";
    QTest::newRow("port too large") << "IPExternEdit" << "hall:70000" << false
                                    << "Warning|IP or host (external): The port must be a number from 1 to 65535.";
    QTest::newRow("space in host") << "IPEdit" << "my hall" << false << "Warning|IP or host: Not a valid host.";
    // This row leaves the external host empty and ticks the relay box. The warning explains that
    // the remote host must be set for relaying.
    QTest::newRow("relay without remote host") << "IPExternEdit" << "" << true
                                               << "Warning|For the hovra Connect service the remote host needs to be set with the "
                                                  "serialnumber.";
}

// Each row pairs one bad field with a valid rename. A rejected Apply must therefore leave even the
// name untouched, so the serialized preferences before and after are compared byte for byte.
void TestSettingsScreen::badEntriesChangeNothing()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, relay);
    QFETCH(QString, message);
    Fixture f;
    // Clearing the remote host makes the relay row reach its own warning. settingsLVChange reloads
    // the fields from the edited account.
    f.controller->prefs.accounts[0]->RemoteHost.clear();
    f.form->settingsLVChange(0);
    const QByteArray before = serializeSettingsContent(f.controller->prefs);
    f.typeInto(f.form->accountNameEdit, QStringLiteral("Renamed"));
    f.typeInto(f.form->findChild<QLineEdit *>(field), text);
    f.form->m_relayCheck->setChecked(relay);
    f.form->applyButton->click();
    QCOMPARE(f.dialogs.messages, QStringList({message}));
    QCOMPARE(serializeSettingsContent(f.controller->prefs), before);
    // After a rejected Apply the edits stay on screen, still pending, and no check request is
    // sent.
    QVERIFY(f.form->changed);
    QVERIFY(f.checkTags().isEmpty());
}

// Six characters are enough; another user name voids what the device issued to the old one.
void TestSettingsScreen::userChangeForgetsPairing()
{
    Fixture f;
    Settings &a = f.shown();
    a.AppToken = QStringLiteral("token");
    a.appCertificate = QStringLiteral("abcdef");
    a.profiles.push_back({1, QStringLiteral("House")});
    a.alertSinceWhen = 77;
    // A six-character password is accepted. A password change keeps the token and does not mark
    // the profiles for reloading.
    f.typeInto(f.form->passwordEdit, QStringLiteral("123456"));
    f.form->applyButton->click();
    QCOMPARE(a.Password, QStringLiteral("123456"));
    QCOMPARE(a.AppToken, QStringLiteral("token"));
    QVERIFY(!f.form->doProfilesLoad);

    // The fields under the check layer wait for it to close.
    QVERIFY(!f.form->usernameEdit->isEnabled());
    // button2 closes the check layer that the first Apply opened. Only then are the account fields
    // enabled again.
    f.form->button2->click();
    QVERIFY(f.form->usernameEdit->isEnabled());
    f.typeInto(f.form->usernameEdit, QStringLiteral("someone-else"));
    f.form->applyButton->click();
    QCOMPARE(a.Username, QStringLiteral("someone-else"));
    // A new user name clears the token, certificate, profile list and alert time of the old user,
    // and doProfilesLoad asks for a fresh profile list.
    QVERIFY(a.AppToken.isEmpty());
    QVERIFY(a.appCertificate.isEmpty());
    QVERIFY(a.profiles.empty());
    QCOMPARE(a.alertSinceWhen, qint64(0));
    QVERIFY(f.form->doProfilesLoad);
}

void TestSettingsScreen::leavingAnEditedAccountAsks()
{
    Fixture f(2);
    // Only the shared key is edited, so the screen counts as changed from this one field.
    f.typeInto(f.form->sharedKeyEdit, QStringLiteral("new key"));
    f.dialogs.answerYes = false;
    // Selecting another row while changed asks first. Declining puts the selection back on row 0
    // and keeps the typed text in the field.
    f.form->settingsLV->setCurrentRow(1);
    QCoreApplication::processEvents(); // the answer comes through the event loop
    QCOMPARE(f.dialogs.questions.size(), 1);
    QCOMPARE(f.form->prevIndex, 0);
    QCOMPARE(f.form->settingsLV->currentRow(), 0);
    QCOMPARE(f.form->sharedKeyEdit->text(), QStringLiteral("new key"));

    f.dialogs.answerYes = true;
    f.form->settingsLV->setCurrentRow(1);
    QCoreApplication::processEvents(); // the answer comes through the event loop
    QCOMPARE(f.form->prevIndex, 1);
    QCOMPARE(f.controller->prefs.accountNumber, 1);
    // Accepting moves on and discards the edit. The key typed for account 0 was never stored.
    QVERIFY(f.controller->prefs.accounts[0]->SharedKey.isEmpty());
    // Untouched fields leave without a question.
    f.form->settingsLV->setCurrentRow(0);
    // Still two questions: moving from an untouched account asked nothing.
    QCOMPARE(f.dialogs.questions.size(), 2);
}

void TestSettingsScreen::foundDeviceFillsOnlyEmptyFieldsUntilApplied()
{
    Fixture f(1);
    // A discovered device with an address, a name and port 2200.
    f.found = FoundDevice{QStringLiteral("127.0.2.44"), QStringLiteral("hall-panel"), 2200};
    // An account with a host keeps it.
    f.form->settingsLVChange(0);
    QCOMPARE(f.form->ipEdit->text(), QStringLiteral("127.0.0.1"));
    QVERIFY(f.form->searchHint->isHidden());

    // plusButton adds a new account without hosts. The found device fills both empty fields with
    // ":2200" appended and shows a hint that names the device.
    f.form->plusButton->click();
    QCOMPARE(f.form->prevIndex, 1);
    QCOMPARE(f.form->ipEdit->text(), QStringLiteral("127.0.2.44:2200"));
    QCOMPARE(f.form->ipExternEdit->text(), QStringLiteral("hall-panel:2200"));
    QVERIFY(!f.form->searchHint->isHidden());
    QVERIFY(f.form->searchHint->text().contains(QStringLiteral("hall-panel")));
    // Shown, not stored.
    QVERIFY(f.shown().LocalHost.isEmpty());
    QVERIFY(f.shown().RemoteHost.isEmpty());
    // The prefilled text counts as an edit, so Apply below stores it even though only the user
    // name and password were typed.
    QVERIFY(f.form->changed);

    f.typeInto(f.form->usernameEdit, QStringLiteral("panel"));
    f.typeInto(f.form->passwordEdit, QStringLiteral("secret12"));
    // Apply splits the prefilled texts like typed ones, stores host and port, and hides the hint
    // again.
    f.form->applyButton->click();
    QCOMPARE(f.shown().LocalHost, QStringLiteral("127.0.2.44"));
    QCOMPARE(f.shown().LocalPort, 2200);
    QCOMPARE(f.shown().RemoteHost, QStringLiteral("hall-panel"));
    QVERIFY(f.form->searchHint->isHidden());
}

// "intro" as a name is no name: it asks for the introduction at the next start.
void TestSettingsScreen::introTypedAsName()
{
    Fixture f;
    f.controller->prefs.introDone = 1;
    // Typing the word clears the field at once and resets introDone. The settings file read back
    // still holds the name Home, so the word is never kept as a name.
    f.typeInto(f.form->accountNameEdit, QStringLiteral("intro"));
    QVERIFY(f.form->accountNameEdit->text().isEmpty());
    QCOMPARE(f.controller->prefs.introDone, 0);
    // Reading the file back shows that the reset was written to settings.xcf, not only to prefs.
    AppSettings back;
    loadSettings(getDataDir() + QStringLiteral("settings.xcf"), back);
    QCOMPARE(back.introDone, 0);
    QCOMPARE(back.accounts[0]->accountName, QStringLiteral("Home"));
}

// ---- Account list ------------------------------------------------------------------------------

void TestSettingsScreen::moveButtonsFollowThePosition()
{
    Fixture f(3);
    // A pair of (up enabled, down enabled). The first row cannot move up, the last cannot move
    // down, and a lone account can move neither way.
    const auto state = [&] { return qMakePair(f.form->upButton->isEnabled(), f.form->downButton->isEnabled()); };
    f.form->settingsLVChange(0);
    QCOMPARE(state(), qMakePair(false, true));
    f.form->settingsLVChange(1);
    QCOMPARE(state(), qMakePair(true, true));
    f.form->settingsLVChange(2);
    QCOMPARE(state(), qMakePair(true, false));
    Fixture one(1);
    QCOMPARE(qMakePair(one.form->upButton->isEnabled(), one.form->downButton->isEnabled()), qMakePair(false, false));
}

void TestSettingsScreen::movingSwapsTheAccountFiles()
{
    Fixture f(3);
    // Only accounts 0 and 1 get files. Account 2 has none, so the swap must not create any for it.
    for (const char *kind : {"components", "layouts", "alerts"})
        for (int n = 0; n < 2; ++n)
            writeFile(f.accountFile(kind, n), QByteArray(kind) + QByteArray::number(n));
    // The pictures move along: the list file and the picture folder of each account.
    QDir(f.dir.path()).mkpath(QStringLiteral("LImages/a0"));
    QDir(f.dir.path()).mkpath(QStringLiteral("LImages/a1"));
    writeFile(f.dir.filePath(QStringLiteral("LImages/a0/p1i1.dat")), "picture of 0");
    writeFile(f.dir.filePath(QStringLiteral("LImages/a1/p1i1.dat")), "picture of 1");
    // Left behind by a swap that was cut short: it must not end up as anyone's file.
    writeFile(f.dir.filePath(QStringLiteral("components.dxt")), "stale");
    // Two stored values. After the move down, the first is gone and the one whose key begins with
    // 2 is kept.
    setStoredValue(QStringLiteral("0.1/1/1"), QStringLiteral("x"));
    setStoredValue(QStringLiteral("2.1/1/1"), QStringLiteral("y"));

    f.form->settingsLVChange(0);
    // Moving Home down swaps it with Office in prefs and in the list. The selection follows Home
    // to row 1, and the numbered files and picture folders of rows 0 and 1 trade places.
    f.form->downButton->click();
    QCOMPARE(f.controller->prefs.accounts[0]->accountName, QStringLiteral("Office"));
    QCOMPARE(f.controller->prefs.accounts[1]->accountName, QStringLiteral("Home"));
    QCOMPARE(f.form->prevIndex, 1);
    QCOMPARE(f.form->settingsLV->currentItem()->text(), QStringLiteral("Home"));
    for (const char *kind : {"components", "layouts", "alerts"}) {
        QCOMPARE(readFile(f.accountFile(kind, 0)), QByteArray(kind) + "1");
        QCOMPARE(readFile(f.accountFile(kind, 1)), QByteArray(kind) + "0");
    }
    QVERIFY(!QFile::exists(f.dir.filePath(QStringLiteral("components.dxt"))));
    QCOMPARE(readFile(f.dir.filePath(QStringLiteral("LImages/a0/p1i1.dat"))), QByteArray("picture of 1"));
    QCOMPARE(readFile(f.dir.filePath(QStringLiteral("LImages/a1/p1i1.dat"))), QByteArray("picture of 0"));
    QVERIFY(getStoredValue(QStringLiteral("0.1/1/1")).isEmpty());
    QCOMPARE(getStoredValue(QStringLiteral("2.1/1/1")), QStringLiteral("y"));
    // The move leaves this flag set so the layout is reloaded and the settings are saved later.
    QVERIFY(f.form->needToReloadLayoutAndSaveSettings);

    // Moving back up restores the original files, so two opposite moves leave everything as
    // before.
    f.form->upButton->click();
    QCOMPARE(f.controller->prefs.accounts[0]->accountName, QStringLiteral("Home"));
    QCOMPARE(readFile(f.accountFile("components", 0)), QByteArray("components0"));
    QCOMPARE(readFile(f.accountFile("components", 1)), QByteArray("components1"));
}

void TestSettingsScreen::removingMovesLaterFilesIntoPlace()
{
    Fixture f(3);
    for (int n = 0; n < 3; ++n)
        writeFile(f.accountFile("layouts", n), "layout of " + QByteArray::number(n));
    f.form->settingsLVChange(1);
    // Declining the removal question leaves all three accounts in place.
    f.dialogs.answerYes = false;
    f.form->minButton->click();
    QCoreApplication::processEvents(); // the answer comes through the event loop
    QCOMPARE(int(f.controller->prefs.accounts.size()), 3);

    f.dialogs.answerYes = true;
    // Removing Office deletes its layout file and moves Cabin's layouts.2 to layouts.1, so file
    // numbers keep matching list positions and no file with the old last number remains.
    f.form->minButton->click();
    QCoreApplication::processEvents(); // the answer comes through the event loop
    QCOMPARE(f.dialogs.questions.last(), QStringLiteral("Are you sure you want to remove this account?"));
    QCOMPARE(int(f.controller->prefs.accounts.size()), 2);
    QCOMPARE(f.controller->prefs.accounts[0]->accountName, QStringLiteral("Home"));
    QCOMPARE(f.controller->prefs.accounts[1]->accountName, QStringLiteral("Cabin"));
    QCOMPARE(readFile(f.accountFile("layouts", 0)), QByteArray("layout of 0"));
    QCOMPARE(readFile(f.accountFile("layouts", 1)), QByteArray("layout of 2"));
    QVERIFY(!QFile::exists(f.accountFile("layouts", 2)));
    QCOMPARE(f.form->prevIndex, 0);
    QCOMPARE(f.form->settingsLV->count(), 2);
}

void TestSettingsScreen::removingTheOnlyAccountLeavesANewOne()
{
    Fixture f(1);
    writeFile(f.accountFile("components", 0), "old");
    // answerYes is true by default, so the removal goes ahead without the test setting it.
    f.form->minButton->click();
    QCoreApplication::processEvents(); // the answer comes through the event loop
    // The list never becomes empty. A fresh New account without a host takes the place, the old
    // file is deleted and the minus button stays enabled.
    QCOMPARE(int(f.controller->prefs.accounts.size()), 1);
    QCOMPARE(f.controller->prefs.accounts[0]->accountName, QStringLiteral("New account"));
    QVERIFY(f.controller->prefs.accounts[0]->LocalHost.isEmpty());
    QVERIFY(!QFile::exists(f.accountFile("components", 0)));
    QCOMPARE(f.form->accountNameEdit->text(), QStringLiteral("New account"));
    QVERIFY(f.form->minButton->isEnabled());
}

// ---- Checks ------------------------------------------------------------------------------------

void TestSettingsScreen::checkResults_data()
{
    // Each row gives the status the test reports for the local and the remote check. 200 is
    // accepted, 401 refused, and 0 or 503 count as unreachable.
    QTest::addColumn<int>("local");
    QTest::addColumn<int>("remote");
    QTest::addColumn<QString>("credentials");
    QTest::addColumn<QString>("localRow");
    QTest::addColumn<QString>("remoteRow");
    QTest::addColumn<int>("timer");
    // Refused here, accepted there: the credentials are good; the host answered.
    QTest::newRow("401 and 200") << 401 << 200 << "OK" << "OK" << "OK" << 2000;
    QTest::newRow("200 and 401") << 200 << 401 << "OK" << "OK" << "OK" << 2000;
    // Refused on both hosts: the credentials fail, although both hosts answered. The timer is 4000
    // ms exactly when no host answered 200, otherwise it is 2000.
    QTest::newRow("both 401") << 401 << 401 << "Failed" << "OK" << "OK" << 4000;
    QTest::newRow("200 and unreachable") << 200 << 0 << "OK" << "OK" << "Failed" << 2000;
    QTest::newRow("401 and unreachable") << 401 << 0 << "Failed" << "OK" << "Failed" << 4000;
    // With no answer from either host, the credentials row stays empty rather than showing Failed.
    QTest::newRow("both unreachable") << 0 << 503 << "" << "Failed" << "Failed" << 4000;
}

void TestSettingsScreen::checkResults()
{
    QFETCH(int, local);
    QFETCH(int, remote);
    QFETCH(QString, credentials);
    QFETCH(QString, localRow);
    QFETCH(QString, remoteRow);
    QFETCH(int, timer);
    Fixture f;
    // A remote host makes Apply check both hosts, not only the local one.
    f.shown().RemoteHost = QStringLiteral("hall.example");
    f.form->settingsLVChange(0);
    f.form->show();
    f.form->applyButton->click();
    QVERIFY(f.form->popupPanel->isVisible());
    QVERIFY(f.form->accountChecking->isVisible());
    QCOMPARE(f.form->button2->text(), QStringLiteral("Cancel"));
    // After one answer the checking indicator stays. Only the second answer ends the check and
    // turns Cancel into OK.
    f.controller->onAccountCheckResult(local, 21, QString());
    QVERIFY(f.form->accountChecking->isVisible());
    f.controller->onAccountCheckResult(remote, 22, QString());
    QVERIFY(!f.form->accountChecking->isVisible());
    QCOMPARE(f.form->credentialsResult->text(), credentials);
    QCOMPARE(f.form->localResult->text(), localRow);
    QCOMPARE(f.form->remoteResult->text(), remoteRow);
    QCOMPARE(f.form->button2->text(), QStringLiteral("OK"));
    QVERIFY(f.form->checkTimer.isActive());
    QCOMPARE(f.form->checkTimer.interval(), timer);

    // The layer closes; a check that succeeded brings the profile list.
    const int before = int(f.sent.size());
    f.form->button2->click();
    QVERIFY(!f.form->popupPanel->isVisible());
    const bool anyOK = local == 200 || remote == 200;
    QCOMPARE(int(f.sent.size()) - before, anyOK ? 2 : 0);
    if (anyOK)
        QCOMPARE(f.sent.last().toDo, 3);
    // A late answer changes nothing any more.
    f.controller->onAccountCheckResult(200, 21, QString());
    QVERIFY(!f.form->popupPanel->isVisible());
}

void TestSettingsScreen::validationCodeRetry_data()
{
    // The first 88 answer on tag 21 asks for the validation code only when no certificate is
    // known. A confirmed code, or a known certificate, sends the check once more, and a declined
    // code gives up.
    QTest::addColumn<QString>("appCertificate");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("codesAsked");
    QTest::addColumn<int>("retries");
    QTest::newRow("new device, code confirmed") << "" << true << 1 << 1;
    QTest::newRow("new device, code declined") << "" << false << 1 << 0;
    QTest::newRow("known certificate, tried again at once") << "abcdef" << true << 0 << 1;
}

void TestSettingsScreen::validationCodeRetry()
{
    QFETCH(QString, appCertificate);
    QFETCH(bool, confirm);
    QFETCH(int, codesAsked);
    QFETCH(int, retries);
    Fixture f;
    f.shown().RemoteHost = QStringLiteral("hall.example");
    f.shown().appCertificate = appCertificate;
    // MVC is the code the question shows. A confirmation copies it into manMVC, which otherwise
    // stays -1.
    f.shown().MVC = 4711;
    f.form->settingsLVChange(0);
    f.dialogs.confirmCode = confirm;
    f.form->applyButton->click();
    QCOMPARE(f.checkTags(), QList<int>({21, 22}));
    f.controller->onAccountCheckResult(88, 21, QString());
    QCoreApplication::processEvents(); // the answer comes through the event loop
    QCOMPARE(int(f.dialogs.codesAsked.size()), codesAsked);
    if (codesAsked)
        QCOMPARE(f.dialogs.codesAsked.first(), 4711);
    QCOMPARE(f.shown().manMVC, confirm && codesAsked ? 4711 : -1);
    QCOMPARE(f.checkTags().count(21), 1 + retries);
    // The retry is used up: a second 88 is a failure.
    if (retries) {
        // While the retry is out, result1 is kPending. A second 88 sends nothing new and turns it
        // to kFailed.
        QCOMPARE(f.form->result1, SettingsScreen::kPending);
        f.controller->onAccountCheckResult(88, 21, QString());
        QCoreApplication::processEvents(); // the answer comes through the event loop
        QCOMPARE(f.checkTags().count(21), 2);
    }
    QCOMPARE(f.form->result1, SettingsScreen::kFailed);
}

// The second host's certificate question arrives while the first one's popup is open.
void TestSettingsScreen::oneCodeConfirmsBothHosts()
{
    Fixture f;
    f.shown().RemoteHost = QStringLiteral("hall.example");
    f.shown().MVC = 815;
    f.form->settingsLVChange(0);
    f.form->applyButton->click();
    // The second host's 88 arrives from inside the first code question. Only one question is
    // asked, and the confirmation resends both checks, giving 21, 22, 21, 22.
    f.dialogs.whileAsking = [&] { f.controller->onAccountCheckResult(88, 22, QString()); };
    f.controller->onAccountCheckResult(88, 21, QString());
    QCoreApplication::processEvents(); // the answer comes through the event loop
    QCOMPARE(f.dialogs.codesAsked, QList<int>({815}));
    QCOMPARE(f.checkTags(), QList<int>({21, 22, 21, 22}));
    f.dialogs.whileAsking = nullptr;
    // Both resent checks then succeed without another question.
    f.controller->onAccountCheckResult(200, 21, QString());
    f.controller->onAccountCheckResult(200, 22, QString());
    QCOMPARE(f.form->localResult->text(), QStringLiteral("OK"));
    QCOMPARE(f.form->remoteResult->text(), QStringLiteral("OK"));
    QCOMPARE(f.dialogs.codesAsked.size(), 1);
}

// ---- Profiles ----------------------------------------------------------------------------------

void TestSettingsScreen::profilesLoadedAndLoaded()
{
    Fixture f(2);
    // Before any load, the list holds one disabled hint row and the load button is off.
    QCOMPARE(f.form->profilesList->count(), 1);
    QVERIFY(!(f.form->profilesList->item(0)->flags() & Qt::ItemIsEnabled));
    QCOMPARE(f.form->profilesList->item(0)->text(), QStringLiteral("Please refresh the profile list"));
    QVERIFY(!f.form->loadProfileButton->isEnabled());

    QString loading;
    int hidden = 0;
    f.form->hooks.showLoading = [&](const QString &t) { loading = t; };
    f.form->hooks.hideLoading = [&] { ++hidden; };
    f.form->settingsLVChange(1);
    f.form->button1->click();
    QCOMPARE(loading, QStringLiteral("Loading profiles, one moment please . . ."));
    QCOMPARE(f.sent.last().toDo, 3);
    QCOMPARE(f.controller->prefs.accountNumber, 1);
    // The reply is read line by line as a number, a space and then the name. CRLF and LF both end
    // a line, a line without a leading number is dropped, and U+1F4C1 in a name becomes U+2630.
    f.controller->onProfilesLoaded(QStringLiteral("1 House\r\n2 Wall panel \U0001F4C1 kitchen\nnot a profile\n"));
    QCOMPARE(hidden, 1);
    QCOMPARE(f.form->profilesList->count(), 2);
    QCOMPARE(f.form->profilesList->item(1)->text(), QStringLiteral("Wall panel \u2630 kitchen"));
    QCOMPARE(f.shown().profiles.size(), size_t(2));
    QCOMPARE(f.shown().profiles[1].Name, QStringLiteral("Wall panel \u2630 kitchen"));
    // No profile chosen yet: the first one counts as a new choice.
    QVERIFY(f.form->profileChanged);

    // Loading profile 2 with snapping ticked stores Profile 2, resets preferedDesign to -1, turns
    // autoSnap on and calls onLoadProfile once. The screen is not closed, and settings.xcf is
    // written.
    f.form->profilesList->setCurrentRow(1);
    f.form->snapCheck->setChecked(true);
    f.form->loadProfileButton->click();
    QCOMPARE(f.shown().Profile, 2);
    QCOMPARE(f.shown().preferedDesign, -1);
    QVERIFY(f.controller->prefs.autoSnap);
    QCOMPARE(f.loadProfileCalls, 1);
    QVERIFY(f.done.isEmpty());
    AppSettings back;
    loadSettings(getDataDir() + QStringLiteral("settings.xcf"), back);
    QCOMPARE(back.accountNumber, 1);
    QCOMPARE(back.accounts[1]->Profile, 2);
}

// ---- PIN ---------------------------------------------------------------------------------------

void TestSettingsScreen::pinSetup_data()
{
    QTest::addColumn<QString>("oldPin");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("repeatMatches");
    QTest::addColumn<bool>("remove");
    // "old" and "typed" name which PIN the stored hash must match afterwards.
    QTest::addColumn<QString>("pinAfter"); // "old", "typed" or "none"
    QTest::addColumn<bool>("flagsAfter");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("new pin repeated") << "" << "2468" << true << false << "typed" << true << QStringList();
    QTest::newRow("repeated differently keeps the old pin")
        << "1357" << "2468" << false << false << "old" << true << QStringList({"Warning|PIN is not the same."});
    // An empty field on Return is no new PIN. Nothing is repeated, the old hash stays and only the
    // check boxes are taken over.
    QTest::newRow("empty field keeps the pin, takes the flags") << "1357" << "" << true << false << "old" << true
                                                                << QStringList();
    QTest::newRow("removed pin clears every flag") << "1357" << "" << true << true << "none" << false << QStringList();
    QTest::newRow("no pin, no flags") << "" << "" << true << false << "none" << false << QStringList();
}

void TestSettingsScreen::pinSetup()
{
    QFETCH(QString, oldPin);
    QFETCH(QString, typed);
    QFETCH(bool, repeatMatches);
    QFETCH(bool, remove);
    QFETCH(QString, pinAfter);
    QFETCH(bool, flagsAfter);
    QFETCH(QStringList, messages);
    Fixture f;
    AppSettings &p = f.controller->prefs;
    // An old PIN is stored as a hash, and the scene and Sem flags start set only when a PIN
    // exists.
    p.SetupPIN = oldPin.isEmpty() ? QString() : hashPIN(oldPin);
    p.pinRequiredForScene = p.pinRequiredForSem = !oldPin.isEmpty();
    f.form->show();
    f.form->pinButton->click();
    QVERIFY(f.form->pinPopupPanelBackground->isVisible());
    // Opening the PIN layer puts the focus into the PIN field, which starts empty.
    QCOMPARE(f.form->focusWidget(), f.form->pinEdit);
    QVERIFY(f.form->pinEdit->text().isEmpty()); // the PIN itself is never shown
    QCOMPARE(f.form->pinStateLabel->text(),
             oldPin.isEmpty() ? QStringLiteral("No PIN is set.") : QStringLiteral("A PIN is set."));
    QCOMPARE(f.form->sceneCheck->isChecked(), !oldPin.isEmpty());
    QCOMPARE(f.form->schedulerCheck->isChecked(), false);
    // Remove clears and disables the flags at once, before Return is pressed.
    if (remove) {
        f.form->pinRemoveButton->click();
        QVERIFY(!f.form->sceneCheck->isChecked());
        QVERIFY(!f.form->semCheck->isChecked());
        QVERIFY(!f.form->sceneCheck->isEnabled());
    }
    // Digits are entered through the on-screen keypad, not through key events.
    for (const QChar c : typed)
        f.form->PINKeypad->key(c.digitValue())->click();
    QCOMPARE(f.form->pinEdit->text(), typed);
    f.form->schedulerCheck->setChecked(true);
    f.repeatMatches = repeatMatches;
    // Return submits. A non-empty PIN is first passed to repeatPIN, and a mismatch shows the
    // warning.
    QTest::keyClick(f.form->pinEdit, Qt::Key_Return);
    QCOMPARE(f.dialogs.messages, messages);
    QCOMPARE(f.pinsRepeated, typed.isEmpty() ? QStringList() : QStringList({typed}));
    // A refused repetition keeps the layer open with the field emptied.
    QCOMPARE(f.form->pinPopupPanelBackground->isVisible(), !repeatMatches);
    if (!repeatMatches)
        QVERIFY(f.form->pinEdit->text().isEmpty());

    AppSettings back;
    loadSettings(getDataDir() + QStringLiteral("settings.xcf"), back);
    // A refused repetition saves nothing, so the in-memory prefs are checked instead of the file.
    // They must still hold the old PIN.
    const AppSettings &stored = repeatMatches ? back : p;
    if (pinAfter == QLatin1String("none")) {
        QVERIFY(stored.SetupPIN.isEmpty());
    } else {
        const QString pin = pinAfter == QLatin1String("old") ? oldPin : typed;
        // The stored PIN is checked as a hash that pinMatches accepts for the expected digits.
        QVERIFY(isPinHash(stored.SetupPIN));
        QVERIFY(pinMatches(pin, stored.SetupPIN));
    }
    if (repeatMatches) {
        // The scheduler flag follows the box ticked before Return. Sem keeps its set value only
        // when a PIN existed, and the alert flag stays off.
        QCOMPARE(stored.pinRequiredForScheduler, flagsAfter);
        QCOMPARE(stored.pinRequiredForSem, flagsAfter && !oldPin.isEmpty());
        QVERIFY(!stored.pinRequiredForAlert);
    }
}

void TestSettingsScreen::pinKeypad_data()
{
    // Each row puts the caret somewhere, presses one key and checks text and caret. Digits insert
    // at the caret; -1 deletes the character before it and does nothing at position 0.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("key"); // -1 delete
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("caretAfter");
    QTest::newRow("digit at the end") << "12" << 2 << 3 << "123" << 3;
    QTest::newRow("digit in the middle") << "12" << 1 << 9 << "192" << 2;
    QTest::newRow("digit at the start") << "12" << 0 << 0 << "012" << 1;
    QTest::newRow("delete at the end") << "123" << 3 << -1 << "12" << 2;
    QTest::newRow("delete in the middle") << "123" << 2 << -1 << "13" << 1;
    QTest::newRow("delete at the start does nothing") << "123" << 0 << -1 << "123" << 0;
    QTest::newRow("delete in an empty field") << "" << 0 << -1 << "" << 0;
}

void TestSettingsScreen::pinKeypad()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(int, key);
    QFETCH(QString, after);
    QFETCH(int, caretAfter);
    // The keypad edits the line edit it was constructed with.
    QLineEdit edit;
    PinKeypad pad(&edit);
    edit.setText(text);
    edit.setCursorPosition(caret);
    pad.key(key)->click();
    QCOMPARE(edit.text(), after);
    QCOMPARE(edit.cursorPosition(), caretAfter);
    // The delete key is labelled with U+232B.
    QCOMPARE(pad.key(-1)->text(), QStringLiteral("\u232B"));
    // Keypad keys take no focus, so a click leaves focus and caret in the edit.
    QCOMPARE(pad.key(key)->focusPolicy(), Qt::NoFocus);
}

void TestSettingsScreen::pinPopupForm_data()
{
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("pressOK");
    QTest::addColumn<int>("result");
    // expected may be a hash or plain digits. Both forms accept the right entry.
    QTest::newRow("right pin against a hash") << hashPIN(QStringLiteral("4321")) << "4321" << true
                                              << int(QDialog::Accepted);
    QTest::newRow("right plain pin") << "4321" << "4321" << true << int(QDialog::Accepted);
    QTest::newRow("wrong pin") << "4321" << "4322" << true << int(QDialog::Rejected);
    QTest::newRow("cancel with the right pin") << "4321" << "4321" << false << int(QDialog::Rejected);
    QTest::newRow("empty entry") << "4321" << "" << true << int(QDialog::Rejected);
}

void TestSettingsScreen::pinPopupForm()
{
    QFETCH(QString, expected);
    QFETCH(QString, entered);
    QFETCH(bool, pressOK);
    QFETCH(int, result);
    PinPopup dialog;
    dialog.expectedPIN = expected;
    QList<bool> webViews;
    // onWebViewsVisible receives false when the popup opens and true when it closes, as the last
    // check shows.
    dialog.onWebViewsVisible = [&](bool visible) { webViews << visible; };
    QList<int> results;
    // finished is recorded with its result code, so the outcome is read without a blocking exec.
    connect(&dialog, &QDialog::finished, &dialog, [&](int r) { results << r; });
    dialog.showText(QStringLiteral("Please repeat PIN"));
    // Shown without blocking: the test goes on with the dialog open.
    QVERIFY(dialog.visact());
    // Focus arrives after showing, so QTRY polls until it is in the PIN field.
    QTRY_COMPARE(dialog.focusWidget(), dialog.pinEdit);
    QVERIFY(results.isEmpty());
    for (const QChar c : entered)
        dialog.keypad->key(c.digitValue())->click();
    (pressOK ? dialog.okButton : dialog.cancelButton)->click();
    QCOMPARE(results, QList<int>{result});
    // After either button the popup is no longer shown, and its label keeps the text it was shown
    // with.
    QVERIFY(!dialog.visact());
    QCOMPARE(dialog.pinLabel->text(), QStringLiteral("Please repeat PIN"));
    // The height is 414 design units, scaled through Design::px like every size in the grabs.
    QCOMPARE(dialog.height(), Design::px(414));
    QCOMPARE(webViews, QList<bool>({false, true}));
}

void TestSettingsScreen::pinSettingsScreen()
{
    // A standalone PIN screen on its own prefs and data folder, built without a Fixture.
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    Dialogs dialogs;
    AppSettings prefs;
    prefs.SetupPIN = hashPIN(QStringLiteral("1111"));
    prefs.pinRequiredForStyle = true;
    PinSettingsScreen form(prefs);
    bool matches = false;
    QStringList repeated;
    form.repeatPIN = [&](const QString &, const QString &pin, std::function<void(bool)> then) {
        repeated << pin;
        then(matches);
    };
    // saved starts false, so an okClick that does not call back, or calls back with false, both
    // count as the screen staying open.
    const auto ok = [&form] {
        bool saved = false;
        form.okClick([&saved](bool s) { saved = s; });
        return saved;
    };
    form.formShow();
    QVERIFY(form.pinEdit->text().isEmpty());
    QVERIFY(form.styleCheck->isChecked());
    QCOMPARE(form.stateLabel->text(), QStringLiteral("A PIN is set."));

    // The first try has a failing repeat. The old hash stays and the warning is shown once.
    QTest::keyClicks(form.pinEdit, QStringLiteral("2222"));
    QVERIFY(!ok()); // stays open
    QCOMPARE(dialogs.messages, QStringList({"Warning|PIN is not the same."}));
    QVERIFY(pinMatches(QStringLiteral("1111"), prefs.SetupPIN));

    // The PIN is typed again with the repeat now matching. repeatPIN saw 2222 on both tries.
    QTest::keyClicks(form.pinEdit, QStringLiteral("2222"));
    matches = true;
    form.alertCheck->setChecked(true);
    QVERIFY(ok());
    QCOMPARE(repeated, QStringList({"2222", "2222"}));
    QVERIFY(pinMatches(QStringLiteral("2222"), prefs.SetupPIN));
    QVERIFY(prefs.pinRequiredForAlert && prefs.pinRequiredForStyle);

    // Showing again and pressing Remove unticks the flags. OK then empties the PIN and clears both
    // flags.
    form.formShow();
    form.removeButton->click();
    QVERIFY(!form.styleCheck->isChecked());
    QVERIFY(ok());
    QVERIFY(prefs.SetupPIN.isEmpty());
    QVERIFY(!prefs.pinRequiredForAlert && !prefs.pinRequiredForStyle);
}

// Enter walks the account fields, Tab stays inside an open layer, Escape closes it.
void TestSettingsScreen::keyboard()
{
    Fixture f;
    f.form->show();
    // The window must be active for key events to move the application focus.
    QApplication::setActiveWindow(f.form.get());
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    QCOMPARE(QApplication::focusWidget(), f.form->settingsLV);
    f.form->accountNameEdit->setFocus();
    // Return moves the focus along this chain of fields, from the account name down to the relay
    // box.
    const QList<QWidget *> order = {f.form->usernameEdit, f.form->passwordEdit, f.form->ipEdit,
                                    f.form->ipExternEdit, f.form->sharedKeyEdit, f.form->m_relayCheck};
    for (QWidget *next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), next);
    }

    f.form->pinButton->setFocus();
    QTest::keyClick(f.form->pinButton, Qt::Key_Return);
    QVERIFY(f.form->pinPopupPanelBackground->isVisible());
    QCOMPARE(QApplication::focusWidget(), f.form->pinEdit);
    // Fifteen Tabs in a row must never take the focus out of the open PIN layer. The message names
    // the widget if it does.
    for (int i = 0; i < 15; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY2(f.form->pinPopupPanelBackground->isAncestorOf(QApplication::focusWidget()),
                 qPrintable(QApplication::focusWidget()->objectName()));
    }
    // Escape closes only the open layer and returns the focus to the button that opened it. A
    // second Escape closes the screen with done false.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!f.form->pinPopupPanelBackground->isVisible());
    QCOMPARE(QApplication::focusWidget(), f.form->pinButton);
    QVERIFY(f.done.isEmpty());
    QTest::keyClick(f.form->pinButton, Qt::Key_Escape);
    QCOMPARE(f.done, QList<bool>({false}));
}

// ---- Preferences and closing -------------------------------------------------------------------

void TestSettingsScreen::okStoresPreferences()
{
    Fixture f;
    AppSettings &p = f.controller->prefs;
    // Auto-hide is only available while snapping is on.
    QVERIFY(!f.form->autoHideCheck->isEnabled());
    f.form->snapCheck->setChecked(true);
    QVERIFY(f.form->autoHideCheck->isEnabled());
    f.form->autoHideCheck->setChecked(true);
    f.form->m_fullScreenButtonsCheck->setChecked(true);
    // The graphics fix is kept as the file GPXF containing 1 and deleted when switched off.
    f.form->graphicsFixCheck->setChecked(true);
    f.typeInto(f.form->deviceNameEdit, QStringLiteral("Hall panel"));
    // OK calls onDone(true) and writes both prefs and settings.xcf.
    f.form->OK->click();
    QCOMPARE(f.done, QList<bool>({true}));
    QVERIFY(p.autoSnap && p.autohide && p.fullScreenButtons);
    QCOMPARE(p.deviceName, QStringLiteral("Hall panel"));
    QVERIFY(p.deviceNameChanged);
    QCOMPARE(readFile(getDataDir() + QStringLiteral("GPXF")), QByteArray("1"));
    AppSettings back;
    loadSettings(getDataDir() + QStringLiteral("settings.xcf"), back);
    QVERIFY(back.autoSnap && back.autohide && back.fullScreenButtons);

    // Snapping off takes auto-hide with it.
    f.form->formShow();
    QVERIFY(f.form->autoHideCheck->isChecked());
    f.form->snapCheck->setChecked(false);
    QVERIFY(!f.form->autoHideCheck->isChecked());
    QVERIFY(!f.form->autoHideCheck->isEnabled());
    f.form->graphicsFixCheck->setChecked(false);
    f.form->OK->click();
    QVERIFY(!p.autoSnap && !p.autohide);
    QVERIFY(!QFile::exists(getDataDir() + QStringLiteral("GPXF")));

    // Unapplied edits are not lost without a question; Cancel stores nothing.
    f.form->formShow();
    f.typeInto(f.form->usernameEdit, QStringLiteral("other"));
    f.dialogs.answerYes = false;
    // Declining the question about the unapplied user name still closes with true but does not
    // apply it, so Username keeps user-Home.
    f.form->OK->click();
    QCoreApplication::processEvents(); // the answer comes through the event loop
    QCOMPARE(f.done.size(), 2);
    f.form->m_fullScreenButtonsCheck->setChecked(false);
    // Cancel closes with false and leaves fullScreenButtons as it was stored.
    f.form->cancelButton->click();
    QCOMPARE(f.done, QList<bool>({true, true, false}));
    QVERIFY(p.fullScreenButtons);
    QCOMPARE(f.shown().Username, QStringLiteral("user-Home"));
}

void TestSettingsScreen::languageTranslatesTheScreen()
{
    Fixture f;
    QCOMPARE(f.form->applyButton->text(), QStringLiteral("Apply"));
    int changedCalls = 0;
    f.form->hooks.onLanguageChanged = [&] { ++changedCalls; };
    // The combo keeps language codes as item data. German must exist and not be the first entry.
    const int german = f.form->languageCombo->findData(QStringLiteral("de"));
    QVERIFY(german > 0);
    f.form->languageCombo->setCurrentIndex(german);
    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand, as a user's
    // choice would.
    emit f.form->languageCombo->activated(german);
    QCOMPARE(currentLanguage(), QStringLiteral("de"));
    QCOMPARE(f.controller->Lang, QStringLiteral("de"));
    QCOMPARE(changedCalls, 1);
    // The texts are translated in place, the hint row of the profile list included.
    QCOMPARE(f.form->applyButton->text(), translate(QStringLiteral("Apply")));
    QVERIFY(f.form->applyButton->text() != QStringLiteral("Apply"));
    QCOMPARE(f.form->profilesList->item(0)->text(), translate(QStringLiteral("Please refresh the profile list")));
}

// ---- Looks -------------------------------------------------------------------------------------

void TestSettingsScreen::grabs_data()
{
    // Each row is design, colour scheme and language. The data tag also names the screenshot
    // files.
    QTest::addColumn<int>("design");
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QString>("lang");
    QTest::newRow("classic-en") << 0 << 1 << "en";
    QTest::newRow("classic-de") << 0 << 1 << "de";
    QTest::newRow("one-en") << 1 << 1 << "en";
    QTest::newRow("one-dark-ru") << 1 << 4 << "ru";
    QTest::newRow("one-cut-fr") << 1 << 6 << "fr";
}

// Every screen and dialog drawn for a look, with no caption cut off.
void TestSettingsScreen::grabs()
{
    QFETCH(int, design);
    QFETCH(int, scheme);
    QFETCH(QString, lang);
    // Language and design are set before the Fixture, so the screen is built in that look.
    QVERIFY(loadLanguage(lang));
    setCurrentLanguage(lang);
    Design::setDesign(design, scheme, false, false);
    Fixture f(3);
    // Account 1 gets two profiles, a chosen profile and a remote host, so the grab shows a filled
    // list and both check rows.
    f.controller->prefs.accounts[1]->profiles = {{1, QStringLiteral("House")}, {2, QStringLiteral("Wall panel")}};
    f.controller->prefs.accounts[1]->Profile = 2;
    f.controller->prefs.accounts[1]->RemoteHost = QStringLiteral("hall.example");
    f.controller->prefs.SetupPIN = hashPIN(QStringLiteral("1234"));
    f.controller->prefs.pinRequiredForScene = true;
    f.form->formShow();
    f.form->settingsLVChange(1);
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    // The screen opens at 640 by 715 design units.
    QCOMPARE(f.form->size(), QSize(Design::px(640), Design::px(715)));

    // Collects visible labels and buttons that are narrower than their minimum size hint, skipping
    // word-wrapped labels, whose hint does not bound their width. It also collects any widget in
    // the scroll area's viewport whose right edge lies past the viewport.
    const auto clipped = [](QWidget *root) {
        QStringList out;
        for (QWidget *w : root->findChildren<QWidget *>()) {
            if (!w->isVisible() || !(qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w)))
                continue;
            if (auto *l = qobject_cast<QLabel *>(w); l && l->wordWrap())
                continue;
            const auto name = [w] {
                return w->objectName() + QLatin1Char('/') +
                       (qobject_cast<QLabel *>(w) ? qobject_cast<QLabel *>(w)->text()
                                                  : qobject_cast<QAbstractButton *>(w)->text());
            };
            if (w->width() < w->minimumSizeHint().width())
                out << name();
        }
        // Nothing reaches past the right edge of what the scroll box shows.
        if (auto *scroll = root->findChild<QScrollArea *>()) {
            QWidget *view = scroll->viewport();
            for (QWidget *w : view->findChildren<QWidget *>())
                if (w->isVisible() && w->mapTo(view, QPoint(w->width(), 0)).x() > view->width())
                    out << w->objectName() + QStringLiteral(" beyond the edge");
        }
        return out;
    };
    // The data tag goes into each file name, so the rows do not overwrite one another.
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const auto save = [&](QWidget *w, const QString &what) {
        // Files are named settings-<what>-<data tag>.png in the grab folder.
        QVERIFY(w->grab().save(grabDir() + QStringLiteral("/settings-%1-%2.png").arg(what, tag)));
    };
    QCOMPARE(clipped(f.form.get()).join(QLatin1Char(';')), QString());
    save(f.form.get(), QStringLiteral("screen"));

    f.form->applyButton->click();
    // After the first answer the check is still running, so this grab shows the checking state
    // before the second answer.
    f.controller->onAccountCheckResult(401, 21, QString());
    QCoreApplication::processEvents();
    save(f.form.get(), QStringLiteral("checking"));
    f.controller->onAccountCheckResult(0, 22, QString());
    QCoreApplication::processEvents();
    QCOMPARE(clipped(f.form->popupPanel), QStringList());
    save(f.form.get(), QStringLiteral("checked"));
    f.form->button2->click();

    f.form->pinButton->click();
    QTest::keyClicks(f.form->pinEdit, QStringLiteral("12"));
    QCoreApplication::processEvents();
    QCOMPARE(clipped(f.form->pinPopupPanelBackground), QStringList());
    save(f.form.get(), QStringLiteral("pinlayer"));
    f.form->pinPopupCancelButton->click();

    // In a window of the size a fresh installation opens with.
    f.form->resize(Design::px(400), Design::px(650));
    for (int i = 0; i < 3; ++i) // the nested layouts settle one level per round
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    save(f.form.get(), QStringLiteral("narrow"));
    QCOMPARE(clipped(f.form.get()).join(QLatin1Char(';')), QString());
    f.form->pinButton->click();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    save(f.form.get(), QStringLiteral("narrow-pin"));
    // The PIN panel inside the layer is found by the object name layerpanel. It must lie entirely
    // within the narrow window horizontally.
    QWidget *pinPanel = f.form->pinPopupPanelBackground->findChild<QWidget *>(QStringLiteral("layerpanel"));
    const QPoint at = pinPanel->mapTo(f.form.get(), QPoint());
    QVERIFY(at.x() >= 0 && at.x() + pinPanel->width() <= f.form->width());
    // A low window scrolls the panel rather than squeezing its keys.
    QVERIFY(f.form->PINKeypad->key(0)->height() >= Design::px(50));
    QCOMPARE(clipped(f.form->pinPopupPanelBackground), QStringList());
    f.form->pinPopupCancelButton->click();

    // The popup and the PIN settings screen are checked as separate windows, with two digits typed
    // so the filled field is drawn.
    PinPopup popup;
    popup.pinLabel->setText(translate(QStringLiteral("Please repeat PIN")));
    popup.show();
    QVERIFY(QTest::qWaitForWindowExposed(&popup));
    QTest::keyClicks(popup.pinEdit, QStringLiteral("12"));
    QCOMPARE(clipped(&popup), QStringList());
    save(&popup, QStringLiteral("pinpopup"));

    // It uses the fixture's prefs, which hold a PIN and the scene flag, so the screen is drawn
    // with a PIN set.
    PinSettingsScreen pinSettings(f.controller->prefs);
    pinSettings.formShow();
    pinSettings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pinSettings));
    QCOMPARE(clipped(&pinSettings), QStringList());
    save(&pinSettings, QStringLiteral("pinsettings"));
}

// Creates the application object that widget tests need and runs every private slot in declaration
// order, with data rows per _data function.
QTEST_MAIN(TestSettingsScreen)
#include "tst_settingsscreen.moc"
