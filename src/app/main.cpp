// The hovra client: start-up, command line and shutdown.

#include "BundledFonts.h"
#include "CloudApi.h"
#include "Log.h"
#include "SettingsFile.h"
#include "SoundPlayer.h"
#include "StartWindow.h"
#include "hovraBase.h"
#include "hovraLang.h"

#include <QApplication>
#include <QCommandLineParser>
#include <memory>

namespace {
// --help and --version answer without a display.
bool onlyAsksForHelp(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--help" || a == "-h" || a == "-?" || a == "--help-all" || a == "--version" || a == "-v")
            return true;
    }
    return false;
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
    parser.addOptions({dataDir, cloudUrl, cloudCa, searchAddress, demo});
    parser.process(app);

    if (parser.isSet(dataDir))
        setDataDirOverride(parser.value(dataDir));
    if (parser.isSet(cloudUrl))
        setCloudBaseUrl(parser.value(cloudUrl));
    if (parser.isSet(cloudCa))
        setCloudCaFile(parser.value(cloudCa));

    initBase();
    openLogFile(getDataDir() + QStringLiteral("log.txt"));
    Log(QStringLiteral("hovra ") + QCoreApplication::applicationVersion() + QStringLiteral(" starting"));
    SoundPlayer::install();
    if (qobject_cast<QApplication *>(&app))
        loadBundledFonts();
    fillLanguageList();
    chooseStartLanguage();

    ThovraAppSettings settings;
    const QString settingsFile = getDataDir() + QStringLiteral("settings.xcf");
    loadSettings(settingsFile, settings);
    if (settings.DeviceName.isEmpty())
        settings.DeviceName = getDeviceName();

    StartWindow window(settings);
    window.show();
    const int rc = app.exec();

    if (!window.isMaximized() && !window.isMinimized()) {
        settings.windowLeft = window.x();
        settings.windowTop = window.y();
        settings.windowWidth = window.width();
        settings.windowHeight = window.height();
    }
    saveSettings(settingsFile, settings);
    Log(QStringLiteral("hovra stopped"));
    shutdownBase();
    return rc;
}
