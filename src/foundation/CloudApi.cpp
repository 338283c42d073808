/*
 * Holds the cloud base URL and an extra CA file, each either set explicitly or taken from an
 * environment variable, and posts form bodies to HTTPS URLs under that base. cloudPost builds the
 * URL with cloudApiUrl and sends through postForm, or through a poster set for tests. postForm
 * blocks its caller in a local event loop until the reply finishes, the timeout fires or stop
 * answers true. All shared settings are read and written under one mutex.
 */
#include "CloudApi.h"

#include "Log.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <mutex>

namespace {
std::mutex g_mutex;
// The flag is kept apart from the value, so an explicitly set empty URL overrides the environment
// variable and turns the cloud off.
bool g_baseSet = false;
QString g_base;
bool g_caSet = false;
QString g_caFile;
FormPoster g_poster;
} // namespace

void setCloudBaseUrl(const QString &url)
{
    std::lock_guard lock(g_mutex);
    g_baseSet = true;
    g_base = url;
}

QString cloudBaseUrl()
{
    std::lock_guard lock(g_mutex);
    // Until a URL is set, the environment variable is read on every call.
    return g_baseSet ? g_base : qEnvironmentVariable("HOVRA_CLOUD_URL");
}

void setCloudCaFile(const QString &path)
{
    std::lock_guard lock(g_mutex);
    g_caSet = true;
    g_caFile = path;
}

QString cloudCaFile()
{
    std::lock_guard lock(g_mutex);
    return g_caSet ? g_caFile : qEnvironmentVariable("HOVRA_CLOUD_CA");
}

void setFormPosterForTests(FormPoster poster)
{
    std::lock_guard lock(g_mutex);
    // An empty poster restores postForm.
    g_poster = std::move(poster);
}

FormResult postForm(const QUrl &url, const QString &body, int timeoutMs, const std::function<bool()> &stop)
{
    FormResult result;
    // An invalid or non-HTTPS URL returns the default result without sending anything.
    if (!url.isValid() || url.scheme() != QLatin1String("https"))
        return result;
    QNetworkAccessManager nam;
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // Redirects from HTTPS to plain HTTP are not followed.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    const QString ca = cloudCaFile();
    if (!ca.isEmpty()) {
        // The default list may be empty until the system's authorities are loaded on demand;
        // setting a list turns that off, so the system's go in explicitly with the extra one.
        QList<QSslCertificate> cas = ssl.caCertificates();
        if (cas.isEmpty())
            cas = QSslConfiguration::systemCaCertificates();
        cas += QSslCertificate::fromPath(ca, QSsl::Pem);
        ssl.setCaCertificates(cas);
    }
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    req.setSslConfiguration(ssl);
    const QByteArray bytes = body.toUtf8();
    // Declared after nam, so the reply is destroyed before its manager.
    std::unique_ptr<QNetworkReply> reply(nam.post(req, bytes));
    // The callers are worker threads (the connection's token fetch, the certificate fetch):
    // this loop runs their own events, never the user interface's.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // The caller may be told to stop while it waits (its connection closes, the client quits):
    // it looks every 50 ms, as the device socket does.
    QTimer poll;
    if (stop) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (stop())
                loop.quit();
        });
        poll.start(kStopSliceMs);
    }
    // No loop runs when the reply is already finished or stop already answers true.
    if (!reply->isFinished() && !(stop && stop()))
        loop.exec();
    // Still unfinished here means the timeout fired or stop answered true; a stop returns without
    // logging.
    if (!reply->isFinished()) {
        reply->abort();
        if (stop && stop())
            return result;
        writeLog(QStringLiteral("postForm: time-out for ") + url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
        return result;
    }
    // Status stays 0 when no HTTP response came; the body is read for error statuses too.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = QString::fromUtf8(reply->readAll());
    // A network error is logged only when no HTTP status arrived.
    if (reply->error() != QNetworkReply::NoError && result.status == 0)
        writeLog(QStringLiteral("postForm: ") + reply->errorString());
    return result;
}

FormResult cloudPost(const QString &path, const QString &body, const std::function<bool()> &stop)
{
    FormPoster poster;
    {
        std::lock_guard lock(g_mutex);
        // The poster is copied under the lock and called outside it, so a slow poster does not
        // hold the mutex.
        poster = g_poster;
    }
    const QUrl url = cloudApiUrl(path);
    if (!url.isValid())
        return {};
    // The test poster gets neither the timeout nor stop.
    return poster ? poster(url, body) : postForm(url, body, kFormTimeoutMs, stop);
}

QUrl cloudApiUrl(const QString &path)
{
    const QString base = cloudBaseUrl();
    if (base.isEmpty())
        return {};
    QUrl url(base);
    // The base must be an HTTPS URL with a host, else no URL results and cloudPost sends nothing.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return {};
    QString p = url.path();
    if (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    url.setPath(p + path);
    return url;
}
