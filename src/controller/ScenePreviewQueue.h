#pragma once
// Coalesces the previews of scene items. Dragging a slider in the scenes editor changes its
// item many times a second and every change asks for a preview; sent one by one they would
// flood the device. The first change goes out at once and opens a window; changes inside the
// window only replace their item's pending line; when the window closes, every pending line
// goes out in one request and the next window opens. So each item is previewed at most once
// per window, the last value of every item always goes, and several items share a request.

#include "DeadlineTimer.h"

#include <QString>
#include <functional>
#include <utility>
#include <vector>

class ScenePreviewQueue
{
public:
    using Sender = std::function<void(const QString &lines)>;
    static constexpr qint64 kIntervalMs = 250;

    explicit ScenePreviewQueue(Sender send, qint64 intervalMs = kIntervalMs);

    // key identifies the item (it is never dereferenced); line is its preview line.
    void add(const void *key, const QString &line);
    // Sends what is due at the clock's time (the Qt timer calls it; tests after moving the clock).
    bool poll() { return m_window.poll(); }
    // Drops what waits (the editor closed without keeping its changes).
    void clear();
    int pendingCount() const { return int(m_pending.size()); }
    qint64 intervalMs() const { return m_interval; }

private:
    void flush();
    Sender m_send;
    qint64 m_interval;
    std::vector<std::pair<const void *, QString>> m_pending;
    DeadlineTimer m_window;
};
