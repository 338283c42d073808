/*
 * Parses and writes the thermostat status text and the component's option text, both made of
 * comma-separated key=value items whose keys are matched in lower case. It also does the
 * arithmetic of the mode buttons, the set-point dial and the step commands. Status values missing
 * from a text take the struct's defaults, so a parsed status replaces the old one rather than
 * merging with it; canOperate is the one exception. The dial, step and fraction functions read the
 * comfort range and step from ThermostatOptions, which fromExtra keeps positive and non-empty.
 * ThermostatModel::apply plays the device's side and changes a status as each command number
 * would.
 */
#include "Thermostat.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <cmath>
#include <numbers>

namespace {

// "key=value" items separated by ","; a key without "=" has an empty value. Keys in lower case.
QHash<QString, QString> itemsOf(const QString &text)
{
    QHash<QString, QString> items;
    // Example: "a=1, B = 2,c,=x" gives a→"1", b→"2" and c→""; "=x" has an empty key and is
    // skipped, and a repeated key keeps its last value.
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString key = (eq < 0 ? item : item.left(eq)).trimmed().toLower();
        if (!key.isEmpty())
            items.insert(key, eq < 0 ? QString() : item.mid(eq + 1).trimmed());
    }
    return items;
}

int intOf(const QHash<QString, QString> &items, const char *key, int fallback)
{
    bool ok = false;
    // A missing key yields an empty string, which fails the conversion, so the fallback applies; a
    // text such as "12x" also fails.
    const int v = items.value(QLatin1String(key)).toInt(&ok);
    return ok ? v : fallback;
}

double decimalOf(const QHash<QString, QString> &items, const char *key, double fallback)
{
    bool ok = false;
    const double v = items.value(QLatin1String(key)).toDouble(&ok); // "." as the separator
    // Infinity and NaN count as no value.
    return ok && std::isfinite(v) ? v : fallback;
}

QString decimalText(double v)
{
    // Trims trailing zeros and then a bare point: 21.50 becomes "21.5", 20.00 becomes "20", and
    // -200 becomes "-200".
    QString s = QString::number(v, 'f', 2);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

} // namespace

std::optional<ThermostatStatus> ThermostatStatus::fromBase64(const QString &base64, const ThermostatStatus *previous)
{
    // Strict decoding: any character outside Base64 makes the result false, and an empty decoded
    // text also counts as no status.
    const auto decoded = QByteArray::fromBase64Encoding(base64.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    return fromText(QString::fromUtf8(decoded.decoded), previous);
}

std::optional<ThermostatStatus> ThermostatStatus::fromText(const QString &text, const ThermostatStatus *previous)
{
    const QHash<QString, QString> items = itemsOf(text);
    // At least one known key must be present; otherwise the text is no status and nothing is
    // returned.
    static const char *const known[] = {"canoperate", "currentfanspeed", "setfanspeed", "iconstate", "state",
                                        "heatcoolstate", "hvaccontrolmode", "currenttemp", "setpoint"};
    bool any = false;
    for (const char *k : known)
        any = any || items.contains(QLatin1String(k));
    if (!any)
        return std::nullopt;
    ThermostatStatus s;
    // When present, true only for exactly "1"; when absent, previous's value, or false when there
    // is no previous.
    s.canOperate = items.contains(QStringLiteral("canoperate")) ? items.value(QStringLiteral("canoperate")) == QLatin1String("1")
                                                                : (previous && previous->canOperate);
    // Unlike canOperate, these fields ignore previous: missing keys take the defaults given here.
    s.currentFanSpeed = intOf(items, "currentfanspeed", -2);
    s.setFanSpeed = intOf(items, "setfanspeed", -2);
    s.iconState = intOf(items, "iconstate", 1);
    s.state = intOf(items, "state", -1);
    // Clamped to -2..2, so a sent 5 becomes 2.
    s.heatCoolState = qBound(-2, intOf(items, "heatcoolstate", 0), 2);
    s.hvacMode = intOf(items, "hvaccontrolmode", 0);
    s.currentTemp = decimalOf(items, "currenttemp", -200);
    s.setPoint = decimalOf(items, "setpoint", -200);
    return s;
}

QString ThermostatStatus::toText() const
{
    // Keys are written in mixed case and fromText lowercases them, so the text reads back. The
    // last arg call fills %8 and %9 together.
    return QStringLiteral("canOperate=%1,currentFanSpeed=%2,setFanSpeed=%3,iconState=%4,state=%5,heatCoolState=%6,"
                          "HVACcontrolMode=%7,currentTemp=%8,setPoint=%9")
        .arg(canOperate ? 1 : 0)
        .arg(currentFanSpeed)
        .arg(setFanSpeed)
        .arg(iconState)
        .arg(state)
        .arg(heatCoolState)
        .arg(hvacMode)
        .arg(decimalText(currentTemp), decimalText(setPoint));
}

QString ThermostatStatus::toBase64() const
{
    return QString::fromLatin1(toText().toUtf8().toBase64());
}

ThermostatOptions ThermostatOptions::fromExtra(const QString &extra)
{
    const QHash<QString, QString> items = itemsOf(extra);
    // A missing key gives an empty value, so is(key, "1") is false and !is(key, "0") is true; this
    // is how fanSupportsAuto and showUnit default to on.
    const auto is = [&items](const char *key, const char *value) { return items.value(QLatin1String(key)) == QLatin1String(value); };
    ThermostatOptions o;
    o.offButton = is("offbutton", "1");
    const int eco = intOf(items, "ecobutton", 0);
    // Any other value, including 3 or a missing key, means no eco button.
    o.ecoButton = eco == 1 || eco == 2 ? eco : 0;
    o.fanButton = is("fanbutton", "1");
    o.awayButton = is("awaybutton", "1");
    o.protectionButton = is("bpbutton", "1");
    o.heatFan = is("heatfan", "1");
    o.coolFan = is("coolfan", "1");
    o.showCurrentTemp = is("showcurrenttemp", "1");
    o.fanSupportsAuto = !is("fansupportauto", "0");
    o.manualHeatCool = is("canmanualheatcoolchange", "1");
    o.showUnit = !is("showunit", "0");
    o.fahrenheit = is("cf", "1");
    // These two flags depend only on the key's presence, so "nomode" and "nomode=0" both set it.
    o.noMode = items.contains(QStringLiteral("nomode"));
    o.noHeatCoolSymbol = items.contains(QStringLiteral("nohcs"));
    o.hvacControl = is("hvaccontrol", "1");
    for (int i = 0; i < 6; ++i)
        o.hvacButton[i] = items.value(QStringLiteral("hvac%1button").arg(i + 1)) == QLatin1String("1");
    o.showTempInSpecialCurrent = is("showtempca", "1");
    o.showTempInSpecialSet = is("showtempsa", "1");
    // A step of nothing would divide by zero; a range the wrong way round has no dial.
    const double step = decimalOf(items, "stepsize", 0.5);
    // Example: stepsize=0 or 12 gives 0.5, and stepsize=0.1 is kept.
    o.stepSize = step > 0 && step <= 10 ? step : 0.5;
    // The range's defaults are in the thermostat's unit: a bound left out comes from them, and
    // a range that is no range falls back to them whole (never a Celsius range in Fahrenheit).
    if (o.fahrenheit) {
        o.minComfTemp = 60;
        o.maxComfTemp = 80;
    }
    // Example: Fahrenheit with only maxcomftemp=85 gives 60-85; Celsius with only mincomftemp=30
    // gives 30-26, which fails the test below and leaves 16-26.
    const double low = decimalOf(items, "mincomftemp", o.minComfTemp);
    const double high = decimalOf(items, "maxcomftemp", o.maxComfTemp);
    if (high > low && high - low <= 200) {
        o.minComfTemp = low;
        o.maxComfTemp = high;
    }
    return o;
}

QString thermostatCommandGroup(int id, int command, int argument)
{
    // Example: id 2 with the Eco command and argument 0 gives "rtc2,2,0,0.0".
    return QStringLiteral("rtc%1,%2,%3,0.0").arg(id).arg(command).arg(argument);
}

ThermostatButton thermostatButton(const ThermostatOptions &o, int number)
{
    ThermostatButton b;
    // A number outside 1-6 gives a hidden button with command 0.
    if (number < 1 || number > 6)
        return b;
    if (o.hvacControl) {
        // The HVAC mode each button sends: 1 off, 2 auto, 3 heat, 4 cool, 5 dry, 6 fan only, using
        // the mode numbers of ThermostatStatus::hvacMode.
        static const int modes[6] = {6, 0, 1, 3, 14, 9};
        b.shown = o.hvacButton[number - 1];
        b.command = ThermostatCommand::HvacMode;
        b.argument = modes[number - 1];
        b.shownMode = b.argument;
        return b;
    }
    // Fields are set in the order shown, command, argument, shownMode, where shownMode is the
    // iconState a press shows. Button 3 is always shown, and button 6 stays hidden without HVAC
    // control.
    switch (number) {
    case 1: b = {o.offButton, ThermostatCommand::Off, 0, 2}; break;
    case 2: b = {o.ecoButton != 0, ThermostatCommand::Eco, 0, 5}; break;
    case 3: b = {true, ThermostatCommand::Normal, 0, 0}; break;
    case 4: b = {o.awayButton, ThermostatCommand::Away, 0, 6}; break;
    case 5: b = {o.protectionButton, ThermostatCommand::Protection, 0, 3}; break;
    default: break;
    }
    return b;
}

int activeThermostatButton(const ThermostatOptions &o, const ThermostatStatus &s)
{
    // Picks the first shown button whose mode equals the status's hvacMode, so a hidden button
    // never lights.
    if (o.hvacControl) {
        for (int n = 1; n <= 6; ++n)
            if (thermostatButton(o, n).shown && thermostatButton(o, n).argument == s.hvacMode)
                return n;
        return 0;
    }
    // The reverse of the shownMode values above: iconState 4 also lights button 3, while 1 and 7-9
    // light none. The buttons' shown flags are not consulted here.
    switch (s.iconState) {
    case 2: return 1;
    case 5: return 2;
    case 0: case 4: return 3;
    case 6: return 4;
    case 3: return 5;
    default: return 0;
    }
}

QString thermostatTemperatureText(double t, const ThermostatOptions &o, bool spaceBeforeUnit)
{
    if (!ThermostatStatus::validTemperature(t))
        return QStringLiteral("-");
    // Rounds to tenths: 21.46 gives "21.5", shown as "21.5 °C", or without a unit as "21.5" (with
    // a space) or "21.5°".
    const QString number = QString::number(std::round(t * 10) / 10, 'f', 1);
    if (!o.showUnit)
        return spaceBeforeUnit ? number : number + QStringLiteral("°");
    const QString unit = o.fahrenheit ? QStringLiteral("°F") : QStringLiteral("°C");
    return number + (spaceBeforeUnit ? QStringLiteral(" ") : QString()) + unit;
}

double thermostatDialFraction(double setPoint, const ThermostatOptions &o)
{
    if (!ThermostatStatus::validTemperature(setPoint))
        return 0;
    // Example: 21 in a 16-26 range gives 0.5; values outside the range clamp to 0 or 1, and no
    // temperature gives 0.
    return qBound(0.0, (setPoint - o.minComfTemp) / (o.maxComfTemp - o.minComfTemp), 1.0);
}

std::optional<double> thermostatDialSetPoint(double dx, double dy, double radius, const ThermostatOptions &o)
{
    using std::numbers::pi;
    const double distance = std::hypot(dx, dy);
    // Only the band from 0.7 up to just under 1.25 radii counts; the centre, far points and a
    // radius of 0 or less give nothing.
    if (radius <= 0 || distance < 0.7 * radius || distance >= 1.25 * radius)
        return std::nullopt;
    // Screen angles (y downwards): the ring runs clockwise from the lower left (150 degrees)
    // over the top to the lower right (30 degrees).
    double a = std::atan2(dy, dx);
    // atan2 gives -π..π, and angles above 2 radians (about 115 degrees) move below -π so the ring
    // runs unbroken through the top. 150 degrees becomes -210, giving h 0; the top (-90) gives 0.5
    // and 30 degrees gives 1. The lower gap between them falls outside 0..1.
    if (a > 2)
        a -= 2 * pi;
    const double h = (a + 7 * pi / 6) / (4 * pi / 3);
    if (h < 0 || h > 1)
        return std::nullopt;
    const double raw = o.minComfTemp + (o.maxComfTemp - o.minComfTemp) * h;
    // Example: h 0.5 in 16-26 gives 21; a raw 21.3 with step 0.5 snaps to 21.5. The clamp catches
    // snapping past a bound.
    const double snapped = std::round(raw / o.stepSize) * o.stepSize;
    return qBound(o.minComfTemp, snapped, o.maxComfTemp);
}

int thermostatSteps(double from, double to, const ThermostatOptions &o)
{
    if (!ThermostatStatus::validTemperature(from) || !ThermostatStatus::validTemperature(to))
        return 0;
    // Example: 16-26 with step 0.5 gives most = 20 + 1 = 21. From 20 to 21.2 is 2.4 steps, rounded
    // to 2; a negative count steps down.
    const long most = std::lround(std::ceil((o.maxComfTemp - o.minComfTemp) / o.stepSize)) + 1;
    const long n = std::lround((to - from) / o.stepSize);
    return int(qBound(-most, n, most));
}

bool ThermostatModel::apply(int command, int argument)
{
    // A thermostat that cannot be operated accepts no command, and its status stays unchanged.
    if (!status.canOperate)
        return false;
    switch (command) {
    case ThermostatCommand::Off: status.iconState = 2; return true;
    case ThermostatCommand::Eco: status.iconState = 5; return true;
    case ThermostatCommand::Normal: status.iconState = 0; return true;
    case ThermostatCommand::Away: status.iconState = 6; return true;
    case ThermostatCommand::Protection: status.iconState = 3; return true;
    case ThermostatCommand::SetPointStep:
        if (argument != 1 && argument != -1)
            return false;
        // Adds one step, snaps to the step grid, then clamps: 20.3 + 0.5 = 20.8, which is 41.6
        // steps, rounded to 42, giving 21.0. A set point of -200 ends at low.
        status.setPoint = qBound(low, std::round((status.setPoint + argument * step) / step) * step, high);
        return true;
    case ThermostatCommand::HeatCool:
        if (argument != 1 && argument != -1)
            return false;
        status.heatCoolState = argument == 1 ? 1 : -1;
        return true;
    case ThermostatCommand::FanStep:
        if (argument != 1 && argument != -1)
            return false;
        // Speeds run 0-3, with -1 (automatic) allowed only when fanAuto; currentFanSpeed reports 1
        // while automatic. Example: 0 stepped down with fanAuto gives -1, and current 1.
        status.setFanSpeed = qBound(fanAuto ? -1 : 0, status.setFanSpeed + argument, 3);
        status.currentFanSpeed = qMax(0, status.setFanSpeed < 0 ? 1 : status.setFanSpeed);
        return true;
    case ThermostatCommand::HvacMode:
        // Only the six modes of the HVAC buttons are taken; heat and cool also set heatCoolState,
        // while other modes leave it.
        if (!QList<int>{0, 1, 3, 6, 9, 14}.contains(argument))
            return false;
        status.hvacMode = argument;
        if (argument == 1)
            status.heatCoolState = 1;
        else if (argument == 3)
            status.heatCoolState = -1;
        return true;
    default:
        return false;
    }
}
