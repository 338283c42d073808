// The controller's request operations: what each one sends, how and with which toDo code.
#include "DomusController.h"

#include "ThovraConnector.h"
#include "ThovraConnectorSocket.h"
#include "ThovraSettings.h"
#include "hovraBase.h"
#include "hovraLang.h"

namespace {
// Ends every line of a request body; the proxy requests below also open their body with a bare
// CRLF, and several end with a blank line (two CRLFs).
const QString CRLF = QStringLiteral("\r\n");
} // namespace

// The authentication line that opens most bodies. With no current account the line is still
// written, as "md5=" with an empty value followed by CRLF.
QString TDomus::md5Line() const
{
    const ThovraSettings *a = currentAccount();
    return QStringLiteral("md5=") + (a ? a->MD5 : QString()) + CRLF;
}

// Every request made here is owned by m_pending from the start; the raw pointer returned stays
// valid until takePending or the release path removes it. A caller must either send it or take it
// back, or it stays pending. The body is wrapped as a string list via newStringList; the
// fire-and-forget operations below pass doReturn false.
ThovraRequest *TDomus::newRequest(const QString &command, int version, int subVersion, const QString &body, int toDo,
                                  QObject *sender, bool doReturn)
{
    auto r = std::make_unique<ThovraRequest>();
    r->postcom = command;
    r->postver = version;
    r->postsubver = subVersion;
    r->postbody = newStringList(body);
    r->toDo = toDo;
    r->sender = sender;
    r->doReturn = doReturn;
    r->onTime = QDateTime::currentDateTime();
    ThovraRequest *raw = r.get();
    m_pending.push_back(std::move(r));
    return raw;
}

// A set sendHook sees every route and nothing reaches the connector. Channel and OneShot differ
// only in the flag passed to Request; Local and Remote go through RequestEx with 1 and 2. Explicit
// does nothing here because checkAccountSettings sends through RequestS itself.
void TDomus::dispatch(ThovraRequest *r, Route route)
{
    if (sendHook) {
        sendHook(r, route);
        return;
    }
    switch (route) {
    case Route::Channel:
        m_connector->Request(r, true);
        break;
    case Route::OneShot:
        m_connector->Request(r, false);
        break;
    case Route::Local:
        m_connector->RequestEx(r, false, 1);
        break;
    case Route::Remote:
        m_connector->RequestEx(r, false, 2);
        break;
    case Route::Explicit:
        break;
    }
}

void TDomus::send(ThovraRequest *r, Send how)
{
    // The connector is pointed at the current account on each send, so a request made after an
    // account switch uses the new account's settings.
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
        ThovraRequest *twin = newRequest(r->postcom, r->postver, r->postsubver, r->postbody->value(0), r->toDo,
                                         r->sender, r->doReturn);
        twin->nid = r->nid;
        twin->snid = r->snid;
        twin->tag = r->tag;
        // Only LocalAndRemote links the pair; LocalAndRemoteNoTwins (used by SetDeviceToken) sends
        // two independent requests.
        if (how == Send::LocalAndRemote)
            ThovraRequest::linkTwins(r, twin);
        dispatch(r, Route::Local);
        dispatch(twin, Route::Remote);
        break;
    }
    }
}

void TDomus::sendOrDemo(ThovraRequest *r, Send how)
{
    // Outside a demonstration the request is simply sent. Otherwise it goes to demoHandler; with
    // no handler, or one that returns false, takePending hands back the owning pointer, which is
    // discarded here, so the request is destroyed and its sender never hears of it.
    if (demo == 0) {
        send(r, how);
        return;
    }
    // In a demonstration the demo controller answers; a request it does not take is dropped.
    if (!(demoHandler && demoHandler(r)))
        takePending(r);
}

// ---- Values ---------------------------------------------------------------------------------

ThovraRequest *TDomus::valueRequest(const QString &statusgroup, QObject *Sender, int Tag, bool &batched)
{
    // While a combined request is open the sub-request is not put in m_pending: m_multiGetRequests
    // owns it until doMultiRequest moves it into the combined request. Group "12" adds the line
    // "id=12" + CRLF to the combined body.
    batched = m_multiGetStarted;
    if (batched) {
        auto sub = std::make_unique<ThovraRequest>();
        sub->snid = statusgroup;
        sub->toDo = 1;
        sub->sender = Sender;
        sub->tag = Tag;
        sub->doReturn = true;
        m_multiGetRequests.push_back(std::move(sub));
        m_multiGetString += QStringLiteral("id=") + singleLine(statusgroup) + CRLF;
        return m_multiGetRequests.back().get();
    }
    ThovraRequest *r = newRequest(QStringLiteral("/iphone/status"), 2, -1,
                                  md5Line() + QStringLiteral("id=") + singleLine(statusgroup) + CRLF, 1, Sender);
    r->tag = Tag;
    r->snid = statusgroup;
    return r;
}

void TDomus::getValueForGroup(const QString &statusgroup, QObject *Sender, int Tag)
{
    bool batched = false;
    ThovraRequest *r = valueRequest(statusgroup, Sender, Tag, batched);
    // A batched request is not sent here; it leaves with the combined request in doMultiRequest.
    if (!batched)
        sendOrDemo(r, Send::Channel);
}

void TDomus::setValueForGroup(const QString &group, const QString &EIS, const QString &value, QObject *Sender)
{
    // Group "A", EIS "1" and value "on" give three lines: "group=A", "eis=1", "value=on", each
    // ending in CRLF. Every field goes through singleLine because the body is line-based.
    const QString lines = QStringLiteral("group=") + singleLine(group) + CRLF + QStringLiteral("eis=") + singleLine(EIS) + CRLF +
                          QStringLiteral("value=") + singleLine(value) + CRLF;
    // During an open multi-send only the lines are collected; no request is made, so this Sender
    // gets no answer of its own.
    if (m_multiSendStarted) {
        m_multiSendString += lines;
        return;
    }
    ThovraRequest *r = newRequest(QStringLiteral("/iphone/send"), 2, -1, md5Line() + lines, 4, Sender);
    r->snid = group;
    sendOrDemo(r, Send::Channel);
}

void TDomus::setValueForCID(const QString &value, const QString &CID, int valuetype, QObject *Sender)
{
    // Valuetype 1 maps to "i", 2 to "f", and any other number to "s". Value "21.5", CID "7",
    // valuetype 2 give "cid=7,type=f,value=21.5".
    const QString type = valuetype == 1 ? QStringLiteral("i") : valuetype == 2 ? QStringLiteral("f") : QStringLiteral("s");
    const QString line = QStringLiteral("cid=") + singleLine(CID) + QStringLiteral(",type=") + type +
                         QStringLiteral(",value=") + singleLine(value) + CRLF;
    // The batch check comes before the demo check, so during a multi-send the line is collected
    // even in a demonstration.
    if (m_multiSendStarted) {
        m_multiSendString += line;
        return;
    }
    // In a demonstration a single CID write is dropped without reaching demoHandler, unlike
    // setValueForGroup.
    if (demo > 0)
        return;
    send(newRequest(QStringLiteral("/iphone/send"), 2, -1, md5Line() + line, 4, Sender), Send::Channel);
}

void TDomus::initMultiRequest()
{
    // No combined request is opened in a demonstration, so value requests there stay single and
    // reach the demo controller. A second init while one is open keeps what was already collected.
    if (demo > 0 || m_multiGetStarted)
        return;
    m_multiGetStarted = true;
    m_multiGetRequests.clear();
    m_multiGetString.clear();
}

void TDomus::doMultiRequest()
{
    // Without a matching initMultiRequest this does nothing.
    if (!m_multiGetStarted)
        return;
    m_multiGetStarted = false;
    // If nothing joined, the collected sub-requests (none or only empty ones) are dropped and
    // nothing is sent.
    if (m_multiGetString.isEmpty()) {
        m_multiGetRequests.clear();
        return;
    }
    ThovraRequest *r = newRequest(QStringLiteral("/iphone/mstatus"), 2, -1,
                                  md5Line() + m_multiGetString + QStringLiteral("id=0") + CRLF, 5, nullptr);
    // Each combined request gets the next number from m_tag: the first is 1, the next 2.
    r->tag = ++m_tag;
    r->subrequests = std::move(m_multiGetRequests);
    // A moved-from vector is valid but unspecified, so it is cleared to leave the batch empty for
    // the next init.
    m_multiGetRequests.clear();
    m_multiGetString.clear();
    send(r, Send::Channel);
}

void TDomus::initMultiSend()
{
    // Repeating the call while a batch is open keeps the lines already collected.
    if (m_multiSendStarted)
        return;
    m_multiSendStarted = true;
    m_multiSendString.clear();
}

void TDomus::doMultiSend()
{
    if (!m_multiSendStarted)
        return;
    // The flag drops before sending, so setValue calls made from now on are sent singly again.
    m_multiSendStarted = false;
    const QString lines = m_multiSendString;
    m_multiSendString.clear();
    send(newRequest(QStringLiteral("/iphone/msend"), 2, -1, md5Line() + lines + QStringLiteral("END") + CRLF, 4, nullptr),
         Send::Channel);
}

// ---- Energy manager ---------------------------------------------------------------------------

void TDomus::getSEMhtml(QObject *Sender, bool combinedfases, int chart, int phase)
{
    // combinedfases true, chart 2 and phase 1 give "sum=1,lang=<encoded language
    // code>,phase=1,chart=2". The language code comes from Translate and is URL-encoded.
    const QString body = md5Line() + QStringLiteral("sum=") + (combinedfases ? QStringLiteral("1") : QStringLiteral("0")) +
                         QStringLiteral(",lang=") + urlEncode(Translate(QStringLiteral("langcode"))) +
                         QStringLiteral(",phase=") + QString::number(phase) + QStringLiteral(",chart=") +
                         QString::number(chart) + CRLF;
    send(newRequest(QStringLiteral("/semcharts"), 2, -1, body, 42, Sender), Send::OneShot);
}

ThovraRequest *TDomus::semJsonRequest(QObject *Sender, int sid)
{
    ThovraRequest *r = newRequest(QStringLiteral("/semjson"), 2, -1,
                                  md5Line() + QStringLiteral("sid=") + QString::number(sid) + CRLF, 43, Sender);
    r->snid = QString::number(sid);
    return r;
}

void TDomus::getSEMjson(QObject *Sender, int sid)
{
    // Sid 0 goes as a one-shot request; any other sid uses the channel.
    send(semJsonRequest(Sender, sid), sid != 0 ? Send::Channel : Send::OneShot);
}

void TDomus::execOnSEM(QObject *Sender, int sid, const QString &command)
{
    // The command is sent as one line after the md5 line; the sid is not in the body, only in
    // snid.
    ThovraRequest *r = newRequest(QStringLiteral("/semset"), 2, -1, md5Line() + singleLine(command) + CRLF, 44, Sender);
    r->snid = QString::number(sid);
    send(r, Send::OneShot);
}

// ---- Configuration ------------------------------------------------------------------------------

void TDomus::reloadConfigProxy(QObject *Sender)
{
    // Configuration is not fetched in a demonstration; the demo layout comes from elsewhere.
    if (demo > 0)
        return;
    const ThovraSettings *a = currentAccount();
    const QString body = CRLF + QStringLiteral("/iphone/getconfigproxy.php?Profile=") +
                         QString::number(a ? a->Profile : 0) + QStringLiteral("&DevType=Desktop&appv=3&DeviceToken=") +
                         urlEncode(getInstallationID()) + CRLF + CRLF;
    send(newRequest(QStringLiteral("/iphone/proxygeturl"), 3, -1, body, 2, Sender), Send::LocalAndRemote);
}

void TDomus::getProfiles(QObject *Sender)
{
    if (demo > 0)
        return;
    send(newRequest(QStringLiteral("/iphone/proxygeturl"), 3, -1,
                    CRLF + QStringLiteral("/iphone/getprofilesproxy.php") + CRLF + CRLF, 3, Sender),
         Send::LocalAndRemote);
}

void TDomus::getSnapShot(int snapshot, int snapdevice, QObject *Sender)
{
    if (demo > 0)
        return;
    ThovraRequest *r = newRequest(QStringLiteral("/iphone/getsnapshot"), 3, -1,
                                  md5Line() + QStringLiteral("snapshot=") + QString::number(snapshot) + CRLF +
                                      QStringLiteral("device=") + QString::number(snapdevice) + CRLF + CRLF,
                                  52, Sender);
    r->nid = snapshot;
    send(r, Send::OneShot);
}

// ---- Firmware ---------------------------------------------------------------------------------

void TDomus::getFirmwareInfo(QObject *Sender)
{
    if (demo > 0)
        return;
    send(newRequest(QStringLiteral("/iphone/firmwareversion"), 2, -1, md5Line(), 40, Sender), Send::OneShot);
}

void TDomus::getFirmwareUpdate(QObject *Sender, bool onlystatus)
{
    if (demo > 0)
        return;
    send(newRequest(onlystatus ? QStringLiteral("/iphone/firmwareupdatestatus") : QStringLiteral("/iphone/dofirmwareupdate"),
                    2, -1, md5Line(), onlystatus ? 39 : 38, Sender),
         Send::OneShot);
}

// ---- Scenes -----------------------------------------------------------------------------------

void TDomus::getScenes(QObject *Sender)
{
    ThovraRequest *r = newRequest(QStringLiteral("/iphone/scenes"), 2, -1, md5Line(), 6, Sender);
    // Unlike most scene operations, listing scenes, reading a scene, saving a scene, commands,
    // schedules and statistics go through sendOrDemo, so the demo controller may answer them.
    sendOrDemo(r, Send::OneShot);
}

void TDomus::getScene(int sceneID, QObject *Sender)
{
    ThovraRequest *r = newRequest(QStringLiteral("/iphone/gscene"), 3, 3,
                                  md5Line() + QStringLiteral("sid=") + QString::number(sceneID) + CRLF, 7, Sender);
    r->nid = sceneID;
    sendOrDemo(r, Send::OneShot);
}

void TDomus::learnScene(int sceneID)
{
    if (demo > 0)
        return;
    // No sender and doReturn false: nothing waits for this answer.
    send(newRequest(QStringLiteral("/iphone/lscene"), 3, 2,
                    md5Line() + QStringLiteral("sid=") + QString::number(sceneID) + CRLF, 33, nullptr, false),
         Send::OneShot);
}

void TDomus::deleteScene(int sceneID, QObject *Sender)
{
    if (demo > 0)
        return;
    send(newRequest(QStringLiteral("/iphone/deletescene"), 3, 2,
                    md5Line() + QStringLiteral("sid=") + QString::number(sceneID) + CRLF, 25, Sender),
         Send::OneShot);
}

void TDomus::renameScene(int sceneID, const QString &newName, QObject *Sender)
{
    if (demo > 0)
        return;
    send(newRequest(QStringLiteral("/iphone/renamescene"), 3, 2,
                    md5Line() + QStringLiteral("sid=") + QString::number(sceneID) + CRLF + QStringLiteral("name=") +
                        singleLine(newName) + CRLF,
                    26, Sender),
         Send::OneShot);
}

void TDomus::addScene(QObject *Sender)
{
    if (demo > 0)
        return;
    send(newRequest(QStringLiteral("/iphone/addscene"), 3, 2, md5Line() + CRLF, 24, Sender), Send::OneShot);
}

void TDomus::saveScene(const QString &scenedata, QObject *Sender)
{
    // scenedata is appended as given, without singleLine, after the md5 line.
    ThovraRequest *r = newRequest(QStringLiteral("/iphone/sscene"), 2, -1, md5Line() + scenedata, 8, Sender);
    sendOrDemo(r, Send::OneShot);
}

void TDomus::PageOpened(int p)
{
    // Only sent outside a demonstration and when the device's firmware version is above 2005001;
    // doReturn is false.
    if (demo > 0 || deviceFirmwareVersion.load() <= 2005001)
        return;
    const ThovraSettings *a = currentAccount();
    // Profile 3 and page 5 give the line "pageopened=3,5".
    send(newRequest(QStringLiteral("/iphone/pageopen"), 2, -1,
                    md5Line() + QStringLiteral("pageopened=") + QString::number(a ? a->Profile : 0) +
                        QLatin1Char(',') + QString::number(p) + CRLF,
                    27, nullptr, false),
         Send::OneShot);
}

void TDomus::previewComponents(const QString &compString, QObject *Sender)
{
    if (demo > 0)
        return;
    send(newRequest(QStringLiteral("/iphone/previewscenario"), 2, -1,
                    md5Line() + compString + QStringLiteral("END\n"), 8, Sender),
         Send::Channel);
}

void TDomus::getCommands(QObject *Sender)
{
    ThovraRequest *r = newRequest(QStringLiteral("/iphone/gcommands"), 2, -1, md5Line(), 17, Sender);
    sendOrDemo(r, Send::OneShot);
}

// ---- Schedules and simulation ---------------------------------------------------------------------

void TDomus::getSchedulers(QObject *Sender)
{
    ThovraRequest *r = newRequest(QStringLiteral("/iphone/gschedule"), 3, 3, md5Line(), 9, Sender);
    sendOrDemo(r, Send::OneShot);
}

void TDomus::getScheduleParts(QObject *Sender)
{
    ThovraRequest *r = newRequest(QStringLiteral("/iphone/gschactions"), 2, -1, md5Line(), 10, Sender);
    sendOrDemo(r, Send::OneShot);
}

void TDomus::saveScheduler(const QString &schdata, QObject *Sender)
{
    ThovraRequest *r = newRequest(QStringLiteral("/iphone/sschedule"), 2, -1, md5Line() + schdata, 11, Sender);
    sendOrDemo(r, Send::OneShot);
}

void TDomus::getSimulation(QObject *Sender)
{
    if (demo > 0)
        return;
    send(newRequest(QStringLiteral("/iphone/gsimulation"), 3, -1, md5Line(), 30, Sender), Send::OneShot);
}

void TDomus::saveSimulation(const QString &simudata, QObject *Sender)
{
    if (demo > 0)
        return;
    send(newRequest(QStringLiteral("/iphone/ssimulation"), 3, -1, md5Line() + CRLF + simudata, 0, Sender, false),
         Send::OneShot);
}

void TDomus::setSimulationStatus(int nstatus, QObject *Sender)
{
    if (demo > 0)
        return;
    send(newRequest(QStringLiteral("/iphone/setsimulationstatus"), 3, -1,
                    md5Line() + CRLF + QStringLiteral("status=") + QString::number(nstatus) + CRLF, 0, Sender, false),
         Send::OneShot);
}

void TDomus::getAlertLog(QObject *Sender, qint64 SinceWhen)
{
    if (demo > 0)
        return;
    const ThovraSettings *a = currentAccount();
    // The path and its query go on separate lines: Profile (0 without an account) and the
    // Fromwhere time passed in SinceWhen.
    send(newRequest(QStringLiteral("/iphone/proxygeturlP"), 3, -1,
                    CRLF + QStringLiteral("/iphone/getalertlog.php") + CRLF + QStringLiteral("Profile=") +
                        QString::number(a ? a->Profile : 0) + QStringLiteral("&Fromwhere=") +
                        QString::number(SinceWhen) + CRLF + CRLF,
                    15, Sender),
         Send::OneShot);
}

void TDomus::getStatistics(int sid, QObject *Sender)
{
    ThovraRequest *r = newRequest(QStringLiteral("/iphone/gstatistic"), 3, -1,
                                  md5Line() + QStringLiteral("sid=") + QString::number(sid) + CRLF + CRLF, 18, Sender);
    r->nid = sid;
    sendOrDemo(r, Send::OneShot);
}

void TDomus::enableRemoteAccess()
{
    if (demo > 0)
        return;
    send(newRequest(QStringLiteral("/iphone/enableremoteaccess"), 3, -1, md5Line() + CRLF, 19, nullptr), Send::OneShot);
}

void TDomus::disableRemoteAccess()
{
    if (demo > 0)
        return;
    send(newRequest(QStringLiteral("/iphone/disableremoteaccess"), 3, -1, md5Line() + CRLF, 20, nullptr),
         Send::OneShot);
}

void TDomus::SetDeviceToken()
{
    const ThovraSettings *a = currentAccount();
    // The device name and the language are the user's text: form-encoded, they cannot add
    // parameters to the query the device passes on.
    const QString body = CRLF + QStringLiteral("/iphone/setDeviceToken.php") + CRLF + QStringLiteral("Name=") +
                         urlEncode(prefs.DeviceName) + QStringLiteral("&Lang=") + urlEncode(Lang) +
                         QStringLiteral("&Token=") + urlEncode(getInstallationID()) + QStringLiteral("&DeviceType=3") +
                         QStringLiteral("&pid=") + QString::number(a ? a->Profile : 0) + QStringLiteral("&ds=") +
                         QString::number(designType) + QStringLiteral("&dsc=") + QString::number(designColorScheme) +
                         QStringLiteral("&dm=0&ovrn=") + (prefs.DeviceNameChanged ? QStringLiteral("1") : QStringLiteral("0")) +
                         CRLF + CRLF;
    // ovrn is "1" while prefs.DeviceNameChanged is set; parseProfileXML sets it just before
    // calling here. Local and remote copies are sent unlinked, so both go out in full.
    send(newRequest(QStringLiteral("/iphone/proxygeturlP"), 3, -1, body, 14, nullptr), Send::LocalAndRemoteNoTwins);
}

void TDomus::getLocalImage(int imageProfile, int imageID, QObject *Sender)
{
    ThovraRequest *r = newRequest(QStringLiteral("/iphone/proxygeturlP"), 3, -1,
                                  CRLF + QStringLiteral("/iphone/getImage.php") + CRLF + QStringLiteral("Profile=") +
                                      QString::number(imageProfile) + QStringLiteral("&imageID=") +
                                      QString::number(imageID) + CRLF,
                                  51, Sender);
    r->nid = imageID;
    send(r, Send::OneShot);
}

void TDomus::getSonosImage(const QString &urls, QObject *Sender)
{
    send(newRequest(QStringLiteral("/iphone/proxysonosimage"), 3, 3, CRLF + CRLF + singleLine(urls) + CRLF, 55, Sender),
         Send::OneShot);
}

void TDomus::checkAccountSettings(const QString &UN, const QString &PW, const QString &SK, const QString &HT,
                                  bool useTunl, QObject *Sender, int tag)
{
    QString host;
    // 2199 is the port used when splitHostPort does not change it from the entered host text.
    int port = 2199;
    splitHostPort(HT.trimmed(), host, port);
    // The time of the last certificate load is reset, so the certificate pairing in
    // getDeviceAppCert starts fresh for the credentials being checked.
    lastCertLoad = 0;
    ThovraSettings *a = currentAccount();
    m_connector->settings = a;
    ThovraRequest *r = newRequest(QStringLiteral("/iphone/serialget"), 3, -1,
                                  QStringLiteral("username=") + singleLine(UN) + CRLF + QStringLiteral("password=") +
                                      singleLine(PW) + CRLF + QStringLiteral("sk=") + singleLine(SK) + CRLF +
                                      QStringLiteral("version=3") + CRLF + CRLF,
                                  12, Sender);
    r->tag = tag;
    // This request bypasses dispatch; a test hook sees it as Route::Explicit.
    if (sendHook) {
        sendHook(r, Route::Explicit);
        return;
    }
    // Sent with the entered host, port and tunnel choice rather than the account's stored ones;
    // without an account the certificate passed is empty.
    m_connector->RequestS(r, host, port, useTunl, UN, PW, SK, a ? a->appcert : QString());
}
