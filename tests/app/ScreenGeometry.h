#pragma once
// Whether a screen is usable at a given size, as a user would judge it by looking: no two
// buttons a user can reach lie over each other, no button, row, field or label text is cut
// short, and nothing sticks out of the widget that holds it. Content inside a scroll area is
// judged at its own full size (the user scrolls to it), so a screen that scrolls passes while
// one that squeezes or clips does not.
//
//   const QStringList faults = ScreenGeometry::faults(&screen);
//   QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
//
// Each fault names the widget (class, object name, text) and the numbers that failed.

#include "BaseCell.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStringList>
#include <QTest>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStyleOptionViewItem>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>
#include <QWidget>

namespace ScreenGeometry {

inline QString describe(const QWidget *w)
{
    QString text;
    if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        text = b->text();
    else if (const auto *l = qobject_cast<const QLabel *>(w))
        text = l->text();
    else if (const auto *c = qobject_cast<const QComboBox *>(w))
        text = c->currentText();
    else if (const auto *s = qobject_cast<const QAbstractSpinBox *>(w))
        text = s->text();
    QString out = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        out += QLatin1Char('#') + w->objectName();
    if (!text.isEmpty())
        out += QStringLiteral(" \"%1\"").arg(QString(text).replace(QLatin1Char('\n'), QLatin1Char('|')));
    return out;
}

inline QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The part of w a user can see within root: its rectangle clipped by every widget between it
// and root, in root's coordinates.
inline QRect visibleRect(const QWidget *w, const QWidget *root)
{
    QRect r(w->mapTo(root, QPoint(0, 0)), w->size());
    for (const QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget())
        r &= QRect(p->mapTo(root, QPoint(0, 0)), p->size());
    return r & root->rect();
}

// Shown, as far as root is concerned (root itself need not be on screen).
inline bool shownIn(const QWidget *w, const QWidget *root)
{
    return w == root || w->isVisibleTo(root);
}

// Lies inside a widget that root does not show in full: a scroll area's content (judged on its
// own) or the inner parts of a composite widget (a list's rows, a calendar's table).
inline bool insideScrollContent(const QWidget *w, const QWidget *root)
{
    for (const QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(p))
            return true;
    return false;
}

inline bool insideComposite(const QWidget *w, const QWidget *root)
{
    for (const QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QComboBox *>(p) ||
            qobject_cast<const QCalendarWidget *>(p) || qobject_cast<const QAbstractScrollArea *>(p))
            return true;
    return false;
}

// A user can reach the button: its centre is not under another widget (a popup's dim layer).
inline bool reachable(QWidget *b, QWidget *root, const QRect &seen)
{
    if (seen.isEmpty())
        return false;
    QWidget *at = root->childAt(seen.center());
    return at && (at == b || b->isAncestorOf(at));
}

inline QString plainText(QString text)
{
    // "&OK" shows "OK"; "&&" shows "&".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The widest line of a text in a font.
inline int textWidth(const QFontMetrics &fm, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// A button's text that does not fit the room its style leaves for it.
inline QString elidedButton(QAbstractButton *b)
{
    const QString text = plainText(b->text());
    if (text.isEmpty())
        return {};
    const QFontMetrics fm(b->font());
    int room = b->contentsRect().width();
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    if (qobject_cast<QPushButton *>(b)) {
        room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b).width();
        if (!b->icon().isNull())
            room -= b->iconSize().width() + 4;
    } else if (qobject_cast<QCheckBox *>(b)) {
        room = b->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, b).width();
    } else if (qobject_cast<QRadioButton *>(b)) {
        room = b->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, b).width();
    }
    const int need = textWidth(fm, text);
    if (need <= room)
        return {};
    return QStringLiteral("text cut: %1 needs %2 px, has %3").arg(describe(b)).arg(need).arg(room);
}

// A field whose value does not show in full: a spin box's text, a closed combo box's entry.
inline QString cutField(QWidget *w)
{
    if (auto *s = qobject_cast<QAbstractSpinBox *>(w)) {
        const QLineEdit *edit = s->findChild<QLineEdit *>();
        if (!edit || s->text().isEmpty())
            return {};
        const QFontMetrics fm(edit->font());
        const QMargins m = edit->textMargins();
        // A line edit keeps a couple of pixels either side of its text.
        const int room = edit->contentsRect().width() - m.left() - m.right() - 4;
        const int need = fm.horizontalAdvance(s->text());
        if (need > room || edit->height() < fm.height())
            return QStringLiteral("field cut: %1 needs %2x%3 px, has %4x%5")
                .arg(describe(w))
                .arg(need)
                .arg(fm.height())
                .arg(room)
                .arg(edit->height());
        return {};
    }
    if (auto *c = qobject_cast<QComboBox *>(w)) {
        if (c->currentText().isEmpty() || c->isEditable())
            return {};
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.currentText = c->currentText();
        opt.currentIcon = c->itemIcon(c->currentIndex());
        opt.iconSize = c->iconSize();
        QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        int room = field.width();
        if (!opt.currentIcon.isNull())
            room -= opt.iconSize.width() + 4;
        const int need = QFontMetrics(c->font()).horizontalAdvance(c->currentText());
        if (need > room)
            return QStringLiteral("field cut: %1 needs %2 px, has %3").arg(describe(w)).arg(need).arg(room);
    }
    return {};
}

// A label on one line wider than itself (a label clips, it does not wrap unless told to).
inline QString cutLabel(QLabel *l)
{
    if (l->wordWrap() || l->text().isEmpty() || l->textFormat() == Qt::RichText ||
        (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
        return {};
    const QFontMetrics fm(l->font());
    const int need = textWidth(fm, l->text());
    const int room = l->contentsRect().width() - 2 * l->margin() - 2 * std::max(0, l->indent());
    if (need > room)
        return QStringLiteral("label cut: %1 needs %2 px, has %3").arg(describe(l)).arg(need).arg(room);
    return {};
}

// The rows of a list or table whose text is cut: a line wider than the row without wrapping,
// or, with wrapping, more lines than the row is high.
inline QStringList cutRows(QAbstractItemView *view)
{
    QStringList out;
    QAbstractItemModel *model = view->model();
    if (!model)
        return out;
    const bool wrap = view->property("wordWrap").toBool();
    // Rows as they are painted: a layout the view still has pending is done first.
    view->doItemsLayout();
    const int rows = model->rowCount(view->rootIndex());
    const int columns = model->columnCount(view->rootIndex());
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QModelIndex index = model->index(r, c, view->rootIndex());
            const QString text = index.data(Qt::DisplayRole).toString();
            const QRect cell = view->visualRect(index);
            if (text.isEmpty() || !cell.isValid() || cell.isEmpty())
                continue;
            QStyleOptionViewItem opt;
            opt.initFrom(view->viewport());
            // The view draws its rows in its own font (a style sheet's, if any).
            opt.font = view->font();
            opt.fontMetrics = QFontMetrics(opt.font);
            opt.rect = cell;
            opt.features |= wrap ? QStyleOptionViewItem::WrapText : QStyleOptionViewItem::None;
            if (qobject_cast<QStyledItemDelegate *>(view->itemDelegateForIndex(index))) {
                // The row's option as a standard delegate makes it (a delegate of our own: the
                // view's is not ours to open).
                struct OptionReader : QStyledItemDelegate
                {
                    using QStyledItemDelegate::initStyleOption;
                };
                OptionReader reader;
                reader.initStyleOption(&opt, index);
            }
            opt.rect = cell;
            const QRect textRect = view->style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, view);
            const QFontMetrics fm(opt.font);
            // The delegate keeps a margin of the focus frame either side of the text.
            const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
            const int room = textRect.width() - 2 * margin;
            bool cut = false;
            if (wrap) {
                // Laid out as the item delegate lays it out: wrapped at words (or anywhere
                // when a word is too long), line by line.
                int height = 0;
                bool tooWide = false;
                for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
                    QTextLayout layout(paragraph, opt.font);
                    QTextOption option;
                    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                    layout.setTextOption(option);
                    layout.beginLayout();
                    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                        line.setLineWidth(room);
                        height += int(std::ceil(line.height()));
                        // A line broken inside a word: the word does not fit the row.
                        const int end = line.textStart() + line.textLength();
                        if (end < paragraph.size() && end > 0 && !paragraph.at(end - 1).isSpace() &&
                            !paragraph.at(end).isSpace())
                            tooWide = true;
                    }
                    layout.endLayout();
                }
                cut = height > textRect.height() || tooWide;
            } else {
                cut = textWidth(fm, text) > room;
            }
            if (cut)
                out << QStringLiteral("row cut: %1 row %2 \"%3\" in %4")
                           .arg(describe(view))
                           .arg(r)
                           .arg(QString(text).replace(QLatin1Char('\n'), QLatin1Char('|')))
                           .arg(rectText(textRect));
        }
    }
    return out;
}

// Faults of the widgets root shows directly (content of scroll areas is left to its own pass).
inline QStringList faultsAt(QWidget *root)
{
    QStringList out;
    struct Button
    {
        QAbstractButton *button;
        QRect seen;
    };
    std::vector<Button> buttons;
    const QList<QWidget *> all = root->findChildren<QWidget *>();
    for (QWidget *w : all) {
        if (w->isWindow() || !shownIn(w, root) || insideScrollContent(w, root))
            continue;
        const QRect seen = visibleRect(w, root);
        if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            if (insideComposite(w, root))
                continue;
            if (reachable(b, root, seen))
                buttons.push_back({b, seen});
            if (QString e = elidedButton(b); !e.isEmpty())
                out << e;
        } else if (auto *l = qobject_cast<QLabel *>(w)) {
            if (!insideComposite(w, root))
                if (QString e = cutLabel(l); !e.isEmpty())
                    out << e;
        } else if (qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QComboBox *>(w)) {
            if (!insideComposite(w, root))
                if (QString e = cutField(w); !e.isEmpty())
                    out << e;
        }
        if (auto *view = qobject_cast<QAbstractItemView *>(w); view && !insideComposite(w, root))
            out += cutRows(view);
        // A painted cell's name (a scene part, a schedule's target).
        if (auto *cell = qobject_cast<BaseCell *>(w); cell && cell->leftLabel.visible &&
                                                      !cell->leftLabel.text.isEmpty() &&
                                                      cell->leftLabel.naturalWidth() > cell->leftLabel.geometry.width())
            out << QStringLiteral("name cut: \"%1\" needs %2 px, has %3")
                       .arg(cell->leftLabel.text)
                       .arg(cell->leftLabel.naturalWidth())
                       .arg(cell->leftLabel.geometry.width());
        // Something that sticks out of its holder is cut by it (a calendar, a clock face, a
        // button row wider than the screen).
        QWidget *holder = w->parentWidget();
        if (holder && !insideComposite(w, root) && !w->geometry().isEmpty() &&
            !QRect(QPoint(0, 0), holder->size()).contains(w->geometry()))
            out << QStringLiteral("cut by its holder: %1 at %2 in %3 of %4")
                       .arg(describe(w), rectText(w->geometry()), rectText(QRect(QPoint(0, 0), holder->size())),
                            describe(holder));
        // Squeezed below the least it needs to show itself.
        if (qobject_cast<QCalendarWidget *>(w) && !insideComposite(w, root)) {
            const QSize least = w->minimumSizeHint();
            if (w->width() < least.width() || w->height() < least.height())
                out << QStringLiteral("squeezed: %1 is %2x%3, needs %4x%5")
                           .arg(describe(w))
                           .arg(w->width())
                           .arg(w->height())
                           .arg(least.width())
                           .arg(least.height());
        }
    }
    for (size_t i = 0; i < buttons.size(); ++i)
        for (size_t j = i + 1; j < buttons.size(); ++j)
            if (buttons[i].seen.intersects(buttons[j].seen))
                out << QStringLiteral("overlap: %1 at %2 and %3 at %4")
                           .arg(describe(buttons[i].button), rectText(buttons[i].seen), describe(buttons[j].button),
                                rectText(buttons[j].seen));
    return out;
}

// Everything root shows, and the full content of every scroll area it shows.
inline QStringList faults(QWidget *root)
{
    root->ensurePolished();
    for (QWidget *w : root->findChildren<QWidget *>())
        w->ensurePolished();
    QStringList out = faultsAt(root);
    for (QScrollArea *area : root->findChildren<QScrollArea *>()) {
        if (!shownIn(area, root) || !area->widget() || !area->widget()->isVisibleTo(area))
            continue;
        // The content is at its own size, scrolled to or not: judged as a whole.
        for (const QString &f : faultsAt(area->widget()))
            out << QStringLiteral("in %1: %2").arg(describe(area), f);
    }
    return out;
}

// The rows a screen is judged in: both designs at the default window's size, the size the
// screens were made for and a full-screen panel, in English and in German (some of the
// longest texts of the eight languages). Columns: design, windowSize, lang.
inline void addSizeRows()
{
    QTest::addColumn<int>("design");
    QTest::addColumn<QSize>("windowSize");
    QTest::addColumn<QString>("lang");
    for (const QString lang : {QStringLiteral("en"), QStringLiteral("de")})
        for (int design : {0, 1})
            for (const QSize size : {QSize(400, 650), QSize(780, 550), QSize(1280, 800)})
                QTest::addRow("%s %dx%d %s", design ? "design one" : "classic", size.width(), size.height(),
                              qPrintable(lang))
                    << design << size << lang;
}

// Where the grabs of a screen in one design, size and language go (HOVRA_GRAB_DIR of the test).
inline QString grabStem(const QString &dir, const QString &screenName, int design, QSize size,
                        const QString &lang = {})
{
    QDir().mkpath(dir);
    return QStringLiteral("%1/%2-%3-%4x%5%6")
        .arg(dir, screenName, design ? QStringLiteral("d1") : QStringLiteral("classic"))
        .arg(size.width())
        .arg(size.height())
        .arg(lang.isEmpty() ? QString() : QLatin1Char('-') + lang);
}

// The faults of root in one state, each named by it; the grab is kept as <stem>-<state>.png.
inline QStringList grabAndJudge(QWidget *root, const QString &stem, const QString &state)
{
    root->grab().save(stem + QLatin1Char('-') + state + QStringLiteral(".png"));
    QStringList out = faults(root);
    for (QString &f : out)
        f.prepend(state + QStringLiteral(": "));
    return out;
}

} // namespace ScreenGeometry
