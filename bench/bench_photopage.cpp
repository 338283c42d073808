// A floor-plan page of 200 icons. Status: 1,000 "S" records routed to the page (three passes
// per record, the icons' values and repaints) next to the floor of only reading the same text
// into records. Rebuild: the page making its 200 icons again next to the floor of making 200
// labels that show the same pictures. Run:
// build/default/bench/bench_photopage (offscreen).
#include "BenchPageEnv.h"
#include "PhotoIcon.h"
#include "PhotoPage.h"
#include "StatusData.h"

#include <QApplication>
#include <QLabel>
#include <benchmark/benchmark.h>

namespace {

constexpr int kIcons = 200;
constexpr int kRecords = 1000;

const char *const kKinds[] = {"switch", "dimmer", "tempc", "switch", "freevalue"};

QString groupOf(int i)
{
    return QStringLiteral("1/%1/%2").arg(i / 100).arg(i % 100);
}

struct PlanPage
{
    std::unique_ptr<QWidget> window;
    std::unique_ptr<PageComponent> root;
    PhotoPage *page = nullptr;
};

PlanPage showPlanPage()
{
    PlanPage p;
    p.window = std::make_unique<QWidget>();
    p.window->resize(1280, 800);
    p.root = PageComponent::make(QStringLiteral("page"), QStringLiteral("Plan"), {}, {}, QStringLiteral("1"), {}, {}, 1);
    auto section = PageComponent::make(QStringLiteral("section"));
    for (int i = 0; i < kIcons; ++i) {
        const QString pos = QStringLiteral("posx=%1,posy=%2,pfgicon0=1-0-0,pfgicon1=2-0-0").arg((i % 20) * 50).arg((i / 20) * 100);
        auto c = PageComponent::make(QLatin1String(kKinds[i % 5]), QStringLiteral("Icon %1").arg(i), groupOf(i), groupOf(i),
                                     QStringLiteral("0"), QStringLiteral("decimals=1,") + pos, pos);
        c->init();
        section->addChildComponent(std::move(c));
    }
    p.root->addChildComponent(std::move(section));
    p.root->init();
    auto *stack = new PageStack(p.window.get(), nullptr, p.root.get());
    stack->setGeometry(p.window->rect());
    p.window->show();
    p.page = dynamic_cast<PhotoPage *>(stack->lastController()->page());
    return p;
}

// 1,000 records for the page's groups (and a few it does not know), values changing each round.
QString records(int round)
{
    QString s;
    for (int i = 0; i < kRecords; ++i) {
        const int icon = (i * 7) % (kIcons + 20);
        const QString group = icon < kIcons ? groupOf(icon) : QStringLiteral("9/9/%1").arg(icon);
        s += QStringLiteral("S %1 1.001 %2\n").arg(group).arg((i + round) % 2);
    }
    return s;
}

void BM_RouteRecordsToPhotoPage(benchmark::State &state)
{
    BenchEnv env;
    Design::setDesign(1, 1, false, false);
    PlanPage p = showPlanPage();
    const QString text[2] = {records(0), records(1)};
    int i = 0;
    for (auto _ : state)
        p.page->processStatusData(text[++i & 1]);
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_RouteRecordsToPhotoPage);

void BM_ParsePhotoPageStatus(benchmark::State &state)
{
    const QString text[2] = {records(0), records(1)};
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(parsePhotoPageStatus(text[++i & 1]));
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ParsePhotoPageStatus);

void BM_RebuildPhotoPage(benchmark::State &state)
{
    BenchEnv env;
    Design::setDesign(1, 1, false, false);
    PlanPage p = showPlanPage();
    for (auto _ : state)
        p.page->rebuildPage();
}
BENCHMARK(BM_RebuildPhotoPage);

void BM_Make200Labels(benchmark::State &state)
{
    BenchEnv env;
    QWidget host;
    host.resize(1280, 800);
    host.show();
    // The pictures the icons show: two per icon, as the icons take them from the cache.
    LocalImageCache *li = LocalImageCache::instance();
    const QPixmap off = QPixmap::fromImage(li->getIcon(1, 0, false, QSize(96, 96)));
    const QPixmap on = QPixmap::fromImage(li->getIcon(2, 0, false, QSize(96, 96)));
    for (auto _ : state) {
        std::vector<std::unique_ptr<QLabel>> labels;
        labels.reserve(kIcons);
        for (int i = 0; i < kIcons; ++i) {
            auto l = std::make_unique<QLabel>(&host);
            l->setPixmap(i % 2 ? on : off);
            l->setGeometry((i % 20) * 60, (i / 20) * 70, 56, 56);
            l->show();
            labels.push_back(std::move(l));
        }
    }
}
BENCHMARK(BM_Make200Labels);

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
