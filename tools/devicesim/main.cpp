// hovra-devicesim: the controller device, the relay, the maker's cloud and a camera as test stand-ins
// on loopback, for trying the client without hardware and for tests.

#include "DeviceSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

using namespace devicesim;

int main(int argc, char **argv)
{
    // The application object must exist before QCommandLineParser::process, which reads its
    // arguments and may exit on --help or an unknown option.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hovra-devicesim"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Stand-in controller device, relay and cloud API for the hovra client (loopback only, test certificates)."));
    p.addHelpOption();
    // The defaults held in DeviceSimOptions become the option defaults, so the help text shows
    // them and an unset option keeps them.
    DeviceSimOptions o;
    const QCommandLineOption fixtures({QStringLiteral("fixtures")}, QStringLiteral("Fixture folder (a house)."), QStringLiteral("dir"), o.fixturesDir);
    const QCommandLineOption certs({QStringLiteral("certs")}, QStringLiteral("Folder of the test certificates."), QStringLiteral("dir"), o.certsDir);
    const QCommandLineOption port({QStringLiteral("port")}, QStringLiteral("Device TLS port (0: any free port)."), QStringLiteral("n"), QString::number(o.devicePort));
    const QCommandLineOption relayPort({QStringLiteral("relay-port")}, QStringLiteral("Relay port (-1: off)."), QStringLiteral("n"), QString::number(o.relayPort));
    const QCommandLineOption cloudPort({QStringLiteral("cloud-port")}, QStringLiteral("Cloud API HTTPS port (-1: off)."), QStringLiteral("n"), QString::number(o.cloudPort));
    const QCommandLineOption cameraPort({QStringLiteral("camera-port")}, QStringLiteral("Camera HTTP port (-1: off)."), QStringLiteral("n"), QString::number(o.cameraPort));
    const QCommandLineOption cameraTlsPort({QStringLiteral("camera-tls-port")}, QStringLiteral("Camera HTTPS port (-1: off)."), QStringLiteral("n"), QString::number(o.cameraTlsPort));
    const QCommandLineOption cameraUser({QStringLiteral("camera-user")}, QStringLiteral("Camera account user name (/basic/ and /digest/ paths; none: they answer 403)."), QStringLiteral("name"));
    const QCommandLineOption cameraPassword({QStringLiteral("camera-password")}, QStringLiteral("Camera account password."), QStringLiteral("text"));
    const QCommandLineOption controlPort({QStringLiteral("control-port")}, QStringLiteral("Control API port (-1: off)."), QStringLiteral("n"), QString::number(o.controlPort));
    const QCommandLineOption searchAddress({QStringLiteral("search-address")}, QStringLiteral("Loopback address of the device search answer."), QStringLiteral("addr"), o.searchAddress);
    // No default is given, so the search answer stays at o's own value unless --search-port is
    // given (see the isSet check below).
    const QCommandLineOption searchPort({QStringLiteral("search-port")}, QStringLiteral("UDP port of the device search answer (off when not given)."), QStringLiteral("n"));
    const QCommandLineOption relayId({QStringLiteral("relay-device")}, QStringLiteral("Relay device number."), QStringLiteral("n"), QString::number(o.relayDeviceId));
    const QCommandLineOption relayWaits({QStringLiteral("relay-waits")}, QStringLiteral("WA answers before OK."), QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption cert({QStringLiteral("cert")}, QStringLiteral("device, replaced or maker."), QStringLiteral("mode"), QStringLiteral("device"));
    const QCommandLineOption banner({QStringLiteral("banner")}, QStringLiteral("Server line 1 or 2."), QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption idlePoll({QStringLiteral("idle-poll")}, QStringLiteral("Answer to a poll without news: silent or line."), QStringLiteral("mode"), QStringLiteral("silent"));
    const QCommandLineOption user({QStringLiteral("user")}, QStringLiteral("Account user name (default: fixture)."), QStringLiteral("name"));
    const QCommandLineOption password({QStringLiteral("password")}, QStringLiteral("Account password (default: fixture)."), QStringLiteral("text"));
    const QCommandLineOption sk({QStringLiteral("sk")}, QStringLiteral("Account shared key (default: fixture)."), QStringLiteral("text"));
    const QCommandLineOption statusCrLf({QStringLiteral("status-crlf")}, QStringLiteral("End pushed status lines with CR LF."));
    const QCommandLineOption stdinControl({QStringLiteral("stdin")}, QStringLiteral("Read control commands from standard input."));
    for (const auto &opt : {fixtures, certs, port, relayPort, cloudPort, cameraPort, cameraTlsPort, cameraUser, cameraPassword, controlPort,
                            searchAddress, searchPort, relayId, relayWaits, cert, banner, idlePoll, user, password, sk, stdinControl, statusCrLf})
        p.addOption(opt);
    p.process(app);

    // A value that toInt rejects ends the program at once with exit code 2, like the other usage
    // errors. Negative numbers pass, so "-1" reaches the options where it means "off".
    auto number = [&](const QCommandLineOption &opt, int &out) {
        bool ok = false;
        out = p.value(opt).toInt(&ok);
        if (!ok) {
            std::fprintf(stderr, "--%s needs a number\n", qPrintable(opt.names().first()));
            std::exit(2);
        }
    };
    o.fixturesDir = p.value(fixtures);
    o.certsDir = p.value(certs);
    number(port, o.devicePort);
    number(relayPort, o.relayPort);
    number(cloudPort, o.cloudPort);
    number(cameraPort, o.cameraPort);
    number(cameraTlsPort, o.cameraTlsPort);
    number(controlPort, o.controlPort);
    o.searchAddress = p.value(searchAddress);
    if (p.isSet(searchPort))
        number(searchPort, o.searchPort);
    // Read as a signed int and stored as the unsigned relay device number.
    int id = 0;
    number(relayId, id);
    o.relayDeviceId = quint32(id);
    number(relayWaits, o.relayWaits);
    number(banner, o.banner);
    // An unrecognised mode ends with exit code 2, matching the number lambda.
    if (!certModeFromName(p.value(cert), o.certMode)) {
        std::fprintf(stderr, "--cert must be device, replaced or maker\n");
        return 2;
    }
    // Any value other than "line", including a misspelling, selects the silent answer.
    o.idlePoll = p.value(idlePoll) == QLatin1String("line") ? IdlePoll::Line : IdlePoll::Silent;
    // The account texts are empty strings when their options are not given.
    o.username = p.value(user);
    o.password = p.value(password);
    o.sharedKey = p.value(sk);
    o.cameraUser = p.value(cameraUser);
    o.cameraPassword = p.value(cameraPassword);
    o.stdinControl = p.isSet(stdinControl);
    o.statusCrLf = p.isSet(statusCrLf);

    DeviceSim sim(o);
    // Flushed after every line, so a process reading the simulator's output through a pipe sees
    // each log line at once.
    sim.setLogSink([](const QString &line) {
        std::fprintf(stdout, "%s\n", qPrintable(line));
        std::fflush(stdout);
    });
    QString error;
    // Exit code 1 separates a failed start from a usage error (2).
    if (!sim.start(&error)) {
        std::fprintf(stderr, "hovra-devicesim: %s\n", qPrintable(error));
        return 1;
    }
    // Printed only after start has succeeded, and flushed before the event loop takes over.
    std::fprintf(stdout, "%s\n", qPrintable(sim.startupReport()));
    std::fflush(stdout);
    return app.exec();
}
