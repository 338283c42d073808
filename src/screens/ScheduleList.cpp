/*
 * Fills and drives the scheduler's list widget. Each row stores its kind (loading, schedule or
 * add) and, for a schedule, its number in item data roles, so lookups go by role and never by text
 * or position. m_filling is raised around every change the code makes to the rows or the
 * selection, so the selection handler does not report those as user choices. selectSchedule and
 * selectAddRow leave the flag down, so they act like a click.
 */
#include "ScheduleList.h"

#include "ScreenStyle.h"
#include "ScreenTexts.h"

namespace {
// The row kind is always checked before the number, because toInt on a row without a number also
// gives 0, the same as a schedule numbered 0.
constexpr int kNumberRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;
enum RowKind { LoadingRow, ScheduleRow, AddRow };
} // namespace

ScheduleList::ScheduleList(QWidget *parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("schedulelist"));
    setWordWrap(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideNone);
    // Wrapped rows are measured again at every width.
    setResizeMode(QListView::Adjust);
    // During fill, showLoading and clearChoice m_filling silences this handler, and a selection
    // change that leaves no current item is ignored.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_filling && onChosen && currentItem())
            onChosen(currentItem());
    });
}

void ScheduleList::showLoading()
{
    m_filling = true;
    clear();
    auto *loading = new QListWidgetItem(screenText("Loading scheduler..."), this);
    // Enabled but not selectable, so the loading row can never become the chosen row.
    loading->setFlags(Qt::ItemIsEnabled);
    loading->setData(kKindRole, LoadingRow);
    loading->setForeground(ScreenStyle::readableOn(palette().color(QPalette::Text), ScreenStyle::fieldBackground()));
    m_filling = false;
}

void ScheduleList::fill(const QList<SchedulerListItem *> &schedules, bool offerAdd, std::optional<int> selectNr,
                        bool selectAdd)
{
    m_filling = true;
    clear();
    const QColor background = ScreenStyle::fieldBackground();
    QListWidgetItem *keep = nullptr;
    for (const SchedulerListItem *s : schedules) {
        const QString second = s->getDescString(2);
        auto *row = new QListWidgetItem(
            s->getDescString(1) + (second.isEmpty() ? QString() : QLatin1Char('\n') + second), this);
        row->setData(kNumberRole, s->nr);
        row->setData(kKindRole, ScheduleRow);
        row->setForeground(ScreenStyle::readableOn(QColor::fromRgba(s->getDescColor()), background));
        // If several rows share the number, the last one wins because keep is overwritten each
        // time.
        if (!selectAdd && selectNr && s->nr == *selectNr)
            keep = row;
    }
    if (offerAdd) {
        auto *add = new QListWidgetItem(screenText("Add schedule"), this);
        add->setData(kKindRole, AddRow);
        add->setForeground(ScreenStyle::readableOn(palette().color(QPalette::Text), background));
        if (selectAdd)
            keep = add;
    }
    // When nothing matched, keep is null, and clearSelection also removes any selection left over.
    setCurrentItem(keep);
    if (!keep)
        clearSelection();
    m_filling = false;
}

bool ScheduleList::isAddRow(const QListWidgetItem *row) const
{
    return row && row->data(kKindRole).toInt() == AddRow;
}

bool ScheduleList::isScheduleRow(const QListWidgetItem *row) const
{
    return row && row->data(kKindRole).toInt() == ScheduleRow;
}

int ScheduleList::scheduleNumber(const QListWidgetItem *row) const
{
    return row && row->data(kKindRole).toInt() == ScheduleRow ? row->data(kNumberRole).toInt() : 0;
}

bool ScheduleList::selectSchedule(int nr)
{
    for (int i = 0; i < count(); ++i)
        if (item(i)->data(kKindRole).toInt() == ScheduleRow && item(i)->data(kNumberRole).toInt() == nr) {
            // A click on the row already chosen chooses it again (back from the detail).
            if (currentRow() == i && item(i)->isSelected() && onChosen)
                onChosen(item(i));
            // Selecting the row that is already current and selected emits no selection change,
            // which is why onChosen is called directly above.
            setCurrentRow(i);
            return true;
        }
    // With no such schedule row, the current row and the selection stay as they were.
    return false;
}

bool ScheduleList::selectAddRow()
{
    for (int i = 0; i < count(); ++i)
        if (isAddRow(item(i))) {
            if (currentRow() == i && item(i)->isSelected() && onChosen)
                onChosen(item(i));
            setCurrentRow(i);
            return true;
        }
    return false;
}

void ScheduleList::clearChoice()
{
    m_filling = true;
    // Runs under m_filling, so deselecting never calls onChosen.
    setCurrentItem(nullptr);
    clearSelection();
    m_filling = false;
}

QStringList ScheduleList::rowTexts() const
{
    QStringList out;
    // replace works on the copy that text() returns, so the rows keep their line breaks.
    for (int i = 0; i < count(); ++i)
        out << item(i)->text().replace(QLatin1Char('\n'), QStringLiteral(" | "));
    return out;
}
