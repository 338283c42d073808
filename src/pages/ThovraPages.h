#pragma once
// A stack of open pages filling a frame: new pages slide in from the right, "back" slides the
// top page out again. Only the last controller is on show; pushes and pops that arrive while a
// slide runs are dropped, not queued.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class ThovraLayout;
class ThovraPageComponent;
class ThovraPageController;
class ThovraPageHeader;
class IhovraPage;

class ThovraPages : public QWidget
{
    Q_OBJECT
public:
    // pci none: the stack starts on an "emptystartup" node of its own.
    ThovraPages(QWidget *parent, ThovraLayout *layout, ThovraPageComponent *pci);
    ~ThovraPages() override;

    // Slides run once the main window has been shown; before that pages change at once.
    static void setSlideAnimations(bool enabled);
    static bool slideAnimations();
    static constexpr int kSlideMs = 300;

    bool animating = false;
    const std::vector<ThovraPageController *> &pages() const { return pagesL; }
    ThovraPageController *lastController() const { return pagesL.empty() ? nullptr : pagesL.back(); }
    ThovraPageController *pendingFree() const;
    ThovraLayout *layout() const;

    void PushPage(ThovraPageComponent *pagecomponent, bool asFirstPage);
    void popPage();
    void FreePageToPop();
    void onEndAnimation1();
    void onEndAnimation2();

    void GotoPage(ThovraPageComponent *pagecomponent);
    void GoneToPage(ThovraPageComponent *pagecomponent);
    void willShow();
    void willHide();
    void iconsVisibilityUpdate();
    void HideWebsites();
    void ShowWebsites();
    void pauseDemoVideo();
    void showDemoVideo();
    void processStatusData(const QString &S);
    void RefreshValues(QObject *Sender);
    void RefreshImages();
    void rescale();
    void doLayoutE();
    void doLayout();
    bool isVis(const ThovraPageController *pv) const;
    ThovraPageHeader *getStatusIconHeader() const;
    bool setPreferFullView(ThovraPageController *page, bool yn);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    bool holdsStatusIcon() const;
    void slide(ThovraPageController *c, int from, int to, void (ThovraPages::*onEnd)());
    void free(ThovraPageController *c);

    QPointer<ThovraLayout> xOwner;
    std::vector<ThovraPageController *> pagesL; // children; bottom first
    QPointer<ThovraPageController> pageToPop;
    std::unique_ptr<ThovraPageComponent> m_emptyStartup;
};
