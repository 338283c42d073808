#pragma once
// What the RTSP module offers the client. The FFmpeg libraries, with their codecs about a
// hundred shared libraries, are linked into that module alone ("hovra_rtsp"), which is loaded
// when the first RTSP camera plays; a start without one never loads them. The client sees only
// this interface and the module's one entry point, openRtspStream.

#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>
#include <functional>

struct RtspOptions
{
    QString url;
    bool tcp = true;           // interleaved over the RTSP connection, else UDP
    int openTimeoutMs = 10000; // connecting and reading the stream's description
    int readTimeoutMs = 5000;  // longest silence while playing
    QSize size;                // decode size (aspect kept, never enlarged); invalid: full
    // The largest picture decoded (8K UHD): a stream announcing more is hostile or broken, and
    // the decoder refuses it before allocating anything.
    qint64 maxPixels = qint64(7680) * 4320;
};

// Where a stream's results go. Both are called on the stream's own thread.
struct RtspSinks
{
    std::function<void(QImage picture)> picture;
    // The stream ended or could not be played; never after stop().
    std::function<void(const QString &why)> ended;
};

// Why an address is not played; empty when it is. Only rtsp addresses with a host are played.
// rtsps is refused: FFmpeg 5.1's RTSP demuxer opens it over its tls protocol without options
// (the address it builds carries only "?timeout="), and that protocol checks no certificate
// by default. Anyone on the way could show pictures of their choice and read the camera's
// credentials; such a camera stays dark until its certificate can be checked.
inline QString rtspRefusal(const QString &url)
{
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty())
        return QStringLiteral("not an rtsp address");
    if (u.scheme() == QLatin1String("rtsps"))
        return QStringLiteral("rtsps is not played: the camera's certificate cannot be checked");
    if (u.scheme() != QLatin1String("rtsp"))
        return QStringLiteral("not an rtsp address");
    return {};
}

// One playing of a stream, on a thread of its own.
class RtspStream
{
public:
    // Stops the stream; its thread ends on its own and is never waited for here.
    virtual ~RtspStream() = default;
    // Returns at once; the thread ends within one wait of the libraries (100 ms).
    virtual void stop() = 0;
    // The stream's thread has not ended yet (also after stop(), until it has).
    virtual bool running() const = 0;
};

// The module's entry point: starts playing at once; the caller owns the stream.
using OpenRtspStream = RtspStream *(*)(const RtspOptions &options, RtspSinks sinks);
inline constexpr char kOpenRtspStreamSymbol[] = "openRtspStream";
