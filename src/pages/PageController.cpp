/*
 * One page of a stack: it builds its view lazily through a replaceable factory, colours the view
 * and the header from the design or the page component, and lays the header on top with the view
 * below. Lifecycle and status calls are forwarded to the view when one exists. The controller owns
 * the view pair: freeView unregisters the view's senders before deleting the widget, and buildPage
 * always frees and then rebuilds. Value refreshes are batched into one controller multi-request
 * unless one is already open.
 */
#include "PageController.h"

#include "Dialogs.h"
#include "Controller.h"
#include "LocalImageCache.h"
#include "BlankPage.h"
#include "ListPage.h"
#include "PhotoPage.h"
#include "PageComponent.h"
#include "PageHeader.h"
#include "PageStack.h"
#include "Design.h"

namespace {

// A function-local static, so every controller shares one factory, and it exists from first use.
PageController::ViewFactory &viewFactory()
{
    static PageController::ViewFactory f;
    return f;
}

// A factory result counts only when both the widget and the page are set. Otherwise the choice
// falls back to a photo page when iex is 1, or a list page. Both members point at the same object.
PageView makeView(PageController *owner, PageComponent *pc)
{
    if (viewFactory()) {
        PageView v = viewFactory()(owner, pc);
        if (v.widget && v.page)
            return v;
    }
    if (pc && pc->iex == 1) {
        auto *photo = new PhotoPage(owner, pc);
        return {photo, photo};
    }
    auto *list = new ListPage(owner, pc);
    return {list, list};
}

QImage backgroundImage(const PageComponent *pc)
{
    LocalImageCache *li = LocalImageCache::instance();
    // Asks for type 0. An id of 0 or below, no component or no cache gives a null image.
    return li && pc && pc->bgImageID > 0 ? li->getImage(pc->bgImageID, 0) : QImage();
}

} // namespace

void PageController::setViewFactory(ViewFactory f)
{
    // An empty function makes viewFactory() test false, so makeView uses its built-in choice.
    viewFactory() = std::move(f);
}

PageController::PageController(PageStack *owner, PageComponent *pci)
    : QWidget(owner), pc(pci), m_owner(owner)
{
    if (owner)
        setGeometry(owner->rect());
    pageHeader = new PageHeader(this, pci);
    pageHeader->setGeometry(0, 0, width(), Design::px(50));
    // The view is built when the page is first shown or asked for: a stack's first page is
    // often replaced before the window appears, and building it would cost a whole page of
    // cells and value requests for nothing.
    m_viewPending = true;
}

void PageController::ensureView() const
{
    // The method is const because page() and pageWidget() call it. The flag is cleared before
    // building, so a call made while buildPage runs does not build a second time.
    if (!m_viewPending)
        return;
    m_viewPending = false;
    const_cast<PageController *>(this)->buildPage();
}

void PageController::showEvent(QShowEvent *e)
{
    // The view is built before the base handling, so it exists when the children are shown.
    ensureView();
    QWidget::showEvent(e);
}

PageController::~PageController()
{
    // The view goes first: its cells may still ask the header or the controller.
    freeView();
}

void PageController::freeView()
{
    // Senders are removed before the delete, and m_view is reset so no pointer to the deleted view
    // remains.
    if (m_view.page)
        m_view.page->removeAllSenders();
    delete m_view.widget;
    m_view = {};
}

void PageController::applyColors()
{
    IPage *v = m_view.page;
    if (!v || !pc)
        return;
    // Design one takes every colour from the design and ignores the component's own colours.
    if (Design::getDesignType() == 1) {
        v->setFgColor(Design::cellTextColor());
        v->setBgColor(Design::pageBackgroundColor());
        v->setSpColor(Design::separatorColor());
        pageHeader->setFgColor(Design::headerTextColor());
        pageHeader->setBgColor(Design::headerBackgroundColor());
        return;
    }
    using namespace Design::classicPage;
    // Classic design: a component colour is used when its flag is set, otherwise the classic
    // default. Header text falls back from the bar colour to the page colour, then to the default.
    v->setFgColor(pc->fgColorSet ? pc->fgColor : text);
    pageHeader->setFgColor(pc->fgBarColorSet ? pc->fgBarColor : pc->fgColorSet ? pc->fgColor : text);
    v->setBgColor(pc->bgColorSet ? pc->bgColor : background);
    v->setSpColor(pc->spColorSet ? pc->spColor : separator);
    pageHeader->setBgColor(pc->bgBarColorSet ? pc->bgBarColor : headerBackground);
    if (pc->bgImageID > 0)
        v->setBGimage(backgroundImage(pc), pc->bgImageDisplayType);
}

void PageController::buildPage()
{
    // Cleared here as well, so calling rebuild directly cancels a pending lazy build.
    m_viewPending = false;
    freeView();
    if (pc)
        pc->fillColors();
    m_view = makeView(this, pc);
    m_view.widget->setParent(this);
    applyColors();
    // The order matters: the view is shown and laid out before the value refresh, so the refresh
    // works on a placed view.
    m_view.widget->show();
    doLayout();
    refreshValues(this);
}

void PageController::rescale()
{
    // While the view is still pending, only the header is rescaled. The view is later built at the
    // current scale.
    if (pageHeader && m_viewPending) {
        pageHeader->resize(width(), Design::px(50));
        pageHeader->rescale();
        return;
    }
    if (!pageHeader || !m_view.page)
        return;
    applyColors();
    pageHeader->resize(width(), Design::px(50));
    pageHeader->rescale();
    // The view is rebuilt from scratch at the new scale.
    buildPage();
}

void PageController::gotoPage(PageComponent *pageComponent)
{
    if (m_owner)
        m_owner->gotoPage(pageComponent);
}

void PageController::back()
{
    // In full view, back leaves full view and drops the end button instead of popping the page.
    if (hasFullScreenEndButton) {
        setPreferFullView(false);
        pageHeader->removeBackButton();
        doLayout();
        return;
    }
    if (m_owner)
        m_owner->popPage();
}

void PageController::setBackButton(const QString &name)
{
    pageHeader->setBackButton(name);
}

void PageController::setPreferFullView(bool yn)
{
    const bool was = hasFullScreenEndButton;
    // Full view holds only when an owning stack exists and accepts the request.
    hasFullScreenEndButton = m_owner && m_owner->setPreferFullView(this, yn);
    // The end button is added only when full view is entered, not on every call.
    if (hasFullScreenEndButton && !was)
        pageHeader->setBackButton(QString());
}

void PageController::confirm(QObject *Sender, const QString &msg, std::function<void(bool)> then)
{
    askConfirm(Sender, msg, std::move(then));
}

void PageController::refreshValues(QObject *Sender)
{
    if (!m_view.page)
        return;
    Controller *d = Controller::instance();
    // With no controller, or with a multi-request already open, the view's requests join the open
    // one. Otherwise a batch is opened around the refresh and then sent.
    if (!d || d->multiRequestOpen()) {
        m_view.page->refreshValues(Sender);
        return;
    }
    d->initMultiRequest();
    m_view.page->refreshValues(Sender);
    d->doMultiRequest();
}

void PageController::doLayoutE()
{
    // Realigns only while the page is actually on show in its stack.
    if (m_view.page && isVis())
        m_view.page->doLayoutFR();
}

bool PageController::isVis() const
{
    return isVisible() && parentWidget() && m_owner && m_owner->isVis(this);
}

void PageController::doLayout()
{
    if (pageHeader)
        pageHeader->setGeometry(0, 0, width(), pageHeader->height());
    if (m_view.widget) {
        const int top = pageHeader ? pageHeader->height() : 0;
        // The view fills the area below the header, with its height clamped at 0 when the
        // controller is shorter than the header.
        m_view.widget->setGeometry(0, top, width(), qMax(0, height() - top));
        m_view.page->doLayout(this);
    }
}

void PageController::resizeEvent(QResizeEvent *)
{
    doLayout();
}

// Forwards the call only when a view exists. It does not call ensureView, so these calls are
// dropped while the view is pending.
#define HOVRA_TO_VIEW(call)                                                                                             \
    if (m_view.page)                                                                                                   \
        m_view.page->call;

void PageController::iconsVisibilityUpdate() { HOVRA_TO_VIEW(iconsVisibilityUpdate()) }
void PageController::goneToPage(PageComponent *pageComponent) { HOVRA_TO_VIEW(goneToPage(pageComponent)) }
void PageController::processStatusData(const QString &S) { HOVRA_TO_VIEW(processStatusData(S)) }
void PageController::hideWebsites() { HOVRA_TO_VIEW(hideWebsites()) }
void PageController::showWebsites() { HOVRA_TO_VIEW(showWebsites()) }
void PageController::pauseDemoVideo() { HOVRA_TO_VIEW(pauseDemoVideo()) }
void PageController::showDemoVideo() { HOVRA_TO_VIEW(showDemoVideo()) }
void PageController::willShow() { HOVRA_TO_VIEW(willShow()) }
void PageController::willHide() { HOVRA_TO_VIEW(willHide()) }
void PageController::didShow() { HOVRA_TO_VIEW(didShow()) }
void PageController::userActive() { HOVRA_TO_VIEW(userActive()) }
void PageController::removeAllSenders() { HOVRA_TO_VIEW(removeAllSenders()) }
void PageController::doRealign() { HOVRA_TO_VIEW(doRealign(this)) }

#undef HOVRA_TO_VIEW

void PageController::refreshImages()
{
    if (!m_view.page)
        return;
    m_view.page->refreshImages();
    // The background picture is fetched again from the cache, and the layout is redone to place
    // it.
    if (pc && pc->bgImageID > 0) {
        m_view.page->setBGimage(backgroundImage(pc), pc->bgImageDisplayType);
        doLayout();
    }
}

PageStack *PageController::stack() const
{
    return m_owner;
}
