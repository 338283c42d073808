/*
 * Shows a square picture that is fetched from a web address given as the cell's value. setValue
 * drops any answer still pending for the old address, then asks the controller for the new
 * picture; answerReceived passes the bytes to parseImage, and paintEvent draws the result centred
 * inside imageRect. doLayout sizes the cell from its width and the xy ratio.
 */
#include "ImageCell.h"

#include "Helpers.h"

#include "LocalImageCache.h"
#include "PageComponent.h"

#include <QPainter>
#include <QUrl>

ImageCell::ImageCell(QWidget *owner, PageComponent *pc) : BaseCell(owner, pc)
{
    leftLabel.visible = false;
    rightLabel.visible = false;
    selectAnimation = false;
    // The starting height follows the width times xy, capped at 400, plus a 20-pixel border.
    const int w = qMax(0, width() - 20);
    setFixedHeight(int(qMin(w * xy, 400.0)) + 20);
    imageRect = QRect(10, 10, w, height() - 20);
}

void ImageCell::setExtra(const QString &e)
{
    // The picture cell has no options of its own.
    BaseCell::setExtra(e);
}

void ImageCell::doLayout(QObject *Sender)
{
    // Guards against layout starting again while setFixedHeight changes the height.
    if (m_inDoLayout)
        return;
    m_inDoLayout = true;
    if (isVis()) {
        const int W = qMax(0, width() - (designOne() ? 40 : 20));
        // For example, a width of 300 outside design one gives W = 280 and H = min(300, 400) =
        // 300, so imageRect is a centred square of 280.
        const int H = int(qMin(xy * W + 20, 400.0));
        if (height() != H)
            setFixedHeight(H);
        const int side = qMax(0, H - 20);
        imageRect = QRect((width() - side) / 2, 10, side, side);
    }
    BaseCell::doLayout(Sender);
    // Set after the base layout, so the whole height counts as inner.
    innerHeight = height();
    m_inDoLayout = false;
    update();
}

void ImageCell::refreshValues()
{
    BaseCell::refreshValues();
    if (pageComponent && !pageComponent->statusGroup.isEmpty())
        if (Controller *d = controller())
            d->getValueForGroup(pageComponent->statusGroup, this, 0);
}

bool ImageCell::isFetchable(const QString &address)
{
    return isWebAddress(QUrl(address.trimmed(), QUrl::StrictMode));
}

void ImageCell::setValue(const QString &, const QString &, const QString &value, int)
{
    // Getting the same address again does not fetch it again.
    if (value == url)
        return;
    url = value;
    // A picture still on its way belongs to the previous address: it must not land after the
    // new one.
    if (Controller *d = controller())
        d->removeAllSenders(this);
    // Addresses shorter than 8 characters, or not fetchable, clear the picture.
    if (url.size() < 8 || !isFetchable(url)) {
        parseImage(QByteArray());
        return;
    }
    if (Controller *d = controller())
        d->getSonosImage(url.trimmed(), this);
}

void ImageCell::answerReceived(int toDo, bool ok, int, const QString &, const QByteArray &data, int,
                                     const QString &)
{
    if (toDo != 55)
        return;
    parseImage(ok ? data : QByteArray());
}

void ImageCell::parseImage(const QByteArray &data)
{
    // Empty or oversized data clears the picture instead of being decoded.
    metaBitmap = data.isEmpty() || data.size() > kMaxImageBytes ? QImage() : LocalImageCache::parseDataToBitmap(data);
    update();
}

void ImageCell::paintEvent(QPaintEvent *e)
{
    BaseCell::paintEvent(e);
    if (metaBitmap.isNull() || imageRect.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QSizeF s = metaBitmap.size();
    // The picture keeps its aspect ratio and is centred within imageRect.
    s.scale(QSizeF(imageRect.size()), Qt::KeepAspectRatio);
    p.drawImage(QRectF(imageRect.x() + (imageRect.width() - s.width()) / 2,
                       imageRect.y() + (imageRect.height() - s.height()) / 2, s.width(), s.height()),
                metaBitmap);
}
