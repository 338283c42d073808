#pragma once
// The one-slot mailbox between a stream's thread and the UI thread: the thread puts each new
// picture in (replacing one not yet taken), the UI thread is woken once per picture it can
// take and always gets the newest. A view that falls behind skips pictures instead of queueing
// them. Created and closed on the UI thread; put() from any thread; after close() nothing is
// delivered.

#include <QImage>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class FrameMailbox : public std::enable_shared_from_this<FrameMailbox>
{
public:
    static std::shared_ptr<FrameMailbox> create(std::function<void(const QImage &)> sink);
    // The sink also hears the picture's size in the camera's own pixels (before it was scaled
    // down for the view), as put() was told it.
    static std::shared_ptr<FrameMailbox> createWithCameraSize(std::function<void(const QImage &, QSize cameraSize)> sink);
    ~FrameMailbox();

    void put(QImage image, QSize cameraSize = QSize());
    void close();

    int decoded() const { return m_decoded.load(); }
    int dropped() const { return m_dropped.load(); }
    void countDropped(int n) { m_dropped += n; }

private:
    FrameMailbox() = default;
    void deliver();

    std::mutex m_mutex;
    std::unique_ptr<QObject> m_context; // lives on the UI thread; gone after close()
    struct Picture
    {
        QImage image;
        QSize cameraSize;
    };
    std::optional<Picture> m_slot;
    std::function<void(const QImage &, QSize)> m_sink; // UI thread only
    std::atomic<int> m_decoded{0};
    std::atomic<int> m_dropped{0};
};
