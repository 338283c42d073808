// The control cells on a page: building a page of switch, dimmer and colour cells, painting it
// once, and a burst of status records for every cell (the cost of one busy moment of the
// device), each record a new value. The folder, controller and image cache are made once,
// outside the timed loops. The floor of the burst: the same records for groups no cell shows
// (the page's routing alone). Run: build/default/bench/bench_controlcells (offscreen).
#include "BenchPageEnv.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {
const char *const kKinds[] = {"switch", "switch", "dimmer", "rgb"};
const char *const kExtras[] = {"", "SW001", "hasColorTemp=1,colorTempID=5", "RSt=9/9/1,RSg=9/9/2"};

std::vector<std::unique_ptr<PageComponent>> controlCells(int cells)
{
    std::vector<std::unique_ptr<PageComponent>> out;
    for (int i = 0; i < cells; ++i)
        out.push_back(PageComponent::make(QLatin1String(kKinds[i % 4]), QStringLiteral("Cell %1").arg(i),
                                          QStringLiteral("1/%1/%2").arg(i / 200).arg(i % 200), QStringLiteral("2/1/1"),
                                          QString(), QLatin1String(kExtras[i % 4])));
    return out;
}

void BM_BuildPage(benchmark::State &state)
{
    BenchEnv env;
    Design::setDesign(int(state.range(1)), 1, false, false);
    for (auto _ : state) {
        BenchPage p = showBenchPage(controlCells(int(state.range(0))), QSize(480, 900));
        benchmark::DoNotOptimize(p.page);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildPage)->Args({100, 0})->Args({100, 1})->Unit(benchmark::kMillisecond);

void BM_PaintPage(benchmark::State &state)
{
    BenchEnv env;
    Design::setDesign(int(state.range(0)), 1, false, false);
    BenchPage p = showBenchPage(controlCells(100), QSize(480, 900));
    for (auto _ : state) {
        QImage img = p.window->grab().toImage();
        benchmark::DoNotOptimize(img);
    }
}
BENCHMARK(BM_PaintPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One record per cell; every pass gives each cell a value other than its last (switches
// alternate, dimmers and colours step), so no pass takes the path of an unchanged value.
// firstGroup 1: the cells' own groups; 7: groups of no cell.
QString burst(int cells, int pass, int firstGroup)
{
    QString text;
    for (int i = 0; i < cells; ++i) {
        const bool bit = i % 4 < 2;
        const int value = bit ? (i + pass) % 2 : (i * 7 + pass * 13) % 100 + 1;
        text += QStringLiteral("S %1/%2/%3 %4 %5\n")
                    .arg(firstGroup)
                    .arg(i / 200)
                    .arg(i % 200)
                    .arg(bit ? QStringLiteral("1.001") : QStringLiteral("5.001"))
                    .arg(value);
    }
    return text;
}

void statusBurst(benchmark::State &state, int firstGroup)
{
    BenchEnv env;
    Design::setDesign(1, 1, false, false);
    const int cells = int(state.range(0));
    BenchPage p = showBenchPage(controlCells(cells), QSize(480, 900));
    // Two sets of values taken in turn: each differs from the other for every cell.
    const QString bursts[2] = {burst(cells, 0, firstGroup), burst(cells, 1, firstGroup)};
    size_t pass = 0;
    for (auto _ : state) {
        p.page->processStatusData(bursts[pass++ & 1]);
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * cells);
}

void BM_StatusBurst(benchmark::State &state)
{
    statusBurst(state, 1);
}
BENCHMARK(BM_StatusBurst)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);

void BM_StatusBurstFloor(benchmark::State &state)
{
    statusBurst(state, 7);
}
BENCHMARK(BM_StatusBurstFloor)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
