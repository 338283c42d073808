#pragma once
// One frame of the layout: a panel that either holds a page stack (kind "p") or splits its
// area among sub-frames side by side ("h") or top to bottom ("v"). Frames that no longer fit
// their minimum are hidden and leave their space to the others.

#include "ThovraFrameInfo.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

class ThovraLayout;
class ThovraPageComponent;
class ThovraPages;

class ThovraFrame : public QWidget, public ThovraFrameFields
{
    Q_OBJECT
public:
    explicit ThovraFrame(QWidget *owner = nullptr);
    ~ThovraFrame() override;

    // A frame tree with the fields of the description; sub-frames are children of their frame.
    static ThovraFrame *fromInfo(const ThovraFrameInfo &info, QWidget *owner);

    QPointer<ThovraLayout> layout;
    std::vector<ThovraFrame *> childeren; // Qt children, in order
    QPointer<ThovraPages> page;

    void Init() {}
    void setLayout(ThovraLayout *l, QWidget *parent);
    void doLayout();
    ThovraFrame *getFrameById(int id);
    ThovraFrame *getFirstVisibleFrame();
    ThovraPages *findFirstPages();
    bool hasMultipleFrames() const;
    bool isVis() const;
    void InitPages();
    void gotoPage(ThovraPageComponent *pc, ThovraPages *sender);

    void processStatusData(const QString &S);
    void RefreshValues(QObject *Sender);
    void RefreshImages();
    void iconsVisibilityUpdate();
    void doLayoutE();
    void Rescale();
    void willShow();
    void willHide();
    void HideWebsites();
    void ShowWebsites();
    void pauseDemoVideo();
    void showDemoVideo();

private:
    bool splits() const;
    template<typename F> void toSubOrOwn(F f);
};
