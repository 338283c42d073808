/*
 * Implements a page view with no cells that forwards navigation, confirmations and value refreshes
 * to its owning page controller and page component, and paints only a background. The colour and
 * image setters store their value and call update(), and paintEvent later draws from that stored
 * state. Because the owner is held by a QPointer, every call that forwards to it first checks that
 * the owner still exists.
 */
#include "BlankPage.h"

#include "Controller.h"
#include "PageComponent.h"
#include "PageController.h"
#include "Design.h"

#include <QPainter>

BlankPage::BlankPage(PageController *owner, PageComponent *pc)
    : QWidget(owner), m_owner(owner), m_pc(pc)
{
}

void BlankPage::setBgColor(Rgba c)
{
    m_bg = c;
    update();
}

void BlankPage::doLayoutE(QObject *, bool forceRepaint)
{
    if (forceRepaint)
        update();
}

void BlankPage::gotoPage(PageComponent *pageComponent)
{
    if (m_owner)
        m_owner->gotoPage(pageComponent);
}

// With no owner, for example after the controller has been destroyed, the callback runs at once
// with false, so the caller is never left waiting for an answer.
void BlankPage::confirm(QObject *Sender, const QString &msg, std::function<void(bool)> then)
{
    if (m_owner)
        m_owner->confirm(Sender, msg, std::move(then));
    else
        then(false);
}

void BlankPage::setBGimage(const QImage &bmp, int mode)
{
    m_bgImage = bmp;
    m_bgMode = mode;
    update();
}

void BlankPage::refreshValues(QObject *)
{
    if (m_pc)
        m_pc->refreshValues();
}

void BlankPage::removeAllSenders()
{
    if (Controller *d = Controller::instance())
        d->removeAllSenders(this);
}

// Returns false once the owner is gone.
bool BlankPage::isVis()
{
    return m_owner && m_owner->isVis();
}

void BlankPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The colour is filled first in every case, so any area the image leaves uncovered shows the
    // background colour.
    p.fillRect(rect(), QColor::fromRgba(m_bg));
    // Design one shows no background pictures.
    if (m_bgImage.isNull() || Design::getDesignType() == 1)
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
        // The image is drawn at its own size and centred. For example, a 200x100 image in a
        // 400x300 page starts at (100,100); an image larger than the page gets negative offsets
        // and is cropped equally on both sides.
        p.drawImage(QRectF(QPointF((width() - own.width()) / 2, (height() - own.height()) / 2), own), m_bgImage);
        break;
    default: {
        QSizeF s = own;
        // The image is scaled to fit inside the page without changing its proportions. For
        // example, 200x100 in 400x300 becomes 400x200, drawn at (0,50).
        s.scale(size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s), m_bgImage);
    }
    }
}
