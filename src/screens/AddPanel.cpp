/*
 * Draws either a narrow strip with a centred plus or a wider open panel, and reports left-button
 * releases to onClicked. setOpen calls place itself; when the parent's size changes, place has to
 * be called again.
 */
#include "AddPanel.h"

#include <QLabel>
#include <QMouseEvent>

AddPanel::AddPanel(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("addpanel"));
    setStyleSheet(QStringLiteral("#addpanel { background: #e9e9ef; border-left: 1px solid #c8c8d0; }"));
    m_plus = new QLabel(QStringLiteral("+"), this);
    QFont f = m_plus->font();
    f.setPixelSize(16);
    m_plus->setFont(f);
    m_plus->setStyleSheet(QStringLiteral("color: #303030;"));
    m_plus->setAlignment(Qt::AlignCenter);
    m_plus->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AddPanel::setOpen(bool open)
{
    m_open = open;
    m_plus->setVisible(!open);
    if (parentWidget())
        place(parentWidget()->size());
}

void AddPanel::place(QSize area)
{
    // An open panel is capped by the area: in a 300-wide area it is 300 wide at x=0, while a
    // closed one is always 33 wide at x=width-33.
    const int w = m_open ? qMin(kOpenWidth, area.width()) : kClosedWidth;
    setGeometry(area.width() - w, 0, w, area.height());
    // The plus stays in the left 33 pixels and is hidden while the panel is open.
    m_plus->setGeometry(0, 0, kClosedWidth, area.height());
    // Raised over its siblings each time it is placed, so the panel stays on top of the area.
    raise();
}

void AddPanel::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && onClicked)
        onClicked();
}
