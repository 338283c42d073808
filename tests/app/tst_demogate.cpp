// A demonstration never writes to the user's installation: with a connected device, the
// demonstration's switch, dimmer and colour cells move the demonstration's house and the
// device hears nothing at all.
#include "AppWindow.h"
#include "ColorCell.h"
#include "Controller.h"
#include "DemoAddressTable.h"
#include "DemoController.h"
#include "DeviceSimThread.h"
#include "DimmerCell.h"
#include "Helpers.h"
#include "Layout.h"
#include "LayoutFactory.h"
#include "MainWindow.h"
#include "PageComponent.h"
#include "Settings.h"
#include "SwitchCell.h"

#include <QTemporaryDir>
#include <QTest>

class TestDemoGate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void demoWritesStayInTheDemo();
};

namespace {

QString demoSlotValue(Controller &d, const QString &group)
{
    const int slot = DemoAddressTable::builtIn().slotOf.value(group, -1);
    if (slot < 0)
        return QStringLiteral("<no slot for %1>").arg(group);
    return d.demoController()->model().statusA[slot].getValue();
}

// The first visible cell of a kind on any page of the demonstration; the page stays shown.
template<class T>
T *showCell(MainWindow &window, Layout *layout, int pages)
{
    const auto shown = [&]() -> T * {
        for (T *c : window.findChildren<T *>())
            if (c->isVisible() && c->isEnabled)
                return c;
        return nullptr;
    };
    for (int p = 1; p <= pages; ++p) {
        layout->gotoPageNr(p);
        // The page slides in and makes its cells; a page without such a cell shows none.
        if (QTest::qWaitFor([&] { return shown() != nullptr; }, 1000))
            return shown();
    }
    return nullptr;
}

QStringList devicePosts(const devicesim::DeviceSimThread &sim)
{
    QStringList posts;
    for (const QString &line : sim.logLines())
        if (line.contains(QLatin1String(" POST ")))
            posts << line;
    return posts;
}

} // namespace

void TestDemoGate::demoWritesStayInTheDemo()
{
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    devicesim::DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));

    MainWindow window(appTestOptions());
    Controller &d = window.controller();
    sim.fillAccount(*d.currentAccount());
    QVERIFY(showExposed(window, QSize(1100, 760)));
    QVERIFY(goOnline(d));

    window.gotoAccount(-1);
    QCOMPARE(d.demo, 1);
    QTRY_VERIFY(d.layout != nullptr);
    auto *layout = dynamic_cast<Layout *>(d.layout);
    QVERIFY(layout);
    // What the account asked for before the demonstration started has been answered.
    QTRY_COMPARE(d.pendingCount(), 0);
    sim.clearLog();
    const int pages = int(d.basePage->getSection(0)->children.size());

    // The colour wall: one batch of three channel writes.
    ColorCell *color = showCell<ColorCell>(window, layout, pages);
    QVERIFY(color);
    color->onColorChange(0xFF2050C0);
    QTRY_COMPARE(demoSlotValue(d, color->RSe), QStringLiteral("32"));
    QCOMPARE(demoSlotValue(d, color->GSe), QStringLiteral("80"));
    QCOMPARE(demoSlotValue(d, color->BSe), QStringLiteral("192"));

    // A dimmer's step and a switch's tap: single writes.
    DimmerCell *dimmer = showCell<DimmerCell>(window, layout, pages);
    QVERIFY(dimmer);
    const QString dimmerGroup = dimmer->pageComponent->sendGroup;
    dimmer->popupBrightness(60);
    QTRY_COMPARE(demoSlotValue(d, dimmerGroup).toDouble(), 60.0);

    SwitchCell *sw = showCell<SwitchCell>(window, layout, pages);
    QVERIFY(sw);
    const QString switchGroup = sw->pageComponent->sendGroup;
    const QString before = demoSlotValue(d, switchGroup);
    sw->selectCell(nullptr);
    QTRY_VERIFY(demoSlotValue(d, switchGroup) != before);

    // The status the demonstration sends back reaches the switch's component.
    QTRY_COMPARE(sw->pageComponent->currentIValue(), demoSlotValue(d, switchGroup).toInt());

    // Every write was answered: one that went to the device would be in its log by now.
    QTRY_COMPARE(d.pendingCount(), 0);
    QVERIFY2(devicePosts(sim).isEmpty(), qPrintable(devicePosts(sim).join(QLatin1Char('\n'))));
    window.shutdown();
}

QTEST_MAIN(TestDemoGate)
#include "tst_demogate.moc"
