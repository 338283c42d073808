#pragma once
// One entry of a page stack: the page header on top and the page view below it. The
// controller talks to its view only through IPage; which view a page node gets is
// decided by the view factory (list page, photo page; a blank page until those exist).

#include "IPage.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class PageComponent;
class PageHeader;
class PageStack;

class PageController : public QWidget
{
    Q_OBJECT
public:
    using ViewFactory = std::function<PageView(PageController *owner, PageComponent *pc)>;
    // The views the pages layer can make; an empty factory restores the blank page.
    static void setViewFactory(ViewFactory f);

    PageController(PageStack *owner, PageComponent *pci);
    ~PageController() override;

    bool hasFullScreenEndButton = false;
    bool animating = false;
    PageHeader *pageHeader = nullptr;
    PageComponent *pc = nullptr;

    // The view, none when there is none.
    IPage *page() const
    {
        ensureView();
        return m_view.page;
    }
    QWidget *pageWidget() const
    {
        ensureView();
        return m_view.widget;
    }
    // False until the view is built (on first show or first use).
    bool hasView() const { return m_view.widget != nullptr; }
    PageStack *stack() const;

    void rescale();
    void gotoPage(PageComponent *pageComponent);
    void back();
    void setBackButton(const QString &name);
    void setPreferFullView(bool yn);
    void confirm(QObject *Sender, const QString &msg, std::function<void(bool)> then);
    void refreshValues(QObject *Sender);
    void doLayoutE();
    PageHeader *getStatusIconHeader() const { return pageHeader; }
    bool isVis() const;

    void doLayout();
    void iconsVisibilityUpdate();
    void goneToPage(PageComponent *pageComponent);
    void processStatusData(const QString &S);
    void refreshImages();
    void hideWebsites();
    void showWebsites();
    void pauseDemoVideo();
    void showDemoVideo();
    void willShow();
    void willHide();
    void didShow();
    void userActive();
    void removeAllSenders();
    void doRealign();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void ensureView() const;
    void buildPage();
    void applyColors();
    void freeView();

    QPointer<PageStack> m_owner;
    PageView m_view;
    mutable bool m_viewPending = false;
};
