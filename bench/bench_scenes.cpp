// The scenes editor: rebuilding a list of 300 scene items on their real cells next to the floor
// of making 300 plain base cells the same way; building the editor's lists (command parts
// matched with a 200-command tree, sorted, the add list made) next to the floor of parsing the
// same two documents; and the previews a two-second slider drag sends. Run:
// build/release/bench/bench_scenes (offscreen).
#include "BaseCell.h"
#include "BenchPageEnv.h"
#include "Clock.h"
#include "DocumentParsers.h"
#include "SceneEditing.h"
#include "SceneList.h"
#include "ScenePreviewQueue.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int kItems = 300;
constexpr int kCommands = 200;

// Switches, dimmers, colours, HVAC modes, temperatures and blinds, as a large scene has them.
std::vector<std::unique_ptr<SceneListItem>> sceneItems(bool switchesOnly)
{
    static const int kinds[] = {0, 1, 0, 5, 0, 31, 0, 32, 0, 36};
    std::vector<std::unique_ptr<SceneListItem>> out;
    for (int i = 0; i < kItems; ++i) {
        auto it = std::make_unique<SceneListItem>();
        it->id = i + 1;
        it->name = QStringLiteral("Part %1").arg(i + 1);
        it->rtype = switchesOnly ? 0 : kinds[i % 10];
        it->setIval(i % 2);
        it->setFval(21.5);
        out.push_back(std::move(it));
    }
    return out;
}

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// fresh: every round shows other items (all cells new); otherwise the same items are shown
// again, as after "Get current settings" or a removed part.
void rebuildList(benchmark::State &state, bool switchesOnly, bool fresh = false)
{
    BenchEnv env;
    QWidget host;
    host.resize(500, 700);
    auto items = sceneItems(switchesOnly);
    auto others = sceneItems(switchesOnly);
    QList<SceneListItem *> view, otherView;
    for (auto &i : items)
        view << i.get();
    for (auto &i : others)
        otherView << i.get();
    auto *list = new SceneList(&host, false);
    list->setGeometry(host.rect());
    host.show();
    list->setItems(view);
    while (list->rebuildPending())
        QCoreApplication::processEvents();
    int round = 0;
    for (auto _ : state) {
        if (fresh)
            list->setItems((++round & 1) ? otherView : view);
        else
            list->rebuild();
        while (list->rebuildPending())
            QCoreApplication::processEvents();
        flushDeletes();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_ShowNew300Switches(benchmark::State &state)
{
    rebuildList(state, true, true);
}
BENCHMARK(BM_ShowNew300Switches)->Unit(benchmark::kMillisecond);

void BM_ShowNew300Mixed(benchmark::State &state)
{
    rebuildList(state, false, true);
}
BENCHMARK(BM_ShowNew300Mixed)->Unit(benchmark::kMillisecond);

void BM_RebuildSceneList300Switches(benchmark::State &state)
{
    rebuildList(state, true);
}
BENCHMARK(BM_RebuildSceneList300Switches)->Unit(benchmark::kMillisecond);

void BM_RebuildSceneList300Mixed(benchmark::State &state)
{
    rebuildList(state, false);
}
BENCHMARK(BM_RebuildSceneList300Mixed)->Unit(benchmark::kMillisecond);

// The floor: 300 plain base cells made, placed and shown, the previous ones deleted later.
void BM_Make300BaseCells(benchmark::State &state)
{
    BenchEnv env;
    QWidget host;
    host.resize(500, 700);
    QWidget *container = new QWidget(&host);
    container->resize(500, 700);
    host.show();
    std::vector<QPointer<BaseCell>> cells;
    for (auto _ : state) {
        for (auto &c : cells)
            if (c) {
                c->hide();
                c->deleteLater();
            }
        cells.clear();
        int y = 0;
        for (int i = 0; i < kItems; ++i) {
            auto *c = new BaseCell(container, nullptr);
            c->setFgColor(0xFF303030);
            c->setLeftText(QStringLiteral("Part %1").arg(i + 1));
            c->setGeometry(0, y, 500, c->height());
            c->doLayout(c);
            c->show();
            y += c->outerHeight();
            cells.emplace_back(c);
        }
        container->resize(500, y);
        QCoreApplication::processEvents();
        flushDeletes();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_Make300BaseCells)->Unit(benchmark::kMillisecond);

// A scene of 300 parts (a tenth of them commands) and a command tree of 200 (groups of ten).
QString sceneDocument()
{
    QString out = QStringLiteral("<scenedetail><id>4</id><components>\n");
    for (int i = 0; i < kItems; ++i) {
        if (i % 10 == 0) {
            out += QStringLiteral("<command>%1,%2</command>\n").arg(100 + (i * 7) % kCommands).arg(i % 5);
            continue;
        }
        out += QStringLiteral("<component><id>%1</id><name>Part %1</name><type>%2</type><options>0</options>"
                              "<ivalue>1</ivalue><fvalue>21.5</fvalue><rvalue>0</rvalue><gvalue>0</gvalue>"
                              "<bvalue>0</bvalue><enabled>%3</enabled></component>\n")
                   .arg(i)
                   .arg(i % 2)
                   .arg(i % 3 ? 1 : 0);
    }
    return out + QStringLiteral("</components></scenedetail>");
}

QString commandsDocument()
{
    QString out = QStringLiteral("<COMMANDS>\n");
    for (int g = 0; g < kCommands / 10; ++g) {
        out += QStringLiteral("<COMMAND><CID>g%1</CID><DESC>Group %1</DESC><TYPE>1</TYPE><VALUE></VALUE><CSV></CSV>"
                              "<MIN></MIN><MAX></MAX><COMMANDS>\n")
                   .arg(g);
        for (int c = 0; c < 9; ++c) {
            const int cid = 100 + g * 10 + c;
            out += QStringLiteral("<COMMAND><CID>%1</CID><DESC>Command %1</DESC><TYPE>%2</TYPE><VALUE>1</VALUE>"
                                  "<CSV>a,b,c</CSV><MIN>0</MIN><MAX>10</MAX></COMMAND>\n")
                       .arg(cid)
                       .arg(2 + c % 4);
        }
        out += QStringLiteral("</COMMANDS></COMMAND>\n");
    }
    return out + QStringLiteral("</COMMANDS>");
}

void BM_ParseSceneAndCommands(benchmark::State &state)
{
    const QString scene = sceneDocument(), commands = commandsDocument();
    for (auto _ : state) {
        SceneDetailDocument s;
        CommandsDocument c;
        benchmark::DoNotOptimize(parseSceneXML(scene, s));
        benchmark::DoNotOptimize(parseCommandsXML(commands, c));
    }
}
BENCHMARK(BM_ParseSceneAndCommands)->Unit(benchmark::kMicrosecond);

// What the editor does with the two documents before it shows them: parse, match the command
// parts, sort the scene's parts, and make the add list (unused components, then the commands).
void BM_BuildEditorLists(benchmark::State &state)
{
    const QString scene = sceneDocument(), commands = commandsDocument();
    for (auto _ : state) {
        SceneDetailDocument s;
        CommandsDocument c;
        parseSceneXML(scene, s);
        parseCommandsXML(commands, c);
        QList<SceneListItem *> eml = itemPointers(s.enabled);
        for (SceneListItem *p : std::as_const(eml))
            if (p->isCommand)
                linkCommandPart(*p, c.top);
        sortSceneItems(eml);
        QList<SceneListItem *> dml = itemPointers(s.disabled);
        dml = c.top + dml;
        sortSceneItems(dml);
        benchmark::DoNotOptimize(eml.size() + dml.size());
    }
}
BENCHMARK(BM_BuildEditorLists)->Unit(benchmark::kMicrosecond);

// A two-second drag with a change every 10 ms: how many preview requests go out.
void BM_PreviewRequestsDuringDrag(benchmark::State &state)
{
    qint64 now = 0;
    Clock::setMonotonicForTests([&now] { return now; });
    int requests = 0;
    for (auto _ : state) {
        requests = 0;
        ScenePreviewQueue queue([&requests](const QString &) { ++requests; });
        SceneListItem dimmer;
        dimmer.id = 12;
        dimmer.rtype = 1;
        const qint64 start = now;
        for (qint64 t = 0; t < 2000; t += 10) {
            now = start + t;
            queue.poll();
            dimmer.setIval(int(t / 20));
            queue.add(&dimmer, dimmer.previewText());
        }
        // Released: what waits goes when the window closes.
        while (queue.pendingCount() > 0) {
            now += 10;
            queue.poll();
        }
        now += ScenePreviewQueue::kIntervalMs;
    }
    Clock::setMonotonicForTests({});
    state.counters["requests"] = requests;
    state.counters["allowed"] = 2000 / ScenePreviewQueue::kIntervalMs + 1;
}
BENCHMARK(BM_PreviewRequestsDuringDrag);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
