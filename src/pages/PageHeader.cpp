/*
 * The page's title bar: a centred name label, an optional back button at the left and a status
 * icon at the right. It is painted either in design one's colours or as the classic bar with a
 * sheen. Clicks on the bar or the name go to one program-wide header handler, and clicks on the
 * status icon go to another; setClickHandlers sets both for every header. Colour, font and scale
 * changes rebuild the back button and the status picture, and doLayout recomputes the name's room
 * each time.
 */
#include "PageHeader.h"

#include "LocalImageCache.h"
#include "PageComponent.h"
#include "PageController.h"
#include "Design.h"
#include "TextLabel.h"
#include "Helpers.h"

#include <QAbstractButton>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

std::function<void()> &headerClickHandler()
{
    // Empty until setClickHandlers is called; while a handler is empty, its clicks do nothing.
    static std::function<void()> f;
    return f;
}

std::function<void()> &statusIconClickHandler()
{
    static std::function<void()> f;
    return f;
}

QColor argb(Rgba c)
{
    return QColor::fromRgba(c);
}

// The classic back button: a rounded platform button with an arrow and the previous page's name,
// drawn in the header's text colour.
class ClassicBackButton : public QAbstractButton
{
public:
    ClassicBackButton(PageHeader *header) : QAbstractButton(header), m_header(header) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The shape has its arrow point at the left middle and an arrow as wide as half the
        // height, so a height of 22 gives 11. The right corners are rounded with a radius of 4.
        // The fill uses alpha 90 while pressed and 40 otherwise, and the text is elided to the
        // area right of the arrow.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor fg = argb(m_header->fgColor());
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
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
        fill.setAlpha(isDown() ? 90 : 40);
        p.fillPath(path, fill);
        p.setPen(QPen(fg, 1));
        p.drawPath(path);
        p.setFont(font());
        const QRectF textRect = r.adjusted(arrow, 0, -3, 0);
        p.drawText(textRect, Qt::AlignCenter,
                   QFontMetrics(font()).elidedText(text(), Qt::ElideRight, int(textRect.width())));
    }

private:
    PageHeader *m_header;
};

// The back arrow of design one: a tinted picture that reacts to a click.
class ImageBackButton : public QAbstractButton
{
public:
    using QAbstractButton::QAbstractButton;
    QImage image;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The picture is scaled to fit while keeping its aspect ratio, left-aligned and vertically
        // centred.
        if (image.isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QSizeF s = image.deviceIndependentSize();
        s.scale(size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(QPointF(0, (height() - s.height()) / 2), s), image);
    }
};

} // namespace

PageHeader::PageHeader(PageController *owner, PageComponent *pc)
    : QWidget(owner), m_owner(owner), m_pageComponent(pc)
{
    m_nameLabel = new TextLabel(this);
    m_nameLabel->setAlignment(Qt::AlignCenter);
    m_nameLabel->setContentsMargins(Design::px(5), 0, Design::px(5), 0);
    m_nameLabel->setText(pc ? pc->Name : QString());
    m_nameLabel->installEventFilter(this);
    m_statusIcon = new QLabel(this);
    m_statusIcon->installEventFilter(this);
    m_statusIcon->hide();
    setGeometry(0, 0, owner ? owner->width() : 0, Design::px(50));
    applyFonts();
    // These starting colours hold until the page controller applies the page's own colours.
    setBgColor(Design::classicPage::headerStartBackground);
    setFgColor(Design::classicPage::headerStartText);
}

PageHeader::~PageHeader()
{
    // If the controller still points at this header as its status icon header, the pointer is
    // cleared so it never refers to a deleted widget.
    if (Controller *d = Controller::instance(); d && d->statusIconHeader == this)
        d->statusIconHeader = nullptr;
}

void PageHeader::setClickHandlers(std::function<void()> headerClick, std::function<void()> statusIconClick)
{
    headerClickHandler() = std::move(headerClick);
    statusIconClickHandler() = std::move(statusIconClick);
}

void PageHeader::headerClick()
{
    if (headerClickHandler())
        headerClickHandler()();
}

void PageHeader::statusIconClick()
{
    if (statusIconClickHandler())
        statusIconClickHandler()();
}

QString PageHeader::pageName() const
{
    return m_nameLabel->text();
}

void PageHeader::applyFonts()
{
    if (Design::getDesignType() == 1) {
        m_nameLabel->setFont(Design::headerFont());
    } else {
        QFont f = Design::sharedCellFont();
        f.setBold(true);
        m_nameLabel->setFont(f);
    }
}

void PageHeader::setFgColor(Rgba v)
{
    // Design one ignores v and reads both text colours from the design. The classic design uses v
    // for both. An existing back button is rebuilt, so design one's tinted arrow follows the new
    // colour.
    if (Design::getDesignType() == 1) {
        m_fgColor = Design::headerTextColor();
        m_fgColor2 = Design::backButtonColor();
    } else {
        m_fgColor = v;
        m_fgColor2 = v;
    }
    QPalette pal = m_nameLabel->palette();
    pal.setColor(QPalette::WindowText, argb(m_fgColor));
    m_nameLabel->setPalette(pal);
    if (m_classicBackButton)
        setBackButton(m_backButtonText);
    update();
}

void PageHeader::setBgColor(Rgba v)
{
    // Only the classic design stores v. The status picture is redrawn because its inversion
    // depends on how light the bar is.
    if (Design::getDesignType() != 1)
        m_bgColor = v;
    if (m_statusIconNr > 0)
        showStatusPicture();
    update();
}

void PageHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (Design::getDesignType() == 1) {
        p.fillRect(rect(), argb(Design::headerBackgroundColor()));
        p.fillRect(QRect(0, height() - 1, width(), 1), argb(Design::headerBottomLineColor));
        return;
    }
    p.fillRect(rect(), argb(m_bgColor));
    // A soft sheen over the upper half, the classic bar's look.
    QLinearGradient g(0, 0, 0, height());
    // The stops run from white at alpha 60 at the top to alpha 15 at the middle. At 0.51 they
    // switch sharply to transparent, then darken to black at alpha 30 at the bottom.
    g.setColorAt(0, QColor(255, 255, 255, 60));
    g.setColorAt(0.5, QColor(255, 255, 255, 15));
    g.setColorAt(0.51, QColor(0, 0, 0, 0));
    g.setColorAt(1, QColor(0, 0, 0, 30));
    p.fillRect(rect(), g);
}

void PageHeader::setBackButton(const QString &name)
{
    // Any existing button is replaced. The text is kept, so later colour and scale changes can
    // rebuild the button.
    m_backButtonText = name;
    delete m_classicBackButton;
    m_classicBackButton = nullptr;
    const int h = Design::px(22);
    QAbstractButton *b = nullptr;
    if (Design::getDesignType() == 1) {
        auto *img = new ImageBackButton(this);
        // Without a cache the picture stays null, and the button paints nothing but still takes
        // clicks.
        if (LocalImageCache *li = LocalImageCache::instance())
            img->image = li->imageNamedOfColor(QStringLiteral("design01icon2"), Design::backButtonColor(),
                                               QSize(h, h), devicePixelRatioF());
        img->resize(h, h);
        b = img;
    } else {
        auto *cb = new ClassicBackButton(this);
        QFont f = Design::sharedCellFont();
        f.setPixelSize(Design::px(12));
        cb->setFont(f);
        cb->setText(name);
        cb->resize(Design::px(80), h);
        b = cb;
    }
    b->setCursor(Qt::PointingHandCursor);
    connect(b, &QAbstractButton::clicked, this, &PageHeader::back);
    b->move(Design::px(10), (height() - h) / 2);
    b->show();
    m_classicBackButton = b;
    // The button also counts as the left box, which doLayout uses to keep the name centred.
    m_leftBox = b;
    doLayout();
}

void PageHeader::removeBackButton()
{
    delete m_classicBackButton;
    m_classicBackButton = nullptr;
    m_leftBox = nullptr;
    doLayout();
}

void PageHeader::back()
{
    if (m_owner)
        m_owner->back();
}

void PageHeader::rescale()
{
    resize(width(), Design::px(50));
    m_nameLabel->setContentsMargins(Design::px(5), 0, Design::px(5), 0);
    applyFonts();
    // Re-applies the stored colours, so design one reads its current design colours again.
    setFgColor(m_fgColor);
    setBgColor(m_bgColor);
    if (m_classicBackButton)
        setBackButton(m_backButtonText);
    showStatusPicture();
    doLayout();
}

void PageHeader::setStatusIcon(int iconNumber)
{
    m_statusIconNr = iconNumber;
    showStatusPicture();
    doLayout();
}

void PageHeader::showStatusPicture()
{
    // The icon side is the bar height less twice the margin: 50 − 2·10 = 30 at scale 1.
    const int side = Design::px(50) - 2 * Design::px(10);
    QImage img;
    // Dark icons on a light bar, white ones on a dark bar.
    const Rgba bar = Design::getDesignType() == 1 ? Design::headerBackgroundColor() : m_bgColor;
    if (m_statusIconNr > 0)
        if (LocalImageCache *li = LocalImageCache::instance())
            img = li->getIcon(m_statusIconNr, 0, !isLightColor(bar), QSize(side, side), devicePixelRatioF());
    m_statusIcon->setPixmap(QPixmap::fromImage(img));
    // With no picture the label is hidden, so doLayout reserves no right box for it.
    m_statusIcon->setVisible(!img.isNull());
    m_statusIcon->resize(side, side);
    m_statusIcon->setScaledContents(true);
}

void PageHeader::doLayout()
{
    const int margin = Design::px(10);
    // Only a visible icon reserves room at the right.
    m_rightBox = m_statusIcon->isVisibleTo(this) ? m_statusIcon : nullptr;
    m_statusIcon->move(width() - margin - m_statusIcon->width(), (height() - m_statusIcon->height()) / 2);
    if (m_classicBackButton)
        m_classicBackButton->move(margin, (height() - m_classicBackButton->height()) / 2);
    // The name stays centred on the bar: it gets the width between two equal side boxes.
    const int leftW = m_leftBox ? m_leftBox->x() + m_leftBox->width() : 0;
    const int rightW = m_rightBox ? width() - m_rightBox->x() : 0;
    // For example, with a width of 320, a back button at x 10 that is 80 wide (leftW 90), and an
    // icon at x 280 (rightW 40): side is 90, so the name spans x 90 with width 140.
    const int side = qMax(leftW, rightW);
    m_nameLabel->setGeometry(side, 0, qMax(0, width() - 2 * side), height());
    update();
}

void PageHeader::resizeEvent(QResizeEvent *)
{
    doLayout();
}

void PageHeader::mouseReleaseEvent(QMouseEvent *e)
{
    // A click counts only when the left button is released inside the header.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        headerClick();
}

void PageHeader::mousePressEvent(QMouseEvent *e)
{
    // Left presses are accepted so that the matching release reaches this widget.
    e->setAccepted(e->button() == Qt::LeftButton);
}

bool PageHeader::eventFilter(QObject *o, QEvent *e)
{
    // A left press on the status icon or the name is consumed, so its release arrives here through
    // the filter.
    if (e->type() == QEvent::MouseButtonPress && (o == m_statusIcon || o == m_nameLabel))
        return static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton;
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        if (o == m_statusIcon)
            statusIconClick();
        else if (o == m_nameLabel)
            headerClick();
        // A left release is consumed only for the status icon and the name; other objects go to
        // the base filter.
        return o == m_statusIcon || o == m_nameLabel;
    }
    return QWidget::eventFilter(o, e);
}
