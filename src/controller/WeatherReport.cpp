/*
 * Turns a weather report text into one current record plus four 3-hour and four daily forecast
 * records, and formats their numbers for display. take() Base64-decodes the text and parses its
 * JSON. It then picks the entries whose times lie nearest now, or nearest now plus whole 3-hour or
 * 1-day steps, and copies them in through fill(). Afterwards the daily entry nearest now is merged
 * into the current record, filling only fields that are still unset. The timestamps shared by
 * take(), stale() and shouldAsk() limit how often texts are re-read and reports requested.
 */
#include "WeatherReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <optional>

namespace {

// Unix times beyond this are no moment of a forecast: such an entry is skipped.
constexpr double kMaxTime = 1e13;

// Accepts "dt" only when it is a number below kMaxTime in magnitude; NaN fails the comparison, and
// any fraction is truncated toward zero.
std::optional<qint64> timeOf(const QJsonObject &e)
{
    const QJsonValue v = e.value(QLatin1String("dt"));
    if (!v.isDouble() || !(std::fabs(v.toDouble()) < kMaxTime))
        return std::nullopt;
    return qint64(v.toDouble());
}

std::optional<float> numberOf(const QJsonValue &v)
{
    // Refuses non-numbers, NaN, infinity and magnitudes above 1e9, so the conversion to float
    // stays finite.
    if (!v.isDouble() || !std::isfinite(v.toDouble()) || std::fabs(v.toDouble()) > 1e9)
        return std::nullopt;
    return float(v.toDouble());
}

// "rain" and "snow": a number, or an object whose "1h" is one.
std::optional<float> amountOf(const QJsonValue &v)
{
    // Both {"1h": 0.4} and 0.4 give 0.4; an object without "1h" gives nothing.
    return v.isObject() ? numberOf(v.toObject().value(QLatin1String("1h"))) : numberOf(v);
}

// Copies entry e into r. Without merge, every number present overwrites. With merge, only unset
// fields (or a time still 0) are filled, so values already taken from a current entry win. In both
// cases the icon is cleared and set again from e.
void fill(WeatherRecord &r, const QJsonObject &e, bool merge)
{
    auto put = [merge](float &field, std::optional<float> v) {
        if (v && (!merge || !WeatherRecord::isSet(field)))
            field = *v;
    };
    r.iconCode.clear();
    // A negative time is clamped to 0, which then reads as never filled.
    if (const auto t = timeOf(e); t && (!merge || r.time == 0))
        r.time = quint64(std::max<qint64>(0, *t));
    const QJsonValue temp = e.value(QLatin1String("temp"));
    if (temp.isObject()) {
        const QJsonObject o = temp.toObject();
        put(r.temperature, numberOf(o.value(QLatin1String("day"))));
        put(r.minimum, numberOf(o.value(QLatin1String("min"))));
        put(r.maximum, numberOf(o.value(QLatin1String("max"))));
    } else {
        put(r.temperature, numberOf(temp));
    }
    put(r.windSpeed, numberOf(e.value(QLatin1String("wind_speed"))));
    put(r.windDegree, numberOf(e.value(QLatin1String("wind_deg"))));
    put(r.clouds, numberOf(e.value(QLatin1String("clouds"))));
    // Rain chance and amount are written only while merging. A "pop" of 0.35 becomes 35 percent,
    // and rain 1.2 plus snow 0.5 gives 1.7 mm. Missing members count as 0, so these fields do not
    // stay unset.
    if (merge) {
        if (!WeatherRecord::isSet(r.rainChance)) {
            r.rainChance = 0;
            if (const auto pop = numberOf(e.value(QLatin1String("pop"))))
                r.rainChance = *pop * 100;
        }
        if (!WeatherRecord::isSet(r.rainMm)) {
            r.rainMm = 0;
            if (const auto rain = amountOf(e.value(QLatin1String("rain"))))
                r.rainMm += *rain;
            if (const auto snow = amountOf(e.value(QLatin1String("snow"))))
                r.rainMm += *snow;
        }
    }
    const QJsonArray weather = e.value(QLatin1String("weather")).toArray();
    // Only the first weather entry's icon is used, cut to 16 characters; a missing icon leaves
    // empty text.
    if (!weather.isEmpty())
        r.iconCode = weather.first().toObject().value(QLatin1String("icon")).toString().left(16);
}

QString fixed(double v, int decimals, const QLocale &l)
{
    // Decimals are clamped to 0..6, so Tdecimals=20 prints six decimals.
    return l.toString(v, 'f', std::clamp(decimals, 0, 6));
}

} // namespace

WeatherOptions WeatherOptions::parse(const QString &options)
{
    WeatherOptions o;
    // Items without '=' or without an integer value are skipped, so "type=2,foo,ifc=x" sets only
    // the layout. Unknown keys are ignored.
    for (const QString &item : options.split(QLatin1Char(','))) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = item.left(eq).trimmed();
        bool ok = false;
        // The value is trimmed before conversion, so " tunits = 2 " is read as 2.
        const int v = item.mid(eq + 1).trimmed().toInt(&ok);
        if (!ok)
            continue;
        if (key == QLatin1String("type"))
            o.layout = v;
        else if (key == QLatin1String("ifc"))
            o.forecast = v;
        else if (key == QLatin1String("tunits"))
            o.temperatureUnit = v;
        else if (key == QLatin1String("wunits"))
            o.windUnit = v;
        else if (key == QLatin1String("Tdecimals"))
            o.temperatureDecimals = v;
        else if (key == QLatin1String("Wdecimals"))
            o.windDecimals = v;
        else if (key == QLatin1String("wind"))
            o.extra = v;
        else if (key == QLatin1String("tap"))
            o.tapForecast = v == 1;
        else if (key == QLatin1String("tap2"))
            o.tapExtra = v == 1;
    }
    return o;
}

bool WeatherOptions::toggle()
{
    bool changed = false;
    // Cycles 1 to 2 and back to 1, while 0 stays off. Any value above 2, such as 5, goes to 1.
    if (forecast != 0 && tapForecast) {
        forecast = forecast + 1 > 2 ? 1 : forecast + 1;
        changed = true;
    }
    if (extra != 0 && tapExtra) {
        extra = extra + 1 > 2 ? 1 : extra + 1;
        changed = true;
    }
    return changed;
}

bool WeatherReport::take(const QString &text, qint64 now)
{
    // A text that is too long is not recorded, so it is not throttled as a repeat.
    if (text.size() > kMaxValueChars)
        return false;
    // A repeated text is skipped for a while; when a current record was last taken is kept
    // apart, so a device that keeps publishing an old report ends up on the error display.
    if (m_hasData && text == m_lastData && now - m_lastDataAt < kRepeatSeconds && now >= m_lastDataAt)
        return false;
    // Recorded before decoding, so a text that fails to decode is also skipped when it repeats.
    m_lastData = text;
    m_lastDataAt = now;
    m_hasData = true;

    const auto bytes = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // An undecodable text still returns true: it counts as read and changes no record.
    if (!bytes)
        return true;
    const QJsonDocument json = QJsonDocument::fromJson(*bytes);
    const QJsonValue dataValue = json.object().value(QLatin1String("data"));
    // json.object() gives an empty object for a non-object document, so looking up "data" before
    // checking isObject() does no harm.
    if (!json.isObject() || !dataValue.isObject())
        return true;
    const QJsonObject data = dataValue.toObject();

    std::optional<QJsonObject> candidate;
    qint64 candidateAge = 0;
    const QJsonValue currentValue = data.value(QLatin1String("current"));
    if (currentValue.isObject()) {
        if (const auto t = timeOf(currentValue.toObject())) {
            // A current entry counts only within 30 minutes either side of now.
            const qint64 age = std::llabs(now - *t);
            if (age < 1800) {
                candidate = currentValue.toObject();
                candidateAge = age;
            }
        }
    }
    std::array<std::optional<QJsonObject>, 4> hourly;
    for (const QJsonValue &v : data.value(QLatin1String("hourly")).toArray()) {
        const QJsonObject e = v.toObject();
        const auto t = timeOf(e);
        if (!t)
            continue;
        const qint64 distance = std::llabs(now - *t);
        // An hourly entry nearer than the current entry replaces it. If current is 20 minutes off
        // and an hourly entry is 5 minutes off, the hourly one wins; on a tie the earlier pick
        // stays.
        if (distance <= 1800 && (!candidate || distance < candidateAge)) {
            candidate = e;
            candidateAge = distance;
        }
        // Matches each entry to slots 3, 6, 9 and 12 hours ahead, within 30 minutes either way. An
        // entry at now+21600 fills hours[1]; when several entries match a slot, the last one in
        // the array wins.
        for (int k = 1; k <= 4; ++k)
            if (std::llabs(now + k * 10800 - *t) <= 1800)
                hourly[size_t(k - 1)] = e;
    }
    // m_lastCurrent moves only when a recent entry was found, so a report without one does not
    // delay stale() or shouldAsk().
    if (candidate) {
        fill(current, *candidate, false);
        m_lastCurrent = now;
    }
    // Slots without a match keep their previous contents.
    for (size_t k = 0; k < 4; ++k)
        if (hourly[k])
            fill(hours[k], *hourly[k], false);

    std::optional<QJsonObject> today;
    qint64 todayDistance = 0;
    std::array<std::optional<QJsonObject>, 4> daily;
    for (const QJsonValue &v : data.value(QLatin1String("daily")).toArray()) {
        const QJsonObject e = v.toObject();
        const auto t = timeOf(e);
        if (!t)
            continue;
        const qint64 distance = std::llabs(now - *t);
        // The daily entry nearest now, within 12 hours, becomes today's.
        if (distance <= 43200 && (!today || distance < todayDistance)) {
            today = e;
            todayDistance = distance;
        }
        // Day slots lie k whole days ahead, within 12 hours either way.
        for (int k = 1; k <= 4; ++k)
            if (std::llabs(now + k * 86400 - *t) <= 43200)
                daily[size_t(k - 1)] = e;
    }
    // Runs after the current fill, so current values take precedence. The icon is still replaced,
    // by the daily entry's icon or by empty text.
    if (today)
        fill(current, *today, true);
    for (size_t k = 0; k < 4; ++k)
        if (daily[k])
            fill(days[k], *daily[k], false);
    return true;
}

bool WeatherReport::stale(qint64 now) const
{
    // Never stale before any current record was taken. The absolute difference also counts a clock
    // that has gone back more than an hour.
    return m_lastCurrent != 0 && std::llabs(now - m_lastCurrent) > kStaleSeconds;
}

bool WeatherReport::shouldAsk(qint64 now)
{
    // The `now >=` checks let a clock that has gone back before the stored time ask again.
    if (m_lastCurrent != 0 && now - m_lastCurrent < kRepeatSeconds && now >= m_lastCurrent)
        return false;
    if (m_asked && now - m_lastAsk < kRepeatSeconds && now >= m_lastAsk)
        return false;
    m_asked = true;
    m_lastAsk = now;
    return true;
}

QString WeatherReport::temperatureText(float kelvin, const WeatherOptions &o, const QLocale &l)
{
    if (!WeatherRecord::isSet(kelvin))
        return QStringLiteral("- ");
    double v = kelvin;
    // Unit 0 or any unknown unit keeps kelvin. For 293.15 K the value is 20 in °C and 68 in °F.
    if (o.temperatureUnit == 1)
        v = v - 273.15;
    else if (o.temperatureUnit == 2)
        v = (v - 273.15) * 9 / 5 + 32;
    QString text = fixed(v, o.temperatureDecimals, l);
    // No "-0" for a value that rounds to zero.
    if (text.startsWith(l.negativeSign()) && fixed(0, o.temperatureDecimals, l) == text.mid(l.negativeSign().size()))
        text = text.mid(l.negativeSign().size());
    // The degree sign is added only for °C and °F; kelvin is shown bare.
    return o.temperatureUnit == 1 || o.temperatureUnit == 2 ? text + QChar(0x00B0) : text;
}

int WeatherReport::beaufort(float ms)
{
    // Each bound is the lowest speed of the next Beaufort number. At 9.0 m/s the loop passes 8.0
    // but not 10.8 and returns 5; 32.7 and above gives 12.
    static const float bounds[] = {0.5f, 1.5f, 3.4f, 5.5f, 8.0f, 10.8f, 13.9f, 17.2f, 20.8f, 24.5f, 28.5f, 32.7f};
    int n = 0;
    for (float b : bounds) {
        if (ms < b)
            return n;
        ++n;
    }
    return 12;
}

QString WeatherReport::windSpeedText(float ms, const WeatherOptions &o, const QLocale &l)
{
    // An unset speed (-999) falls below -1 and is shown as a dash.
    if (ms < -1)
        return QStringLiteral("- ");
    if (o.windUnit == 1)
        return fixed(ms * 3.6, o.windDecimals, l) + QStringLiteral(" km/h");
    if (o.windUnit == 2)
        return l.toString(beaufort(ms)) + QStringLiteral(" Bft");
    return fixed(ms, o.windDecimals, l) + QStringLiteral(" m/s");
}

QString WeatherReport::directionKey(float degrees)
{
    if (!WeatherRecord::isSet(degrees))
        return QString();
    static const char *const keys[] = {"WindN",  "WindNNO", "WindNO", "WindONO", "WindO",  "WindOZO",
                                       "WindZO", "WindZZO", "WindZ",  "WindZZW", "WindZW", "WindWZW",
                                       "WindW",  "WindWNW", "WindNW", "WindNNW", "WindN"};
    // fmod keeps the sign, so -30 becomes 330. That gives 330/22.5+0.5 = 15.17 and sector 15. At
    // 350 degrees the sector is 16, the repeated north at the end of the table.
    double d = std::fmod(double(degrees), 360.0);
    if (d < 0)
        d += 360.0;
    const int sector = int(std::floor(d / 22.5 + 0.5));
    // Any sector outside 0..16 falls back to the first key.
    return QLatin1String(sector >= 0 && sector <= 16 ? keys[sector] : keys[0]);
}

QString WeatherReport::rainAmountText(float mm, const QLocale &l)
{
    if (!WeatherRecord::isSet(mm))
        return QString();
    // Rounded to whole millimetres, so 0.4 shows as "0 mm".
    return fixed(mm, 0, l) + QStringLiteral(" mm");
}

QString WeatherReport::rainChanceText(float percent, const QLocale &l)
{
    if (!WeatherRecord::isSet(percent))
        return QString();
    return fixed(percent, 0, l) + QStringLiteral(" %");
}
