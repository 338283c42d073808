// The presence simulation's set matched with the device's schedule actions (2000 ids, 2000
// actions: every id found, in another order than the actions) next to sorting the same 2000
// actions in the editors' order, as the screen does right after. The matching hashes by id:
// it should cost no more than twice the sort. Run: build/release/bench/bench_simulation
#include "DocumentParsers.h"
#include "SceneEditing.h"
#include "SimulationSet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

constexpr int kCount = 2000;

struct Installation
{
    SceneItemList actions;
    SceneItemList entries;
};

// Switches, dimmers, blinds, colours, temperatures, scenes and scripts with ids 1..2000 in a
// shuffled order; the set names every one of them in another shuffled order.
const Installation &installation()
{
    static const Installation inst = [] {
        static const int kinds[] = {0, 1, 36, 5, 32, 31, -1, -5};
        std::mt19937 random(2000);
        std::vector<int> ids(kCount);
        for (int i = 0; i < kCount; ++i)
            ids[size_t(i)] = i + 1;
        Installation out;
        std::shuffle(ids.begin(), ids.end(), random);
        for (const int id : ids) {
            auto a = std::make_unique<SceneListItem>();
            a->id = id;
            a->rtype = kinds[id % 8];
            a->name = QStringLiteral("Action %1").arg((id * 7919) % kCount, 4, 10, QLatin1Char('0'));
            out.actions.push_back(std::move(a));
        }
        std::shuffle(ids.begin(), ids.end(), random);
        for (const int id : ids) {
            auto e = std::make_unique<SceneListItem>();
            e->id = id;
            out.entries.push_back(std::move(e));
        }
        return out;
    }();
    return inst;
}

void BM_MatchSimulationIds(benchmark::State &state)
{
    const QList<SceneListItem *> actions = itemPointers(installation().actions);
    const QList<SceneListItem *> entries = itemPointers(installation().entries);
    for (auto _ : state) {
        SimulationSet set = matchSimulationSet(entries, actions);
        benchmark::DoNotOptimize(set.members.constData());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MatchSimulationIds);

void BM_SortActions(benchmark::State &state)
{
    const QList<SceneListItem *> actions = itemPointers(installation().actions);
    for (auto _ : state) {
        QList<SceneListItem *> list = actions;
        sortSceneItems(list);
        benchmark::DoNotOptimize(list.constData());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_SortActions);

} // namespace

BENCHMARK_MAIN();
