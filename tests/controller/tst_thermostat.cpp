// A thermostat's status as the device sends it (strict Base64 of "key=value" items), the options
// of its component with their unsafe values replaced, the texts of its commands and buttons,
// the dial's arithmetic, and the demonstrations' thermostat answering commands like a device.
#include "Thermostat.h"

#include <QTest>

// Lets std::optional<double> be a data column, for dial rows where no set point is a valid result.
Q_DECLARE_METATYPE(std::optional<double>)

class TestThermostat : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void statusDecoding_data();
    void statusDecoding();
    void statusRoundTrip();
    void options_data();
    void options();
    void temperatureText_data();
    void temperatureText();
    void buttons_data();
    void buttons();
    void dial_data();
    void dial();
    void steps_data();
    void steps();
    void model_data();
    void model();
};

namespace {

// Base64 of a Latin-1 text, so rows can be written as readable key=value items.
QString b64(const char *text)
{
    return QString::fromLatin1(QByteArray(text).toBase64());
}

} // namespace

void TestThermostat::statusDecoding_data()
{
    QTest::addColumn<QString>("value");
    // The canOperate of the previous status, which a new status without that key keeps.
    QTest::addColumn<bool>("previousOperable");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("canOperate");
    QTest::addColumn<double>("setPoint");
    QTest::addColumn<double>("currentTemp");
    QTest::addColumn<int>("iconState");
    QTest::addColumn<int>("heatCool");
    QTest::addColumn<int>("fan");
    QTest::addColumn<int>("hvac");
    // The fields read back here are checked. currentFanSpeed and state are present but not
    // compared.
    QTest::newRow("full") << b64("canOperate=1,currentFanSpeed=2,setFanSpeed=-1,iconState=0,state=1,heatCoolState=1,HVACcontrolMode=3,currentTemp=20.25,setPoint=21.5")
                          << false << true << true << 21.5 << 20.25 << 0 << 1 << -1 << 3;
    // Keys match in any case. The 26-character text encodes with one '=' of padding and the
    // 25-character text in the next row with two.
    QTest::newRow("padded, keys in any case") << b64("setpoint=19.5,CANOPERATE=1") << false << true << true << 19.5 << -200.0 << 1 << 0 << -2 << 0;
    QTest::newRow("padded twice") << b64("canOperate=1,setPoint=9.5") << false << true << true << 9.5 << -200.0 << 1 << 0 << -2 << 0;
    // Without canOperate, the previous true carries over. Missing keys default to setPoint and
    // currentTemp -200, iconState 1, heatCool 0, fan -2 and HVAC mode 0.
    QTest::newRow("missing keys take their defaults, canOperate kept") << b64("currentTemp=18.5") << true << true << true << -200.0 << 18.5 << 1 << 0 << -2 << 0;
    // Only 1 means operable; 0 overrides the previous true.
    QTest::newRow("canOperate other than 1") << b64("canOperate=0,setPoint=22") << true << true << false << 22.0 << -200.0 << 1 << 0 << -2 << 0;
    // heatCoolState is clamped to -2..2: 7 gives 2 and -9 gives -2.
    QTest::newRow("heat/cool beyond the range is clamped") << b64("heatCoolState=7,setPoint=22") << false << true << false << 22.0 << -200.0 << 1 << 2 << -2 << 0;
    QTest::newRow("heat/cool below the range") << b64("heatCoolState=-9") << false << true << false << -200.0 << -200.0 << 1 << -2 << -2 << 0;
    // Fields whose numbers do not parse keep their defaults, while the other items in the same
    // text still apply.
    QTest::newRow("numbers that do not read keep their defaults") << b64("setPoint=warm,iconState=x,currentTemp=21") << false << true << false << -200.0 << 21.0 << 1 << 0 << -2 << 0;
    // The '*' is not a Base64 character, so the whole value is refused.
    QTest::newRow("bad Base64") << QStringLiteral("c2V0UG9pbnQ9MjE*") << false << false << false << 0.0 << 0.0 << 0 << 0 << 0 << 0;
    // Valid Base64 of text with no key=value item is refused too.
    QTest::newRow("Base64 of no items") << b64("hello") << false << false << false << 0.0 << 0.0 << 0 << 0 << 0 << 0;
    QTest::newRow("empty") << QString() << false << false << false << 0.0 << 0.0 << 0 << 0 << 0 << 0;
}

void TestThermostat::statusDecoding()
{
    QFETCH(QString, value);
    QFETCH(bool, previousOperable);
    QFETCH(bool, valid);
    // The padded rows must really end in '=', or they would not exercise padding.
    if (QByteArray(QTest::currentDataTag()).startsWith("padded")) // the row is about the padding
        QVERIFY2(value.endsWith(QLatin1Char('=')), qPrintable(value));
    ThermostatStatus previous;
    previous.canOperate = previousOperable;
    const auto s = ThermostatStatus::fromBase64(value, &previous);
    // For a refused value the remaining columns are not compared.
    QCOMPARE(s.has_value(), valid);
    if (!valid)
        return;
    QTEST(s->canOperate, "canOperate");
    QTEST(s->setPoint, "setPoint");
    QTEST(s->currentTemp, "currentTemp");
    QTEST(s->iconState, "iconState");
    QTEST(s->heatCoolState, "heatCool");
    QTEST(s->setFanSpeed, "fan");
    QTEST(s->hvacMode, "hvac");
}

void TestThermostat::statusRoundTrip()
{
    ThermostatStatus s;
    s.canOperate = true;
    s.currentFanSpeed = 1;
    s.setFanSpeed = -1;
    s.iconState = 5;
    s.heatCoolState = -1;
    s.hvacMode = 14;
    s.currentTemp = 19.75;
    s.setPoint = 68.5;
    const auto back = ThermostatStatus::fromBase64(s.toBase64());
    QVERIFY(back);
    QCOMPARE(back->toText(), s.toText());
    // toText writes each field in a fixed order with values unchanged, 68.5 included, and the
    // round trip reproduces the same text.
    QCOMPARE(s.toText(), QStringLiteral("canOperate=1,currentFanSpeed=1,setFanSpeed=-1,iconState=5,state=-1,heatCoolState=-1,"
                                        "HVACcontrolMode=14,currentTemp=19.75,setPoint=68.5"));
}

void TestThermostat::options_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<bool>("fahrenheit");
    // Celsius defaults: step 0.5 and comfort range 16 to 26.
    QTest::newRow("defaults") << QString() << 0.5 << 16.0 << 26.0 << false;
    QTest::newRow("own range and step") << QStringLiteral("stepSize=0.2,minComfTemp=18,maxComfTemp=24") << 0.2 << 18.0 << 24.0 << false;
    // A step of 0 or below falls back to 0.5.
    QTest::newRow("step 0 would divide by zero") << QStringLiteral("stepSize=0") << 0.5 << 16.0 << 26.0 << false;
    QTest::newRow("negative step") << QStringLiteral("stepsize=-1") << 0.5 << 16.0 << 26.0 << false;
    // When min is not below max (25..20 or 21..21), both bounds fall back to their defaults.
    QTest::newRow("range the wrong way round") << QStringLiteral("minComfTemp=25,maxComfTemp=20") << 0.5 << 16.0 << 26.0 << false;
    QTest::newRow("empty range") << QStringLiteral("minComfTemp=21,maxComfTemp=21") << 0.5 << 16.0 << 26.0 << false;
    // Fahrenheit has its own default range, 60 to 80.
    QTest::newRow("Fahrenheit without a range") << QStringLiteral("CF=1") << 0.5 << 60.0 << 80.0 << true;
    QTest::newRow("Fahrenheit with its own range") << QStringLiteral("cf=1,minComfTemp=55,maxComfTemp=85,stepSize=1") << 1.0 << 55.0 << 85.0 << true;
    // A single bound replaces its default when min stays below max. A lower bound of 85 against
    // the default 80 fails that, so both defaults return.
    QTest::newRow("Fahrenheit with only an upper bound") << QStringLiteral("CF=1,maxComfTemp=75") << 0.5 << 60.0 << 75.0 << true;
    QTest::newRow("Fahrenheit with only a lower bound") << QStringLiteral("CF=1,minComfTemp=65") << 0.5 << 65.0 << 80.0 << true;
    QTest::newRow("Fahrenheit, a lower bound above the default upper one") << QStringLiteral("CF=1,minComfTemp=85") << 0.5 << 60.0
                                                                          << 80.0 << true;
    QTest::newRow("Fahrenheit, a range the wrong way round") << QStringLiteral("CF=1,minComfTemp=75,maxComfTemp=70") << 0.5 << 60.0
                                                             << 80.0 << true;
    QTest::newRow("Celsius with only an upper bound") << QStringLiteral("maxComfTemp=30") << 0.5 << 16.0 << 30.0 << false;
}

void TestThermostat::options()
{
    QFETCH(QString, extra);
    const ThermostatOptions o = ThermostatOptions::fromExtra(extra);
    QTEST(o.stepSize, "step");
    QTEST(o.minComfTemp, "low");
    QTEST(o.maxComfTemp, "high");
    QTEST(o.fahrenheit, "fahrenheit");
    // Present-only keys and case-insensitive ones.
    const ThermostatOptions p = ThermostatOptions::fromExtra(QStringLiteral("noMode,NOHCS,OffButton=1,ecobutton=2,fanSupportAuto=0"));
    QVERIFY(p.noMode && p.noHeatCoolSymbol && p.offButton && !p.fanSupportsAuto);
    QCOMPARE(p.ecoButton, 2);
}

void TestThermostat::temperatureText_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<bool>("cellStyle");
    QTest::addColumn<QString>("text");
    // One decimal, so 20.25 prints as 20.3. A cell puts a space before the unit; the popup does
    // not.
    QTest::newRow("one decimal, rounded") << 20.25 << QString() << true << QStringLiteral("20.3 °C");
    QTest::newRow("Fahrenheit") << 70.0 << QStringLiteral("CF=1") << true << QStringLiteral("70.0 °F");
    QTest::newRow("popup: no space") << 21.5 << QString() << false << QStringLiteral("21.5°C");
    QTest::newRow("no unit in a cell") << 21.5 << QStringLiteral("showUnit=0") << true << QStringLiteral("21.5");
    // showUnit=0 drops the unit in a cell but keeps the degree sign in the popup.
    QTest::newRow("no unit in the popup: degree alone") << 21.5 << QStringLiteral("showUnit=0") << false << QStringLiteral("21.5°");
    // -200 means no value and 250 is out of range; both print as "-".
    QTest::newRow("none") << -200.0 << QString() << true << QStringLiteral("-");
    QTest::newRow("out of range") << 250.0 << QString() << true << QStringLiteral("-");
}

void TestThermostat::temperatureText()
{
    QFETCH(double, t);
    QFETCH(QString, extra);
    QFETCH(bool, cellStyle);
    QTEST(thermostatTemperatureText(t, ThermostatOptions::fromExtra(extra), cellStyle), "text");
}

void TestThermostat::buttons_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("shown"); // "1" per shown button, "." per hidden one
    QTest::addColumn<QString>("groups"); // the command each shown button sends for thermostat 3
    // In normal mode, buttons 1 to 5 send commands 1, 2, 3, 11 and 12 with argument 0, and the
    // sixth stays hidden. Each group reads "rtc", the thermostat number, command, argument and
    // 0.0.
    QTest::newRow("normal, all") << QStringLiteral("OFFbutton=1,ECObutton=1,Awaybutton=1,BPbutton=1") << QStringLiteral("11111.")
                                 << QStringLiteral("rtc3,1,0,0.0;rtc3,2,0,0.0;rtc3,3,0,0.0;rtc3,11,0,0.0;rtc3,12,0,0.0");
    // Button 3 shows with no options set.
    QTest::newRow("normal, only the comfort button") << QString() << QStringLiteral("..1...") << QStringLiteral("rtc3,3,0,0.0");
    // In HVAC mode a shown button sends command 99 with a mode argument. Button 4 shows on its
    // own, without button 3.
    QTest::newRow("HVAC: 4 without 3") << QStringLiteral("hvaccontrol=1,HVAC4button=1") << QStringLiteral("...1..")
                                       << QStringLiteral("rtc3,99,3,0.0");
    // HVAC buttons 1 to 6 send the mode arguments 6, 0, 1, 3, 14 and 9.
    QTest::newRow("HVAC: all") << QStringLiteral("hvaccontrol=1,HVAC1button=1,HVAC2button=1,HVAC3button=1,HVAC4button=1,HVAC5button=1,HVAC6button=1")
                               << QStringLiteral("111111") << QStringLiteral("rtc3,99,6,0.0;rtc3,99,0,0.0;rtc3,99,1,0.0;rtc3,99,3,0.0;rtc3,99,14,0.0;rtc3,99,9,0.0");
}

void TestThermostat::buttons()
{
    QFETCH(QString, extra);
    const ThermostatOptions o = ThermostatOptions::fromExtra(extra);
    QString shown;
    QStringList groups;
    // Only shown buttons add a group, so the entries of groups line up with the '1's in shown.
    for (int n = 1; n <= 6; ++n) {
        const ThermostatButton b = thermostatButton(o, n);
        shown += b.shown ? QLatin1Char('1') : QLatin1Char('.');
        if (b.shown)
            groups << thermostatCommandGroup(3, b.command, b.argument);
    }
    QTEST(shown, "shown");
    QTEST(groups.join(QLatin1Char(';')), "groups");
}

void TestThermostat::dial_data()
{
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<std::optional<double>>("setPoint");
    // Offsets are from the dial centre with y pointing down, for radius 100. The ring covers 4π/3
    // starting at -7π/6, which is the lower left. Straight up (-π/2) is therefore fraction 0.5,
    // which is 21 in the default 16..26 range.
    const double r = 100;
    QTest::newRow("top: the middle of the range") << 0.0 << -r << QString() << std::optional<double>(21.0);
    // Angle 0 is 7/8 of the ring: 16 + 8.75 = 24.75, which snaps to 25.
    QTest::newRow("right: seven eighths") << r << 0.0 << QString() << std::optional<double>(25.0);
    // The left side counts as -π, 1/8 of the ring: 17.25, which snaps to 17.5.
    QTest::newRow("left: an eighth, 17.25 snapped") << -r << 0.0 << QString() << std::optional<double>(17.5);
    // The angle 5π/6 is the start of the ring, fraction 0, so the range's minimum, 16.
    QTest::newRow("lower left end") << r * std::cos(5 * M_PI / 6) << r * std::sin(5 * M_PI / 6) << QString() << std::optional<double>(16.0);
    // Straight down, π/2, lies in the gap between the ring's ends.
    QTest::newRow("bottom: off the ring") << 0.0 << r << QString() << std::optional<double>();
    // A pointer 69 from the centre is too near and one 125 away too far.
    QTest::newRow("too near the centre") << 0.0 << -0.69 * r << QString() << std::optional<double>();
    QTest::newRow("too far out") << 0.0 << -1.25 * r << QString() << std::optional<double>();
    // 56 % of the ring is 21.6: the nearest half degree is 21.5, the nearest whole one 22.
    const double a = 0.56 * 4 * M_PI / 3 - 7 * M_PI / 6;
    QTest::newRow("21.6 snapped to the half-degree step") << r * std::cos(a) << r * std::sin(a) << QString()
                                                          << std::optional<double>(21.5);
    QTest::newRow("21.6 snapped to a whole-degree step") << r * std::cos(a) << r * std::sin(a) << QStringLiteral("stepSize=1")
                                                         << std::optional<double>(22.0);
}

void TestThermostat::dial()
{
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(QString, extra);
    QFETCH(std::optional<double>, setPoint);
    const auto got = thermostatDialSetPoint(dx, dy, 100, ThermostatOptions::fromExtra(extra));
    QCOMPARE(got.has_value(), setPoint.has_value());
    if (got)
        QCOMPARE(*got, *setPoint);
    if (got) // The ring shows the set point where the pointer is.
        QCOMPARE(thermostatDialFraction(*got, ThermostatOptions::fromExtra(extra)),
                 (*got - ThermostatOptions::fromExtra(extra).minComfTemp) / 10.0);
}

void TestThermostat::steps_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<int>("steps");
    // Steps count in stepSize units: from 20 to 21.5 at 0.5 is 3 steps.
    QTest::newRow("20 to 21.5: three up") << 20.0 << 21.5 << QString() << 3;
    QTest::newRow("down as many as up") << 21.5 << 20.0 << QString() << -3;
    // The target is 20.4999999, a little under 20.5; 0.9999998 steps rounds to one rather than
    // truncating to zero.
    QTest::newRow("float error rounds to the nearest step") << 20.0 << 20.0 + 0.1 + 0.2 + 0.2 - 0.0000001 << QString() << 1;
    // Far targets give a bounded count: 150 gives 21 steps, not 260.
    QTest::newRow("bounded by the range") << 20.0 << 150.0 << QString() << 21;
    // A starting set point of -200 is no reported value, so no steps.
    QTest::newRow("no reported set point: nothing") << -200.0 << 21.0 << QString() << 0;
    QTest::newRow("Fahrenheit, one degree a step") << 70.0 << 72.0 << QStringLiteral("CF=1,stepSize=1") << 2;
}

void TestThermostat::steps()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(QString, extra);
    QTEST(thermostatSteps(from, to, ThermostatOptions::fromExtra(extra)), "steps");
}

void TestThermostat::model_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("argument");
    QTest::addColumn<bool>("operable");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("after"); // items of the status after the command
    // Commands 1, 2, 11 and 12 set iconState to 2, 5, 6 and 3.
    QTest::newRow("off") << 1 << 0 << true << true << QStringLiteral("iconState=2");
    QTest::newRow("eco") << 2 << 0 << true << true << QStringLiteral("iconState=5");
    QTest::newRow("away") << 11 << 0 << true << true << QStringLiteral("iconState=6");
    QTest::newRow("protection") << 12 << 0 << true << true << QStringLiteral("iconState=3");
    // Command 4 moves the set point by argument steps of 0.5, so 21.5 becomes 22 or 21.
    QTest::newRow("a step up") << 4 << 1 << true << true << QStringLiteral("setPoint=22");
    QTest::newRow("a step down") << 4 << -1 << true << true << QStringLiteral("setPoint=21");
    QTest::newRow("to cooling") << 6 << -1 << true << true << QStringLiteral("heatCoolState=-1");
    QTest::newRow("fan up") << 7 << 1 << true << true << QStringLiteral("setFanSpeed=2");
    // Command 99 with mode 3 also sets heatCoolState to -1. Mode 5 is refused and the mode stays
    // 1.
    QTest::newRow("HVAC cool") << 99 << 3 << true << true << QStringLiteral("HVACcontrolMode=3,heatCoolState=-1");
    QTest::newRow("HVAC mode that does not exist") << 99 << 5 << true << false << QStringLiteral("HVACcontrolMode=1");
    // Nothing is taken while canOperate is false, nor for an unknown command; iconState stays 0.
    QTest::newRow("not operable") << 1 << 0 << false << false << QStringLiteral("iconState=0");
    QTest::newRow("unknown command") << 42 << 0 << true << false << QStringLiteral("iconState=0");
}

void TestThermostat::model()
{
    QFETCH(int, command);
    QFETCH(int, argument);
    QFETCH(bool, operable);
    QFETCH(QString, after);
    ThermostatModel m;
    // fromText parses the plain item text, with no Base64 step, to give a known starting status.
    m.status = *ThermostatStatus::fromText(QStringLiteral("iconState=0,setPoint=21.5,heatCoolState=1,setFanSpeed=1,HVACcontrolMode=1"));
    m.status.canOperate = operable;
    QTEST(m.apply(command, argument), "taken");
    const QString text = m.status.toText();
    const QStringList items = text.split(QLatin1Char(','));
    // Only the listed items are checked, so a row need not spell out the whole status.
    for (const QString &item : after.split(QLatin1Char(',')))
        QVERIFY2(items.contains(item), qPrintable(text));
    // Held at the ends of its range.
    m.status.canOperate = true;
    // A step up from m.high must leave the set point at m.high.
    m.status.setPoint = m.high;
    m.apply(4, 1);
    QCOMPARE(m.status.setPoint, m.high);
}

QTEST_GUILESS_MAIN(TestThermostat)
#include "tst_thermostat.moc"
