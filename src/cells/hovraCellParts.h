#pragma once
// Small pieces the value, icon-row and start cells share: a one-shot timer that reads the
// injectable clock (so tests advance time instead of sleeping), the opening of addresses and
// programs named by the configuration, and number formatting with units.

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>

// A one-shot timer with a deadline on hovraClock. The Qt timer only wakes it; poll() decides
// from the clock whether the deadline has passed, so a test can move the clock and poll.
class TDeadlineTimer
{
public:
    explicit TDeadlineTimer(std::function<void()> fire);
    void start(qint64 ms);
    void stop();
    bool isActive() const { return m_active; }
    // Milliseconds left (0 when due or not running).
    qint64 remaining() const;
    // Fires when running and due; true when it fired.
    bool poll();

private:
    std::function<void()> m_fire;
    QTimer m_timer;
    qint64 m_deadline = 0;
    bool m_active = false;
};

// What a configured "url" or "gw" text opens.
struct TOpenTarget
{
    enum class Kind { None, Web, File };
    Kind kind = Kind::None;
    QUrl url;
};

// Reads a configured text: "open <path>" (any case; XML entities in the path decoded) names a
// file or program for the desktop's default handler; anything else is a web address, with
// "http://" put in front when it carries no scheme. Only http and https addresses and local
// paths come out; other schemes (javascript:, file:, smb:, ...) give Kind::None.
TOpenTarget resolveOpenTarget(const QString &text);

struct TCellHooks
{
    // Opens a resolved target. Unset: the desktop's open call (one argument, no shell).
    std::function<void(const QUrl &)> openUrl;
};
TCellHooks &cellHooks();

// Resolves and opens; false when the text names nothing that may be opened.
bool openConfiguredTarget(const QString &text);

// preunits + (factor * v + shift, fixed with `decimals` decimals, "." as separator) + units.
// A result that rounds to zero never shows a minus sign.
QString formatCellValue(double v, const QString &preunits, const QString &units, double factor, double shift,
                        int decimals);
