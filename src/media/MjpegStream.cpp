#include "MjpegStream.h"

#include "StreamPictures.h"

#include <mutex>
#include <optional>

// The call's thread reads and decodes; the size may change from the thread that owns the
// stream, under the lock.
struct MjpegStream::Shared
{
    std::shared_ptr<FrameMailbox> box;
    std::optional<StreamPictures> pictures; // the call's thread only
    bool undecodable = false;               // a still picture that is none of the formats
    std::mutex mutex;
    QSize size;

    QSize decodeSize()
    {
        std::lock_guard lock(mutex);
        return size;
    }
};

MjpegStream::MjpegStream(HttpCallOptions options, QSize size) : m_options(std::move(options)), m_size(size)
{
    // A picture's answer is read without a bound here (the pictures have their own); any
    // other answer is an error page, which needs no more than this.
    m_options.maxBody = qMin(m_options.maxBody, kMaxErrorPage);
}

MjpegStream::~MjpegStream()
{
    stop();
}

void MjpegStream::start()
{
    stop();
    m_relayFailure = RelayFailure::None;
    m_box = FrameMailbox::createWithCameraSize([this](const QImage &image, QSize cameraSize) {
        m_cameraSize = cameraSize;
        if (onFrame)
            onFrame(image);
    });
    const auto shared = std::make_shared<Shared>();
    shared->box = m_box;
    shared->size = m_size;
    m_shared = shared;
    HttpCallOptions options = m_options;
    options.onStreamHead = [shared](const QByteArray &contentType, qint64 length) {
        shared->pictures.emplace(contentType, length);
        return shared->pictures->kind() != StreamPictures::Kind::Refused && !shared->pictures->failed();
    };
    options.onStreamBytes = [shared](const QByteArray &bytes, const HttpStreamPiece &piece) {
        StreamPictures &pictures = *shared->pictures;
        const int skipped = pictures.skipped();
        const std::optional<QByteArray> due = pictures.take(bytes, piece.moreWaiting, piece.complete);
        shared->box->countDropped(pictures.skipped() - skipped);
        if (due) {
            // Decoded here, off the UI thread.
            DecodedPicture picture = decodeCameraPicture(*due, pictures.kind(), shared->decodeSize());
            if (picture.image.isNull() && pictures.kind() == StreamPictures::Kind::Still)
                shared->undecodable = true;
            shared->box->put(std::move(picture.image), picture.cameraSize);
        }
        return !pictures.failed();
    };
    m_call = std::make_unique<HttpCall>(std::move(options));
    m_call->onFinished = [this, shared](HttpCall &, const HttpResult &r) {
        QString why;
        int status = r.status;
        if (shared->pictures && shared->pictures->kind() == StreamPictures::Kind::Refused) {
            status = HttpStatus::Malformed;
            why = QStringLiteral("Invalid content type received from server: ") +
                  QString::fromLatin1(shared->pictures->refusedType());
        } else if (shared->pictures && shared->pictures->failed()) {
            status = HttpStatus::Malformed;
            why = shared->pictures->error();
        } else if (shared->undecodable) {
            status = HttpStatus::Malformed;
            why = QStringLiteral("a still picture that is no JPEG, PNG, BMP or GIF picture");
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
    m_shared.reset();
}

void MjpegStream::setSize(QSize size)
{
    m_size = size;
    if (m_shared) {
        std::lock_guard lock(m_shared->mutex);
        m_shared->size = size;
    }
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
