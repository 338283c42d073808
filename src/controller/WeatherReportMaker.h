#pragma once
// Weather reports as a device publishes them, made up around a given moment: the standard
// Base64 of {"data": ...} wrapping a forecast in the member layout of a One Call response
// (current conditions, 48 hourly and 8 daily entries, kelvin and m/s). The demonstrations
// publish them, and the stand-in device, the tests and the generator tool hovra-weathergen
// use the same maker.

#include <QByteArray>
#include <QString>

enum class WeatherReportKind {
    Fresh,     // current and hourly data around now
    Stale,     // made two days ago: nothing within half an hour of now
    Partial,   // current and twelve hours, no daily entries, some members missing
    Malformed, // Base64 of text that is no JSON object with "data"
    WrongTypes // a report whose members have unexpected JSON types
};

// The JSON text of a report (before Base64) for now (Unix seconds, UTC); seed varies the weather.
QByteArray makeWeatherJson(qint64 now, WeatherReportKind kind, quint32 seed = 1);
// The value as published: Base64 of makeWeatherJson.
QString makeWeatherReport(qint64 now, WeatherReportKind kind, quint32 seed = 1);
