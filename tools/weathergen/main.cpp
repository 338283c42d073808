// hovra-weathergen: prints a weather report as a device publishes it (Base64 of {"data": ...}
// in the member layout of a One Call response), made up around now or a given moment.
//
//   hovra-weathergen [--kind fresh|stale|partial|malformed|wrongtypes] [--now UNIX] [--seed N] [--json]
//                    [--record GROUP]
//
// --json prints the JSON text instead of its Base64; --record prints a whole status record
// ("S GROUP 0 <report>") as the device pushes it.
#include "WeatherReportMaker.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QMap>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    p.addOption({QStringLiteral("kind"), QStringLiteral("fresh, stale, partial, malformed or wrongtypes"),
                 QStringLiteral("kind"), QStringLiteral("fresh")});
    p.addOption({QStringLiteral("now"), QStringLiteral("the moment, Unix seconds (default: now)"), QStringLiteral("unix")});
    p.addOption({QStringLiteral("seed"), QStringLiteral("varies the weather"), QStringLiteral("n"), QStringLiteral("1")});
    p.addOption({QStringLiteral("json"), QStringLiteral("print the JSON text, not its Base64")});
    p.addOption({QStringLiteral("record"), QStringLiteral("print a status record of this group"), QStringLiteral("group")});
    p.process(app);
    const QMap<QString, WeatherReportKind> kinds{{QStringLiteral("fresh"), WeatherReportKind::Fresh},
                                                 {QStringLiteral("stale"), WeatherReportKind::Stale},
                                                 {QStringLiteral("partial"), WeatherReportKind::Partial},
                                                 {QStringLiteral("malformed"), WeatherReportKind::Malformed},
                                                 {QStringLiteral("wrongtypes"), WeatherReportKind::WrongTypes}};
    if (!kinds.contains(p.value(QStringLiteral("kind")))) {
        std::fprintf(stderr, "unknown kind\n");
        return 2;
    }
    bool ok = false;
    qint64 now = p.value(QStringLiteral("now")).toLongLong(&ok);
    if (!ok)
        now = QDateTime::currentSecsSinceEpoch();
    const quint32 seed = p.value(QStringLiteral("seed")).toUInt();
    const WeatherReportKind kind = kinds.value(p.value(QStringLiteral("kind")));
    QByteArray out = p.isSet(QStringLiteral("json")) ? makeWeatherJson(now, kind, seed)
                                                     : makeWeatherReport(now, kind, seed).toLatin1();
    if (p.isSet(QStringLiteral("record")))
        out = "S " + p.value(QStringLiteral("record")).toUtf8() + " 0 " + out;
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}
