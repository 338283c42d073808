/*
 * Draws the start cell and its four outlined buttons, all sized from the cell's height and width.
 * The constructor picks the season from today's month, loads the background, logo and logo-text
 * images, and creates the buttons in the season's colour. doLayout works out the picture
 * rectangles and button geometry, which paintEvent and the buttons then use. The setup button asks
 * the controller for menu 1 and each demo button asks it for a negative account number.
 */
#include "EmptyStartCell.h"

#include "Clock.h"
#include "LocalImageCache.h"
#include "ResourceImages.h"
#include "Translator.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
QColor argb(Rgba c) { return QColor::fromRgba(c); }

// Uses the local image cache when one exists and falls back to the resource images otherwise.
QImage picture(const QString &name, QSize size, qreal dpr)
{
    if (LocalImageCache *li = LocalImageCache::instance())
        return li->getResourceImage(name, size, dpr);
    return ResourceImages::instance().image(name, size, dpr);
}
} // namespace

// ---- OutlineButton ------------------------------------------------------------------------------

OutlineButton::OutlineButton(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void OutlineButton::setText(const QString &t)
{
    m_text = t;
    setAccessibleName(t);
    update();
}

void OutlineButton::setColor(Rgba c)
{
    m_color = c;
    update();
}

void OutlineButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Insets by half the 3-pixel pen width so the outline is not clipped at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QColor fill = Qt::white;
    if (m_pressed)
        fill = argb(m_color).lighter(185);
    else if (m_hover)
        fill = QColor(0xF4, 0xF4, 0xF4);
    p.setPen(QPen(argb(m_color), 3));
    p.setBrush(fill);
    p.drawRoundedRect(r, 3, 3);
    QFont f = font();
    f.setBold(true);
    // Size 20; smaller on a button too narrow for the caption.
    int size = 20;
    // Shrinks the font one pixel at a time while the caption is wider than the button less 10
    // pixels. Because of the pre-decrement the smallest size reached is 11, not 10. Any caption
    // still too wide is then elided.
    do {
        f.setPixelSize(size);
    } while (QFontMetrics(f).horizontalAdvance(m_text) > width() - 10 && --size > 10);
    p.setFont(f);
    p.setPen(argb(m_color));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine,
               QFontMetrics(f).elidedText(m_text, Qt::ElideRight, qMax(0, width() - 6)));
}

void OutlineButton::mousePressEvent(QMouseEvent *e)
{
    // Only the left button arms the click; other buttons are accepted but do nothing.
    if (e->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
    e->accept();
}

void OutlineButton::mouseReleaseEvent(QMouseEvent *e)
{
    const bool was = m_pressed;
    m_pressed = false;
    update();
    e->accept();
    // A click fires only when the left button went down inside this button and is released inside
    // it too. Dragging out before letting go cancels it.
    if (was && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick)
        onClick();
}

void OutlineButton::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void OutlineButton::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

// ---- EmptyStartCell --------------------------------------------------------------------

EmptyStartCell::Season EmptyStartCell::seasonOf(const QDate &day)
{
    // QDate::month() gives 0 for an invalid date, which falls to the default case along with
    // December to February.
    switch (day.month()) {
    case 3:
    case 4:
    case 5:
        return {QStringLiteral("lente.jpeg"), 0xFFF2BDD6};
    case 6:
    case 7:
    case 8:
        return {QStringLiteral("zomer.jpeg"), 0xFFCC9E21};
    case 9:
    case 10:
    case 11:
        return {QStringLiteral("herfst.jpeg"), 0xFFB87508};
    default:
        return {QStringLiteral("winter.jpeg"), 0xFF4FC2E8};
    }
}

EmptyStartCell::EmptyStartCell(QWidget *owner, PageComponent *pc) : BaseCell(owner, pc)
{
    backgroundShape.reset();
    leftLabel.visible = false;
    rightLabel.visible = false;
    selectAnimation = false;
    m_spColor = 0;
    season = seasonOf(Clock::now().date());
    // The season's picture is loaded once here, so a change of season shows only in a newly made
    // cell.
    m_bg = picture(season.picture, QSize(), 1.0);
    // The logo text image follows the interface language: the first name when it is "nl" in any
    // letter case, the second for every other language.
    const bool nl = currentLanguage().compare(QLatin1String("nl"), Qt::CaseInsensitive) == 0;
    const QString textName = nl ? QStringLiteral("hiuhnltext") : QStringLiteral("hiuhentext");
    m_logo = picture(QStringLiteral("startuplogo"), QSize(1000, 250), 1.0);
    m_logoText = picture(textName, QSize(1000, 120), 1.0);

    // Every button gets the season's colour, and its callback is bound to this cell.
    auto make = [this](const QString &caption, std::function<void()> click) {
        auto *b = new OutlineButton(this);
        b->setText(caption);
        b->setColor(season.color);
        b->onClick = std::move(click);
        b->show();
        return b;
    };
    configButton = make(translate(QStringLiteral("Setup")).toUpper(), [this] { onClickSetup(); });
    demo1 = make(QStringLiteral("DEMO 1"), [this] { onDemo1(); });
    demo2 = make(QStringLiteral("DEMO 2"), [this] { onDemo2(); });
    demo3 = make(QStringLiteral("DEMO 3"), [this] { onDemo3(); });
    // The height is fixed before the first layout, because doLayout reads height() to place
    // everything.
    setFixedHeight(wantedHeight());
    doLayout(this);
}

int EmptyStartCell::wantedHeight() const
{
    // Without an owner widget the height is 500 scaled units. Otherwise it fills the scroll area's
    // viewport (or the owner) but is never less than 300. With a factor of 1, a 200-pixel viewport
    // still gives 300.
    const double gsf = Design::scaleFactor();
    int h = int(500 * gsf);
    QWidget *o = qobject_cast<QWidget *>(xOwner);
    if (auto *sa = qobject_cast<QAbstractScrollArea *>(o))
        h = qMax(sa->viewport()->height(), int(300 * gsf));
    else if (o)
        h = qMax(o->height(), int(300 * gsf));
    return h;
}

void EmptyStartCell::doLayout(QObject *Sender)
{
    BaseCell::doLayout(Sender);
    // Until the constructor has made the buttons, only the base layout runs.
    if (!configButton)
        return;
    const int want = wantedHeight();
    if (height() != want)
        setFixedHeight(want);
    innerHeight = height();
    // The background keeps a 3:2 shape and covers the whole cell. For W=600 and H=500, 1.5·H=750 >
    // W, so the rect is 750 wide starting at x=-75. For W=1000 and H=500 it is 666.7 high starting
    // at y=-83.3.
    const double W = width(), H = height();

    // The picture covers the cell, cut at the sides or at top and bottom.
    if (W <= 1.5 * H)
        bgRect = QRectF((W - 1.5 * H) / 2, 0, 1.5 * H, H);
    else
        bgRect = QRectF(0, (H - W / 1.5) / 2, W, W / 1.5);

    // The logo in the upper part; its line of text below it.
    const double logoH = qMin(H / 3, W / 4);
    // The logo box always has the same centre, at about 0.283·H, whatever its height. With H=500,
    // a box 166.7 high starts at 58.3 and one 100 high starts at 91.7, both centred at 141.7.
    logoRect = QRectF(0, H / 5 - (logoH - H / 3) / 2 - H / 12, W, logoH);
    const double textH = qMin(H / 10, W / 8.3 * 0.95);
    // The text box starts at 92% of the logo's height, so it overlaps the bottom of the logo box
    // slightly.
    logoTextRect = QRectF(0, logoRect.bottom() - logoH * 0.08, W, textH);

    const int buttonW = width() < 250 ? width() - 10 : 240;
    // On a cell 500 high the demo row sits at y=312 and the setup button at y=385. On a cell 300
    // high the limits against the bottom take over, giving 130 and 210.
    const int demoY = int(qMin(H * 5 / 8, H - 170));
    configButton->setGeometry(int((W - buttonW) / 2), int(qMin(H * 6 / 8, H - 100)) + 10, buttonW, 60);
    // Three demo buttons side by side; on a narrow cell they shrink to share the width.
    int dw = 120, gap = 20;
    // On a 300-pixel cell the gap becomes 8 and each button 91 wide, starting at x=6. Below about
    // 136 pixels the 40-pixel minimum makes the row wider than the cell, and since it stays
    // centred it overhangs both sides.
    if (3 * dw + 2 * gap > width() - 10) {
        gap = 8;
        dw = qMax(40, (width() - 10 - 2 * gap) / 3);
    }
    const int x0 = int(W / 2) - (3 * dw + 2 * gap) / 2;
    demo1->setGeometry(x0, demoY, dw, 50);
    demo2->setGeometry(x0 + dw + gap, demoY, dw, 50);
    demo3->setGeometry(x0 + 2 * (dw + gap), demoY, dw, 50);
    update();
}

void EmptyStartCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    // The season colour shows only where no background picture is drawn; when the picture loads,
    // bgRect covers the cell completely.
    p.fillRect(rect(), argb(season.color));
    if (!m_bg.isNull())
        p.drawImage(bgRect, m_bg);
    // Draws each image at the largest size that fits its box without distortion, centred in it; a
    // null image or an empty box draws nothing.
    auto fit = [&](const QImage &img, const QRectF &box) {
        if (img.isNull() || box.isEmpty())
            return;
        QSizeF s = img.size();
        s.scale(box.size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2, s.width(), s.height()),
                    img);
    };
    fit(m_logo, logoRect);
    fit(m_logoText, logoTextRect);
}

void EmptyStartCell::selectCell(QObject *)
{
    // Clicks on the pictures belong to the cell; it has nothing to do with them.
    userActive();
}

void EmptyStartCell::onClickSetup()
{
    userActive();
    // The setup button requests menu 1, and only when a controller with that callback exists.
    if (Controller *d = controller(); d && d->onGotoMenu)
        d->onGotoMenu(1);
}

void EmptyStartCell::startDemo(int n)
{
    userActive();
    // Demo n is requested as account -n, so DEMO 2 passes -2.
    if (Controller *d = controller(); d && d->onGotoAccount)
        d->onGotoAccount(-n);
}
