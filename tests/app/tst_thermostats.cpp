// The stand-in house's thermostats through the window: the set point and the mode change from
// the popup (design one) and from the classic cell's buttons and reach the device's
// thermostat; a change made at the thermostat on the wall reaches the cell; the Fahrenheit one
// shows degrees Fahrenheit.
#include "AppWindow.h"
#include "DeviceSimThread.h"
#include "Design.h"
#include "Helpers.h"
#include "Layout.h"
#include "Painted.h"
#include "Settings.h"
#include "ThermostatCells.h"
#include "ThermostatPopup.h"
#include "CellButton.h"

#include <QTemporaryDir>
#include <cmath>
#include <numbers>

using namespace devicesim;

class TestThermostats : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fromTheWindowToTheDevice_data();
    void fromTheWindowToTheDevice();
};

namespace {

template<class T>
T *thermostatNamed(QWidget *root, const QString &name)
{
    for (T *c : root->findChildren<T *>())
        if (c->leftLabel.text == name && c->isVisible())
            return c;
    return nullptr;
}

QPoint dialPoint(QWidget *dial, double setPoint, double low, double high)
{
    using std::numbers::pi;
    const double a = (setPoint - low) / (high - low) * 4 * pi / 3 - 7 * pi / 6;
    const double r = dial->width() / 2.0;
    return QPoint(int(std::lround(r + 0.95 * r * std::cos(a))), int(std::lround(r + 0.95 * r * std::sin(a))));
}

} // namespace

void TestThermostats::fromTheWindowToTheDevice_data()
{
    QTest::addColumn<int>("designType");
    QTest::newRow("design one") << 1;
    QTest::newRow("classic") << 0;
}

void TestThermostats::fromTheWindowToTheDevice()
{
    QFETCH(int, designType);
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    Controller *d = Controller::instance();
    QVERIFY(d && d->currentAccount());
    Settings *a = d->currentAccount();
    sim.fillAccount(*a);
    a->designType = designType;
    a->designColorScheme = 1;
    a->preferedDesign = -2;
    Design::setDesign(designType, 1, false, false);
    QVERIFY(showExposed(window, QSize(1024, 760)));
    QVERIFY(goOnline(*d));
    PageStack *shown = openLayoutPage(window, *d, 4);
    QVERIFY(shown);
    const auto deviceSetPoint = [&sim](int n) {
        return sim.value([n](DeviceSim &s) { return s.model().thermostat(n).value(QStringLiteral("setPoint")); });
    };
    const auto deviceItem = [&sim](int n, const char *key) {
        return sim.value([n, key](DeviceSim &s) { return s.model().thermostat(n).value(QLatin1String(key)); });
    };

    if (designType == 1) {
        ThermostatSmallCell *living = nullptr, *bedroom = nullptr;
        QTRY_VERIFY((living = thermostatNamed<ThermostatSmallCell>(shown, QStringLiteral("Living room thermostat"))) &&
                    (bedroom = thermostatNamed<ThermostatSmallCell>(shown, QStringLiteral("Bedroom thermostat"))));
        QTRY_COMPARE(living->setPointText(), QStringLiteral("21.5 °C"));
        QTRY_COMPARE(bedroom->setPointText(), QStringLiteral("70.0 °F"));
        QCOMPARE(living->currentText(), QStringLiteral("21.3 °C"));
        // The dial: from 21.5 to 23 on the 16-26 ring.
        // A click opens the popup (clicks right after the page's start count as its scroll).
        ThermostatPopup *popup = nullptr;
        QTRY_VERIFY((QTest::mouseClick(living, Qt::LeftButton, {}, QPoint(40, living->height() / 2)),
                     (popup = ThermostatPopup::existing()) && popup->isVisible()));
        QWidget *dial = popup->dial();
        QTest::mousePress(dial, Qt::LeftButton, {}, dialPoint(dial, 21.5, 16, 26));
        QTest::mouseMove(dial, dialPoint(dial, 23, 16, 26));
        QTest::mouseRelease(dial, Qt::LeftButton, {}, dialPoint(dial, 23, 16, 26));
        QTRY_COMPARE(deviceSetPoint(1), QStringLiteral("23.0"));
        QTRY_COMPARE(living->setPointText(), QStringLiteral("23.0 °C"));
        // Eco from the popup's mode row.
        QTest::mouseClick(popup->modeButton(2), Qt::LeftButton);
        QTRY_COMPARE(deviceItem(1, "iconState"), QStringLiteral("5"));
        QTRY_COMPARE(living->modeImage(), QStringLiteral("rtc022d1"));
        popup->closePopup();
    } else {
        ThermostatCell *living = nullptr;
        QTRY_VERIFY((living = thermostatNamed<ThermostatCell>(shown, QStringLiteral("Living room thermostat"))));
        QTRY_COMPARE(living->valueText(), QStringLiteral("21.3 °C / 21.5 °C"));
        QTest::mouseClick(living->plusButton(), Qt::LeftButton);
        QTest::mouseClick(living->plusButton(), Qt::LeftButton);
        QTRY_COMPARE(deviceSetPoint(1), QStringLiteral("22.5"));
        QTRY_COMPARE(living->valueText(), QStringLiteral("21.3 °C / 22.5 °C"));
        QTest::mouseClick(living->modeButton(1), Qt::LeftButton); // off
        QTRY_COMPARE(deviceItem(1, "iconState"), QStringLiteral("2"));
        QTRY_COMPARE(living->modeBackground(1), QStringLiteral("KnD1"));
        QVERIFY(!living->plusButton()->isVisible());
        QTest::mouseClick(living->modeButton(3), Qt::LeftButton); // back to normal
        QTRY_COMPARE(deviceItem(1, "iconState"), QStringLiteral("0"));
        QTRY_VERIFY(living->plusButton()->isVisible());
    }
    // Someone turns the thermostat on the wall: the cell follows with the page's refresh (every
    // 3 s), which asks every thermostat for its status.
    sim.execute(QStringLiteral("rtc 1 iconState=0,setPoint=19.5,currentTemp=20.1"));
    const auto livingText = [&]() -> QString {
        if (auto *small = thermostatNamed<ThermostatSmallCell>(shown, QStringLiteral("Living room thermostat")))
            return small->currentText() + QStringLiteral(" / ") + small->setPointText();
        if (auto *classic = thermostatNamed<ThermostatCell>(shown, QStringLiteral("Living room thermostat")))
            return classic->valueText();
        return QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(livingText(), QStringLiteral("20.1 °C / 19.5 °C"), 15000);
    // A status record for the thermostat on the channel is not its status: the cell keeps what
    // its own request answered. The humidity pushed after it shows that the record has arrived.
    const QString stray = QString::fromLatin1(QByteArrayLiteral("canOperate=1,iconState=0,setPoint=30,currentTemp=30").toBase64());
    QVERIFY(sim.execute(QStringLiteral("status S rtc1 0 ") + stray).startsWith(QLatin1String("OK")));
    QVERIFY(sim.execute(QStringLiteral("set 3/1/2 9.001 61.5")).startsWith(QLatin1String("OK")));
    BaseCell *humidity = nullptr;
    for (BaseCell *c : shown->findChildren<BaseCell *>())
        if (c->leftLabel.text == QLatin1String("Humidity") && c->isVisible())
            humidity = c;
    QVERIFY(humidity);
    QTRY_VERIFY2(humidity->rightLabel.text.contains(QLatin1String("61.5")), qPrintable(humidity->rightLabel.text));
    QCOMPARE(livingText(), QStringLiteral("20.1 °C / 19.5 °C"));
    window.grab().save(QStringLiteral(HOVRA_GRAB_DIR "/thermostats-%1.png").arg(designType));
    window.shutdown();
}

QTEST_MAIN(TestThermostats)
#include "tst_thermostats.moc"
