/*
 * Shows one picture whose address arrives as the value of the page component's status group.
 * RefreshValues asks for that value, setValue checks the address and requests the picture,
 * answerReceived passes the bytes of reply kind 55 to parseImage, and paintEvent draws the decoded
 * image scaled and centred inside imageRect, which doLayout keeps square.
 */
#include "hovraImageCell.h"

#include "LocalImage.h"
#include "ThovraPageComponent.h"

#include <QPainter>
#include <QUrl>

ThovraImageCell::ThovraImageCell(QWidget *owner, ThovraPageComponent *pc) : ThovraBaseCell(owner, pc)
{
    leftLabel.visible = false;
    rightLabel.visible = false;
    selectanimation = false;
    // The first height comes from the width times xy, capped at 400, plus a 20-pixel margin: a
    // cell 220 wide with xy 1 gets w 200 and a height of 220.
    const int w = qMax(0, width() - 20);
    setFixedHeight(int(qMin(w * xy, 400.0)) + 20);
    imageRect = QRect(10, 10, w, height() - 20);
}

void ThovraImageCell::Setextra(const QString &e)
{
    // The picture cell has no options of its own.
    ThovraBaseCell::Setextra(e);
}

void ThovraImageCell::doLayout(QObject *Sender)
{
    // This flag stops re-entry while the call below changes the cell's height.
    if (inDoLayout)
        return;
    inDoLayout = true;
    if (isVis()) {
        // A worked case: a cell 340 wide outside DesignOne with xy 0.5 gets W 320 and H 180. The
        // square side is then 160, placed at x (340-160)/2 = 90.
        const int W = qMax(0, width() - (DesignOne() ? 40 : 20));
        const int H = int(qMin(xy * W + 20, 400.0));
        if (height() != H)
            setFixedHeight(H);
        const int side = qMax(0, H - 20);
        imageRect = QRect((width() - side) / 2, 10, side, side);
    }
    ThovraBaseCell::doLayout(Sender);
    innerHeight = height();
    inDoLayout = false;
    update();
}

void ThovraImageCell::RefreshValues()
{
    ThovraBaseCell::RefreshValues();
    if (pagecomponent && !pagecomponent->statusgroup.isEmpty())
        if (TDomus *d = domus())
            d->getValueForGroup(pagecomponent->statusgroup, this, 0);
}

bool ThovraImageCell::isFetchable(const QString &address)
{
    // Only a strictly parsed http or https address with a host passes; relative or host-less text
    // is refused.
    const QUrl u(address.trimmed(), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && !u.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void ThovraImageCell::setValue(const QString &, const QString &, const QString &value, int)
{
    if (value == url)
        return;
    url = value;
    // A picture still on its way belongs to the previous address: it must not land after the
    // new one.
    if (TDomus *d = domus())
        d->RemoveAllSenders(this);
    // An address shorter than 8 characters, or one that cannot be fetched, clears the picture
    // instead of fetching it.
    if (url.size() < 8 || !isFetchable(url)) {
        parseImage(QByteArray());
        return;
    }
    if (TDomus *d = domus())
        d->getSonosImage(url.trimmed(), this);
}

void ThovraImageCell::answerReceived(int toDo, bool ok, int, const QString &, const QByteArray &data, int,
                                     const QString &)
{
    // Only reply kind 55 carries the picture here; every other kind is ignored.
    if (toDo != 55)
        return;
    parseImage(ok ? data : QByteArray());
}

void ThovraImageCell::parseImage(const QByteArray &data)
{
    // Empty data, a failed reply or more than kMaxImageBytes leaves a null image, and paintEvent
    // then draws nothing over the base cell.
    metaBitmap = data.isEmpty() || data.size() > kMaxImageBytes ? QImage() : TLocalImages::parseDataToBitmap(data);
    update();
}

void ThovraImageCell::paintEvent(QPaintEvent *e)
{
    ThovraBaseCell::paintEvent(e);
    if (metaBitmap.isNull() || imageRect.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QSizeF s = metaBitmap.size();
    // The aspect ratio is kept: a 400x200 image in a 160x160 rectangle becomes 160x80 and is drawn
    // 40 pixels down from the rectangle's top.
    s.scale(QSizeF(imageRect.size()), Qt::KeepAspectRatio);
    p.drawImage(QRectF(imageRect.x() + (imageRect.width() - s.width()) / 2,
                       imageRect.y() + (imageRect.height() - s.height()) / 2, s.width(), s.height()),
                metaBitmap);
}
