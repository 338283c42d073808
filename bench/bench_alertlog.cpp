// The alert log: showing 10,000 entries (the list takes the parsed document, lays out its rows
// and paints what is in view) next to the floor of parsing the same document. Run:
// build/default/bench/bench_alertlog (offscreen).
#include "AlertLogModel.h"
#include "DocumentParsers.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

constexpr int kEntries = 10000;

QString alertLogDocument()
{
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<alertlog>\n");
    for (int i = 0; i < kEntries; ++i) {
        out += QStringLiteral("<alert><message>Alert number %1 at the front door</message><when>2024-03-%2 %3:%4:00</when>")
                   .arg(i + 1)
                   .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                   .arg(i % 24, 2, 10, QLatin1Char('0'))
                   .arg(i % 60, 2, 10, QLatin1Char('0'));
        if (i % 5 == 0)
            out += QStringLiteral("<snapshot>%1</snapshot><snapdevice>2</snapdevice><snapac>ac%1</snapac>").arg(i + 1);
        out += QStringLiteral("</alert>\n");
    }
    return out + QStringLiteral("</alertlog>\n");
}

void BM_ParseAlertLog10000(benchmark::State &state)
{
    const QString doc = alertLogDocument();
    for (auto _ : state) {
        AlertLogDocument d;
        benchmark::DoNotOptimize(parseAlertLogXML(doc, d));
    }
}
BENCHMARK(BM_ParseAlertLog10000)->Unit(benchmark::kMillisecond);

// What the screen does with the parsed log: the model takes it, the view lays out all rows and
// paints the rows in view of a 420 x 500 list.
void BM_ShowAlertLog10000(benchmark::State &state)
{
    auto doc = std::make_shared<AlertLogDocument>();
    parseAlertLogXML(alertLogDocument(), *doc);
    AlertLogModel model;
    QPixmap icon(24, 24);
    icon.fill(Qt::darkGray);
    model.setSnapshotIcon(icon);
    QListView view;
    view.setModel(&model);
    view.setItemDelegate(new AlertLogDelegate(&view));
    view.setUniformItemSizes(true);
    view.resize(420, 500);
    view.show();
    QImage canvas(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        model.setLoading();
        model.setLog(doc);
        view.doItemsLayout();
        view.viewport()->render(&canvas);
        benchmark::DoNotOptimize(canvas.bits());
    }
    if (model.rowCount() != kEntries + 1)
        state.SkipWithError("not every entry has a row");
}
BENCHMARK(BM_ShowAlertLog10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
