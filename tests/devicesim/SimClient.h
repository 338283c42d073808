#pragma once
// A small blocking client for the stand-in's tests: it writes requests byte for byte as the
// client's socket does and reads raw answers, so tests see exactly what goes over the wire.

#include <QByteArray>
#include <QSslSocket>
#include <QStringList>
#include <memory>

struct WireAnswer
{
    int status = 0;
    QByteArray statusLine, serverLine;
    QList<QByteArray> headers;
    QByteArray body;
    QByteArray header(const QByteArray &name) const;
};

struct RequestText
{
    QString command;
    int version = 2;
    int subVersion = -1;
    QStringList options; // option lines; each becomes one CR LF line
    QString username = QStringLiteral("demo"), password = QStringLiteral("demo1234"), sharedKey = QStringLiteral("house-key");
    QString appToken = QStringLiteral("GETNEW");
    qint64 lengthDelta = 0; // added to the correct Content-Length
};

// The request as the client frames it (the length counted in characters).
QByteArray frameRequest(const RequestText &r);
// A request to the device with the fixture house's account.
RequestText deviceRequest(const QString &command, const QStringList &options = {QStringLiteral("md5=x")}, int version = 2, int sub = -1);

// The 244-byte relay connect block for a token, device number and client number.
QByteArray relayBlock(const QString &token, quint32 deviceId, quint64 clientId, const QString &target = QStringLiteral("127.0.0.1 2199"));

class SimClient
{
public:
    SimClient();
    // Plain TCP; encryption starts with startTls (direct connections call both).
    bool connectPlain(quint16 port);
    bool startTls();
    bool connectTls(quint16 port) { return connectPlain(port) && startTls(); }
    // Connects to the device and opens a persistent channel; returns the handshake's answer once
    // the readiness that follows it has arrived (status 0 when something failed).
    WireAnswer openChannel(quint16 devicePort);

    void write(const QByteArray &bytes);
    // Waits until the received bytes hold `marker`; returns everything up to and including it.
    QByteArray readUntil(const QByteArray &marker, int timeoutMs = 10000);
    // Waits for exactly n bytes.
    QByteArray readBytes(qsizetype n, int timeoutMs = 10000);
    // Reads one answer: status line, headers, and a body of the announced length.
    WireAnswer readAnswer(int timeoutMs = 10000);
    // Waits for the peer to close; returns what arrived until then.
    QByteArray readToClose(int timeoutMs = 10000);
    bool isOpen() const;
    QSslCertificate peerCertificate() const;

private:
    bool fill(int timeoutMs);
    std::unique_ptr<QSslSocket> m_socket;
    QByteArray m_buf;
};
