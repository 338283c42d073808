/*
 * Paints a page as a solid colour with an optional background image, and forwards navigation,
 * confirmation, visibility and value refresh to its controller and page component. Setters store
 * their value and schedule a repaint, and paintEvent reads the values back. A forward does
 * nothing, or answers false, once the controller is gone.
 */
#include "ThovraBlankPage.h"

#include "DomusController.h"
#include "ThovraPageComponent.h"
#include "ThovraPageController.h"
#include "hDesign.h"

#include <QPainter>

ThovraBlankPage::ThovraBlankPage(ThovraPageController *owner, ThovraPageComponent *pc)
    : QWidget(owner), m_owner(owner), m_pc(pc)
{
}

void ThovraBlankPage::SetbgColor(TColor c)
{
    m_bg = c;
    update();
}

void ThovraBlankPage::doLayoutE(QObject *, bool forceRepaint)
{
    if (forceRepaint)
        update();
}

void ThovraBlankPage::GotoPage(ThovraPageComponent *pagecomponent)
{
    if (m_owner)
        m_owner->gotoPage(pagecomponent);
}

bool ThovraBlankPage::Confirm(QObject *Sender, const QString &msg)
{
    return m_owner && m_owner->Confirm(Sender, msg);
}

void ThovraBlankPage::setBGimage(const QImage &bmp, int mode)
{
    m_bgImage = bmp;
    m_bgMode = mode;
    update();
}

void ThovraBlankPage::RefreshValues(QObject *)
{
    if (m_pc)
        m_pc->refreshValues();
}

void ThovraBlankPage::removeAllSenders()
{
    if (TDomus *d = TDomus::instance())
        d->RemoveAllSenders(this);
}

bool ThovraBlankPage::isVis()
{
    return m_owner && m_owner->isVis();
}

void ThovraBlankPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // m_bg is read as ARGB, so the default 0 paints fully transparent.
    p.fillRect(rect(), QColor::fromRgba(m_bg));
    // Design one shows no background pictures.
    if (m_bgImage.isNull() || hDesign::getDesignType() == 1)
        return;
    // 1-3 stretched, 4 tiled, 5 centred, anything else fitted with its proportions.
    const QSizeF own = m_bgImage.deviceIndependentSize();
    switch (m_bgMode) {
    case 1:
    case 2:
    case 3:
        p.drawImage(rect(), m_bgImage);
        break;
    case 4:
        p.drawTiledPixmap(rect(), QPixmap::fromImage(m_bgImage));
        break;
    case 5:
        // For example, a 100×50 image in a 300×200 page is drawn unscaled at (100, 75).
        p.drawImage(QRectF(QPointF((width() - own.width()) / 2, (height() - own.height()) / 2), own), m_bgImage);
        break;
    default: {
        QSizeF s = own;
        // For example, a 200×100 image in a 300×300 page becomes 300×150 and is drawn at (0, 75).
        s.scale(size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s), m_bgImage);
    }
    }
}
