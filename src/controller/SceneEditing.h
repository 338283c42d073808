#pragma once
// The rules the scenes editor applies to its items, kept apart from the widgets: the order of
// its lists, how a scene's command parts are matched with the device's command tree, and how a
// command becomes a new part.

#include "Records.h"

#include <QList>
#include <memory>

// The editors' order: commands before components; commands by name; components by rtype
// ascending, where a negative type t counts as 1000 - t, then by name. Names compare code unit
// by code unit.
bool sceneItemLess(const SceneListItem *a, const SceneListItem *b);
// Sorts the list and, recursively, every item's subs (each item visited once).
void sortSceneItems(QList<SceneListItem *> &items);

// The command with this cid in the tree (depth first, in order), or none.
SceneListItem *findCommand(const QList<SceneListItem *> &tree, const QString &cid);

// A command's name as the editor shows it: its parent's name, " - " and its own; its own
// alone at the top level.
QString commandDisplayName(const SceneListItem &command);

// A scene's command part as read ("cid" or "cid,value") matched with the command tree: the
// part takes the command's name, type, limits and choices, its command becomes the cid and
// the value is applied by type (2 integer, 3 decimal, 4 and 5 text). A part whose command is
// not in the tree becomes read-only and keeps its text untouched, so saving writes it back as
// it was. Returns whether the command was found.
bool linkCommandPart(SceneListItem &part, const QList<SceneListItem *> &commands);

// A command part that offers choices and has none chosen yet (a new part of a command without
// a default): it has no value to save or preview until the user picks one.
bool choiceUnset(const SceneListItem &part);

// A new scene part for a command chosen in the add list.
std::unique_ptr<SceneListItem> newCommandPart(const SceneListItem &command);

// Applies a value read from the installation ("Get current settings") to a component part:
// switches, dimmers and HVAC modes take it as an integer, temperatures as a decimal; other
// kinds and values that do not read are left alone. Returns whether the part changed.
bool applyCurrentValue(SceneListItem &part, const QString &value);
