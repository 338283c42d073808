/*
 * Holds the demo house's starting state and its value conversions. StatusInfo keeps a slot as an
 * integer (type 1) or a float (type 2) and ignores text for other types. Scenes are built by id
 * from a static table, and the address table is read from its resource once. DemoModel's
 * constructor sets the three thermostats, the slot types and readings, the six scenes and one
 * alarm schedule.
 */
#include "DemoModel.h"

#include "Helpers.h"

#include <QFile>

#include <charconv>
#include <cmath>

// ---- Slots ------------------------------------------------------------------------------------

QString demoDecimalText(float v)
{
    // A non-finite value prints as "0". Any other value takes to_chars' shortest form, always with
    // a dot and no locale: 21.5f gives "21.5" and 19.0f gives "19".
    if (!std::isfinite(v))
        return QStringLiteral("0");
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

void StatusInfo::setValue(const QString &s)
{
    // Integer text is taken directly. Otherwise a finite dot-decimal number below 2e9 in magnitude
    // is rounded half away from zero ("2.5" gives 3, "-2.5" gives -3), and unreadable text leaves
    // the value unchanged.
    if (t == 1) {
        bool ok = false;
        const int v = s.trimmed().toInt(&ok);
        if (ok) {
            i = v;
            return;
        }
        const double d = strToFloatDot(s.trimmed(), &ok);
        if (ok && std::isfinite(d) && std::fabs(d) < 2.0e9)
            i = int(std::lround(d));
    } else if (t == 2) {
        bool ok = false;
        // A float slot takes any finite dot-decimal number; anything else leaves it unchanged.
        const double d = strToFloatDot(s.trimmed(), &ok);
        if (ok && std::isfinite(d))
            f = float(d);
    }
}

QString StatusInfo::getValue() const
{
    if (t == 1)
        return QString::number(i);
    if (t == 2)
        return demoDecimalText(f);
    // Slots of any other type answer empty text.
    return QString();
}

// ---- Scenes -----------------------------------------------------------------------------------

void SceneInfoPart::init(int isid, const QString &iname, int itype, int ien, int iival, float ifval)
{
    sid = isid;
    name = iname;
    stype = itype;
    enabled = ien;
    ival = iival;
    fval = ifval;
}

namespace {

struct PartData
{
    int slot;
    const char *name;
    int type;
    int enabled;
    // The one value is used for both the integer and the float value of a part.
    int value;
};

struct SceneData
{
    int id;
    const char *name;
    std::vector<PartData> parts;
};

const std::vector<SceneData> &sceneTable()
{
    // Living room scenes share their parts, so do the kitchen and the bedroom scenes: a scene
    // differs from its neighbour only by values and by the parts it leaves out.
    static const std::vector<SceneData> table = {
        {23,
         "Scenario Living room romantic",
         {{1, "DM Spots bookcase", 1, 1, 20},
          {2, "DM Ceiling light", 1, 1, 0},
          {3, "DM Coffee table", 1, 1, 40},
          {4, "DM Dining table", 1, 1, 10},
          {28, "DM Floor lamp", 0, 1, 0},
          {18, "DM Television", 0, 1, 0},
          {43, "DM Music system", 0, 1, 1},
          {44, "DM Spots fireplace", 0, 1, 1},
          {45, "DM Sockets", 0, 0, 1},
          {46, "DM Fireplace", 0, 1, 1},
          {58, "DM LED strip", 0, 1, 1},
          {10, "DM Blinds living room", 1, 1, 100},
          {68, "DM Living room curtains", 1, 0, 100}}},
        {77,
         "Scenario Living room television",
         {{1, "DM Spots bookcase", 1, 1, 10},
          {2, "DM Ceiling light", 1, 1, 0},
          {3, "DM Coffee table", 1, 1, 20},
          {4, "DM Dining table", 1, 1, 0},
          {28, "DM Floor lamp", 0, 1, 0},
          {18, "DM Television", 0, 1, 1},
          {43, "DM Music system", 0, 1, 0},
          {44, "DM Spots fireplace", 0, 0, 0},
          {45, "DM Sockets", 0, 1, 1},
          {46, "DM Fireplace", 0, 0, 0},
          {58, "DM LED strip", 0, 1, 1},
          {10, "DM Blinds living room", 1, 1, 100},
          {68, "DM Living room curtains", 1, 1, 100}}},
        {47,
         "Scenario Kitchen dining",
         {{4, "DM Dining table", 1, 1, 60},
          {5, "DM Spots", 1, 1, 30},
          {6, "DM Sink", 1, 1, 20},
          {22, "DM Cooker hood", 0, 1, 0},
          {41, "DM Kitchen island", 0, 1, 1},
          {19, "DM Coffee machine", 0, 0, 0},
          {42, "DM Dishwasher", 0, 0, 0},
          {11, "DM Blinds kitchen", 1, 1, 100},
          {68, "DM Living room curtains", 1, 1, 50},
          {45, "DM Sockets", 0, 1, 1},
          {43, "DM Music system", 0, 1, 1},
          {7, "DM Hall lighting", 1, 1, 20}}},
        {24,
         "Scenario Kitchen cooking",
         {{4, "DM Dining table", 1, 1, 30},
          {5, "DM Spots", 1, 1, 100},
          {6, "DM Sink", 1, 1, 100},
          {22, "DM Cooker hood", 0, 1, 1},
          {41, "DM Kitchen island", 0, 1, 1},
          {19, "DM Coffee machine", 0, 1, 1},
          {42, "DM Dishwasher", 0, 0, 0},
          {11, "DM Blinds kitchen", 1, 1, 0},
          {68, "DM Living room curtains", 1, 0, 0},
          {45, "DM Sockets", 0, 1, 0},
          {43, "DM Music system", 0, 1, 1},
          {7, "DM Hall lighting", 1, 1, 50}}},
        {54,
         "Scenario Bedroom wake up",
         {{14, "DM Wake-up light", 1, 1, 60},
          {8, "DM Bedroom ceiling", 1, 1, 0},
          {9, "DM Reading lamp", 1, 1, 0},
          {20, "DM Bedside lamps", 0, 1, 1},
          {12, "DM Blinds bedroom", 1, 1, 0},
          {32, "DM Closet ligths", 0, 1, 1},
          {75, "DM Bedroom television", 0, 0, 0},
          {15, "DM Bathroom lighting", 1, 1, 80},
          {16, "DM Mirror lighting", 1, 1, 100},
          {38, "DM Bathroom fan", 0, 1, 1},
          {35, "DM Landing light", 0, 1, 1},
          {19, "DM Coffee machine", 0, 1, 1}}},
        {51,
         "Scenario Bedroom romantic",
         {{14, "DM Wake-up light", 1, 1, 0},
          {8, "DM Bedroom ceiling", 1, 1, 0},
          {9, "DM Reading lamp", 1, 1, 15},
          {20, "DM Bedside lamps", 0, 1, 1},
          {12, "DM Blinds bedroom", 1, 1, 100},
          {32, "DM Closet ligths", 0, 1, 0},
          {75, "DM Bedroom television", 0, 1, 0},
          {15, "DM Bathroom lighting", 1, 1, 10},
          {16, "DM Mirror lighting", 1, 0, 0},
          {38, "DM Bathroom fan", 0, 0, 0},
          {35, "DM Landing light", 0, 1, 0}}},
    };
    return table;
}

} // namespace

bool SceneInfo::init(int isid)
{
    // Linear search by id. An unknown id returns false and leaves this SceneInfo unchanged.
    for (const SceneData &d : sceneTable()) {
        if (d.id != isid)
            continue;
        sid = isid;
        name = QString::fromUtf8(d.name);
        // Cleared first, so calling init again replaces the parts rather than appending to them.
        parts.clear();
        for (const PartData &p : d.parts) {
            SceneInfoPart part;
            part.init(p.slot, QString::fromUtf8(p.name), p.type, p.enabled, p.value, float(p.value));
            parts.push_back(part);
        }
        return true;
    }
    return false;
}

const std::array<int, 6> &demoSceneIDs()
{
    // This order sets the scene order in documents and which scene scheduleActionsDocument uses.
    static const std::array<int, 6> ids = {23, 77, 47, 24, 54, 51};
    return ids;
}

// ---- Address table ----------------------------------------------------------------------------

const DemoAddressTable &DemoAddressTable::builtIn()
{
    // A function-local static, so the resource is read and parsed only on the first call. A
    // missing resource or a parse error leaves an empty table, and every group then falls through
    // as unknown.
    static const DemoAddressTable table = [] {
        QFile f(QStringLiteral(":/demo/addresses.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return DemoAddressTable();
        return parse(QString::fromUtf8(f.readAll()));
    }();
    return table;
}

// ---- The house at creation ----------------------------------------------------------------------

DemoModel::DemoModel()
{
    // Thermostats: 1 and 2 in degrees Celsius (living room heating, bedroom in eco), 3 in
    // degrees Fahrenheit (an apartment's air conditioning, cooling).
    const auto thermostat = [this](int n, const char *status, double low, double high, double step) {
        // operator[] creates the thermostat entry for n.
        ThermostatModel &m = thermostats[n];
        m.status = *ThermostatStatus::fromText(QLatin1String(status));
        m.low = low;
        m.high = high;
        m.step = step;
    };
    thermostat(1, "canOperate=1,currentFanSpeed=1,setFanSpeed=-1,iconState=0,state=1,heatCoolState=1,HVACcontrolMode=1,"
                  "currentTemp=20.8,setPoint=21.5", 5, 35, 0.5);
    thermostat(2, "canOperate=1,currentFanSpeed=-2,setFanSpeed=-2,iconState=5,state=1,heatCoolState=1,HVACcontrolMode=1,"
                  "currentTemp=18.6,setPoint=18", 5, 35, 0.5);
    thermostat(3, "canOperate=1,currentFanSpeed=2,setFanSpeed=2,iconState=0,state=1,heatCoolState=-1,HVACcontrolMode=3,"
                  "currentTemp=76.1,setPoint=72", 41, 95, 1);

    // Both ends of the range are inclusive.
    const auto setType = [this](int from, int to, quint8 type) {
        for (int n = from; n <= to; ++n)
            statusA[n].t = type;
    };
    // These ranges do not overlap, so the order of the calls does not matter.
    setType(1, 17, 2);
    setType(68, 68, 2);
    setType(70, 70, 2);
    setType(18, 23, 1);
    setType(28, 46, 1);
    setType(58, 58, 1);
    setType(69, 69, 1);
    setType(71, 76, 1);
    setType(78, 78, 1);
    setType(85, 87, 1);
    setType(99, 99, 1); // the clock: answered with the time of day when asked
    // Starting integer values of slots 85 and 87.
    statusA[85].i = 140;
    statusA[87].i = 255;
    // Readings: outside, kitchen, bedroom and office temperature, brightness, wind, living
    // room temperature and humidity, the set-point, air pressure.
    const std::pair<int, float> readings[] = {{59, 7.5f},   {60, 20.8f}, {61, 18.6f}, {62, 21.9f},   {63, 12500.0f},
                                              {64, 3.4f},   {65, 21.3f}, {66, 36.5f}, {67, 19.0f}, {88, 1013.2f}};
    for (const auto &[slot, value] : readings) {
        statusA[slot].t = 2;
        statusA[slot].f = value;
    }

    // Every id in demoSceneIDs has an entry in sceneTable, so each init succeeds and the scenes
    // follow that order.
    for (int id : demoSceneIDs()) {
        auto s = std::make_unique<SceneInfo>();
        s->init(id);
        scenes.push_back(std::move(s));
    }

    ScheduleInfo alarm;
    // Number 0 is the built-in entry; saveSchedule matches later saves by this number.
    alarm.sid = 0;
    alarm.name = QStringLiteral("DM Alarmclock");
    alarm.nameIsKey = true;
    alarm.enabled = 1;
    alarm.enabledComp = -1;
    alarm.wday = 30; // Monday to Thursday
    alarm.hour = 6;
    alarm.minute = 50;
    alarm.sceneID = -1;
    alarm.compID = 14;
    alarm.ival = 5;
    schedules.push_back(std::move(alarm));
}

SceneInfo *DemoModel::scene(int id) const
{
    // Linear search; the first match wins, and null means no scene has this id.
    for (const auto &s : scenes)
        if (s->sid == id)
            return s.get();
    return nullptr;
}

ScheduleInfo *DemoModel::schedule(int nr)
{
    // The pointer points into schedules and stays valid only until that vector next changes.
    for (ScheduleInfo &s : schedules)
        if (s.sid == nr)
            return &s;
    return nullptr;
}
