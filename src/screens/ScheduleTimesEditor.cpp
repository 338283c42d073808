/*
 * Stacks a wrapping strip of the schedule's actions above a scrolled ScheduleGrid, and passes
 * clicks on either to onActionClicked or onCellClicked. showSchedule rebuilds the strip from the
 * schedule on every call, fits the strip's height to its wrapped rows and hands the schedule to
 * the grid. fitGrid runs after that and on every resize: it gives the grid the width it may fill,
 * then sizes the grid to its minimum size.
 */
#include "ScheduleTimesEditor.h"

#include "ScheduleEditing.h"
#include "ScheduleGrid.h"
#include "ScreenTexts.h"

#include <QIcon>
#include <QListWidget>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// Holds the 0-based action index of a strip entry, or -1 for Add action.
constexpr int kActionRole = Qt::UserRole;
}

ScheduleTimesEditor::ScheduleTimesEditor(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    actionsList = new QListWidget(this);
    actionsList->setObjectName(QStringLiteral("actionslist"));
    actionsList->setFlow(QListView::LeftToRight);
    actionsList->setWrapping(true);
    actionsList->setResizeMode(QListView::Adjust);
    actionsList->setSpacing(2);
    actionsList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    actionsList->setFixedHeight(40);
    layout->addWidget(actionsList);
    m_grid = new ScheduleGrid;
    m_gridScroll = new QScrollArea(this);
    m_gridScroll->setObjectName(QStringLiteral("gridscroll"));
    m_gridScroll->setWidget(m_grid);
    // Not resizable: the grid keeps the size fitGrid gives it, and the area scrolls over it.
    m_gridScroll->setWidgetResizable(false);
    m_gridScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_gridScroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Half a day in view: the rest scrolls.
    m_gridScroll->setMinimumHeight(ScheduleGrid::kHeader + 12 * ScheduleGrid::kRowHeight);
    layout->addWidget(m_gridScroll, 1);
    connect(actionsList, &QListWidget::itemClicked, this, [this](QListWidgetItem *row) {
        if (onActionClicked)
            onActionClicked(row->data(kActionRole).toInt());
    });
    // The grid's global click position is dropped; only the cell and the time are passed on.
    m_grid->onCellClicked = [this](int wday, int hour, int time, QPoint) {
        if (onCellClicked)
            onCellClicked(wday, hour, time);
    };
}

void ScheduleTimesEditor::showSchedule(const SchedulerListItem *s, int sunrise, int sunset, bool firstTime)
{
    actionsList->clear();
    if (s) {
        for (size_t i = 0; i < s->actions.size(); ++i) {
            const SchedulerAction &a = *s->actions[i];
            QPixmap swatch(12, 12);
            swatch.fill(QColor::fromRgba(ScheduleGrid::actionColor(a.color, false)));
            auto *row = new QListWidgetItem(QIcon(swatch), a.name, actionsList);
            row->setData(kActionRole, int(i));
        }
        // The add entry appears only while there are fewer than kMaxScheduleActions actions.
        if (s->actions.size() < size_t(kMaxScheduleActions)) {
            auto *add = new QListWidgetItem(screenText("Add action"), actionsList);
            add->setData(kActionRole, -1);
        }
    }
    // As high as its rows (one or two, by the width).
    actionsList->doItemsLayout();
    // doItemsLayout above lays the items out at once, so the rectangles read here match the
    // current wrapping.
    int bottom = 0;
    for (int i = 0; i < actionsList->count(); ++i)
        bottom = std::max(bottom, actionsList->visualItemRect(actionsList->item(i)).bottom());
    // The height is the lowest item bottom plus 8 plus both frame widths, never below 40. For
    // example, bottom 30 with a 1-pixel frame gives 40, and bottom 60 gives 70. An empty strip
    // gets 40.
    actionsList->setFixedHeight(std::max(bottom + 8 + 2 * actionsList->frameWidth(), 40));
    m_grid->setSchedule(s, sunrise, sunset);
    fitGrid();
    // The scroll position is kHeader plus 8 rows: 20 + 8 × 15 = 140 pixels, the top of the 08:00
    // row.
    if (firstTime)
        m_gridScroll->verticalScrollBar()->setValue(ScheduleGrid::kHeader + 8 * ScheduleGrid::kRowHeight);
}

void ScheduleTimesEditor::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    fitGrid();
}

void ScheduleTimesEditor::fitGrid()
{
    // The vertical scroll bar is always there (a day does not fit): its width is not room.
    const int bar = m_gridScroll->verticalScrollBar()->sizeHint().width();
    m_grid->setAvailableWidth(m_gridScroll->width() - 2 * m_gridScroll->frameWidth() - bar);
    // The grid is resized to its minimum size after the width is set, because the non-resizable
    // scroll area never resizes it.
    m_grid->resize(m_grid->minimumSize());
}
