/*
 * Draws the bar at the top of a page: the page name centred, an optional back button at the left
 * and an optional status icon at the right. Clicks on the bar, the name or the icon go to
 * process-wide handlers set through setClickHandlers; the back button calls the controller's back.
 * Design one takes its colours from the design and uses a tinted image button; classic bars use
 * the given colours, a sheen gradient and a drawn arrow button. doLayout keeps the name centred by
 * giving it equal room on both sides.
 */
#include "ThovraPageHeader.h"

#include "LocalImage.h"
#include "ThovraPageComponent.h"
#include "ThovraPageController.h"
#include "hDesign.h"
#include "hLabel.h"
#include "hovraBase.h"

#include <QAbstractButton>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Shared by every header. While it is empty, a click on the bar or the name does nothing.
std::function<void()> &headerClickHandler()
{
    static std::function<void()> f;
    return f;
}

// Shared by every header. While it is empty, a click on the status icon does nothing.
std::function<void()> &statusIconClickHandler()
{
    static std::function<void()> f;
    return f;
}

QColor argb(TColor c)
{
    return QColor::fromRgba(c);
}

// The classic back button: a rounded platform button with an arrow and the previous page's name,
// drawn in the header's text colour.
class TClassicBackButton : public QAbstractButton
{
public:
    // Keeps the header so paintEvent reads its current text colour; a colour change shows on the
    // next repaint.
    TClassicBackButton(ThovraPageHeader *header) : QAbstractButton(header), m_header(header) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor fg = argb(m_header->fgColor());
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // The arrow part is half the height wide: a 22 px button has an 11 px point. The right
        // corners are rounded with a 4 px curve.
        const double arrow = r.height() / 2;
        QPainterPath path;
        path.moveTo(r.left(), r.center().y());
        path.lineTo(r.left() + arrow, r.top());
        path.lineTo(r.right() - 4, r.top());
        path.quadTo(r.right(), r.top(), r.right(), r.top() + 4);
        path.lineTo(r.right(), r.bottom() - 4);
        path.quadTo(r.right(), r.bottom(), r.right() - 4, r.bottom());
        path.lineTo(r.left() + arrow, r.bottom());
        path.closeSubpath();
        QColor fill = fg;
        // A pressed button gets a stronger fill, alpha 90 instead of 40.
        fill.setAlpha(isDown() ? 90 : 40);
        p.fillPath(path, fill);
        p.setPen(QPen(fg, 1));
        p.drawPath(path);
        p.setFont(font());
        const QRectF textRect = r.adjusted(arrow, 0, -3, 0);
        // The text sits to the right of the arrow and is cut with an ellipsis when it does not
        // fit.
        p.drawText(textRect, Qt::AlignCenter,
                   QFontMetrics(font()).elidedText(text(), Qt::ElideRight, int(textRect.width())));
    }

private:
    ThovraPageHeader *m_header;
};

// The back arrow of design one: a tinted picture that reacts to a click.
class TImageBackButton : public QAbstractButton
{
public:
    using QAbstractButton::QAbstractButton;
    QImage image;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A button without a picture draws nothing but still takes clicks.
        if (image.isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QSizeF s = image.deviceIndependentSize();
        s.scale(size(), Qt::KeepAspectRatio);
        // Scaled to fit the button, keeping the aspect ratio, flush left and centred vertically.
        p.drawImage(QRectF(QPointF(0, (height() - s.height()) / 2), s), image);
    }
};

} // namespace

ThovraPageHeader::ThovraPageHeader(ThovraPageController *owner, ThovraPageComponent *pc)
    : QWidget(owner), xOwner(owner), pagecomponent(pc)
{
    nameLabel = new ThLabel(this);
    nameLabel->setAlignment(Qt::AlignCenter);
    nameLabel->setContentsMargins(hDesign::px(5), 0, hDesign::px(5), 0);
    nameLabel->setText(pc ? pc->Name : QString());
    // The event filters let clicks on the name and the icon be handled by eventFilter here.
    nameLabel->installEventFilter(this);
    statusIcon = new QLabel(this);
    statusIcon->installEventFilter(this);
    statusIcon->hide();
    setGeometry(0, 0, owner ? owner->width() : 0, hDesign::px(50));
    applyFonts();
    SetbgColor(hDesign::classicPage::headerStartBackground);
    SetfgColor(hDesign::classicPage::headerStartText);
}

ThovraPageHeader::~ThovraPageHeader()
{
    // Clears the controller's reference if it points here, so the controller is not left holding a
    // deleted header.
    if (TDomus *d = TDomus::instance(); d && d->statusIconHeader == this)
        d->statusIconHeader = nullptr;
}

void ThovraPageHeader::setClickHandlers(std::function<void()> headerClick, std::function<void()> statusIconClick)
{
    headerClickHandler() = std::move(headerClick);
    statusIconClickHandler() = std::move(statusIconClick);
}

void ThovraPageHeader::HeaderClick()
{
    if (headerClickHandler())
        headerClickHandler()();
}

void ThovraPageHeader::StatusIconClick()
{
    if (statusIconClickHandler())
        statusIconClickHandler()();
}

QString ThovraPageHeader::pageName() const
{
    return nameLabel->text();
}

void ThovraPageHeader::applyFonts()
{
    if (hDesign::getDesignType() == 1) {
        nameLabel->setFont(hDesign::headerFont());
    } else {
        QFont f = hDesign::sharedCellFont();
        f.setBold(true);
        nameLabel->setFont(f);
    }
}

// Design one ignores the argument and takes the header text and back-button colours from the
// design. The back button is rebuilt so it uses the new colour.
void ThovraPageHeader::SetfgColor(TColor v)
{
    if (hDesign::getDesignType() == 1) {
        FfgColor = hDesign::headerTextColor();
        FfgColor2 = hDesign::backButtonColor();
    } else {
        FfgColor = v;
        FfgColor2 = v;
    }
    QPalette pal = nameLabel->palette();
    pal.setColor(QPalette::WindowText, argb(FfgColor));
    nameLabel->setPalette(pal);
    if (backButtonC)
        setBackButton(backbuttontext);
    update();
}

// Design one keeps the design background and never stores the argument. The status picture is
// redrawn because its light or dark variant depends on the bar colour.
void ThovraPageHeader::SetbgColor(TColor v)
{
    if (hDesign::getDesignType() != 1)
        FbgColor = v;
    if (m_statusIconNr > 0)
        showStatusPicture();
    update();
}

void ThovraPageHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (hDesign::getDesignType() == 1) {
        p.fillRect(rect(), argb(hDesign::headerBackgroundColor()));
        p.fillRect(QRect(0, height() - 1, width(), 1), argb(hDesign::headerBottomLineColor));
        return;
    }
    p.fillRect(rect(), argb(FbgColor));
    // A soft sheen over the upper half, the classic bar's look.
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(255, 255, 255, 60));
    g.setColorAt(0.5, QColor(255, 255, 255, 15));
    // The stops at 0.5 and 0.51 give a hard edge at the middle between the light upper half and
    // the darkened lower half.
    g.setColorAt(0.51, QColor(0, 0, 0, 0));
    g.setColorAt(1, QColor(0, 0, 0, 30));
    p.fillRect(rect(), g);
}

// Any old button is deleted and a new one is made for the current design, 22 px high after
// scaling. Setting leftBox makes doLayout keep room for the button on both sides of the name.
void ThovraPageHeader::setBackButton(const QString &name)
{
    backbuttontext = name;
    delete backButtonC;
    backButtonC = nullptr;
    const int h = hDesign::px(22);
    QAbstractButton *b = nullptr;
    if (hDesign::getDesignType() == 1) {
        auto *img = new TImageBackButton(this);
        if (TLocalImages *li = TLocalImages::instance())
            img->image = li->imageNamedOfColor(QStringLiteral("design01icon2"), hDesign::backButtonColor(),
                                               QSize(h, h), devicePixelRatioF());
        img->resize(h, h);
        b = img;
    } else {
        auto *cb = new TClassicBackButton(this);
        QFont f = hDesign::sharedCellFont();
        f.setPixelSize(hDesign::px(12));
        cb->setFont(f);
        cb->setText(name);
        cb->resize(hDesign::px(80), h);
        b = cb;
    }
    b->setCursor(Qt::PointingHandCursor);
    connect(b, &QAbstractButton::clicked, this, &ThovraPageHeader::back);
    b->move(hDesign::px(10), (height() - h) / 2);
    b->show();
    backButtonC = b;
    leftBox = b;
    doLayout();
}

void ThovraPageHeader::removeBackButton()
{
    delete backButtonC;
    backButtonC = nullptr;
    leftBox = nullptr;
    doLayout();
}

void ThovraPageHeader::back()
{
    if (xOwner)
        xOwner->back();
}

void ThovraPageHeader::rescale()
{
    // Everything sized with px is applied again at the current scale, including the back button
    // and the status picture.
    resize(width(), hDesign::px(50));
    nameLabel->setContentsMargins(hDesign::px(5), 0, hDesign::px(5), 0);
    applyFonts();
    SetfgColor(FfgColor);
    SetbgColor(FbgColor);
    if (backButtonC)
        setBackButton(backbuttontext);
    showStatusPicture();
    doLayout();
}

void ThovraPageHeader::setStatusIcon(int iconNumber)
{
    m_statusIconNr = iconNumber;
    showStatusPicture();
    doLayout();
}

void ThovraPageHeader::showStatusPicture()
{
    // Example: if px returns its argument unchanged, the icon is 50 - 20 = 30 px square. A number
    // of 0 or less, or a failed load, gives a null image and hides the icon.
    const int side = hDesign::px(50) - 2 * hDesign::px(10);
    QImage img;
    // Dark icons on a light bar, white ones on a dark bar.
    const TColor bar = hDesign::getDesignType() == 1 ? hDesign::headerBackgroundColor() : FbgColor;
    if (m_statusIconNr > 0)
        if (TLocalImages *li = TLocalImages::instance())
            img = li->getIcon(m_statusIconNr, 0, !isLightColor(bar), QSize(side, side), devicePixelRatioF());
    statusIcon->setPixmap(QPixmap::fromImage(img));
    statusIcon->setVisible(!img.isNull());
    statusIcon->resize(side, side);
    statusIcon->setScaledContents(true);
}

// Example: width 400, back button at x 10 and 80 wide gives leftW 90; a 30 px icon at x 360 gives
// rightW 40. The side is 90, so the name spans x 90 to 310 and stays centred. A hidden icon takes
// no room.
void ThovraPageHeader::doLayout()
{
    const int margin = hDesign::px(10);
    rightBox = statusIcon->isVisibleTo(this) ? statusIcon : nullptr;
    statusIcon->move(width() - margin - statusIcon->width(), (height() - statusIcon->height()) / 2);
    if (backButtonC)
        backButtonC->move(margin, (height() - backButtonC->height()) / 2);
    // The name stays centred on the bar: it gets the width between two equal side boxes.
    const int leftW = leftBox ? leftBox->x() + leftBox->width() : 0;
    const int rightW = rightBox ? width() - rightBox->x() : 0;
    const int side = qMax(leftW, rightW);
    nameLabel->setGeometry(side, 0, qMax(0, width() - 2 * side), height());
    update();
}

void ThovraPageHeader::resizeEvent(QResizeEvent *)
{
    doLayout();
}

void ThovraPageHeader::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        HeaderClick();
}

void ThovraPageHeader::mousePressEvent(QMouseEvent *e)
{
    // Accepting only a left press makes the matching release come back to this widget.
    e->setAccepted(e->button() == Qt::LeftButton);
}

// Left presses on the icon or the name are consumed so the child keeps none of them. A left
// release on either one runs its handler and is consumed too.
bool ThovraPageHeader::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonPress && (o == statusIcon || o == nameLabel))
        return static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton;
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        if (o == statusIcon)
            StatusIconClick();
        else if (o == nameLabel)
            HeaderClick();
        return o == statusIcon || o == nameLabel;
    }
    return QWidget::eventFilter(o, e);
}
