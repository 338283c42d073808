/*
 * Checks account connection fields and imports accounts and preferences from JSON text into the
 * settings. The AccountRules functions and the host and fingerprint helpers answer empty for valid
 * input. FieldReader reads one object's optional typed fields and stops at the first fault, with a
 * message that names where it was. importAccounts reads and checks every account and the
 * preferences into intermediate structs first, and only then writes into AppSettings, so a fault
 * leaves the settings as they were. importAccountsFile adds reading the file, loading the settings
 * and saving them.
 */
#include "AccountImport.h"

#include "InterfaceScale.h"
#include "Log.h"
#include "Constants.h"
#include "Translator.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cmath>
#include <optional>

using namespace hovra;

// ---- Rules ---------------------------------------------------------------------------------

QString AccountRules::passwordError(const QString &password)
{
    // Counts UTF-16 code units. An empty password also fails here, so callers that allow no
    // password test for empty first, as readAccount does.
    return password.size() < kMinPasswordLength ? QStringLiteral("Password too short.") : QString();
}

QString AccountRules::relayError(bool useTunnel, const QString &remoteHost)
{
    // A host of only whitespace counts as missing; without the tunnel there is never an error.
    return useTunnel && remoteHost.trimmed().isEmpty() ? QStringLiteral("For Tunl the remote host needs to be set.")
                                                     : QString();
}

namespace {
bool isPort(const QString &text)
{
    bool ok = false;
    const int p = text.toInt(&ok);
    // toInt accepts a leading '+', so it is refused here: "+80" fails, as do "0" and "65536".
    return ok && p >= 1 && p <= 65535 && !text.startsWith(QLatin1Char('+'));
}

bool isHostName(const QString &host)
{
    // 253 characters is the longest DNS name in text form. The loop rejects only whitespace,
    // control characters and the characters that mark a path, user info, IPv6 brackets or a port;
    // every other character passes.
    if (host.isEmpty() || host.size() > 253)
        return false;
    for (const QChar c : host) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c == QLatin1Char('/') || c == QLatin1Char('@') ||
            c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char(':'))
            return false;
    }
    return true;
}

bool isIPv6(const QString &text)
{
    QHostAddress a;
    // True only for an IPv6 address; an IPv4 address parses but answers false.
    return a.setAddress(text) && a.protocol() == QAbstractSocket::IPv6Protocol;
}
} // namespace

QString AccountRules::hostTextError(const QString &raw)
{
    const QString text = raw.trimmed();
    // An empty text means no host and is accepted.
    if (text.isEmpty())
        return {};
    const QString badHost = QStringLiteral("Not a valid host.");
    const QString badPort = QStringLiteral("The port must be a number from 1 to 65535.");
    if (text.startsWith(QLatin1Char('['))) {
        const int close = text.indexOf(QLatin1Char(']'));
        // "[" without "]", or text inside that is no IPv6 address, is a bad host. "[::1]:8080"
        // checks "::1", then ":8080"; "[::1]x" gives the port message.
        if (close < 0 || !isIPv6(text.mid(1, close - 1)))
            return badHost;
        const QString rest = text.mid(close + 1);
        if (rest.isEmpty())
            return {};
        return rest.startsWith(QLatin1Char(':')) && isPort(rest.mid(1)) ? QString() : badPort;
    }
    const int colons = int(text.count(QLatin1Char(':')));
    // More than one colon can only be a bare IPv6 address, which then carries no port: "fe80::1"
    // passes.
    if (colons > 1)
        return isIPv6(text) ? QString() : badHost;
    if (colons == 1) {
        const int colon = int(text.indexOf(QLatin1Char(':')));
        if (!isHostName(text.left(colon)))
            return badHost;
        // "hall:" leaves an empty port, which toInt refuses, so it gives the port message.
        return isPort(text.mid(colon + 1)) ? QString() : badPort;
    }
    return isHostName(text) ? QString() : badHost;
}

QString hostText(const QString &host, int port)
{
    if (host.isEmpty())
        return {};
    // With the default port the host stands alone, and a bare IPv6 address is returned without
    // brackets.
    if (port == kDefaultPort)
        return host; // a bare IPv6 address is read back whole
    // Any colon marks the host as IPv6 and brackets it: "fe80::1" with 8080 gives
    // "[fe80::1]:8080", and "hall" with 8080 gives "hall:8080".
    const bool v6 = host.contains(QLatin1Char(':'));
    return (v6 ? QLatin1Char('[') + host + QLatin1Char(']') : host) + QLatin1Char(':') + QString::number(port);
}

QString normalizeFingerprint(const QString &text)
{
    QString hex = text.trimmed();
    // Only colons are removed, then case is folded, so "AB:CD:…" normalises; spaces or dashes
    // inside stay and fail the digit check.
    hex.remove(QLatin1Char(':'));
    hex = hex.toLower();
    // 64 hexadecimal digits are the 32 bytes of a SHA-256 digest.
    if (hex.size() != 64)
        return {};
    for (const QChar c : hex) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return {};
    }
    return hex;
}

// ---- Import --------------------------------------------------------------------------------

namespace {
// The cap is checked on the file's size before anything is read.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

// An empty optional means the key was absent or null, so applyAccount falls back to a default.
struct ImportedAccount
{
    QString name;
    std::optional<QString> localHost, remoteHost, username, password, sharedKey, fingerprint;
    std::optional<int> localPort, remotePort, profile;
    std::optional<bool> useRelay;
};

struct ImportedPreferences
{
    std::optional<QString> language;
    std::optional<double> scale;
    std::optional<bool> snapToSides, autoHide, fullScreenIcons;
};

// Reads one object's fields with clear errors; `where` prefixes each message.
class FieldReader
{
public:
    FieldReader(const QJsonObject &o, QString where) : m_o(o), m_where(std::move(where)) {}

    QString error;

    bool text(const char *key, std::optional<QString> &out)
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        // Absent and null are treated alike: out stays untouched and the read succeeds.
        if (v.isUndefined() || v.isNull())
            return true;
        if (!v.isString())
            return fail(key, QStringLiteral("must be a text"));
        if (v.toString().contains(QLatin1Char('\n')) || v.toString().contains(QLatin1Char('\r')))
            return fail(key, QStringLiteral("must be on one line"));
        out = v.toString();
        return true;
    }

    bool integer(const char *key, std::optional<int> &out, int lo, int hi)
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return true;
        // NaN as the fallback makes any non-number fail the whole-number test, since NaN never
        // equals its floor: 2199 passes, 2199.5 and "2199" fail.
        const double d = v.toDouble(std::nan(""));
        if (!v.isDouble() || std::floor(d) != d || d < lo || d > hi)
            return fail(key, QStringLiteral("must be a whole number from %1 to %2").arg(lo).arg(hi));
        out = int(d);
        return true;
    }

    bool number(const char *key, std::optional<double> &out, double lo, double hi)
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return true;
        // The range test is written negated so that NaN fails it too.
        if (!v.isDouble() || !(v.toDouble() >= lo && v.toDouble() <= hi))
            return fail(key, QStringLiteral("must be a number from %1 to %2").arg(lo).arg(hi));
        out = v.toDouble();
        return true;
    }

    bool flag(const char *key, std::optional<bool> &out)
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return true;
        if (!v.isBool())
            return fail(key, QStringLiteral("must be true or false"));
        out = v.toBool();
        return true;
    }

    // A key that is not one of these is most likely a typing error: it is refused rather
    // than silently ignored.
    bool onlyKnown(std::initializer_list<const char *> keys)
    {
        for (auto it = m_o.begin(); it != m_o.end(); ++it) {
            bool known = false;
            for (const char *k : keys)
                known = known || it.key() == QLatin1String(k);
            if (!known)
                return fail(it.key(), QStringLiteral("is not a known field"));
        }
        return true;
    }

    bool fail(const QString &key, const QString &why)
    {
        // Gives, for example, "accounts[1] \"Hall\": localPort must be a whole number from 1 to
        // 65535".
        error = m_where + QStringLiteral(": ") + key + QLatin1Char(' ') + why;
        return false;
    }
    bool fail(const char *key, const QString &why) { return fail(QString::fromLatin1(key), why); }

private:
    QJsonObject m_o;
    QString m_where;
};

bool readAccount(const QJsonValue &value, int index, ImportedAccount &a, QString &error)
{
    // Until the name is read, a message names only the index.
    QString where = QStringLiteral("accounts[%1]").arg(index);
    if (!value.isObject()) {
        error = where + QStringLiteral(": must be an object");
        return false;
    }
    const QJsonObject o = value.toObject();
    const QJsonValue name = o.value(QLatin1String("name"));
    // The name is required and trimmed, so " Hall " and "Hall" are the same name; the duplicate
    // check and the match against existing accounts rely on this.
    if (!name.isString() || name.toString().trimmed().isEmpty()) {
        error = where + QStringLiteral(": name must be a text that is not empty");
        return false;
    }
    a.name = name.toString().trimmed();
    where += QStringLiteral(" \"") + a.name + QLatin1Char('"');
    FieldReader r(o, where);
    // The && chain stops at the first failing reader, so error holds one fault only; onlyKnown
    // runs first, so an unknown key is reported before type faults.
    const bool read = r.onlyKnown({"name", "localHost", "localPort", "remoteHost", "remotePort", "useRelay", "username",
                                   "password", "sharedKey", "profile", "certificateFingerprint"}) &&
                      r.text("localHost", a.localHost) && r.integer("localPort", a.localPort, 1, 65535) &&
                      r.text("remoteHost", a.remoteHost) && r.integer("remotePort", a.remotePort, 1, 65535) &&
                      r.flag("useRelay", a.useRelay) && r.text("username", a.username) &&
                      r.text("password", a.password) && r.text("sharedKey", a.sharedKey) &&
                      r.integer("profile", a.profile, 0, 1000000000) &&
                      r.text("certificateFingerprint", a.fingerprint);
    if (!read) {
        error = r.error;
        return false;
    }
    // A host field holds the host only: its port has a field of its own. A bracketed IPv6
    // address is taken without its brackets.
    for (auto [key, host] : {std::pair{"localHost", &a.localHost}, std::pair{"remoteHost", &a.remoteHost}}) {
        if (!host->has_value())
            continue;
        QString h = host->value().trimmed();
        // "[fe80::1]" becomes "fe80::1". "hall:2199" has a colon but is no IPv6 address, so it is
        // refused with the hint. A host of only spaces becomes empty and is accepted.
        if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
            h = h.mid(1, h.size() - 2);
        const bool ok = h.isEmpty() || (h.contains(QLatin1Char(':')) ? isIPv6(h) : isHostName(h));
        if (!ok) {
            r.fail(key, QStringLiteral("is not a host name or address (give the port in its own field)"));
            error = r.error;
            return false;
        }
        *host = h;
    }
    // An empty password is allowed; only a non-empty one below the minimum length is refused.
    if (a.password && !a.password->isEmpty() && !AccountRules::passwordError(*a.password).isEmpty()) {
        r.fail("password", QStringLiteral("is too short (at least %1 characters)").arg(AccountRules::kMinPasswordLength));
        error = r.error;
        return false;
    }
    // Checked after the hosts are trimmed, so a remoteHost of spaces does not satisfy the relay.
    if (!AccountRules::relayError(a.useRelay.value_or(false), a.remoteHost.value_or(QString())).isEmpty()) {
        r.fail("useRelay", QStringLiteral("needs a remoteHost (the device's name at the relay)"));
        error = r.error;
        return false;
    }
    // A non-blank fingerprint must normalise, and it is stored in normalised form.
    if (a.fingerprint && !a.fingerprint->trimmed().isEmpty()) {
        const QString fp = normalizeFingerprint(*a.fingerprint);
        if (fp.isEmpty()) {
            r.fail("certificateFingerprint", QStringLiteral("must be a SHA-256 fingerprint: 64 hexadecimal digits, "
                                                            "colons allowed"));
            error = r.error;
            return false;
        }
        a.fingerprint = fp;
    }
    return true;
}

bool readPreferences(const QJsonValue &value, ImportedPreferences &p, QString &error)
{
    // The preferences object is optional.
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isObject()) {
        error = QStringLiteral("preferences: must be an object");
        return false;
    }
    FieldReader r(value.toObject(), QStringLiteral("preferences"));
    const bool read = r.onlyKnown({"language", "scale", "snapToSides", "autoHide", "fullScreenIcons"}) &&
                      r.text("language", p.language) && r.number("scale", p.scale, InterfaceScale::kMinimum, InterfaceScale::kMaximum) &&
                      r.flag("snapToSides", p.snapToSides) && r.flag("autoHide", p.autoHide) &&
                      r.flag("fullScreenIcons", p.fullScreenIcons);
    if (!read) {
        error = r.error;
        return false;
    }
    if (p.language) {
        bool known = false;
        QStringList codes;
        // The code must equal a code of languages() exactly; the message lists every code.
        for (const Language &l : languages()) {
            known = known || l.code == *p.language;
            codes << l.code;
        }
        if (!known) {
            error = QStringLiteral("preferences: language must be one of ") + codes.join(QStringLiteral(", "));
            return false;
        }
    }
    return true;
}

// The connection data changed: what the device and the relay issued for the old data is void.
void forgetPairing(Settings &t)
{
    t.AppToken.clear();
    t.appCertificate.clear();
    t.profiles.clear();
    t.alertSinceWhen = 0;
    t.MD5.clear();
    t.nextNewHash = true;
}

void applyAccount(const ImportedAccount &a, Settings &t)
{
    // Newlines in text fields are refused by FieldReader::text, so this joined key is unambiguous.
    // Only the username and the two hosts count: a change of port, password or relay keeps the
    // pairing.
    const QString before = t.Username + QLatin1Char('\n') + t.LocalHost + QLatin1Char('\n') + t.RemoteHost;
    t.accountName = a.name;
    // Every connection field is overwritten, and absent ones are reset to empty or to the default
    // port rather than kept; the profile and the fingerprint change only when given.
    t.LocalHost = a.localHost.value_or(QString());
    t.LocalPort = a.localPort.value_or(kDefaultPort);
    t.RemoteHost = a.remoteHost.value_or(QString());
    t.RemotePort = a.remotePort.value_or(kDefaultPort);
    t.useTunnel = a.useRelay.value_or(false);
    t.Username = a.username.value_or(QString());
    t.Password = a.password.value_or(QString());
    t.SharedKey = a.sharedKey.value_or(QString());
    if (before != t.Username + QLatin1Char('\n') + t.LocalHost + QLatin1Char('\n') + t.RemoteHost)
        forgetPairing(t);
    if (a.profile)
        t.Profile = *a.profile;
    // Set after forgetPairing, so an imported fingerprint survives the reset.
    if (a.fingerprint && !a.fingerprint->isEmpty())
        t.appCertificate = *a.fingerprint;
}

// The one account a fresh installation creates by itself, never filled in.
bool isUntouchedPlaceholder(const AppSettings &s)
{
    // Exactly one account, with no hosts, username, password or profiles, and Profile 0.
    if (s.accounts.size() != 1)
        return false;
    const Settings &a = *s.accounts.front();
    return a.LocalHost.isEmpty() && a.RemoteHost.isEmpty() && a.Username.isEmpty() && a.Password.isEmpty() &&
           a.profiles.empty() && a.Profile == 0;
}
} // namespace

AccountImportResult importAccounts(const QByteArray &json, AppSettings &s)
{
    AccountImportResult res;
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &perr);
    if (perr.error != QJsonParseError::NoError) {
        res.error = QStringLiteral("not valid JSON at offset %1: %2").arg(perr.offset).arg(perr.errorString());
        return res;
    }
    if (!doc.isObject()) {
        res.error = QStringLiteral("the file must hold one JSON object with \"accounts\" and \"preferences\"");
        return res;
    }
    const QJsonObject root = doc.object();
    // Any top-level key other than the two is refused before anything else is read.
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (it.key() != QLatin1String("accounts") && it.key() != QLatin1String("preferences")) {
            res.error = it.key() + QStringLiteral(": is not a known field");
            return res;
        }
    }
    const QJsonValue list = root.value(QLatin1String("accounts"));
    // A missing accounts list is allowed: toArray of an undefined value is empty, so only
    // preferences are imported.
    if (!list.isUndefined() && !list.isArray()) {
        res.error = QStringLiteral("accounts: must be a list");
        return res;
    }
    std::vector<ImportedAccount> accounts;
    QSet<QString> names;
    const QJsonArray array = list.toArray();
    for (int i = 0; i < array.size(); ++i) {
        ImportedAccount a;
        if (!readAccount(array.at(i), i, a, res.error))
            return res;
        // Names given twice in the file are refused; they are compared after trimming.
        if (names.contains(a.name)) {
            res.error = QStringLiteral("accounts[%1] \"%2\": name is given twice").arg(i).arg(a.name);
            return res;
        }
        names.insert(a.name);
        accounts.push_back(std::move(a));
    }
    ImportedPreferences p;
    if (!readPreferences(root.value(QLatin1String("preferences")), p, res.error))
        return res;
    // Without a snapToSides in the file, the current setting counts: a file that sets only
    // autoHide true while autoSnap is false is refused.
    const bool snap = p.snapToSides.value_or(s.autoSnap);
    if (p.autoHide.value_or(false) && !snap) {
        res.error = QStringLiteral("preferences: autoHide needs snapToSides");
        return res;
    }

    // Everything read: now the settings change, all at once.
    if (!accounts.empty() && isUntouchedPlaceholder(s)) {
        s.accounts.clear();
        s.accountNumber = 0;
    }
    for (const ImportedAccount &a : accounts) {
        Settings *target = nullptr;
        for (const auto &existing : s.accounts) {
            // The first existing account whose trimmed name matches is replaced; the fields
            // applyAccount does not write stay as they were.
            if (existing->accountName.trimmed() == a.name) {
                target = existing.get();
                break;
            }
        }
        if (target) {
            ++res.replaced;
        } else {
            s.accounts.push_back(std::make_unique<Settings>());
            target = s.accounts.back().get();
            ++res.appended;
        }
        applyAccount(a, *target);
    }
    if (p.language)
        s.Lang = *p.language;
    if (p.scale)
        s.GSF = *p.scale;
    s.autoSnap = snap;
    if (p.autoHide)
        s.autohide = *p.autoHide;
    // autohide is forced off whenever snapping is off, also when its value was already set before.
    s.autohide = s.autohide && s.autoSnap;
    if (p.fullScreenIcons)
        s.fullScreenButtons = *p.fullScreenIcons;
    // Keeps the selected account inside the list: 3 with two accounts becomes 1, and an empty list
    // gives 0.
    s.accountNumber = s.accounts.empty() ? 0 : qBound(0, s.accountNumber, int(s.accounts.size()) - 1);
    res.ok = true;
    return res;
}

AccountImportResult importAccountsFile(const QString &jsonFile, const QString &settingsFile)
{
    AccountImportResult res;
    QFile f(jsonFile);
    if (!f.open(QIODevice::ReadOnly)) {
        res.error = jsonFile + QStringLiteral(": cannot be read");
        return res;
    }
    if (f.size() > kMaxFileBytes) {
        res.error = jsonFile + QStringLiteral(": larger than an account list can be");
        return res;
    }
    const QByteArray json = f.readAll();
    AppSettings s;
    const SettingsReadResult read = loadSettings(settingsFile, s);
    // A missing settings file imports into the defaults; only a file that was found but read
    // partly stops the import.
    if (read.fileFound && !read.complete) {
        // Saving now would write only the part that could be read.
        res.error = settingsFile + QStringLiteral(": cannot be read completely (") + read.error +
                    QStringLiteral("); nothing was imported");
        return res;
    }
    res = importAccounts(json, s);
    if (!res.ok) {
        res.error = jsonFile + QStringLiteral(": ") + res.error;
        return res;
    }
    // A failed save sets ok to false, but the counts of added and replaced accounts stay in the
    // result.
    if (!saveSettings(settingsFile, s)) {
        res.ok = false;
        res.error = settingsFile + QStringLiteral(": cannot be written");
        return res;
    }
    writeLog(QStringLiteral("Accounts imported from %1: %2 added, %3 replaced")
            .arg(jsonFile)
            .arg(res.appended)
            .arg(res.replaced));
    return res;
}
