/*
 * Shows one content widget at a time in a centred panel on a dim full-size layer, and keeps a
 * stack of the contents it covered. popupWindow2 either closes what is shown or pushes it onto
 * m_prevpopupwindows, then showInfo puts the new content into the scroll area. closePopupWindow
 * takes the content out, pops the stack and shows the previous entry again. takeOut gives content
 * back to the parent recorded when it was shown, so the scroll area does not delete it. place
 * sizes and centres the panel after each show and resize.
 */
#include "PopupWindows.h"

#include "Design.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {
QColor roleColor(Rgba c, const QColor &fallback)
{
    // A zero colour means none is set, so the palette fallback is used.
    return c ? QColor::fromRgba(c) : fallback;
}
} // namespace

PopupWindows::PopupWindows(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("windowpopupbgpanel"));
    // Hidden until the first content is shown.
    hide();
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("windowpopuppanel"));
    m_panel->setAutoFillBackground(true);
    auto *box = new QVBoxLayout(m_panel);
    box->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(m_panel);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Not resizable, so the content keeps the size place gives it, and scroll bars appear when the
    // panel is smaller.
    m_scroll->setWidgetResizable(false);
    box->addWidget(m_scroll);
}

PopupWindows::~PopupWindows()
{
    closeAll();
}

void PopupWindows::popupWindow2(QWidget *item, bool usePanelBackground, bool backgroundCanclose, bool closeOthers)
{
    if (!item)
        return;
    if (closeOthers) {
        closePopupWindow();
    } else if (m_shown.window) {
        takeOut(m_shown);
        // The covered entry is pushed with its own flags and former parent, so it comes back as it
        // was.
        m_prevpopupwindows.push_back(m_shown);
    }
    PopupWindowInfo info;
    info.window = item;
    // Recorded before setWidget reparents the item, so takeOut can give it back.
    info.formerParent = item->parentWidget();
    info.backgroundCanClose = backgroundCanclose;
    info.bggrey = usePanelBackground;
    showInfo(info);
}

void PopupWindows::showInfo(const PopupWindowInfo &info)
{
    m_shown = info;
    QPalette pal = m_panel->palette();
    pal.setColor(QPalette::Window, info.bggrey ? roleColor(Design::pageBackgroundColor(), palette().color(QPalette::Window))
                                               : QColor(Qt::transparent));
    m_panel->setPalette(pal);
    // Without the grey panel the scroll area is made transparent too, so only the content shows
    // over the dim layer.
    m_scroll->setStyleSheet(info.bggrey ? QString() : QStringLiteral("background: transparent;"));
    m_scroll->setWidget(info.window);
    info.window->show();
    show();
    raise();
    // This layer is raised first, then whatever must stay over it is raised again.
    if (keepInFront)
        keepInFront();
    place();
    update();
}

// Takes the content out of the panel without the scroll area deleting it.
void PopupWindows::takeOut(PopupWindowInfo &info)
{
    // Acts only while the scroll area still holds this content; content deleted elsewhere is null
    // through QPointer and is skipped.
    if (m_scroll->widget() == info.window && info.window) {
        QWidget *w = m_scroll->takeWidget();
        w->hide();
        // Hidden and given back to its former parent; with no former parent it becomes a hidden
        // top-level widget.
        w->setParent(info.formerParent);
    }
}

void PopupWindows::closepopupWindow2(QWidget *item)
{
    // Any other item, stacked or not, is left alone.
    if (item && m_shown.window == item)
        closePopupWindow();
}

void PopupWindows::closePopupWindow()
{
    takeOut(m_shown);
    m_shown = {};
    if (!m_prevpopupwindows.empty()) {
        const PopupWindowInfo back = m_prevpopupwindows.back();
        m_prevpopupwindows.pop_back();
        // A stacked content deleted meanwhile is null; then the stack is cleared and the layer
        // hidden, instead of moving on to the next entry.
        if (back.window) {
            showInfo(back);
            return;
        }
    }
    m_prevpopupwindows.clear();
    hide();
}

void PopupWindows::closeAll()
{
    takeOut(m_shown);
    m_shown = {};
    // Stacked contents were already taken out when they were covered; here only their parent is
    // set again.
    for (PopupWindowInfo &info : m_prevpopupwindows)
        if (info.window)
            info.window->setParent(info.formerParent);
    m_prevpopupwindows.clear();
    hide();
}

// The content at its preferred size, shrunk to the layer (with scroll bars) when larger, centred.
void PopupWindows::place()
{
    QWidget *w = m_shown.window;
    if (!w)
        return;
    QSize want = w->sizeHint().expandedTo(w->minimumSize());
    // Once the content was resized (WA_Resized), its current size wins over the hint; otherwise a
    // hint of 300×200 with a minimum of 400×100 gives 400×200.
    if (w->size().width() > 0 && w->testAttribute(Qt::WA_Resized))
        want = w->size();
    w->resize(want);
    // Example: content of 800×600 on a 1024×500 layer gives a panel of 800×500 at (112, 0), and
    // the scroll area scrolls the missing 100 pixels.
    const QSize fit(std::min(want.width(), width()), std::min(want.height(), height()));
    m_panel->setGeometry((width() - fit.width()) / 2, (height() - fit.height()) / 2, fit.width(), fit.height());
}

void PopupWindows::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    place();
}

void PopupWindows::paintEvent(QPaintEvent *)
{
    // Lighter when a message popup lies over it too, so the two dims do not add up to black.
    QColor dim = roleColor(Design::photoShadowColor(), QColor(0, 0, 0, 0xC2));
    // With the fallback alpha of 0xC2 (194) this gives 48 while a message popup is shown and 97
    // otherwise.
    dim.setAlpha(isMessagePopupShown && isMessagePopupShown() ? dim.alpha() / 4 : dim.alpha() / 2);
    QPainter(this).fillRect(rect(), dim);
}

void PopupWindows::mousePressEvent(QMouseEvent *e)
{
    // A click that reaches the layer inside the panel does not close it.
    if (m_shown.backgroundCanClose && !m_panel->geometry().contains(e->position().toPoint()))
        closePopupWindow();
    // Accepted in every case, so the click does not pass on to the pages below.
    e->accept();
}
