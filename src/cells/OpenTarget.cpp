/*
 * Turns a configured text into a URL to open, either a local file or an http or https web address,
 * and opens it through a hook that can be replaced, or else through the desktop handler. Anything
 * that resolves to Kind::None is refused before any open call.
 */
#include "OpenTarget.h"

#include "Clock.h"
#include "Helpers.h"
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

OpenTarget resolveOpenTarget(const QString &text)
{
    OpenTarget t;
    const QString s = text.trimmed();
    // An empty text, or "open" with no path, resolves to nothing.
    if (s.isEmpty() || s.compare(QLatin1String("open"), Qt::CaseInsensitive) == 0)
        return t;
    if (s.startsWith(QLatin1String("open "), Qt::CaseInsensitive)) {
        QString path = xmlUnescape(s.mid(5)).trimmed();
        // A path quoted as a whole loses its quotes; it stays one argument either way.
        if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
            path = path.mid(1, path.size() - 2);
        if (path.isEmpty())
            return t;
        t.kind = OpenTarget::Kind::File;
        // The path is normalised and turned into a file URL, so it is opened as one local file.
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
    // The result must parse strictly, have a host and use http or https.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return t;
    t.kind = OpenTarget::Kind::Web;
    t.url = url;
    return t;
}

CellHooks &cellHooks()
{
    static CellHooks hooks;
    return hooks;
}

bool openConfiguredTarget(const QString &text)
{
    const OpenTarget t = resolveOpenTarget(text);
    if (t.kind == OpenTarget::Kind::None)
        return false;
    // The hook takes over opening when it is set.
    if (cellHooks().openUrl)
        cellHooks().openUrl(t.url);
    else
        QDesktopServices::openUrl(t.url);
    return true;
}
