/*
 * Displays a seconds-since-1970 value as date and/or time text and can advance it locally once a
 * second. setExtra turns the option flags into a QDateTime format string and sets the timer state.
 * setValue, reached from processStatusString for the component's status group, stores the seconds
 * and starts or stops the timer. tick increments the stored value and redraws it. The fixed height
 * depends on the design, the halfheight flag and neighbouring shadows.
 */
#include "ClockCell.h"

#include "PageComponent.h"
#include "Helpers.h"

#include <QDateTime>
#include <QLocale>

ClockCell::ClockCell(QWidget *owner, PageComponent *pc, bool prevShadow) : BaseCell(owner, pc)
{
    prevHasShadow = prevShadow;
    tickTimer.setInterval(1000);
    connect(&tickTimer, &QTimer::timeout, this, [this] { tick(); });
    // Calling setExtra with an empty string builds the format string from the default flags before
    // any extra arrives.
    setExtra(QString());
}

void ClockCell::setExtra(const QString &e)
{
    BaseCell::setExtra(e);
    // "1" switches a feature on, any other value off; absent keeps it.
    auto flag = [&](const char *key, bool &field) {
        if (const KeyValue kv = findKeyValue(e, QLatin1String(key)); kv.found)
            field = kv.value.trimmed() == QLatin1String("1");
    };
    flag("secs", displaySeconds);
    flag("24h", display24h);
    flag("date", displayDate);
    flag("time", displayTime);
    flag("US", displayDateUs);
    flag("tick", tickOn);
    flag("halfheight", halfHeight);

    // With the defaults (date, time, 24h, seconds, not US) the format is "dd-MM-yyyy
    // hh:mm:ss". With 12-hour time and no seconds the time part is "h:mm AP".
    QString fmt;
    if (displayDate)
        fmt = displayDateUs ? QStringLiteral("MM-dd-yyyy") : QStringLiteral("dd-MM-yyyy");
    if (displayDate && displayTime)
        fmt += QStringLiteral("     ");
    if (displayTime) {
        fmt += display24h ? QStringLiteral("hh:mm") : QStringLiteral("h:mm");
        if (displaySeconds)
            fmt += QStringLiteral(":ss");
        if (!display24h)
            fmt += QStringLiteral(" AP");
    }
    formatString = fmt;
    // The timer starts here only once a value has arrived, so a cell without a value never ticks.
    if (!tickOn)
        tickTimer.stop();
    else if (m_hasValue && !tickTimer.isActive())
        tickTimer.start();
    applyHeight();
    show();
}

void ClockCell::applyHeight()
{
    int h;
    if (designOne()) {
        // For example, full height at SF 1 after a shadowed cell gives 80 - 6 = 74. The 6 is added
        // back when this cell has a background shape and the component has a bottom shadow margin.
        h = int((halfHeight ? 40 : 80) * SF) - (prevHasShadow ? 6 : 0);
        if (backgroundShape && pageComponent && pageComponent->bottomShadowMargin)
            h += 6;
    } else {
        h = halfHeight ? 25 : 50;
    }
    // Only a changed height resets the fixed height and runs the layout again.
    if (height() != h) {
        setFixedHeight(h);
        doLayout(this);
    }
}

void ClockCell::updateGrouping()
{
    BaseCell::updateGrouping();
    applyHeight();
}

QString ClockCell::textFor(qint64 seconds) const
{
    // The seconds are read as UTC and formatted without zone conversion, so the digits follow the
    // value as sent, whatever the local zone.
    const QDateTime dt = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    return QLocale().toString(dt, formatString);
}

void ClockCell::show()
{
    if (m_hasValue)
        setRightText(textFor(ival));
}

void ClockCell::tick()
{
    if (!m_hasValue)
        return;
    ++ival;
    show();
}

void ClockCell::refreshValues()
{
    BaseCell::refreshValues();
    if (pageComponent && !pageComponent->statusGroup.isEmpty())
        if (Controller *d = controller())
            d->getValueForGroup(pageComponent->statusGroup, this, 0);
}

void ClockCell::processStatusString(const QString &group, const QString &value, const QString &ttype)
{
    BaseCell::processStatusString(group, value, ttype);
    // Only the component's own status group updates the clock, and only while the cell is visible.
    if (pageComponent && !group.isEmpty() && group == pageComponent->statusGroup && isVis())
        setValue(group, QString(), value, 0);
}

void ClockCell::setValue(const QString &, const QString &, const QString &value, int)
{
    // A clock node marked "spacer" only keeps room between groups: it shows no time.
    if (pageComponent && pageComponent->isSpacer())
        return;
    bool ok = false;
    // Text that is not an integer is ignored, and the previous value and timer state stay as they
    // were.
    const qint64 v = value.trimmed().toLongLong(&ok);
    if (!ok)
        return;
    ival = v;
    m_hasValue = true;
    if (pageComponent)
        pageComponent->setCurrentIValue(int(qBound(qint64(INT_MIN), v, qint64(INT_MAX))));
    show();
    // Each new value restarts the timer, so the next tick comes a full second after it.
    if (tickOn)
        tickTimer.start();
    else
        tickTimer.stop();
}
