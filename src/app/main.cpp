// The hovra client: start-up, command line and shutdown.

#include "AccountImport.h"
#include "AppScreens.h"
#include "BundledFonts.h"
#include "CloudApi.h"
#include "Log.h"
#include "SoundPlayer.h"
#include "StartupProbe.h"
#include "LayoutFactory.h"
#include "MainWindow.h"
#include "Helpers.h"
#include "RtspPlayer.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <cstdio>
#include <memory>

namespace {
// --help and --version answer without a display.
bool onlyAsksForHelp(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--help" || a == "-h" || a == "-?" || a == "--help-all" || a == "--version" || a == "-v" ||
            a == "--print-paths")
            return true;
    }
    return false;
}

// Where this program takes its modules and files from, loading each module as a first use would:
// checks an installation. Exit code 1 when a module cannot be loaded.
int printPaths()
{
    const QString sound = SoundPlayer::moduleFile();
    const QString rtsp = RtspPlayer::moduleFile();
    const auto line = [](const char *what, const QString &value) {
        fprintf(stdout, "%s: %s\n", what, qPrintable(value));
    };
    line("program", getProgramDir());
    line("modules", getModuleDir());
    line("data", getProgramDataDir());
    line("sounds", SoundPlayer::soundsFolder());
    line("sound module", sound.isEmpty() ? QStringLiteral("missing") : sound);
    line("rtsp module", rtsp.isEmpty() ? QStringLiteral("missing: ") + RtspPlayer::moduleError() : rtsp);
    fflush(stdout);
    return sound.isEmpty() || rtsp.isEmpty() ? 1 : 0;
}
} // namespace

int main(int argc, char *argv[])
{
    std::unique_ptr<QCoreApplication> appHolder;
    if (onlyAsksForHelp(argc, argv))
        appHolder = std::make_unique<QCoreApplication>(argc, argv);
    else
        appHolder = std::make_unique<QApplication>(argc, argv);
    QCoreApplication &app = *appHolder;
    QCoreApplication::setApplicationName(QStringLiteral("hovra"));
    QCoreApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                                .arg(getFileVersion().major)
                                                .arg(getFileVersion().minor)
                                                .arg(getFileVersion().release));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Client for hovra home-automation controllers."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Folder for settings, caches and the log."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption cloudUrl(QStringLiteral("cloud-url"), QStringLiteral("Base URL of the maker's cloud API."),
                                      QStringLiteral("URL"));
    const QCommandLineOption cloudCa(QStringLiteral("cloud-ca"),
                                     QStringLiteral("Extra certificate authority (PEM) for the cloud API."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption searchAddress(QStringLiteral("search-address"),
                                           QStringLiteral("Address the device search is sent to."),
                                           QStringLiteral("ADDR"));
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Start demonstration N at once."),
                                  QStringLiteral("N"));
    const QCommandLineOption searchPort(QStringLiteral("search-port"),
                                        QStringLiteral("UDP port the device search is sent to (default 2198)."),
                                        QStringLiteral("PORT"));
    const QCommandLineOption importAccounts(QStringLiteral("import-accounts"),
                                            QStringLiteral("Add or replace accounts and preferences from a JSON file, "
                                                           "then start."),
                                            QStringLiteral("FILE"));
    const QCommandLineOption printPathsOption(QStringLiteral("print-paths"),
                                              QStringLiteral("Print where the modules and program files are "
                                                             "taken from, load the modules, and exit."));
    parser.addOptions({dataDir, cloudUrl, cloudCa, searchAddress, searchPort, demo, importAccounts, printPathsOption});
    parser.process(app);
    if (parser.isSet(printPathsOption))
        return printPaths();
    // The desktop entry and the icon theme's icon carry this name (Wayland matches windows by it).
    QGuiApplication::setDesktopFileName(QStringLiteral("hovra"));
    if (qobject_cast<QGuiApplication *>(&app))
        QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/images/drawn/aboutlogo.svg")));

    if (parser.isSet(dataDir))
        setDataDirOverride(parser.value(dataDir));
    if (parser.isSet(cloudUrl))
        setCloudBaseUrl(parser.value(cloudUrl));
    if (parser.isSet(cloudCa))
        setCloudCaFile(parser.value(cloudCa));

    initBase();
    openLogFile(getDataDir() + QStringLiteral("log.txt"));
    writeLog(QStringLiteral("hovra ") + QCoreApplication::applicationVersion() + QStringLiteral(" starting"));
    SoundPlayer::install();
    // The fonts of the design in use are registered when the design is applied.

    const auto fail = [](const QString &message) {
        fprintf(stderr, "hovra: %s\n", qPrintable(message));
        shutdownBase();
        return 2;
    };
    MainWindowOptions options = MainWindowOptions::fromEnvironment();
    if (parser.isSet(searchAddress)) {
        options.searchAddress = QHostAddress(parser.value(searchAddress));
        if (options.searchAddress.isNull())
            return fail(QStringLiteral("--search-address: not an IP address: ") + parser.value(searchAddress));
    }
    if (parser.isSet(searchPort)) {
        const int port = parser.value(searchPort).toInt();
        if (port < 1 || port > 65535)
            return fail(QStringLiteral("--search-port: not a port: ") + parser.value(searchPort));
        options.searchPort = quint16(port);
    }
    int demoNumber = 0;
    if (parser.isSet(demo)) {
        demoNumber = parser.value(demo).toInt();
        if (demoNumber < 1 || demoNumber > 3)
            return fail(QStringLiteral("--demo: 1, 2 or 3"));
    }

    if (parser.isSet(importAccounts)) {
        const AccountImportResult imported =
            importAccountsFile(parser.value(importAccounts), getDataDir() + QStringLiteral("settings.xcf"));
        if (!imported.ok)
            return fail(QStringLiteral("--import-accounts: ") + imported.error);
        fprintf(stdout, "hovra: accounts imported: %d added, %d replaced\n", imported.appended, imported.replaced);
        fflush(stdout);
    }

    options.layoutFactory = makeLayoutWidget;
    auto screens = std::make_shared<AppScreens>();
    options.screenFactory = AppScreens::factory(screens);
    MainWindow window(options);
    screens->attach(&window);
    installStartupProbe(&window);
    window.show();
    if (demoNumber > 0)
        window.gotoAccount(-demoNumber);
    const int rc = app.exec();
    window.shutdown();
    // The screens go before the window and its controller.
    screens.reset();
    shutdownBase();
    return rc;
}
