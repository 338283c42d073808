/*
 * Holds small helpers the cells share. TDeadlineTimer keeps its deadline on hovraClock and uses a
 * QTimer only to wake up, rechecking the clock before firing. resolveOpenTarget turns a configured
 * text into a web address or a local file, or into nothing; openConfiguredTarget opens that result
 * through the hook or the desktop. formatCellValue scales a number and adds its units.
 */
#include "hovraCellParts.h"

#include "Clock.h"
#include "hovraBase.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

TDeadlineTimer::TDeadlineTimer(std::function<void()> fire) : m_fire(std::move(fire))
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // When the Qt timer wakes before the clock reaches the deadline, it is started again for
        // the remaining time, at least 1 ms.
        if (!poll() && m_active)
            m_timer.start(int(qMax<qint64>(1, remaining())));
    });
}

void TDeadlineTimer::start(qint64 ms)
{
    // Negative delays count as 0, so the deadline is due at once.
    m_deadline = hovraClock::nowMs() + qMax<qint64>(0, ms);
    m_active = true;
    m_timer.start(int(qMax<qint64>(0, ms)));
}

void TDeadlineTimer::stop()
{
    m_active = false;
    m_timer.stop();
}

qint64 TDeadlineTimer::remaining() const
{
    return m_active ? qMax<qint64>(0, m_deadline - hovraClock::nowMs()) : 0;
}

bool TDeadlineTimer::poll()
{
    if (!m_active || hovraClock::nowMs() < m_deadline)
        return false;
    stop();
    if (m_fire)
        m_fire();
    return true;
}

TOpenTarget resolveOpenTarget(const QString &text)
{
    TOpenTarget t;
    const QString s = text.trimmed();
    if (s.isEmpty() || s.compare(QLatin1String("open"), Qt::CaseInsensitive) == 0)
        return t;
    if (s.startsWith(QLatin1String("open "), Qt::CaseInsensitive)) {
        QString path = xmlUnescape(s.mid(5)).trimmed();
        // A path quoted as a whole loses its quotes; it stays one argument either way.
        if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
            path = path.mid(1, path.size() - 2);
        if (path.isEmpty())
            return t;
        t.kind = TOpenTarget::Kind::File;
        t.url = QUrl::fromLocalFile(QDir::cleanPath(path));
        return t;
    }
    QString address = s;
    // A text with a scheme of its own must name http or https.
    static const QRegularExpression schemed(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (const auto m = schemed.match(address); m.hasMatch() && address.mid(m.capturedLength(), 2) == QLatin1String("//") &&
                                                 !address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
                                                 !address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return t;
    if (!address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        address = QStringLiteral("http://") + address;
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Strict parsing and the host check turn malformed or host-less addresses into Kind::None even
    // after the prefix was added.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return t;
    t.kind = TOpenTarget::Kind::Web;
    t.url = url;
    return t;
}

TCellHooks &cellHooks()
{
    static TCellHooks hooks;
    return hooks;
}

bool openConfiguredTarget(const QString &text)
{
    const TOpenTarget t = resolveOpenTarget(text);
    if (t.kind == TOpenTarget::Kind::None)
        return false;
    // The hook, when set, replaces the desktop call, so a test can record the URL instead of
    // opening it.
    if (cellHooks().openUrl)
        cellHooks().openUrl(t.url);
    else
        QDesktopServices::openUrl(t.url);
    return true;
}

QString formatCellValue(double v, const QString &preunits, const QString &units, double factor, double shift,
                        int decimals)
{
    // Decimals are clamped to 0..10.
    const int d = qBound(0, decimals, 10);
    double shown = factor * v + shift;
    if (!std::isfinite(shown))
        shown = 0;
    // Example: v = -0.04 with one decimal gives round(0.4) = 0, so the result is "0.0" instead of
    // "-0.0". With factor 0.1, v 215 and one decimal it is "21.5".
    if (std::round(std::abs(shown) * std::pow(10.0, d)) == 0)
        shown = 0; // no "-0.0"
    const QString n = QString::number(shown, 'f', d);
    return preunits + n + units;
}
