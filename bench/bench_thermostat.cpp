// A thermostat's status applied to its cell (design one) next to the floor of a bare Base64
// decode with the key lookups of the same text; and a drag move on the popup's dial that stays
// within one set-point step next to the same move event on a bare widget. Run:
// build/release/bench/bench_thermostat (offscreen).
#include "BenchPageEnv.h"
#include "ThermostatCells.h"
#include "ThermostatPopup.h"

#include <QApplication>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

namespace {

// Two Base64 status texts of comma-separated key=value pairs. They differ in currentFanSpeed,
// currentTemp and setPoint, so alternating between them changes values on each pass.
const QString kStatus[2] = {
    QString::fromLatin1(QByteArray("canOperate=1,currentFanSpeed=2,setFanSpeed=-1,iconState=0,state=1,heatCoolState=1,"
                                   "HVACcontrolMode=1,currentTemp=21.3,setPoint=21.5").toBase64()),
    QString::fromLatin1(QByteArray("canOperate=1,currentFanSpeed=1,setFanSpeed=-1,iconState=0,state=1,heatCoolState=1,"
                                   "HVACcontrolMode=1,currentTemp=21.4,setPoint=22").toBase64()),
};

// One component of type "rtc" with three options, used by both the apply and the dial benchmarks.
std::vector<std::unique_ptr<PageComponent>> oneThermostat()
{
    std::vector<std::unique_ptr<PageComponent>> out;
    out.push_back(PageComponent::make(QStringLiteral("rtc"), QStringLiteral("Living room"), QString(), QString(),
                                      QStringLiteral("1"), QStringLiteral("OFFbutton=1,ECObutton=1,showCurrentTemp=1")));
    return out;
}

// Returns the page's first ThermostatSmallCell, or nullptr when there is none.
ThermostatSmallCell *firstThermostat(const BenchPage &p)
{
    for (BaseCell *c : p.page->cells)
        if (auto *t = dynamic_cast<ThermostatSmallCell *>(c))
            return t;
    return nullptr;
}

void BM_ApplyStatusToCell(benchmark::State &state)
{
    BenchEnv env;
    // The design is set before the page is shown.
    Design::setDesign(1, 1, false, false);
    BenchPage p = showBenchPage(oneThermostat(), QSize(480, 300));
    ThermostatSmallCell *cell = firstThermostat(p);
    int i = 0;
    for (auto _ : state)
        cell->applyStatusValue(kStatus[++i & 1]);
}
BENCHMARK(BM_ApplyStatusToCell);

// Floor: the same texts decoded, split at commas, keyed in lower case, with all nine keys looked
// up. For example, "setPoint=22" is stored as "setpoint" → "22".
void BM_BareDecodeAndLookup(benchmark::State &state)
{
    static const char *const keys[] = {"canOperate", "currentFanSpeed", "setFanSpeed", "iconState", "state",
                                       "heatCoolState", "HVACcontrolMode", "currentTemp", "setPoint"};
    int i = 0;
    for (auto _ : state) {
        const auto d = QByteArray::fromBase64Encoding(kStatus[++i & 1].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        QHash<QString, QString> items;
        for (const QString &item : QString::fromUtf8(d.decoded).split(QLatin1Char(','))) {
            const qsizetype eq = item.indexOf(QLatin1Char('='));
            items.insert(item.left(eq).toLower(), item.mid(eq + 1));
        }
        double sum = 0;
        for (const char *k : keys)
            sum += items.value(QString::fromLatin1(k).toLower()).toDouble();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_BareDecodeAndLookup);

// A move along the ring that stays on one set point (a pixel either way).
void moveTo(QWidget *w, QPointF at)
{
    // No button changes but the left button is held, so the widget sees a drag.
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(w, &move);
}

void BM_DialMoveWithinAStep(benchmark::State &state)
{
    BenchEnv env;
    Design::setDesign(1, 1, false, false);
    BenchPage p = showBenchPage(oneThermostat(), QSize(800, 700));
    ThermostatSmallCell *cell = firstThermostat(p);
    // A status is applied first so the popup has a set point, and the popup is looked up only
    // after selectCell.
    cell->applyStatusValue(kStatus[0]);
    cell->selectCell(cell);
    ThermostatPopup *popup = ThermostatPopup::existing();
    QWidget *dial = popup->dial();
    // Horizontally centred and 4% of the height down from the top; the loop then moves one pixel
    // either side of this point.
    const QPointF top(dial->width() / 2.0, dial->height() * 0.04);
    moveTo(dial, top); // the set point at the top: 21.0
    int i = 0;
    for (auto _ : state)
        moveTo(dial, top + QPointF((++i & 1) ? 1 : -1, 0));
    // The popup is closed while the page and environment still exist.
    popup->closePopup();
}
BENCHMARK(BM_DialMoveWithinAStep);

// A widget whose move handler only reads the position: the floor for delivering the same event.
class Bare : public QWidget
{
protected:
    void mouseMoveEvent(QMouseEvent *e) override { benchmark::DoNotOptimize(e->position()); }
};

void BM_BareWidgetMove(benchmark::State &state)
{
    BenchEnv env;
    Bare w;
    w.resize(250, 250);
    w.show();
    // Top centre of the 250-pixel widget, moved by the same ±1 pixel as the dial.
    const QPointF top(125, 10);
    int i = 0;
    for (auto _ : state)
        moveTo(&w, top + QPointF((++i & 1) ? 1 : -1, 0));
}
BENCHMARK(BM_BareWidgetMove);

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is built so the widgets run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
