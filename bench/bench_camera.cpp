// Camera streams from real servers on loopback, each next to its floor in the same run:
//   - MJPEG 1280x720 at 25 pictures a second from ffmpeg: the process's CPU time per picture an
//     MjpegStream shows, against a bare QImageReader decode of pictures captured beforehand
//     from the same kind of stream; and the UI thread's CPU time per shown picture. At full
//     size, and at a small view's size for information;
//   - RTSP 1280x720 at 25 (JPEG over RTP, interleaved over TCP) from the GStreamer test server:
//     the process's CPU time per picture an RtspPlayer shows, against a bare libavformat,
//     libavcodec and libswscale loop doing what the player's thread does; and the process's
//     CPU per second once the player is stopped (a hidden camera view) against while it shows.
// The two sides take turns in rounds, so a change of the machine's load hits both. A part whose
// server program is missing is skipped. Run: build/release/bench/bench_camera [--seconds N]
#include "CpuTime.h"
#include "HttpCall.h"
#include "MjpegStream.h"
#include "MultipartReader.h"
#include "RtspPlayer.h"
#include "WebServers.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int kRounds = 4;
constexpr int kCapturedPictures = 100;
constexpr int kWarmupPictures = 25; // the first second: connecting, the first decodes
constexpr int kPacedPictures = 25;  // a second of the floor at the stream's pace, each round
const QSize kFullSize(1280, 720);
const QSize kSmallView(320, 180);

// Lets the event loop run for ms; it wakes for nothing but what the streams deliver.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Lets the event loop run until done() holds (asked every 10 ms) or ms have passed.
bool runUntil(const std::function<bool()> &done, int ms)
{
    const QDeadlineTimer deadline(ms);
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    check.start(10);
    if (!done())
        loop.exec();
    return done();
}

// A server program ends with its object (without Qt's warning about a process still running).
struct ProcessEnder
{
    void operator()(QProcess *process) const
    {
        process->kill();
        process->waitForFinished();
        delete process;
    }
};
using ServerProgram = std::unique_ptr<QProcess, ProcessEnder>;

// ffmpeg serving one client the moving test pattern as multipart JPEG; at 25 pictures a second
// when realTime, else as fast as it encodes.
ServerProgram startFfmpeg(const QString &program, quint16 port, bool realTime)
{
    ServerProgram process(new QProcess);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The capturing one is left in the middle of its stream, which it would call an error.
    QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                          realTime ? QStringLiteral("error") : QStringLiteral("fatal")};
    if (realTime)
        arguments << QStringLiteral("-re");
    arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
              << QStringLiteral("testsrc=size=%1x%2:rate=25").arg(kFullSize.width()).arg(kFullSize.height())
              << QStringLiteral("-f") << QStringLiteral("mpjpeg") << QStringLiteral("-listen") << QStringLiteral("1")
              << QStringLiteral("-content_type") << QStringLiteral("multipart/x-mixed-replace;boundary=ffmpeg")
              << QStringLiteral("http://127.0.0.1:%1/").arg(port);
    process->start(program, arguments);
    if (!process->waitForStarted())
        return {};
    return process;
}

HttpCallOptions streamOptions(quint16 port)
{
    HttpCallOptions options;
    options.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    options.readTimeoutMs = 5000;
    return options;
}

// The stream's pictures as the camera sends them, split by the stream's own reader; taken
// before anything is measured. ffmpeg opens its port a moment after it starts: refused calls
// are tried again.
QList<QByteArray> capturePictures(quint16 port, int count)
{
    struct Capture
    {
        std::optional<MultipartReader> reader;
        QList<QByteArray> pictures;
    };
    const auto capture = std::make_shared<Capture>();
    const QDeadlineTimer deadline(15000);
    while (capture->pictures.size() < count && !deadline.hasExpired()) {
        HttpCallOptions options = streamOptions(port);
        options.onStreamHead = [capture](const QByteArray &contentType, qint64) {
            capture->reader.emplace(MultipartReader::boundaryOf(contentType));
            return true;
        };
        options.onStreamBytes = [capture, count](const QByteArray &bytes, const HttpStreamPiece &) {
            capture->reader->append(bytes);
            while (auto picture = capture->reader->next())
                capture->pictures << *picture;
            return capture->pictures.size() < count && !capture->reader->failed();
        };
        HttpCall call(std::move(options));
        QEventLoop loop;
        call.onFinished = [&loop](HttpCall &, const HttpResult &) { loop.quit(); };
        call.start();
        loop.exec();
        if (capture->pictures.size() < count)
            runFor(100);
    }
    return capture->pictures.mid(0, count);
}

// The floor: a picture as bare as QImageReader decodes it; scaled while decoded when a size
// is given.
QImage decodeBare(const QByteArray &jpeg, QSize scaledSize)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    if (scaledSize.isValid())
        reader.setScaledSize(scaledSize);
    return reader.read();
}

struct MjpegFigures
{
    double streamCpu = 0, uiCpu = 0; // seconds, while the stream was shown
    int shown = 0, dropped = 0;
    double floorCpu = 0; // seconds of the bare decodes
    int decodes = 0;
    double pacedCpu = 0; // the same, one picture every 40 ms
    int pacedDecodes = 0;
    QSize shownSize;
};

// An MjpegStream decoding at viewSize (invalid: full size) in rounds: a window of the event
// loop showing the stream, then the floor's decodes on the UI thread (its own CPU time only,
// while the stream goes on on its thread).
bool measureMjpeg(const QString &ffmpeg, const QList<QByteArray> &pictures, QSize viewSize, int windowMs,
                  MjpegFigures &out, QString *error)
{
    const quint16 port = webservers::freePort();
    const auto server = startFfmpeg(ffmpeg, port, true);
    if (!server) {
        *error = QStringLiteral("ffmpeg did not start");
        return false;
    }
    MjpegStream stream(streamOptions(port), viewSize);
    int shown = 0;
    bool ended = false;
    stream.onFrame = [&](const QImage &image) {
        ++shown;
        out.shownSize = image.size();
    };
    stream.onEnded = [&](int, int, const QString &) { ended = true; };
    stream.start();
    const bool warm = runUntil(
        [&] {
            if (ended && shown == 0) { // refused: ffmpeg was not listening yet
                ended = false;
                stream.start();
            }
            return shown >= kWarmupPictures;
        },
        15000);
    if (!warm) {
        *error = QStringLiteral("no pictures from ffmpeg");
        return false;
    }
    const QSize scaledSize = viewSize.isValid() ? kFullSize.scaled(viewSize, Qt::KeepAspectRatio) : QSize();
    const QSize floorSize = scaledSize.isValid() ? scaledSize : kFullSize;
    for (int round = 0; round < kRounds; ++round) {
        QCoreApplication::processEvents(); // a picture the floor's turn kept waiting is not this window's
        const double cpu0 = cpuSeconds(), ui0 = cpuSeconds(true);
        const int shown0 = shown, dropped0 = stream.dropped();
        runFor(windowMs);
        out.streamCpu += cpuSeconds() - cpu0;
        out.uiCpu += cpuSeconds(true) - ui0;
        out.shown += shown - shown0;
        out.dropped += stream.dropped() - dropped0;

        // A quarter of the window's time in decodes, whole passes over the captured pictures
        // (the stream goes on meanwhile, outside any window).
        const double floor0 = cpuSeconds(true);
        do {
            for (const QByteArray &picture : pictures) {
                if (decodeBare(picture, scaledSize).size() != floorSize) {
                    *error = QStringLiteral("a captured picture did not decode");
                    return false;
                }
            }
            out.decodes += int(pictures.size());
        } while (cpuSeconds(true) - floor0 < windowMs / 4000.0);
        out.floorCpu += cpuSeconds(true) - floor0;

        // The same decodes at the stream's pace, for information: a decoder that wakes for each
        // picture finds cold caches, which one decoding back to back does not.
        const double paced0 = cpuSeconds(true);
        for (int i = 0; i < kPacedPictures; ++i) {
            QThread::msleep(40);
            decodeBare(pictures.at((round * kPacedPictures + i) % pictures.size()), scaledSize);
        }
        QThread::msleep(1); // the thread's clock takes the last decode in when it sleeps
        out.pacedCpu += cpuSeconds(true) - paced0;
        out.pacedDecodes += kPacedPictures;
    }
    if (ended) {
        *error = QStringLiteral("the stream ended while measured");
        return false;
    }
    if (out.shownSize != floorSize) {
        *error = QStringLiteral("pictures shown at %1x%2").arg(out.shownSize.width()).arg(out.shownSize.height());
        return false;
    }
    return true;
}

// The GStreamer RTSP test server; it ends when its standard input closes.
ServerProgram startRtspServer(quint16 &port, QString *error)
{
    ServerProgram process(new QProcess);
    process->start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(HOVRA_RTSP_SERVER), QStringLiteral("0"),
                    QStringLiteral("%1x%2").arg(kFullSize.width()).arg(kFullSize.height())});
    if (!process->waitForStarted() || !process->waitForReadyRead(15000)) {
        *error = QString::fromUtf8(process->readAllStandardError()).left(300);
        return {};
    }
    const QByteArray line = process->readLine().trimmed();
    port = line.startsWith("ready ") ? quint16(line.mid(6).toUInt()) : 0;
    if (!port) {
        *error = QString::fromUtf8(line);
        return {};
    }
    return process;
}

struct FormatCloser
{
    void operator()(AVFormatContext *format) const { avformat_close_input(&format); }
};
struct DecoderFreer
{
    void operator()(AVCodecContext *decoder) const { avcodec_free_context(&decoder); }
};
struct PacketFreer
{
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct FrameFreer
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct ScalerFreer
{
    void operator()(SwsContext *scaler) const { sws_freeContext(scaler); }
};

struct Measured
{
    double cpu = 0; // seconds of the process
    int pictures = 0;
};

// The RTSP floor: the player's work without its thread, stop flag, mailbox and UI thread. Over
// TCP, the first decoder the stream names, each picture converted to a new RGB32 image of its
// own size as the player's view at full size gets it. Measured after the warm-up pictures.
bool bareRtsp(const QByteArray &url, int windowMs, Measured &out, QString *error)
{
    AVDictionary *options = nullptr;
    av_dict_set(&options, "rtsp_transport", "tcp", 0);
    av_dict_set(&options, "timeout", "5000000", 0);
    AVFormatContext *opened = nullptr;
    const int err = avformat_open_input(&opened, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (err < 0) {
        *error = QStringLiteral("the bare loop could not open the stream");
        return false;
    }
    const std::unique_ptr<AVFormatContext, FormatCloser> format(opened);
    const AVCodec *codec = nullptr;
    const int index = avformat_find_stream_info(format.get(), nullptr) < 0
                          ? -1
                          : av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    const std::unique_ptr<AVCodecContext, DecoderFreer> decoder(index < 0 ? nullptr : avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), format->streams[index]->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        *error = QStringLiteral("the bare loop found no decoder");
        return false;
    }
    const std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    const std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    std::unique_ptr<SwsContext, ScalerFreer> scaler;
    int decoded = 0;
    QElapsedTimer window;
    double cpu0 = 0;
    while (!window.isValid() || window.elapsed() < windowMs) {
        if (av_read_frame(format.get(), packet.get()) < 0) {
            *error = QStringLiteral("the bare loop's stream ended");
            return false;
        }
        const bool ours = packet->stream_index == index;
        if (ours)
            avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
        while (ours && avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            const int w = frame->width, h = frame->height;
            scaler.reset(sws_getCachedContext(scaler.release(), w, h, AVPixelFormat(frame->format), w, h,
                                              AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
            if (!scaler) {
                *error = QStringLiteral("the bare loop cannot convert the pictures");
                return false;
            }
            QImage image(w, h, QImage::Format_RGB32);
            uint8_t *const planes[4] = {image.bits(), nullptr, nullptr, nullptr};
            const int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
            sws_scale(scaler.get(), frame->data, frame->linesize, 0, h, planes, strides);
            if (++decoded == kWarmupPictures && !window.isValid()) {
                window.start();
                cpu0 = cpuSeconds();
                decoded = 0;
            }
        }
    }
    out.cpu += cpuSeconds() - cpu0;
    out.pictures += decoded;
    return true;
}

struct RtspFigures
{
    Measured floor, shown;
    double shownSeconds = 0, uiCpu = 0;
    double hiddenCpu = 0, hiddenSeconds = 0;
    QSize shownSize;
};

// An RtspPlayer at full size for a window, then stopped, as a hidden view stops it, for another.
// Every window ends with one wake-up of the event loop, which on a virtual machine alone costs
// some tenths of a millisecond: windows of a few seconds keep that out of the hidden figure.
bool measurePlayer(const QString &url, int windowMs, RtspFigures &out, QString *error)
{
    RtspPlayer::Options options;
    options.url = url;
    RtspPlayer player(options);
    int shown = 0;
    QString ended;
    player.onFrame = [&](const QImage &image) {
        ++shown;
        out.shownSize = image.size();
    };
    player.onEnded = [&](const QString &why) { ended = why; };
    player.start();
    if (!runUntil([&] { return shown >= kWarmupPictures || !ended.isEmpty(); }, 15000) || !ended.isEmpty()) {
        *error = QStringLiteral("the player showed no pictures: ") + ended;
        return false;
    }
    QCoreApplication::processEvents();
    double cpu0 = cpuSeconds();
    const double ui0 = cpuSeconds(true);
    const int shown0 = shown;
    QElapsedTimer t;
    t.start();
    runFor(windowMs);
    out.shown.cpu += cpuSeconds() - cpu0;
    out.uiCpu += cpuSeconds(true) - ui0;
    out.shown.pictures += shown - shown0;
    out.shownSeconds += double(t.nsecsElapsed()) / 1e9;
    if (!ended.isEmpty()) {
        *error = QStringLiteral("the player's stream ended: ") + ended;
        return false;
    }

    player.stop();
    if (!runUntil([&] { return !player.running(); }, 2000)) {
        *error = QStringLiteral("the stopped player's thread did not end");
        return false;
    }
    // Its last moments (the thread's exit, the last pictures' memory given back) are the
    // stop's, not the hidden view's.
    runFor(250);
    cpu0 = cpuSeconds();
    t.start();
    runFor(windowMs);
    out.hiddenCpu += cpuSeconds() - cpu0;
    out.hiddenSeconds += double(t.nsecsElapsed()) / 1e9;
    return true;
}

void printMjpeg(const char *title, const MjpegFigures &f, bool withTargets)
{
    const double floorMs = f.floorCpu * 1e3 / qMax(1, f.decodes), pacedMs = f.pacedCpu * 1e3 / qMax(1, f.pacedDecodes),
                 streamMs = f.streamCpu * 1e3 / qMax(1, f.shown), uiMs = f.uiCpu * 1e3 / qMax(1, f.shown);
    std::printf("  %s, shown at %dx%d:\n", title, f.shownSize.width(), f.shownSize.height());
    std::printf("    floor, bare QImageReader decode:  %7.3f ms CPU per picture (%d decodes back to back)\n", floorMs,
                f.decodes);
    std::printf("    the same, one every 40 ms:        %7.3f ms CPU per picture (%d decodes)\n", pacedMs, f.pacedDecodes);
    std::printf("    MjpegStream, the whole process:   %7.3f ms CPU per shown picture (%d shown, %d dropped)\n", streamMs,
                f.shown, f.dropped);
    std::printf("    ratio MjpegStream / floor: %.2f%s; against the paced decode %.2f\n", streamMs / floorMs,
                withTargets ? " (target <= 1.2)" : "", streamMs / pacedMs);
    std::printf("    UI thread: %.3f ms CPU per shown picture, %.3f of the floor's decode%s\n", uiMs, uiMs / floorMs,
                withTargets ? " (target <= 0.2)" : "");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("HOVRA_SEARCH_ADDRESS", "127.0.0.1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser p;
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("seconds each stream is measured"),
                                           QStringLiteral("N"), QStringLiteral("8"));
    p.addOption(secondsOption);
    p.addHelpOption();
    p.process(app);
    const int windowMs = qMax(1000, p.value(secondsOption).toInt() * 1000 / kRounds);
    av_log_set_level(AV_LOG_ERROR);
    QString error;

    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        std::printf("MJPEG: skipped, ffmpeg is not installed (tools/install-deps)\n");
    } else {
        const quint16 port = webservers::freePort();
        const auto server = startFfmpeg(ffmpeg, port, false);
        const QList<QByteArray> pictures = server ? capturePictures(port, kCapturedPictures) : QList<QByteArray>();
        if (pictures.size() < kCapturedPictures) {
            std::fprintf(stderr, "MJPEG: only %d pictures captured from ffmpeg\n", int(pictures.size()));
            return 1;
        }
        qsizetype bytes = 0;
        for (const QByteArray &picture : pictures)
            bytes += picture.size();
        MjpegFigures full, small;
        if (!measureMjpeg(ffmpeg, pictures, QSize(), windowMs, full, &error) ||
            !measureMjpeg(ffmpeg, pictures, kSmallView, windowMs, small, &error)) {
            std::fprintf(stderr, "MJPEG: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("MJPEG %dx%d at 25 a second from ffmpeg on loopback (%d rounds taking turns, %.1f s shown each;"
                    " floor: %d captured pictures, %lld bytes on average)\n",
                    kFullSize.width(), kFullSize.height(), kRounds, kRounds * windowMs / 1000.0, kCapturedPictures,
                    qint64(bytes / pictures.size()));
        printMjpeg("full size", full, true);
        printMjpeg("a small view (information)", small, false);
        std::fflush(stdout);
    }

    if (!QFileInfo(QStringLiteral(HOVRA_RTSP_SERVER)).isReadable() || !QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable()) {
        std::printf("RTSP: skipped, the GStreamer test server cannot run (tools/install-deps)\n");
        HttpCall::waitForAll(1000);
        return 0;
    }
    quint16 port = 0;
    const auto server = startRtspServer(port, &error);
    if (!server) {
        std::printf("RTSP: skipped, the GStreamer test server did not start (tools/install-deps): %s\n", qPrintable(error));
        HttpCall::waitForAll(1000);
        return 0;
    }
    const QString url = QStringLiteral("rtsp://127.0.0.1:%1/live").arg(port);
    RtspFigures rtsp;
    for (int round = 0; round < kRounds; ++round) {
        if (!bareRtsp(url.toUtf8(), windowMs, rtsp.floor, &error) || !measurePlayer(url, windowMs, rtsp, &error)) {
            std::fprintf(stderr, "RTSP: %s\n", qPrintable(error));
            return 1;
        }
    }
    const double floorMs = rtsp.floor.cpu * 1e3 / qMax(1, rtsp.floor.pictures),
                 playerMs = rtsp.shown.cpu * 1e3 / qMax(1, rtsp.shown.pictures);
    const double shownPerSecond = rtsp.shown.cpu * 1e3 / rtsp.shownSeconds,
                 hiddenPerSecond = rtsp.hiddenCpu * 1e3 / rtsp.hiddenSeconds;
    std::printf("RTSP %dx%d at 25 a second (JPEG over RTP, over TCP) from the GStreamer test server on loopback"
                " (%d rounds taking turns, %.1f s each side, shown at %dx%d)\n",
                kFullSize.width(), kFullSize.height(), kRounds, kRounds * windowMs / 1000.0, rtsp.shownSize.width(),
                rtsp.shownSize.height());
    std::printf("  floor, bare read, decode and convert loop: %7.3f ms CPU per picture (%d pictures)\n", floorMs,
                rtsp.floor.pictures);
    std::printf("  RtspPlayer, the whole process:             %7.3f ms CPU per shown picture (%d shown; UI thread %.3f ms)\n",
                playerMs, rtsp.shown.pictures, rtsp.uiCpu * 1e3 / qMax(1, rtsp.shown.pictures));
    std::printf("  ratio RtspPlayer / floor: %.2f (target <= 1.3)\n", playerMs / floorMs);
    std::printf("  hidden (player stopped): %.3f ms CPU per second, shown %.1f ms per second: ratio %.4f (target <= 0.02)\n",
                hiddenPerSecond, shownPerSecond, hiddenPerSecond / shownPerSecond);
    HttpCall::waitForAll(1000);
    return 0;
}
