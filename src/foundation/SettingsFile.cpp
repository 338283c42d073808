/*
 * Reads and writes the application settings file. The file is a zlib-compressed series of stream
 * strings headed by a version tag: device, window, PIN, display and language settings, followed by
 * each account's own record. Loading inflates within size caps, parses any of the tagged layouts
 * and copies a partly read file aside. It then brings the scale factor, language, account list and
 * selected account into usable values. Saving writes only the newest layout and replaces the file
 * in one step, and the per-account files kind.N.xcf are renamed or deleted when accounts are
 * swapped or removed.
 */
#include "SettingsFile.h"

#include "InterfaceScale.h"
#include "Log.h"
#include "PinHash.h"
#include "StreamIO.h"
#include "Helpers.h"
#include "Translator.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {
// A settings file holds a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxCompressed = 16 * 1024 * 1024;
// Caps the inflated size as well, so a small compressed file cannot expand without limit.
constexpr qint64 kMaxContent = 64 * 1024 * 1024;

// Stored names: the version tags written at the head of settings.xcf.
const char *const kTags[] = {"hovraSettingsV1",  "hovraSettingsV1b", "hovraSettingsV1c", "hovraSettingsV1d",
                             "hovraSettingsV1e", "hovraSettingsV1f", "hovraSettingsV1g", "hovraSettingsV1h",
                             "hovraSettingsV1i", "hovraSettingsV1j", "hovraSettingsV1k", "hovraSettingsV1l"};
// These are indices into kTags in the same order. The parser compares them with >=, so a new
// layout is appended to both lists, and serializeSettingsContent must write its tag.
enum Version { V1, V1b, V1c, V1d, V1e, V1f, V1g, V1h, V1i, V1j, V1k, V1l };

QString flag(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}
} // namespace

// These are the same defaults the parser falls back to for unreadable window numbers.
void AppSettings::resetWindow()
{
    windowState = 0;
    windowLeft = -1;
    windowTop = -1;
    windowWidth = 400;
    windowHeight = 650;
}

// The order must match the V1l reads in parseSettingsContent. The PIN goes out only in stored
// form, and the account count comes before the records.
QByteArray serializeSettingsContent(const AppSettings &s)
{
    QByteArray out;
    const auto w = [&out](const QString &t) { writeStreamString(out, t); };
    w(QString::fromLatin1(kTags[V1l]));
    w(s.deviceName);
    w(flag(s.deviceNameChanged));
    w(QString::number(s.introDone));
    w(QString::number(s.windowState));
    w(QString::number(s.windowLeft));
    w(QString::number(s.windowTop));
    w(QString::number(s.windowWidth));
    w(QString::number(s.windowHeight));
    w(pinToStoredForm(s.SetupPIN));
    for (bool b : {s.pinRequiredForScene, s.pinRequiredForScheduler, s.pinRequiredForAlert, s.pinRequiredForSimulation, s.pinRequiredForStyle,
                   s.pinRequiredForFirmwareUpdate, s.pinRequiredForSem})
        w(flag(b));
    w(flag(s.fullScreenButtons));
    w(flag(s.autoSnap));
    w(flag(s.autohide));
    // Written with "." whatever the system's locale; read with "." or ",".
    w(floatToStrDot(s.GSF));
    w(s.Lang);
    w(QString::number(s.accountNumber));
    w(QString::number(int(s.accounts.size())));
    for (const auto &a : s.accounts)
        a->saveToStream(out);
    return out;
}

// Each block is guarded by the layout that added it. A V1c file, for example, gives window
// geometry, autoSnap and autohide, but no device name, PIN, scale or language. Missing fields keep
// the values s already has, except the window fields, which are reset first.
SettingsReadResult parseSettingsContent(const QByteArray &content, AppSettings &s)
{
    SettingsReadResult res;
    StreamReader in(content);
    QString t;
    const auto r = [&]() { return in.readString(t); };
    // Any text but "0" is true here, while deviceNameChanged needs exactly "1".
    const auto flagSet = [&]() { return t != QLatin1String("0"); };

    if (!r()) {
        res.error = QStringLiteral("Wrong file format");
        return res;
    }
    int version = -1;
    for (int i = 0; i <= V1l; ++i) {
        if (t == QLatin1String(kTags[i]))
            version = i;
    }
    if (version < 0) {
        res.error = QStringLiteral("Wrong file format");
        return res;
    }
    const QString cut = QStringLiteral("Settings file cut short");
    const auto fail = [&](const QString &why) {
        res.error = why;
        return res;
    };
    s.resetWindow();
    if (version >= V1l) {
        if (!r())
            return fail(cut);
        s.deviceName = t;
        if (!r())
            return fail(cut);
        s.deviceNameChanged = t == QLatin1String("1");
    }
    if (version >= V1i) {
        if (!r())
            return fail(cut);
        s.introDone = strToIntDef(t, 0);
    }
    if (version >= V1b) {
        int *window[] = {&s.windowState, &s.windowLeft, &s.windowTop, &s.windowWidth, &s.windowHeight};
        const int defaults[] = {0, -1, -1, 400, 650};
        for (int i = 0; i < 5; ++i) {
            if (!r())
                return fail(cut);
            *window[i] = strToIntDef(t, defaults[i]);
        }
    }
    if (version >= V1g) {
        if (!r())
            return fail(cut);
        s.SetupPIN = t;
        QList<bool *> flags{&s.pinRequiredForScene, &s.pinRequiredForScheduler, &s.pinRequiredForAlert};
        if (version >= V1h)
            flags << &s.pinRequiredForSimulation;
        if (version >= V1j)
            flags << &s.pinRequiredForStyle;
        if (version >= V1k)
            flags << &s.pinRequiredForFirmwareUpdate << &s.pinRequiredForSem;
        for (bool *f : flags) {
            if (!r())
                return fail(cut);
            *f = flagSet();
        }
    }
    if (version >= V1f) {
        if (!r())
            return fail(cut);
        s.fullScreenButtons = flagSet();
    }
    if (version >= V1c) {
        if (!r())
            return fail(cut);
        s.autoSnap = flagSet();
        if (!r())
            return fail(cut);
        s.autohide = flagSet();
    }
    if (version >= V1d) {
        if (!r())
            return fail(cut);
        bool ok = false;
        const double gsf = strToFloatDot(t.trimmed(), &ok);
        // An unreadable or non-positive factor is ignored and gsfRead stays false, so loadSettings
        // uses 1.0.
        if (ok && gsf > 0) {
            s.GSF = gsf;
            res.gsfRead = true;
        }
    }
    if (version >= V1e) {
        if (!r())
            return fail(cut);
        s.Lang = t;
        res.languageRead = true;
    }
    if (!r())
        return fail(cut);
    s.accountNumber = strToIntDef(t, 0);
    if (!r())
        return fail(cut);
    const int count = strToIntDef(t, 0);
    // Accounts read before a failing one stay in s and are counted; the failing one is dropped.
    // complete is set only after every record has been read.
    for (int i = 0; i < count; ++i) {
        auto account = std::make_unique<Settings>();
        QString why;
        if (!account->loadFromStream(in, &why))
            return fail(why);
        s.accounts.push_back(std::move(account));
        ++res.accountsRead;
    }
    res.complete = true;
    return res;
}

SettingsReadResult loadSettings(const QString &fn, AppSettings &s)
{
    // Clearing the accounts first keeps a reload from appending to the old ones.
    s.deviceNameChanged = false;
    s.accounts.clear();
    SettingsReadResult res;
    QFile f(fn);
    if (f.exists()) {
        res.fileFound = true;
        if (f.size() > kMaxCompressed || !f.open(QIODevice::ReadOnly)) {
            res.error = QStringLiteral("Settings file unreadable");
        } else {
            const InflateResult z = zlibInflate(f.readAll(), kMaxContent);
            // The parse result replaces res, which is why fileFound is set again.
            res = parseSettingsContent(z.data, s);
            // A PIN written in the clear by an older version is kept only as its hash.
            s.SetupPIN = pinToStoredForm(s.SetupPIN);
            res.fileFound = true;
            // A truncated inflate turns an otherwise clean parse into an incomplete read carrying
            // the inflate error.
            if (!z.complete && res.error.isEmpty()) {
                res.complete = false;
                res.error = z.error;
            }
        }
        if (!res.complete) {
            // Keep the damaged file aside: the next save writes only what could be read.
            const QString aside = fn + QStringLiteral(".damaged");
            // QFile::copy does not overwrite, so an older copy is removed first.
            QFile::remove(aside);
            QFile::copy(fn, aside);
            writeLog(QStringLiteral("Settings: ") + (res.error.isEmpty() ? QStringLiteral("read error") : res.error) +
                QStringLiteral(", accounts read: ") + QString::number(res.accountsRead) +
                QStringLiteral("; the file was kept as ") + aside);
        }
    }
    // A factor outside the range the screens offer (an old or edited file) is brought into it.
    s.GSF = res.gsfRead ? InterfaceScale::bounded(s.GSF) : 1.0;
    // A stored language that cannot be loaded is replaced by the current one, and that one is
    // stored.
    if (res.languageRead && loadLanguage(s.Lang)) {
        setCurrentLanguage(s.Lang);
    } else {
        loadLanguage(currentLanguage());
        s.Lang = currentLanguage();
    }
    // With no file or no readable account, one fresh account with client id 0 is added, and the
    // window is reset.
    if (s.accounts.empty()) {
        auto account = std::make_unique<Settings>();
        account->accountName = translate(QStringLiteral("New account"));
        account->cliID = 0;
        s.accounts.push_back(std::move(account));
        s.accountNumber = 0;
        s.resetWindow();
    }
    // Three accounts and a stored 5 give 2; a negative number gives 0.
    s.accountNumber = qBound(0, s.accountNumber, int(s.accounts.size()) - 1);
    return res;
}

bool saveSettings(const QString &fn, const AppSettings &s)
{
    // An empty compressed result counts as failure, so it never replaces the file.
    const QByteArray compressed = zlibDeflate(serializeSettingsContent(s), 9);
    if (compressed.isEmpty())
        return false;
    // QSaveFile writes to a temporary file that commit renames over fn, so a failed write keeps
    // the previous file, and a write error makes commit fail.
    QSaveFile f(fn);
    if (!f.open(QIODevice::WriteOnly)) {
        writeLog(QStringLiteral("Settings: cannot write ") + fn);
        return false;
    }
    f.write(compressed);
    if (!f.commit()) {
        writeLog(QStringLiteral("Settings: cannot write ") + fn);
        return false;
    }
    return true;
}

QStringList accountFileKinds()
{
    return {QStringLiteral("components"), QStringLiteral("layouts"), QStringLiteral("alerts")};
}

// Swaps, for each kind, two accounts' files through kind.dxt: with 0 and 2, components.0.xcf and
// components.2.xcf trade places. QFile::rename will not replace an existing file, hence the
// removal of tmp. If one file is missing, the other just moves to its number.
void switchAccountFiles(const QString &dataDir, int ac1, int ac2)
{
    const QDir dir(dataDir);
    for (const QString &kind : accountFileKinds()) {
        const QString a = dir.filePath(kind + QLatin1Char('.') + QString::number(ac1) + QStringLiteral(".xcf"));
        const QString b = dir.filePath(kind + QLatin1Char('.') + QString::number(ac2) + QStringLiteral(".xcf"));
        const QString tmp = dir.filePath(kind + QStringLiteral(".dxt"));
        // A temporary copy left by an interrupted swap belongs to no account any more.
        QFile::remove(tmp);
        QFile::rename(a, tmp);
        QFile::rename(b, a);
        QFile::rename(tmp, b);
    }
}

// Only account ac's three files are deleted; higher-numbered accounts keep their numbers.
void removeAccountFiles(const QString &dataDir, int ac)
{
    const QDir dir(dataDir);
    for (const QString &kind : accountFileKinds())
        QFile::remove(dir.filePath(kind + QLatin1Char('.') + QString::number(ac) + QStringLiteral(".xcf")));
}
