#pragma once
// What the page benchmarks stand on, made once outside the timed loops: a private data folder,
// a controller that sends nothing, the image cache, pages that do not slide, and the cells
// registered. A page of given nodes is then built in a window of its own.

#include "CellKinds.h"
#include "Controller.h"
#include "Design.h"
#include "Helpers.h"
#include "ListPage.h"
#include "LocalImageCache.h"
#include "PageComponent.h"
#include "PageController.h"
#include "PageStack.h"

#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <vector>

struct BenchEnv
{
    BenchEnv()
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

struct BenchPage
{
    std::unique_ptr<QWidget> window;
    std::unique_ptr<PageComponent> root;
    ListPage *page = nullptr;
};

// A page named "Bench" of the given cell nodes, shown in a window of that size.
inline BenchPage showBenchPage(std::vector<std::unique_ptr<PageComponent>> cells, QSize size)
{
    BenchPage p;
    p.window = std::make_unique<QWidget>();
    p.window->resize(size);
    p.root = PageComponent::make(QStringLiteral("page"), QStringLiteral("Bench"), {}, {}, QStringLiteral("1"));
    auto section = PageComponent::make(QStringLiteral("section"));
    for (auto &c : cells) {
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
