// A camera's picture stream from real servers on loopback: ffmpeg serving multipart JPEG (in
// chunks), decoded at the view's size as it changes, lighttpd serving a still picture and a
// page that is no picture.
#include "MjpegStream.h"
#include "StreamServers.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace webservers;

class TestMjpegStream : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void picturesFromFfmpegAtTheViewsSize();
    void stillPictureAndNoPicture_data();
    void stillPictureAndNoPicture();

private:
    streamservers::PictureSite m_pictures;
};

namespace {

HttpCallOptions optionsFor(const QString &address)
{
    HttpCallOptions options;
    options.url = QUrl(address);
    options.trust = HttpTrust::Device;
    options.readTimeoutMs = 5000;
    return options;
}

} // namespace

void TestMjpegStream::initTestCase()
{
    REQUIRE_STREAM_PROGRAMS();
    QString error;
    QVERIFY2(m_pictures.start(&error), qPrintable(error));
}

void TestMjpegStream::cleanupTestCase()
{
    m_pictures.lighttpd.stop();
    QVERIFY(HttpCall::waitForAll(5000));
}

void TestMjpegStream::picturesFromFfmpegAtTheViewsSize()
{
    const quint16 port = freePort();
    QProcess ffmpeg;
    QVERIFY(streamservers::startFfmpegStream(ffmpeg, QStringLiteral("640x480"), QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    const auto end = qScopeGuard([&ffmpeg] {
        ffmpeg.kill();
        ffmpeg.waitForFinished();
    });
    MjpegStream stream(optionsFor(QStringLiteral("http://127.0.0.1:%1/").arg(port)), QSize(160, 160));
    QList<QSize> sizes;
    int ended = 0;
    stream.onFrame = [&](const QImage &img) { sizes << img.size(); };
    stream.onEnded = [&](int, int, const QString &) { ++ended; };
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
        if (!stream.running() && sizes.isEmpty()) {
            ended = 0;
            stream.start(); // again while ffmpeg is still opening its port
        }
        return sizes.size() >= 5;
    }()), 15000);
    // Decoded at the view's size: 640x480 into 160x160 keeps the ratio; the camera's own size
    // is told beside.
    for (const QSize &s : sizes)
        QCOMPARE(s, QSize(160, 120));
    QCOMPARE(stream.cameraSize(), QSize(640, 480));
    // The view grew: the next pictures come larger on the same connection (ffmpeg serves one
    // client: a new connection would bring none).
    stream.setSize(QSize(480, 480));
    QTRY_VERIFY_WITH_TIMEOUT(sizes.last() == QSize(480, 360), 10000);
    const qsizetype grown = sizes.size();
    QTRY_VERIFY_WITH_TIMEOUT(sizes.size() >= grown + 3, 10000);
    for (qsizetype i = grown; i < sizes.size(); ++i)
        QCOMPARE(sizes[i], QSize(480, 360));
    // Stopped: the connection closes (ffmpeg, serving one client, ends) and no picture follows.
    stream.stop();
    QTRY_COMPARE_WITH_TIMEOUT(ffmpeg.state(), QProcess::NotRunning, 10000);
    const qsizetype shown = sizes.size();
    QCoreApplication::processEvents();
    QCOMPARE(sizes.size(), shown);
    QCOMPARE(ended, 0);
}

void TestMjpegStream::stillPictureAndNoPicture_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("status");
    QTest::newRow("still picture") << "/snap.jpg" << 1 << int(HttpStatus::Ok);
    QTest::newRow("a text, no picture") << "/index.txt" << 0 << int(HttpStatus::Malformed);
}

void TestMjpegStream::stillPictureAndNoPicture()
{
    QFETCH(QString, path);
    QFETCH(int, frames);
    QFETCH(int, status);
    MjpegStream stream(optionsFor(QStringLiteral("http://127.0.0.1:%1%2").arg(m_pictures.site.port).arg(path)), QSize(320, 320));
    QList<QImage> shown;
    QList<std::pair<int, QString>> ended;
    stream.onFrame = [&](const QImage &img) { shown << img; };
    stream.onEnded = [&](int s, int, const QString &why) { ended.append({s, why}); };
    stream.start();
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 10000);
    QTRY_COMPARE(shown.size(), frames);
    QCOMPARE(ended[0].first, status);
    if (frames) {
        QCOMPARE(shown[0].size(), QSize(320, 240));
        const QColor c = shown[0].pixelColor(160, 120);
        QVERIFY2(qAbs(c.green() - 160) < 20 && c.red() < 60, qPrintable(c.name()));
    } else {
        QVERIFY2(ended[0].second.contains(QLatin1String("text/plain")), qPrintable(ended[0].second));
    }
}

QTEST_MAIN(TestMjpegStream)
#include "tst_mjpegstream.moc"
