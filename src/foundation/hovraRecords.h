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
class ThovraRequest;
class QImage;

// Colours are 32-bit ARGB values.
using TColor = quint32;

// ---- Event types -------------------------------------------------------------------------
using TNProc = std::function<void()>;
using TNOProc = std::function<void(QObject *o)>;
using TSProc = std::function<void(const QString &text)>;
using TISProc = std::function<void(int status, const QString &text)>;
using TFProc = std::function<void(int error, int status, const QString &text)>;
using TRProc = std::function<void(ThovraRequest *req)>;
using TIProc = std::function<void(int i)>;
using SLIProc = std::function<void(const QList<SceneListItem *> &l)>;
using SIMUProc = std::function<void(bool a, const QList<SceneListItem *> &l, bool ro, int s)>;
using SLIBProc = std::function<void(const QList<SceneListItem *> &l, bool canadd)>;
using SDLProc = std::function<void(int sceneid, const QList<SceneListItem *> &l, const QList<SceneListItem *> &l2)>;
using SCLProc = std::function<void(const QList<SchedulerListItem *> &l)>;
using ALProc = std::function<void(const QList<AlertLogItem *> &l)>;
using SSIProc = std::function<void(SceneListItem *item)>;
using SCSProc = std::function<void(TColor c)>;
using OCCFunc = std::function<bool()>;
using SVLProc = std::function<void(const QString &id, const QString &eis, const QString &value, int tag)>;
using OCTCProc = std::function<void(int w, int v)>;
using STICProc = std::function<void(SchedulerTime *st)>;
using SSSProc = std::function<void(int id, const QImage &bmp)>;

// ---- ThovraRequest -----------------------------------------------------------------------
// One request to the device. The controller creates and owns it; a connection thread fills
// in the answer.
class ThovraRequest
{
public:
    ThovraRequest();
    ~ThovraRequest();
    ThovraRequest(const ThovraRequest &) = delete;
    ThovraRequest &operator=(const ThovraRequest &) = delete;

    QString postcom;
    int postver = 0;
    int postsubver = -1;
    std::optional<QStringList> postbody;
    QDateTime onTime;
    QPointer<QObject> sender;
    int toDo = 0;
    bool doReturn = false;
    int nid = 0;
    QString snid;
    int tag = 0;
    bool simuPlayback = false;
    int ErrorNr = 0;
    int statusCode = 0;
    int contentType = 0;
    QString requestResultString;
    QByteArray requestData;
    std::vector<std::unique_ptr<ThovraRequest>> subrequests;
    ThovraRequest *relatedRequest = nullptr;
    int relatedStatusCode = 0;

    // Links two requests sent to the local and the remote endpoint at once.
    static void linkTwins(ThovraRequest *a, ThovraRequest *b);

    // The version line of the body: "version=" postver, with "-" postsubver when >= 1.
    QString versionLine() const;

    // The controller's bookkeeping hook: called from the destructor so that no pending
    // list keeps a pointer to a freed request.
    static inline std::function<void(ThovraRequest *)> onRemoveAllRequests;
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
    bool candelete = false;
    bool changed = false;
    int options = 0;
    int rtype = -1;
    // Children; the items belong to the document's item lists, not to this list.
    QList<SceneListItem *> subs;
    int ivalmin = 0, ivalmax = 0;
    double fvalmin = 0, fvalmax = 0;
    bool iscommand = false;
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
    QString commandval;
    QString command;
    SceneListItem *sceneItem = nullptr; // shared, not owned
    bool continues = false;

    void CopyFrom(const SchedulerAction &org) { *this = org; }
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

    void CopyFrom(const SchedulerTime &org) { *this = org; }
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
    int sunsettime = 1800, sunrisetime = 600;
    bool sunenabled = false;
    bool addnotallowed = false;
    bool weeknday = false;
    bool candelete = false;
    QString commandval;
    QString name;
    QString command;

    void CopyFrom(const SchedulerListItem &org);
    // p = 1: when the entry runs; p = 2: what it does.
    QString getDescString(int p) const;
    TColor getDescColor() const;
};

class AlertLogItem
{
public:
    QString snapac;
    QString Message;
    QString When;
    int snapshot = 0;
    int snapdevice = 0;
};

// An object that can be a request's sender and receives the lines of a multi-get answer.
class TSetValueListener : public QObject
{
public:
    using QObject::QObject;
    SVLProc setValue;
    TNProc allSet;
};
