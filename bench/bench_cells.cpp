// The value and text cells on a page: building a page of 200 of them, delivering one status
// line to each, and painting the page.
#include "BaseCell.h"
#include "BenchPageEnv.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {
constexpr int kCells = 200;
// Cell i takes kind i % 7, so of the 200 cells the first four kinds get 29 each and the last three
// get 28.
const char *const kKinds[] = {"freevalue", "tempc", "tempcontrol", "sendvalue", "time", "flextext", "iconrow"};

BenchPage buildPage(int design)
{
    // The design is set before any cell is built, so every cell is made under the design being
    // measured.
    Design::setDesign(design, 1, false, false);
    std::vector<std::unique_ptr<PageComponent>> cells;
    for (int i = 0; i < kCells; ++i) {
        const char *kind = kKinds[i % 7];
        QString extra = QStringLiteral("decimals=1,factor=0.1");
        if (QLatin1String(kind) == QLatin1String("sendvalue"))
            extra = QStringLiteral("1.001,IconID=1");
        else if (QLatin1String(kind) == QLatin1String("iconrow"))
            extra = QStringLiteral("nroficons=3,icon0bgcu=design01buttonbg,icon0icim=45-0-0,icon1bgcu=design01buttonbg,"
                                   "icon1icim=2-0-0,icon1stat=1/1/%1-gt-0-i")
                        .arg(i);
        cells.push_back(PageComponent::make(QLatin1String(kind), QStringLiteral("Cell %1").arg(i),
                                            QStringLiteral("1/1/%1").arg(i), QStringLiteral("1/2/%1").arg(i),
                                            QStringLiteral("1"), extra, extra));
    }
    return showBenchPage(std::move(cells), QSize(420, 800));
}

void BM_BuildPage(benchmark::State &state)
{
    BenchEnv env;
    // The environment is made once, while each iteration builds a whole page and also tears it
    // down when p leaves scope.
    for (auto _ : state) {
        BenchPage p = buildPage(int(state.range(0)));
        benchmark::DoNotOptimize(p.page);
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_BuildPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StatusToEveryCell(benchmark::State &state)
{
    BenchEnv env;
    BenchPage p = buildPage(1);
    // Counting v up makes every delivery carry a value different from the one before.
    int v = 0;
    for (auto _ : state) {
        ++v;
        for (int i = 0; i < kCells; ++i)
            p.page->cells[size_t(i) + 1]->processStatusString(QStringLiteral("1/1/%1").arg(i), QString::number(v), {});
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_StatusToEveryCell)->Unit(benchmark::kMicrosecond);

void BM_PaintPage(benchmark::State &state)
{
    BenchEnv env;
    BenchPage p = buildPage(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(p.window->grab());
}
BENCHMARK(BM_PaintPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    // Offscreen is forced whatever the environment asks.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
