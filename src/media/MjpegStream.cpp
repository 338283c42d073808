#include "MjpegStream.h"

#include "MultipartReader.h"

#include <QBuffer>
#include <QImageReader>
#include <optional>

// The call's thread only, apart from the mailbox.
struct MjpegStream::Shared
{
    std::shared_ptr<FrameMailbox> box;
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

} // namespace

MjpegStream::MjpegStream(HttpCallOptions options, QSize size) : m_options(std::move(options)), m_size(size) {}

MjpegStream::~MjpegStream()
{
    stop();
}

void MjpegStream::start()
{
    stop();
    m_relayFailure = RelayFailure::None;
    m_box = FrameMailbox::create([this](const QImage &image) {
        if (onFrame)
            onFrame(image);
    });
    const auto shared = std::make_shared<Shared>();
    shared->box = m_box;
    const QSize size = m_size;
    HttpCallOptions options = m_options;
    options.onStreamHead = [shared](const QByteArray &contentType, qint64 length) {
        const QByteArray media = contentType.split(';').constFirst().trimmed().toLower();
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
    options.onStreamBytes = [shared, size](const QByteArray &bytes) {
        if (shared->still) {
            shared->stillBytes += bytes;
            if (shared->stillBytes.size() == shared->stillLength) {
                // Complete: decoded here, off the UI thread.
                shared->box->put(decode(shared->stillBytes, size));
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
                shared->box->countDropped(1);
            newest = std::move(p);
        }
        if (newest)
            shared->box->put(decode(*newest, size));
        return !shared->reader->failed();
    };
    m_call = std::make_unique<HttpCall>(std::move(options));
    m_call->onFinished = [this, shared, size](HttpCall &, const HttpResult &r) {
        if (shared->still && shared->stillLength == -1 && !shared->stillBytes.isEmpty() && r.ok()) {
            // A still picture without a length is complete only now.
            shared->box->put(decode(shared->stillBytes, size));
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
        m_relayFailure = r.relayFailure;
        if (onEnded)
            onEnded(status, r.httpCode, why);
    };
    m_call->start();
}

void MjpegStream::stop()
{
    if (m_box)
        m_box->close();
    m_call.reset(); // cancels: no completion comes any more
    m_box.reset();
}

bool MjpegStream::running() const
{
    return m_call && m_call->running();
}

int MjpegStream::decoded() const
{
    return m_box ? m_box->decoded() : 0;
}

int MjpegStream::dropped() const
{
    return m_box ? m_box->dropped() : 0;
}
