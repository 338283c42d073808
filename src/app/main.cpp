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
#include "PinHash.h"
#include "Platform.h"
#include "WindowArguments.h"
#include "RtspPlayer.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {
// --help and --version answer without a display.
bool onlyAsksForHelp(int argc, char *argv[])
{
    // Starts at 1 to skip the program name. Any one of these arguments anywhere on the line makes
    // main build a plain QCoreApplication instead of a QApplication, so no display connection is
    // needed; --print-paths counts too, since it only prints.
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
    // Both module lookups run first so their results decide the exit code. An empty name means the
    // module could not be loaded and is printed as missing, with the player's error text added for
    // the rtsp module.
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

// The data folder named on the command line, needed before the toolkit starts (the graphics
// fix is a file there).
QString dataDirArgument(const QStringList &args)
{
    // Scans the raw arguments by hand because the command-line parser runs later. Both --data-dir
    // DIR and --data-dir=DIR are taken and the last one wins; a trailing --data-dir with no value
    // is ignored. An empty result means no override.
    QString dir;
    for (int i = 1; i < args.size(); ++i) {
        // mid(11) drops the 11 characters of --data-dir=, so --data-dir=/srv/h gives /srv/h.
        if (args[i] == QLatin1String("--data-dir") && i + 1 < args.size())
            dir = args[i + 1];
        else if (args[i].startsWith(QLatin1String("--data-dir=")))
            dir = args[i].mid(11);
    }
    return dir;
}

// hovra --hash-pin: one line from standard input, the hash on standard output.
int printPinHash()
{
    // Only the first line is read; trimming removes surrounding whitespace, including a carriage
    // return, so 1234 typed with Enter gives 1234.
    std::string line;
    std::getline(std::cin, line);
    const QString pin = QString::fromLocal8Bit(line.c_str()).trimmed();
    // Empty input fails, as does any character outside the ASCII digits 0 to 9; exit code 2
    // matches the other command-line errors.
    bool digits = !pin.isEmpty();
    for (const QChar c : pin)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!digits) {
        fprintf(stderr, "hovra: --hash-pin: give the PIN (digits) on standard input, "
                        "for example: echo 1234 | hovra --hash-pin\n");
        return 2;
    }
    fprintf(stdout, "%s\n", qPrintable(hashPIN(pin)));
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    // The window options are read first: a kiosk PIN given in the clear is hashed and wiped from
    // the arguments before the toolkit copies them (the process list shows them).
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments << QString::fromLocal8Bit(argv[i]);
    // extractWindowArguments splits off the window options. clearPinArguments tells wipeArguments
    // which argv entries to wipe, and rest is what the option parsers see later.
    const WindowArgumentsResult windowOptions = extractWindowArguments(rawArguments);
    // Wiping comes before the error check, so even a rejected command line leaves no PIN in argv.
    wipeArguments(argc, argv, windowOptions.clearPinArguments);
    if (!windowOptions.error.isEmpty()) {
        fprintf(stderr, "hovra: %s\n", qPrintable(windowOptions.error));
        return 2;
    }
    // --hash-pin is handled before any data folder or toolkit set-up, so it works without a
    // display.
    if (windowOptions.arguments.hashPin)
        return printPinHash();
    // Needed before the check below that may switch to software OpenGL; the same value is set
    // again once the full parser has run.
    if (const QString dir = dataDirArgument(rawArguments); !dir.isEmpty())
        setDataDirOverride(dir);
    // The list still holds the arguments as they were before wiping, PIN included; nothing below
    // reads it.
    rawArguments.clear();
    // The graphics fix draws in software (drivers that lose what they drew on resume).
    if (graphicsFixMarker())
        QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);

    QCoreApplication::setApplicationName(QStringLiteral("hovra"));
    // Built from the file version, so major 2, minor 1, release 5 gives 2.1.5, which --version
    // prints.
    QCoreApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                                .arg(getFileVersion().major)
                                                .arg(getFileVersion().minor)
                                                .arg(getFileVersion().release));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Client for hovra home-automation controllers.\n\n") +
                                     windowOptionsHelp());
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
    // One list feeds both the early parser and the main one, so an option added here is known to
    // both.
    const QList<QCommandLineOption> programOptions = {dataDir,    cloudUrl, cloudCa,       searchAddress,
                                                      searchPort, demo,     importAccounts, printPathsOption};
    parser.addOptions(programOptions);
    // Unknown options are reported before the toolkit starts (it needs a display); the
    // toolkit's own options (-platform, -display, ...) are left to it.
    {
        QCommandLineParser early;
        // Long-option mode reads -platform as the single name platform rather than as the letters
        // p, l, a and so on, so toolkit options can be matched by name against the list below.
        early.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        early.addOptions(programOptions);
        early.addHelpOption();
        early.addVersionOption();
        // Only a failed parse is examined: options the toolkit owns are dropped from the unknown
        // names, and if nothing else is wrong start-up goes on.
        if (!early.parse(windowOptions.rest)) {
            static const QStringList toolkitOptions = {
                QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
                QStringLiteral("plugin"), QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
                QStringLiteral("qwindowtitle"), QStringLiteral("reverse"), QStringLiteral("session"),
                QStringLiteral("display"), QStringLiteral("geometry"), QStringLiteral("name"), QStringLiteral("title"),
                QStringLiteral("visual"), QStringLiteral("style"), QStringLiteral("stylesheet"),
                QStringLiteral("widgetcount"), QStringLiteral("nograb"), QStringLiteral("dograb"), QStringLiteral("sync"),
                QStringLiteral("help-all")};
            QStringList unknown = early.unknownOptionNames();
            unknown.removeIf([](const QString &n) { return toolkitOptions.contains(n); });
            // Two cases fail. A real unknown option is reported by its first name, so --dmeo 2
            // gives "Unknown option 'dmeo'.". A parse error with no unknown name, such as --demo
            // with no value, is reported with the parser's own text. A failure made only of
            // toolkit options passes.
            if (!unknown.isEmpty() || early.unknownOptionNames().isEmpty()) {
                fprintf(stderr, "hovra: %s\n",
                        qPrintable(unknown.isEmpty() ? early.errorText()
                                                     : QStringLiteral("Unknown option '%1'.").arg(unknown.first())));
                return 2;
            }
        }
    }

    // Declared before window, so it outlives it: locals are destroyed in reverse order, so the
    // window goes before the application object.
    std::unique_ptr<QCoreApplication> appHolder;
    // QApplication removes the toolkit options it recognises from argc and argv; the plain core
    // application, used for help, version and print-paths, needs no display.
    if (onlyAsksForHelp(argc, argv))
        appHolder = std::make_unique<QCoreApplication>(argc, argv);
    else
        appHolder = std::make_unique<QApplication>(argc, argv);
    QCoreApplication &app = *appHolder;

    // The window options were taken out above; the wiped kiosk argument is skipped here too.
    if (!parser.parse(extractWindowArguments(QCoreApplication::arguments()).rest)) {
        fprintf(stderr, "hovra: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    // showHelp and showVersion print and then end the process, so neither returns here.
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    // Runs under the plain core application, since onlyAsksForHelp also matches --print-paths.
    if (parser.isSet(printPathsOption))
        return printPaths();
    // The desktop entry and the icon theme's icon carry this name (Wayland matches windows by it).
    QGuiApplication::setDesktopFileName(QStringLiteral("hovra"));
    // Only a GUI application has a window icon; the cast fails when the plain core application was
    // built.
    if (qobject_cast<QGuiApplication *>(&app))
        QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/images/drawn/aboutlogo.svg")));

    // The overrides are set before initBase runs, and before getDataDir names the log file and,
    // further down, the settings file for the import.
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
        // shutdownBase matches the initBase above, so every early exit from here on undoes it and
        // returns exit code 2.
        shutdownBase();
        return 2;
    };
    // Settings from the environment come first; the command-line values below replace them.
    MainWindowOptions options = MainWindowOptions::fromEnvironment();
    if (parser.isSet(searchAddress)) {
        options.searchAddress = QHostAddress(parser.value(searchAddress));
        // Text that is not an address, such as abc, gives a null address and stops start-up.
        if (options.searchAddress.isNull())
            return fail(QStringLiteral("--search-address: not an IP address: ") + parser.value(searchAddress));
    }
    if (parser.isSet(searchPort)) {
        // toInt yields 0 for text that is not a number, so abc fails the range check just as 0 or
        // 70000 do.
        const int port = parser.value(searchPort).toInt();
        if (port < 1 || port > 65535)
            return fail(QStringLiteral("--search-port: not a port: ") + parser.value(searchPort));
        options.searchPort = quint16(port);
    }
    int demoNumber = 0;
    if (parser.isSet(demo)) {
        // Same rule: anything but 1, 2 or 3, including non-numeric text read as 0, is refused.
        demoNumber = parser.value(demo).toInt();
        if (demoNumber < 1 || demoNumber > 3)
            return fail(QStringLiteral("--demo: 1, 2 or 3"));
    }

    if (parser.isSet(importAccounts)) {
        // The import runs before the main window is created and writes settings.xcf in the data
        // folder; on success the counts go to standard output.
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
    window.applyWindowArguments(windowOptions.arguments);
    // The handler captures window by reference; window lives until main returns.
    platform::installTerminationHandler([&window] { window.terminate(); });
    // attach comes once the window exists, while the factory was already handed over in the
    // options.
    screens->attach(&window);
    installStartupProbe(&window);
    window.show();
    if (demoNumber > 0)
        window.gotoAccount(-demoNumber);
    const int rc = app.exec();
    // The window is shut down while the screens, the base and the application object still exist.
    window.shutdown();
    // The screens go before the window and its controller.
    screens.reset();
    shutdownBase();
    return rc;
}
