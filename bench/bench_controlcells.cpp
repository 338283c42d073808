// The control cells on a page: building a page of switch, dimmer and colour cells, painting it
// once, and a burst of status records for every cell (the cost of one busy moment of the
// device). Run: build/default/bench/bench_controlcells (offscreen).
#include "DomusController.h"
#include "LocalImage.h"
#include "ThovraListPage.h"
#include "ThovraPageComponent.h"
#include "ThovraPageController.h"
#include "ThovraPages.h"
#include "hDesign.h"
#include "hovraBase.h"
#include "hovraCells.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
struct TPageRig
{
    QTemporaryDir dir;
    std::unique_ptr<TDomus> domus;
    std::unique_ptr<TLocalImages> images;
    std::unique_ptr<ThovraPageComponent> root;
    std::unique_ptr<QWidget> window;
    ThovraListPage *page = nullptr;

    TPageRig(int cells, int design)
    {
        setDataDirOverride(dir.path());
        domus = std::make_unique<TDomus>();
        domus->sendHook = [](ThovraRequest *, TDomus::Route) {};
        images = std::make_unique<TLocalImages>(domus.get());
        hDesign::setDesign(design, 1, false, false);
        ThovraPages::setSlideAnimations(false);
        root = ThovraPageComponent::make(QStringLiteral("page"), QStringLiteral("Bench"), {}, {}, QStringLiteral("1"));
        auto section = ThovraPageComponent::make(QStringLiteral("section"));
        static const char *const kinds[] = {"switch", "switch", "dimmer", "rgb"};
        static const char *const extras[] = {"", "SW001", "hasColorTemp=1,colorTempID=5", "RSt=9/9/1,RSg=9/9/2"};
        for (int i = 0; i < cells; ++i) {
            auto c = ThovraPageComponent::make(QLatin1String(kinds[i % 4]), QStringLiteral("Cell %1").arg(i),
                                               QStringLiteral("1/%1/%2").arg(i / 200).arg(i % 200), QStringLiteral("2/1/1"),
                                               QString(), QLatin1String(extras[i % 4]));
            c->Init();
            section->addChildComponent(std::move(c));
        }
        root->addChildComponent(std::move(section));
        root->Init();
        window = std::make_unique<QWidget>();
        window->resize(480, 900);
        auto *stack = new ThovraPages(window.get(), nullptr, root.get());
        stack->setGeometry(window->rect());
        window->show();
        page = dynamic_cast<ThovraListPage *>(stack->lastController()->page());
    }
};

void BM_BuildPage(benchmark::State &state)
{
    for (auto _ : state) {
        TPageRig rig(int(state.range(0)), int(state.range(1)));
        benchmark::DoNotOptimize(rig.page);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildPage)->Args({100, 0})->Args({100, 1})->Unit(benchmark::kMillisecond);

void BM_PaintPage(benchmark::State &state)
{
    TPageRig rig(100, int(state.range(0)));
    for (auto _ : state) {
        QImage img = rig.window->grab().toImage();
        benchmark::DoNotOptimize(img);
    }
}
BENCHMARK(BM_PaintPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StatusBurst(benchmark::State &state)
{
    TPageRig rig(int(state.range(0)), 1);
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
