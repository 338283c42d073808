#pragma once
// Whether the scenes and simulation screens are usable at a size, as a user judges it by
// looking: no two buttons a user can reach lie over each other or stick out of the screen, and
// no button text, list row or scene part name is cut short.
//
//   const QStringList faults = layoutFaults(&screen);
//   QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

#include "BaseCell.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QFontMetrics>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

namespace scenesLayout {

inline QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

inline QString describe(const QWidget *w)
{
    QString out = QString::fromLatin1(w->metaObject()->className());
    if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        out += QStringLiteral(" \"%1\"").arg(b->text());
    return out;
}

// The part of w a user can see: clipped by everything between it and root, in root's
// coordinates.
inline QRect visibleRect(const QWidget *w, const QWidget *root)
{
    QRect r(w->mapTo(root, QPoint(0, 0)), w->size());
    for (const QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget())
        r &= QRect(p->mapTo(root, QPoint(0, 0)), p->size());
    return r & root->rect();
}

inline bool insideScrollArea(const QWidget *w, const QWidget *root)
{
    for (const QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(p))
            return true;
    return false;
}

// The room a button's style leaves for its text, less its icon.
inline int textRoom(QAbstractButton *b)
{
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    if (qobject_cast<QCheckBox *>(b))
        return b->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, b).width();
    int room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b).width();
    if (!b->icon().isNull())
        room -= b->iconSize().width() + 4;
    return room;
}

// Rows of a list whose text does not show in full: wider than the row, or, when the list
// wraps, more lines than the row is high (or a word wider than the row).
inline QStringList cutRows(QListWidget *list)
{
    QStringList out;
    const QRect viewport = list->viewport()->rect();
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *item = list->item(i);
        const QRect cell = list->visualItemRect(item);
        if (item->text().isEmpty() || !viewport.contains(cell))
            continue;
        QStyleOptionViewItem opt;
        opt.initFrom(list->viewport());
        opt.rect = cell;
        if (list->wordWrap())
            opt.features |= QStyleOptionViewItem::WrapText;
        struct Opener : QStyledItemDelegate
        {
            using QStyledItemDelegate::initStyleOption;
        };
        if (auto *d = qobject_cast<QStyledItemDelegate *>(list->itemDelegate()))
            static_cast<Opener *>(d)->initStyleOption(&opt, list->model()->index(i, 0));
        opt.rect = cell;
        const QRect textRect = list->style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, list);
        const QFontMetrics fm(opt.font);
        const int room = textRect.width() - 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
        bool cut = false;
        if (list->wordWrap()) {
            const QRect need = fm.boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap, item->text());
            int longestWord = 0;
            for (const QString &word : item->text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                longestWord = std::max(longestWord, fm.horizontalAdvance(word));
            cut = need.height() > textRect.height() || longestWord > room;
        } else {
            cut = fm.horizontalAdvance(item->text()) > room;
        }
        if (cut)
            out << QStringLiteral("row cut: \"%1\" in %2").arg(item->text(), rectText(textRect));
    }
    return out;
}

inline QStringList layoutFaults(QWidget *root)
{
    QStringList out;
    root->ensurePolished();
    std::vector<std::pair<QAbstractButton *, QRect>> buttons;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (w->isWindow() || !w->isVisibleTo(root))
            continue;
        const QRect seen = visibleRect(w, root);
        if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            // A button a user can reach: its middle is not under something else (a popup).
            QWidget *at = seen.isEmpty() ? nullptr : root->childAt(seen.center());
            if (at && (at == b || b->isAncestorOf(at)))
                buttons.emplace_back(b, seen);
            const QString text = QString(b->text()).remove(QLatin1Char('&'));
            const int need = QFontMetrics(b->font()).horizontalAdvance(text);
            if (!text.isEmpty() && need > textRoom(b))
                out << QStringLiteral("text cut: %1 needs %2 px, has %3").arg(describe(b)).arg(need).arg(textRoom(b));
            if (!insideScrollArea(b, root) && !root->rect().contains(QRect(b->mapTo(root, QPoint(0, 0)), b->size())))
                out << QStringLiteral("outside the screen: %1").arg(describe(b));
        }
        if (auto *list = qobject_cast<QListWidget *>(w))
            out += cutRows(list);
        // A scene part's name (the list scrolls: judged whether scrolled to or not).
        if (auto *cell = qobject_cast<BaseCell *>(w); cell && cell->leftLabel.visible && !cell->leftLabel.text.isEmpty() &&
                                                      cell->leftLabel.naturalWidth() > cell->leftLabel.geometry.width())
            out << QStringLiteral("name cut: \"%1\" needs %2 px, has %3")
                       .arg(cell->leftLabel.text)
                       .arg(cell->leftLabel.naturalWidth())
                       .arg(cell->leftLabel.geometry.width());
    }
    for (size_t i = 0; i < buttons.size(); ++i)
        for (size_t j = i + 1; j < buttons.size(); ++j)
            if (buttons[i].second.intersects(buttons[j].second))
                out << QStringLiteral("overlap: %1 at %2 and %3 at %4")
                           .arg(describe(buttons[i].first), rectText(buttons[i].second), describe(buttons[j].first),
                                rectText(buttons[j].second));
    return out;
}

} // namespace scenesLayout
