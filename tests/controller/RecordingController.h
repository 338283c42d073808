#pragma once
// Helpers shared by the controller tests: a text picture of a page tree, a recording
// controller and reading fixture files.

#include "PageComponent.h"

#include <QFile>
#include <QString>
#include <QStringList>

// One line per node, indented by depth: kind, name, groups, value, options, iex.
inline void dumpTree(const PageComponent &n, QStringList &out, int depth = 0)
{
    out << QString(depth * 2, QLatin1Char(' ')) +
               QStringList{n.cType, n.Name, n.statusGroup, n.sendGroup, n.value, n.extra, n.extraraw,
                           QString::number(n.iex)}
                   .join(QLatin1Char('|'));
    for (const auto &c : n.children)
        dumpTree(*c, out, depth + 1);
}

inline QStringList dumpTree(const PageComponent &n)
{
    QStringList out;
    dumpTree(n, out);
    return out;
}

inline QString readFixture(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Records what the nodes ask of the controller.
class RecordingController : public IComponentController
{
public:
    struct Request
    {
        QString group;
        const PageComponent *sender;
        int tag;
    };
    std::vector<Request> requests;
    std::vector<quint64> semRequests;
    int resets = 0;

    void getValueForGroup(const QString &group, PageComponent *sender, int tag) override
    {
        requests.push_back({group, sender, tag});
    }
    void getSEMjson(quint64 id, PageComponent *, int) override { semRequests.push_back(id); }
    void resetVisiblePageComponents() override { ++resets; }

    QStringList requestTexts() const
    {
        QStringList out;
        for (const Request &r : requests)
            out << r.group + QLatin1Char('#') + QString::number(r.tag);
        return out;
    }
};
