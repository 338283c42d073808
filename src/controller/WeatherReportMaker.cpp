/*
 * Builds synthetic weather reports for a given time and seed, in the JSON layout that
 * WeatherReport::take reads. Some kinds spoil the report in fixed ways. One Random, seeded from
 * the caller's seed, drives every choice in a fixed order, so equal now, kind and seed give equal
 * bytes. makeWeatherJson assembles a current entry, hourly entries on the hour and daily entries
 * at a fixed time of day; makeWeatherReport Base64-encodes the compact result.
 */
#include "WeatherReportMaker.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// A small deterministic generator: the same seed gives the same weather.
struct Random
{
    quint32 state;
    double next()
    {
        // Unsigned arithmetic wraps modulo 2^32. The top 24 bits divided by 2^24 give a value in
        // [0, 1).
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    }
    // Uniform in [a, b), because next() stays below 1.
    double between(double a, double b) { return a + (b - a) * next(); }
};

struct Sky
{
    int id;
    const char *main;
    const char *description;
    const char *icon; // without the day or night letter
};

const Sky kSkies[] = {
    {800, "Clear", "clear sky", "01"},        {801, "Clouds", "few clouds", "02"},
    {802, "Clouds", "scattered clouds", "03"}, {804, "Clouds", "overcast clouds", "04"},
    {500, "Rain", "light rain", "10"},         {502, "Rain", "heavy intensity rain", "09"},
    {211, "Thunderstorm", "thunderstorm", "11"}, {600, "Snow", "light snow", "13"},
    {741, "Fog", "fog", "50"},
};

double round2(double v)
{
    // Rounds to two decimals, so 273.456 becomes 273.46.
    return std::round(v * 100) / 100;
}

QJsonArray weatherOf(const Sky &s, bool day)
{
    // A one-element array, since take reads only the first icon. Icon "01" becomes "01d" by day
    // and "01n" by night.
    return QJsonArray{QJsonObject{{"id", s.id},
                                  {"main", QLatin1String(s.main)},
                                  {"description", QLatin1String(s.description)},
                                  {"icon", QLatin1String(s.icon) + QLatin1String(day ? "d" : "n")}}};
}

// Temperature in kelvin at a moment: a daily cycle around a mean that drifts with the seed.
double kelvinAt(qint64 t, double mean)
{
    // The double modulo keeps the hour in 0..24 for negative t too. The sine peaks at 15:00 UTC, 5
    // K above the mean; a mean of 10 then gives 288.15 K.
    const double hour = double((t % 86400 + 86400) % 86400) / 3600.0;
    return 273.15 + mean + 5.0 * std::sin((hour - 9.0) / 24.0 * 2 * M_PI);
}

bool isDay(qint64 t)
{
    // Daytime runs from 07:00 to 18:59 UTC.
    const qint64 hour = (t % 86400 + 86400) % 86400 / 3600;
    return hour >= 7 && hour < 19;
}

QJsonObject entry(qint64 t, double mean, Random &r, bool hourly)
{
    // Truncating a draw from [0, 8.999) gives indices 0..8, always inside the nine skies.
    const Sky &sky = kSkies[int(r.between(0, std::size(kSkies) - 0.001))];
    // The order of the r calls fixes the output, so any added call shifts every later value for
    // the same seed.
    const double temp = round2(kelvinAt(t, mean) + r.between(-0.8, 0.8));
    QJsonObject o{{"dt", t},
                  {"temp", temp},
                  {"feels_like", round2(temp - r.between(0, 3))},
                  {"pressure", int(r.between(995, 1030))},
                  {"humidity", int(r.between(40, 95))},
                  {"dew_point", round2(temp - r.between(2, 9))},
                  {"uvi", round2(isDay(t) ? r.between(0, 6) : 0)},
                  {"clouds", int(r.between(0, 100))},
                  {"visibility", 10000},
                  {"wind_speed", round2(r.between(0.3, 14))},
                  {"wind_deg", int(r.between(0, 360))},
                  {"wind_gust", round2(r.between(1, 20))},
                  {"weather", weatherOf(sky, isDay(t))}};
    // Only hourly entries get "pop"; the current entry has none.
    if (hourly)
        o.insert(QLatin1String("pop"), round2(r.between(0, 1)));
    // Ids 500..599 get a rain object with "1h" and 600..699 a snow object; take's amountOf reads
    // both.
    if (sky.id >= 500 && sky.id < 600)
        o.insert(QLatin1String("rain"), QJsonObject{{"1h", round2(r.between(0.1, 4))}});
    if (sky.id >= 600 && sky.id < 700)
        o.insert(QLatin1String("snow"), QJsonObject{{"1h", round2(r.between(0.1, 2))}});
    return o;
}

QJsonObject dailyEntry(qint64 t, double mean, Random &r)
{
    const Sky &sky = kSkies[int(r.between(0, std::size(kSkies) - 0.001))];
    // A daily temperature has no daily cycle and lies from 2 below to 4 above the mean.
    const double day = round2(273.15 + mean + r.between(-2, 4));
    const double min = round2(day - r.between(3, 8)), max = round2(day + r.between(1, 4));
    QJsonObject o{{"dt", t},
                  {"sunrise", t - 5 * 3600},
                  {"sunset", t + 7 * 3600},
                  {"moonrise", t - 2 * 3600},
                  {"moonset", t + 9 * 3600},
                  {"moon_phase", round2(r.between(0, 1))},
                  {"summary", QStringLiteral("Expect a day of %1").arg(QLatin1String(sky.description))},
                  {"temp", QJsonObject{{"day", day},
                                       {"min", min},
                                       {"max", max},
                                       {"night", round2(min + 1)},
                                       {"eve", round2(day - 1)},
                                       {"morn", round2(min + 0.5)}}},
                  {"feels_like", QJsonObject{{"day", round2(day - 1)},
                                             {"night", round2(min)},
                                             {"eve", round2(day - 2)},
                                             {"morn", round2(min - 1)}}},
                  {"pressure", int(r.between(995, 1030))},
                  {"humidity", int(r.between(40, 95))},
                  {"dew_point", round2(min - 2)},
                  {"wind_speed", round2(r.between(0.5, 12))},
                  {"wind_deg", int(r.between(0, 360))},
                  {"wind_gust", round2(r.between(2, 18))},
                  {"weather", weatherOf(sky, true)},
                  {"clouds", int(r.between(0, 100))},
                  {"pop", round2(r.between(0, 1))},
                  {"uvi", round2(r.between(0, 7))}};
    // Daily rain and snow are plain numbers, unlike the hourly objects; amountOf accepts both
    // forms.
    if (sky.id >= 500 && sky.id < 600)
        o.insert(QLatin1String("rain"), round2(r.between(0.2, 12)));
    if (sky.id >= 600 && sky.id < 700)
        o.insert(QLatin1String("snow"), round2(r.between(0.2, 5)));
    return o;
}

} // namespace

QByteArray makeWeatherJson(qint64 now, WeatherReportKind kind, quint32 seed)
{
    // The JSON stops mid-value, so parsing fails and take changes no record.
    if (kind == WeatherReportKind::Malformed)
        return QByteArrayLiteral("{\"data\": {\"current\": {\"dt\": ");
    // The seed is scrambled before use. The first draw is the mean, 2..18 degrees above freezing.
    Random r{seed * 2654435761u + 7};
    const double mean = r.between(2, 18);
    // A stale report was made two days ago and never renewed.
    const qint64 made = kind == WeatherReportKind::Stale ? now - 2 * 86400 : now;
    // Start of the UTC hour: a made of 10000 gives 7200.
    const qint64 hour = made - (made % 3600 + 3600) % 3600;
    // A local noon of each day (the time zone below is UTC+1).
    const qint64 noon = made - (made % 86400 + 86400) % 86400 + 11 * 3600;
    // Five minutes before made, so in a normal report the current entry is 300 s old, inside
    // take's 30-minute window.
    QJsonObject current = entry(made - 300, mean, r, false);
    current.insert(QLatin1String("sunrise"), noon - 5 * 3600);
    current.insert(QLatin1String("sunset"), noon + 7 * 3600);
    QJsonArray hourly;
    // With only 12 hourly entries and no daily array, the 12-hour slot and every day slot stay
    // unmatched.
    const int hours = kind == WeatherReportKind::Partial ? 12 : 48;
    for (int i = 0; i < hours; ++i) {
        QJsonObject e = entry(hour + i * 3600, mean, r, true);
        // Every third entry starting at index 1 loses its weather array, which gives an empty
        // icon.
        if (kind == WeatherReportKind::Partial && i % 3 == 1)
            e.remove(QLatin1String("weather"));
        // WrongTypes cycles over the entries: a text "dt" makes the entry skipped, an array "temp"
        // is refused by numberOf, and a string "weather" reads as an empty array.
        if (kind == WeatherReportKind::WrongTypes && i % 4 == 0)
            e.insert(QLatin1String("dt"), QStringLiteral("soon"));
        if (kind == WeatherReportKind::WrongTypes && i % 4 == 1)
            e.insert(QLatin1String("temp"), QJsonArray{1, 2});
        if (kind == WeatherReportKind::WrongTypes && i % 4 == 2)
            e.insert(QLatin1String("weather"), QStringLiteral("sunny"));
        hourly.append(e);
    }
    QJsonObject data{{"lat", 52.37}, {"lon", 4.89}, {"timezone", "Europe/Amsterdam"}, {"timezone_offset", 3600}};
    // A text wind speed is refused by numberOf, so that field keeps its earlier value.
    if (kind == WeatherReportKind::WrongTypes)
        current.insert(QLatin1String("wind_speed"), QStringLiteral("fresh"));
    data.insert(QLatin1String("current"), current);
    data.insert(QLatin1String("hourly"), hourly);
    if (kind != WeatherReportKind::Partial) {
        QJsonArray daily;
        // Eight daily entries, starting with the current day at noon.
        for (int i = 0; i < 8; ++i)
            daily.append(dailyEntry(noon + i * 86400, mean, r));
        data.insert(QLatin1String("daily"), daily);
    }
    return QJsonDocument(QJsonObject{{"data", data}}).toJson(QJsonDocument::Compact);
}

QString makeWeatherReport(qint64 now, WeatherReportKind kind, quint32 seed)
{
    // Base64 output is ASCII, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(makeWeatherJson(now, kind, seed).toBase64());
}
