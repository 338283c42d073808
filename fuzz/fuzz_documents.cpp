// The management document readers (scenes, scene detail, commands, schedule actions,
// schedules, simulation, alert log) and, from whatever they read, the writers: a written
// document must always be well-formed and a preview must give one line per item.
#include "DocumentBuilders.h"
#include "DocumentParsers.h"
#include "SceneEditing.h"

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
        // The editor matches the command parts with a command tree; a part whose command is
        // not there is written back exactly as it was read.
        static const QString tree = QStringLiteral(
            "<COMMANDS><COMMAND><CID>6</CID><DESC>Heating</DESC><TYPE>1</TYPE><COMMANDS>"
            "<COMMAND><CID>61</CID><DESC>Comfort</DESC><TYPE>3</TYPE></COMMAND></COMMANDS></COMMAND>"
            "<COMMAND><CID>7</CID><DESC>Radio</DESC><TYPE>5</TYPE><CSV>a,b</CSV></COMMAND></COMMANDS>");
        CommandsDocument known;
        if (!parseCommandsXML(tree, known))
            std::abort();
        QList<SceneListItem *> parts = itemPointers(scene.enabled);
        for (SceneListItem *p : parts) {
            if (!p->isCommand)
                continue;
            const QString before = p->command();
            if (!linkCommandPart(*p, known.top) &&
                !buildSceneDocument(1, {p}).contains(QStringLiteral("<command>") + xmlEscapeText(before) +
                                                     QStringLiteral("</command>")))
                std::abort();
        }
        sortSceneItems(parts);
        requireWellFormed(buildSceneDocument(scene.sceneId, parts));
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
        QList<SceneListItem *> top = commands.top;
        sortSceneItems(top);
        SceneListItem part;
        part.isCommand = true;
        part.setCommand(QStringLiteral("61,21.5"));
        linkCommandPart(part, top);
        requireWellFormed(buildSceneDocument(1, {&part}));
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
