#pragma once
// A stack of open pages filling a frame: new pages slide in from the right, "back" slides the
// top page out again. Only the last controller is on show; pushes and pops that arrive while a
// slide runs are dropped, not queued.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class Layout;
class PageComponent;
class PageController;
class PageHeader;
class IPage;

class PageStack : public QWidget
{
    Q_OBJECT
public:
    // pci none: the stack starts on an "emptystartup" node of its own.
    PageStack(QWidget *parent, Layout *layout, PageComponent *pci);
    ~PageStack() override;

    // Slides run once the main window has been shown; before that pages change at once.
    static void setSlideAnimations(bool enabled);
    static bool slideAnimations();
    static constexpr int kSlideMs = 300;

    bool animating = false;
    const std::vector<PageController *> &pages() const { return m_pages; }
    PageController *lastController() const { return m_pages.empty() ? nullptr : m_pages.back(); }
    PageController *pendingFree() const;
    Layout *layout() const;

    void pushPage(PageComponent *pageComponent, bool asFirstPage);
    void popPage();
    void freePageToPop();
    void onEndAnimation1();
    void onEndAnimation2();

    void gotoPage(PageComponent *pageComponent);
    void goneToPage(PageComponent *pageComponent);
    void willShow();
    void willHide();
    void iconsVisibilityUpdate();
    void hideWebsites();
    void showWebsites();
    void pauseDemoVideo();
    void showDemoVideo();
    void processStatusData(const QString &S);
    void refreshValues(QObject *Sender);
    void refreshImages();
    void rescale();
    void doLayoutE();
    void doLayout();
    bool isVis(const PageController *pv) const;
    PageHeader *getStatusIconHeader() const;
    bool setPreferFullView(PageController *page, bool yn);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    bool holdsStatusIcon() const;
    void slide(PageController *c, int from, int to, void (PageStack::*onEnd)());
    void free(PageController *c);

    QPointer<Layout> m_owner;
    std::vector<PageController *> m_pages; // children; bottom first
    QPointer<PageController> m_pageToPop;
    std::unique_ptr<PageComponent> m_emptyStartup;
};
