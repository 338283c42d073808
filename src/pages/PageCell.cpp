/*
 * A page-link cell: the constructor places the chevron picture in a box at the right, sized and
 * tinted for the current design, and setExtra reads the icon keys from the cell's extra string.
 * Selecting the cell either schedules a page change through the owner page or reports the cell to
 * a linked parent's callback. The page change runs as a cancellable task held in m_goTask; it
 * captures a guarded pointer, and the destructor cancels it, so a deleted cell never navigates.
 */
#include "PageCell.h"

#include "IPage.h"
#include "LocalImageCache.h"
#include "PageComponent.h"
#include "Helpers.h"

namespace {

// Gives none when no cache instance exists. A tint of 0 returns the plain picture; any other tint
// goes through imageNamedOfColor. Both are drawn at a square of side pixels.
QImage resourceImage(const QString &name, Rgba tint, int side, qreal dpr)
{
    LocalImageCache *li = LocalImageCache::instance();
    if (!li)
        return {};
    return tint ? li->imageNamedOfColor(name, tint, QSize(side, side), dpr)
                : li->getResourceImage(name, QSize(side, side), dpr);
}

} // namespace

PageCell::PageCell(QWidget *owner, PageComponent *pc) : BaseCell(owner, pc)
{
    rightImage = new CellImage(this);
    const qreal dpr = devicePixelRatioF();
    if (designOne()) {
        selectAnimation = false;
        const int side = int(SF * 50);
        // This vertical margin centres the side-high box in the cell and adds 15. For example,
        // with a height of 80 and SF at 1: side is 50 and tb is 15 + 15 = 30.
        const int tb = (height() - side) / 2 + 15;
        rightImage->resize(side, side);
        rightImage->setImage(resourceImage(QStringLiteral("design01pageindi"), Design::accentColor(), side, dpr));
        placeBox(false, rightImage, QMargins(0, tb, 15, tb));
    } else {
        // The classic chevron is a square as tall as the cell, and it starts untinted.
        rightImage->resize(height(), height());
        rightImage->setImage(resourceImage(QStringLiteral("pageiconBlauw"), 0, height(), dpr));
        placeBox(false, rightImage, QMargins(0, 15, 0, 15));
    }
    if (pc)
        setEnabledChanged(pc->isEnabled());
}

PageCell::~PageCell()
{
    cancelDelayed(m_goTask);
}

void PageCell::setExtra(const QString &e)
{
    BaseCell::setExtra(e);
    // An absent or unreadable IconID counts as 0.
    const int iconId = strToIntDef(findKeyValue(e, QStringLiteral("IconID")).value.trimmed(), 0);
    const KeyValue image = findKeyValue(e, QStringLiteral("Image"));
    const bool inverted = findKeyValue(e, QStringLiteral("IInv")).found;
    if (iconId > 0 || image.found) {
        // The number is taken from characters 2 to 4 of the Image value, so "IM012" gives 12. When
        // only IconID is present, the value is empty and the number is 0.
        const int number = strToIntDef(image.value.mid(2, 3), 0);
        setIcon(true, number, iconId, inverted);
    }
}

void PageCell::setIndiColor(int c)
{
    if (designOne())
        return;
    static const char *const names[] = {"pageiconBlauw", "pageiconWit", "pageiconZwart"};
    // An index outside 0 to 2 is ignored. In design one the accent chevron stays.
    if (c < 0 || c > 2)
        return;
    rightImage->setImage(resourceImage(QLatin1String(names[c]), 0, rightImage->height(), devicePixelRatioF()));
}

void PageCell::selectCell(QObject *Sender)
{
    if (!selectBase(Sender))
        return;
    if (ownerPage()) {
        // Any earlier pending task is cancelled first, so quick repeated taps give one page
        // change, 100 ms after the last tap.
        cancelDelayed(m_goTask);
        QPointer<PageCell> self(this);
        m_goTask = runDelayedCancelable(100, [self] {
            if (self)
                self->delayedGoToPage();
        });
    } else if (linkedParent && onSelectedPageCell) {
        onSelectedPageCell(this);
    }
}

void PageCell::delayedGoToPage()
{
    // Both are checked again when the task fires, because either may have gone in the meantime.
    if (IPage *p = ownerPage(); p && pageComponent)
        p->gotoPage(pageComponent);
}

void PageCell::refreshImages()
{
    // Re-applies the stored extra string, so the icons are fetched again from the cache.
    setExtra(m_extra);
}
