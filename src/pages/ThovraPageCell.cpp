/*
 * A cell that links to another page: it shows an indicator image at the right, can show an icon
 * taken from its options, and on selection either opens its node through the owning page after a
 * short delay or reports itself to a linked parent.
 */
#include "ThovraPageCell.h"

#include "IhovraPage.h"
#include "LocalImage.h"
#include "ThovraPageComponent.h"
#include "hovraBase.h"

namespace {

QImage resourceImage(const QString &name, TColor tint, int side, qreal dpr)
{
    TLocalImages *li = TLocalImages::instance();
    if (!li)
        return {};
    return tint ? li->imageNamedOfColor(name, tint, QSize(side, side), dpr)
                : li->getResourceImage(name, QSize(side, side), dpr);
}

} // namespace

// Design one uses a square of SF * 50 tinted with the accent colour, centred vertically with 15
// added to its top and bottom margins, and turns off the selection animation. Otherwise the square
// matches the cell height and is untinted.
ThovraPageCell::ThovraPageCell(QWidget *owner, ThovraPageComponent *pc) : ThovraBaseCell(owner, pc)
{
    rightImage = new TCellImage(this);
    const qreal dpr = devicePixelRatioF();
    if (DesignOne()) {
        selectanimation = false;
        const int side = int(SF * 50);
        const int tb = (height() - side) / 2 + 15;
        rightImage->resize(side, side);
        rightImage->setImage(resourceImage(QStringLiteral("design01pageindi"), hDesign::accentColor(), side, dpr));
        placeBox(false, rightImage, QMargins(0, tb, 15, tb));
    } else {
        rightImage->resize(height(), height());
        rightImage->setImage(resourceImage(QStringLiteral("pageiconBlauw"), 0, height(), dpr));
        placeBox(false, rightImage, QMargins(0, 15, 0, 15));
    }
    m_goTimer.setSingleShot(true);
    connect(&m_goTimer, &QTimer::timeout, this, [this] { DelayedGoToPage(); });
    if (pc)
        setEnabledChanged(pc->isEnabled());
}

// The base class handles the options first. An icon is set only when IconID is above 0 or an Image
// key is present; its number is three characters of the Image value starting at index 2, read with
// strToIntDef and default 0.
void ThovraPageCell::Setextra(const QString &e)
{
    ThovraBaseCell::Setextra(e);
    const int iconId = strToIntDef(findKeyValue(e, QStringLiteral("IconID")).value.trimmed(), 0);
    const KeyValue image = findKeyValue(e, QStringLiteral("Image"));
    const bool inverted = findKeyValue(e, QStringLiteral("IInv")).found;
    if (iconId > 0 || image.found) {
        const int number = strToIntDef(image.value.mid(2, 3), 0);
        setIcon(true, number, iconId, inverted);
    }
}

void ThovraPageCell::setIndiColor(int c)
{
    if (DesignOne())
        return;
    static const char *const names[] = {"pageiconBlauw", "pageiconWit", "pageiconZwart"};
    // Indexes outside 0 to 2 change nothing, as does design one.
    if (c < 0 || c > 2)
        return;
    rightImage->setImage(resourceImage(QLatin1String(names[c]), 0, rightImage->height(), devicePixelRatioF()));
}

void ThovraPageCell::SelectCell(QObject *Sender)
{
    if (!selectBase(Sender))
        return;
    if (ownerPage()) {
        // The page opens 100 ms after a successful selection, through DelayedGoToPage. With no
        // owner page, the callback is used only when both linkedParent and onSelectedPageCell are
        // set.
        m_goTimer.start(100);
    } else if (linkedParent && onSelectedPageCell) {
        onSelectedPageCell(this);
    }
}

void ThovraPageCell::DelayedGoToPage()
{
    if (IhovraPage *p = ownerPage(); p && pagecomponent)
        p->GotoPage(pagecomponent);
}

void ThovraPageCell::RefreshImages()
{
    // Applies the stored options again, so the icon is loaded afresh.
    Setextra(Fextra);
}
