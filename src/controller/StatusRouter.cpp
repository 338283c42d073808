/*
 * Routes status records to the page's status-driven visibility and enable rules and to registered
 * targets. setPageComponent rebuilds the rules from the component tree. addTarget registers a
 * target for named status groups and group addresses, and addTargetForAll registers one for all of
 * either kind; each target is numbered in registration order. route sends an "S" record first to
 * the rules of its group and then to its targets, a "G" record only to targets, and drops records
 * of any other kind.
 */
#include "StatusRouter.h"

#include "PageComponent.h"

#include <QSet>

void StatusRouter::setPageComponent(PageComponent *pc, int depth)
{
    // Replaces the rules only; registered targets stay.
    m_rules.clear();
    if (pc)
        indexRules(pc, depth);
}

// Mirrors PageComponent::processStatusString: children before the node itself, the
// visibility rule before the enable rule.
void StatusRouter::indexRules(PageComponent *node, int d)
{
    // Pages always descend; a section descends only while d > 0, and each level passes d - 1. So
    // at depth 0 a section's own rules are indexed but its children's are not.
    if (node->cType == QLatin1String("page") || (node->cType == QLatin1String("section") && d > 0))
        for (const auto &c : node->children)
            indexRules(c.get(), d - 1);
    if (node->vis == 2 || node->vis == 3)
        m_rules[QString::number(node->viscid)].push_back({node, PageComponent::kVisibilityTag});
    if (node->en == 2 || node->en == 3)
        m_rules[QString::number(node->encid)].push_back({node, PageComponent::kEnableTag});
}

void StatusRouter::addTarget(IStatusTarget *target, const QStringList &statusGroups,
                              const QStringList &groupAddresses)
{
    if (!target)
        return;
    // The target's index is its registration order, which deliver uses to keep the page order.
    const int n = int(m_targets.size());
    m_targets.push_back(target);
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

void StatusRouter::addTargetForAll(IStatusTarget *target, bool allStatus, bool allGroupAddresses)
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

void StatusRouter::clear()
{
    m_rules.clear();
    m_targets.clear();
    m_status.clear();
    m_groups.clear();
    m_allStatus.clear();
    m_allGroups.clear();
}

QStringList StatusRouter::defaultStatusGroups(const PageComponent &pc)
{
    QStringList groups{pc.statusGroup};
    // A zero encid adds no group.
    if ((pc.en == 2 || pc.en == 3) && pc.encid != 0)
        groups << QString::number(pc.encid);
    return groups;
}

void StatusRouter::deliver(const std::vector<int> *indexed, const std::vector<int> &all, const StatusRecord &r) const
{
    // Both lists are in page order; merging them keeps that order.
    static const std::vector<int> none;
    const std::vector<int> &a = indexed ? *indexed : none;
    size_t i = 0, j = 0;
    while (i < a.size() || j < all.size()) {
        int next;
        // Example: indexed [0, 3] and all [1, 2] are delivered as 0, 1, 2, 3.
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

void StatusRouter::route(const StatusRecord &r) const
{
    if (r.kind == 'S') {
        // Empty tables are not searched: hashing the group is most of a record's cost.
        if (!r.group.isEmpty() && !m_rules.isEmpty()) {
            const auto it = m_rules.constFind(r.group);
            // Rules run before targets, and each rule gets the value with its own tag.
            if (it != m_rules.constEnd())
                for (const Rule &rule : *it)
                    rule.node->setValue(r.value, QString(), rule.tag);
        }
        const auto t = m_status.isEmpty() ? m_status.constEnd() : m_status.constFind(r.group);
        deliver(t == m_status.constEnd() ? nullptr : &*t, m_allStatus, r);
    } else if (r.kind == 'G') {
        // Group addresses have no rules.
        const auto t = m_groups.constFind(r.group);
        deliver(t == m_groups.constEnd() ? nullptr : &*t, m_allGroups, r);
    }
}

void StatusRouter::route(const std::vector<StatusRecord> &records) const
{
    for (const StatusRecord &r : records)
        route(r);
}
