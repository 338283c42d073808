#pragma once
// Shared pieces of the page stack and layout tests: a page view that records what its
// controller asks of it, and the stand-in's house configuration.

#include "Clock.h"
#include "Dialogs.h"
#include "DomusController.h"
#include "IhovraPage.h"
#include "LocalImage.h"
#include "ThovraListPage.h"
#include "ThovraPageComponent.h"
#include "ThovraPageController.h"
#include "ThovraPages.h"
#include "hDesign.h"
#include "hovraBase.h"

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

class TRecordingPage : public QWidget, public IhovraPage
{
public:
    TRecordingPage(ThovraPageController *owner, ThovraPageComponent *pc) : QWidget(owner), m_owner(owner), m_pc(pc) {}

    void note(const char *call, const QString &arg = {})
    {
        QString s = (m_pc ? m_pc->Name : QString()) + QLatin1Char('|') + QLatin1String(call);
        if (!arg.isNull())
            s += QLatin1Char('|') + arg;
        pageCalls() << s;
    }

    void SetfgColor(TColor c) override { fg = c; }
    void SetbgColor(TColor c) override { bg = c; }
    void SetspColor(TColor c) override { sp = c; }
    TColor GetfgColor() const override { return fg; }
    TColor GetbgColor() const override { return bg; }
    TColor GetspColor() const override { return sp; }
    void iconsVisibilityUpdate() override {}
    void RebuildPage() override {}
    void doLayout(QObject *) override {}
    void doLayoutFR() override {}
    void doLayoutFR2() override {}
    void doLayoutE(QObject *, bool) override {}
    void GotoPage(ThovraPageComponent *p) override { m_owner->gotoPage(p); }
    void GoneToPage(ThovraPageComponent *p) override { note("GoneToPage", p->Name); }
    bool Confirm(QObject *, const QString &) override { return false; }
    void setBGimage(const QImage &, int) override {}
    void DoResize(QObject *) override {}
    void DoRealign(QObject *) override {}
    void processStatusData(const QString &S) override { note("processStatusData", S); }
    void RefreshValues(QObject *) override
    {
        note("RefreshValues");
        if (m_pc)
            m_pc->refreshValues();
    }
    void RefreshImages() override {}
    void HideWebsites() override {}
    void ShowWebsites() override {}
    void pauseDemoVideo() override {}
    void showDemoVideo() override {}
    void willShow() override { note("willShow"); }
    void willHide() override { note("willHide"); }
    void didShow() override { note("didShow"); }
    void userActive() override {}
    void removeAllSenders() override { note("removeAllSenders"); }
    bool isVis() override { return m_owner->isVis(); }

    TColor fg = 0, bg = 0, sp = 0;

private:
    ThovraPageController *m_owner;
    ThovraPageComponent *m_pc;
};

inline void useRecordingPages()
{
    pageCalls().clear();
    ThovraPageController::setViewFactory([](ThovraPageController *owner, ThovraPageComponent *pc) {
        auto *v = new TRecordingPage(owner, pc);
        return TPageView{v, v};
    });
}

// What the page and cell tests stand on: a private data folder, a controller whose requests go
// to onSend instead of a device, the image cache, a design, pages that do not slide, the list
// page's own views and a window of its own; useTestClock() adds a clock the test moves (now).
class TPageTestEnv
{
public:
    qint64 now = 1000000;

    TDomus *domus() const { return m_domus.get(); }
    QWidget *window() const { return m_window.get(); }

protected:
    void setUpEnv(std::function<void(ThovraRequest *)> onSend = {}, int design = 0, int scheme = 1)
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        setDataDirOverride(m_dir->path());
        m_domus = std::make_unique<TDomus>();
        m_domus->sendHook = [onSend = std::move(onSend)](ThovraRequest *r, TDomus::Route) {
            if (onSend)
                onSend(r);
        };
        m_images = std::make_unique<TLocalImages>(m_domus.get());
        hDesign::setDesign(design, scheme, false, false);
        ThovraPages::setSlideAnimations(false);
        ThovraPageController::setViewFactory({});
        m_window = std::make_unique<QWidget>();
    }

    void useTestClock()
    {
        now = 1000000;
        hovraClock::setMonotonicForTests([this] { return now; });
    }

    // The window and pages go before the image cache and the controller they use.
    void tearDownEnv()
    {
        m_window.reset();
        m_root.reset();
        hovraClock::setMonotonicForTests({});
        dialogHooks() = DialogHooks();
        ThovraPageController::setViewFactory({});
        m_images.reset();
        m_domus.reset();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TDomus> m_domus;
    std::unique_ptr<TLocalImages> m_images;
    std::unique_ptr<ThovraPageComponent> m_root;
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
inline ThovraListPage *showStackPage(QWidget *window, ThovraPageComponent *root, QSize size, qint64 &now)
{
    window->resize(size);
    auto *stack = new ThovraPages(window, nullptr, root);
    stack->setGeometry(window->rect());
    window->show();
    auto *page = dynamic_cast<ThovraListPage *>(stack->lastController()->page());
    if (page)
        page->DelayedInit();
    now += 1000;
    return page;
}

// A list page of the given cell nodes under a page node named pageName, in a new window.
inline ThovraListPage *showCellPage(std::unique_ptr<QWidget> &window, std::unique_ptr<ThovraPageComponent> &root,
                                    const QString &pageName, std::vector<std::unique_ptr<ThovraPageComponent>> cells,
                                    QSize size, qint64 &now)
{
    window.reset(new QWidget);
    root = ThovraPageComponent::make(QStringLiteral("page"), pageName, {}, {}, QStringLiteral("1"));
    auto section = ThovraPageComponent::make(QStringLiteral("section"));
    for (auto &c : cells) {
        c->Init();
        section->addChildComponent(std::move(c));
    }
    root->addChildComponent(std::move(section));
    root->Init();
    return showStackPage(window.get(), root.get(), size, now);
}
