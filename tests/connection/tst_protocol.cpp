/*
 * Unit tests for the device protocol helpers: request building and its announced length, status
 * lines, server banners, header lines, the relay connect block, persistent-channel
 * acknowledgements, channel answers, the channel framer and the certificate decision. Each
 * data-driven slot pairs with a _data slot that fills QTest rows, and the test body fetches one
 * row per run. The framer tests feed bytes in chunks through append and then drain results with
 * next, takeReady and takePollDone, so splits at awkward places are covered. The certificate tests
 * derive the fingerprint from a fixed SHA-256 hash, so the expected validation code is computed
 * rather than written out.
 */
#include "CertificateCheck.h"
#include "Helpers.h"
#include "Protocol.h"

#include <QCryptographicHash>
#include <QTest>

using namespace Protocol;

class TestProtocol : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void contentLength_data();
    void contentLength();
    void requestBytes();
    void statusLine_data();
    void statusLine();
    void banners_data();
    void banners();
    void headers();
    void relayBlock();
    void persistentAcknowledge_data();
    void persistentAcknowledge();
    void channelAnswer_data();
    void channelAnswer();
    void framerSurvivesAnySplit_data();
    void framerSurvivesAnySplit();
    void nextCommandCountsOnlyAfterMarker();
    void pollWithoutNews();
    void framerBoundsUnterminatedData();
    void certificateRules_data();
    void certificateRules();
};

// The lengths are in bytes of the body after the blank line. The option row is a 40-byte base plus
// one CRLF-terminated line each (13 and 9 bytes), while rows without options are two bytes longer
// than that base. A sub-version adds a dash and its digits: 3 adds two bytes (44), 12 adds three
// (45).
void TestProtocol::contentLength_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("subVersion");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<qint64>("length");
    QTest::newRow("no options") << "u" << "p" << -1 << QStringList() << qint64(42);
    QTest::newRow("sub-version 3") << "u" << "p" << 3 << QStringList() << qint64(44);
    QTest::newRow("sub-version 12") << "u" << "p" << 12 << QStringList() << qint64(45);
    QTest::newRow("option lines") << "u" << "p" << -1 << QStringList{"group=1/2/3", "value=1"} << qint64(40 + 13 + 9);
    // "ü" is two UTF-8 bytes against one for "u", so the length is 42 + 1 = 43. This shows the
    // count is taken on encoded bytes, not on characters.
    QTest::newRow("non-ASCII counts bytes") << QStringLiteral("ü") << "p" << -1 << QStringList() << qint64(43);
}

void TestProtocol::contentLength()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, subVersion);
    QFETCH(QStringList, options);
    QFETCH(qint64, length);
    // An empty list in the row stands for "no options", which the API takes as an empty optional
    // rather than as an empty list.
    const std::optional<QStringList> opt = options.isEmpty() ? std::nullopt : std::optional<QStringList>(options);
    QCOMPARE(Protocol::contentLength({user, password, QString(), QString()}, 2, subVersion, opt), length);
    // The announced length is exactly what follows the blank line.
    const QByteArray req = buildRequest(QStringLiteral("/iphone/status"), {user, password, {}, {}}, 2, subVersion, opt);
    // The body starts 4 bytes after the first CRLF CRLF, so this recomputes the length from the
    // built request and checks it against contentLength.
    QCOMPARE(qint64(req.size() - req.indexOf("\r\n\r\n") - 4), length);
}

void TestProtocol::requestBytes()
{
    const QByteArray req = buildRequest(QStringLiteral("/iphone/send"), {"anna", "pw", "sk1", ""}, 2, 3,
                                        QStringList{"group=1/1/1", "eis=1", "value=1"});
    // Pins the exact bytes. The body here adds up to 15 + 13 + 8 + 13 + 13 + 7 + 9 = 78, which
    // matches the Content-Length line, and with no token given the AppToken header carries GETNEW.
    QCOMPARE(req, QByteArray("POST /iphone/send\r\n"
                             "Content-Length: 78\r\n"
                             "AppToken: GETNEW\r\n"
                             "User-Agent: Hovra/1.0\r\n"
                             "\r\n"
                             "username=anna\r\npassword=pw\r\nsk=sk1\r\nversion=2-3\r\n"
                             "group=1/1/1\r\neis=1\r\nvalue=1\r\n"));
    // A non-empty fourth credential field replaces GETNEW in the AppToken header.
    QVERIFY(buildRequest(QStringLiteral("x"), {"a", "b", "c", "tok"}, 1, -1, std::nullopt).contains("AppToken: tok\r\n"));
}

void TestProtocol::statusLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("code");
    QTest::newRow("plain") << "HTTP/1.1 200 OK" << 200;
    // Leading bytes before the protocol name are skipped, so the code is still found.
    QTest::newRow("stray characters") << "\x01xHTTP/1.1 200 OK" << 200;
    QTest::newRow("not found") << "HTTP/1.1 404 Not Found" << 404;
    QTest::newRow("configuration differs") << "HTTP/1.0 202 Accepted" << 202;
    // A line cut off before a full three-digit code gives -1, as does a line with no protocol
    // name.
    QTest::newRow("short") << "HTTP/1.1 20" << -1;
    QTest::newRow("garbage") << "garbage that is long" << -1;
}

void TestProtocol::statusLine()
{
    QFETCH(QString, line);
    QFETCH(int, code);
    QCOMPARE(statusCodeOfLine(line), code);
}

void TestProtocol::banners_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("accepted");
    // Only these exact texts are accepted: the comparison is case-sensitive and a trailing space
    // is enough to refuse a line.
    QTest::newRow("first") << "Server: Hovra Server/1.0" << true;
    QTest::newRow("second") << "Server: hovra/1.0" << true;
    QTest::newRow("letter case") << "Server: hovra server/1.0" << false;
    QTest::newRow("other server") << "Server: Apache/2.4.57" << false;
    QTest::newRow("trailing space") << "Server: hovra/1.0 " << false;
}

void TestProtocol::banners()
{
    QFETCH(QString, line);
    QFETCH(bool, accepted);
    QCOMPARE(isAcceptedBanner(line), accepted);
}

void TestProtocol::headers()
{
    AnswerHead head;
    // Fields accumulate in the same AnswerHead across calls; an unknown header such as X-Other
    // leaves it untouched.
    parseHeaderLine(QStringLiteral("AppToken: 0a1b2c"), head);
    parseHeaderLine(QStringLiteral("Content-Type: text/xml; charset=utf-8"), head);
    // The header name matches in lower case too, so name matching ignores case.
    parseHeaderLine(QStringLiteral("content-length: 1234"), head);
    parseHeaderLine(QStringLiteral("X-Other: 7"), head);
    QVERIFY(head.hasToken);
    QCOMPARE(head.appToken, QStringLiteral("0a1b2c"));
    QCOMPARE(head.contentType, QStringLiteral("text/xml; charset=utf-8"));
    QCOMPARE(head.contentLength, qint64(1234));
    // A length that does not parse resets contentLength to -1 instead of keeping the earlier 1234.
    parseHeaderLine(QStringLiteral("Content-Length: lots"), head);
    QCOMPARE(head.contentLength, qint64(-1));
}

void TestProtocol::relayBlock()
{
    // 64 hex digits. The block splits them into two 16-byte halves placed around the first number.
    const QString token = QStringLiteral("00112233445566778899aabbccddeeff0123456789abcdef0123456789ABCDEF");
    const QByteArray b = relayConnectBlock(token, 0x01020304u, 0x1122334455667788ull);
    // Layout checked below: 16 + 4 + 16 + 8 + 28 + 1 + 171 = 244 bytes.
    QCOMPARE(b.size(), 244);
    QCOMPARE(b.left(16), QByteArray::fromHex(token.left(32).toLatin1()));
    // The 32-bit value is written least significant byte first; the 64-bit value below is written
    // the same way.
    QCOMPARE(b.mid(16, 4), QByteArray("\x04\x03\x02\x01", 4));
    QCOMPARE(b.mid(20, 16), QByteArray::fromHex(token.mid(32).toLatin1()));
    QCOMPARE(b.mid(36, 8), QByteArray("\x88\x77\x66\x55\x44\x33\x22\x11", 8));
    QCOMPARE(b.mid(44, 28), QByteArray("3132372E302E302E312032313939"));
    QCOMPARE(b.at(72), '0');
    // Everything after the single '0' byte is zero padding up to 244.
    QCOMPARE(b.mid(73), QByteArray(171, '\0'));
}

void TestProtocol::persistentAcknowledge_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("version");
    QTest::newRow("with version") << "Persistant OK 2006004" << 2006004;
    // Without a readable number after "Persistant OK" the version falls back to 2005000, and the
    // same happens for a word such as "soon".
    QTest::newRow("alone") << "Persistant OK" << 2005000;
    QTest::newRow("unreadable version") << "Persistant OK soon" << 2005000;
    QTest::newRow("refused") << "Persistant refused" << -1;
    // The prefix must match in case; any other text gives -1.
    QTest::newRow("other case") << "persistant OK 1" << -1;
}

void TestProtocol::persistentAcknowledge()
{
    QFETCH(QString, line);
    QFETCH(int, version);
    QCOMPARE(Protocol::persistentAcknowledge(line), version);
}

void TestProtocol::channelAnswer_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("hasCode");
    QTest::addColumn<bool>("malformed");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("simu");
    QTest::addColumn<QString>("body");
    QTest::newRow("simulation playing")
        << QByteArray("HTTP/1.1 200 OK\r\nSimuStatus: Playback\r\n\r\nB") << true << false << 200 << true << "B";
    QTest::newRow("plain") << QByteArray("HTTP/1.1 404 Not Found\r\nX: y\r\n\r\nnone") << true << false << 404 << false
                           << "none";
    QTest::newRow("flag only in the head")
        << QByteArray("HTTP/1.1 200 OK\r\n\r\nSimuStatus: Playback") << true << false << 200 << false
        << "SimuStatus: Playback";
    // A non-numeric code marks the answer malformed. The body and flag are checked only for
    // answers that are not malformed.
    QTest::newRow("code not a number") << QByteArray("HTTP/1.1 2x0 OK\r\n\r\n") << false << true << 0 << false << "";
    QTest::newRow("no space at all") << QByteArray("HTTP/1.1 200") << false << true << 0 << false << "";
    // A space found too far along yields no code but the answer is not malformed, so its body is
    // still delivered.
    QTest::newRow("space late: no code") << QByteArray("HTTP/1.1 2000000 OK\r\n\r\nb") << false << false << 0 << false
                                         << "b";
}

void TestProtocol::channelAnswer()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, hasCode);
    QFETCH(bool, malformed);
    QFETCH(int, code);
    QFETCH(bool, simu);
    QFETCH(QString, body);
    const ChannelAnswer a = parseChannelAnswer(text);
    QCOMPARE(a.malformed, malformed);
    QCOMPARE(a.hasCode, hasCode);
    if (hasCode)
        QCOMPARE(a.code, code);
    if (!malformed) {
        QCOMPARE(a.simuPlayback, simu);
        QCOMPARE(a.body, body);
    }
}

// A channel's worth of bytes: what arrives after the persistent handshake. A line end after
// a marker may be cut between its CR and LF.
static QByteArray channelStream()
{
    // The stream covers: a marker at the very start, an HTTP answer with a non-ASCII body, a stray
    // byte before NEXTCOMMAND, two status texts prefixed with '#', and a CRLF between a marker and
    // NEXTCOMMAND.
    const QByteArray m = ChannelFramer::endMarker();
    return m + "NEXTCOMMAND" + "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nBé" + m + "§NEXTCOMMAND" +
           "#S 1/1/1 1\nS 1/1/2 0" + m + "\r\nNEXTCOMMAND" + "#A 3 Alarm ü" + m;
}

void TestProtocol::framerSurvivesAnySplit_data()
{
    QTest::addColumn<int>("split");
    const int n = int(channelStream().size());
    // One row per split point 1..n-1, so every byte boundary is tried once; row 0 stands for
    // feeding one byte at a time.
    for (int i = 1; i < n; ++i)
        QTest::newRow(qPrintable(QString::number(i))) << i;
    QTest::newRow("byte by byte") << 0;
}

void TestProtocol::framerSurvivesAnySplit()
{
    QFETCH(int, split);
    const QByteArray all = channelStream();
    ChannelFramer f;
    QList<ChannelFramer::Result> results;
    int readies = 0;
    // Pulls every finished result after each append and sums the ready signals. Draining between
    // appends checks that partial data yields nothing too early.
    const auto drain = [&] {
        while (auto r = f.next())
            results << *r;
        readies += f.takeReady();
    };
    if (split == 0) {
        for (char c : all) {
            f.append(QByteArray(1, c));
            drain();
        }
    } else {
        f.append(all.left(split));
        drain();
        f.append(all.mid(split));
        drain();
    }
    // The leading marker yields an empty Answer. A '#' start yields Status with the '#' left out
    // of the text.
    QCOMPARE(results.size(), 4);
    QCOMPARE(results[0].kind, ChannelFramer::Kind::Answer);
    QCOMPARE(results[0].text, QByteArray());
    QCOMPARE(results[1].kind, ChannelFramer::Kind::Answer);
    QCOMPARE(parseChannelAnswer(results[1].text).body, QStringLiteral("Bé"));
    QCOMPARE(results[2].kind, ChannelFramer::Kind::Status);
    QCOMPARE(results[2].text, QByteArray("S 1/1/1 1\nS 1/1/2 0"));
    QCOMPARE(results[3].kind, ChannelFramer::Kind::Status);
    QCOMPARE(QString::fromUtf8(results[3].text), QStringLiteral("A 3 Alarm ü"));
    // The number of ready signals is not fixed across splits, so only at least one is required.
    QVERIFY(readies >= 1);
    // After the final marker nothing is left over in the buffer.
    QCOMPARE(f.buffered(), 0);
}

void TestProtocol::nextCommandCountsOnlyAfterMarker()
{
    ChannelFramer f;
    // NEXTCOMMAND inside a body before any end marker is neither a result nor a ready signal.
    f.append("HTTP/1.1 200 OK\r\n\r\nbody NEXTCOMMAND");
    QVERIFY(!f.next());
    QVERIFY(!f.takeReady());
    f.append(ChannelFramer::endMarker() + "NEXTCOMMAND");
    QVERIFY(f.next());
    // takeReady consumes the signal, so the second call returns false.
    QVERIFY(f.takeReady());
    QVERIFY(!f.takeReady());
    // At the very start of a channel the device may say it is ready at once.
    ChannelFramer g;
    g.append("NEXTCOMMAND");
    QVERIFY(!g.next());
    QVERIFY(g.takeReady());
}

void TestProtocol::pollWithoutNews()
{
    ChannelFramer f;
    // Arms the framer for a poll reply, which may be a bare line instead of a marker-terminated
    // answer.
    f.expectPollAnswer();
    f.append("NOCH");
    QVERIFY(!f.next());
    QVERIFY(!f.takePollDone());
    // The poll reply is split across two appends; it completes only once the CRLF arrives, and
    // completion clears pollPending and empties the buffer.
    f.append("ANGE\r\n");
    QVERIFY(!f.next());
    QVERIFY(f.takePollDone());
    QVERIFY(!f.pollPending());
    QCOMPARE(f.buffered(), 0);
    // A status answer to a poll.
    f.expectPollAnswer();
    // A status reply also satisfies the pending poll.
    f.append("#S 1/2/3 21.5" + ChannelFramer::endMarker() + "NEXTCOMMAND");
    auto r = f.next();
    QVERIFY(r && r->kind == ChannelFramer::Kind::Status);
    QVERIFY(!f.pollPending());
}

void TestProtocol::framerBoundsUnterminatedData()
{
    ChannelFramer f;
    // 1 MiB chunks, at most 70 of them, stopping as soon as the overflow flag is raised.
    const QByteArray chunk(1 << 20, 'x');
    for (int i = 0; i < 70 && !f.overflow(); ++i)
        f.append(chunk);
    QVERIFY(f.overflow());
    // On overflow the buffered bytes are dropped, leaving less than one chunk, and no result is
    // made from them.
    QVERIFY(f.buffered() < chunk.size());
    QVERIFY(!f.next());
}

void TestProtocol::certificateRules_data()
{
    QTest::addColumn<QString>("issuer");
    QTest::addColumn<QString>("pinned");
    QTest::addColumn<int>("typedCode");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("fetch");
    QTest::addColumn<bool>("trustNow");
    // The same fingerprint is rebuilt in certificateRules, so the pinned text and the code
    // computed here refer to it.
    const QByteArray fp = QCryptographicHash::hash("device", QCryptographicHash::Sha256);
    const QString hex = QString::fromLatin1(fp.toHex());
    const int code = deviceValidationCode(fp);
    QTest::newRow("pinned matches") << "/CN=dev" << hex << -1 << true << false << false;
    // A colon-separated form from colonHex matches as well as plain lower-case hex.
    QTest::newRow("pinned colon upper") << "/CN=dev" << colonHex(fp) << -1 << true << false << false;
    QTest::newRow("pinned differs") << "/CN=dev" << QString(64, QLatin1Char('0')) << -1 << false << false << false;
    // With no pinned value and no typed code the decision is to fetch from the cloud, not to
    // accept.
    QTest::newRow("nothing pinned: fetch") << "/CN=dev" << "" << -1 << false << true << false;
    // The correct typed code both accepts and asks to trust the fingerprint at once.
    QTest::newRow("typed code trusts") << "/CN=dev" << "" << code << true << false << true;
    // Adding one and wrapping at 10000000 always yields a code different from the right one.
    QTest::newRow("wrong typed code") << "/CN=dev" << "" << (code + 1) % 10000000 << false << true << false;
    // An issuer equal to the configured maker issuer uses only the maker fingerprint, so the
    // pinned device fingerprint does not help.
    QTest::newRow("maker issuer, other fingerprint") << "/CN=maker" << hex << -1 << false << false << false;
}

void TestProtocol::certificateRules()
{
    QFETCH(QString, issuer);
    QFETCH(QString, pinned);
    QFETCH(int, typedCode);
    QFETCH(bool, accept);
    QFETCH(bool, fetch);
    QFETCH(bool, trustNow);
    const QByteArray fp = QCryptographicHash::hash("device", QCryptographicHash::Sha256);
    // Settings are pinned text, typed code (-1 for none), maker issuer and maker fingerprint.
    const CertificateDecision d =
        checkDeviceCertificate(fp, issuer, {pinned, typedCode, QStringLiteral("/CN=maker"), colonHex(QByteArray(32, 'm'))});
    QCOMPARE(d.accept, accept);
    QCOMPARE(d.fetchFromCloud, fetch);
    QCOMPARE(d.trustNow, trustNow);
    if (issuer != QLatin1String("/CN=maker"))
        QCOMPARE(d.validationCode, deviceValidationCode(fp));
    // The maker path accepts its pinned fingerprint only, and is off without settings.
    const QByteArray maker(32, 'm');
    QVERIFY(checkDeviceCertificate(maker, QStringLiteral("/CN=maker"), {{}, -1, QStringLiteral("/CN=maker"), colonHex(maker)}).accept);
    QVERIFY(!checkDeviceCertificate(maker, QStringLiteral("/CN=maker"), {{}, -1, {}, {}}).accept);
}

QTEST_GUILESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
