/*
 * Keeps the pages of one frame as a vector of controllers, bottom first, with only the last one at
 * x 0 and the covered ones parked one width to the left. pushPage and popPage change the vector at
 * once. They then either move the controllers immediately or start two slides whose ends call
 * onEndAnimation1, which frees the page held in pageToPop and releases the animating flag, and
 * onEndAnimation2, which finishes showing the new top page. While animating is set, further pushes
 * and pops are dropped. Most other calls go to the top controller or to every controller.
 */
#include "PageStack.h"

#include "Controller.h"
#include "DelayedTask.h"
#include "Frame.h"
#include "Layout.h"
#include "PageComponent.h"
#include "PageController.h"
#include "PageHeader.h"

#include <QVariantAnimation>

namespace {

// Shared by every stack in the process; each push and pop reads it to choose between sliding and
// moving at once.
bool g_slides = false;

// Tells the controller, when one exists, that the user did something; push and pop call it first,
// even when they then drop the request.
void userAction()
{
    if (Controller *d = Controller::instance())
        d->userAction();
}

} // namespace

void PageStack::setSlideAnimations(bool enabled)
{
    g_slides = enabled;
}

bool PageStack::slideAnimations()
{
    return g_slides;
}

PageStack::PageStack(QWidget *parent, Layout *layout, PageComponent *pci)
    : QWidget(parent), m_owner(layout)
{
    if (parent)
        setGeometry(parent->rect());
    // Without a component the stack makes its own node; m_emptyStartup keeps it alive as long as
    // the stack, since the controller only receives a raw pointer.
    if (!pci) {
        m_emptyStartup = PageComponent::make(QStringLiteral("emptystartup"));
        m_emptyStartup->initVisEn();
        pci = m_emptyStartup.get();
    }
    auto *c = new PageController(this, pci);
    c->show();
    m_pages.push_back(c);
    c->willShow();
}

PageStack::~PageStack()
{
    // Bottom first; the children would otherwise go in creation order.
    for (PageController *c : m_pages)
        delete c;
    m_pages.clear();
    // A page still waiting for its slide to end is not in m_pages; the QPointer yields null if it
    // is already gone, and deleting null does nothing.
    delete m_pageToPop.data();
}

void PageStack::free(PageController *c)
{
    delete c;
}

bool PageStack::holdsStatusIcon() const
{
    // The icon moves to each page pushed on the stack, so it may sit on any of its headers.
    Controller *d = Controller::instance();
    if (!d || !d->statusIconHeader)
        return false;
    for (const PageController *c : m_pages)
        if (d->statusIconHeader == c->pageHeader)
            return true;
    return false;
}

void PageStack::freePageToPop()
{
    // The field is cleared before the delete so it never points at a controller being destroyed.
    PageController *c = m_pageToPop;
    m_pageToPop = nullptr;
    free(c);
}

// Places c at from, then animates its x to to over kSlideMs. The animation is a child of c and
// deletes itself when stopped; onEnd runs on this stack when it finishes.
void PageStack::slide(PageController *c, int from, int to, void (PageStack::*onEnd)())
{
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

void PageStack::pushPage(PageComponent *pageComponent, bool asFirstPage)
{
    userAction();
    if (animating || !pageComponent)
        return;
    // Read before the stack changes: if one of its headers held the status icon, the new top
    // header takes it at the end.
    const bool hadIcon = holdsStatusIcon();
    // Replacing the stack with the page that is already its only page does nothing.
    if (asFirstPage && m_pages.size() == 1 && m_pages.front()->pc == pageComponent)
        return;
    animating = true;
    PageController *P = lastController();
    auto *C = new PageController(this, pageComponent);
    if (!asFirstPage && P)
        C->setBackButton(P->pc ? P->pc->Name : QString());
    bool pTakenOut = false;
    // As first page, every covered page is freed now and the old top leaves m_pages for pageToPop
    // so it can still slide out; an earlier pending page is freed before the field is overwritten.
    if (asFirstPage && P) {
        while (m_pages.size() > 1) {
            free(m_pages.front());
            m_pages.erase(m_pages.begin());
        }
        P->removeAllSenders();
        freePageToPop();
        m_pageToPop = P;
        m_pages.clear();
        pTakenOut = true;
    }
    m_pages.push_back(C);
    if (P)
        P->willHide();
    C->show();
    if (g_slides && P) {
        slide(P, 0, -width(), &PageStack::onEndAnimation1);
        slide(C, width(), 0, &PageStack::onEndAnimation2);
        // onEndAnimation2 clears this flag again.
        C->animating = true;
    } else {
        if (P)
            P->move(-width(), 0);
        C->move(0, 0);
        animating = false;
        // Without a slide the old top is freed right away instead of in an end handler.
        if (pTakenOut)
            freePageToPop();
        if (m_owner)
            m_owner->doLayoutE();
    }
    Controller *d = Controller::instance();
    if (hadIcon && d) {
        d->statusIconHeader = C->pageHeader;
        d->updateStatusIcon();
    }
    C->willShow();
}

void PageStack::popPage()
{
    userAction();
    if (animating || m_pages.size() <= 1)
        return;
    const bool hadIcon = holdsStatusIcon();
    animating = true;
    // T leaves and B, the page beneath, becomes the top; the size check above guarantees both
    // exist.
    PageController *T = m_pages.back();
    PageController *B = m_pages[m_pages.size() - 2];
    T->willHide();
    // With slides T stays alive in pageToPop until onEndAnimation1, while B is already the top of
    // m_pages as it slides in from the left.
    if (g_slides) {
        freePageToPop();
        m_pageToPop = T;
        m_pages.pop_back();
        B->animating = true;
        slide(T, 0, width(), &PageStack::onEndAnimation1);
        slide(B, -width(), 0, &PageStack::onEndAnimation2);
    } else {
        freePageToPop();
        B->move(0, 0);
        m_pages.pop_back();
        free(T);
        animating = false;
        if (m_owner)
            m_owner->doLayoutE();
    }
    Controller *d = Controller::instance();
    if (hadIcon && d) {
        d->statusIconHeader = B->pageHeader;
        d->updateStatusIcon();
    }
    B->willShow();
}

void PageStack::onEndAnimation1()
{
    // The controller leaves pageToPop now, so no later push or pop can free it a second time.
    if (m_pageToPop) {
        QPointer<PageController> gone = m_pageToPop.data();
        m_pageToPop = nullptr;
        gone->hide();
        // The page is hidden now and deleted 10 ms later from a delayed task, so not while its
        // child animation is still emitting finished; the QPointer turns the delete into a no-op
        // if it is gone by then.
        runDelayed(10, false, [gone] { delete gone.data(); });
    }
    if (m_owner)
        m_owner->doLayoutE();
    QPointer<PageStack> self(this);
    // Pushes and pops stay blocked for 50 ms more; self guards against the stack having been
    // deleted meanwhile.
    runDelayed(50, false, [self] {
        if (self)
            self->animating = false;
    });
}

void PageStack::onEndAnimation2()
{
    if (m_owner)
        m_owner->doLayoutE();
    PageController *c = lastController();
    if (!c)
        return;
    // The incoming controller's slide is the one bound to this handler, and in both push and pop
    // that controller is the top of m_pages.
    c->animating = false;
    c->doRealign();
    c->didShow();
    QPointer<PageController> later(c);
    // A second layout pass 200 ms later, skipped if the controller no longer exists.
    runDelayed(200, false, [later] {
        if (later)
            later->doLayoutE();
    });
}

void PageStack::gotoPage(PageComponent *pageComponent)
{
    if (!m_owner)
        return;
    // The target is the parent Frame's frameTarget, or -1 when the stack does not sit in a Frame.
    const auto *frame = qobject_cast<const Frame *>(parentWidget());
    m_owner->gotoPage(this, pageComponent, frame ? frame->frameTarget : -1);
}

// Forwards a call to the top controller only; an empty stack ignores it.
#define HOVRA_TO_LAST(call)                                                                                             \
    if (PageController *c = lastController())                                                                    \
        c->call;

void PageStack::goneToPage(PageComponent *pageComponent) { HOVRA_TO_LAST(goneToPage(pageComponent)) }
void PageStack::willShow() { HOVRA_TO_LAST(willShow()) }
void PageStack::willHide() { HOVRA_TO_LAST(willHide()) }
void PageStack::iconsVisibilityUpdate() { HOVRA_TO_LAST(iconsVisibilityUpdate()) }
void PageStack::hideWebsites() { HOVRA_TO_LAST(hideWebsites()) }
void PageStack::showWebsites() { HOVRA_TO_LAST(showWebsites()) }
void PageStack::pauseDemoVideo() { HOVRA_TO_LAST(pauseDemoVideo()) }
void PageStack::showDemoVideo() { HOVRA_TO_LAST(showDemoVideo()) }

#undef HOVRA_TO_LAST

void PageStack::processStatusData(const QString &S)
{
    for (PageController *c : m_pages)
        c->processStatusData(S);
}

void PageStack::refreshValues(QObject *Sender)
{
    for (PageController *c : m_pages)
        c->refreshValues(Sender);
}

void PageStack::refreshImages()
{
    for (PageController *c : m_pages)
        c->refreshImages();
}

void PageStack::rescale()
{
    // Top page first, then the covered ones.
    for (auto it = m_pages.rbegin(); it != m_pages.rend(); ++it)
        (*it)->rescale();
}

void PageStack::doLayoutE()
{
    for (auto it = m_pages.rbegin(); it != m_pages.rend(); ++it)
        (*it)->doLayoutE();
}

void PageStack::doLayout()
{
    // The controllers follow the stack's size; the covered ones wait out of view on the left,
    // and a running slide keeps the positions it animates.
    for (PageController *c : m_pages) {
        const int x = animating ? c->x() : (c == m_pages.back() ? 0 : -width());
        c->setGeometry(x, 0, width(), height());
    }
    // The leaving page is outside m_pages but still follows the stack's size while it slides.
    if (m_pageToPop)
        m_pageToPop->resize(size());
}

void PageStack::resizeEvent(QResizeEvent *)
{
    doLayout();
}

bool PageStack::isVis(const PageController *pv) const
{
    // Only the top controller counts as visible, and only while the stack and its Frame parent, if
    // any, are visible.
    if (!isVisible() || m_pages.empty() || pv != m_pages.back())
        return false;
    const auto *frame = qobject_cast<const Frame *>(parentWidget());
    return !frame || frame->isVis();
}

PageHeader *PageStack::getStatusIconHeader() const
{
    // The bottom page's header; null on an empty stack.
    return m_pages.empty() ? nullptr : m_pages.front()->pageHeader;
}

bool PageStack::setPreferFullView(PageController *page, bool yn)
{
    // Only the top page may turn full view on; turning it off passes through from any page.
    // Without a layout the answer is false.
    if (yn && page != lastController())
        return false;
    return m_owner ? m_owner->setPreferFullView(this, yn) : false;
}

Layout *PageStack::layout() const
{
    return m_owner;
}

PageController *PageStack::pendingFree() const
{
    return m_pageToPop;
}
