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

// ---- Editing a working copy --------------------------------------------------------------

// A schedule or one of its day/week actions switches what was chosen: a device command (with
// the command's own value to start from), "Send time/date" (rtype -2), a scene or script by its
// id, or a component; the values start again.
void chooseScheduleTarget(SchedulerListItem &s, SceneListItem *item);
void chooseScheduleTarget(SchedulerAction &a, SceneListItem *item);

// A new schedule as the "Add schedule" row opens it: not yet numbered (nr 1), every day at
// 12:00, sending the time and date.
void initNewSchedule(SchedulerListItem &s);

// The type changed (0 standard, 1 day, 2 week): a standard schedule has no times; a day
// schedule keeps Monday's (weekday 0 from then on); a week schedule puts them all on Monday.
void changeScheduleType(SchedulerListItem &s, int type);

// A weekday's bit toggled in a weekday mask (0, every day, counts as all seven set).
int toggleWeekday(int wday, int bit);

// The year field: its lowest value shows "*" (every year); it lies just below the current
// year, so one step up from "*" is this year, or below a past year the device holds so that
// year still shows.
int yearFieldMinimum(int scheduleYear, int currentYear);
// The year a field value means: "*" and a year before the current one are every year (0).
int yearFromField(int value, int minimum, int currentYear);

// The colours a day/week action can have; a new action takes the one at its position.
const QStringList &scheduleActionColours();
QString colourForNewAction(const SchedulerListItem &s);

// A new switch time of a day/week schedule (numbered one above the highest), appended.
SchedulerTime &addScheduleTime(SchedulerListItem &s);
// A new action (id one above the highest, position at the end), appended; false when the
// schedule has its five already.
bool addScheduleAction(SchedulerListItem &s, const SchedulerAction &a);
constexpr int kMaxScheduleActions = 5;
// Removes the action at index (0-based) with its times; later actions move up one place and
// the times that use them follow.
void removeScheduleAction(SchedulerListItem &s, int index);
// Stores what the time popup edited at index (-1: a new time): without an action an existing
// time goes and a new one is not made; sun-relative times are placed at today's sunrise or
// sunset (HHMM) with their offset. An index past the end is taken as a new time.
void storeScheduleTime(SchedulerListItem &s, int index, const SchedulerTime &edited, int sunrise, int sunset);
// Stores an edited action at index (-1: a new one, if there is room); an action without a
// target is not kept. False when nothing was stored.
bool storeScheduleAction(SchedulerListItem &s, int index, const SchedulerAction &edited);
