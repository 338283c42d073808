#pragma once
// The records that travel between the controller, the connection threads, the document
// parsers and the management screens, and the event types used for all callbacks.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SceneListItem;
class SchedulerListItem;
class SchedulerTime;
class AlertLogItem;
class DeviceRequest;
class QImage;

// Colours are 32-bit ARGB values.
using Rgba = quint32;

// ---- Event types -------------------------------------------------------------------------
using Callback = std::function<void()>;
using ObjectCallback = std::function<void(QObject *o)>;
using TextCallback = std::function<void(const QString &text)>;
using StatusTextCallback = std::function<void(int status, const QString &text)>;
using FailureCallback = std::function<void(int error, int status, const QString &text)>;
using RequestCallback = std::function<void(DeviceRequest *req)>;
using IntCallback = std::function<void(int i)>;
using SceneListCallback = std::function<void(const QList<SceneListItem *> &l)>;
using SimulationCallback = std::function<void(bool a, const QList<SceneListItem *> &l, bool ro, int s)>;
using EditableSceneListCallback = std::function<void(const QList<SceneListItem *> &l, bool canadd)>;
using SceneDetailCallback = std::function<void(int sceneId, const QList<SceneListItem *> &l, const QList<SceneListItem *> &l2)>;
using ScheduleListCallback = std::function<void(const QList<SchedulerListItem *> &l)>;
using AlertLogCallback = std::function<void(const QList<AlertLogItem *> &l)>;
using SceneItemCallback = std::function<void(SceneListItem *item)>;
using ColorCallback = std::function<void(Rgba c)>;
using ClickCheck = std::function<bool()>;
using SetValueCallback = std::function<void(const QString &id, const QString &eis, const QString &value, int tag)>;
using ColorTemperatureCallback = std::function<void(int w, int v)>;
using SchedulerTimeCallback = std::function<void(SchedulerTime *st)>;
using SceneImageCallback = std::function<void(int id, const QImage &bmp)>;

// ---- DeviceRequest -----------------------------------------------------------------------
// One request to the device. The controller creates and owns it; a connection thread fills
// in the answer.
class DeviceRequest
{
public:
    DeviceRequest();
    ~DeviceRequest();
    DeviceRequest(const DeviceRequest &) = delete;
    DeviceRequest &operator=(const DeviceRequest &) = delete;

    QString postCommand;
    int postVersion = 0;
    int postSubVersion = -1;
    std::optional<QStringList> postBody;
    QDateTime onTime;
    QPointer<QObject> sender;
    int toDo = 0;
    bool doReturn = false;
    int nid = 0;
    QString snid;
    int tag = 0;
    bool simuPlayback = false;
    int errorNr = 0;
    int statusCode = 0;
    int contentType = 0;
    QString requestResultString;
    QByteArray requestData;
    std::vector<std::unique_ptr<DeviceRequest>> subRequests;
    DeviceRequest *relatedRequest = nullptr;
    int relatedStatusCode = 0;

    // Links two requests sent to the local and the remote endpoint at once.
    static void linkTwins(DeviceRequest *a, DeviceRequest *b);

    // The version line of the body: "version=" postVersion, with "-" postSubVersion when >= 1.
    QString versionLine() const;

    // The controller's bookkeeping hook: called from the destructor so that no pending
    // list keeps a pointer to a freed request.
    static inline std::function<void(DeviceRequest *)> onRemoveAllRequests;
};

// ---- SceneListItem -----------------------------------------------------------------------
class SceneListItem
{
public:
    SceneListItem() = default;
    ~SceneListItem();
    SceneListItem(const SceneListItem &) = delete;
    SceneListItem &operator=(const SceneListItem &) = delete;

    int id = 0;
    QString cid;
    QString name;
    bool canDelete = false;
    bool changed = false;
    int options = 0;
    int rtype = -1;
    // Children; the items belong to the document's item lists, not to this list.
    QList<SceneListItem *> subs;
    int ivalMin = 0, ivalMax = 0;
    double fvalMin = 0, fvalMax = 0;
    bool isCommand = false;
    // A part the editors show but cannot change (a command the device's command list no
    // longer names): it is written back exactly as it was read.
    bool readOnly = false;
    QString svalcvs;
    void *parent = nullptr;

    int rval() const { return m_rval; }
    int gval() const { return m_gval; }
    int bval() const { return m_bval; }
    int ival() const { return m_ival; }
    double fval() const { return m_fval; }
    QString sval() const { return m_sval; }
    QString command() const { return m_command; }
    void setRval(int v);
    void setGval(int v);
    void setBval(int v);
    void setIval(int v);
    void setFval(double v);
    void setSval(const QString &v);
    void setCommand(const QString &v);

    // Depth-first search for the item whose cid equals c.
    SceneListItem *findCommandItem(const QString &c);

    // The preview text handed to the controller (empty when the item has no value type).
    QString previewText() const;
    // Hands the preview text and the item to the controller's previewComponents.
    void preview();
    static inline std::function<void(SceneListItem *, const QString &)> previewComponents;

private:
    int m_rval = 0, m_gval = 0, m_bval = 0, m_ival = 0;
    double m_fval = 0;
    QString m_sval, m_command;
};

// ---- Schedules ----------------------------------------------------------------------------
class SchedulerAction
{
public:
    int nr = 0;
    int aid = 0;
    QString name;
    QString color = QStringLiteral("red");
    int sceneID = 0;
    int componentID = 0;
    int ivalue = 0;
    double fvalue = 0;
    int rvalue = 0, gvalue = 0, bvalue = 0;
    QString commandValue;
    QString command;
    SceneListItem *sceneItem = nullptr; // shared, not owned
    bool continues = false;

    void copyFrom(const SchedulerAction &org) { *this = org; }
};

class SchedulerTime
{
public:
    int sdid = 0;
    int action = 0;
    int wday = 0;
    bool sunrise = false;
    bool sunset = false;
    int diffmin = 0;
    int hour = 0;
    int min = 0;

    void copyFrom(const SchedulerTime &org) { *this = org; }
    // sunriset and sunsett are today's sunrise and sunset as HHMM numbers.
    void updateTime(int sunriset, int sunsett);
};

class SchedulerListItem
{
public:
    SchedulerListItem() = default;
    ~SchedulerListItem() = default;
    SchedulerListItem(const SchedulerListItem &) = delete;
    SchedulerListItem &operator=(const SchedulerListItem &) = delete;

    std::vector<std::unique_ptr<SchedulerTime>> times;
    std::vector<std::unique_ptr<SchedulerAction>> actions;
    SceneListItem *sceneItemEnable = nullptr;
    SceneListItem *sceneItem = nullptr;
    bool changed = false;
    void *parent = nullptr;
    int enabled = 1;
    int enabledComponent = -1;
    int enabledOptions = 0;
    int nr = 0;
    int sceneID = 0;
    int componentID = 0;
    int year = 0, month = 0, day = 0;
    int wday = 0;
    int hour = -1;
    int minute = -1;
    int ivalue = 0, rvalue = 0, gvalue = 0, bvalue = 0;
    double fvalue = 0;
    int stype = 0;
    int fromdd = 0, todd = 0;
    int sunsetTime = 1800, sunriseTime = 600;
    bool sunEnabled = false;
    bool addNotAllowed = false;
    bool weeknday = false;
    bool canDelete = false;
    QString commandValue;
    QString name;
    QString command;

    void copyFrom(const SchedulerListItem &org);
    // p = 1: when the entry runs; p = 2: what it does.
    QString getDescString(int p) const;
    Rgba getDescColor() const;
};

class AlertLogItem
{
public:
    QString snapac;
    QString Message;
    QString When;
    int snapshot = 0;
    int snapshotDevice = 0;
};

// An object that can be a request's sender and receives the lines of a multi-get answer.
class SetValueListener : public QObject
{
public:
    using QObject::QObject;
    SetValueCallback setValue;
    Callback allSet;
};
