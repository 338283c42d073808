/*
 * Presents an alert log document as list rows: row 0 is a status line and the rows after it are
 * the entries, newest first. setLoading, setFailed and setLog each reset the whole model, so views
 * rebuild, and only setLog keeps a document. The delegate paints the status row as centred bold
 * text and each entry row as an optional snapshot icon, the elided message and a faded time line
 * under it.
 */
#include "AlertLogModel.h"

#include "Design.h"
#include "ScreenTexts.h"

#include <QApplication>
#include <QPainter>

using Design::px;

namespace {
// Text starts this far from the row's left edge (the snapshot picture sits before it).
constexpr int kTextLeft = 40;
constexpr int kIconSize = 24;
} // namespace

void AlertLogModel::setLoading()
{
    // Loading drops any earlier document, so the list shows only the status row.
    beginResetModel();
    m_doc.reset();
    m_loading = true;
    m_failed = false;
    endResetModel();
}

void AlertLogModel::setFailed()
{
    beginResetModel();
    m_doc.reset();
    m_loading = false;
    m_failed = true;
    endResetModel();
}

void AlertLogModel::setLog(std::shared_ptr<const AlertLogDocument> doc)
{
    beginResetModel();
    m_doc = std::move(doc);
    m_loading = false;
    m_failed = false;
    endResetModel();
}

int AlertLogModel::entryCount() const
{
    return m_doc ? int(m_doc->alerts.size()) : 0;
}

const AlertLogItem *AlertLogModel::entry(int row) const
{
    const int n = entryCount();
    // Entry rows run from 1 to the entry count; row 0 and rows beyond the count give null.
    if (row < 1 || row > n)
        return nullptr;
    // Row 1 is the last entry of the document: the newest.
    return m_doc->alerts[size_t(n - row)].get();
}

int AlertLogModel::rowCount(const QModelIndex &parent) const
{
    // One row more than the entries, for the status line; children of any index get none, as the
    // list is flat.
    return parent.isValid() ? 0 : 1 + entryCount();
}

QVariant AlertLogModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // The status row answers only the display role; loading is checked before failure.
    if (index.row() == 0) {
        if (role == Qt::DisplayRole)
            return screenText(m_loading  ? "Loading..."
                              : m_failed ? "Connection failed, error occured during request."
                                         : "Clear log");
        return {};
    }
    const AlertLogItem *e = entry(index.row());
    if (!e)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return e->Message;
    case WhenRole:
        return e->When;
    case SnapshotRole:
        return e->snapshot;
    case Qt::DecorationRole:
        // An icon is shown only for a snapshot number of 1 or more and only when an icon has been
        // set.
        return e->snapshot >= 1 && !m_icon.isNull() ? QVariant(m_icon) : QVariant();
    default:
        return {};
    }
}

QSize AlertLogDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const QFontMetrics fm(option.font);
    // Two text lines plus 14 scaled pixels high, with 200 scaled pixels as the width hint.
    return QSize(px(200), 2 * fm.height() + px(14));
}

void AlertLogDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    const QIcon icon = opt.icon;
    // The style paints the row's background, selection and focus; the texts are ours.
    opt.text.clear();
    opt.icon = QIcon();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    painter->save();
    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    const QColor textColor = opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    const QRect r = opt.rect;
    if (index.row() == 0) {
        QFont f = opt.font;
        f.setBold(true);
        painter->setFont(f);
        painter->setPen(textColor);
        // A failure's sentence may need both lines of the row.
        painter->drawText(r.adjusted(px(8), 0, -px(8), 0), Qt::AlignCenter | Qt::TextWordWrap, text);
        painter->restore();
        return;
    }
    if (!icon.isNull()) {
        const int side = px(kIconSize);
        // Centred in the strip before the text: at scale 1 a 24-pixel icon sits 8 pixels in from
        // the left of the 40-pixel strip.
        const QRect iconRect(r.left() + (px(kTextLeft) - side) / 2, r.top() + (r.height() - side) / 2, side, side);
        icon.paint(painter, iconRect);
    }
    const QFontMetrics fm(opt.font);
    const int left = r.left() + px(kTextLeft);
    // Leaves 8 scaled pixels on the right and never goes below zero for narrow rows.
    const int width = qMax(0, r.right() - left - px(8));
    const int top = r.top() + px(6);
    painter->setFont(opt.font);
    painter->setPen(textColor);
    painter->drawText(QRect(left, top, width, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      fm.elidedText(text, Qt::ElideRight, width));
    QColor muted = textColor;
    // The time line uses the text colour at 65 percent opacity.
    muted.setAlphaF(0.65f);
    painter->setPen(muted);
    painter->drawText(QRect(left, top + fm.height() + px(2), width, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(AlertLogModel::WhenRole).toString());
    painter->restore();
}
