#pragma once
// A camera's picture stream over HTTP: a multipart/x-mixed-replace stream of JPEG pictures, or
// one still picture (with a length, in chunks or up to the end). The request (relay, TLS,
// authentication) is an HttpCall in stream mode; its thread also splits the stream into
// pictures and decodes them (only the newest of those waiting, at a reduced size when the view
// is small), so the UI thread only ever takes a finished QImage. Pictures go through a
// one-slot mailbox: a view that falls behind sees the newest picture, never a queue.

#include "FrameMailbox.h"
#include "HttpCall.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <functional>
#include <memory>

class MjpegStream
{
public:
    // size: the size pictures are decoded at (keeping their aspect ratio, never larger than
    // they are); an invalid size decodes at full size. An error page is read up to
    // kMaxErrorPage bytes (a picture up to its own bound).
    explicit MjpegStream(HttpCallOptions options, QSize size = QSize());
    // Stops the stream; nothing of it runs afterwards.
    ~MjpegStream();
    MjpegStream(const MjpegStream &) = delete;
    MjpegStream &operator=(const MjpegStream &) = delete;

    // The newest picture, on the thread that started the stream.
    std::function<void(const QImage &)> onFrame;
    // The stream ended (the camera closed it, a failure, or an answer that is no picture):
    // the call's status and HTTP code; a still picture ends with HttpStatus::Ok after its frame.
    std::function<void(int status, int httpCode, const QString &why)> onEnded;

    void start();
    void stop();
    // The view's size changed: the next pictures are decoded at this size, on the same
    // connection.
    void setSize(QSize size);
    // The size of the last picture shown, in the camera's own pixels (it may be shown
    // smaller); invalid before the first.
    QSize cameraSize() const { return m_cameraSize; }
    // How the last stream failed at the relay, when it went through one (read in onEnded).
    RelayFailure relayFailure() const { return m_relayFailure; }
    bool running() const;
    // Pictures decoded and pictures dropped because a newer one came first (tests, benchmarks).
    int decoded() const;
    int dropped() const;

    static constexpr qint64 kMaxErrorPage = 1024 * 1024;

    struct Shared; // what the stream's thread and this one share

private:
    std::shared_ptr<FrameMailbox> m_box;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<HttpCall> m_call;
    HttpCallOptions m_options;
    QSize m_size;
    QSize m_cameraSize;
    RelayFailure m_relayFailure = RelayFailure::None;
};
