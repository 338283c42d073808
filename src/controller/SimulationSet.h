#pragma once
// The presence simulation's set as the device names it (component ids) matched with the
// device's schedule actions, kept apart from the widgets.
//
// The set is shown and edited as schedule actions. An id that names no schedule action is
// kept as it came: the device may simulate components this client is not offered, and saving
// an edited set must not silently drop them.

#include "Records.h"

#include <QList>

struct SimulationSet
{
    // The schedule actions in the set, in the order of the ids.
    QList<SceneListItem *> members;
    // The set's entries whose id names no schedule action, in the order received (repeats
    // included). They are written back after the members.
    QList<SceneListItem *> unknown;
    // The schedule actions that can be added: those not in the set, in the order of the
    // actions, without scenes, scripts and other non-component kinds (negative types).
    QList<SceneListItem *> offered;
};

// Whether a schedule action may join the simulation set: components only.
bool offeredForSimulation(const SceneListItem &action);

// Each entry of the set takes the schedule action of its id; with several of the same id, the
// last one not yet taken (an id given twice takes two of them, in turn; with none left the
// repeat is already shown and is dropped). Runs in time linear in the entries and the
// actions. Null pointers are ignored. The lists point at the records given.
SimulationSet matchSimulationSet(const QList<SceneListItem *> &entries, const QList<SceneListItem *> &actions);
