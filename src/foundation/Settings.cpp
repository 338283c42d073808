/*
 * Holds one account's connection data. It splits typed host text into host and port, writes and
 * reads the account record as a series of stream strings with the credential fields scrambled, and
 * fetches relay tokens and the device certificate fingerprint from the cloud service.
 * loadFromStream resets the relay token state, so the next getNewTunnelHash asks the cloud.
 * relayTarget then gives connection threads the host, port and device id that this request stored.
 * getNewTunnelHash and relayTarget touch those relay fields only while holding m_tunnelMutex.
 */
#include "Settings.h"

#include "Clock.h"
#include "CloudApi.h"
#include "Log.h"
#include "StreamIO.h"
#include "Helpers.h"
#include "Constants.h"

#include <QCryptographicHash>

using namespace hovra;

// host and port start as the whole text and the default port, so any text that fails a check below
// ends up with exactly that. Examples: "[::1]:8080" gives "::1" and 8080, and "[::1]" gives "::1"
// with the default port. "fe80::1" (more than one colon), "box:abc" (no number) and a port outside
// 1..65535 all keep the whole text with the default port.
void splitHostPort(const QString &text, QString &host, int &port)
{
    host = text;
    port = kDefaultPort;
    if (text.startsWith(QLatin1Char('['))) {
        // "[v6 address]" or "[v6 address]:port"
        const int close = text.indexOf(QLatin1Char(']'));
        // Without a closing bracket, the whole text, brackets included, becomes the host.
        if (close < 0)
            return;
        const QString rest = text.mid(close + 1);
        if (rest.isEmpty()) {
            host = text.mid(1, close - 1);
            return;
        }
        // Anything other than a colon after the bracket, as in "[::1]x", keeps the text whole,
        // brackets included.
        if (!rest.startsWith(QLatin1Char(':')))
            return;
        bool ok = false;
        const int p = rest.mid(1).toInt(&ok);
        if (ok && p > 0 && p <= 65535) {
            host = text.mid(1, close - 1);
            port = p;
        }
        return;
    }
    if (text.count(QLatin1Char(':')) != 1)
        return; // no port, or a bare IPv6 address taken whole
    const int colon = text.indexOf(QLatin1Char(':'));
    // A leading colon, as in ":80", would leave an empty host, so the text is kept whole.
    if (colon < 1)
        return;
    bool ok = false;
    const int p = text.mid(colon + 1).toInt(&ok);
    if (!ok || p <= 0 || p > 65535)
        return;
    host = text.left(colon);
    port = p;
}

void Settings::setLocal(const QString &host)
{
    splitHostPort(host, LocalHost, LocalPort);
}

void Settings::setRemote(const QString &host)
{
    splitHostPort(host, RemoteHost, RemotePort);
}

// ---- Scrambling -----------------------------------------------------------------------------

QString Settings::scramble(const QString &text, int field)
{
    // field must index kScrambleKeys. Each UTF-8 byte is XORed with the key's high byte, and the
    // key then moves on using that output byte, so the result has two hex digits per input byte.
    quint32 key = kScrambleKeys[field];
    const QByteArray in = text.toUtf8();
    QString out;
    out.reserve(in.size() * 2);
    for (char ch : in) {
        const quint8 o = quint8(ch) ^ quint8(key >> 8);
        key = (kScrambleC1 - (key + o) * kScrambleC2) & 0xFFFF;
        out += byteToHexPair(o);
    }
    return out;
}

QString Settings::unscramble(const QString &hex, int field)
{
    // Upper-casing lets lowercase hex be read too. An odd length or a non-hex character gives an
    // empty string, not partial text.
    const QString h = hex.toUpper();
    if (h.size() % 2 != 0)
        return {};
    quint32 key = kScrambleKeys[field];
    QByteArray out;
    out.reserve(h.size() / 2);
    for (int i = 0; i < h.size(); i += 2) {
        const QChar a = h.at(i), b = h.at(i + 1);
        if (!isxdigit(a.toLatin1()) || !isxdigit(b.toLatin1()) || a.unicode() > 127 || b.unicode() > 127)
            return {};
        const quint8 o = hexPairToByte(a, b);
        out.append(char(o ^ quint8(key >> 8)));
        // The key moves on using the scrambled byte o, as in scramble, which keeps the two key
        // sequences in step.
        key = (kScrambleC1 - (key + o) * kScrambleC2) & 0xFFFF;
    }
    return QString::fromUtf8(out);
}

// ---- Account record -------------------------------------------------------------------------

namespace {
QString flag(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}
} // namespace

// Writes the newest layout that loadFromStream reads for "hsv14". A new field is appended here,
// the tag is raised, and its read there is guarded by the new version.
void Settings::saveToStream(QByteArray &out) const
{
    const auto w = [&out](const QString &s) { writeStreamString(out, s); };
    w(QStringLiteral("hsv14"));
    w(accountName);
    w(scramble(Username, ScrUsername));
    w(scramble(Password, ScrPassword));
    w(scramble(SharedKey, ScrSharedKey));
    w(scramble(SN, ScrSN));
    w(scramble(LocalHost, ScrLocalHost));
    w(scramble(AppToken, ScrAppToken));
    w(QString::number(LocalPort));
    w(RemoteHost);
    w(QString::number(RemotePort));
    w(QString::number(returnToPage));
    w(QString::number(returnToPageTime));
    w(MD5);
    w(QString::number(Profile));
    w(flag(mainConfigSEMEnabled));
    w(flag(deviceHasSEMSetup));
    w(QString::number(preferedDesign));
    // Placeholders that loadFromStream reads and discards for layouts 3 and later.
    for (int i = 0; i < 4; ++i)
        w(QStringLiteral("0"));
    w(QString::number(alertSinceWhen));
    w(QString::number(cliID));
    w(flag(useTunnel));
    w(appCertificate);
    w(QString::number(designType));
    w(QString::number(designColorScheme));
    w(flag(autoDarkMode));
    // The count comes before the Id and Name pairs so the reader knows how many pairs to take.
    w(QString::number(int(profiles.size())));
    for (const ProfileItem &p : profiles) {
        w(QString::number(p.Id));
        w(p.Name);
    }
}

// The tag must be exactly "hsv" plus 1..14. "hsv014" parses as 14 but does not equal "hsv14", so
// it is refused. A field that a layout lacks is set to its default before its guarded read, so
// values from an earlier load of the same object do not survive.
bool Settings::loadFromStream(StreamReader &in, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QString s;
    const auto r = [&in, &s]() { return in.readString(s); };
    if (!r())
        return fail(QStringLiteral("Error in settings file"));
    int version = 0;
    if (s.startsWith(QLatin1String("hsv")))
        version = strToIntDef(s.mid(3), 0);
    if (version < 1 || version > 14 || s != QStringLiteral("hsv") + QString::number(version))
        return fail(QStringLiteral("Error in settings file"));

    const QString cut = QStringLiteral("Settings file cut short");
    // Reads one field; "scrambled" fields are plain before version 7.
    const auto text = [&](QString &field, int scrField = -1) {
        if (!r())
            return false;
        field = (scrField >= 0 && version >= 7) ? unscramble(s, scrField) : s;
        return true;
    };
    // An unparsable number falls back to def; only a missing field stops the read.
    const auto integer = [&](int &field, int def) {
        if (!r())
            return false;
        field = strToIntDef(s, def);
        return true;
    };
    const auto int64 = [&](qint64 &field) {
        if (!r())
            return false;
        field = strToInt64Def(s, 0);
        return true;
    };

    if (!text(accountName) || !text(Username, ScrUsername) || !text(Password, ScrPassword) ||
        !text(SharedKey, ScrSharedKey))
        return fail(cut);
    SN.clear();
    if (version >= 11 && !text(SN, ScrSN))
        return fail(cut);
    if (!text(LocalHost, ScrLocalHost))
        return fail(cut);
    AppToken.clear();
    if (version >= 14 && !text(AppToken, ScrAppToken))
        return fail(cut);
    if (!integer(LocalPort, kDefaultPort) || !text(RemoteHost) || !integer(RemotePort, kDefaultPort))
        return fail(cut);
    returnToPage = 0;
    if (version >= 4 && !integer(returnToPage, 0))
        return fail(cut);
    returnToPageTime = 60;
    if (version >= 8 && !integer(returnToPageTime, 60))
        return fail(cut);
    if (!text(MD5) || !integer(Profile, 0))
        return fail(cut);
    mainConfigSEMEnabled = true;
    // Here any text but "0" is true, while useTunnel and autoDarkMode below need exactly "1".
    if (version >= 13) {
        if (!r())
            return fail(cut);
        mainConfigSEMEnabled = s != QLatin1String("0");
    }
    deviceHasSEMSetup = false;
    preferedDesign = -2;
    if (version >= 12) {
        if (!r())
            return fail(cut);
        deviceHasSEMSetup = s != QLatin1String("0");
        if (!integer(preferedDesign, -2))
            return fail(cut);
    }
    if (version >= 3) {
        for (int i = 0; i < 4; ++i) {
            if (!r())
                return fail(cut);
        }
    }
    alertSinceWhen = 0;
    if (version >= 2 && !int64(alertSinceWhen))
        return fail(cut);
    cliID = 0;
    if (version >= 5 && !int64(cliID))
        return fail(cut);
    useTunnel = false;
    if (version >= 6) {
        if (!r())
            return fail(cut);
        useTunnel = s == QLatin1String("1");
    }
    appCertificate.clear();
    if (version >= 9 && !text(appCertificate))
        return fail(cut);
    designType = 0;
    designColorScheme = 0;
    autoDarkMode = false;
    if (version >= 10) {
        if (!integer(designType, 0) || !integer(designColorScheme, 0) || !r())
            return fail(cut);
        autoDarkMode = s == QLatin1String("1");
    }
    int count = 0;
    if (!integer(count, 0))
        return fail(cut);
    profiles.clear();
    for (int i = 0; i < count; ++i) {
        ProfileItem p;
        if (!integer(p.Id, 0) || !text(p.Name))
            return fail(cut);
        profiles.push_back(p);
    }
    // A record without a client id gets the current clock value, which the next save stores.
    if (cliID == 0)
        cliID = Clock::msecsSinceDateOrigin();
    // These make the next getNewTunnelHash fetch a fresh token instead of trusting relay state
    // from before the load.
    hashValidto = 0;
    nextNewHash = true;
    return true;
}

// ---- Cloud requests ---------------------------------------------------------------------------

QString Settings::cloudRequestBody() const
{
    // The strings are URL-encoded; the client id is sent as a plain number.
    return QStringLiteral("clientID=") + QString::number(cliID) + QStringLiteral("&host=") + urlEncode(RemoteHost) +
           QStringLiteral("&username=") + urlEncode(Username) + QStringLiteral("&password=") + urlEncode(Password);
}

// A token is fetched when forced, after a load, or when the clock is more than 600000 past
// hashValidto.
QString Settings::getNewTunnelHash(bool forceNew, int &ec, const std::function<bool()> &stop)
{
    std::unique_lock lock(m_tunnelMutex);
    const qint64 now = Clock::msecsSinceDateOrigin();
    if (forceNew || nextNewHash || now - hashValidto > 600000) {
        // The lock is not held while the cloud answers (up to its time-out): another thread
        // that only reads the relay target must not wait for it.
        const QString request = cloudRequestBody();
        lock.unlock();
        const FormResult res = cloudPost(QStringLiteral("/iphone/getTunlClientToken.php"), request, stop);
        lock.lock();
        // This is checked after the lock is taken back, so a stop during the wait discards even an
        // answer that did arrive and leaves the relay fields untouched.
        if (stop && stop()) {
            ec = 97;
            return {};
        }
        const QString answer = res.body.trimmed();
        if (res.status == 200 && !answer.startsWith(QLatin1Char('-'))) {
            // A good answer has five space-separated fields: token id, validity, device id, relay
            // host and relay port. Any other count changes nothing, and the old id, if there is
            // one, is used below.
            const QStringList parts = answer.split(QLatin1Char(' '));
            if (parts.size() == 5) {
                tunnelHashId = parts[0];
                hashValidto = qint32(strToInt64Def(parts[1], 0));
                tunnelDeviceId = strToIntDef(parts[2], 0);
                tunnelHost = parts[3];
                tunnelPort = strToIntDef(parts[4], 0);
                tunnelHashVersion = 0;
                nextNewHash = false;
            }
        } else {
            // An answer starting with "-" carries its code after two characters: "- 12" gives 12,
            // and an unreadable code gives 99.
            if (res.status != 200)
                ec = 98;
            else
                ec = strToIntDef(answer.mid(2), 99);
            writeLog(QStringLiteral("Tunl token request failed, code ") + QString::number(ec));
            return {};
        }
    }
    if (tunnelHashId.isEmpty()) {
        ec = 99;
        return {};
    }
    ec = 0;
    // The token is the SHA-256 of marker, the counter in decimal, marker again, and the id's bytes
    // decoded from hex, returned as 64 lowercase hex digits. Because the counter rises after each
    // call, each connection gets a different token from the same id until a new id resets the
    // counter to 0.
    QByteArray input;
    input += kTunnelMarker;
    input += QByteArray::number(tunnelHashVersion);
    input += kTunnelMarker;
    input += QByteArray::fromHex(tunnelHashId.toLatin1());
    const QByteArray digest = QCryptographicHash::hash(input, QCryptographicHash::Sha256);
    if (digest.isEmpty()) {
        ec = -1;
        return {};
    }
    ++tunnelHashVersion;
    return QString::fromLatin1(digest.toHex());
}

// Copies all four values under the lock, so a caller never pairs the host of one token with the
// port or device id of another.
Settings::RelayTarget Settings::relayTarget()
{
    std::lock_guard lock(m_tunnelMutex);
    return {tunnelHost, tunnelPort, tunnelDeviceId, cliID};
}

// Expects "OK", one separator, then the fingerprint: "OK AB12" stores "ab12". A non-200 status,
// another prefix or fewer than four characters leaves appCertificate unchanged.
bool Settings::getNewAppCert()
{
    const FormResult res = cloudPost(QStringLiteral("/iphone/getAppCert.php"), cloudRequestBody());
    const QString answer = res.body.trimmed();
    if (res.status != 200 || !answer.startsWith(QLatin1String("OK")) || answer.size() < 4)
        return false;
    appCertificate = answer.mid(3).trimmed().toLower();
    return true;
}
