// CPU while the clean screen is up, next to the floor of the same window idle: the client's main
// window showing the first demonstration's pages at 1280 × 800, measured for the same time with
// nothing happening, then with the clean screen over it (which counts down and swaps its colours
// meanwhile). Reports both as a share of one core and their ratio.
// Run: QT_QPA_PLATFORM=offscreen build/default/bench/bench_cleanscreen [--seconds N]
// (or on an X display, which also pays for putting the pictures on the screen).
#include "AppScreens.h"
#include "CleanScreen.h"
#include "Controller.h"
#include "CpuTime.h"
#include "Helpers.h"
#include "LayoutFactory.h"
#include "MainWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

// The share of one core the process used while the event loop ran for that long.
double cpuShareOver(int seconds)
{
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    return (cpuSeconds() - cpu0) / (double(wall.elapsed()) / 1000.0) * 100.0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser p;
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Seconds per measurement (at most 55)."),
                                           QStringLiteral("n"), QStringLiteral("20"));
    p.addOption(secondsOption);
    p.process(app);
    const int seconds = std::clamp(p.value(secondsOption).toInt(), 1, 55);

    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    auto screens = std::make_shared<AppScreens>();
    MainWindowOptions options;
    options.search = false;
    options.noticeCheck = false;
    options.layoutFactory = makeLayoutWidget;
    options.screenFactory = AppScreens::factory(screens);
    {
        MainWindow window(options);
        screens->attach(&window);
        // No introduction over the pages.
        window.controller().prefs.introDone = 1;
        window.resize(1280, 800);
        window.show();
        window.gotoAccount(-1);
        // The pages settle (first paints, pictures) before anything is measured.
        cpuShareOver(3);

        const double idle = cpuShareOver(seconds);
        window.menuAction(QStringLiteral("ScreenClean"))->trigger();
        CleanScreen *cover = screens->cleanScreen();
        if (!cover || !cover->isVisible()) {
            std::printf("the clean screen did not open\n");
            return 1;
        }
        // Its first paint is not part of its running (as the pages' was not of the idle window).
        const double opening = cpuShareOver(1);
        const double clean = cpuShareOver(seconds);
        const bool stillUp = cover->isVisible();
        std::printf("idle main window:  %.3f %% of one core over %d s\n", idle, seconds);
        std::printf("clean screen up:   %.3f %% of one core over %d s%s\n", clean, seconds,
                    stillUp ? "" : " (it closed early)");
        std::printf("ratio: %.2f (limit 1.2); the opening second: %.3f %%\n", idle > 0 ? clean / idle : 0.0, opening);
        screens.reset();
    }
    return 0;
}
