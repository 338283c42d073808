/*
 * A popup that covers its host window with a dim layer and paints a rounded panel in the design's
 * colours in the middle, with a title and a close button at the panel's top right. g_shown tracks
 * the popup last shown through showOver, and showing another closes that one first. showOver moves
 * the widget onto the anchor's window, places it, styles the close button and lays out before it
 * shows the popup and takes focus. A press outside the panel, Escape or the close button closes
 * the popup.
 */
#include "ThovraCellPopup.h"

#include "LocalImage.h"
#include "hDesign.h"
#include "hovraControls.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {
// QPointer, so a deleted popup reads as null here.
QPointer<ThovraCellPopup> g_shown;
// Panel fill outside design one.
constexpr TColor kClassicPanel = 0xF0303840;
// Fill of the layer over the whole host, drawn only when the popup has a parent.
constexpr TColor kDim = 0x66000000;
} // namespace

ThovraCellPopup::ThovraCellPopup(QWidget *host, QSize size) : QWidget(host), m_size(size)
{
    // No background is filled before paintEvent, so the dim layer painted there lies over the
    // host's content.
    setAttribute(Qt::WA_NoSystemBackground);
    // Strong focus lets setFocus in showOver take the keyboard, so Escape reaches keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    closeButton = new TCellButton(this);
    closeButton->setClickable(true);
    closeButton->onRelease = [this] { closePopup(); };
    hide();
}

ThovraCellPopup *ThovraCellPopup::shownPopup()
{
    // A popup that was deleted, or hidden without closePopup, gives null.
    return g_shown && g_shown->isVisible() ? g_shown.data() : nullptr;
}

bool ThovraCellPopup::designOne() const
{
    return hDesign::getDesignType() == 1;
}

TColor ThovraCellPopup::textColor() const
{
    return designOne() ? hDesign::headerTextColor() : 0xFFFFFFFF;
}

TColor ThovraCellPopup::panelColor() const
{
    return designOne() ? hDesign::cellColor() : kClassicPanel;
}

void ThovraCellPopup::setTitle(const QString &t)
{
    m_title = t;
    update();
}

void ThovraCellPopup::showOver(QWidget *anchor)
{
    // The top-level window of the anchor, so the dim layer covers the whole window; without an
    // anchor the current parent stays.
    QWidget *host = anchor ? anchor->window() : parentWidget();
    if (host && parentWidget() != host)
        setParent(host);
    // The other popup's closePopup clears g_shown first, then this one claims it.
    if (g_shown && g_shown != this)
        g_shown->closePopup();
    g_shown = this;
    place();
    if (TLocalImages *li = TLocalImages::instance()) {
        const int s = hDesign::px(36);
        // The close icon is 36 design pixels at the widget's pixel ratio; without an image store
        // the button keeps its image.
        closeButton->setImage(li->getResourceImage(QStringLiteral("popupclose"), QSize(s, s), devicePixelRatioF()));
    }
    closeButton->setTint(textColor());
    applyDesign();
    layoutPanel();
    show();
    raise();
    setFocus();
}

void ThovraCellPopup::closePopup()
{
    hide();
    // g_shown is cleared only when it is this popup, so closing a stale one leaves another shown
    // popup tracked.
    if (g_shown == this)
        g_shown = nullptr;
}

void ThovraCellPopup::setPanelSize(QSize s)
{
    if (s == m_size)
        return;
    m_size = s;
    // The widget's own size does not change, so resizeEvent is called directly to move the close
    // button and lay out again; the event argument is unused.
    resizeEvent(nullptr);
    update();
}

void ThovraCellPopup::place()
{
    // With a parent the widget covers all of it, so the dim layer and outside presses span the
    // window.
    if (QWidget *p = parentWidget())
        setGeometry(p->rect());
    else
        resize(m_size);
}

QRect ThovraCellPopup::panelRect() const
{
    // The panel's design size at the current scale, never larger than the window.
    const QSize s(hDesign::px(m_size.width()), hDesign::px(m_size.height()));
    // Example: a 800×600 window and a 400×700 design size at scale 1 give w 400 and h 600, so the
    // panel is QRect(200, 0, 400, 600).
    const int w = qMin(width(), s.width()), h = qMin(height(), s.height());
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

void ThovraCellPopup::resizeEvent(QResizeEvent *)
{
    const QRect pr = panelRect();
    const int s = hDesign::px(36);
    // 36 px square, 10 px in from the panel's top-right corner.
    closeButton->setGeometry(pr.right() - s - hDesign::px(10), pr.top() + hDesign::px(10), s, s);
    layoutPanel();
}

void ThovraCellPopup::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (parentWidget())
        p.fillRect(rect(), QColor::fromRgba(kDim));
    const QRect pr = panelRect();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(panelColor()));
    // The corner radius is 21 in design one and 8 otherwise, times the scale.
    const double r = hDesign::scaleFactor() * (designOne() ? 21 : 8);
    p.drawRoundedRect(QRectF(pr), r, r);
    if (!m_title.isEmpty()) {
        p.setPen(QColor::fromRgba(textColor()));
        p.setFont(hDesign::mediumFont());
        // The 50 px kept on each side stops the title from running under the close button.
        p.drawText(QRect(pr.left() + hDesign::px(50), pr.top() + hDesign::px(15), pr.width() - hDesign::px(100),
                         hDesign::px(40)),
                   Qt::AlignCenter | Qt::TextSingleLine, m_title);
    }
}

void ThovraCellPopup::mousePressEvent(QMouseEvent *e)
{
    // A press on the dim layer outside the panel closes the popup.
    if (!panelRect().contains(e->position().toPoint()))
        closePopup();
    // A press inside the panel is accepted too, so it does not pass through to the host.
    e->accept();
}

void ThovraCellPopup::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        closePopup();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}
