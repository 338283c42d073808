#pragma once
// One frame of the layout: a panel that either holds a page stack (kind "p") or splits its
// area among sub-frames side by side ("h") or top to bottom ("v"). Frames that no longer fit
// their minimum are hidden and leave their space to the others.

#include "FrameInfo.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

class Layout;
class PageComponent;
class PageStack;

class Frame : public QWidget, public FrameFields
{
    Q_OBJECT
public:
    explicit Frame(QWidget *owner = nullptr);
    ~Frame() override;

    // A frame tree with the fields of the description; sub-frames are children of their frame.
    static Frame *fromInfo(const FrameInfo &info, QWidget *owner);

    QPointer<Layout> layout;
    std::vector<Frame *> children; // Qt children, in order
    QPointer<PageStack> page;

    void init() {}
    void setLayout(Layout *l, QWidget *parent);
    void doLayout();
    Frame *getFrameById(int id);
    Frame *getFirstVisibleFrame();
    PageStack *findFirstPages();
    bool hasMultipleFrames() const;
    bool isVis() const;
    void initPages();
    void gotoPage(PageComponent *pc, PageStack *sender);

    void processStatusData(const QString &S);
    void refreshValues(QObject *Sender);
    void refreshImages();
    void iconsVisibilityUpdate();
    void doLayoutE();
    void rescale();
    void willShow();
    void willHide();
    void hideWebsites();
    void showWebsites();
    void pauseDemoVideo();
    void showDemoVideo();

private:
    bool splits() const;
    template<typename F> void toSubOrOwn(F f);
};
