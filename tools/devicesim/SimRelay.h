#pragma once
// The stand-in relay service: takes the 244-byte connect block, checks its token against the
// token bases it issued, lets the client wait ("WA") a chosen number of times, answers "OK"
// or "EC" + three digits, and then passes bytes unchanged between the client and the device
// registered under the block's relay device number, so TLS runs end to end.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTcpServer>
#include <functional>

namespace devicesim {

constexpr int kTunnelBlockSize = 244;
// Counters (uses of one token base) that the relay accepts.
constexpr int kTunnelCounterWindow = 32;

struct TunnelBlock
{
    QString token;        // 64 lower-case hexadecimal characters
    quint32 deviceId = 0;
    quint64 clientId = 0;
    QString target;       // the decoded target text
    bool valid = false;
    QString error;
};

// Reads the fields of a connect block (exactly kTunnelBlockSize bytes).
TunnelBlock parseTunnelBlock(const QByteArray &block);
// The token a client derives from a base for a counter value.
QString tunnelToken(const QString &baseHex, int counter);

class SimRelay : public QObject
{
    Q_OBJECT
public:
    explicit SimRelay(std::function<void(const QString &)> log, QObject *parent = nullptr);

    bool listen(quint16 port, QString *error);
    quint16 port() const { return m_server.serverPort(); }

    // The device that connections for this relay device number reach.
    void registerDevice(quint32 deviceId, quint16 port);
    // A new token base (64 hexadecimal characters) for that device.
    QString issueTokenBase(quint32 deviceId);

    void setWaits(int n) { m_waits = qMax(0, n); }
    int waits() const { return m_waits; }
    // Answer every block with "EC" + this code (0: behave normally).
    void setForcedError(int code) { m_forcedError = code; }

Q_SIGNALS:
    void refused(const QString &why, int code);
    void linked(quint32 deviceId);

private:
    friend class RelayConnection;
    void accept();
    // 0 when the block may pass, otherwise the error code to answer.
    int check(const TunnelBlock &b, QString &why, QSet<QString> &usedInConnection);
    void log(const QString &line) const;

    std::function<void(const QString &)> m_log;
    QTcpServer m_server;
    QHash<quint32, quint16> m_devices;
    QHash<QString, quint32> m_bases;  // base -> device number
    QSet<QString> m_usedTokens;
    int m_waits = 0;
    int m_forcedError = 0;
    int m_nextConnection = 1;
};

} // namespace devicesim
