// The controller's own HTTP calls: the maker's cloud (notice, firmware availability, alert
// snapshots) and pictures named by an address in the configuration.
#include "Controller.h"

#include "CloudApi.h"
#include "Connector.h"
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
    QString out;
    for (const auto &[name, value] : fields) {
        if (!out.isEmpty())
            out += QLatin1Char('&');
        out += QLatin1String(name) + QLatin1Char('=') + urlEncode(value);
    }
    return out.toLatin1();
}

HttpCallOptions cloudOptions(const QUrl &url)
{
    HttpCallOptions options;
    options.url = url;
    options.trust = HttpTrust::System;
    options.extraCaFile = cloudCaFile();
    return options;
}

} // namespace

void Controller::startHttpCall(HttpCallOptions options, std::function<void(const HttpResult &)> done)
{
    auto call = std::make_unique<HttpCall>(std::move(options));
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
    QUrl url = cloudApiUrl(QStringLiteral("/iphone/windowscheck.php"));
    if (!url.isValid())
        return;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("cv"), QString::number(applicationVersionNumber()));
    query.addQueryItem(QStringLiteral("os"), QStringLiteral("win"));
    query.addQueryItem(QStringLiteral("lang"), currentLanguage());
    url.setQuery(query);
    startHttpCall(cloudOptions(url), [](const HttpResult &r) {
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
        askChoice(nullptr, message, title, caption, translate(QStringLiteral("Cancel")), [link](bool open) {
            if (open && isWebAddress(QUrl(link, QUrl::StrictMode)))
                openURL(link);
        });
    });
}

void Controller::getFirmwareUpdateAV(const QString &SN, const QString &username)
{
    if (demo > 0)
        return;
    QPointer<Controller> self(this);
    const QUrl url = cloudApiUrl(QStringLiteral("/iphone/fwavailable.php"));
    if (!url.isValid()) {
        // Nowhere to ask: the screen still hears that the query failed.
        QTimer::singleShot(0, this, [self] {
            if (self && self->onFirmwareAvailability)
                self->onFirmwareAvailability(0, QString());
        });
        return;
    }
    HttpCallOptions options = cloudOptions(url);
    options.body = formBody({{"username", username}, {"SN", SN}, {"lang", currentLanguage()}});
    startHttpCall(std::move(options), [self](const HttpResult &r) {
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
    const QUrl url = cloudApiUrl(QStringLiteral("/iphone/getsnapshot.php"));
    if (!url.isValid()) {
        QTimer::singleShot(0, this, [self, sender, hadSender, snapshot] {
            if (self && (!hadSender || sender))
                self->snapshotDone(snapshot, sender, false, 0, {}, {});
        });
        return;
    }
    HttpCallOptions options = cloudOptions(url);
    options.body = formBody({{"snapac", snapac},
                          {"version", QStringLiteral("3")},
                          {"snapshot", QString::number(snapshot)},
                          {"device", QString::number(snapshotDevice)}});
    startHttpCall(std::move(options), [self, sender, hadSender, snapshot](const HttpResult &r) {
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

HttpCallOptions Controller::webCallOptions(const QUrl &url) const
{
    HttpCallOptions options;
    options.url = url;
    // The device's own web server shows the device's certificate: the account's pinning rules
    // decide. Any other host is an ordinary web server.
    const Settings *a = currentAccount();
    QString deviceHost;
    int devicePort = 0;
    if (a)
        splitHostPort(a->LocalHost.trimmed(), deviceHost, devicePort);
    if (a && !deviceHost.isEmpty() && QString::compare(url.host(), deviceHost, Qt::CaseInsensitive) == 0) {
        options.trust = HttpTrust::Device;
        options.device.pinned = a->appCertificate;
        options.device.typedCode = a->manMVC;
        options.device.makerIssuer = makerIssuer();
        options.device.makerFingerprint = makerFingerprint();
    } else {
        // The system's authorities and the one extra authority this installation was told to
        // trust.
        options.trust = HttpTrust::System;
        options.extraCaFile = cloudCaFile();
    }
    return options;
}

bool Controller::connectedRemotely() const
{
    return m_connector && m_connector->activeConnection && !m_connector->local;
}

std::optional<HttpRelay> Controller::accountRelay() const
{
    Settings *a = currentAccount();
    if (!a)
        return std::nullopt;
    HttpRelay relay;
    // Like the connection threads, the call uses the account itself (its relay token state is
    // shared): a removed account is kept until the settings screen closes, the views that
    // make these calls go with the layout, and a cancelled token request gives up within one
    // wait slice.
    relay.token = [a](int &error, const std::function<bool()> &stop) {
        return a->getNewTunnelHash(false, error, stop);
    };
    relay.route = [a](HttpRelay &r) {
        const Settings::RelayTarget t = a->relayTarget();
        r.host = t.host;
        r.port = quint16(qBound(0, t.port, 65535));
        r.deviceId = quint32(t.deviceId);
        r.clientId = quint64(t.clientId);
    };
    return relay;
}

void Controller::getImageByUrl(const QString &address,
                               std::function<void(bool ok, const QByteArray &data, const QByteArray &contentType)> done)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!isWebAddress(url)) {
        QTimer::singleShot(0, this, [done] {
            if (done)
                done(false, {}, {});
        });
        return;
    }
    HttpCallOptions options = webCallOptions(url);
    options.maxBody = 16 * 1024 * 1024;
    startHttpCall(std::move(options), [done](const HttpResult &r) {
        if (done)
            done(r.ok() && !r.body.isEmpty(), r.body, r.contentType);
    });
}
