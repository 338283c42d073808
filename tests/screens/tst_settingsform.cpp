// The settings screen and the PIN dialogs, driven through their controls against a controller
// whose requests are recorded instead of sent, with the dialog hooks answered by the test.
#include "Dialogs.h"
#include "DomusController.h"
#include "LocalImage.h"
#include "PINKeypad.h"
#include "PINPopupForm.h"
#include "PINsettingsForm.h"
#include "PinHash.h"
#include "SettingsFile.h"
#include "SettingsForm.h"
#include "ValueStore.h"
#include "hDesign.h"
#include "hovraBase.h"
#include "hovraLang.h"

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
struct Sent
{
    QString command;
    int toDo = 0;
    int tag = 0;
    TDomus::Route route;
};

// What the dialog hooks were asked, and what they answer.
struct Dialogs
{
    QStringList messages; // "title|text"
    QStringList questions;
    bool answerYes = true;
    QList<int> codesAsked;
    bool confirmCode = true;
    std::function<void()> whileAsking; // what arrives while the code popup waits
    Dialogs()
    {
        DialogHooks &h = dialogHooks();
        h = DialogHooks();
        h.ok = [this](const QString &t, const QString &m) { messages << t + QLatin1Char('|') + m; };
        h.yesNo = [this](const QString &, const QString &m) {
            questions << m;
            return answerYes;
        };
        h.validationCode = [this](const QString &, const QString &, int code) {
            codesAsked << code;
            if (whileAsking)
                whileAsking();
            return confirmCode;
        };
    }
    ~Dialogs() { dialogHooks() = DialogHooks(); }
};

std::unique_ptr<ThovraSettings> account(const QString &name, const QString &host = QString())
{
    auto a = std::make_unique<ThovraSettings>();
    a->Accountname = name;
    a->LocalHost = host;
    if (!host.isEmpty()) {
        a->Username = QStringLiteral("user-") + name;
        a->Password = QStringLiteral("secret-") + name;
    }
    return a;
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    // On failure QVERIFY records it and returns from this helper only, so the calling test goes on
    // and fails later at its own comparisons.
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
    // Members are destroyed in reverse order: the dialog hooks are reset first, then the form, the
    // images and the controller, and the temporary folder last.
    QTemporaryDir dir;
    std::unique_ptr<TDomus> domus;
    std::unique_ptr<TLocalImages> images;
    std::unique_ptr<TsettingsForm> form;
    Dialogs dialogs;
    QList<Sent> sent;
    QList<bool> done;
    int loadProfileCalls = 0;
    std::optional<TFoundDevice> found;
    QStringList pinsRepeated;
    bool repeatMatches = true;

    explicit Fixture(int accounts = 1)
    {
        // The data folder is redirected before the controller exists, so every file the screen
        // writes lands in the temporary folder. Clearing ValueStore keeps values stored by an
        // earlier test out of this one.
        setDataDirOverride(dir.path());
        ValueStore::instance().clear();
        domus = std::make_unique<TDomus>();
        // Requests are recorded here and never sent; the tests then feed answers back through the
        // controller's onAccountCheckResult and onProfilesLoaded.
        domus->sendHook = [this](ThovraRequest *r, TDomus::Route route) {
            sent << Sent{r->postcom, r->toDo, r->tag, route};
        };
        const char *names[] = {"Home", "Office", "Cabin", "Barn"};
        for (int i = 0; i < accounts; ++i)
            domus->prefs.accounts.push_back(account(QString::fromLatin1(names[i]), QStringLiteral("127.0.0.%1").arg(i + 1)));
        images = std::make_unique<TLocalImages>(domus.get());
        form = std::make_unique<TsettingsForm>(*domus, images.get());
        form->hooks.onDone = [this](bool ok) { done << ok; };
        form->hooks.onLoadProfile = [this] { ++loadProfileCalls; };
        form->hooks.foundDevice = [this] { return found; };
        form->hooks.repeatPIN = [this](const QString &, const QString &pin) {
            pinsRepeated << pin;
            return repeatMatches;
        };
        // FormShow runs only after every hook is in place, so the screen fills its fields with
        // these hooks already answering.
        form->FormShow();
    }
    // The account the screen shows is the one at the form's prevIndex, not prefs.accountnr.
    ThovraSettings &shown() const { return *domus->prefs.accounts[size_t(form->prevIndex)]; }
    QList<int> checkTags() const
    {
        QList<int> tags;
        for (const Sent &s : sent)
            if (s.toDo == 12)
                tags << s.tag;
        return tags;
    }
    // Goes through key events as a user would, replacing the whole text. An empty text is sent as
    // Delete on the selection, because keyClicks with an empty string sends nothing and would
    // leave the old text in place.
    void typeInto(QLineEdit *e, const QString &text) const
    {
        e->setFocus();
        e->selectAll();
        if (text.isEmpty())
            QTest::keyClick(e, Qt::Key_Delete);
        else
            QTest::keyClicks(e, text);
    }
    // Builds "<kind>.<n>.xcf" in the data folder; for example, ("layouts", 2) gives
    // "layouts.2.xcf".
    QString accountFile(const char *kind, int n) const
    {
        return dir.filePath(QStringLiteral("%1.%2.xcf").arg(QLatin1String(kind)).arg(n));
    }
};

QString grabDir()
{
    // HOVRA_GRAB_DIR is created on each call if it is missing, so the grabs can be saved into it.
    const QString d = QStringLiteral(HOVRA_GRAB_DIR);
    QDir().mkpath(d);
    return d;
}
} // namespace

class TestSettingsForm : public QObject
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
    void pinSettingsForm();

    void keyboard();

    // Preferences and closing
    void okStoresPreferences();
    void languageTranslatesTheScreen();

    // Looks
    void grabs_data();
    void grabs();
};

// Each test starts from the same design. cleanup restores that design and English after every
// test, because grabs changes both.
void TestSettingsForm::initTestCase()
{
    hDesign::setDesign(1, 1, false, false);
}

void TestSettingsForm::cleanup()
{
    loadLanguage(QStringLiteral("en"));
    setCurrentLanguage(QStringLiteral("en"));
    hDesign::setDesign(1, 1, false, false);
}

// ---- Account fields ----------------------------------------------------------------------------

void TestSettingsForm::hostTextsApplied_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("shown");
    // The rows show that a host typed without a port gets 2199, and that port 2199 is left out of
    // the shown text. An IPv6 address gets brackets only when a port is shown.
    QTest::newRow("address and port") << "127.0.2.7:8443" << "127.0.2.7" << 8443 << "127.0.2.7:8443";
    QTest::newRow("address alone") << "127.0.2.7" << "127.0.2.7" << 2199 << "127.0.2.7";
    QTest::newRow("port 2199 not shown") << "hall.lan:2199" << "hall.lan" << 2199 << "hall.lan";
    QTest::newRow("bracketed ipv6 and port") << "[::1]:2200" << "::1" << 2200 << "[::1]:2200";
    QTest::newRow("bare ipv6") << "::1" << "::1" << 2199 << "::1";
    // Several colons: an address taken whole, not a host and a port.
    QTest::newRow("ipv6 written out") << "0:0:0:0:0:0:0:1" << "0:0:0:0:0:0:0:1" << 2199 << "0:0:0:0:0:0:0:1";
}

void TestSettingsForm::hostTextsApplied()
{
    QFETCH(QString, typed);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, shown);
    Fixture f;
    // The same text goes into the local and the external field, so both parse paths run and both
    // sets of host and port are compared.
    f.typeInto(f.form->IPEdit, typed);
    f.typeInto(f.form->IPExternEdit, typed);
    QVERIFY(f.form->changed);
    f.form->ApplyButton->click();
    QCOMPARE(f.shown().LocalHost, host);
    QCOMPARE(f.shown().LocalPort, port);
    QCOMPARE(f.shown().RemoteHost, host);
    QCOMPARE(f.shown().RemotePort, port);
    QCOMPARE(f.form->IPEdit->text(), shown);
    QCOMPARE(f.form->IPExternEdit->text(), shown);
    QVERIFY(!f.form->changed);
    // Applying valid entries stores them, clears changed and starts one check request for each
    // host, with tags 21 and 22.
    QCOMPARE(f.checkTags(), QList<int>({21, 22}));
    QVERIFY(f.form->PopupPanel->isVisible() || !f.form->isVisible());
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestSettingsForm::badEntriesChangeNothing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("relay");
    QTest::addColumn<QString>("message");
    QTest::newRow("password of five") << "PasswordEdit" << "12345" << false << "Warning|Password too short.";
    QTest::newRow("empty password") << "PasswordEdit" << "" << false << "Warning|Password too short.";
    QTest::newRow("port not a number") << "IPEdit" << "hall:abc" << false
                                       << "Warning|IP or host: The port must be a number from 1 to 65535.";
    QTest::newRow("port too large") << "IPExternEdit" << "hall:70000" << false
                                    << "Warning|IP or host (external): The port must be a number from 1 to 65535.";
    QTest::newRow("space in host") << "IPEdit" << "my hall" << false << "Warning|IP or host: Not a valid host.";
    QTest::newRow("relay without remote host") << "IPExternEdit" << "" << true
                                               << "Warning|For the hovra Connect service the remote host needs to be set with the "
                                                  "serialnumber.";
}

void TestSettingsForm::badEntriesChangeNothing()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, relay);
    QFETCH(QString, message);
    Fixture f;
    // The remote host is cleared and account 0 is loaded again, so the fields show the empty
    // remote host that the relay row depends on.
    f.domus->prefs.accounts[0]->RemoteHost.clear();
    f.form->settingsLVChange(0);
    // A snapshot of everything stored. After the refused Apply it must be identical, so even the
    // valid rename typed beside the bad entry is not kept.
    const QByteArray before = serializeSettingsContent(f.domus->prefs);
    f.typeInto(f.form->AccountNameEdit, QStringLiteral("Renamed"));
    f.typeInto(f.form->findChild<QLineEdit *>(field), text);
    f.form->TunlCB->setChecked(relay);
    f.form->ApplyButton->click();
    // Exactly one warning, naming the field that failed; the edits stay pending and no check
    // starts.
    QCOMPARE(f.dialogs.messages, QStringList({message}));
    QCOMPARE(serializeSettingsContent(f.domus->prefs), before);
    QVERIFY(f.form->changed);
    QVERIFY(f.checkTags().isEmpty());
}

// Six characters are enough; another user name voids what the device issued to the old one.
void TestSettingsForm::userChangeForgetsPairing()
{
    Fixture f;
    ThovraSettings &a = f.shown();
    a.AppToken = QStringLiteral("token");
    a.appcert = QStringLiteral("abcdef");
    a.profiles.push_back({1, QStringLiteral("House")});
    a.AlertSinceWhen = 77;
    // Six digits pass where five are refused, and a new password alone keeps the token and leaves
    // doprofilesload off.
    f.typeInto(f.form->PasswordEdit, QStringLiteral("123456"));
    f.form->ApplyButton->click();
    QCOMPARE(a.Password, QStringLiteral("123456"));
    QCOMPARE(a.AppToken, QStringLiteral("token"));
    QVERIFY(!f.form->doprofilesload);

    // The fields under the check layer wait for it to close.
    QVERIFY(!f.form->UsernameEdit->isEnabled());
    f.form->Button2->click();
    QVERIFY(f.form->UsernameEdit->isEnabled());
    f.typeInto(f.form->UsernameEdit, QStringLiteral("someone-else"));
    f.form->ApplyButton->click();
    QCOMPARE(a.Username, QStringLiteral("someone-else"));
    // A new user name clears the token, the certificate, the profiles and AlertSinceWhen, and sets
    // doprofilesload.
    QVERIFY(a.AppToken.isEmpty());
    QVERIFY(a.appcert.isEmpty());
    QVERIFY(a.profiles.empty());
    QCOMPARE(a.AlertSinceWhen, qint64(0));
    QVERIFY(f.form->doprofilesload);
}

void TestSettingsForm::leavingAnEditedAccountAsks()
{
    Fixture f(2);
    f.typeInto(f.form->SharedKeyEdit, QStringLiteral("new key"));
    f.dialogs.answerYes = false;
    // Answered "no": the screen stays on account 0, the list row goes back to 0, and the unapplied
    // key stays in the field.
    f.form->settingsLV->setCurrentRow(1);
    QCOMPARE(f.dialogs.questions.size(), 1);
    QCOMPARE(f.form->prevIndex, 0);
    QCOMPARE(f.form->settingsLV->currentRow(), 0);
    QCOMPARE(f.form->SharedKeyEdit->text(), QStringLiteral("new key"));

    f.dialogs.answerYes = true;
    // Answered "yes": the screen switches, prefs.accountnr follows, and account 0 loses the
    // unapplied key.
    f.form->settingsLV->setCurrentRow(1);
    QCOMPARE(f.form->prevIndex, 1);
    QCOMPARE(f.domus->prefs.accountnr, 1);
    QVERIFY(f.domus->prefs.accounts[0]->SharedKey.isEmpty());
    // Untouched fields leave without a question.
    f.form->settingsLV->setCurrentRow(0);
    // The count stays at 2 because the move back had nothing to ask about.
    QCOMPARE(f.dialogs.questions.size(), 2);
}

void TestSettingsForm::foundDeviceFillsOnlyEmptyFieldsUntilApplied()
{
    Fixture f(1);
    f.found = TFoundDevice{QStringLiteral("127.0.2.44"), QStringLiteral("hall-panel"), 2200};
    // An account with a host keeps it.
    f.form->settingsLVChange(0);
    QCOMPARE(f.form->IPEdit->text(), QStringLiteral("127.0.0.1"));
    QVERIFY(f.form->SearchHint->isHidden());

    // The new account (index 1) has empty hosts, so its fields are filled from the found device as
    // "address:2200" and "name:2200". The port is shown because it is not 2199.
    f.form->PlusButton->click();
    QCOMPARE(f.form->prevIndex, 1);
    QCOMPARE(f.form->IPEdit->text(), QStringLiteral("127.0.2.44:2200"));
    QCOMPARE(f.form->IPExternEdit->text(), QStringLiteral("hall-panel:2200"));
    QVERIFY(!f.form->SearchHint->isHidden());
    QVERIFY(f.form->SearchHint->text().contains(QStringLiteral("hall-panel")));
    // Shown, not stored.
    QVERIFY(f.shown().LocalHost.isEmpty());
    QVERIFY(f.shown().RemoteHost.isEmpty());
    QVERIFY(f.form->changed);

    f.typeInto(f.form->UsernameEdit, QStringLiteral("panel"));
    f.typeInto(f.form->PasswordEdit, QStringLiteral("secret12"));
    // Apply stores the found address, port and name and hides the hint again.
    f.form->ApplyButton->click();
    QCOMPARE(f.shown().LocalHost, QStringLiteral("127.0.2.44"));
    QCOMPARE(f.shown().LocalPort, 2200);
    QCOMPARE(f.shown().RemoteHost, QStringLiteral("hall-panel"));
    QVERIFY(f.form->SearchHint->isHidden());
}

// "intro" as a name is no name: it asks for the introduction at the next start.
void TestSettingsForm::introTypedAsName()
{
    Fixture f;
    f.domus->prefs.introdone = 1;
    f.typeInto(f.form->AccountNameEdit, QStringLiteral("intro"));
    // Typing "intro" empties the field and resets introdone at once, without Apply; reading
    // settings.xcf back shows both were written and the account name was kept.
    QVERIFY(f.form->AccountNameEdit->text().isEmpty());
    QCOMPARE(f.domus->prefs.introdone, 0);
    ThovraAppSettings back;
    loadSettings(getDataDir() + QStringLiteral("settings.xcf"), back);
    QCOMPARE(back.introdone, 0);
    QCOMPARE(back.accounts[0]->Accountname, QStringLiteral("Home"));
}

// ---- Account list ------------------------------------------------------------------------------

void TestSettingsForm::moveButtonsFollowThePosition()
{
    Fixture f(3);
    // Returns (Up enabled, Down enabled) for the selected row.
    const auto state = [&] { return qMakePair(f.form->UpButton->isEnabled(), f.form->DownButton->isEnabled()); };
    f.form->settingsLVChange(0);
    QCOMPARE(state(), qMakePair(false, true));
    f.form->settingsLVChange(1);
    QCOMPARE(state(), qMakePair(true, true));
    f.form->settingsLVChange(2);
    QCOMPARE(state(), qMakePair(true, false));
    // With a single account, both move buttons are disabled.
    Fixture one(1);
    QCOMPARE(qMakePair(one.form->UpButton->isEnabled(), one.form->DownButton->isEnabled()), qMakePair(false, false));
}

void TestSettingsForm::movingSwapsTheAccountFiles()
{
    Fixture f(3);
    // Accounts 0 and 1 get files whose contents name their kind and number, for example
    // "layouts1". Account 2 has no files.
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
    // After the swap the key for account 0 is expected to be empty, since account 1 had no value,
    // while the key for account 2 is untouched.
    setStoredValue(QStringLiteral("0.1/1/1"), QStringLiteral("x"));
    setStoredValue(QStringLiteral("2.1/1/1"), QStringLiteral("y"));

    f.form->settingsLVChange(0);
    // Down swaps accounts 0 and 1, and the selection follows "Home" to index 1. Their account
    // files and picture folders swap with them.
    f.form->DownButton->click();
    QCOMPARE(f.domus->prefs.accounts[0]->Accountname, QStringLiteral("Office"));
    QCOMPARE(f.domus->prefs.accounts[1]->Accountname, QStringLiteral("Home"));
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
    QVERIFY(f.form->NeedToReloadLayoutAndSaveSettings);

    // Up swaps back, and the files return to where they started.
    f.form->UpButton->click();
    QCOMPARE(f.domus->prefs.accounts[0]->Accountname, QStringLiteral("Home"));
    QCOMPARE(readFile(f.accountFile("components", 0)), QByteArray("components0"));
    QCOMPARE(readFile(f.accountFile("components", 1)), QByteArray("components1"));
}

void TestSettingsForm::removingMovesLaterFilesIntoPlace()
{
    Fixture f(3);
    for (int n = 0; n < 3; ++n)
        writeFile(f.accountFile("layouts", n), "layout of " + QByteArray::number(n));
    f.form->settingsLVChange(1);
    f.dialogs.answerYes = false;
    // Refused removal: all three accounts stay.
    f.form->MinButton->click();
    QCOMPARE(int(f.domus->prefs.accounts.size()), 3);

    f.dialogs.answerYes = true;
    f.form->MinButton->click();
    QCOMPARE(f.dialogs.questions.last(), QStringLiteral("Are you sure you want to remove this account?"));
    QCOMPARE(int(f.domus->prefs.accounts.size()), 2);
    QCOMPARE(f.domus->prefs.accounts[0]->Accountname, QStringLiteral("Home"));
    QCOMPARE(f.domus->prefs.accounts[1]->Accountname, QStringLiteral("Cabin"));
    // Account 2's file moves down to number 1, its old number is deleted, and the selection falls
    // back to index 0.
    QCOMPARE(readFile(f.accountFile("layouts", 0)), QByteArray("layout of 0"));
    QCOMPARE(readFile(f.accountFile("layouts", 1)), QByteArray("layout of 2"));
    QVERIFY(!QFile::exists(f.accountFile("layouts", 2)));
    QCOMPARE(f.form->prevIndex, 0);
    QCOMPARE(f.form->settingsLV->count(), 2);
}

void TestSettingsForm::removingTheOnlyAccountLeavesANewOne()
{
    Fixture f(1);
    writeFile(f.accountFile("components", 0), "old");
    // The only account is replaced by an empty "New account" with its files deleted, and MinButton
    // stays enabled.
    f.form->MinButton->click();
    QCOMPARE(int(f.domus->prefs.accounts.size()), 1);
    QCOMPARE(f.domus->prefs.accounts[0]->Accountname, QStringLiteral("New account"));
    QVERIFY(f.domus->prefs.accounts[0]->LocalHost.isEmpty());
    QVERIFY(!QFile::exists(f.accountFile("components", 0)));
    QCOMPARE(f.form->AccountNameEdit->text(), QStringLiteral("New account"));
    QVERIFY(f.form->MinButton->isEnabled());
}

// ---- Checks ------------------------------------------------------------------------------------

void TestSettingsForm::checkResults_data()
{
    QTest::addColumn<int>("local");
    QTest::addColumn<int>("remote");
    QTest::addColumn<QString>("credentials");
    QTest::addColumn<QString>("localRow");
    QTest::addColumn<QString>("remoteRow");
    QTest::addColumn<int>("timer");
    // Refused here, accepted there: the credentials are good; the host answered.
    QTest::newRow("401 and 200") << 401 << 200 << "OK" << "OK" << "OK" << 2000;
    QTest::newRow("200 and 401") << 200 << 401 << "OK" << "OK" << "OK" << 2000;
    QTest::newRow("both 401") << 401 << 401 << "Failed" << "OK" << "OK" << 4000;
    QTest::newRow("200 and unreachable") << 200 << 0 << "OK" << "OK" << "Failed" << 2000;
    QTest::newRow("401 and unreachable") << 401 << 0 << "Failed" << "OK" << "Failed" << 4000;
    QTest::newRow("both unreachable") << 0 << 503 << "" << "Failed" << "Failed" << 4000;
}

void TestSettingsForm::checkResults()
{
    QFETCH(int, local);
    QFETCH(int, remote);
    QFETCH(QString, credentials);
    QFETCH(QString, localRow);
    QFETCH(QString, remoteRow);
    QFETCH(int, timer);
    Fixture f;
    f.shown().RemoteHost = QStringLiteral("hall.example");
    f.form->settingsLVChange(0);
    // The form is shown here so the visibility checks on the layer mean something.
    f.form->show();
    f.form->ApplyButton->click();
    QVERIFY(f.form->PopupPanel->isVisible());
    QVERIFY(f.form->Accountchecking->isVisible());
    QCOMPARE(f.form->Button2->text(), QStringLiteral("Cancel"));
    // The first result keeps "checking" visible; only the second one replaces it with the three
    // result rows and turns Cancel into OK.
    f.domus->onAccountCheckResult(local, 21, QString());
    QVERIFY(f.form->Accountchecking->isVisible());
    f.domus->onAccountCheckResult(remote, 22, QString());
    QVERIFY(!f.form->Accountchecking->isVisible());
    QCOMPARE(f.form->CredentialsResult->text(), credentials);
    QCOMPARE(f.form->LocalResult->text(), localRow);
    QCOMPARE(f.form->RemoteResult->text(), remoteRow);
    QCOMPARE(f.form->Button2->text(), QStringLiteral("OK"));
    QVERIFY(f.form->checktimer.isActive());
    QCOMPARE(f.form->checktimer.interval(), timer);

    // The layer closes; a check that succeeded brings the profile list.
    const int before = int(f.sent.size());
    f.form->Button2->click();
    QVERIFY(!f.form->PopupPanel->isVisible());
    const bool anyOK = local == 200 || remote == 200;
    QCOMPARE(int(f.sent.size()) - before, anyOK ? 2 : 0);
    if (anyOK)
        QCOMPARE(f.sent.last().toDo, 3);
    // A late answer changes nothing any more.
    f.domus->onAccountCheckResult(200, 21, QString());
    QVERIFY(!f.form->PopupPanel->isVisible());
}

void TestSettingsForm::validationCodeRetry_data()
{
    QTest::addColumn<QString>("appcert");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("codesAsked");
    QTest::addColumn<int>("retries");
    // Empty appcert: the code is asked once, and a retry follows only if it is confirmed. A known
    // certificate: no code is asked and the retry follows at once.
    QTest::newRow("new device, code confirmed") << "" << true << 1 << 1;
    QTest::newRow("new device, code declined") << "" << false << 1 << 0;
    QTest::newRow("known certificate, tried again at once") << "abcdef" << true << 0 << 1;
}

void TestSettingsForm::validationCodeRetry()
{
    QFETCH(QString, appcert);
    QFETCH(bool, confirm);
    QFETCH(int, codesAsked);
    QFETCH(int, retries);
    Fixture f;
    f.shown().RemoteHost = QStringLiteral("hall.example");
    f.shown().appcert = appcert;
    f.shown().MVC = 4711;
    f.form->settingsLVChange(0);
    f.dialogs.confirmCode = confirm;
    f.form->ApplyButton->click();
    QCOMPARE(f.checkTags(), QList<int>({21, 22}));
    // An 88 answer for tag 21. When the code is asked and confirmed, manMVC takes the MVC value;
    // when it is declined or not asked, manMVC is expected to be -1.
    f.domus->onAccountCheckResult(88, 21, QString());
    QCOMPARE(int(f.dialogs.codesAsked.size()), codesAsked);
    if (codesAsked)
        QCOMPARE(f.dialogs.codesAsked.first(), 4711);
    QCOMPARE(f.shown().manMVC, confirm && codesAsked ? 4711 : -1);
    QCOMPARE(f.checkTags().count(21), 1 + retries);
    // The retry is used up: a second 88 is a failure.
    if (retries) {
        // After the single retry the result is pending again. A second 88 starts no third check
        // and ends in failure.
        QCOMPARE(f.form->result1, TsettingsForm::kPending);
        f.domus->onAccountCheckResult(88, 21, QString());
        QCOMPARE(f.checkTags().count(21), 2);
    }
    QCOMPARE(f.form->result1, TsettingsForm::kFailed);
}

// The second host's certificate question arrives while the first one's popup is open.
void TestSettingsForm::oneCodeConfirmsBothHosts()
{
    Fixture f;
    f.shown().RemoteHost = QStringLiteral("hall.example");
    f.shown().MVC = 815;
    f.form->settingsLVChange(0);
    f.form->ApplyButton->click();
    // The 88 for tag 22 is delivered from inside the hook that is asking about tag 21. The code is
    // still asked only once, and both hosts are retried: 21, 22, 21, 22.
    f.dialogs.whileAsking = [&] { f.domus->onAccountCheckResult(88, 22, QString()); };
    f.domus->onAccountCheckResult(88, 21, QString());
    QCOMPARE(f.dialogs.codesAsked, QList<int>({815}));
    QCOMPARE(f.checkTags(), QList<int>({21, 22, 21, 22}));
    f.dialogs.whileAsking = nullptr;
    f.domus->onAccountCheckResult(200, 21, QString());
    f.domus->onAccountCheckResult(200, 22, QString());
    QCOMPARE(f.form->LocalResult->text(), QStringLiteral("OK"));
    QCOMPARE(f.form->RemoteResult->text(), QStringLiteral("OK"));
    QCOMPARE(f.dialogs.codesAsked.size(), 1);
}

// ---- Profiles ----------------------------------------------------------------------------------

void TestSettingsForm::profilesLoadedAndLoaded()
{
    Fixture f(2);
    QCOMPARE(f.form->ProfilesLV->count(), 1);
    // With no profiles loaded, the list holds one disabled placeholder line and Load is disabled.
    QVERIFY(!(f.form->ProfilesLV->item(0)->flags() & Qt::ItemIsEnabled));
    QCOMPARE(f.form->ProfilesLV->item(0)->text(), QStringLiteral("Please refresh the profile list"));
    QVERIFY(!f.form->LoadProfileButton->isEnabled());

    QString loading;
    int hidden = 0;
    f.form->hooks.showLoading = [&](const QString &t) { loading = t; };
    f.form->hooks.hideLoading = [&] { ++hidden; };
    f.form->settingsLVChange(1);
    f.form->Button1->click();
    QCOMPARE(loading, QStringLiteral("Loading profiles, one moment please . . ."));
    QCOMPARE(f.sent.last().toDo, 3);
    QCOMPARE(f.domus->prefs.accountnr, 1);
    // Lines in the form "<number> <name>" are taken, with CRLF or LF endings; a line without a
    // number is dropped. U+1F4C1 in a name comes back as U+2630 in the list and in the stored
    // name.
    f.domus->onProfilesLoaded(QStringLiteral("1 House\r\n2 Wall panel \U0001F4C1 kitchen\nnot a profile\n"));
    QCOMPARE(hidden, 1);
    QCOMPARE(f.form->ProfilesLV->count(), 2);
    QCOMPARE(f.form->ProfilesLV->item(1)->text(), QStringLiteral("Wall panel \u2630 kitchen"));
    QCOMPARE(f.shown().profiles.size(), size_t(2));
    QCOMPARE(f.shown().profiles[1].Name, QStringLiteral("Wall panel \u2630 kitchen"));
    // No profile chosen yet: the first one counts as a new choice.
    QVERIFY(f.form->profilechanged);

    f.form->ProfilesLV->setCurrentRow(1);
    f.form->SnapCB->setChecked(true);
    // Row 1 stores Profile 2, the number from the line and not the row. It resets preferedDesign
    // to -1, applies the snap box, calls onLoadProfile and not onDone, and writes settings.xcf.
    f.form->LoadProfileButton->click();
    QCOMPARE(f.shown().Profile, 2);
    QCOMPARE(f.shown().preferedDesign, -1);
    QVERIFY(f.domus->prefs.autosnap);
    QCOMPARE(f.loadProfileCalls, 1);
    QVERIFY(f.done.isEmpty());
    ThovraAppSettings back;
    loadSettings(getDataDir() + QStringLiteral("settings.xcf"), back);
    QCOMPARE(back.accountnr, 1);
    QCOMPARE(back.accounts[1]->Profile, 2);
}

// ---- PIN ---------------------------------------------------------------------------------------

void TestSettingsForm::pinSetup_data()
{
    QTest::addColumn<QString>("oldPin");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("repeatMatches");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<QString>("pinAfter"); // "old", "typed" or "none"
    QTest::addColumn<bool>("flagsAfter");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("new pin repeated") << "" << "2468" << true << false << "typed" << true << QStringList();
    QTest::newRow("repeated differently keeps the old pin")
        << "1357" << "2468" << false << false << "old" << true << QStringList({"Warning|PIN is not the same."});
    QTest::newRow("empty field keeps the pin, takes the flags") << "1357" << "" << true << false << "old" << true
                                                                << QStringList();
    QTest::newRow("removed pin clears every flag") << "1357" << "" << true << true << "none" << false << QStringList();
    QTest::newRow("no pin, no flags") << "" << "" << true << false << "none" << false << QStringList();
}

void TestSettingsForm::pinSetup()
{
    QFETCH(QString, oldPin);
    QFETCH(QString, typed);
    QFETCH(bool, repeatMatches);
    QFETCH(bool, remove);
    QFETCH(QString, pinAfter);
    QFETCH(bool, flagsAfter);
    QFETCH(QStringList, messages);
    Fixture f;
    ThovraAppSettings &p = f.domus->prefs;
    // An old PIN is stored only as its hash, and the scene and SEM flags are set whenever a PIN
    // exists.
    p.SetupPIN = oldPin.isEmpty() ? QString() : hashPIN(oldPin);
    p.PINreqScene = p.PINreqSEM = !oldPin.isEmpty();
    f.form->show();
    f.form->PINButton->click();
    QVERIFY(f.form->PINpopupPanelBG->isVisible());
    QCOMPARE(f.form->focusWidget(), f.form->PINEdit);
    QVERIFY(f.form->PINEdit->text().isEmpty()); // the PIN itself is never shown
    QCOMPARE(f.form->PINStateLabel->text(),
             oldPin.isEmpty() ? QStringLiteral("No PIN is set.") : QStringLiteral("A PIN is set."));
    QCOMPARE(f.form->SceneCB->isChecked(), !oldPin.isEmpty());
    QCOMPARE(f.form->SchedulerCB->isChecked(), false);
    // Remove unchecks the flag boxes and disables them at once, before any digits are typed.
    if (remove) {
        f.form->PINRemoveButton->click();
        QVERIFY(!f.form->SceneCB->isChecked());
        QVERIFY(!f.form->SEMCB->isChecked());
        QVERIFY(!f.form->SceneCB->isEnabled());
    }
    // Each character's digitValue picks the keypad key, so the digits arrive through the keypad
    // and not through the keyboard.
    for (const QChar c : typed)
        f.form->PINKeypad->key(c.digitValue())->click();
    QCOMPARE(f.form->PINEdit->text(), typed);
    // The scheduler box is checked just before Return, so flagsAfter shows whether flags were
    // taken in each row.
    f.form->SchedulerCB->setChecked(true);
    f.repeatMatches = repeatMatches;
    QTest::keyClick(f.form->PINEdit, Qt::Key_Return);
    QCOMPARE(f.dialogs.messages, messages);
    // The repeat hook is asked only when something was typed.
    QCOMPARE(f.pinsRepeated, typed.isEmpty() ? QStringList() : QStringList({typed}));
    // A refused repetition keeps the layer open with the field emptied.
    QCOMPARE(f.form->PINpopupPanelBG->isVisible(), !repeatMatches);
    if (!repeatMatches)
        QVERIFY(f.form->PINEdit->text().isEmpty());

    ThovraAppSettings back;
    loadSettings(getDataDir() + QStringLiteral("settings.xcf"), back);
    // When the repeat is refused no file is expected, so the prefs in memory are checked instead
    // of settings.xcf.
    const ThovraAppSettings &stored = repeatMatches ? back : p;
    if (pinAfter == QLatin1String("none")) {
        QVERIFY(stored.SetupPIN.isEmpty());
    } else {
        const QString pin = pinAfter == QLatin1String("old") ? oldPin : typed;
        QVERIFY(isPinHash(stored.SetupPIN));
        QVERIFY(pinMatches(pin, stored.SetupPIN));
    }
    if (repeatMatches) {
        // The scheduler flag follows the box whenever a PIN remains. SEM survives only if an old
        // PIN set it and was not removed, and the alert flag is never set here.
        QCOMPARE(stored.PINreqScheduler, flagsAfter);
        QCOMPARE(stored.PINreqSEM, flagsAfter && !oldPin.isEmpty());
        QVERIFY(!stored.PINreqAlert);
    }
}

void TestSettingsForm::pinKeypad_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("key"); // -1 delete
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("caretAfter");
    // A digit is inserted at the caret and the caret moves past it. Delete removes the character
    // before the caret, so at position 0 or in an empty field nothing changes.
    QTest::newRow("digit at the end") << "12" << 2 << 3 << "123" << 3;
    QTest::newRow("digit in the middle") << "12" << 1 << 9 << "192" << 2;
    QTest::newRow("digit at the start") << "12" << 0 << 0 << "012" << 1;
    QTest::newRow("delete at the end") << "123" << 3 << -1 << "12" << 2;
    QTest::newRow("delete in the middle") << "123" << 2 << -1 << "13" << 1;
    QTest::newRow("delete at the start does nothing") << "123" << 0 << -1 << "123" << 0;
    QTest::newRow("delete in an empty field") << "" << 0 << -1 << "" << 0;
}

void TestSettingsForm::pinKeypad()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(int, key);
    QFETCH(QString, after);
    QFETCH(int, caretAfter);
    QLineEdit edit;
    TPINKeypad pad(&edit);
    edit.setText(text);
    edit.setCursorPosition(caret);
    pad.key(key)->click();
    QCOMPARE(edit.text(), after);
    QCOMPARE(edit.cursorPosition(), caretAfter);
    // Key -1 is the backspace key labelled U+232B. The keys take no focus, so a click leaves the
    // caret in the field.
    QCOMPARE(pad.key(-1)->text(), QStringLiteral("\u232B"));
    QCOMPARE(pad.key(key)->focusPolicy(), Qt::NoFocus);
}

void TestSettingsForm::pinPopupForm_data()
{
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("pressOK");
    QTest::addColumn<int>("result");
    // The expected PIN may be a hash or plain text. An empty entry or Cancel gives Rejected even
    // with the right PIN.
    QTest::newRow("right pin against a hash") << hashPIN(QStringLiteral("4321")) << "4321" << true
                                              << int(QDialog::Accepted);
    QTest::newRow("right plain pin") << "4321" << "4321" << true << int(QDialog::Accepted);
    QTest::newRow("wrong pin") << "4321" << "4322" << true << int(QDialog::Rejected);
    QTest::newRow("cancel with the right pin") << "4321" << "4321" << false << int(QDialog::Rejected);
    QTest::newRow("empty entry") << "4321" << "" << true << int(QDialog::Rejected);
}

void TestSettingsForm::pinPopupForm()
{
    QFETCH(QString, expected);
    QFETCH(QString, entered);
    QFETCH(bool, pressOK);
    QFETCH(int, result);
    TPINPopupForm dialog;
    dialog.expectedPIN = expected;
    QList<bool> webViews;
    dialog.onWebViewsVisible = [&](bool visible) { webViews << visible; };
    bool wasVisible = false;
    QWidget *focused = nullptr;
    // A zero timer fires only once an event loop runs, which here is inside ShowModalT. The lambda
    // therefore sees the dialog open, records its state, types and closes it.
    QTimer::singleShot(0, &dialog, [&] {
        wasVisible = dialog.visact();
        focused = dialog.focusWidget();
        for (const QChar c : entered)
            dialog.keypad->key(c.digitValue())->click();
        (pressOK ? dialog.OKButton : dialog.CancelButton)->click();
    });
    QCOMPARE(dialog.ShowModalT(QStringLiteral("Please repeat PIN")), result);
    QVERIFY(wasVisible);
    QCOMPARE(focused, dialog.PINEdit);
    QVERIFY(!dialog.visact());
    QCOMPARE(dialog.PINlabel->text(), QStringLiteral("Please repeat PIN"));
    QCOMPARE(dialog.height(), hDesign::px(414));
    // onWebViewsVisible gets false when the dialog opens and true when it closes.
    QCOMPARE(webViews, QList<bool>({false, true}));
}

void TestSettingsForm::pinSettingsForm()
{
    // No Fixture here: this test sets up its own data folder and dialog hooks around
    // TPINsettingsForm.
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    Dialogs dialogs;
    ThovraAppSettings prefs;
    prefs.SetupPIN = hashPIN(QStringLiteral("1111"));
    prefs.PINreqStyle = true;
    TPINsettingsForm form(prefs);
    bool matches = false;
    QStringList repeated;
    form.repeatPIN = [&](const QString &, const QString &pin) {
        repeated << pin;
        return matches;
    };
    form.FormShow();
    QVERIFY(form.PINEdit->text().isEmpty());
    QVERIFY(form.StyleCB->isChecked());
    QCOMPARE(form.StateLabel->text(), QStringLiteral("A PIN is set."));

    QTest::keyClicks(form.PINEdit, QStringLiteral("2222"));
    // A repeat that does not match keeps the form open with a warning, and the stored PIN stays
    // "1111".
    QVERIFY(!form.OKClick()); // stays open
    QCOMPARE(dialogs.messages, QStringList({"Warning|PIN is not the same."}));
    QVERIFY(pinMatches(QStringLiteral("1111"), prefs.SetupPIN));

    // The field was emptied by the refused repeat, so this gives "2222" again, not "22222222".
    QTest::keyClicks(form.PINEdit, QStringLiteral("2222"));
    matches = true;
    form.AlertCB->setChecked(true);
    QVERIFY(form.OKClick());
    QCOMPARE(repeated, QStringList({"2222", "2222"}));
    QVERIFY(pinMatches(QStringLiteral("2222"), prefs.SetupPIN));
    QVERIFY(prefs.PINreqAlert && prefs.PINreqStyle);

    form.FormShow();
    // Remove unchecks the flag boxes; OK then empties the PIN and clears every flag.
    form.RemoveButton->click();
    QVERIFY(!form.StyleCB->isChecked());
    QVERIFY(form.OKClick());
    QVERIFY(prefs.SetupPIN.isEmpty());
    QVERIFY(!prefs.PINreqAlert && !prefs.PINreqStyle);
}

// Enter walks the account fields, Tab stays inside an open layer, Escape closes it.
void TestSettingsForm::keyboard()
{
    Fixture f;
    f.form->show();
    // The window must be active before key events reach the focus widget.
    QApplication::setActiveWindow(f.form.get());
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    QCOMPARE(QApplication::focusWidget(), f.form->settingsLV);
    f.form->AccountNameEdit->setFocus();
    const QList<QWidget *> order = {f.form->UsernameEdit, f.form->PasswordEdit, f.form->IPEdit,
                                    f.form->IPExternEdit, f.form->SharedKeyEdit, f.form->TunlCB};
    // Each Return moves focus to the next account field, ending at TunlCB.
    for (QWidget *next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), next);
    }

    f.form->PINButton->setFocus();
    QTest::keyClick(f.form->PINButton, Qt::Key_Return);
    QVERIFY(f.form->PINpopupPanelBG->isVisible());
    QCOMPARE(QApplication::focusWidget(), f.form->PINEdit);
    // Fifteen Tabs are more than the layer has controls, so focus must wrap around inside it.
    for (int i = 0; i < 15; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY2(f.form->PINpopupPanelBG->isAncestorOf(QApplication::focusWidget()),
                 qPrintable(QApplication::focusWidget()->objectName()));
    }
    // The first Escape closes only the layer and gives focus back to PINButton. The second one
    // closes the screen with onDone(false).
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!f.form->PINpopupPanelBG->isVisible());
    QCOMPARE(QApplication::focusWidget(), f.form->PINButton);
    QVERIFY(f.done.isEmpty());
    QTest::keyClick(f.form->PINButton, Qt::Key_Escape);
    QCOMPARE(f.done, QList<bool>({false}));
}

// ---- Preferences and closing -------------------------------------------------------------------

void TestSettingsForm::okStoresPreferences()
{
    Fixture f;
    ThovraAppSettings &p = f.domus->prefs;
    // AutoHideCB is enabled only while SnapCB is checked.
    QVERIFY(!f.form->AutoHideCB->isEnabled());
    f.form->SnapCB->setChecked(true);
    QVERIFY(f.form->AutoHideCB->isEnabled());
    f.form->AutoHideCB->setChecked(true);
    f.form->FSButtonsCB->setChecked(true);
    f.form->GraphicsFixCB->setChecked(true);
    f.typeInto(f.form->DeviceNameEdit, QStringLiteral("Hall panel"));
    // OK calls onDone(true), stores the boxes and the device name, sets DeviceNameChanged, writes
    // "1" into GPXF for the graphics box and saves settings.xcf.
    f.form->OK->click();
    QCOMPARE(f.done, QList<bool>({true}));
    QVERIFY(p.autosnap && p.autohide && p.FSButtons);
    QCOMPARE(p.DeviceName, QStringLiteral("Hall panel"));
    QVERIFY(p.DeviceNameChanged);
    QCOMPARE(readFile(getDataDir() + QStringLiteral("GPXF")), QByteArray("1"));
    ThovraAppSettings back;
    loadSettings(getDataDir() + QStringLiteral("settings.xcf"), back);
    QVERIFY(back.autosnap && back.autohide && back.FSButtons);

    // Snapping off takes auto-hide with it.
    f.form->FormShow();
    QVERIFY(f.form->AutoHideCB->isChecked());
    // Unchecking snap also unchecks and disables auto-hide, and turning the graphics box off
    // deletes GPXF.
    f.form->SnapCB->setChecked(false);
    QVERIFY(!f.form->AutoHideCB->isChecked());
    QVERIFY(!f.form->AutoHideCB->isEnabled());
    f.form->GraphicsFixCB->setChecked(false);
    f.form->OK->click();
    QVERIFY(!p.autosnap && !p.autohide);
    QVERIFY(!QFile::exists(getDataDir() + QStringLiteral("GPXF")));

    // Unapplied edits are not lost without a question; Cancel stores nothing.
    f.form->FormShow();
    f.typeInto(f.form->UsernameEdit, QStringLiteral("other"));
    f.dialogs.answerYes = false;
    // With an unapplied user name answered "no", OK does not close, so done keeps two entries.
    f.form->OK->click();
    QCOMPARE(f.done.size(), 2);
    f.form->FSButtonsCB->setChecked(false);
    // Cancel reports false and keeps neither the unchecked FSButtons box nor the typed user name.
    f.form->CancelButton->click();
    QCOMPARE(f.done, QList<bool>({true, true, false}));
    QVERIFY(p.FSButtons);
    QCOMPARE(f.shown().Username, QStringLiteral("user-Home"));
}

void TestSettingsForm::languageTranslatesTheScreen()
{
    Fixture f;
    QCOMPARE(f.form->ApplyButton->text(), QStringLiteral("Apply"));
    int changedCalls = 0;
    f.form->hooks.onLanguageChanged = [&] { ++changedCalls; };
    // German must be found and must not be the first entry.
    const int german = f.form->LangCB->findData(QStringLiteral("de"));
    QVERIFY(german > 0);
    f.form->LangCB->setCurrentIndex(german);
    // setCurrentIndex does not emit activated, which QComboBox sends only for user choices, so it
    // is emitted here by hand.
    emit f.form->LangCB->activated(german);
    QCOMPARE(currentLanguage(), QStringLiteral("de"));
    QCOMPARE(f.domus->Lang, QStringLiteral("de"));
    QCOMPARE(changedCalls, 1);
    // The button and the placeholder profile line are translated again in place, and the hook is
    // called once.
    QCOMPARE(f.form->ApplyButton->text(), Translate(QStringLiteral("Apply")));
    QVERIFY(f.form->ApplyButton->text() != QStringLiteral("Apply"));
    QCOMPARE(f.form->ProfilesLV->item(0)->text(), Translate(QStringLiteral("Please refresh the profile list")));
}

// ---- Looks -------------------------------------------------------------------------------------

void TestSettingsForm::grabs_data()
{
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
void TestSettingsForm::grabs()
{
    QFETCH(int, design);
    QFETCH(int, scheme);
    QFETCH(QString, lang);
    QVERIFY(loadLanguage(lang));
    setCurrentLanguage(lang);
    hDesign::setDesign(design, scheme, false, false);
    Fixture f(3);
    // Account 1 gets two profiles, a remote host and a set PIN, so the grabs show filled lists and
    // the PIN-set state.
    f.domus->prefs.accounts[1]->profiles = {{1, QStringLiteral("House")}, {2, QStringLiteral("Wall panel")}};
    f.domus->prefs.accounts[1]->Profile = 2;
    f.domus->prefs.accounts[1]->RemoteHost = QStringLiteral("hall.example");
    f.domus->prefs.SetupPIN = hashPIN(QStringLiteral("1234"));
    f.domus->prefs.PINreqScene = true;
    f.form->FormShow();
    f.form->settingsLVChange(1);
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    QCOMPARE(f.form->size(), QSize(hDesign::px(640), hDesign::px(715)));

    // Reports visible labels and buttons narrower than their minimumSizeHint, skipping
    // word-wrapped labels, which can shrink. It also reports anything in the scroll area's
    // viewport that reaches past its right edge.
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
    // The data tag goes into each file name, for example "settings-screen-one-en.png".
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const auto save = [&](QWidget *w, const QString &what) {
        QVERIFY(w->grab().save(grabDir() + QStringLiteral("/settings-%1-%2.png").arg(what, tag)));
    };
    QCOMPARE(clipped(f.form.get()).join(QLatin1Char(';')), QString());
    save(f.form.get(), QStringLiteral("screen"));

    // A 401 for tag 21 alone keeps the layer in the "checking" state for its grab; the unreachable
    // tag 22 then completes it.
    f.form->ApplyButton->click();
    f.domus->onAccountCheckResult(401, 21, QString());
    QCoreApplication::processEvents();
    save(f.form.get(), QStringLiteral("checking"));
    f.domus->onAccountCheckResult(0, 22, QString());
    QCoreApplication::processEvents();
    QCOMPARE(clipped(f.form->PopupPanel), QStringList());
    save(f.form.get(), QStringLiteral("checked"));
    f.form->Button2->click();

    f.form->PINButton->click();
    QTest::keyClicks(f.form->PINEdit, QStringLiteral("12"));
    QCoreApplication::processEvents();
    QCOMPARE(clipped(f.form->PINpopupPanelBG), QStringList());
    save(f.form.get(), QStringLiteral("pinlayer"));
    f.form->PINPopupCancelButton->click();

    // In a window of the size a fresh installation opens with.
    f.form->resize(hDesign::px(400), hDesign::px(650));
    for (int i = 0; i < 3; ++i) // the nested layouts settle one level per round
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    save(f.form.get(), QStringLiteral("narrow"));
    QCOMPARE(clipped(f.form.get()).join(QLatin1Char(';')), QString());
    f.form->PINButton->click();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    save(f.form.get(), QStringLiteral("narrow-pin"));
    // The PIN panel must lie fully within the narrow form, from x 0 to the form's width.
    QWidget *pinPanel = f.form->PINpopupPanelBG->findChild<QWidget *>(QStringLiteral("layerpanel"));
    const QPoint at = pinPanel->mapTo(f.form.get(), QPoint());
    QVERIFY(at.x() >= 0 && at.x() + pinPanel->width() <= f.form->width());
    // A low window scrolls the panel rather than squeezing its keys.
    QVERIFY(f.form->PINKeypad->key(0)->height() >= hDesign::px(50));
    QCOMPARE(clipped(f.form->PINpopupPanelBG), QStringList());
    f.form->PINPopupCancelButton->click();

    // The popup and the PIN settings form are standalone windows, so each is shown and checked on
    // its own.
    TPINPopupForm popup;
    popup.PINlabel->setText(Translate(QStringLiteral("Please repeat PIN")));
    popup.show();
    QVERIFY(QTest::qWaitForWindowExposed(&popup));
    QTest::keyClicks(popup.PINEdit, QStringLiteral("12"));
    QCOMPARE(clipped(&popup), QStringList());
    save(&popup, QStringLiteral("pinpopup"));

    TPINsettingsForm pinSettings(f.domus->prefs);
    pinSettings.FormShow();
    pinSettings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pinSettings));
    QCOMPARE(clipped(&pinSettings), QStringList());
    save(&pinSettings, QStringLiteral("pinsettings"));
}

QTEST_MAIN(TestSettingsForm)
#include "tst_settingsform.moc"
