/*
 * One entry of a page stack: a header bar of fixed height with the page view below it. The view is
 * built lazily: showEvent, page() and pageWidget() call ensureView, which runs buildPage once.
 * buildPage frees any old view, asks makeView for a new one, applies colours, lays it out and
 * fetches values. makeView takes the registered factory's result only when both its widget and
 * page are set, and otherwise makes a blank page or a list page. Most other calls are forwarded to
 * the view when there is one.
 */
#include "ThovraPageController.h"

#include "Dialogs.h"
#include "DomusController.h"
#include "LocalImage.h"
#include "ThovraBlankPage.h"
#include "ThovraListPage.h"
#include "ThovraPageComponent.h"
#include "ThovraPageHeader.h"
#include "ThovraPages.h"
#include "hDesign.h"

namespace {

// Shared by all controllers; it is empty until setViewFactory is called.
ThovraPageController::ViewFactory &viewFactory()
{
    static ThovraPageController::ViewFactory f;
    return f;
}

TPageView makeView(ThovraPageController *owner, ThovraPageComponent *pc)
{
    if (viewFactory()) {
        TPageView v = viewFactory()(owner, pc);
        if (v.widget && v.page)
            return v;
    }
    // Photo pages (iex 1) are not built yet: they show their background without cells.
    if (pc && pc->iex == 1) {
        auto *blank = new ThovraBlankPage(owner, pc);
        return {blank, blank};
    }
    auto *list = new ThovraListPage(owner, pc);
    return {list, list};
}

// An empty image when there is no node, no image store, or no background id.
QImage backgroundImage(const ThovraPageComponent *pc)
{
    TLocalImages *li = TLocalImages::instance();
    return li && pc && pc->bgImageID > 0 ? li->getImage(pc->bgImageID, 0) : QImage();
}

} // namespace

void ThovraPageController::setViewFactory(ViewFactory f)
{
    viewFactory() = std::move(f);
}

ThovraPageController::ThovraPageController(ThovraPages *owner, ThovraPageComponent *pci)
    : QWidget(owner), pc(pci), xOwner(owner)
{
    if (owner)
        setGeometry(owner->rect());
    pageHeader = new ThovraPageHeader(this, pci);
    pageHeader->setGeometry(0, 0, width(), hDesign::px(50));
    // The view is built when the page is first shown or asked for: a stack's first page is
    // often replaced before the window appears, and building it would cost a whole page of
    // cells and value requests for nothing.
    m_viewPending = true;
}

// It is const because page() and pageWidget() are const, so the flag is mutable. Clearing the flag
// before building means a call back into page() during buildPage does not start a second build.
void ThovraPageController::ensureView() const
{
    if (!m_viewPending)
        return;
    m_viewPending = false;
    const_cast<ThovraPageController *>(this)->buildPage();
}

void ThovraPageController::showEvent(QShowEvent *e)
{
    ensureView();
    QWidget::showEvent(e);
}

ThovraPageController::~ThovraPageController()
{
    // The view goes first: its cells may still ask the header or the controller.
    freeView();
}

void ThovraPageController::freeView()
{
    // Each cell's pending requests are dropped before the widget is deleted, and m_view is reset
    // so later calls see no view.
    if (m_view.page)
        m_view.page->removeAllSenders();
    delete m_view.widget;
    m_view = {};
}

// Design one takes every colour from the design. Classic pages use each colour the node sets and
// the classic defaults for the rest; the header text falls back to the node's page text colour
// before the default.
void ThovraPageController::applyColors()
{
    IhovraPage *v = m_view.page;
    if (!v || !pc)
        return;
    if (hDesign::getDesignType() == 1) {
        v->SetfgColor(hDesign::cellTextColor());
        v->SetbgColor(hDesign::pageBackgroundColor());
        v->SetspColor(hDesign::separatorColor());
        pageHeader->SetfgColor(hDesign::headerTextColor());
        pageHeader->SetbgColor(hDesign::headerBackgroundColor());
        return;
    }
    using namespace hDesign::classicPage;
    v->SetfgColor(pc->fgColorSet ? pc->fgColor : text);
    pageHeader->SetfgColor(pc->fgBarColorSet ? pc->fgBarColor : pc->fgColorSet ? pc->fgColor : text);
    v->SetbgColor(pc->bgColorSet ? pc->bgColor : background);
    v->SetspColor(pc->spColorSet ? pc->spColor : separator);
    pageHeader->SetbgColor(pc->bgBarColorSet ? pc->bgBarColor : headerBackground);
    if (pc->bgImageID > 0)
        v->setBGimage(backgroundImage(pc), pc->bgImageDisplayType);
}

void ThovraPageController::buildPage()
{
    m_viewPending = false;
    freeView();
    if (pc)
        pc->fillColors();
    // makeView returns a widget in every case, so it can be reparented and shown without a check.
    m_view = makeView(this, pc);
    m_view.widget->setParent(this);
    applyColors();
    m_view.widget->show();
    doLayout();
    RefreshValues(this);
}

// While the view is still pending, only the header is resized, and the view will be built at the
// new scale later. Otherwise the whole view is rebuilt.
void ThovraPageController::rescale()
{
    if (pageHeader && m_viewPending) {
        pageHeader->resize(width(), hDesign::px(50));
        pageHeader->rescale();
        return;
    }
    if (!pageHeader || !m_view.page)
        return;
    applyColors();
    pageHeader->resize(width(), hDesign::px(50));
    pageHeader->rescale();
    buildPage();
}

void ThovraPageController::gotoPage(ThovraPageComponent *pagecomponent)
{
    if (xOwner)
        xOwner->GotoPage(pagecomponent);
}

void ThovraPageController::back()
{
    // A page shown full screen first leaves that mode and removes its back button instead of
    // leaving the stack.
    if (hasFullScreenEndButton) {
        setPreferFullView(false);
        pageHeader->removeBackButton();
        doLayout();
        return;
    }
    if (xOwner)
        xOwner->popPage();
}

void ThovraPageController::setBackButton(const QString &name)
{
    pageHeader->setBackButton(name);
}

void ThovraPageController::setPreferFullView(bool yn)
{
    const bool was = hasFullScreenEndButton;
    // The flag becomes true only if the stack agrees. A back button with an empty name appears
    // only when the flag turns on.
    hasFullScreenEndButton = xOwner && xOwner->setPreferFullView(this, yn);
    if (hasFullScreenEndButton && !was)
        pageHeader->setBackButton(QString());
}

bool ThovraPageController::Confirm(QObject *, const QString &msg)
{
    return askConfirm(msg);
}

// Every cell's requests go between initMultiRequest and doMultiRequest. If a multi request is
// already open, or there is no controller instance, the cells just add to it or ask directly.
void ThovraPageController::RefreshValues(QObject *Sender)
{
    if (!m_view.page)
        return;
    TDomus *d = TDomus::instance();
    if (!d || d->multiRequestOpen()) {
        m_view.page->RefreshValues(Sender);
        return;
    }
    d->initMultiRequest();
    m_view.page->RefreshValues(Sender);
    d->doMultiRequest();
}

void ThovraPageController::doLayoutE()
{
    if (m_view.page && isVis())
        m_view.page->doLayoutFR();
}

bool ThovraPageController::isVis() const
{
    return isVisible() && parentWidget() && xOwner && xOwner->isVis(this);
}

// The view fills what the header leaves below it; its height is kept at 0 or above.
void ThovraPageController::doLayout()
{
    if (pageHeader)
        pageHeader->setGeometry(0, 0, width(), pageHeader->height());
    if (m_view.widget) {
        const int top = pageHeader ? pageHeader->height() : 0;
        m_view.widget->setGeometry(0, top, width(), qMax(0, height() - top));
        m_view.page->doLayout(this);
    }
}

void ThovraPageController::resizeEvent(QResizeEvent *)
{
    doLayout();
}

// Uses m_view directly rather than page(), so these calls never build a pending view; before the
// build they do nothing.
#define HOVRA_TO_VIEW(call)                                                                                             \
    if (m_view.page)                                                                                                   \
        m_view.page->call;

void ThovraPageController::iconsVisibilityUpdate() { HOVRA_TO_VIEW(iconsVisibilityUpdate()) }
void ThovraPageController::GoneToPage(ThovraPageComponent *pagecomponent) { HOVRA_TO_VIEW(GoneToPage(pagecomponent)) }
void ThovraPageController::processStatusData(const QString &S) { HOVRA_TO_VIEW(processStatusData(S)) }
void ThovraPageController::HideWebsites() { HOVRA_TO_VIEW(HideWebsites()) }
void ThovraPageController::ShowWebsites() { HOVRA_TO_VIEW(ShowWebsites()) }
void ThovraPageController::pauseDemoVideo() { HOVRA_TO_VIEW(pauseDemoVideo()) }
void ThovraPageController::showDemoVideo() { HOVRA_TO_VIEW(showDemoVideo()) }
void ThovraPageController::willShow() { HOVRA_TO_VIEW(willShow()) }
void ThovraPageController::willHide() { HOVRA_TO_VIEW(willHide()) }
void ThovraPageController::didShow() { HOVRA_TO_VIEW(didShow()) }
void ThovraPageController::userActive() { HOVRA_TO_VIEW(userActive()) }
void ThovraPageController::removeAllSenders() { HOVRA_TO_VIEW(removeAllSenders()) }
void ThovraPageController::DoRealign() { HOVRA_TO_VIEW(DoRealign(this)) }

#undef HOVRA_TO_VIEW

// After the cells, the background picture is loaded again and the layout redone, but only if the
// node has a background id.
void ThovraPageController::RefreshImages()
{
    if (!m_view.page)
        return;
    m_view.page->RefreshImages();
    if (pc && pc->bgImageID > 0) {
        m_view.page->setBGimage(backgroundImage(pc), pc->bgImageDisplayType);
        doLayout();
    }
}

ThovraPages *ThovraPageController::stack() const
{
    return xOwner;
}
