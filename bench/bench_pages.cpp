// A list page of 200 cells: how many status records per second it takes in (routing, values,
// the repaints they cause), and how long each frame takes while the page scrolls, in the
// classic design and in design one (shapes and shadows).
// Run: QT_QPA_PLATFORM=offscreen build/default/bench/bench_pages [--records N] [--frames N]
#include "Controller.h"
#include "LocalImageCache.h"
#include "BaseCell.h"
#include "ListPage.h"
#include "PageController.h"
#include "PageStack.h"
#include "Design.h"
#include "Helpers.h"
#include "CellKinds.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The page is one section of cells whose kinds rotate over six. With 200 cells, every group is
// 1/0/i, the same group used for status and send. Page-kind cells get the value 99 and all others
// 0. Each cell is initialised before it is added, and the page after all of them.
std::unique_ptr<PageComponent> makePage(int cells)
{
    auto page = PageComponent::make(QStringLiteral("page"), QStringLiteral("Bench"), {}, {}, QStringLiteral("1"));
    auto section = PageComponent::make(QStringLiteral("section"));
    static const char *const kinds[] = {"switch", "dimmer", "freevalue", "tempc", "page", "groupheader"};
    for (int i = 0; i < cells; ++i) {
        const QString kind = QLatin1String(kinds[i % 6]);
        auto c = PageComponent::make(kind, QStringLiteral("Cell %1").arg(i), QStringLiteral("1/%1/%2").arg(i / 250).arg(i % 250),
                                           QStringLiteral("1/%1/%2").arg(i / 250).arg(i % 250),
                                           kind == QLatin1String("page") ? QStringLiteral("99") : QStringLiteral("0"));
        c->init();
        section->addChildComponent(std::move(c));
    }
    page->addChildComponent(std::move(section));
    page->init();
    return page;
}

// The vector is taken by value, so sorting leaves the caller's copy untouched. The index is p * (n
// - 1) rounded: n=600 and p=0.99 give 593. The min keeps it in range, and an empty input yields 0.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

void run(int design, int records, int frames)
{
    // The design is set before the page is built, so the page is made in the design being
    // measured.
    Design::setDesign(design, 1, false, false);
    // pageNode is declared before window, so the widgets that point into the tree are destroyed
    // before the tree itself.
    auto pageNode = makePage(200);
    QWidget window;
    window.resize(480, 800);
    auto *stack = new PageStack(&window, nullptr, pageNode.get());
    stack->setGeometry(window.rect());
    window.show();
    // Events are processed so the shown window is laid out before delayedInit runs.
    QCoreApplication::processEvents();
    auto *page = dynamic_cast<ListPage *>(stack->lastController()->page());
    page->delayedInit();
    QCoreApplication::processEvents();

    // Status: one record per line, every cell's group in turn, in bursts of 50 as the channel
    // delivers them.
    QStringList bursts;
    QString burst;
    for (int i = 0; i < records; ++i) {
        const int c = i % 200;
        // For c < 200, c / 250 is 0. For example, i=205 gives "S 1/0/5 5.001 5".
        burst += QStringLiteral("S 1/%1/%2 5.001 %3\n").arg(c / 250).arg(c % 250).arg(i % 100);
        if ((i + 1) % 50 == 0) {
            bursts << burst;
            burst.clear();
        }
    }
    // A final short burst is added when records is not a multiple of 50. The default of 10,000
    // gives exactly 200 bursts.
    if (!burst.isEmpty())
        bursts << burst;
    QElapsedTimer t;
    t.start();
    // Processing events after each burst puts the repaints the records trigger inside the timed
    // span.
    for (const QString &b : bursts) {
        page->processStatusData(b);
        QCoreApplication::processEvents();
    }
    const double statusMs = double(t.nsecsElapsed()) / 1e6;

    // Scrolling: a step per frame down the page and back, each frame painted at once.
    QScrollBar *bar = page->verticalScrollBar();
    std::vector<double> frameMs;
    // The value moves 24 per frame and the step reverses at either end. The clamp keeps the value
    // within 0 to maximum even when the last step overshoots.
    int step = 24, value = 0;
    for (int f = 0; f < frames; ++f) {
        value += step;
        if (value >= bar->maximum() || value <= 0)
            step = -step;
        value = std::clamp(value, 0, bar->maximum());
        t.restart();
        bar->setValue(value);
        page->viewport()->repaint();
        QCoreApplication::processEvents();
        frameMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("%-10s records %6d in %8.1f ms = %9.0f records/s | scroll frames %d: p50 %.2f ms, p99 %.2f ms, "
                "max %.2f ms\n",
                design == 1 ? "design one" : "classic", records, statusMs, records / (statusMs / 1000.0), frames,
                percentile(frameMs, 0.5), percentile(frameMs, 0.99),
                *std::max_element(frameMs.begin(), frameMs.end()));
}

} // namespace

int main(int argc, char *argv[])
{
    // A platform chosen by the caller is kept, otherwise offscreen is used. This must happen
    // before QApplication reads it.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption recordsOpt(QStringLiteral("records"), QStringLiteral("Status records."), QStringLiteral("N"),
                                        QStringLiteral("10000"));
    const QCommandLineOption framesOpt(QStringLiteral("frames"), QStringLiteral("Scroll frames."), QStringLiteral("N"),
                                       QStringLiteral("600"));
    parser.addOptions({recordsOpt, framesOpt});
    parser.process(app);

    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    Controller controller;
    // The hook drops every outgoing request, so the cells' traffic costs nothing and reaches no
    // device.
    controller.sendHook = [](DeviceRequest *, Controller::Route) {};
    LocalImageCache images(&controller);
    registerCells();
    PageStack::setSlideAnimations(false);
    // Design 0 (classic) runs first, then design 1, each on a newly built page and window.
    for (int design : {0, 1})
        run(design, parser.value(recordsOpt).toInt(), parser.value(framesOpt).toInt());
    return 0;
}
