/*
 * Shows a floor-plan picture with one PhotoIcon per cell node of the page's sections, placed and
 * sized by per-mille positions on the fitted picture, and opens a pressed icon's cell in a black
 * strip at the page's bottom. Status values arrive as records or single answers; m_index maps each
 * group id to the icons that read it, player icons are matched by their udn, and the open cell
 * gets the groups it reported through statusRouting. While a value is being routed, rebuildPage
 * only sets m_rebuildPending, and the routing entry points rebuild once they finish. A 250 ms tick
 * closes the strip after 10 s without a press, and a press on the background closes it at once.
 */
#include "PhotoPage.h"

#include "BaseCell.h"
#include "Clock.h"
#include "Design.h"
#include "Helpers.h"
#include "ListPage.h"
#include "LocalImageCache.h"
#include "PageComponent.h"
#include "PageController.h"
#include "PhotoIcon.h"
#include "PhotoIconOptions.h"
#include "StatusData.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace PhotoIconOptions;

namespace {

// Holds the hook set by setBusyCheck in a function-local static shared by all pages; it stays
// empty until set, so tick tests it before calling it.
std::function<bool()> &busyCheck()
{
    static std::function<bool()> f;
    return f;
}

// Compares k with each literal in turn; an empty list gives false.
bool isOneOf(const QString &k, std::initializer_list<const char *> kinds)
{
    for (const char *x : kinds)
        if (k == QLatin1String(x))
            return true;
    return false;
}

// The energy manager's overview answers under these ids.
const QString kOverviewId = QStringLiteral("cid844424930131972");
// A widget-form overview is indexed under both ids, so a value arriving under either one reaches
// it.
const QString kOverviewIdPlain = QStringLiteral("844424930131972");

// tick runs every 250 ms, so an idle strip closes between 10 and 10.25 s after the last press.
constexpr qint64 kStripIdleMs = 10000;
// An energy element asks for its data at most this often.
constexpr qint64 kEnergyRequestSeconds = 1800;

// Kinds whose opened cell goes into the strip; the others are only pressed.
bool placedInStrip(const QString &k)
{
    // Only these kinds get a cell built in onIconClick and a strip height from stripHeight.
    return isOneOf(k, {"switch", "scene", "sendvalue", "sendcommand", "semelement", "dimmer", "freecontrol",
                       "tempcontrol", "iconrow", "rgb", "rtc", "sonos", "ocppcharger"});
}

} // namespace

// Replaces any earlier hook for every page, since the hook is one static.
void PhotoPage::setBusyCheck(std::function<bool()> busy)
{
    busyCheck() = std::move(busy);
}

PhotoPage::PhotoPage(PageController *owner, PageComponent *pci) : QWidget(owner), pc(pci), m_owner(owner)
{
    // paintEvent fills the whole rect with the background colour first, so Qt need not erase
    // before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (pc) {
        const Controller *d = Controller::instance();
        // In a demonstration the full-screen wish is ignored.
        if (pc->extraraw.contains(QLatin1String("pagefullscreen")) && !(d && d->demo > 0))
            preferFS = true;
        // Later matches overwrite earlier ones, so if the extras name both border 1 and border 3,
        // bordertype ends as 3.
        for (int t = 1; t <= 3; ++t)
            if (pc->extraraw.contains(QStringLiteral("pageborder=%1").arg(t)))
                bordertype = t;
        pageIconColor = pc->pageIconColor;
    }
    if (owner)
        setGeometry(owner->rect());
    // The foreground is loaded before rebuildPage and doLayout, because icon layout is fitted to
    // the picture's rectangle.
    loadForeground();

    m_strip = new QWidget(this);
    m_strip->setObjectName(QStringLiteral("photoStrip"));
    m_strip->setAutoFillBackground(true);
    QPalette pal = m_strip->palette();
    pal.setColor(QPalette::Window, Qt::black);
    m_strip->setPalette(pal);
    // The strip starts at zero height just below the page's bottom edge, hidden until a cell
    // opens.
    m_strip->setGeometry(0, height(), width(), 0);

    rebuildPage();

    // The page settles (fonts, the frame's final size) shortly after it is made.
    for (auto [timer, ms] : {std::pair{&m_relayout800, 800}, std::pair{&m_relayout1300, 1300}}) {
        // Two one-shot relayouts, at 800 and 1300 ms, redo the layout once fonts and the frame's
        // size have settled.
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this] { doLayoutFR(); });
        timer->start(ms);
    }
    m_repaint.setSingleShot(true);
    connect(&m_repaint, &QTimer::timeout, this, [this] { update(); });
    // The tick only acts while a cell is open.
    connect(&m_tick, &QTimer::timeout, this, [this] { tick(); });
    m_tick.start(250);
    doLayout(this);
}

PhotoPage::~PhotoPage()
{
    // Timers stop first so no timeout reaches a page being torn down; the cell and icons go next,
    // then the page stops being an answer receiver.
    m_tick.stop();
    m_relayout800.stop();
    m_relayout1300.stop();
    m_repaint.stop();
    closeCell();
    clearIcons();
    if (Controller *d = Controller::instance())
        d->removeAllSenders(this);
}

// ---- Building ----------------------------------------------------------------------------------

void PhotoPage::loadForeground()
{
    // Reset first, so a missing or non-numeric fgImageID or a missing cache leaves no picture.
    m_fgImage = QImage();
    if (!pc)
        return;
    bool ok = false;
    const int id = pc->getExtraValue(QStringLiteral("fgImageID"), true).trimmed().toInt(&ok);
    LocalImageCache *li = LocalImageCache::instance();
    if (!ok || !li)
        return;
    const QImage img = li->getImage(id, 0);
    // An empty picture counts as none.
    if (!img.isNull() && img.width() > 0 && img.height() > 0)
        m_fgImage = img;
}

// Pops from the back and unregisters each icon from the controller before deleting it, so no
// pending answer reaches a deleted icon; the index and player list hold raw pointers and are
// cleared with them.
void PhotoPage::clearIcons()
{
    Controller *d = Controller::instance();
    while (!icons.empty()) {
        PhotoIcon *icon = icons.back();
        icons.pop_back();
        if (d)
            d->removeAllSenders(icon);
        delete icon;
    }
    m_index.clear();
    m_playerIcons.clear();
}

void PhotoPage::rebuildPage()
{
    // A value being routed led here (a widget's own doing): the icons go once routing is over.
    if (m_routing) {
        // processStatusData and processStatusString run the rebuild once their routing is over.
        m_rebuildPending = true;
        return;
    }
    if (pc)
        pc->fillColors();
    // Updates stay off while icons are replaced, so no half-built page is painted.
    setUpdatesEnabled(false);
    clearIcons();
    double isize = pc ? strToFloatDef(pc->getExtraValue(QStringLiteral("poss"), true), 100) : 100;
    double ifontsize = pc ? strToFloatDef(pc->getExtraValue(QStringLiteral("fontsize"), true), 100) : 100;
    // A factor below 10 falls back to 100; e.g. a poss of "5" gives 100, and text that does not
    // parse gives 100 through the default.
    if (isize < 10)
        isize = 100;
    if (ifontsize < 10)
        ifontsize = 100;
    for (int s = 0; pc && s < pc->getNumberOfSections(); ++s) {
        const PageComponent *section = pc->getSection(s);
        if (!section)
            continue;
        // The section's cells in order (asking for the i-th cell would walk the children each time).
        for (const auto &child : section->children) {
            PageComponent *C = child.get();
            if (!C || !PageComponent::isCellType(C->cType))
                continue;
            // Each cell node gets an icon, with the page node passed as its defaults.
            auto *icon = new PhotoIcon(this, C, isize, ifontsize, pc);
            icon->onClick = [this](PhotoIcon *pi, bool longPress) { onIconClick(pi, longPress); };
            icons.push_back(icon);
        }
    }
    // Any open cell is closed, since it may belong to a node whose icon has just been replaced.
    closeCell();
    rebuildIndex();
    // The node router starts empty and is reset to this page node.
    m_nodeRouter.clear();
    m_nodeRouter.setPageComponent(pc);
    iconsVisibilityUpdate();
    doLayoutE(this, false);
    setUpdatesEnabled(true);
}

void PhotoPage::iconsVisibilityUpdate()
{
    // Each icon's visibility follows its node.
    for (PhotoIcon *icon : icons)
        icon->setVisible(icon->pc->isVisible());
}

// An empty id is never indexed. rebuildIndex adds all of one icon's ids before the next icon, so
// checking only the last entry keeps each icon once per id; e.g. an rgb icon whose RSt and GSt
// name the same group sits once under that group.
void PhotoPage::index(const QString &id, PhotoIcon *icon)
{
    if (id.isEmpty())
        return;
    std::vector<PhotoIcon *> &v = m_index[id];
    if (v.empty() || v.back() != icon)
        v.push_back(icon);
}

void PhotoPage::rebuildIndex()
{
    m_index.clear();
    m_playerIcons.clear();
    for (PhotoIcon *icon : icons) {
        const PageComponent *n = icon->pc;
        const QString &k = n->cType;
        // Only colours and the controls' second value read the later passes of a record.
        icon->statusPasses = isOneOf(k, {"rgb", "tempcontrol", "freecontrol"}) ? 3 : 1;
        if (k == QLatin1String("sonos")) {
            // A player icon without a udn gets no player values.
            if (!n->getExtraValue(QStringLiteral("udn"), true).isEmpty())
                m_playerIcons.push_back(icon);
        } else if (k == QLatin1String("rgb")) {
            for (const char *o : {"RSt", "GSt", "BSt"})
                index(n->getExtraValue(QLatin1String(o)), icon);
        } else if (k == QLatin1String("rtc")) {
            if (!n->value.isEmpty())
                index(QStringLiteral("rtc") + n->value, icon);
        } else if (k == QLatin1String("iconrow")) {
            // The rule count is clamped to 0..100; text that does not parse gives 0 rules.
            const int count = qBound(0, strToIntDef(n->getExtraValue(QStringLiteral("nroficons")), 0), 100);
            for (int i = 0; i < count; ++i) {
                const IconRowRule r = parseIconRowRule(n->getExtraValue(QStringLiteral("icon%1stat").arg(i)),
                                                       n->getExtraValue(QStringLiteral("icon%1icim").arg(i)));
                if (r.valid)
                    index(r.group, icon);
            }
        } else if (k == QLatin1String("ocppcharger")) {
            index(chargerStatusId(n->statusGroup), icon);
        } else if (k == QLatin1String("semelement")) {
            // The widget form listens to the overview ids; an element listens to its trimmed
            // status id.
            if (icon->form == Form::Widget) {
                index(kOverviewId, icon);
                index(kOverviewIdPlain, icon);
            } else {
                // An element reacts to its own id only.
                index(n->statusGroup.trimmed(), icon);
            }
        } else {
            index(n->statusGroup, icon);
            // These controls also read their second value, under the id in ct.
            if (k == QLatin1String("tempcontrol") || k == QLatin1String("freecontrol"))
                index(n->getExtraValue(QStringLiteral("ct")), icon);
        }
    }
}

// ---- Layout ------------------------------------------------------------------------------------

void PhotoPage::resizeEvent(QResizeEvent *)
{
    doResize(this);
}

void PhotoPage::doLayoutE(QObject *, bool forceRepaint)
{
    const double W = width(), H = height();
    // By default the margin is 10 px at the sides and top, with a bottom margin of the scaled 75
    // plus 10; border type 1 drops all margins and type 2 uses 40 all round.
    double m = 10, b = Design::scaleFactor() * 75 + 10;
    if (bordertype == 1)
        m = b = 0;
    else if (bordertype == 2)
        m = b = 40;
    if (m_fgImage.isNull()) {
        m_pictureRect = QRectF(0, 0, W, H);
    } else {
        const QSizeF bs = m_fgImage.deviceIndependentSize();
        // A page smaller than its margins shows the plan at no size, never mirrored.
        const double s = qMax(0.0, qMin((W - 2 * m) / bs.width(), (H - m - b) / bs.height()));
        const double w = s * bs.width(), h = s * bs.height();
        m_pictureRect = QRectF((W - w) / 2, (H - b + m - h) / 2, w, h);
    }
    const double x0 = m_pictureRect.x(), y0 = m_pictureRect.y();
    const double w = m_pictureRect.width(), h = m_pictureRect.height();
    for (PhotoIcon *icon : icons) {
        icon->lenX = w;
        // An icon's side is poss/1500 of the plan width; poss 100 on an 881 px plan gives about
        // 58.7 px.
        double iw = w * icon->poss / 1500, ih = iw;
        // A text's height comes from poss; its width comes from sizex, or from fontsize/4000 of
        // the plan per character (the current text's length for time, 30 characters otherwise).
        if (icon->istext) {
            ih = w * icon->poss / 1500;
            if (icon->sizex > 0)
                iw = w * icon->sizex / 1000;
            else if (icon->pc->cType == QLatin1String("time"))
                iw = w * icon->fontsize / 4000 * qMax<qsizetype>(1, icon->text().size());
            else
                iw = w * icon->fontsize / 4000 * 30;
        } else if (icon->sizeset && icon->pixelSized()) {
            // Pixel-sized widgets take sizex and sizey as pixels, not per-mille.
            iw = icon->sizex;
            ih = icon->sizey;
        } else if (icon->sizeset) {
            // Explicit sizes are per-mille of the plan's width and height.
            iw = w * icon->sizex / 1000;
            ih = h * icon->sizey / 1000;
        }
        // Positions are per-mille of the plan, measured from its top-left corner.
        double x = x0 + w * icon->posx / 1000;
        const double y = y0 + h * icon->posy / 1000;
        // A right-aligned text ends at posx instead of starting there.
        if (icon->istext && icon->alignright)
            x -= iw;
        // Negative sizes are clamped to zero.
        icon->setGeometry(QRectF(x, y, qMax(0.0, iw), qMax(0.0, ih)).toRect());
        icon->doLayoutIcon();
    }
    // Widgets lowest, texts above them, pictures on top.
    for (PhotoIcon *icon : icons)
        if (!icon->istext && !icon->isicon)
            icon->raise();
    for (PhotoIcon *icon : icons)
        if (icon->istext)
            icon->raise();
    for (PhotoIcon *icon : icons)
        if (icon->isicon)
            icon->raise();
    // Placed after the icons so the raised strip sits above them.
    placeStrip();
    m_bgImageRect = QRectF(0, 0, W, H);
    if (!m_bgImage.isNull()) {
        const QSizeF bs = m_bgImage.deviceIndependentSize();
        const double sx = W / bs.width(), sy = H / bs.height();
        // Mode 2 fits the whole picture inside the page, centred; e.g. 500x500 on 1000x800 gives
        // sx 2, sy 1.6, so ww 800 at x 100. Mode 3 scales to cover, left-anchored or vertically
        // centred. Other modes stretch to the page; 4 and 5 are drawn separately in paintEvent.
        if (bgImageMode == 2) {
            if (sy > sx) {
                const double hh = qMin(bs.height() * sx, H);
                m_bgImageRect = QRectF(0, (H - hh) / 2, W, hh);
            } else {
                const double ww = qMin(bs.width() * sy, W);
                m_bgImageRect = QRectF((W - ww) / 2, 0, ww, H);
            }
        } else if (bgImageMode == 3) {
            if (sy >= sx)
                m_bgImageRect = QRectF(0, 0, bs.width() * sy, H);
            else
                m_bgImageRect = QRectF(0, (H - bs.height() * sx) / 2, W, bs.height() * sx);
        }
    }
    // Repaints only when forced or when the page is visible.
    if (forceRepaint || isVis())
        update();
}

int PhotoPage::stripHeight() const
{
    // Zero height means the strip is hidden.
    if (!m_cell || !m_cell->pageComponent)
        return 0;
    const PageComponent *N = m_cell->pageComponent;
    const QString &k = N->cType;
    if (!placedInStrip(k))
        return 0;
    // These variants still get a cell in onIconClick, but their strip stays at height 0.
    if ((k == QLatin1String("dimmer") && !N->getExtraValue(QStringLiteral("colorTempID")).isEmpty()) ||
        (k == QLatin1String("switch") && !N->getExtraValue(QStringLiteral("posID")).isEmpty()))
        return 0;
    const bool one = Design::getDesignType() == 1;
    if (k == QLatin1String("rtc"))
        // The large thermostat cell knows its height (with or without its fan button and mode
        // row); the strip takes exactly that, so nothing of it is cut.
        return one ? 0 : m_cell->height();
    // Outside design 1 every strip kind but rtc is 75 px; design 1 sizes by kind.
    if (!one)
        return Design::px(75);
    if (k == QLatin1String("tempcontrol") || k == QLatin1String("freecontrol"))
        return Design::px(130);
    if (k == QLatin1String("sonos"))
        return Design::px(212);
    return Design::px(90);
}

void PhotoPage::placeStrip()
{
    const int h = stripHeight();
    int w = width(), x = 0;
    // A player strip is at most 500 px wide and centred.
    if (m_cell && m_cell->pageComponent && m_cell->pageComponent->cType == QLatin1String("sonos")) {
        w = qMin(w, 500);
        x = (width() - w) / 2;
    }
    m_strip->setGeometry(x, height() - h, w, h);
    m_strip->setVisible(h > 0);
    if (m_cell && h > 0) {
        // The cell keeps its own height, centred in the strip.
        m_cell->resize(w, m_cell->height());
        m_cell->doLayout(this);
        m_cell->move(0, qMax(0, (h - m_cell->height()) / 2));
    }
    // Raised so the strip stays above icons that were raised during layout.
    m_strip->raise();
}

void PhotoPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(m_bgColor));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    // Design 1 draws no background picture; setBGimage also drops it there.
    if (!m_bgImage.isNull() && Design::getDesignType() != 1) {
        switch (bgImageMode) {
        case 4:
            p.drawTiledPixmap(rect(), QPixmap::fromImage(m_bgImage));
            break;
        case 5: {
            const QSizeF s = m_bgImage.deviceIndependentSize();
            p.drawImage(QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s), m_bgImage);
            break;
        }
        default:
            p.drawImage(m_bgImageRect, m_bgImage);
        }
    }
    // Without a foreground only the background is drawn.
    if (m_fgImage.isNull() || m_pictureRect.isEmpty())
        return;
    // In design 1 with border 2, a rounded shadow offset by 3 px is drawn and the plan is clipped
    // to the rounded shape; radius 3 for colour scheme 5 and above, 21 below.
    if (bordertype == 2 && Design::getDesignType() == 1) {
        const double radius = Design::getColorScheme() >= 5 ? 3 : 21;
        QPainterPath path;
        path.addRoundedRect(m_pictureRect, radius, radius);
        p.fillPath(path.translated(3, 3), QColor::fromRgba(Design::photoShadowColor()));
        p.setClipPath(path);
    }
    p.drawImage(m_pictureRect, m_fgImage);
}

// ---- Colours and pictures ----------------------------------------------------------------------

void PhotoPage::setBgColor(Rgba c)
{
    // Design 1 ignores the given colour and uses the design's page colour.
    m_bgColor = Design::getDesignType() == 1 ? Design::photoPageBackgroundColor() : c;
    update();
}

void PhotoPage::setBGimage(const QImage &bmp, int mode)
{
    m_bgImage = Design::getDesignType() == 1 ? QImage() : bmp;
    bgImageMode = mode;
    // Re-runs layout so m_bgImageRect matches the new picture and mode.
    doLayoutE(this, false);
}

void PhotoPage::refreshImages()
{
    // The foreground is only reloaded when missing; the icons are always rebuilt.
    if (m_fgImage.isNull())
        loadForeground();
    rebuildPage();
}

// ---- Clicks and the strip ----------------------------------------------------------------------

void PhotoPage::mousePressEvent(QMouseEvent *e)
{
    // Icons take their own presses, so this handles presses on the plan or background only.
    if (e->button() == Qt::LeftButton)
        bgClick();
}

void PhotoPage::closeCell()
{
    if (!m_cell) {
        m_cellGroups.clear();
        return;
    }
    // m_cell is cleared before the cell is touched, so anything re-entering sees no open cell.
    BaseCell *cell = m_cell;
    m_cell = nullptr;
    m_cellGroups.clear();
    cell->removeFromSenders();
    cell->hide();
    // The cell may be the one whose event led here: it goes once that event is over.
    cell->setParent(nullptr);
    cell->deleteLater();
    // The strip collapses to zero height below the page.
    if (m_strip)
        m_strip->setGeometry(0, height(), width(), 0);
}

void PhotoPage::bgClick()
{
    // Closing then placing hides the strip, since stripHeight is 0 with no cell.
    closeCell();
    placeStrip();
}

void PhotoPage::userActive()
{
    m_lastUserActive = Clock::nowMs();
}

// The idle timer only runs against an open cell; m_lastUserActive is set by each icon press.
void PhotoPage::tick()
{
    if (!m_cell)
        return;
    // A popup the cell opened is activity on this page while it is open.
    if (busyCheck() && busyCheck()())
        userActive();
    if (Clock::nowMs() - m_lastUserActive > kStripIdleMs)
        bgClick();
}

void PhotoPage::onIconClick(PhotoIcon *pi, bool longPress)
{
    userActive();
    if (Controller *d = Controller::instance())
        d->userAction();
    PageComponent *N = pi->pc;
    const QString &k = N->cType;
    // A press on the icon whose cell is already open skips building and goes straight to the press
    // handling below.
    if (!m_cell || m_cell->pageComponent != N) {
        closeCell();
        N->inPhotoPage = true;
        // The energy overview opens nothing; links go where they point.
        if (k == QLatin1String("semelement") && pi->form == Form::Widget) {
            placeStrip();
            return;
        }
        if (k == QLatin1String("page") || k == QLatin1String("subpage")) {
            placeStrip();
            gotoPage(N);
            return;
        }
        // Kinds that are not placed in the strip build no cell.
        if (!placedInStrip(k) || (k == QLatin1String("sonos") && N->extra.contains(QLatin1String("compactplayer=1")))) {
            placeStrip();
            return;
        }
        // The node is marked as both top and bottom of its group, so the cell is drawn as a group
        // of one.
        N->topOfGroup = true;
        N->bottomOfGroup = true;
        const bool one = Design::getDesignType() == 1;
        BaseCell *cell = ListPage::makeCell(m_strip, N, false, pageIconColor);
        cell->setParent(m_strip);
        cell->xOwner = this;
        cell->setSpColor(0);
        cell->selectAnimation = false;
        // Classic: the page's own text colour, or one that reads on the cell's ground.
        const Rgba readable = isLightColor(m_bgColor) ? 0xFF000000 : 0xFFFFFFFF;
        cell->setFgColor(one ? Design::cellTextColor() : (pc && pc->fgColorSet ? pc->fgColor : readable));
        if (k == QLatin1String("rtc") && !one) {
            // A classic thermostat strip takes the page's background, or white when none is set
            // (0).
            const Rgba bg = pc && pc->bgColor ? pc->bgColor : 0xFFFFFFFF;
            QPalette pal = m_strip->palette();
            pal.setColor(QPalette::Window, QColor::fromRgba(bg));
            m_strip->setPalette(pal);
            cell->setBgColor(bg);
        } else {
            QPalette pal = m_strip->palette();
            pal.setColor(QPalette::Window, Qt::black);
            m_strip->setPalette(pal);
            // Classic: the cell keeps the page's ground, as on a list page, inside the black strip.
            cell->setBgColor(one ? Design::cellColor() : m_bgColor);
        }
        m_cell = cell;
        QStringList groups;
        bool allS = false, allG = false;
        // statusRouting fills m_cellGroups, which processStatusData uses to pass record values to
        // the open cell; the other outputs are not kept.
        cell->statusRouting(m_cellGroups, groups, allS, allG);
        // Laid out before showing and asked for values before placeStrip, which for rtc sizes the
        // strip to the cell's height.
        cell->doLayout(this);
        cell->show();
        cell->refreshValues();
        placeStrip();
        // In design 1 a thermostat's strip height is 0, so the cell is selected at once instead of
        // shown in the strip.
        if (k == QLatin1String("rtc") && one)
            cell->selectCell(this);
        // Repaints the page 300 ms later.
        m_repaint.start(300);
    }
    if (!m_cell)
        return;
    // A short press selects the cell unless noswitchonoff is set; a long press on sendvalue taps
    // the cell's centre, e.g. (200, 45) for a 400x90 cell.
    if (!longPress && !pi->noswitchonoff)
        m_cell->selectCell(this);
    else if (longPress && k == QLatin1String("sendvalue"))
        m_cell->doLongTap(m_cell->width() / 2.0, m_cell->height() / 2.0);
}

// ---- Navigation --------------------------------------------------------------------------------

void PhotoPage::gotoPage(PageComponent *pageComponent)
{
    // A subpage is resolved by the number in its value; a non-numeric value, no controller or no
    // base page, or no path found leaves the page where it is.
    if (!pageComponent)
        return;
    PageComponent *target = pageComponent;
    if (pageComponent->cType == QLatin1String("subpage")) {
        Controller *d = Controller::instance();
        bool ok = false;
        const int number = pageComponent->value.trimmed().toInt(&ok);
        if (!d || !d->basePage || !ok)
            return;
        const auto path = d->basePage->findPage(number, 0, 15);
        if (path.empty())
            return;
        // The last node on the found path is the target.
        target = path.back();
    }
    if (m_owner)
        m_owner->gotoPage(target);
}

// Without an owner the answer is no, given at once.
void PhotoPage::confirm(QObject *Sender, const QString &msg, std::function<void(bool)> then)
{
    if (m_owner)
        m_owner->confirm(Sender, msg, std::move(then));
    else
        then(false);
}

// ---- Values ------------------------------------------------------------------------------------

void PhotoPage::processStatusData(const QString &S)
{
    // For each parsed record: the node router, the players, the icons indexed under its group,
    // then the open cell if it listed the group.
    m_routing = true;
    for (const StatusRecord &r : parsePhotoPageStatus(S)) {
        m_nodeRouter.route(r);
        playerStatus(r.group, r.value, 0);
        // Three passes (the colour channels take theirs by pass); the group is looked up once,
        // and only the kinds that read a later pass see it.
        if (const auto it = m_index.find(r.group); it != m_index.end())
            for (int pass = 0; pass < 3; ++pass)
                for (PhotoIcon *icon : it->second)
                    if (pass < icon->statusPasses)
                        applyStatus(icon, r.group, r.value, pass);
        // The record's value type is passed to the cell.
        if (m_cell && m_cellGroups.contains(r.group))
            m_cell->processStatusString(r.group, r.value, r.vtype);
    }
    // A rebuild asked for during routing runs here, after all records.
    m_routing = false;
    if (m_rebuildPending) {
        m_rebuildPending = false;
        rebuildPage();
    }
}

// A single answer is routed with the tag it was requested with (e.g. 1 and 2 for an rgb icon's
// green and blue); the node router and the open cell do not see it.
void PhotoPage::processStatusString(const QString &id, const QString &value, int tag)
{
    m_routing = true;
    playerStatus(id, value, tag);
    if (const auto it = m_index.find(id); it != m_index.end())
        for (PhotoIcon *icon : it->second)
            applyStatus(icon, id, value, tag);
    m_routing = false;
    if (m_rebuildPending) {
        m_rebuildPending = false;
        rebuildPage();
    }
}

void PhotoPage::playerStatus(const QString &id, const QString &value, int tag)
{
    for (PhotoIcon *icon : m_playerIcons) {
        const QString udn = icon->pc->getExtraValue(QStringLiteral("udn"), true);
        // The player's udn must occur in the id; ids containing UPNPuuid are skipped.
        if (id.contains(udn) && !id.contains(QLatin1String("UPNPuuid")))
            icon->widgetValue(id, value, tag);
    }
}

void PhotoPage::applyStatus(PhotoIcon *icon, const QString &id, const QString &value, int tag)
{
    PageComponent *n = icon->pc;
    const QString &k = n->cType;
    // A widget-form icon gets every value routed to it, whatever the kind.
    if (icon->form == Form::Widget) {
        icon->widgetValue(id, value, tag);
        return;
    }
    // Most kinds react only at pass or tag 0 and only to their own status group, matched exactly.
    const bool own = n->statusGroup == id;
    if (k == QLatin1String("switch")) {
        if (own && tag == 0)
            icon->setOnOff(value == QLatin1String("1"));
    } else if (k == QLatin1String("dimmer")) {
        if (own && tag == 0) {
            const int d = clampPercent(strToIntDef(value, 0));
            // Any level above 0 shows as on; the level is also stored in the node and shown as
            // dim.
            icon->setOnOff(d > 0);
            icon->storeDimLevel(d);
            icon->setDimTo(d);
        }
    } else if (isOneOf(k, {"tempc", "humid", "inten", "press", "wind", "freevalue"})) {
        if (own && tag == 0)
            icon->setFValue(strToFloatDef(value, 0));
    } else if (k == QLatin1String("time")) {
        if (own && tag == 0)
            icon->setIValue(strToIntDef(value, 0), 0);
    } else if (isOneOf(k, {"flextext", "albumcover", "weatherinfo"})) {
        if (own && tag == 0)
            icon->setStringValue(value);
    } else if (k == QLatin1String("ocppcharger")) {
        // The charger keeps the raw value in its node.
        n->setCurrentSValue(value);
    } else if (k == QLatin1String("semelement")) {
        if (tag == 0)
            energyElementStatus(icon, id);
    } else if (k == QLatin1String("tempcontrol") || k == QLatin1String("freecontrol")) {
        if (own && tag == 0)
            icon->setFValue(strToFloatDef(value, 0));
        // The second value arrives at tag 1 under the id in ct.
        if (tag == 1 && n->getExtraValue(QStringLiteral("ct")) == id)
            n->setCurrentFValue2(strToFloatDef(value, 0));
    } else if (k == QLatin1String("rgb")) {
        static const char *const channel[] = {"RSt", "GSt", "BSt"};
        // Each channel reacts only at its own tag; e.g. a record under the RSt id reaches the icon
        // at pass 0 as the red value.
        if (tag >= 0 && tag <= 2 && n->getExtraValue(QLatin1String(channel[tag])) == id)
            icon->setIValue(strToIntDef(value, 0), tag);
    } else if (k == QLatin1String("rtc")) {
        // The value is base64 text, kept decoded in the node; its iconState and heatCoolState go
        // to the icon as tags 99 and 98, defaulting to 1 when missing or not numeric.
        const QString text = QString::fromUtf8(QByteArray::fromBase64(value.toLatin1()));
        n->sValue1 = text;
        const KeyValue state = findKeyValue(text, QStringLiteral("iconState"));
        const KeyValue heatCool = findKeyValue(text, QStringLiteral("heatCoolState"));
        icon->setIValue(strToIntDef(state.value, 1), 99);
        icon->setIValue(strToIntDef(heatCool.value, 1), 98);
    } else if (k == QLatin1String("iconrow")) {
        const int count = qBound(0, strToIntDef(n->getExtraValue(QStringLiteral("nroficons")), 0), 100);
        for (int i = 0; i < count; ++i) {
            const IconRowRule r = parseIconRowRule(n->getExtraValue(QStringLiteral("icon%1stat").arg(i)),
                                                   n->getExtraValue(QStringLiteral("icon%1icim").arg(i)));
            // Each valid rule naming this id sets its picture number on or off.
            if (r.valid && r.group == id)
                icon->setOnOff2(iconRowMatches(r, value), r.pictureNumber);
        }
    }
}

void PhotoPage::energyElementStatus(PhotoIcon *icon, const QString &id)
{
    PageComponent *n = icon->pc;
    // A status group that is not a number gives 0, so nothing is asked.
    const qint64 S = strToInt64Def(n->statusGroup, 0);
    // Only the element's own id; nothing while disconnected or in a demonstration; one request
    // per half hour (the time of the last one is kept in the node).
    if (S == 0 || id != n->statusGroup.trimmed())
        return;
    const Controller *d = Controller::instance();
    if (!d || d->demo > 0 || !d->connected)
        return;
    const qint64 nowSeconds = QDateTime::currentSecsSinceEpoch();
    // The node's current value holds the last request time in seconds; e.g. last at 1000, now
    // 2700: 1700 <= 1800, skipped; at 2801 it asks. The first status always asks.
    if (!icon->firsttime && nowSeconds - qint64(n->currentFValue()) <= kEnergyRequestSeconds)
        return;
    icon->firsttime = false;
    n->setCurrentFValue(double(nowSeconds));
    if (IComponentController *c = PageComponent::controller())
        c->getSEMjson(quint64(S), n, 0);
}

void PhotoPage::requestIconValues(PhotoIcon *icon, Controller *d)
{
    PageComponent *n = icon->pc;
    const QString &k = n->cType;
    // A widget that asks for itself is done here.
    if (icon->requestWidgetValues())
        return;
    // Skips empty groups and the group "0".
    auto ask = [&](const QString &group, int tag) {
        if (!group.isEmpty() && group != QLatin1String("0"))
            d->getValueForGroup(group, this, tag);
    };
    if (k == QLatin1String("sonos")) {
        const QString udn = n->getExtraValue(QStringLiteral("udn"), true);
        if (!udn.isEmpty())
            d->getValueForGroup(QStringLiteral("sonosext-") + udn, this, 0);
    } else if (isOneOf(k, {"switch", "dimmer", "tempc", "humid", "press", "inten", "wind", "freevalue", "time",
                           "flextext", "albumcover", "weatherinfo"})) {
        if (!n->statusGroup.isEmpty())
            d->getValueForGroup(n->statusGroup, this, 0);
    } else if (k == QLatin1String("semelement")) {
        if (icon->form == Form::Widget)
            d->getValueForGroup(kOverviewId, this, 0);
        // Elements ask through their status (energyElementStatus), with its limits.
    } else if (k == QLatin1String("ocppcharger")) {
        const QString id = chargerStatusId(n->statusGroup);
        if (!id.isEmpty())
            d->getValueForGroup(id, this, 0);
    } else if (k == QLatin1String("tempcontrol") || k == QLatin1String("freecontrol")) {
        if (!n->statusGroup.isEmpty())
            d->getValueForGroup(n->statusGroup, this, 0);
        ask(n->getExtraValue(QStringLiteral("ct")), 1);
    } else if (k == QLatin1String("rgb")) {
        ask(n->getExtraValue(QStringLiteral("RSt")), 0);
        ask(n->getExtraValue(QStringLiteral("GSt")), 1);
        ask(n->getExtraValue(QStringLiteral("BSt")), 2);
    } else if (k == QLatin1String("iconrow")) {
        const int count = qBound(0, strToIntDef(n->getExtraValue(QStringLiteral("nroficons")), 0), 100);
        for (int i = 0; i < count; ++i) {
            // A rule's status is split at '-', needs more than three parts and a non-empty first
            // part, and is asked with the rule's number as tag.
            const QStringList parts = n->getExtraValue(QStringLiteral("icon%1stat").arg(i)).split(QLatin1Char('-'));
            if (parts.size() > 3 && !parts[0].isEmpty())
                d->getValueForGroup(parts[0], this, i);
        }
    } else if (k == QLatin1String("rtc")) {
        if (!n->value.isEmpty())
            d->getValueForGroup(QStringLiteral("rtc") + n->value, this, 0);
    }
}

void PhotoPage::refreshValues(QObject *)
{
    // The page node refreshes to depth 2 before each icon asks for its values.
    if (pc)
        pc->refreshValuesDept(2);
    if (Controller *d = Controller::instance())
        for (PhotoIcon *icon : icons)
            requestIconValues(icon, d);
    if (m_cell)
        m_cell->refreshValues();
}

void PhotoPage::removeAllSenders()
{
    Controller *d = Controller::instance();
    if (!d)
        return;
    // The page, the open cell and each icon stop receiving answers.
    d->removeAllSenders(this);
    if (m_cell)
        m_cell->removeFromSenders();
    for (PhotoIcon *icon : icons)
        d->removeAllSenders(icon);
}

// ---- Showing -----------------------------------------------------------------------------------

void PhotoPage::hideWebsites()
{
    for (PhotoIcon *icon : icons)
        icon->hideWebsites();
}

void PhotoPage::showWebsites()
{
    for (PhotoIcon *icon : icons)
        icon->showWebsites();
}

void PhotoPage::willHide()
{
    // Websites are hidden first; the full-view wish is withdrawn only if this page made it.
    hideWebsites();
    if (preferFS && m_owner)
        m_owner->setPreferFullView(false);
    for (PhotoIcon *icon : icons)
        icon->willHide();
}

void PhotoPage::didShow()
{
    // The owner gets the page's full-view wish on each showing, true or false.
    if (m_owner)
        m_owner->setPreferFullView(preferFS);
    showWebsites();
    for (PhotoIcon *icon : icons)
        icon->didShow();
    bool ok = false;
    // The page number is reported only when the node's value is a number.
    const int number = pc ? pc->value.trimmed().toInt(&ok) : 0;
    if (ok)
        if (Controller *d = Controller::instance())
            d->pageOpened(number);
}

bool PhotoPage::isVis()
{
    // Visible only if this widget and its owner both count as visible.
    return isVisible() && m_owner && m_owner->isVis();
}
