#include "MjpegStream.h"

#include "MultipartReader.h"

#include <QBuffer>
#include <QImageReader>
#include <QMetaObject>
#include <atomic>
#include <mutex>
#include <optional>

// What the call's thread and the UI thread share. The call's thread fills the mailbox and asks
// the UI thread (through the context) to empty it; the context is cleared under the lock when
// the stream goes, after which the thread posts nothing.
struct MjpegStream::Shared
{
    std::mutex mutex;
    QObject *context = nullptr;
    std::optional<QImage> mailbox;
    std::atomic<int> decoded{0};
    std::atomic<int> dropped{0};
    // The call's thread only.
    std::optional<MultipartReader> reader;
    bool still = false;
    qint64 stillLength = -1;
    QByteArray stillBytes;
    QByteArray refused; // the media type that is no picture
};

namespace {

constexpr qsizetype kMaxStill = 16 * 1024 * 1024;

QImage decode(const QByteArray &bytes, QSize size)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    const QSize full = reader.size();
    if (full.isEmpty() || full.width() > 16384 || full.height() > 16384)
        return {};
    if (size.isValid() && !size.isEmpty() && (full.width() > size.width() || full.height() > size.height()))
        reader.setScaledSize(full.scaled(size, Qt::KeepAspectRatio));
    return reader.read();
}

// On the call's thread: a picture into the mailbox, and the UI thread told unless it already
// has a picture waiting (which the new one replaces).
void post(const std::shared_ptr<MjpegStream::Shared> &shared, QImage image,
          const std::function<void()> &deliver)
{
    if (image.isNull())
        return;
    std::lock_guard lock(shared->mutex);
    if (!shared->context)
        return;
    ++shared->decoded;
    const bool waiting = shared->mailbox.has_value();
    if (waiting)
        ++shared->dropped;
    shared->mailbox = std::move(image);
    if (!waiting)
        QMetaObject::invokeMethod(shared->context, deliver, Qt::QueuedConnection);
}

} // namespace

MjpegStream::MjpegStream(HttpRequestSpec spec, QSize size)
    : m_shared(std::make_shared<Shared>()), m_spec(std::move(spec)), m_size(size)
{
}

MjpegStream::~MjpegStream()
{
    stop();
}

void MjpegStream::start()
{
    stop();
    m_context = std::make_unique<QObject>();
    m_shared = std::make_shared<Shared>();
    m_shared->context = m_context.get();
    const std::shared_ptr<Shared> shared = m_shared;
    const QSize size = m_size;
    QObject *context = m_context.get();
    // Runs on the UI thread in the context's event: takes the newest picture.
    const std::function<void()> deliver = [this, context] {
        std::optional<QImage> image;
        {
            std::lock_guard lock(m_shared->mutex);
            if (m_shared->context != context)
                return;
            image.swap(m_shared->mailbox);
        }
        if (image && onFrame)
            onFrame(*image);
    };
    HttpRequestSpec spec = m_spec;
    spec.onStreamHead = [shared](const QByteArray &contentType, qint64 length) {
        QByteArray media = contentType.left(contentType.indexOf(';')).trimmed().toLower();
        if (contentType.indexOf(';') < 0)
            media = contentType.trimmed().toLower();
        if (media == "multipart/x-mixed-replace") {
            shared->reader.emplace(MultipartReader::boundaryOf(contentType));
            return true;
        }
        if (media.startsWith("image/")) {
            shared->still = true;
            shared->stillLength = length;
            return length <= kMaxStill;
        }
        shared->refused = media.isEmpty() ? QByteArray("(none)") : media;
        return false;
    };
    spec.onStreamBytes = [shared, size, deliver](const QByteArray &bytes) {
        if (shared->still) {
            shared->stillBytes += bytes;
            if (shared->stillBytes.size() == shared->stillLength) {
                // Complete: decoded here, off the UI thread.
                post(shared, decode(shared->stillBytes, size), deliver);
                shared->stillBytes.clear();
                shared->stillLength = -2; // taken
            }
            return shared->stillBytes.size() <= kMaxStill;
        }
        if (!shared->reader)
            return false;
        shared->reader->append(bytes);
        // Only the newest complete picture is worth decoding.
        std::optional<QByteArray> newest;
        while (auto p = shared->reader->next()) {
            if (newest)
                ++shared->dropped;
            newest = std::move(p);
        }
        if (newest)
            post(shared, decode(*newest, size), deliver);
        return !shared->reader->failed();
    };
    m_call = std::make_unique<HttpCall>(std::move(spec));
    m_call->onFinished = [this, shared, size, deliver](HttpCall &, const HttpResult &r) {
        if (shared->still && shared->stillLength == -1 && !shared->stillBytes.isEmpty() && r.ok()) {
            // A still picture without a length is complete only now.
            post(shared, decode(shared->stillBytes, size), deliver);
        }
        QString why;
        int status = r.status;
        if (!shared->refused.isEmpty()) {
            status = HttpStatus::Malformed;
            why = QStringLiteral("Invalid content type received from server: ") + QString::fromLatin1(shared->refused);
        } else if (shared->reader && shared->reader->failed()) {
            status = HttpStatus::Malformed;
            why = shared->reader->error();
        }
        if (onEnded)
            onEnded(status, r.httpCode, why);
    };
    m_call->start();
}

void MjpegStream::stop()
{
    if (m_shared) {
        std::lock_guard lock(m_shared->mutex);
        m_shared->context = nullptr;
        m_shared->mailbox.reset();
    }
    m_call.reset(); // cancels: no completion comes any more
    m_context.reset();
}

bool MjpegStream::running() const
{
    return m_call && m_call->running();
}

int MjpegStream::decoded() const
{
    return m_shared ? m_shared->decoded.load() : 0;
}

int MjpegStream::dropped() const
{
    return m_shared ? m_shared->dropped.load() : 0;
}
