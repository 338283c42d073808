#pragma once
// TDomus: the one controller of the application. It owns the connector and the accounts,
// turns what pages and screens want into requests, keeps every request until its answer or
// failure was handled, routes answers by their toDo code, shows the warnings, drives
// reconnection and the connection state, and pairs the client with a device.
//
// It has no widgets: pages, cells, the layout and the page header are reached through the
// small interfaces below, which the widget layers implement and tests fake.

#include "DocumentParsers.h"
#include "SettingsFile.h"
#include "ThovraPageComponent.h"
#include "hovraProfileXML.h"
#include "hovraRecords.h"

#include <QObject>
#include <QHash>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class TDemoController;
class ThovraConnector;
class ThovraSettings;

// A cell that asked for a value (the single-group and multi-get answers).
class IhovraValueCell
{
public:
    virtual ~IhovraValueCell() = default;
    virtual void setValue(const QString &id, const QString &eis, const QString &value, int tag) = 0;
};

// A page component that asked for a value.
class IhovraValueComponent
{
public:
    virtual ~IhovraValueComponent() = default;
    virtual void setComponentValue(const QString &value, const QString &eis, int tag) = 0;
};

// A photo page that asked for a value.
class IhovraStatusPage
{
public:
    virtual ~IhovraStatusPage() = default;
    virtual void processStatusString(const QString &id, const QString &value, int tag) = 0;
};

// A sender that receives raw answer bytes or text (images, charts, web cells, screens).
class IhovraAnswerReceiver
{
public:
    virtual ~IhovraAnswerReceiver() = default;
    // ok false: the request failed (text and data empty).
    virtual void answerReceived(int toDo, bool ok, int statusCode, const QString &text, const QByteArray &data,
                                int nid, const QString &snid) = 0;
};

// The layout as the controller sees it.
class IhovraLayoutTarget
{
public:
    virtual ~IhovraLayoutTarget() = default;
    virtual void processStatusData(const QString &s) = 0;
    virtual bool hasPages() const = 0;
    virtual void resetVisEnToAppOpen() = 0;
    virtual void refreshAllValues() = 0;
    virtual void refreshImages() = 0;
};

// The page header whose icon shows the connection state.
class IhovraStatusHeader
{
public:
    virtual ~IhovraStatusHeader() = default;
    // The numbered icon to show (415 connecting, 411 failed or lost, 419 connected).
    virtual void setStatusIcon(int iconNumber) = 0;
};

class TDomus : public QObject, public IComponentController
{
    Q_OBJECT
public:
    explicit TDomus(QObject *parent = nullptr);
    ~TDomus() override;

    // The one controller, reachable from everywhere once created.
    static TDomus *instance();

    // ---- Accounts and preferences ----
    ThovraAppSettings prefs;
    ThovraSettings *currentAccount() const { return prefs.currentAccount(); }
    SettingsReadResult loadSettings(const QString &fn);
    bool saveSettings(const QString &fn);
    // Saves to the data folder's "settings.xcf" (after an account learnt something).
    void saveSettingsFile();
    void switchAccountFiles(int ac1, int ac2);
    void removeAccountFiles(int ac);
    QString dataDir;

    // ---- Connection ----
    ThovraConnector *hovraConnector() const { return m_connector.get(); }
    bool connecting = false;
    bool connected = false;
    bool active = false;
    bool justActive = false;
    bool firstConSucces = true;
    bool inConfigMenu = false;
    int currentStatus = -1;
    int demo = 0;
    qint64 lastCertLoad = 0;
    QString Lang = QStringLiteral("en");
    // Design in force, sent with the device token.
    int designType = 1, designColorScheme = 1;
    IhovraStatusHeader *statusIconHeader = nullptr;
    IhovraLayoutTarget *layout = nullptr;

    void setActive(bool a);
    void Reconnect();
    void Disconnect();
    void setConnectionStatus(int newStatus);
    void updateStatusIcon();
    void ResetWarnings();
    // A configuration answer clears the warnings about the device (not those about the account).
    void clearOtherWarnings();
    void WarningNR(int i, bool alwaysshow = false);
    // True once the warning's flag is set (tests, and screens that want to know).
    bool warningShown(int i) const;

    // ---- Requests (names as the pages and screens call them) ----
    void getValueForGroup(const QString &statusgroup, QObject *Sender, int Tag);
    void getValueForGroup(const QString &statusgroup, std::nullptr_t, int Tag)
    {
        getValueForGroup(statusgroup, static_cast<QObject *>(nullptr), Tag);
    }
    void setValueForGroup(const QString &group, const QString &EIS, const QString &value, QObject *Sender);
    // valuetype 1 integer, 2 decimal, 3 text.
    void setValueForCID(const QString &value, const QString &CID, int valuetype, QObject *Sender);
    void initMultiRequest();
    void doMultiRequest();
    // A combined request was opened and not sent yet: value requests join it.
    bool multiRequestOpen() const { return m_multiGetStarted; }
    void initMultiSend();
    void doMultiSend();
    void getSEMhtml(QObject *Sender, bool combinedfases, int chart, int phase);
    void getSEMjson(QObject *Sender, int sid);
    void execOnSEM(QObject *Sender, int sid, const QString &command);
    void reloadConfigProxy(QObject *Sender = nullptr);
    void getProfiles(QObject *Sender = nullptr);
    void getSnapShot(int snapshot, int snapdevice, QObject *Sender);
    void getFirmwareInfo(QObject *Sender);
    void getFirmwareUpdate(QObject *Sender, bool onlystatus);
    void getScenes(QObject *Sender);
    void getScene(int sceneID, QObject *Sender);
    void learnScene(int sceneID);
    void deleteScene(int sceneID, QObject *Sender);
    void renameScene(int sceneID, const QString &newName, QObject *Sender);
    void addScene(QObject *Sender);
    void saveScene(const QString &scenedata, QObject *Sender);
    void PageOpened(int p);
    void previewComponents(const QString &compString, QObject *Sender);
    void getCommands(QObject *Sender);
    void getSchedulers(QObject *Sender);
    void getScheduleParts(QObject *Sender);
    void saveScheduler(const QString &schdata, QObject *Sender);
    void getSimulation(QObject *Sender);
    void saveSimulation(const QString &simudata, QObject *Sender);
    void setSimulationStatus(int nstatus, QObject *Sender = nullptr);
    void getAlertLog(QObject *Sender, qint64 SinceWhen);
    void getStatistics(int sid, QObject *Sender);
    void enableRemoteAccess();
    void disableRemoteAccess();
    void SetDeviceToken();
    void getLocalImage(int imageProfile, int imageID, QObject *Sender);
    void getSonosImage(const QString &urls, QObject *Sender);
    void checkAccountSettings(const QString &UN, const QString &PW, const QString &SK, const QString &HT, bool useTunl,
                              QObject *Sender, int tag);

    // ---- The configuration ----
    // The page tree, the frame tree and the alerts of the current account's layout.
    std::unique_ptr<ThovraPageComponent> basePage;
    std::unique_ptr<ThovraFrameInfo> layoutFrame;
    std::unique_ptr<ThovraAlerts> Alerts;
    std::vector<TImageInfo> imageinfo;
    // Reads a configuration answer: a document that holds a layout is cached for the account,
    // the account takes its settings and the layout changes. A document that does not read
    // changes nothing. Returns whether the document was taken.
    bool parseProfileXML(const QString &xml);
    // Shows the cached layout of the current account.
    void loadLayout();
    // A page tree component that asks for values (IComponentController).
    void getValueForGroup(const QString &group, ThovraPageComponent *sender, int tag) override;
    void getSEMjson(quint64 id, ThovraPageComponent *sender, int tag) override;
    void resetVisiblePageComponents() override;
    TNProc onResetVisiblePageComponents;
    // The page tree is about to be replaced: whatever shows it (the layout) must go first.
    TNProc onDeleteLayout;
    // A layout document prescribes a design (type, colour scheme): the pages apply it.
    std::function<void(int type, int scheme)> onApplyDesign;
    // The picture list of the account changed: the image cache reloads it and fetches.
    TNProc onImagesChanged;

    // ---- Answers and bookkeeping ----
    void RequestSucces(ThovraRequest *req);
    void RequestFailed(ThovraRequest *req);
    void ProcessStatusData(const QString &S);
    void ProcessStatusDataDemo(const QString &S);
    void RemoveAllSenders(QObject *s);
    void RemoveAllRequests(ThovraRequest *s);
    // Pending and released requests (tests and diagnostics).
    int pendingCount() const { return int(m_pending.size()); }
    int releasedCount() const { return int(m_released.size()); }
    // Requests released at least this long ago are freed.
    static constexpr qint64 kReleaseDelayMs = 21000;

    // ---- Pairing ----
    // Bound to the connector's certificate failure: fetch the fingerprint from the maker's
    // cloud (at most every 15 minutes, off the main thread) or ask for the validation code.
    void getDeviceAppCert();
    void getMVCSync();
    // Waits for a running certificate fetch (tests and shutdown).
    void waitForCertificateFetch();

    // ---- Events ----
    TSProc onLog;
    TSProc onProfilesLoaded;
    TNProc onLayoutChanged;
    TNProc onLoadProfileFailed;
    TNProc onUserAction;
    TIProc onGotoAccount;
    TIProc onGotoMenu;
    TNProc onShowLoadingForm;
    TNProc onHideLoadingForm;
    TNProc onAlert;
    TFProc onAccountCheckResult;
    // The configuration document arrived (toDo 2): the parser builds the page tree.
    TSProc onConfigurationDocument;
    // A scene, schedule, command, simulation or alert-log document arrived: (toDo, text),
    // before it is read and its event below is raised.
    std::function<void(int toDo, const QString &text)> onDocument;
    SLIBProc onScenesListLoaded;
    TISProc onSceneAdded;
    SDLProc onSceneItemsLoaded;
    SLIProc onCommandsLoaded;
    SLIProc onPartsItemsLoaded;
    SIMUProc onSimuItemsLoaded;
    SCLProc onSchedulersLoaded;
    ALProc onAlertsLoaded;

    // The last document of each kind; the lists handed to the events point into these.
    ScenesListDocument XMLparseSceneslist;
    SceneDetailDocument XMLparseScene;
    CommandsDocument XMLcommandlist;
    PartsDocument XMLparseParts;
    SchedulesDocument XMLparseSchedulerlist;
    SimulationDocument XMLparseSimu;
    AlertLogDocument XMLparseAlertLog;
    // Is a popup form showing? (warning 3 waits for none.)
    std::function<bool()> isPopupVisible;
    // Demo mode: requests the demo controller answers instead of the device. Return true
    // when it took the request (it answers later through RequestSucces).
    std::function<bool(ThovraRequest *)> demoHandler;
    // The demo controller, created with the controller; demoHandler hands it the requests.
    TDemoController *demoController() const { return m_demo.get(); }
    // The demo controller's answer to a request it took: handled like a device's answer
    // (status 200) and released. Nothing happens for a request that is no longer pending.
    void demoAnswer(ThovraRequest *r, const QString &text);
    // A request the demo controller took and does not answer (a device would not either):
    // released without reaching its sender.
    void demoRelease(ThovraRequest *r);
    // Sends a request: (request, how). Tests replace it to see the requests.
    enum class Route { Channel, OneShot, Local, Remote, Explicit };
    std::function<void(ThovraRequest *, Route)> sendHook;

    void UserAction();

private:
    enum class Send { Channel, OneShot, LocalAndRemote, LocalAndRemoteNoTwins };
    ThovraRequest *newRequest(const QString &command, int version, int subVersion, const QString &body, int toDo,
                              QObject *sender, bool doReturn = true);
    void send(ThovraRequest *r, Send how);
    void sendOrDemo(ThovraRequest *r, Send how);
    // The value request of a group: a sub-request of the open batch (batched) or a new pending
    // request, not yet sent.
    ThovraRequest *valueRequest(const QString &statusgroup, QObject *Sender, int Tag, bool &batched);
    ThovraRequest *semJsonRequest(QObject *Sender, int sid);
    void dispatch(ThovraRequest *r, Route route);
    bool md5Body(QString &out) const;
    QString md5Line() const;
    void ConnectionSucces(int SC, const QString &s);
    void ConnectionFailed(int EN, int SC, const QString &s);
    void ConnectionDisconnect(const QString &s);
    void FreeDelayed(ThovraRequest *s);
    std::unique_ptr<ThovraRequest> takePending(ThovraRequest *r);
    bool isPending(const ThovraRequest *r) const;
    void deliverMultiGet(ThovraRequest *req);
    // Reads a document answer and raises its event; a document that does not read changes
    // nothing and leaves a line in the log.
    void handleDocument(int toDo, const QString &text);
    void log(const QString &text);
    void onActiveTimer();
    void onReconnectTimer();

    std::unique_ptr<ThovraConnector> m_connector;
    std::unique_ptr<TDemoController> m_demo;
    QTimer m_reconnectTimer;
    std::unique_ptr<QTimer> m_activeTimer;
    std::vector<std::unique_ptr<ThovraRequest>> m_pending;
    struct Released
    {
        qint64 at;
        std::unique_ptr<ThovraRequest> request;
    };
    std::vector<Released> m_released;
    // Batches.
    bool m_multiGetStarted = false;
    std::vector<std::unique_ptr<ThovraRequest>> m_multiGetRequests;
    QString m_multiGetString;
    bool m_multiSendStarted = false;
    QString m_multiSendString;
    int m_tag = 0;
    // Warning flags, by flag number (see WarningNR).
    bool m_flags[10] = {};
    std::unique_ptr<class QThread> m_certFetch;
    // Page components that asked: they are no QObjects, so the request keeps them here.
    QHash<const ThovraRequest *, ThovraPageComponent *> m_componentSenders;
    void replaceTree(std::unique_ptr<ThovraPageComponent> tree);
    bool m_resetPosted = false;
};
