#include "FrameMailbox.h"

#include <QMetaObject>
#include <QThread>

std::shared_ptr<FrameMailbox> FrameMailbox::create(std::function<void(const QImage &)> sink)
{
    return createWithCameraSize([sink = std::move(sink)](const QImage &image, QSize) {
        if (sink)
            sink(image);
    });
}

std::shared_ptr<FrameMailbox> FrameMailbox::createWithCameraSize(std::function<void(const QImage &, QSize)> sink)
{
    std::shared_ptr<FrameMailbox> box(new FrameMailbox);
    box->m_context = std::make_unique<QObject>();
    box->m_sink = std::move(sink);
    return box;
}

FrameMailbox::~FrameMailbox()
{
    // The owner closes the box on the UI thread; a box never closed gives its context up here
    // only when this is that thread.
    if (m_context && m_context->thread() != QThread::currentThread())
        m_context.release()->deleteLater();
}

void FrameMailbox::put(QImage image, QSize cameraSize)
{
    if (image.isNull())
        return;
    std::lock_guard lock(m_mutex);
    if (!m_context)
        return;
    ++m_decoded;
    const bool waiting = m_slot.has_value();
    if (waiting)
        ++m_dropped;
    const QSize own = cameraSize.isValid() ? cameraSize : image.size();
    m_slot = Picture{std::move(image), own};
    if (!waiting) {
        std::weak_ptr<FrameMailbox> weak = weak_from_this();
        QMetaObject::invokeMethod(m_context.get(), [weak] {
            if (const auto box = weak.lock())
                box->deliver();
        }, Qt::QueuedConnection);
    }
}

void FrameMailbox::deliver()
{
    std::optional<Picture> picture;
    {
        std::lock_guard lock(m_mutex);
        if (!m_context)
            return;
        picture.swap(m_slot);
    }
    if (picture && m_sink)
        m_sink(picture->image, picture->cameraSize);
}

void FrameMailbox::close()
{
    std::unique_ptr<QObject> context;
    {
        std::lock_guard lock(m_mutex);
        context.swap(m_context);
        m_slot.reset();
    }
    m_sink = nullptr;
    // context goes here, on the UI thread, with any wake-up still queued for it.
}
