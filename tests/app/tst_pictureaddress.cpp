// A configuration whose picture list names a web address: the picture is fetched from a real
// web server (lighttpd on loopback, plain and TLS with the test authority) and shows as the
// custom icon of the cell that uses it.
#include "AppWindow.h"
#include "BaseCell.h"
#include "CloudApi.h"
#include "Design.h"
#include "Helpers.h"
#include "LocalImageCache.h"
#include "PageComponent.h"
#include "Settings.h"
#include "WebServers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace webservers;

class TestPictureAddress : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void pictureFromTheWebShowsInItsCell_data();
    void pictureFromTheWebShowsInItsCell();

private:
    QTemporaryDir m_dir;
    TestCertificates m_certs;
    LighttpdSite m_site;
    ServerProcess m_server;
    QString m_error;
};

namespace {

// Upper-case hexadecimal of the UTF-8 bytes, as configurations carry addresses.
QString hexText(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toHex().toUpper());
}

QByteArray pngOf(QColor colour)
{
    QImage img(24, 24, QImage::Format_ARGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// The stand-in house's configuration with the menu's link to the living room showing custom icon 7,
// which the picture list fetches from that address.
QString configuration(const QString &address)
{
    QFile f(QStringLiteral(HOVRA_DEVICESIM_FIXTURES "/config/1.xml"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString xml = QString::fromUtf8(f.readAll());
    // A link to a page shows that page's options.
    xml.replace(QStringLiteral("<type>page</type><desc>Living room</desc><statusgroup></statusgroup><sendgroup></sendgroup><value>2</value><extra>icon=12</extra>"),
                QStringLiteral("<type>page</type><desc>Living room</desc><statusgroup></statusgroup><sendgroup></sendgroup><value>2</value><extra>Image=IM999,IconID=7</extra>"));
    xml.replace(QStringLiteral("<limageURL></limageURL>"), QStringLiteral("<limageURL>%1</limageURL>").arg(hexText(address)));
    return xml;
}

BaseCell *cellNamed(QWidget *root, const QString &name)
{
    for (BaseCell *c : root->findChildren<BaseCell *>())
        if (c->leftLabel.text == name && c->isVisible())
            return c;
    return nullptr;
}

// The share of the cell's icon area that is painted in that colour.
double shareOf(BaseCell *cell, QColor colour)
{
    if (!cell || !cell->iconImage || !cell->iconImage->isVisible())
        return 0;
    const QImage shot = cell->iconImage->grab().toImage();
    int hits = 0, all = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) {
            const QColor c = shot.pixelColor(x, y);
            ++all;
            hits += qAbs(c.red() - colour.red()) < 40 && qAbs(c.green() - colour.green()) < 40 &&
                    qAbs(c.blue() - colour.blue()) < 40;
        }
    return all ? double(hits) / all : 0;
}

} // namespace

void TestPictureAddress::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (!installed(kLighttpd)) {
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL("lighttpd is not installed (tools/install-deps)");
        QSKIP("lighttpd is not installed: run tools/install-deps");
    }
    QVERIFY2(makeCertificates(m_dir.path(), m_certs, &m_error), qPrintable(m_error));
    QVERIFY2(writeLighttpdSite(m_dir.filePath(QStringLiteral("site")), m_certs, m_site, &m_error), qPrintable(m_error));
    QFile red(m_site.dir + QStringLiteral("/www/red.png"));
    QVERIFY(red.open(QIODevice::WriteOnly));
    red.write(pngOf(QColor(220, 20, 20)));
    red.close();
    QVERIFY2(m_server.start(kLighttpd, lighttpdArguments(m_site), m_site.port, &m_error), qPrintable(m_error));
}

void TestPictureAddress::cleanupTestCase()
{
    m_server.stop();
}

void TestPictureAddress::pictureFromTheWebShowsInItsCell_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::newRow("http") << "http";
    QTest::newRow("https, the system's authorities and the extra one") << "https";
}

void TestPictureAddress::pictureFromTheWebShowsInItsCell()
{
    QFETCH(QString, scheme);
    QTemporaryDir data;
    setDataDirOverride(data.path());
    // A web server other than the device's is checked against the trusted authorities; the
    // test authority stands in for the system's.
    setCloudCaFile(m_certs.caFile);
    const quint16 port = scheme == QLatin1String("https") ? m_site.tlsPort : m_site.port;
    const QString address = QStringLiteral("%1://127.0.0.1:%2/red.png").arg(scheme).arg(port);

    MainWindow window(appTestOptions());
    Controller &d = window.controller();
    d.sendHook = [](DeviceRequest *, Controller::Route) {};
    Settings *a = d.currentAccount();
    a->LocalHost = QStringLiteral("192.0.2.1"); // the device is elsewhere: an ordinary web server
    a->Profile = 1;
    // The classic design draws custom icons in their own colours (design one tints them).
    a->designType = 0;
    a->designColorScheme = 1;
    a->preferedDesign = -2;
    Design::setDesign(0, 1, false, false);
    QVERIFY(showExposed(window, QSize(1000, 700)));
    QVERIFY(d.parseProfileXML(configuration(address)));
    QTRY_VERIFY(d.layout != nullptr);

    // The menu shows the link to the living room; its icon turns into the fetched picture.
    QTRY_VERIFY(cellNamed(&window, QStringLiteral("Living room")) != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(LocalImageCache::instance() && !LocalImageCache::instance()->getImage(7, 1).isNull(), 10000);
    QTRY_VERIFY2_WITH_TIMEOUT(shareOf(cellNamed(&window, QStringLiteral("Living room")), QColor(220, 20, 20)) > 0.5,
                              "the icon does not show the picture", 10000);
    LocalImageCache *cache = LocalImageCache::instance();
    QVERIFY(cache);
    QCOMPARE(cache->getImage(7, 1).pixelColor(3, 3), QColor(220, 20, 20));
    QCOMPARE(d.httpCallCount(), 0);
    QDir().mkpath(QStringLiteral(HOVRA_GRAB_DIR));
    QVERIFY(window.grab().save(QStringLiteral(HOVRA_GRAB_DIR "/pictureaddress-%1.png").arg(scheme)));
    setCloudCaFile({});
    window.shutdown();
}

QTEST_MAIN(TestPictureAddress)
#include "tst_pictureaddress.moc"
