// Costs of the foundation's hot paths: translating a text, reading and writing the settings
// file, loading the value store, writing a log line, importing accounts (next to reading the
// same file as bare JSON), hashing the PIN.
#include "AccountImport.h"
#include "Log.h"
#include "PinHash.h"
#include "SettingsFile.h"
#include "StreamIO.h"
#include "ValueStore.h"
#include "Translator.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

static void BM_Translate(benchmark::State &state)
{
    loadLanguage(QStringLiteral("de"));
    const QString keys[] = {QStringLiteral("Are you sure?"), QStringLiteral("HVAC mode 3"), QStringLiteral("WindNNO"),
                            QStringLiteral("not a key at all")};
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(translate(keys[i++ & 3]));
}
BENCHMARK(BM_Translate);

static AppSettings makeSettings(int accounts)
{
    AppSettings s;
    for (int i = 0; i < accounts; ++i) {
        auto a = std::make_unique<Settings>();
        a->accountName = QStringLiteral("Account %1").arg(i);
        a->Username = QStringLiteral("user%1").arg(i);
        a->Password = QStringLiteral("a long password %1").arg(i);
        a->SharedKey = QStringLiteral("shared-key-%1").arg(i);
        a->LocalHost = QStringLiteral("192.0.2.%1").arg(i);
        a->AppToken = QString(64, QLatin1Char('f'));
        for (int p = 0; p < 5; ++p)
            a->profiles.push_back({p, QStringLiteral("Profile %1").arg(p)});
        s.accounts.push_back(std::move(a));
    }
    return s;
}

static void BM_SettingsWrite(benchmark::State &state)
{
    const AppSettings s = makeSettings(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(zlibDeflate(serializeSettingsContent(s), 9));
}
BENCHMARK(BM_SettingsWrite)->Arg(1)->Arg(20);

static void BM_SettingsRead(benchmark::State &state)
{
    const QByteArray file = zlibDeflate(serializeSettingsContent(makeSettings(int(state.range(0)))), 9);
    for (auto _ : state) {
        AppSettings s;
        parseSettingsContent(zlibInflate(file, 1 << 24).data, s);
        benchmark::DoNotOptimize(s.accounts.size());
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_SettingsRead)->Arg(1)->Arg(20);

static void BM_ValueStoreParse(benchmark::State &state)
{
    QByteArray data;
    for (int i = 0; i < state.range(0); ++i)
        data += "0." + QByteArray::number(i) + ".S1=" + QByteArray::number(i * 3) + "\r\n";
    for (auto _ : state)
        ValueStore::instance().parse(data);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ValueStoreParse)->Arg(10000);

static void BM_LogLine(benchmark::State &state)
{
    QTemporaryDir dir;
    openLogFile(dir.filePath(QStringLiteral("log.txt")));
    for (auto _ : state)
        writeLog(QStringLiteral("Domus.setConnectionStatus 2"));
    closeLogFile();
}
BENCHMARK(BM_LogLine);

// An installer's account file of n panels, read and checked into settings holding n others.
static QByteArray accountFile(int n)
{
    QByteArray json = "{\"accounts\": [";
    for (int i = 0; i < n; ++i) {
        json += QStringLiteral(R"(%1{"name": "Panel %2", "localHost": "panel%2.lan", "localPort": 2199,
            "remoteHost": "panel%2.example", "username": "panel", "password": "secret12", "sharedKey": "k",
            "profile": 1, "certificateFingerprint": "%3"})")
                    .arg(i ? QStringLiteral(",") : QString())
                    .arg(i)
                    .arg(QString(64, QLatin1Char('a')))
                    .toUtf8();
    }
    json += "], \"preferences\": {\"language\": \"de\", \"snapToSides\": true}}";
    return json;
}

static void BM_ImportAccounts(benchmark::State &state)
{
    const int n = int(state.range(0));
    const QByteArray json = accountFile(n);
    AppSettings s;
    for (auto _ : state) {
        // The settings to import into are made (and the last ones freed) outside the timing.
        state.PauseTiming();
        s = makeSettings(n);
        state.ResumeTiming();
        const AccountImportResult r = importAccounts(json, s);
        if (!r.ok || r.appended != n || int(s.accounts.size()) != 2 * n) {
            state.SkipWithError(qPrintable(QStringLiteral("the import failed: ") + r.error));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ImportAccounts)->Arg(12)->Arg(200);

// The floor of the import: reading the same file as JSON, nothing checked or applied.
static void BM_ImportAccountsJsonFloor(benchmark::State &state)
{
    const int n = int(state.range(0));
    const QByteArray json = accountFile(n);
    for (auto _ : state) {
        const QJsonDocument doc = QJsonDocument::fromJson(json);
        benchmark::DoNotOptimize(doc.isObject());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ImportAccountsJsonFloor)->Arg(12)->Arg(200);

// What "OK" of the PIN setup costs before the screen answers: the salted, stretched hash.
static void BM_HashPIN(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(hashPIN(QStringLiteral("2468")));
}
BENCHMARK(BM_HashPIN)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
