/*
 * Draws a schedule's times on a grid of 24 hour rows, with one column for a day schedule or seven
 * for a week. setSchedule resolves and sorts the times (place), then turns them into cached fills
 * and labels (prepare); setAvailableWidth only resizes the columns and redoes prepare. paintEvent
 * draws the cache, and a click is mapped back to its cell and time through timeAt. The schedule is
 * kept as a pointer and read again in prepare for action names and colours.
 */
#include "ScheduleGrid.h"

#include "ScreenTexts.h"
#include "Translator.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

ScheduleGrid::ScheduleGrid(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(kHourColumn + kDayColumn, kHeader + 24 * kRowHeight);
}

// Looks the colour name up in the five named pairs; continues picks the lighter one, used for the
// hours after a time. Any other name, empty included, gets the fallback pair.
Rgba ScheduleGrid::actionColor(const QString &name, bool continues)
{
    struct Pair
    {
        const char *name;
        Rgba main, light;
    };
    static const Pair pairs[] = {{"orange", 0xFFFA9339, 0xFFF8B67D}, {"green", 0xFF6CDA4B, 0xFF9DE488},
                                 {"yellow", 0xFFFCCA43, 0xFFF9DA83}, {"blue", 0xFF36ADF5, 0xFF7BC7F5},
                                 {"purple", 0xFFC676DC, 0xFFD6A6E4}};
    for (const Pair &p : pairs)
        if (name == QLatin1String(p.name))
            return continues ? p.light : p.main;
    return continues ? 0xFFF9616A : 0xFFFC0D1B;
}

void ScheduleGrid::setSchedule(const SchedulerListItem *s, int sunriseTime, int sunsetTime)
{
    m_schedule = s;
    m_sunrise = sunriseTime;
    m_sunset = sunsetTime;
    // Only type 1 draws one column; no schedule, or any other type, draws the week.
    m_week = !s || s->stype != 1;
    fitColumns();
    place();
    update();
}

// Column widths change but positions do not, so place is not run again.
void ScheduleGrid::setAvailableWidth(int width)
{
    if (width == m_availableWidth)
        return;
    m_availableWidth = width;
    fitColumns();
    prepare();
    update();
}

// The columns share the width there is, down to a least width (then the grid scrolls).
void ScheduleGrid::fitColumns()
{
    // A week splits the room in seven within kMinWeekColumn..kMaxWeekColumn, so room 700 gives 100
    // before clamping; a day takes all the room but at least kDayColumn. The minimum size follows,
    // so the grid can grow wider than the room.
    const int room = m_availableWidth - kHourColumn;
    m_columnWidth = m_week ? std::clamp(room / 7, kMinWeekColumn, kMaxWeekColumn) : std::max(kDayColumn, room);
    setMinimumSize(kHourColumn + (m_week ? 7 : 1) * m_columnWidth, kHeader + 24 * kRowHeight);
}

void ScheduleGrid::place()
{
    m_placed.clear();
    if (!m_schedule) {
        prepare();
        return;
    }
    // Each time is copied and resolved with the day's sunrise and sunset before placing, leaving
    // the schedule unchanged. Weekdays 1..7 map to columns 0..6; hours and minutes are clamped
    // into the grid.
    for (const auto &t : m_schedule->times) {
        SchedulerTime at = *t;
        at.updateTime(m_sunrise, m_sunset);
        Placed p;
        p.column = m_week ? std::clamp(at.wday, 1, 7) - 1 : 0;
        p.minutes = std::clamp(at.hour, 0, 23) * 60 + std::clamp(at.min, 0, 59);
        p.action = at.action;
        p.sun = at.sunrise || at.sunset;
        // The time's position in times, reported back on clicks.
        p.index = int(&t - &m_schedule->times.front());
        m_placed.push_back(p);
    }
    // Minutes stay below 1440, so column * 10000 keeps each column before the next: column 2 at
    // 07:30 sorts as 20450.
    std::sort(m_placed.begin(), m_placed.end(), [](const Placed &a, const Placed &b) {
        return a.column * 10000 + a.minutes < b.column * 10000 + b.minutes;
    });
    prepare();
}

void ScheduleGrid::prepare()
{
    m_fills.clear();
    m_labels.clear();
    const int columns = m_week ? 7 : 1;
    const int colW = m_columnWidth;
    const auto actionOf = [this](int action) -> const SchedulerAction * {
        if (!m_schedule || action < 1 || action > int(m_schedule->actions.size()))
            return nullptr;
        return m_schedule->actions[size_t(action - 1)].get();
    };
    const auto colourOf = [&](int action, bool continues) {
        const SchedulerAction *a = actionOf(action);
        return QColor::fromRgba(actionColor(a ? a->color : QString(), continues));
    };
    // What continues: from each time to the next (wrapping), in the lighter colour.
    const int total = columns * 1440;
    // Each hour cell that starts after a time and before the next time is filled. 08:30 then 11:15
    // in one column gives from 510 and to 675, so cells 9, 10 and 11 fill. The last time wraps to
    // the first by adding the grid's minutes, and % total folds those cells back; a lone time
    // fills every hour cell.
    for (size_t i = 0; i < m_placed.size(); ++i) {
        const Placed &a = m_placed[i];
        const Placed &b = m_placed[(i + 1) % m_placed.size()];
        const int from = a.column * 1440 + a.minutes;
        int to = b.column * 1440 + b.minutes;
        if (to <= from)
            to += total;
        const QColor c = colourOf(a.action, true);
        for (int h = from / 60 + 1; h * 60 < to; ++h) {
            const int m = (h * 60) % total;
            m_fills.push_back({QRect(kHourColumn + (m / 1440) * colW, kHeader + ((m % 1440) / 60) * kRowHeight, colW,
                                     kRowHeight),
                               c});
        }
    }
    // The times: sharing an hour cell, they share its width.
    QFont f = font();
    f.setPixelSize(10);
    const QFontMetrics fm(f);
    for (size_t i = 0; i < m_placed.size(); ++i) {
        const Placed &t = m_placed[i];
        // Times sharing a column and an hour split its cell; index counts those earlier in sorted
        // order, so three in one hour each get a third of the width, side by side.
        const int hour = t.minutes / 60;
        int count = 0, index = 0;
        for (size_t j = 0; j < m_placed.size(); ++j) {
            if (m_placed[j].column == t.column && m_placed[j].minutes / 60 == hour) {
                if (j < i)
                    ++index;
                ++count;
            }
        }
        const int w = colW / std::max(1, count);
        const QRect r(kHourColumn + t.column * colW + index * w, kHeader + hour * kRowHeight, w, kRowHeight);
        const SchedulerAction *a = actionOf(t.action);
        QString label = a ? a->name : QString();
        if (t.sun)
            label = QChar(0x2600) + QLatin1Char(' ') + label;
        // Elided to the width less 5 pixels, leaving room for the 3-pixel left offset used in
        // paintEvent.
        QStaticText text(fm.elidedText(label, Qt::ElideRight, qMax(0, r.width() - 5)));
        text.setTextFormat(Qt::PlainText);
        text.prepare(QTransform(), f);
        m_labels.push_back({r, colourOf(t.action, false), text, t.index});
    }
}

// Returns -2 outside the hour rows and columns, -1 for an empty cell, or the index of the time
// whose label holds p. The x and y checks are needed since a point left of or above the grid
// divides to column or row 0.
int ScheduleGrid::timeAt(QPoint p, int *wday, int *hour) const
{
    const int colW = m_columnWidth;
    const int column = (p.x() - kHourColumn) / colW;
    const int row = (p.y() - kHeader) / kRowHeight;
    if (p.x() < kHourColumn || p.y() < kHeader || column >= (m_week ? 7 : 1) || row >= 24)
        return -2;
    if (wday)
        *wday = m_week ? column + 1 : 0;
    if (hour)
        *hour = row;
    for (const Label &l : m_labels)
        if (l.rect.contains(p))
            return l.index;
    return -1;
}

// Any click inside the grid, empty cells included, reaches onCellClicked; wday is 0 in a day grid.
void ScheduleGrid::mouseReleaseEvent(QMouseEvent *e)
{
    int wday = 0, hour = 0;
    const int time = timeAt(e->position().toPoint(), &wday, &hour);
    if (time >= -1 && onCellClicked)
        onCellClicked(wday, hour, time, e->globalPosition().toPoint());
}

// Fills go first, then lines and headings, and labels last so they cover the fills and lines of
// their cell.
void ScheduleGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const int columns = m_week ? 7 : 1;
    const int colW = m_columnWidth;
    const int hours = 24;
    for (const Fill &f : m_fills)
        p.fillRect(f.rect, f.color);
    p.setPen(QColor(0xD0, 0xD0, 0xD6));
    for (int r = 0; r <= hours; ++r)
        p.drawLine(kHourColumn, kHeader + r * kRowHeight, kHourColumn + columns * colW, kHeader + r * kRowHeight);
    for (int c = 0; c <= columns; ++c)
        p.drawLine(kHourColumn + c * colW, kHeader, kHourColumn + c * colW, kHeader + hours * kRowHeight);
    QFont f = font();
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(QColor(0x50, 0x50, 0x50));
    for (int r = 0; r < hours; ++r)
        p.drawText(QRect(0, kHeader + r * kRowHeight, kHourColumn - 4, kRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("%1:00").arg(r, 2, 10, QLatin1Char('0')));
    if (m_week) {
        for (int c = 0; c < 7; ++c)
            p.drawText(QRect(kHourColumn + c * colW, 0, colW, kHeader), Qt::AlignCenter,
                       screenText(kScreenWeekdays[size_t(c)].shortName));
    } else {
        p.drawText(QRect(kHourColumn, 0, colW, kHeader), Qt::AlignCenter, translate(QStringLiteral("Day scheduler")));
    }
    p.setPen(Qt::white);
    for (const Label &l : m_labels) {
        // Shrinking by one pixel at top and left keeps the cell's grid lines visible.
        p.fillRect(l.rect.adjusted(1, 1, 0, 0), l.color);
        const QSizeF size = l.text.size();
        p.drawStaticText(QPointF(l.rect.left() + 3, l.rect.top() + (l.rect.height() - size.height()) / 2), l.text);
    }
}
