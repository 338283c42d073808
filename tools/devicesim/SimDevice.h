#pragma once
// The stand-in controller device: a TLS server on loopback that reads requests in the
// client's framing, answers them from the DeviceModel, keeps persistent channels with their
// end markers, readiness and polls, and misbehaves on request (faults per path).

#include "DeviceModel.h"
#include "SimCerts.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSslServer>
#include <functional>
#include <optional>

namespace devicesim {

using LogFn = std::function<void(const QString &)>;

// The wire strings of the device's answers.
inline const QString kEndMarker = QStringLiteral("\u00a7ENDRESULT\u00a7");
inline const QString kNextCommand = QStringLiteral("NEXTCOMMAND");
inline const QByteArray kBanner1 = "Server: Hovra Server/1.0";
inline const QByteArray kBanner2 = "Server: hovra/1.0";

// How the device misbehaves for one path ("*" matches every path).
struct FaultRule
{
    int status = 0;            // answer with this status code (2xx codes keep the normal body)
    bool wrongBanner = false;  // a server line that is neither accepted banner
    int delayMs = 0;           // wait before answering
    bool closeMidAnswer = false; // send half the answer, then drop the connection
    bool garbage = false;      // send bytes that are no answer at all
    bool absurdLength = false; // announce a Content-Length far beyond any body
    int remaining = -1;        // how many requests it applies to; -1 for ever

    // "status=404 delay=200 banner=wrong close garbage absurd-length times=2"
    static bool parse(const QString &text, FaultRule &rule, QString *error);
    QString describe() const;
};

enum class IdlePoll { Silent, Line };

class DeviceConnection;

class SimDevice : public QObject
{
    Q_OBJECT
public:
    SimDevice(DeviceModel &model, const SimCerts &certs, LogFn log, QObject *parent = nullptr);
    ~SimDevice() override;

    bool listen(quint16 port, QString *error);
    quint16 port() const;

    void setCertMode(CertMode mode);
    CertMode certMode() const { return m_certMode; }
    QString fingerprint() const; // of the certificate presented now

    void setBanner(int which) { m_banner = which == 2 ? 2 : 1; }
    void setIdlePoll(IdlePoll p) { m_idlePoll = p; }
    // Status records pushed on the channel end with CR LF instead of LF (as some devices send).
    void setStatusCrLf(bool on) { m_statusCrLf = on; }
    bool statusCrLf() const { return m_statusCrLf; }
    void setRefusePersistent(bool on) { m_refusePersistent = on; }
    // A request whose body stays short this long is a framing error (its Content-Length lied).
    void setStallMs(int ms) { m_stallMs = ms; }
    int stallMs() const { return m_stallMs; }

    void setFault(const QString &path, const FaultRule &rule);
    void clearFaults() { m_faults.clear(); }

    // Queues status records for every open channel; they go out with the next poll.
    void pushStatus(const QString &records);
    int channelCount() const;
    // Polls received on all channels so far (silent ones are not logged).
    int pollCount() const { return m_polls; }
    void dropConnections();

    DeviceModel &model() { return m_model; }

    // Requests answered so far for a path ("setPC" for the persistent handshake).
    int requestCount(const QString &path) const { return m_requestCounts.value(path); }
    void clearRequestCounts() { m_requestCounts.clear(); }
    // The device restarts: every connection ends and none is accepted (the port is closed)
    // for ms milliseconds; then it listens on the same port again.
    void restart(int ms);
    bool restarting() const { return m_restarting; }

Q_SIGNALS:
    void channelOpened();
    void requestAnswered(const QString &path, int status);
    void framingError(const QString &error);
    void statusSent(const QString &text);

private:
    friend class DeviceConnection;
    void accept();
    void log(const QString &line) const;
    std::optional<FaultRule> takeFault(const QString &path);
    QString newAppToken();

    DeviceModel &m_model;
    const SimCerts &m_certs;
    LogFn m_log;
    QSslServer m_server;
    CertMode m_certMode = CertMode::Device;
    int m_banner = 1;
    IdlePoll m_idlePoll = IdlePoll::Silent;
    bool m_statusCrLf = false;
    bool m_refusePersistent = false;
    int m_stallMs = 2000;
    QHash<QString, FaultRule> m_faults;
    int m_nextConnection = 1;
    int m_polls = 0;
    QHash<QString, int> m_requestCounts;
    bool m_restarting = false;
    quint16 m_port = 0;
};

} // namespace devicesim
