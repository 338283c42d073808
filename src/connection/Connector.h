#pragma once
// The controller's single door to the device: a persistent channel found by racing the
// local and the remote endpoint, and one-shot connections for single requests. Everything
// here runs on the main thread; the threads' reports arrive through ThreadListener.

#include "ConnectionThread.h"
#include "Records.h"

#include <QObject>
#include <memory>
#include <set>
#include <vector>

class Settings;

class Connector : public QObject
{
    Q_OBJECT
public:
    explicit Connector(QObject *parent = nullptr);
    ~Connector() override;

    Settings *settings = nullptr;
    int status = 5; // 5 created, 1 connecting, 2 connected, 4 disconnected
    bool local = true;

    TextCallback onLog;
    FailureCallback onConnectionFailed;
    StatusTextCallback onConnectionSucceeded;
    TextCallback onConnectionDisconnected;
    RequestCallback onRequestFailed;
    RequestCallback onRequestSucceeded;
    TextCallback onStatusData;
    Callback onSSLFail;
    // The account learnt something that must be kept (a new app token, a device certificate
    // the user confirmed, a validation code): the controller saves the settings file.
    std::function<void(Settings *)> onAccountChanged;
    // Every device certificate a connection saw, with what was decided about it.
    std::function<void(const CertificateDecision &)> onCertificate;

    void connectToDevice();
    void disconnectFromDevice();
    void reconnect();
    // At shutdown, after Disconnect: no event reaches the controller any more.
    void closeConnection();
    // localRemote: 1 local endpoint, 2 remote endpoint, 3 the endpoint of the active channel.
    void requestEx(DeviceRequest *r, bool persistIfConnected, int localRemote);
    void request(DeviceRequest *r, bool persistIfConnected) { requestEx(r, persistIfConnected, 3); }
    // One request on a one-shot connection with explicit endpoint and credentials (checks
    // an account before it is saved); no app token is sent.
    void requestSingle(DeviceRequest *r, const QString &host, int port, bool useTunnel, const QString &un,
                  const QString &pw, const QString &sk, const QString &iCert);
    void setBackground(bool tobg);

    ConnectionThread *activeConnection = nullptr;
    ConnectionThread *preferredActiveConnection = nullptr;
    ConnectionThread *localConnection = nullptr;
    ConnectionThread *remoteConnection = nullptr;
    QList<ConnectionThread *> singleConnectors;

    // The longest the window waits for its channels when it disconnects.
    static constexpr int kDisconnectWaitMs = 100;
    // Threads alive (running or ending), for tests.
    int threadCount() const { return int(m_threads.size()); }

private:
    class ThreadListener;
    friend class ThreadListener;

    ConnectionThread *newThread();
    // A thread with the account's credentials, app token and trusted certificate.
    ConnectionThread *newAccountThread();
    // Stops a thread: closes its connection; it is freed once it has ended. Its request
    // failures still reach their askers; nothing else it reports is heard.
    void retire(ConnectionThread *t);
    bool isRetired(ConnectionThread *t) const { return m_retired.count(t) != 0; }
    void attemptFailed(ConnectionThread *t);
    void forget(ConnectionThread *t);
    void log(ConnectionThread *t, const QString &text);

    std::unique_ptr<ThreadListener> m_listener;
    std::vector<std::unique_ptr<ConnectionThread>> m_threads;
    std::set<ConnectionThread *> m_retired;
    std::set<ConnectionThread *> m_concluded; // one-shot threads whose request was reported
    bool m_silenced = false;
    int m_saveEN = 0, m_saveSC = 0;
    bool m_saved = false;
};
