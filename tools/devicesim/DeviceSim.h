#pragma once
// The stand-in peers in one object: the controller device, the relay, the maker's cloud,
// a network camera, the device search answer and a control API. Everything listens on loopback only.
// Runs on the thread that creates it (see DeviceSimThread to give it one of its own).

#include "DeviceModel.h"
#include "SimCerts.h"
#include "SimCamera.h"
#include "SimCloud.h"
#include "SimDevice.h"
#include "SimRelay.h"

#include <QObject>
#include <QTcpServer>
#include <QUdpSocket>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace devicesim {

struct DeviceSimOptions
{
    QString fixturesDir = defaultFixturesDir();
    QString certsDir = defaultCertsDir();
    // 0 picks a free port; -1 switches the service off.
    int devicePort = 2199;
    int relayPort = 2299;
    int cloudPort = 2443;
    int cameraPort = 2280;
    int cameraTlsPort = 2281;
    int controlPort = 2298;
    // The device search answer: off unless a port is given. The address must be loopback.
    QString searchAddress = QStringLiteral("127.0.0.1");
    int searchPort = -1;
    quint32 relayDeviceId = 4711;
    bool stdinControl = false;
    CertMode certMode = CertMode::Device;
    int banner = 1;
    IdlePoll idlePoll = IdlePoll::Silent;
    int relayWaits = 0;
    int stallMs = 2000;
    // Status lines pushed on the channel end with CR LF.
    bool statusCrLf = false;
    // Overrides of the fixture's account (empty: keep).
    QString username, password, sharedKey;
    // The camera's account for its /basic/ and /digest/ paths (none: those answer 403).
    QString cameraUser, cameraPassword;

    // All services on free ports, no search, no stdin: what tests start.
    static DeviceSimOptions forTests();
};

class DeviceSim : public QObject
{
    Q_OBJECT
public:
    explicit DeviceSim(DeviceSimOptions options, QObject *parent = nullptr);
    ~DeviceSim() override;

    bool start(QString *error);

    quint16 devicePort() const;
    quint16 relayPort() const;
    quint16 cloudPort() const;
    quint16 cameraPort() const;
    quint16 cameraTlsPort() const;
    quint16 controlPort() const;
    quint16 searchPort() const;
    QString cloudUrl() const;
    QString cloudCaFile() const;

    // Ports, certificate fingerprint and validation code, as printed at start.
    QString startupReport() const;

    // One control command (the same language as the control port and stdin); returns
    // "OK ..." or "ERR ...". "help" lists the commands.
    QString execute(const QString &command);

    // Every log line (one per request, connection event or control command).
    void setLogSink(std::function<void(const QString &)> sink) { m_sink = std::move(sink); }

    DeviceModel &model() { return m_model; }
    SimDevice &device() { return *m_device; }
    SimRelay &relay() { return *m_relay; }
    SimCloud &cloud() { return *m_cloud; }
    SimCamera &camera() { return *m_camera; }
    const SimCerts &certs() const { return m_certs; }

Q_SIGNALS:
    void logLine(const QString &line);

private:
    void log(const QString &line);
    void onSearchDatagram();
    void onControlConnection();
    void onStdin();

    DeviceSimOptions m_options;
    std::function<void(const QString &)> m_sink;
    DeviceModel m_model;
    SimCerts m_certs;
    std::unique_ptr<SimDevice> m_device;
    std::unique_ptr<SimRelay> m_relay;
    std::unique_ptr<SimCloud> m_cloud;
    std::unique_ptr<SimCamera> m_camera;
    std::unique_ptr<QTcpServer> m_control;
    std::unique_ptr<QUdpSocket> m_search;
    std::unique_ptr<QSocketNotifier> m_stdin;
    QByteArray m_stdinBuf;
};

} // namespace devicesim
