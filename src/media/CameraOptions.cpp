/*
 * Turns a comma-separated option string into settings for a frame of cameras. parseCameraOptions
 * splits each entry at its first "=", handles the frame keys QUAD, CSEL, SCC and SEQ itself,
 * strips a "CAM" prefix with two digits to pick the camera, and hands the rest to apply, which
 * sets one field of that camera; keys apply does not know change nothing. Numbers, sizes, request
 * methods and hexadecimal texts each go through one reader, so every field gets a bounded value or
 * its default.
 */
#include "CameraOptions.h"

#include "Helpers.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// Unreadable or non-finite text gives the fallback; anything else is clamped into [low, high]. For
// "refresh": "0.05" gives 0.2, "7200" gives 3600, "abc" gives 3.
double number(const QString &text, double fallback, double low, double high)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok); // the C locale: "." separates decimals
    if (!ok || !std::isfinite(v))
        return fallback;
    return qBound(low, v, high);
}

// Reads "WxH" with a lowercase "x". Each side that is missing, unreadable or not positive falls
// back on its own (320 wide, 240 high), and each is capped at 16384: "1920 x 1080" gives
// 1920x1080, "640x" gives 640x240, "640X480" gives 320x240.
QSize sizeOf(const QString &text)
{
    const qsizetype x = text.indexOf(QLatin1Char('x'));
    bool okW = false, okH = false;
    int w = x < 0 ? 0 : text.left(x).trimmed().toInt(&okW);
    int h = x < 0 ? 0 : text.mid(x + 1).trimmed().toInt(&okH);
    if (!okW || w <= 0)
        w = 320;
    if (!okH || h <= 0)
        h = 240;
    return QSize(qMin(w, 16384), qMin(h, 16384));
}

// Only one to sixteen ASCII letters pass, upper-cased: " post " gives "POST"; empty text, digits,
// inner spaces or "GET /x" give "GET".
QByteArray methodOf(const QString &text)
{
    static const QRegularExpression token(QStringLiteral("^[A-Za-z]{1,16}$"));
    const QString t = text.trimmed();
    return token.match(t).hasMatch() ? t.toUpper().toLatin1() : QByteArray("GET");
}

// Keys match exactly and case-sensitively. The flags differ: "tilt-inv" and "forceUDP" are set
// only by exactly "1"; "Tunl" sets neverRelay only for "0" and clears it for any other value;
// "noWarning" and "noCamera" are set by the key alone, even with "=0". "demonr" is truncated:
// "2.7" gives 2.
void apply(CameraOptions &c, const QString &key, const QString &value)
{
    const auto hex = [&value] { return hexToUTF8Text(value.trimmed()); };
    if (key == QLatin1String("username"))
        c.username = hex();
    else if (key == QLatin1String("password"))
        c.password = hex();
    else if (key == QLatin1String("refresh"))
        c.refreshSeconds = number(value, 3, 0.2, 3600);
    else if (key == QLatin1String("url"))
        c.url = hex();
    else if (key == QLatin1String("urlex"))
        c.urlex = hex();
    else if (key == QLatin1String("rtspurl"))
        c.rtspUrl = hex();
    else if (key == QLatin1String("rtspurlex"))
        c.rtspUrlex = hex();
    else if (key == QLatin1String("size"))
        c.size = sizeOf(value);
    else if (key == QLatin1String("image-path"))
        c.imagePath = hex();
    else if (key == QLatin1String("center-path"))
        c.centerPath = hex();
    else if (key == QLatin1String("pan-path"))
        c.panPath = hex();
    else if (key == QLatin1String("tilt-path"))
        c.tiltPath = hex();
    else if (key == QLatin1String("zoom-path"))
        c.zoomPath = hex();
    else if (key == QLatin1String("info-path"))
        c.infoPath = hex();
    else if (key == QLatin1String("pan-min"))
        c.panMin = number(value, -100, -1e6, 1e6);
    else if (key == QLatin1String("pan-max"))
        c.panMax = number(value, 100, -1e6, 1e6);
    else if (key == QLatin1String("tilt-min"))
        c.tiltMin = number(value, -100, -1e6, 1e6);
    else if (key == QLatin1String("tilt-max"))
        c.tiltMax = number(value, 100, -1e6, 1e6);
    else if (key == QLatin1String("zoom-min"))
        c.zoomMin = number(value, -100, -1e6, 1e6);
    else if (key == QLatin1String("zoom-max"))
        c.zoomMax = number(value, 100, -1e6, 1e6);
    else if (key == QLatin1String("tilt-inv"))
        c.tiltInverted = value.trimmed() == QLatin1String("1");
    else if (key == QLatin1String("ptz-path"))
        c.ptzPath = hex();
    else if (key == QLatin1String("ptz-payload"))
        c.ptzPayload = hex();
    else if (key == QLatin1String("ptz-method"))
        c.ptzMethod = methodOf(value);
    else if (key == QLatin1String("Tunl"))
        c.neverRelay = value.trimmed() == QLatin1String("0");
    else if (key == QLatin1String("noWarning"))
        c.noWarning = true;
    else if (key == QLatin1String("noCamera"))
        c.noCamera = true;
    else if (key == QLatin1String("demonr"))
        c.demoNumber = int(number(value, -1, -1, 99));
    else if (key == QLatin1String("forceUDP"))
        c.rtspOverUdp = value.trimmed() == QLatin1String("1");
}

} // namespace

CameraFrameOptions parseCameraOptions(const QString &extra)
{
    CameraFrameOptions f;
    QList<CameraOptions> cams(1);
    int count = 1;
    for (const QString &entry : extra.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        // An entry without "=" is a flag: the whole entry is its key and its value is empty. The
        // key is trimmed; the value is passed untrimmed and the readers trim it.
        QString key = (eq < 0 ? entry : entry.left(eq)).trimmed();
        const QString value = eq < 0 ? QString() : entry.mid(eq + 1);
        if (key == QLatin1String("QUAD")) {
            f.quad = true;
            continue;
        }
        if (key == QLatin1String("CSEL")) {
            f.allowSelect = true;
            continue;
        }
        if (key == QLatin1String("SCC")) {
            count = int(number(value, 1, 1, kMaxCameras));
            continue;
        }
        if (key == QLatin1String("SEQ")) {
            // Clamped to at least one second, so any SEQ entry, even "SEQ=0", gives
            // sequenceSeconds > 0.
            f.sequenceSeconds = number(value, 3, 1, 3600);
            continue;
        }
        int camera = 1;
        // The prefix needs two digits and at least one more character: "CAM03url" sets camera 3's
        // "url"; "CAM3url" stays a key for camera 1 that apply does not know; "CAM00url" and
        // "CAM17url" are dropped.
        if (key.size() > 5 && key.startsWith(QLatin1String("CAM")) && key.at(3).isDigit() && key.at(4).isDigit()) {
            camera = key.mid(3, 2).toInt();
            key = key.mid(5);
            if (camera < 1 || camera > kMaxCameras)
                continue;
        }
        while (cams.size() < camera)
            cams.append(CameraOptions{});
        apply(cams[camera - 1], key, value);
    }
    // Example: "QUAD,SCC=2,CAM06url=..." gives max(2, 4) = 4, then max(4, 6) = 6 cameras.
    if (f.quad)
        count = qMax(count, 4);
    count = qMax(count, int(cams.size()));
    while (cams.size() < count)
        cams.append(CameraOptions{});
    f.cameras = cams.mid(0, qMin<qsizetype>(cams.size(), kMaxCameras));
    return f;
}
