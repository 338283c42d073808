/*
 * Keeps a stack of page controllers as child widgets of one frame and moves between them. PushPage
 * adds a controller on top and popPage removes the top one, either at once or by two paired slides
 * whose ends call onEndAnimation1 for the leaving page and onEndAnimation2 for the arriving one. A
 * controller that leaves during a slide waits in pageToPop until it can be freed, and the
 * animating flag drops further pushes and pops until onEndAnimation1 clears it. When the stack
 * carries the connection status icon, its header moves to the new top page. The other calls go
 * either to the top controller alone or to each controller in the stack.
 */
#include "ThovraPages.h"

#include "DomusController.h"
#include "TaskDelayed.h"
#include "ThovraFrame.h"
#include "ThovraLayout.h"
#include "ThovraPageComponent.h"
#include "ThovraPageController.h"
#include "ThovraPageHeader.h"

#include <QVariantAnimation>

namespace {

// Shared by every stack; while false, PushPage and popPage move pages at once without slides.
bool g_slides = false;

// Reports each push or pop as user activity when the domus object exists, including those that are
// then dropped.
void userAction()
{
    if (TDomus *d = TDomus::instance())
        d->UserAction();
}

} // namespace

void ThovraPages::setSlideAnimations(bool enabled)
{
    g_slides = enabled;
}

bool ThovraPages::slideAnimations()
{
    return g_slides;
}

ThovraPages::ThovraPages(QWidget *parent, ThovraLayout *layout, ThovraPageComponent *pci)
    : QWidget(parent), xOwner(layout)
{
    // Fills the parent at once; later size changes arrive through resizeEvent and doLayout.
    if (parent)
        setGeometry(parent->rect());
    // Without a component the stack owns one in m_emptyStartup, so the bottom page's component
    // lives as long as the stack.
    if (!pci) {
        m_emptyStartup = ThovraPageComponent::make(QStringLiteral("emptystartup"));
        m_emptyStartup->initVisEn();
        pci = m_emptyStartup.get();
    }
    // The bottom controller is shown and told willShow straight away, with no slide.
    auto *c = new ThovraPageController(this, pci);
    c->show();
    pagesL.push_back(c);
    c->willShow();
}

ThovraPages::~ThovraPages()
{
    // Bottom first; the children would otherwise go in creation order.
    for (ThovraPageController *c : pagesL)
        delete c;
    pagesL.clear();
    // A controller still waiting after a slide is no longer in pagesL, so it is deleted
    // separately; the guarded pointer is null if it is already gone.
    delete pageToPop.data();
}

void ThovraPages::free(ThovraPageController *c)
{
    delete c;
}

bool ThovraPages::holdsStatusIcon() const
{
    // The icon moves to each page pushed on the stack, so it may sit on any of its headers.
    TDomus *d = TDomus::instance();
    // Returns false when there is no domus object or no header holds the icon yet.
    if (!d || !d->statusIconHeader)
        return false;
    for (const ThovraPageController *c : pagesL)
        if (d->statusIconHeader == c->pageHeader)
            return true;
    return false;
}

void ThovraPages::FreePageToPop()
{
    // The field is cleared before the delete, so it never points at a freed controller; with
    // nothing pending, null is deleted, which does nothing.
    ThovraPageController *c = pageToPop;
    pageToPop = nullptr;
    free(c);
}

void ThovraPages::slide(ThovraPageController *c, int from, int to, void (ThovraPages::*onEnd)())
{
    // The controller is placed at the start before the animation runs, so the first frame does not
    // jump. The animation is parented to the controller and deletes itself when it stops.
    c->move(from, 0);
    auto *a = new QVariantAnimation(c);
    a->setStartValue(from);
    a->setEndValue(to);
    a->setDuration(kSlideMs);
    a->setEasingCurve(QEasingCurve::OutCubic);
    connect(a, &QVariantAnimation::valueChanged, c, [c](const QVariant &v) { c->move(v.toInt(), 0); });
    connect(a, &QVariantAnimation::finished, this, onEnd);
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

void ThovraPages::PushPage(ThovraPageComponent *pagecomponent, bool asFirstPage)
{
    userAction();
    // Dropped, not queued, while a slide runs; a null component is ignored.
    if (animating || !pagecomponent)
        return;
    // Checked before any controller is freed or replaced, because the header holding the icon may
    // go.
    const bool hadIcon = holdsStatusIcon();
    // Replacing a one-page stack with the component it already shows does nothing.
    if (asFirstPage && pagesL.size() == 1 && pagesL.front()->pc == pagecomponent)
        return;
    animating = true;
    ThovraPageController *P = lastController();
    auto *C = new ThovraPageController(this, pagecomponent);
    // A page pushed on top gets a back control named after the page below it, or an empty name
    // when that page has no component.
    if (!asFirstPage && P)
        C->setBackButton(P->pc ? P->pc->Name : QString());
    bool pTakenOut = false;
    // asFirstPage replaces the whole stack. With pages A, B and P, A and B are deleted at once, P
    // is parked in pageToPop so it can still slide out, and pagesL ends up holding only C.
    if (asFirstPage && P) {
        while (pagesL.size() > 1) {
            free(pagesL.front());
            pagesL.erase(pagesL.begin());
        }
        P->removeAllSenders();
        // pageToPop holds only one controller, so one left from an earlier slide is freed first.
        FreePageToPop();
        pageToPop = P;
        pagesL.clear();
        pTakenOut = true;
    }
    pagesL.push_back(C);
    if (P)
        P->willHide();
    C->show();
    // With slides on and a page to cover, P moves from 0 to -width and C from width to 0; for a
    // 480-pixel stack C starts at x=480. animating stays true until onEndAnimation1.
    if (g_slides && P) {
        slide(P, 0, -width(), &ThovraPages::onEndAnimation1);
        slide(C, width(), 0, &ThovraPages::onEndAnimation2);
        C->animating = true;
    } else {
        // Without slides the covered page is parked to the left at once, and a page taken out by
        // asFirstPage is freed immediately.
        if (P)
            P->move(-width(), 0);
        C->move(0, 0);
        animating = false;
        if (pTakenOut)
            FreePageToPop();
        if (xOwner)
            xOwner->doLayoutE();
    }
    TDomus *d = TDomus::instance();
    if (hadIcon && d) {
        d->statusIconHeader = C->pageHeader;
        d->updateStatusIcon();
    }
    // didShow is not sent here; in the sliding case onEndAnimation2 sends it when the slide ends.
    C->willShow();
}

void ThovraPages::popPage()
{
    userAction();
    // The last page is never popped: with one page or none nothing happens.
    if (animating || pagesL.size() <= 1)
        return;
    const bool hadIcon = holdsStatusIcon();
    animating = true;
    ThovraPageController *T = pagesL.back();
    ThovraPageController *B = pagesL[pagesL.size() - 2];
    T->willHide();
    // T leaves pagesL at once, so lastController is B during the slide, while T waits in pageToPop
    // for onEndAnimation1. B slides in from -width, where it was parked.
    if (g_slides) {
        FreePageToPop();
        pageToPop = T;
        pagesL.pop_back();
        B->animating = true;
        slide(T, 0, width(), &ThovraPages::onEndAnimation1);
        slide(B, -width(), 0, &ThovraPages::onEndAnimation2);
    } else {
        // Without slides T is freed at once, after any controller still pending from an earlier
        // slide.
        FreePageToPop();
        B->move(0, 0);
        pagesL.pop_back();
        free(T);
        animating = false;
        if (xOwner)
            xOwner->doLayoutE();
    }
    TDomus *d = TDomus::instance();
    if (hadIcon && d) {
        d->statusIconHeader = B->pageHeader;
        d->updateStatusIcon();
    }
    B->willShow();
}

void ThovraPages::onEndAnimation1()
{
    // The controller leaves pageToPop now, so no later push or pop can free it a second time.
    if (pageToPop) {
        // The guarded pointer makes the delayed delete do nothing if the controller is destroyed
        // within the 10 ms; hiding it first keeps it off screen meanwhile.
        QPointer<ThovraPageController> gone = pageToPop.data();
        pageToPop = nullptr;
        gone->hide();
        runDelayed(10, false, [gone] { delete gone.data(); });
    }
    if (xOwner)
        xOwner->doLayoutE();
    // animating is cleared 50 ms later, and only if the stack still exists, so a push or pop in
    // that gap is still dropped.
    QPointer<ThovraPages> self(this);
    runDelayed(50, false, [self] {
        if (self)
            self->animating = false;
    });
}

// Ends the arriving page's slide: the top controller's flag is cleared, it realigns and gets
// didShow, and a further doLayoutE follows 200 ms later if it still exists.
void ThovraPages::onEndAnimation2()
{
    if (xOwner)
        xOwner->doLayoutE();
    ThovraPageController *c = lastController();
    if (!c)
        return;
    c->animating = false;
    c->DoRealign();
    c->didShow();
    QPointer<ThovraPageController> later(c);
    runDelayed(200, false, [later] {
        if (later)
            later->doLayoutE();
    });
}

void ThovraPages::GotoPage(ThovraPageComponent *pagecomponent)
{
    if (!xOwner)
        return;
    // Passes the parent frame's target on, or -1 when the parent is not a ThovraFrame.
    const auto *frame = qobject_cast<const ThovraFrame *>(parentWidget());
    xOwner->GotoPage(this, pagecomponent, frame ? frame->frameTarget : -1);
}

// Calls the member on the top controller only; an empty stack ignores the call.
#define HOVRA_TO_LAST(call)                                                                                             \
    if (ThovraPageController *c = lastController())                                                                    \
        c->call;

void ThovraPages::GoneToPage(ThovraPageComponent *pagecomponent) { HOVRA_TO_LAST(GoneToPage(pagecomponent)) }
void ThovraPages::willShow() { HOVRA_TO_LAST(willShow()) }
void ThovraPages::willHide() { HOVRA_TO_LAST(willHide()) }
void ThovraPages::iconsVisibilityUpdate() { HOVRA_TO_LAST(iconsVisibilityUpdate()) }
void ThovraPages::HideWebsites() { HOVRA_TO_LAST(HideWebsites()) }
void ThovraPages::ShowWebsites() { HOVRA_TO_LAST(ShowWebsites()) }
void ThovraPages::pauseDemoVideo() { HOVRA_TO_LAST(pauseDemoVideo()) }
void ThovraPages::showDemoVideo() { HOVRA_TO_LAST(showDemoVideo()) }

#undef HOVRA_TO_LAST

void ThovraPages::processStatusData(const QString &S)
{
    // Reaches every controller, covered ones included, bottom first.
    for (ThovraPageController *c : pagesL)
        c->processStatusData(S);
}

void ThovraPages::RefreshValues(QObject *Sender)
{
    for (ThovraPageController *c : pagesL)
        c->RefreshValues(Sender);
}

void ThovraPages::RefreshImages()
{
    for (ThovraPageController *c : pagesL)
        c->RefreshImages();
}

void ThovraPages::rescale()
{
    // Runs top first, unlike the refresh calls above.
    for (auto it = pagesL.rbegin(); it != pagesL.rend(); ++it)
        (*it)->rescale();
}

void ThovraPages::doLayoutE()
{
    for (auto it = pagesL.rbegin(); it != pagesL.rend(); ++it)
        (*it)->doLayoutE();
}

void ThovraPages::doLayout()
{
    // The controllers follow the stack's size; the covered ones wait out of view on the left,
    // and a running slide keeps the positions it animates.
    for (ThovraPageController *c : pagesL) {
        // During a slide each x is kept as the animation set it; otherwise the top sits at 0 and
        // the others at -width. A pending controller only gets the new size, since its position
        // belongs to its slide.
        const int x = animating ? c->x() : (c == pagesL.back() ? 0 : -width());
        c->setGeometry(x, 0, width(), height());
    }
    if (pageToPop)
        pageToPop->resize(size());
}

void ThovraPages::resizeEvent(QResizeEvent *)
{
    doLayout();
}

bool ThovraPages::isVis(const ThovraPageController *pv) const
{
    // True only for the top controller of a visible stack whose parent frame, if it is a
    // ThovraFrame, is visible too.
    if (!isVisible() || pagesL.empty() || pv != pagesL.back())
        return false;
    const auto *frame = qobject_cast<const ThovraFrame *>(parentWidget());
    return !frame || frame->isVis();
}

ThovraPageHeader *ThovraPages::getStatusIconHeader() const
{
    // The bottom controller's header, or null for an empty stack.
    return pagesL.empty() ? nullptr : pagesL.front()->pageHeader;
}

bool ThovraPages::setPreferFullView(ThovraPageController *page, bool yn)
{
    // Only the top page may ask for the full view, but any page may give it up; without a layout
    // the answer is false.
    if (yn && page != lastController())
        return false;
    return xOwner ? xOwner->setPreferFullView(this, yn) : false;
}

ThovraLayout *ThovraPages::layout() const
{
    return xOwner;
}

ThovraPageController *ThovraPages::pendingFree() const
{
    return pageToPop;
}
