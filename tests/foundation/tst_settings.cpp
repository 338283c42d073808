/*
 * Tests the settings file and the per-account helpers. The legacy namespace writes file content
 * field by field, the way each earlier tag and account version did, so loadSettings and
 * Settings::loadFromStream can be checked on every variant and on the defaults used for fields a
 * version lacks. writeContent deflates the content into settings.xcf inside one QTemporaryDir
 * shared by all test functions. init deletes that file and selects English before each test, and
 * cleanup removes the form poster hook and cloud base URL used by the relay and certificate tests.
 * Further tests cover the save/load round trip, cut-short and wrong files, scale-factor parsing,
 * PIN hashing, field scrambling, host:port parsing, cloud requests through a fake poster, and
 * swapping account files.
 */
#include "Clock.h"
#include "CloudApi.h"
#include "PinHash.h"
#include "SettingsFile.h"
#include "StreamIO.h"
#include "Helpers.h"
#include "Constants.h"
#include "Translator.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Writes settings files the way each earlier version of the client wrote them.
namespace legacy {

// Every legacy::account call writes these values unless a caller overrides one, and
// accountVersions compares the loaded fields with them.
struct Account
{
    QString name = QStringLiteral("Home"), user = QStringLiteral("anna"), pass = QStringLiteral("sécret pw"),
            sk = QStringLiteral("key-1"), sn = QStringLiteral("SN123"), local = QStringLiteral("192.0.2.5"),
            token = QStringLiteral("tok"), remote = QStringLiteral("home.example"), md5 = QStringLiteral("abc"),
            appCertificate = QStringLiteral("00ff");
    int lport = 2200, rport = 2300, rtp = 4, rtpt = 90, profile = 3, prefDesign = 1003, dtype = 2, dscheme = 5;
    qint64 alertSince = 1700000000, cliID = 424242;
    bool semEnabled = false, hasSem = true, useTunnel = true, dark = true;
};

// Writes one account in format version v. Each field appears only from the version that added it,
// in the reader's order, so a misplaced version check shifts every later field.
QByteArray account(int v, const Account &a)
{
    QByteArray out;
    const auto w = [&out](const QString &s) { writeStreamString(out, s); };
    // From version 7 on, the credential and host fields are scrambled with a key chosen by field;
    // earlier versions store them plain.
    const auto sc = [v](const QString &s, int f) { return v >= 7 ? Settings::scramble(s, f) : s; };
    w(QStringLiteral("hsv") + QString::number(v));
    w(a.name);
    w(sc(a.user, hovra::ScrUsername));
    w(sc(a.pass, hovra::ScrPassword));
    w(sc(a.sk, hovra::ScrSharedKey));
    if (v >= 11)
        w(sc(a.sn, hovra::ScrSN));
    w(sc(a.local, hovra::ScrLocalHost));
    if (v >= 14)
        w(sc(a.token, hovra::ScrAppToken));
    w(QString::number(a.lport));
    w(a.remote);
    w(QString::number(a.rport));
    if (v >= 4)
        w(QString::number(a.rtp));
    if (v >= 8)
        w(QString::number(a.rtpt));
    w(a.md5);
    w(QString::number(a.profile));
    if (v >= 13)
        w(a.semEnabled ? QStringLiteral("1") : QStringLiteral("0"));
    if (v >= 12) {
        w(a.hasSem ? QStringLiteral("1") : QStringLiteral("0"));
        w(QString::number(a.prefDesign));
    }
    // From version 3, four "0" strings follow that no test reads back.
    if (v >= 3)
        for (int i = 0; i < 4; ++i)
            w(QStringLiteral("0"));
    if (v >= 2)
        w(QString::number(a.alertSince));
    if (v >= 5)
        w(QString::number(a.cliID));
    if (v >= 6)
        w(a.useTunnel ? QStringLiteral("1") : QStringLiteral("0"));
    if (v >= 9)
        w(a.appCertificate);
    if (v >= 10) {
        w(QString::number(a.dtype));
        w(QString::number(a.dscheme));
        w(a.dark ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // The profile list is written as a count followed by id/name pairs. accountVersions expects
    // the second pair to be 9 / "Panel".
    w(QStringLiteral("2"));
    w(QStringLiteral("7"));
    w(QStringLiteral("Ground floor"));
    w(QStringLiteral("9"));
    w(QStringLiteral("Panel"));
    return out;
}

// Content of a settings file with the given tag index (0 = "hovraSettingsV1" .. 11 = "V1l").
QByteArray file(int tag, int accounts, int accountVersion = 14, const QString &gsf = QStringLiteral("1.5"))
{
    // Stored names (the tags of settings.xcf).
    static const char *const tags[] = {"hovraSettingsV1",  "hovraSettingsV1b", "hovraSettingsV1c",
                                       "hovraSettingsV1d", "hovraSettingsV1e", "hovraSettingsV1f",
                                       "hovraSettingsV1g", "hovraSettingsV1h", "hovraSettingsV1i",
                                       "hovraSettingsV1j", "hovraSettingsV1k", "hovraSettingsV1l"};
    // The tag string comes first. Each tag adds fields at fixed places, and newer fields often
    // come before older ones.
    QByteArray out;
    const auto w = [&out](const QString &s) { writeStreamString(out, s); };
    w(QString::fromLatin1(tags[tag]));
    // Tag 11 starts with the device name and a "1" that loads as deviceNameChanged.
    if (tag >= 11) {
        w(QStringLiteral("Panel hall"));
        w(QStringLiteral("1"));
    }
    if (tag >= 8)
        w(QStringLiteral("1")); // introDone
    // fileVersions expects 10 as windowLeft, 800 as width and 600 as height from these five
    // strings.
    if (tag >= 1)
        for (const char *v : {"2", "10", "20", "800", "600"})
            w(QString::fromLatin1(v));
    if (tag >= 6) {
        // "4711" is the plain setup PIN, followed by PIN flags whose count grows with the tag.
        w(QStringLiteral("4711"));
        // Tag 6 gives 3 flags, 7 and 8 give 4, 9 gives 5, and 10 or 11 give 3 + 1 + 1 + 2 = 7.
        int flags = 3 + (tag >= 7) + (tag >= 9) + (tag >= 10 ? 2 : 0);
        for (int i = 0; i < flags; ++i)
            w(QStringLiteral("1"));
    }
    if (tag >= 5)
        w(QStringLiteral("1")); // full-screen buttons
    if (tag >= 2) {
        w(QStringLiteral("1"));
        w(QStringLiteral("1"));
    }
    if (tag >= 3)
        w(gsf);
    if (tag >= 4)
        w(QStringLiteral("de"));
    // The selected account is written as the last index, so two accounts load with accountNumber
    // 1.
    w(QString::number(accounts - 1));
    w(QString::number(accounts));
    for (int i = 0; i < accounts; ++i) {
        Account a;
        a.name = QStringLiteral("Account %1").arg(i);
        // Accounts are named "Account 0", "Account 1" and so on, all in the same account version.
        out += account(accountVersion, a);
    }
    return out;
}

} // namespace legacy

class TestSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void accountVersions_data();
    void accountVersions();
    void fileVersions_data();
    void fileVersions();
    void roundTripKeepsEveryField();
    void cutShortKeepsEarlierAccounts_data();
    void cutShortKeepsEarlierAccounts();
    void badFiles_data();
    void badFiles();
    void scaleFactorReadsEitherSeparator_data();
    void scaleFactorReadsEitherSeparator();
    void pinIsStoredHashed();
    void scrambling();
    void hostAndPort_data();
    void hostAndPort();
    void relayToken();
    void relayTokenErrors_data();
    void relayTokenErrors();
    void relayTokenWithoutCloudSendsNothing();
    void deviceCertificate();
    void accountFiles();

private:
    // The folder lives as long as the test object. init only deletes settings.xcf, so other files
    // such as the account files stay between test functions.
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("settings.xcf")); }
    void writeContent(const QByteArray &content) const
    {
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // loadSettings expects the deflated form on disk, not the raw stream content.
        f.write(zlibDeflate(content));
    }
};

void TestSettings::init()
{
    QVERIFY(m_dir.isValid());
    QFile::remove(path());
    // fileVersions checks that loading switches the current language to the file's Lang, so each
    // test starts again from English.
    loadLanguage(QStringLiteral("en"));
    setCurrentLanguage(QStringLiteral("en"));
}

void TestSettings::cleanup()
{
    setFormPosterForTests({});
    setCloudBaseUrl(QString());
}

void TestSettings::accountVersions_data()
{
    QTest::addColumn<int>("version");
    for (int v = 1; v <= 14; ++v)
        QTest::newRow(qPrintable(QStringLiteral("hsv%1").arg(v))) << v;
}

void TestSettings::accountVersions()
{
    QFETCH(int, version);
    const legacy::Account a;
    const QByteArray data = legacy::account(version, a);
    // in.atEnd() must hold afterwards: the reader consumes exactly the account's bytes, including
    // the profile list.
    StreamReader in(data);
    Settings s;
    QString error;
    QVERIFY2(s.loadFromStream(in, &error), qPrintable(error));
    QVERIFY(in.atEnd());
    QCOMPARE(s.accountName, a.name);
    QCOMPARE(s.Username, a.user);
    QCOMPARE(s.Password, a.pass);
    QCOMPARE(s.SharedKey, a.sk);
    QCOMPARE(s.LocalHost, a.local);
    QCOMPARE(s.LocalPort, a.lport);
    QCOMPARE(s.RemoteHost, a.remote);
    QCOMPARE(s.RemotePort, a.rport);
    QCOMPARE(s.MD5, a.md5);
    QCOMPARE(s.Profile, a.profile);
    // The fields a version lacks get fixed defaults, e.g. returnToPageTime 60, SEM enabled true,
    // preferedDesign -2.
    QCOMPARE(s.SN, version >= 11 ? a.sn : QString());
    QCOMPARE(s.AppToken, version >= 14 ? a.token : QString());
    QCOMPARE(s.returnToPage, version >= 4 ? a.rtp : 0);
    QCOMPARE(s.returnToPageTime, version >= 8 ? a.rtpt : 60);
    QCOMPARE(s.mainConfigSEMEnabled, version >= 13 ? a.semEnabled : true);
    QCOMPARE(s.deviceHasSEMSetup, version >= 12 ? a.hasSem : false);
    QCOMPARE(s.preferedDesign, version >= 12 ? a.prefDesign : -2);
    QCOMPARE(s.alertSinceWhen, version >= 2 ? a.alertSince : 0);
    if (version >= 5)
        QCOMPARE(s.cliID, a.cliID);
    else
        QVERIFY(s.cliID > 0); // a new client number from the clock
    QCOMPARE(s.useTunnel, version >= 6 ? a.useTunnel : false);
    QCOMPARE(s.appCertificate, version >= 9 ? a.appCertificate : QString());
    QCOMPARE(s.designType, version >= 10 ? a.dtype : 0);
    QCOMPARE(s.designColorScheme, version >= 10 ? a.dscheme : 0);
    QCOMPARE(s.autoDarkMode, version >= 10 ? a.dark : false);
    QCOMPARE(s.profiles.size(), size_t(2));
    QCOMPARE(s.profiles[1].Id, 9);
    QCOMPARE(s.profiles[1].Name, QStringLiteral("Panel"));
    // nextNewHash is set after loading, which relayToken shows is cleared once a token is fetched.
    QVERIFY(s.nextNewHash);
}

void TestSettings::fileVersions_data()
{
    QTest::addColumn<int>("tag");
    const char *names[] = {"V1", "V1b", "V1c", "V1d", "V1e", "V1f", "V1g", "V1h", "V1i", "V1j", "V1k", "V1l"};
    for (int i = 0; i < 12; ++i)
        QTest::newRow(names[i]) << i;
}

void TestSettings::fileVersions()
{
    QFETCH(int, tag);
    // Tags below 6 carry version 6 accounts, the rest carry version 14.
    writeContent(legacy::file(tag, 2, tag < 6 ? 6 : 14));
    AppSettings s;
    const SettingsReadResult r = loadSettings(path(), s);
    QVERIFY2(r.complete, qPrintable(r.error));
    QCOMPARE(int(s.accounts.size()), 2);
    QCOMPARE(s.accounts[1]->accountName, QStringLiteral("Account 1"));
    QCOMPARE(s.accountNumber, 1);
    // A V1 file has no window fields and gets 400 × 650 with left at -1.
    QCOMPARE(s.windowWidth, tag >= 1 ? 800 : 400);
    QCOMPARE(s.windowHeight, tag >= 1 ? 600 : 650);
    QCOMPARE(s.windowLeft, tag >= 1 ? 10 : -1);
    QCOMPARE(s.autoSnap, tag >= 2);
    QCOMPARE(s.autohide, tag >= 2);
    QCOMPARE(s.GSF, tag >= 3 ? 1.5 : 1.0);
    QCOMPARE(s.Lang, tag >= 4 ? QStringLiteral("de") : QStringLiteral("en"));
    QCOMPARE(currentLanguage(), s.Lang);
    QCOMPARE(s.fullScreenButtons, tag >= 5);
    QCOMPARE(s.pinRequiredForScene, tag >= 6);
    QCOMPARE(s.pinRequiredForAlert, tag >= 6);
    QCOMPARE(s.pinRequiredForSimulation, tag >= 7);
    QCOMPARE(s.introDone, tag >= 8 ? 1 : 0);
    QCOMPARE(s.pinRequiredForStyle, tag >= 9);
    QCOMPARE(s.pinRequiredForFirmwareUpdate, tag >= 10);
    QCOMPARE(s.pinRequiredForSem, tag >= 10);
    QCOMPARE(s.deviceName, tag >= 11 ? QStringLiteral("Panel hall") : QString());
    QCOMPARE(s.deviceNameChanged, tag >= 11);
    // The plain PIN is turned into a hash that matches "4711". Tags before 6 hold no PIN, so
    // nothing matches.
    QCOMPARE(pinMatches(QStringLiteral("4711"), s.SetupPIN), tag >= 6);
}

void TestSettings::roundTripKeepsEveryField()
{
    AppSettings s;
    s.deviceName = QStringLiteral("Küche Panel");
    s.deviceNameChanged = true;
    s.introDone = 1;
    s.windowState = 2;
    s.windowLeft = 5;
    s.windowTop = 6;
    s.windowWidth = 1024;
    s.windowHeight = 700;
    s.SetupPIN = hashPIN(QStringLiteral("2580"));
    s.pinRequiredForScheduler = s.pinRequiredForStyle = s.pinRequiredForSem = true;
    s.autoSnap = true;
    s.GSF = 1.25;
    s.Lang = QStringLiteral("nl");
    s.accountNumber = 1;
    for (int i = 0; i < 2; ++i) {
        auto a = std::make_unique<Settings>();
        // The quote and the newline in the name must survive the round trip unchanged.
        a->accountName = QStringLiteral("Account \"%1\"\nline").arg(i);
        a->Username = QStringLiteral("ü-user%1").arg(i);
        a->Password = QStringLiteral("p@ss=word&%1").arg(i);
        a->SharedKey = QStringLiteral("k%1").arg(i);
        a->SN = QStringLiteral("SN%1").arg(i);
        a->LocalHost = QStringLiteral("fe80::%1").arg(i + 1);
        a->AppToken = QStringLiteral("token-%1").arg(i);
        a->LocalPort = 2201 + i;
        a->RemoteHost = QStringLiteral("remote%1").arg(i);
        a->RemotePort = 2301;
        a->returnToPage = 7;
        a->returnToPageTime = 120;
        a->MD5 = QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");
        a->Profile = 4;
        a->mainConfigSEMEnabled = false;
        a->deviceHasSEMSetup = true;
        a->preferedDesign = 1004;
        a->alertSinceWhen = 1760000000;
        // cliID 0 is replaced by a positive number when the file is loaded back, as the b.cliID >
        // 0 check shows.
        a->cliID = 0; // gets a number on the first load
        a->useTunnel = i == 1;
        a->appCertificate = QStringLiteral("ab12");
        a->designType = 2;
        a->designColorScheme = 6;
        a->autoDarkMode = true;
        a->profiles = {{1, QStringLiteral("Eins")}, {2, QStringLiteral("Zwei")}};
        s.accounts.push_back(std::move(a));
    }
    QVERIFY(saveSettings(path(), s));
    QVERIFY(!QFile::exists(path() + QStringLiteral(".damaged")));

    AppSettings l;
    QVERIFY(loadSettings(path(), l).complete);
    QCOMPARE(l.deviceName, s.deviceName);
    QVERIFY(l.deviceNameChanged);
    QCOMPARE(l.introDone, 1);
    QCOMPARE(l.windowState, 2);
    QCOMPARE(l.windowWidth, 1024);
    QCOMPARE(l.SetupPIN, s.SetupPIN);
    QVERIFY(l.pinRequiredForScheduler && l.pinRequiredForStyle && l.pinRequiredForSem && !l.pinRequiredForScene);
    QVERIFY(l.autoSnap && !l.autohide && !l.fullScreenButtons);
    QCOMPARE(l.GSF, 1.25);
    QCOMPARE(l.Lang, QStringLiteral("nl"));
    QCOMPARE(l.accountNumber, 1);
    QCOMPARE(l.accounts.size(), size_t(2));
    for (size_t i = 0; i < 2; ++i) {
        const Settings &a = *s.accounts[i], &b = *l.accounts[i];
        QCOMPARE(b.accountName, a.accountName);
        QCOMPARE(b.Username, a.Username);
        QCOMPARE(b.Password, a.Password);
        QCOMPARE(b.SharedKey, a.SharedKey);
        QCOMPARE(b.SN, a.SN);
        QCOMPARE(b.LocalHost, a.LocalHost);
        QCOMPARE(b.AppToken, a.AppToken);
        QCOMPARE(b.LocalPort, a.LocalPort);
        QCOMPARE(b.RemoteHost, a.RemoteHost);
        QCOMPARE(b.RemotePort, a.RemotePort);
        QCOMPARE(b.returnToPage, a.returnToPage);
        QCOMPARE(b.returnToPageTime, a.returnToPageTime);
        QCOMPARE(b.MD5, a.MD5);
        QCOMPARE(b.Profile, a.Profile);
        QCOMPARE(b.mainConfigSEMEnabled, a.mainConfigSEMEnabled);
        QCOMPARE(b.deviceHasSEMSetup, a.deviceHasSEMSetup);
        QCOMPARE(b.preferedDesign, a.preferedDesign);
        QCOMPARE(b.alertSinceWhen, a.alertSinceWhen);
        QCOMPARE(b.useTunnel, a.useTunnel);
        QCOMPARE(b.appCertificate, a.appCertificate);
        QCOMPARE(b.designType, a.designType);
        QCOMPARE(b.designColorScheme, a.designColorScheme);
        QCOMPARE(b.autoDarkMode, a.autoDarkMode);
        QCOMPARE(b.profiles.size(), size_t(2));
        QCOMPARE(b.profiles[1].Name, QStringLiteral("Zwei"));
        QVERIFY(b.cliID > 0);
    }
    // The client number is made once and then kept.
    QVERIFY(saveSettings(path(), l));
    AppSettings again;
    QVERIFY(loadSettings(path(), again).complete);
    QCOMPARE(again.accounts[0]->cliID, l.accounts[0]->cliID);
    // Credentials are not readable in the file's content.
    const QByteArray content = serializeSettingsContent(l);
    // Stream strings are stored as UTF-16 (the wrong-account-tag row below searches "hsv14" as
    // UTF-16LE). The raw UTF-16 bytes of the password must not appear in the content.
    const QByteArray pw = QByteArray(reinterpret_cast<const char *>(s.accounts[0]->Password.utf16()),
                                     s.accounts[0]->Password.size() * 2);
    QVERIFY(!content.contains(pw));
}

void TestSettings::cutShortKeepsEarlierAccounts_data()
{
    QTest::addColumn<bool>("cutCompressed");
    QTest::newRow("content cut") << false;
    QTest::newRow("zlib stream cut") << true;
}

void TestSettings::cutShortKeepsEarlierAccounts()
{
    QFETCH(bool, cutCompressed);
    // A tag 11 file with two version 14 accounts. Removing half of one account's length from the
    // end leaves the first account whole and cuts into the second.
    const QByteArray full = legacy::file(11, 2);
    const QByteArray second = legacy::account(14, legacy::Account{});
    QByteArray bytes;
    if (cutCompressed) {
        // Big enough that the cut falls inside the second account.
        const QByteArray z = zlibDeflate(full, 0);
        // The first row cuts the compressed bytes themselves; the second deflates a shortened
        // content.
        bytes = z.left(z.size() - second.size() / 2);
    } else {
        bytes = zlibDeflate(full.left(full.size() - second.size() / 2));
    }
    QFile f(path());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    AppSettings s;
    const SettingsReadResult r = loadSettings(path(), s);
    QVERIFY(!r.complete);
    // The first account is read whole. The stored accountNumber 1 then points past the one account
    // and is clamped to 0.
    QCOMPARE(r.accountsRead, 1);
    QCOMPARE(s.accounts.size(), size_t(1));
    QCOMPARE(s.accounts[0]->accountName, QStringLiteral("Account 0"));
    QCOMPARE(s.accounts[0]->Password, legacy::Account{}.pass);
    QCOMPARE(s.accountNumber, 0); // clamped
    // The damaged file is kept aside before anything overwrites it.
    QFile aside(path() + QStringLiteral(".damaged"));
    QVERIFY(aside.open(QIODevice::ReadOnly));
    // The side file holds the exact bytes that were on disk, not a repaired version.
    QCOMPARE(aside.readAll(), bytes);
}

void TestSettings::badFiles_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("accounts");
    QByteArray wrongTag;
    writeStreamString(wrongTag, QStringLiteral("otherFileV9"));
    QByteArray wrongAccount = legacy::file(11, 1);
    // "hsv14" in UTF-16LE is 10 bytes. Offset 6 is the '1', and setting it to '9' turns the tag
    // into "hsv94".
    const int at = wrongAccount.indexOf(QByteArray("h\0s\0v\0001\0004\0", 10));
    wrongAccount[at + 6] = '9'; // "hsv94"
    QTest::newRow("wrong file tag") << zlibDeflate(wrongTag) << "Wrong file format" << 0;
    // A bad account tag reports a different error than a bad file tag, with no account read.
    QTest::newRow("wrong account tag") << zlibDeflate(wrongAccount) << "Error in settings file" << 0;
    QTest::newRow("not zlib") << QByteArray("plain text, not a settings file") << "Wrong file format" << 0;
    // An empty file is treated like content that is not zlib.
    QTest::newRow("empty file") << QByteArray() << "Wrong file format" << 0;
}

void TestSettings::badFiles()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, error);
    QFETCH(int, accounts);
    QFile f(path());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(raw);
    f.close();
    AppSettings s;
    const SettingsReadResult r = loadSettings(path(), s);
    QCOMPARE(r.error, error);
    QCOMPARE(r.accountsRead, accounts);
    // Without accounts the client starts with one new, empty account.
    QCOMPARE(s.accounts.size(), size_t(1));
    QCOMPARE(s.accounts[0]->accountName, translate(QStringLiteral("New account")));
    QCOMPARE(s.accounts[0]->LocalPort, 2199);
    QCOMPARE(s.windowWidth, 400);
}

void TestSettings::scaleFactorReadsEitherSeparator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("gsf");
    QTest::newRow("dot") << "1.5" << 1.5;
    // A comma separator reads the same as a point.
    QTest::newRow("comma") << "1,5" << 1.5;
    QTest::newRow("unreadable") << "big" << 1.0;
    // A value that cannot be read, or 0, falls back to 1.0. A readable value is clamped into 0.5 …
    // 4.0.
    QTest::newRow("zero") << "0" << 1.0;
    // The range every screen offers: a factor beyond it is brought to its end.
    QTest::newRow("largest step") << "4.0" << 4.0;
    QTest::newRow("above the range") << "9" << 4.0;
    QTest::newRow("below the range") << "0.1" << 0.5;
}

void TestSettings::scaleFactorReadsEitherSeparator()
{
    QFETCH(QString, text);
    QFETCH(double, gsf);
    writeContent(legacy::file(11, 1, 14, text));
    AppSettings s;
    loadSettings(path(), s);
    // The load result is ignored; only GSF matters here.
    QCOMPARE(s.GSF, gsf);
}

void TestSettings::pinIsStoredHashed()
{
    writeContent(legacy::file(11, 1)); // holds the plain PIN "4711"
    AppSettings s;
    QVERIFY(loadSettings(path(), s).complete);
    // A plain PIN from the file is replaced by its hash as soon as it is loaded.
    QVERIFY(isPinHash(s.SetupPIN));
    QVERIFY(pinMatches(QStringLiteral("4711"), s.SetupPIN));
    QVERIFY(!pinMatches(QStringLiteral("4712"), s.SetupPIN));
    QVERIFY(!pinMatches(QString(), s.SetupPIN));
    QVERIFY(saveSettings(path(), s));
    const QByteArray content = serializeSettingsContent(s);
    // "4711" as UTF-16LE bytes must not appear in the saved content.
    QVERIFY(!content.contains(QByteArray("4\0" "7\0" "1\0" "1\0", 8)));
    // Two hashes of one PIN differ (salted) and both match.
    const QString h1 = hashPIN(QStringLiteral("0000")), h2 = hashPIN(QStringLiteral("0000"));
    QVERIFY(h1 != h2);
    QVERIFY(pinMatches(QStringLiteral("0000"), h1) && pinMatches(QStringLiteral("0000"), h2));
    // An empty stored hash matches nothing.
    QVERIFY(!pinMatches(QStringLiteral("x"), QString()));
}

void TestSettings::scrambling()
{
    for (int field = 0; field < 6; ++field) {
        for (const QString &text : {QString(), QStringLiteral("a"), QStringLiteral("пароль 密码 ü"),
                                    QString(300, QLatin1Char('x'))}) {
            // Fields 0 to 5 each have a key. The output is hex with two characters per UTF-8 byte
            // of the input, so the length doubles the UTF-8 size, not the QString size.
            const QString s = Settings::scramble(text, field);
            QCOMPARE(s.size(), text.toUtf8().size() * 2);
            QCOMPARE(Settings::unscramble(s, field), text);
            // Lower-case hex is accepted when unscrambling.
            QCOMPARE(Settings::unscramble(s.toLower(), field), text);
        }
    }
    // Worked by hand from the rule (byte XOR high byte of the key; next key = (47819 - (key +
    // output byte) * 28411) mod 65536), so that a mistake made the same way in both directions
    // still shows. "ab", field 0 (key 0x3A5C): 0x61 ^ 0x3A = 0x5B; next key = (47819 - (14940 +
    // 91) * 28411) mod 65536 = 0x875E; 0x62 ^ 0x87 = 0xE5. "\u00FC" (UTF-8 C3 BC), field 1 (key
    // 0x71E2): 0xC3 ^ 0x71 = 0xB2; next key = (47819 - (29154 + 178) * 28411) mod 65536 = 0xCBAF;
    // 0xBC ^ 0xCB = 0x77.
    QCOMPARE(Settings::scramble(QStringLiteral("ab"), 0), QStringLiteral("5BE5"));
    QCOMPARE(Settings::unscramble(QStringLiteral("5BE5"), 0), QStringLiteral("ab"));
    QCOMPARE(Settings::scramble(QString::fromUtf8("\u00FC"), 1), QStringLiteral("B277"));
    QCOMPARE(Settings::unscramble(QStringLiteral("B277"), 1), QString::fromUtf8("\u00FC"));
    // Each field has its own key.
    QVERIFY(Settings::scramble(QStringLiteral("same"), 0) != Settings::scramble(QStringLiteral("same"), 1));
    // Non-hex characters and an odd length both unscramble to an empty string.
    QCOMPARE(Settings::unscramble(QStringLiteral("ZZ"), 0), QString());
    QCOMPARE(Settings::unscramble(QStringLiteral("ABC"), 0), QString());
}

void TestSettings::hostAndPort_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    // A port is split off only when it follows a host and parses as a valid number. Every other
    // case keeps the whole text as the host with port 2199.
    QTest::newRow("address and port") << "192.0.2.10:8443" << "192.0.2.10" << 8443;
    QTest::newRow("colon first") << ":8443" << ":8443" << 2199;
    QTest::newRow("name only") << "home.example" << "home.example" << 2199;
    // Brackets are removed from an IPv6 address, and a port after them is read.
    QTest::newRow("bracketed v6 with port") << "[2001:db8::1]:2200" << "2001:db8::1" << 2200;
    QTest::newRow("bracketed v6") << "[::1]" << "::1" << 2199;
    // Without brackets an IPv6 address is kept whole, since its colons are not read as a port
    // separator.
    QTest::newRow("bare v6 taken whole") << "fe80::1" << "fe80::1" << 2199;
    QTest::newRow("port not a number") << "host:abc" << "host:abc" << 2199;
    // 70000 is out of range, so the text stays whole as the host.
    QTest::newRow("port out of range") << "host:70000" << "host:70000" << 2199;
}

void TestSettings::hostAndPort()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    Settings s;
    s.setLocal(text);
    QCOMPARE(s.LocalHost, host);
    QCOMPARE(s.LocalPort, port);
    s.setRemote(text);
    QCOMPARE(s.RemoteHost, host);
    QCOMPARE(s.RemotePort, port);
}

static QString expectedToken(const QString &base, int counter)
{
    // The expected token is the SHA-256 hex of marker, counter, marker, then the base decoded from
    // hex. The counter makes each token different even when the base is unchanged.
    QByteArray in;
    in += hovra::kTunnelMarker;
    in += QByteArray::number(counter);
    in += hovra::kTunnelMarker;
    in += QByteArray::fromHex(base.toLatin1());
    return QString::fromLatin1(QCryptographicHash::hash(in, QCryptographicHash::Sha256).toHex());
}

void TestSettings::relayToken()
{
    setCloudBaseUrl(QStringLiteral("https://127.0.0.1:9/api/"));
    QList<QPair<QUrl, QString>> calls;
    QString answer = QStringLiteral("0a0b0c 1234 77 relay.local 2201");
    // The hook records every request and returns the current answer; answer is captured by
    // reference, so changing it later changes the replies.
    setFormPosterForTests([&](const QUrl &url, const QString &body) {
        calls.append({url, body});
        return FormResult{200, answer};
    });
    Settings s;
    s.cliID = 99;
    s.RemoteHost = QStringLiteral("SN 123");
    s.Username = QStringLiteral("anna&co");
    s.Password = QStringLiteral("p=w");
    int ec = -5;
    const QString t1 = s.getNewTunnelHash(false, ec);
    QCOMPARE(ec, 0);
    // The first token uses counter 0 and the hex base "0a0b0c" from the answer.
    QCOMPARE(t1, expectedToken(QStringLiteral("0a0b0c"), 0));
    QCOMPARE(calls.size(), 1);
    // The request path is appended to the base URL.
    QCOMPARE(calls[0].first.toString(), QStringLiteral("https://127.0.0.1:9/api/iphone/getTunlClientToken.php"));
    // The form values are URL-encoded: a space becomes '+', '&' becomes %26 and '=' becomes %3D.
    QCOMPARE(calls[0].second, QStringLiteral("clientID=99&host=SN+123&username=anna%26co&password=p%3Dw"));
    // The third, fourth and fifth parts of the answer become the relay device id, host and port.
    QCOMPARE(s.tunnelDeviceId, 77);
    QCOMPARE(s.tunnelHost, QStringLiteral("relay.local"));
    QCOMPARE(s.tunnelPort, 2201);
    QCOMPARE(s.tunnelHashVersion, 1);
    QVERIFY(!s.nextNewHash);

    // A four-part answer keeps the base; the counter still makes every token new.
    answer = QStringLiteral("ffff 1 2 3");
    const QString t2 = s.getNewTunnelHash(false, ec);
    QCOMPARE(ec, 0);
    // A four-part answer leaves the stored base alone, and the counter has moved on to 1.
    QCOMPARE(t2, expectedToken(QStringLiteral("0a0b0c"), 1));
    QVERIFY(t1 != t2);
    QCOMPARE(calls.size(), 2); // the validity test always asks again
    // Passing true also asks the service and returns a non-empty token.
    QVERIFY(!s.getNewTunnelHash(true, ec).isEmpty());
    QCOMPARE(calls.size(), 3);
}

void TestSettings::relayTokenErrors_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("ec");
    // A leading '-' marks a service error, and the number after it is the code. If the number
    // cannot be read, the code is 99.
    QTest::newRow("service error code") << 200 << "- 12" << 12;
    QTest::newRow("service error unreadable") << 200 << "-x" << 99;
    // A non-200 status or no answer at all gives code 98.
    QTest::newRow("http failure") << 500 << "" << 98;
    QTest::newRow("no answer") << 0 << "" << 98;
}

void TestSettings::relayTokenErrors()
{
    QFETCH(int, status);
    QFETCH(QString, answer);
    QFETCH(int, ec);
    setCloudBaseUrl(QStringLiteral("https://127.0.0.1:9"));
    setFormPosterForTests([&](const QUrl &, const QString &) { return FormResult{status, answer}; });
    Settings s;
    int got = 0;
    QCOMPARE(s.getNewTunnelHash(false, got), QString());
    QCOMPARE(got, ec);
}

void TestSettings::relayTokenWithoutCloudSendsNothing()
{
    int calls = 0;
    setFormPosterForTests([&](const QUrl &, const QString &) {
        ++calls;
        return FormResult{200, QStringLiteral("aa 1 2 h 3")};
    });
    // Both an empty base and a plain http base make the requests give up before posting: ec
    // becomes 98 and no certificate is fetched.
    for (const QString &base : {QString(), QStringLiteral("http://127.0.0.1:9")}) {
        setCloudBaseUrl(base);
        Settings s;
        int ec = 0;
        QVERIFY(s.getNewTunnelHash(false, ec).isEmpty());
        QCOMPARE(ec, 98);
        QVERIFY(!s.getNewAppCert());
    }
    QCOMPARE(calls, 0);
}

void TestSettings::deviceCertificate()
{
    setCloudBaseUrl(QStringLiteral("https://127.0.0.1:9"));
    // An answer starting with "OK" replaces appCertificate with the text that follows.
    FormResult answer{200, QStringLiteral("OK 0a1b2c")};
    QString path;
    setFormPosterForTests([&](const QUrl &url, const QString &) {
        path = url.path();
        return answer;
    });
    Settings s;
    s.appCertificate = QStringLiteral("old");
    QVERIFY(s.getNewAppCert());
    QCOMPARE(path, QStringLiteral("/iphone/getAppCert.php"));
    QCOMPARE(s.appCertificate, QStringLiteral("0a1b2c"));
    // An "ERR" answer or a non-200 status fails and leaves the previous certificate in place.
    answer = {200, QStringLiteral("ERR nope")};
    QVERIFY(!s.getNewAppCert());
    answer = {404, QStringLiteral("OK 99")};
    QVERIFY(!s.getNewAppCert());
    QCOMPARE(s.appCertificate, QStringLiteral("0a1b2c"));
}

void TestSettings::accountFiles()
{
    const QString d = m_dir.path() + QLatin1Char('/');
    const auto write = [&](const QString &name, const QByteArray &content) {
        QFile f(d + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    const auto read = [&](const QString &name) {
        QFile f(d + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    write(QStringLiteral("components.0.xcf"), "c0");
    write(QStringLiteral("components.1.xcf"), "c1");
    write(QStringLiteral("layouts.0.xcf"), "l0");
    write(QStringLiteral("alerts.1.xcf"), "a1");
    write(QStringLiteral("components.dxt"), "stale"); // left by an interrupted swap
    // Swapping exchanges the files of accounts 0 and 1 kind by kind. A file present for only one
    // of them moves across, and the stale .dxt is removed.
    switchAccountFiles(d, 0, 1);
    QCOMPARE(read(QStringLiteral("components.0.xcf")), QByteArray("c1"));
    QCOMPARE(read(QStringLiteral("components.1.xcf")), QByteArray("c0"));
    QCOMPARE(read(QStringLiteral("layouts.1.xcf")), QByteArray("l0"));
    QCOMPARE(read(QStringLiteral("layouts.0.xcf")), QByteArray("<none>"));
    QCOMPARE(read(QStringLiteral("alerts.0.xcf")), QByteArray("a1"));
    QVERIFY(!QFile::exists(d + QStringLiteral("components.dxt")));
    // Only account 0's files are deleted; account 1's files stay.
    removeAccountFiles(d, 0);
    QVERIFY(!QFile::exists(d + QStringLiteral("components.0.xcf")));
    QVERIFY(!QFile::exists(d + QStringLiteral("alerts.0.xcf")));
    QCOMPARE(read(QStringLiteral("components.1.xcf")), QByteArray("c0"));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
