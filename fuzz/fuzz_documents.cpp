// The management document readers (scenes, scene detail, commands, schedule actions,
// schedules, simulation, alert log) and, from whatever they read, the writers: a written
// document must always be well-formed and a preview must give one line per item.
#include "DocumentBuilders.h"
#include "DocumentParsers.h"

#include <QXmlStreamReader>

#include <cstdint>
#include <cstdlib>

namespace {

void requireWellFormed(const QString &xml)
{
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        r.readNext();
    if (r.hasError())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    ScenesListDocument scenes;
    parseScenesXML(text, scenes);

    SceneDetailDocument scene;
    if (parseSceneXML(text, scene)) {
        requireWellFormed(buildSceneDocument(scene.sceneId, itemPointers(scene.enabled)));
        QList<SceneListItem *> all = itemPointers(scene.enabled) + itemPointers(scene.disabled);
        const QString preview = buildScenePreview(all);
        qsizetype previewed = 0;
        for (const SceneListItem *i : all)
            previewed += (i->isCommand || i->rtype >= 0) ? 1 : 0;
        if (preview.count(QLatin1Char('\n')) != previewed || preview.contains(QLatin1Char('\r')))
            std::abort();
    }

    CommandsDocument commands;
    if (parseCommandsXML(text, commands)) {
        // Every command sits in exactly one list: the top list or its parent's subs.
        qsizetype listed = commands.top.size();
        for (const auto &c : commands.items)
            listed += c->subs.size();
        if (listed != qsizetype(commands.items.size()))
            std::abort();
    }

    PartsDocument parts;
    parsePartsXML(text, parts);

    SchedulesDocument schedules;
    if (parseschedulersXML(text, schedules)) {
        for (const auto &s : schedules.schedules)
            requireWellFormed(buildScheduleDocument(*s));
    }

    SimulationDocument simulation;
    if (parseSimulationXML(text, simulation))
        buildSimulationDocument(itemPointers(simulation.items));

    AlertLogDocument alerts;
    parseAlertLogXML(text, alerts);
    return 0;
}
