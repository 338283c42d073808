#pragma once
// The stand-in of the maker's cloud API: HTTPS on loopback with its own test authority.
// Hands out relay token bases (registered with the stand-in relay), the device certificate
// fingerprint, a notice, firmware availability and cloud snapshots.

#include <QObject>
#include <QSslServer>
#include <functional>

namespace devicesim {

class DeviceModel;
class SimCerts;
class SimDevice;
class SimRelay;

struct HttpRequest
{
    QString method, target, path, query;
    QByteArray body;
};

struct HttpParse
{
    enum Kind { NeedMore, Done, Error } kind = NeedMore;
    HttpRequest request;
    QString error;
};

// One HTTP/1.1 request from the start of buf; line, header and body sizes are bounded.
HttpParse parseHttpRequest(const QByteArray &buf);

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
    void setTokenHang(bool on) { m_tokenHang = on; }
    void setNoticeEnabled(bool on) { m_notice = on; }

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
    void log(const QString &line) const;

    DeviceModel &m_model;
    SimDevice &m_device;
    SimRelay *m_relay;
    quint32 m_relayDeviceId;
    std::function<void(const QString &)> m_log;
    QSslServer m_server;
    int m_tokenError = 0;
    bool m_tokenHang = false;
    bool m_notice = true;
};

} // namespace devicesim
