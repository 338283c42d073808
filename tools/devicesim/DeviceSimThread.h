#pragma once
// A DeviceSim on a thread of its own, so that a test may block on a socket (as the client's
// connection threads do) while the stand-ins keep answering.

#include "DeviceSim.h"

#include <QMutex>
#include <QStringList>
#include <QThread>
#include <functional>
#include <memory>

class Settings;

namespace devicesim {

class DeviceSimThread
{
public:
    explicit DeviceSimThread(DeviceSimOptions options = DeviceSimOptions::forTests());
    ~DeviceSimThread();
    DeviceSimThread(const DeviceSimThread &) = delete;
    DeviceSimThread &operator=(const DeviceSimThread &) = delete;

    bool start(QString *error = nullptr);
    void stop();

    // Runs f on the stand-ins' thread and waits until it returned.
    void call(const std::function<void(DeviceSim &)> &f);
    // f's answer, asked on the stand-in's thread.
    template<typename F>
    auto value(F f) -> decltype(f(std::declval<DeviceSim &>()))
    {
        decltype(f(std::declval<DeviceSim &>())) result{};
        call([&](DeviceSim &s) { result = f(s); });
        return result;
    }
    QString execute(const QString &command);

    quint16 devicePort() const { return m_devicePort; }
    quint16 relayPort() const { return m_relayPort; }
    quint16 cloudPort() const { return m_cloudPort; }
    quint16 cameraPort() const { return m_cameraPort; }
    quint16 cameraTlsPort() const { return m_cameraTlsPort; }
    QString cloudUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_cloudPort); }
    QString fingerprint();
    // Points a client account at the stand-in device on loopback: its port, the fixture house's
    // credentials, profile 1 and the device certificate's fingerprint.
    void fillAccount(Settings &account);

    // Log lines so far (thread-safe copy); lines are also written to stderr when
    // HOVRA_DEVICESIM_VERBOSE is set.
    QStringList logLines() const;
    void clearLog();

private:
    DeviceSimOptions m_options;
    QThread m_thread;
    std::unique_ptr<QObject> m_context; // lives on m_thread; the sim is its child
    DeviceSim *m_sim = nullptr;         // owned by m_context
    quint16 m_devicePort = 0, m_relayPort = 0, m_cloudPort = 0, m_cameraPort = 0, m_cameraTlsPort = 0;
    mutable QMutex m_logMutex;
    QStringList m_log;
};

} // namespace devicesim
