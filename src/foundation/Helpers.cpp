/*
 * Collects the client's shared helpers: number parsing and printing that ignore the system locale,
 * text splitting and search, form and hex encoding, folders, installation facts, the device
 * validation code, colour-temperature colours, a scroll timestamp, shell hooks, and start-up and
 * shutdown. getModuleDir and getProgramDataDir take the program's folder from the application
 * object and look for the build-time relative folders beside it. initBase and shutdownBase load
 * and save status.xlf in the data folder.
 */
#include "Helpers.h"

#include "Clock.h"
#include "Log.h"
#include "ValueStore.h"
#include "Constants.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <cmath>
#include <mutex>

// ---- Numbers ------------------------------------------------------------------------------

double strToFloatDot(const QString &text, bool *ok)
{
    // Commas become dots and the C locale parses the result, so "1,5" and "1.5" both give 1.5;
    // text with both marks, such as "1,000.5", becomes "1.000.5" and fails.
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool good = false;
    const double v = QLocale::c().toDouble(t, &good);
    if (ok)
        *ok = good;
    return good ? v : 0.0;
}

double strToFloatDef(const QString &text, double def)
{
    bool ok = false;
    // strToFloatDot does not trim, so the text is trimmed here: " 2,5 " gives 2.5 and "abc" gives
    // def.
    const double v = strToFloatDot(text.trimmed(), &ok);
    return ok ? v : def;
}

double strToFloatSafe(const QString &text)
{
    return strToFloatDef(text.trimmed(), 0);
}

int strToIntDef(const QString &text, int def)
{
    bool ok = false;
    // toInt reads base 10 and fails when the value overflows int, so "99999999999" returns def.
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : def;
}

qint64 strToInt64Def(const QString &text, qint64 def)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : def;
}

QString floatToStrDot(double v)
{
    // FloatingPointShortest with 'g' prints the fewest digits that read back to the same double,
    // so 0.1 becomes "0.1".
    QString s = QString::number(v, 'g', QLocale::FloatingPointShortest);
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    return s;
}

// ---- Text ---------------------------------------------------------------------------------

void splitText(QChar delimiter, const QString &text, QStringList &list)
{
    // KeepEmptyParts keeps empty pieces: "a,,b" gives three items, and an empty text gives one
    // empty item.
    list = text.split(delimiter, Qt::KeepEmptyParts);
}

QString singleLine(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool inBreak = false;
    // inBreak collapses a run of breaks, so "a\r\n\nb" becomes "a b" with a single space.
    for (const QChar c : text) {
        const bool lineBreak = c == QLatin1Char('\r') || c == QLatin1Char('\n');
        if (lineBreak && !inBreak)
            out += QLatin1Char(' ');
        else if (!lineBreak)
            out += c;
        inBreak = lineBreak;
    }
    return out;
}

QStringList newStringList(const QString &text)
{
    return QStringList{text};
}

KeyValue findKeyValue(const QString &text, const QString &key, QChar pairSep, QChar nameValueSep)
{
    KeyValue r;
    // Each pair is split at every separator and only the first two pieces count, so "k=a=b" yields
    // "a". A later match overwrites an earlier one.
    const QStringList pairs = text.split(pairSep);
    for (const QString &pair : pairs) {
        const QStringList nv = pair.split(nameValueSep);
        if (nv.size() >= 2 && nv.at(0).compare(key, Qt::CaseInsensitive) == 0) {
            r.found = true;
            r.value = nv.at(1);
        }
    }
    return r;
}

QString textBetween(const QString &text, const QString &startMarker, const QString &endMarker)
{
    // Only the first start marker counts, and the end marker is searched for after it; if either
    // is missing, the result is an empty string.
    const int s = text.indexOf(startMarker);
    if (s < 0)
        return {};
    const int from = s + startMarker.size();
    const int e = text.indexOf(endMarker, from);
    if (e < 0)
        return {};
    return text.mid(from, e - from);
}

QString textAfter(const QString &text, const QString &marker)
{
    const int s = text.indexOf(marker);
    return s < 0 ? QString() : text.mid(s + marker.size());
}

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // A host is required, so "http:/path" fails, and so does any scheme other than http or https;
    // the scheme is compared in lower case.
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString urlEncode(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QString out;
    out.reserve(utf8.size() * 3);
    for (char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        // Letters, digits and -_.!~*'() stay as they are; the b != 0 test keeps strchr from
        // matching the string's terminating zero.
        const bool unreserved = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                                (b != 0 && std::strchr("-_.!~*'()", b) != nullptr);
        if (unreserved) {
            out += QLatin1Char(static_cast<char>(b));
        } else if (b == ' ') {
            out += QLatin1Char('+');
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 15]);
        }
    }
    return out;
}

QString xmlUnescape(const QString &text)
{
    QString s = text;
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    // &amp; is replaced last, so "&amp;lt;" becomes "&lt;" and not "<".
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

static int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

quint8 hexPairToByte(QChar hi, QChar lo)
{
    // No validation: a character that is not a digit counts as 0.
    const int h = hexDigit(hi), l = hexDigit(lo);
    return static_cast<quint8>(((h < 0 ? 0 : h) << 4) | (l < 0 ? 0 : l));
}

QString byteToHexPair(quint8 b)
{
    static const char hex[] = "0123456789ABCDEF";
    const QChar pair[2] = {QLatin1Char(hex[b >> 4]), QLatin1Char(hex[b & 15])};
    return QString(pair, 2);
}

QString hexToUTF8Text(const QString &hex)
{
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    // Pairs are read from the start and an odd trailing character is ignored, so "414" gives "A".
    for (int i = 0; i + 1 < hex.size(); i += 2)
        bytes.append(static_cast<char>(hexPairToByte(hex.at(i), hex.at(i + 1))));
    return QString::fromUtf8(bytes);
}

QString fvalueDecimalComma(const QString &text)
{
    static const QString tag = QStringLiteral("<fvalue>");
    QString s = text;
    int pos = s.indexOf(tag);
    while (pos >= 0) {
        // The dot is searched for anywhere after the tag, and the next tag is searched for from
        // just past this one, so "<fvalue>1.5</fvalue>" becomes "<fvalue>1,5</fvalue>".
        const int dot = s.indexOf(QLatin1Char('.'), pos + tag.size());
        if (dot < 0)
            break;
        s[dot] = QLatin1Char(',');
        pos = s.indexOf(tag, pos + tag.size());
    }
    return s;
}

QString randomLetters(int count)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QString s;
    s.reserve(count);
    for (int i = 0; i < count; ++i)
        s += QLatin1Char(letters[QRandomGenerator::global()->bounded(52)]);
    return s;
}

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// ---- Folders and the installation -----------------------------------------------------------

namespace {
std::mutex g_dirMutex;
QString g_dataDirOverride;
} // namespace

void setDataDirOverride(const QString &dir)
{
    std::lock_guard lock(g_dirMutex);
    g_dataDirOverride = dir;
}

QString getDataDir()
{
    QString dir;
    {
        std::lock_guard lock(g_dirMutex);
        // The override is copied under the mutex and used after unlocking. The order of precedence
        // is the override, then HOVRA_DATA_DIR, then the generic data location, then the home
        // folder.
        dir = g_dataDirOverride;
    }
    if (dir.isEmpty())
        dir = qEnvironmentVariable("HOVRA_DATA_DIR");
    if (dir.isEmpty()) {
        QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (base.isEmpty())
            base = QDir::homePath();
        dir = base + QStringLiteral("/hovra");
    }
    // cleanPath strips any trailing '/', so the result ends in exactly one; mkpath runs on every
    // call.
    dir = QDir::cleanPath(dir);
    QDir().mkpath(dir);
    return dir + QLatin1Char('/');
}

QString getProgramDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath() + QLatin1Char('/');
    return QDir::currentPath() + QLatin1Char('/');
}

namespace {
// The folder `relative` to the program folder when it exists, else the program folder itself.
QString installedOrProgramDir(const QString &programDir, const char *relative)
{
    if (programDir.isEmpty())
        return QString();
    // cleanPath resolves any ".." in the build-time relative path. When that folder is missing,
    // the program folder itself is returned, ending in '/'.
    const QString installed = QDir::cleanPath(programDir + QLatin1Char('/') + QLatin1String(relative));
    if (QFileInfo(installed).isDir())
        return installed + QLatin1Char('/');
    return programDir.endsWith(QLatin1Char('/')) ? programDir : programDir + QLatin1Char('/');
}

// The program's own folder, from the system (on Linux /proc/self/exe), never from the working folder.
QString applicationFolder()
{
    if (!QCoreApplication::instance())
        return QString();
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}
} // namespace

QString moduleDirFor(const QString &programDir)
{
    return installedOrProgramDir(programDir, HOVRA_MODULE_DIR_FROM_PROGRAM);
}

QString programDataDirFor(const QString &programDir)
{
    return installedOrProgramDir(programDir, HOVRA_DATA_DIR_FROM_PROGRAM);
}

bool isInstalledLayout(const QString &programDir)
{
    const QString dir = moduleDirFor(programDir);
    // The layout counts as installed only when the resolved module folder and the program folder
    // are different folders according to QDir comparison.
    return !dir.isEmpty() && QDir(dir) != QDir(programDir);
}

QString getModuleDir()
{
    return moduleDirFor(applicationFolder());
}

QString getProgramDataDir()
{
    const QString program = applicationFolder();
    // Without an application object the data folder falls back to getProgramDir, which then uses
    // the working folder.
    return program.isEmpty() ? getProgramDir() : programDataDirFor(program);
}

FileVersion getFileVersion()
{
    FileVersion v;
#ifdef HOVRA_VERSION_MAJOR
    v.major = HOVRA_VERSION_MAJOR;
    v.minor = HOVRA_VERSION_MINOR;
    v.release = HOVRA_VERSION_PATCH;
    v.build = 0;
#endif
    return v;
}

int applicationVersionNumber()
{
    const FileVersion v = getFileVersion();
    // For example, version 2.5.13 gives 2005013; without the build-time version macros, the
    // defaults 1.1.1 give 1001001.
    return v.major * 1000000 + v.minor * 1000 + v.release;
}

QString getInstallationID()
{
#ifdef Q_OS_WIN
    QSettings settings(QStringLiteral("HKEY_CURRENT_USER\\Software\\hovra"), QSettings::NativeFormat);
#else
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("hovra"),
                       QStringLiteral("hovra"));
#endif
    // The first call stores a new braced UUID under RegID, and later calls return it; when the
    // settings cannot be written, each call makes a new one.
    QString id = settings.value(QStringLiteral("RegID")).toString();
    if (!id.isEmpty())
        return id;
    const QUuid uuid = QUuid::createUuid();
    id = uuid.isNull() ? QStringLiteral("UnknownWinUUID") + randomLetters(16) : uuid.toString(QUuid::WithBraces);
    if (settings.isWritable()) {
        settings.setValue(QStringLiteral("RegID"), id);
        settings.sync();
    }
    return id;
}

QString getDeviceName()
{
#if defined(Q_OS_WIN)
    const QString platform = QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
    const QString platform = QStringLiteral("macOS");
#else
    const QString platform = QStringLiteral("Linux");
#endif
    const QString name = QSysInfo::machineHostName();
    if (name.isEmpty())
        return platform + QStringLiteral(" - unknown");
    return platform + QStringLiteral(" - ") + name.left(253);
}

int deviceValidationCode(const QByteArray &fingerprint)
{
    // Only a 32-byte fingerprint is accepted. The weighted sum wraps modulo 2^32 in quint32 before
    // the XOR and the reduction to seven digits.
    if (fingerprint.size() != 32)
        return -1;
    quint32 sum = 0;
    for (int i = 0; i < 32; ++i)
        sum += hovra::kMvcWeights[i] * quint8(fingerprint[i]);
    return int((sum ^ hovra::kMvcMix) % 10000000u);
}

// ---- Colours ------------------------------------------------------------------------------

bool isLightColor(Rgba c)
{
    const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    // A colour is light when any channel exceeds 153 or the three sum above 384; alpha is ignored.
    // For example, 0xFF808080 (128 each, sum 384) is dark.
    return r > 153 || g > 153 || b > 153 || r + g + b > 384;
}

RgbF colorTemperatureCurve(double d)
{
    // The two linear pieces meet at d = 0.5: the first reaches (0.965, 0.969, 0.932) there, and
    // the second starts from the same values.
    if (d < 0.5)
        return {0.722 + 0.486 * d, 0.912 + 0.114 * d, 0.992 - 0.12 * d};
    const double e = d - 0.5;
    return {0.965 + 0.062 * e, 0.969 - 0.26 * e, 0.932 - 0.93 * e};
}

Rgba colorTemperatureToColor(int kelvin, int minimum, int maximum)
{
    // Equal bounds leave no range: everything at or below them is the warm end.
    double d;
    if (maximum == minimum)
        d = kelvin <= minimum ? 1.0 : 0.0;
    else
        d = (100.0 - (kelvin - minimum) * 100.0 / (maximum - minimum)) / 100.0;
    const RgbF c = colorTemperatureCurve(d);
    const auto channel = [](double v) {
        // Each channel is scaled by 256, rounded and clamped to 255, so 1.0 maps to 255 and 0.5 to
        // 128.
        const long n = std::lround(v * 256.0);
        return static_cast<Rgba>(std::clamp<long>(n, 0, 255));
    };
    return 0xFF000000u | (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
}

Rgba colorTemperatureToColorDefault(int kelvin)
{
    return colorTemperatureToColor(kelvin, 2100, 6500);
}

// ---- Scroll mark --------------------------------------------------------------------------

namespace {
// Atomic, so any thread may set or read the mark.
std::atomic<qint64> g_scrollMark{0};
}

void markScrollMoment()
{
    g_scrollMark = Clock::nowMs();
}

bool scrolledRecently()
{
    // The window is 400 ms measured on Clock. initBase sets the mark, so the first 400 ms after
    // start-up count as scrolled.
    return Clock::nowMs() - g_scrollMark.load() < 400;
}

// ---- Shell hooks --------------------------------------------------------------------------

ShellHooks &shellHooks()
{
    static ShellHooks hooks;
    return hooks;
}

void openURL(const QString &text)
{
    if (shellHooks().openURL)
        shellHooks().openURL(text);
}

void playSound(const QString &name)
{
    if (shellHooks().playSound)
        shellHooks().playSound(name);
}

void wakeMonitor()
{
    if (shellHooks().wakeMonitor)
        shellHooks().wakeMonitor();
}

void bringMainWindowToFront()
{
    if (shellHooks().bringMainWindowToFront)
        shellHooks().bringMainWindowToFront();
}

void setGraphicsFixMarker(bool on)
{
    // The marker file's presence is the setting and its content is never read; turning the setting
    // on leaves an existing file alone.
    const QString path = getDataDir() + QStringLiteral("GPXF");
    if (on) {
        if (QFile::exists(path))
            return;
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("1");
    } else {
        QFile::remove(path);
    }
}

bool graphicsFixMarker()
{
    return QFile::exists(getDataDir() + QStringLiteral("GPXF"));
}

// ---- Start-up and shutdown ----------------------------------------------------------------

void initBase()
{
    static std::once_flag once;
    // call_once makes repeated or concurrent calls do the work once; the store loads only after
    // the data and LImages folders exist.
    std::call_once(once, [] {
        markScrollMoment();
        const QString data = getDataDir();
        QDir().mkpath(data + QStringLiteral("LImages"));
        ValueStore::instance().load(data + QStringLiteral("status.xlf"));
    });
}

void shutdownBase()
{
    // The store is saved before the log closes; unlike initBase, this has no once guard, so each
    // call saves again.
    ValueStore::instance().save(getDataDir() + QStringLiteral("status.xlf"));
    closeLogFile();
}
