/*
 * Keeps one pending line per key. The first change is sent at once and starts the window; when the
 * window ends, every pending line is sent joined in the order first added.
 */
#include "ScenePreviewQueue.h"

ScenePreviewQueue::ScenePreviewQueue(Sender send, qint64 intervalMs)
    : m_send(std::move(send)), m_interval(intervalMs), m_window([this] {
          // The window closed: what changed inside it goes now and opens the next one.
          if (!m_pending.empty())
              flush();
      })
{
}

void ScenePreviewQueue::add(const void *key, const QString &line)
{
    if (line.isEmpty())
        return;
    bool replaced = false;
    for (auto &[k, l] : m_pending) {
        if (k == key) {
            l = line;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_pending.emplace_back(key, line);
    if (!m_window.isActive())
        flush();
}

void ScenePreviewQueue::clear()
{
    m_pending.clear();
}

void ScenePreviewQueue::flush()
{
    QString lines;
    for (const auto &[k, l] : m_pending)
        lines += l;
    m_pending.clear();
    // The window restarts before sending, so an add made during the send only queues. With no
    // sender, the lines are dropped.
    m_window.start(m_interval);
    if (m_send)
        m_send(lines);
}
