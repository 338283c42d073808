// The controller's own HTTP calls: the maker's cloud (notice, firmware availability, alert
// snapshots) and pictures named by an address in the configuration.
#include "Controller.h"

#include "CloudApi.h"
#include "ConnectorSocket.h"
#include "Dialogs.h"
#include "Helpers.h"
#include "HttpCall.h"
#include "Settings.h"
#include "Translator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

namespace {

// name=value pairs joined by "&", every value form-encoded.
QByteArray formBody(std::initializer_list<std::pair<const char *, QString>> fields)
{
    QByteArray out;
    for (const auto &[name, value] : fields) {
        if (!out.isEmpty())
            out += '&';
        out += name;
        out += '=';
        out += QUrl::toPercentEncoding(value);
    }
    return out;
}

// The cloud address of that path, or an invalid URL when no https cloud is configured.
QUrl cloudUrl(const QString &path)
{
    const QString base = cloudBaseUrl();
    QUrl url(base.endsWith(QLatin1Char('/')) ? base.chopped(1) + path : base + path);
    if (base.isEmpty() || !url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return QUrl();
    return url;
}

HttpRequestSpec cloudSpec(const QUrl &url)
{
    HttpRequestSpec spec;
    spec.url = url;
    spec.trust = HttpTrust::System;
    spec.extraCaFile = cloudCaFile();
    return spec;
}

// Where a notice's button may lead: web pages only.
bool isWebAddress(const QString &link)
{
    const QUrl url(link, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

void Controller::startHttpCall(HttpRequestSpec spec, std::function<void(const HttpResult &)> done)
{
    auto call = std::make_unique<HttpCall>(std::move(spec));
    HttpCall *raw = call.get();
    QPointer<Controller> self(this);
    call->onFinished = [self, done = std::move(done)](HttpCall &c, const HttpResult &result) {
        if (!self)
            return;
        // The call leaves the list before its handler runs, and is freed after it.
        std::unique_ptr<HttpCall> owned;
        auto &calls = self->m_httpCalls;
        for (auto it = calls.begin(); it != calls.end(); ++it)
            if (it->get() == &c) {
                owned = std::move(*it);
                calls.erase(it);
                break;
            }
        if (done)
            done(result);
    };
    m_httpCalls.push_back(std::move(call));
    raw->start();
}

void Controller::cancelAllHTTPcalls()
{
    // Destroying a call cancels it; its thread winds down on its own.
    std::vector<std::unique_ptr<HttpCall>> calls;
    calls.swap(m_httpCalls);
    for (auto &c : calls)
        c->cancel();
}

void Controller::getWindowsMessageFromServer()
{
    QUrl url = cloudUrl(QStringLiteral("/iphone/windowscheck.php"));
    if (!url.isValid())
        return;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("cv"), QString::number(applicationVersionNumber()));
    query.addQueryItem(QStringLiteral("os"), QStringLiteral("win"));
    query.addQueryItem(QStringLiteral("lang"), QString::fromLatin1(QUrl::toPercentEncoding(currentLanguage())));
    url.setQuery(query);
    startHttpCall(cloudSpec(url), [](const HttpResult &r) {
        if (!r.ok() || r.httpCode != 200 || !r.bodyIsText || r.text.size() <= 10)
            return;
        const QJsonDocument doc = QJsonDocument::fromJson(r.text.toUtf8());
        if (!doc.isObject())
            return;
        const QJsonObject o = doc.object();
        const QString title = o.value(QLatin1String("title")).toString();
        const QString message = o.value(QLatin1String("message")).toString();
        if (title.isEmpty() || message.isEmpty())
            return;
        const QString caption = o.value(QLatin1String("buttontitle")).toString();
        const QString link = o.value(QLatin1String("buttonlink")).toString();
        if (caption.isEmpty()) {
            showWarning(message);
            return;
        }
        if (askChoice(message, title, caption, translate(QStringLiteral("Cancel"))) && isWebAddress(link))
            openURL(link);
    });
}

void Controller::getFirmwareUpdateAV(const QString &SN, const QString &username)
{
    if (demo > 0)
        return;
    QPointer<Controller> self(this);
    const QUrl url = cloudUrl(QStringLiteral("/iphone/fwavailable.php"));
    if (!url.isValid()) {
        // Nowhere to ask: the screen still hears that the query failed.
        QTimer::singleShot(0, this, [self] {
            if (self && self->onFirmwareAvailability)
                self->onFirmwareAvailability(0, QString());
        });
        return;
    }
    HttpRequestSpec spec = cloudSpec(url);
    spec.body = formBody({{"username", username}, {"SN", SN}, {"lang", currentLanguage()}});
    startHttpCall(std::move(spec), [self](const HttpResult &r) {
        if (self && self->onFirmwareAvailability)
            self->onFirmwareAvailability(r.httpCode, r.bodyIsText ? r.text : QString::fromUtf8(r.body));
    });
}

void Controller::getSnapShot(int snapshot, int snapshotDevice, const QString &snapac, QObject *Sender)
{
    if (demo > 0)
        return;
    if (snapac.isEmpty()) {
        getSnapShot(snapshot, snapshotDevice, Sender);
        return;
    }
    QPointer<Controller> self(this);
    QPointer<QObject> sender(Sender);
    const bool hadSender = Sender != nullptr;
    const QUrl url = cloudUrl(QStringLiteral("/iphone/getsnapshot.php"));
    if (!url.isValid()) {
        QTimer::singleShot(0, this, [self, sender, hadSender, snapshot] {
            if (self && (!hadSender || sender))
                self->snapshotDone(snapshot, sender, false, 0, {}, {});
        });
        return;
    }
    HttpRequestSpec spec = cloudSpec(url);
    spec.body = formBody({{"snapac", snapac},
                          {"version", QStringLiteral("3")},
                          {"snapshot", QString::number(snapshot)},
                          {"device", QString::number(snapshotDevice)}});
    startHttpCall(std::move(spec), [self, sender, hadSender, snapshot](const HttpResult &r) {
        // A sender that went away takes nothing, and nobody else takes its snapshot.
        if (!self || (hadSender && !sender))
            return;
        self->snapshotDone(snapshot, sender, r.ok() && !r.body.isEmpty(), r.httpCode, r.body, r.contentType);
    });
}

void Controller::snapshotDone(int snapshot, QObject *sender, bool ok, int status, const QByteArray &data,
                              const QByteArray &contentType)
{
    if (auto *rx = dynamic_cast<IAnswerReceiver *>(sender)) {
        rx->answerReceived(52, ok, status, QString(), ok ? data : QByteArray(), snapshot, QString());
        return;
    }
    if (onSnapShotLoad)
        onSnapShotLoad(snapshot, ok ? data : QByteArray(), ok ? contentType : QByteArray());
}

void Controller::getImageByUrl(const QString &address,
                               std::function<void(bool ok, const QByteArray &data, const QByteArray &contentType)> done)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const bool web = url.isValid() && !url.host().isEmpty() &&
                     (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
    if (!web) {
        QTimer::singleShot(0, this, [done] {
            if (done)
                done(false, {}, {});
        });
        return;
    }
    HttpRequestSpec spec;
    spec.url = url;
    spec.maxBody = 16 * 1024 * 1024;
    // The device's own web server shows the device's certificate: the account's pinning rules
    // decide. Any other host is an ordinary web server.
    const Settings *a = currentAccount();
    QString deviceHost;
    int devicePort = 0;
    if (a)
        splitHostPort(a->LocalHost.trimmed(), deviceHost, devicePort);
    if (a && !deviceHost.isEmpty() && QString::compare(url.host(), deviceHost, Qt::CaseInsensitive) == 0) {
        spec.trust = HttpTrust::Device;
        spec.device.pinned = a->appCertificate;
        spec.device.typedCode = a->manMVC;
        spec.device.makerIssuer = makerIssuer();
        spec.device.makerFingerprint = makerFingerprint();
    } else {
        // Any other web server: the system's authorities and the one extra authority this
        // installation was told to trust.
        spec.trust = HttpTrust::System;
        spec.extraCaFile = cloudCaFile();
    }
    startHttpCall(std::move(spec), [done](const HttpResult &r) {
        if (done)
            done(r.ok() && !r.body.isEmpty(), r.body, r.contentType);
    });
}
