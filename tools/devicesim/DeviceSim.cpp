#include "DeviceSim.h"

#include "WeatherReportMaker.h"

#include "Helpers.h"

#include <QDateTime>
#include <QHostAddress>
#include <QMap>
#include <QNetworkDatagram>
#include <QSocketNotifier>
#include <QTcpSocket>

#include <unistd.h>

namespace devicesim {

namespace {

// The text answered to "help", one command per line with its arguments and what it does.
const char *const kHelp =
    "commands (one a line; answers start with OK or ERR):\n"
    "  info                                   ports, certificate, channels\n"
    "  status <record>[|<record>...]          push raw status records to every open channel\n"
    "  set <statusgroup> <type> <value...>    change a status group and push its S record\n"
    "  group <address> <type> <value...>      change a group address and push its G record\n"
    "  rtc <n> [key=value[,key=value...]]    thermostat n: its status; with items, change them and push it\n"
    "  alert <id> <timediff> [value...]       push an A record\n"
    "  alert1 <id> <timediff> <snapshot> [camera [value...]]  push an A1 record\n"
    "  fault <path|*> <items...>              status=N delay=MS banner=wrong close garbage absurd-length times=N\n"
    "  faults clear                           remove every fault\n"
    "  cert device|replaced|maker             present another certificate (open connections end)\n"
    "  banner 1|2                             which accepted server line the device sends\n"
    "  idle-poll silent|line                  answer to a poll without news\n"
    "  persistent accept|refuse               answer to the persistent handshake\n"
    "  stall <ms>                             quiet time after which a short request is an error\n"
    "  md5-check on|off                       answer 202 when a request's md5 is unknown\n"
    "  simulation <status>                    presence simulation status (above 0: playing back)\n"
    "  simulation-access on|off               off: the simulation answers NO ACCESS\n"
    "  weather fresh|stale|partial|malformed|wrongtypes [group [unix-time]]  publish a weather report (group weatherreport)\n"
    "  player <udn> [path json]               a player's status records; with a member (base.online false), change and push\n"
    "  player-commands                        the player commands received, one a line\n"
    "  simulation-readonly 1|0                1: the simulation is read-only (saving it answers 408)\n"
    "  previews                               the scene previews received, one body each\n"
    "  previews-clear                         forget the recorded previews\n"
    "  malformed                              the received documents that were not well-formed XML\n"
    "  malformed-clear                        forget them\n"
    "  relay-waits <n>                        WA answers before OK\n"
    "  relay-error <code>                     relay answers EC + code (0: normal)\n"
    "  token-error <code>                     cloud token answer \"- code\" (0: normal)\n"
    "  token-hang on|off                      on: the cloud takes the token call and never answers\n"
    "  notice on|off|<variant>                cloud notice: standard commas nobutton open short error slow\n"
    "  camera-requests                        the camera's recorded requests (all but pictures)\n"
    "  camera-position <pan> <tilt> <zoom>    move the camera\n"
    "  camera-streams                         number of open camera streams\n"
    "  firmware                               installed and offered version, update progress\n"
    "  firmware installed|available <version> set a version (major*1000000 + minor*1000 + patch)\n"
    "  firmware step <percent>                progress per status request during an update\n"
    "  firmware restart-ms <ms>               how long the device is away after an update (0: not)\n"
    "  firmware lines lf|crlf|cr|oneline      line ends of the firmware answers (oneline: first line only)\n"
    "  firmware serial <text>|off             the serial number the version answer sends\n"
    "  fwavailable-fault <status>|off         the cloud's availability query answers this status\n"
    "  requests <path>                        how many requests the device answered for a path\n"
    "  alertlog-generate <n> [snapshot-every] add n alert log entries, up to now, one a minute\n"
    "  alertlog-clear                         empty the alert log\n"
    "  alertlog-requests                      the Fromwhere of every alert log request\n"
    "  channels                               number of open persistent channels\n"
    "  drop                                   close every device connection\n";

// Maps three word pairs onto one flag: on, refuse and line give true; off, accept and silent give
// false. Any other word leaves value unchanged and returns false, so the caller's condition fails
// and execute moves on to later branches or the final error. For example, "persistent refuse"
// gives true, which becomes setRefusePersistent(true).
bool onOff(const QString &word, bool &value)
{
    if (word == QLatin1String("on") || word == QLatin1String("refuse") || word == QLatin1String("line"))
        value = true;
    else if (word == QLatin1String("off") || word == QLatin1String("accept") || word == QLatin1String("silent"))
        value = false;
    else
        return false;
    return true;
}

} // namespace

// Port 0 lets the system pick a free port for each network server; the *Port() getters read it
// back afterwards. A value of -1 leaves control and search closed, because start only opens a
// socket whose port is 0 or more.
DeviceSimOptions DeviceSimOptions::forTests()
{
    DeviceSimOptions o;
    o.devicePort = 0;
    o.relayPort = 0;
    o.cloudPort = 0;
    o.cameraPort = 0;
    o.cameraTlsPort = 0;
    o.controlPort = -1;
    o.searchPort = -1;
    return o;
}

// Only stores the options; nothing loads or listens until start().
DeviceSim::DeviceSim(DeviceSimOptions options, QObject *parent) : QObject(parent), m_options(std::move(options)) {}

DeviceSim::~DeviceSim() = default;

// Returns false at the first step that fails, with *error filled in by that step. Servers opened
// before the failure stay in their members until the DeviceSim is destroyed. The order matters:
// the model and certificates first, then the device, then the relay that registers it, then the
// cloud that uses both.
bool DeviceSim::start(QString *error)
{
    if (!m_model.load(m_options.fixturesDir, error) || !m_certs.load(m_options.certsDir, error))
        return false;
    // A non-empty option replaces the account read from the fixtures; an empty one keeps the
    // fixture value.
    if (!m_options.username.isEmpty())
        m_model.username = m_options.username;
    if (!m_options.password.isEmpty())
        m_model.password = m_options.password;
    if (!m_options.sharedKey.isEmpty())
        m_model.sharedKey = m_options.sharedKey;

    // Every server logs through this one lambda, so all their lines reach log() and therefore the
    // sink and logLine.
    auto logFn = [this](const QString &l) { log(l); };
    m_device = std::make_unique<SimDevice>(m_model, m_certs, logFn);
    m_device->setBanner(m_options.banner);
    m_device->setIdlePoll(m_options.idlePoll);
    m_device->setStallMs(m_options.stallMs);
    m_device->setStatusCrLf(m_options.statusCrLf);
    // Only modes other than Device are applied here; Device mode is left to SimDevice's own
    // starting choice.
    if (m_options.certMode != CertMode::Device)
        m_device->setCertMode(m_options.certMode);
    // A negative port skips listening, but the SimDevice object still exists, because the relay,
    // the cloud and most control commands dereference m_device.
    if (m_options.devicePort >= 0 && !m_device->listen(quint16(m_options.devicePort), error))
        return false;
    if (m_options.relayPort >= 0) {
        m_relay = std::make_unique<SimRelay>(logFn);
        m_relay->setWaits(m_options.relayWaits);
        if (!m_relay->listen(quint16(m_options.relayPort), error))
            return false;
        // Registers the port the device actually got, which differs from the option when the
        // option was 0.
        m_relay->registerDevice(m_options.relayDeviceId, m_device->port());
    }
    if (m_options.cloudPort >= 0) {
        // The relay pointer is null when relayPort is negative; the cloud gets it as it is.
        m_cloud = std::make_unique<SimCloud>(m_model, *m_device, m_relay.get(), m_options.relayDeviceId, m_certs, logFn);
        if (!m_cloud->listen(quint16(m_options.cloudPort), error))
            return false;
    }
    if (m_options.cameraPort >= 0 || m_options.cameraTlsPort >= 0) {
        m_camera = std::make_unique<SimCamera>(m_certs, logFn);
        m_camera->setAccount(m_options.cameraUser, m_options.cameraPassword);
        // Either port may be negative; SimCamera::listen receives both values as they are.
        if (!m_camera->listen(m_options.cameraPort, m_options.cameraTlsPort, error))
            return false;
        // Has to come after listen, because the camera's address is only known once its port is
        // bound. The model then serves this URL in place of the configurations' placeholder.
        m_model.cameraUrl = m_camera->baseUrl();
    }
    if (m_options.controlPort >= 0) {
        m_control = std::make_unique<QTcpServer>();
        if (!m_control->listen(QHostAddress::LocalHost, quint16(m_options.controlPort))) {
            if (error)
                *error = QStringLiteral("control port %1: %2").arg(m_options.controlPort).arg(m_control->errorString());
            return false;
        }
        connect(m_control.get(), &QTcpServer::pendingConnectionAvailable, this, &DeviceSim::onControlConnection);
    }
    if (m_options.searchPort >= 0) {
        const QHostAddress address(m_options.searchAddress);
        // Anything other than a loopback search address is refused before any socket is bound.
        if (!address.isLoopback()) {
            if (error)
                *error = QStringLiteral("search address %1 is not a loopback address").arg(m_options.searchAddress);
            return false;
        }
        m_search = std::make_unique<QUdpSocket>();
        // ShareAddress together with ReuseAddressHint lets other sockets bind the same search port
        // at the same time.
        if (!m_search->bind(address, quint16(m_options.searchPort), QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
            if (error)
                *error = QStringLiteral("search port %1: %2").arg(m_options.searchPort).arg(m_search->errorString());
            return false;
        }
        connect(m_search.get(), &QUdpSocket::readyRead, this, &DeviceSim::onSearchDatagram);
    }
    if (m_options.stdinControl) {
        // Watches stdin from the event loop; onStdin reads whatever is ready each time the
        // notifier fires.
        m_stdin = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        connect(m_stdin.get(), &QSocketNotifier::activated, this, &DeviceSim::onStdin);
    }
    return true;
}

// Each getter answers 0 when its server was not started. After listening on port 0, it reports the
// port the system chose.
quint16 DeviceSim::devicePort() const { return m_device ? m_device->port() : 0; }
quint16 DeviceSim::relayPort() const { return m_relay ? m_relay->port() : 0; }
quint16 DeviceSim::cloudPort() const { return m_cloud ? m_cloud->port() : 0; }
quint16 DeviceSim::cameraPort() const { return m_camera ? m_camera->port() : 0; }
quint16 DeviceSim::cameraTlsPort() const { return m_camera ? m_camera->tlsPort() : 0; }
quint16 DeviceSim::controlPort() const { return m_control ? m_control->serverPort() : 0; }
quint16 DeviceSim::searchPort() const { return m_search ? m_search->localPort() : 0; }
QString DeviceSim::cloudUrl() const { return m_cloud ? m_cloud->baseUrl() : QString(); }
// Derived from certsDir alone, so it answers even when no cloud is running.
QString DeviceSim::cloudCaFile() const { return devicesim::testCloudCaFile(m_options.certsDir); }

// Builds one line for each running server, so it needs a successful start(): m_device is
// dereferenced without a check. The fingerprint's hex is turned back into bytes for
// deviceValidationCode, and the result is padded to 7 digits; a code of 42 is printed as 0000042.
QString DeviceSim::startupReport() const
{
    QStringList out;
    out << QStringLiteral("hovra-devicesim: test stand-ins for the device, the relay, the cloud and a camera (loopback only)");
    const QString fp = m_device->fingerprint();
    out << QStringLiteral("device   127.0.0.1:%1 TLS, certificate %2 sha256 %3, validation code %4")
               .arg(devicePort())
               .arg(certModeName(m_device->certMode()), fp)
               .arg(deviceValidationCode(QByteArray::fromHex(fp.toLatin1())), 7, 10, QLatin1Char('0'));
    out << QStringLiteral("account  user \"%1\" password \"%2\" shared key \"%3\", fixtures %4")
               .arg(m_model.username, m_model.password, m_model.sharedKey, m_model.fixturesDir());
    if (m_relay)
        out << QStringLiteral("relay    127.0.0.1:%1, device number %2").arg(relayPort()).arg(m_options.relayDeviceId);
    if (m_cloud)
        out << QStringLiteral("cloud    %1 (authority: %2)").arg(cloudUrl(), cloudCaFile());
    if (m_camera) {
        // Keeps only the entries that contain "://", so an empty URL for a port that was not
        // opened is left out of the joined list.
        const QStringList urls = QStringList{m_camera->baseUrl(), m_camera->tlsBaseUrl()}.filter(QStringLiteral("://"));
        const QString account = m_options.cameraUser.isEmpty()
                                    ? QStringLiteral("no account (/basic/ and /digest/ answer 403)")
                                    : QStringLiteral("account \"%1\" password \"%2\"").arg(m_options.cameraUser, m_options.cameraPassword);
        out << QStringLiteral("camera   %1, %2").arg(urls.join(QStringLiteral(" and ")), account);
    }
    if (m_control)
        out << QStringLiteral("control  127.0.0.1:%1 (type \"help\")").arg(controlPort());
    if (m_search)
        out << QStringLiteral("search   udp %1:%2").arg(m_options.searchAddress).arg(searchPort());
    const QSslCertificate &maker = m_certs.pair(CertMode::Maker).cert;
    out << QStringLiteral("maker    issuer \"%1\" sha256 %2").arg(issuerOneLine(maker), fingerprintHex(maker));
    return out.join(QLatin1Char('\n'));
}

// Sends each line to the sink when one is set, and always emits logLine as well.
void DeviceSim::log(const QString &line)
{
    if (m_sink)
        m_sink(line);
    Q_EMIT logLine(line);
}

// Drains every pending datagram, reading at most 4096 bytes of each. Datagrams that do not start
// with "Searching hovras", or that come from a non-loopback sender, are ignored.
void DeviceSim::onSearchDatagram()
{
    while (m_search->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_search->receiveDatagram(4096);
        if (!d.data().startsWith("Searching hovras") || !d.senderAddress().isLoopback())
            continue;
        const QByteArray answer = "Here I am # " + QByteArray::number(devicePort()) + '-' + m_model.name.toUtf8() + '\n';
        m_search->writeDatagram(answer, d.senderAddress(), quint16(d.senderPort()));
        log(QStringLiteral("search from %1:%2 answered").arg(d.senderAddress().toString()).arg(d.senderPort()));
    }
}

// Each accepted connection gets its own buffer. The buffer is held by a shared_ptr captured in the
// lambda, so it lives as long as that connection's handler.
void DeviceSim::onControlConnection()
{
    while (m_control->hasPendingConnections()) {
        QTcpSocket *s = m_control->nextPendingConnection(); // child of the server
        auto buf = std::make_shared<QByteArray>();
        // Disconnecting schedules deletion of the socket, which also disconnects the lambda that
        // captured it.
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, this, [this, s, buf] {
            *buf += s->readAll();
            qsizetype lf;
            // Handles every complete line in the buffer. Each non-empty line is answered with
            // execute's result plus "\n"; answers such as "help" span several lines.
            while ((lf = buf->indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(buf->left(lf)).trimmed();
                buf->remove(0, lf + 1);
                if (!line.isEmpty())
                    s->write(execute(line).toUtf8() + '\n');
            }
            // What is left is a partial line. If it grows past 64 KiB without a line break, the
            // connection is aborted.
            if (buf->size() > 65536)
                s->abort();
        });
    }
}

void DeviceSim::onStdin()
{
    char chunk[4096];
    // read returns 0 at end of input and -1 on error. In both cases the notifier is switched off
    // so it stops firing.
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) {
        m_stdin->setEnabled(false);
        return;
    }
    m_stdinBuf.append(chunk, n);
    qsizetype lf;
    while ((lf = m_stdinBuf.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_stdinBuf.left(lf)).trimmed();
        m_stdinBuf.remove(0, lf + 1);
        if (!line.isEmpty())
            log(execute(line));
    }
    // An overlong partial line is thrown away here, rather than ending input as the control port
    // does.
    if (m_stdinBuf.size() > 65536)
        m_stdinBuf.clear();
}

QString DeviceSim::execute(const QString &command)
{
    // Splitting drops empty parts, so runs of blanks count as one. rest rejoins the arguments with
    // single spaces.
    const QStringList w = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.isEmpty())
        return QStringLiteral("ERR empty command");
    const QString &cmd = w[0];
    const QString rest = w.mid(1).join(QLatin1Char(' '));
    auto err = [](const QString &t) { return QStringLiteral("ERR ") + t; };
    // Pushes the records to every open channel, logs them with their line breaks shown as " | ",
    // and answers with the channel count.
    auto push = [this](const QString &records) {
        m_device->pushStatus(records);
        log(QStringLiteral("control pushed %1 to %2 channel(s)").arg(QString(records).replace(QLatin1Char('\n'), QLatin1String(" | ")))
                .arg(m_device->channelCount()));
        return QStringLiteral("OK %1 channel(s)").arg(m_device->channelCount());
    };
    bool flag = false, ok = false;
    // The second word is parsed as a number once, up front. Many branches below test ok and
    // number, and any branch whose test fails falls through to the next one; the first match wins.
    const int number = w.value(1).toInt(&ok);

    if (cmd == QLatin1String("help"))
        return QStringLiteral("OK\n") + QString::fromLatin1(kHelp);
    if (cmd == QLatin1String("info"))
        return QStringLiteral("OK ") + startupReport() + QStringLiteral("\nchannels %1").arg(m_device->channelCount());
    if (cmd == QLatin1String("status")) {
        if (rest.isEmpty())
            return err(QStringLiteral("status needs records"));
        // Records are separated by "|" and trimmed. "status S a 0 1 | G b 0 2" pushes "S a 0 1\nG
        // b 0 2".
        QStringList records = rest.split(QLatin1Char('|'));
        for (QString &r : records)
            r = r.trimmed();
        return push(records.join(QLatin1Char('\n')));
    }
    if (cmd == QLatin1String("set") || cmd == QLatin1String("group")) {
        if (w.size() < 4)
            return err(cmd + QStringLiteral(" needs a group, a type and a value"));
        // The value is the fourth word onward, so a value may contain blanks; they are rejoined as
        // single spaces.
        const QString value = w.mid(3).join(QLatin1Char(' '));
        return push(cmd == QLatin1String("set") ? m_model.setStatus(w[1], w[2], value) : m_model.setGroup(w[1], w[2], value));
    }
    if (cmd == QLatin1String("rtc")) {
        // Someone at the thermostat on the wall: items change, the new status is pushed.
        Thermostats &thermostats = m_model.thermostats();
        // The number must parse and name a known thermostat. Otherwise the error lists the known
        // numbers, or "none".
        if (!ok || !thermostats.contains(number)) {
            QStringList known;
            for (int n : thermostats.numbers())
                known << QString::number(n);
            return err(QStringLiteral("rtc needs the number of a thermostat (there are: %1)")
                           .arg(known.isEmpty() ? QStringLiteral("none") : known.join(QLatin1Char(' '))));
        }
        if (w.size() == 2)
            return QStringLiteral("OK %1 (%2)").arg(thermostats.statusText(number), thermostats.describeSettings(number));
        // Items may be given with commas, spaces or both.
        QString why;
        // Words are rejoined with commas, so "rtc 1 a=1 b=2" and "rtc 1 a=1,b=2" both give
        // "a=1,b=2".
        if (!thermostats.set(number, w.mid(2).join(QLatin1Char(',')), &why))
            return err(why);
        return push(m_model.thermostatRecord(number));
    }
    if (cmd == QLatin1String("alert") || cmd == QLatin1String("alert1")) {
        // alert needs an id and a timediff (3 words with the command); alert1 also needs a
        // snapshot (4 words). The arguments go out unchanged after "A " or "A1 ".
        const int needed = cmd == QLatin1String("alert") ? 3 : 4;
        if (w.size() < needed)
            return err(QStringLiteral("%1 needs %2 numbers").arg(cmd).arg(needed - 1));
        return push((cmd == QLatin1String("alert") ? QStringLiteral("A ") : QStringLiteral("A1 ")) + rest);
    }
    if (cmd == QLatin1String("firmware")) {
        SimFirmware &fw = m_model.firmware;
        const QString what = w.value(1);
        // The third word is the numeric argument; ok is reused for it here.
        const int value = w.value(2).toInt(&ok);
        if (what.isEmpty())
            return QStringLiteral("OK installed=%1 available=%2 progress=%3 restarting=%4")
                .arg(fw.installed)
                .arg(fw.available)
                .arg(fw.progress())
                .arg(m_device->restarting() ? 1 : 0);
        // The comma operator assigns first and then answers "OK"; the same pattern appears
        // throughout.
        if (what == QLatin1String("installed") && ok)
            return fw.installed = value, QStringLiteral("OK");
        if (what == QLatin1String("available") && ok)
            return fw.available = value, QStringLiteral("OK");
        if (what == QLatin1String("step") && ok && value > 0)
            return fw.step = value, QStringLiteral("OK");
        if (what == QLatin1String("restart-ms") && ok && value >= 0)
            return fw.restartMs = value, QStringLiteral("OK");
        if (what == QLatin1String("lines") && SimFirmware::lineEndsFromName(w.value(2), fw.lineEnds))
            return QStringLiteral("OK");
        if (what == QLatin1String("serial") && w.size() >= 3) {
            // The word "off" turns the override off; any other text turns it on.
            fw.useSerialOverride = w.value(2) != QLatin1String("off");
            // Everything after "serial ", blanks included.
            fw.serialOverride = command.mid(command.indexOf(QLatin1String("serial ")) + 7);
            return QStringLiteral("OK");
        }
        return err(QStringLiteral("firmware [installed|available <n> | step <n> | restart-ms <n> | lines lf|crlf|cr|oneline | serial <text>|off]"));
    }
    if (cmd == QLatin1String("fwavailable-fault")) {
        if (w.value(1) == QLatin1String("off"))
            return m_cloud->setAvailabilityFault(0), QStringLiteral("OK");
        // Besides "off", only a status from 100 to 599 is accepted; "off" passes 0.
        if (!ok || number < 100 || number > 599)
            return err(QStringLiteral("fwavailable-fault <status>|off"));
        return m_cloud->setAvailabilityFault(number), QStringLiteral("OK");
    }
    if (cmd == QLatin1String("requests") && w.size() == 2)
        return QStringLiteral("OK %1").arg(m_device->requestCount(w[1]));
    // The count must be 0 or more. A missing third word parses as 0 for the snapshot interval.
    if (cmd == QLatin1String("alertlog-generate") && ok && number >= 0) {
        m_model.alertLog.generate(number, w.value(2).toInt());
        return QStringLiteral("OK %1 entries").arg(m_model.alertLog.size());
    }
    if (cmd == QLatin1String("alertlog-clear"))
        return m_model.alertLog.clear(), QStringLiteral("OK");
    if (cmd == QLatin1String("alertlog-requests")) {
        QStringList out;
        for (qint64 v : m_model.alertLog.requests())
            out << QString::number(v);
        return QStringLiteral("OK ") + out.join(QLatin1Char(' '));
    }
    if (cmd == QLatin1String("fault")) {
        // Both "fault clear" and "faults clear" remove every fault.
        if (w.size() == 2 && w[1] == QLatin1String("clear"))
            return m_device->clearFaults(), QStringLiteral("OK");
        if (w.size() < 3)
            return err(QStringLiteral("fault needs a path and items"));
        FaultRule rule;
        QString why;
        // The first argument is the path, or "*". The items are rejoined with spaces for
        // FaultRule::parse, and a parse failure answers with its reason.
        if (!FaultRule::parse(w.mid(2).join(QLatin1Char(' ')), rule, &why))
            return err(why);
        m_device->setFault(w[1], rule);
        log(QStringLiteral("control fault %1: %2").arg(w[1], rule.describe()));
        return QStringLiteral("OK");
    }
    if (cmd == QLatin1String("faults") && w.value(1) == QLatin1String("clear"))
        return m_device->clearFaults(), QStringLiteral("OK");
    if (cmd == QLatin1String("cert")) {
        CertMode mode;
        if (!certModeFromName(w.value(1), mode))
            return err(QStringLiteral("cert device|replaced|maker"));
        m_device->setCertMode(mode);
        // The answer carries the newly presented certificate's fingerprint.
        return QStringLiteral("OK ") + m_device->fingerprint();
    }
    if (cmd == QLatin1String("banner") && ok && (number == 1 || number == 2))
        return m_device->setBanner(number), QStringLiteral("OK");
    // "line" selects IdlePoll::Line; "silent" selects IdlePoll::Silent.
    if (cmd == QLatin1String("idle-poll") && onOff(w.value(1), flag))
        return m_device->setIdlePoll(flag ? IdlePoll::Line : IdlePoll::Silent), QStringLiteral("OK");
    if (cmd == QLatin1String("persistent") && onOff(w.value(1), flag))
        return m_device->setRefusePersistent(flag), QStringLiteral("OK");
    if (cmd == QLatin1String("stall") && ok && number > 0)
        return m_device->setStallMs(number), QStringLiteral("OK");
    if (cmd == QLatin1String("status-crlf") && onOff(w.value(1), flag))
        return m_device->setStatusCrLf(flag), QStringLiteral("OK");
    if (cmd == QLatin1String("md5-check") && onOff(w.value(1), flag))
        return m_model.checkMd5 = flag, QStringLiteral("OK");
    if (cmd == QLatin1String("simulation") && ok)
        return m_model.simulationStatus = number, QStringLiteral("OK");
    // The flag is inverted: "simulation-access off" sets simulationNoAccess to true.
    if (cmd == QLatin1String("simulation-access") && onOff(w.value(1), flag))
        return m_model.simulationNoAccess = !flag, QStringLiteral("OK");
    if (cmd == QLatin1String("weather") && w.size() >= 2) {
        static const QMap<QString, WeatherReportKind> kinds{{QStringLiteral("fresh"), WeatherReportKind::Fresh},
                                                            {QStringLiteral("stale"), WeatherReportKind::Stale},
                                                            {QStringLiteral("partial"), WeatherReportKind::Partial},
                                                            {QStringLiteral("malformed"), WeatherReportKind::Malformed},
                                                            {QStringLiteral("wrongtypes"), WeatherReportKind::WrongTypes}};
        if (!kinds.contains(w[1]))
            return err(QStringLiteral("weather needs fresh, stale, partial, malformed or wrongtypes"));
        // The group defaults to weatherreport. An optional third argument gives the report time in
        // unix seconds; without it, the time is now. The value is stored with type "0".
        const QString group = w.value(2, QStringLiteral("weatherreport"));
        bool timeGiven = false;
        const qint64 at = w.value(3).toLongLong(&timeGiven);
        const QString report = makeWeatherReport(timeGiven ? at : QDateTime::currentSecsSinceEpoch(), kinds.value(w[1]));
        return push(m_model.setStatus(group, QStringLiteral("0"), report));
    }
    if (cmd == QLatin1String("player") && w.size() >= 2) {
        SimPlayers &players = m_model.players();
        // The udn must be known. With no further words the player's records are listed; otherwise
        // the member path and the JSON value (the rest, rejoined with spaces) are set and pushed.
        if (!players.udns().contains(w[1]))
            return err(QStringLiteral("no player %1 (there are: %2)").arg(w[1], players.udns().join(QLatin1Char(' '))));
        if (w.size() == 2)
            return QStringLiteral("OK ") + players.records(w[1]).join(QLatin1Char('\n'));
        if (w.size() < 4 || !players.set(w[1], w[2], w.mid(3).join(QLatin1Char(' '))))
            return err(QStringLiteral("player needs a member path (base.online) and a JSON value"));
        return push(players.records(w[1]).join(QLatin1Char('\n')));
    }
    if (cmd == QLatin1String("player-commands"))
        return QStringLiteral("OK\n") + m_model.players().commands().join(QLatin1Char('\n'));
    // Only exactly "1" or "0" is accepted, so number is valid and number == 1 gives the flag.
    if (cmd == QLatin1String("simulation-readonly") && (w.value(1) == QLatin1String("1") || w.value(1) == QLatin1String("0")))
        return m_model.setSimulationReadonly(number == 1), QStringLiteral("OK");
    if (cmd == QLatin1String("previews") || cmd == QLatin1String("malformed")) {
        // One record after another, each under a line of its own that numbers it.
        const bool previews = cmd == QLatin1String("previews");
        const QStringList records = previews ? m_model.previews() : m_model.malformedBodies();
        // The header counts the records. Each record follows under a "--- preview N" or "---
        // document N" line numbered from 1, with one trailing line break removed. Two previews
        // "A\nEND\n" and "" give "OK 2 preview(s)\n--- preview 1\nA\nEND\n--- preview 2".
        QStringList lines{QStringLiteral("OK %1 %2").arg(records.size()).arg(previews ? QStringLiteral("preview(s)") : QStringLiteral("document(s)"))};
        for (qsizetype i = 0; i < records.size(); ++i) {
            lines << QStringLiteral("--- %1 %2").arg(previews ? QStringLiteral("preview") : QStringLiteral("document")).arg(i + 1);
            QString text = records[i];
            if (text.endsWith(QLatin1Char('\n')))
                text.chop(1);
            if (!text.isEmpty())
                lines << text;
        }
        return lines.join(QLatin1Char('\n'));
    }
    if (cmd == QLatin1String("previews-clear"))
        return m_model.clearPreviews(), QStringLiteral("OK");
    if (cmd == QLatin1String("malformed-clear"))
        return m_model.clearMalformedBodies(), QStringLiteral("OK");
    // Relay, cloud and camera commands need their server to exist; without it they fall through to
    // the final error.
    if (cmd == QLatin1String("relay-waits") && ok && m_relay)
        return m_relay->setWaits(number), QStringLiteral("OK");
    // The forced relay error code must lie between 0 and 999.
    if (cmd == QLatin1String("relay-error") && ok && m_relay && number >= 0 && number <= 999)
        return m_relay->setForcedError(number), QStringLiteral("OK");
    if (cmd == QLatin1String("token-error") && ok && m_cloud)
        return m_cloud->setTokenError(number), QStringLiteral("OK");
    if (cmd == QLatin1String("token-hang") && onOff(w.value(1), flag) && m_cloud)
        return m_cloud->setTokenHang(flag), QStringLiteral("OK");
    // on and off switch the notice; any other word is tried as a variant name, and a name
    // setNotice rejects ends at the final error.
    if (cmd == QLatin1String("notice") && onOff(w.value(1), flag) && m_cloud)
        return m_cloud->setNoticeEnabled(flag), QStringLiteral("OK");
    if (cmd == QLatin1String("notice") && m_cloud && m_cloud->setNotice(w.value(1)))
        return QStringLiteral("OK");
    if (cmd == QLatin1String("camera-requests") && m_camera) {
        QStringList lines{QStringLiteral("OK %1 request(s)").arg(m_camera->requests().size())};
        for (const CameraRequest &r : m_camera->requests())
            lines << QStringLiteral("%1 %2 %3 %4").arg(r.time.toString(QStringLiteral("HH:mm:ss.zzz")), r.method, r.target, QString::fromUtf8(r.body).simplified()).trimmed();
        return lines.join(QLatin1Char('\n'));
    }
    // Exactly three arguments, each of which must parse as a number.
    if (cmd == QLatin1String("camera-position") && m_camera && w.size() == 4) {
        CameraPosition p;
        bool okPan = false, okTilt = false, okZoom = false;
        p.pan = w[1].toDouble(&okPan);
        p.tilt = w[2].toDouble(&okTilt);
        p.zoom = w[3].toDouble(&okZoom);
        if (!okPan || !okTilt || !okZoom)
            return err(QStringLiteral("camera-position needs three numbers"));
        return m_camera->setPosition(p), QStringLiteral("OK");
    }
    if (cmd == QLatin1String("camera-streams") && m_camera)
        return QStringLiteral("OK %1").arg(m_camera->activeStreams());
    if (cmd == QLatin1String("channels"))
        return QStringLiteral("OK %1").arg(m_device->channelCount());
    if (cmd == QLatin1String("drop"))
        return m_device->dropConnections(), QStringLiteral("OK");
    // The error quotes at most the first 80 characters of the command.
    return err(QStringLiteral("unknown or incomplete command \"%1\" (try help)").arg(command.left(80)));
}

} // namespace devicesim
