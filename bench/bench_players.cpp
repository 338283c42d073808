// The audio player's extended status (50 favourites, 10 rooms) taken by the player's model
// with a full-screen view showing it, next to the floor of a bare Base64 decode and JSON parse
// of the same text; the counter "rows" tells how many favourite and room rows the view made
// while the lists stayed the same (none). The weather report taken by its model next to the
// same floor, and the same report again (skipped). Run:
// build/release/bench/bench_players (offscreen).
#include "BenchPageEnv.h"
#include "PlayerFullView.h"
#include "PlayerStatus.h"
#include "WeatherReport.h"
#include "WeatherReportMaker.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

namespace {

const QString kUdn = QStringLiteral("RINCON_BENCH01400");
constexpr qint64 kNow = 1765000000;

// Two extended statuses that differ in the play position only.
QString extendedStatus(int position)
{
    QJsonArray favourites, rooms;
    for (int i = 0; i < 50; ++i)
        favourites.append(QJsonObject{{"icon", i % 3 ? "fav" : "pl"},
                                      {"name", QStringLiteral("Station number %1").arg(i)},
                                      {"iid", QString::number(1000 + i)},
                                      {"com", "PLAYFAV"}});
    for (int i = 0; i < 10; ++i)
        rooms.append(QJsonObject{{"device_name", QStringLiteral("Room %1").arg(i)},
                                 {"device_id", i == 4 ? kUdn : QStringLiteral("RINCON_ROOM%1").arg(i)},
                                 {"inc", i < 5},
                                 {"device_mute", false},
                                 {"device_volume", 10 + i}});
    const QJsonObject doc{
        {"meta", QJsonObject{{"tx1", "A title of a song"}, {"tx2", "An artist"}, {"tx3", "An album"},
                             {"img", "http://127.0.0.1/cover.png"}, {"curpos", position}, {"duration", 240000},
                             {"group_name", "Downstairs"}}},
        {"base", QJsonObject{{"status", "Xxxxxxx"}, {"online", true}, {"muted", false}, {"volume", 30}}},
        {"ext", QJsonObject{{"plinfo", favourites}, {"grinfo", rooms}}}};
    return QString::fromLatin1(QJsonDocument(doc).toJson(QJsonDocument::Compact).toBase64());
}

const QString kStatus[2] = {extendedStatus(1000), extendedStatus(2000)};

void bareParse(const QString &text)
{
    const auto d = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const QJsonDocument json = QJsonDocument::fromJson(d.decoded);
    benchmark::DoNotOptimize(json.object().size());
}

void BM_PlayerExtendedStatus(benchmark::State &state)
{
    BenchEnv env;
    auto player = std::make_shared<PlayerState>(kUdn);
    QWidget window;
    window.resize(480, 800);
    PlayerFullView view(&window, player);
    window.show();
    player->take(kStatus[0], 0);
    const int rowsBefore = view.rowsMade();
    int i = 0;
    for (auto _ : state)
        player->take(kStatus[++i & 1], 10000);
    state.counters["rows"] = view.rowsMade() - rowsBefore;
}
BENCHMARK(BM_PlayerExtendedStatus);

void BM_PlayerBareDecodeAndParse(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state)
        bareParse(kStatus[++i & 1]);
}
BENCHMARK(BM_PlayerBareDecodeAndParse);

const QString kReports[2] = {makeWeatherReport(kNow, WeatherReportKind::Fresh, 1),
                             makeWeatherReport(kNow, WeatherReportKind::Fresh, 2)};

void BM_WeatherReport(benchmark::State &state)
{
    WeatherReport w;
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(w.take(kReports[++i & 1], kNow));
}
BENCHMARK(BM_WeatherReport);

void BM_WeatherRepeatedReport(benchmark::State &state)
{
    WeatherReport w;
    w.take(kReports[0], kNow);
    // A copy of the text, as a new status record brings it.
    const QString again = QString::fromLatin1(kReports[0].toLatin1());
    for (auto _ : state)
        benchmark::DoNotOptimize(w.take(again, kNow + 10));
}
BENCHMARK(BM_WeatherRepeatedReport);

void BM_WeatherBareDecodeAndParse(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state)
        bareParse(kReports[++i & 1]);
}
BENCHMARK(BM_WeatherBareDecodeAndParse);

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
