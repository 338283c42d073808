// HTTP as bytes: the request on the wire, the answer read in any pieces, the challenges and
// the Digest and Basic answers, and the relay's connect block for another target.
#include "HttpMessage.h"
#include "Protocol.h"

#include <QTest>
#include <QUrl>

using namespace HttpMessage;

Q_DECLARE_METATYPE(AnswerReader::State)
Q_DECLARE_METATYPE(AnswerReader::Fault)
Q_DECLARE_METATYPE(ChunkDecoder::State)

class TestHttpMessage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void requestBytes_data();
    void requestBytes();
    void requestRefused_data();
    void requestRefused();
    void answers_data();
    void answers();
    void answerAtEverySplit_data();
    void answerAtEverySplit();
    void chunksAtEverySplit();
    void chunkFaults_data();
    void chunkFaults();
    void streamedAnswers_data();
    void streamedAnswers();
    void challenges_data();
    void challenges();
    void digest_data();
    void digest();
    void choosingTheAnswer_data();
    void choosingTheAnswer();
    void relayBlockForTarget();
};

namespace {

// Builds the Request that the rows describe. The port falls back to 443 for https and 80
// otherwise. The target comes from requestTarget. The content type is always the form type, so
// rows whose expected bytes have no Content-Type line show buildRequest leaving it out by itself.
Request requestFor(const QByteArray &method, const QString &url, const QByteArray &body = {},
                   const QByteArray &authorization = {})
{
    const QUrl u(url);
    const bool tls = u.scheme() == QLatin1String("https");
    return {method, u.host(), u.port(tls ? 443 : 80), tls, requestTarget(u), "application/x-www-form-urlencoded",
            body, authorization};
}

// A challenge list as text: "scheme[token68]{name=value|...}" for each.
QByteArray describe(const QList<Challenge> &list)
{
    QByteArray out;
    for (const Challenge &c : list) {
        out += c.scheme;
        // The token68 is shown in brackets only when it is not empty, so a challenge with
        // parameters alone prints none.
        if (!c.token68.isEmpty())
            out += '[' + c.token68 + ']';
        out += '{';
        for (qsizetype i = 0; i < c.params.size(); ++i)
            out += (i ? "|" : "") + c.params[i].first + '=' + c.params[i].second;
        // Every challenge closes with "};", even with no parameters, so a bare scheme shows as
        // "ntlm{};".
        out += "};";
    }
    return out;
}

// Size 9 covers the nine bytes of "part one\n". Size A is hexadecimal 10, for the ten bytes of
// "part two!\n", and its extension holds a quoted ";" that the decoder must pass over. The zero
// chunk is followed by one trailer field and the closing blank line.
const QByteArray kChunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Type: text/plain\r\n\r\n"
                            "9\r\npart one\n\r\n"
                            "A;name=\"x;y\"\r\npart two!\n\r\n"
                            "0\r\nX-Trailer: 1\r\n\r\n";

} // namespace

// Each row gives the Request inputs and the exact bytes buildRequest must produce for them.
void TestHttpMessage::requestBytes_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<QByteArray>("bytes");
    // The two fixed fields that follow Host in every request. In every row the head ends with
    // "Connection: close" and a blank line.
    const QByteArray tail = "Accept: */*\r\nUser-Agent: Hovra/1.0\r\n";
    // Port 80 is the default for http, so Host names no port.
    QTest::newRow("GET, default port") << QByteArray("GET") << "http://127.0.0.1/status.xml" << QByteArray() << QByteArray()
        << "GET /status.xml HTTP/1.1\r\nHost: 127.0.0.1\r\n" + tail + "Connection: close\r\n\r\n";
    // A URL without a path still gets "/" as its target. The query is kept in its encoded form,
    // and the non-default port 8080 is named in Host.
    QTest::newRow("GET, no path, port and query") << QByteArray("GET") << "http://cam.local:8080?chn=1&u=a%20b" << QByteArray() << QByteArray()
        << "GET /?chn=1&u=a%20b HTTP/1.1\r\nHost: cam.local:8080\r\n" + tail + "Connection: close\r\n\r\n";
    // The default port is judged against the scheme: 443 is left out for https, while 80 is named
    // for https in the next row.
    QTest::newRow("https on 443 names no port") << QByteArray("GET") << "https://h.example:443/a" << QByteArray() << QByteArray()
        << "GET /a HTTP/1.1\r\nHost: h.example\r\n" + tail + "Connection: close\r\n\r\n";
    QTest::newRow("https on 80 names it") << QByteArray("GET") << "https://h.example:80/a" << QByteArray() << QByteArray()
        << "GET /a HTTP/1.1\r\nHost: h.example:80\r\n" + tail + "Connection: close\r\n\r\n";
    // The IPv6 host keeps its brackets in Host, and the "@" in the path stays in the target
    // unchanged.
    QTest::newRow("IPv6 literal") << QByteArray("GET") << "http://[::1]:8080/a@b/c" << QByteArray() << QByteArray()
        << "GET /a@b/c HTTP/1.1\r\nHost: [::1]:8080\r\n" + tail + "Connection: close\r\n\r\n";
    // Content-Length counts bytes, not characters: "é" is two UTF-8 bytes, so it reads 2.
    // Content-Type and Content-Length come after the fixed fields, and the body follows the blank
    // line.
    QTest::newRow("POST counts bytes, body last") << QByteArray("POST") << "http://h/form" << QByteArray("é") << QByteArray()
        << "POST /form HTTP/1.1\r\nHost: h\r\n" + tail +
               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 2\r\nConnection: close\r\n\r\n\xc3\xa9";
    // An empty POST still sends "Content-Length: 0" but no Content-Type. GET rows send neither.
    QTest::newRow("POST without body") << QByteArray("POST") << "http://h/go" << QByteArray() << QByteArray()
        << "POST /go HTTP/1.1\r\nHost: h\r\n" + tail + "Content-Length: 0\r\nConnection: close\r\n\r\n";
    // A method outside the usual set passes as long as it is one clean token. Authorization is
    // placed just before Connection.
    QTest::newRow("a camera's own method, authorized") << QByteArray("PTZ-MOVE") << "http://h/ptz?dir=up" << QByteArray() << QByteArray("Basic YTpi")
        << "PTZ-MOVE /ptz?dir=up HTTP/1.1\r\nHost: h\r\n" + tail + "Authorization: Basic YTpi\r\nConnection: close\r\n\r\n";
}

void TestHttpMessage::requestBytes()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, url);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, authorization);
    QFETCH(QByteArray, bytes);
    // buildRequest returns an optional. It must hold a value, and its bytes must match the row
    // exactly.
    const auto request = buildRequest(requestFor(method, url, body, authorization));
    QVERIFY(request);
    QCOMPARE(*request, bytes);
}

// Each row puts one bad value into one Request field. The enum gives the switch in requestRefused
// its case numbers 0 to 4.
void TestHttpMessage::requestRefused_data()
{
    QTest::addColumn<int>("part");
    QTest::addColumn<QByteArray>("text");
    enum { Method, Host, Target, Authorization, ContentType };
    // A CR LF in the method would end the request line early and start a new header line, so the
    // method is refused.
    QTest::newRow("CR LF in the method") << int(Method) << QByteArray("GET\r\nX-Evil: 1");
    // A blank would split the request line into more parts than method, target and version.
    QTest::newRow("blank in the method") << int(Method) << QByteArray("GET /x");
    QTest::newRow("NUL in the method") << int(Method) << QByteArray("GE\0T", 4);
    // An empty method is refused as well.
    QTest::newRow("empty method") << int(Method) << QByteArray();
    // The host goes into the Host line, so a line break there is refused just the same.
    QTest::newRow("LF in the host") << int(Host) << QByteArray("h\nX: 1");
    QTest::newRow("CR LF in the target") << int(Target) << QByteArray("/a\r\nX: 1");
    QTest::newRow("blank in the target") << int(Target) << QByteArray("/a b");
    QTest::newRow("NUL in the target") << int(Target) << QByteArray("/a\0b", 4);
    // Authorization and content type are header values, so CR or LF in either must also be
    // refused.
    QTest::newRow("LF in the authorization") << int(Authorization) << QByteArray("Basic x\nX: 1");
    QTest::newRow("CR in the content type") << int(ContentType) << QByteArray("text/plain\rX: 1");
}

void TestHttpMessage::requestRefused()
{
    QFETCH(int, part);
    QFETCH(QByteArray, text);
    // Every row starts from the same valid POST, so a refusal can only come from the one field set
    // below.
    Request r = requestFor("POST", QStringLiteral("http://h/x"), "a=1");
    QVERIFY(buildRequest(r)); // as it stands it is fine
    switch (part) {
    // The case numbers follow the enum order. ContentType falls to the default.
    case 0: r.method = text; break;
    // host is a QString, so the bytes go through UTF-8.
    case 1: r.host = QString::fromUtf8(text); break;
    case 2: r.target = text; break;
    case 3: r.authorization = text; break;
    default: r.contentType = text; break;
    }
    // A refused request gives an empty optional, not bytes with the bad value in them.
    QVERIFY(!buildRequest(r));
}

// Each row gives the raw answer and the state, fault, status code, media type, charset and body
// expected after feed and finish. The allowance is 1024 throughout.
void TestHttpMessage::answers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("noBody");
    QTest::addColumn<AnswerReader::State>("state");
    QTest::addColumn<AnswerReader::Fault>("fault");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("mediaType");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("body");
    using S = AnswerReader::State;
    using F = AnswerReader::Fault;
    // "X-Long: " adds 8 bytes to kMaxLineLength letters, so this line is 8 bytes over the limit.
    const QByteArray longLine = "X-Long: " + QByteArray(Protocol::kMaxLineLength, 'a') + "\r\n";
    // Makes n distinct fields, X-0 up to X-(n-1).
    const auto lines = [](int n) {
        QByteArray out;
        for (int i = 0; i < n; ++i)
            out += "X-" + QByteArray::number(i) + ": v\r\n";
        return out;
    };
    // The body stops at Content-Length 5, so the trailing "EXTRA" is left out.
    QTest::newRow("200 with a length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA") << false
        << S::Done << F::None << 200 << QByteArray() << QByteArray() << QByteArray("hello");
    // Field names match in any case. The media type and charset come back in lower case, with the
    // charset's quotes removed.
    QTest::newRow("names in any case, charset quoted") << QByteArray("HTTP/1.0 200 OK\r\ncontent-TYPE: Text/HTML; Charset=\"ISO-8859-1\"\r\nCONTENT-length: 2\r\n\r\n\xe9!") << false
        << S::Done << F::None << 200 << QByteArray("text/html") << QByteArray("iso-8859-1") << QByteArray("\xe9!");
    // The reason phrase may be missing. A 204 carries no body.
    QTest::newRow("status without reason") << QByteArray("HTTP/1.1 204\r\n\r\n") << false
        << S::Done << F::None << 204 << QByteArray() << QByteArray() << QByteArray();
    // A first line that is not a status line fails as Malformed, and the code stays 0.
    QTest::newRow("no status line") << QByteArray("<html>hello</html>\r\n\r\n") << false
        << S::Failed << F::Malformed << 0 << QByteArray() << QByteArray() << QByteArray();
    // Only HTTP/1.x status lines are accepted.
    QTest::newRow("HTTP/2 is no status line here") << QByteArray("HTTP/2 200\r\n\r\n") << false
        << S::Failed << F::Malformed << 0 << QByteArray() << QByteArray() << QByteArray();
    // The status line is read before the long field fails, so the code 200 stays in the head.
    QTest::newRow("a header line too long") << "HTTP/1.1 200 OK\r\n" + longLine + "\r\n" << false
        << S::Failed << F::Malformed << 200 << QByteArray() << QByteArray() << QByteArray();
    // 100 lines plus Content-Length makes 101 fields and fails, while 99 plus one makes 100 and
    // passes. This pair places the limit at 100 field lines.
    QTest::newRow("101 header lines are too many") << "HTTP/1.1 200 OK\r\n" + lines(100) + "Content-Length: 1\r\n\r\nx" << false
        << S::Failed << F::Malformed << 200 << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("99 header lines and the length") << "HTTP/1.1 200 OK\r\n" + lines(99) + "Content-Length: 1\r\n\r\nx" << false
        << S::Done << F::None << 200 << QByteArray() << QByteArray() << QByteArray("x");
    // "X-L: " is 5 bytes, so the line is exactly kMaxLineLength long without its CR LF, and it is
    // accepted.
    QTest::newRow("a header line of the longest length") << "HTTP/1.1 200 OK\r\nX-L: " + QByteArray(Protocol::kMaxLineLength - 5, 'a') + "\r\nContent-Length: 1\r\n\r\nx" << false
        << S::Done << F::None << 200 << QByteArray() << QByteArray() << QByteArray("x");
    // A field line needs a colon.
    QTest::newRow("a line without a colon") << QByteArray("HTTP/1.1 200 OK\r\nbroken line\r\n\r\n") << false
        << S::Failed << F::Malformed << 200 << QByteArray() << QByteArray() << QByteArray();
    // The length must be digits only: a trailing letter or a sign makes it Malformed.
    QTest::newRow("length with a letter") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 12a\r\n\r\n") << false
        << S::Failed << F::Malformed << 200 << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("negative length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n") << false
        << S::Failed << F::Malformed << 200 << QByteArray() << QByteArray() << QByteArray();
    // Two lengths that differ are Malformed. The same value repeated in a list, as in "3, 3", is
    // read as 3.
    QTest::newRow("two different lengths") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd") << false
        << S::Failed << F::Malformed << 200 << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("the same length twice") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3, 3\r\n\r\nabc") << false
        << S::Done << F::None << 200 << QByteArray() << QByteArray() << QByteArray("abc");
    // 1025 is one over the allowance of 1024. TooLarge comes from the header alone, before any
    // body byte arrives.
    QTest::newRow("length over the allowance") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1025\r\n\r\n") << false
        << S::Failed << F::TooLarge << 200 << QByteArray() << QByteArray() << QByteArray();
    // noBody stands for the answer to a HEAD request: the length is ignored and the body stays
    // empty.
    QTest::newRow("HEAD: a length but no body") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 99999\r\n\r\n") << true
        << S::Done << F::None << 200 << QByteArray() << QByteArray() << QByteArray();
    // A 304 has no body whatever its length says.
    QTest::newRow("304 has no body") << QByteArray("HTTP/1.1 304 Not Modified\r\nContent-Length: 10\r\n\r\n") << false
        << S::Done << F::None << 304 << QByteArray() << QByteArray() << QByteArray();
    // finish arrives after 3 of 10 bytes, so the answer is Incomplete and the partial body is not
    // returned.
    QTest::newRow("body broken off") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc") << false
        << S::Failed << F::Incomplete << 200 << QByteArray() << QByteArray() << QByteArray();
    // With no length and no chunking, the body runs until finish.
    QTest::newRow("read to the end") << QByteArray("HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n{\"a\":1}") << false
        << S::Done << F::None << 200 << QByteArray("application/json") << QByteArray() << QByteArray("{\"a\":1}");
    // A body read to the end is still held to the allowance: 1025 bytes fail.
    QTest::newRow("read to the end, over the allowance") << "HTTP/1.0 200 OK\r\n\r\n" + QByteArray(1025, 'x') << false
        << S::Failed << F::TooLarge << 200 << QByteArray() << QByteArray() << QByteArray();
    // The chunk sizes and extension are dropped and the two chunks joined. The trailer is not part
    // of the body.
    QTest::newRow("chunked") << kChunked << false
        << S::Done << F::None << 200 << QByteArray("text/plain") << QByteArray() << QByteArray("part one\npart two!\n");
    // A 1xx interim head is skipped, and the final answer's code 201 and body are kept.
    QTest::newRow("interim answer passed over") << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok") << false
        << S::Done << F::None << 201 << QByteArray() << QByteArray() << QByteArray("ok");
    // A head cut off before its blank line is Malformed on finish, not Incomplete, even though the
    // code was already read.
    QTest::newRow("head broken off") << QByteArray("HTTP/1.1 200 OK\r\nContent-Le") << false
        << S::Failed << F::Malformed << 200 << QByteArray() << QByteArray() << QByteArray();
}

void TestHttpMessage::answers()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, noBody);
    QFETCH(AnswerReader::State, state);
    QFETCH(AnswerReader::Fault, fault);
    QFETCH(int, code);
    QFETCH(QByteArray, mediaType);
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, body);
    // The second argument marks an answer that carries no body.
    AnswerReader r(1024, noBody);
    r.feed(bytes);
    // finish marks the end of input. Bodies read to the end complete here, and bodies still short
    // of their length become Incomplete.
    r.finish();
    QCOMPARE(r.state(), state);
    QCOMPARE(r.fault(), fault);
    QCOMPARE(r.head().code, code);
    QCOMPARE(r.head().mediaType, mediaType);
    QCOMPARE(r.head().charset, charset);
    // The body is compared even on failure, so the rows show that a failed answer keeps no body.
    QCOMPARE(r.body(), body);
}

// Each row must parse the same way however the bytes are split.
void TestHttpMessage::answerAtEverySplit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("chunked") << kChunked;
    // Two challenge fields, with names in different case, must both land in authenticate. X-Folded
    // continues on a line that starts with blanks.
    QTest::newRow("challenge in two lines, folded field") << QByteArray(
        "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\nX-Folded: a\r\n  b\r\n"
        "www-authenticate: Digest realm=\"IP Camera\", nonce=\"n\"\r\nContent-Length: 4\r\n\r\ndeny");
    // Lines end with a bare LF only.
    QTest::newRow("302 with a location, LF only") << QByteArray("HTTP/1.1 302 Found\nLocation: /next?a=1\nContent-Length: 0\n\n");
}

void TestHttpMessage::answerAtEverySplit()
{
    QFETCH(QByteArray, bytes);
    // The allowance of 1 MiB is far above any row. No finish is called, because each row ends by
    // its own framing.
    AnswerReader whole(1 << 20);
    whole.feed(bytes);
    QCOMPARE(whole.state(), AnswerReader::State::Done);
    // i runs from 0 up to size inclusive, so a feed that is empty first or empty second is covered
    // too.
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        AnswerReader r(1 << 20);
        r.feed(QByteArrayView(bytes).first(i));
        r.feed(QByteArrayView(bytes).sliced(i));
        QCOMPARE(r.state(), AnswerReader::State::Done);
        QCOMPARE(r.body(), whole.body());
        QCOMPARE(r.head().fields, whole.head().fields);
        QCOMPARE(r.head().authenticate, whole.head().authenticate);
        QCOMPARE(r.head().location, whole.head().location);
    }
    // Feeding one byte at a time puts a split at every boundary in a single reader.
    AnswerReader bytewise(1 << 20);
    for (char c : bytes)
        bytewise.feed(QByteArrayView(&c, 1));
    QCOMPARE(bytewise.state(), AnswerReader::State::Done);
    QCOMPARE(bytewise.body(), whole.body());
    QCOMPARE(bytewise.head().fields, whole.head().fields);
    // In the 401 row both challenge lines are collected, and the folded value is joined with a
    // single blank. value takes the name in lower case.
    if (whole.head().code == 401) {
        QCOMPARE(whole.head().authenticate.size(), 2);
        QCOMPARE(whole.head().value("x-folded"), QByteArray("a b"));
    }
    if (whole.head().code == 302)
        QCOMPARE(whole.head().location, QByteArray("/next?a=1"));
}

void TestHttpMessage::chunksAtEverySplit()
{
    // The body after the head, with "AFTER" added past the final blank line to show where decoding
    // stops.
    const QByteArray body = kChunked.mid(kChunked.indexOf("\r\n\r\n") + 4) + "AFTER";
    for (qsizetype i = 0; i <= body.size(); ++i) {
        ChunkDecoder d(1024);
        QByteArray out;
        QByteArrayView first = QByteArrayView(body).first(i), rest = QByteArrayView(body).sliced(i);
        // feed takes the view by reference and moves it past what it used. Once Done, it takes
        // nothing more, so bytes after the body stay in the views.
        d.feed(first, out);
        d.feed(rest, out);
        QCOMPARE(d.state(), ChunkDecoder::State::Done);
        QCOMPARE(out, QByteArray("part one\npart two!\n"));
        // What follows the body is left where it is.
        QCOMPARE(first.isEmpty() ? rest.toByteArray() : first.toByteArray() + rest.toByteArray(), QByteArray("AFTER"));
    }
    ChunkDecoder bytewise(1024);
    QByteArray out;
    // chopped(5) drops "AFTER", so the bytewise run feeds only the chunked body.
    for (char c : body.chopped(5)) {
        QByteArrayView one(&c, 1);
        bytewise.feed(one, out);
    }
    QCOMPARE(bytewise.state(), ChunkDecoder::State::Done);
    QCOMPARE(out, QByteArray("part one\npart two!\n"));
}

void TestHttpMessage::chunkFaults_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<ChunkDecoder::State>("state");
    QTest::addColumn<qint64>("allowance");
    using S = ChunkDecoder::State;
    // Each row is fed once. The row sets the expected decoder state and the allowance for the
    // decoded total.
    QTest::newRow("size not hexadecimal") << QByteArray("zz\r\n") << S::Malformed << qint64(1024);
    QTest::newRow("empty size line") << QByteArray("\r\n") << S::Malformed << qint64(1024);
    // Size 3 promises three bytes, and the fourth byte sits where the CR LF must be, so the chunk
    // is Malformed.
    QTest::newRow("data longer than its size") << QByteArray("3\r\nabcd\r\n") << S::Malformed << qint64(1024);
    // The extension makes the size line longer than kMaxChunkLine, and that is refused even though
    // it is not part of the size.
    QTest::newRow("size line too long") << QByteArray("1;" + QByteArray(kMaxChunkLine, 'x') + "\r\n") << S::Malformed << qint64(1024);
    // Hexadecimal 401 is 1025, over 1024, so it is refused at the size line before any data.
    QTest::newRow("a chunk over the allowance") << QByteArray("401\r\n") << S::TooLarge << qint64(1024);
    // 0x200 is 512 and 0x201 is 513, together 1025, so the running total counts, not just each
    // chunk.
    QTest::newRow("chunks over the allowance") << QByteArray("200\r\n" + QByteArray(512, 'a') + "\r\n201\r\n") << S::TooLarge << qint64(1024);
    // 23 hexadecimal digits overflow 64 bits and are reported as TooLarge instead of wrapping.
    QTest::newRow("a size beyond 64 bits") << QByteArray("fffffffffffffffffffffff\r\n") << S::TooLarge << qint64(1024);
    // 0x400 is exactly 1024, and that total is still allowed.
    QTest::newRow("exactly the allowance") << QByteArray("400\r\n" + QByteArray(1024, 'a') + "\r\n0\r\n\r\n") << S::Done << qint64(1024);
    // 0x10 promises 16 bytes but 3 arrive, so the decoder waits in Data.
    QTest::newRow("broken off in the data") << QByteArray("10\r\nabc") << S::Data << qint64(1024);
    // A stream's body has no allowance: the size itself must stay far from overflowing.
    const qint64 unbounded = std::numeric_limits<qint64>::max();
    QTest::newRow("unbounded: a size of 2^63") << QByteArray("8000000000000000\r\nabc") << S::TooLarge << unbounded;
    QTest::newRow("unbounded: a size of 2^64 - 1") << QByteArray("ffffffffffffffff\r\nabc") << S::TooLarge << unbounded;
    // Without an allowance, a size of 16 significant hexadecimal digits is refused even at
    // 0x1000000000000000. 15 digits stay below 2^60, so adding one size to the total cannot
    // overflow qint64.
    QTest::newRow("unbounded: 16 digits") << QByteArray("1000000000000000\r\nabc") << S::TooLarge << unbounded;
    QTest::newRow("unbounded: 15 digits are read") << QByteArray("fffffffffffffff\r\nabc") << S::Data << unbounded;
    // Leading zeros are skipped before digits are counted: 23 characters, value 3.
    QTest::newRow("leading zeros are no digits") << QByteArray("00000000000000000000003\r\nabc\r\n0\r\n\r\n") << S::Done << unbounded;
}

void TestHttpMessage::chunkFaults()
{
    QFETCH(QByteArray, bytes);
    QFETCH(ChunkDecoder::State, state);
    QFETCH(qint64, allowance);
    ChunkDecoder d(allowance);
    QByteArray out;
    QByteArrayView in(bytes);
    d.feed(in, out);
    QCOMPARE(d.state(), state);
    // Decoded output never exceeds the allowance or the input size.
    QVERIFY(out.size() <= allowance);
    QVERIFY(out.size() <= bytes.size());
}

void TestHttpMessage::streamedAnswers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<AnswerReader::State>("state");
    QTest::addColumn<AnswerReader::Fault>("fault");
    QTest::addColumn<QByteArray>("body"); // all the pieces taken, joined
    using S = AnswerReader::State;
    using F = AnswerReader::Fault;
    // 3000 bytes, nearly three times the allowance of 1024.
    const QByteArray big(3000, 'p');
    // bb8 is hexadecimal 3000. A streamed 2xx body may pass the allowance because it is taken
    // piece by piece.
    QTest::newRow("chunks beyond the allowance, taken as they come")
        << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nbb8\r\n" + big + "\r\n0\r\n\r\n" << S::Done << F::None << big;
    QTest::newRow("a length beyond the allowance")
        << "HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n" + big << S::Done << F::None << big;
    QTest::newRow("to the end, beyond the allowance") << "HTTP/1.0 200 OK\r\n\r\n" + big << S::Done << F::None << big;
    // Streaming lifts the allowance but keeps the 15-digit cap on a chunk size, so 2^63 still
    // fails as TooLarge.
    QTest::newRow("a chunk of 2^63 bytes")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n8000000000000000\r\nabc") << S::Failed << F::TooLarge << QByteArray();
    QTest::newRow("a chunk of 2^64 - 1 bytes")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffff\r\nabc") << S::Failed << F::TooLarge << QByteArray();
    // Streaming covers only 2xx answers. An error page stays held to 1024, and take collects
    // nothing from it.
    QTest::newRow("an error page keeps its allowance")
        << "HTTP/1.1 404 Not Found\r\nContent-Length: 3000\r\n\r\n" + big << S::Failed << F::TooLarge << QByteArray();
    QTest::newRow("an error page read to the end keeps its allowance")
        << "HTTP/1.1 500 Oops\r\n\r\n" + big << S::Failed << F::TooLarge << QByteArray();
}

void TestHttpMessage::streamedAnswers()
{
    QFETCH(QByteArray, bytes);
    QFETCH(AnswerReader::State, state);
    QFETCH(AnswerReader::Fault, fault);
    QFETCH(QByteArray, body);
    // In pieces of every size up to 70 bytes, the body of a 2xx answer taken after each piece
    // (as a stream's reader takes it).
    for (qsizetype piece = 1; piece <= 70; ++piece) {
        AnswerReader r(1024);
        // Streaming lets a 2xx body grow past the allowance, provided it is taken as it arrives.
        r.setStreaming(true);
        QByteArray taken;
        // Takes only from 2xx answers, the same as a stream's reader.
        const auto take = [&] {
            if (r.head().code >= 200 && r.head().code < 300)
                taken += r.takeBody();
        };
        for (qsizetype at = 0; at < bytes.size(); at += piece) {
            // The last piece may be shorter: qMin keeps the slice within the bytes.
            r.feed(QByteArrayView(bytes).sliced(at, qMin(piece, bytes.size() - at)));
            take();
        }
        // finish and then one more take, so a body read to the end is collected after the close.
        r.finish();
        take();
        QCOMPARE(r.state(), state);
        QCOMPARE(r.fault(), fault);
        QCOMPARE(taken, body);
    }
}

void TestHttpMessage::challenges_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("parsed");
    // Commas inside quotes stay in the value. The scheme comes back in lower case, while parameter
    // names keep their case.
    QTest::newRow("a camera's digest") << QByteArray("Digest realm=\"IP Camera\", qop=\"auth,auth-int\", nonce=\"a1, b2\", opaque=\"o p\", algorithm=MD5")
        << QByteArray("digest{realm=IP Camera|qop=auth,auth-int|nonce=a1, b2|opaque=o p|algorithm=MD5};");
    // Backslash escapes inside quoted text are removed.
    QTest::newRow("escapes in quoted text") << QByteArray(R"(Basic realm="say \"hi\", \\ok")")
        << QByteArray(R"(basic{realm=say "hi", \ok};)");
    // A second scheme in the same value starts a new challenge.
    QTest::newRow("two challenges in one line") << QByteArray("Basic realm=\"x\", Digest realm=\"y\", nonce=\"n\"")
        << QByteArray("basic{realm=x};digest{realm=y|nonce=n};");
    // Blanks around "=" and a missing blank after a comma are tolerated. Unquoted values may end
    // in "=".
    QTest::newRow("blanks around =, tokens unquoted") << QByteArray("DIGEST  realm = cam ,nonce=YWJj==,stale=false")
        << QByteArray("digest{realm=cam|nonce=YWJj==|stale=false};");
    // A lone token after a scheme is its token68. A scheme alone has no parameters.
    QTest::newRow("token68 and a challenge without parameters") << QByteArray("Negotiate abc==, NTLM, Basic realm=r")
        << QByteArray("negotiate[abc==]{};ntlm{};basic{realm=r};");
    // An unclosed quote drops the challenge it is in, but the challenges before it stand.
    QTest::newRow("unclosed quote: those before stand") << QByteArray("Basic realm=\"x\", Digest realm=\"y")
        << QByteArray("basic{realm=x};");
    // Two parameters without a comma between them make the whole value yield nothing.
    QTest::newRow("parameters without a comma") << QByteArray("Basic realm=\"x\" charset=UTF-8")
        << QByteArray();
    QTest::newRow("empty") << QByteArray("") << QByteArray();
}

void TestHttpMessage::challenges()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, parsed);
    QCOMPARE(describe(parseChallenges(value)), parsed);
}

void TestHttpMessage::digest_data()
{
    QTest::addColumn<QByteArray>("challenge");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("authorization");
    // The realm and nonce shared by the answering rows, and the start each expected answer has in
    // common.
    const QByteArray rfc = "realm=\"testrealm@host.com\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\"";
    const QByteArray head = "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
                            "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", uri=\"/dir/index.html\"";
    // auth and auth-int are both offered, and auth is chosen. The opaque value is echoed back.
    QTest::newRow("RFC 2617 example") << "Digest " + rfc + ", qop=\"auth,auth-int\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\""
        << QByteArray("GET") << QByteArray()
        << head + ", response=\"6629fae49393a05397450978507c4ef1\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\", "
                  "qop=auth, nc=00000001, cnonce=\"0a4f113b\"";
    // Without qop, the answer has no qop, nc or cnonce.
    QTest::newRow("no qop: RFC 2069 response") << "Digest " + rfc << QByteArray("GET") << QByteArray()
        << head + ", response=\"670fd8c2df070c60b045671b8b24ff02\"";
    // MD5-sess is echoed back as the algorithm, ahead of the response.
    QTest::newRow("MD5-sess") << "Digest " + rfc + ", qop=auth, algorithm=MD5-sess" << QByteArray("GET") << QByteArray()
        << head + ", algorithm=MD5-sess, response=\"8e3825c57e897f5a0dec6c2d4e5059d0\", qop=auth, nc=00000001, cnonce=\"0a4f113b\"";
    // Only auth-int is offered, so the POST body enters the hash.
    QTest::newRow("auth-int only: the body counts") << "Digest " + rfc + ", qop=\"auth-int\"" << QByteArray("POST") << QByteArray("a=1")
        << head + ", response=\"550f980f566db739dfb2622ccb708ca7\", qop=auth-int, nc=00000001, cnonce=\"0a4f113b\"";
    // Only MD5 and MD5-sess give an answer. An unknown algorithm, an unknown qop or a missing
    // nonce yields none.
    QTest::newRow("SHA-256 only: no answer") << "Digest " + rfc + ", qop=auth, algorithm=SHA-256" << QByteArray("GET") << QByteArray() << QByteArray();
    QTest::newRow("unknown qop only: no answer") << "Digest " + rfc + ", qop=\"auth-conf\"" << QByteArray("GET") << QByteArray() << QByteArray();
    QTest::newRow("no nonce: no answer") << QByteArray("Digest realm=\"r\", qop=auth") << QByteArray("GET") << QByteArray() << QByteArray();
}

void TestHttpMessage::digest()
{
    QFETCH(QByteArray, challenge);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, authorization);
    const QList<Challenge> parsed = parseChallenges(challenge);
    // Each row holds exactly one challenge.
    QCOMPARE(parsed.size(), 1);
    // The client nonce and the count of 1 are fixed so the response is repeatable. The count
    // appears in the answer as nc=00000001.
    const auto answer = digestAuthorization(
        parsed.first(), {method, "/dir/index.html", body, QStringLiteral("Mufasa"), QStringLiteral("Circle Of Life"), "0a4f113b", 1});
    // value_or turns "no answer" into an empty array, which matches the empty expected value.
    QCOMPARE(answer.value_or(QByteArray()), authorization);
}

void TestHttpMessage::choosingTheAnswer_data()
{
    QTest::addColumn<QByteArray>("challenges");
    QTest::addColumn<bool>("allowBasic");
    QTest::addColumn<QByteArray>("start"); // how the answer starts; empty: none
    // Digest wins even when it is listed after Basic. The UTF-8 user name is sent as it is.
    QTest::newRow("digest preferred, even after basic") << QByteArray("Basic realm=\"x\", Digest realm=\"IP Camera\", nonce=\"abc\", qop=auth") << true
        << QByteArray("Digest username=\"jörg\", realm=\"IP Camera\", nonce=\"abc\", uri=\"/snap.jpg\", response=\"");
    // The first challenge asks for SHA-256 and is passed over, so realm "b" is answered.
    QTest::newRow("first usable digest") << QByteArray("Digest realm=\"a\", nonce=\"1\", algorithm=SHA-256, Digest realm=\"b\", nonce=\"2\"") << true
        << QByteArray("Digest username=\"jörg\", realm=\"b\"");
    QTest::newRow("basic: Base64 of UTF-8") << QByteArray("Basic realm=\"x\"") << true << QByteArray("Basic asO2cmc6cMOkIHNz");
    // allowBasic false refuses Basic outright, and an unknown scheme gets no answer at all.
    QTest::newRow("basic not allowed") << QByteArray("Basic realm=\"x\"") << false << QByteArray();
    QTest::newRow("unknown scheme") << QByteArray("Bearer realm=\"x\"") << true << QByteArray();
}

void TestHttpMessage::choosingTheAnswer()
{
    QFETCH(QByteArray, challenges);
    QFETCH(bool, allowBasic);
    QFETCH(QByteArray, start);
    // The client nonce is left empty, so authorizationFor makes its own.
    const auto answer = authorizationFor(parseChallenges(challenges),
                                         {"GET", "/snap.jpg", {}, QStringLiteral("jörg"), QStringLiteral("pä ss"), {}, 1}, allowBasic);
    // An answer exists exactly when the row names how it starts.
    QCOMPARE(answer.has_value(), !start.isEmpty());
    if (answer)
        QVERIFY2(answer->startsWith(start), answer->constData());
    // A client nonce of its own (with qop): 16 hexadecimal digits, new each time.
    if (answer && answer->contains("cnonce=")) {
        // 8 skips the characters of cnonce=" to reach the first digit.
        const qsizetype at = answer->indexOf("cnonce=\"") + 8;
        QCOMPARE(answer->indexOf('"', at) - at, 16);
        // A second call with the same inputs must differ, because a new client nonce is drawn each
        // time.
        QVERIFY(*answer != *authorizationFor(parseChallenges(challenges), {"GET", "/snap.jpg", {}, QStringLiteral("jörg"), QStringLiteral("pä ss"), {}, 1}, true));
    }
}

void TestHttpMessage::relayBlockForTarget()
{
    // A 64-character hexadecimal token.
    const QString token = QStringLiteral("00112233445566778899aabbccddeeff0123456789abcdef0123456789ABCDEF");
    const auto b = Protocol::relayConnectBlock(token, 7, 9, "1.2.3.4 80");
    QVERIFY(b);
    // 244 = 44 + 200: the fixed start plus room for a 100-byte target written as two hexadecimal
    // digits per byte.
    QCOMPARE(b->size(), 244);
    // The first 44 bytes match the block built without a target, so a target changes only what
    // comes after.
    QCOMPARE(b->left(44), Protocol::relayConnectBlock(token, 7, 9).left(44));
    // The 10 target bytes appear at offset 44 as 20 upper-case hexadecimal digits.
    QCOMPARE(b->mid(44, 20), QByteArray("312E322E332E34203830"));
    // A single '0' character follows the target's digits, and the rest of the 244 bytes are zero.
    QCOMPARE(b->at(64), '0');
    QCOMPARE(b->mid(65), QByteArray(244 - 65, '\0'));
    // The device's own target is the same block as ever.
    QCOMPARE(*Protocol::relayConnectBlock(token, 7, 9, "127.0.0.1 2199"), Protocol::relayConnectBlock(token, 7, 9));
    // 100 bytes fill the block; 101 are refused rather than cut.
    const auto full = Protocol::relayConnectBlock(token, 7, 9, QByteArray(100, 'a'));
    QVERIFY(full);
    QCOMPARE(full->size(), 244);
    // A 100-byte target fills all 200 places after the first 44, with nothing after it.
    QCOMPARE(full->mid(44), QByteArray(100, 'a').toHex().toUpper());
    QVERIFY(!Protocol::relayConnectBlock(token, 7, 9, QByteArray(101, 'a')));
}

// Runs each private slot with a QCoreApplication. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestHttpMessage)
#include "tst_httpmessage.moc"
