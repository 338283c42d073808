/*
 * Implements several record types. Device requests are linked in twin pairs and own their
 * sub-requests. Scene list items form a tree and record edits through their setters. Schedule
 * items hold times and actions and turn their numeric fields into list text and a colour, using
 * the clock for the current year and the translator for labels. previewText builds the one-line
 * text that preview hands to the previewComponents callback.
 */
#include "Records.h"

#include "Clock.h"
#include "Helpers.h"
#include "Translator.h"

#include <cmath>

// ---- DeviceRequest -----------------------------------------------------------------------

DeviceRequest::DeviceRequest() : onTime(QDateTime::currentDateTime()) {}

// The twin's back-pointer is cleared only while it still points here, so a twin already relinked
// elsewhere keeps its link. onRemoveAllRequests receives this before the sub-requests are
// released.
DeviceRequest::~DeviceRequest()
{
    if (relatedRequest && relatedRequest->relatedRequest == this)
        relatedRequest->relatedRequest = nullptr;
    relatedRequest = nullptr;
    if (onRemoveAllRequests)
        onRemoveAllRequests(this);
    // Last to first: unlink and unregister each sub-request before it is freed.
    while (!subRequests.empty()) {
        // Moving the sub out before popping means it is destroyed at the end of this iteration,
        // after its twin's pointer to it is cleared. Its own destructor then handles its own
        // sub-requests.
        std::unique_ptr<DeviceRequest> sub = std::move(subRequests.back());
        subRequests.pop_back();
        if (sub && sub->relatedRequest && sub->relatedRequest->relatedRequest == sub.get())
            sub->relatedRequest->relatedRequest = nullptr;
        if (sub)
            sub->relatedRequest = nullptr;
    }
}

// Either side may be null, and only non-null sides are written. Links that either side had to an
// earlier twin are left as they were.
void DeviceRequest::linkTwins(DeviceRequest *a, DeviceRequest *b)
{
    if (a)
        a->relatedRequest = b;
    if (b)
        b->relatedRequest = a;
}

// postVersion 3 with postSubVersion 2 gives "version=3-2"; a sub-version below 1 is left out,
// giving "version=3".
QString DeviceRequest::versionLine() const
{
    QString s = QStringLiteral("version=") + QString::number(postVersion);
    if (postSubVersion >= 1)
        s += QLatin1Char('-') + QString::number(postSubVersion);
    return s;
}

// ---- SceneListItem -----------------------------------------------------------------------

SceneListItem::~SceneListItem()
{
    parent = nullptr;
    subs.clear();
}

// Each setter sets changed only when the new value differs, so writing the same value back leaves
// a clean item clean.
void SceneListItem::setRval(int v)
{
    if (v != m_rval)
        changed = true;
    m_rval = v;
}
void SceneListItem::setGval(int v)
{
    if (v != m_gval)
        changed = true;
    m_gval = v;
}
void SceneListItem::setBval(int v)
{
    if (v != m_bval)
        changed = true;
    m_bval = v;
}
void SceneListItem::setIval(int v)
{
    if (v != m_ival)
        changed = true;
    m_ival = v;
}
void SceneListItem::setFval(double v)
{
    // A NaN on either side always counts as a change.
    if (std::isnan(v) || std::isnan(m_fval) || v != m_fval)
        changed = true;
    m_fval = v;
}
void SceneListItem::setSval(const QString &v)
{
    if (v != m_sval)
        changed = true;
    m_sval = v;
}
void SceneListItem::setCommand(const QString &v)
{
    if (v != m_command)
        changed = true;
    m_command = v;
}

// Searches depth-first, checking the parent before its children, and returns the first item whose
// cid equals c; null children are skipped.
SceneListItem *SceneListItem::findCommandItem(const QString &c)
{
    if (cid == c)
        return this;
    for (SceneListItem *s : std::as_const(subs)) {
        if (!s)
            continue;
        if (SceneListItem *found = s->findCommandItem(c))
            return found;
    }
    return nullptr;
}

QString SceneListItem::previewText() const
{
    // One line per item: line breaks in a command or text value would start new ones. A value
    // that is not a number goes as 0.
    const auto decimal = [](double v) { return std::isfinite(v) ? floatToStrDot(v) : QStringLiteral("0"); };
    // A command line starts with the fixed fields "0 -10 0 0 0 0 0" and appends one value chosen
    // by rtype: command "on" with rtype 2 and ival 5 gives "0 -10 0 0 0 0 0 on,5".
    if (isCommand) {
        QString text = singleLine(m_command);
        if (rtype == 2)
            text += QLatin1Char(',') + QString::number(m_ival);
        else if (rtype == 3)
            text += QLatin1Char(',') + decimal(m_fval);
        else if (rtype == 4 || rtype == 5)
            text += QLatin1Char(',') + singleLine(m_sval);
        return QStringLiteral("0 -10 0 0 0 0 0 ") + text + QLatin1Char('\n');
    }
    // A negative rtype gives an empty text, which preview treats as nothing to send.
    if (rtype < 0)
        return {};
    // Seven space-separated fields: id 4, rtype 1, ival 50 and colour 255, 0, 0 give "4 1 50
    // <fval> 255 0 0".
    const QStringList parts{QString::number(id),     QString::number(rtype), QString::number(m_ival),
                            decimal(m_fval),         QString::number(m_rval), QString::number(m_gval),
                            QString::number(m_bval)};
    return parts.join(QLatin1Char(' ')) + QLatin1Char('\n');
}

void SceneListItem::preview()
{
    const QString text = previewText();
    if (text.isEmpty())
        return;
    // Without a previewComponents callback the text is built and then dropped.
    if (previewComponents)
        previewComponents(this, text);
}

// ---- Schedules ----------------------------------------------------------------------------

void SchedulerTime::updateTime(int sunriset, int sunsett)
{
    // With neither flag set, hour and min keep their values.
    if (!sunrise && !sunset)
        return;
    // The device gives the sun's times as HHMM numbers; the offset is in minutes, and the
    // result is a clock time of the same day, wrapping past midnight either way.
    const int hhmm = sunrise ? sunriset : sunsett;
    // Sunset 1930 with diffmin 300 gives 1170 + 300 = 1470, and 1470 % 1440 = 30, so 0:30. Sunrise
    // 15 with diffmin -30 gives -15, which becomes 1425, so 23:45.
    const int minutes = ((hhmm / 100) * 60 + hhmm % 100 + diffmin) % 1440;
    const int m = minutes < 0 ? minutes + 1440 : minutes;
    hour = m / 60;
    min = m % 60;
}

// A deep copy: times and actions get new objects copied from the originals, while sceneItem points
// to the same item. The copy starts unchanged and without a parent.
void SchedulerListItem::copyFrom(const SchedulerListItem &org)
{
    sceneItemEnable = org.sceneItemEnable;
    sceneItem = org.sceneItem;
    enabled = org.enabled;
    enabledComponent = org.enabledComponent;
    enabledOptions = org.enabledOptions;
    nr = org.nr;
    sceneID = org.sceneID;
    componentID = org.componentID;
    year = org.year;
    month = org.month;
    day = org.day;
    wday = org.wday;
    hour = org.hour;
    minute = org.minute;
    ivalue = org.ivalue;
    rvalue = org.rvalue;
    gvalue = org.gvalue;
    bvalue = org.bvalue;
    fvalue = org.fvalue;
    stype = org.stype;
    fromdd = org.fromdd;
    todd = org.todd;
    sunsetTime = org.sunsetTime;
    sunriseTime = org.sunriseTime;
    sunEnabled = org.sunEnabled;
    addNotAllowed = org.addNotAllowed;
    weeknday = org.weeknday;
    canDelete = org.canDelete;
    commandValue = org.commandValue;
    name = org.name;
    command = org.command;
    changed = false;
    parent = nullptr;
    times.clear();
    for (const auto &t : org.times)
        times.push_back(std::make_unique<SchedulerTime>(*t));
    actions.clear();
    for (const auto &a : org.actions)
        actions.push_back(std::make_unique<SchedulerAction>(*a));
}

QString SchedulerListItem::getDescString(int p) const
{
    if (p == 1) {
        if (componentID == -3)
            return translate(QStringLiteral("Change action"));
        QString r = name + QStringLiteral(" - ");
        // A year before the current one counts as 0 and is left out.
        const int y = year < Clock::now().date().year() ? 0 : year;
        if (y > 0)
            r += QString::number(y) + QLatin1Char('-');
        // A missing month shows "*-" only when a year is shown, and a missing day shows "* " only
        // when both month and year are.
        if (month != 0)
            r += monthLabel(month) + QLatin1Char('-');
        else if (y > 0)
            r += QStringLiteral("*-");
        if (day != 0)
            r += QString::number(day) + QLatin1Char(' ');
        else if (month != 0 && y != 0)
            r += QStringLiteral("* ");
        // 127 has all seven weekday bits set and, like 0, adds no weekday list.
        if (wday != 0 && wday != 127) {
            r += QLatin1Char('(');
            // Monday first, Sunday last; bit 2^k is weekday number k + 1 (1 is Sunday).
            static const int order[] = {1, 2, 3, 4, 5, 6, 0};
            for (int k : order) {
                if (wday & (1 << k))
                    r += weekdayLabel(k + 1) + QLatin1Char(' ');
            }
            r += QStringLiteral(") ");
        }
        // With sunEnabled, hour 253 and 254 show sunrise and sunset, with minute as the offset
        // label. Otherwise a negative hour or minute shows "*", and hour 7 with minute 5 gives
        // "7:05".
        if (sunEnabled && hour == 253) {
            r += translate(QStringLiteral("Sunrise")) + offsetLabel(minute);
        } else if (sunEnabled && hour == 254) {
            r += translate(QStringLiteral("Sunset")) + offsetLabel(minute);
        } else {
            r += hour < 0 ? QStringLiteral("*:") : QString::number(hour) + QLatin1Char(':');
            if (minute >= 0 && minute < 10)
                r += QLatin1Char('0');
            r += minute < 0 ? QStringLiteral("*") : QString::number(minute);
        }
        // Day and week schedulers replace everything built above with just the name and the kind.
        if (stype == 1)
            r = name + QStringLiteral(" - ") + translate(QStringLiteral("Day scheduler"));
        else if (stype == 2)
            r = name + QStringLiteral(" - ") + translate(QStringLiteral("Week scheduler"));
        return r;
    }
    if (p != 2)
        return {};
    // The order of checks matters: scheduler kinds and componentID -3 give nothing, then the scene
    // cases come, then the other non-positive ids, and only positive ids reach the scene item's
    // rtype.
    if (stype == 1 || stype == 2 || componentID == -3)
        return {};
    const auto quoted = [](const QString &s) { return QStringLiteral(" '") + s + QLatin1Char('\''); };
    if (sceneID > 0 && componentID == -1)
        return sceneItem ? translate(QStringLiteral("Scenario")) + quoted(sceneItem->name) : QString();
    if (sceneID > 0 && componentID >= -8 && componentID <= -5) {
        if (!sceneItem)
            return {};
        static const char *const scripts[] = {"Script", "Start script", "Restart script", "Stop script"};
        // componentID -5 maps to index 0 ("Script") and -8 to index 3 ("Stop script").
        return translate(QString::fromLatin1(scripts[-5 - componentID])) + quoted(sceneItem->name);
    }
    if (componentID <= 0) {
        if (componentID == -2)
            return translate(QStringLiteral("Send time/date"));
        if (componentID == -10 && sceneItem) {
            QString r;
            // When the item has a parent, the parent's name is prefixed.
            if (auto *par = static_cast<SceneListItem *>(sceneItem->parent))
                r = par->name + QStringLiteral(" - ");
            r += sceneItem->name;
            if (!commandValue.isEmpty())
                r += QStringLiteral(" (") + commandValue + QLatin1Char(')');
            return r;
        }
        return {};
    }
    if (!sceneItem)
        return {};
    const QString &n = sceneItem->name;
    // Any rtype not listed shows only the quoted name.
    switch (sceneItem->rtype) {
    case 0:
        return translate(QStringLiteral("Set switch")) + quoted(n) + QLatin1Char(' ') +
               translate(ivalue > 0 ? QStringLiteral("on") : QStringLiteral("off"));
    case 1:
        return translate(QStringLiteral("Set dimmer")) + QLatin1Char(' ') + translate(QStringLiteral("to")) +
               QLatin1Char(' ') + QString::number(ivalue) + QLatin1Char('%');
    case 31:
        // An ivalue outside 1 through 4 passes 0 to hvacModeLabel.
        return translate(QStringLiteral("Set HVAC mode")) + quoted(n) + QLatin1Char(' ') +
               translate(QStringLiteral("to")) + QLatin1Char(' ') +
               hvacModeLabel(ivalue >= 1 && ivalue <= 4 ? ivalue : 0);
    case 32:
        return translate(QStringLiteral("Set temperature")) + quoted(n) + QLatin1Char(' ') +
               translate(QStringLiteral("to")) + QLatin1Char(' ') + QString::number(fvalue, 'f', 1) +
               QStringLiteral(" ºC");
    default:
        return QLatin1Char('\'') + n + QLatin1Char('\'');
    }
}

// Colours are ARGB values with full alpha. componentID -3 is checked first. When enabledComponent
// is -1 the colour follows enabled (0, 1, 3 or anything else); otherwise only enabled 3 differs
// from the rest.
Rgba SchedulerListItem::getDescColor() const
{
    if (componentID == -3)
        return 0xFF000000u;
    if (enabledComponent == -1) {
        switch (enabled) {
        case 0:
            return 0xFF8B0000u;
        case 1:
            return 0xFF004400u;
        case 3:
            return 0xFFA9A9A9u;
        default:
            return 0xFF000000u;
        }
    }
    return enabled == 3 ? 0xFFA9A9A9u : 0xFF00008Bu;
}
