// A camera's picture stream from real servers on loopback: ffmpeg serving multipart JPEG (in
// chunks), lighttpd serving a still picture and a page that is no picture.
#include "MjpegStream.h"
#include "WebServers.h"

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
    QTemporaryDir m_dir;
    TestCertificates m_certs;
    LighttpdSite m_site;
    ServerProcess m_lighttpd;
};

namespace {

quint16 unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

QByteArray jpegOf(QSize size, QColor colour)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPEG", 90);
    return bytes;
}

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
    QVERIFY(m_dir.isValid());
    if (!installed(kLighttpd) || QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL("lighttpd or ffmpeg is not installed (tools/install-deps)");
        QSKIP("lighttpd or ffmpeg is not installed: run tools/install-deps");
    }
    QString error;
    QVERIFY2(makeCertificates(m_dir.path(), m_certs, &error), qPrintable(error));
    QVERIFY2(writeLighttpdSite(m_dir.filePath(QStringLiteral("site")), m_certs, m_site, &error), qPrintable(error));
    QFile still(m_site.dir + QStringLiteral("/www/snap.jpg"));
    QVERIFY(still.open(QIODevice::WriteOnly));
    still.write(jpegOf(QSize(640, 480), QColor(30, 160, 40)));
    still.close();
    QVERIFY2(m_lighttpd.start(kLighttpd, lighttpdArguments(m_site), m_site.port, &error), qPrintable(error));
}

void TestMjpegStream::cleanupTestCase()
{
    m_lighttpd.stop();
    QVERIFY(HttpCall::waitForAll(5000));
}

void TestMjpegStream::picturesFromFfmpegAtTheViewsSize()
{
    const quint16 port = unusedPort();
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-re"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=640x480:rate=25"),
                  QStringLiteral("-f"), QStringLiteral("mpjpeg"), QStringLiteral("-listen"), QStringLiteral("1"),
                  QStringLiteral("-content_type"), QStringLiteral("multipart/x-mixed-replace;boundary=ffmpeg"),
                  QStringLiteral("http://127.0.0.1:%1/").arg(port)});
    QVERIFY(ffmpeg.waitForStarted());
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
    // Decoded at the view's size: 640x480 into 160x160 keeps the ratio.
    for (const QSize &s : sizes)
        QCOMPARE(s, QSize(160, 120));
    QVERIFY(stream.decoded() >= sizes.size());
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
    MjpegStream stream(optionsFor(QStringLiteral("http://127.0.0.1:%1%2").arg(m_site.port).arg(path)), QSize(320, 320));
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
