// The page model's hot paths: parsing a configuration document and building its tree (next to
// a bare pass of the XML reader over the same text), loading the same tree from the cache
// file, routing status records to the pages of a tree, and starting a demonstration (its
// built-in document read and parsed).
#include "DemoController.h"
#include "ValueStore.h"
#include "ProfileXml.h"
#include "StatusRouter.h"

#include <QDir>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>

namespace {
// Each generated page is one page component at order 1 followed by up to 49 cells at orders 2 to
// 50, so a page holds at most 50 components.
constexpr int kCellsPerPage = 50;

const char *const kKinds[] = {"switch", "dimmer", "tempc", "rgb", "flextext", "tempcontrol", "time", "subpage"};

// The document has a fixed header with frames, then the pages and their cells, then one alert. It
// emits min(components, pages * 50) components, so 1,010 gives 20 pages and only 1,000 components.
// The reserve of 330 characters per component is meant to cover each component element, so the
// string seldom grows while being built.
QString generatedConfiguration(int components)
{
    QString xml;
    xml.reserve(components * 330);
    xml += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<hovraconfig>\n<md5>0123</md5>"
                          "<startpage>1</startpage><design_pref>1002</design_pref>\n"
                          "<frame><type>h</type><id>1</id></frame><frames>"
                          "<frame><type>p</type><pt>x</pt><pv>320</pv><id>2</id><target>3</target><page>1</page></frame>"
                          "<frame><type>p</type><id>3</id><page>2</page></frame></frames>\n");
    // There is at least one page even for tiny sizes. For example, 49 components give 1 page of
    // 49, and 10,000 give 200 pages.
    const int pages = std::max(1, components / kCellsPerPage);
    int n = 0;
    for (int p = 1; p <= pages && n < components; ++p) {
        xml += QStringLiteral("<component><page>%1</page><order>1</order><type>page</type><desc>Page %1</desc>"
                              "<statusgroup></statusgroup><sendgroup></sendgroup><value>%1</value>"
                              "<extra>bgColorR=10,indicolor=white</extra><rawextra></rawextra><iex>0</iex></component>\n")
                   .arg(p);
        ++n;
        // The cell counter c starts at 2 because order 1 is taken by the page component. The
        // counter n is shared across pages, so the kinds and the group numbers keep rotating over
        // page boundaries.
        for (int c = 2; c <= kCellsPerPage && n < components; ++c, ++n) {
            const char *kind = kKinds[n % 8];
            // %5/%6/%7 form the status group and %5/%6/%8 the send group. For example, p=1, c=2,
            // n=1 gives 1/2/1 and 1/2/2. A subpage's value is (n % pages) + 1, always an existing
            // page number: n=7 is "subpage", and with 20 pages its value is 8. The viscid runs
            // from 1 to 100.
            xml += QStringLiteral("<component><page>%1</page><order>%2</order><type>%3</type><desc>Cell %4</desc>"
                                  "<statusgroup>%5/%6/%7</statusgroup><sendgroup>%5/%6/%8</sendgroup>"
                                  "<value>%9</value><extra>icon=101,min=0,max=100,vis=2,viscid=%10</extra>"
                                  "<rawextra></rawextra><iex>0</iex></component>\n")
                       .arg(p)
                       .arg(c)
                       .arg(QLatin1String(kind))
                       .arg(n)
                       .arg(p % 32)
                       .arg(c)
                       .arg(n % 256)
                       .arg((n + 1) % 256)
                       .arg(qstrcmp(kind, "subpage") == 0 ? (n % pages) + 1 : 0)
                       .arg(n % 100 + 1);
        }
    }
    xml += QStringLiteral("<alert><alertservice>1</alertservice><alertname>a</alertname><alertmessage>m</alertmessage>"
                          "</alert>\n</hovraconfig>\n");
    return xml;
}

// Each size is generated once per process and kept in a function-local map. The returned reference
// stays valid across later insertions because std::map nodes never move.
const QString &configurationOf(int components)
{
    static std::map<int, QString> cache;
    auto it = cache.find(components);
    if (it == cache.end())
        it = cache.emplace(components, generatedConfiguration(components)).first;
    return it->second;
}

// This is the floor for BM_ParseAndBuild: it tokenises the same text without building anything.
void BM_BareXmlPass(benchmark::State &state)
{
    const QString &xml = configurationOf(int(state.range(0)));
    for (auto _ : state) {
        QXmlStreamReader r(xml);
        qsizetype tokens = 0;
        while (!r.atEnd()) {
            r.readNext();
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }
    // QString holds UTF-16, two bytes per character, so the byte rate matches the memory actually
    // scanned.
    state.SetBytesProcessed(state.iterations() * xml.size() * 2);
}
BENCHMARK(BM_BareXmlPass)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_ParseAndBuild(benchmark::State &state)
{
    const QString &xml = configurationOf(int(state.range(0)));
    for (auto _ : state) {
        // A fresh configuration is made each iteration, so no tree is reused, and destroying the
        // previous one is timed too.
        ParsedConfiguration c;
        if (!parseProfileXML(xml, c))
            state.SkipWithError("document rejected");
        benchmark::DoNotOptimize(c.basePage.get());
    }
    state.SetBytesProcessed(state.iterations() * xml.size() * 2);
}
BENCHMARK(BM_ParseAndBuild)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// What a click on a demo button costs before the layout is built: the document of demonstration
// n in Russian (the largest text) read from the resources and parsed.
void BM_DemoDocument(benchmark::State &state)
{
    const int n = int(state.range(0));
    ProfileParseOptions options;
    options.demoMode = true;
    for (auto _ : state) {
        // The resource read sits inside the loop, so its cost is counted with the parse.
        const QString xml = DemoController::demoDocument(n, QStringLiteral("ru"));
        ParsedConfiguration c;
        if (!parseProfileXML(xml, c, nullptr, options))
            state.SkipWithError("document rejected");
        benchmark::DoNotOptimize(c.basePage.get());
    }
}
BENCHMARK(BM_DemoDocument)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_LoadFromCache(benchmark::State &state)
{
    // The temporary directory and its cache file are removed when the benchmark function returns.
    QTemporaryDir dir;
    const QString fn = QDir(dir.path()).filePath(QStringLiteral("components.0.xcf"));
    {
        ParsedConfiguration c;
        parseProfileXML(configurationOf(int(state.range(0))), c);
        c.basePage->saveToFile(fn);
    }
    for (auto _ : state) {
        PageComponent root;
        if (!root.loadFromFile(fn))
            state.SkipWithError("cache not read");
        benchmark::DoNotOptimize(root.children.data());
    }
}
BENCHMARK(BM_LoadFromCache)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// Both kinds of delivery go into one counter, and the arguments are ignored, so the cost measured
// is the router's.
class CountingCell : public IStatusTarget
{
public:
    qint64 calls = 0;
    void processStatusString(const QString &, const QString &, const QString &) override { ++calls; }
    void processGroupString(const QString &, const QString &, const QString &) override { ++calls; }
};

// This controller does nothing, so requests made by components during routing leave no work
// behind.
class QuietController : public IComponentController
{
public:
    void getValueForGroup(const QString &, PageComponent *, int) override {}
    void getSEMjson(quint64, PageComponent *, int) override {}
    void resetVisiblePageComponents() override {}
};

// 100,000 records to a tree of 2,000 components: every cell of the tree registered with the
// router, the rules of every node indexed from the root. Most records name a cell's group or
// address; one in ten names a watched visibility id.
void BM_RouteStatus(benchmark::State &state)
{
    QuietController ctl;
    // The controller is installed process-wide and reset to nullptr at the end, because ctl dies
    // with this function.
    PageComponent::setController(&ctl);
    ParsedConfiguration c;
    parseProfileXML(configurationOf(2000), c);
    StatusRouter router;
    router.setPageComponent(c.basePage.get());
    // The vector is never resized after this point, so the element addresses given to addTarget
    // stay valid.
    std::vector<CountingCell> cells(2000);
    QStringList statusGroups, addresses;
    size_t nextCell = 0;
    for (const auto &page : c.basePage->getSection(0)->children)
        for (const auto &pc : page->getSection(0)->children)
            if (nextCell < cells.size()) {
                router.addTarget(&cells[nextCell++], StatusRouter::defaultStatusGroups(*pc), {pc->sendGroup});
                statusGroups << pc->statusGroup;
                addresses << pc->sendGroup;
            }
    std::vector<StatusRecord> records;
    records.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        // Multiplying by a fixed factor before the modulo scatters consecutive records over
        // different cells instead of walking them in order.
        const qsizetype pick = qsizetype((quint64(i) * 7919u) % quint64(statusGroups.size()));
        // The i % 10 test comes first: 10,000 visibility records with ids 1, 11, ..., 91 (i=30
        // gives "31"). Every i with i % 4 == 3 is odd and so never a multiple of 10, which gives
        // exactly 25,000 'G' records to send addresses. The remaining 65,000 are 'S' records to
        // status groups with values 0 to 299.
        if (i % 10 == 0)
            records.push_back({'S', QString::number(i % 100 + 1), QStringLiteral("1.001"), QString::number(i % 2)});
        else if (i % 4 == 3)
            records.push_back({'G', addresses.at(pick), QStringLiteral("1.001"), QString::number(i % 2)});
        else
            records.push_back({'S', statusGroups.at(pick), QStringLiteral("9.001"), QString::number(i % 300)});
    }
    for (auto _ : state)
        router.route(records);
    // Counts are summed after the timed loop, so "cell calls/iteration" is the average over all
    // iterations.
    qint64 delivered = 0;
    for (const CountingCell &cell : cells)
        delivered += cell.calls;
    // kIsRate divides by the elapsed time, turning the total records routed into records per
    // second.
    state.counters["records/s"] = benchmark::Counter(double(state.iterations()) * double(records.size()),
                                                     benchmark::Counter::kIsRate);
    state.counters["cell calls/iteration"] = double(delivered) / double(state.iterations());
    PageComponent::setController(nullptr);
    // Clearing the shared value store keeps values from this run out of any later benchmark.
    ValueStore::instance().clear();
}
BENCHMARK(BM_RouteStatus)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
