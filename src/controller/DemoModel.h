#pragma once
// The small house the demo controller imitates: 101 value slots, the six demo scenes with
// their parts, the demo schedule entries, and the table that maps the group addresses of the
// demo configurations to slots. The demonstrations use the slot numbers as status groups.

#include "DemoAddressTable.h"
#include "Thermostat.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <vector>

class DeviceRequest;

// One value slot.
struct StatusInfo
{
    quint8 t = 0; // 0 no value, 1 integer, 2 decimal
    int i = 0;
    float f = 0;

    // Stores s by the slot's type: an integer slot takes a whole number (a decimal text is
    // rounded), a decimal slot reads "," or "." as separator. A slot without type ignores it.
    void setValue(const QString &s);
    // The value as a device writes it: a whole number, or a decimal with "." whatever the
    // system's locale; empty without a type.
    QString getValue() const;
};

// Decimal text of a single-precision value: shortest form that reads back, "." as separator.
QString demoDecimalText(float v);

// One component of a demo scene. stype: 0 switch, 1 dimmer.
struct SceneInfoPart
{
    int sid = 0;     // slot number
    QString name;    // text key of the component's name (translated when written)
    int stype = 0;
    int enabled = 0; // 1: part of the scene
    int ival = 0;
    float fval = 0;

    void init(int isid, const QString &iname, int itype, int ien, int iival, float ifval);
};

// One demo scene.
struct SceneInfo
{
    int sid = 0;
    QString name; // text key, translated when written
    std::vector<SceneInfoPart> parts;

    // Fills name and parts for one of the six known scene ids; false for any other id.
    bool init(int isid);
};

// The scene ids of the demonstrations, in the order the scene list shows them.
const std::array<int, 6> &demoSceneIDs();

// One element of a saved schedule's actions or times, field by field in document order.
struct ScheduleElement
{
    QList<QPair<QString, QString>> fields;
};

// One demo schedule entry.
struct ScheduleInfo
{
    int sid = 0; // entry number
    QString name;
    bool nameIsKey = false; // name is a text key (the built-in entry), translated when written
    int stype = 0;
    int enabled = 1;
    int enabledComp = -1;
    int enabledCompOpt = 0;
    int fromdd = 0, todd = 0;
    int year = 0, month = 0, day = 0, wday = 0, hour = 0, minute = 0;
    int sceneID = -1, compID = -1;
    int ival = 0;
    float fval = 0;
    int rval = 0, gval = 0, bval = 0;
    QString command;
    std::vector<ScheduleElement> actions;
    std::vector<ScheduleElement> times;
};

// A queued statistics request.
struct StatusRequest
{
    int sid = 0;
    DeviceRequest *Sender = nullptr;
    int demo = 0;
};

// The house at creation: slot types and start values, the six scenes, the alarm clock entry.
struct DemoModel
{
    std::array<StatusInfo, 101> statusA;
    std::vector<std::unique_ptr<SceneInfo>> scenes;
    std::vector<ScheduleInfo> schedules;
    // The demonstrations' thermostats by number (status group "rtc" + number).
    std::map<int, ThermostatModel> thermostats;

    DemoModel();
    SceneInfo *scene(int id) const;
    ScheduleInfo *schedule(int nr);
};
