/*
 * Turns the scheduler's records into what the editor shows, and turns them back. Loaded schedules
 * are normalised, then linked to the command tree and to the schedule actions. A target becomes an
 * editable SceneListItem through targetItem, and its values come back through takeTargetValues;
 * chooseScheduleTarget rewrites a working copy's target fields. Times name actions by their
 * 1-based number, so the helpers that add, remove and store actions and times keep sdid, aid, nr
 * and the times' action numbers in step. prepareForSave comes last and turns editor-only values,
 * such as -1 clock fields and the linked command, back into their stored form.
 */
#include "ScheduleEditing.h"

#include "Helpers.h"
#include "SceneEditing.h"

#include <QHash>
#include <cmath>
#include <cstdlib>

bool isSunHour(int hour)
{
    return hour >= 252 && hour <= 254;
}

void normaliseLoadedSchedule(SchedulerListItem &s)
{
    // Example: hour 30 becomes -1 while hour 253 stays. The minute check looks at the hour, so the
    // minute 140 of a sun time survives.
    if (s.hour > 23 && !isSunHour(s.hour))
        s.hour = -1;
    if (s.minute > 59 && !isSunHour(s.hour))
        s.minute = -1;
}

namespace {

// Returns the first action with this id whose type passes the filter, skipping null entries.
// Several actions may share an id, so the filter picks the kind.
SceneListItem *actionOf(const QList<SceneListItem *> &actions, int id, const std::function<bool(int)> &typeOk)
{
    for (SceneListItem *a : actions)
        if (a && a->id == id && typeOk(a->rtype))
            return a;
    return nullptr;
}

// The target of a schedule or of one of its actions.
template<class T>
void linkTarget(T &t, QString &command, const QList<SceneListItem *> &commands, const QList<SceneListItem *> &actions)
{
    // Cleared first so that any kind none of the branches matches (0, -2, -3 and others) ends with
    // no link.
    t.sceneItem = nullptr;
    if (t.componentID == -10) {
        // Splits at the first comma only: "12,a,b" gives cid "12" and value "a,b", while "12"
        // alone gives an empty value.
        const int comma = command.indexOf(QLatin1Char(','));
        const QString cid = comma >= 0 ? command.left(comma) : command;
        if (SceneListItem *c = findCommand(commands, cid)) {
            t.sceneItem = c;
            t.commandValue = comma >= 0 ? command.mid(comma + 1) : QString();
        } else {
            // The command text stays as read. prepareForSave rebuilds only linked -10 targets, so
            // this text is written back unchanged.
            t.componentID = -3;
        }
    } else if (t.componentID == -1 && t.sceneID > 0) {
        t.sceneItem = actionOf(actions, t.sceneID, [](int type) { return type == -1; });
    } else if (t.componentID <= -5 && t.componentID >= -8 && t.sceneID > 0) {
        const int kind = t.componentID;
        t.sceneItem = actionOf(actions, t.sceneID, [kind](int type) { return type == kind; });
    } else if (t.componentID > 0) {
        t.sceneItem = actionOf(actions, t.componentID, [](int type) { return type >= 0; });
    }
}

} // namespace

void linkSchedule(SchedulerListItem &s, const QList<SceneListItem *> &commands, const QList<SceneListItem *> &actions)
{
    linkTarget(s, s.command, commands, actions);
    // The enabling object must be an action of a component type with that id; zero or a negative
    // id links nothing.
    s.sceneItemEnable = s.enabledComponent > 0
                            ? actionOf(actions, s.enabledComponent, [](int type) { return type >= 0; })
                            : nullptr;
    for (auto &a : s.actions)
        linkTarget(*a, a->command, commands, actions);
}

int newScheduleNumber(const QList<SchedulerListItem *> &schedules)
{
    // Schedules of stype -1 are skipped and signs are ignored. Example: nr 3 and -5 give -6, and
    // no schedules give -2.
    int highest = 0;
    for (const SchedulerListItem *s : schedules)
        if (s && s->stype != -1)
            highest = std::max(highest, std::abs(s->nr));
    return -std::max(2, highest + 1);
}

void prepareForSave(SchedulerListItem &s)
{
    // Order matters: an object-dependent schedule (2) without an object is first turned off, so
    // the next check also clears its object fields.
    if (s.enabled == 2 && s.enabledComponent <= 0) {
        s.enabledComponent = -1;
        s.enabled = 0;
    }
    if (s.enabled != 2 && s.enabled != 3) {
        s.enabledComponent = -1;
        s.enabledOptions = 0;
    }
    // Mode 3 stores -2 as its object and keeps the day range fromdd..todd; every other mode zeroes
    // that range.
    if (s.enabled == 3) {
        s.enabledComponent = -2;
        s.enabledOptions = 0;
    } else {
        s.fromdd = 0;
        s.todd = 0;
    }
    // -1 ("every") goes back to the stored 255.
    if (s.hour < 0)
        s.hour = 255;
    if (s.minute < 0)
        s.minute = 255;
    // Only a linked command is rebuilt; an unlinked one keeps its text.
    if (s.componentID == -10 && s.sceneItem)
        s.command = s.sceneItem->cid + QLatin1Char(',') + s.commandValue;
    for (auto &a : s.actions)
        if (a->componentID == -10 && a->sceneItem)
            a->command = a->sceneItem->cid + QLatin1Char(',') + a->commandValue;
}

const QList<int> &sunOffsets()
{
    // Ascending; stepSunOffset relies on this order.
    static const QList<int> offsets{-120, -60, -30, -15, 0, 15, 30, 60, 120};
    return offsets;
}

int stepSunOffset(int from, int to)
{
    const QList<int> &o = sunOffsets();
    // Moves to the nearest listed offset beyond from, however far away to is. Example: from 20 up
    // gives 30 and down gives 15; from 150 up gives 120, and from -200 down gives -120.
    if (to == from)
        return from;
    if (to > from) {
        for (int v : o)
            if (v > from)
                return v;
        return o.last();
    }
    for (auto it = o.crbegin(); it != o.crend(); ++it)
        if (*it < from)
            return *it;
    return o.first();
}

namespace {

// Schedules and their day/week actions name their target and values alike.
template<class T>
std::unique_ptr<SceneListItem> makeTargetItem(const T &s)
{
    const SceneListItem *target = s.sceneItem;
    // A target with no linked action or command has no value to edit.
    if (!target)
        return nullptr;
    auto item = std::make_unique<SceneListItem>();
    item->id = target->id;
    item->name = target->isCommand ? commandDisplayName(*target) : target->name;
    item->rtype = target->rtype;
    item->options = target->options;
    item->isCommand = target->isCommand;
    if (target->isCommand) {
        item->cid = target->cid;
        item->setCommand(target->cid);
        item->ivalMin = target->ivalMin;
        item->ivalMax = target->ivalMax;
        item->fvalMin = target->fvalMin;
        item->fvalMax = target->fvalMax;
        item->svalcvs = target->svalcvs;
        bool ok = false;
        // A command of a type other than 2 to 5 has no editable value, so no item is made.
        switch (target->rtype) {
        case 2:
            item->setIval(s.commandValue.trimmed().toInt(&ok));
            break;
        case 3:
            item->setFval(strToFloatDot(s.commandValue.trimmed(), &ok));
            break;
        case 4:
        case 5:
            item->setSval(s.commandValue);
            break;
        default:
            return nullptr;
        }
    } else {
        // Scenes, scripts and the other negative kinds switch without a value.
        if (target->rtype < 0)
            return nullptr;
        item->setIval(s.ivalue);
        item->setFval(s.fvalue);
        // A tunable-white light without a colour temperature yet starts at a neutral white.
        item->setRval(target->rtype == 1 && (target->options & 2) && s.rvalue < 100 ? 3500 : s.rvalue);
        item->setGval(s.gvalue);
        item->setBval(s.bvalue);
    }
    // Cleared last so the new item starts unchanged, whatever the setters above recorded.
    item->changed = false;
    return item;
}

template<class T>
void takeValues(T &s, const SceneListItem &item)
{
    // A command stores one text value. Integers are formatted, decimals are formatted with a dot,
    // and every other type takes the text as it is.
    if (item.isCommand) {
        switch (item.rtype) {
        case 2:
            s.commandValue = QString::number(item.ival());
            break;
        case 3:
            s.commandValue = floatToStrDot(item.fval());
            break;
        default:
            s.commandValue = item.sval();
            break;
        }
        return;
    }
    // A component takes all five values back, whichever ones its kind uses.
    s.ivalue = item.ival();
    s.fvalue = item.fval();
    s.rvalue = item.rval();
    s.gvalue = item.gval();
    s.bvalue = item.bval();
}

} // namespace

std::unique_ptr<SceneListItem> targetItem(const SchedulerListItem &s)
{
    return makeTargetItem(s);
}

std::unique_ptr<SceneListItem> targetItem(const SchedulerAction &a)
{
    return makeTargetItem(a);
}

void takeTargetValues(SchedulerListItem &s, const SceneListItem &item)
{
    takeValues(s, item);
}

void takeTargetValues(SchedulerAction &a, const SceneListItem &item)
{
    takeValues(a, item);
}

// ---- Editing a working copy --------------------------------------------------------------

namespace {

template<class T>
void chooseTarget(T &t, SceneListItem *item)
{
    // Every value of the old target is cleared first, so no value of a different kind carries
    // over.
    t.sceneItem = item;
    t.ivalue = 0;
    t.fvalue = 0;
    t.rvalue = t.gvalue = t.bvalue = 0;
    t.commandValue.clear();
    t.sceneID = 0;
    // Null chooses no target: componentID 0.
    if (!item) {
        t.componentID = 0;
        return;
    }
    // A command becomes -10 with its cid and current value; -2 stays -2; scenes and scripts store
    // their type with the id in sceneID; components store their id in componentID.
    if (item->isCommand) {
        t.componentID = -10;
        t.command = item->cid;
        t.commandValue = item->rtype == 2   ? QString::number(item->ival())
                         : item->rtype == 3 ? floatToStrDot(item->fval())
                                            : item->sval();
    } else if (item->rtype == -2) {
        t.componentID = -2;
    } else if (item->rtype == -1 || (item->rtype <= -5 && item->rtype >= -8)) {
        t.componentID = item->rtype;
        t.sceneID = item->id;
    } else {
        t.componentID = item->id;
    }
}

} // namespace

void chooseScheduleTarget(SchedulerListItem &s, SceneListItem *item)
{
    chooseTarget(s, item);
}

void chooseScheduleTarget(SchedulerAction &a, SceneListItem *item)
{
    chooseTarget(a, item);
}

void initNewSchedule(SchedulerListItem &s)
{
    // 127 sets the seven low bits, the same value toggleWeekday reads for 0.
    s.nr = 1;
    s.stype = 0;
    s.componentID = -2;
    s.wday = 127;
    s.hour = 12;
    s.minute = 0;
    s.enabled = 1;
    s.enabledComponent = -1;
}

void changeScheduleType(SchedulerListItem &s, int type)
{
    if (type == s.stype)
        return;
    // Type 0 keeps no times. Type 1 keeps only times whose wday is 0 or 1 and sets it to 0. Any
    // other type gives every time wday 1.
    if (type == 0) {
        s.times.clear();
    } else if (type == 1) {
        std::erase_if(s.times, [](const auto &t) { return t->wday != 1 && t->wday != 0; });
        for (auto &t : s.times)
            t->wday = 0;
    } else {
        for (auto &t : s.times)
            t->wday = 1;
    }
    s.stype = type;
}

int toggleWeekday(int wday, int bit)
{
    // 0 counts as every day. Example: toggling bit 4 from 0 gives 127 ^ 4 = 123.
    return (wday == 0 ? 127 : wday) ^ bit;
}

int yearFieldMinimum(int scheduleYear, int currentYear)
{
    // A schedule year before the current year Y lowers the minimum to one below it, so the field
    // can still show that year. Example: Y-3 gives Y-4. Otherwise the minimum is Y-1.
    return scheduleYear > 0 && scheduleYear < currentYear ? scheduleYear - 1 : currentYear - 1;
}

int yearFromField(int value, int minimum, int currentYear)
{
    // The minimum itself and any past year both mean no year (0).
    return value <= minimum || value < currentYear ? 0 : value;
}

const QStringList &scheduleActionColours()
{
    static const QStringList colours{QStringLiteral("red"),   QStringLiteral("blue"),   QStringLiteral("yellow"),
                                     QStringLiteral("green"), QStringLiteral("orange"), QStringLiteral("purple")};
    return colours;
}

QString colourForNewAction(const SchedulerListItem &s)
{
    const QStringList &c = scheduleActionColours();
    // The colour is picked by the number of existing actions: none gives red, two give yellow, and
    // from the sixth action on every new one is purple.
    return c.at(std::min<qsizetype>(qsizetype(s.actions.size()), c.size() - 1));
}

SchedulerTime &addScheduleTime(SchedulerListItem &s)
{
    // The new sdid is one above the highest present, or 1 for an empty list; gaps left by removed
    // times are not filled.
    int highest = 0;
    for (const auto &e : s.times)
        highest = std::max(highest, e->sdid);
    s.times.push_back(std::make_unique<SchedulerTime>());
    s.times.back()->sdid = highest + 1;
    // The reference stays valid when more times are added, because each time is held through its
    // own unique_ptr.
    return *s.times.back();
}

bool addScheduleAction(SchedulerListItem &s, const SchedulerAction &a)
{
    // A full schedule takes no more actions, and the caller learns this from false.
    if (s.actions.size() >= size_t(kMaxScheduleActions))
        return false;
    int highest = 0;
    for (const auto &e : s.actions)
        highest = std::max(highest, e->aid);
    auto added = std::make_unique<SchedulerAction>(a);
    // aid is one above the highest present, while nr is the 1-based position, the number that
    // times refer to.
    added->aid = highest + 1;
    added->nr = int(s.actions.size()) + 1;
    s.actions.push_back(std::move(added));
    return true;
}

void removeScheduleAction(SchedulerListItem &s, int index)
{
    if (index < 0 || index >= int(s.actions.size()))
        return;
    // Example: removing index 1 of three actions drops the times of action 2, turns action 3's
    // times into action 2's, and renumbers nr to 1 and 2.
    const int removed = index + 1;
    s.actions.erase(s.actions.begin() + index);
    // Times point at actions by position.
    std::erase_if(s.times, [removed](const auto &t) { return t->action == removed; });
    for (auto &t : s.times)
        if (t->action > removed)
            --t->action;
    for (size_t i = 0; i < s.actions.size(); ++i)
        s.actions[i]->nr = int(i) + 1;
}

void storeScheduleTime(SchedulerListItem &s, int index, const SchedulerTime &edited, int sunrise, int sunset)
{
    const bool existing = index >= 0 && index < int(s.times.size());
    // An action of 0 or less deletes an existing time; for a new time, nothing is stored.
    if (edited.action <= 0) {
        if (existing)
            s.times.erase(s.times.begin() + index);
        return;
    }
    // A new time is appended with a fresh sdid.
    SchedulerTime &t = existing ? *s.times[size_t(index)] : addScheduleTime(s);
    t.action = edited.action;
    // Only week schedules (type 2) keep a weekday.
    t.wday = s.stype == 2 ? edited.wday : 0;
    t.sunrise = edited.sunrise;
    // Sunrise wins when both are set.
    t.sunset = edited.sunset && !edited.sunrise;
    if (t.sunrise || t.sunset) {
        t.diffmin = edited.diffmin;
        // Sun times keep their offset and take the clock time computed from the given sunrise and
        // sunset; clock times drop the offset.
        t.updateTime(sunrise, sunset);
    } else {
        t.diffmin = 0;
        t.hour = edited.hour;
        t.min = edited.min;
    }
}

bool storeScheduleAction(SchedulerListItem &s, int index, const SchedulerAction &edited)
{
    // An action with neither a target id nor a linked item is refused.
    if (edited.componentID == 0 && !edited.sceneItem)
        return false;
    if (index >= 0 && index < int(s.actions.size())) {
        SchedulerAction &a = *s.actions[size_t(index)];
        // An edit replaces the whole action but keeps its aid and its position number, which times
        // refer to.
        const int aid = a.aid, nr = a.nr;
        a = edited;
        a.aid = aid;
        a.nr = nr;
        return true;
    }
    // An index outside the list adds the action instead, subject to the action limit.
    return addScheduleAction(s, edited);
}
