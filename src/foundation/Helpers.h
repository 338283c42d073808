#pragma once
// Helpers every part of the client shares: conversions, text and encoding helpers,
// the data folder, operating-system facts, colours and the scroll mark.

#include "Records.h"

#include <QString>
#include <QUrl>
#include <QStringList>
#include <functional>

// ---- Numbers ------------------------------------------------------------------------------
// Replaces every "," by "." and converts with "." as decimal separator; ok is false on bad text.
double strToFloatDot(const QString &text, bool *ok);
double strToFloatDef(const QString &text, double def);
double strToFloatSafe(const QString &text);
int strToIntDef(const QString &text, int def);
qint64 strToInt64Def(const QString &text, qint64 def);
// Shortest text that reads back to the same value, with "." as decimal separator.
QString floatToStrDot(double v);

// ---- Text ---------------------------------------------------------------------------------
// Strict split: only the delimiter splits; spaces stay part of the pieces.
void splitText(QChar delimiter, const QString &text, QStringList &list);
// The text on one line: every run of CR and LF becomes one space. For values placed on a
// body line of their own, where a line break would start a new line.
QString singleLine(const QString &text);
// A list whose one item is the whole text (line breaks stay inside that item).
QStringList newStringList(const QString &text);

struct KeyValue
{
    bool found = false;
    QString value;
};
// Reads "key=value" options: case-insensitive keys, the last occurrence wins.
KeyValue findKeyValue(const QString &text, const QString &key, QChar pairSep = QLatin1Char(','),
                      QChar nameValueSep = QLatin1Char('='));

QString textBetween(const QString &text, const QString &startMarker, const QString &endMarker);
QString textAfter(const QString &text, const QString &marker);

// Form encoding (application/x-www-form-urlencoded) of the UTF-8 bytes.
QString urlEncode(const QString &text);
// An http or https address that names a host: the only kind the client fetches or opens.
bool isWebAddress(const QUrl &url);
QString xmlUnescape(const QString &text);
QString hexToUTF8Text(const QString &hex);
quint8 hexPairToByte(QChar hi, QChar lo);
QString byteToHexPair(quint8 b);
// For every "<fvalue>", the first "." after it becomes ",".
QString fvalueDecimalComma(const QString &text);
QString randomLetters(int count);
QString sha256Hex(const QByteArray &bytes);

// ---- Folders and the installation -----------------------------------------------------------
// The per-user data folder: the local application-data folder followed by "hovra/".
// HOVRA_DATA_DIR or setDataDirOverride (the --data-dir option) replace it. Created when missing.
QString getDataDir();
void setDataDirOverride(const QString &dir);
QString getProgramDir();
// Where the modules loaded on first use (hovra_sound, hovra_rtsp) and the program's own files
// (Sounds/, Images/) are. Installed, the program sits in <prefix>/bin and they sit in
// <prefix>/lib/<architecture>/hovra and <prefix>/share/hovra (the layout is fixed at build time);
// in a build tree they sit next to the program. Both end in "/". Only the program's own location
// decides, never the environment or the working folder: without an application object (whose
// location the system reports) there is no module folder, so nothing is loaded.
QString getModuleDir();
QString getProgramDataDir();
// The same for a given program folder, for tests.
QString moduleDirFor(const QString &programDir);
QString programDataDirFor(const QString &programDir);
// Whether moduleDirFor(programDir) is the installed layout rather than the program folder.
bool isInstalledLayout(const QString &programDir);

struct FileVersion
{
    int major = 1, minor = 1, release = 1, build = 1;
};
FileVersion getFileVersion();
// major × 1000000 + minor × 1000 + release.
int applicationVersionNumber();

// A stable identifier of this installation, kept in the per-user platform settings.
QString getInstallationID();
// "<platform> - <computer name>" (at most 253 characters of the name).
QString getDeviceName();

// The device validation code of a certificate's SHA-256 fingerprint (32 bytes); -1 for any
// other length.
int deviceValidationCode(const QByteArray &fingerprint);

// ---- Colours ------------------------------------------------------------------------------
bool isLightColor(Rgba c);
// The colour-temperature curve: red, green and blue from 0 to 1 at position d (0 coldest,
// 1 warmest); callers turn the channels into bytes their own way.
struct RgbF
{
    double r, g, b;
};
RgbF colorTemperatureCurve(double d);
Rgba colorTemperatureToColor(int kelvin, int minimum, int maximum);
Rgba colorTemperatureToColorDefault(int kelvin);

// ---- Scroll mark --------------------------------------------------------------------------
void markScrollMoment();
// True while less than 400 ms have passed since the last mark.
bool scrolledRecently();

// ---- Things the shell provides -------------------------------------------------------------
// The widget layers install these at start-up; until then they do nothing.
struct ShellHooks
{
    std::function<void(const QString &)> openURL;
    std::function<void(const QString &)> playSound;
    std::function<void()> wakeMonitor;
    std::function<void()> bringMainWindowToFront;
};
ShellHooks &shellHooks();
// "open " + path opens a file or program with the system's handler; anything else is a web
// address ("http://" is put in front unless it carries http:// or https://).
void openURL(const QString &text);
// Plays Sounds/<name>.wav from the program folder; failures are ignored.
void playSound(const QString &name);
void wakeMonitor();
void bringMainWindowToFront();

// Stores the graphics-fix setting as the marker file "GPXF" in the data folder.
void setGraphicsFixMarker(bool on);
bool graphicsFixMarker();

// Shared start-up of the foundation: data folder, image folder, value store. Idempotent.
void initBase();
// Shared shutdown: saves the value store and closes the log.
void shutdownBase();
