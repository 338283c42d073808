// A thermostat's status as the device sends it (Base64 of "key=value" items) and the options of
// a thermostat component, with the dial and step arithmetic they feed.
#include "Thermostat.h"

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    // The first line is a component's options, the rest the device's value.
    const qsizetype nl = text.indexOf(QLatin1Char('\n'));
    const ThermostatOptions o = ThermostatOptions::fromExtra(nl < 0 ? QString() : text.left(nl));
    const QString value = nl < 0 ? text : text.mid(nl + 1);
    for (const auto &s : {ThermostatStatus::fromBase64(value), ThermostatStatus::fromText(value)}) {
        if (!s)
            continue;
        const auto back = ThermostatStatus::fromBase64(s->toBase64());
        if (!back || back->toText() != s->toText())
            __builtin_trap();
        thermostatTemperatureText(s->setPoint, o);
        const int steps = thermostatSteps(s->setPoint, o.maxComfTemp, o);
        if (std::abs(steps) > std::lround(std::ceil((o.maxComfTemp - o.minComfTemp) / o.stepSize)) + 1)
            __builtin_trap();
        thermostatDialFraction(s->setPoint, o);
        activeThermostatButton(o, *s);
    }
    if (o.stepSize <= 0 || !(o.maxComfTemp > o.minComfTemp))
        __builtin_trap();
    for (double dx : {-1.0, 0.0, 0.5, 1.0})
        thermostatDialSetPoint(dx * 100, -80, 100, o);
    return 0;
}
