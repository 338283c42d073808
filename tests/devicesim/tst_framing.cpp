// The stand-in's readers of outside input: the request framing, the relay connect block
// and the cloud's HTTP requests.
#include "RequestFraming.h"
#include "SimCloud.h"
#include "SimRelay.h"
#include "SimClient.h"

#include "CloudApi.h"
#include "Settings.h"

#include <QtTest>

using namespace devicesim;

// Calls the parsers and builders directly, without sockets or a running simulator.
class TestFraming : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void goodRequestReadsAllFields();
    void brokenFraming_data();
    void brokenFraming();
    void shortBodyWaitsThenFailsWhenPeerStalls();
    void everyPrefixOfAGoodRequestNeedsMore();
    void lengthCountedInCharacters();
    void polls_data();
    void polls();
    void relayBlockRoundTrip();
    void relayTokenMatchesTheClientsDerivation();
    void httpRequestBounds();
};

// Only command and options are set. goodRequestReadsAllFields shows the defaults that frameRequest
// fills in for the other fields.
static RequestText statusRequest()
{
    RequestText r;
    r.command = QStringLiteral("/iphone/status");
    r.options = {QStringLiteral("md5=abc"), QStringLiteral("id=1/3/2")};
    return r;
}

void TestFraming::goodRequestReadsAllFields()
{
    RequestText t = statusRequest();
    t.version = 3;
    t.subVersion = 2;
    const QByteArray wire = frameRequest(t);
    // The second argument tells whether the bytes arrive on a persistent channel. consumed equal
    // to the wire size means nothing is left for a following request.
    const FramingResult r = parseRequest(wire, false);
    QCOMPARE(r.kind, FramingResult::Request);
    QCOMPARE(r.consumed, wire.size());
    QCOMPARE(r.request.path, QStringLiteral("/iphone/status"));
    QCOMPARE(r.request.appToken, QStringLiteral("GETNEW"));
    QCOMPARE(r.request.userAgent, QStringLiteral("Hovra/1.0"));
    QCOMPARE(r.request.username, QStringLiteral("demo"));
    QCOMPARE(r.request.password, QStringLiteral("demo1234"));
    QCOMPARE(r.request.sharedKey, QStringLiteral("house-key"));
    QCOMPARE(r.request.version, 3);
    QCOMPARE(r.request.subVersion, 2);
    QCOMPARE(r.request.option(QStringLiteral("id")), QStringLiteral("1/3/2"));
    // The body is plain ASCII, so characters and bytes agree, and the parser reports byte
    // counting.
    QVERIFY(!r.request.lengthInCharacters);
}

void TestFraming::brokenFraming_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QString>("named"); // a piece of the error text

    const QByteArray good = frameRequest(statusRequest());
    RequestText shortLen = statusRequest();
    shortLen.lengthDelta = -2;
    QTest::newRow("Content-Length two short") << frameRequest(shortLen) << QStringLiteral("Content-Length");
    RequestText shortByLine = statusRequest();
    // "id=1/3/2\r\n" is 10 bytes, so -10 puts the announced end right after the previous line. -2
    // instead ends inside a line.
    shortByLine.lengthDelta = -10; // ends exactly before the last line
    QTest::newRow("Content-Length one line short") << frameRequest(shortByLine) << QStringLiteral("more bytes followed");
    QTest::newRow("GET request") << QByteArray("GET / HTTP/1.1\r\n\r\n") << QStringLiteral("POST");
    QTest::newRow("protocol version on request line")
        << QByteArray(good).replace("POST /iphone/status\r\n", "POST /iphone/status HTTP/1.1\r\n") << QStringLiteral("more than a path");
    QTest::newRow("headers swapped")
        << QByteArray(good).replace("AppToken: GETNEW\r\nUser-Agent: Hovra/1.0", "User-Agent: Hovra/1.0\r\nAppToken: GETNEW")
        << QStringLiteral("AppToken");
    QTest::newRow("bare LF") << QByteArray(good).replace("AppToken: GETNEW\r\n", "AppToken: GETNEW\n") << QStringLiteral("bare LF");
    QTest::newRow("length not a number") << QByteArray(good).replace("Content-Length: ", "Content-Length: x") << QStringLiteral("not a number");
    QTest::newRow("absurd length") << QByteArray("POST /x\r\nContent-Length: 99999999999999\r\nAppToken: a\r\nUser-Agent: u\r\n\r\n")
                                   << QStringLiteral("above the limit");
    QTest::newRow("extra header") << QByteArray(good).replace("Hovra/1.0\r\n", "Hovra/1.0\r\nHost: x\r\n") << QStringLiteral("unexpected header");
    QTest::newRow("empty token") << QByteArray(good).replace("AppToken: GETNEW", "AppToken: ") << QStringLiteral("empty");
    QTest::newRow("no account lines")
        << QByteArray("POST /x\r\nContent-Length: 7\r\nAppToken: a\r\nUser-Agent: u\r\n\r\nhello\r\n") << QStringLiteral("account lines");
    QTest::newRow("bad version") << QByteArray(good).replace("version=2\r\n", "version=x\r\n") << QStringLiteral("version line");
    // The line has no end at all. It is still refused as soon as it grows past kMaxLineBytes, and
    // not treated as needing more.
    QTest::newRow("overlong line") << (QByteArray("POST /") + QByteArray(kMaxLineBytes + 10, 'a')) << QStringLiteral("longer than");
}

void TestFraming::brokenFraming()
{
    QFETCH(QByteArray, wire);
    QFETCH(QString, named);
    // Parsed as on a channel. Every row must fail with an error, not wait for more bytes.
    const FramingResult r = parseRequest(wire, true);
    QCOMPARE(r.kind, FramingResult::Error);
    QVERIFY2(r.error.contains(named), qPrintable(r.error));
}

void TestFraming::shortBodyWaitsThenFailsWhenPeerStalls()
{
    RequestText t = statusRequest();
    t.lengthDelta = 5; // announces more than it sends
    const QByteArray wire = frameRequest(t);
    QCOMPARE(parseRequest(wire, false).kind, FramingResult::NeedMore);
    // The third argument marks the peer as stalled. The same short body that waited above is now
    // an error saying only part arrived.
    const FramingResult r = parseRequest(wire, false, true);
    QCOMPARE(r.kind, FramingResult::Error);
    QVERIFY2(r.error.contains(QStringLiteral("only")), qPrintable(r.error));
}

void TestFraming::everyPrefixOfAGoodRequestNeedsMore()
{
    const QByteArray wire = frameRequest(statusRequest());
    // Every strict prefix, from 1 byte to one short of the whole, must wait for more and never be
    // called an error.
    for (qsizetype n = 1; n < wire.size(); ++n)
        QVERIFY2(parseRequest(wire.left(n), true).kind == FramingResult::NeedMore, qPrintable(QString::number(n)));
}

void TestFraming::lengthCountedInCharacters()
{
    RequestText t;
    t.command = QStringLiteral("/iphone/renamescene");
    // The option holds non-ASCII letters and an emoji, so its character count and its UTF-8 byte
    // count differ.
    t.options = {QStringLiteral("md5=abc"), QStringLiteral("sid=1"), QStringLiteral("name=Küche 🍳")};
    const QByteArray wire = frameRequest(t); // counts characters, as the client does
    FramingResult r = parseRequest(wire, false);
    QCOMPARE(r.kind, FramingResult::Request);
    QVERIFY(r.request.lengthInCharacters);
    QCOMPARE(r.request.option(QStringLiteral("name")), QStringLiteral("Küche 🍳"));

    // A peer that counts bytes (as the client does) is understood at once.
    const qsizetype headerEnd = wire.indexOf("\r\n\r\n") + 4;
    // Takes the announced number, which follows the 16 characters of "Content-Length: " up to the
    // '\r'.
    const qint64 chars = wire.mid(wire.indexOf("Content-Length: ") + 16).split('\r').first().toLongLong();
    QByteArray byBytes = wire;
    // Replaces it with the body's byte count: the wire size minus the offset just past the blank
    // line.
    byBytes.replace("Content-Length: " + QByteArray::number(chars), "Content-Length: " + QByteArray::number(wire.size() - headerEnd));
    r = parseRequest(byBytes, false);
    QCOMPARE(r.kind, FramingResult::Request);
    QVERIFY(!r.request.lengthInCharacters);
}

void TestFraming::polls_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<bool>("channel");
    QTest::addColumn<int>("kind");
    // A poll is "*\r\n", allowed only on a channel. "*\r" may still be completed, while a bare LF
    // or a poll off a channel is an error.
    QTest::newRow("poll on channel") << QByteArray("*\r\n") << true << int(FramingResult::Poll);
    QTest::newRow("half a poll") << QByteArray("*\r") << true << int(FramingResult::NeedMore);
    QTest::newRow("poll without CR") << QByteArray("*\n") << true << int(FramingResult::Error);
    QTest::newRow("poll off channel") << QByteArray("*\r\n") << false << int(FramingResult::Error);
}

void TestFraming::polls()
{
    QFETCH(QByteArray, wire);
    QFETCH(bool, channel);
    QFETCH(int, kind);
    const FramingResult r = parseRequest(wire, channel);
    QCOMPARE(int(r.kind), kind);
    if (r.kind == FramingResult::Poll)
        QCOMPARE(r.consumed, 3);
}

void TestFraming::relayBlockRoundTrip()
{
    const QString token = tunnelToken(QStringLiteral("00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF"), 3);
    TunnelBlock b = parseTunnelBlock(relayBlock(token, 4711, 0x0102030405060708ULL));
    QVERIFY2(b.valid, qPrintable(b.error));
    QCOMPARE(b.token, token);
    QCOMPARE(b.deviceId, 4711u);
    QCOMPARE(b.clientId, 0x0102030405060708ULL);
    QCOMPARE(b.target, QStringLiteral("127.0.0.1 2199"));

    b = parseTunnelBlock(relayBlock(token, 1, 2, QStringLiteral("127.0.0.1 8080")));
    QCOMPARE(b.target, QStringLiteral("127.0.0.1 8080"));

    QByteArray bad = relayBlock(token, 1, 2);
    // Changing one byte of the block, or cutting it to 100 bytes, makes it invalid.
    bad[45] = 'x';
    QVERIFY(!parseTunnelBlock(bad).valid);
    QVERIFY(!parseTunnelBlock(bad.left(100)).valid);
}

void TestFraming::relayTokenMatchesTheClientsDerivation()
{
    // The account record derives its tokens from the base the cloud handed out; the relay
    // must come to the same text for the same counter.
    const QString base = QStringLiteral("9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08");
    setCloudBaseUrl(QStringLiteral("https://127.0.0.1:1"));
    // The fake cloud reply has five fields, so its first field becomes the new base, and the first
    // token uses counter 0.
    setFormPosterForTests([&](const QUrl &, const QString &) { return FormResult{200, base + QStringLiteral(" 3600 4711 127.0.0.1 2299")}; });
    Settings account;
    int ec = -1;
    const QString first = account.getNewTunnelHash(true, ec);
    QCOMPARE(ec, 0);
    QCOMPARE(first, tunnelToken(base, 0));
    // A reply with four fields gives no new base. The account record keeps the old base and moves
    // on to counter 1.
    setFormPosterForTests([&](const QUrl &, const QString &) { return FormResult{200, QStringLiteral("four parts only here")}; });
    const QString second = account.getNewTunnelHash(true, ec); // keeps the base, counts on
    QCOMPARE(second, tunnelToken(base, 1));
    // This class has no cleanup slot, so the fake poster and the URL are cleared here.
    setFormPosterForTests({});
    setCloudBaseUrl({});
}

void TestFraming::httpRequestBounds()
{
    // Content-Length announces 5 bytes but only 2 arrived, so the parser waits.
    HttpParse p = parseHttpRequest("POST /iphone/getAppCert.php HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nab");
    QCOMPARE(p.kind, HttpParse::NeedMore);
    p = parseHttpRequest("POST /iphone/getAppCert.php?a=1 HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcde");
    QCOMPARE(p.kind, HttpParse::Done);
    QCOMPARE(p.request.path, QStringLiteral("/iphone/getAppCert.php"));
    // The query is split off the path at '?'.
    QCOMPARE(p.request.query, QStringLiteral("a=1"));
    QCOMPARE(p.request.body, QByteArray("abcde"));
    // A huge announced length, 70000 bytes without a line end, and a request line that is not a
    // request all give Error.
    QCOMPARE(parseHttpRequest("POST / HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n").kind, HttpParse::Error);
    QCOMPARE(parseHttpRequest(QByteArray(70000, 'a')).kind, HttpParse::Error);
    QCOMPARE(parseHttpRequest("nonsense\r\n\r\n").kind, HttpParse::Error);
}

QTEST_GUILESS_MAIN(TestFraming)
#include "tst_framing.moc"
