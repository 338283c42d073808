// From a status change on the stand-in device to the repainted cell: the client connected to
// the stand-in house over loopback, the device pushing a new temperature, the time until the
// cell that shows it has painted the new value. Reports p50, p90 and max over the pushes, next
// to the floor measured on the same pushes: the time until the status text reached the main
// thread (the channel and the poll cycle, before the client's own work). The main thread waits
// in its event loop, never in a sleep, so the figures hold no time of the harness.
// Run: QT_QPA_PLATFORM=offscreen build/default/bench/bench_endtoend [--pushes N]
#include "DeviceSimThread.h"
#include "Controller.h"
#include "LayoutFactory.h"
#include "MainWindow.h"
#include "BaseCell.h"
#include "ConnectionThread.h"
#include "PageComponent.h"
#include "Settings.h"
#include "Design.h"
#include "Helpers.h"
#include "CellKinds.h"
#include "Connector.h"
#include "ListPage.h"
#include "Layout.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

// Notes the first paint of the cell that shows the expected value, and ends the wait for it.
class PaintWatch : public QObject
{
public:
    BaseCell *cell = nullptr;
    QString expect;
    qint64 paintedAt = -1;
    QElapsedTimer *clock = nullptr;
    QEventLoop *waiting = nullptr;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && paintedAt < 0 && !expect.isEmpty() && cell->rightLabel.text.contains(expect)) {
            paintedAt = clock->nsecsElapsed();
            if (waiting)
                waiting->quit();
        }
        return false;
    }
};

// Runs the event loop for ms, or until quit; the thread sleeps only while no event is due.
void runEventLoop(QEventLoop &loop, int ms)
{
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(ms);
    loop.exec();
}

void letEventsRun(int ms)
{
    QEventLoop loop;
    runEventLoop(loop, ms);
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOVRA_SEARCH_ADDRESS", "127.0.0.1");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption pushesOpt(QStringLiteral("pushes"), QStringLiteral("Status pushes."), QStringLiteral("N"),
                                       QStringLiteral("40"));
    parser.addOption(pushesOpt);
    parser.process(app);

    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    devicesim::DeviceSimThread sim;
    QString error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "stand-in: %s\n", qPrintable(error));
        return 1;
    }
    registerCells();
    MainWindowOptions options;
    options.search = false;
    options.layoutFactory = makeLayoutWidget;
    MainWindow window(options);
    Controller *controller = Controller::instance();
    sim.fillAccount(*controller->currentAccount());
    window.resize(1024, 700);
    window.show();
    controller->setActive(true);
    controller->reconnect();
    if (!QTest::qWaitFor([&] { return controller->currentStatus == 4; }, 10000)) {
        std::fprintf(stderr, "no connection to the stand-in\n");
        return 1;
    }
    // The account names a profile and has no layout yet: the first connection loads it.
    if (!QTest::qWaitFor([&] { return controller->layout != nullptr; }, 10000)) {
        std::fprintf(stderr, "the stand-in's layout did not arrive\n");
        return 1;
    }
    // The living room's temperature cell, shown and past its page's delayed start (set-up: not
    // measured).
    const QString group = QStringLiteral("1/3/2");
    BaseCell *cell = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        cell = nullptr;
        for (BaseCell *c : window.findChildren<BaseCell *>())
            if (c->pageComponent && c->pageComponent->statusGroup == group && c->isVisible())
                cell = c;
        for (ListPage *p : window.findChildren<ListPage *>())
            if (p->isVisible() && !p->dodi)
                return false;
        return cell != nullptr;
    }, 10000);
    if (!shown) {
        std::fprintf(stderr, "no visible cell shows %s\n", qPrintable(group));
        return 1;
    }
    // Only the device's status may move the cell while pushes are measured: the layout's
    // periodic reading would otherwise sometimes bring the new value just before its status
    // (the reading was asked after the change), and that push would count as lost although
    // its status arrives a poll later. The reading after the connection must be over first.
    auto *layout = dynamic_cast<Layout *>(controller->layout);
    if (!layout || !layout->refreshTimer() || !QTest::qWaitFor([&] { return !controller->justActive; }, 10000)) {
        std::fprintf(stderr, "the layout's first reading did not end\n");
        return 1;
    }
    layout->refreshTimer()->stop();
    if (!QTest::qWaitFor([&] { return controller->pendingCount() == 0; }, 10000)) {
        std::fprintf(stderr, "a reading did not end\n");
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    PaintWatch watch;
    watch.clock = &clock;
    watch.cell = cell;
    cell->installEventFilter(&watch);

    // The floor: when the status text of a push reached the main thread.
    qint64 arrivedAt = -1;
    Connector *connector = controller->connector();
    const auto controllerStatus = connector->onStatusData;
    connector->onStatusData = [&](const QString &text) {
        if (arrivedAt < 0 && !watch.expect.isEmpty() && text.contains(watch.expect))
            arrivedAt = clock.nsecsElapsed();
        controllerStatus(text);
    };

    std::vector<double> ms, floorMs;
    int lost = 0;
    const int pushes = parser.value(pushesOpt).toInt();
    for (int i = 0; i < pushes; ++i) {
        const QString value = QStringLiteral("%1.5").arg(10 + i);
        watch.expect = value;
        watch.paintedAt = -1;
        arrivedAt = -1;
        QEventLoop loop;
        watch.waiting = &loop;
        const qint64 t0 = clock.nsecsElapsed();
        sim.execute(QStringLiteral("set %1 9.001 %2").arg(group, value));
        if (watch.paintedAt < 0)
            runEventLoop(loop, 5000);
        watch.waiting = nullptr;
        if (watch.paintedAt < 0 || arrivedAt < 0) {
            // A lost status is a fault of the client, not a time: it is counted and named, and
            // the figures are those of the pushes that arrived.
            std::fprintf(stderr, "push %d: the cell did not show %s (%s; the cell shows \"%s\")\n", i, qPrintable(value),
                         arrivedAt < 0 ? "the status did not reach the main thread" : "the status arrived, no paint followed",
                         qPrintable(cell->rightLabel.text));
            ++lost;
        } else {
            ms.push_back(double(watch.paintedAt - t0) / 1e6);
            floorMs.push_back(double(arrivedAt - t0) / 1e6);
        }
        letEventsRun(37); // pushes land at different points of the poll cycle
    }
    if (ms.empty()) {
        std::fprintf(stderr, "no push reached the cell\n");
        return 1;
    }
    const double p50 = percentile(ms, 0.5), floor50 = percentile(floorMs, 0.5);
    std::printf("push to repaint over %d pushes, %d lost (poll interval %d ms): p50 %.1f ms, p90 %.1f ms, max %.1f ms; "
                "floor (status text on the main thread) p50 %.1f ms, p90 %.1f ms; ratio of the p50s %.2f, "
                "the client's own part %.1f ms\n",
                pushes, lost, ConnectionThread::pollIntervalMs, p50, percentile(ms, 0.9),
                *std::max_element(ms.begin(), ms.end()), floor50, percentile(floorMs, 0.9),
                floor50 > 0 ? p50 / floor50 : 0.0, p50 - floor50);
    connector->onStatusData = controllerStatus;
    if (lost > 0)
        std::fprintf(stderr, "%d of %d pushes lost\n", lost, pushes);
    controller->setActive(false);
    controller->disconnectFromDevice();
    window.shutdown();
    return lost > 0 ? 1 : 0;
}
