// Start-up: time from process start to the first painted frame of a cached layout with 50
// pages, next to a plain Qt window of the same size that draws a line of text (the toolkit's
// floor for a window with text).
// Run: build/default/bench/bench_startup [--runs N]
#include "Controller.h"
#include "Settings.h"
#include "Helpers.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// Page 1 holds a page component plus one subpage entry for each of pages 2..pages. Every other
// page holds a page component and 12 switches. For 50 pages that is 50 components on page 1 plus
// 49 × 13 = 637, so 687 in all.
QString configuration(int pages)
{
    // A menu column and a content area, page 1 the menu linking every room.
    QString xml = QStringLiteral(
        "<hovraconfig><md5>bench</md5><startpage>1</startpage>"
        "<frame><type>h</type><baseframeid>0</baseframeid><pt>r</pt><pv>0</pv><pm>0</pm>"
        "<id>1</id><target>0</target><page>-1</page><align>d</align></frame>"
        "<frames><frame><type>p</type><baseframeid>0</baseframeid><pt>x</pt><pv>320</pv><pm>0</pm>"
        "<id>2</id><target>3</target><page>1</page><align>l</align></frame>"
        "<frame><type>p</type><baseframeid>0</baseframeid><pt>r</pt><pv>0</pv><pm>0</pm>"
        "<id>3</id><target>3</target><page>2</page><align>l</align></frame></frames>");
    // %5 appears twice, so statusgroup and sendgroup are equal. The four-argument arg fills %3..%6
    // in one pass, so a % inside a description is not substituted again.
    const auto component = [](int page, int order, const QString &type, const QString &desc, const QString &sg,
                              const QString &value) {
        return QStringLiteral("<component><page>%1</page><order>%2</order><type>%3</type><desc>%4</desc>"
                              "<statusgroup>%5</statusgroup><sendgroup>%5</sendgroup><value>%6</value><extra></extra>"
                              "<rawextra></rawextra><iex>0</iex></component>")
            .arg(page)
            .arg(order)
            .arg(type, desc, sg, value);
    };
    for (int p = 1; p <= pages; ++p) {
        xml += component(p, 1, QStringLiteral("page"), p == 1 ? QStringLiteral("House") : QStringLiteral("Room %1").arg(p),
                         QString(), QString::number(p));
        if (p == 1) {
            for (int q = 2; q <= pages; ++q)
                xml += component(1, q, QStringLiteral("subpage"), QStringLiteral("Room %1").arg(q), QString(),
                                 QString::number(q));
            // Page 1 gets no switches; it is only the menu.
            continue;
        }
        for (int c = 0; c < 12; ++c)
            xml += component(p, c + 2, QStringLiteral("switch"), QStringLiteral("Light %1").arg(c),
                             QStringLiteral("%1/1/%2").arg(p).arg(c), QStringLiteral("0"));
    }
    return xml + QStringLiteral("</hovraconfig>");
}

// Returns the milliseconds from just before the launch to the first output line that starts with
// "painted". It returns -1 if the program does not start within 10 s, exits without that line, or
// runs 30 s without it.
double runOnce(const QString &program, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, {});
    if (!p.waitForStarted(10000))
        return -1;
    // Keeps going while output is still buffered, so a "painted" line written just before the exit
    // is still seen.
    while (p.state() != QProcess::NotRunning || p.bytesAvailable() > 0) {
        // Only whole lines are checked; any other line is read and dropped.
        if (p.canReadLine() && p.readLine().startsWith("painted")) {
            const double ms = double(t.nsecsElapsed()) / 1e6;
            // The time is already taken. The child gets 5 s to quit on its own and is killed after
            // that, so it cannot overlap the next run.
            if (!p.waitForFinished(5000))
                p.kill();
            return ms;
        }
        // Waits at most 20 ms for output, so the 30 s limit is checked often.
        p.waitForReadyRead(20);
        if (t.elapsed() > 30000) {
            p.kill();
            break;
        }
    }
    p.waitForFinished(5000);
    return -1;
}

// The median of the runs that painted (a failed run, -1, is no time); -1 when none did.
double median(std::vector<double> v)
{
    std::erase_if(v, [](double ms) { return ms < 0; });
    std::sort(v.begin(), v.end());
    // For example, {-1, 40, 30, 50, 35} becomes {30, 35, 40, 50}, and index 2 gives 40, the upper
    // of the two middle values.
    return v.empty() ? -1 : v[v.size() / 2];
}

// Counts the -1 entries, which are exactly the ones median drops.
int failures(const std::vector<double> &v)
{
    return int(std::count_if(v.begin(), v.end(), [](double ms) { return ms < 0; }));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("runs of each program"), QStringLiteral("N"),
                                  QStringLiteral("7"));
    const QCommandLineOption prepare(QStringLiteral("prepare"),
                                     QStringLiteral("only write the data folder to DIR (for profiling) and stop"),
                                     QStringLiteral("DIR"));
    parser.addOptions({runs, prepare});
    parser.addHelpOption();
    parser.process(app);

    // A data folder with one account whose 50-page layout is cached.
    QTemporaryDir dir;
    // With --prepare the folder is DIR and stays after exit. Otherwise it is the temporary folder,
    // removed when dir is destroyed at the end of main.
    const QString dataDir = parser.isSet(prepare) ? parser.value(prepare) : dir.path();
    setDataDirOverride(dataDir);
    {
        // The inner scope destroys the Controller after the settings file is written and before
        // any child starts.
        Controller controller;
        auto account = std::make_unique<Settings>();
        account->accountName = QStringLiteral("Bench");
        controller.prefs.accounts.push_back(std::move(account));
        controller.dataDir = getDataDir();
        // A layout that does not parse ends the program with status 1 before the settings are
        // saved.
        if (!controller.parseProfileXML(configuration(50))) {
            std::fprintf(stderr, "the generated configuration did not read\n");
            return 1;
        }
        controller.saveSettingsFile();
    }
    if (parser.isSet(prepare))
        return 0;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The children read the folder written above; the probe variable is set for all three programs
    // alike.
    env.insert(QStringLiteral("HOVRA_DATA_DIR"), dir.path());
    env.insert(QStringLiteral("HOVRA_STARTUP_PROBE"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOVRA_SEARCH_ADDRESS"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("HOVRA_CLOUD_URL"), QString());
    // An offscreen platform is used unless the caller chose one; the platform in use is printed
    // with the result.
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    const QString binDir = QCoreApplication::applicationDirPath();
    const QString client = QStringLiteral(HOVRA_CLIENT_PATH);
    const QString floorProgram = binDir + QStringLiteral("/minimal_window");
    const QString modulesProgram = binDir + QStringLiteral("/minimal_window_modules");
    std::vector<double> clientMs, floorMs, modulesMs;
    // Each round runs floor, modules and client in turn. A --runs value that is not a number gives
    // 0 runs, all medians are then -1, and main returns 1.
    for (int i = 0; i < parser.value(runs).toInt(); ++i) {
        floorMs.push_back(runOnce(floorProgram, env));
        modulesMs.push_back(runOnce(modulesProgram, env));
        clientMs.push_back(runOnce(client, env));
    }
    const double c = median(clientMs), f = median(floorMs), m = median(modulesMs);
    const int failed = failures(clientMs) + failures(floorMs) + failures(modulesMs);
    if (failed > 0)
        std::fprintf(stderr, "runs that did not paint, left out of the medians: client %d, floor %d, with modules %d\n",
                     failures(clientMs), failures(floorMs), failures(modulesMs));
    // A program with no painted run has median -1, so main stops here instead of printing ratios
    // built on -1.
    if (c < 0 || f < 0 || m < 0) {
        std::fprintf(stderr, "a program never painted (client %.0f, floor %.0f, with modules %.0f)\n", c, f, m);
        return 1;
    }
    // Ratio is client over floor; for example, 300 ms against 120 ms prints 2.50.
    std::printf("start-up to first painted frame: client %.0f ms (50 cached pages), plain Qt window %.0f ms, "
                "ratio %.2f; the same window linked with the client's Qt modules %.0f ms, ratio %.2f "
                "(medians of %d runs, %d failed, platform %s)\n",
                c, f, c / f, m, c / m, int(clientMs.size()), failed, qPrintable(env.value(QStringLiteral("QT_QPA_PLATFORM"))));
    return 0;
}
