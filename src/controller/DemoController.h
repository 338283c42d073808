#pragma once
// DemoController: the device of the three built-in demonstrations. While the controller
// (Controller) runs a demonstration it hands its requests here; the demo controller keeps a small
// house in memory (DemoModel.h) and answers the way a device would and after the delay a
// device takes: status records for changed values, and scene, command, schedule and
// statistics documents. Every answer goes through the controller's own answer handling, so
// it reaches the asker like a device's answer and the request is released afterwards.
//
// It is created with the controller and lives as long as it; switching demonstrations does
// not reset the house.

#include "DemoModel.h"
#include "DemoPlayer.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

class Controller;
class DeviceRequest;

class DemoController : public QObject
{
    Q_OBJECT
public:
    explicit DemoController(Controller &controller, QObject *parent = nullptr);
    ~DemoController() override;

    // A request of demonstration Demo. True when taken: it is answered now or after the
    // delay, and released by the controller. False when there is nothing to answer (a value
    // group that is no slot, an operation a demonstration does not know): the caller drops it.
    bool handleRequest(DeviceRequest *r, int Demo);

    // The operations behind handleRequest.
    bool getDemoValue(const QString &group, DeviceRequest *sender, int Tag, int Demo);
    void setDemoValue(const QString &value, const QString &group, const QString &eis, int Demo);
    // Preview lines of the scenes editor ("id type ival fval rval gval bval"): the demonstration
    // shows the previewed values as a device would switch them.
    void previewLines(const QString &lines);
    void getScenarios(DeviceRequest *Sender);
    void getScenario(int SceneID, DeviceRequest *Sender);
    void saveScenario(const QString &data);
    void getCommands(DeviceRequest *sender);
    void getSchedules(DeviceRequest *sender);
    void getScheduleActions(DeviceRequest *sender);
    void saveSchedule(const QString &data);
    void getStats(int sid, DeviceRequest *Sender, int demo);
    // Hands a status text to the controller's demo status path 100 ms from now.
    void delayStatusData(const QString &S);

    // The documents as they are answered now (names translated into the current language).
    QString scenesDocument() const;
    QString sceneDocument(int sceneID) const; // empty for an unknown scene
    QString commandsDocument() const;
    QString schedulesDocument() const;
    QString scheduleActionsDocument() const;
    // The statistics answer for sid, or empty when its series is missing.
    QString statsDocument(int sid) const;

    // The configuration document of demonstration n (resource "Demo" + n + language code) in
    // language lang, or in English when that language has none; empty when neither exists.
    static QString demoDocument(int n, const QString &lang);

    const DemoModel &model() const { return m_model; }
    const DemoPlayer &player() const { return m_player; }
    int sceneIDsave = 0; // the scene asked for last

    // Delays of the answers, in milliseconds.
    static constexpr int kStatusDelay = 100;
    // The slot of the demo houses' clock: it answers the current local date and time as seconds
    // since 1970 (the clock cells show them without a time-zone conversion).
    static constexpr int kClockSlot = 99;
    static constexpr int kScenesDelay = 500;
    static constexpr int kDocumentDelay = 300;
    static constexpr int kStatsDelay = 100;
    // The recorded statistics series end at this moment (seconds since 1970, UTC); answers
    // shift them so that they end in the current hour.
    static constexpr qint64 kStatsRecordedEnd = 1710374400;

private:
    struct Waiting
    {
        DeviceRequest *request;
        int id;
    };
    void statusUpdate(int slot, const QString &v);
    void setSlots(std::initializer_list<int> numbers, const QString &v);
    void callScenario(const SceneInfo &scene);
    void queueAnswer(QTimer &timer, int ms, std::vector<Waiting> &list, DeviceRequest *r, int id = 0);
    void answerAll(std::vector<Waiting> &list, const std::function<QString(int id)> &document);

    Controller &m_controller;
    DemoModel m_model;
    DemoPlayer m_player;
    std::vector<StatusRequest> statRequests;
    QTimer sctimer, scdtimer, scctimer, stimer, schtimer, scptimer;
    std::vector<Waiting> m_scenesWaiting, m_sceneWaiting, m_commandsWaiting, m_schedulesWaiting, m_actionsWaiting;
};
