// The control cells on a page: building a page of switch, dimmer and colour cells, painting it
// once, and a burst of status records for every cell (the cost of one busy moment of the
// device). Run: build/default/bench/bench_controlcells (offscreen).
#include "Controller.h"
#include "LocalImageCache.h"
#include "ListPage.h"
#include "PageComponent.h"
#include "PageController.h"
#include "PageStack.h"
#include "Design.h"
#include "Helpers.h"
#include "CellKinds.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
struct PageRig
{
    QTemporaryDir dir;
    std::unique_ptr<Controller> controller;
    std::unique_ptr<LocalImageCache> images;
    std::unique_ptr<PageComponent> root;
    std::unique_ptr<QWidget> window;
    ListPage *page = nullptr;

    PageRig(int cells, int design)
    {
        setDataDirOverride(dir.path());
        controller = std::make_unique<Controller>();
        controller->sendHook = [](DeviceRequest *, Controller::Route) {};
        images = std::make_unique<LocalImageCache>(controller.get());
        Design::setDesign(design, 1, false, false);
        PageStack::setSlideAnimations(false);
        root = PageComponent::make(QStringLiteral("page"), QStringLiteral("Bench"), {}, {}, QStringLiteral("1"));
        auto section = PageComponent::make(QStringLiteral("section"));
        static const char *const kinds[] = {"switch", "switch", "dimmer", "rgb"};
        static const char *const extras[] = {"", "SW001", "hasColorTemp=1,colorTempID=5", "RSt=9/9/1,RSg=9/9/2"};
        for (int i = 0; i < cells; ++i) {
            auto c = PageComponent::make(QLatin1String(kinds[i % 4]), QStringLiteral("Cell %1").arg(i),
                                               QStringLiteral("1/%1/%2").arg(i / 200).arg(i % 200), QStringLiteral("2/1/1"),
                                               QString(), QLatin1String(extras[i % 4]));
            c->init();
            section->addChildComponent(std::move(c));
        }
        root->addChildComponent(std::move(section));
        root->init();
        window = std::make_unique<QWidget>();
        window->resize(480, 900);
        auto *stack = new PageStack(window.get(), nullptr, root.get());
        stack->setGeometry(window->rect());
        window->show();
        page = dynamic_cast<ListPage *>(stack->lastController()->page());
    }
};

void BM_BuildPage(benchmark::State &state)
{
    for (auto _ : state) {
        PageRig rig(int(state.range(0)), int(state.range(1)));
        benchmark::DoNotOptimize(rig.page);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildPage)->Args({100, 0})->Args({100, 1})->Unit(benchmark::kMillisecond);

void BM_PaintPage(benchmark::State &state)
{
    PageRig rig(100, int(state.range(0)));
    for (auto _ : state) {
        QImage img = rig.window->grab().toImage();
        benchmark::DoNotOptimize(img);
    }
}
BENCHMARK(BM_PaintPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StatusBurst(benchmark::State &state)
{
    PageRig rig(int(state.range(0)), 1);
    QString burst;
    for (int i = 0; i < state.range(0); ++i)
        burst += QStringLiteral("S 1/%1/%2 1.001 %3\n").arg(i / 200).arg(i % 200).arg(i % 2);
    for (auto _ : state) {
        rig.page->processStatusData(burst);
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StatusBurst)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerCells();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
