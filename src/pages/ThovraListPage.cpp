/*
 * Builds a scrolling list of cells for one page node, sends incoming status text to those cells,
 * and paints the page background behind them. RebuildPage clears any old cells, adds a top spacer
 * in design one, and makes cells from the node's first section through createCell, which picks a
 * maker registered for the node's type. While startup deferral is on, makeCells stops once the
 * cells pass a set height and queues the page; finishStartupPages later calls finishCells on each
 * queued page that still exists, to make the rest. After each build, rebuildRouting rebuilds the
 * status router from the cells, and placeCells stacks the visible cells from top to bottom. A 300
 * ms single-shot timer runs DelayedInit once and sets dodi; from then on, doLayoutE skips work
 * while the page is hidden.
 */
#include "ThovraListPage.h"

#include "DomusController.h"
#include "StatusData.h"
#include "ThovraBaseCell.h"
#include "ThovraPageCell.h"
#include "ThovraPageComponent.h"
#include "ThovraPageController.h"
#include "ThovraPages.h"
#include "hDesign.h"
#include "hovraBase.h"

#include <QPainter>
#include <QScrollBar>
#include <QScroller>

namespace {

// Registry shared by every page, from a cell type string to its maker. As a function-local static
// it exists on first use, so registerCellKind can be called before any page is built.
QHash<QString, ThovraListPage::CellMaker> &cellKinds()
{
    static QHash<QString, ThovraListPage::CellMaker> kinds;
    return kinds;
}

// The units a measurement kind shows unless its own options name others.
QString builtInUnits(const QString &kind)
{
    // Built once. A kind that is not listed gives an empty string, and createCell takes that as
    // "no built-in units".
    static const QHash<QString, QString> units = {
        {QStringLiteral("tempc"), QStringLiteral("units=*s;*g;C")},
        {QStringLiteral("inten"), QStringLiteral("units=*s;lux")},
        {QStringLiteral("wind"), QStringLiteral("units=*s;m/s")},
        {QStringLiteral("press"), QStringLiteral("units=*s;pa")},
        {QStringLiteral("humid"), QStringLiteral("units=*s;*p;")},
    };
    return units.value(kind);
}

// Shared by all pages and set only through setStartupDeferral. While it is true, RebuildPage makes
// only the first screenful of cells.
bool g_startupDeferral = false;

// Pages whose build stopped partway. QPointer turns a page deleted in the meantime into null, and
// finishStartupPages skips it. A page listed twice does no harm, because finishCells returns once
// m_nextCell is -1.
std::vector<QPointer<ThovraListPage>> &pagesWithCellsToCome()
{
    static std::vector<QPointer<ThovraListPage>> pages;
    return pages;
}

// Compares with QLatin1String, so no QString is built for each candidate. An empty list gives
// false.
bool isOneOf(const QString &k, std::initializer_list<const char *> kinds)
{
    for (const char *x : kinds)
        if (k == QLatin1String(x))
            return true;
    return false;
}

} // namespace

// QHash::insert replaces an earlier maker under the same type. The maker is used only for cells
// created after this call.
void ThovraListPage::registerCellKind(const QString &cType, CellMaker maker)
{
    cellKinds().insert(cType, std::move(maker));
}

bool ThovraListPage::hasCellKind(const QString &cType)
{
    return cellKinds().contains(cType);
}

// Both scroll bars stay hidden; scrolling works through the QScroller touch gesture on the
// viewport. The content widget is not resizable, because placeCells sets its size to the summed
// cell heights, and that size gives the scroll range.
ThovraListPage::ThovraListPage(ThovraPageController *owner, ThovraPageComponent *pci)
    : QScrollArea(owner), pc(pci), xOwner(owner)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page paints its background into the viewport; the content above it is transparent so
    // the background stays put while the cells scroll.
    viewport()->setAutoFillBackground(false);
    auto *c = new QWidget;
    setWidget(c);
    c->setAutoFillBackground(false);
    setWidgetResizable(false);
    QScroller::grabGesture(viewport(), QScroller::TouchGesture);

    if (pc) {
        // Grouping is set on the node before any cell is made, so the cells see it while they are
        // built.
        pc->setGrouping(hDesign::getDesignType() == 1);
        pageIconColor = pc->pageIconColor;
    }
    if (owner)
        setGeometry(owner->rect());

    RebuildPage();
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ViewPortPositionChange(); });
    doLayout(this);

    m_delayedInit.setSingleShot(true);
    connect(&m_delayedInit, &QTimer::timeout, this, [this] { DelayedInit(); });
    // DelayedInit runs once, 300 ms after construction. The destructor stops the timer so it
    // cannot fire while the page is being torn down.
    m_delayedInit.start(300);
}

ThovraListPage::~ThovraListPage()
{
    // The touch gesture's recognizer belongs to the grab; it goes with it.
    QScroller::ungrabGesture(viewport());
    m_delayedInit.stop();
    // clearCells drops each cell's pending value requests before it deletes the cell.
    clearCells();
}

// ---- Building ----------------------------------------------------------------------------------

void ThovraListPage::setStartupDeferral(bool on)
{
    g_startupDeferral = on;
}

// Deferral is turned off first, so any rebuild from now on makes whole pages. The queue is swapped
// into a local vector, so pages queued while this loop runs stay in the shared list for a later
// call instead of changing the vector being walked.
void ThovraListPage::finishStartupPages()
{
    g_startupDeferral = false;
    std::vector<QPointer<ThovraListPage>> pages;
    pages.swap(pagesWithCellsToCome());
    for (const QPointer<ThovraListPage> &page : pages) {
        if (page)
            page->finishCells();
    }
}

// Resumes at m_nextCell with the saved shadow flag and no height limit, so the rest of the section
// is made in one go. Returns at once when nothing is pending. m_building is set so that
// placeCells, if reached during the build, does nothing until the end.
void ThovraListPage::finishCells()
{
    if (m_nextCell < 0)
        return;
    const int first = m_nextCell;
    const size_t made = cells.size();
    setUpdatesEnabled(false);
    m_building = true;
    makeCells(first, m_nextShadow, 0);
    m_building = false;
    // The router is rebuilt so that status data also reaches the cells just added.
    rebuildRouting();
    // What the first cells were given when the page was built and shown.
    const bool visible = isVis();
    // Only the new cells, from index made onwards, catch up: they get a layout, values if
    // RefreshValues has already run on the page, and the show calls if the page is visible.
    for (size_t i = made; i < cells.size(); ++i) {
        ThovraBaseCell *cell = cells[i];
        cell->doLayout(this);
        if (m_valuesAsked)
            cell->RefreshValues();
        if (visible) {
            cell->willShow();
            cell->didShow();
        }
    }
    placeCells();
    // Runs only if DelayedInit has already set dodi. Before that, DelayedInit does this update
    // itself.
    if (dodi)
        iconsVisibilityUpdate();
    setUpdatesEnabled(true);
}

void ThovraListPage::clearCells()
{
    // Cancels any deferred build, so a page still in the startup queue does not resume a list that
    // is gone.
    m_nextCell = -1;
    // Last first, each after its pending value requests are dropped.
    while (!cells.empty()) {
        ThovraBaseCell *cell = cells.back();
        cells.pop_back();
        cell->RemoveFromSenders();
        delete cell;
    }
    // The router refers to the deleted cells and must not route to them.
    m_router.clear();
}

// Parents the cell to the content widget so it scrolls with it, and hands it the page's current
// colours. A zero foreground leaves the cell's own colour. In design one the cell background is
// always the design cell colour, whatever FbgColor holds.
void ThovraListPage::addCell(ThovraBaseCell *cell)
{
    cell->setParent(widget());
    cell->xOwner = this;
    cells.push_back(cell);
    cell->SetspColor(FspColor);
    if (FfgColor)
        cell->SetfgColor(FfgColor);
    cell->SetbgColor(hDesign::getDesignType() == 1 ? hDesign::cellColor() : FbgColor);
    cell->show();
}

// A node of type "emptystartup" gets one cell made from the node itself, and a page without a node
// gets no cells. m_building stays set across the build, so placeCells runs only once, at the end.
void ThovraListPage::RebuildPage()
{
    m_building = true;
    setUpdatesEnabled(false);
    clearCells();
    if (pc && pc->cType != QLatin1String("emptystartup")) {
        if (hDesign::getDesignType() == 1) {
            auto *spacer = new ThovraBaseCell(this, pc);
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
    rebuildRouting();
    m_building = false;
    placeCells();
    setUpdatesEnabled(true);
}

// y starts at the total outer height of the cells that already exist, so a resumed build measures
// from where the first part ended. The check comes before each cell is made, so the cell that
// crosses the limit is still made. Example: no spacer, limit 800, every cell 100 high: cells 0 to
// 8 are made (y reaches 900), and the build stops at i = 9 with m_nextCell = 9. A null section
// makes nothing.
void ThovraListPage::makeCells(int first, bool shadow, int stopBelow)
{
    const ThovraPageComponent *section = pc ? pc->getSection(0) : nullptr;
    int y = 0;
    for (ThovraBaseCell *cell : cells)
        y += cell->outerHeight();
    for (int i = first; section && i < section->getNumberOfCells(); ++i) {
        if (stopBelow > 0 && y > stopBelow) {
            m_nextCell = i;
            m_nextShadow = shadow;
            pagesWithCellsToCome().emplace_back(this);
            return;
        }
        ThovraPageComponent *C = section->getCell(i);
        // A missing node is skipped and leaves the shadow flag as it was.
        if (!C)
            continue;
        ThovraBaseCell *cell = createCell(C, i == 0 ? false : shadow);
        addCell(cell);
        y += cell->outerHeight();
        // The next cell learns whether this node leaves a shadow margin below it. The cell at
        // index 0 always gets false.
        shadow = C->BottomShadowMargin;
    }
    m_nextCell = -1;
}

// "page" and "subpage" always become ThovraPageCell and ignore the registry. Every other type uses
// its registered maker, and a missing maker or a null result falls back to a plain ThovraBaseCell.
ThovraBaseCell *ThovraListPage::createCell(ThovraPageComponent *C, bool prevHasShadow)
{
    const QString &k = C->cType;
    ThovraBaseCell *cell = nullptr;
    if (k == QLatin1String("page") || k == QLatin1String("subpage")) {
        auto *link = new ThovraPageCell(this, C);
        link->setIndiColor(pageIconColor);
        cell = link;
    } else if (const CellMaker maker = cellKinds().value(k)) {
        cell = maker(this, C, prevHasShadow);
    }
    if (!cell)
        cell = new ThovraBaseCell(this, C);

    // These kinds show the node's name on the left. A group header instead shows the name in upper
    // case, below.
    if (isOneOf(k, {"page", "subpage", "switch", "dimmer", "sendvalue", "freevalue", "tempc", "inten", "wind",
                    "press", "humid", "time", "freecontrol", "tempcontrol", "rgb", "ocppcharger"}))
        cell->setLeftText(C->Name);
    if (k == QLatin1String("freevalue")) {
        cell->Setextra(C->extra);
        // Measurement and free-value cells start with the node's current value as a float in dot
        // notation; time cells start with its integer value.
        cell->setValue(C->statusgroup, QString(), floatToStrDot(C->currentFValue()), 0);
    } else if (const QString units = builtInUnits(k); !units.isEmpty()) {
        cell->Setextra(units);
        cell->setValue(C->statusgroup, QString(), floatToStrDot(C->currentFValue()), 0);
    } else if (k == QLatin1String("time")) {
        cell->prevHasShadow = prevHasShadow;
        cell->Setextra(C->extra);
        cell->setValue(C->statusgroup, QString(), QString::number(C->currentIValue()), 0);
    } else if (k == QLatin1String("freecontrol") || k == QLatin1String("tempcontrol")) {
        cell->Setextra(C->extra);
        if (k == QLatin1String("tempcontrol"))
            cell->Setextra(QStringLiteral("units=*s;*g;C,factor=1,shift=0,decimals=2,sendEIS=9.001"));
    } else if (k == QLatin1String("groupheader")) {
        cell->setLeftText(C->Name.toUpper());
        cell->prevHasShadow = prevHasShadow;
        cell->isHeader = true;
        cell->doLayout(this);
    }
    // The node's own options come last, so they win over the built-in ones.
    cell->Setextra(C->extra);
    return cell;
}

// Each cell reports the status names and groups it wants, and whether it wants all of either. A
// cell that wants all of one kind is added with addTargetForAll and also, for the other kind only,
// with its list. Example: allS true with groups {"a"} gives addTargetForAll(cell, true, false) and
// then addTarget(cell, {}, {"a"}).
void ThovraListPage::rebuildRouting()
{
    m_router.clear();
    m_router.setPageComponent(pc);
    for (ThovraBaseCell *cell : cells) {
        QStringList status, groups;
        bool allS = false, allG = false;
        cell->statusRouting(status, groups, allS, allG);
        if (allS || allG)
            m_router.addTargetForAll(cell, allS, allG);
        if (!status.isEmpty() || !groups.isEmpty())
            m_router.addTarget(cell, allS ? QStringList() : status, allG ? QStringList() : groups);
    }
}

// ---- Colours -----------------------------------------------------------------------------------

void ThovraListPage::SetfgColor(TColor c)
{
    // Stored so that cells added later through addCell get the same colour.
    FfgColor = c;
    for (ThovraBaseCell *cell : cells)
        cell->SetfgColor(c);
}

void ThovraListPage::SetspColor(TColor c)
{
    FspColor = c;
    for (ThovraBaseCell *cell : cells)
        cell->SetspColor(c);
}

// In design one the argument is ignored: cells take the design cell colour and the page takes the
// design background. The viewport is repainted because paintEvent fills it with FbgColor.
void ThovraListPage::SetbgColor(TColor c)
{
    if (hDesign::getDesignType() == 1) {
        for (ThovraBaseCell *cell : cells)
            cell->SetbgColor(hDesign::cellColor());
        FbgColor = hDesign::pageBackgroundColor();
    } else {
        for (ThovraBaseCell *cell : cells)
            cell->SetbgColor(c);
        FbgColor = c;
    }
    viewport()->update();
}

void ThovraListPage::setBGimage(const QImage &bmp, int mode)
{
    // Design one shows no background pictures.
    BGbitmap = hDesign::getDesignType() == 1 ? QImage() : bmp;
    bgImageMode = mode;
    updateBackgroundRect();
    viewport()->update();
}

// ---- Layout ------------------------------------------------------------------------------------

int ThovraListPage::scrollOffset() const
{
    return verticalScrollBar()->value();
}

// Skipped during a build and before the content widget exists. Hidden cells take no space. Each
// cell is given its own height, but the next cell starts at its outer height, so the difference
// stays free below the cell. The content widget is then resized to the viewport width and the
// total height, which sets the scroll range.
void ThovraListPage::placeCells()
{
    if (m_building || !widget())
        return;
    const int w = viewport()->width();
    int y = 0;
    for (ThovraBaseCell *cell : cells) {
        if (cell->isHidden())
            continue;
        cell->setGeometry(0, y, w, cell->height());
        y += cell->outerHeight();
    }
    widget()->resize(w, y);
}

// The rectangle is in content coordinates and starts at the scroll offset; paintEvent shifts it
// back. H is the smaller of the content height and the viewport height. An empty picture size or
// content less than a pixel gives the whole viewport.
void ThovraListPage::updateBackgroundRect()
{
    m_bgImageRect = {};
    if (BGbitmap.isNull() || !widget())
        return;
    const double W = widget()->width();
    const double H = qMin<double>(widget()->height(), viewport()->height());
    const double Y0 = scrollOffset();
    const QSizeF b = BGbitmap.deviceIndependentSize();
    if (b.width() <= 0 || b.height() <= 0 || W < 1 || widget()->height() < 1) {
        m_bgImageRect = QRectF(0, Y0, viewport()->width(), viewport()->height());
        return;
    }
    const double sx = W / b.width(), sy = H / b.height();
    // Example for mode 2: content width 400, H 800, picture 200 by 200: sx = 2, sy = 4, so h =
    // min(400, 800) = 400 and the rectangle is (0, Y0 + 200, 400, 400), centred vertically.
    if (bgImageMode == 2) {
        if (sy > sx) {
            const double h = qMin(b.height() * sx, H);
            m_bgImageRect = QRectF(0, Y0 + (H - h) / 2, W, h);
        } else {
            const double w = qMin(b.width() * sy, W);
            m_bgImageRect = QRectF((W - w) / 2, Y0, w, H);
        }
    } else if (bgImageMode == 3) {
        if (sy >= sx) {
            m_bgImageRect = QRectF(0, Y0, qMin(b.width() * sy, W), H);
        } else {
            const double h = qMin(b.height() * sx, H);
            m_bgImageRect = QRectF(0, Y0 + (H - h) / 2, W, h);
        }
    } else {
        m_bgImageRect = QRectF(0, Y0, viewport()->width(), viewport()->height());
    }
}

// Once dodi is set, a hidden page outside a build skips all work; before that, layout always runs.
// A forced repaint updates each cell and the viewport and returns before the background rectangle
// is recomputed.
void ThovraListPage::doLayoutE(QObject *Sender, bool forceRepaint)
{
    if (!isVis() && !m_building && dodi)
        return;
    for (ThovraBaseCell *cell : cells) {
        if (forceRepaint)
            cell->update();
        cell->doLayout(Sender);
    }
    placeCells();
    if (forceRepaint) {
        viewport()->update();
        return;
    }
    updateBackgroundRect();
}

void ThovraListPage::resizeEvent(QResizeEvent *e)
{
    QScrollArea::resizeEvent(e);
    DoResize(this);
}

// Every resize scrolls back to the top before the cells are placed again.
void ThovraListPage::DoResize(QObject *)
{
    verticalScrollBar()->setValue(0);
    placeCells();
    doLayout(this);
}

void ThovraListPage::DoRealign(QObject *)
{
    placeCells();
}

// The background rectangle follows the scroll offset, so the picture stays still on screen while
// the cells move.
void ThovraListPage::ViewPortPositionChange()
{
    markScrollMoment();
    updateBackgroundRect();
    // The background picture stays fixed: the whole viewport is drawn again.
    if (!BGbitmap.isNull())
        viewport()->update();
}

// The dodi guard makes this run only once, even if called again.
void ThovraListPage::DelayedInit()
{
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

// Each cell's visibility follows its node's isVisible(), walking from the last cell to the first.
// The top spacer has no such check and stays shown. placeCells then closes the gaps that hidden
// cells leave.
void ThovraListPage::iconsVisibilityUpdate()
{
    setUpdatesEnabled(false);
    if (pc)
        pc->setGrouping(hDesign::getDesignType() == 1);
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        ThovraBaseCell *cell = *it;
        if (cell->pagecomponent && !cell->isTopSpacer)
            cell->setVisible(cell->pagecomponent->isVisible());
        cell->updategrouping();
        cell->doLayout(this);
    }
    placeCells();
    setUpdatesEnabled(true);
}

// Mode 1 stretches the picture over the viewport. Modes 2 and 3 use the rectangle from
// updateBackgroundRect. Mode 4 tiles it, mode 5 centres it at its natural size, and any other mode
// scales it to fit, keeping the aspect ratio, and centres it.
void ThovraListPage::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), QColor::fromRgba(FbgColor));
    if (BGbitmap.isNull() || hDesign::getDesignType() == 1)
        return;
    // The picture's control lies at the scroll offset: in the viewport it does not move.
    const QRectF control(0, 0, viewport()->width(), viewport()->height());
    // Example: with the rectangle at Y0 = 300 and the scroll offset at 300, the picture is drawn
    // at viewport y 0.
    const QRectF r = m_bgImageRect.translated(0, -scrollOffset());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    switch (bgImageMode) {
    case 1:
        p.drawImage(control, BGbitmap);
        break;
    case 2:
    case 3:
        p.drawImage(r, BGbitmap);
        break;
    case 4:
        p.drawTiledPixmap(control, QPixmap::fromImage(BGbitmap));
        break;
    case 5: {
        const QSizeF s = BGbitmap.deviceIndependentSize();
        p.drawImage(QRectF(QPointF((control.width() - s.width()) / 2, (control.height() - s.height()) / 2), s),
                    BGbitmap);
        break;
    }
    default: {
        QSizeF s = BGbitmap.deviceIndependentSize();
        s.scale(control.size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(QPointF((control.width() - s.width()) / 2, (control.height() - s.height()) / 2), s),
                    BGbitmap);
    }
    }
}

// ---- Navigation --------------------------------------------------------------------------------

void ThovraListPage::GotoPage(ThovraPageComponent *pagecomponent)
{
    // A "subpage" holds a page number in value. The path found from the base page ends at the
    // target node. A value that is not a number, or no match, means nothing happens. Any other
    // node goes to the owner as it is.
    if (!pagecomponent)
        return;
    ThovraPageComponent *target = pagecomponent;
    if (pagecomponent->cType == QLatin1String("subpage")) {
        TDomus *d = TDomus::instance();
        bool ok = false;
        const int number = pagecomponent->value.trimmed().toInt(&ok);
        if (!d || !d->basePage || !ok)
            return;
        const auto path = d->basePage->findPage(number, 0, 15);
        if (path.empty())
            return;
        target = path.back();
    }
    if (xOwner)
        xOwner->gotoPage(target);
}

void ThovraListPage::GoneToPage(ThovraPageComponent *pagecomponent)
{
    // Design one only. The newly shown page's link gets DoAnimation(3) and is marked; the link
    // that was marked before gets DoAnimation(4). Links whose state does not change are left
    // alone.
    if (hDesign::getDesignType() != 1)
        return;
    for (ThovraBaseCell *cell : cells) {
        auto *link = qobject_cast<ThovraPageCell *>(cell);
        if (!link)
            continue;
        if (link->pagecomponent == pagecomponent && !link->pageselected) {
            link->DoAnimation(3);
            link->pageselected = true;
        } else if (link->pagecomponent != pagecomponent && link->pageselected) {
            link->DoAnimation(4);
            link->pageselected = false;
        }
    }
}

bool ThovraListPage::Confirm(QObject *Sender, const QString &msg)
{
    // Without an owner the answer is false.
    return xOwner && xOwner->Confirm(Sender, msg);
}

// ---- Values and status -------------------------------------------------------------------------

void ThovraListPage::processStatusData(const QString &S)
{
    for (const TStatusRecord &r : parseListPageStatus(S))
        m_router.route(r);
}

void ThovraListPage::RefreshValues(QObject *)
{
    // Remembered so that cells made later by finishCells also fetch their values.
    m_valuesAsked = true;
    if (pc)
        pc->refreshValuesDept(2);
    for (ThovraBaseCell *cell : cells)
        cell->RefreshValues();
}

void ThovraListPage::RefreshImages()
{
    for (ThovraBaseCell *cell : cells)
        cell->RefreshImages();
}

// Forwards the call to every cell, first to last. removeAllSenders only drops requests; it does
// not delete cells.
#define HOVRA_TO_CELLS(call)                                                                                             \
    for (ThovraBaseCell *cell : cells)                                                                                 \
        cell->call;

void ThovraListPage::HideWebsites() { HOVRA_TO_CELLS(HideWebsites()) }
void ThovraListPage::ShowWebsites() { HOVRA_TO_CELLS(ShowWebsites()) }
void ThovraListPage::pauseDemoVideo() { HOVRA_TO_CELLS(pauseDemoVideo()) }
void ThovraListPage::showDemoVideo() { HOVRA_TO_CELLS(showDemoVideo()) }
void ThovraListPage::willShow() { HOVRA_TO_CELLS(willShow()) }
void ThovraListPage::willHide() { HOVRA_TO_CELLS(willHide()) }
void ThovraListPage::removeAllSenders() { HOVRA_TO_CELLS(RemoveFromSenders()) }

#undef HOVRA_TO_CELLS

void ThovraListPage::didShow()
{
    for (ThovraBaseCell *cell : cells)
        cell->didShow();
    // A page number that is not a whole number cannot be reported.
    bool ok = false;
    const int number = pc ? pc->value.trimmed().toInt(&ok) : 0;
    if (ok)
        if (TDomus *d = TDomus::instance())
            d->PageOpened(number);
}

bool ThovraListPage::isVis()
{
    // The page counts as visible only if the owner controller also does.
    return isVisible() && xOwner && xOwner->isVis();
}
