#pragma once
// The rules the scheduler applies to its records, apart from the widgets: schedules as read
// (clock fields out of range), schedules and their actions linked to what they switch, the
// lists it offers, and a schedule prepared for saving.

#include "Records.h"

#include <QList>
#include <QString>

// Hours above 23 other than the sun's (252-254) and minutes above 59 mean "every"; the minute
// of a sun-relative time is an offset + 128 and stays.
void normaliseLoadedSchedule(SchedulerListItem &s);
bool isSunHour(int hour);

// Links a schedule (and its day or week actions) to its target and its enabling object:
// a device command (componentID -10) by its cid in the command tree, with the value after the
// first "," (a command the tree does not name turns the target into -3, "Change action", and
// keeps its command text: saved untouched, it goes back as the -10 the device sent); a scene
// (-1) or script (-5..-8) by the schedule action of that type and id; a component (> 0) by the
// schedule action of a type >= 0 with that id.
void linkSchedule(SchedulerListItem &s, const QList<SceneListItem *> &commands, const QList<SceneListItem *> &actions);

// The number a new schedule is saved with: -(max(2, highest |nr| + 1)).
int newScheduleNumber(const QList<SchedulerListItem *> &schedules);

// Makes a working copy ready for the schedule document: the command of a device command as
// cid "," value, an object-dependent schedule without an object disabled, negative clock fields
// as 255. A year before the current one is kept as it is (a past one-off stays one).
void prepareForSave(SchedulerListItem &s);

// Offsets offered for sun-relative times, in minutes.
const QList<int> &sunOffsets();
// The offset the spin box goes to from `from` towards `to` (one step either way).
int stepSunOffset(int from, int to);

// The target of a schedule or of a day/week action as a scene item the scene list edits (a
// switch, a dimmer, a colour, an HVAC mode, a temperature, a blind or a command with its
// value), made from the linked action or command and the values; none for targets without a
// value.
std::unique_ptr<SceneListItem> targetItem(const SchedulerListItem &s);
std::unique_ptr<SceneListItem> targetItem(const SchedulerAction &a);
// Takes the edited values back from such an item.
void takeTargetValues(SchedulerListItem &s, const SceneListItem &item);
void takeTargetValues(SchedulerAction &a, const SceneListItem &item);
