/*
 * Shows one page as a vertical scroll list of cells, one per node of the page's first section,
 * with the page colour and background picture painted into the viewport behind them. Cells come
 * from a registry of makers keyed by node kind, with page links and plain cells built in.
 * rebuildPage creates the cells, addCell parents them to the scrolled content widget and gives
 * them the page colours, and placeCells stacks them top to bottom. During startup only about the
 * first screen of cells may be made; the rest wait in a shared list until finishStartupPages.
 * Status text reaches the cells through a router rebuilt after each build, and most page-level
 * calls are passed on to every cell.
 */
#include "ListPage.h"

#include "Controller.h"
#include "StatusData.h"
#include "BaseCell.h"
#include "PageCell.h"
#include "PageComponent.h"
#include "PageController.h"
#include "PageStack.h"
#include "Design.h"
#include "Helpers.h"

#include <QPainter>
#include <QScrollBar>
#include <QScroller>

namespace {

// A shared registry of cell makers by kind, filled through registerCellKind. A later registration
// for the same kind replaces the earlier one.
QHash<QString, ListPage::CellMaker> &cellKinds()
{
    static QHash<QString, ListPage::CellMaker> kinds;
    return kinds;
}

// The units a measurement kind shows unless its own options name others.
QString builtInUnits(const QString &kind)
{
    // Kinds not listed give an empty string, which makeCell reads as no built-in units.
    static const QHash<QString, QString> units = {
        {QStringLiteral("tempc"), QStringLiteral("units=*s;*g;C")},
        {QStringLiteral("inten"), QStringLiteral("units=*s;lux")},
        {QStringLiteral("wind"), QStringLiteral("units=*s;m/s")},
        {QStringLiteral("press"), QStringLiteral("units=*s;pa")},
        {QStringLiteral("humid"), QStringLiteral("units=*s;*p;")},
    };
    return units.value(kind);
}

// While true, rebuildPage makes only about the first screen of cells.
bool g_startupDeferral = false;

// Pages whose building stopped early. QPointer lets finishStartupPages skip pages deleted in the
// meantime.
std::vector<QPointer<ListPage>> &pagesWithCellsToCome()
{
    static std::vector<QPointer<ListPage>> pages;
    return pages;
}

// An exact, case-sensitive match against each listed kind.
bool isOneOf(const QString &k, std::initializer_list<const char *> kinds)
{
    for (const char *x : kinds)
        if (k == QLatin1String(x))
            return true;
    return false;
}

} // namespace

void ListPage::registerCellKind(const QString &cType, CellMaker maker)
{
    cellKinds().insert(cType, std::move(maker));
}

bool ListPage::hasCellKind(const QString &cType)
{
    return cellKinds().contains(cType);
}

ListPage::ListPage(PageController *owner, PageComponent *pci)
    : QScrollArea(owner), pc(pci), m_owner(owner)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page paints its background into the viewport; the content above it is transparent so
    // the background stays put while the cells scroll.
    viewport()->setAutoFillBackground(false);
    // The scroll area does not resize the content widget; placeCells sets its size to the stacked
    // height of the cells.
    auto *c = new QWidget;
    setWidget(c);
    c->setAutoFillBackground(false);
    setWidgetResizable(false);
    // Touch drags scroll the viewport.
    QScroller::grabGesture(viewport(), QScroller::TouchGesture);

    if (pc) {
        // Grouping is on only in design one.
        pc->setGrouping(Design::getDesignType() == 1);
        pageIconColor = pc->pageIconColor;
    }
    if (owner)
        setGeometry(owner->rect());

    // The cells are built and laid out now. delayedInit runs once, 300 ms later, to finish the
    // layout with dodi set.
    rebuildPage();
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { viewportPositionChanged(); });
    doLayout(this);

    m_delayedInit.setSingleShot(true);
    connect(&m_delayedInit, &QTimer::timeout, this, [this] { delayedInit(); });
    m_delayedInit.start(300);
}

ListPage::~ListPage()
{
    // The touch gesture's recognizer belongs to the grab; it goes with it.
    QScroller::ungrabGesture(viewport());
    m_delayedInit.stop();
    // The cells are deleted here so that each drops its pending requests before it goes.
    clearCells();
}

// ---- Building ----------------------------------------------------------------------------------

void ListPage::setStartupDeferral(bool on)
{
    g_startupDeferral = on;
}

void ListPage::finishStartupPages()
{
    g_startupDeferral = false;
    // The list is swapped out before the walk. The shared list is then empty, and any change to it
    // during finishCells cannot disturb the loop.
    std::vector<QPointer<ListPage>> pages;
    pages.swap(pagesWithCellsToCome());
    for (const QPointer<ListPage> &page : pages) {
        if (page)
            page->finishCells();
    }
}

void ListPage::finishCells()
{
    // Nothing to do unless building stopped early; m_nextCell holds the section index to resume
    // at.
    if (m_nextCell < 0)
        return;
    const int first = m_nextCell;
    const size_t made = cells.size();
    setUpdatesEnabled(false);
    m_building = true;
    // The remaining cells are made with no height limit, continuing the shadow chain from where it
    // stopped.
    makeCells(first, m_nextShadow, 0);
    m_building = false;
    // Routing is rebuilt so that the new cells get their status records.
    rebuildRouting();
    // What the first cells were given when the page was built and shown.
    const bool visible = isVis();
    for (size_t i = made; i < cells.size(); ++i) {
        BaseCell *cell = cells[i];
        cell->doLayout(this);
        // New cells ask for values only if the page has already asked for its own.
        if (m_valuesAsked)
            cell->refreshValues();
        if (visible) {
            cell->willShow();
            cell->didShow();
        }
    }
    placeCells();
    // Node-driven visibility is applied only after delayedInit has run.
    if (dodi)
        iconsVisibilityUpdate();
    setUpdatesEnabled(true);
}

void ListPage::clearCells()
{
    // Also cancels any pending resume, so finishCells does nothing afterwards.
    m_nextCell = -1;
    // Last first, each after its pending value requests are dropped.
    while (!cells.empty()) {
        BaseCell *cell = cells.back();
        cells.pop_back();
        cell->removeFromSenders();
        delete cell;
    }
    m_router.clear();
}

void ListPage::addCell(BaseCell *cell)
{
    cell->setParent(widget());
    cell->xOwner = this;
    cells.push_back(cell);
    cell->setSpColor(m_spColor);
    // A zero foreground colour is not passed on, and the cell keeps its own.
    if (m_fgColor)
        cell->setFgColor(m_fgColor);
    // In design one every cell gets the design's cell colour instead of the page background.
    cell->setBgColor(Design::getDesignType() == 1 ? Design::cellColor() : m_bgColor);
    cell->show();
}

void ListPage::rebuildPage()
{
    m_building = true;
    setUpdatesEnabled(false);
    clearCells();
    // A node of kind emptystartup gets one cell made from the node itself. Any other node gets its
    // section's cells; under startup deferral a 400-pixel-high page stops once the cells pass 800
    // pixels, which is max(400, 600) + 200.
    if (pc && pc->cType != QLatin1String("emptystartup")) {
        // Design one starts with a top spacer cell that has no shadow above it.
        if (Design::getDesignType() == 1) {
            auto *spacer = new BaseCell(this, pc);
            spacer->prevHasShadow = false;
            spacer->isTopSpacer = true;
            spacer->doLayout(this);
            addCell(spacer);
        }
        // The first screen and a little more; a small page is made whole.
        makeCells(0, false, g_startupDeferral ? qMax(height(), 600) + 200 : 0);
    } else if (pc) {
        addCell(createCell(pc, false));
    }
    // Routing is built while m_building is still set. placeCells must come after it is cleared,
    // since it returns early while building.
    rebuildRouting();
    m_building = false;
    placeCells();
    setUpdatesEnabled(true);
}

void ListPage::makeCells(int first, bool shadow, int stopBelow)
{
    const PageComponent *section = pc ? pc->getSection(0) : nullptr;
    // y starts at the height of the cells already made, so a resumed build measures the whole
    // page.
    int y = 0;
    for (BaseCell *cell : cells)
        y += cell->outerHeight();
    for (int i = first; section && i < section->getNumberOfCells(); ++i) {
        // The loop stops before cell i once the made cells pass stopBelow. The page is then
        // queued, and the index and shadow are kept for finishCells. A stopBelow of 0 means no
        // limit.
        if (stopBelow > 0 && y > stopBelow) {
            m_nextCell = i;
            m_nextShadow = shadow;
            pagesWithCellsToCome().emplace_back(this);
            return;
        }
        PageComponent *C = section->getCell(i);
        // Missing cells are skipped and leave the shadow flag unchanged.
        if (!C)
            continue;
        // The first cell never has a shadow above it. Each later cell gets the bottomShadowMargin
        // of the last node made.
        BaseCell *cell = createCell(C, i == 0 ? false : shadow);
        addCell(cell);
        y += cell->outerHeight();
        shadow = C->bottomShadowMargin;
    }
    m_nextCell = -1;
}

BaseCell *ListPage::createCell(PageComponent *C, bool prevHasShadow)
{
    return makeCell(this, C, prevHasShadow, pageIconColor);
}

BaseCell *ListPage::makeCell(QWidget *owner, PageComponent *C, bool prevHasShadow, int pageIconColor)
{
    const QString &k = C->cType;
    BaseCell *cell = nullptr;
    // Page links are built in, so a registered maker cannot replace them. Other kinds use their
    // maker. Unknown kinds, or a maker that returns null, give a plain cell.
    if (k == QLatin1String("page") || k == QLatin1String("subpage")) {
        auto *link = new PageCell(owner, C);
        link->setIndiColor(pageIconColor);
        cell = link;
    } else if (const CellMaker maker = cellKinds().value(k)) {
        cell = maker(owner, C, prevHasShadow);
    }
    if (!cell)
        cell = new BaseCell(owner, C);

    // Only these kinds show the node's name as left text.
    if (isOneOf(k, {"page", "subpage", "switch", "dimmer", "sendvalue", "freevalue", "tempc", "inten", "wind",
                    "press", "humid", "time", "freecontrol", "tempcontrol", "rgb", "ocppcharger"}))
        cell->setLeftText(C->Name);
    if (k == QLatin1String("freevalue")) {
        cell->setExtra(C->extra);
        // freevalue and the unit kinds start from the node's current float value in the node's
        // status group.
        cell->setValue(C->statusGroup, QString(), floatToStrDot(C->currentFValue()), 0);
    } else if (const QString units = builtInUnits(k); !units.isEmpty()) {
        cell->setExtra(units);
        cell->setValue(C->statusGroup, QString(), floatToStrDot(C->currentFValue()), 0);
    } else if (k == QLatin1String("time")) {
        cell->prevHasShadow = prevHasShadow;
        cell->setExtra(C->extra);
        cell->setValue(C->statusGroup, QString(), QString::number(C->currentIValue()), 0);
    } else if (k == QLatin1String("freecontrol") || k == QLatin1String("tempcontrol")) {
        cell->setExtra(C->extra);
        // tempcontrol gets the node's options and then fixed options on top of them.
        if (k == QLatin1String("tempcontrol"))
            cell->setExtra(QStringLiteral("units=*s;*g;C,factor=1,shift=0,decimals=2,sendEIS=9.001"));
    } else if (k == QLatin1String("groupheader")) {
        // Group headers show the name in upper case and are laid out at once.
        cell->setLeftText(C->Name.toUpper());
        cell->prevHasShadow = prevHasShadow;
        cell->isHeader = true;
        cell->doLayout(owner);
    }
    // The node's own options come last, so they win over the built-in ones.
    cell->setExtra(C->extra);
    return cell;
}

void ListPage::rebuildRouting()
{
    m_router.clear();
    m_router.setPageComponent(pc);
    for (BaseCell *cell : cells) {
        QStringList status, groups;
        bool allS = false, allG = false;
        cell->statusRouting(status, groups, allS, allG);
        // A cell that wants every status or every group is registered for all of them. Its
        // matching specific list is then passed empty.
        if (allS || allG)
            m_router.addTargetForAll(cell, allS, allG);
        if (!status.isEmpty() || !groups.isEmpty())
            m_router.addTarget(cell, allS ? QStringList() : status, allG ? QStringList() : groups);
    }
}

// ---- Colours -----------------------------------------------------------------------------------

void ListPage::setFgColor(Rgba c)
{
    m_fgColor = c;
    for (BaseCell *cell : cells)
        cell->setFgColor(c);
}

void ListPage::setSpColor(Rgba c)
{
    m_spColor = c;
    for (BaseCell *cell : cells)
        cell->setSpColor(c);
}

void ListPage::setBgColor(Rgba c)
{
    // In design one the given colour is ignored: cells get the design's cell colour and the page
    // keeps the design's page background.
    if (Design::getDesignType() == 1) {
        for (BaseCell *cell : cells)
            cell->setBgColor(Design::cellColor());
        m_bgColor = Design::pageBackgroundColor();
    } else {
        for (BaseCell *cell : cells)
            cell->setBgColor(c);
        m_bgColor = c;
    }
    viewport()->update();
}

void ListPage::setBGimage(const QImage &bmp, int mode)
{
    // Design one shows no background pictures.
    m_backgroundImage = Design::getDesignType() == 1 ? QImage() : bmp;
    bgImageMode = mode;
    updateBackgroundRect();
    viewport()->update();
}

// ---- Layout ------------------------------------------------------------------------------------

int ListPage::scrollOffset() const
{
    return verticalScrollBar()->value();
}

void ListPage::placeCells()
{
    if (m_building || !widget())
        return;
    const int w = viewport()->width();
    int y = 0;
    for (BaseCell *cell : cells) {
        if (cell->isHidden())
            continue;
        cell->setGeometry(0, y, w, cell->height());
        y += cell->outerHeight();
    }
    widget()->resize(w, y);
}

void ListPage::updateBackgroundRect()
{
    m_bgImageRect = {};
    if (m_backgroundImage.isNull() || !widget())
        return;
    const double W = widget()->width();
    // The picture area is the content width by the visible height, or by the content height when
    // that is smaller. It sits at the current scroll offset, so it stays under the viewport.
    const double H = qMin<double>(widget()->height(), viewport()->height());
    const double Y0 = scrollOffset();
    const QSizeF b = m_backgroundImage.deviceIndependentSize();
    // A picture or content with no usable size falls back to the whole viewport.
    if (b.width() <= 0 || b.height() <= 0 || W < 1 || widget()->height() < 1) {
        m_bgImageRect = QRectF(0, Y0, viewport()->width(), viewport()->height());
        return;
    }
    const double sx = W / b.width(), sy = H / b.height();
    // Mode 2 fits the picture inside the area and centres it along the axis with room to spare.
    // For example, a 200×100 picture in a 400×600 area has sx 2 and sy 6, so it becomes 400×200,
    // placed 200 down.
    if (bgImageMode == 2) {
        if (sy > sx) {
            const double h = qMin(b.height() * sx, H);
            m_bgImageRect = QRectF(0, Y0 + (H - h) / 2, W, h);
        } else {
            const double w = qMin(b.width() * sy, W);
            m_bgImageRect = QRectF((W - w) / 2, Y0, w, H);
        }
    } else if (bgImageMode == 3) {
        // Mode 3 stretches the picture to the whole area when it is relatively taller than the
        // area. Otherwise it is scaled to the full width and centred vertically.
        if (sy >= sx) {
            m_bgImageRect = QRectF(0, Y0, qMin(b.width() * sy, W), H);
        } else {
            const double h = qMin(b.height() * sx, H);
            m_bgImageRect = QRectF(0, Y0 + (H - h) / 2, W, h);
        }
    } else {
        // Other modes use the whole viewport; paintEvent does their drawing.
        m_bgImageRect = QRectF(0, Y0, viewport()->width(), viewport()->height());
    }
}

void ListPage::doLayoutE(QObject *Sender, bool forceRepaint)
{
    // Once initialised, a hidden page skips this unless it is being built.
    if (!isVis() && !m_building && dodi)
        return;
    for (BaseCell *cell : cells) {
        if (forceRepaint)
            cell->update();
        cell->doLayout(Sender);
    }
    placeCells();
    // A forced repaint redraws the viewport but leaves the picture area as it was.
    if (forceRepaint) {
        viewport()->update();
        return;
    }
    updateBackgroundRect();
}

void ListPage::resizeEvent(QResizeEvent *e)
{
    QScrollArea::resizeEvent(e);
    doResize(this);
}

// Resizing scrolls back to the top, then restacks the cells and lays them out again.
void ListPage::doResize(QObject *)
{
    verticalScrollBar()->setValue(0);
    placeCells();
    doLayout(this);
}

void ListPage::doRealign(QObject *)
{
    placeCells();
}

void ListPage::viewportPositionChanged()
{
    markScrollMoment();
    updateBackgroundRect();
    // The background picture stays fixed: the whole viewport is drawn again.
    if (!m_backgroundImage.isNull())
        viewport()->update();
}

void ListPage::delayedInit()
{
    // Runs only once. dodi marks that it has run, which also enables visibility updates in
    // finishCells and the hidden-page skip in doLayoutE.
    if (dodi)
        return;
    dodi = true;
    placeCells();
    markScrollMoment();
    verticalScrollBar()->setValue(0);
    doLayout(this);
    viewport()->update();
    iconsVisibilityUpdate();
}

void ListPage::iconsVisibilityUpdate()
{
    setUpdatesEnabled(false);
    if (pc)
        pc->setGrouping(Design::getDesignType() == 1);
    // Cells are walked last to first. Each cell with a node, except the top spacer, takes its
    // visibility from that node before it is regrouped and laid out.
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        BaseCell *cell = *it;
        if (cell->pageComponent && !cell->isTopSpacer)
            cell->setVisible(cell->pageComponent->isVisible());
        cell->updateGrouping();
        cell->doLayout(this);
    }
    placeCells();
    setUpdatesEnabled(true);
}

void ListPage::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), QColor::fromRgba(m_bgColor));
    if (m_backgroundImage.isNull() || Design::getDesignType() == 1)
        return;
    // The picture's control lies at the scroll offset: in the viewport it does not move.
    const QRectF control(0, 0, viewport()->width(), viewport()->height());
    // Modes 2 and 3 draw the area from updateBackgroundRect, shifted back by the scroll offset.
    const QRectF r = m_bgImageRect.translated(0, -scrollOffset());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Mode 1 stretches the picture to the viewport, 4 tiles it, and 5 centres it at its natural
    // size. Any other mode scales it to fit, keeping its aspect ratio, and centres it.
    switch (bgImageMode) {
    case 1:
        p.drawImage(control, m_backgroundImage);
        break;
    case 2:
    case 3:
        p.drawImage(r, m_backgroundImage);
        break;
    case 4:
        p.drawTiledPixmap(control, QPixmap::fromImage(m_backgroundImage));
        break;
    case 5: {
        const QSizeF s = m_backgroundImage.deviceIndependentSize();
        p.drawImage(QRectF(QPointF((control.width() - s.width()) / 2, (control.height() - s.height()) / 2), s),
                    m_backgroundImage);
        break;
    }
    default: {
        QSizeF s = m_backgroundImage.deviceIndependentSize();
        s.scale(control.size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(QPointF((control.width() - s.width()) / 2, (control.height() - s.height()) / 2), s),
                    m_backgroundImage);
    }
    }
}

// ---- Navigation --------------------------------------------------------------------------------

void ListPage::gotoPage(PageComponent *pageComponent)
{
    if (!pageComponent)
        return;
    PageComponent *target = pageComponent;
    // A subpage link names its target by page number in its value. If the value is not a number,
    // the page is unknown or there is no controller, nothing opens.
    if (pageComponent->cType == QLatin1String("subpage")) {
        Controller *d = Controller::instance();
        bool ok = false;
        const int number = pageComponent->value.trimmed().toInt(&ok);
        if (!d || !d->basePage || !ok)
            return;
        const auto path = d->basePage->findPage(number, 0, 15);
        if (path.empty())
            return;
        target = path.back();
    }
    // The view only forwards the page; its controller decides where it opens.
    if (m_owner)
        m_owner->gotoPage(target);
}

// Only design one marks links. The link to the opened page animates into the selected state and
// any other selected link animates out; links already in the right state are left alone.
void ListPage::goneToPage(PageComponent *pageComponent)
{
    if (Design::getDesignType() != 1)
        return;
    for (BaseCell *cell : cells) {
        auto *link = qobject_cast<PageCell *>(cell);
        if (!link)
            continue;
        if (link->pageComponent == pageComponent && !link->pageSelected) {
            link->doAnimation(3);
            link->pageSelected = true;
        } else if (link->pageComponent != pageComponent && link->pageSelected) {
            link->doAnimation(4);
            link->pageSelected = false;
        }
    }
}

// Without a controller the answer is false, given at once.
void ListPage::confirm(QObject *Sender, const QString &msg, std::function<void(bool)> then)
{
    if (m_owner)
        m_owner->confirm(Sender, msg, std::move(then));
    else
        then(false);
}

// ---- Values and status -------------------------------------------------------------------------

void ListPage::processStatusData(const QString &S)
{
    // Each parsed record goes to the cells that rebuildRouting registered for it.
    for (const StatusRecord &r : parseListPageStatus(S))
        m_router.route(r);
}

void ListPage::refreshValues(QObject *)
{
    // The flag is kept so that cells made later by finishCells ask for their values too.
    m_valuesAsked = true;
    if (pc)
        pc->refreshValuesDept(2);
    for (BaseCell *cell : cells)
        cell->refreshValues();
}

void ListPage::refreshImages()
{
    for (BaseCell *cell : cells)
        cell->refreshImages();
}

// Passes one call on to every cell, first to last.
#define HOVRA_TO_CELLS(call)                                                                                             \
    for (BaseCell *cell : cells)                                                                                 \
        cell->call;

void ListPage::hideWebsites() { HOVRA_TO_CELLS(hideWebsites()) }
void ListPage::showWebsites() { HOVRA_TO_CELLS(showWebsites()) }
void ListPage::pauseDemoVideo() { HOVRA_TO_CELLS(pauseDemoVideo()) }
void ListPage::showDemoVideo() { HOVRA_TO_CELLS(showDemoVideo()) }
void ListPage::willShow() { HOVRA_TO_CELLS(willShow()) }
void ListPage::willHide() { HOVRA_TO_CELLS(willHide()) }
// Drops each cell's pending requests but keeps the cells.
void ListPage::removeAllSenders() { HOVRA_TO_CELLS(removeFromSenders()) }

#undef HOVRA_TO_CELLS

void ListPage::didShow()
{
    for (BaseCell *cell : cells)
        cell->didShow();
    // A page number that is not a whole number cannot be reported.
    bool ok = false;
    // With no node, ok stays false and nothing is reported.
    const int number = pc ? pc->value.trimmed().toInt(&ok) : 0;
    if (ok)
        if (Controller *d = Controller::instance())
            d->pageOpened(number);
}

// Visible only when the widget is visible and its controller exists and reports itself visible.
bool ListPage::isVis()
{
    return isVisible() && m_owner && m_owner->isVis();
}
