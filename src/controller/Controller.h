#pragma once
// Controller: the one controller of the application. It owns the connector and the accounts,
// turns what pages and screens want into requests, keeps every request until its answer or
// failure was handled, routes answers by their toDo code, shows the warnings, drives
// reconnection and the connection state, and pairs the client with a device.
//
// It has no widgets: pages, cells, the layout and the page header are reached through the
// small interfaces below, which the widget layers implement and tests fake.

#include "DocumentParsers.h"
#include "SettingsFile.h"
#include "PageComponent.h"
#include "ProfileXml.h"
#include "Records.h"

#include "HttpCall.h"

#include <QObject>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class DemoController;
class Connector;
class ScenePreviewQueue;
class HttpCall;
struct HttpCallOptions;
struct HttpResult;
class Settings;

// A cell that asked for a value (the single-group and multi-get answers).
class IValueCell
{
public:
    virtual ~IValueCell() = default;
    virtual void setValue(const QString &id, const QString &eis, const QString &value, int tag) = 0;
};

// A page component that asked for a value.
class IValueComponent
{
public:
    virtual ~IValueComponent() = default;
    virtual void setComponentValue(const QString &value, const QString &eis, int tag) = 0;
};

// A photo page that asked for a value.
class IStatusPage
{
public:
    virtual ~IStatusPage() = default;
    virtual void processStatusString(const QString &id, const QString &value, int tag) = 0;
};

// A sender that receives raw answer bytes or text (images, charts, web cells, screens).
class IAnswerReceiver
{
public:
    virtual ~IAnswerReceiver() = default;
    // ok false: the request failed (text and data empty).
    virtual void answerReceived(int toDo, bool ok, int statusCode, const QString &text, const QByteArray &data,
                                int nid, const QString &snid) = 0;
};

// The layout as the controller sees it.
class ILayoutTarget
{
public:
    virtual ~ILayoutTarget() = default;
    virtual void processStatusData(const QString &s) = 0;
    virtual bool hasPages() const = 0;
    virtual void resetVisEnToAppOpen() = 0;
    virtual void refreshAllValues() = 0;
    virtual void refreshImages() = 0;
    // A visibility rule's value changed: the shown pages hide and show their cells again.
    virtual void iconsVisibilityUpdate() {}
};

// The page header whose icon shows the connection state.
class IStatusHeader
{
public:
    virtual ~IStatusHeader() = default;
    // The numbered icon to show (415 connecting, 411 failed or lost, 419 connected).
    virtual void setStatusIcon(int iconNumber) = 0;
};

class Controller : public QObject, public IComponentController
{
    Q_OBJECT
public:
    explicit Controller(QObject *parent = nullptr);
    ~Controller() override;

    // The one controller, reachable from everywhere once created.
    static Controller *instance();

    // ---- Accounts and preferences ----
    AppSettings prefs;
    Settings *currentAccount() const { return prefs.currentAccount(); }
    SettingsReadResult loadSettings(const QString &fn);
    bool saveSettings(const QString &fn);
    // Saves to the data folder's "settings.xcf" (after an account learnt something).
    void saveSettingsFile();
    void switchAccountFiles(int ac1, int ac2);
    void removeAccountFiles(int ac);
    QString dataDir;

    // ---- Connection ----
    Connector *connector() const { return m_connector.get(); }
    bool connecting = false;
    bool connected = false;
    bool active = false;
    bool justActive = false;
    bool firstConnectionSucceeded = true;
    bool inConfigMenu = false;
    int currentStatus = -1;
    int demo = 0;
    qint64 lastCertLoad = 0;
    QString Lang = QStringLiteral("en");
    // Design in force, sent with the device token.
    int designType = 1, designColorScheme = 1;
    IStatusHeader *statusIconHeader = nullptr;
    ILayoutTarget *layout = nullptr;

    void setActive(bool a);
    void reconnect();
    void disconnectFromDevice();
    void setConnectionStatus(int newStatus);
    void updateStatusIcon();
    void resetWarnings();
    // A configuration answer clears the warnings about the device (not those about the account).
    void clearOtherWarnings();
    void warningNr(int i, bool alwaysShow = false);
    // True once the warning's flag is set (tests, and screens that want to know).
    bool warningShown(int i) const;

    // ---- Requests (names as the pages and screens call them) ----
    void getValueForGroup(const QString &statusGroup, QObject *Sender, int Tag);
    void getValueForGroup(const QString &statusGroup, std::nullptr_t, int Tag)
    {
        getValueForGroup(statusGroup, static_cast<QObject *>(nullptr), Tag);
    }
    void setValueForGroup(const QString &group, const QString &EIS, const QString &value, QObject *Sender);
    // valueType 1 integer, 2 decimal, 3 text.
    void setValueForCID(const QString &value, const QString &CID, int valueType, QObject *Sender);
    void initMultiRequest();
    void doMultiRequest();
    // A combined request was opened and not sent yet: value requests join it.
    bool multiRequestOpen() const { return m_multiGetStarted; }
    void initMultiSend();
    void doMultiSend();
    void getSEMhtml(QObject *Sender, bool combinedPhases, int chart, int phase);
    void getSEMjson(QObject *Sender, int sid);
    void execOnSEM(QObject *Sender, int sid, const QString &command);
    void reloadConfigProxy(QObject *Sender = nullptr);
    void getProfiles(QObject *Sender = nullptr);
    void getSnapShot(int snapshot, int snapshotDevice, QObject *Sender);
    void getFirmwareInfo(QObject *Sender);
    void getFirmwareUpdate(QObject *Sender, bool onlyStatus);
    // The device restarts on purpose (it installs new firmware) within the next ms
    // milliseconds of Clock: until it is back, losing it raises no warning and the reconnect
    // timer keeps trying. Ends at the next successful connection; 0 ends it at once.
    void expectDeviceRestart(qint64 ms);
    bool deviceRestartExpected() const;
    void getScenes(QObject *Sender);
    void getScene(int sceneID, QObject *Sender);
    void learnScene(int sceneID);
    void deleteScene(int sceneID, QObject *Sender);
    void renameScene(int sceneID, const QString &newName, QObject *Sender);
    void addScene(QObject *Sender);
    void saveScene(const QString &sceneData, QObject *Sender);
    void pageOpened(int p);
    void previewComponents(const QString &compString, QObject *Sender);
    // Scene items preview themselves through this queue (SceneListItem::preview), which
    // coalesces a burst of changes into few requests.
    ScenePreviewQueue &scenePreviews() { return *m_previews; }
    void getCommands(QObject *Sender);
    void getSchedulers(QObject *Sender);
    void getScheduleParts(QObject *Sender);
    void saveScheduler(const QString &scheduleData, QObject *Sender);
    void getSimulation(QObject *Sender);
    // A sender that takes answers (IAnswerReceiver) hears whether the device took the set
    // (toDo 56) or the status (toDo 57); without a sender a refusal is a warning.
    void saveSimulation(const QString &simulationData, QObject *Sender);
    void setSimulationStatus(int nstatus, QObject *Sender = nullptr);
    void getAlertLog(QObject *Sender, qint64 SinceWhen);
    void getStatistics(int sid, QObject *Sender);
    void enableRemoteAccess();
    void disableRemoteAccess();
    void setDeviceToken();
    void getLocalImage(int imageProfile, int imageID, QObject *Sender);
    void getSonosImage(const QString &urls, QObject *Sender);
    void checkAccountSettings(const QString &UN, const QString &PW, const QString &SK, const QString &HT, bool useTunnel,
                              QObject *Sender, int tag);

    // ---- HTTP calls: pictures by address and the maker's cloud ----
    // Starts a call the controller owns until its completion: done runs exactly once, on the
    // main thread, with the result, unless cancelAllHTTPcalls came first.
    void startHttpCall(HttpCallOptions options, std::function<void(const HttpResult &)> done);
    int httpCallCount() const { return int(m_httpCalls.size()); }
    // Drops the completions of all running calls and stops them (the layout is rebuilt).
    void cancelAllHTTPcalls();
    // The notice the maker may have for this version of the client, shown once at start.
    void getWindowsMessageFromServer();
    // Whether the maker has a newer firmware for the device: onFirmwareAvailability hears the
    // HTTP status and the answer's text, also when the query failed (status 0).
    void getFirmwareUpdateAV(const QString &SN, const QString &username);
    std::function<void(int httpStatus, const QString &body)> onFirmwareAvailability;
    // An alert's snapshot kept by the maker's cloud (snapac: its access text); without one the
    // device is asked. A sender that takes answers hears toDo 52, otherwise onSnapShotLoad.
    void getSnapShot(int snapshot, int snapshotDevice, const QString &snapac, QObject *Sender);
    // A snapshot (picture bytes and their media type) or, with empty bytes, its failure.
    std::function<void(int snapshot, const QByteArray &data, const QByteArray &contentType)> onSnapShotLoad;
    // A picture named by an http or https address in the configuration. An address on the
    // device itself is checked with the device's certificate rules, any other with the
    // system's authorities.
    // The options of a call to an address of the configuration (a picture, a camera): an
    // address on the device itself is checked with the device's certificate rules, any other
    // with the system's authorities.
    HttpCallOptions webCallOptions(const QUrl &url) const;
    // The channel to the device runs over the remote endpoint (outside the building).
    bool connectedRemotely() const;
    // The relay route of the current account, for a call to a target inside the building;
    // none without an account.
    std::optional<HttpRelay> accountRelay() const;
    void getImageByUrl(const QString &url,
                       std::function<void(bool ok, const QByteArray &data, const QByteArray &contentType)> done);

    // ---- The configuration ----
    // The page tree, the frame tree and the alerts of the current account's layout.
    std::unique_ptr<PageComponent> basePage;
    std::unique_ptr<FrameInfo> layoutFrame;
    std::unique_ptr<Alerts> alerts;
    std::vector<ImageInfo> imageInfo;
    // Reads a configuration answer: a document that holds a layout is cached for the account,
    // the account takes its settings and the layout changes. A document that does not read
    // changes nothing. Returns whether the document was taken.
    bool parseProfileXML(const QString &xml);
    // Shows the cached layout of the current account.
    void loadLayout();
    // A page tree component that asks for values (IComponentController).
    void getValueForGroup(const QString &group, PageComponent *sender, int tag) override;
    void getSEMjson(quint64 id, PageComponent *sender, int tag) override;
    void resetVisiblePageComponents() override;
    Callback onResetVisiblePageComponents;
    // The page tree is about to be replaced: whatever shows it (the layout) must go first.
    Callback onDeleteLayout;
    // A layout document prescribes a design (type, colour scheme): the pages apply it.
    std::function<void(int type, int scheme)> onApplyDesign;
    // The picture list of the account changed: the image cache reloads it and fetches.
    Callback onImagesChanged;

    // ---- Answers and bookkeeping ----
    void requestSucceeded(DeviceRequest *req);
    void requestFailed(DeviceRequest *req);
    void processStatusData(const QString &S);
    void processStatusDataDemo(const QString &S);
    void removeAllSenders(QObject *s);
    void removeAllRequests(DeviceRequest *s);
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
    // Asks a running certificate fetch to give up, and waits for it (one slice).
    void stopCertificateFetch();

    // ---- Events ----
    TextCallback onLog;
    TextCallback onProfilesLoaded;
    Callback onLayoutChanged;
    Callback onLoadProfileFailed;
    Callback onUserAction;
    IntCallback onGotoAccount;
    IntCallback onGotoMenu;
    Callback onShowLoadingForm;
    Callback onHideLoadingForm;
    Callback onAlert;
    FailureCallback onAccountCheckResult;
    // The configuration document arrived (toDo 2): the parser builds the page tree.
    TextCallback onConfigurationDocument;
    // A scene, schedule, command, simulation or alert-log document arrived: (toDo, text),
    // before it is read and its event below is raised.
    std::function<void(int toDo, const QString &text)> onDocument;
    // Each document event hands its receiver a share of the document it read: the records stay
    // valid for as long as the receiver keeps it, whatever the controller reads afterwards.
    std::function<void(std::shared_ptr<ScenesListDocument>)> onScenesListLoaded;
    StatusTextCallback onSceneAdded;
    std::function<void(std::shared_ptr<SceneDetailDocument>)> onSceneItemsLoaded;
    std::function<void(std::shared_ptr<CommandsDocument>)> onCommandsLoaded;
    std::function<void(std::shared_ptr<PartsDocument>)> onPartsItemsLoaded;
    std::function<void(std::shared_ptr<SimulationDocument>)> onSimuItemsLoaded;
    std::function<void(std::shared_ptr<SchedulesDocument>)> onSchedulersLoaded;
    std::function<void(std::shared_ptr<AlertLogDocument>)> onAlertsLoaded;

    // The last document of each kind (never null).
    std::shared_ptr<ScenesListDocument> xmlParseSceneslist = std::make_shared<ScenesListDocument>();
    std::shared_ptr<SceneDetailDocument> xmlParseScene = std::make_shared<SceneDetailDocument>();
    std::shared_ptr<CommandsDocument> xmlCommandlist = std::make_shared<CommandsDocument>();
    std::shared_ptr<PartsDocument> xmlParseParts = std::make_shared<PartsDocument>();
    std::shared_ptr<SchedulesDocument> xmlParseSchedulerlist = std::make_shared<SchedulesDocument>();
    std::shared_ptr<SimulationDocument> xmlParseSimu = std::make_shared<SimulationDocument>();
    std::shared_ptr<AlertLogDocument> xmlParseAlertLog = std::make_shared<AlertLogDocument>();
    // Is a popup form showing? (warning 3 waits for none.)
    std::function<bool()> isPopupVisible;
    // Demo mode: requests the demo controller answers instead of the device. Return true
    // when it took the request (it answers later through requestSucceeded).
    std::function<bool(DeviceRequest *)> demoHandler;
    // The demo controller, created with the controller; demoHandler hands it the requests.
    DemoController *demoController() const { return m_demo.get(); }
    // The demo controller's answer to a request it took: handled like a device's answer
    // (status 200) and released. Nothing happens for a request that is no longer pending.
    void demoAnswer(DeviceRequest *r, const QString &text);
    // A request the demo controller took and does not answer (a device would not either):
    // released without reaching its sender.
    void demoRelease(DeviceRequest *r);
    // Sends a request: (request, how). Tests replace it to see the requests.
    enum class Route { Channel, OneShot, Local, Remote, Explicit };
    std::function<void(DeviceRequest *, Route)> sendHook;

    void userAction();

private:
    enum class Send { Channel, OneShot, LocalAndRemote, LocalAndRemoteNoTwins };
    DeviceRequest *newRequest(const QString &command, int version, int subVersion, const QString &body, int toDo,
                              QObject *sender, bool doReturn = true);
    void send(DeviceRequest *r, Send how);
    // The value request of a group: a sub-request of the open batch (batched) or a new pending
    // request, not yet sent.
    DeviceRequest *valueRequest(const QString &statusGroup, QObject *Sender, int Tag, bool &batched);
    DeviceRequest *semJsonRequest(QObject *Sender, int sid);
    void dispatch(DeviceRequest *r, Route route);
    bool md5Body(QString &out) const;
    QString md5Line() const;
    void connectionSucceeded(int SC, const QString &s);
    void connectionFailed(int EN, int SC, const QString &s);
    void connectionDisconnected(const QString &s);
    void freeDelayed(DeviceRequest *s);
    std::unique_ptr<DeviceRequest> takePending(DeviceRequest *r);
    bool isPending(const DeviceRequest *r) const;
    void deliverMultiGet(DeviceRequest *req);
    // Reads a document answer and raises its event; a document that does not read changes
    // nothing and leaves a line in the log.
    void handleDocument(int toDo, const QString &text);
    void log(const QString &text);
    void onActiveTimer();
    void onReconnectTimer();

    void snapshotDone(int snapshot, QObject *sender, bool ok, int status, const QByteArray &data,
                      const QByteArray &contentType);
    std::vector<std::unique_ptr<HttpCall>> m_httpCalls;
    std::unique_ptr<Connector> m_connector;
    std::unique_ptr<DemoController> m_demo;
    std::unique_ptr<ScenePreviewQueue> m_previews;
    QTimer m_reconnectTimer;
    std::unique_ptr<QTimer> m_activeTimer;
    std::vector<std::unique_ptr<DeviceRequest>> m_pending;
    struct Released
    {
        qint64 at;
        std::unique_ptr<DeviceRequest> request;
    };
    std::vector<Released> m_released;
    // Batches.
    bool m_multiGetStarted = false;
    std::vector<std::unique_ptr<DeviceRequest>> m_multiGetRequests;
    QString m_multiGetString;
    QSet<QString> m_multiGetGroups;
    bool m_multiSendStarted = false;
    QString m_multiSendString;
    int m_tag = 0;
    // Warning flags, by flag number (see warningNr).
    bool m_flags[10] = {};
    std::unique_ptr<class QThread> m_certFetch;
    std::shared_ptr<std::atomic<bool>> m_certFetchStop;
    // Page components that asked: they are no QObjects, so the request keeps them here.
    QHash<const DeviceRequest *, PageComponent *> m_componentSenders;
    void replaceTree(std::unique_ptr<PageComponent> tree);
    bool m_resetPosted = false;
    // The account whose profile was loaded at its first connection (at most once each).
    const Settings *m_autoLoaded = nullptr;
    // Until when (Clock::nowMs) the device is expected to be away for a restart; 0 for not.
    qint64 m_restartUntil = 0;
};
