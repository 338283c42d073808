// A weather report as the device publishes it (Base64 of {"data": ...}), taken by the weather
// report; the input is tried as the value itself and as the JSON inside it, and every record
// is put into words.
#include "WeatherReport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qint64 now = 1765000000;
    WeatherReport w;
    w.take(QString::fromUtf8(bytes), now);
    w.take(QString::fromLatin1(bytes.toBase64()), now + 10);
    if (w.lastCurrent() != 0 && w.lastCurrent() != now && w.lastCurrent() != now + 10)
        __builtin_trap();
    WeatherOptions o = WeatherOptions::parse(QString::fromUtf8(bytes.left(200)));
    const QLocale german(QStringLiteral("de_DE"));
    auto words = [&](const WeatherRecord &r) {
        WeatherReport::temperatureText(r.temperature, o, german);
        WeatherReport::windSpeedText(r.windSpeed, o, german);
        const int b = WeatherReport::beaufort(r.windSpeed);
        if (b < 0 || b > 12)
            __builtin_trap();
        const QString key = WeatherReport::directionKey(r.windDegree);
        if (WeatherRecord::isSet(r.windDegree) && !key.startsWith(QLatin1String("Wind")))
            __builtin_trap();
        WeatherReport::rainAmountText(r.rainMm, german);
        WeatherReport::rainChanceText(r.rainChance, german);
    };
    words(w.current);
    for (const WeatherRecord &r : w.hours)
        words(r);
    for (const WeatherRecord &r : w.days)
        words(r);
    o.toggle();
    w.shouldAsk(now + 100);
    w.stale(now + 4000);
    return 0;
}
