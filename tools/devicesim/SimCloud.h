#pragma once
// The stand-in of the maker's cloud API: HTTPS on loopback with its own test authority.
// Hands out relay token bases (registered with the stand-in relay), the device certificate
// fingerprint, a notice, firmware availability and cloud snapshots.

#include "HttpRequest.h"

#include <QObject>
#include <QList>
#include <QSslServer>
#include <QStringList>
#include <functional>

namespace devicesim {

class DeviceModel;
class SimCerts;
class SimDevice;
class SimRelay;

class SimCloud : public QObject
{
    Q_OBJECT
public:
    SimCloud(DeviceModel &model, SimDevice &device, SimRelay *relay, quint32 relayDeviceId, const SimCerts &certs,
             std::function<void(const QString &)> log, QObject *parent = nullptr);

    bool listen(quint16 port, QString *error);
    quint16 port() const { return m_server.serverPort(); }
    QString baseUrl() const;

    // Answer the token request with "- " + code (0: hand out tokens).
    void setTokenError(int code) { m_tokenError = code; }
    // Take the token and certificate calls and never answer them.
    void setTokenHang(bool on) { m_tokenHang = on; }
    void setNoticeEnabled(bool on) { m_notice = on ? QStringLiteral("standard") : QString(); }
    // The notice the cloud hands out: one of noticeVariants(), or empty for none.
    bool setNotice(const QString &variant);
    static QStringList noticeVariants();
    // The firmware availability query answers with this status and no body (0: normally).
    void setAvailabilityFault(int status) { m_availabilityFault = status; }
    // The form fields of a request's body, decoded, in order (what the log shows of each).
    static QList<std::pair<QString, QString>> formFields(const QByteArray &body);
    // Every request answered so far, in order (method, path, query, body).
    QList<HttpRequest> requests() const { return m_requests; }

Q_SIGNALS:
    void requestAnswered(const QString &path, int status);

private:
    void accept();
    struct Reply
    {
        int status = 200;
        QByteArray contentType = "text/plain; charset=utf-8";
        QByteArray body;
    };
    Reply route(const HttpRequest &req);
    Reply notice() const;
    void answer(QTcpSocket *s, const Reply &reply);
    void log(const QString &line) const;

    DeviceModel &m_model;
    SimDevice &m_device;
    SimRelay *m_relay;
    quint32 m_relayDeviceId;
    std::function<void(const QString &)> m_log;
    QSslServer m_server;
    int m_tokenError = 0;
    int m_availabilityFault = 0;
    bool m_tokenHang = false;
    QString m_notice = QStringLiteral("standard");
    QList<HttpRequest> m_requests;
};

} // namespace devicesim
