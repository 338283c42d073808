// The stand-in camera, tested over loopback byte for byte: pictures, streams and their awkward
// variants, Basic and Digest, HTTPS with the test authority, recorded pan/tilt/zoom requests
// and the position dialects, and the address the device serves in the fixture's cameras.
#include "DeviceSimThread.h"
#include "SimClient.h"

#include <QAuthenticator>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

using namespace devicesim;

namespace {

// Account name that init() gives the simulator; basicAuthorization() and digestAuthorization() put
// it into every credential they build.
const QString kUser = QStringLiteral("viewer");
// Password that init() gives the simulator. The wrong-password rows differ from it only slightly,
// so a prefix match would not let them through.
const QString kPassword = QStringLiteral("front door 1");
// Boundary line and header that open every stream part. "--simframe" matches the boundary=simframe
// the stream answer announces. Each part's own header block then ends either with a Content-Length
// line and a blank line, or with a bare "\r\n".
const QByteArray kPartHead = "--simframe\r\nContent-Type: image/jpeg\r\n";

// `headers` must be whole lines, each ending in "\r\n", as basicAuthorization() and
// digestAuthorization() produce. The final "\r\n" closes the header block, so there is no body.
QByteArray get(const QByteArray &target, const QByteArray &headers = {})
{
    // HTTP/1.1 needs a Host header; the camera closes the connection after its answer, so no
    // Connection header is sent.
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

// An answer read to the end of its connection: status line, header lines and the rest.
WireAnswer splitAnswer(const QByteArray &raw)
{
    WireAnswer a;
    // Without a blank line there is no complete header block, and a default WireAnswer comes back.
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return a;
    // Splitting on '\n' leaves a '\r' on each line, and trimmed() removes it.
    const QList<QByteArray> lines = raw.left(end).split('\n');
    a.statusLine = lines.first().trimmed();
    // The status code sits at a fixed offset after "HTTP/1.x ". For "HTTP/1.1 200 OK", mid(9, 3)
    // is "200".
    a.status = a.statusLine.mid(9, 3).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i)
        a.headers << lines[i].trimmed();
    // Everything after the blank line is the body, whatever its framing. Chunked bodies stay
    // encoded here, and the tests undo them themselves.
    a.body = raw.mid(end + 4);
    return a;
}

// One request on a connection of its own; the camera closes it after its answer.
WireAnswer exchange(quint16 port, const QByteArray &request, bool tls = false)
{
    SimClient c;
    // If the connection fails, an empty WireAnswer is returned, and the caller's status comparison
    // fails on it.
    if (!(tls ? c.connectTls(port) : c.connectPlain(port)))
        return {};
    c.write(request);
    // Reading to the close collects answers with and without Content-Length alike.
    return splitAnswer(c.readToClose());
}

// Builds a Basic header from the fixed account name and the given password. A wrong password
// yields a well-formed header that the camera should refuse.
QByteArray basicAuthorization(const QString &password)
{
    // Basic carries "user:password" in base64 of its UTF-8 bytes; the space in the password
    // travels inside the encoding.
    return "Authorization: Basic " + (kUser + QLatin1Char(':') + password).toUtf8().toBase64() + "\r\n";
}

// An empty QSize means the bytes did not decode as JPEG.
QSize jpegSize(const QByteArray &bytes)
{
    return QImage::fromData(bytes, "JPG").size();
}

bool isJpeg(const QByteArray &bytes)
{
    // Checks the start-of-image and end-of-image markers and that the bytes decode with a
    // non-empty size. A cut-off picture fails on its missing end marker.
    return bytes.startsWith("\xff\xd8") && bytes.endsWith("\xff\xd9") && !jpegSize(bytes).isEmpty();
}

QByteArray md5Hex(const QByteArray &text)
{
    // Digest compares lower-case hex digests, which is what toHex() yields.
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

// What a client answers to a Digest challenge; "spoil" names one thing to get wrong.
QByteArray digestAuthorization(const QByteArray &challenge, const QByteArray &target, const QString &password, const QByteArray &spoil)
{
    // Takes the nonce from the challenge text. With no nonce in it, the capture is empty.
    QByteArray nonce = QRegularExpression(QStringLiteral("nonce=\"([^\"]+)\"")).match(QString::fromLatin1(challenge)).captured(1).toLatin1();
    // A well-formed 32-digit nonce that the camera never issued.
    if (spoil == "nonce")
        nonce = "0123456789abcdef0123456789abcdef";
    // A signed uri other than the requested one, so the uri check must fail even though the hash
    // itself is consistent.
    const QByteArray uri = spoil == "uri" ? QByteArray("/digest/snap.jpg?size=8x8") : target;
    // The realm is fixed here rather than read from the challenge, so a camera announcing another
    // realm would fail every Digest row.
    const QByteArray realm = "Stand-in camera", nc = "00000001", cnonce = "c0ffee";
    // HA1 = MD5(user:realm:password); a wrong password changes only this value and so the final
    // response.
    const QByteArray ha1 = md5Hex(kUser.toUtf8() + ':' + realm + ':' + password.toUtf8());
    // HA2 = MD5(method:uri). The method is always GET, so the PUT and POST requests elsewhere are
    // never signed with this function.
    const QByteArray ha2 = md5Hex("GET:" + uri);
    QByteArray header = "Authorization: Digest username=\"" + kUser.toUtf8() + "\", realm=\"" + realm + "\", nonce=\"" + nonce
                      + "\", uri=\"" + uri + "\", algorithm=MD5";
    // The "qop" spoil sends the older response MD5(HA1:nonce:HA2) without qop, nc or cnonce. The
    // camera's challenge asks for qop=auth, so this must be refused.
    if (spoil == "qop")
        header += ", response=\"" + md5Hex(ha1 + ':' + nonce + ':' + ha2) + "\"";
    else
        header += ", qop=auth, nc=" + nc + ", cnonce=\"" + cnonce + "\", response=\""
                + md5Hex(ha1 + ':' + nonce + ':' + nc + ':' + cnonce + ":auth:" + ha2) + "\"";
    // One header line, ready to pass to get().
    return header + "\r\n";
}

// The pictures of the first n parts of a stream (with or without Content-Length), read up to
// the head of the part after them; empty when the bytes break the framing.
QList<QByteArray> readParts(SimClient &c, int n, bool withLength)
{
    // On any mismatch an empty list comes back, so callers compare the count with n.
    QList<QByteArray> pictures;
    // The stream's body must begin directly with the first part's head.
    if (c.readBytes(kPartHead.size()) != kPartHead)
        return {};
    // Each round consumes one picture and also the head of the next part. When the loop ends, the
    // stream is positioned just after that head.
    while (pictures.size() < n) {
        if (withLength) {
            // The length line and the blank line after it come back together, so mid(16) skips
            // "Content-Length: " and trimmed() drops the line ends.
            const QByteArray line = c.readUntil("\r\n\r\n");
            if (!line.startsWith("Content-Length: "))
                return {};
            // Reads exactly the announced number of bytes. Any surplus or shortfall shows up in
            // the boundary check that follows.
            pictures << c.readBytes(line.mid(16).trimmed().toLongLong());
            // After the picture come its closing "\r\n" and the next part's head.
            if (c.readBytes(2 + kPartHead.size()) != "\r\n" + kPartHead)
                return {};
        } else {
            // Without a length line, the part's header block ends with this bare "\r\n".
            if (c.readBytes(2) != "\r\n")
                return {};
            // Without a length a picture ends where the next part begins.
            QByteArray picture = c.readUntil("\r\n" + kPartHead);
            // An empty read is taken as broken framing.
            if (picture.isEmpty())
                return {};
            // Removes the "\r\n" and the next part head that readUntil() returned with the
            // picture.
            picture.chop(2 + kPartHead.size());
            pictures << picture;
        }
    }
    return pictures;
}

} // namespace

namespace devicesim {
// Found through argument-dependent lookup, so a failing QCOMPARE on CameraPosition prints pan,
// tilt and zoom instead of raw bytes.
char *toString(const CameraPosition &p)
{
    return QTest::toString(QStringLiteral("pan %1 tilt %2 zoom %3").arg(p.pan).arg(p.tilt).arg(p.zoom));
}
} // namespace devicesim
// Needed for the CameraPosition column in ptzRequestsAreRecorded_data() and for QFETCH of it.
Q_DECLARE_METATYPE(devicesim::CameraPosition)

class TestSimCamera : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init() and cleanup() around each row of each test function, so each row meets a
    // fresh simulator whose counters and records start empty.
    void init();
    void cleanup();

    void snapshots_data();
    void snapshots();
    void stillFormatsAndFramings_data();
    void stillFormatsAndFramings();
    void streamParts_data();
    void streamParts();
    void streamCutAfterWholePictures_data();
    void streamCutAfterWholePictures();
    void absurdLengthInFirstPart();
    void authentication_data();
    void authentication();
    void qtClientPassesDigest_data();
    void qtClientPassesDigest();
    void protectedPathsNeedAnAccount_data();
    void protectedPathsNeedAnAccount();
    void tlsWithTestAuthority_data();
    void tlsWithTestAuthority();
    void ptzRequestsAreRecorded_data();
    void ptzRequestsAreRecorded();
    void positionDialects_data();
    void positionDialects();
    void servedConfigurationNamesTheCamera_data();
    void servedConfigurationNamesTheCamera();
    void cameraUrlOnlyInCameraComponents_data();
    void cameraUrlOnlyInCameraComponents();

private:
    // These four read the camera's state through m_sim->call(). Each one's starting value (-1 or a
    // default) is what comes back if the callback never ran.
    int pictureRequests();
    int activeStreams();
    CameraPosition position();
    QList<CameraRequest> requests();
    // Owns the running simulator. servedConfigurationNamesTheCamera() may replace it with one
    // built from other options.
    std::unique_ptr<DeviceSimThread> m_sim;
};

void TestSimCamera::init()
{
    // Test options with a camera account set, so the /basic/ and /digest/ paths ask for
    // credentials.
    DeviceSimOptions o = DeviceSimOptions::forTests();
    o.cameraUser = kUser;
    o.cameraPassword = kPassword;
    m_sim = std::make_unique<DeviceSimThread>(o);
    QString error;
    QVERIFY2(m_sim->start(&error), qPrintable(error));
    // Both camera ports must be open; a zero port would make every exchange fail to connect.
    QVERIFY(m_sim->cameraPort() != 0 && m_sim->cameraTlsPort() != 0);
}

void TestSimCamera::cleanup()
{
    // Destroys the simulator, closing its ports before the next row starts a new one.
    m_sim.reset();
}

int TestSimCamera::pictureRequests()
{
    int n = -1;
    // The lambda writes the counter into n; the test reads n only after call() returns.
    m_sim->call([&](DeviceSim &s) { n = s.camera().pictureRequests(); });
    return n;
}

int TestSimCamera::activeStreams()
{
    int n = -1;
    m_sim->call([&](DeviceSim &s) { n = s.camera().activeStreams(); });
    return n;
}

CameraPosition TestSimCamera::position()
{
    CameraPosition p;
    m_sim->call([&](DeviceSim &s) { p = s.camera().position(); });
    return p;
}

QList<CameraRequest> TestSimCamera::requests()
{
    QList<CameraRequest> r;
    m_sim->call([&](DeviceSim &s) { r = s.camera().requests(); });
    return r;
}

void TestSimCamera::snapshots_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QSize>("size");
    QTest::newRow("default size") << QByteArray("/snap.jpg") << QSize(320, 240);
    QTest::newRow("asked size") << QByteArray("/snap.jpg?size=64x48") << QSize(64, 48);
    // Each side is capped separately. 5000x4000 becomes 1920x1080 and 4000x100 becomes 1920x100,
    // as the next row shows.
    QTest::newRow("too large") << QByteArray("/snap.jpg?size=5000x4000") << QSize(1920, 1080);
    QTest::newRow("too wide") << QByteArray("/snap.jpg?size=4000x100") << QSize(1920, 100);
    // A size that does not parse falls back to the default 320x240 rather than failing.
    QTest::newRow("unreadable size") << QByteArray("/snap.jpg?size=ax0") << QSize(320, 240);
    // The Basic path gives the same pictures as the open path once the credentials are right.
    QTest::newRow("with Basic") << QByteArray("/basic/snap.jpg?size=40x30") << QSize(40, 30);
}

void TestSimCamera::snapshots()
{
    QFETCH(QByteArray, target);
    QFETCH(QSize, size);
    // Sent on every row. The open paths accept the extra header, and the /basic/ row needs it.
    const QByteArray basic = basicAuthorization(kPassword);
    QByteArray previous;
    // Two requests per row: the picture counter must reach 1 and then 2, and the second picture
    // must differ from the first.
    for (int i = 1; i <= 2; ++i) {
        const WireAnswer a = exchange(m_sim->cameraPort(), get(target, basic));
        QCOMPARE(a.statusLine, QByteArray("HTTP/1.1 200 OK"));
        QCOMPARE(a.header("Content-Type"), QByteArray("image/jpeg"));
        QCOMPARE(a.header("Content-Length"), QByteArray::number(a.body.size()));
        QVERIFY(isJpeg(a.body));
        QCOMPARE(jpegSize(a.body), size);
        QVERIFY(a.body != previous); // a new picture each time
        previous = a.body;
        QCOMPARE(pictureRequests(), i);
    }
    // Pictures raise only the picture counter. The list of camera requests holds pan/tilt/zoom
    // commands alone.
    QVERIFY(requests().isEmpty()); // pictures are not recorded as camera commands
}

void TestSimCamera::stillFormatsAndFramings_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("statusLine");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("framing"); // "length", "chunked" or "end"
    QTest::addColumn<QByteArray>("format");  // what the bytes are
    // "length" rows must carry a Content-Length equal to the body, "chunked" rows must carry
    // Transfer-Encoding and no length, and "end" rows must carry neither.
    QTest::newRow("PNG") << QByteArray("/snap.jpg?format=png&size=40x30") << QByteArray("HTTP/1.1 200 OK")
                         << QByteArray("image/png") << QByteArray("length") << QByteArray("PNG");
    // Reading up to the close goes with an HTTP/1.0 status line here.
    QTest::newRow("BMP up to the end") << QByteArray("/snap.jpg?format=bmp&framing=end&size=40x30") << QByteArray("HTTP/1.0 200 OK")
                                       << QByteArray("image/bmp") << QByteArray("end") << QByteArray("BMP");
    QTest::newRow("JPEG in chunks") << QByteArray("/snap.jpg?framing=chunked&size=400x300") << QByteArray("HTTP/1.1 200 OK")
                                    << QByteArray("image/jpeg") << QByteArray("chunked") << QByteArray("JPG");
    // Served as image/jpeg while the bytes are PPM. The check decodes with the format column, not
    // the announced type.
    QTest::newRow("PPM called JPEG") << QByteArray("/snap.jpg?format=ppm&size=40x30") << QByteArray("HTTP/1.1 200 OK")
                                     << QByteArray("image/jpeg") << QByteArray("length") << QByteArray("PPM");
}

void TestSimCamera::stillFormatsAndFramings()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, statusLine);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, framing);
    QFETCH(QByteArray, format);
    // No credentials are sent, since every target here is on the open path.
    const WireAnswer a = exchange(m_sim->cameraPort(), get(target));
    QCOMPARE(a.statusLine, statusLine);
    QCOMPARE(a.header("Content-Type"), type);
    QByteArray body = a.body;
    if (framing == "length") {
        QCOMPARE(a.header("Content-Length"), QByteArray::number(body.size()));
    } else if (framing == "chunked") {
        QCOMPARE(a.header("Transfer-Encoding"), QByteArray("chunked"));
        QVERIFY(a.header("Content-Length").isEmpty());
        // Undone: chunks of at most 1000 bytes, then the last chunk.
        QByteArray joined;
        qsizetype at = 0;
        int chunks = 0;
        for (;;) {
            // Each chunk opens with its size in hex on a line of its own. lf > at rejects an empty
            // size line.
            const qsizetype lf = body.indexOf("\r\n", at);
            QVERIFY(lf > at);
            bool ok = false;
            // toInt with base 16 reads the hex size. "3e8", for example, is 1000, the largest size
            // allowed.
            const int n = body.mid(at, lf - at).toInt(&ok, 16);
            QVERIFY(ok && n <= 1000);
            // A zero-size chunk ends the body; any trailer after it is not inspected.
            if (n == 0)
                break;
            joined += body.mid(lf + 2, n);
            // Every chunk's data must be followed by "\r\n" before the next size line.
            QCOMPARE(body.mid(lf + 2 + n, 2), QByteArray("\r\n"));
            // Skips the size line's "\r\n", n data bytes and the closing "\r\n". With n = 1000 and
            // a three-digit size line at 0, the next size starts at 3 + 2 + 1000 + 2 = 1007.
            at = lf + 2 + n + 2;
            ++chunks;
        }
        // A single chunk would not show that chunks are joined, so the 400x300 picture must span
        // at least two.
        QVERIFY(chunks > 1);
        // Later checks decode the joined data, not the chunked body.
        body = joined;
    } else {
        QVERIFY(a.header("Content-Length").isEmpty());
        QVERIFY(a.header("Transfer-Encoding").isEmpty());
    }
    QImage picture;
    QVERIFY(picture.loadFromData(body, format.constData()));
    // Only the JPEG row asks for 400x300; the others ask for 40x30.
    QCOMPARE(picture.size(), QSize(format == "JPG" ? 400 : 40, format == "JPG" ? 300 : 30));
    // One still answer counts as one picture request, whatever its format or framing.
    QCOMPARE(pictureRequests(), 1);
}

void TestSimCamera::streamParts_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("withLength");
    QTest::addColumn<QSize>("size");
    QTest::newRow("with lengths") << QByteArray("/video.mjpg") << true << QSize(320, 240);
    QTest::newRow("without lengths") << QByteArray("/video.mjpg?nolength=1") << false << QSize(320, 240);
    QTest::newRow("size and rate") << QByteArray("/video.mjpg?size=80x60&fps=30") << true << QSize(80, 60);
    // The Digest path also serves streams, and the rate is raised so three parts arrive quickly.
    QTest::newRow("with Digest") << QByteArray("/digest/video.mjpg?nolength=1&fps=30") << false << QSize(320, 240);
}

void TestSimCamera::streamParts()
{
    QFETCH(QByteArray, target);
    QFETCH(bool, withLength);
    QFETCH(QSize, size);
    QByteArray auth;
    // Digest needs a nonce first, so an unauthenticated request fetches the challenge.
    if (target.startsWith("/digest/")) {
        const WireAnswer challenge = exchange(m_sim->cameraPort(), get(target));
        QCOMPARE(challenge.status, 401);
        // Signs with the row's full target, query included, and with the right password.
        auth = digestAuthorization(challenge.header("WWW-Authenticate"), target, kPassword, {});
    }
    {
        // Scoped so the client's destruction at the end of the block ends the connection. The
        // checks after the block depend on that.
        SimClient c;
        QVERIFY(c.connectPlain(m_sim->cameraPort()));
        c.write(get(target, auth));
        // The stream's header block must match byte for byte, boundary included, which readParts()
        // relies on.
        QCOMPARE(c.readUntil("\r\n\r\n"), QByteArray("HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=simframe\r\n"
                                                      "Cache-Control: no-cache\r\nConnection: close\r\n\r\n"));
        // Three parts show that pictures keep coming on one connection.
        const QList<QByteArray> pictures = readParts(c, 3, withLength);
        QCOMPARE(pictures.size(), 3);
        for (const QByteArray &p : pictures) {
            QVERIFY(isJpeg(p));
            QCOMPARE(jpegSize(p), size);
        }
        // Neighbouring parts differ, so each part is a new picture.
        QVERIFY(pictures[0] != pictures[1] && pictures[1] != pictures[2]);
        // The shared-state counter and the control command "camera-streams" must agree while the
        // stream is open.
        QCOMPARE(activeStreams(), 1);
        QCOMPARE(m_sim->execute(QStringLiteral("camera-streams")), QStringLiteral("OK 1"));
        // A whole stream counts as one picture request, however many parts it sends. The earlier
        // 401 challenge adds nothing.
        QCOMPARE(pictureRequests(), 1);
    }
    // The reader went away: the stream ends with it.
    QTRY_COMPARE(activeStreams(), 0);
    QCOMPARE(m_sim->execute(QStringLiteral("camera-streams")), QStringLiteral("OK 0"));
}

void TestSimCamera::streamCutAfterWholePictures_data()
{
    QTest::addColumn<int>("whole");
    QTest::addColumn<bool>("withLength");
    // Zero means the camera cuts inside the very first picture, so there are no whole parts at
    // all.
    QTest::newRow("in the first picture") << 0 << true;
    QTest::newRow("after two") << 2 << true;
    QTest::newRow("after three, no lengths") << 3 << false;
}

void TestSimCamera::streamCutAfterWholePictures()
{
    QFETCH(int, whole);
    QFETCH(bool, withLength);
    SimClient c;
    QVERIFY(c.connectPlain(m_sim->cameraPort()));
    // drop=N asks the camera to close after N whole pictures. A high fps keeps the wait short.
    c.write(get("/video.mjpg?fps=30&drop=" + QByteArray::number(whole) + (withLength ? "" : "&nolength=1")));
    // splitAnswer() keeps the multipart data as the body, so the loop below walks the parts in it.
    const WireAnswer a = splitAnswer(c.readToClose());
    // The camera must have closed the connection; a reader left waiting on an open one would not
    // notice the cut.
    QVERIFY(!c.isOpen());
    QCOMPARE(a.status, 200);
    // Whole parts, then one part with its head and a part of its picture, and nothing after.
    qsizetype at = 0;
    int complete = 0;
    while (true) {
        // `at` must point at a part head on every round; the loop stops only on the last, cut
        // part.
        QCOMPARE(a.body.mid(at, kPartHead.size()), kPartHead);
        // headEnd lands just after the blank line ending the part's own headers.
        const qsizetype headEnd = a.body.indexOf("\r\n\r\n", at) + 4;
        // Takes what follows the part head up to headEnd. That is "Content-Length: N\r\n\r\n" with
        // lengths and just "\r\n" without.
        const QByteArray lengthLine = a.body.mid(at + kPartHead.size(), headEnd - at - kPartHead.size());
        QCOMPARE(lengthLine.startsWith("Content-Length: "), withLength);
        // Finds the next part's boundary. When there is none, the current part is the cut one.
        const qsizetype next = a.body.indexOf("\r\n" + kPartHead, headEnd);
        // The last picture runs to the end of the body (length -1); earlier ones stop at the
        // boundary.
        const QByteArray picture = a.body.mid(headEnd, next < 0 ? -1 : next - headEnd);
        if (next < 0) {
            QVERIFY(!picture.isEmpty());
            // The cut part keeps its start marker but lost its end marker.
            QVERIFY(picture.startsWith("\xff\xd8") && !picture.endsWith("\xff\xd9"));
            if (withLength)
                QVERIFY(picture.size() < lengthLine.mid(16).trimmed().toLongLong());
            break;
        }
        QVERIFY(isJpeg(picture));
        if (withLength)
            QCOMPARE(lengthLine, "Content-Length: " + QByteArray::number(picture.size()) + "\r\n\r\n");
        ++complete;
        // Skips the "\r\n" before the next part head so `at` lands on "--simframe".
        at = next + 2;
    }
    // Exactly the requested number of whole parts came before the cut one.
    QCOMPARE(complete, whole);
    QTRY_COMPARE(activeStreams(), 0);
}

void TestSimCamera::absurdLengthInFirstPart()
{
    SimClient c;
    QVERIFY(c.connectPlain(m_sim->cameraPort()));
    // absurd=1 makes the first part announce a length far beyond its picture.
    c.write(get("/video.mjpg?absurd=1&fps=30"));
    QVERIFY(c.readUntil("\r\n\r\n").startsWith("HTTP/1.1 200 OK\r\n"));
    // A reader trusting this length would wait for about a hundred gigabytes that never come.
    QCOMPARE(c.readUntil("\r\n\r\n"), kPartHead + "Content-Length: 99999999999\r\n\r\n");
    // The picture that follows is a whole one; the next part announces its true length.
    const QByteArray first = c.readUntil("\r\n" + kPartHead);
    // The picture is found by boundary instead. It is whole once the "\r\n" and the next part head
    // are cut off its end.
    QVERIFY(isJpeg(first.left(first.size() - 2 - kPartHead.size())));
    const QByteArray length = c.readUntil("\r\n\r\n");
    QVERIFY(length.startsWith("Content-Length: "));
    // From the second part on, the length is true, and reading exactly that many bytes must end at
    // the boundary.
    const QByteArray second = c.readBytes(length.mid(16).trimmed().toLongLong());
    QVERIFY(isJpeg(second));
    // Checks that the announced length was exact: the next bytes are the boundary, not leftover
    // picture data.
    QCOMPARE(c.readBytes(2 + kPartHead.size()), "\r\n" + kPartHead);
}

void TestSimCamera::authentication_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("scheme");   // what the client sends
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("spoil");    // what the Digest answer gets wrong
    QTest::addColumn<int>("status");
    // The Digest row asks for a size so its picture stays small.
    const QByteArray snap = "/basic/snap.jpg", digestSnap = "/digest/snap.jpg?size=16x16";
    QTest::newRow("basic: none") << snap << QByteArray() << kPassword << QByteArray() << 401;
    QTest::newRow("basic: right") << snap << QByteArray("basic") << kPassword << QByteArray() << 200;
    QTest::newRow("basic: wrong password") << snap << QByteArray("basic") << QStringLiteral("front door") << QByteArray() << 401;
    // A Digest header on the Basic path is refused. The challenge is fetched from the Digest path,
    // because the Basic path offers none.
    QTest::newRow("basic: Digest sent") << snap << QByteArray("digest") << kPassword << QByteArray() << 401;
    QTest::newRow("digest: none") << digestSnap << QByteArray() << kPassword << QByteArray() << 401;
    QTest::newRow("digest: right") << digestSnap << QByteArray("digest") << kPassword << QByteArray() << 200;
    QTest::newRow("digest: wrong response") << digestSnap << QByteArray("digest") << QStringLiteral("front door 2") << QByteArray() << 401;
    // With the "uri" spoil, the signed uri differs from the request's size=16x16 target.
    QTest::newRow("digest: other address") << digestSnap << QByteArray("digest") << kPassword << QByteArray("uri") << 401;
    // With the "nonce" spoil, the nonce was never issued by the camera.
    QTest::newRow("digest: made-up nonce") << digestSnap << QByteArray("digest") << kPassword << QByteArray("nonce") << 401;
    // With the "qop" spoil, qop is left out although the challenge asks for it.
    QTest::newRow("digest: without qop") << digestSnap << QByteArray("digest") << kPassword << QByteArray("qop") << 401;
    QTest::newRow("digest: Basic sent") << digestSnap << QByteArray("basic") << kPassword << QByteArray() << 401;
    // Commands under /digest/ pass the same check as pictures and are then recorded with that
    // prefix.
    QTest::newRow("digest: camera command") << QByteArray("/digest/ptz/move?pan=5") << QByteArray("digest") << kPassword << QByteArray() << 200;
    QTest::newRow("digest: refused command") << QByteArray("/digest/ptz/move?pan=5") << QByteArray("digest") << QStringLiteral("x") << QByteArray() << 401;
    QTest::newRow("open path") << QByteArray("/snap.jpg?size=16x16") << QByteArray() << kPassword << QByteArray() << 200;
}

void TestSimCamera::authentication()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, scheme);
    QFETCH(QString, password);
    QFETCH(QByteArray, spoil);
    QFETCH(int, status);
    // Picture rows are told apart from command rows by ".jpg" in the target. Only picture rows may
    // raise the picture counter.
    const bool digestPath = target.startsWith("/digest/"), picture = target.contains(".jpg");
    QByteArray auth;
    if (scheme == "basic") {
        auth = basicAuthorization(password);
    } else if (scheme == "digest") {
        // The challenge of the Digest path, also when the request goes to the Basic one.
        const WireAnswer challenge = exchange(m_sim->cameraPort(), get("/digest/snap.jpg"));
        QCOMPARE(challenge.status, 401);
        // Signs the row's own target with the row's password and spoil, so only the spoiled part
        // differs from a right answer.
        auth = digestAuthorization(challenge.header("WWW-Authenticate"), target, password, spoil);
    }
    // Taken after any challenge request, so only the request under test is counted.
    const int picturesBefore = pictureRequests();
    const WireAnswer a = exchange(m_sim->cameraPort(), get(target, auth));
    QCOMPARE(a.status, status);
    QCOMPARE(a.header("Content-Length"), QByteArray::number(a.body.size()));
    if (status == 401) {
        const QByteArray challenge = a.header("WWW-Authenticate");
        if (digestPath) {
            // The Digest challenge must offer qop auth, MD5 and the realm digestAuthorization()
            // hard-codes.
            QVERIFY2(challenge.startsWith("Digest realm=\"Stand-in camera\", qop=\"auth\", algorithm=MD5, nonce=\""), challenge.constData());
            // The nonce has at least 16 lower-case hex digits and is the challenge's last
            // parameter, given the $.
            QVERIFY(QRegularExpression(QStringLiteral("nonce=\"[0-9a-f]{16,}\"$")).match(QString::fromLatin1(challenge)).hasMatch());
        } else {
            QCOMPARE(challenge, QByteArray("Basic realm=\"Stand-in camera\""));
        }
        // A refused command must neither be recorded nor move the camera.
        QVERIFY(requests().isEmpty());
        QCOMPARE(position(), CameraPosition());
    } else if (picture) {
        QVERIFY(isJpeg(a.body));
    } else {
        // An accepted command answers "OK", is recorded once with its full target, and sets pan
        // from the query.
        QCOMPARE(a.body, QByteArray("OK"));
        QCOMPARE(requests().size(), 1);
        QCOMPARE(requests().first().target, QString::fromLatin1(target));
        QCOMPARE(position().pan, 5.0);
    }
    // The picture counter rises by one only for a picture answered with 200; refusals and commands
    // leave it unchanged.
    QCOMPARE(pictureRequests(), picturesBefore + (status == 200 && picture ? 1 : 0));
}

void TestSimCamera::qtClientPassesDigest_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QNetworkReply::NetworkError>("error");
    QTest::newRow("right password") << kPassword << QNetworkReply::NoError;
    QTest::newRow("wrong password") << QStringLiteral("back door") << QNetworkReply::AuthenticationRequiredError;
}

// Qt's own HTTP client answers the challenge as cameras' clients commonly do.
void TestSimCamera::qtClientPassesDigest()
{
    QFETCH(QString, password);
    QFETCH(QNetworkReply::NetworkError, error);
    QNetworkAccessManager manager;
    // Without this, a system proxy could take the loopback request.
    manager.setProxy(QNetworkProxy::NoProxy);
    // Counts how often the manager asks for credentials. Any ask after the first goes unanswered,
    // so a refusal ends the reply.
    int asked = 0;
    connect(&manager, &QNetworkAccessManager::authenticationRequired, this, [&](QNetworkReply *, QAuthenticator *auth) {
        if (++asked > 1)
            return; // no second try: the reply ends with the refusal
        // Credentials are filled in only on the first ask.
        auth->setUser(kUser);
        auth->setPassword(password);
    });
    // The query carries a comma as well as a size, so the signed uri comes from a target with more
    // than letters and digits.
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/digest/snap.jpg?size=32x24&x=a,b").arg(m_sim->cameraPort()));
    // The reply is declared after the manager and so is destroyed before it.
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
    // Waits through the challenge, the signed retry and the answer.
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(reply->error(), error);
    if (error == QNetworkReply::NoError) {
        // With the right password, one challenge was enough.
        QCOMPARE(asked, 1);
        QCOMPARE(jpegSize(reply->readAll()), QSize(32, 24));
    }
}

void TestSimCamera::protectedPathsNeedAnAccount_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::newRow("basic") << QByteArray("/basic/snap.jpg") << 403;
    QTest::newRow("digest stream") << QByteArray("/digest/video.mjpg") << 403;
    QTest::newRow("digest command") << QByteArray("/digest/ptz/move?pan=3") << 403;
    QTest::newRow("open command") << QByteArray("/ptz/move?pan=3") << 200;
}

void TestSimCamera::protectedPathsNeedAnAccount()
{
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    // An empty account leaves the protected paths with no credentials that could match.
    m_sim->call([](DeviceSim &s) { s.camera().setAccount({}, {}); });
    // Not even the account's former credentials open them.
    const QByteArray basic = basicAuthorization(kPassword);
    const WireAnswer a = exchange(m_sim->cameraPort(), get(target, basic));
    QCOMPARE(a.status, status);
    // A 403 without a challenge tells the client not to retry with credentials.
    QCOMPARE(a.header("WWW-Authenticate"), QByteArray());
    // The refused stream did not start, and no picture was counted.
    QCOMPARE(activeStreams(), 0);
    QCOMPARE(pictureRequests(), 0);
    // Only the open command moves pan, here to 3; refused commands leave it at 0.
    QCOMPARE(position().pan, status == 200 ? 3.0 : 0.0);
}

void TestSimCamera::tlsWithTestAuthority_data()
{
    QTest::addColumn<bool>("trustTestAuthority");
    QTest::newRow("test authority") << true;
    QTest::newRow("system authorities only") << false;
}

void TestSimCamera::tlsWithTestAuthority()
{
    QFETCH(bool, trustTestAuthority);
    QSslSocket s;
    // With the test authority, only its certificates are trusted; otherwise the system defaults
    // stay.
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    // setCaCertificates() replaces the list, so this row trusts the test authority alone.
    if (trustTestAuthority)
        conf.setCaCertificates(QSslCertificate::fromPath(testCloudCaFile()));
    // The handshake must fail unless the camera's chain leads to a trusted authority.
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    s.setSslConfiguration(conf);
    s.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_sim->cameraTlsPort());
    // The handshake finishes within ten seconds only when the test authority is trusted.
    QCOMPARE(s.waitForEncrypted(10000), trustTestAuthority);
    if (!trustTestAuthority) {
        // The failing row must fail because of certificate errors, which sslHandshakeErrors()
        // reports.
        QVERIFY(!s.sslHandshakeErrors().isEmpty());
        return;
    }
    QVERIFY(s.sslHandshakeErrors().isEmpty());
    // The camera's certificate names localhost as its common name.
    QCOMPARE(s.peerCertificate().subjectInfo(QSslCertificate::CommonName), QStringList{QStringLiteral("localhost")});
    s.write(get("/snap.jpg?size=24x16"));
    QByteArray raw;
    // Reads until the camera closes or ten seconds pass without data; the final readAll() picks up
    // what arrived with the close.
    while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(10000))
        raw += s.readAll();
    raw += s.readAll();
    const WireAnswer a = splitAnswer(raw);
    QCOMPARE(a.status, 200);
    QCOMPARE(a.header("Content-Length"), QByteArray::number(a.body.size()));
    QCOMPARE(jpegSize(a.body), QSize(24, 16));

    // The TLS port takes no plain request.
    SimClient plainOnTls;
    // Connecting works because the port is open; only the bytes that come back differ.
    QVERIFY(plainOnTls.connectPlain(m_sim->cameraTlsPort()));
    plainOnTls.write(get("/snap.jpg"));
    // Whatever comes back from the TLS port to plain text is not an HTTP answer.
    QVERIFY(!plainOnTls.readToClose().startsWith("HTTP/1.1"));
    // Credentials are checked over TLS as they are over the plain port.
    QCOMPARE(exchange(m_sim->cameraTlsPort(), get("/digest/video.mjpg"), true).status, 401);
}

void TestSimCamera::ptzRequestsAreRecorded_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<CameraPosition>("after");
    QTest::newRow("pan and tilt in the query") << QByteArray("GET") << QByteArray("/ptz/move?pan=30&tilt=-12.5") << QByteArray()
                                               << CameraPosition{30, -12.5, 0};
    QTest::newRow("zoom in a form") << QByteArray("POST") << QByteArray("/ptz/move") << QByteArray("zoom=4") << CameraPosition{0, 0, 4};
    QTest::newRow("both") << QByteArray("POST") << QByteArray("/ptz/move?pan=1") << QByteArray("tilt=2&zoom=3") << CameraPosition{1, 2, 3};
    QTest::newRow("centre") << QByteArray("GET") << QByteArray("/ptz/center?x=10&y=20") << QByteArray() << CameraPosition{};
    QTest::newRow("another path and method") << QByteArray("PUT") << QByteArray("/cgi-bin/ptz.cgi?pan=-7") << QByteArray("<ptz/>")
                                             << CameraPosition{-7, 0, 0};
    QTest::newRow("unreadable numbers") << QByteArray("GET") << QByteArray("/ptz/move?pan=left&tilt=5&zoom=") << QByteArray()
                                        << CameraPosition{0, 5, 0};
}

void TestSimCamera::ptzRequestsAreRecorded()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    QFETCH(CameraPosition, after);
    const QDateTime before = QDateTime::currentDateTime();
    // Every request carries a form Content-Type and a Content-Length, zero for an empty body, so
    // the camera can read the body whatever the method.
    const QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                             + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    const WireAnswer a = exchange(m_sim->cameraPort(), request);
    QCOMPARE(a.statusLine, QByteArray("HTTP/1.1 200 OK"));
    QCOMPARE(a.header("Content-Type"), QByteArray("text/plain"));
    QCOMPARE(a.body, QByteArray("OK"));
    const QList<CameraRequest> r = requests();
    QCOMPARE(r.size(), 1);
    QCOMPARE(r[0].method, QString::fromLatin1(method));
    QCOMPARE(r[0].target, QString::fromLatin1(target));
    QCOMPARE(r[0].body, body);
    // The record's time must fall between the moment before sending and now.
    QVERIFY(r[0].time >= before && r[0].time <= QDateTime::currentDateTime());
    QCOMPARE(position(), after);
    QCOMPARE(pictureRequests(), 0);
    // The control command "camera-requests" answers with a count line followed by one line per
    // recorded request.
    const QStringList listed = m_sim->execute(QStringLiteral("camera-requests")).split(QLatin1Char('\n'));
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed[0], QStringLiteral("OK 1 request(s)"));
    // section(' ', 1) drops the first space-separated field of the request line. The rest is
    // method, target and, when there is one, the body.
    QCOMPARE(listed[1].section(QLatin1Char(' '), 1), QString::fromLatin1(method + ' ' + target + (body.isEmpty() ? "" : " " + body)));
}

void TestSimCamera::positionDialects_data()
{
    QTest::addColumn<QString>("move"); // a camera request, or a control command
    QTest::addColumn<QByteArray>("dialect");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("answer");
    const QString move = QStringLiteral("/ptz/move?pan=12.5&tilt=-3.25&zoom=4.5");
    // Dialect 1 gives name=value lines with the numbers as set.
    QTest::newRow("1 after a move") << move << QByteArray("1") << QByteArray("text/plain") << QByteArray("pan=12.5\ntilt=-3.25\nzoom=4.5\n");
    // Dialect 2 scales pan and tilt by 100 and zoom by 10: 12.5 becomes 1250, -3.25 becomes -325
    // and 4.5 becomes 45.
    QTest::newRow("2 after a move") << move << QByteArray("2") << QByteArray("text/plain")
                                    << QByteArray("status.AbsPosition[0]=1250\nstatus.AbsPosition[1]=-325\nstatus.AbsPosition[2]=45\n");
    // Dialect 3 is XML with tilt as elevation and pan as azimuth, in that order.
    QTest::newRow("3 after a move") << move << QByteArray("3") << QByteArray("application/xml")
                                    << QByteArray("<PTZStatus><AbsoluteHigh>\n<elevation>-3.25</elevation>\n<azimuth>12.5</azimuth>\n"
                                                  "<absoluteZoom>4.5</absoluteZoom>\n</AbsoluteHigh></PTZStatus>");
    // With no dialect named, the answer is dialect 1.
    QTest::newRow("none named") << move << QByteArray() << QByteArray("text/plain") << QByteArray("pan=12.5\ntilt=-3.25\nzoom=4.5\n");
    // A position set through the control command reads back like one set by a camera request: 30,
    // -10 and 2 become 3000, -1000 and 20.
    QTest::newRow("2 moved from outside") << QStringLiteral("camera-position 30 -10 2") << QByteArray("2") << QByteArray("text/plain")
                                          << QByteArray("status.AbsPosition[0]=3000\nstatus.AbsPosition[1]=-1000\nstatus.AbsPosition[2]=20\n");
    QTest::newRow("3 moved from outside") << QStringLiteral("camera-position -1.5 0 10") << QByteArray("3") << QByteArray("application/xml")
                                          << QByteArray("<PTZStatus><AbsoluteHigh>\n<elevation>0</elevation>\n<azimuth>-1.5</azimuth>\n"
                                                        "<absoluteZoom>10</absoluteZoom>\n</AbsoluteHigh></PTZStatus>");
}

void TestSimCamera::positionDialects()
{
    QFETCH(QString, move);
    QFETCH(QByteArray, dialect);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, answer);
    // Targets start with '/' and go to the camera; anything else is sent as a control command.
    if (move.startsWith(QLatin1Char('/')))
        QCOMPARE(exchange(m_sim->cameraPort(), get(move.toLatin1())).status, 200);
    else
        QCOMPARE(m_sim->execute(move), QStringLiteral("OK"));
    // The dialect goes in the query only when the row names one.
    const WireAnswer a = exchange(m_sim->cameraPort(), get("/ptz/info" + (dialect.isEmpty() ? QByteArray() : "?dialect=" + dialect)));
    QCOMPARE(a.status, 200);
    QCOMPARE(a.header("Content-Type"), type);
    QCOMPARE(a.header("Content-Length"), QByteArray::number(a.body.size()));
    QCOMPARE(a.body, answer);
    // A bad command moves nothing.
    const CameraPosition p = position();
    // "two" does not parse as a number, and the command is refused.
    QVERIFY(m_sim->execute(QStringLiteral("camera-position 1 two 3")).startsWith(QStringLiteral("ERR")));
    // Neither the pan of 1 nor the zoom of 3 from the refused command took effect.
    QCOMPARE(position(), p);
}

void TestSimCamera::servedConfigurationNamesTheCamera_data()
{
    QTest::addColumn<bool>("cameraOn");
    QTest::newRow("camera on") << true;
    QTest::newRow("camera off") << false;
}

// The device serves the fixture's configuration with the camera's address in the cameras'
// "url" option and nothing else changed; the address leads to the pictures.
void TestSimCamera::servedConfigurationNamesTheCamera()
{
    QFETCH(bool, cameraOn);
    // For the camera-off row, the simulator from init() is replaced with one whose camera ports
    // are both -1.
    if (!cameraOn) {
        DeviceSimOptions o = DeviceSimOptions::forTests();
        o.cameraPort = -1;
        o.cameraTlsPort = -1;
        m_sim = std::make_unique<DeviceSimThread>(o);
        QVERIFY(m_sim->start());
    }
    // Asks the device over TLS for the configuration of profile 1; the second of the four options
    // carries the path.
    RequestText r;
    r.command = QStringLiteral("/iphone/proxygeturl");
    r.version = 3;
    r.options = QStringList{QString(), QStringLiteral("/iphone/getconfigproxy.php?Profile=1&DevType=Desktop"), QString(), QString()};
    SimClient c;
    QVERIFY(c.connectTls(m_sim->devicePort()));
    c.write(frameRequest(r));
    const WireAnswer a = c.readAnswer();
    QCOMPARE(a.status, 200);

    QFile f(defaultFixturesDir() + QStringLiteral("/config/1.xml"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray expected = f.readAll();
    const QByteArray placeholder = "url=" + QByteArray("http://127.0.0.1:0").toHex();
    // Exactly two occurrences, one per camera component, so both must be replaced.
    QCOMPARE(expected.count(placeholder), 2);
    const QString cameraUrl = QStringLiteral("http://127.0.0.1:%1").arg(m_sim->cameraPort());
    // With the camera off, the expected text keeps the placeholder. Either way, nothing else in
    // the fixture may differ.
    if (cameraOn)
        expected.replace(placeholder, "url=" + cameraUrl.toUtf8().toHex());
    // Compared byte for byte, so any change outside the two url values fails.
    QCOMPARE(a.body, expected);
    if (!cameraOn)
        return;

    QDomDocument doc;
    // Parses the served text to read the camera components' options one by one.
    QVERIFY(doc.setContent(a.body));
    QHash<QString, QHash<QString, QString>> cameras;
    const QDomNodeList comps = doc.elementsByTagName(QStringLiteral("component"));
    // Only components whose type is "camera" are kept, keyed by their description.
    for (int i = 0; i < comps.size(); ++i) {
        const QDomElement e = comps.at(i).toElement();
        if (e.firstChildElement(QStringLiteral("type")).text() != QLatin1String("camera"))
            continue;
        QHash<QString, QString> options;
        // The extra element holds comma-separated name=value pairs. section() splits at the first
        // '=' only.
        for (const QString &entry : e.firstChildElement(QStringLiteral("extra")).text().split(QLatin1Char(',')))
            options.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        cameras.insert(e.firstChildElement(QStringLiteral("desc")).text(), options);
    }
    QCOMPARE(cameras.size(), 2);
    // Most option values are hex-encoded UTF-8; size and refresh are plain and are compared as
    // they stand.
    const auto text = [](const QString &hex) { return QString::fromUtf8(QByteArray::fromHex(hex.toLatin1())); };
    const QHash<QString, QString> front = cameras.value(QStringLiteral("Front door")), garden = cameras.value(QStringLiteral("Garden"));
    QCOMPARE(text(front.value(QStringLiteral("url"))), cameraUrl);
    QCOMPARE(text(front.value(QStringLiteral("image-path"))), QStringLiteral("/video.mjpg"));
    QCOMPARE(text(front.value(QStringLiteral("info-path"))), QStringLiteral("/ptz/info?dialect=1"));
    QCOMPARE(text(front.value(QStringLiteral("pan-path"))), QStringLiteral("/ptz/move?pan=%.0f"));
    QCOMPARE(text(front.value(QStringLiteral("tilt-path"))), QStringLiteral("/ptz/move?tilt=%.0f"));
    QCOMPARE(text(front.value(QStringLiteral("zoom-path"))), QStringLiteral("/ptz/move?zoom=%.0f"));
    QCOMPARE(text(front.value(QStringLiteral("center-path"))), QStringLiteral("/ptz/center?x=[x]&y=[y]"));
    // The size option is not used by this test's requests.
    QCOMPARE(front.value(QStringLiteral("size")), QStringLiteral("640x480"));
    QCOMPARE(text(garden.value(QStringLiteral("url"))), cameraUrl);
    QCOMPARE(text(garden.value(QStringLiteral("image-path"))), QStringLiteral("/snap.jpg"));
    QCOMPARE(garden.value(QStringLiteral("refresh")), QStringLiteral("1"));

    // Garden's url plus image path gives a snapshot address on the running camera.
    const QUrl snapshot(text(garden.value(QStringLiteral("url"))) + text(garden.value(QStringLiteral("image-path"))));
    // The port comes from the served address, which shows that it leads to the camera.
    const WireAnswer picture = exchange(quint16(snapshot.port()), get(snapshot.path(QUrl::FullyEncoded).toLatin1()));
    QCOMPARE(picture.status, 200);
    // The path asks for no size, so the default 320x240 comes back.
    QCOMPARE(jpegSize(picture.body), QSize(320, 240));
}

void TestSimCamera::cameraUrlOnlyInCameraComponents_data()
{
    // The placeholder and the address to put in are both hex-encoded, as in the fixture.
    const QByteArray placeholder = QByteArray("http://127.0.0.1:0").toHex(), placed = QByteArray("http://127.0.0.1:8080").toHex();
    QTest::addColumn<QByteArray>("configuration");
    QTest::addColumn<QByteArray>("served");
    // Builds a one-line component of the given type whose extra element holds the given options.
    const auto component = [](const QByteArray &type, const QByteArray &extra) {
        return "<component><page>1</page><type>" + type + "</type><desc>x</desc><extra>" + extra + "</extra></component>\n";
    };
    // In a camera component, the url value is replaced and the other options stay.
    QTest::newRow("camera") << component("camera", "url=" + placeholder + ",size=1x1") << component("camera", "url=" + placed + ",size=1x1");
    // The placeholder is also found in upper-case hex, and the replacement comes out in lower
    // case.
    QTest::newRow("upper-case hexadecimal") << component("camera", "refresh=2,url=" + placeholder.toUpper())
                                            << component("camera", "refresh=2,url=" + placed);
    // Components of other types keep the placeholder.
    QTest::newRow("other component") << component("switch", "url=" + placeholder) << component("switch", "url=" + placeholder);
    // Only the option named exactly "url" is replaced; names that contain "url" are not.
    QTest::newRow("other option") << component("camera", "rtspurl=" + placeholder + ",urlex=" + placeholder)
                                  << component("camera", "rtspurl=" + placeholder + ",urlex=" + placeholder);
    // Only the placeholder address is replaced, not other addresses.
    QTest::newRow("another address") << component("camera", "url=" + QByteArray("http://localhost:0").toHex())
                                     << component("camera", "url=" + QByteArray("http://localhost:0").toHex());
    // An earlier non-camera component keeps its placeholder, and the camera component after it
    // still gets the address.
    QTest::newRow("camera after another") << component("switch", "url=" + placeholder) + component("camera", "url=" + placeholder)
                                          << component("switch", "url=" + placeholder) + component("camera", "url=" + placed);
}

void TestSimCamera::cameraUrlOnlyInCameraComponents()
{
    QFETCH(QByteArray, configuration);
    QFETCH(QByteArray, served);
    // Replaces the hex placeholder in the url options of camera components with the hex of the
    // given address.
    QCOMPARE(withCameraUrl(configuration, QStringLiteral("http://127.0.0.1:8080")), served);
    // With no address given, the configuration comes back unchanged.
    QCOMPARE(withCameraUrl(configuration, QString()), configuration);
}

// Needs no GUI; QImage decoding works without one.
QTEST_GUILESS_MAIN(TestSimCamera)
#include "tst_simcamera.moc"
