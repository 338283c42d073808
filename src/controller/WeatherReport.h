#pragma once
// The weather report a device publishes as a group value, and what the weather views make of
// it. No widgets: the weather view of list pages and of photo pages both show one
// WeatherReport and format its numbers here.
//
// The value is the standard Base64 of a JSON object whose member "data" holds a forecast in
// the member layout of a One Call response: "current", "hourly" and "daily" entries with Unix
// times, temperatures in kelvin and wind in m/s.

#include <QLocale>
#include <QString>

#include <array>

// One shown moment. Numbers below -998 are unset.
struct WeatherRecord
{
    static constexpr float kUnset = -999.0f;
    static bool isSet(float v) { return v > -998.0f; }

    quint64 time = 0; // Unix seconds, UTC; 0: never filled
    QString iconCode;
    float temperature = kUnset; // kelvin
    float minimum = kUnset;
    float maximum = kUnset;
    float windSpeed = kUnset;  // m/s
    float windDegree = kUnset; // where the wind comes from, 0 north, clockwise
    float rainChance = kUnset; // percent
    float rainMm = kUnset;
    float clouds = kUnset; // percent
};

// The options of a weather component ("key=value" items separated by ","; keys compare
// exactly, letter case counts; a later item wins; an unreadable value keeps the default).
struct WeatherOptions
{
    int layout = 1;          // "type": 1 compact, 2 extended
    int forecast = 0;        // "ifc": 0 none, 1 every three hours, 2 daily
    int temperatureUnit = 1; // "tunits": 0 K, 1 °C, 2 °F
    int windUnit = 1;        // "wunits": 0 m/s, 1 km/h, 2 Beaufort
    int temperatureDecimals = 0;
    int windDecimals = 0;
    int extra = 1;           // "wind": 0 nothing, 1 wind, 2 rain
    bool tapForecast = true; // "tap"
    bool tapExtra = true;    // "tap2"

    static WeatherOptions parse(const QString &options);
    // A click: toggles hourly and daily forecast, and wind and rain, where allowed. True when
    // anything changed.
    bool toggle();
};

class WeatherReport
{
public:
    // Longest value read (a Base64 text; the protocol's line limit is lower still).
    static constexpr qsizetype kMaxValueChars = 256 * 1024;
    // The same text again within this time is not read again.
    static constexpr qint64 kRepeatSeconds = 180;
    // A current record older than this shows the error display.
    static constexpr qint64 kStaleSeconds = 3600;

    WeatherRecord current;
    std::array<WeatherRecord, 4> hours; // in 3, 6, 9 and 12 hours
    std::array<WeatherRecord, 4> days;  // tomorrow and the three days after

    // Takes a report at now (Unix seconds, UTC). False when nothing was read: the same text
    // within kRepeatSeconds of reading it, or a text that is too long. A text that does not
    // read as a report counts as read (and changes no record).
    bool take(const QString &text, qint64 now);
    // When a current record was last taken (Unix seconds), 0 for never.
    qint64 lastCurrent() const { return m_lastCurrent; }
    bool stale(qint64 now) const;
    // Whether a host should ask the device for a report now: not while a current record is
    // fresh, and at most once per kRepeatSeconds while it is not. Asking is recorded.
    bool shouldAsk(qint64 now);

    // ---- Texts (numbers in the locale given) ----
    static QString temperatureText(float kelvin, const WeatherOptions &o, const QLocale &l = QLocale());
    static QString windSpeedText(float ms, const WeatherOptions &o, const QLocale &l = QLocale());
    static int beaufort(float ms);
    // The language key of the direction ("WindN" .. "WindNNW"); empty when unset.
    static QString directionKey(float degrees);
    static QString rainAmountText(float mm, const QLocale &l = QLocale());
    static QString rainChanceText(float percent, const QLocale &l = QLocale());

private:
    QString m_lastData;
    qint64 m_lastDataAt = 0;
    bool m_hasData = false;
    qint64 m_lastCurrent = 0;
    qint64 m_lastAsk = 0;
    bool m_asked = false;
};
