#pragma once
// The client end of the device's request protocol: TCP with TLS, directly or through the
// relay (a handshake in the clear, then TLS end to end), optionally as a persistent
// channel. One socket belongs to one connection thread and is used only there; closeConnection
// may be called from any thread and ends every wait within a few slices.

#include "CertificateCheck.h"
#include "Protocol.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QSslSocket;

// Error numbers of a connection (errorNr).
namespace ConError {
constexpr int None = 0;
constexpr int Reading = 1;
constexpr int RelayAnswer = -2;
constexpr int Connect = 101;
constexpr int Send = 102;
constexpr int NoAnswer = 103;
constexpr int Read = 104;
constexpr int Banner = 105;
constexpr int Persistent = 106;
constexpr int NoRequest = 108;
constexpr int Unexpected = 109;
constexpr int Status = 110;
constexpr int RelayToken = 111;
} // namespace ConError

class ConnectorSocket
{
public:
    ConnectorSocket();
    ~ConnectorSocket();
    ConnectorSocket(const ConnectorSocket &) = delete;
    ConnectorSocket &operator=(const ConnectorSocket &) = delete;

    // Account and endpoint, set before connecting.
    QString Username, Password, SharedKey, AppToken;
    QString Host;
    quint16 Port = 2199;
    QString certificateText;            // expected device fingerprint (the account's appCertificate)
    int typedValidationCode = -1; // the account's manMVC
    quint32 relayDeviceId = 0;  // tunnelDeviceId
    quint64 clientId = 0;       // cliID
    QString hash;               // relay token

    // Results.
    bool persistent = false;
    int statusCode = 0;
    QString ContentType;
    qint64 ContentLength = 0;
    int errorNr = 0;
    QString Readline;
    int firmwareVersion = Protocol::kDefaultFirmwareVersion;
    bool sslFailed = false;
    bool connected() const { return m_connected; }
    // The TCP connection is still up.
    bool alive() const;

    // Reports, called on the socket's own thread; the connection thread forwards them to
    // the main thread.
    std::function<void(const QString &)> onLog;
    std::function<void(const QString &token)> onNewAppToken;
    std::function<void(const CertificateDecision &)> onCertificate;

    bool connectSsl();
    bool connectTunnel(const QString &ihash, bool persistent);
    bool connectPersistent();
    bool post(const QString &command, int version, int subVersion, const std::optional<QStringList> &options);
    // The body: exactly ContentLength bytes (waits for them).
    QByteArray readBuffer();
    QString readCompleteBufferUTF8();
    // Whatever has arrived, without waiting longer than one slice.
    QByteArray readAvailable();
    bool writeRaw(const QByteArray &bytes);
    bool writeln(const QString &s);
    // Waits up to ms for more bytes; false on stop, close or time-out.
    bool waitReadable(int ms);
    void closeSocket();
    // Marks the socket closing; the owning thread tears it down at its next slice.
    void closeConnection();
    bool closing() const { return m_closing.load(); }
    bool stopped() const { return m_stop.load() || m_closing.load(); }

    // Time limits (milliseconds).
    static inline int connectTimeoutMs = 2500;
    static inline int handshakeTimeoutMs = 10000;
    static inline int answerTimeoutMs = 30000;
    // Every wait is cut into slices this long, each checking the stop flag.
    static constexpr int kSliceMs = 50;
    // Relay "WA" answers honoured before giving up.
    static constexpr int kMaxRelayWaits = 30;

private:
    bool connectTcp(bool encrypted, bool legacyTls);
    bool startTls(bool legacyTls);
    bool checkPeer();
    bool relayHandshake();
    bool persistentHandshake();
    bool readLine(QString &line, int timeoutMs);
    bool readExact(QByteArray &out, qsizetype n, int timeoutMs);
    void fail(int error);
    void log(const QString &s);

    std::unique_ptr<QSslSocket> m_sock;
    QByteArray m_in; // bytes read from the socket and not yet consumed
    bool m_connected = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_closing{false};
};

// The firmware version the last persistent handshake reported (0 before any).
extern std::atomic<int> deviceFirmwareVersion;
