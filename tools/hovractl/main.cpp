// hovractl: the device protocol from the command line, for installers, scripts and tests.
//
//   hovractl [--host HOST[:PORT]] [--tunl --remote NAME] [--user U] [--shared-key K]
//            [--fingerprint HEX] [--cloud-url URL] [--cloud-ca FILE] [--timeout S] COMMAND
//
// The password comes from HOVRA_PASSWORD or --password-file. Exit codes: 0 success,
// 2 usage error, 3 connection failed, 4 the device answered outside 200..299.

#include "Clock.h"
#include "CloudApi.h"
#include "Connector.h"
#include "ConnectorSocket.h"
#include "Settings.h"
#include "Helpers.h"
#include "Constants.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTextStream>
#include <QTimer>
#include <QUdpSocket>
#include <cstdio>

namespace {

// ConnectionFailed also covers time-outs and a search with no answers.
enum Exit { Ok = 0, Usage = 2, ConnectionFailed = 3, DeviceRefused = 4 };

// The stream is created on first use and shared by every caller. It buffers, so the code flushes
// it explicitly before exiting.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// Returns the usage code, so callers can write "return usage(...)" straight from main.
int usage(const QString &why)
{
    err() << "hovractl: " << why << "\n";
    err() << "Try 'hovractl --help'.\n";
    err().flush();
    return Usage;
}

// Runs the event loop until done() is called or the time-out passes.
class Session
{
public:
    // The timer starts in the constructor, so the time-out counts from construction, not from
    // run(). 20 seconds become 20000 ms.
    explicit Session(int timeoutSeconds) { timer.setSingleShot(true), timer.start(timeoutSeconds * 1000); }
    int run()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            err() << "timed out\n";
            finish(ConnectionFailed);
        });
        // Returns once finish() asks the event loop to exit, or once the timer fires.
        QCoreApplication::exec();
        out().flush();
        err().flush();
        return code;
    }
    void finish(int c)
    {
        code = c;
        QCoreApplication::exit(c);
    }
    QTimer timer;
    int code = ConnectionFailed;
};

// ConError::Status means the device answered with a status. That status is printed to standard
// output with exit code 4, and every other failure goes to standard error with code 3.
int failureCode(const DeviceRequest &r)
{
    if (r.errorNr == ConError::Status) {
        out() << "status: " << r.statusCode << "\n";
        return DeviceRefused;
    }
    err() << "connection failed: error " << r.errorNr << " status " << r.statusCode << "\n";
    return ConnectionFailed;
}

int search(const QString &address, int port, int seconds)
{
    QUdpSocket sock;
    // The socket is bound to an ephemeral port on every IPv4 interface, so answers to the probe
    // come back to it.
    if (!sock.bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
        err() << "cannot open a UDP socket\n";
        return ConnectionFailed;
    }
    const QHostAddress target(address);
    if (target.isNull())
        return usage(QStringLiteral("not an address: ") + address);
    sock.writeDatagram(QByteArray("Searching hovras\n"), target, quint16(port));
    Session session(seconds);
    int answers = 0;
    QObject::connect(&sock, &QUdpSocket::readyRead, [&] {
        while (sock.hasPendingDatagrams()) {
            const QNetworkDatagram d = sock.receiveDatagram(4096);
            const QString text = QString::fromUtf8(d.data()).section(QLatin1Char('\n'), 0, 0).trimmed();
            if (!text.startsWith(QLatin1String("Here I am")) || text.contains(QLatin1String("Tobrik")))
                continue;
            out() << d.senderAddress().toString() << " " << text << "\n";
            out().flush();
            ++answers;
        }
    });
    // Replaces the time-out handling, so the search always waits the full period. It then ends
    // with Ok if at least one answer arrived.
    QObject::disconnect(&session.timer, nullptr, nullptr, nullptr);
    QObject::connect(&session.timer, &QTimer::timeout, [&] { session.finish(answers > 0 ? Ok : ConnectionFailed); });
    QCoreApplication::exec();
    out().flush();
    return answers > 0 ? Ok : ConnectionFailed;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hovractl"));
    QCoreApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                                .arg(getFileVersion().major)
                                                .arg(getFileVersion().minor)
                                                .arg(getFileVersion().release));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Talks to a hovra controller.\n\nCommands:\n"
        "  request PATH [--version V[-S]] [LINE ...]  one request; prints \"status: N\" and the body\n"
        "  profiles                                   the profile list\n"
        "  config PROFILE                             a configuration document\n"
        "  status GROUP                               one group's value\n"
        "  send GROUP EIS VALUE                       one group write over the persistent channel\n"
        "  watch [--seconds N]                        prints every status record as it arrives\n"
        "  search [--address A] [--port P] [--seconds N]  the device search\n\n"
        "The password is read from HOVRA_PASSWORD or --password-file."));
    p.addHelpOption();
    p.addVersionOption();
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Device address, HOST[:PORT]."), QStringLiteral("HOST"));
    const QCommandLineOption tunnel(QStringLiteral("tunl"), QStringLiteral("Connect through the relay service."));
    const QCommandLineOption remote(QStringLiteral("remote"), QStringLiteral("The device's name at the relay."), QStringLiteral("NAME"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("User name."), QStringLiteral("U"));
    const QCommandLineOption key(QStringLiteral("shared-key"), QStringLiteral("Shared key."), QStringLiteral("K"));
    const QCommandLineOption passwordFile(QStringLiteral("password-file"), QStringLiteral("File holding the password."), QStringLiteral("F"));
    const QCommandLineOption fingerprint(QStringLiteral("fingerprint"), QStringLiteral("Trusted SHA-256 fingerprint of the device certificate."), QStringLiteral("HEX"));
    const QCommandLineOption cloudUrl(QStringLiteral("cloud-url"), QStringLiteral("Base URL of the maker's cloud API."), QStringLiteral("URL"));
    const QCommandLineOption cloudCa(QStringLiteral("cloud-ca"), QStringLiteral("Extra certificate authority for the cloud (PEM)."), QStringLiteral("FILE"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), QStringLiteral("Seconds to wait (default 20)."), QStringLiteral("S"), QStringLiteral("20"));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Request version V or V-S (request)."), QStringLiteral("V"), QStringLiteral("2"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("How long to watch or search."), QStringLiteral("N"));
    const QCommandLineOption address(QStringLiteral("address"), QStringLiteral("Search address (default HOVRA_SEARCH_ADDRESS or the broadcast address)."), QStringLiteral("A"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Search port (default 2198)."), QStringLiteral("P"), QStringLiteral("2198"));
    // "--version V" belongs to the request command; the program's own version is -v.
    p.addOptions({host, tunnel, remote, user, key, passwordFile, fingerprint, cloudUrl, cloudCa, timeout, seconds, address, port});
    // A "--version" followed by a value is taken out of the raw arguments whenever any argument
    // equals "request". For example, "request /x --version 3-1" gives requestVersion "3-1".
    // Without that, --version reaches the parser, whose own version option prints the program
    // version and exits.
    QStringList args = app.arguments();
    QString requestVersion = QStringLiteral("2");
    const int vAt = args.indexOf(QStringLiteral("--version"));
    if (vAt > 0 && vAt + 1 < args.size() && args.contains(QStringLiteral("request"))) {
        requestVersion = args.at(vAt + 1);
        args.remove(vAt, 2);
    }
    Q_UNUSED(version);
    // process() exits the program on --help, -v or an unknown option.
    p.process(args);
    const QStringList pos = p.positionalArguments();
    if (pos.isEmpty())
        return usage(QStringLiteral("no command"));
    const QString command = pos.first();
    bool ok = false;
    // A timeout that is not a number, or is zero or negative, is a usage error.
    const int timeoutS = p.value(timeout).toInt(&ok);
    if (!ok || timeoutS <= 0)
        return usage(QStringLiteral("--timeout takes a number of seconds"));

    // search needs no account or certificate, so it is handled before any of those are read. The
    // port defaults to 2198 and the period to 3 seconds.
    if (command == QLatin1String("search")) {
        const QString a = p.isSet(address) ? p.value(address)
                                           : qEnvironmentVariable("HOVRA_SEARCH_ADDRESS", QHostAddress(QHostAddress::Broadcast).toString());
        return search(a, p.value(port).toInt(), p.isSet(seconds) ? p.value(seconds).toInt() : 3);
    }

    // Cloud settings are applied before the Connector is created.
    if (p.isSet(cloudUrl))
        setCloudBaseUrl(p.value(cloudUrl));
    if (p.isSet(cloudCa))
        setCloudCaFile(p.value(cloudCa));
    Settings account;
    account.cliID = Clock::msecsSinceDateOrigin();
    if (p.isSet(host))
        account.setLocal(p.value(host));
    // --tunl clears the local host, so the endpoint below becomes 2. It also requires --remote.
    if (p.isSet(tunnel)) {
        if (!p.isSet(remote))
            return usage(QStringLiteral("--tunl needs --remote NAME"));
        account.useTunnel = true;
        account.LocalHost.clear();
    }
    if (p.isSet(remote))
        account.setRemote(p.value(remote));
    if (account.LocalHost.isEmpty() && account.RemoteHost.isEmpty())
        return usage(QStringLiteral("give --host or --tunl --remote"));
    account.Username = p.value(user);
    account.SharedKey = p.value(key);
    account.Password = qEnvironmentVariable("HOVRA_PASSWORD");
    // A password file overrides HOVRA_PASSWORD. Only its first line is used, trimmed.
    if (p.isSet(passwordFile)) {
        QFile f(p.value(passwordFile));
        if (!f.open(QIODevice::ReadOnly))
            return usage(QStringLiteral("cannot read ") + f.fileName());
        account.Password = QString::fromUtf8(f.readAll()).section(QLatin1Char('\n'), 0, 0).trimmed();
    }
    if (p.isSet(fingerprint))
        account.appCertificate = p.value(fingerprint).remove(QLatin1Char(':')).toLower();

    Connector connector;
    connector.settings = &account;
    if (qEnvironmentVariableIsSet("HOVRACTL_VERBOSE"))
        connector.onLog = [](const QString &s) { err() << s << "\n"; };
    // Prints only when the certificate is refused.
    connector.onCertificate = [](const CertificateDecision &d) {
        if (!d.accept)
            err() << "device certificate not trusted: fingerprint " << d.fingerprint << ", validation code "
                  << d.validationCode << "\n";
    };
    // 2 whenever no local host is set, which is always so with --tunl. Otherwise 1.
    const int endpoint = account.LocalHost.isEmpty() ? 2 : 1;

    // Heap-held and kept until main returns, after the event loop, because the connector's
    // callbacks receive pointers to it.
    auto request = std::make_unique<DeviceRequest>();
    DeviceRequest &r = *request;
    const auto body = [&r](const QString &text) { r.postBody = QStringList{text}; };
    if (command == QLatin1String("request")) {
        if (pos.size() < 2)
            return usage(QStringLiteral("request needs a PATH"));
        r.postCommand = pos.at(1);
        // "3-1" gives version 3 and sub-version 1, while "x" is a usage error. A sub-version that
        // is not a number becomes 0.
        const QStringList v = requestVersion.split(QLatin1Char('-'));
        r.postVersion = v.value(0).toInt(&ok);
        if (!ok)
            return usage(QStringLiteral("--version takes V or V-S"));
        if (v.size() > 1)
            r.postSubVersion = v.value(1).toInt();
        // Every positional after PATH becomes one body line.
        if (pos.size() > 2)
            r.postBody = pos.mid(2);
    } else if (command == QLatin1String("profiles")) {
        r.postCommand = QStringLiteral("/iphone/proxygeturl");
        r.postVersion = 3;
        body(QStringLiteral("\r\n/iphone/getprofilesproxy.php\r\n\r\n"));
    } else if (command == QLatin1String("config")) {
        if (pos.size() < 2)
            return usage(QStringLiteral("config needs a PROFILE"));
        r.postCommand = QStringLiteral("/iphone/proxygeturl");
        r.postVersion = 3;
        body(QStringLiteral("\r\n/iphone/getconfigproxy.php?Profile=") + urlEncode(pos.at(1)) +
             QStringLiteral("&DevType=Desktop&appv=3&DeviceToken=") + urlEncode(getInstallationID()) +
             QStringLiteral("\r\n\r\n"));
    } else if (command == QLatin1String("status")) {
        if (pos.size() < 2)
            return usage(QStringLiteral("status needs a GROUP"));
        r.postCommand = QStringLiteral("/iphone/status");
        r.postVersion = 2;
        body(QStringLiteral("md5=\r\nid=") + pos.at(1) + QStringLiteral("\r\n"));
    } else if (command == QLatin1String("send")) {
        if (pos.size() < 4)
            return usage(QStringLiteral("send needs GROUP EIS VALUE"));
        r.postCommand = QStringLiteral("/iphone/send");
        r.postVersion = 2;
        body(QStringLiteral("md5=\r\ngroup=") + pos.at(1) + QStringLiteral("\r\neis=") + pos.at(2) +
             QStringLiteral("\r\nvalue=") + pos.at(3) + QStringLiteral("\r\n"));
    } else if (command != QLatin1String("watch")) {
        return usage(QStringLiteral("unknown command ") + command);
    }

    const bool channel = command == QLatin1String("send") || command == QLatin1String("watch");
    const int watchSeconds = p.isSet(seconds) ? p.value(seconds).toInt() : 0;
    // With --seconds, watch gets its period plus the normal time-out. For example, 60 + 20 = 80
    // seconds, so the timer fires only after the watch's own single shot. Without --seconds, the
    // normal time-out applies.
    Session session(command == QLatin1String("watch") && watchSeconds > 0 ? watchSeconds + timeoutS : timeoutS);

    // Prints the status, then the text (adding a missing final newline) or the size of binary
    // data. Any status from 200 to 299 exits 0, and others exit 4.
    connector.onRequestSucceeded = [&](DeviceRequest *req) {
        out() << "status: " << req->statusCode << "\n";
        if (!req->requestResultString.isEmpty())
            out() << req->requestResultString << (req->requestResultString.endsWith(QLatin1Char('\n')) ? "" : "\n");
        else if (!req->requestData.isEmpty())
            out() << "(" << req->requestData.size() << " bytes of " << "data)\n";
        session.finish(req->statusCode >= 200 && req->statusCode <= 299 ? Ok : DeviceRefused);
    };
    connector.onRequestFailed = [&](DeviceRequest *req) { session.finish(failureCode(*req)); };
    connector.onConnectionFailed = [&](int e, int s, const QString &) {
        err() << "connection failed: error " << e << " status " << s << "\n";
        session.finish(ConnectionFailed);
    };
    // A disconnect ends watch successfully but fails every other command.
    connector.onConnectionDisconnected = [&](const QString &) {
        err() << "disconnected\n";
        session.finish(command == QLatin1String("watch") ? Ok : ConnectionFailed);
    };
    // Records are printed only for watch, one trimmed non-empty line each, flushed at once.
    connector.onStatusData = [&](const QString &text) {
        if (command != QLatin1String("watch"))
            return;
        for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            out() << line.trimmed() << "\n";
        out().flush();
    };
    if (channel) {
        // For send, the request goes over the open channel (second argument true). For watch, a
        // single shot ends the session after --seconds.
        connector.onConnectionSucceeded = [&](int, const QString &) {
            if (command == QLatin1String("send")) {
                connector.request(&r, true);
            } else {
                err() << "watching\n";
                err().flush();
                if (watchSeconds > 0)
                    QTimer::singleShot(watchSeconds * 1000, [&] { session.finish(Ok); });
            }
        };
        connector.connectToDevice();
    } else {
        // One-shot commands go through requestEx with the endpoint chosen above.
        connector.requestEx(&r, false, endpoint);
    }
    const int rc = session.run();
    // The connection is closed and the device disconnected after the event loop returns, before
    // the exit code is handed back.
    connector.closeConnection();
    connector.disconnectFromDevice();
    return rc;
}
