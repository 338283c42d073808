// The RTSP module: a camera's RTSP stream through the FFmpeg libraries, opened over TCP or UDP
// with time-outs, read and decoded on the stream's own thread and scaled there to the view's
// size. Stopping interrupts any wait of the libraries at once (their interrupt callback asks
// the stop flag). Built as a module of its own so that only a start with an RTSP camera loads
// the libraries (see RtspStream.h).
#include "RtspStream.h"

#include <QByteArray>
#include <QScopeGuard>
#include <atomic>
#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

// The only protocols the libraries may open for a camera: the RTSP connection (tcp), and the
// RTP/RTCP ports when the stream comes over UDP. No tls (see rtspRefusal), no files, no http,
// also not through a redirect the camera answers with.
constexpr char kProtocolWhitelist[] = "rtsp,rtp,tcp,udp";

// One playing of the stream: its thread, its stop flag and the deadline its interrupt
// callback checks. Threads that were stopped finish on their own and are joined at exit.
struct Run
{
    std::atomic<bool> stop{false};
    std::atomic<qint64> deadline{0}; // steady clock, milliseconds; 0 none
    std::atomic<bool> running{true};
    std::thread thread;
};

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int interrupted(void *opaque)
{
    const auto *run = static_cast<const Run *>(opaque);
    const qint64 d = run->deadline.load();
    return run->stop.load() || (d > 0 && nowMs() > d) ? 1 : 0;
}

QString averror(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// Threads of stopped streams, joined when the program ends (never on the UI thread's way).
struct Graveyard
{
    std::mutex mutex;
    std::list<std::shared_ptr<Run>> runs;
    ~Graveyard()
    {
        for (auto &r : runs)
            if (r->thread.joinable())
                r->thread.join();
    }
    void bury(std::shared_ptr<Run> run)
    {
        std::lock_guard lock(mutex);
        // The ones that are done are joined now, at no wait.
        for (auto it = runs.begin(); it != runs.end();) {
            if (!(*it)->running.load()) {
                if ((*it)->thread.joinable())
                    (*it)->thread.join();
                it = runs.erase(it);
            } else {
                ++it;
            }
        }
        runs.push_back(std::move(run));
    }
};

Graveyard &graveyard()
{
    static Graveyard g;
    return g;
}

// Reads and decodes until stopped, the stream ends or falls silent; returns why it ended.
QString play(Run &run, const RtspOptions &o, const std::function<void(QImage)> &picture)
{
    AVFormatContext *format = avformat_alloc_context();
    if (!format)
        return QStringLiteral("out of memory");
    format->interrupt_callback.callback = interrupted;
    format->interrupt_callback.opaque = &run;
    AVDictionary *opts = nullptr;
    av_dict_set(&opts, "rtsp_transport", o.tcp ? "tcp" : "udp", 0);
    av_dict_set(&opts, "timeout", QByteArray::number(qint64(o.readTimeoutMs) * 1000).constData(), 0);
    av_dict_set(&opts, "protocol_whitelist", kProtocolWhitelist, 0);
    run.deadline = nowMs() + o.openTimeoutMs;
    const QByteArray url = o.url.toUtf8();
    // The RTSP demuxer by name: nothing is guessed from what the camera sends.
    const AVInputFormat *rtsp = av_find_input_format("rtsp");
    if (!rtsp) {
        av_dict_free(&opts);
        avformat_free_context(format);
        return QStringLiteral("the libraries cannot play rtsp");
    }
    int err = avformat_open_input(&format, url.constData(), rtsp, &opts); // frees format on failure
    av_dict_free(&opts);
    if (err < 0)
        return QStringLiteral("the stream could not be opened: ") + averror(err);
    const auto closeFormat = qScopeGuard([&format] { avformat_close_input(&format); });
    err = avformat_find_stream_info(format, nullptr);
    if (err < 0)
        return QStringLiteral("the stream could not be read: ") + averror(err);
    const AVCodec *codec = nullptr;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || !codec)
        return QStringLiteral("the stream has no picture that can be decoded");
    const AVCodecParameters *announced = format->streams[index]->codecpar;
    if (qint64(announced->width) * announced->height > o.maxPixels)
        return QStringLiteral("the pictures (%1 x %2) are larger than allowed").arg(announced->width).arg(announced->height);
    AVCodecContext *decoder = avcodec_alloc_context3(codec);
    const auto freeDecoder = qScopeGuard([&decoder] { avcodec_free_context(&decoder); });
    if (!decoder || avcodec_parameters_to_context(decoder, format->streams[index]->codecpar) < 0)
        return QStringLiteral("the picture decoder could not be opened");
    decoder->max_pixels = o.maxPixels; // also when the size changes while playing
    if (avcodec_open2(decoder, codec, nullptr) < 0)
        return QStringLiteral("the picture decoder could not be opened");
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    const auto freeFrames = qScopeGuard([&packet, &frame] {
        av_packet_free(&packet);
        av_frame_free(&frame);
    });
    SwsContext *scaler = nullptr;
    const auto freeScaler = qScopeGuard([&scaler] { sws_freeContext(scaler); });
    for (;;) {
        run.deadline = nowMs() + o.readTimeoutMs;
        err = av_read_frame(format, packet);
        if (run.stop.load())
            return {};
        if (err < 0)
            return err == AVERROR_EOF ? QStringLiteral("the stream ended") : QStringLiteral("reading failed: ") + averror(err);
        if (packet->stream_index != index) {
            av_packet_unref(packet);
            continue;
        }
        err = avcodec_send_packet(decoder, packet);
        av_packet_unref(packet);
        if (err < 0 && err != AVERROR(EAGAIN))
            continue; // a damaged packet: the next key picture repairs the picture
        while (avcodec_receive_frame(decoder, frame) == 0) {
            const QSize full(frame->width, frame->height);
            if (full.isEmpty() || qint64(full.width()) * full.height() > o.maxPixels)
                continue;
            QSize out = full;
            if (o.size.isValid() && !o.size.isEmpty() && (full.width() > o.size.width() || full.height() > o.size.height()))
                out = full.scaled(o.size, Qt::KeepAspectRatio).expandedTo(QSize(2, 2));
            scaler = sws_getCachedContext(scaler, full.width(), full.height(), AVPixelFormat(frame->format), out.width(),
                                          out.height(), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (!scaler)
                return QStringLiteral("the picture format cannot be shown");
            QImage image(out, QImage::Format_RGB32);
            uint8_t *dst[4] = {image.bits(), nullptr, nullptr, nullptr};
            const int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
            sws_scale(scaler, frame->data, frame->linesize, 0, full.height(), dst, dstStride);
            if (run.stop.load())
                return {};
            picture(std::move(image));
        }
    }
}

class FfmpegRtspStream final : public RtspStream
{
public:
    FfmpegRtspStream(const RtspOptions &options, RtspSinks sinks) : m_run(std::make_shared<Run>())
    {
        const QString refused = rtspRefusal(options.url);
        if (!refused.isEmpty()) {
            // Reported from a thread like every other end, so the caller meets one path.
            m_run->thread = std::thread([run = m_run, refused, ended = std::move(sinks.ended)] {
                if (!run->stop.load() && ended)
                    ended(refused);
                run->running = false;
            });
            return;
        }
        m_run->thread = std::thread([run = m_run, options, sinks = std::move(sinks)] {
            const QString why = play(*run, options, sinks.picture);
            if (!run->stop.load() && sinks.ended)
                sinks.ended(why);
            // The thread's last act: whoever reads this false may join it without waiting.
            run->running = false;
        });
    }
    ~FfmpegRtspStream() override
    {
        stop();
        graveyard().bury(std::move(m_run));
    }
    void stop() override { m_run->stop = true; }
    bool running() const override { return m_run->running.load(); }

private:
    std::shared_ptr<Run> m_run;
};

} // namespace

extern "C" Q_DECL_EXPORT RtspStream *openRtspStream(const RtspOptions &options, RtspSinks sinks)
{
    // The libraries' notes (a camera's colour range, a late packet) are no errors of ours;
    // what fails reaches the end report.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
    return new FfmpegRtspStream(options, std::move(sinks));
}
