// The pictures of a camera's multipart stream: by length or by boundary, in any pieces, within
// bounds; and the stream ffmpeg serves, read from the real program on loopback.
#include "HttpMessage.h"
#include "MultipartReader.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <limits>

class TestMultipart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void boundaryOfContentType_data();
    void boundaryOfContentType();
    void picturesInAnyPieces_data();
    void picturesInAnyPieces();
    void boundsEndTheStream_data();
    void boundsEndTheStream();
    void streamFromFfmpeg();
};

namespace {

// Appends the stream in pieces of the given size, with mid clamping the last one, and drains every
// picture next yields after each append.
QList<QByteArray> readAll(MultipartReader &r, const QByteArray &stream, qsizetype piece)
{
    QList<QByteArray> out;
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        r.append(stream.mid(at, piece));
        while (auto p = r.next())
            out << *p;
    }
    return out;
}

} // namespace

void TestMultipart::boundaryOfContentType_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("boundary");
    QTest::newRow("ffmpeg") << QByteArray("multipart/x-mixed-replace;boundary=ffmpeg") << QByteArray("ffmpeg");
    // Leading dashes are stripped from the boundary.
    QTest::newRow("blank and dashes") << QByteArray("multipart/x-mixed-replace; boundary=--myboundary") << QByteArray("myboundary");
    // The parameter name matches in any case. Quotes are removed, and later parameters are
    // ignored.
    QTest::newRow("quoted, other case") << QByteArray("multipart/x-mixed-replace; Boundary=\"a b\"; charset=x") << QByteArray("a b");
    QTest::newRow("none") << QByteArray("multipart/x-mixed-replace") << QByteArray();
    // A 71-character boundary is refused, and the result is empty.
    QTest::newRow("too long") << QByteArray("multipart/x-mixed-replace; boundary=") + QByteArray(71, 'x') << QByteArray();
}

void TestMultipart::boundaryOfContentType()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, boundary);
    QCOMPARE(MultipartReader::boundaryOf(contentType), boundary);
}

void TestMultipart::picturesInAnyPieces_data()
{
    QTest::addColumn<QByteArray>("boundary");
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QList<QByteArray>>("pictures");
    // The picture holds a boundary line inside it. It is read by its length, 34 bytes, so that
    // line does not split it.
    const QByteArray a("\xff\xd8 picture one \r\n--ffmpeg inside \xff\xd9", 34);
    const QByteArray b("\xff\xd8 two\xff\xd9");
    // As ffmpeg writes it: lower-case "length", the boundary line before each part.
    QTest::newRow("by length, ffmpeg's case") << QByteArray("ffmpeg")
        << "--ffmpeg\r\nContent-type: image/jpeg\r\nContent-length: " + QByteArray::number(a.size()) + "\r\n\r\n" + a +
               "\r\n--ffmpeg\r\nContent-type: image/jpeg\r\nContent-length: " + QByteArray::number(b.size()) + "\r\n\r\n" + b + "\r\n"
        << QList<QByteArray>{a, b};
    // With no boundary known, the lengths alone frame the parts. "Content-Length:" without a blank
    // is accepted, and the last picture needs no trailing line end.
    QTest::newRow("by length, upper case, no boundary known") << QByteArray()
        << "--x\r\nCONTENT-LENGTH: " + QByteArray::number(b.size()) + "\r\n\r\n" + b + "\r\n--x\r\nContent-Length:" +
               QByteArray::number(b.size()) + "\r\n\r\n" + b
        << QList<QByteArray>{b, b};
    // Parts without a length end at the next boundary line.
    QTest::newRow("by boundary") << QByteArray("frame")
        << "--frame\r\nContent-Type: image/jpeg\r\n\r\n" + b + "\r\n--frame\r\nContent-Type: image/jpeg\r\n\r\n" + b +
               "x\r\n--frame\r\n"
        << QList<QByteArray>{b, b + 'x'};
    // With bare LF line ends, the LF before the next boundary line is not part of the picture.
    QTest::newRow("bare line ends") << QByteArray("frame")
        << "--frame\nContent-Type: image/jpeg\n\n" + b + "\n--frame\n"
        << QList<QByteArray>{b};
}

void TestMultipart::picturesInAnyPieces()
{
    QFETCH(QByteArray, boundary);
    QFETCH(QByteArray, stream);
    QFETCH(QList<QByteArray>, pictures);
    // The whole stream at once, then pieces of 1, 2, 7 and 13, so boundaries and header lines fall
    // across appends.
    for (qsizetype piece : {stream.size(), qsizetype(1), qsizetype(2), qsizetype(7), qsizetype(13)}) {
        MultipartReader r(boundary);
        const QList<QByteArray> got = readAll(r, stream, piece);
        QVERIFY2(!r.failed(), qPrintable(r.error()));
        QCOMPARE(got, pictures);
    }
}

void TestMultipart::boundsEndTheStream_data()
{
    QTest::addColumn<QByteArray>("boundary");
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("before"); // pictures read before the fault
    // One good 3-byte picture comes first, so each row shows that pictures read before the fault
    // are kept.
    const QByteArray ok("--b\r\nContent-Length: 3\r\n\r\nabc\r\n");
    // A length beyond the bound, a length with a letter, a 9000-byte line with no end and 70
    // header lines each end the stream after that one picture.
    QTest::newRow("absurd length") << QByteArray("b") << ok + "--b\r\nContent-Length: 99999999999\r\n\r\n" << 1;
    QTest::newRow("length not a number") << QByteArray("b") << ok + "--b\r\nContent-Length: 12a\r\n\r\n" << 1;
    QTest::newRow("endless line") << QByteArray("b") << ok + QByteArray(9000, 'h') << 1;
    QTest::newRow("too many headers") << QByteArray("b") << ok + QByteArray("X: y\r\n").repeated(70) << 1;
    // Without a length or a known boundary, a part has no way to end, so the reader fails.
    QTest::newRow("no length, no boundary") << QByteArray() << ok + "--b\r\nContent-Type: image/jpeg\r\n\r\nxyz" << 1;
    // Without a length, the part grows to 2000 bytes with no boundary, past the bound of 1000.
    QTest::newRow("part without end") << QByteArray("b") << "--b\r\n\r\n" + QByteArray(2000, 'p') << 0;
}

void TestMultipart::boundsEndTheStream()
{
    QFETCH(QByteArray, boundary);
    QFETCH(QByteArray, stream);
    QFETCH(int, before);
    // The second argument bounds the reader at 1000, which the overlong parts and lines exceed.
    MultipartReader r(boundary, 1000);
    const QList<QByteArray> got = readAll(r, stream, 64);
    QVERIFY(r.failed());
    QCOMPARE(got.size(), before);
    // Once failed, nothing more is read.
    r.append("--b\r\nContent-Length: 3\r\n\r\nabc\r\n");
    QVERIFY(!r.next());
}

// ffmpeg serving a test pattern as multipart JPEG on loopback: the pictures read are JPEGs of
// the pattern's size.
void TestMultipart::streamFromFfmpeg()
{
    // If ffmpeg is missing, the test fails under CI and is skipped elsewhere.
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL("ffmpeg is not installed (tools/install-deps)");
        QSKIP("ffmpeg is not installed: run tools/install-deps");
    }
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    // -re paces output in real time. testsrc draws 320x240 frames at 25 per second. The mpjpeg
    // format with -listen 1 serves them over HTTP with the boundary "ffmpeg".
    server.start(ffmpeg, {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                          QStringLiteral("-re"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("testsrc=size=320x240:rate=25"), QStringLiteral("-f"), QStringLiteral("mpjpeg"),
                          QStringLiteral("-listen"), QStringLiteral("1"), QStringLiteral("-content_type"),
                          QStringLiteral("multipart/x-mixed-replace;boundary=ffmpeg"),
                          QStringLiteral("http://127.0.0.1:%1/").arg(port)});
    QVERIFY(server.waitForStarted());
    // The guard kills ffmpeg and waits for it on every exit, including a failed check.
    const auto stop = qScopeGuard([&server] {
        server.kill();
        server.waitForFinished();
    });
    QTcpSocket sock;
    // ffmpeg starts listening a moment after it starts, so connecting is retried for up to 10 s.
    // Each try aborts the last one and waits 200 ms.
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
        if (sock.state() == QAbstractSocket::ConnectedState)
            return true;
        sock.abort();
        sock.connectToHost(QHostAddress::LocalHost, port);
        return sock.waitForConnected(200);
    }()), 10000);
    sock.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray head;
    // Reads until the blank line that ends the head arrives.
    QTRY_VERIFY_WITH_TIMEOUT((head += sock.readAll(), head.contains("\r\n\r\n")), 10000);
    const qsizetype end = head.indexOf("\r\n\r\n");
    QByteArray contentType;
    // Lines are split on LF and keep their CR, which trimmed removes. mid(13) skips the 13
    // characters of "content-type:".
    for (const QByteArray &line : head.left(end).split('\n'))
        if (line.toLower().startsWith("content-type:"))
            contentType = line.mid(13).trimmed();
    QVERIFY2(contentType.startsWith("multipart/x-mixed-replace"), contentType.constData());
    // ffmpeg sends the stream in chunks.
    QVERIFY(head.left(end).toLower().contains("transfer-encoding: chunked"));
    // The allowance is unbounded because a stream has no end.
    HttpMessage::ChunkDecoder chunks(std::numeric_limits<qint64>::max());
    MultipartReader reader(MultipartReader::boundaryOf(contentType));
    // Decodes whatever chunked bytes have arrived and passes the decoded body on to the multipart
    // reader.
    const auto feed = [&](const QByteArray &bytes) {
        QByteArrayView in(bytes);
        QByteArray body;
        chunks.feed(in, body);
        reader.append(body);
    };
    // Bytes that came with the head are already body.
    feed(head.mid(end + 4));
    QList<QByteArray> pictures;
    // Polls until three pictures arrive or the reader fails.
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
        feed(sock.readAll());
        while (auto p = reader.next())
            pictures << *p;
        return pictures.size() >= 3 || reader.failed();
    }()), 10000);
    QVERIFY2(!reader.failed(), qPrintable(reader.error()));
    for (const QByteArray &p : pictures) {
        // Each picture must decode as a JPEG of the pattern's 320x240 size.
        const QImage img = QImage::fromData(p, "JPEG");
        QCOMPARE(img.size(), QSize(320, 240));
    }
}

QTEST_GUILESS_MAIN(TestMultipart)
#include "tst_multipart.moc"
