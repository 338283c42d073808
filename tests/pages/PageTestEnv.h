#pragma once
// Shared pieces of the page stack and layout tests: a page view that records what its
// controller asks of it, and the stand-in's house configuration.

#include "Clock.h"
#include "Dialogs.h"
#include "Controller.h"
#include "IPage.h"
#include "LocalImageCache.h"
#include "ListPage.h"
#include "PageComponent.h"
#include "PageController.h"
#include "PageStack.h"
#include "Design.h"
#include "Helpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

// Every call a recording page receives, as "<page name>|<call>[|<argument>]".
inline QStringList &pageCalls()
{
    static QStringList calls;
    return calls;
}

inline QStringList callsOf(const QString &call)
{
    QStringList out;
    for (const QString &c : pageCalls())
        if (c.section(QLatin1Char('|'), 1, 1) == call)
            out << c;
    return out;
}

class RecordingPage : public QWidget, public IPage
{
public:
    RecordingPage(PageController *owner, PageComponent *pc) : QWidget(owner), m_owner(owner), m_pc(pc) {}

    void note(const char *call, const QString &arg = {})
    {
        QString s = (m_pc ? m_pc->Name : QString()) + QLatin1Char('|') + QLatin1String(call);
        if (!arg.isNull())
            s += QLatin1Char('|') + arg;
        pageCalls() << s;
    }

    void setFgColor(Rgba c) override { fg = c; }
    void setBgColor(Rgba c) override { bg = c; }
    void setSpColor(Rgba c) override { sp = c; }
    Rgba getFgColor() const override { return fg; }
    Rgba getBgColor() const override { return bg; }
    Rgba getSpColor() const override { return sp; }
    void iconsVisibilityUpdate() override {}
    void rebuildPage() override {}
    void doLayout(QObject *) override {}
    void doLayoutFR() override {}
    void doLayoutFR2() override {}
    void doLayoutE(QObject *, bool) override {}
    void gotoPage(PageComponent *p) override { m_owner->gotoPage(p); }
    void goneToPage(PageComponent *p) override { note("goneToPage", p->Name); }
    void confirm(QObject *, const QString &, std::function<void(bool)> then) override { then(false); }
    void setBGimage(const QImage &, int) override {}
    void doResize(QObject *) override {}
    void doRealign(QObject *) override {}
    void processStatusData(const QString &S) override { note("processStatusData", S); }
    void refreshValues(QObject *) override
    {
        note("refreshValues");
        if (m_pc)
            m_pc->refreshValues();
    }
    void refreshImages() override {}
    void hideWebsites() override {}
    void showWebsites() override {}
    void pauseDemoVideo() override {}
    void showDemoVideo() override {}
    void willShow() override { note("willShow"); }
    void willHide() override { note("willHide"); }
    void didShow() override { note("didShow"); }
    void userActive() override {}
    void removeAllSenders() override { note("removeAllSenders"); }
    bool isVis() override { return m_owner->isVis(); }

    Rgba fg = 0, bg = 0, sp = 0;

private:
    PageController *m_owner;
    PageComponent *m_pc;
};

inline void useRecordingPages()
{
    pageCalls().clear();
    PageController::setViewFactory([](PageController *owner, PageComponent *pc) {
        auto *v = new RecordingPage(owner, pc);
        return PageView{v, v};
    });
}

// What the page and cell tests stand on: a private data folder, a controller whose requests go
// to onSend instead of a device, the image cache, a design, pages that do not slide, the list
// page's own views and a window of its own; useTestClock() adds a clock the test moves (now).
class PageTestEnv
{
public:
    qint64 now = 1000000;

    Controller *controller() const { return m_controller.get(); }
    QWidget *window() const { return m_window.get(); }

protected:
    void setUpEnv(std::function<void(DeviceRequest *)> onSend = {}, int design = 0, int scheme = 1)
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        setDataDirOverride(m_dir->path());
        m_controller = std::make_unique<Controller>();
        m_controller->sendHook = [onSend = std::move(onSend)](DeviceRequest *r, Controller::Route) {
            if (onSend)
                onSend(r);
        };
        m_images = std::make_unique<LocalImageCache>(m_controller.get());
        Design::setDesign(design, scheme, false, false);
        PageStack::setSlideAnimations(false);
        PageController::setViewFactory({});
        m_window = std::make_unique<QWidget>();
    }

    void useTestClock()
    {
        now = 1000000;
        Clock::setMonotonicForTests([this] { return now; });
    }

    // The window and pages go before the image cache and the controller they use.
    void tearDownEnv()
    {
        m_window.reset();
        m_root.reset();
        Clock::setMonotonicForTests({});
        dialogHooks() = DialogHooks();
        PageController::setViewFactory({});
        m_images.reset();
        m_controller.reset();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Controller> m_controller;
    std::unique_ptr<LocalImageCache> m_images;
    std::unique_ptr<PageComponent> m_root;
    std::unique_ptr<QWidget> m_window;
};

inline QString houseConfig()
{
    QFile f(QString::fromUtf8(HOVRA_DEVICESIM_FIXTURES) + QStringLiteral("/config/1.xml"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The page a new stack of root (none: the start page) shows, in the given window resized to
// size, past the page's delayed start (which counts as a scroll: the fake clock now moves on by
// a second).
inline ListPage *showStackPage(QWidget *window, PageComponent *root, QSize size, qint64 &now)
{
    window->resize(size);
    auto *stack = new PageStack(window, nullptr, root);
    stack->setGeometry(window->rect());
    window->show();
    auto *page = dynamic_cast<ListPage *>(stack->lastController()->page());
    if (page)
        page->delayedInit();
    now += 1000;
    return page;
}

// A list page of the given cell nodes under a page node named pageName, in a new window.
inline ListPage *showCellPage(std::unique_ptr<QWidget> &window, std::unique_ptr<PageComponent> &root,
                                    const QString &pageName, std::vector<std::unique_ptr<PageComponent>> cells,
                                    QSize size, qint64 &now)
{
    window.reset(new QWidget);
    root = PageComponent::make(QStringLiteral("page"), pageName, {}, {}, QStringLiteral("1"));
    auto section = PageComponent::make(QStringLiteral("section"));
    for (auto &c : cells) {
        c->init();
        section->addChildComponent(std::move(c));
    }
    root->addChildComponent(std::move(section));
    root->init();
    return showStackPage(window.get(), root.get(), size, now);
}
