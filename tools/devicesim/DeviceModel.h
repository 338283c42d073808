#pragma once
// What the stand-in device knows: its identity and account, the values of status groups and
// group addresses, and the documents of a fixture house. It answers one request at a time
// and says which status records the request makes the device push.

#include "RequestFraming.h"
#include "SimAlertLog.h"
#include "SimFirmware.h"
#include "SimPlayers.h"
#include "Thermostats.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QMultiHash>
#include <QString>
#include <QStringList>

namespace devicesim {

struct Answer
{
    int status = 200;
    QByteArray contentType = "text/plain; charset=utf-8";
    QByteArray body;

    static Answer text(const QString &t, int status = 200);
    static Answer xml(const QByteArray &x);
    static Answer notFound() { return text(QString(), 404); }
};

class DeviceModel
{
public:
    bool load(const QString &fixturesDir, QString *error);
    QString fixturesDir() const { return m_dir; }

    // Identity and the account the device accepts.
    QString name, serial, username, password, sharedKey;
    // The installed and the offered firmware, the update and the restart after it.
    SimFirmware firmware;
    // The alert log the cloud proxy serves.
    SimAlertLog alertLog;

    bool credentialsMatch(const SimRequest &req) const;

    // Answers one request; pushes receives the status records ("S ...", "G ...") the request
    // causes, to be sent on every open channel.
    Answer handle(const SimRequest &req, QStringList &pushes);

    // Group values. set* return the record to push.
    QString setStatus(const QString &group, const QString &vtype, const QString &value);
    QString setGroup(const QString &group, const QString &vtype, const QString &value);
    // A thermostat's group ("rtc<n>") answers its Base64 status.
    QString statusValue(const QString &group) const;
    QString groupValue(const QString &group) const { return m_groups.value(group).value; }

    // The room thermostats (fixture thermostats.txt). thermostatRecord is the status record that
    // tells the channels of thermostat n's new status.
    Thermostats &thermostats() { return m_thermostats; }
    QMap<QString, QString> thermostat(int n) const { return m_thermostats.status(n); }
    QList<ThermostatWrite> thermostatWrites() const { return m_thermostats.writes(); }
    QString thermostatRecord(int n) const;

    // The audio players (fixture folder players/).
    SimPlayers &players() { return m_players; }

    // Presence simulation: a status above 0 means it is playing back. While it is read-only,
    // the document says so and saving the set or changing the status answers 408.
    int simulationStatus = 0;
    bool simulationNoAccess = false;
    bool simulationPlayback() const { return simulationStatus > 0; }
    QList<int> simulationIds() const { return m_simIds; }
    bool simulationReadonly() const { return m_simReadonly; }
    void setSimulationReadonly(bool on) { m_simReadonly = on; }

    // While set, saving or deleting a schedule is refused (403) and changes nothing.
    bool refuseSchedules = false;
    // Tests: the schedules document without sun times (a device that knows no location), and
    // the clock fields of one schedule replaced (hour 252-254: sun-relative).
    void dropSunTimes() { m_scheduleHead.clear(); }
    void setScheduleTime(int nr, int hour, int minute);

    // Every /iphone/previewscenario body in the order received: its lines up to the "END"
    // line, each ending with "\n" (the last 1000).
    QStringList previews() const { return m_previews; }
    void clearPreviews() { m_previews.clear(); }

    // Documents received that are not well-formed XML, answered 400 (the last 1000): each is
    // "<path>: <reason>", a line break, then the body after the md5 line.
    QStringList malformedBodies() const { return m_malformed; }
    void clearMalformedBodies() { m_malformed.clear(); }

    // The stand-in camera's address, served in place of the configurations' placeholder
    // (see withCameraUrl); empty: served as written.
    QString cameraUrl;

    // Answer 202 when a request's md5 line names no known configuration.
    bool checkMd5 = false;

    // Scenes and schedules as the device would list them now.
    QByteArray scenesDocument() const;
    QByteArray sceneDocument(int id) const;
    QByteArray schedulesDocument() const;
    QByteArray simulationDocument() const;

private:
    struct Value
    {
        QString vtype;
        QString value;
    };
    // One component of a scene, its values as the device writes them.
    struct SceneComponent
    {
        QString id, name, type = QStringLiteral("0"), options = QStringLiteral("0");
        QString ivalue = QStringLiteral("0"), fvalue = QStringLiteral("0"), rvalue = QStringLiteral("0");
        QString gvalue = QStringLiteral("0"), bvalue = QStringLiteral("0");
        bool enabled = false; // disabled components stay known to the scene: the user may add them again
    };
    struct Scene
    {
        QString name;
        bool canDelete = false;
        QStringList commands; // "cid" or "cid,value", as saved
        QList<SceneComponent> components;
    };

    QByteArray readFixture(const QString &rel, bool *ok = nullptr) const;
    Answer proxy(const SimRequest &req, bool withParams);
    Answer send(const SimRequest &req, QStringList &pushes, bool multi);
    Answer saveScene(const QString &doc);
    Answer saveSchedule(const QString &doc);
    Answer saveSimulation(const QString &doc);
    // Checks a received document; a malformed one is recorded and answered 400 (in *answer).
    bool wellFormed(const QString &path, const QString &body, const QString &xml, Answer *answer);
    void loadScenes();
    void loadSchedules();
    void loadSimulation();
    QString documentAfterMd5(const SimRequest &req) const;

    QString m_dir;
    QHash<QString, Value> m_status;
    QHash<QString, Value> m_groups;
    Thermostats m_thermostats;
    SimPlayers m_players;
    QMultiHash<QString, QString> m_sendToStatus;   // send group -> status groups
    QStringList m_md5s;
    QMap<int, Scene> m_scenes;
    bool m_allowNewScenes = false;
    QString m_scheduleHead;          // document-level elements before the schedules
    QMap<int, QString> m_schedules;  // nr -> <schedule> element
    QList<int> m_simIds;
    bool m_simReadonly = false;
    QStringList m_previews;
    QStringList m_malformed;
};

QString xmlEscape(const QString &text);

} // namespace devicesim
