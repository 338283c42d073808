// The value and text cells on a page: building a page of 200 of them, delivering one status
// line to each, and painting the page.
#include "Controller.h"
#include "LocalImageCache.h"
#include "BaseCell.h"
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
#include <memory>

namespace {
constexpr int kCells = 200;
const char *const kKinds[] = {"freevalue", "tempc", "tempcontrol", "sendvalue", "time", "flextext", "iconrow"};

struct Page
{
    std::unique_ptr<QWidget> window;
    std::unique_ptr<PageComponent> root;
    ListPage *page = nullptr;
};

Page buildPage(int design)
{
    Design::setDesign(design, 1, false, false);
    Page p;
    p.window = std::make_unique<QWidget>();
    p.window->resize(420, 800);
    p.root = PageComponent::make(QStringLiteral("page"), QStringLiteral("Bench"), {}, {}, QStringLiteral("1"));
    auto section = PageComponent::make(QStringLiteral("section"));
    for (int i = 0; i < kCells; ++i) {
        const char *kind = kKinds[i % 7];
        QString extra = QStringLiteral("decimals=1,factor=0.1");
        if (QLatin1String(kind) == QLatin1String("sendvalue"))
            extra = QStringLiteral("1.001,IconID=1");
        else if (QLatin1String(kind) == QLatin1String("iconrow"))
            extra = QStringLiteral("nroficons=3,icon0bgcu=design01buttonbg,icon0icim=45-0-0,icon1bgcu=design01buttonbg,"
                                   "icon1icim=2-0-0,icon1stat=1/1/%1-gt-0-i")
                        .arg(i);
        auto c = PageComponent::make(QLatin1String(kind), QStringLiteral("Cell %1").arg(i),
                                           QStringLiteral("1/1/%1").arg(i), QStringLiteral("1/2/%1").arg(i), QStringLiteral("1"),
                                           extra, extra);
        c->init();
        section->addChildComponent(std::move(c));
    }
    p.root->addChildComponent(std::move(section));
    p.root->init();
    auto *stack = new PageStack(p.window.get(), nullptr, p.root.get());
    stack->setGeometry(p.window->rect());
    p.window->show();
    p.page = dynamic_cast<ListPage *>(stack->lastController()->page());
    return p;
}

struct Env
{
    Env()
    {
        setDataDirOverride(dir.path());
        controller = std::make_unique<Controller>();
        controller->sendHook = [](DeviceRequest *, Controller::Route) {};
        images = std::make_unique<LocalImageCache>(controller.get());
        PageStack::setSlideAnimations(false);
        registerCells();
    }
    QTemporaryDir dir;
    std::unique_ptr<Controller> controller;
    std::unique_ptr<LocalImageCache> images;
};

void BM_BuildPage(benchmark::State &state)
{
    Env env;
    for (auto _ : state) {
        Page p = buildPage(int(state.range(0)));
        benchmark::DoNotOptimize(p.page);
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_BuildPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StatusToEveryCell(benchmark::State &state)
{
    Env env;
    Page p = buildPage(1);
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
    Env env;
    Page p = buildPage(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(p.window->grab());
}
BENCHMARK(BM_PaintPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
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
