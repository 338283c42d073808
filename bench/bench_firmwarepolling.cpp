// CPU while the firmware screen follows an update, next to the floor of the same window
// connected and idle: the client connected to the stand-in house over loopback, first left
// alone for the window, then with the firmware screen asking the device for its progress at
// its pace for the same window (the device moves 1 % a request, so the update runs past the
// window). CPU (user and system) of both windows and their ratio: the client's (the process
// less the stand-in's thread, which answers in this process) and, for comparison, the whole
// process's.
// Run: QT_QPA_PLATFORM=offscreen build/default/bench/bench_firmwarepolling [--seconds 30]
#include "CpuTime.h"
#include "CellKinds.h"
#include "CloudApi.h"
#include "Controller.h"
#include "DeviceSimThread.h"
#include "FirmwareUpdateScreen.h"
#include "Helpers.h"
#include "LayoutFactory.h"
#include "MainWindow.h"
#include "Settings.h"
#include "SimCerts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

// Runs the event loop for ms; the thread sleeps only while no event is due.
void letEventsRun(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Spent
{
    double process = 0; // the whole process, the stand-in included
    double standIn = 0; // the stand-in's thread alone
    double client() const { return process - standIn; }
};

double standInCpu(devicesim::DeviceSimThread &sim)
{
    return sim.value([](devicesim::DeviceSim &) { return cpuSeconds(true); });
}

Spent cpuOver(devicesim::DeviceSimThread &sim, int ms)
{
    const double before = cpuSeconds(), simBefore = standInCpu(sim);
    letEventsRun(ms);
    Spent s;
    s.standIn = standInCpu(sim) - simBefore;
    s.process = cpuSeconds() - before;
    return s;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOVRA_SEARCH_ADDRESS", "127.0.0.1");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption secondsOpt(QStringLiteral("seconds"), QStringLiteral("Length of each window."),
                                        QStringLiteral("S"), QStringLiteral("30"));
    parser.addOption(secondsOpt);
    parser.process(app);
    const int windowMs = qMax(3, parser.value(secondsOpt).toInt()) * 1000;

    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    devicesim::DeviceSimThread sim;
    QString error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "stand-in: %s\n", qPrintable(error));
        return 1;
    }
    setCloudBaseUrl(sim.cloudUrl());
    setCloudCaFile(devicesim::testCloudCaFile());
    sim.execute(QStringLiteral("firmware step 1"));
    sim.execute(QStringLiteral("firmware restart-ms 0"));
    registerCells();
    MainWindowOptions options;
    options.search = false;
    options.noticeCheck = false;
    options.layoutFactory = makeLayoutWidget;
    MainWindow window(options);
    Controller *controller = Controller::instance();
    sim.fillAccount(*controller->currentAccount());
    window.resize(1024, 700);
    window.show();
    controller->setActive(true);
    controller->reconnect();
    if (!QTest::qWaitFor([&] { return controller->currentStatus == 4 && controller->layout != nullptr; }, 10000)) {
        std::fprintf(stderr, "no connection to the stand-in\n");
        return 1;
    }
    // The layout's first readings are over before anything is measured.
    letEventsRun(3000);

    const Spent idle = cpuOver(sim, windowMs);

    FirmwareUpdateScreen screen(*controller);
    screen.resize(420, 260);
    screen.show();
    screen.formShow();
    if (!QTest::qWaitFor([&] { return screen.state() == FirmwareUpdateScreen::State::Offered; }, 10000)) {
        std::fprintf(stderr, "the stand-in offered no update\n");
        return 1;
    }
    screen.updateButton->click();
    const int pollsBefore = sim.execute(QStringLiteral("requests /iphone/firmwareupdatestatus")).mid(3).toInt();
    const Spent polling = cpuOver(sim, windowMs);
    const int polls = sim.execute(QStringLiteral("requests /iphone/firmwareupdatestatus")).mid(3).toInt() - pollsBefore;
    const bool stillUpdating = screen.state() == FirmwareUpdateScreen::State::Updating;
    screen.closeClicked();

    const double ratio = idle.client() > 0 ? polling.client() / idle.client() : 0;
    const double ratioWithStandIn = idle.process > 0 ? polling.process / idle.process : 0;
    std::printf("window %d s, %d status requests%s\n"
                "  client:                connected idle %.3f s CPU, polling %.3f s CPU, ratio %.2f (limit 1.20)\n"
                "  client and stand-in:   connected idle %.3f s CPU, polling %.3f s CPU, ratio %.2f\n",
                windowMs / 1000, polls, stillUpdating ? "" : " (update ended early)", idle.client(), polling.client(),
                ratio, idle.process, polling.process, ratioWithStandIn);
    return ratio <= 1.2 ? 0 : 2;
}
