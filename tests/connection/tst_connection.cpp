// The connection layer against the stand-in device, relay and cloud over loopback.
#include "CloudApi.h"
#include "DeviceSimThread.h"
#include "Connector.h"
#include "ConnectorSocket.h"
#include "Settings.h"

#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using devicesim::DeviceSimThread;

namespace {

// Records what a connector raises.
struct Recorder
{
    // Installs one lambda per Connector callback, each capturing this, so the Recorder must stay
    // at its address for as long as the Connector can raise anything. Each lambda only counts or
    // appends; none answers back into the Connector.
    explicit Recorder(Connector &c)
    {
        c.onRequestSucceeded = [this](DeviceRequest *r) { answered << r; };
        c.onRequestFailed = [this](DeviceRequest *r) { failed << r; };
        c.onConnectionSucceeded = [this](int, const QString &) { ++connects; };
        c.onConnectionFailed = [this](int e, int s, const QString &) {
            ++connectFailures;
            lastError = e;
            lastStatus = s;
        };
        c.onConnectionDisconnected = [this](const QString &) { ++disconnects; };
        c.onStatusData = [this](const QString &s) { status << s; };
        c.onSSLFail = [this] { ++sslFails; };
        c.onAccountChanged = [this](Settings *) { ++accountChanges; };
        c.onCertificate = [this](const CertificateDecision &d) { certificates << d; };
        c.onLog = [this](const QString &s) { log << s; };
    }
    // Requests are kept by pointer in the order the callbacks came, so a test can compare sizes
    // and check which request ended where. The requests themselves stay owned by the test's
    // unique_ptrs.
    QList<DeviceRequest *> answered, failed;
    int connects = 0, connectFailures = 0, disconnects = 0, sslFails = 0, accountChanges = 0;
    // Only the most recent onConnectionFailed arguments are kept; earlier failures overwrite
    // nothing but these two fields.
    int lastError = 0, lastStatus = 0;
    QStringList status, log;
    QList<CertificateDecision> certificates;
    // Joins every pushed status line with newlines so a test can search the whole stream with one
    // contains() or indexOf().
    QString allStatus() const { return status.join(QLatin1Char('\n')); }
};

// Builds a version-2 POST to /iphone/status whose body is one CRLF-separated block of key=value
// lines with an empty md5 line and the group as id. For "1/1/1" the body is
// "md5=\r\nid=1/1/1\r\n".
std::unique_ptr<DeviceRequest> statusRequest(const QString &group)
{
    auto r = std::make_unique<DeviceRequest>();
    r->postCommand = QStringLiteral("/iphone/status");
    r->postVersion = 2;
    r->postBody = QStringList{QStringLiteral("md5=\r\nid=") + group + QStringLiteral("\r\n")};
    return r;
}

// Like statusRequest, but posts to /iphone/send with group, eis=1 and the value. For group "1/1/1"
// and value "1" the body is "md5=\r\ngroup=1/1/1\r\neis=1\r\nvalue=1\r\n".
std::unique_ptr<DeviceRequest> sendRequest(const QString &group, const QString &value)
{
    auto r = std::make_unique<DeviceRequest>();
    r->postCommand = QStringLiteral("/iphone/send");
    r->postVersion = 2;
    r->postBody = QStringList{QStringLiteral("md5=\r\ngroup=") + group + QStringLiteral("\r\neis=1\r\nvalue=") + value +
                              QStringLiteral("\r\n")};
    return r;
}

// Asks the system for a free loopback port by listening on port 0, then returns that number once
// the server is gone. A connect to it is therefore refused at once rather than left hanging.
quint16 unusedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort(); // closed again when s goes away
}

} // namespace

// Qt Test runs each private slot as a test function, and pairs every name_data slot with the slot
// of the same name as its row table. Every test builds a fresh Settings and Connector against the
// DeviceSimThread that init() starts.
class TestConnection : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls initTestCase once before all tests, and init and cleanup around each test
    // function. Each test therefore gets a freshly started simulator with no leftover faults.
    void initTestCase();
    void init();
    void cleanup();
    void singleRequestAndAppToken();
    void errorNumbers_data();
    void errorNumbers();
    void certificateRules();
    void typedValidationCodeTrustsDevice();
    void channelCarriesRequestsAndStatus();
    void channelHandshakeRefused();
    void raceLocalWins();
    void remoteOnlyThroughRelay();
    void relayAnswers_data();
    void relayAnswers();
    void relayTokenFailure();
    void lostChannelFailsItsRequests();
    void closeEndsWaitsQuickly();
    void noHostFailsAtOnce();
    void ipv6Loopback();
    void olderTlsOnlyAfterRefusal();

private:
    void account(Settings &s, bool pinned = true);
    // The account reaches the device only through the relay, by the device's serial number.
    void relayAccount(Settings &s);
    // Recreated in every init() and destroyed in cleanup(), so commands sent with execute() last
    // for one test only.
    std::unique_ptr<DeviceSimThread> m_sim;
    // The simulator's certificate fingerprint with colons removed and lower-cased, for example
    // "AB:CD:…" becomes "abcd…". This is the form that appCertificate and
    // CertificateDecision::fingerprint are compared in.
    QString m_fingerprint;
};

void TestConnection::initTestCase()
{
    // Set once for the whole run. closeEndsWaitsQuickly relies on its 3000 ms limit being shorter
    // than this value, so a timeout cannot end that test.
    ConnectorSocket::answerTimeoutMs = 5000;
}

void TestConnection::init()
{
    m_sim = std::make_unique<DeviceSimThread>();
    QString error;
    QVERIFY2(m_sim->start(&error), qPrintable(error));
    m_fingerprint = m_sim->fingerprint().remove(QLatin1Char(':')).toLower();
    // Points the cloud client at the simulator's cloud endpoint, and sets the CA file that the
    // simulator's cloud certificate is checked against.
    setCloudBaseUrl(m_sim->cloudUrl());
    setCloudCaFile(QString::fromUtf8(HOVRA_TEST_CERTS) + QStringLiteral("/test-cloud-ca.crt"));
}

void TestConnection::cleanup()
{
    // Stops the simulator before the next init() starts a new one. Clearing the cloud URL stops
    // later code from reaching a server that is gone.
    m_sim.reset();
    setCloudBaseUrl(QString());
}

// Fills in a local-only account for the simulator's device port. With pinned true, the simulator's
// fingerprint is stored as the trusted certificate. With pinned false, appCertificate stays empty,
// so the certificate tests reach the untrusted path.
void TestConnection::account(Settings &s, bool pinned)
{
    s.LocalHost = QStringLiteral("127.0.0.1");
    s.LocalPort = m_sim->devicePort();
    s.Username = QStringLiteral("demo");
    s.Password = QStringLiteral("demo1234");
    s.SharedKey = QStringLiteral("house-key");
    s.cliID = 77;
    if (pinned)
        s.appCertificate = m_fingerprint;
}

void TestConnection::relayAccount(Settings &s)
{
    account(s);
    // Without a local host, only the remote path is left, and the remote host is a serial number
    // rather than an address. This only works when useTunnel sends it through the relay.
    s.LocalHost.clear();
    s.RemoteHost = QStringLiteral("HV-0001234");
    s.useTunnel = true;
}

void TestConnection::singleRequestAndAppToken()
{
    Settings s;
    account(s);
    Connector c;
    c.settings = &s;
    Recorder rec(c);
    auto r = statusRequest(QStringLiteral("1/1/1"));
    // Endpoint 1 is used for local accounts and 2 for relay accounts in these tests. requestEx
    // runs the request on a one-shot thread, which the checks below expect to be released after
    // the answer.
    c.requestEx(r.get(), false, 1);
    QTRY_COMPARE(rec.answered.size(), 1);
    QCOMPARE(r->statusCode, 200);
    QCOMPARE(r->errorNr, 0);
    // The device issued a token for "GETNEW": it is kept in the account.
    QVERIFY(!s.AppToken.isEmpty());
    // Exactly one account change, raised when the token was stored. The second request below must
    // not raise another.
    QCOMPARE(rec.accountChanges, 1);
    // The same token again changes nothing.
    auto r2 = statusRequest(QStringLiteral("1/1/1"));
    c.requestEx(r2.get(), false, 1);
    QTRY_COMPARE(rec.answered.size(), 2);
    QCOMPARE(rec.accountChanges, 1);
    // One-shot threads are released after their answer.
    QTRY_COMPARE(c.threadCount(), 0);
    QVERIFY(c.singleConnectors.isEmpty());
    // Nothing the log keeps carries a credential.
    for (const QString &line : rec.log)
        QVERIFY2(!line.contains(QLatin1String("demo1234")) && !line.contains(s.AppToken), qPrintable(line));
}

// Each row names a simulator fault for /iphone/status and the errorNr and statusCode the failed
// request must carry. Status -1 for garbage means no status line could be read. Status 200 with a
// Read error means the status line was read but the body was not.
void TestConnection::errorNumbers_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("status");
    QTest::newRow("status 404") << "status=404" << int(ConError::Status) << 404;
    QTest::newRow("status 429") << "status=429" << int(ConError::Status) << 429;
    QTest::newRow("other banner") << "banner=wrong" << int(ConError::Banner) << 200;
    QTest::newRow("garbage") << "garbage" << int(ConError::Status) << -1;
    QTest::newRow("absurd length") << "absurd-length" << int(ConError::Read) << 200;
    QTest::newRow("closed mid answer") << "close" << int(ConError::Read) << 200;
    // An empty fault means no simulator command; errorNumbers instead swaps in a wrong password,
    // which the device answers with 401.
    QTest::newRow("wrong password") << "" << int(ConError::Status) << 401;
}

void TestConnection::errorNumbers()
{
    QFETCH(QString, fault);
    QFETCH(int, error);
    QFETCH(int, status);
    // The simulator replies to execute() with text starting "OK" on success; every command in
    // these tests is checked that way before the Connector runs.
    if (!fault.isEmpty())
        QVERIFY(m_sim->execute(QStringLiteral("fault /iphone/status ") + fault).startsWith(QLatin1String("OK")));
    Settings s;
    account(s);
    if (fault.isEmpty())
        s.Password = QStringLiteral("wrong-password");
    Connector c;
    c.settings = &s;
    Recorder rec(c);
    auto r = statusRequest(QStringLiteral("1/1/1"));
    c.requestEx(r.get(), false, 1);
    QTRY_COMPARE(rec.failed.size(), 1);
    QCOMPARE(rec.answered.size(), 0);
    QCOMPARE(r->errorNr, error);
    QCOMPARE(r->statusCode, status);
}

// With nothing pinned, the first request is expected to fail with status 88 and one onSSLFail. It
// must raise one certificate decision asking for a cloud lookup of the simulator's fingerprint,
// record a validation code in MVC, and leave appCertificate empty.
void TestConnection::certificateRules()
{
    Settings s;
    account(s, false);
    Connector c;
    c.settings = &s;
    Recorder rec(c);
    auto r = statusRequest(QStringLiteral("1/1/1"));
    c.requestEx(r.get(), false, 1);
    QTRY_COMPARE(rec.failed.size(), 1);
    QCOMPARE(rec.sslFails, 1);
    QCOMPARE(r->statusCode, 88);
    QCOMPARE(rec.certificates.size(), 1);
    QVERIFY(rec.certificates[0].fetchFromCloud);
    QCOMPARE(rec.certificates[0].fingerprint, m_fingerprint);
    QVERIFY(s.MVC >= 0);
    QVERIFY(s.appCertificate.isEmpty());
    // A device that was replaced presents another certificate: not trusted.
    s.appCertificate = m_fingerprint;
    QVERIFY(m_sim->execute(QStringLiteral("cert replaced")).startsWith(QLatin1String("OK")));
    auto r2 = statusRequest(QStringLiteral("1/1/1"));
    c.requestEx(r2.get(), false, 1);
    QTRY_COMPARE(rec.failed.size(), 2);
    QCOMPARE(r2->statusCode, 88);
    QCOMPARE(rec.sslFails, 2);
    QVERIFY(!rec.certificates.last().fetchFromCloud);
}

void TestConnection::typedValidationCodeTrustsDevice()
{
    Settings s;
    account(s, false);
    Connector c;
    c.settings = &s;
    Recorder rec(c);
    auto r = statusRequest(QStringLiteral("1/1/1"));
    c.requestEx(r.get(), false, 1);
    QTRY_COMPARE(rec.failed.size(), 1);
    // The user reads the code off the device's web interface and types it.
    s.manMVC = s.MVC;
    auto r2 = statusRequest(QStringLiteral("1/1/1"));
    c.requestEx(r2.get(), false, 1);
    QTRY_COMPARE(rec.answered.size(), 1);
    QCOMPARE(s.appCertificate, m_fingerprint);
    QVERIFY(rec.accountChanges >= 1);
}

void TestConnection::channelCarriesRequestsAndStatus()
{
    Settings s;
    account(s);
    Connector c;
    c.settings = &s;
    Recorder rec(c);
    // Opens the persistent channel. Status 2 with local set is what the test expects after a local
    // connect; status 4 is what it expects after disconnectFromDevice.
    c.connectToDevice();
    QTRY_COMPARE(rec.connects, 1);
    QVERIFY(c.activeConnection);
    QVERIFY(c.local);
    QCOMPARE(c.status, 2);
    // deviceFirmwareVersion is a shared atomic that the connect is expected to fill from the
    // device's reply.
    QVERIFY(deviceFirmwareVersion.load() > 2005000);
    // A request over the channel, answered there; the device pushes the new value.
    auto r = sendRequest(QStringLiteral("1/1/1"), QStringLiteral("1"));
    c.request(r.get(), true);
    QTRY_COMPARE(rec.answered.size(), 1);
    QCOMPARE(r->statusCode, 200);
    QCOMPARE(r->contentType, 1);
    // Only the persistent channel's thread exists, which shows that request(…, true) used the
    // channel instead of starting a one-shot thread.
    QCOMPARE(c.threadCount(), 1); // no one-shot thread was made
    QTRY_VERIFY(rec.allStatus().contains(QLatin1String("1/1/1")));
    // Status pushed by the device at will reaches the controller, in order.
    rec.status.clear();
    for (int i = 0; i < 20; ++i)
        QVERIFY(m_sim->execute(QStringLiteral("status S 9/9/%1 %1").arg(i)).startsWith(QLatin1String("OK")));
    QTRY_VERIFY(rec.allStatus().contains(QLatin1String("9/9/19 19")));
    const QString all = rec.allStatus();
    int last = -1;
    for (int i = 0; i < 20; ++i) {
        // The trailing space keeps "9/9/1 " from matching inside "9/9/10 10". Each later index
        // must be greater than the one before, which proves the order was kept.
        const int at = all.indexOf(QStringLiteral("9/9/%1 ").arg(i));
        QVERIFY2(at > last, qPrintable(all));
        last = at;
    }
    // Several requests queue and go one at a time.
    std::vector<std::unique_ptr<DeviceRequest>> many;
    for (int i = 0; i < 5; ++i) {
        many.push_back(statusRequest(QStringLiteral("1/1/1")));
        c.request(many.back().get(), true);
    }
    // Six answers are the earlier send plus these five, with no failures among them.
    QTRY_COMPARE(rec.answered.size(), 6);
    QCOMPARE(rec.failed.size(), 0);
    c.disconnectFromDevice();
    QCOMPARE(c.status, 4);
    QVERIFY(!c.activeConnection);
}

void TestConnection::channelHandshakeRefused()
{
    // Makes the simulator refuse the persistent handshake. connectToDevice must then report one
    // failure with the Persistent error and no connect.
    QVERIFY(m_sim->execute(QStringLiteral("persistent refuse")).startsWith(QLatin1String("OK")));
    Settings s;
    account(s);
    Connector c;
    c.settings = &s;
    Recorder rec(c);
    c.connectToDevice();
    QTRY_COMPARE(rec.connectFailures, 1);
    QCOMPARE(rec.lastError, int(ConError::Persistent));
    QCOMPARE(rec.connects, 0);
}

void TestConnection::raceLocalWins()
{
    Settings s;
    account(s);
    // The remote endpoint answers slowly (a port where nothing listens is refused at once;
    // here the remote is the relay path, which takes its token first).
    s.RemoteHost = QStringLiteral("127.0.0.1");
    s.RemotePort = unusedPort();
    Connector c;
    c.settings = &s;
    Recorder rec(c);
    c.connectToDevice();
    QTRY_COMPARE(rec.connects, 1);
    QVERIFY(c.local);
    // After the race, the winner is expected only in activeConnection, with both candidate slots
    // cleared.
    QVERIFY(!c.localConnection && !c.remoteConnection);
    // Once the losing attempt has ended, it has not failed the race.
    QTRY_COMPARE(c.threadCount(), 1);
    QCOMPARE(rec.connectFailures, 0);
}

void TestConnection::remoteOnlyThroughRelay()
{
    Settings s;
    relayAccount(s);
    Connector c;
    c.settings = &s;
    Recorder rec(c);
    c.connectToDevice();
    // Relay connects get a 10-second limit instead of the QTRY default of 5 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(rec.connects, 1, 10000);
    QVERIFY(!c.local);
    // The relay token itself never reaches the log.
    for (const QString &line : rec.log)
        QVERIFY2(!line.contains(s.tunnelHashId) || s.tunnelHashId.isEmpty(), qPrintable(line));
    auto r = statusRequest(QStringLiteral("1/1/1"));
    c.request(r.get(), true);
    QTRY_COMPARE(rec.answered.size(), 1);
    QCOMPARE(r->statusCode, 200);
    // requestEx with the remote endpoint also goes through the relay.
    auto r2 = statusRequest(QStringLiteral("1/1/1"));
    c.requestEx(r2.get(), false, 2);
    QTRY_COMPARE_WITH_TIMEOUT(rec.answered.size(), 2, 10000);
}

void TestConnection::relayAnswers_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("connects");
    QTest::addColumn<int>("error");
    // In the first row the simulated relay answers "wait" ten times before accepting. In the
    // second it answers with code 404, which must become the request's errorNr unchanged.
    QTest::newRow("ten waits, then OK") << "relay-waits 10" << true << 0;
    QTest::newRow("error code") << "relay-error 404" << false << 404;
}

void TestConnection::relayAnswers()
{
    QFETCH(QString, command);
    QFETCH(bool, connects);
    QFETCH(int, error);
    QVERIFY(m_sim->execute(command).startsWith(QLatin1String("OK")));
    Settings s;
    relayAccount(s);
    Connector c;
    c.settings = &s;
    Recorder rec(c);
    auto r = statusRequest(QStringLiteral("1/1/1"));
    c.requestEx(r.get(), false, 2);
    if (connects) {
        QTRY_COMPARE_WITH_TIMEOUT(rec.answered.size(), 1, 10000);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(rec.failed.size(), 1, 10000);
        QCOMPARE(r->errorNr, error);
    }
}

void TestConnection::relayTokenFailure()
{
    // The token step fails with code 12. The request must carry RelayToken as errorNr and 12 as
    // statusCode, and a later connectToDevice must fail with the same error.
    QVERIFY(m_sim->execute(QStringLiteral("token-error 12")).startsWith(QLatin1String("OK")));
    Settings s;
    relayAccount(s);
    Connector c;
    c.settings = &s;
    Recorder rec(c);
    auto r = statusRequest(QStringLiteral("1/1/1"));
    c.requestEx(r.get(), false, 2);
    QTRY_COMPARE_WITH_TIMEOUT(rec.failed.size(), 1, 10000);
    QCOMPARE(r->errorNr, int(ConError::RelayToken));
    QCOMPARE(r->statusCode, 12);
    c.connectToDevice();
    QTRY_COMPARE_WITH_TIMEOUT(rec.connectFailures, 1, 10000);
    QCOMPARE(rec.lastError, int(ConError::RelayToken));
}

void TestConnection::lostChannelFailsItsRequests()
{
    Settings s;
    account(s);
    Connector c;
    c.settings = &s;
    Recorder rec(c);
    c.connectToDevice();
    QTRY_COMPARE(rec.connects, 1);
    // Each /iphone/status answer is held back for 3000 ms, so the first of the three requests is
    // still in flight when the channel is dropped and the other two are still queued.
    QVERIFY(m_sim->execute(QStringLiteral("fault /iphone/status delay=3000")).startsWith(QLatin1String("OK")));
    std::vector<std::unique_ptr<DeviceRequest>> reqs;
    for (int i = 0; i < 3; ++i) {
        reqs.push_back(statusRequest(QStringLiteral("1/1/1")));
        c.request(reqs.back().get(), true);
    }
    // The first request is in flight: the device has it and holds its answer back.
    QTRY_VERIFY(m_sim->logLines().join(QLatin1Char('\n')).contains(QLatin1String("POST /iphone/status")));
    QVERIFY(m_sim->execute(QStringLiteral("drop")).startsWith(QLatin1String("OK")));
    QTRY_COMPARE(rec.disconnects, 1);
    // No asker waits for ever: the one in flight and the queued ones all fail.
    QTRY_COMPARE(rec.failed.size(), 3);
    for (const auto &r : reqs)
        QVERIFY(r->errorNr != 0);
}

void TestConnection::closeEndsWaitsQuickly()
{
    // A 20-second hold is longer than answerTimeoutMs, so only the Connector's destruction can end
    // the wait within the 3000 ms the test allows.
    QVERIFY(m_sim->execute(QStringLiteral("fault /iphone/status delay=20000")).startsWith(QLatin1String("OK")));
    Settings s;
    account(s);
    auto c = std::make_unique<Connector>();
    c->settings = &s;
    Recorder rec(*c);
    auto r = statusRequest(QStringLiteral("1/1/1"));
    c->requestEx(r.get(), false, 1);
    // The device has the request and holds its answer back (the fault's own line names the
    // path too: the request's line is the one to wait for).
    QTRY_VERIFY(m_sim->logLines().join(QLatin1Char('\n')).contains(QLatin1String("POST /iphone/status")));
    QElapsedTimer t;
    t.start();
    // Destroys the Connector while the Recorder still exists, so any callback raised during
    // shutdown still finds a live Recorder.
    c.reset(); // stops and joins every thread
    QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
}

void TestConnection::noHostFailsAtOnce()
{
    // An empty Settings has no host at all. connectToDevice and requestEx must fail synchronously,
    // which is why there is no QTRY until a host is set.
    Settings s;
    Connector c;
    c.settings = &s;
    Recorder rec(c);
    c.connectToDevice();
    QCOMPARE(rec.connectFailures, 1);
    QCOMPARE(rec.lastError, 0);
    auto r = statusRequest(QStringLiteral("1/1/1"));
    c.requestEx(r.get(), false, 1);
    QCOMPARE(rec.failed.size(), 1);
    QCOMPARE(r->errorNr, int(ConError::Send));
    s.LocalHost = QStringLiteral("127.0.0.1");
    // With a host that refuses connects, the failure comes asynchronously and carries Connect
    // instead of Send.
    s.LocalPort = unusedPort();
    auto r2 = statusRequest(QStringLiteral("1/1/1"));
    c.requestEx(r2.get(), false, 1);
    QTRY_COMPARE(rec.failed.size(), 2);
    QCOMPARE(r2->errorNr, int(ConError::Connect));
}

// openssl s_server with the stand-in's device certificate, echoing lines reversed: a TLS
// peer that is no device, enough to prove that the connection stood.
class OpensslServer
{
public:
    // Starts openssl s_server on a fresh port, then probes it with TCP connects of up to 200 ms
    // each, pausing 50 ms between tries, for at most 5 seconds. Extra TLS options are appended
    // after the fixed arguments.
    bool start(const QString &address, const QStringList &tlsOptions)
    {
        const QString certs = QString::fromUtf8(HOVRA_TEST_CERTS);
        m_port = unusedPort();
        QStringList args{QStringLiteral("s_server"), QStringLiteral("-accept"), address + QStringLiteral(":%1").arg(m_port),
                         QStringLiteral("-cert"), certs + QStringLiteral("/test-device.crt"), QStringLiteral("-key"),
                         certs + QStringLiteral("/test-device.key"), QStringLiteral("-rev"), QStringLiteral("-quiet")};
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("openssl"), args + tlsOptions);
        if (!m_process.waitForStarted(5000))
            return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress(address.mid(address.startsWith(QLatin1Char('[')) ? 1 : 0).remove(QLatin1Char(']'))), m_port);
            if (probe.waitForConnected(200))
                return true;
            QTest::qWait(50);
        }
        return false;
    }
    // Kills s_server and waits for it to exit, so the port and process do not outlive the test.
    ~OpensslServer()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    quint16 port() const { return m_port; }
    // SHA-256 of the device certificate as lower-case hex, the same form as m_fingerprint. It
    // returns an empty string if the file yields no certificate.
    static QString fingerprint()
    {
        const QList<QSslCertificate> cert =
            QSslCertificate::fromPath(QString::fromUtf8(HOVRA_TEST_CERTS) + QStringLiteral("/test-device.crt"));
        return cert.isEmpty() ? QString() : QString::fromLatin1(cert.first().digest(QCryptographicHash::Sha256).toHex());
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

void TestConnection::ipv6Loopback()
{
    // Checks first that ::1 can be bound at all, and skips the test on machines without IPv6
    // loopback.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHostIPv6, 0))
        QSKIP("no IPv6 loopback on this machine");
    probe.close();
    OpensslServer server;
    if (!server.start(QStringLiteral("[::1]"), {}))
        QSKIP("openssl s_server could not start on ::1");
    Settings s;
    // setLocal is given the bracketed host:port form; the next line checks that the brackets are
    // stripped from the stored host.
    s.setLocal(QStringLiteral("[::1]:%1").arg(server.port()));
    QCOMPARE(s.LocalHost, QStringLiteral("::1"));
    s.appCertificate = OpensslServer::fingerprint();
    Connector c;
    c.settings = &s;
    Recorder rec(c);
    auto r = statusRequest(QStringLiteral("1/1/1"));
    c.requestEx(r.get(), false, 1);
    QTRY_COMPARE_WITH_TIMEOUT(rec.failed.size(), 1, 10000);
    // TLS stood over IPv6 and the request went out; the echo is no device's answer.
    QCOMPARE(r->errorNr, int(ConError::Status));
}

void TestConnection::olderTlsOnlyAfterRefusal()
{
    // A device that speaks only TLS 1.0: the client reaches it after TLS 1.2 was refused.
    OpensslServer server;
    // -tls1 limits the server to TLS 1.0, and SECLEVEL=0 lets OpenSSL accept it at all. The client
    // must log the refused TLS 1.2 attempt before it reaches the server.
    if (!server.start(QStringLiteral("127.0.0.1"),
                      {QStringLiteral("-tls1"), QStringLiteral("-cipher"), QStringLiteral("DEFAULT:@SECLEVEL=0")}))
        QSKIP("openssl s_server could not start");
    Settings s;
    s.LocalHost = QStringLiteral("127.0.0.1");
    s.LocalPort = server.port();
    s.appCertificate = OpensslServer::fingerprint();
    Connector c;
    c.settings = &s;
    Recorder rec(c);
    auto r = statusRequest(QStringLiteral("1/1/1"));
    c.requestEx(r.get(), false, 1);
    QTRY_COMPARE_WITH_TIMEOUT(rec.failed.size(), 1, 10000);
    // The TLS connection stood, and only after the modern protocol was refused.
    QVERIFY2(r->errorNr == ConError::Status, qPrintable(QString::number(r->errorNr) + rec.log.join(QLatin1Char('\n'))));
    QVERIFY(rec.log.join(QLatin1Char('\n')).contains(QLatin1String("TLS 1.2 refused")));
}

// Runs the test functions under a QCoreApplication, with no GUI application, so timers, sockets
// and QTRY polling have an event loop.
QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
