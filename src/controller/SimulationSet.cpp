#include "SimulationSet.h"

#include <QHash>

#include <vector>

bool offeredForSimulation(const SceneListItem &action)
{
    return action.rtype >= 0;
}

SimulationSet matchSimulationSet(const QList<SceneListItem *> &entries, const QList<SceneListItem *> &actions)
{
    SimulationSet out;
    const qsizetype n = actions.size();
    // Per id the last action not yet taken (-1: all taken); each action links to the previous
    // one of its id, so a repeated id walks back through them without searching the list.
    QHash<int, qsizetype> lastFree;
    lastFree.reserve(n);
    std::vector<qsizetype> previousOfId(size_t(n), -1);
    for (qsizetype i = 0; i < n; ++i) {
        const SceneListItem *a = actions.at(i);
        if (!a)
            continue;
        auto it = lastFree.find(a->id);
        if (it == lastFree.end()) {
            lastFree.insert(a->id, i);
        } else {
            previousOfId[size_t(i)] = *it;
            *it = i;
        }
    }
    std::vector<bool> taken(size_t(n), false);
    out.members.reserve(entries.size());
    for (SceneListItem *e : entries) {
        if (!e)
            continue;
        auto it = lastFree.find(e->id);
        if (it == lastFree.end()) {
            out.unknown << e;
            continue;
        }
        const qsizetype i = *it;
        if (i < 0)
            continue;
        taken[size_t(i)] = true;
        *it = previousOfId[size_t(i)];
        out.members << actions.at(i);
    }
    for (qsizetype i = 0; i < n; ++i) {
        SceneListItem *a = actions.at(i);
        if (a && !taken[size_t(i)] && offeredForSimulation(*a))
            out.offered << a;
    }
    return out;
}
