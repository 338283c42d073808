// Idle CPU of a panel (the main window online with the stand-in device: channel polls and the
// 3-second value refresh) with the window's own timers running (the 250 ms auto-hide check and
// the 5 s inactivity check) next to the same panel with them stopped, in alternating rounds of
// the same length. The timers run only while they can do something (auto-hide on, a return to
// the first pages set); here both are forced on. Run (offscreen):
// QT_QPA_PLATFORM=offscreen build/default/bench/bench_windowstates [seconds per round]
#include "Controller.h"
#include "CpuTime.h"
#include "DeviceSimThread.h"
#include "Helpers.h"
#include "LayoutFactory.h"
#include "MainWindow.h"
#include "Settings.h"
#include "WindowStates.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {
struct Cpu
{
    double process = 0;
    double mainThread = 0;
};

Cpu idleCpu(int ms)
{
    const double process = cpuSeconds(), main = cpuSeconds(true);
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return {cpuSeconds() - process, cpuSeconds(true) - main};
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int roundMs = argc > 1 ? std::max(1, atoi(argv[1])) * 1000 : 5000;
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    devicesim::DeviceSimThread sim;
    QString error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "stand-in device: %s\n", qPrintable(error));
        return 1;
    }
    MainWindowOptions options;
    options.search = false;
    options.noticeCheck = false;
    options.layoutFactory = makeLayoutWidget;
    MainWindow window(options);
    Controller &d = window.controller();
    sim.fillAccount(*d.currentAccount());
    window.resize(400, 650);
    window.show();
    d.setActive(true);
    d.reconnect();
    for (int i = 0; i < 200 && d.currentStatus != 4; ++i)
        idleCpu(50);
    if (d.currentStatus != 4) {
        std::fprintf(stderr, "not online\n");
        return 1;
    }
    // Everything the start does is over before measuring.
    idleCpu(3000);
    d.currentAccount()->returnToPage = 1;
    d.currentAccount()->returnToPageTime = 100000;
    WindowStates &states = window.windowStates();
    Cpu with, without;
    for (int round = 0; round < 4; ++round) {
        states.hideTimer().stop();
        states.inactiveTimer().stop();
        const Cpu a = idleCpu(roundMs);
        states.hideTimer().start();
        states.inactiveTimer().start();
        const Cpu b = idleCpu(roundMs);
        without.process += a.process;
        without.mainThread += a.mainThread;
        with.process += b.process;
        with.mainThread += b.mainThread;
    }
    std::printf("online panel, idle CPU over %d s each: process %.4f s without the window timers, %.4f s with "
                "them, ratio %.3f; main thread %.4f s / %.4f s, ratio %.3f\n",
                4 * roundMs / 1000, without.process, with.process, with.process / std::max(1e-9, without.process),
                without.mainThread, with.mainThread, with.mainThread / std::max(1e-9, without.mainThread));
    window.shutdown();
    return 0;
}
