/*
 * Shows a time value received as seconds and, with "tick" set, counts it up once a second between
 * updates. Setextra reads the display flags from the options and builds a QDateTime format from
 * them. Values arrive through processStatusString or a RefreshValues request and go to setValue,
 * which stores the seconds, marks that a value exists and starts or stops the tick. Nothing is
 * shown and the ticking does not start until a value has arrived.
 */
#include "hovraClockCell.h"

#include "ThovraPageComponent.h"
#include "hovraBase.h"

#include <QDateTime>
#include <QLocale>

ThovraClockCell::ThovraClockCell(QWidget *owner, ThovraPageComponent *pc, bool prevShadow) : ThovraBaseCell(owner, pc)
{
    prevHasShadow = prevShadow;
    ticktimer.setInterval(1000);
    connect(&ticktimer, &QTimer::timeout, this, [this] { tick(); });
    // An empty option text finds no keys, so the flags keep their member defaults while the format
    // and height are set up.
    Setextra(QString());
}

void ThovraClockCell::Setextra(const QString &e)
{
    ThovraBaseCell::Setextra(e);
    // "1" switches a feature on, any other value off; absent keeps it.
    auto flag = [&](const char *key, bool &field) {
        if (const KeyValue kv = findKeyValue(e, QLatin1String(key)); kv.found)
            field = kv.value.trimmed() == QLatin1String("1");
    };
    flag("secs", DispSecs);
    flag("24h", Disp24h);
    flag("date", DispDate);
    flag("time", DispTime);
    flag("US", DispDateUS);
    flag("tick", tickOn);
    flag("halfheight", halfHeight);

    QString fmt;
    if (DispDate)
        fmt = DispDateUS ? QStringLiteral("MM-dd-yyyy") : QStringLiteral("dd-MM-yyyy");
    // With date, time, 24h and seconds the format becomes "dd-MM-yyyy     hh:mm:ss"; a 12-hour
    // time without seconds ends in "h:mm AP".
    if (DispDate && DispTime)
        fmt += QStringLiteral("     ");
    if (DispTime) {
        fmt += Disp24h ? QStringLiteral("hh:mm") : QStringLiteral("h:mm");
        if (DispSecs)
            fmt += QStringLiteral(":ss");
        if (!Disp24h)
            fmt += QStringLiteral(" AP");
    }
    formatstring = fmt;
    // Ticking starts only once a value exists, and a running timer is not restarted.
    if (!tickOn)
        ticktimer.stop();
    else if (m_hasValue && !ticktimer.isActive())
        ticktimer.start();
    applyHeight();
    show();
}

void ThovraClockCell::applyHeight()
{
    int h;
    if (DesignOne()) {
        // With SF = 1 a full-height design-one clock after a shadowed cell is 74 px high, and 80
        // px once the bottom shadow margin adds 6 back.
        h = int((halfHeight ? 40 : 80) * SF) - (prevHasShadow ? 6 : 0);
        if (bgdesign && pagecomponent && pagecomponent->BottomShadowMargin)
            h += 6;
    } else {
        h = halfHeight ? 25 : 50;
    }
    // The height is set and the layout redone only when it changes.
    if (height() != h) {
        setFixedHeight(h);
        doLayout(this);
    }
}

void ThovraClockCell::updategrouping()
{
    ThovraBaseCell::updategrouping();
    applyHeight();
}

QString ThovraClockCell::textFor(qint64 seconds) const
{
    // The seconds are read as UTC, so the stored value is formatted as it stands with no local
    // time-zone shift.
    const QDateTime dt = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    return QLocale().toString(dt, formatstring);
}

void ThovraClockCell::show()
{
    if (m_hasValue)
        setRightText(textFor(ival));
}

void ThovraClockCell::tick()
{
    if (!m_hasValue)
        return;
    // Between status updates the shown time advances one second per tick from the last received
    // value.
    ++ival;
    show();
}

void ThovraClockCell::RefreshValues()
{
    ThovraBaseCell::RefreshValues();
    if (pagecomponent && !pagecomponent->statusgroup.isEmpty())
        if (TDomus *d = domus())
            d->getValueForGroup(pagecomponent->statusgroup, this, 0);
}

void ThovraClockCell::processStatusString(const QString &group, const QString &value, const QString &ttype)
{
    ThovraBaseCell::processStatusString(group, value, ttype);
    // Only values for this cell's own status group, and only while the cell is visible, replace
    // the shown time.
    if (pagecomponent && !group.isEmpty() && group == pagecomponent->statusgroup && isVis())
        setValue(group, QString(), value, 0);
}

void ThovraClockCell::setValue(const QString &, const QString &, const QString &value, int)
{
    // A clock node marked "spacer" only keeps room between groups: it shows no time.
    if (pagecomponent && pagecomponent->isSpacer())
        return;
    bool ok = false;
    const qint64 v = value.trimmed().toLongLong(&ok);
    // A value that is not an integer is ignored and the previous time stays.
    if (!ok)
        return;
    ival = v;
    m_hasValue = true;
    if (pagecomponent)
        pagecomponent->setCurrentIValue(int(qBound(qint64(INT_MIN), v, qint64(INT_MAX))));
    show();
    // Restarting the timer makes the next tick come a full second after the new value.
    if (tickOn)
        ticktimer.start();
    else
        ticktimer.stop();
}
