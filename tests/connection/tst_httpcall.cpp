// HTTP calls against real web servers on loopback (lighttpd and apache2, started here with
// sites of their own) and against small scripted servers for what a real one will not do:
// stay silent, answer garbage, redirect for ever, send too much, or stand in for the relay.
#include "HttpCall.h"
#include "SimRelay.h"
#include "WebServers.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace webservers;

Q_DECLARE_METATYPE(RelayFailure)

namespace {

const QString kLocal = QStringLiteral("127.0.0.1");

// A loopback server that keeps its connections and hands their bytes to read().
class LoopbackFixture : public QObject
{
public:
    int connections = 0;
    quint16 port() const { return m_server.serverPort(); }

protected:
    LoopbackFixture()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                ++connections;
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    virtual void read(QTcpSocket *s) = 0;

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// A web server that records every request (head and body) and answers each with what its
// script returns for it; an empty answer leaves the request unanswered, "<close>" drops the
// connection without a word, and the connection is closed after every answer.
class ScriptedServer : public LoopbackFixture
{
public:
    std::function<QByteArray(const QByteArray &request, int index)> script;
    int pieceMs = 0; // > 0: answers go out in eight pieces this far apart
    QList<QByteArray> requests;

    bool listen(const QHostAddress &address = QHostAddress::LocalHost) { return m_server.listen(address, 0); }
    bool isListening() const { return m_server.isListening(); }
    QUrl url(const QString &path, const QString &scheme = QStringLiteral("http")) const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port()).arg(path));
    }

private:
    void read(QTcpSocket *s) override
    {
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray &line : buf.left(end).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buf.size() < end + 4 + length)
            return;
        const QByteArray request = buf.left(end + 4 + length);
        buf.remove(0, request.size());
        requests << request;
        const QByteArray answer = script ? script(request, int(requests.size()) - 1) : QByteArray();
        if (answer.isEmpty())
            return;
        if (answer == "<close>")
            return s->abort();
        if (pieceMs > 0)
            return trickle(s, answer, 0);
        s->write(answer);
        s->disconnectFromHost();
    }

    void trickle(QTcpSocket *s, const QByteArray &answer, int piece)
    {
        const qsizetype size = (answer.size() + 7) / 8;
        s->write(answer.mid(piece * size, size));
        if (piece == 7)
            return s->disconnectFromHost();
        QTimer::singleShot(pieceMs, s, [this, s, answer, piece] { trickle(s, answer, piece + 1); });
    }
};

// The relay: takes connect blocks and answers each with the next of its answers (the last one
// repeats); after "OK" it joins the client to the block's target on this machine.
class RelayFixture : public LoopbackFixture
{
public:
    QList<QByteArray> answers{"OK"};
    QList<devicesim::TunnelBlock> blocks;

    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }

private:
    void read(QTcpSocket *client) override
    {
        QByteArray &buf = m_buffers[client];
        buf += client->readAll();
        if (QTcpSocket *target = m_targets.value(client)) {
            target->write(buf);
            buf.clear();
            return;
        }
        while (buf.size() >= devicesim::kTunnelBlockSize) {
            const devicesim::TunnelBlock block = devicesim::parseTunnelBlock(buf.left(devicesim::kTunnelBlockSize));
            buf.remove(0, devicesim::kTunnelBlockSize);
            const QByteArray answer = answers.at(qMin(blocks.size(), answers.size() - 1));
            blocks << block;
            client->write(answer);
            if (answer == "OK") {
                link(client, block.target);
                return;
            }
            if (!answer.startsWith("WA"))
                client->disconnectFromHost();
        }
    }

    void link(QTcpSocket *client, const QString &target)
    {
        auto *t = new QTcpSocket(client); // goes with the client
        m_targets.insert(client, t);
        connect(t, &QTcpSocket::connected, t, [this, client, t] {
            t->write(m_buffers[client]);
            m_buffers[client].clear();
        });
        connect(t, &QTcpSocket::readyRead, client, [client, t] { client->write(t->readAll()); });
        connect(t, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
        connect(client, &QTcpSocket::disconnected, t, [this, client, t] {
            m_targets.remove(client);
            t->abort();
        });
        t->connectToHost(target.section(QLatin1Char(' '), 0, 0), quint16(target.section(QLatin1Char(' '), 1).toUInt()));
    }

    QHash<QTcpSocket *, QTcpSocket *> m_targets;
};

const QString kToken = QStringLiteral("00112233445566778899aabbccddeeff0123456789abcdef0123456789abcdef");

QByteArray answer(const QByteArray &status, const QByteArray &headers = {}, const QByteArray &body = {})
{
    return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray headerOf(const QByteArray &request, const QByteArray &name)
{
    for (const QByteArray &line : request.left(request.indexOf("\r\n\r\n")).split('\n'))
        if (line.toLower().startsWith(name.toLower() + ':'))
            return line.mid(name.size() + 1).trimmed();
    return {};
}

QByteArray bodyOf(const QByteArray &request)
{
    return request.mid(request.indexOf("\r\n\r\n") + 4);
}

} // namespace

class TestHttpCall : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void realServers_data();
    void realServers();
    void lighttpdChunksTheScript();
    void requestOnTheWire_data();
    void requestOnTheWire();
    void scriptedAnswers_data();
    void scriptedAnswers();
    void timeOuts_data();
    void timeOuts();
    void connectionRefused();
    void refusedBeforeSending_data();
    void refusedBeforeSending();
    void redirectsAndTheBody_data();
    void redirectsAndTheBody();
    void endlessRedirects_data();
    void endlessRedirects();
    void credentialsStayWithTheirOrigin_data();
    void credentialsStayWithTheirOrigin();
    void relay_data();
    void relay();
    void cancelOrDestroyInFlight_data();
    void cancelOrDestroyInFlight();
    void destroyedInsideItsCompletion();
    void streamedBodies_data();
    void streamedBodies();

private:
    // Runs a call to its one completion; the thread is gone afterwards.
    void run(const HttpCallOptions &options, HttpResult &result);
    bool serverReady(const QString &program, const QString &error);

    QTemporaryDir m_dir;
    TestCertificates m_certs;
    LighttpdSite m_lighttpd;
    ApacheSite m_apache;
    ServerProcess m_lighttpdProcess, m_apacheProcess;
    QString m_lighttpdError, m_apacheError;
};

// A missing server program is skipped on a developer's machine and fails on CI; a program
// that is there but does not start always fails.
#define REQUIRE_SERVER(program, error)                                                                      \
    do {                                                                                                   \
        if (!installed(program)) {                                                                         \
            if (qEnvironmentVariableIsSet("CI"))                                                           \
                QFAIL(qPrintable(program + QStringLiteral(" is not installed (tools/install-deps)")));      \
            QSKIP(qPrintable(program + QStringLiteral(" is not installed: run tools/install-deps")));       \
        }                                                                                                  \
        if (!(error).isEmpty())                                                                            \
            QFAIL(qPrintable(error));                                                                      \
    } while (false)

void TestHttpCall::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(makeCertificates(m_dir.path(), m_certs, &error), qPrintable(error));
    if (installed(kLighttpd)) {
        const QString dir = m_dir.filePath(QStringLiteral("lighttpd"));
        if (!writeLighttpdSite(dir, m_certs, m_lighttpd, &m_lighttpdError))
            return;
        m_lighttpdProcess.start(kLighttpd, lighttpdArguments(m_lighttpd), m_lighttpd.port, &m_lighttpdError);
    }
    if (installed(kApache)) {
        const QString dir = m_dir.filePath(QStringLiteral("apache"));
        if (writeApacheSite(dir, m_apache, &m_apacheError))
            m_apacheProcess.start(kApache, apacheArguments(m_apache), m_apache.port, &m_apacheError);
    }
}

void TestHttpCall::cleanupTestCase()
{
    QVERIFY(HttpCall::waitForAll(5000));
    m_lighttpdProcess.stop();
    m_apacheProcess.stop();
}

void TestHttpCall::run(const HttpCallOptions &options, HttpResult &result)
{
    HttpCall call(options);
    int completions = 0;
    HttpCall *heard = nullptr;
    call.onFinished = [&](HttpCall &c, const HttpResult &r) {
        ++completions;
        heard = &c;
        result = r;
    };
    QVERIFY(!call.running());
    call.start();
    QVERIFY(call.running());
    QTRY_COMPARE_WITH_TIMEOUT(completions, 1, 30000);
    QCOMPARE(heard, &call);
    QVERIFY(!call.running());
    // Nothing else is on its way.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(completions, 1);
    QTRY_COMPARE(HttpCall::threadsAlive(), 0);
}

#define RUN(options, result)                        \
    do {                                         \
        run(options, result);                       \
        if (QTest::currentTestFailed())          \
            return;                              \
    } while (false)

void TestHttpCall::realServers_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("url");      // {p}: the plain port, {t}: TLS, {o}: TLS for another name
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("trust");    // "ca": the test authority; "": the system's; "pin"/"wrong pin": the device's rules
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("httpCode");
    QTest::addColumn<QByteArray>("received"); // the body; "<picture>": the picture's bytes
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("finalPath");
    const QString l = QStringLiteral("lighttpd"), a = QStringLiteral("apache");
    const QString u = kUser, pw = kPassword;
    const QString hello = QStringLiteral("hello from lighttpd é\n");
    QTest::newRow("lighttpd: UTF-8 text") << l << "http://127.0.0.1:{p}/index.txt" << QByteArray() << QByteArray() << QString() << QString()
        << "" << HttpStatus::Ok << 200 << QByteArray("hello from lighttpd \xc3\xa9\n") << hello << "/index.txt";
    QTest::newRow("lighttpd: ISO-8859-1 text") << l << "http://127.0.0.1:{p}/latin1.l1" << QByteArray() << QByteArray() << QString() << QString()
        << "" << HttpStatus::Ok << 200 << QByteArray("gr\xfc\xdf\n") << QStringLiteral("grüß\n") << "/latin1.l1";
    QTest::newRow("lighttpd: picture byte for byte") << l << "http://localhost:{p}/pic.jpg" << QByteArray() << QByteArray() << QString() << QString()
        << "" << HttpStatus::Ok << 200 << QByteArray("<picture>") << QString() << "/pic.jpg";
    QTest::newRow("lighttpd: HEAD has no body") << l << "http://127.0.0.1:{p}/pic.jpg" << QByteArray("HEAD") << QByteArray() << QString() << QString()
        << "" << HttpStatus::Ok << 200 << QByteArray() << QString() << "/pic.jpg";
    QTest::newRow("lighttpd: 404") << l << "http://127.0.0.1:{p}/missing" << QByteArray() << QByteArray() << QString() << QString()
        << "" << HttpStatus::Status << 404 << QByteArray("*") << QString() << "/missing";
    QTest::newRow("lighttpd: digest, realm with a blank") << l << "http://127.0.0.1:{p}/digest/a.txt" << QByteArray() << QByteArray() << u << pw
        << "" << HttpStatus::Ok << 200 << QByteArray("digest area\n") << "digest area\n" << "/digest/a.txt";
    QTest::newRow("lighttpd: digest, query in the address") << l << "http://127.0.0.1:{p}/digest/a.txt?x=1%202&y=@" << QByteArray() << QByteArray() << u << pw
        << "" << HttpStatus::Ok << 200 << QByteArray("digest area\n") << "digest area\n" << "/digest/a.txt";
    QTest::newRow("lighttpd: digest, credentials in the address") << l << "http://anna:s3cret%20%C3%B6@127.0.0.1:{p}/digest/a.txt" << QByteArray() << QByteArray() << QString() << QString()
        << "" << HttpStatus::Ok << 200 << QByteArray("digest area\n") << "digest area\n" << "/digest/a.txt";
    QTest::newRow("lighttpd: digest, POST with a body") << l << "http://127.0.0.1:{p}/digest/echo.sh" << QByteArray() << QByteArray("a=1&b=\xc3\xa9") << u << pw
        << "" << HttpStatus::Ok << 200 << QByteArray("POST\na=1&b=\xc3\xa9") << QStringLiteral("POST\na=1&b=é") << "/digest/echo.sh";
    QTest::newRow("lighttpd: digest, wrong password") << l << "http://127.0.0.1:{p}/digest/a.txt" << QByteArray() << QByteArray() << u << "wrong"
        << "" << HttpStatus::Status << 401 << QByteArray("*") << QString() << "/digest/a.txt";
    QTest::newRow("lighttpd: digest, no credentials") << l << "http://127.0.0.1:{p}/digest/a.txt" << QByteArray() << QByteArray() << QString() << QString()
        << "" << HttpStatus::Status << 401 << QByteArray("*") << QString() << "/digest/a.txt";
    QTest::newRow("lighttpd: basic") << l << "http://127.0.0.1:{p}/basic/a.txt" << QByteArray() << QByteArray() << u << pw
        << "" << HttpStatus::Ok << 200 << QByteArray("basic area\n") << "basic area\n" << "/basic/a.txt";
    QTest::newRow("lighttpd: basic, wrong password") << l << "http://127.0.0.1:{p}/basic/a.txt" << QByteArray() << QByteArray() << u << "s3cret"
        << "" << HttpStatus::Status << 401 << QByteArray("*") << QString() << "/basic/a.txt";
    QTest::newRow("lighttpd: 302 to a relative address") << l << "http://127.0.0.1:{p}/old/rel" << QByteArray() << QByteArray() << QString() << QString()
        << "" << HttpStatus::Ok << 200 << QByteArray("hello from lighttpd \xc3\xa9\n") << hello << "/index.txt";
    QTest::newRow("lighttpd: 302 to an absolute address") << l << "http://localhost:{p}/old/abs" << QByteArray() << QByteArray() << QString() << QString()
        << "" << HttpStatus::Ok << 200 << QByteArray("hello from lighttpd \xc3\xa9\n") << hello << "/index.txt";
    QTest::newRow("lighttpd: 302 into the digest area") << l << "http://127.0.0.1:{p}/old/digest" << QByteArray() << QByteArray() << u << pw
        << "" << HttpStatus::Ok << 200 << QByteArray("digest area\n") << "digest area\n" << "/digest/a.txt";
    QTest::newRow("lighttpd: TLS by the test authority") << l << "https://127.0.0.1:{t}/digest/a.txt" << QByteArray() << QByteArray() << u << pw
        << "ca" << HttpStatus::Ok << 200 << QByteArray("digest area\n") << "digest area\n" << "/digest/a.txt";
    QTest::newRow("lighttpd: TLS, localhost by name") << l << "https://localhost:{t}/index.txt" << QByteArray() << QByteArray() << QString() << QString()
        << "ca" << HttpStatus::Ok << 200 << QByteArray("hello from lighttpd \xc3\xa9\n") << hello << "/index.txt";
    QTest::newRow("lighttpd: TLS, authority not trusted") << l << "https://127.0.0.1:{t}/index.txt" << QByteArray() << QByteArray() << QString() << QString()
        << "" << HttpStatus::Certificate << 0 << QByteArray() << QString() << "/index.txt";
    QTest::newRow("lighttpd: TLS, certificate for another name") << l << "https://127.0.0.1:{o}/index.txt" << QByteArray() << QByteArray() << QString() << QString()
        << "ca" << HttpStatus::Certificate << 0 << QByteArray() << QString() << "/index.txt";
    QTest::newRow("lighttpd: TLS, the device's pinned certificate") << l << "https://127.0.0.1:{t}/index.txt" << QByteArray() << QByteArray() << QString() << QString()
        << "pin" << HttpStatus::Ok << 200 << QByteArray("hello from lighttpd \xc3\xa9\n") << hello << "/index.txt";
    QTest::newRow("lighttpd: TLS, another pinned certificate") << l << "https://127.0.0.1:{t}/index.txt" << QByteArray() << QByteArray() << QString() << QString()
        << "wrong pin" << HttpStatus::Certificate << 0 << QByteArray() << QString() << "/index.txt";
    QTest::newRow("lighttpd: redirect from https to http") << l << "https://127.0.0.1:{t}/down" << QByteArray() << QByteArray() << QString() << QString()
        << "ca" << HttpStatus::Redirects << 302 << QByteArray() << QString() << "/down";
    QTest::newRow("lighttpd: redirect from http to https") << l << "http://127.0.0.1:{p}/up" << QByteArray() << QByteArray() << QString() << QString()
        << "ca" << HttpStatus::Ok << 200 << QByteArray("hello from lighttpd \xc3\xa9\n") << hello << "/index.txt";
    QTest::newRow("apache: digest, realm with a blank") << a << "http://127.0.0.1:{p}/cam/a.txt" << QByteArray() << QByteArray() << u << pw
        << "" << HttpStatus::Ok << 200 << QByteArray("apache camera\n") << QString() << "/cam/a.txt";
    QTest::newRow("apache: digest, query in the address") << a << "http://127.0.0.1:{p}/cam/a.txt?size=2&n=%C3%A9" << QByteArray() << QByteArray() << u << pw
        << "" << HttpStatus::Ok << 200 << QByteArray("apache camera\n") << QString() << "/cam/a.txt";
    QTest::newRow("apache: digest, wrong password") << a << "http://127.0.0.1:{p}/cam/a.txt" << QByteArray() << QByteArray() << u << "wrong"
        << "" << HttpStatus::Status << 401 << QByteArray("*") << QString() << "/cam/a.txt";
}

void TestHttpCall::realServers()
{
    QFETCH(QString, server);
    QFETCH(QString, url);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, body);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, trust);
    QFETCH(int, status);
    QFETCH(int, httpCode);
    QFETCH(QByteArray, received);
    QFETCH(QString, text);
    QFETCH(QString, finalPath);
    const bool lighttpd = server == QLatin1String("lighttpd");
    if (lighttpd)
        REQUIRE_SERVER(kLighttpd, m_lighttpdError);
    else
        REQUIRE_SERVER(kApache, m_apacheError);
    url.replace(QLatin1String("{p}"), QString::number(lighttpd ? m_lighttpd.port : m_apache.port))
        .replace(QLatin1String("{t}"), QString::number(m_lighttpd.tlsPort))
        .replace(QLatin1String("{o}"), QString::number(m_lighttpd.otherPort));
    HttpCallOptions options;
    options.url = QUrl(url);
    options.method = method;
    options.body = body;
    options.username = user;
    options.password = password;
    if (trust == QLatin1String("ca"))
        options.extraCaFile = m_certs.caFile;
    if (trust.endsWith(QLatin1String("pin"))) {
        options.trust = HttpTrust::Device;
        QByteArray pin = m_certs.serverSha256;
        if (trust.startsWith(QLatin1String("wrong")))
            pin[0] = char(pin[0] ^ 1);
        options.device.pinned = QString::fromLatin1(pin.toHex());
    }
    HttpResult r;
    RUN(options, r);
    QCOMPARE(r.status, status);
    QCOMPARE(r.httpCode, httpCode);
    QCOMPARE(r.finalUrl.path(), finalPath);
    if (received == "<picture>") {
        QCOMPARE(r.contentType, QByteArray("image/jpeg"));
        QVERIFY(!r.bodyIsText);
        QCOMPARE(r.body.size(), m_lighttpd.picture.size());
        QVERIFY(r.body == m_lighttpd.picture);
    } else if (received == "*") {
        QVERIFY(!r.body.isEmpty()); // the server's error page
    } else {
        QCOMPARE(r.body, received);
    }
    if (!text.isEmpty()) {
        QVERIFY(r.bodyIsText);
        QCOMPARE(r.text, text);
    }
}

void TestHttpCall::lighttpdChunksTheScript()
{
    REQUIRE_SERVER(kLighttpd, m_lighttpdError);
    // The script writes no length and pauses between its parts, so lighttpd sends it in chunks.
    QTcpSocket raw;
    raw.connectToHost(kLocal, m_lighttpd.port);
    QVERIFY(raw.waitForConnected(5000));
    raw.write("GET /cgi/chunks.sh HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray wire;
    QTRY_VERIFY_WITH_TIMEOUT((wire += raw.readAll(), raw.state() == QAbstractSocket::UnconnectedState), 10000);
    wire += raw.readAll();
    QVERIFY2(wire.toLower().contains("transfer-encoding: chunked"), wire.constData());

    HttpCallOptions options;
    options.url = QUrl(QStringLiteral("http://127.0.0.1:%1/cgi/chunks.sh").arg(m_lighttpd.port));
    HttpResult r;
    RUN(options, r);
    QCOMPARE(r.status, HttpStatus::Ok);
    QCOMPARE(r.body, QByteArray("part one\npart two \xc3\xa9\n"));
    QCOMPARE(r.charset, QByteArray("utf-8"));
    QCOMPARE(r.text, QStringLiteral("part one\npart two é\n"));
}

void TestHttpCall::requestOnTheWire_data()
{
    QTest::addColumn<QString>("url"); // {p}: the server's port
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("request");
    const QByteArray common = "Accept: */*\r\nUser-Agent: Hovra/1.0\r\n";
    QTest::newRow("IPv6 literal, @ in the path") << "http://[::1]:{p}/a@b/c?x=1&y=%20" << QByteArray()
        << "GET /a@b/c?x=1&y=%20 HTTP/1.1\r\nHost: [::1]:{p}\r\n" + common + "Connection: close\r\n\r\n";
    QTest::newRow("credentials in the address stay out until asked for") << "http://anna:pw@127.0.0.1:{p}/x" << QByteArray()
        << "GET /x HTTP/1.1\r\nHost: 127.0.0.1:{p}\r\n" + common + "Connection: close\r\n\r\n";
    QTest::newRow("HEAD") << "http://localhost:{p}/" << QByteArray("HEAD")
        << "HEAD / HTTP/1.1\r\nHost: localhost:{p}\r\n" + common + "Connection: close\r\n\r\n";
}

void TestHttpCall::requestOnTheWire()
{
    QFETCH(QString, url);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, request);
    ScriptedServer server;
    if (url.contains(QLatin1String("[::1]")) && !server.listen(QHostAddress::LocalHostIPv6))
        QSKIP("this machine has no IPv6 loopback");
    if (!server.isListening())
        QVERIFY(server.listen());
    server.script = [](const QByteArray &, int) { return answer("200 OK", {}, "fine"); };
    const QByteArray port = QByteArray::number(server.port());
    HttpCallOptions options;
    options.url = QUrl(url.replace(QLatin1String("{p}"), QString::fromLatin1(port)));
    options.method = method;
    HttpResult r;
    RUN(options, r);
    QCOMPARE(r.status, HttpStatus::Ok);
    QCOMPARE(r.body, method == "HEAD" ? QByteArray() : QByteArray("fine"));
    QCOMPARE(server.requests.size(), 1);
    QCOMPARE(server.requests.first(), request.replace("{p}", port));
}

void TestHttpCall::scriptedAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<qint64>("maxBody");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("httpCode");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("requests");
    const QByteArray big(3000, 'x');
    QTest::newRow("garbage instead of a status line") << QByteArray("<html>hi</html>\r\n\r\n") << qint64(1000)
        << HttpStatus::Malformed << 0 << QByteArray() << 1;
    QTest::newRow("closed without a word") << QByteArray("<close>") << qint64(1000) << HttpStatus::Malformed << 0 << QByteArray() << 1;
    QTest::newRow("length over the allowance") << answer("200 OK", {}, big) << qint64(1000) << HttpStatus::Body << 0 << QByteArray() << 1;
    QTest::newRow("to the end, over the allowance") << "HTTP/1.0 200 OK\r\n\r\n" + big << qint64(1000) << HttpStatus::Body << 0 << QByteArray() << 1;
    QTest::newRow("chunks over the allowance") << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3e8\r\n" + QByteArray(1000, 'x') + "\r\n1\r\nx\r\n0\r\n\r\n"
        << qint64(1000) << HttpStatus::Body << 0 << QByteArray() << 1;
    QTest::newRow("exactly the allowance, in chunks") << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3e8\r\n" + QByteArray(1000, 'x') + "\r\n0\r\n\r\n"
        << qint64(1000) << HttpStatus::Ok << 200 << QByteArray(1000, 'x') << 1;
    QTest::newRow("body cut short") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this") << qint64(1000)
        << HttpStatus::Body << 0 << QByteArray() << 1;
    QTest::newRow("server error with a page") << answer("500 Internal Server Error", "Content-Type: text/html\r\n", "<p>oops</p>") << qint64(1000)
        << HttpStatus::Status << 500 << QByteArray("<p>oops</p>") << 1;
    QTest::newRow("204") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << qint64(1000) << HttpStatus::Ok << 204 << QByteArray() << 1;
    QTest::newRow("only SHA-256 digest offered: the 401 stands")
        << answer("401 Unauthorized", "WWW-Authenticate: Digest realm=\"r\", nonce=\"n\", qop=\"auth\", algorithm=SHA-256\r\n", "no")
        << qint64(1000) << HttpStatus::Status << 401 << QByteArray("no") << 1;
}

void TestHttpCall::scriptedAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(qint64, maxBody);
    QFETCH(int, status);
    QFETCH(int, httpCode);
    QFETCH(QByteArray, body);
    QFETCH(int, requests);
    ScriptedServer server;
    QVERIFY(server.listen());
    server.script = [&](const QByteArray &, int) { return answer; };
    HttpCallOptions options;
    options.url = server.url(QStringLiteral("/x"));
    options.username = QStringLiteral("u");
    options.password = QStringLiteral("p");
    options.maxBody = maxBody;
    HttpResult r;
    RUN(options, r);
    QCOMPARE(r.status, status);
    if (httpCode)
        QCOMPARE(r.httpCode, httpCode);
    QCOMPARE(r.body, body);
    QCOMPARE(server.requests.size(), requests);
}

void TestHttpCall::timeOuts_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<int>("pieceMs"); // -1: no answer at all
    QTest::addColumn<int>("status");
    QTest::newRow("no answer to the request") << "http" << -1 << HttpStatus::TimedOut;
    QTest::newRow("no answer to the TLS handshake") << "https" << -1 << HttpStatus::TimedOut;
    QTest::newRow("slow, but never silent for long") << "http" << 150 << HttpStatus::Ok;
}

void TestHttpCall::timeOuts()
{
    QFETCH(QString, scheme);
    QFETCH(int, pieceMs);
    QFETCH(int, status);
    ScriptedServer server;
    QVERIFY(server.listen());
    server.pieceMs = pieceMs;
    const QByteArray slow = answer("200 OK", {}, "a slow answer, eight pieces over a second");
    server.script = [&](const QByteArray &, int) { return pieceMs > 0 ? slow : QByteArray(); };
    HttpCallOptions options;
    options.url = server.url(QStringLiteral("/x"), scheme);
    options.connectTimeoutMs = 400;
    options.readTimeoutMs = 400;
    QElapsedTimer t;
    t.start();
    HttpResult r;
    RUN(options, r);
    QCOMPARE(r.status, status);
    if (status == HttpStatus::TimedOut)
        QVERIFY2(t.elapsed() >= 350 && t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
    else
        QCOMPARE(r.body, QByteArray("a slow answer, eight pieces over a second"));
    QCOMPARE(server.connections, 1);
    QCOMPARE(server.requests.size(), scheme == QLatin1String("http") ? 1 : 0);
}

void TestHttpCall::connectionRefused()
{
    HttpCallOptions options;
    options.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(freePort()));
    HttpResult r;
    RUN(options, r);
    QCOMPARE(r.status, HttpStatus::Connect);
    QCOMPARE(r.httpCode, 0);
}

void TestHttpCall::refusedBeforeSending_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status");
    QTest::newRow("another scheme") << "ftp://127.0.0.1:{p}/x" << QByteArray() << QString() << HttpStatus::Refused;
    QTest::newRow("no host") << "http:///x" << QByteArray() << QString() << HttpStatus::NoHost;
    QTest::newRow("CR LF in the method") << "http://127.0.0.1:{p}/x" << QByteArray("GET\r\nX-Evil: 1") << QString() << HttpStatus::Refused;
    QTest::newRow("LF in the password") << "http://127.0.0.1:{p}/x" << QByteArray() << "pw\nX-Evil: 1" << HttpStatus::Refused;
    QTest::newRow("all fine (the server is there)") << "http://127.0.0.1:{p}/x" << QByteArray("PTZ") << "pw" << HttpStatus::Ok;
}

void TestHttpCall::refusedBeforeSending()
{
    QFETCH(QString, url);
    QFETCH(QByteArray, method);
    QFETCH(QString, password);
    QFETCH(int, status);
    ScriptedServer server;
    QVERIFY(server.listen());
    server.script = [](const QByteArray &, int) { return answer("200 OK", {}, "ok"); };
    HttpCallOptions options;
    options.url = QUrl(url.replace(QLatin1String("{p}"), QString::number(server.port())));
    options.method = method;
    options.username = QStringLiteral("u");
    options.password = password;
    HttpResult r;
    RUN(options, r);
    QCOMPARE(r.status, status);
    QCOMPARE(server.connections, status == HttpStatus::Ok ? 1 : 0);
    if (status == HttpStatus::Ok)
        QVERIFY(server.requests.value(0).startsWith("PTZ /x HTTP/1.1\r\n"));
}

void TestHttpCall::redirectsAndTheBody_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("sameOrigin");
    QTest::addColumn<QByteArray>("method"); // of the second request
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("307, same origin") << 307 << true << QByteArray("POST") << QByteArray("a=1&b=\xc3\xa9");
    QTest::newRow("308, same origin") << 308 << true << QByteArray("POST") << QByteArray("a=1&b=\xc3\xa9");
    QTest::newRow("302, same origin") << 302 << true << QByteArray("POST") << QByteArray("a=1&b=\xc3\xa9");
    QTest::newRow("301, same origin") << 301 << true << QByteArray("POST") << QByteArray("a=1&b=\xc3\xa9");
    QTest::newRow("303, same origin") << 303 << true << QByteArray("GET") << QByteArray();
    QTest::newRow("307, another origin") << 307 << false << QByteArray("GET") << QByteArray();
}

void TestHttpCall::redirectsAndTheBody()
{
    QFETCH(int, code);
    QFETCH(bool, sameOrigin);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, body);
    ScriptedServer first, other;
    QVERIFY(first.listen());
    QVERIFY(other.listen());
    ScriptedServer &second = sameOrigin ? first : other;
    const QByteArray location = sameOrigin ? QByteArray("/second?q=1")
                                           : second.url(QStringLiteral("/second?q=1")).toEncoded();
    first.script = [&](const QByteArray &, int i) {
        return i == 0 ? answer(QByteArray::number(code) + " Moved", "Location: " + location + "\r\n") : answer("200 OK", {}, "done");
    };
    other.script = [](const QByteArray &, int) { return answer("200 OK", {}, "done"); };
    HttpCallOptions options;
    options.url = first.url(QStringLiteral("/first"));
    options.body = "a=1&b=\xc3\xa9";
    HttpResult r;
    RUN(options, r);
    QCOMPARE(r.status, HttpStatus::Ok);
    QCOMPARE(r.body, QByteArray("done"));
    QCOMPARE(r.finalUrl, second.url(QStringLiteral("/second?q=1")));
    QCOMPARE(first.requests.value(0), QByteArray("POST /first HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(first.port()) +
                                                 "\r\nAccept: */*\r\nUser-Agent: Hovra/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                                 "Content-Length: 8\r\nConnection: close\r\n\r\na=1&b=\xc3\xa9"));
    QCOMPARE(second.requests.size(), sameOrigin ? 2 : 1);
    const QByteArray again = second.requests.last();
    QVERIFY2(again.startsWith(method + " /second?q=1 HTTP/1.1\r\n"), again.constData());
    QCOMPARE(bodyOf(again), body);
    QCOMPARE(headerOf(again, "Content-Length"), body.isEmpty() ? QByteArray() : QByteArray::number(body.size()));
}

void TestHttpCall::endlessRedirects_data()
{
    QTest::addColumn<int>("maxRedirects");
    QTest::newRow("five") << 5;
    QTest::newRow("none") << 0;
}

void TestHttpCall::endlessRedirects()
{
    QFETCH(int, maxRedirects);
    ScriptedServer server;
    QVERIFY(server.listen());
    server.script = [](const QByteArray &, int i) {
        return answer("302 Found", "Location: /again/" + QByteArray::number(i + 1) + "\r\n");
    };
    HttpCallOptions options;
    options.url = server.url(QStringLiteral("/again/0"));
    options.maxRedirects = maxRedirects;
    HttpResult r;
    RUN(options, r);
    QCOMPARE(r.status, HttpStatus::Redirects);
    QCOMPARE(r.httpCode, 302);
    QCOMPARE(server.requests.size(), maxRedirects + 1);
    QCOMPARE(r.finalUrl.path(), QStringLiteral("/again/%1").arg(maxRedirects));
}

void TestHttpCall::credentialsStayWithTheirOrigin_data()
{
    QTest::addColumn<bool>("homeAsks");
    QTest::newRow("the first origin asked for them") << true;
    QTest::newRow("only the other origin asks") << false;
}

void TestHttpCall::credentialsStayWithTheirOrigin()
{
    // The first origin (perhaps after asking for the credentials) sends the call on within
    // itself, then on to another origin, which asks too and hears nothing of them.
    QFETCH(bool, homeAsks);
    ScriptedServer home, away;
    QVERIFY(home.listen());
    QVERIFY(away.listen());
    const QByteArray basic = "WWW-Authenticate: Basic realm=\"x\"\r\n";
    home.script = [&](const QByteArray &request, int) -> QByteArray {
        if (homeAsks && headerOf(request, "Authorization").isEmpty())
            return answer("401 Unauthorized", basic);
        if (request.startsWith("GET /start "))
            return answer("302 Found", "Location: /inside\r\n");
        return answer("302 Found", "Location: " + away.url(QStringLiteral("/outside")).toEncoded() + "\r\n");
    };
    away.script = [&](const QByteArray &request, int) {
        return headerOf(request, "Authorization").isEmpty() ? answer("401 Unauthorized", basic) : answer("200 OK", {}, "leaked");
    };
    HttpCallOptions options;
    options.url = home.url(QStringLiteral("/start"));
    options.username = QStringLiteral("anna");
    options.password = QStringLiteral("pw");
    HttpResult r;
    RUN(options, r);
    QCOMPARE(r.status, HttpStatus::Status);
    QCOMPARE(r.httpCode, 401);
    QCOMPARE(r.finalUrl.path(), QStringLiteral("/outside"));
    const QByteArray credentials = homeAsks ? QByteArray("Basic YW5uYTpwdw==") : QByteArray();
    QCOMPARE(home.requests.size(), homeAsks ? 3 : 2);
    QCOMPARE(headerOf(home.requests[0], "Authorization"), QByteArray());
    QCOMPARE(headerOf(home.requests.value(homeAsks ? 1 : 0), "Authorization"), credentials);
    QVERIFY(home.requests.last().startsWith("GET /inside "));
    QCOMPARE(headerOf(home.requests.last(), "Authorization"), credentials);
    QCOMPARE(away.requests.size(), 1);
    QCOMPARE(headerOf(away.requests[0], "Authorization"), QByteArray());
}

void TestHttpCall::relay_data()
{
    QTest::addColumn<QList<QByteArray>>("answers");
    QTest::addColumn<QString>("url");   // {p}: lighttpd's plain port, {t}: its TLS port
    QTest::addColumn<bool>("token");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("relayError");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<RelayFailure>("failure");
    QTest::addColumn<bool>("routed"); // the relay's address comes with the token
    const QString digest = QStringLiteral("http://127.0.0.1:{p}/digest/a.txt");
    const auto none = RelayFailure::None;
    QTest::newRow("OK, digest through it") << QList<QByteArray>{"OK"} << digest << true << HttpStatus::Ok << 0 << 2 << QByteArray("digest area\n") << none << false;
    QTest::newRow("OK, relay named by the token") << QList<QByteArray>{"OK"} << digest << true << HttpStatus::Ok << 0 << 2 << QByteArray("digest area\n") << none << true;
    QTest::newRow("OK, TLS end to end") << QList<QByteArray>{"OK"} << "https://127.0.0.1:{t}/digest/a.txt" << true << HttpStatus::Ok << 0 << 2 << QByteArray("digest area\n") << none << false;
    QTest::newRow("three waits, then OK") << QList<QByteArray>{"WA..", "WA..", "WA..", "OK"} << "http://127.0.0.1:{p}/index.txt" << true << HttpStatus::Ok << 0 << 4
                                          << QByteArray("hello from lighttpd \xc3\xa9\n") << none << false;
    QTest::newRow("waits for ever") << QList<QByteArray>{"WA.."} << digest << true << HttpStatus::Connect << 0 << 4 << QByteArray() << RelayFailure::Handshake << false;
    QTest::newRow("error code") << QList<QByteArray>{"EC123"} << digest << true << HttpStatus::Connect << 123 << 1 << QByteArray() << RelayFailure::Handshake << false;
    QTest::newRow("a lone #") << QList<QByteArray>{"#"} << digest << true << HttpStatus::Connect << 0 << 1 << QByteArray() << RelayFailure::Refused << false;
    QTest::newRow("anything else") << QList<QByteArray>{"NO"} << digest << true << HttpStatus::Connect << 0 << 1 << QByteArray() << RelayFailure::Handshake << false;
    QTest::newRow("no token") << QList<QByteArray>{"OK"} << digest << false << HttpStatus::Stopped << 7 << 0 << QByteArray() << RelayFailure::Token << false;
    QTest::newRow("target too long for the block") << QList<QByteArray>{"OK"}
        << QString(QStringLiteral("http://") + QString(60, QLatin1Char('a')) + QLatin1Char('.') + QString(40, QLatin1Char('b')) + QStringLiteral(":80/"))
        << true << HttpStatus::Refused << 0 << 0 << QByteArray() << RelayFailure::Handshake << false;
}

void TestHttpCall::relay()
{
    QFETCH(QList<QByteArray>, answers);
    QFETCH(QString, url);
    QFETCH(bool, token);
    QFETCH(int, status);
    QFETCH(int, relayError);
    QFETCH(int, blocks);
    QFETCH(QByteArray, body);
    QFETCH(RelayFailure, failure);
    QFETCH(bool, routed);
    REQUIRE_SERVER(kLighttpd, m_lighttpdError);
    RelayFixture relay;
    QVERIFY(relay.listen());
    relay.answers = answers;
    auto tokens = std::make_shared<std::atomic<int>>(0);
    HttpCallOptions options;
    options.url = QUrl(url.replace(QLatin1String("{p}"), QString::number(m_lighttpd.port))
                        .replace(QLatin1String("{t}"), QString::number(m_lighttpd.tlsPort)));
    options.username = kUser;
    options.password = kPassword;
    options.extraCaFile = m_certs.caFile;
    options.maxRelayWaits = 3;
    options.relay = HttpRelay{kLocal, relay.port(), 4711, 0x1122334455667788ull,
                           [tokens, token](int &error, const std::function<bool()> &) {
                               ++*tokens;
                               error = token ? 0 : 7;
                               return token ? kToken : QString();
                           },
                           {}};
    if (routed) {
        // Nothing listens where the options point; the token's answer names the relay.
        options.relay->port = 1;
        options.relay->deviceId = 0;
        const quint16 port = relay.port();
        options.relay->route = [port](HttpRelay &r) {
            r.port = port;
            r.deviceId = 4711;
        };
    }
    HttpResult r;
    RUN(options, r);
    QCOMPARE(r.status, status);
    QCOMPARE(r.relayError, relayError);
    QCOMPARE(r.relayFailure, failure);
    QCOMPARE(r.body, body);
    QCOMPARE(relay.blocks.size(), blocks);
    // Every connection asks for a token of its own, before the relay is reached.
    if (token) {
        QCOMPARE(tokens->load(), relay.connections);
    } else {
        QCOMPARE(tokens->load(), 1);
        QCOMPARE(relay.connections, 0);
    }
    for (const devicesim::TunnelBlock &b : std::as_const(relay.blocks)) {
        QVERIFY2(b.valid, qPrintable(b.error));
        QCOMPARE(b.token, kToken);
        QCOMPARE(b.deviceId, 4711u);
        QCOMPARE(b.clientId, 0x1122334455667788ull);
        QCOMPARE(b.target, QStringLiteral("127.0.0.1 %1").arg(options.url.port()));
    }
}

void TestHttpCall::cancelOrDestroyInFlight_data()
{
    QTest::addColumn<QString>("stage");
    QTest::addColumn<bool>("destroy");
    for (const char *stage : {"awaiting the answer", "in the TLS handshake", "awaiting the relay token"}) {
        QTest::addRow("%s, cancelled", stage) << QString::fromLatin1(stage) << false;
        QTest::addRow("%s, destroyed", stage) << QString::fromLatin1(stage) << true;
    }
}

void TestHttpCall::cancelOrDestroyInFlight()
{
    QFETCH(QString, stage);
    QFETCH(bool, destroy);
    ScriptedServer silent;
    QVERIFY(silent.listen());
    auto tokenAsked = std::make_shared<std::atomic<bool>>(false);
    HttpCallOptions options;
    options.url = silent.url(QStringLiteral("/x"), stage.contains(QLatin1String("TLS")) ? QStringLiteral("https") : QStringLiteral("http"));
    if (stage.contains(QLatin1String("token"))) {
        // A token that never comes, unless the call stops.
        options.relay = HttpRelay{kLocal, silent.port(), 1, 2, [tokenAsked](int &, const std::function<bool()> &stop) {
                                   *tokenAsked = true;
                                   while (!stop())
                                       QThread::msleep(5);
                                   return QString();
                               },
                               {}};
    }
    auto call = std::make_unique<HttpCall>(options);
    int completions = 0;
    call->onFinished = [&completions](HttpCall &, const HttpResult &) { ++completions; };
    call->start();
    QTRY_VERIFY(stage.contains(QLatin1String("token")) ? tokenAsked->load()
                                                       : (stage.contains(QLatin1String("TLS")) ? silent.connections == 1 : silent.requests.size() == 1));
    if (destroy) {
        call.reset();
    } else {
        call->cancel();
        QVERIFY(!call->running());
    }
    // The thread ends within a few slices, long before any time-out of the call.
    QTRY_COMPARE_WITH_TIMEOUT(HttpCall::threadsAlive(), 0, 2000);
    QVERIFY(HttpCall::waitForAll(1000));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(completions, 0);
}

void TestHttpCall::destroyedInsideItsCompletion()
{
    ScriptedServer server;
    QVERIFY(server.listen());
    server.script = [](const QByteArray &, int) { return answer("200 OK", "Content-Type: text/plain\r\n", "bye"); };
    HttpCallOptions options;
    options.url = server.url(QStringLiteral("/x"));
    auto call = std::make_unique<HttpCall>(options);
    // Tells when the handler (the closure the call holds) is gone.
    auto handlerAlive = std::make_shared<bool>(true);
    QByteArray body;
    int completions = 0;
    bool aliveAfterReset = false;
    call->onFinished = [&, guard = std::shared_ptr<void>(nullptr, [handlerAlive](void *) { *handlerAlive = false; })](
                           HttpCall &c, const HttpResult &r) {
        ++completions;
        QCOMPARE(&c, call.get());
        call.reset();
        // The handler runs on, and so does the result handed to it.
        aliveAfterReset = *handlerAlive;
        body = r.body;
    };
    call->start();
    QTRY_COMPARE(completions, 1);
    QVERIFY(!call);
    QVERIFY(aliveAfterReset);
    QCOMPARE(body, QByteArray("bye"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(completions, 1);
    QVERIFY(!*handlerAlive);
    QTRY_COMPARE(HttpCall::threadsAlive(), 0);
}

void TestHttpCall::streamedBodies_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("streamed"); // all pieces joined; the last one says "complete"
    QTest::addColumn<QByteArray>("body");     // of the result: an answer that is no stream
    const QByteArray data = QByteArray(5000, 'd') + "end";
    QByteArray chunked;
    for (qsizetype at = 0; at < data.size(); at += 700)
        chunked += QByteArray::number(data.mid(at, 700).size(), 16) + "\r\n" + data.mid(at, 700) + "\r\n";
    QTest::newRow("by its length") << "HTTP/1.1 200 OK\r\nContent-Length: 5003\r\n\r\n" + data << HttpStatus::Ok << data << QByteArray();
    QTest::newRow("in chunks") << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked + "0\r\n\r\n" << HttpStatus::Ok
                               << data << QByteArray();
    QTest::newRow("up to the end") << "HTTP/1.0 200 OK\r\n\r\n" + data << HttpStatus::Ok << data << QByteArray();
    QTest::newRow("an error page is no stream") << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone")
                                                << HttpStatus::Status << QByteArray() << QByteArray("gone");
    QTest::newRow("an error page over its allowance") << "HTTP/1.1 404 Not Found\r\n\r\n" + data << HttpStatus::Body
                                                      << QByteArray() << QByteArray();
    QTest::newRow("a chunk of 2^63 bytes") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n8000000000000000\r\nabc")
                                           << HttpStatus::Body << QByteArray() << QByteArray();
}

void TestHttpCall::streamedBodies()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QByteArray, streamed);
    QFETCH(QByteArray, body);
    ScriptedServer server;
    QVERIFY(server.listen());
    server.pieceMs = 20; // in eight pieces
    server.script = [&](const QByteArray &, int) { return answer; };
    // Only the call's thread writes these, and it has ended when the completion runs.
    struct Seen
    {
        QByteArray bytes;
        int pieces = 0;
        int completes = 0;
        bool completeWasLast = true;
    };
    const auto seen = std::make_shared<Seen>();
    HttpCallOptions options;
    options.url = server.url(QStringLiteral("/stream"));
    options.maxBody = 1024;
    options.onStreamHead = [](const QByteArray &, qint64) { return true; };
    options.onStreamBytes = [seen](const QByteArray &bytes, const HttpStreamPiece &piece) {
        if (seen->completes > 0)
            seen->completeWasLast = false;
        seen->bytes += bytes;
        ++seen->pieces;
        seen->completes += piece.complete ? 1 : 0;
        return true;
    };
    HttpResult r;
    RUN(options, r);
    QCOMPARE(r.status, status);
    QCOMPARE(seen->bytes, streamed);
    QCOMPARE(r.body, body);
    // A body that arrived whole says so once, with its last piece; anything else never.
    QCOMPARE(seen->completes, streamed.isEmpty() ? 0 : 1);
    QVERIFY(seen->completeWasLast);
    if (!streamed.isEmpty())
        QVERIFY2(seen->pieces > 1, "the answer came in one piece");
}

QTEST_GUILESS_MAIN(TestHttpCall)
#include "tst_httpcall.moc"
