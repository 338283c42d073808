/*
 * Routes status records to the page's rule nodes and to registered targets. setPageComponent
 * indexes every node whose visibility or enable mode is 2 or 3 under the decimal text of that
 * rule's status id. An 'S' record whose group matches an id first sets the value on those nodes,
 * then goes to the targets registered for its group and to the targets registered for all. 'G'
 * records go only to targets. Targets are stored by index in the order they were added, and that
 * order is the order of delivery.
 */
#include "hovraStatusRouting.h"

#include "ThovraPageComponent.h"

#include <QSet>

void TStatusRouter::setPageComponent(ThovraPageComponent *pc, int depth)
{
    // The old rules go even when pc is null, which leaves the router with no rules.
    m_rules.clear();
    if (pc)
        indexRules(pc, depth);
}

// Mirrors ThovraPageComponent::processStatusString: children before the node itself, the
// visibility rule before the enable rule.
void TStatusRouter::indexRules(ThovraPageComponent *node, int d)
{
    // Pages always descend. A section descends only while d is above zero, and each level lowers d
    // by one: from a page with depth 1, the page's children are indexed at d 0, but a child
    // section's own children are not.
    if (node->cType == QLatin1String("page") || (node->cType == QLatin1String("section") && d > 0))
        for (const auto &c : node->childeren)
            indexRules(c.get(), d - 1);
    if (node->vis == 2 || node->vis == 3)
        m_rules[QString::number(node->viscid)].push_back({node, ThovraPageComponent::kVisibilityTag});
    if (node->en == 2 || node->en == 3)
        m_rules[QString::number(node->encid)].push_back({node, ThovraPageComponent::kEnableTag});
}

void TStatusRouter::addTarget(IStatusTarget *target, const QStringList &statusGroups,
                              const QStringList &groupAddresses)
{
    if (!target)
        return;
    // The target's index. The per-group lists hold these indices, which only grow, so every list
    // is ascending; deliver's merge relies on that.
    const int n = int(m_targets.size());
    m_targets.push_back(target);
    // seen keeps one target from being listed twice under one group and so called twice for one
    // record; empty groups are never registered.
    QSet<QString> seen;
    for (const QString &g : statusGroups)
        if (!g.isEmpty() && !seen.contains(g)) {
            seen.insert(g);
            m_status[g].push_back(n);
        }
    seen.clear();
    for (const QString &g : groupAddresses)
        if (!g.isEmpty() && !seen.contains(g)) {
            seen.insert(g);
            m_groups[g].push_back(n);
        }
}

void TStatusRouter::addTargetForAll(IStatusTarget *target, bool allStatus, bool allGroupAddresses)
{
    if (!target)
        return;
    const int n = int(m_targets.size());
    m_targets.push_back(target);
    if (allStatus)
        m_allStatus.push_back(n);
    if (allGroupAddresses)
        m_allGroups.push_back(n);
}

void TStatusRouter::clear()
{
    m_rules.clear();
    m_targets.clear();
    m_status.clear();
    m_groups.clear();
    m_allStatus.clear();
    m_allGroups.clear();
}

QStringList TStatusRouter::defaultStatusGroups(const ThovraPageComponent &pc)
{
    // The target's own status group, plus the enable id when the enable mode is 2 or 3 and the id
    // is not 0: en 2 with encid 14 gives {statusgroup, "14"}. An empty statusgroup is dropped by
    // addTarget.
    QStringList groups{pc.statusgroup};
    if ((pc.en == 2 || pc.en == 3) && pc.encid != 0)
        groups << QString::number(pc.encid);
    return groups;
}

void TStatusRouter::deliver(const std::vector<int> *indexed, const std::vector<int> &all, const TStatusRecord &r) const
{
    // Both lists are in page order; merging them keeps that order.
    static const std::vector<int> none;
    const std::vector<int> &a = indexed ? *indexed : none;
    size_t i = 0, j = 0;
    while (i < a.size() || j < all.size()) {
        int next;
        // Each call to addTarget or addTargetForAll adds a new index, so no index is in both
        // lists, and the merge never calls a target twice.
        if (j >= all.size() || (i < a.size() && a[i] < all[j]))
            next = a[i++];
        else
            next = all[j++];
        IStatusTarget *t = m_targets[size_t(next)];
        if (r.kind == 'S')
            t->processStatusString(r.group, r.value, r.vtype);
        else
            t->processGroupString(r.group, r.value, r.vtype);
    }
}

void TStatusRouter::route(const TStatusRecord &r) const
{
    if (r.kind == 'S') {
        if (!r.group.isEmpty()) {
            const auto it = m_rules.constFind(r.group);
            if (it != m_rules.constEnd())
                for (const Rule &rule : *it)
                    rule.node->setValue(r.value, QString(), rule.tag);
        }
        // An 'S' record with an empty group skips the rules and, because empty groups are never
        // registered, reaches only the all-status targets.
        const auto t = m_status.constFind(r.group);
        deliver(t == m_status.constEnd() ? nullptr : &*t, m_allStatus, r);
    } else if (r.kind == 'G') {
        const auto t = m_groups.constFind(r.group);
        deliver(t == m_groups.constEnd() ? nullptr : &*t, m_allGroups, r);
    }
}

void TStatusRouter::route(const std::vector<TStatusRecord> &records) const
{
    for (const TStatusRecord &r : records)
        route(r);
}
