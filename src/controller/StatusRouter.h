#pragma once
// Delivery of status records to one page: its page component (the visibility and enable rules
// of the page and the nodes below it) and its cells. Targets are looked up by group instead
// of asking every cell, while the order stays that of a full walk: for a status-group record
// ("S") the page component's nodes first, deepest first as their walk reaches them, then the
// cells in page order; for a group-address record ("G") the cells in page order.

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

class PageComponent;

// One record of the status text, as the controller splits it.
struct StatusRecord
{
    char kind = 'S'; // 'S' value of a status group, 'G' value of a group address
    QString group;
    QString vtype;
    QString value;
};

// A cell as status delivery sees it; the widget layer implements it, tests fake it.
class IStatusTarget
{
public:
    virtual ~IStatusTarget() = default;
    virtual void processStatusString(const QString &group, const QString &value, const QString &ttype) = 0;
    virtual void processGroupString(const QString &group, const QString &value, const QString &ttype) = 0;
};

class StatusRouter
{
public:
    static constexpr int kComponentDepth = 15;

    // The page's own node. Its rules (and those of the nodes the walk reaches to depth) are
    // indexed now: set it again after the tree or its options changed.
    void setPageComponent(PageComponent *pc, int depth = kComponentDepth);
    // A cell, added in page order, with the groups of "S" records and the group addresses of
    // "G" records it handles. A group named twice is delivered once.
    void addTarget(IStatusTarget *target, const QStringList &statusGroups, const QStringList &groupAddresses);
    // A cell that examines every record of a kind itself (for instance one matching part of a
    // group's text).
    void addTargetForAll(IStatusTarget *target, bool allStatus, bool allGroupAddresses);
    void clear();

    void route(const StatusRecord &r) const;
    void route(const std::vector<StatusRecord> &records) const;

    // The groups a plain cell of this node handles in "S" records: its status group and the
    // id that drives its enabled state.
    static QStringList defaultStatusGroups(const PageComponent &pc);

    int targetCount() const { return int(m_targets.size()); }

private:
    struct Rule
    {
        PageComponent *node;
        int tag;
    };
    void indexRules(PageComponent *node, int d);
    void deliver(const std::vector<int> *indexed, const std::vector<int> &all, const StatusRecord &r) const;

    QHash<QString, std::vector<Rule>> m_rules;
    std::vector<IStatusTarget *> m_targets;
    QHash<QString, std::vector<int>> m_status;
    QHash<QString, std::vector<int>> m_groups;
    std::vector<int> m_allStatus;
    std::vector<int> m_allGroups;
};
