// The stand-in device, relay and cloud, tested over loopback the way the client meets them.
#include "DeviceSimThread.h"
#include "SimClient.h"

#include "CloudApi.h"
#include "Settings.h"

#include <QDomDocument>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

using namespace devicesim;

// Marker that ends each answer and each poll reply on a persistent channel. The tests read up to
// kEnd followed by "NEXTCOMMAND" to know that a reply is complete, because the connection stays
// open and no close marks the end.
static const QByteArray kEnd = QStringLiteral("\u00a7ENDRESULT\u00a7").toUtf8();

// Every slot runs between init and cleanup. Each test therefore gets a freshly started simulator,
// and anything a test saves or switches on is gone for the next one.
class TestDeviceSim : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void oneShotRequestIsAnsweredAndClosed();
    void wrongContentLengthIsAProtocolError_data();
    void wrongContentLengthIsAProtocolError();
    void wrongCredentialsGive401();
    void documents_data();
    void documents();
    void savedDocumentsAreReadBack();
    void faults_data();
    void faults();
    void brokenAnswers();
    void persistentChannel();
    void controlStatusReachesOpenChannel();
    void persistentHandshakeCanBeRefused();
    void certificateModes();
    void cloudTokenOpensRelayToDevice();
    void relayRefusesWrongOrUsedToken();
    void relayWaitsBeforeOk();
    void cloudAnswers();
    void searchIsAnswered();
    void fixtureHouseHasWhatLaterWorkNeeds();

private:
    WireAnswer oneShot(const RequestText &r);
    void openChannel(SimClient &c);
    int pollCount();
    // Owns the running simulator. It is created in init and destroyed in cleanup, before the
    // global cloud settings are cleared.
    std::unique_ptr<DeviceSimThread> m_sim;
};

void TestDeviceSim::init()
{
    DeviceSimOptions o = DeviceSimOptions::forTests();
    // The search port is set to 0 here. searchIsAnswered still reads the port in use and requires
    // it to be nonzero.
    o.searchPort = 0;
    m_sim = std::make_unique<DeviceSimThread>(o);
    QString error;
    // If the simulator fails to start, the test is aborted and the error text it reported is
    // shown.
    QVERIFY2(m_sim->start(&error), qPrintable(error));
}

// The simulator goes first, then the cloud base URL and CA file are cleared. The cloud tests set
// these globally, so without this a later test could reach a simulator that no longer exists.
void TestDeviceSim::cleanup()
{
    m_sim.reset();
    setCloudBaseUrl({});
    setCloudCaFile({});
}

// Opens a fresh TLS connection for a single request. If the connection fails it returns an empty
// WireAnswer, so the caller's status check fails instead of the test crashing.
WireAnswer TestDeviceSim::oneShot(const RequestText &r)
{
    SimClient c;
    if (!c.connectTls(m_sim->devicePort()))
        return {};
    c.write(frameRequest(r));
    return c.readAnswer();
}

// Asserts the exact handshake answer, so every test that opens a channel also checks it.
void TestDeviceSim::openChannel(SimClient &c)
{
    // Readiness follows the handshake at once (openChannel waits for it).
    const WireAnswer a = c.openChannel(m_sim->devicePort());
    QCOMPARE(a.status, 200);
    QCOMPARE(a.body, QByteArray("Persistant OK 2006001\r\n"));
}

// Reads the device's poll counter inside the simulator through call. n is read right after call
// returns, so this relies on call having run the lambda by then.
int TestDeviceSim::pollCount()
{
    int n = 0;
    m_sim->call([&](DeviceSim &s) { n = s.device().pollCount(); });
    return n;
}

// A request without a persistent handshake gets exactly one answer, and then the device closes the
// connection.
void TestDeviceSim::oneShotRequestIsAnsweredAndClosed()
{
    SimClient c;
    QVERIFY(c.connectTls(m_sim->devicePort()));
    c.write(frameRequest(deviceRequest(QStringLiteral("/iphone/status"), {QStringLiteral("md5=x"), QStringLiteral("id=1/3/2")})));
    const WireAnswer a = c.readAnswer();
    QCOMPARE(a.statusLine, QByteArray("HTTP/1.1 200 OK"));
    QCOMPARE(a.serverLine, QByteArray("Server: Hovra Server/1.0"));
    // The request's default token asks for a new one, and the device hands out a 32-character
    // token.
    QCOMPARE(a.header("AppToken").size(), 32); // GETNEW gets a new token
    QVERIFY(a.header("Content-Type").contains("text"));
    QCOMPARE(a.body, QByteArray("statusgroup:1/3/2\nvalue: 21.5\n"));
    // readToClose returns nothing, so no bytes follow the answer before the close.
    QCOMPARE(c.readToClose(), QByteArray());
    QVERIFY(!c.isOpen());

    // A known token is given back unchanged; the second banner can be chosen.
    QCOMPARE(m_sim->execute(QStringLiteral("banner 2")), QStringLiteral("OK"));
    RequestText r = deviceRequest(QStringLiteral("/iphone/status"), {QStringLiteral("md5=x"), QStringLiteral("id=1/1/2")});
    r.appToken = QStringLiteral("abc123");
    const WireAnswer b = oneShot(r);
    QCOMPARE(b.header("AppToken"), QByteArray("abc123"));
    QCOMPARE(b.serverLine, QByteArray("Server: hovra/1.0"));
    // The log records method, path, protocol version and user for each request, joined here so one
    // search covers all lines.
    QVERIFY(m_sim->logLines().join(QLatin1Char('\n')).contains(QStringLiteral("POST /iphone/status v2 user=demo")));
}

// Two kinds of wrong Content-Length. At -3 the body runs past the announced length and the error
// names Content-Length. At +7 the announced bytes never come, and the error reports that only part
// arrived.
void TestDeviceSim::wrongContentLengthIsAProtocolError_data()
{
    QTest::addColumn<int>("delta");
    QTest::addColumn<QString>("logged");
    QTest::newRow("too small") << -3 << QStringLiteral("Content-Length");
    QTest::newRow("too large") << 7 << QStringLiteral("only");
}

void TestDeviceSim::wrongContentLengthIsAProtocolError()
{
    QFETCH(int, delta);
    QFETCH(QString, logged);
    // The stall setting is sent first, because the too-large row only gets its 400 once the
    // simulator stops waiting for the announced bytes.
    m_sim->execute(QStringLiteral("stall 50"));
    RequestText r = deviceRequest(QStringLiteral("/iphone/status"), {QStringLiteral("md5=x"), QStringLiteral("id=1/3/2")});
    r.lengthDelta = delta;
    SimClient c;
    QVERIFY(c.connectTls(m_sim->devicePort()));
    c.write(frameRequest(r));
    const WireAnswer a = c.readAnswer();
    QCOMPARE(a.status, 400);
    QVERIFY(a.body.contains("Content-Length"));
    c.readToClose();
    QVERIFY(!c.isOpen());
    // Exactly one framing error is logged for the one bad request, and it names the cause taken
    // from the row.
    const QStringList errors = m_sim->logLines().filter(QStringLiteral("FRAMING ERROR"));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(logged), qPrintable(errors.first()));
}

// A wrong shared key and a wrong password each give 401. The unchanged defaults of deviceRequest
// give 200, which shows they are the accepted credentials.
void TestDeviceSim::wrongCredentialsGive401()
{
    RequestText r = deviceRequest(QStringLiteral("/iphone/scenes"));
    r.sharedKey = QStringLiteral("wrong");
    QCOMPARE(oneShot(r).status, 401);
    r = deviceRequest(QStringLiteral("/iphone/scenes"));
    r.password = QStringLiteral("demo12345");
    QCOMPARE(oneShot(r).status, 401);
    QCOMPARE(oneShot(deviceRequest(QStringLiteral("/iphone/scenes"))).status, 200);
}

// Each row is one document request. options are the body lines, version and sub go to
// deviceRequest, and status, contentType and contains describe the answer. Rows with an empty
// contentType or contains check only the status, because every QByteArray contains an empty one.
void TestDeviceSim::documents_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("sub");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("contains");
    const QStringList md5 = {QStringLiteral("md5=x")};
    QTest::newRow("profiles") << QStringLiteral("/iphone/proxygeturl") << QStringList{QString(), QStringLiteral("/iphone/getprofilesproxy.php"), QString(), QString()}
                    << 3 << -1 << 200 << QByteArray("text") << QByteArray("1 House\n");
    QTest::newRow("configuration") << QStringLiteral("/iphone/proxygeturl")
                         << QStringList{QString(), QStringLiteral("/iphone/getconfigproxy.php?Profile=1&DevType=Desktop&appv=3&DeviceToken=t"), QString(), QString()}
                         << 3 << -1 << 200 << QByteArray("text/xml") << QByteArray("<frames>");
    // Profile 9 is not in the fixture house, so the configuration request gives 404 instead of an
    // empty document.
    QTest::newRow("configuration of unknown profile") << QStringLiteral("/iphone/proxygeturl")
                         << QStringList{QString(), QStringLiteral("/iphone/getconfigproxy.php?Profile=9&DevType=Desktop"), QString(), QString()}
                         << 3 << -1 << 404 << QByteArray() << QByteArray();
    QTest::newRow("alert log") << QStringLiteral("/iphone/proxygeturlP")
                     << QStringList{QString(), QStringLiteral("/iphone/getalertlog.php"), QStringLiteral("Profile=1&Fromwhere=0"), QString(), QString()}
                     << 3 << -1 << 200 << QByteArray("text/xml") << QByteArray("<snapshot>345</snapshot>");
    QTest::newRow("image") << QStringLiteral("/iphone/proxygeturlP")
                 << QStringList{QString(), QStringLiteral("/iphone/getImage.php"), QStringLiteral("Profile=1&imageID=7")} << 3 << -1 << 200
                 << QByteArray("image/png") << QByteArray("\x89PNG");
    // Several ids in one request are answered in the order asked, as id/value pairs. The expected
    // text checks 1/1/2 before 1/3/2.
    QTest::newRow("multi status") << QStringLiteral("/iphone/mstatus") << QStringList{QStringLiteral("md5=x"), QStringLiteral("id=1/1/2"), QStringLiteral("id=1/3/2"), QStringLiteral("id=0")}
                        << 2 << -1 << 200 << QByteArray("text") << QByteArray("id: 1/1/2\nvalue: 1\nid: 1/3/2\nvalue: 21.5\n");
    QTest::newRow("scenes") << QStringLiteral("/iphone/scenes") << md5 << 2 << -1 << 200 << QByteArray("text/xml") << QByteArray("<allownewscenes>");
    QTest::newRow("scene") << QStringLiteral("/iphone/gscene") << QStringList{QStringLiteral("md5=x"), QStringLiteral("sid=1")} << 3 << 3 << 200 << QByteArray("text/xml")
                 << QByteArray("<scenedetail><id>1</id>");
    QTest::newRow("commands") << QStringLiteral("/iphone/gcommands") << md5 << 2 << -1 << 200 << QByteArray("text/xml") << QByteArray("<COMMANDS>");
    QTest::newRow("schedule actions") << QStringLiteral("/iphone/gschactions") << md5 << 2 << -1 << 200 << QByteArray("text/xml") << QByteArray("<scheduleactions>");
    QTest::newRow("schedules") << QStringLiteral("/iphone/gschedule") << md5 << 3 << 3 << 200 << QByteArray("text/xml") << QByteArray("<sun></sun>");
    QTest::newRow("simulation") << QStringLiteral("/iphone/gsimulation") << md5 << 3 << -1 << 200 << QByteArray("text/xml") << QByteArray("<id>11</id>");
    QTest::newRow("statistics") << QStringLiteral("/iphone/gstatistic") << QStringList{QStringLiteral("md5=x"), QStringLiteral("sid=1"), QString()} << 3 << -1 << 200
                      << QByteArray("text/xml") << QByteArray("<vtype>2</vtype>");
    QTest::newRow("firmware version") << QStringLiteral("/iphone/firmwareversion") << md5 << 2 << -1 << 200 << QByteArray("text") << QByteArray("SN=HV-0001234\nCFWV=2006001\n");
    QTest::newRow("snapshot") << QStringLiteral("/iphone/getsnapshot") << QStringList{QStringLiteral("md5=x"), QStringLiteral("snapshot=345"), QStringLiteral("device=2"), QString()}
                    << 3 << -1 << 200 << QByteArray("image/png") << QByteArray("\x89PNG");
    // Any path the device does not know gives 404.
    QTest::newRow("unknown path") << QStringLiteral("/iphone/nothing") << md5 << 2 << -1 << 404 << QByteArray() << QByteArray();
}

void TestDeviceSim::documents()
{
    QFETCH(QString, command);
    QFETCH(QStringList, options);
    QFETCH(int, version);
    QFETCH(int, sub);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, contains);
    const WireAnswer a = oneShot(deviceRequest(command, options, version, sub));
    QCOMPARE(a.status, status);
    QVERIFY(a.header("Content-Type").contains(contentType));
    // On failure, the first 300 bytes of the body are printed to show what came back instead.
    QVERIFY2(a.body.contains(contains), a.body.left(300).constData());
}

// Each save goes through one connection and each read-back through another. The check therefore
// shows that the model inside the simulator kept the change, not a single connection.
void TestDeviceSim::savedDocumentsAreReadBack()
{
    // Scene: component 12 stays, 11 leaves (and is listed as disabled), a command is added.
    const QString scene = QStringLiteral("<scene>\n<id>1</id>\n<count>1</count>\n<ccount>1</ccount>\n<components>\n<command>7,Jazz</command>\n"
                                         "<component>\n<id>12</id>\n<name>Reading lamp</name>\n<type>1</type>\n<ivalue>80</ivalue>\n<fvalue>0</fvalue>\n"
                                         "<rvalue>0</rvalue>\n<gvalue>0</gvalue>\n<bvalue>0</bvalue>\n</component>\n</components>\n</scene>\n");
    // The saved scene lists only component 12 and a command. The read-back below shows what
    // happens to the component that is left out.
    QCOMPARE(oneShot(deviceRequest(QStringLiteral("/iphone/sscene"), {QStringLiteral("md5=x"), scene})).status, 200);
    QByteArray body = oneShot(deviceRequest(QStringLiteral("/iphone/gscene"), {QStringLiteral("md5=x"), QStringLiteral("sid=1")}, 3, 3)).body;
    QDomDocument doc;
    QVERIFY(doc.setContent(body));
    QCOMPARE(doc.elementsByTagName(QStringLiteral("command")).at(0).toElement().text(), QStringLiteral("7,Jazz"));
    QMap<QString, QString> enabled;
    const QDomNodeList comps = doc.elementsByTagName(QStringLiteral("component"));
    for (int i = 0; i < comps.size(); ++i) {
        const QDomElement e = comps.at(i).toElement();
        // Each component id is mapped to "enabled:ivalue", so one comparison checks both fields.
        enabled[e.firstChildElement(QStringLiteral("id")).text()] = e.firstChildElement(QStringLiteral("enabled")).text()
            + QLatin1Char(':') + e.firstChildElement(QStringLiteral("ivalue")).text();
    }
    QCOMPARE(enabled.value(QStringLiteral("12")), QStringLiteral("1:80"));
    // Component 11 was left out of the save. It is still returned, with enabled 0 and its earlier
    // ivalue 1.
    QCOMPARE(enabled.value(QStringLiteral("11")), QStringLiteral("0:1"));

    // Schedule: a new one appears with its date range read back as fromdd/todd; one is deleted.
    const QString schedule = QStringLiteral("<schedule>\n<nr>9</nr>\n<type>0</type>\n<name>Night</name>\n<enabled>1</enabled>\n<enabledComponent>-1</enabledComponent>\n"
                                            "<enabledComponentOptions></enabledComponentOptions>\n<enabledFrom>20250101</enabledFrom>\n<enabledTo>20250131</enabledTo>\n"
                                            "<year>0</year>\n<month>0</month>\n<day>0</day>\n<wday>127</wday>\n<hour>22</hour>\n<minute>30</minute>\n<sceneID>3</sceneID>\n"
                                            "<componentID>-1</componentID>\n<ivalue>0</ivalue>\n<fvalue>0</fvalue>\n<rvalue>0</rvalue>\n<gvalue>0</gvalue>\n<bvalue>0</bvalue>\n"
                                            "<command></command>\n</schedule>");
    QCOMPARE(oneShot(deviceRequest(QStringLiteral("/iphone/sschedule"), {QStringLiteral("md5=x"), schedule})).status, 200);
    // A schedule body with a delete element and only its nr removes schedule 1 instead of saving
    // it.
    QCOMPARE(oneShot(deviceRequest(QStringLiteral("/iphone/sschedule"),
                         {QStringLiteral("md5=x"), QStringLiteral("<schedule>\n<nr>1</nr>\n<delete></delete>\n</schedule>\n")}))
                 .status,
             200);
    body = oneShot(deviceRequest(QStringLiteral("/iphone/gschedule"), {QStringLiteral("md5=x")}, 3, 3)).body;
    QVERIFY(doc.setContent(body));
    QStringList names;
    const QDomNodeList list = doc.elementsByTagName(QStringLiteral("schedule"));
    for (int i = 0; i < list.size(); ++i)
        names << list.at(i).firstChildElement(QStringLiteral("name")).text();
    // The full list is compared, in order, so both the new "Night" and the missing deleted
    // schedule are checked at once.
    QCOMPARE(names, (QStringList{QStringLiteral("Evening scene"), QStringLiteral("Heating week"), QStringLiteral("Lights day"),
                                 QStringLiteral("Garden lights at dawn"), QStringLiteral("Pool pump after sunset"),
                                 QStringLiteral("Night round off"), QStringLiteral("Set clock"), QStringLiteral("Night"),
                                 QStringLiteral("Holiday mode at sunrise"), QStringLiteral("Old command")}));
    // The enabledFrom and enabledTo values that were sent come back as fromdd and todd, directly
    // next to each other.
    QVERIFY(body.contains("<fromdd>20250101</fromdd><todd>20250131</todd>"));

    // Simulation: the written list (with its escaped declaration) replaces the old one.
    const QString simu = QStringLiteral("<?xml version=\\\"1.0\\\" encoding=\\\"UTF-8\\\"?>\n<ids>\n<id>12</id>\n<id>22</id>\n</ids>\n");
    // The body has an empty second line before the list, and the request uses protocol version 3.
    QCOMPARE(oneShot(deviceRequest(QStringLiteral("/iphone/ssimulation"), {QStringLiteral("md5=x"), QString(), simu}, 3)).status, 200);
    body = oneShot(deviceRequest(QStringLiteral("/iphone/gsimulation"), {QStringLiteral("md5=x")}, 3)).body;
    QVERIFY(body.contains("<id>12</id>\n<id>22</id>") && !body.contains("<id>11</id>"));

    // A playing simulation marks every answer.
    QCOMPARE(oneShot(deviceRequest(QStringLiteral("/iphone/setsimulationstatus"), {QStringLiteral("md5=x"), QString(), QStringLiteral("status=1")}, 3)).status, 200);
    QCOMPARE(oneShot(deviceRequest(QStringLiteral("/iphone/scenes"))).header("SimuStatus"), QByteArray("Playback"));
}

// Rows for faults injected into a single /iphone/status answer. The normal body
// "statusgroup:1/3/4\nvalue: 20.0\n" is 18 + 12 = 30 bytes, which is why the 202–204 rows, which
// keep the body, expect Content-Length 30. The error rows expect 0.
void TestDeviceSim::faults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("status");        // expected status code, 0: no readable answer
    QTest::addColumn<QByteArray>("server"); // expected server line, empty: not checked
    QTest::addColumn<QByteArray>("length"); // expected Content-Length, empty: not checked
    for (int code : {202, 203, 204})
        QTest::addRow("status %d keeps the body", code) << QStringLiteral("status=%1").arg(code) << code << QByteArray("Server: Hovra Server/1.0") << QByteArray("30");
    for (int code : {401, 404, 406, 407, 408, 429})
        QTest::addRow("status %d", code) << QStringLiteral("status=%1").arg(code) << code << QByteArray() << QByteArray("0");
    QTest::newRow("wrong banner") << QStringLiteral("banner=wrong") << 200 << QByteArray("Server: Apache/2.4.57") << QByteArray();
    // The absurd-length fault announces 99999999999999 bytes in an otherwise normal 200 head.
    QTest::newRow("absurd length") << QStringLiteral("absurd-length") << 200 << QByteArray() << QByteArray("99999999999999");
    QTest::newRow("delay") << QStringLiteral("delay=20") << 200 << QByteArray() << QByteArray("30");
}

void TestDeviceSim::faults()
{
    QFETCH(QString, fault);
    QFETCH(int, status);
    QFETCH(QByteArray, server);
    QFETCH(QByteArray, length);
    // times=1 limits the fault to the next matching request, and the second request below relies
    // on that.
    QCOMPARE(m_sim->execute(QStringLiteral("fault /iphone/status times=1 ") + fault), QStringLiteral("OK"));
    const RequestText r = deviceRequest(QStringLiteral("/iphone/status"), {QStringLiteral("md5=x"), QStringLiteral("id=1/3/4")});
    SimClient c;
    QVERIFY(c.connectTls(m_sim->devicePort()));
    c.write(frameRequest(r));
    // Only the head is read, because a faulty answer may announce a body it never sends.
    const QByteArray head = c.readUntil("\r\n\r\n");
    const QList<QByteArray> lines = head.split('\n');
    // "HTTP/1.1 " is 9 characters, so mid(9, 3) is the status code. If no line came, value(0) is
    // empty and toInt gives 0, which matches the "no readable answer" convention.
    QCOMPARE(lines.value(0).mid(9, 3).toInt(), status);
    if (!server.isEmpty())
        QCOMPARE(lines.value(1).trimmed(), server);
    if (!length.isEmpty())
        QVERIFY2(head.contains("Content-Length: " + length + "\r\n"), head.constData());
    // The fault was for one request only.
    const WireAnswer next = oneShot(r);
    QCOMPARE(next.status, 200);
    QCOMPARE(next.body, QByteArray("statusgroup:1/3/4\nvalue: 20.0\n"));
}

void TestDeviceSim::brokenAnswers()
{
    const QByteArray wire = frameRequest(deviceRequest(QStringLiteral("/iphone/scenes")));
    // The full body of a normal scenes answer is the yardstick for the cut answer below.
    const QByteArray full = oneShot(deviceRequest(QStringLiteral("/iphone/scenes"))).body;
    QVERIFY(full.size() > 100);

    // Dropped half-way: the connection ends before the announced body has arrived.
    m_sim->execute(QStringLiteral("fault /iphone/scenes close times=1"));
    SimClient cut;
    QVERIFY(cut.connectTls(m_sim->devicePort()));
    cut.write(wire);
    const QByteArray got = cut.readToClose();
    QVERIFY(got.startsWith("HTTP/1.1 200"));
    QVERIFY(!cut.isOpen());
    const qsizetype bodyAt = got.indexOf("\r\n\r\n");
    // Either the blank line after the head never arrived, or fewer body bytes came than a complete
    // answer has.
    QVERIFY(bodyAt < 0 || got.size() - bodyAt - 4 < full.size());

    // Garbage: nothing that reads as a status line, then the end.
    m_sim->execute(QStringLiteral("fault * garbage times=1"));
    SimClient junk;
    QVERIFY(junk.connectTls(m_sim->devicePort()));
    junk.write(wire);
    const QByteArray bytes = junk.readToClose();
    QVERIFY(!bytes.isEmpty());
    QVERIFY(!bytes.contains("HTTP/1."));

    // Garbage sent to the device is named and answered 400.
    SimClient noise;
    QVERIFY(noise.connectTls(m_sim->devicePort()));
    // The explicit size 10 is the whole literal.
    noise.write(QByteArray("\x01\x02 hello\r\n", 10));
    QCOMPARE(noise.readAnswer().status, 400);
    // The log names why the request was refused: its first line does not begin with "POST ".
    QVERIFY(m_sim->logLines().filter(QStringLiteral("FRAMING ERROR: request line does not start with \"POST \"")).size() == 1);
}

void TestDeviceSim::persistentChannel()
{
    SimClient c;
    openChannel(c);
    // The channels command reports how many persistent channels are open, here the one just
    // opened.
    QCOMPARE(m_sim->execute(QStringLiteral("channels")), QStringLiteral("OK 1"));

    // A group write: the answer ends with the marker and readiness, and the device pushes the
    // group address and the status group that follows it on the next poll.
    c.write(frameRequest(deviceRequest(QStringLiteral("/iphone/send"),
                             {QStringLiteral("md5=x"), QStringLiteral("group=1/2/1"), QStringLiteral("eis=5.001"), QStringLiteral("value=75")})));
    // On a channel the device does not close after answering. The answer ends with the marker,
    // followed by readiness for the next command.
    const QByteArray answer = c.readUntil(kEnd + "NEXTCOMMAND");
    QVERIFY(answer.startsWith("HTTP/1.1 200 OK\r\nServer: Hovra Server/1.0\r\n"));
    QVERIFY(answer.contains("\r\n\r\nOK" + kEnd));
    // A poll collects the queued pushes. The block starts with '#', and its lines are separated by
    // '\n'.
    c.write("*\r\n");
    // Writing group 1/2/1 also pushes the status group 1/2/2 with the same type and value.
    QCOMPARE(c.readUntil(kEnd + "NEXTCOMMAND"), "#G 1/2/1 5.001 75\nS 1/2/2 5.001 75" + kEnd + "NEXTCOMMAND");

    // The model keeps the value.
    c.write(frameRequest(deviceRequest(QStringLiteral("/iphone/status"), {QStringLiteral("md5=x"), QStringLiteral("id=1/2/2")})));
    QVERIFY(c.readUntil(kEnd + "NEXTCOMMAND").contains("statusgroup:1/2/2\nvalue: 75\n" + kEnd));

    // A multi-send pushes every write; the channel stays open for further requests.
    c.write(frameRequest(deviceRequest(QStringLiteral("/iphone/msend"),
                             {QStringLiteral("md5=x"), QStringLiteral("group=1/1/1"), QStringLiteral("eis=1.001"), QStringLiteral("value=0"),
                              QStringLiteral("group=2/1/1"), QStringLiteral("eis=1.001"), QStringLiteral("value=1"), QStringLiteral("END")})));
    c.readUntil(kEnd + "NEXTCOMMAND");
    c.write("*\r\n");
    // The two writes give four pushed lines, each write followed by its status group, in the order
    // sent.
    QCOMPARE(c.readUntil(kEnd + "NEXTCOMMAND"),
             "#G 1/1/1 1.001 0\nS 1/1/2 1.001 0\nG 2/1/1 1.001 1\nS 2/1/2 1.001 1" + kEnd + "NEXTCOMMAND");
    QVERIFY(c.isOpen());
}

void TestDeviceSim::controlStatusReachesOpenChannel()
{
    SimClient c;
    openChannel(c);
    // Without news the device stays silent: the push that follows is the first thing the
    // next poll receives.
    c.write("*\r\n");
    // Waits until the simulator has counted the poll, so the pushes below arrive while that poll
    // is outstanding. Each command then reports that it reached the one open channel.
    QTRY_COMPARE(pollCount(), 1);
    QCOMPARE(m_sim->execute(QStringLiteral("set 1/3/2 9.001 22.5")), QStringLiteral("OK 1 channel(s)"));
    QCOMPARE(m_sim->execute(QStringLiteral("alert1 12 0 345 2 Door")), QStringLiteral("OK 1 channel(s)"));
    QCOMPARE(m_sim->execute(QStringLiteral("status A 13 5 Frost|G 0/0/7 1.001 1")), QStringLiteral("OK 1 channel(s)"));
    c.write("*\r\n");
    // All three commands come out in one block, in the order given. "alert1" becomes an "A1" line,
    // and the '|' in the status command splits it into two lines.
    QCOMPARE(c.readUntil(kEnd + "NEXTCOMMAND"),
             "#S 1/3/2 9.001 22.5\nA1 12 0 345 2 Door\nA 13 5 Frost\nG 0/0/7 1.001 1" + kEnd + "NEXTCOMMAND");

    // The other switch: a poll without news gets a line that is not a status block.
    QCOMPARE(m_sim->execute(QStringLiteral("idle-poll line")), QStringLiteral("OK"));
    c.write("*\r\n");
    const QByteArray line = c.readUntil("\r\n");
    QVERIFY(!line.startsWith('#'));
    QVERIFY(!line.isEmpty());
}

void TestDeviceSim::persistentHandshakeCanBeRefused()
{
    QCOMPARE(m_sim->execute(QStringLiteral("persistent refuse")), QStringLiteral("OK"));
    SimClient c;
    QVERIFY(c.connectTls(m_sim->devicePort()));
    // setPC with version 2 and no options is the channel handshake. When refused it still gets a
    // 200, but without the success text, and no channel is counted.
    c.write(frameRequest(deviceRequest(QStringLiteral("setPC"), {}, 2)));
    const WireAnswer a = c.readAnswer();
    QCOMPARE(a.status, 200);
    QVERIFY(!a.body.startsWith("Persistant OK"));
    QCOMPARE(m_sim->execute(QStringLiteral("channels")), QStringLiteral("OK 0"));
}

void TestDeviceSim::certificateModes()
{
    SimClient first;
    openChannel(first);
    const QSslCertificate original = first.peerCertificate();
    // The simulator's fingerprint is the lowercase hex SHA-256 of the certificate that the client
    // actually sees.
    QCOMPARE(QString::fromLatin1(original.digest(QCryptographicHash::Sha256).toHex()), m_sim->fingerprint());

    // A replaced device: another certificate, and open connections end.
    QVERIFY(m_sim->execute(QStringLiteral("cert replaced")).startsWith(QStringLiteral("OK ")));
    // Replacing the certificate ends open connections. readToClose drains the first one until the
    // device closes it.
    first.readToClose();
    QVERIFY(!first.isOpen());
    SimClient second;
    QVERIFY(second.connectTls(m_sim->devicePort()));
    QVERIFY(second.peerCertificate() != original);
    QCOMPARE(QString::fromLatin1(second.peerCertificate().digest(QCryptographicHash::Sha256).toHex()), m_sim->fingerprint());

    // The maker's certificate, issued by the maker's (test) authority.
    QVERIFY(m_sim->execute(QStringLiteral("cert maker")).startsWith(QStringLiteral("OK ")));
    SimClient third;
    QVERIFY(third.connectTls(m_sim->devicePort()));
    QCOMPARE(issuerOneLine(third.peerCertificate()), QStringLiteral("/O=hovra test/CN=hovra test maker CA"));
    // The maker certificate is fixed, so its fingerprint is compared against a constant and not
    // against m_sim->fingerprint().
    QCOMPARE(fingerprintHex(third.peerCertificate()), QStringLiteral("d2d79829bfb56894081f0781e1b82c3a899a34dbddd4c55a92097b3e81ef834c"));
}

void TestDeviceSim::cloudTokenOpensRelayToDevice()
{
    // The account record asks the stand-in cloud for a token, as the client does; the relay
    // accepts it and TLS runs through it to the device.
    setCloudBaseUrl(m_sim->cloudUrl());
    setCloudCaFile(testCloudCaFile());
    Settings account;
    account.Username = QStringLiteral("demo");
    account.Password = QStringLiteral("demo1234");
    account.cliID = 77;
    int ec = -1;
    const QString token = account.getNewTunnelHash(false, ec);
    QCOMPARE(ec, 0);
    QCOMPARE(account.tunnelPort, int(m_sim->relayPort()));
    QCOMPARE(account.tunnelHost, QStringLiteral("127.0.0.1"));

    SimClient c;
    // The relay is reached over plain TCP. The connect block goes first, and TLS starts on the
    // same socket only after the relay's two-byte "OK".
    QVERIFY(c.connectPlain(quint16(account.tunnelPort)));
    c.write(relayBlock(token, quint32(account.tunnelDeviceId), quint64(account.cliID)));
    QCOMPARE(c.readBytes(2), QByteArray("OK"));
    QVERIFY(c.startTls());
    QCOMPARE(fingerprintHex(c.peerCertificate()), m_sim->fingerprint());
    c.write(frameRequest(deviceRequest(QStringLiteral("/iphone/status"), {QStringLiteral("md5=x"), QStringLiteral("id=3/1/2")})));
    QCOMPARE(c.readAnswer().body, QByteArray("statusgroup:3/1/2\nvalue: 48.5\n"));

    // The certificate fingerprint comes from the cloud too.
    QVERIFY(account.getNewAppCert());
    QCOMPARE(account.appCertificate, m_sim->fingerprint());
}

void TestDeviceSim::relayRefusesWrongOrUsedToken()
{
    QString base;
    // Registers a token base for device 4711 with the relay, inside the simulator. Tokens are
    // derived from it with tunnelToken and a counter.
    m_sim->call([&](DeviceSim &s) { base = s.relay().issueTokenBase(4711); });

    // A token from a base the relay never issued.
    SimClient wrong;
    QVERIFY(wrong.connectPlain(m_sim->relayPort()));
    wrong.write(relayBlock(tunnelToken(QString(64, QLatin1Char('A')), 0), 4711, 1));
    QCOMPARE(wrong.readToClose(), QByteArray("EC401"));
    // A good token for another device number.
    SimClient otherDevice;
    QVERIFY(otherDevice.connectPlain(m_sim->relayPort()));
    // The token is valid but is offered for device 4712, while the base was issued for 4711.
    otherDevice.write(relayBlock(tunnelToken(base, 0), 4712, 1));
    QCOMPARE(otherDevice.readToClose(), QByteArray("EC401"));

    SimClient good;
    QVERIFY(good.connectPlain(m_sim->relayPort()));
    // Counter 2 is accepted, even though 0 and 1 were never used.
    good.write(relayBlock(tunnelToken(base, 2), 4711, 1));
    QCOMPARE(good.readBytes(2), QByteArray("OK"));
    // The same token a second time.
    SimClient replay;
    QVERIFY(replay.connectPlain(m_sim->relayPort()));
    replay.write(relayBlock(tunnelToken(base, 2), 4711, 1));
    // Reusing the token on a new connection is refused.
    QCOMPARE(replay.readToClose(), QByteArray("EC401"));
    // The three refusals above (unknown base, wrong device, reuse) each leave one log line.
    QCOMPARE(m_sim->logLines().filter(QStringLiteral("refused")).size(), 3);

    // A refusal with a chosen code.
    QCOMPARE(m_sim->execute(QStringLiteral("relay-error 12")), QStringLiteral("OK"));
    SimClient forced;
    QVERIFY(forced.connectPlain(m_sim->relayPort()));
    // Counter 3 is unused, so this refusal comes only from the forced code.
    forced.write(relayBlock(tunnelToken(base, 3), 4711, 1));
    QCOMPARE(forced.readToClose(), QByteArray("EC012"));
}

void TestDeviceSim::relayWaitsBeforeOk()
{
    QString base;
    m_sim->call([&](DeviceSim &s) {
        base = s.relay().issueTokenBase(4711);
        // With two waits, the relay answers "WA" and two more bytes twice before it gives "OK".
        s.relay().setWaits(2);
    });
    const QByteArray block = relayBlock(tunnelToken(base, 0), 4711, 5);
    SimClient c;
    QVERIFY(c.connectPlain(m_sim->relayPort()));
    c.write(block);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(c.readBytes(2), QByteArray("WA"));
        QCOMPARE(c.readBytes(2).size(), 2);
        // The same block, and therefore the same token, is sent again on the same connection, and
        // it is still accepted after the waits.
        c.write(block); // the client sends the block again after every wait
    }
    QCOMPARE(c.readBytes(2), QByteArray("OK"));
    QVERIFY(c.startTls());
}

void TestDeviceSim::cloudAnswers()
{
    setCloudBaseUrl(m_sim->cloudUrl());
    setCloudCaFile(testCloudCaFile());
    const QString form = QStringLiteral("clientID=1&host=x&username=demo&password=demo1234");
    FormResult r = cloudPost(QStringLiteral("/iphone/getTunlClientToken.php"), form);
    QCOMPARE(r.status, 200);
    // A token reply has five space-separated fields, as the one built in tst_framing shows: base,
    // 3600, device, host, port.
    QCOMPARE(r.body.split(QLatin1Char(' ')).size(), 5);
    r = cloudPost(QStringLiteral("/iphone/getTunlClientToken.php"), QStringLiteral("clientID=1&host=x&username=demo&password=bad"));
    // A wrong password gives "- 106" with status code checks left out. The "token-error" command
    // below replaces that code with a chosen one.
    QCOMPARE(r.body, QStringLiteral("- 106"));
    m_sim->execute(QStringLiteral("token-error 12"));
    QCOMPARE(cloudPost(QStringLiteral("/iphone/getTunlClientToken.php"), form).body, QStringLiteral("- 12"));
    r = cloudPost(QStringLiteral("/iphone/fwavailable.php"), QStringLiteral("username=demo&SN=HV-0001234&lang=en"));
    QVERIFY(r.body.startsWith(QStringLiteral("FWVersion=2006002\n")));
    r = cloudPost(QStringLiteral("/iphone/getsnapshot.php"), QStringLiteral("snapac=a1b2c3&version=3&snapshot=346&device=2"));
    QCOMPARE(r.status, 200);
    QCOMPARE(cloudPost(QStringLiteral("/iphone/unknown.php"), form).status, 404);
    // Each cloud request is logged with its path and status, so exactly one line names the
    // snapshot request.
    QVERIFY(m_sim->logLines().filter(QStringLiteral("cloud POST /iphone/getsnapshot.php -> 200")).size() == 1);
}

void TestDeviceSim::searchIsAnswered()
{
    quint16 port = 0;
    // The port in use is read inside the simulator, because init asked for port 0.
    m_sim->call([&](DeviceSim &s) { port = s.searchPort(); });
    QVERIFY(port != 0);
    QUdpSocket u;
    QVERIFY(u.bind(QHostAddress::LocalHost, 0));
    u.writeDatagram("Searching hovras\n", QHostAddress::LocalHost, port);
    QVERIFY(u.waitForReadyRead(10000));
    const QNetworkDatagram d = u.receiveDatagram();
    // The reply names the device's TLS port and the house name, followed by '\n'.
    QCOMPARE(d.data(), "Here I am # " + QByteArray::number(m_sim->devicePort()) + "-Test house\n");
}

void TestDeviceSim::fixtureHouseHasWhatLaterWorkNeeds()
{
    // Checks the fixture file itself, not an answer. Later tests depend on what it contains.
    QFile f(defaultFixturesDir() + QStringLiteral("/config/1.xml"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QDomDocument doc;
    QVERIFY(doc.setContent(f.readAll()));
    QSet<QString> kinds, pages;
    const QDomNodeList comps = doc.elementsByTagName(QStringLiteral("component"));
    for (int i = 0; i < comps.size(); ++i) {
        kinds << comps.at(i).firstChildElement(QStringLiteral("type")).text();
        // Components without a page element add an empty string to pages, which also counts toward
        // the four below.
        pages << comps.at(i).firstChildElement(QStringLiteral("page")).text();
    }
    QVERIFY(pages.size() >= 4);
    for (const char *k : {"page", "subpage", "switch", "dimmer", "tempc", "rgb", "camera", "graph", "groupheader", "rtc"})
        QVERIFY2(kinds.contains(QLatin1String(k)), k);
    QVERIFY(doc.elementsByTagName(QStringLiteral("frame")).size() >= 3);
    // Exactly two alerts are expected, neither more nor fewer.
    QCOMPARE(doc.elementsByTagName(QStringLiteral("alert")).size(), 2);
}

QTEST_GUILESS_MAIN(TestDeviceSim)
#include "tst_devicesim.moc"
