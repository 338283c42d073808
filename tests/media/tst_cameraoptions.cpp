// The options of a camera component: camera prefixes, hexadecimal values, frame keys, and
// numbers clamped to what a view can use.
#include "CameraOptions.h"

#include <QTest>

class TestCameraOptions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void prefixesAndHexValues();
    void clamped_data();
    void clamped();
};

namespace {
// Encodes the text's UTF-8 bytes as upper-case hexadecimal, showing that upper-case digits are
// accepted.
QString hex(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toHex().toUpper());
}
} // namespace

void TestCameraOptions::prefixesAndHexValues()
{
    // Options without a CAMnn prefix go to camera 1 (index 0); CAM02 and CAM03 go to indices 1 and
    // 2. Hex encoding lets the password carry a comma and a non-ASCII letter without ending the
    // option.
    const QString extra = QStringLiteral("QUAD,CAM02url=%1,username=%2,password=%3,forceUDP=1,rtspurl=%4,"
                                         "CAM03Tunl=0,CAM03urlex=%5,pan-path=%6,ptz-method=post,size=640x480,SEQ=5")
                              .arg(hex(QStringLiteral("http://127.0.0.1:8081")), hex(QStringLiteral("anna")),
                                   hex(QStringLiteral("s3cret ö,x")), hex(QStringLiteral("rtsp://127.0.0.1/live")),
                                   hex(QStringLiteral("http://127.0.0.1:81")), hex(QStringLiteral("/ptz?pan=%.0f")));
    const CameraFrameOptions f = parseCameraOptions(extra);
    // QUAD gives four cameras, and SEQ=5 becomes 5.0 seconds.
    QVERIFY(f.quad);
    QCOMPARE(f.sequenceSeconds, 5.0);
    QCOMPARE(f.cameras.size(), 4);
    QCOMPARE(f.cameras[1].url, QStringLiteral("http://127.0.0.1:8081"));
    QVERIFY(f.cameras[0].url.isEmpty() && f.cameras[2].url.isEmpty() && f.cameras[3].url.isEmpty());
    QCOMPARE(f.cameras[0].username, QStringLiteral("anna"));
    QCOMPARE(f.cameras[0].password, QStringLiteral("s3cret ö,x"));
    QVERIFY(f.cameras[0].rtspOverUdp);
    // Camera 1 counts as RTSP through its rtspurl, while camera 2 has only an HTTP url.
    QVERIFY(f.cameras[0].isRtsp());
    QVERIFY(!f.cameras[1].isRtsp());
    // CAM03Tunl=0 sets neverRelay on camera 3.
    QVERIFY(f.cameras[2].neverRelay);
    QCOMPARE(f.cameras[2].urlex, QStringLiteral("http://127.0.0.1:81"));
    QCOMPARE(f.cameras[0].panPath, QStringLiteral("/ptz?pan=%.0f"));
    // The method "post" is upper-cased.
    QCOMPARE(f.cameras[0].ptzMethod, QByteArray("POST"));
    QCOMPARE(f.cameras[0].size, QSize(640, 480));
}

void TestCameraOptions::clamped_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<double>("refresh");
    QTest::addColumn<double>("sequence");
    QTest::addColumn<int>("cameras");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QByteArray>("method");
    // With no options: one camera, 3 s refresh, no sequence, 320 x 240 and GET.
    QTest::newRow("defaults") << "" << 3.0 << 0.0 << 1 << QSize(320, 240) << QByteArray("GET");
    // Zero timers are raised: refresh to 0.2 s and the sequence to 1 s.
    QTest::newRow("zero timers") << "refresh=0,SEQ=0" << 0.2 << 1.0 << 1 << QSize(320, 240) << QByteArray("GET");
    // Unreadable numbers fall back, but an unreadable SEQ gives 3 s rather than the 0 it has when
    // absent.
    QTest::newRow("not numbers") << "refresh=abc,SEQ=x,SCC=y,size=axb" << 3.0 << 3.0 << 1 << QSize(320, 240) << QByteArray("GET");
    QTest::newRow("zero size") << "size=0x0" << 3.0 << 0.0 << 1 << QSize(320, 240) << QByteArray("GET");
    // SCC is capped at 16 cameras, and CAM99 adds none beyond that.
    QTest::newRow("many cameras") << "SCC=500,CAM99url=41" << 3.0 << 0.0 << 16 << QSize(320, 240) << QByteArray("GET");
    // A method containing a line break is refused and GET is kept.
    QTest::newRow("method with a line break") << "ptz-method=GET\r\nX: y" << 3.0 << 0.0 << 1 << QSize(320, 240) << QByteArray("GET");
    QTest::newRow("other method") << "ptz-method=put" << 3.0 << 0.0 << 1 << QSize(320, 240) << QByteArray("PUT");
    QTest::newRow("decimal point") << "refresh=1.5" << 1.5 << 0.0 << 1 << QSize(320, 240) << QByteArray("GET");
}

void TestCameraOptions::clamped()
{
    QFETCH(QString, extra);
    QFETCH(double, refresh);
    QFETCH(double, sequence);
    QFETCH(int, cameras);
    QFETCH(QSize, size);
    QFETCH(QByteArray, method);
    const CameraFrameOptions f = parseCameraOptions(extra);
    QCOMPARE(f.cameras.size(), cameras);
    // Only camera 1's values are checked, since every row has at least one camera.
    QCOMPARE(f.cameras[0].refreshSeconds, refresh);
    QCOMPARE(f.sequenceSeconds, sequence);
    QCOMPARE(f.cameras[0].size, size);
    QCOMPARE(f.cameras[0].ptzMethod, method);
}

QTEST_GUILESS_MAIN(TestCameraOptions)
#include "tst_cameraoptions.moc"
