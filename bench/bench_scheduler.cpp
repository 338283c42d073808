// The scheduler: linking 500 schedules to their targets and filling the list with their
// descriptions next to the floor of parsing the same document; and repainting a week grid
// holding 100 switch times next to painting the empty grid. Run:
// build/release/bench/bench_scheduler (offscreen).
#include "DocumentParsers.h"
#include "ScheduleEditing.h"
#include "ScheduleGrid.h"
#include "SceneEditing.h"

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <benchmark/benchmark.h>

namespace {

// Number of schedule elements schedulesDocument writes; it is also why the benchmark names end in
// 500.
constexpr int kSchedules = 500;

// Builds the schedules document read by both list benchmarks. Each schedule's i % 5 picks one of
// five componentID shapes, so the kinds repeat in a fixed cycle. The head carries 645 and 1830,
// the same two numbers paintGrid passes to setSchedule.
QString schedulesDocument()
{
    QString out = QStringLiteral("<schedules><sun></sun><sunrisetime>645</sunrisetime><sunsettime>1830</sunsettime>\n");
    for (int i = 0; i < kSchedules; ++i) {
        const int kind = i % 5;
        // Kind 0 names an id in 100..149, the range actionsDocument writes. Kinds 1 to 4 take
        // fixed negative ids. For example, i = 57 gives kind 2 and componentID -5, and i = 55
        // gives kind 0 and componentID 105.
        const int componentID = kind == 0 ? 100 + i % 50 : kind == 1 ? -1 : kind == 2 ? -5 : kind == 3 ? -10 : -2;
        // Names run from "Schedule 500" down to "Schedule 1", so the name sort has to reorder the
        // list, and nr starts at 2. Every third schedule gets hour 253 and minute 98 instead of i
        // % 24 and i % 60. Only kinds 1 and 2 get a sceneID, in 1..10. Only kind 3 carries a
        // command, such as "13,1", whose first number lies in commandsDocument's CID range.
        out += QStringLiteral("<schedule><nr>%1</nr><name>Schedule %2</name><type>0</type><year>0</year><month>0</month>"
                              "<day>0</day><wday>%3</wday><hour>%4</hour><minute>%5</minute><sceneID>%6</sceneID>"
                              "<componentID>%7</componentID><ivalue>1</ivalue><fvalue>0</fvalue><rvalue>1</rvalue>"
                              "<gvalue>0</gvalue><bvalue>0</bvalue><enabled>1</enabled><enabledComponent>-1</enabledComponent>"
                              "<enabledComponentOptions>0</enabledComponentOptions><command>%8</command></schedule>\n")
                   .arg(i + 2)
                   .arg(kSchedules - i)
                   .arg(i % 128)
                   .arg(i % 3 == 0 ? 253 : i % 24)
                   .arg(i % 3 == 0 ? 98 : i % 60)
                   .arg(kind == 1 || kind == 2 ? 1 + i % 10 : 0)
                   .arg(componentID)
                   .arg(kind == 3 ? QStringLiteral("%1,1").arg(10 + i % 20) : QString());
    }
    return out + QStringLiteral("</schedules>");
}

// Twenty commands with CIDs 10..29; the one placeholder fills both CID and description.
QString commandsDocument()
{
    QString out = QStringLiteral("<COMMANDS>");
    for (int c = 10; c < 30; ++c)
        out += QStringLiteral("<COMMAND><CID>%1</CID><DESC>Command %1</DESC><TYPE>2</TYPE></COMMAND>").arg(c);
    return out + QStringLiteral("</COMMANDS>");
}

// Fifty actions with ids 100..149, alternating type 0 and 1. Then each id 1..10 appears twice,
// once with type -1 and once with type -6, so these ids are not unique in the list.
QString actionsDocument()
{
    QString out = QStringLiteral("<scheduleactions>");
    for (int i = 100; i < 150; ++i)
        out += QStringLiteral("<action><id>%1</id><name>Light %1</name><options>0</options><type>%2</type></action>")
                   .arg(i)
                   .arg(i % 2);
    for (int i = 1; i <= 10; ++i)
        out += QStringLiteral("<action><id>%1</id><name>Scene %1</name><options>0</options><type>-1</type></action>"
                              "<action><id>%1</id><name>Script %1</name><options>0</options><type>-6</type></action>")
                   .arg(i);
    return out + QStringLiteral("</scheduleactions>");
}

// Floor for BM_LinkAndFillList500: the same parse with no normalising, linking, sorting or list
// work.
void BM_ParseSchedules500(benchmark::State &state)
{
    const QString doc = schedulesDocument();
    for (auto _ : state) {
        // A fresh document each pass, so nothing parsed earlier carries over.
        SchedulesDocument d;
        benchmark::DoNotOptimize(parseschedulersXML(doc, d));
    }
}
BENCHMARK(BM_ParseSchedules500)->Unit(benchmark::kMicrosecond);

// What the scheduler does with the document: parse, normalise and link every schedule, sort
// by name, and fill its list with the two description lines and the colour of each.
void BM_LinkAndFillList500(benchmark::State &state)
{
    const QString doc = schedulesDocument();
    // Commands and actions are parsed once, outside the timed loop, so only the schedules' own
    // work is measured.
    CommandsDocument commands;
    PartsDocument actions;
    parseCommandsXML(commandsDocument(), commands);
    parsePartsXML(actionsDocument(), actions);
    // Raw pointers into actions.parts; they stay valid because actions lives for the whole
    // benchmark.
    const QList<SceneListItem *> actionList = itemPointers(actions.parts);
    QListWidget list;
    for (auto _ : state) {
        SchedulesDocument d;
        parseschedulersXML(doc, d);
        // Pointers owned by d.schedules, valid only until d is destroyed at the end of the pass.
        QList<SchedulerListItem *> shown;
        for (const auto &s : d.schedules) {
            normaliseLoadedSchedule(*s);
            linkSchedule(*s, commands.top, actionList);
            shown << s.get();
        }
        // A stable sort keeps schedules with equal names in document order. The comparison is by
        // text, so "Schedule 10" comes before "Schedule 2".
        std::stable_sort(shown.begin(), shown.end(), [](const SchedulerListItem *a, const SchedulerListItem *b) {
            return a->name.compare(b->name, Qt::CaseSensitive) < 0;
        });
        // Deletes the previous pass's rows, so the widget never holds more than kSchedules rows.
        list.clear();
        for (const SchedulerListItem *s : std::as_const(shown)) {
            auto *row = new QListWidgetItem(s->getDescString(1) + QLatin1Char('\n') + s->getDescString(2), &list);
            row->setForeground(QColor::fromRgba(s->getDescColor()));
        }
    }
}
BENCHMARK(BM_LinkAndFillList500)->Unit(benchmark::kMicrosecond);

// Gives one type-2 schedule five coloured actions and `times` switch times, then times only the
// rendering of the grid into a ready image.
void paintGrid(benchmark::State &state, int times)
{
    SchedulerListItem s;
    s.stype = 2;
    static const char *const colours[] = {"red", "blue", "yellow", "green", "orange"};
    for (int a = 0; a < 5; ++a) {
        auto action = std::make_unique<SchedulerAction>();
        action->nr = a + 1;
        action->name = QStringLiteral("Action %1").arg(a + 1);
        action->color = QLatin1String(colours[a]);
        s.actions.push_back(std::move(action));
    }
    for (int i = 0; i < times; ++i) {
        auto t = std::make_unique<SchedulerTime>();
        // For i = 10 this gives action 1, wday 4, hour 50 % 24 = 2 and min 130 % 60 = 10. The
        // sunrise flag is set for i = 0, 17, 34 and so on.
        t->sdid = i + 1;
        t->action = 1 + i % 5;
        t->wday = 1 + i % 7;
        t->hour = (i * 5) % 24;
        t->min = (i * 13) % 60;
        t->sunrise = i % 17 == 0;
        s.times.push_back(std::move(t));
    }
    ScheduleGrid grid;
    // With times 0 the grid gets nullptr, so the empty benchmark paints the bare week grid even
    // though s was filled.
    grid.setSchedule(times ? &s : nullptr, 645, 1830);
    grid.resize(grid.minimumSize());
    // The image is made once at the grid's minimum size, so the loop measures render alone.
    QImage image(grid.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        grid.render(&image);
}

void BM_PaintEmptyWeekGrid(benchmark::State &state)
{
    paintGrid(state, 0);
}
BENCHMARK(BM_PaintEmptyWeekGrid)->Unit(benchmark::kMicrosecond);

void BM_PaintWeekGrid100Times(benchmark::State &state)
{
    paintGrid(state, 100);
}
BENCHMARK(BM_PaintWeekGrid100Times)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is built so that both widget benchmarks run without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
