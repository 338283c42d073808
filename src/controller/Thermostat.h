#pragma once
// A room thermostat of the device: its status (a Base64 text of "key=value" items the device
// answers for the group "rtc" followed by the thermostat's number), the options of a page's
// thermostat component, the command texts the device takes, and the arithmetic of the set-point
// dial. The cells and the popup show and send through this; the demonstrations keep their
// thermostats with it.

#include <QList>
#include <QString>
#include <optional>

struct ThermostatStatus
{
    bool canOperate = false;
    int currentFanSpeed = -2; // -2: not available
    int setFanSpeed = -2;     // -1 automatic, -2 not available
    int iconState = 1;        // 0 normal, 2 off, 3 building protection, 4 normal (own icon), 5 eco, 6 away, 7-9 other
    int state = -1;
    int heatCoolState = 0;    // -2 cooling active, -1 cooling, 0 neutral, 1 heating, 2 heating active
    int hvacMode = 0;         // 0 auto, 1 heat, 3 cool, 6 off, 9 fan only, 14 dry
    double currentTemp = -200;
    double setPoint = -200;

    // A temperature worth showing (the device sends -200 for none).
    static bool validTemperature(double t) { return t > -100 && t < 200; }
    bool cooling() const { return heatCoolState < 0; }
    // A state other than normal operation, shown by its own picture.
    bool special() const { return iconState != 0; }

    // The decoded text: the items it has replace the defaults; canOperate, when absent, keeps
    // the value of previous. Nothing for a text that is no strict Base64 or holds no item: such
    // a value is no status, and whoever shows one keeps what it showed.
    static std::optional<ThermostatStatus> fromBase64(const QString &base64, const ThermostatStatus *previous = nullptr);
    static std::optional<ThermostatStatus> fromText(const QString &text, const ThermostatStatus *previous = nullptr);
    // The status as the device writes it.
    QString toText() const;
    QString toBase64() const;
};

struct ThermostatOptions
{
    bool offButton = false;
    int ecoButton = 0; // 0 none; 1 or 2: the icon set
    bool fanButton = false;
    bool awayButton = false;
    bool protectionButton = false;
    bool heatFan = false, coolFan = false;
    bool showCurrentTemp = false;
    bool fanSupportsAuto = true;
    bool manualHeatCool = false;
    bool showUnit = true;
    bool fahrenheit = false;
    double stepSize = 0.5;
    double minComfTemp = 16, maxComfTemp = 26;
    bool noMode = false;
    bool noHeatCoolSymbol = false;
    bool hvacControl = false;
    bool hvacButton[6] = {false, false, false, false, false, false};
    bool showTempInSpecialCurrent = false; // showTempCA
    bool showTempInSpecialSet = false;     // showTempSA

    // Keys case-insensitive; a step of 0 or less and a range that is empty or reversed fall
    // back to the defaults. The range's defaults follow the unit: 16-26 °C, 60-80 °F; a
    // thermostat that gives only one bound takes the other from them.
    static ThermostatOptions fromExtra(const QString &extra);
    // Whether the fan is shown for this heat/cool state.
    bool fanActive(int heatCoolState) const { return fanButton && (heatCoolState < 0 ? coolFan : heatFan); }
};

// The device's command numbers.
namespace ThermostatCommand {
constexpr int Off = 1, Eco = 2, Normal = 3, SetPointStep = 4, HeatCool = 6, FanStep = 7, Away = 11,
              Protection = 12, HvacMode = 99;
}

// The group text of a command for thermostat id: "rtc<id>,<command>,<argument>,0.0" (sent with
// the value "x").
QString thermostatCommandGroup(int id, int command, int argument);

// The mode buttons 1-6: whether each is shown, and the command and argument each sends (a
// normal controller's button 3 is decided by the state: see normalButtonCommand).
struct ThermostatButton
{
    bool shown = false;
    int command = 0;
    int argument = 0;
    int shownMode = 0; // the mode shown at once after a press (iconState, or the HVAC mode)
};
ThermostatButton thermostatButton(const ThermostatOptions &o, int number);
// Which mode button (1-6) shows the thermostat's current mode as active; 0 none.
int activeThermostatButton(const ThermostatOptions &o, const ThermostatStatus &s);

// A temperature as shown: one decimal, the unit after it (" °C", " °F") unless showUnit=0;
// "-" when there is none.
QString thermostatTemperatureText(double t, const ThermostatOptions &o, bool spaceBeforeUnit = true);

// The dial: the set point's place on the 240-degree ring (0..1), and the set point a point of
// the dial stands for (dx, dy from the centre, radius the dial's half width); nothing for a
// point off the ring. The set point is snapped to the step and kept in the range.
double thermostatDialFraction(double setPoint, const ThermostatOptions &o);
std::optional<double> thermostatDialSetPoint(double dx, double dy, double radius, const ThermostatOptions &o);
// The step commands (+1 or -1 each) that take the device from one set point to another:
// rounded to the nearest step, never more than the range holds.
int thermostatSteps(double from, double to, const ThermostatOptions &o);

// A thermostat as a device keeps it (the demonstrations): the commands change its status as
// the device would.
struct ThermostatModel
{
    ThermostatStatus status;
    double step = 0.5;
    double low = 5, high = 35; // set-point limits
    bool fanAuto = true;
    // False for a command the thermostat does not take (or takes none while not operable).
    bool apply(int command, int argument);
};
