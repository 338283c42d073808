/*
 * Implements the shared popup frame. showOver moves the popup onto the anchor's window and closes
 * any other shown popup, so g_shown tracks at most one. It then stretches the popup over the whole
 * window, fetches the close image, and calls applyDesign and layoutPanel before showing and
 * focusing it. The panel is a centred rectangle at the design's scale; resizeEvent places the
 * close button in its corner and lays out the subclass again. A press outside the panel, Escape or
 * the close button hides the popup.
 */
#include "CellPopup.h"

#include "LocalImageCache.h"
#include "Design.h"
#include "CellButton.h"
#include "ColorTemperature.h"
#include "ToggleSwitch.h"
#include "TrackBar.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {
// A QPointer, so a destroyed popup reads as none.
QPointer<CellPopup> g_shown;
constexpr Rgba kClassicPanel = 0xF0303840;
constexpr Rgba kDim = 0x66000000;
} // namespace

CellPopup::CellPopup(QWidget *host, QSize size) : QWidget(host), m_size(size)
{
    setAttribute(Qt::WA_NoSystemBackground);
    // Strong focus lets Escape reach keyPressEvent once showOver has set the focus.
    setFocusPolicy(Qt::StrongFocus);
    closeButton = new CellButton(this);
    closeButton->setClickable(true);
    closeButton->onRelease = [this] { closePopup(); };
    hide();
}

CellPopup *CellPopup::shownPopup()
{
    // A hidden popup counts as none, so after a close this returns null.
    return g_shown && g_shown->isVisible() ? g_shown.data() : nullptr;
}

bool CellPopup::designOne() const
{
    return Design::getDesignType() == 1;
}

Rgba CellPopup::textColor() const
{
    return designOne() ? Design::headerTextColor() : 0xFFFFFFFF;
}

Rgba CellPopup::panelColor() const
{
    return designOne() ? Design::cellColor() : kClassicPanel;
}

void CellPopup::setTitle(const QString &t)
{
    m_title = t;
    update();
}

void CellPopup::showOver(QWidget *anchor)
{
    QWidget *host = anchor ? anchor->window() : parentWidget();
    if (host && parentWidget() != host)
        setParent(host);
    if (g_shown && g_shown != this)
        g_shown->closePopup();
    g_shown = this;
    place();
    if (LocalImageCache *li = LocalImageCache::instance()) {
        const int s = Design::px(36);
        closeButton->setImage(li->getResourceImage(QStringLiteral("popupclose"), QSize(s, s), devicePixelRatioF()));
    }
    closeButton->setTint(textColor());
    applyDesign();
    layoutPanel();
    show();
    raise();
    setFocus();
}

void CellPopup::closePopup()
{
    hide();
    if (g_shown == this)
        g_shown = nullptr;
}

void CellPopup::setPanelSize(QSize s)
{
    if (s == m_size)
        return;
    m_size = s;
    // resizeEvent ignores its argument, so calling it directly re-places the close button and the
    // subclass's layout for the new size.
    resizeEvent(nullptr);
    update();
}

void CellPopup::place()
{
    // Covering the whole parent makes the dim layer and the press-outside check span the window.
    if (QWidget *p = parentWidget())
        setGeometry(p->rect());
    else
        resize(m_size);
}

QRect CellPopup::panelRect() const
{
    // The panel's design size at the current scale, never larger than the window.
    const QSize s(Design::px(m_size.width()), Design::px(m_size.height()));
    // For example, a panel of 806 pixels on a window 720 tall is cut to 720, with its top at 0.
    const int w = qMin(width(), s.width()), h = qMin(height(), s.height());
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

void CellPopup::resizeEvent(QResizeEvent *)
{
    const QRect pr = panelRect();
    const int s = Design::px(36);
    // The close button is 36 design units square, 10 in from the panel's top-right corner.
    closeButton->setGeometry(pr.right() - s - Design::px(10), pr.top() + Design::px(10), s, s);
    layoutPanel();
}

void CellPopup::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Dimmed only when there is a parent; the panel's corner radius is 21 units in design one and
    // 8 otherwise.
    if (parentWidget())
        p.fillRect(rect(), QColor::fromRgba(kDim));
    const QRect pr = panelRect();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(panelColor()));
    const double r = Design::scaleFactor() * (designOne() ? 21 : 8);
    p.drawRoundedRect(QRectF(pr), r, r);
    if (!m_title.isEmpty()) {
        p.setPen(QColor::fromRgba(textColor()));
        p.setFont(Design::mediumFont());
        p.drawText(QRect(pr.left() + Design::px(50), pr.top() + Design::px(15), pr.width() - Design::px(100),
                         Design::px(40)),
                   Qt::AlignCenter | Qt::TextSingleLine, m_title);
    }
}

void CellPopup::mousePressEvent(QMouseEvent *e)
{
    // A press on the dim layer outside the panel closes the popup.
    if (!panelRect().contains(e->position().toPoint()))
        closePopup();
    // Accepted in every case, so presses never reach the widgets under the popup.
    e->accept();
}

void CellPopup::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        closePopup();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}
