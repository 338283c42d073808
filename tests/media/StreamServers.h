#pragma once
// The real servers the media tests take pictures from, on loopback: lighttpd serving a green
// still picture (/snap.jpg) and its digest area, and ffmpeg serving a multipart JPEG stream of
// its test pattern to one client.

#include "WebServers.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace streamservers {

inline QByteArray jpegOf(QSize size, QColor colour)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPEG", 90);
    return bytes;
}

// In a test function: skips the test (fails it on CI) when lighttpd or ffmpeg is missing.
#define REQUIRE_STREAM_PROGRAMS()                                                                      \
    do {                                                                                               \
        if (const QString missing = streamservers::missingPrograms(); !missing.isEmpty()) {           \
            if (qEnvironmentVariableIsSet("CI"))                                                       \
                QFAIL(qPrintable(missing));                                                            \
            QSKIP(qPrintable(missing));                                                                \
        }                                                                                              \
    } while (false)

// Empty when lighttpd and ffmpeg are both installed, else what is missing.
inline QString missingPrograms()
{
    if (!webservers::installed(webservers::kLighttpd) || QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        return QStringLiteral("lighttpd or ffmpeg is not installed: run tools/install-deps");
    return {};
}

// lighttpd with the green 640 x 480 /snap.jpg.
struct PictureSite
{
    QTemporaryDir dir;
    webservers::TestCertificates certs;
    webservers::LighttpdSite site;
    webservers::ServerProcess lighttpd;

    bool start(QString *error)
    {
        using namespace webservers;
        if (!dir.isValid() || !makeCertificates(dir.path(), certs, error) ||
            !writeLighttpdSite(dir.filePath(QStringLiteral("site")), certs, site, error))
            return false;
        QFile still(site.dir + QStringLiteral("/www/snap.jpg"));
        if (!still.open(QIODevice::WriteOnly) || still.write(jpegOf(QSize(640, 480), QColor(30, 160, 40))) <= 0) {
            *error = QStringLiteral("cannot write the still picture");
            return false;
        }
        still.close();
        return lighttpd.start(kLighttpd, lighttpdArguments(site), site.port, error);
    }
};

// ffmpeg streaming its test pattern as multipart JPEG at address (one client, then it ends).
inline bool startFfmpegStream(QProcess &ffmpeg, const QString &size, const QString &address)
{
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-re"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=%1:rate=25").arg(size),
                  QStringLiteral("-f"), QStringLiteral("mpjpeg"), QStringLiteral("-listen"), QStringLiteral("1"),
                  QStringLiteral("-content_type"), QStringLiteral("multipart/x-mixed-replace;boundary=ffmpeg"), address});
    return ffmpeg.waitForStarted();
}

} // namespace streamservers
