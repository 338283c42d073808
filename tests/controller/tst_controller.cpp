// The controller: what every request operation sends, batches, answer routing, warnings,
// reconnection, pairing and the release of answered requests.
#include "Clock.h"
#include "CloudApi.h"
#include "DeviceSimThread.h"
#include "Dialogs.h"
#include "Controller.h"
#include "Connector.h"
#include "ConnectorSocket.h"
#include "Settings.h"
#include "Helpers.h"
#include "Translator.h"
#include "Protocol.h"

#include <QScopeGuard>
#include <QTest>
#include "SimCerts.h"
#include <QThread>
#include <QElapsedTimer>
#include <atomic>

using Route = Controller::Route;
// Registers Route as a metatype so it can be a QTest data column and be read back with QFETCH in
// requestTable.
Q_DECLARE_METATYPE(Route)

namespace {

// One request the controller handed to sendHook, with the route it chose. The pointer is only
// recorded here and never deleted; the controller keeps the request, which pendingCount reflects.
struct Sent
{
    DeviceRequest *r;
    Route route;
};

// A cell that records the values it is given (also into a list that outlives it, when given one).
class FakeCell : public QObject, public IValueCell
{
public:
    FakeCell() = default;
    // Takes a list owned by the test so that calls can still be checked after this cell is freed,
    // as singleValueAnswer does with its freed cell.
    explicit FakeCell(QStringList *heard) : m_heard(heard) {}
    QStringList got;
    // Records each value as "id=value#tag", ignoring the second argument. For example, id "5",
    // value "21.5" and tag 3 give "5=21.5#3", the form the multi-get and single-value checks
    // compare against.
    void setValue(const QString &id, const QString &, const QString &value, int tag) override
    {
        got << QStringLiteral("%1=%2#%3").arg(id, value).arg(tag);
        // A default-constructed cell has no outside list, so it only records into got.
        if (m_heard)
            *m_heard << got.last();
    }

private:
    QStringList *m_heard = nullptr;
};

// For its lifetime, routes the ok, yes/no and choice dialogs into shown, so tests compare the
// texts instead of showing windows.
struct Popups
{
    QStringList shown;
    Popups()
    {
        dialogHooks().ok = [this](const QString &, const QString &text) { shown << text; };
        dialogHooks().yesNo = [this](const QString &, const QString &text, QuestionAnswer reply) {
            shown << text;
            // Yes/no and choice dialogs are always declined, so no follow-up action starts from a
            // warning during these tests.
            reply(false);
        };
        dialogHooks().choice = [this](const QString &, const QString &m, const QString &, const QString &, QuestionAnswer reply) {
            shown << m;
            reply(false);
        };
    }
    // Resetting every hook keeps one test's recorders, which capture this object, from being
    // called by a later test after the object is gone.
    ~Popups() { dialogHooks() = {}; }
};

} // namespace

class TestController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void requestTable_data();
    void requestTable();
    void everyRequestIsFramedForTheDevice();
    void batches();
    void multiGetDelivery();
    void singleValueAnswer();
    void warningsOncePerActivation();
    void statusCodeWarnings_data();
    void statusCodeWarnings();
    void profilesFromBothEndpoints();
    void reconnectNeedsCredentials();
    void connectsAndRecoversFromFailure();
    void pairingFetchesAtMostEvery15Minutes();
    void certificateAnswerKeepsToItsAccount_data();
    void certificateAnswerKeepsToItsAccount();
    void hangingCertificateCallDoesNotHoldUpQuitting();
    void accountCheckAgainstDevice();
    void answeredRequestsAreReleased();
    void demoRequestsAreReleased();

private:
    // Builds a controller with one known account. When sent is non-null, requests are captured
    // instead of reaching the connector.
    std::unique_ptr<Controller> makeController(QList<Sent> *sent);
};

void TestController::initTestCase()
{
    loadLanguage(QStringLiteral("en"));
    // A static setting for every connector socket in this run, so waits on the simulated device
    // end within a few seconds.
    ConnectorSocket::answerTimeoutMs = 5000;
}

std::unique_ptr<Controller> TestController::makeController(QList<Sent> *sent)
{
    auto d = std::make_unique<Controller>();
    auto a = std::make_unique<Settings>();
    // These values appear in request bodies and on the wire: MD5 "m5" becomes "md5=m5" and Profile
    // 3 becomes "Profile=3" or "pid=3".
    a->Username = QStringLiteral("demo");
    a->Password = QStringLiteral("demo1234");
    a->SharedKey = QStringLiteral("house-key");
    a->MD5 = QStringLiteral("m5");
    a->Profile = 3;
    a->LocalHost = QStringLiteral("127.0.0.1");
    d->prefs.accounts.push_back(std::move(a));
    // Contains '&', '=' and spaces, so the setDeviceToken row shows it sent form-encoded as
    // "Panel+%26+hall%3D1".
    d->prefs.deviceName = QStringLiteral("Panel & hall=1");
    // Requests are only recorded here. None are answered unless a test calls requestSucceeded or
    // requestFailed itself.
    if (sent)
        d->sendHook = [sent](DeviceRequest *r, Route route) { sent->append({r, route}); };
    return d;
}

void TestController::requestTable_data()
{
    QTest::addColumn<std::function<void(Controller &)>>("op");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("subVersion");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("toDo");
    QTest::addColumn<Route>("route");
    QTest::addColumn<bool>("returned");
    // The installation ID is form-encoded once here because both reloadConfigProxy and
    // setDeviceToken put it in their bodies.
    const QString token = urlEncode(getInstallationID());
    using F = std::function<void(Controller &)>;
    QTest::newRow("getValueForGroup") << F([](Controller &d) { d.getValueForGroup("1/2/3", nullptr, 4); })
                                      << "/iphone/status" << 2 << -1 << "md5=m5\r\nid=1/2/3\r\n" << 1 << Route::Channel << true;
    QTest::newRow("setValueForGroup") << F([](Controller &d) { d.setValueForGroup("0/0/7", "1.001", "1", nullptr); })
                                      << "/iphone/send" << 2 << -1 << "md5=m5\r\ngroup=0/0/7\r\neis=1.001\r\nvalue=1\r\n" << 4
                                      << Route::Channel << true;
    // Type 2 is sent as "type=f"; in batches, type 3 comes out as "type=s".
    QTest::newRow("setValueForCID") << F([](Controller &d) { d.setValueForCID("2.5", "c9", 2, nullptr); })
                                    << "/iphone/send" << 2 << -1 << "md5=m5\r\ncid=c9,type=f,value=2.5\r\n" << 4 << Route::Channel
                                    << true;
    QTest::newRow("getSEMhtml") << F([](Controller &d) { d.getSEMhtml(nullptr, true, 2, 1); }) << "/semcharts" << 2 << -1
                                << "md5=m5\r\nsum=1,lang=en,phase=1,chart=2\r\n" << 42 << Route::OneShot << true;
    // A non-zero sid goes over the channel, while sid 0 (next row) goes as a one-shot request.
    QTest::newRow("getSEMjson channel") << F([](Controller &d) { d.getSEMjson(nullptr, 5); }) << "/semjson" << 2 << -1
                                        << "md5=m5\r\nsid=5\r\n" << 43 << Route::Channel << true;
    QTest::newRow("getSEMjson all") << F([](Controller &d) { d.getSEMjson(nullptr, 0); }) << "/semjson" << 2 << -1
                                    << "md5=m5\r\nsid=0\r\n" << 43 << Route::OneShot << true;
    QTest::newRow("execOnSEM") << F([](Controller &d) { d.execOnSEM(nullptr, 5, "on=1"); }) << "/semset" << 2 << -1
                               << "md5=m5\r\non=1\r\n" << 44 << Route::OneShot << true;
    // The Local route means the request also goes to the remote endpoint as a twin, which
    // requestTable checks.
    QTest::newRow("reloadConfigProxy") << F([](Controller &d) { d.reloadConfigProxy(); }) << "/iphone/proxygeturl" << 3 << -1
                                       << "\r\n/iphone/getconfigproxy.php?Profile=3&DevType=Desktop&appv=3&DeviceToken=" + token +
                                              "\r\n\r\n"
                                       << 2 << Route::Local << true;
    QTest::newRow("getProfiles") << F([](Controller &d) { d.getProfiles(); }) << "/iphone/proxygeturl" << 3 << -1
                                 << "\r\n/iphone/getprofilesproxy.php\r\n\r\n" << 3 << Route::Local << true;
    QTest::newRow("getSnapShot") << F([](Controller &d) { d.getSnapShot(345, 2, nullptr); }) << "/iphone/getsnapshot" << 3 << -1
                                 << "md5=m5\r\nsnapshot=345\r\ndevice=2\r\n\r\n" << 52 << Route::OneShot << true;
    QTest::newRow("getFirmwareInfo") << F([](Controller &d) { d.getFirmwareInfo(nullptr); }) << "/iphone/firmwareversion" << 2
                                     << -1 << "md5=m5\r\n" << 40 << Route::OneShot << true;
    QTest::newRow("firmware status") << F([](Controller &d) { d.getFirmwareUpdate(nullptr, true); })
                                     << "/iphone/firmwareupdatestatus" << 2 << -1 << "md5=m5\r\n" << 39 << Route::OneShot << true;
    QTest::newRow("firmware update") << F([](Controller &d) { d.getFirmwareUpdate(nullptr, false); })
                                     << "/iphone/dofirmwareupdate" << 2 << -1 << "md5=m5\r\n" << 38 << Route::OneShot << true;
    QTest::newRow("getScenes") << F([](Controller &d) { d.getScenes(nullptr); }) << "/iphone/scenes" << 2 << -1 << "md5=m5\r\n" << 6
                               << Route::OneShot << true;
    QTest::newRow("getScene") << F([](Controller &d) { d.getScene(23, nullptr); }) << "/iphone/gscene" << 3 << 3
                              << "md5=m5\r\nsid=23\r\n" << 7 << Route::OneShot << true;
    // The only row whose request is not returned (doReturn false), and it takes no sender.
    QTest::newRow("learnScene") << F([](Controller &d) { d.learnScene(23); }) << "/iphone/lscene" << 3 << 2 << "md5=m5\r\nsid=23\r\n"
                                << 33 << Route::OneShot << false;
    QTest::newRow("deleteScene") << F([](Controller &d) { d.deleteScene(23, nullptr); }) << "/iphone/deletescene" << 3 << 2
                                 << "md5=m5\r\nsid=23\r\n" << 25 << Route::OneShot << true;
    // The CR LF inside the name becomes a space, so the name stays one option line and cannot add
    // its own "sid=99" line.
    QTest::newRow("renameScene, one line") << F([](Controller &d) { d.renameScene(23, "Evening\r\nsid=99", nullptr); })
                                           << "/iphone/renamescene" << 3 << 2 << "md5=m5\r\nsid=23\r\nname=Evening sid=99\r\n" << 26
                                           << Route::OneShot << true;
    QTest::newRow("addScene") << F([](Controller &d) { d.addScene(nullptr); }) << "/iphone/addscene" << 3 << 2 << "md5=m5\r\n\r\n"
                              << 24 << Route::OneShot << true;
    // The scene text follows the md5 line as is, with no CR LF added after it.
    QTest::newRow("saveScene") << F([](Controller &d) { d.saveScene("<scene/>", nullptr); }) << "/iphone/sscene" << 2 << -1
                               << "md5=m5\r\n<scene/>" << 8 << Route::OneShot << true;
    // The component lines are followed by an "END" line.
    QTest::newRow("previewComponents") << F([](Controller &d) { d.previewComponents("12 1 40 0 0 0 0\n", nullptr); })
                                       << "/iphone/previewscenario" << 2 << -1 << "md5=m5\r\n12 1 40 0 0 0 0\nEND\n" << 8
                                       << Route::Channel << true;
    QTest::newRow("getCommands") << F([](Controller &d) { d.getCommands(nullptr); }) << "/iphone/gcommands" << 2 << -1
                                 << "md5=m5\r\n" << 17 << Route::OneShot << true;
    QTest::newRow("getSchedulers") << F([](Controller &d) { d.getSchedulers(nullptr); }) << "/iphone/gschedule" << 3 << 3
                                   << "md5=m5\r\n" << 9 << Route::OneShot << true;
    QTest::newRow("getScheduleParts") << F([](Controller &d) { d.getScheduleParts(nullptr); }) << "/iphone/gschactions" << 2 << -1
                                      << "md5=m5\r\n" << 10 << Route::OneShot << true;
    QTest::newRow("saveScheduler") << F([](Controller &d) { d.saveScheduler("<s/>", nullptr); }) << "/iphone/sschedule" << 2 << -1
                                   << "md5=m5\r\n<s/>" << 11 << Route::OneShot << true;
    QTest::newRow("getSimulation") << F([](Controller &d) { d.getSimulation(nullptr); }) << "/iphone/gsimulation" << 3 << -1
                                   << "md5=m5\r\n" << 30 << Route::OneShot << true;
    // Unlike saveScene, an empty line separates the md5 line from the text.
    QTest::newRow("saveSimulation") << F([](Controller &d) { d.saveSimulation("<x/>", nullptr); }) << "/iphone/ssimulation" << 3
                                    << -1 << "md5=m5\r\n\r\n<x/>" << 56 << Route::OneShot << true;
    QTest::newRow("setSimulationStatus") << F([](Controller &d) { d.setSimulationStatus(-2); }) << "/iphone/setsimulationstatus"
                                         << 3 << -1 << "md5=m5\r\n\r\nstatus=-2\r\n" << 57 << Route::OneShot << true;
    QTest::newRow("getAlertLog") << F([](Controller &d) { d.getAlertLog(nullptr, 1700000000); }) << "/iphone/proxygeturlP" << 3
                                 << -1 << "\r\n/iphone/getalertlog.php\r\nProfile=3&Fromwhere=1700000000\r\n\r\n" << 15
                                 << Route::OneShot << true;
    QTest::newRow("getStatistics") << F([](Controller &d) { d.getStatistics(8, nullptr); }) << "/iphone/gstatistic" << 3 << -1
                                   << "md5=m5\r\nsid=8\r\n\r\n" << 18 << Route::OneShot << true;
    QTest::newRow("enableRemoteAccess") << F([](Controller &d) { d.enableRemoteAccess(); }) << "/iphone/enableremoteaccess" << 3
                                        << -1 << "md5=m5\r\n\r\n" << 19 << Route::OneShot << true;
    QTest::newRow("disableRemoteAccess") << F([](Controller &d) { d.disableRemoteAccess(); }) << "/iphone/disableremoteaccess"
                                         << 3 << -1 << "md5=m5\r\n\r\n" << 20 << Route::OneShot << true;
    QTest::newRow("setDeviceToken, encoded name")
        << F([](Controller &d) { d.setDeviceToken(); }) << "/iphone/proxygeturlP" << 3 << -1
        << "\r\n/iphone/setDeviceToken.php\r\nName=Panel+%26+hall%3D1&Lang=en&Token=" + token +
               "&DeviceType=3&pid=3&ds=1&dsc=1&dm=0&ovrn=0\r\n\r\n"
        << 14 << Route::Local << true;
    QTest::newRow("getLocalImage") << F([](Controller &d) { d.getLocalImage(3, 17, nullptr); }) << "/iphone/proxygeturlP" << 3
                                   << -1 << "\r\n/iphone/getImage.php\r\nProfile=3&imageID=17\r\n" << 51 << Route::OneShot << true;
    QTest::newRow("getSonosImage") << F([](Controller &d) { d.getSonosImage("http://127.0.0.1/a.jpg", nullptr); })
                                   << "/iphone/proxysonosimage" << 3 << 3 << "\r\n\r\nhttp://127.0.0.1/a.jpg\r\n" << 55
                                   << Route::OneShot << true;
    // The only Explicit route. The body carries the given credentials and no md5 line, because the
    // check goes to the host passed in rather than the account's own.
    QTest::newRow("checkAccountSettings")
        << F([](Controller &d) { d.checkAccountSettings("u", "p", "k", "127.0.0.1:2200", false, nullptr, 7); })
        << "/iphone/serialget" << 3 << -1 << "username=u\r\npassword=p\r\nsk=k\r\nversion=3\r\n\r\n" << 12 << Route::Explicit
        << true;
}

// Checks the first request the operation hands over against its row, then how its body is framed,
// then how many requests were sent.
void TestController::requestTable()
{
    QFETCH(std::function<void(Controller &)>, op);
    QFETCH(QString, command);
    QFETCH(int, version);
    QFETCH(int, subVersion);
    QFETCH(QString, body);
    QFETCH(int, toDo);
    QFETCH(Route, route);
    QFETCH(bool, returned);
    QList<Sent> sent;
    auto d = makeController(&sent);
    op(*d);
    QVERIFY(!sent.isEmpty());
    const DeviceRequest *r = sent.first().r;
    QCOMPARE(sent.first().route, route);
    QCOMPARE(r->postCommand, command);
    QCOMPARE(r->postVersion, version);
    QCOMPARE(r->postSubVersion, subVersion);
    QCOMPARE(r->toDo, toDo);
    QCOMPARE(r->doReturn, returned);
    // Each operation's body is exactly one string in postBody.
    QVERIFY(r->postBody && r->postBody->size() == 1);
    QCOMPARE(r->postBody->first(), body);
    // On the wire the body is one option line: it ends with one more CR LF.
    const QByteArray wire = Protocol::buildRequest(r->postCommand, {"demo", "demo1234", "house-key", ""}, r->postVersion,
                                                        r->postSubVersion, r->postBody);
    QVERIFY(wire.endsWith(body.toUtf8() + "\r\n"));
    // Requests to both endpoints go as twins (the device token as two separate requests).
    if (route == Route::Local) {
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[1].route, Route::Remote);
        QCOMPARE(sent[1].r->postBody->first(), body);
        QCOMPARE(sent[0].r->relatedRequest == sent[1].r, toDo != 14);
    } else {
        QCOMPARE(sent.size(), 1);
    }
    // Every captured request stays pending, since none was answered.
    QCOMPARE(d->pendingCount(), sent.size());
}

// Sends a mix of requests to the simulated device over real sockets, and fails if the device logs
// a framing error or answers any of them with status 400.
void TestController::everyRequestIsFramedForTheDevice()
{
    devicesim::DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    auto d = makeController(nullptr);
    Settings *a = d->currentAccount();
    a->LocalPort = sim.devicePort();
    // Stored as lower-case hex without colons, for example "AB:CD" becomes "abcd".
    a->appCertificate = sim.fingerprint().remove(QLatin1Char(':')).toLower();
    a->MD5.clear();
    int answered = 0, failed = 0;
    QList<int> statuses;
    // Gives answers that arrive as documents somewhere to go.
    d->onDocument = [&](int, const QString &) {};
    // Count every answer and failure the connector reports.
    Connector *c = d->connector();
    // Counts each outcome, then passes it on so the controller still handles the answer and
    // releases the request.
    c->onRequestSucceeded = [&](DeviceRequest *r) {
        ++answered;
        statuses << r->statusCode;
        d->requestSucceeded(r);
    };
    c->onRequestFailed = [&](DeviceRequest *r) {
        ++failed;
        statuses << r->statusCode;
        d->requestFailed(r);
    };
    d->getScenes(nullptr);
    d->getScene(23, nullptr);
    d->getCommands(nullptr);
    d->getSchedulers(nullptr);
    d->getScheduleParts(nullptr);
    d->getSimulation(nullptr);
    d->getStatistics(8, nullptr);
    d->getFirmwareInfo(nullptr);
    d->getAlertLog(nullptr, 0);
    d->getProfiles();
    d->reloadConfigProxy();
    // A non-ASCII name with a line break checks encoding and line folding on the wire.
    d->renameScene(23, QStringLiteral("Küche\nabend"), nullptr);
    // A trailing CR LF in the text tests that the framing still holds when the body already ends a
    // line.
    d->saveScene(QStringLiteral("<scene id=\"23\"></scene>\r\n"), nullptr);
    d->setDeviceToken();
    // Nine single requests (getScenes through getAlertLog), two each for getProfiles and
    // reloadConfigProxy as twins, one each for renameScene and saveScene, and two for
    // setDeviceToken: 17 outcomes in all.
    const int expected = 9 + 2 + 2 + 1 + 1 + 2;
    QTRY_COMPARE_WITH_TIMEOUT(answered + failed, expected, 20000);
    const QString log = sim.logLines().join(QLatin1Char('\n'));
    // The whole simulator log is printed on failure so the broken request can be seen.
    QVERIFY2(!log.contains(QLatin1String("FRAMING ERROR")), qPrintable(log));
    QVERIFY2(!statuses.contains(400), qPrintable(log));
}

// Batched gets and sends are held until the batch is closed, then go as one request.
void TestController::batches()
{
    QList<Sent> sent;
    auto d = makeController(&sent);
    d->initMultiRequest();
    d->getValueForGroup(QStringLiteral("5"), nullptr, 1);
    d->getValueForGroup(QStringLiteral("6"), nullptr, 2);
    QCOMPARE(sent.size(), 0); // no traffic while the batch is open
    d->doMultiRequest();
    QCOMPARE(sent.size(), 1);
    // Both ids are asked in one /iphone/mstatus request. Its list ends with "id=0", and its two
    // sub-requests carry the individual askers.
    QCOMPARE(sent[0].r->postCommand, QStringLiteral("/iphone/mstatus"));
    QCOMPARE(sent[0].r->postBody->first(), QStringLiteral("md5=m5\r\nid=5\r\nid=6\r\nid=0\r\n"));
    QCOMPARE(sent[0].r->subRequests.size(), size_t(2));
    QCOMPARE(sent[0].r->toDo, 5);
    // An empty multi-get sends nothing; an empty send batch still sends "END".
    d->initMultiRequest();
    d->doMultiRequest();
    QCOMPARE(sent.size(), 1);
    d->initMultiSend();
    d->doMultiSend();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[1].r->postCommand, QStringLiteral("/iphone/msend"));
    QCOMPARE(sent[1].r->postBody->first(), QStringLiteral("md5=m5\r\nEND\r\n"));
    d->initMultiSend();
    d->setValueForGroup(QStringLiteral("1/1/1"), QStringLiteral("1"), QStringLiteral("0"), nullptr);
    d->setValueForCID(QStringLiteral("x"), QStringLiteral("c"), 3, nullptr);
    d->doMultiSend();
    // Group and CID sends are joined in call order, each in its own form, ahead of the closing
    // "END".
    QCOMPARE(sent[2].r->postBody->first(),
             QStringLiteral("md5=m5\r\ngroup=1/1/1\r\neis=1\r\nvalue=0\r\ncid=c,type=s,value=x\r\nEND\r\n"));
}

// One multi-get answer is split into id/value pairs and delivered to each asker with its own tag.
void TestController::multiGetDelivery()
{
    QList<Sent> sent;
    auto d = makeController(&sent);
    // A listener takes values through setValue and hears allSet once the whole batch is delivered.
    SetValueListener listener;
    QStringList got;
    int allSet = 0;
    listener.setValue = [&](const QString &id, const QString &, const QString &v, int tag) {
        got << QStringLiteral("%1=%2#%3").arg(id, v).arg(tag);
    };
    listener.allSet = [&] { ++allSet; };
    FakeCell cell;
    d->initMultiRequest();
    d->getValueForGroup(QStringLiteral("5"), &listener, 1);
    d->getValueForGroup(QStringLiteral("7"), &listener, 2);
    // The same id asked again by another sender still gets its own delivery with tag 3.
    d->getValueForGroup(QStringLiteral("5"), &cell, 3);
    d->doMultiRequest();
    DeviceRequest *r = sent[0].r;
    r->statusCode = 200;
    // Id 9 was never asked, so it is skipped, and lines may end in LF or CR LF. Both "21.5" for id
    // 5 and "on" for id 7 come through.
    r->requestResultString = QStringLiteral("id: 5\nvalue: 21.5\nid: 9\nvalue: 1\nid: 7\r\nvalue: on\r\n");
    d->requestSucceeded(r);
    QCOMPARE(got, (QStringList{"5=21.5#1", "7=on#2"}));
    QCOMPARE(cell.got, QStringList{"5=21.5#3"});
    // allSet fires once for the batch, not once per value.
    QCOMPARE(allSet, 1);
}

void TestController::singleValueAnswer()
{
    QList<Sent> sent;
    auto d = makeController(&sent);
    FakeCell cell;
    d->getValueForGroup(QStringLiteral("1/2/3"), &cell, 9);
    DeviceRequest *r = sent[0].r;
    r->statusCode = 200;
    // A single get is answered as "statusgroup:<id>" followed by its value line.
    r->requestResultString = QStringLiteral("statusgroup:1/2/3\nvalue: 21.5\n");
    d->requestSucceeded(r);
    QCOMPARE(cell.got, QStringList{"1/2/3=21.5#9"});
    // A sender that went away hears nothing: one that took itself off the senders and is
    // freed (as cells do), and one that took itself off but is still there (a closed page's
    // cell, freed later). One still there that asked the same hears its answer.
    QStringList heardByGone;
    auto gone = std::make_unique<FakeCell>(&heardByGone);
    FakeCell left;
    FakeCell stays;
    d->getValueForGroup(QStringLiteral("1/2/3"), gone.get(), 1);
    d->getValueForGroup(QStringLiteral("1/2/3"), &left, 3);
    d->getValueForGroup(QStringLiteral("1/2/3"), &stays, 2);
    // The first request plus one for each of the three senders makes four.
    QCOMPARE(sent.size(), 4);
    // Taking a sender off before freeing it keeps the controller from calling it afterwards.
    d->removeAllSenders(gone.get());
    gone.reset();
    d->removeAllSenders(&left);
    // Answers the three later requests in the order they were sent.
    for (int i : {1, 2, 3}) {
        sent[i].r->statusCode = 200;
        sent[i].r->requestResultString = QStringLiteral("statusgroup:1/2/3\nvalue: 1\n");
        d->requestSucceeded(sent[i].r);
    }
    QCOMPARE(heardByGone, QStringList());
    QCOMPARE(left.got, QStringList());
    QCOMPARE(stays.got, QStringList{"1/2/3=1#2"});
}

// Warning 4 shows once until activation resets it or it is forced. A forced warning 22 shows only
// once. Warning 10 shows every time. Warning 1 picks its text from the password length. Counting
// the shown texts: 1, 2, 3, 5, then 6 for the password text.
void TestController::warningsOncePerActivation()
{
    Popups popups;
    auto d = makeController(nullptr);
    d->warningNr(4);
    d->warningNr(4);
    QCOMPARE(popups.shown, QStringList{"There was no KNX connection. Check your hovra."});
    d->warningNr(4, true); // forced
    QCOMPARE(popups.shown.size(), 2);
    d->warningNr(22, true);
    d->warningNr(22, true); // never forced twice
    QCOMPARE(popups.shown.size(), 3);
    d->warningNr(10);
    d->warningNr(10); // always shown
    QCOMPARE(popups.shown.size(), 5);
    // Password length decides between two texts.
    d->currentAccount()->Password = QStringLiteral("abc");
    d->warningNr(1);
    QCOMPARE(popups.shown.last(), QStringLiteral("Password too short."));
    // Nothing during the quiet phase after activation; reset by activation.
    d->setActive(true);
    QVERIFY(d->justActive);
    d->warningNr(5);
    QCOMPARE(popups.shown.size(), 6);
    d->justActive = false;
    d->warningNr(4);
    QCOMPARE(popups.shown.size(), 7);
}

void TestController::statusCodeWarnings_data()
{
    QTest::addColumn<int>("toDo");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("warning");
    QTest::newRow("401") << 6 << 110 << 401 << "Username, password or shared key are not valid.";
    QTest::newRow("404") << 6 << 110 << 404 << "This profile was not selected for a device, please check this in the configuration.";
    QTest::newRow("407") << 6 << 110 << 407 << "The request was not complete, check the settings.";
    QTest::newRow("408") << 6 << 110 << 408 << "This user is not authorized for this operation.";
    QTest::newRow("connection") << 6 << 101 << 0 << "Could not successfully connect to the device.";
    QTest::newRow("account check is silent") << 12 << 110 << 401 << "";
    QTest::newRow("device token is silent") << 14 << 101 << 0 << "";
}

void TestController::statusCodeWarnings()
{
    QFETCH(int, toDo);
    QFETCH(int, error);
    QFETCH(int, status);
    QFETCH(QString, warning);
    Popups popups;
    QList<Sent> sent;
    auto d = makeController(&sent);
    int checks = 0;
    d->onAccountCheckResult = [&](int, int, const QString &) { ++checks; };
    if (toDo == 12)
        d->checkAccountSettings(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("k"), QStringLiteral("h"), false,
                                nullptr, 1);
    else if (toDo == 14)
        d->setDeviceToken();
    else
        d->getScenes(nullptr);
    // Every captured request fails, so both setDeviceToken requests fail in the token row.
    for (const Sent &s : sent) {
        s.r->errorNr = error;
        s.r->statusCode = status;
        d->requestFailed(s.r);
    }
    QCOMPARE(popups.shown, warning.isEmpty() ? QStringList() : QStringList{warning});
    // An account check reports through onAccountCheckResult even when it fails, in place of a
    // popup.
    QCOMPARE(checks, toDo == 12 ? 1 : 0);
}

// getProfiles goes to both endpoints, and the pair gives at most one event or warning.
void TestController::profilesFromBothEndpoints()
{
    Popups popups;
    QList<Sent> sent;
    auto d = makeController(&sent);
    int loaded = 0;
    d->onProfilesLoaded = [&](const QString &) { ++loaded; };
    // Both answer: one event.
    d->getProfiles();
    for (const Sent &s : sent) {
        s.r->statusCode = 200;
        s.r->requestResultString = QStringLiteral("1 Home");
        d->requestSucceeded(s.r);
    }
    QCOMPARE(loaded, 1);
    // One fails, the other answers: the answer wins, no warning.
    sent.clear();
    d->getProfiles();
    // The failure arrives first and must not warn, because the twin may still answer.
    sent[0].r->errorNr = 101;
    d->requestFailed(sent[0].r);
    sent[1].r->statusCode = 200;
    d->requestSucceeded(sent[1].r);
    QCOMPARE(loaded, 2);
    QVERIFY(popups.shown.isEmpty());
    // Both fail: one warning, the HTTP status winning over the connection failure.
    sent.clear();
    // With both failing, the 404 from the first twin decides the text over the second twin's
    // connection failure.
    d->getProfiles();
    sent[0].r->errorNr = 110;
    sent[0].r->statusCode = 404;
    d->requestFailed(sent[0].r);
    sent[1].r->errorNr = 101;
    d->requestFailed(sent[1].r);
    QCOMPARE(popups.shown, QStringList{"This profile was not selected for a device, please check this in the configuration."});
}

// With no password, reconnect stops at status 1 and starts no connector thread.
void TestController::reconnectNeedsCredentials()
{
    auto d = makeController(nullptr);
    d->currentAccount()->Password.clear();
    d->reconnect();
    QCOMPARE(d->currentStatus, 1);
    QVERIFY(!d->connecting);
    QCOMPARE(d->connector()->threadCount(), 0);
}

// Connects to the simulated device, takes a pushed status line, and recovers after the simulator
// drops the channel.
void TestController::connectsAndRecoversFromFailure()
{
    devicesim::DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    auto d = makeController(nullptr);
    Settings *a = d->currentAccount();
    a->LocalPort = sim.devicePort();
    a->appCertificate = sim.fingerprint().remove(QLatin1Char(':')).toLower();
    QStringList statusTexts;
    struct Layout : ILayoutTarget
    {
        QStringList *texts;
        void processStatusData(const QString &s) override { *texts << s; }
        bool hasPages() const override { return false; }
        void resetVisEnToAppOpen() override {}
        void refreshAllValues() override {}
        void refreshImages() override {}
    } layout;
    layout.texts = &statusTexts;
    d->layout = &layout;
    d->setActive(true);
    d->reconnect();
    // Status 2 right after reconnect becomes 4 once connected.
    QCOMPARE(d->currentStatus, 2);
    QTRY_COMPARE_WITH_TIMEOUT(d->currentStatus, 4, 10000);
    QVERIFY(d->connected);
    // The simulator pushes a status line, which must reach the layout unchanged.
    sim.execute(QStringLiteral("status S 1/2/3 1.001 21.5"));
    QTRY_VERIFY(statusTexts.join(QLatin1Char('\n')).contains(QLatin1String("S 1/2/3 1.001 21.5")));
    // The channel is seen lost (the header shows "failed or lost") before the reconnect timer
    // brings it back; on a loaded machine both can happen between two looks at the status.
    struct Header : IStatusHeader
    {
        QList<int> icons;
        void setStatusIcon(int icon) override { icons << icon; }
    } header;
    d->statusIconHeader = &header;
    sim.execute(QStringLiteral("drop"));
    // After "drop" the header must at some point show icon 411. Waiting for it first keeps the
    // later status check from passing before the loss is seen.
    QTRY_VERIFY_WITH_TIMEOUT(header.icons.contains(411), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(d->currentStatus, 4, 10000);
    // The last icon set after recovery is 419.
    QCOMPARE(header.icons.last(), 419);
    d->statusIconHeader = nullptr;
}

// The cloud address is only a placeholder, because the form poster answers every call. Its
// certificate answer "OK ab:cd" is stored as "abcd". The clock is fixed so the 15-second and
// 15-minute windows can be stepped.
void TestController::pairingFetchesAtMostEvery15Minutes()
{
    // Counted atomically, as the poster may be called from the fetch's own thread.
    std::atomic<int> fetches{0};
    setCloudBaseUrl(QStringLiteral("https://127.0.0.1:9"));
    setFormPosterForTests([&](const QUrl &url, const QString &) {
        ++fetches;
        return FormResult{200, url.path().endsWith(QLatin1String("getAppCert.php")) ? QStringLiteral("OK ab:cd")
                                                                                   : QString()};
    });
    QDateTime now(QDate(2026, 12, 1), QTime(10, 0));
    Clock::setNowForTests([&now] { return now; });
    auto d = makeController(nullptr);
    d->getDeviceAppCert();
    QTRY_COMPARE(d->currentAccount()->appCertificate, QStringLiteral("abcd"));
    QCOMPARE(fetches.load(), 1);
    // Within 15 minutes of the last fetch nothing is posted. waitForCertificateFetch makes sure no
    // fetch is still running before counting.
    d->getDeviceAppCert(); // within 15 minutes: nothing
    d->waitForCertificateFetch();
    QCOMPARE(fetches.load(), 1);
    // With a computed code, after 15 s and within 15 minutes: ask the user.
    d->currentAccount()->MVC = 1234567;
    int asked = 0;
    dialogHooks().validationCode = [&](const QString &, const QString &, int code, QuestionAnswer reply) {
        ++asked;
        reply(code == 1234567);
    };
    now = now.addSecs(20);
    d->getDeviceAppCert();
    QCOMPARE(asked, 1);
    QTRY_COMPARE(d->currentAccount()->manMVC, 1234567);
    // After 15 minutes the cloud is asked again.
    now = now.addSecs(16 * 60);
    d->getDeviceAppCert();
    d->waitForCertificateFetch();
    QTRY_COMPARE(fetches.load(), 2);
    // Resets every hook this test set, so the fixed clock and fake poster do not leak into later
    // tests.
    dialogHooks() = {};
    Clock::setNowForTests({});
    setFormPosterForTests({});
    setCloudBaseUrl(QString());
}

// The account the certificate was asked for may be edited or removed while the cloud answers:
// the fingerprint is applied to that same account only.
void TestController::certificateAnswerKeepsToItsAccount_data()
{
    QTest::addColumn<bool>("remove");
    QTest::newRow("account pointed at another device") << false;
    QTest::newRow("account removed") << true;
}

void TestController::certificateAnswerKeepsToItsAccount()
{
    QFETCH(bool, remove);
    // The poster blocks until release is set, holding the answer while the test changes the
    // account.
    std::atomic<bool> release{false};
    std::atomic<bool> asked{false};
    // Runs on every exit, including a failed check that returns early.
    const auto restore = qScopeGuard([] {
        setFormPosterForTests({});
        setCloudBaseUrl(QString());
    });
    setCloudBaseUrl(QStringLiteral("https://127.0.0.1:9"));
    setFormPosterForTests([&](const QUrl &, const QString &) {
        asked = true;
        while (!release.load())
            QThread::msleep(5);
        return FormResult{200, QStringLiteral("OK ab:cd")};
    });
    auto d = makeController(nullptr);
    d->getDeviceAppCert();
    QTRY_VERIFY(asked.load());
    // Either replaces the account with a new one for another host, or points the same account at
    // another host.
    if (remove) {
        d->prefs.accounts.clear();
        auto other = std::make_unique<Settings>();
        other->LocalHost = QStringLiteral("192.0.2.9");
        other->Username = QStringLiteral("demo");
        d->prefs.accounts.push_back(std::move(other));
    } else {
        d->currentAccount()->LocalHost = QStringLiteral("192.0.2.7");
    }
    release = true;
    d->waitForCertificateFetch();
    // Lets any queued delivery of the answer run before the certificate is checked. It must stay
    // empty on both the new and the edited account.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(d->currentAccount()->appCertificate, QString());
}

// A cloud that never answers the certificate call does not hold up quitting.
void TestController::hangingCertificateCallDoesNotHoldUpQuitting()
{
    devicesim::DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    // Makes the simulated cloud accept getAppCert.php and never answer it.
    QCOMPARE(sim.execute(QStringLiteral("token-hang on")), QStringLiteral("OK"));
    setCloudBaseUrl(sim.cloudUrl());
    setCloudCaFile(devicesim::testCloudCaFile());
    auto d = makeController(nullptr);
    d->getDeviceAppCert();
    QTRY_VERIFY(sim.logLines().join(QLatin1Char('\n')).contains(QLatin1String("getAppCert.php -> no answer")));
    QElapsedTimer held;
    held.start();
    // Destroying the controller while the call hangs must return within 200 ms.
    d.reset();
    QVERIFY2(held.elapsed() <= 200, qPrintable(QStringLiteral("quitting took %1 ms").arg(held.elapsed())));
    setCloudBaseUrl(QString());
    setCloudCaFile(QString());
}

void TestController::accountCheckAgainstDevice()
{
    devicesim::DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    auto d = makeController(nullptr);
    d->currentAccount()->appCertificate = sim.fingerprint().remove(QLatin1Char(':')).toLower();
    QList<QPair<int, int>> results;
    d->onAccountCheckResult = [&](int status, int tag, const QString &) { results.append({status, tag}); };
    // The host and port are given directly, so the check reaches the simulated device whatever the
    // account holds.
    const QString host = QStringLiteral("127.0.0.1:%1").arg(sim.devicePort());
    d->checkAccountSettings(QStringLiteral("demo"), QStringLiteral("demo1234"), QStringLiteral("house-key"), host, false,
                            nullptr, 5);
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 10000);
    // The tag given to checkAccountSettings comes back with the status: 200 for the right
    // password.
    QCOMPARE(results[0], qMakePair(200, 5));
    d->checkAccountSettings(QStringLiteral("demo"), QStringLiteral("wrong"), QStringLiteral("house-key"), host, false,
                            nullptr, 6);
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, 10000);
    // A wrong password is reported as 401, with its own tag 6.
    QCOMPARE(results[1], qMakePair(401, 6));
}

// The monotonic clock is stepped by hand. Answered requests leave the pending list but are kept as
// released until kReleaseDelayMs has passed.
void TestController::answeredRequestsAreReleased()
{
    qint64 t = 1000000;
    Clock::setMonotonicForTests([&t] { return t; });
    QList<Sent> sent;
    auto d = makeController(&sent);
    for (int i = 0; i < 5; ++i)
        d->getScenes(nullptr);
    QCOMPARE(d->pendingCount(), 5);
    for (const Sent &s : sent) {
        s.r->statusCode = 200;
        d->requestSucceeded(s.r);
    }
    QCOMPARE(d->pendingCount(), 0);
    // All five are still held, so late references to them stay valid.
    QCOMPARE(d->releasedCount(), 5); // still valid for late references
    // After the delay the next answer frees the five older requests, leaving only the new one
    // held.
    t += Controller::kReleaseDelayMs;
    d->getScenes(nullptr);
    sent.last().r->statusCode = 200;
    d->requestSucceeded(sent.last().r);
    QCOMPARE(d->releasedCount(), 1);
    Clock::setMonotonicForTests({});
}

// In a demonstration, demoHandler takes requests in place of the device. Answering them still
// releases them, and enableRemoteAccess sends nothing.
void TestController::demoRequestsAreReleased()
{
    auto d = makeController(nullptr);
    d->demo = 1;
    QList<DeviceRequest *> taken;
    d->demoHandler = [&](DeviceRequest *r) {
        taken << r;
        return true;
    };
    int docs = 0;
    d->onDocument = [&](int, const QString &) { ++docs; };
    d->getScenes(nullptr);
    d->getValueForGroup(QStringLiteral("1"), nullptr, 0);
    d->enableRemoteAccess(); // does nothing in a demonstration
    QCOMPARE(taken.size(), 2);
    for (DeviceRequest *r : taken) {
        r->statusCode = 200;
        d->requestSucceeded(r);
    }
    // Only the getScenes answer becomes a document. The value request with no sender produces
    // none.
    QCOMPARE(docs, 1);
    QCOMPARE(d->pendingCount(), 0);
}

// Runs the tests with a non-GUI application object; dialogs come only through the hooks.
QTEST_GUILESS_MAIN(TestController)
#include "tst_controller.moc"
