#include "RtspPlayer.h"

#include <QMetaObject>
#include <QUrl>
#include <chrono>
#include <list>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

// One playing of the stream: its thread, its stop flag and the deadline its interrupt
// callback checks. Threads that were stopped finish on their own and are joined at exit.
struct RtspPlayer::Run
{
    std::atomic<bool> stop{false};
    std::atomic<qint64> deadline{0}; // steady clock, milliseconds; 0 none
    std::atomic<bool> running{true};
    std::mutex mutex;
    QObject *context = nullptr; // for the end report; cleared when the player goes
    std::thread thread;
};

namespace {

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int interrupted(void *opaque)
{
    const auto *run = static_cast<RtspPlayer::Run *>(opaque);
    const qint64 d = run->deadline.load();
    return run->stop.load() || (d > 0 && nowMs() > d) ? 1 : 0;
}

QString averror(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// Threads of stopped players, joined when the program ends (never on the UI thread's way).
struct Graveyard
{
    std::mutex mutex;
    std::list<std::shared_ptr<RtspPlayer::Run>> runs;
    ~Graveyard()
    {
        for (auto &r : runs)
            if (r->thread.joinable())
                r->thread.join();
    }
    void bury(std::shared_ptr<RtspPlayer::Run> run)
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
QString play(RtspPlayer::Run &run, const RtspPlayer::Options &o, FrameMailbox &box)
{
    AVFormatContext *format = avformat_alloc_context();
    if (!format)
        return QStringLiteral("out of memory");
    format->interrupt_callback.callback = interrupted;
    format->interrupt_callback.opaque = &run;
    AVDictionary *opts = nullptr;
    av_dict_set(&opts, "rtsp_transport", o.tcp ? "tcp" : "udp", 0);
    av_dict_set(&opts, "timeout", QByteArray::number(qint64(o.readTimeoutMs) * 1000).constData(), 0);
    run.deadline = nowMs() + o.openTimeoutMs;
    const QByteArray url = o.url.toUtf8();
    int err = avformat_open_input(&format, url.constData(), nullptr, &opts);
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
    AVCodecContext *decoder = avcodec_alloc_context3(codec);
    const auto freeDecoder = qScopeGuard([&decoder] { avcodec_free_context(&decoder); });
    if (!decoder || avcodec_parameters_to_context(decoder, format->streams[index]->codecpar) < 0 ||
        avcodec_open2(decoder, codec, nullptr) < 0)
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
            if (full.isEmpty() || full.width() > 8192 || full.height() > 8192)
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
            box.put(std::move(image));
        }
    }
}

} // namespace

RtspPlayer::RtspPlayer(Options options) : m_options(std::move(options))
{
    // The libraries' notes (a camera's colour range, a late packet) are no errors of ours;
    // what fails reaches onEnded.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
}

RtspPlayer::~RtspPlayer()
{
    stop();
}

bool RtspPlayer::isPlayableAddress(const QString &url)
{
    const QUrl u(url, QUrl::StrictMode);
    return u.isValid() && !u.host().isEmpty() &&
           (u.scheme() == QLatin1String("rtsp") || u.scheme() == QLatin1String("rtsps"));
}

void RtspPlayer::start()
{
    stop();
    m_box = FrameMailbox::create([this](const QImage &image) {
        if (onFrame)
            onFrame(image);
    });
    auto run = std::make_shared<Run>();
    m_run = run;
    // The end report comes through a context object that goes with the player (and with it any
    // report still queued).
    m_contextOwner = std::make_unique<QObject>();
    run->context = m_contextOwner.get();
    const auto report = [this, run](const QString &why) {
        std::lock_guard lock(run->mutex);
        if (!run->context || why.isEmpty())
            return;
        QMetaObject::invokeMethod(run->context, [this, why] {
            if (onEnded)
                onEnded(why);
        }, Qt::QueuedConnection);
    };
    if (!isPlayableAddress(m_options.url)) {
        run->running = false;
        report(QStringLiteral("not an rtsp address"));
        return;
    }
    const Options options = m_options;
    const std::shared_ptr<FrameMailbox> box = m_box;
    run->thread = std::thread([run, options, box, report] {
        const QString why = play(*run, options, *box);
        if (!run->stop.load())
            report(why);
        run->running = false;
    });
}

void RtspPlayer::stop()
{
    if (m_box)
        m_box->close();
    if (m_run) {
        m_run->stop = true;
        {
            std::lock_guard lock(m_run->mutex);
            m_run->context = nullptr;
        }
        graveyard().bury(std::move(m_run));
    }
    m_contextOwner.reset();
    m_box.reset();
}

bool RtspPlayer::running() const
{
    return m_run && m_run->running.load();
}
