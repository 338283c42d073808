// Provisioning from a JSON file, and the account rules and host texts the settings screen
// shares with it.
#include "AccountImport.h"
#include "InterfaceScale.h"
#include "SettingsFile.h"
#include "Helpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Written as 32 upper-case hex pairs joined by colons; the fingerprint rows expect it stored as
// the same 64 digits in lower case without colons.
const QString kFp = QStringLiteral("AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:"
                                   "01:23:45:67:89");

// Hall sets every account field. Kitchen sets only a few, so the importer's defaults show: a
// bracketed "[::1]" with no port is stored as "::1" with port 2199. The preferences turn
// snapToSides on, which autoHide needs to be accepted.
QByteArray hallJson()
{
    return QStringLiteral(R"({"accounts": [
      {"name": "Hall", "localHost": "127.0.0.5", "localPort": 8443, "remoteHost": "hall.example",
       "remotePort": 2200, "useRelay": false, "username": "panel", "password": "secret12",
       "sharedKey": "sk-1", "profile": 3, "certificateFingerprint": "%1"},
      {"name": "Kitchen", "localHost": "[::1]", "useRelay": true, "remoteHost": "kitchen-dev"}],
     "preferences": {"language": "de", "scale": 1.25, "snapToSides": true, "autoHide": true,
                     "fullScreenIcons": true}})")
        .arg(kFp)
        .toUtf8();
}

// An account list as the program leaves it after a few uses.
void fillExisting(AppSettings &s)
{
    // Both accounts carry a token, certificate, profile, client id and design type. The tests can
    // then see which of these an import clears and which it keeps.
    for (const char *name : {"Office", "Hall"}) {
        auto a = std::make_unique<Settings>();
        a->accountName = QString::fromLatin1(name);
        a->LocalHost = QStringLiteral("old-host");
        a->Username = QStringLiteral("old-user");
        a->Password = QStringLiteral("old-password");
        a->AppToken = QStringLiteral("token");
        a->appCertificate = QStringLiteral("ff");
        a->profiles.push_back({7, QStringLiteral("Main")});
        a->cliID = 4242;
        a->designType = 0;
        s.accounts.push_back(std::move(a));
    }
    // Selects "Hall". replacesByNameInPlace checks that the selection still points at it after
    // Hall is replaced.
    s.accountNumber = 1;
    s.Lang = QStringLiteral("en");
}
} // namespace

class TestAccountImport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hostTexts_data();
    void hostTexts();
    void hostTextRoundTrip_data();
    void hostTextRoundTrip();
    void fingerprints_data();
    void fingerprints();

    void importsAccountsAndPreferences();
    void replacesByNameInPlace();
    void scaleTakesEveryStep();
    void placeholderGivesWay();
    void badInputChangesNothing_data();
    void badInputChangesNothing();

    void fileImportIsAllOrNothing();
};

// The empty text is valid, because no host is allowed. The port rows mark the accepted range: 0
// and 65536 fail. A bare IPv6 address is taken whole, while a port after an IPv6 address needs
// brackets.
void TestAccountImport::hostTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("name") << "hall.local" << true;
    QTest::newRow("ipv4 and port") << "127.1.2.3:8443" << true;
    QTest::newRow("bare ipv6") << "::1" << true;
    QTest::newRow("ipv6 written out") << "0:0:0:0:0:0:0:1" << true;
    QTest::newRow("bracketed ipv6") << "[::1]" << true;
    QTest::newRow("bracketed ipv6 and port") << "[::1]:2200" << true;
    QTest::newRow("port not a number") << "hall:abc" << false;
    QTest::newRow("port zero") << "hall:0" << false;
    QTest::newRow("port too large") << "hall:65536" << false;
    QTest::newRow("colon first") << ":8443" << false;
    QTest::newRow("space inside") << "hall local" << false;
    QTest::newRow("bad ipv6") << "::zz::1" << false;
    QTest::newRow("unclosed bracket") << "[::1:2200" << false;
    QTest::newRow("bracket then junk") << "[::1]x" << false;
}

void TestAccountImport::hostTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    // hostTextError returns an empty text for an acceptable host, so emptiness stands for
    // validity.
    QCOMPARE(AccountRules::hostTextError(text).isEmpty(), valid);
}

// What the screen shows reads back to the same host and port.
void TestAccountImport::hostTextRoundTrip_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("shown");
    // 2199 is the port left out of the shown text. An IPv6 address gets brackets only when a port
    // follows, so the port's colon cannot be mistaken for part of the address.
    QTest::newRow("default port hidden") << "127.1.2.3" << 2199 << "127.1.2.3";
    QTest::newRow("other port shown") << "127.1.2.3" << 8443 << "127.1.2.3:8443";
    QTest::newRow("ipv6 default port") << "::1" << 2199 << "::1";
    QTest::newRow("ipv6 other port bracketed") << "::1" << 2200 << "[::1]:2200";
    QTest::newRow("empty host shows nothing") << "" << 8443 << "";
}

void TestAccountImport::hostTextRoundTrip()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, shown);
    QCOMPARE(hostText(host, port), shown);
    // An empty shown text carries no port to read back, so the empty row only checks what is
    // shown.
    if (host.isEmpty())
        return;
    QString h;
    int p = 0;
    splitHostPort(shown, h, p);
    QCOMPARE(h, host);
    QCOMPARE(p, port);
}

void TestAccountImport::fingerprints_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    // The stored form is exactly 64 lower-case hex digits. 63 digits, a non-hex digit or 40 digits
    // (a SHA-1 length) all normalise to an empty text, which means rejected.
    const QString plain = kFp.toLower().remove(QLatin1Char(':'));
    QTest::newRow("colons upper case") << kFp << plain;
    QTest::newRow("plain lower case") << plain << plain;
    QTest::newRow("one digit short") << plain.left(63) << "";
    QTest::newRow("not hex") << plain.left(63) + QLatin1Char('g') << "";
    QTest::newRow("sha-1 length") << plain.left(40) << "";
}

void TestAccountImport::fingerprints()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QCOMPARE(normalizeFingerprint(text), stored);
}

void TestAccountImport::importsAccountsAndPreferences()
{
    AppSettings s;
    fillExisting(s);
    // With Hall removed, both imported accounts are new. They are appended after Office, and the
    // selection on Office (index 0) stays.
    s.accounts.erase(s.accounts.begin() + 1); // only "Office"
    s.accountNumber = 0;
    const AccountImportResult r = importAccounts(hallJson(), s);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.appended, 2);
    QCOMPARE(r.replaced, 0);
    QCOMPARE(int(s.accounts.size()), 3);
    QCOMPARE(s.accountNumber, 0);
    const Settings &hall = *s.accounts[1];
    QCOMPARE(hall.accountName, QStringLiteral("Hall"));
    QCOMPARE(hall.LocalHost, QStringLiteral("127.0.0.5"));
    QCOMPARE(hall.LocalPort, 8443);
    QCOMPARE(hall.RemoteHost, QStringLiteral("hall.example"));
    QCOMPARE(hall.RemotePort, 2200);
    QCOMPARE(hall.Username, QStringLiteral("panel"));
    QCOMPARE(hall.Password, QStringLiteral("secret12"));
    QCOMPARE(hall.SharedKey, QStringLiteral("sk-1"));
    QCOMPARE(hall.Profile, 3);
    // The colon form in the JSON is stored normalised, the same way normalizeFingerprint does it.
    QCOMPARE(hall.appCertificate, kFp.toLower().remove(QLatin1Char(':')));
    QVERIFY(!hall.useTunnel);
    const Settings &kitchen = *s.accounts[2];
    // Kitchen gave no localPort, so 2199 applies. Its useRelay true is accepted because a
    // remoteHost is given.
    QCOMPARE(kitchen.LocalHost, QStringLiteral("::1"));
    QCOMPARE(kitchen.LocalPort, 2199);
    QVERIFY(kitchen.useTunnel);
    QCOMPARE(s.Lang, QStringLiteral("de"));
    QCOMPARE(s.GSF, 1.25);
    QVERIFY(s.autoSnap);
    QVERIFY(s.autohide);
    QVERIFY(s.fullScreenButtons);
}

void TestAccountImport::replacesByNameInPlace()
{
    AppSettings s;
    fillExisting(s);
    // The name matches the existing Hall, so the entry at index 1 is overwritten instead of a
    // third being added.
    const AccountImportResult r = importAccounts(
        R"({"accounts": [{"name": "Hall", "localHost": "new-host", "username": "new-user", "password": "longer1"}]})",
        s);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.replaced, 1);
    QCOMPARE(int(s.accounts.size()), 2);
    const Settings &hall = *s.accounts[1];
    QCOMPARE(hall.LocalHost, QStringLiteral("new-host"));
    QCOMPARE(hall.Username, QStringLiteral("new-user"));
    // Another device or user: what the old one issued is void; this installation stays itself.
    QVERIFY(hall.AppToken.isEmpty());
    QVERIFY(hall.appCertificate.isEmpty());
    QVERIFY(hall.profiles.empty());
    QCOMPARE(hall.cliID, qint64(4242));
    QCOMPARE(hall.designType, 0);
    // Office is untouched, and accountNumber is still 1, so the replaced Hall stays selected.
    QCOMPARE(s.accounts[0]->LocalHost, QStringLiteral("old-host"));
    QCOMPARE(s.accountNumber, 1);
}

void TestAccountImport::placeholderGivesWay()
{
    QTemporaryDir dir;
    AppSettings s;
    loadSettings(dir.filePath(QStringLiteral("settings.xcf")), s); // no file: one "New account"
    QCOMPARE(int(s.accounts.size()), 1);
    // Loading with no file leaves a single placeholder account. The import takes its place instead
    // of being appended after it, so the count stays 1.
    const AccountImportResult r = importAccounts(R"({"accounts": [{"name": "Hall", "localHost": "h"}]})", s);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(int(s.accounts.size()), 1);
    QCOMPARE(s.accounts[0]->accountName, QStringLiteral("Hall"));
}

void TestAccountImport::badInputChangesNothing_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    // Each error is a fragment the result must contain. This lets a row pin the path and field
    // without spelling out the whole message.
    const auto row = [](const char *name, const char *json, const char *error) {
        QTest::newRow(name) << QByteArray(json) << QString::fromUtf8(error);
    };
    row("not json", "{\"accounts\": [", "not valid JSON");
    row("array at top", "[]", "one JSON object");
    row("unknown top field", R"({"acounts": []})", "acounts: is not a known field");
    row("accounts not a list", R"({"accounts": {}})", "accounts: must be a list");
    row("account not an object", R"({"accounts": [3]})", "accounts[0]: must be an object");
    row("name missing", R"({"accounts": [{"localHost": "h"}]})", "accounts[0]: name must be a text");
    row("name empty", R"({"accounts": [{"name": "  "}]})", "accounts[0]: name must be a text");
    // The duplicate is reported at the second occurrence, index 1.
    row("name twice", R"({"accounts": [{"name": "A"}, {"name": "A"}]})", "accounts[1] \"A\": name is given twice");
    row("unknown account field", R"({"accounts": [{"name": "A", "pasword": "secret12"}]})",
        "accounts[0] \"A\": pasword is not a known field");
    // Ports must be whole JSON numbers in range. Zero, 70000, the text "2199" and 21.5 all fail.
    row("port zero", R"({"accounts": [{"name": "A", "localPort": 0}]})", "\"A\": localPort must be a whole number");
    row("port too big", R"({"accounts": [{"name": "A", "remotePort": 70000}]})", "\"A\": remotePort must be");
    row("port as text", R"({"accounts": [{"name": "A", "localPort": "2199"}]})", "\"A\": localPort must be");
    row("port fraction", R"({"accounts": [{"name": "A", "localPort": 21.5}]})", "\"A\": localPort must be");
    // A host field takes the host alone; the port belongs in localPort or remotePort.
    row("host with port", R"({"accounts": [{"name": "A", "localHost": "h:2200"}]})",
        "\"A\": localHost is not a host name");
    row("host with space", R"({"accounts": [{"name": "A", "remoteHost": "a b"}]})",
        "\"A\": remoteHost is not a host name");
    row("host not text", R"({"accounts": [{"name": "A", "localHost": 5}]})", "\"A\": localHost must be a text");
    row("user on two lines", R"({"accounts": [{"name": "A", "username": "a\nb"}]})",
        "\"A\": username must be on one line");
    // Five characters are refused; the accepted passwords elsewhere have seven and eight.
    row("password of five", R"({"accounts": [{"name": "A", "password": "12345"}]})", "\"A\": password is too short");
    row("relay without remote host", R"({"accounts": [{"name": "A", "useRelay": true}]})",
        "\"A\": useRelay needs a remoteHost");
    row("relay as text", R"({"accounts": [{"name": "A", "useRelay": "yes"}]})", "\"A\": useRelay must be true or false");
    row("short fingerprint", R"({"accounts": [{"name": "A", "certificateFingerprint": "ab:cd"}]})",
        "\"A\": certificateFingerprint must be a SHA-256");
    row("negative profile", R"({"accounts": [{"name": "A", "profile": -1}]})", "\"A\": profile must be");
    // The first account is valid, yet the bad second one fails the whole import.
    // badInputChangesNothing then finds the settings byte-for-byte unchanged.
    row("bad second account", R"({"accounts": [{"name": "Good"}, {"name": "Bad", "localPort": -4}]})",
        "accounts[1] \"Bad\": localPort");
    row("unknown language", R"({"preferences": {"language": "xx"}})", "preferences: language must be one of");
    // 9, 4.5 and 0.4 lie outside the scale steps. scaleTakesEveryStep shows every listed step is
    // accepted.
    row("scale out of range", R"({"preferences": {"scale": 9}})", "preferences: scale must be a number");
    row("scale above the largest step", R"({"preferences": {"scale": 4.5}})", "preferences: scale must be a number");
    row("scale below the smallest step", R"({"preferences": {"scale": 0.4}})", "preferences: scale must be a number");
    row("unknown preference", R"({"preferences": {"gsf": 1}})", "preferences: gsf is not a known field");
    row("auto hide without snapping", R"({"preferences": {"snapToSides": false, "autoHide": true}})",
        "autoHide needs snapToSides");
}

// Every step the style and settings screens offer can be imported, the largest included.
void TestAccountImport::scaleTakesEveryStep()
{
    // A fresh AppSettings per step means each import starts from defaults. The step is written
    // into the JSON as text, so it also has to parse back to the same number.
    for (double step : InterfaceScale::kSteps) {
        AppSettings s;
        const QByteArray json = QStringLiteral(R"({"preferences": {"scale": %1}})").arg(step).toUtf8();
        const AccountImportResult r = importAccounts(json, s);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(s.GSF, step);
    }
}

void TestAccountImport::badInputChangesNothing()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    AppSettings s;
    fillExisting(s);
    // The serialised settings are compared before and after, so a rejected import must leave every
    // field as it was, not merely report an error.
    const QByteArray before = serializeSettingsContent(s);
    const AccountImportResult r = importAccounts(json, s);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(error), qPrintable(r.error));
    QCOMPARE(serializeSettingsContent(s), before);
}

void TestAccountImport::fileImportIsAllOrNothing()
{
    QTemporaryDir dir;
    // Redirects the data folder to the temporary directory before any import runs.
    setDataDirOverride(dir.path());
    const QString settings = dir.filePath(QStringLiteral("settings.xcf"));
    AppSettings s;
    fillExisting(s);
    QVERIFY(saveSettings(settings, s));
    // A file that cannot be opened reads as empty, which would differ from the saved bytes and
    // fail the comparisons.
    const auto bytes = [](const QString &fn) {
        QFile f(fn);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Truncate so that a shorter JSON does not keep the tail of an earlier, longer one.
    const auto write = [&](const QByteArray &json) {
        QFile f(dir.filePath(QStringLiteral("accounts.json")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json);
    };
    const QByteArray before = bytes(settings);

    // "Good" is valid and "Bad" has a three-character password. The file stays as it was, so Good
    // is not written either.
    write(R"({"accounts": [{"name": "Good", "localHost": "h"}, {"name": "Bad", "password": "123"}]})");
    AccountImportResult r = importAccountsFile(dir.filePath(QStringLiteral("accounts.json")), settings);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(QStringLiteral("accounts[1] \"Bad\": password")), qPrintable(r.error));
    QCOMPARE(bytes(settings), before);

    r = importAccountsFile(dir.filePath(QStringLiteral("missing.json")), settings);
    QVERIFY(!r.ok);
    QVERIFY(r.error.contains(QStringLiteral("cannot be read")));

    // The saved file holds Office and Hall. Hall is replaced at index 1, Kitchen is appended at
    // index 2, and Office keeps its client id 4242.
    write(hallJson());
    r = importAccountsFile(dir.filePath(QStringLiteral("accounts.json")), settings);
    QVERIFY2(r.ok, qPrintable(r.error));
    AppSettings back;
    // complete confirms the rewritten file loads whole, not just partly.
    QVERIFY(loadSettings(settings, back).complete);
    QCOMPARE(int(back.accounts.size()), 3);
    QCOMPARE(back.accounts[1]->accountName, QStringLiteral("Hall"));
    QCOMPARE(back.accounts[1]->LocalPort, 8443);
    QCOMPARE(back.accounts[1]->Password, QStringLiteral("secret12"));
    QCOMPARE(back.accounts[2]->accountName, QStringLiteral("Kitchen"));
    QCOMPARE(back.accounts[0]->cliID, qint64(4242));
    QCOMPARE(back.Lang, QStringLiteral("de"));
    QCOMPARE(back.GSF, 1.25);

    // A settings file that cannot be read whole is not overwritten with the part that could.
    QFile damaged(settings);
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("not a settings file");
    damaged.close();
    // The import reads the settings file before writing. Since that file no longer loads whole,
    // the import fails and leaves the bytes as they were.
    r = importAccountsFile(dir.filePath(QStringLiteral("accounts.json")), settings);
    QVERIFY(!r.ok);
    QCOMPARE(bytes(settings), QByteArray("not a settings file"));
}

QTEST_GUILESS_MAIN(TestAccountImport)
#include "tst_accountimport.moc"
