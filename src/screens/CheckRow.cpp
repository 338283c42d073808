/*
 * Pairs a check box with a word-wrapped label in a horizontal layout. One event filter on both
 * widgets makes a left click on the label toggle the box and keeps the label's enabled state the
 * same as the box's.
 */
#include "CheckRow.h"

#include "Design.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

CheckRow::CheckRow(const QString &objectName, QWidget *parent) : QWidget(parent)
{
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(Design::px(8));
    m_box = new QCheckBox(this);
    m_box->setObjectName(objectName);
    m_caption = new QLabel(this);
    m_caption->setObjectName(objectName + QStringLiteral("Caption"));
    m_caption->setWordWrap(true);
    m_caption->setTextFormat(Qt::PlainText);
    // Lets eventFilter see clicks on the caption.
    m_caption->installEventFilter(this);
    h->addWidget(m_box, 0, Qt::AlignTop);
    h->addWidget(m_caption, 1);
    // A disabled box greys its caption too.
    m_box->installEventFilter(this);
}

void CheckRow::setText(const QString &text)
{
    m_caption->setText(text);
    m_box->setAccessibleName(text);
}

QString CheckRow::text() const
{
    return m_caption->text();
}

bool CheckRow::eventFilter(QObject *watched, QEvent *e)
{
    // Only a left-button release while the box is enabled toggles it, so a greyed row ignores
    // clicks.
    if (watched == m_caption && e->type() == QEvent::MouseButtonRelease && m_box->isEnabled() &&
        static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        m_box->toggle();
        // Gives the box focus as a direct click on it would.
        m_box->setFocus(Qt::MouseFocusReason);
        return true;
    }
    if (watched == m_box && e->type() == QEvent::EnabledChange)
        m_caption->setEnabled(m_box->isEnabled());
    return QWidget::eventFilter(watched, e);
}

// Making the box exactly one text line high, together with its AlignTop placement, puts it beside
// the caption's first line however many lines the caption wraps to.
void CheckRow::resizeEvent(QResizeEvent *e)
{
    // The box stands centred on the caption's first line.
    m_box->setFixedHeight(m_caption->fontMetrics().lineSpacing());
    QWidget::resizeEvent(e);
}
