// Idle CPU of the main window with the window's own timers running (the 250 ms auto-hide check
// and the 5 s inactivity check) next to the same window with them stopped, in alternating
// rounds of the same length, measured on the main thread. Run (offscreen):
// QT_QPA_PLATFORM=offscreen build/default/bench/bench_windowstates [seconds per round]
#include "CpuTime.h"
#include "Helpers.h"
#include "MainWindow.h"
#include "WindowStates.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {
double idleCpu(int ms)
{
    const double start = cpuSeconds(true);
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return cpuSeconds(true) - start;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int roundMs = argc > 1 ? std::max(1, atoi(argv[1])) * 1000 : 5000;
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    MainWindowOptions options;
    options.search = false;
    options.noticeCheck = false;
    MainWindow window(options);
    window.resize(400, 650);
    window.show();
    // Everything the start does is over before measuring.
    idleCpu(3000);
    WindowStates &states = window.windowStates();
    double with = 0, without = 0;
    for (int round = 0; round < 4; ++round) {
        states.hideTimer().stop();
        states.inactiveTimer().stop();
        without += idleCpu(roundMs);
        states.hideTimer().start();
        states.inactiveTimer().start();
        with += idleCpu(roundMs);
    }
    std::printf("idle main-thread CPU over %d s: without the window timers %.4f s, with them %.4f s, ratio %.3f\n",
                4 * roundMs / 1000, without, with, without > 0 ? with / without : 0.0);
    window.shutdown();
    return 0;
}
