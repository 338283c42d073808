#pragma once
// One entry of a page stack: the page header on top and the page view below it. The
// controller talks to its view only through IhovraPage; which view a page node gets is
// decided by the view factory (list page, photo page; a blank page until those exist).

#include "IhovraPage.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class ThovraPageComponent;
class ThovraPageHeader;
class ThovraPages;

class ThovraPageController : public QWidget
{
    Q_OBJECT
public:
    using ViewFactory = std::function<TPageView(ThovraPageController *owner, ThovraPageComponent *pc)>;
    // The views the pages layer can make; an empty factory restores the blank page.
    static void setViewFactory(ViewFactory f);

    ThovraPageController(ThovraPages *owner, ThovraPageComponent *pci);
    ~ThovraPageController() override;

    bool hasFullScreenEndButton = false;
    bool animating = false;
    ThovraPageHeader *pageHeader = nullptr;
    ThovraPageComponent *pc = nullptr;

    // The view, none when there is none.
    IhovraPage *page() const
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
    ThovraPages *stack() const;

    void rescale();
    void gotoPage(ThovraPageComponent *pagecomponent);
    void back();
    void setBackButton(const QString &name);
    void setPreferFullView(bool yn);
    bool Confirm(QObject *Sender, const QString &msg);
    void RefreshValues(QObject *Sender);
    void doLayoutE();
    ThovraPageHeader *getStatusIconHeader() const { return pageHeader; }
    bool isVis() const;

    void doLayout();
    void iconsVisibilityUpdate();
    void GoneToPage(ThovraPageComponent *pagecomponent);
    void processStatusData(const QString &S);
    void RefreshImages();
    void HideWebsites();
    void ShowWebsites();
    void pauseDemoVideo();
    void showDemoVideo();
    void willShow();
    void willHide();
    void didShow();
    void userActive();
    void removeAllSenders();
    void DoRealign();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void ensureView() const;
    void buildPage();
    void applyColors();
    void freeView();

    QPointer<ThovraPages> xOwner;
    TPageView m_view;
    mutable bool m_viewPending = false;
};
