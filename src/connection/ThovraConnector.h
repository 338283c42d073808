#pragma once
// The controller's single door to the device: a persistent channel found by racing the
// local and the remote endpoint, and one-shot connections for single requests. Everything
// here runs on the main thread; the threads' reports arrive through TConListener.

#include "ThovraConThread.h"
#include "hovraRecords.h"

#include <QObject>
#include <memory>
#include <set>
#include <vector>

class ThovraSettings;

class ThovraConnector : public QObject
{
    Q_OBJECT
public:
    explicit ThovraConnector(QObject *parent = nullptr);
    ~ThovraConnector() override;

    ThovraSettings *settings = nullptr;
    int status = 5; // 5 created, 1 connecting, 2 connected, 4 disconnected
    bool local = true;

    TSProc onLog;
    TFProc onConnectionFailed;
    TISProc onConnectionSucces;
    TSProc onConnectionDisconnected;
    TRProc onRequestFailed;
    TRProc onRequestSucces;
    TSProc onStatusData;
    TNProc onSSLFail;
    // The account learnt something that must be kept (a new app token, a device certificate
    // the user confirmed, a validation code): the controller saves the settings file.
    std::function<void(ThovraSettings *)> onAccountChanged;
    // Every device certificate a connection saw, with what was decided about it.
    std::function<void(const CertificateDecision &)> onCertificate;

    void Connect();
    void Disconnect();
    void Reconnect();
    // At shutdown, after Disconnect: no event reaches the controller any more.
    void CloseCon();
    // localremote: 1 local endpoint, 2 remote endpoint, 3 the endpoint of the active channel.
    void RequestEx(ThovraRequest *r, bool persistifconnected, int localremote);
    void Request(ThovraRequest *r, bool persistifconnected) { RequestEx(r, persistifconnected, 3); }
    // One request on a one-shot connection with explicit endpoint and credentials (checks
    // an account before it is saved); no app token is sent.
    void RequestS(ThovraRequest *r, const QString &host, int port, bool useTunl, const QString &un,
                  const QString &pw, const QString &sk, const QString &iCert);
    void setBackground(bool tobg);

    ThovraConThread *activeCon = nullptr;
    ThovraConThread *prefactivecon = nullptr;
    ThovraConThread *localCon = nullptr;
    ThovraConThread *remoteCon = nullptr;
    QList<ThovraConThread *> singleConnectors;

    // Threads alive (running or ending), for tests.
    int threadCount() const { return int(m_threads.size()); }

private:
    class TConListener;
    friend class TConListener;

    ThovraConThread *newThread();
    // A thread with the account's credentials, app token and trusted certificate.
    ThovraConThread *newAccountThread();
    // Stops a thread: closes its connection; it is freed once it has ended. Its request
    // failures still reach their askers; nothing else it reports is heard.
    void retire(ThovraConThread *t);
    bool isRetired(ThovraConThread *t) const { return m_retired.count(t) != 0; }
    void attemptFailed(ThovraConThread *t);
    void forget(ThovraConThread *t);
    void log(ThovraConThread *t, const QString &text);

    std::unique_ptr<TConListener> m_listener;
    std::vector<std::unique_ptr<ThovraConThread>> m_threads;
    std::set<ThovraConThread *> m_retired;
    std::set<ThovraConThread *> m_concluded; // one-shot threads whose request was reported
    bool m_silenced = false;
    int m_saveEN = 0, m_saveSC = 0;
    bool m_saved = false;
};
