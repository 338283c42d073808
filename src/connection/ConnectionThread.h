#pragma once
// A worker thread that owns one socket: either one request (connect, send, read, report,
// end) or a persistent channel (send queued requests one at a time, poll for status,
// deliver status and answers). It never touches the user interface or the controller:
// every report is queued to the main thread, in order, where its listener hears it.

#include "CertificateCheck.h"
#include "Records.h"

#include <QMutex>
#include <QThread>
#include <atomic>
#include <deque>
#include <mutex>

class ConnectorSocket;
class ConnectionThread;
class Settings;

// Receives a thread's reports on the main thread.
class ConnectionListener
{
public:
    virtual ~ConnectionListener() = default;
    virtual void onConnected(ConnectionThread *t) = 0;
    virtual void onConnectFailed(ConnectionThread *t) = 0;
    virtual void onDisconnected(ConnectionThread *t) = 0;
    virtual void onStatusUpdate(ConnectionThread *t, const QString &s) = 0;
    virtual void onRequestResponse(ConnectionThread *t, DeviceRequest *req) = 0;
    virtual void onRequestFailed(ConnectionThread *t, DeviceRequest *req) = 0;
    virtual void onLog(ConnectionThread *t, const QString &s) = 0;
    virtual void onSSLCertFailed(ConnectionThread *t, DeviceRequest *req) = 0;
    // What the connection learnt about the account (a new app token, the device's
    // certificate); the connector stores it in the account and saves the settings.
    virtual void onNewAppToken(ConnectionThread *t, const QString &token) = 0;
    virtual void onCertificate(ConnectionThread *t, const CertificateDecision &d) = 0;
};

class ConnectionThread : public QThread
{
    Q_OBJECT
public:
    explicit ConnectionThread(QObject *parent = nullptr);
    ~ConnectionThread() override;

    // Set on the main thread before starting.
    QString Host;
    int Port = 2199;
    QString Username, Password, SharedKey, AppToken;
    QString certificateText;
    int typedValidationCode = -1;
    bool useTunnel = false;
    Settings *settings = nullptr;
    // Only read and called on the main thread; null silences the thread.
    ConnectionListener *Listener = nullptr;
    QString Helper;

    void doPost(DeviceRequest *request);
    void startPersistent();
    // Queues a request on the channel (from the main thread).
    void addPost(DeviceRequest *request);
    bool isConnected() const { return m_connected.load(); }
    bool persist() const { return m_persist; }
    void setInBackground(bool b) { m_inBackground = b; }
    // Ends the thread's work from any thread: every wait ends within a few slices.
    void closeConnection();
    bool stopping() const { return m_stopping.load(); }

    // Written by the thread before it ends; read on the main thread after its reports.
    int errorNr() const { return m_errorNr.load(); }
    int statusCode() const { return m_statusCode.load(); }

    // Idle time before the channel polls the device for status.
    static inline int pollIntervalMs = 100;

Q_SIGNALS:
    // The thread's last act, emitted from it after every report was queued; the thread is
    // over a moment later (wait() returns at once then). Listen to this, not to finished():
    // finished() is emitted by QThread after run(), outside what the deleter can order itself
    // after (see m_runMutex).
    void ended();

protected:
    void run() override;

private:
    struct Result
    {
        int errorNr = 0;
        int statusCode = 0;
        int contentType = 0;
        QString text;
        QByteArray data;
        bool simuPlayback = false;
    };
    enum class State { Connected, ConnectFailed, Disconnected };

    void runSingle(ConnectorSocket &con);
    void runChannel(ConnectorSocket &con);
    bool connectSocket(ConnectorSocket &con);
    void failQueued(int error);
    // Reports, queued to the main thread in order.
    void postState();
    void postResult(DeviceRequest *req, const Result &r);
    void postFailure(DeviceRequest *req, int error, int status);
    void postStatus(const QString &text);
    void postLog(const QString &text);
    void postCertFailed(DeviceRequest *req);
    void reportCertFailure();
    template<typename F>
    void post(F &&f);
    State currentState() const;

    bool m_persist = false;
    DeviceRequest *m_single = nullptr;
    bool m_singleReported = false;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_inBackground{false};
    std::atomic<int> m_errorNr{0};
    std::atomic<int> m_statusCode{0};
    // The thread's socket while it runs. closeConnection reaches it from other threads under
    // the lock, which the thread also takes before it lets the socket go.
    std::mutex m_conMutex;
    ConnectorSocket *m_con = nullptr;

    std::mutex m_sendMutex;
    std::deque<DeviceRequest *> m_sendList;
    bool m_acceptPosts = true;

    QMutex m_statusMutex;
    QString m_statusString;

    // Held by the thread for the whole of run() and taken by the destructor after wait():
    // whatever run() did is then ordered before the object goes, also for tools that cannot
    // see into QThread::wait (ThreadSanitizer: Qt's futex is invisible to it).
    std::mutex m_runMutex;
};
