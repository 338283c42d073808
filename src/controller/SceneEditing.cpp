/*
 * Sorts, searches and fills scene item trees: sortSceneItems orders every level with
 * sceneItemLess, findCommand finds a command by id, and linkCommandPart and newCommandPart give a
 * scene part a command's name, type, ranges and value. Both tree walks remember visited items, so
 * an item listed twice, or a loop, is handled once. applyCurrentValue stores a reported device
 * value in a non-command item.
 */
#include "SceneEditing.h"

#include "Helpers.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// Negative types rank after all types below 1000, in the order -1, -2, and so on; e.g. 3 ranks 3,
// -1 ranks 1001 and -2 ranks 1002.
int typeRank(int t)
{
    return t < 0 ? 1000 - t : t;
}

void sortRecursive(QList<SceneListItem *> &items, QSet<const SceneListItem *> &seen)
{
    // stable_sort keeps the input order of items that compare equal.
    std::stable_sort(items.begin(), items.end(), sceneItemLess);
    for (SceneListItem *i : std::as_const(items)) {
        // A tree from outside could name an item twice; each is sorted once.
        if (i && !i->subs.isEmpty() && !seen.contains(i)) {
            seen.insert(i);
            sortRecursive(i->subs, seen);
        }
    }
}

} // namespace

bool sceneItemLess(const SceneListItem *a, const SceneListItem *b)
{
    // Null items sort last; two nulls compare equal.
    if (!a || !b)
        return a && !b;
    if (a->isCommand != b->isCommand)
        return a->isCommand;
    // Commands come before other items and are ordered by name only; other items go by type rank,
    // then by case-sensitive name.
    if (!a->isCommand) {
        const int ra = typeRank(a->rtype), rb = typeRank(b->rtype);
        if (ra != rb)
            return ra < rb;
    }
    return a->name.compare(b->name, Qt::CaseSensitive) < 0;
}

void sortSceneItems(QList<SceneListItem *> &items)
{
    QSet<const SceneListItem *> seen;
    sortRecursive(items, seen);
}

SceneListItem *findCommand(const QList<SceneListItem *> &tree, const QString &cid)
{
    // Iterative, so a deep tree from the device cannot exhaust the stack.
    QList<SceneListItem *> stack;
    // Pushed in reverse, so takeLast visits items depth first in tree order, and the first match
    // in that order is returned.
    for (auto it = tree.crbegin(); it != tree.crend(); ++it)
        stack.append(*it);
    QSet<const SceneListItem *> seen;
    while (!stack.isEmpty()) {
        SceneListItem *i = stack.takeLast();
        if (!i || seen.contains(i))
            continue;
        seen.insert(i);
        if (i->cid == cid)
            return i;
        for (auto it = i->subs.crbegin(); it != i->subs.crend(); ++it)
            stack.append(*it);
    }
    return nullptr;
}

QString commandDisplayName(const SceneListItem &command)
{
    const auto *parent = static_cast<const SceneListItem *>(command.parent);
    return parent ? parent->name + QStringLiteral(" - ") + command.name : command.name;
}

bool linkCommandPart(SceneListItem &part, const QList<SceneListItem *> &commands)
{
    const QString text = part.command();
    // A comma in first place is part of the id, not the separator.
    const int comma = text.indexOf(QLatin1Char(','), 1);
    // E.g. "12,40" gives id "12" and value "40", ",5,1" gives id ",5" and value "1", and "12"
    // gives no value.
    const QString cid = comma > 0 ? text.left(comma) : text;
    const QString value = comma > 0 ? text.mid(comma + 1) : QString();
    const SceneListItem *command = findCommand(commands, cid);
    // An unknown id leaves the part read-only, named by its raw command text.
    if (!command) {
        part.readOnly = true;
        part.name = text;
        return false;
    }
    part.readOnly = false;
    part.cid = cid;
    part.setCommand(cid);
    part.name = commandDisplayName(*command);
    part.rtype = command->rtype;
    part.ivalMin = command->ivalMin;
    part.ivalMax = command->ivalMax;
    part.fvalMin = command->fvalMin;
    part.fvalMax = command->fvalMax;
    part.svalcvs = command->svalcvs;
    // A value that does not parse as the command's type keeps the part's current value.
    if (!value.isEmpty()) {
        bool ok = false;
        switch (part.rtype) {
        case 2: {
            const int v = value.trimmed().toInt(&ok);
            if (ok)
                part.setIval(v);
            break;
        }
        case 3: {
            const double v = strToFloatDot(value.trimmed(), &ok);
            if (ok)
                part.setFval(v);
            break;
        }
        case 4:
        case 5:
            part.setSval(value);
            break;
        default:
            break;
        }
    }
    return true;
}

bool choiceUnset(const SceneListItem &part)
{
    return part.isCommand && !part.readOnly && part.rtype == 5 && part.sval().isEmpty();
}

std::unique_ptr<SceneListItem> newCommandPart(const SceneListItem &command)
{
    auto p = std::make_unique<SceneListItem>();
    p->cid = command.cid;
    p->setCommand(command.cid);
    p->name = commandDisplayName(command);
    p->isCommand = true;
    p->rtype = command.rtype;
    p->id = command.id;
    p->setIval(command.ival());
    p->setFval(command.fval());
    p->setSval(command.sval());
    p->setRval(command.rval());
    p->setGval(command.gval());
    p->setBval(command.bval());
    p->svalcvs = command.svalcvs;
    p->ivalMin = command.ivalMin;
    p->ivalMax = command.ivalMax;
    p->fvalMin = command.fvalMin;
    p->fvalMax = command.fvalMax;
    p->changed = true;
    return p;
}

bool applyCurrentValue(SceneListItem &part, const QString &value)
{
    if (part.isCommand)
        return false;
    bool ok = false;
    switch (part.rtype) {
    case 0:
    case 1:
    // E.g. "40.0" sets 40 and "40.5" sets 41, since lround rounds halves away from zero; the
    // result tells whether the stored value changed.
    case 31: {
        // Devices may answer a switch or dimmer with a decimal ("40.0").
        const double v = strToFloatDot(value.trimmed(), &ok);
        if (!ok || !std::isfinite(v))
            return false;
        const int before = part.ival();
        part.setIval(int(std::lround(v)));
        return part.ival() != before;
    }
    case 32: {
        const double v = strToFloatDot(value.trimmed(), &ok);
        if (!ok || !std::isfinite(v))
            return false;
        const double before = part.fval();
        part.setFval(v);
        return part.fval() != before;
    }
    default:
        return false;
    }
}
