#pragma once
// The device's room thermostats. Thermostat n answers for the status group "rtc<n>" with the
// Base64 of its "key=value,..." status and takes commands as writes to the group
// "rtc<n>,<command>,<argument>,0.0". Each has its own range and step for the set point and may
// or may not have an automatic fan speed; those are settings of the thermostat, not status.

#include <QList>
#include <QMap>
#include <QString>

namespace devicesim {

// One thermostat write as the device received it.
struct ThermostatWrite
{
    QString group;        // the written group as sent, e.g. "rtc1,4,1,0.0"
    int number = 0;       // the thermostat it names
    int command = 0;
    QString argument;
    bool applied = false; // false: ignored (unknown thermostat or command, bad argument, not operable)
};

class Thermostats
{
public:
    // The fixture's text: one thermostat a line, "<number> key=value,key=value..." (see README).
    bool load(const QString &text, QString *error);

    bool contains(int number) const { return m_thermostats.contains(number); }
    QList<int> numbers() const { return m_thermostats.keys(); }

    // "rtc<n>" for an existing thermostat's status group; 0 for anything else.
    int numberOfStatusGroup(const QString &group) const;
    // Whether a written group is a thermostat command ("rtc<n>," ...), known thermostat or not.
    static bool isCommandGroup(const QString &group);

    // The status as the device answers it: standard Base64 of statusText.
    QString statusValue(int number) const;
    QString statusText(int number) const;
    // The status items by key; empty for an unknown thermostat.
    QMap<QString, QString> status(int number) const;
    // Range, step and fan, for people reading the control port.
    QString describeSettings(int number) const;

    // Applies a command write; returns the thermostat whose status changed (to be pushed), or 0
    // when the write was ignored. Every write is recorded.
    int apply(const QString &group);
    QList<ThermostatWrite> writes() const { return m_writes; }

    // Sets status items from "key=value[,key=value...]"; a bad key or number changes nothing.
    bool set(int number, const QString &items, QString *error);

private:
    struct Thermostat
    {
        QMap<QString, double> status;
        bool fahrenheit = false;
        double minSetPoint = 5, maxSetPoint = 35, step = 0.5;
        bool autoFan = true;
    };

    static bool setItems(Thermostat &t, const QString &items, bool withSettings, QString *error);
    static bool execute(Thermostat &t, int command, const QString &argument);

    QMap<int, Thermostat> m_thermostats;
    QList<ThermostatWrite> m_writes;
};

} // namespace devicesim
