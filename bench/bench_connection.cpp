// The persistent channel over loopback against the stand-in device:
//   - status latency from the device's push to onStatusData on the main thread (p50, p99),
//   - sustained status records per second through one channel,
//   - CPU used by an open, idle channel.
// Run: build/default/bench/bench_connection [--samples N] [--records N] [--idle-seconds N]
#include "CpuTime.h"
#include "DeviceSimThread.h"
#include "Connector.h"
#include "Settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("HOVRA_SEARCH_ADDRESS", "127.0.0.1");
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    const QCommandLineOption samples(QStringLiteral("samples"), QStringLiteral("latency samples"), QStringLiteral("N"), QStringLiteral("200"));
    const QCommandLineOption records(QStringLiteral("records"), QStringLiteral("records for the throughput run"), QStringLiteral("N"), QStringLiteral("200000"));
    const QCommandLineOption idle(QStringLiteral("idle-seconds"), QStringLiteral("idle measurement"), QStringLiteral("N"), QStringLiteral("10"));
    p.addOptions({samples, records, idle});
    p.addHelpOption();
    p.process(app);

    devicesim::DeviceSimThread sim;
    QString error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "stand-in device: %s\n", qPrintable(error));
        return 1;
    }
    Settings s;
    s.LocalHost = QStringLiteral("127.0.0.1");
    s.LocalPort = sim.devicePort();
    s.Username = QStringLiteral("demo");
    s.Password = QStringLiteral("demo1234");
    s.SharedKey = QStringLiteral("house-key");
    s.appCertificate = sim.fingerprint().remove(QLatin1Char(':')).toLower();
    Connector c;
    c.settings = &s;
    bool up = false;
    qint64 received = 0;
    QString last;
    QElapsedTimer clock;
    clock.start();
    qint64 arrivedAt = -1;
    c.onConnectionSucceeded = [&](int, const QString &) { up = true; };
    c.onStatusData = [&](const QString &text) {
        received += text.count(QLatin1Char('\n')) + 1;
        last = text;
        arrivedAt = clock.nsecsElapsed();
    };
    c.connectToDevice();
    if (!waitFor([&] { return up; }, 10000)) {
        std::fprintf(stderr, "no channel\n");
        return 1;
    }

    // Latency: one record at a time, at a random moment of the poll cycle.
    std::vector<double> ms;
    const int n = p.value(samples).toInt();
    for (int i = 0; i < n; ++i) {
        waitFor([] { return false; }, 7 + (i * 37) % 90);
        arrivedAt = -1;
        const QString tag = QStringLiteral("7/7/%1").arg(i);
        const qint64 t0 = clock.nsecsElapsed();
        sim.execute(QStringLiteral("status S ") + tag + QStringLiteral(" 1"));
        if (!waitFor([&] { return arrivedAt >= 0 && last.contains(tag); }, 5000)) {
            std::fprintf(stderr, "status %d lost\n", i);
            return 1;
        }
        ms.push_back(double(arrivedAt - t0) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("status latency: p50 %.1f ms, p99 %.1f ms, max %.1f ms (%d samples, poll interval %d ms)\n",
                ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(ms.size() * 0.99))], ms.back(), n,
                ConnectionThread::pollIntervalMs);

    // Throughput: batches of records as fast as the device hands them out.
    const int total = p.value(records).toInt();
    const int batch = 2000;
    received = 0;
    QElapsedTimer t;
    t.start();
    for (int sent = 0; sent < total; sent += batch) {
        QStringList recs;
        for (int k = 0; k < batch; ++k)
            recs << QStringLiteral("S 8/8/%1 %2").arg(k).arg(sent + k);
        sim.execute(QStringLiteral("status ") + recs.join(QLatin1Char('|')));
        QCoreApplication::processEvents();
    }
    if (!waitFor([&] { return received >= total; }, 120000)) {
        std::fprintf(stderr, "only %lld of %d records arrived\n", received, total);
        return 1;
    }
    std::printf("throughput: %.0f status records per second (%d records in %.2f s)\n", total / (t.elapsed() / 1000.0),
                total, t.elapsed() / 1000.0);

    // Idle: the channel open, nothing happening; the stand-in runs in this process too, so
    // this is an upper bound for the client.
    const int idleS = p.value(idle).toInt();
    const double cpu0 = cpuSeconds();
    QElapsedTimer w;
    w.start();
    {
        QEventLoop loop;
        QTimer::singleShot(idleS * 1000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const double share = (cpuSeconds() - cpu0) / (w.elapsed() / 1000.0) * 100.0;
    std::printf("idle channel: %.2f %% of one core over %d s (client and stand-in together)\n", share, idleS);
    c.disconnectFromDevice();
    return 0;
}
