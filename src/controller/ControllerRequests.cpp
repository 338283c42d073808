// The controller's request operations: what each one sends, how and with which toDo code.
#include "Controller.h"
#include "DemoController.h"

#include "Connector.h"
#include "ConnectorSocket.h"
#include "Settings.h"
#include "Helpers.h"
#include "Translator.h"

namespace {
// Line terminator for every name=value line in the bodies below; the proxy bodies also use a lone
// CRLF as an empty line before the path and after the query.
const QString CRLF = QStringLiteral("\r\n");
} // namespace

// Almost every body starts with this line. Without a current account the line is still sent, with
// an empty value: "md5=\r\n".
QString Controller::md5Line() const
{
    const Settings *a = currentAccount();
    return QStringLiteral("md5=") + (a ? a->MD5 : QString()) + CRLF;
}

// The controller keeps ownership in m_pending and hands back a raw pointer, so callers can set
// nid, snid or tag before send(). learnScene and pageOpened pass doReturn false; every other
// caller keeps the default. onTime records when the request was built.
DeviceRequest *Controller::newRequest(const QString &command, int version, int subVersion, const QString &body, int toDo,
                                  QObject *sender, bool doReturn)
{
    auto r = std::make_unique<DeviceRequest>();
    r->postCommand = command;
    r->postVersion = version;
    r->postSubVersion = subVersion;
    r->postBody = newStringList(body);
    r->toDo = toDo;
    r->sender = sender;
    r->doReturn = doReturn;
    r->onTime = QDateTime::currentDateTime();
    DeviceRequest *raw = r.get();
    m_pending.push_back(std::move(r));
    return raw;
}

// A set sendHook takes every route, Explicit included, and the connector is never touched.
// Otherwise Channel and OneShot differ only in the flag given to request(), and Local and Remote
// pass 1 and 2 to requestEx. Explicit does nothing here, because checkAccountSettings sends its
// own request.
void Controller::dispatch(DeviceRequest *r, Route route)
{
    if (sendHook) {
        sendHook(r, route);
        return;
    }
    switch (route) {
    case Route::Channel:
        m_connector->request(r, true);
        break;
    case Route::OneShot:
        m_connector->request(r, false);
        break;
    case Route::Local:
        m_connector->requestEx(r, false, 1);
        break;
    case Route::Remote:
        m_connector->requestEx(r, false, 2);
        break;
    case Route::Explicit:
        break;
    }
}

// The one gate of every request: while a demonstration runs nothing reaches the device; the
// demo controller answers what it knows and the rest is dropped.
void Controller::send(DeviceRequest *r, Send how)
{
    // A request the demo handler does not take goes to takePending: either there is no handler or
    // the handler returned false. Callers that do their own demo check never get this far.
    if (demo > 0) {
        if (!(demoHandler && demoHandler(r)))
            takePending(r);
        return;
    }
    // The connector is pointed at the account that is current at send time. The md5 line, however,
    // was fixed when the body was built.
    m_connector->settings = currentAccount();
    switch (how) {
    case Send::Channel:
        dispatch(r, Route::Channel);
        break;
    case Send::OneShot:
        dispatch(r, Route::OneShot);
        break;
    case Send::LocalAndRemote:
    case Send::LocalAndRemoteNoTwins: {
        // The twin is made through newRequest, so it also lands in m_pending. It copies the
        // command fields and only the first entry of postBody. nid, snid and tag are copied by
        // hand below.
        DeviceRequest *twin = newRequest(r->postCommand, r->postVersion, r->postSubVersion, r->postBody->value(0), r->toDo,
                                         r->sender, r->doReturn);
        twin->nid = r->nid;
        twin->snid = r->snid;
        twin->tag = r->tag;
        // Only LocalAndRemote links the pair. LocalAndRemoteNoTwins, used by setDeviceToken, sends
        // the same two requests unlinked.
        if (how == Send::LocalAndRemote)
            DeviceRequest::linkTwins(r, twin);
        // The original goes the local way and the copy the remote way.
        dispatch(r, Route::Local);
        dispatch(twin, Route::Remote);
        break;
    }
    }
}

// ---- Values ---------------------------------------------------------------------------------

DeviceRequest *Controller::valueRequest(const QString &statusGroup, QObject *Sender, int Tag, bool &batched)
{
    // While a multi-get is open, nothing is sent. The sub-request is built outside newRequest and
    // kept in m_multiGetRequests, and batched tells the caller not to pass it to send().
    batched = m_multiGetStarted;
    if (batched) {
        auto sub = std::make_unique<DeviceRequest>();
        sub->snid = statusGroup;
        sub->toDo = 1;
        sub->sender = Sender;
        sub->tag = Tag;
        sub->doReturn = true;
        m_multiGetRequests.push_back(std::move(sub));
        // The answer reaches every sub-request of the group: the device is asked once.
        const QString line = QStringLiteral("id=") + singleLine(statusGroup) + CRLF;
        // Groups are deduplicated. Asking for "A", "B" and then "A" gives three sub-requests but
        // only two lines, id=A and id=B.
        if (!m_multiGetGroups.contains(line)) {
            m_multiGetGroups.insert(line);
            m_multiGetString += line;
        }
        return m_multiGetRequests.back().get();
    }
    DeviceRequest *r = newRequest(QStringLiteral("/iphone/status"), 2, -1,
                                  md5Line() + QStringLiteral("id=") + singleLine(statusGroup) + CRLF, 1, Sender);
    r->tag = Tag;
    r->snid = statusGroup;
    return r;
}

void Controller::getValueForGroup(const QString &statusGroup, QObject *Sender, int Tag)
{
    bool batched = false;
    DeviceRequest *r = valueRequest(statusGroup, Sender, Tag, batched);
    if (!batched)
        send(r, Send::Channel);
}

// Each field passes through singleLine before it is joined. Inside an open multi-send the three
// lines only grow m_multiSendString and are sent later by doMultiSend.
void Controller::setValueForGroup(const QString &group, const QString &EIS, const QString &value, QObject *Sender)
{
    const QString lines = QStringLiteral("group=") + singleLine(group) + CRLF + QStringLiteral("eis=") + singleLine(EIS) + CRLF +
                          QStringLiteral("value=") + singleLine(value) + CRLF;
    if (m_multiSendStarted) {
        m_multiSendString += lines;
        return;
    }
    DeviceRequest *r = newRequest(QStringLiteral("/iphone/send"), 2, -1, md5Line() + lines, 4, Sender);
    r->snid = group;
    send(r, Send::Channel);
}

void Controller::setValueForCID(const QString &value, const QString &CID, int valueType, QObject *Sender)
{
    // valueType 1 means "i", 2 means "f", and any other value means "s". For example, value
    // "21.5", CID "7" and type 2 give "cid=7,type=f,value=21.5\r\n".
    const QString type = valueType == 1 ? QStringLiteral("i") : valueType == 2 ? QStringLiteral("f") : QStringLiteral("s");
    const QString line = QStringLiteral("cid=") + singleLine(CID) + QStringLiteral(",type=") + type +
                         QStringLiteral(",value=") + singleLine(value) + CRLF;
    if (m_multiSendStarted) {
        m_multiSendString += line;
        return;
    }
    // The demo check comes after the batch check. During a demo, an open multi-send still collects
    // the line, and doMultiSend then hands the batch to send's demo gate.
    if (demo > 0)
        return;
    send(newRequest(QStringLiteral("/iphone/send"), 2, -1, md5Line() + line, 4, Sender), Send::Channel);
}

void Controller::initMultiRequest()
{
    // Demo mode never opens a batch, so valueRequest sends each group on its own. A second call
    // while a batch is open changes nothing and keeps what was collected.
    if (demo > 0 || m_multiGetStarted)
        return;
    m_multiGetStarted = true;
    m_multiGetRequests.clear();
    m_multiGetString.clear();
    m_multiGetGroups.clear();
}

void Controller::doMultiRequest()
{
    if (!m_multiGetStarted)
        return;
    m_multiGetStarted = false;
    // An empty batch sends nothing; the bookkeeping is simply dropped.
    if (m_multiGetString.isEmpty()) {
        m_multiGetRequests.clear();
        m_multiGetGroups.clear();
        return;
    }
    DeviceRequest *r = newRequest(QStringLiteral("/iphone/mstatus"), 2, -1,
                                  md5Line() + m_multiGetString + QStringLiteral("id=0") + CRLF, 5, nullptr);
    r->tag = ++m_tag;
    r->subRequests = std::move(m_multiGetRequests);
    // The moved-from vector is in a valid but unspecified state; clearing it makes sure the next
    // batch starts empty.
    m_multiGetRequests.clear();
    m_multiGetString.clear();
    m_multiGetGroups.clear();
    send(r, Send::Channel);
}

// Unlike initMultiRequest, a demo does not stop this batch from opening.
void Controller::initMultiSend()
{
    if (m_multiSendStarted)
        return;
    m_multiSendStarted = true;
    m_multiSendString.clear();
}

void Controller::doMultiSend()
{
    if (!m_multiSendStarted)
        return;
    m_multiSendStarted = false;
    // An empty batch is still sent as the md5 line followed by END. Two values give the md5 line,
    // six value lines and END.
    const QString lines = m_multiSendString;
    m_multiSendString.clear();
    send(newRequest(QStringLiteral("/iphone/msend"), 2, -1, md5Line() + lines + QStringLiteral("END") + CRLF, 4, nullptr),
         Send::Channel);
}

// ---- Energy manager ---------------------------------------------------------------------------

void Controller::getSEMhtml(QObject *Sender, bool combinedPhases, int chart, int phase)
{
    // The parameters share one comma-separated line. The language is the form-encoded translation
    // of "langcode". For example, combined phases, chart 2 and phase 1 give
    // "sum=1,lang=…,phase=1,chart=2".
    const QString body = md5Line() + QStringLiteral("sum=") + (combinedPhases ? QStringLiteral("1") : QStringLiteral("0")) +
                         QStringLiteral(",lang=") + urlEncode(translate(QStringLiteral("langcode"))) +
                         QStringLiteral(",phase=") + QString::number(phase) + QStringLiteral(",chart=") +
                         QString::number(chart) + CRLF;
    send(newRequest(QStringLiteral("/semcharts"), 2, -1, body, 42, Sender), Send::OneShot);
}

// Builds the request but does not send it. This lets the page-component overload register its
// sender in m_componentSenders before send() runs; a demo may answer at once. The sid is kept as
// text in snid.
DeviceRequest *Controller::semJsonRequest(QObject *Sender, int sid)
{
    DeviceRequest *r = newRequest(QStringLiteral("/semjson"), 2, -1,
                                  md5Line() + QStringLiteral("sid=") + QString::number(sid) + CRLF, 43, Sender);
    r->snid = QString::number(sid);
    return r;
}

void Controller::getSEMjson(QObject *Sender, int sid)
{
    // sid 0 goes one-shot; any other sid uses the channel.
    send(semJsonRequest(Sender, sid), sid != 0 ? Send::Channel : Send::OneShot);
}

void Controller::execOnSEM(QObject *Sender, int sid, const QString &command)
{
    // The command goes through singleLine, so it stays a single line after the md5 line. snid
    // carries the sid.
    DeviceRequest *r = newRequest(QStringLiteral("/semset"), 2, -1, md5Line() + singleLine(command) + CRLF, 44, Sender);
    r->snid = QString::number(sid);
    send(r, Send::OneShot);
}

// ---- Configuration ------------------------------------------------------------------------------

void Controller::reloadConfigProxy(QObject *Sender)
{
    if (demo > 0)
        return;
    const Settings *a = currentAccount();
    const QString body = CRLF + QStringLiteral("/iphone/getconfigproxy.php?Profile=") +
                         QString::number(a ? a->Profile : 0) + QStringLiteral("&DevType=Desktop&appv=3&DeviceToken=") +
                         urlEncode(getInstallationID()) + CRLF + CRLF;
    send(newRequest(QStringLiteral("/iphone/proxygeturl"), 3, -1, body, 2, Sender), Send::LocalAndRemote);
}

void Controller::getProfiles(QObject *Sender)
{
    if (demo > 0)
        return;
    send(newRequest(QStringLiteral("/iphone/proxygeturl"), 3, -1,
                    CRLF + QStringLiteral("/iphone/getprofilesproxy.php") + CRLF + CRLF, 3, Sender),
         Send::LocalAndRemote);
}

void Controller::getSnapShot(int snapshot, int snapshotDevice, QObject *Sender)
{
    if (demo > 0)
        return;
    DeviceRequest *r = newRequest(QStringLiteral("/iphone/getsnapshot"), 3, -1,
                                  md5Line() + QStringLiteral("snapshot=") + QString::number(snapshot) + CRLF +
                                      QStringLiteral("device=") + QString::number(snapshotDevice) + CRLF + CRLF,
                                  52, Sender);
    r->nid = snapshot;
    send(r, Send::OneShot);
}

// ---- Firmware ---------------------------------------------------------------------------------

void Controller::getFirmwareInfo(QObject *Sender)
{
    if (demo > 0)
        return;
    // Firmware requests are skipped during a demo; this one sends only the md5 line.
    send(newRequest(QStringLiteral("/iphone/firmwareversion"), 2, -1, md5Line(), 40, Sender), Send::OneShot);
}

void Controller::getFirmwareUpdate(QObject *Sender, bool onlyStatus)
{
    if (demo > 0)
        return;
    send(newRequest(onlyStatus ? QStringLiteral("/iphone/firmwareupdatestatus") : QStringLiteral("/iphone/dofirmwareupdate"),
                    2, -1, md5Line(), onlyStatus ? 39 : 38, Sender),
         Send::OneShot);
}

// ---- Scenes -----------------------------------------------------------------------------------

void Controller::getScenes(QObject *Sender)
{
    // There is no demo check here: during a demo, send() offers this request to the demo handler
    // instead.
    DeviceRequest *r = newRequest(QStringLiteral("/iphone/scenes"), 2, -1, md5Line(), 6, Sender);
    send(r, Send::OneShot);
}

void Controller::getScene(int sceneID, QObject *Sender)
{
    // Scene reads use version 3 with sub-version 3. nid carries the scene id.
    DeviceRequest *r = newRequest(QStringLiteral("/iphone/gscene"), 3, 3,
                                  md5Line() + QStringLiteral("sid=") + QString::number(sceneID) + CRLF, 7, Sender);
    r->nid = sceneID;
    send(r, Send::OneShot);
}

void Controller::learnScene(int sceneID)
{
    if (demo > 0)
        return;
    // Sent with no sender and doReturn false.
    send(newRequest(QStringLiteral("/iphone/lscene"), 3, 2,
                    md5Line() + QStringLiteral("sid=") + QString::number(sceneID) + CRLF, 33, nullptr, false),
         Send::OneShot);
}

void Controller::deleteScene(int sceneID, QObject *Sender)
{
    if (demo > 0)
        return;
    send(newRequest(QStringLiteral("/iphone/deletescene"), 3, 2,
                    md5Line() + QStringLiteral("sid=") + QString::number(sceneID) + CRLF, 25, Sender),
         Send::OneShot);
}

void Controller::renameScene(int sceneID, const QString &newName, QObject *Sender)
{
    if (demo > 0)
        return;
    send(newRequest(QStringLiteral("/iphone/renamescene"), 3, 2,
                    md5Line() + QStringLiteral("sid=") + QString::number(sceneID) + CRLF + QStringLiteral("name=") +
                        singleLine(newName) + CRLF,
                    26, Sender),
         Send::OneShot);
}

void Controller::addScene(QObject *Sender)
{
    if (demo > 0)
        return;
    // The body is the md5 line followed by an empty line.
    send(newRequest(QStringLiteral("/iphone/addscene"), 3, 2, md5Line() + CRLF, 24, Sender), Send::OneShot);
}

void Controller::saveScene(const QString &sceneData, QObject *Sender)
{
    // sceneData is appended as given, without singleLine, so the caller supplies its own lines and
    // line ends.
    DeviceRequest *r = newRequest(QStringLiteral("/iphone/sscene"), 2, -1, md5Line() + sceneData, 8, Sender);
    send(r, Send::OneShot);
}

void Controller::pageOpened(int p)
{
    // Skipped during a demo and when the stored firmware version is 2005001 or lower. The version
    // is read with load().
    if (demo > 0 || deviceFirmwareVersion.load() <= 2005001)
        return;
    const Settings *a = currentAccount();
    // Profile 4 and page 2 give "pageopened=4,2\r\n"; without an account the profile is 0.
    send(newRequest(QStringLiteral("/iphone/pageopen"), 2, -1,
                    md5Line() + QStringLiteral("pageopened=") + QString::number(a ? a->Profile : 0) +
                        QLatin1Char(',') + QString::number(p) + CRLF,
                    27, nullptr, false),
         Send::OneShot);
}

void Controller::previewComponents(const QString &compString, QObject *Sender)
{
    // During a demo the lines go straight to the demo controller and never reach send().
    if (demo > 0) {
        m_demo->previewLines(compString);
        return;
    }
    // The component lines are closed by "END\n" rather than CRLF.
    send(newRequest(QStringLiteral("/iphone/previewscenario"), 2, -1,
                    md5Line() + compString + QStringLiteral("END\n"), 8, Sender),
         Send::Channel);
}

void Controller::getCommands(QObject *Sender)
{
    DeviceRequest *r = newRequest(QStringLiteral("/iphone/gcommands"), 2, -1, md5Line(), 17, Sender);
    send(r, Send::OneShot);
}

// ---- Schedules and simulation ---------------------------------------------------------------------

void Controller::getSchedulers(QObject *Sender)
{
    // Schedule reads have no demo check and rely on send's demo gate.
    DeviceRequest *r = newRequest(QStringLiteral("/iphone/gschedule"), 3, 3, md5Line(), 9, Sender);
    send(r, Send::OneShot);
}

void Controller::getScheduleParts(QObject *Sender)
{
    DeviceRequest *r = newRequest(QStringLiteral("/iphone/gschactions"), 2, -1, md5Line(), 10, Sender);
    send(r, Send::OneShot);
}

void Controller::saveScheduler(const QString &scheduleData, QObject *Sender)
{
    // Like saveScene, scheduleData is appended as given.
    DeviceRequest *r = newRequest(QStringLiteral("/iphone/sschedule"), 2, -1, md5Line() + scheduleData, 11, Sender);
    send(r, Send::OneShot);
}

void Controller::getSimulation(QObject *Sender)
{
    if (demo > 0)
        return;
    send(newRequest(QStringLiteral("/iphone/gsimulation"), 3, -1, md5Line(), 30, Sender), Send::OneShot);
}

void Controller::saveSimulation(const QString &simulationData, QObject *Sender)
{
    if (demo > 0)
        return;
    // An empty line separates the md5 line from the simulation data.
    send(newRequest(QStringLiteral("/iphone/ssimulation"), 3, -1, md5Line() + CRLF + simulationData, 56, Sender),
         Send::OneShot);
}

void Controller::setSimulationStatus(int nstatus, QObject *Sender)
{
    if (demo > 0)
        return;
    send(newRequest(QStringLiteral("/iphone/setsimulationstatus"), 3, -1,
                    md5Line() + CRLF + QStringLiteral("status=") + QString::number(nstatus) + CRLF, 57, Sender),
         Send::OneShot);
}

void Controller::getAlertLog(QObject *Sender, qint64 SinceWhen)
{
    if (demo > 0)
        return;
    const Settings *a = currentAccount();
    // The query sits on its own line after the path. SinceWhen is passed as a plain number.
    // Without an account, Profile=0.
    send(newRequest(QStringLiteral("/iphone/proxygeturlP"), 3, -1,
                    CRLF + QStringLiteral("/iphone/getalertlog.php") + CRLF + QStringLiteral("Profile=") +
                        QString::number(a ? a->Profile : 0) + QStringLiteral("&Fromwhere=") +
                        QString::number(SinceWhen) + CRLF + CRLF,
                    15, Sender),
         Send::OneShot);
}

void Controller::getStatistics(int sid, QObject *Sender)
{
    // nid carries the statistic id; the body ends with an empty line.
    DeviceRequest *r = newRequest(QStringLiteral("/iphone/gstatistic"), 3, -1,
                                  md5Line() + QStringLiteral("sid=") + QString::number(sid) + CRLF + CRLF, 18, Sender);
    r->nid = sid;
    send(r, Send::OneShot);
}

void Controller::enableRemoteAccess()
{
    if (demo > 0)
        return;
    // Sent with no sender. The request is skipped during a demo, like disableRemoteAccess.
    send(newRequest(QStringLiteral("/iphone/enableremoteaccess"), 3, -1, md5Line() + CRLF, 19, nullptr), Send::OneShot);
}

void Controller::disableRemoteAccess()
{
    if (demo > 0)
        return;
    send(newRequest(QStringLiteral("/iphone/disableremoteaccess"), 3, -1, md5Line() + CRLF, 20, nullptr),
         Send::OneShot);
}

void Controller::setDeviceToken()
{
    const Settings *a = currentAccount();
    // The device name and the language are the user's text: form-encoded, they cannot add
    // parameters to the query the device passes on.
    const QString body = CRLF + QStringLiteral("/iphone/setDeviceToken.php") + CRLF + QStringLiteral("Name=") +
                         urlEncode(prefs.deviceName) + QStringLiteral("&Lang=") + urlEncode(Lang) +
                         QStringLiteral("&Token=") + urlEncode(getInstallationID()) + QStringLiteral("&DeviceType=3") +
                         QStringLiteral("&pid=") + QString::number(a ? a->Profile : 0) + QStringLiteral("&ds=") +
                         QString::number(designType) + QStringLiteral("&dsc=") + QString::number(designColorScheme) +
                         QStringLiteral("&dm=0&ovrn=") + (prefs.deviceNameChanged ? QStringLiteral("1") : QStringLiteral("0")) +
                         CRLF + CRLF;
    // parseProfileXML sets prefs.deviceNameChanged just before calling this, so that call sends
    // ovrn=1.
    send(newRequest(QStringLiteral("/iphone/proxygeturlP"), 3, -1, body, 14, nullptr), Send::LocalAndRemoteNoTwins);
}

void Controller::getLocalImage(int imageProfile, int imageID, QObject *Sender)
{
    // Unlike the other proxy bodies, this one ends with a single CRLF. nid carries the image id.
    DeviceRequest *r = newRequest(QStringLiteral("/iphone/proxygeturlP"), 3, -1,
                                  CRLF + QStringLiteral("/iphone/getImage.php") + CRLF + QStringLiteral("Profile=") +
                                      QString::number(imageProfile) + QStringLiteral("&imageID=") +
                                      QString::number(imageID) + CRLF,
                                  51, Sender);
    r->nid = imageID;
    send(r, Send::OneShot);
}

void Controller::getSonosImage(const QString &urls, QObject *Sender)
{
    // The image addresses follow two line ends and go through singleLine as one line.
    send(newRequest(QStringLiteral("/iphone/proxysonosimage"), 3, 3, CRLF + CRLF + singleLine(urls) + CRLF, 55, Sender),
         Send::OneShot);
}

void Controller::checkAccountSettings(const QString &UN, const QString &PW, const QString &SK, const QString &HT,
                                  bool useTunnel, QObject *Sender, int tag)
{
    QString host;
    // 2199 is the port passed to splitHostPort along with HT; the host and port come from HT, not
    // from the account.
    int port = 2199;
    splitHostPort(HT.trimmed(), host, port);
    // lastCertLoad is reset before the credentials check is sent.
    lastCertLoad = 0;
    Settings *a = currentAccount();
    m_connector->settings = a;
    DeviceRequest *r = newRequest(QStringLiteral("/iphone/serialget"), 3, -1,
                                  QStringLiteral("username=") + singleLine(UN) + CRLF + QStringLiteral("password=") +
                                      singleLine(PW) + CRLF + QStringLiteral("sk=") + singleLine(SK) + CRLF +
                                      QStringLiteral("version=3") + CRLF + CRLF,
                                  12, Sender);
    r->tag = tag;
    // This bypasses send(): there is no demo gate and no route through dispatch. A set hook sees
    // the request as Explicit.
    if (sendHook) {
        sendHook(r, Route::Explicit);
        return;
    }
    // The request goes to the typed host and port with the typed credentials. The current account
    // only lends its appCertificate, and an empty string is used when there is no account.
    m_connector->requestSingle(r, host, port, useTunnel, UN, PW, SK, a ? a->appCertificate : QString());
}
