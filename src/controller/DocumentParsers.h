#pragma once
// Readers of the device's management documents: the scenes list, one scene's detail, the
// command tree, the schedule actions ("parts"), the schedules, the presence simulation and
// the alert log. Each reader turns the response text of one request into records and is
// called from the controller's answer dispatch, which then raises the matching event.
//
// Contract of every parseX(text, out, error):
//  - true: out holds the document's records (whatever it held before is replaced);
//  - false: the document is rejected (not well-formed XML, another root element, a required
//    element missing, a number that is not a number); out is left exactly as it was, error
//    (when given) says why in one line, and no event should be raised.
// They never throw, never recurse with the input's nesting, and cap element nesting.
//
// Ownership: the documents own their records (std::unique_ptr). Pointers between records are
// non-owning: SceneListItem::subs and SceneListItem::parent point into the same document's
// item list; SchedulerAction::sceneItem and SchedulerListItem::sceneItem are left empty here
// (the scheduler links them to the commands and parts it loaded). itemPointers() gives the
// QList views the controller's events take; a receiver that keeps records moves the
// unique_ptrs out of the document instead of copying the pointers.

#include "Records.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

using SceneItemList = std::vector<std::unique_ptr<SceneListItem>>;
using SchedulerItemList = std::vector<std::unique_ptr<SchedulerListItem>>;
using AlertLogList = std::vector<std::unique_ptr<AlertLogItem>>;

// Non-owning views in list order, for the event types (SceneListCallback, SceneDetailCallback, ScheduleListCallback, AlertLogCallback...).
QList<SceneListItem *> itemPointers(const SceneItemList &items);
QList<SchedulerListItem *> itemPointers(const SchedulerItemList &items);
QList<AlertLogItem *> itemPointers(const AlertLogList &items);

// "/iphone/scenes": one SceneListItem per scene (id, name, canDelete). Event onScenesListLoaded.
struct ScenesListDocument
{
    SceneItemList scenes;
    bool canadd = false; // an "allownewscenes" element was present
};
bool parseScenesXML(const QString &xml, ScenesListDocument &out, QString *error = nullptr);

// "/iphone/gscene" and "/iphone/addscene". Either a scene just created (newScene: event
// onSceneAdded(newSceneId, newSceneName), no item lists) or the items of scene sceneId:
// commands and components with enabled 1 in enabled, components with another enabled value
// in disabled (event onSceneItemsLoaded, only when deliversItems()).
struct SceneDetailDocument
{
    bool newScene = false;
    int newSceneId = 0;
    QString newSceneName;
    int sceneId = 0;
    SceneItemList enabled;
    SceneItemList disabled;

    bool deliversItems() const { return !newScene && sceneId != 0; }
};
bool parseSceneXML(const QString &xml, SceneDetailDocument &out, QString *error = nullptr);

// "/iphone/gcommands": the device's command tree. items owns every command of every level in
// document order; top lists the top-level ones (event onCommandsLoaded(top)). A command's
// sub-commands are in its subs, each with parent pointing at it; top-level ones have no parent.
struct CommandsDocument
{
    SceneItemList items;
    QList<SceneListItem *> top;
};
bool parseCommandsXML(const QString &xml, CommandsDocument &out, QString *error = nullptr);

// "/iphone/gschactions": the components and scenes a schedule may switch. Event
// onPartsItemsLoaded.
struct PartsDocument
{
    SceneItemList parts;
};
bool parsePartsXML(const QString &xml, PartsDocument &out, QString *error = nullptr);

// "/iphone/gschedule": the schedules, each with its times and actions (owned by the record).
// When the document holds no schedule, schedules holds one placeholder with stype -1 that
// carries the document-level values. Event onSchedulersLoaded. The document-level values
// are kept here too for convenience.
struct SchedulesDocument
{
    SchedulerItemList schedules;
    bool sunEnabled = false;
    bool weeknday = false;
    bool addNotAllowed = false;
    int sunriseTime = 600;
    int sunsetTime = 1800;
};
bool parseschedulersXML(const QString &xml, SchedulesDocument &out, QString *error = nullptr);

// "/iphone/gsimulation": "NO ACCESS" gives access false and no items (not an error);
// otherwise one SceneListItem per "id" element. Event onSimuItemsLoaded(access, items,
// readonly, status).
struct SimulationDocument
{
    bool access = false;
    SceneItemList items;
    bool readonly = false;
    int status = 0;
};
bool parseSimulationXML(const QString &text, SimulationDocument &out, QString *error = nullptr);

// The alert log fetched through "/iphone/proxygeturlP". Event onAlertsLoaded.
struct AlertLogDocument
{
    AlertLogList alerts;
};
bool parseAlertLogXML(const QString &xml, AlertLogDocument &out, QString *error = nullptr);
