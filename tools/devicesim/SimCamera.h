#pragma once
// The stand-in of a network camera: HTTP (and HTTPS with the cloud's test certificate) on
// loopback. Serves single JPEG pictures and an endless MJPEG stream, with awkward stream
// variants asked for in the query, Basic and Digest authentication under /basic/ and
// /digest/, and pan/tilt/zoom: every other request is recorded, answered "OK" and may move
// the camera's position, which /ptz/info reads back in three dialects.

#include "HttpRequest.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QSslServer>
#include <QTcpServer>
#include <functional>

class QUrlQuery;

namespace devicesim {

class SimCerts;

struct CameraRequest
{
    QString method;
    QString target; // the path with its query, as sent
    QByteArray body;
    QDateTime time;
};

struct CameraPosition
{
    double pan = 0, tilt = 0, zoom = 0;
    friend bool operator==(const CameraPosition &, const CameraPosition &) = default;
};

// The address the fixture's camera components carry (as hexadecimal text of its bytes, in
// their "url" option); the device serves its configuration with the camera's own address
// in its place.
inline constexpr char kCameraPlaceholderUrl[] = "http://127.0.0.1:0";
// The configuration with the placeholder replaced by url in the extras of camera components
// only; unchanged when url is empty.
QByteArray withCameraUrl(const QByteArray &configuration, const QString &url);

class SimCamera : public QObject
{
    Q_OBJECT
public:
    SimCamera(const SimCerts &certs, std::function<void(const QString &)> log, QObject *parent = nullptr);
    ~SimCamera() override;

    // 0 picks a free port; -1 leaves that server off.
    bool listen(int port, int tlsPort, QString *error);
    quint16 port() const { return m_plain.serverPort(); }
    quint16 tlsPort() const { return m_tls.serverPort(); }
    QString baseUrl() const;    // empty when the plain server is off
    QString tlsBaseUrl() const; // empty when the TLS server is off

    // The account that /basic/ and /digest/ ask for; without a user name they answer 403.
    void setAccount(const QString &user, const QString &password);

    // Every request that asked for no picture, in order (the last kMaxRequests).
    QList<CameraRequest> requests() const { return m_requests; }
    // Authorised requests for /snap.jpg or /video.mjpg so far, and for /video.mjpg alone.
    int pictureRequests() const { return m_pictureRequests; }
    int streamRequests() const { return m_streamRequests; }
    // Requests answered, whatever they asked for.
    int requestsServed() const { return m_served; }
    // /video.mjpg connections still open.
    int activeStreams() const;
    CameraPosition position() const { return m_position; }
    void setPosition(const CameraPosition &position) { m_position = position; }

    static constexpr int kMaxRequests = 1000;

private:
    struct StreamOptions
    {
        QSize size;
        int fps = 10;
        bool withLength = true;
        int dropAfter = -1; // whole pictures before the connection is cut; -1: never
        bool absurdLength = false;
        QByteArray format = "JPG"; // of the parts
    };
    // How a still picture's body is framed.
    enum class Framing { Length, Chunked, ToTheEnd };

    void accept(QTcpServer &server);
    void serve(QTcpSocket *socket, const HttpRequest &request);
    bool authorised(const HttpRequest &request, bool digest, QByteArray &challenge);
    void startStream(QTcpSocket *socket, const StreamOptions &options);
    QByteArray ptzAnswer(const HttpRequest &request, const QString &path, QByteArray &contentType);
    void takePosition(const QUrlQuery &values);
    QByteArray picture(const QSize &size, const char *format = "JPG");
    void answerStill(QTcpSocket *socket, const QByteArray &type, const QByteArray &body, Framing framing);
    void log(const QString &line) const;

    std::function<void(const QString &)> m_log;
    QString m_user, m_password;
    QByteArray m_opaque;
    QList<QByteArray> m_nonces; // handed out in Digest challenges, newest last
    QList<CameraRequest> m_requests;
    int m_pictureRequests = 0;
    int m_streamRequests = 0;
    int m_served = 0;
    int m_frame = 0;
    CameraPosition m_position;
    QList<QPointer<QTcpSocket>> m_streams;
    // Declared last: their connections (and every stream timer on them) end before the state
    // above does.
    QTcpServer m_plain;
    QSslServer m_tls;
};

} // namespace devicesim
