/*
 * Keeps the room thermostats read from a fixture text, each a map of named status values plus
 * set-point and fan settings. load and set both go through setItems to parse "key=value" items.
 * statusText formats the values in a fixed order, and statusValue Base64-encodes that text as the
 * device answers it. apply parses a written command group, runs it through execute on an operable
 * thermostat and records every write, applied or not, in a list bounded to 1000 entries.
 */
#include "Thermostats.h"

#include <QStringList>
#include <cmath>
#include <optional>

namespace devicesim {

namespace {

// decimal decides both parsing (whole or real number) and formatting (integer or at least one
// decimal).
struct StatusKey
{
    const char *name;
    bool decimal;
    double initial;
};

// The status items in the order the device writes them, with what a thermostat has before its
// fixture line says otherwise.
constexpr StatusKey kStatusKeys[] = {
    {"canOperate", false, 1},      {"currentFanSpeed", false, -2}, {"setFanSpeed", false, -2},
    {"iconState", false, 0},       {"state", false, 0},            {"heatCoolState", false, 0},
    {"HVACcontrolMode", false, 0}, {"currentTemp", true, 20},      {"setPoint", true, 20},
};

const QString kCanOperate = QStringLiteral("canOperate");
const QString kSetFanSpeed = QStringLiteral("setFanSpeed");
const QString kIconState = QStringLiteral("iconState");
const QString kHeatCool = QStringLiteral("heatCoolState");
const QString kHvacMode = QStringLiteral("HVACcontrolMode");
const QString kSetPoint = QStringLiteral("setPoint");

// Kept writes: enough for any test, bounded for a stand-in that runs for days by hand.
constexpr qsizetype kMaxWrites = 1000;

// Linear search over the nine keys. nullptr means the name is no status item, and setItems may
// then treat it as a setting.
const StatusKey *statusKey(const QString &name)
{
    for (const StatusKey &k : kStatusKeys)
        if (name == QLatin1String(k.name))
            return &k;
    return nullptr;
}

// Whole keys are rounded, so 2.6 gives "3". Decimals are written with two places, and trailing
// zeros are chopped while the character before the last is not the point. For example, 21.5 goes
// from "21.50" to "21.5", and 70 goes from "70.00" to "70.0".
QString formatValue(const StatusKey &key, double v)
{
    if (!key.decimal)
        return QString::number(qRound(v));
    // Decimals with a point and at least one digit after it: 21.5, 70.0, 21.25.
    QString s = QString::number(v, 'f', 2);
    while (s.endsWith(QLatin1Char('0')) && s.at(s.size() - 2) != QLatin1Char('.'))
        s.chop(1);
    return s;
}

// For whole keys "1.5" fails. For decimal keys any double passes except NaN and infinities.
std::optional<double> parseNumber(const QString &text, bool decimal)
{
    bool ok = false;
    if (!decimal) {
        const int i = text.toInt(&ok);
        return ok ? std::optional<double>(i) : std::nullopt;
    }
    const double d = text.toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

} // namespace

// Builds into a local map and replaces m_thermostats only when every line passes. A failed load
// therefore keeps the previous thermostats. Reported line numbers count from 1 and include blank
// and "#" lines.
bool Thermostats::load(const QString &text, QString *error)
{
    QMap<int, Thermostat> loaded;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        auto fail = [&](const QString &why) {
            if (error)
                *error = QStringLiteral("thermostats.txt line %1: %2").arg(i + 1).arg(why);
            return false;
        };
        bool ok = false;
        // The number is the text before the first space. "3 setPoint=21" gives 3 with the items
        // "setPoint=21", while "0 ..." or "x ..." fails.
        const int number = line.section(QLatin1Char(' '), 0, 0).toInt(&ok);
        if (!ok || number < 1)
            return fail(QStringLiteral("starts with no thermostat number"));
        if (loaded.contains(number))
            return fail(QStringLiteral("thermostat %1 a second time").arg(number));
        Thermostat t;
        // Every key is seeded with its initial value before the line's items, so statusText always
        // finds all nine keys.
        for (const StatusKey &k : kStatusKeys)
            t.status.insert(QLatin1String(k.name), k.initial);
        QString why;
        if (!setItems(t, line.section(QLatin1Char(' '), 1).trimmed(), true, &why))
            return fail(why);
        loaded.insert(number, t);
    }
    m_thermostats = loaded;
    return true;
}

// "rtc3" gives 3 if thermostat 3 exists. "rtc03", "rtc+3", "rtc" and "rtc3x" all give 0, because
// the text after "rtc" must be exactly the decimal form of the number.
int Thermostats::numberOfStatusGroup(const QString &group) const
{
    if (!group.startsWith(QLatin1String("rtc")))
        return 0;
    bool ok = false;
    const int n = group.mid(3).toInt(&ok);
    // Strictly "rtc" and the number as the device writes it: no sign, no leading zero.
    return ok && QString::number(n) == group.mid(3) && m_thermostats.contains(n) ? n : 0;
}

// Static and unaware of the loaded thermostats. "rtc1,4,1,0.0" and "rtc99," pass, while "rtc1" (no
// comma) and "rtc-1,4" (toUInt refuses the sign) do not.
bool Thermostats::isCommandGroup(const QString &group)
{
    if (!group.startsWith(QLatin1String("rtc")) || !group.contains(QLatin1Char(',')))
        return false;
    bool ok = false;
    group.section(QLatin1Char(','), 0, 0).mid(3).toUInt(&ok);
    return ok;
}

QString Thermostats::statusText(int number) const
{
    // An unknown number gives an empty string, so statusValue and status() also return empty
    // results for it.
    const auto it = m_thermostats.constFind(number);
    if (it == m_thermostats.cend())
        return {};
    QStringList items;
    for (const StatusKey &k : kStatusKeys)
        items << QLatin1String(k.name) + QLatin1Char('=') + formatValue(k, it->status.value(QLatin1String(k.name)));
    return items.join(QLatin1Char(','));
}

QString Thermostats::statusValue(int number) const
{
    return contains(number) ? QString::fromLatin1(statusText(number).toUtf8().toBase64()) : QString();
}

QMap<QString, QString> Thermostats::status(int number) const
{
    QMap<QString, QString> out;
    // Splits the formatted text back into key and value, so the values come back as the same
    // strings statusText produces.
    for (const QString &item : statusText(number).split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.insert(item.section(QLatin1Char('='), 0, 0), item.section(QLatin1Char('='), 1));
    return out;
}

QString Thermostats::describeSettings(int number) const
{
    // value() returns a default-constructed Thermostat for an unknown number, which is described
    // with the defaults 5..35 °C, step 0.5 and automatic fan.
    const Thermostat t = m_thermostats.value(number);
    return QStringLiteral("set point %1..%2 °%3 in steps of %4, fan %5")
        .arg(t.minSetPoint)
        .arg(t.maxSetPoint)
        .arg(t.fahrenheit ? QLatin1Char('F') : QLatin1Char('C'))
        .arg(t.step)
        .arg(t.autoFan ? QStringLiteral("-1 (automatic)..3") : QStringLiteral("0..3"));
}

bool Thermostats::set(int number, const QString &items, QString *error)
{
    const auto it = m_thermostats.find(number);
    if (it == m_thermostats.end()) {
        if (error)
            *error = QStringLiteral("no thermostat %1").arg(number);
        return false;
    }
    // setItems works on a copy, and the copy is stored only after every item has passed.
    Thermostat changed = *it;
    if (!setItems(changed, items, false, error))
        return false;
    *it = changed;
    return true;
}

// With withSettings false, only the nine status keys are accepted. With it true, unit (C/F),
// autoFan (0/1), step (>0), min and max are accepted as well. Every item is trimmed, and the value
// is everything after the first "=".
bool Thermostats::setItems(Thermostat &t, const QString &items, bool withSettings, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // The unit chooses the default range; a range given as well wins whatever the order.
    std::optional<double> min, max;
    for (const QString &raw : items.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString item = raw.trimmed();
        if (!item.contains(QLatin1Char('=')))
            return fail(QStringLiteral("\"%1\" is no key=value item").arg(item));
        const QString key = item.section(QLatin1Char('='), 0, 0), value = item.section(QLatin1Char('='), 1);
        if (const StatusKey *k = statusKey(key)) {
            const std::optional<double> v = parseNumber(value, k->decimal);
            if (!v)
                return fail(QStringLiteral("%1 needs %2, not \"%3\"").arg(key, k->decimal ? QStringLiteral("a number") : QStringLiteral("a whole number"), value));
            t.status[key] = *v;
            continue;
        }
        if (!withSettings)
            return fail(QStringLiteral("no status item \"%1\"").arg(key));
        std::optional<double> v = parseNumber(value, true);
        if (key == QLatin1String("unit") && (value == QLatin1String("C") || value == QLatin1String("F"))) {
            t.fahrenheit = value == QLatin1String("F");
        } else if (key == QLatin1String("autoFan") && (value == QLatin1String("0") || value == QLatin1String("1"))) {
            t.autoFan = value == QLatin1String("1");
        } else if (key == QLatin1String("step") && v && *v > 0) {
            t.step = *v;
        } else if (key == QLatin1String("min") && v) {
            min = v;
        } else if (key == QLatin1String("max") && v) {
            max = v;
        } else {
            return fail(QStringLiteral("unknown or bad item \"%1\"").arg(item));
        }
    }
    // Only load passes withSettings, always on a fresh Thermostat, so the range is always reset
    // here. For example, "unit=F" alone gives 41..95, "unit=F,min=50" gives 50..95, and
    // "min=30,max=30" fails as an empty range.
    if (withSettings) {
        t.minSetPoint = min.value_or(t.fahrenheit ? 41 : 5);
        t.maxSetPoint = max.value_or(t.fahrenheit ? 95 : 35);
        if (t.minSetPoint >= t.maxSetPoint)
            return fail(QStringLiteral("the set point range %1..%2 is empty").arg(t.minSetPoint).arg(t.maxSetPoint));
    }
    return true;
}

// "rtc1,4,1,0.0" is split into number 1, command 4 and argument "1". The fourth part is ignored. A
// missing or non-numeric part makes the write unapplied, but the write is still recorded.
int Thermostats::apply(const QString &group)
{
    ThermostatWrite w;
    w.group = group;
    const QStringList parts = group.split(QLatin1Char(','));
    bool numberOk = false, commandOk = false;
    w.number = parts.value(0).mid(3).toInt(&numberOk);
    w.command = parts.value(1).toInt(&commandOk);
    w.argument = parts.value(2);
    const auto it = m_thermostats.find(w.number);
    // A thermostat that cannot be operated (locked, or in a state only the building sets)
    // takes no command at all.
    w.applied = numberOk && commandOk && it != m_thermostats.end() && it->status.value(kCanOperate) == 1
                && execute(*it, w.command, w.argument);
    // The oldest write is dropped once 1000 are kept, so the list never grows past kMaxWrites.
    if (m_writes.size() >= kMaxWrites)
        m_writes.removeFirst();
    m_writes << w;
    // Thermostat numbers start at 1 because load rejects smaller ones, so 0 unambiguously means
    // the write was ignored.
    return w.applied ? w.number : 0;
}

bool Thermostats::execute(Thermostat &t, int command, const QString &argument)
{
    bool ok = false;
    const int value = argument.toInt(&ok);
    // Commands 4, 6 and 7 take only the arguments 1 and -1.
    const bool step = ok && (value == 1 || value == -1);
    QMap<QString, double> &s = t.status;
    switch (command) {
    case 1: s[kIconState] = 2; return true;  // off
    case 2: s[kIconState] = 5; return true;  // eco
    case 3: s[kIconState] = 0; return true;  // normal
    case 11: s[kIconState] = 6; return true; // away
    case 12: s[kIconState] = 3; return true; // building protection
    case 4:
        if (!step)
            return false;
        // The thermostat keeps its set point on its own grid and within its range.
        s[kSetPoint] = qBound(t.minSetPoint, std::round((s[kSetPoint] + value * t.step) / t.step) * t.step, t.maxSetPoint);
        return true;
    case 6:
        if (!step)
            return false;
        s[kHeatCool] = value; // 1 heating, -1 cooling
        return true;
    case 7:
        // A thermostat without a fan (-2) has no speed to step.
        if (!step || s[kSetFanSpeed] == -2)
            return false;
        // The lowest speed is -1 when autoFan is set and 0 otherwise. The highest is 3, so
        // stepping up from 3 stays at 3.
        s[kSetFanSpeed] = qBound(t.autoFan ? -1.0 : 0.0, s[kSetFanSpeed] + value, 3.0);
        return true;
    case 99:
        // Any other mode number makes the write unapplied.
        if (!ok || !QList<int>{0, 1, 3, 6, 9, 14}.contains(value))
            return false;
        s[kHvacMode] = value;
        return true;
    default:
        return false;
    }
}

} // namespace devicesim
