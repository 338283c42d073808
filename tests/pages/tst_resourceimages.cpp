// The built-in picture loader: names without regard to case, vector pictures drawn at the asked
// size and pixel ratio, raster pictures as stored, the "Images" folder as fallback, tinting and
// animated GIFs.

#include "ResourceImages.h"

#include <QDir>
#include <QGuiApplication>
#include <QMovie>
#include <QTemporaryDir>
#include <QtTest>

class TestResourceImages : public QObject
{
    Q_OBJECT

private slots:
    void init() { ResourceImages::instance().setImagesFolder(QString()); }

    void lookup_data();
    void lookup();
    void vectorDrawnAtSizeAndRatio_data();
    void vectorDrawnAtSizeAndRatio();
    void vectorIsDrawnNotUpscaled();
    void drawnPicturesAreCached();
    void rasterComesAsStored();
    void imagesFolderFallback_data();
    void imagesFolderFallback();
    void builtInWinsOverImagesFolder();
    void namesStayInImagesFolder();
    void tintKeepsTransparency();
    void colourZeroLeavesPicture();
    void invertKeepsTransparency();
    void animatedGif();
};

void TestResourceImages::lookup_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("suffix"); // empty: not found

    QTest::newRow("numbered icon") << "IM007" << ".svg";
    QTest::newRow("lower case") << "im475" << ".svg";
    QTest::newRow("mixed case") << "Im221W" << ".svg";
    QTest::newRow("full file name") << "lente.jpeg" << ".jpeg";
    QTest::newRow("full file name upper case") << "WINTER.JPEG" << ".jpeg";
    QTest::newRow("stem prefers the vector picture") << "ocpp07" << ".svg";
    QTest::newRow("named animation") << "ocpp07.gif" << ".gif";
    QTest::newRow("gif only by its file name") << "sem_bat_g1.gif" << ".gif";
    QTest::newRow("unknown") << "nosuchpicture" << "";
    QTest::newRow("start of another name") << "IM00" << "";
    QTest::newRow("name with more after the stem") << "ocpp" << "";
    QTest::newRow("not ASCII") << "IM00\u00e9" << "";
    QTest::newRow("unknown with dot") << "IM001.bmp" << "";
    QTest::newRow("empty") << "" << "";
}

void TestResourceImages::lookup()
{
    QFETCH(QString, name);
    QFETCH(QString, suffix);
    const QString path = ResourceImages::instance().pathOf(name);
    if (suffix.isEmpty()) {
        QVERIFY2(path.isEmpty(), qPrintable(path));
        QVERIFY(ResourceImages::instance().image(name).isNull());
        return;
    }
    QVERIFY2(path.startsWith(QLatin1String(":/images/")), qPrintable(path));
    QVERIFY2(path.endsWith(suffix, Qt::CaseInsensitive), qPrintable(path));
    QVERIFY(!ResourceImages::instance().image(name).isNull());
}

void TestResourceImages::vectorDrawnAtSizeAndRatio_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("dpr");
    QTest::addColumn<QSize>("pixels");

    QTest::newRow("icon at 1") << "IM001" << QSize(50, 50) << 1.0 << QSize(50, 50);
    QTest::newRow("icon at 2") << "IM001" << QSize(50, 50) << 2.0 << QSize(100, 100);
    QTest::newRow("icon at 1.5") << "IM002" << QSize(22, 22) << 1.5 << QSize(33, 33);
    QTest::newRow("stretched") << "BBclose" << QSize(60, 30) << 1.0 << QSize(60, 30);
    QTest::newRow("bad ratio taken as 1") << "IM398" << QSize(40, 40) << 0.0 << QSize(40, 40);
}

void TestResourceImages::vectorDrawnAtSizeAndRatio()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(qreal, dpr);
    QFETCH(QSize, pixels);
    const QImage img = ResourceImages::instance().image(name, size, dpr);
    QCOMPARE(img.size(), pixels);
    QCOMPARE(img.deviceIndependentSize().toSize(), size);
    // Something was drawn, and the ground stays transparent.
    int opaque = 0, clear = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const int a = qAlpha(img.pixel(x, y));
            opaque += a > 200;
            clear += a == 0;
        }
    QVERIFY(opaque > 0);
    QVERIFY(clear > 0);
}

void TestResourceImages::vectorIsDrawnNotUpscaled()
{
    // At ratio 2 the edges are drawn at full resolution: the share of partly covered pixels along
    // the outline halves, where an upscaled 1× bitmap would keep the same share of soft pixels.
    auto softShare = [](const QImage &img) {
        int soft = 0, inked = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const int a = qAlpha(img.pixel(x, y));
                if (a > 0)
                    ++inked;
                if (a > 0 && a < 255)
                    ++soft;
            }
        return double(soft) / inked;
    };
    auto &images = ResourceImages::instance();
    const QImage one = images.image(QStringLiteral("IM398"), QSize(32, 32), 1.0);
    const QImage two = images.image(QStringLiteral("IM398"), QSize(32, 32), 2.0);
    const QImage upscaled = one.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY2(softShare(two) < 0.75 * softShare(upscaled),
             qPrintable(QStringLiteral("%1 vs %2").arg(softShare(two)).arg(softShare(upscaled))));
}

void TestResourceImages::drawnPicturesAreCached()
{
    auto &images = ResourceImages::instance();
    images.clearCache();
    const QImage a = images.image(QStringLiteral("IM002"), QSize(40, 40), 1.0);
    QCOMPARE(images.cachedCount(), 1);
    const QImage b = images.image(QStringLiteral("im002"), QSize(40, 40), 1.0);
    QCOMPARE(images.cachedCount(), 1);
    QCOMPARE(a.cacheKey(), b.cacheKey());
    const QImage c = images.image(QStringLiteral("IM002"), QSize(40, 40), 2.0);
    QCOMPARE(images.cachedCount(), 2);
    QVERIFY(c.cacheKey() != a.cacheKey());

    // A caller that changes its copy does not change the cached picture.
    QImage mine = images.image(QStringLiteral("IM002"), QSize(40, 40), 1.0);
    mine.fill(Qt::red);
    QCOMPARE(images.image(QStringLiteral("IM002"), QSize(40, 40), 1.0), a);
}

void TestResourceImages::rasterComesAsStored()
{
    auto &images = ResourceImages::instance();
    QVERIFY(!images.isVector(QStringLiteral("zomer.jpeg")));
    const QSize natural = images.naturalSize(QStringLiteral("zomer.jpeg"));
    QVERIFY(natural.width() >= 400);
    const QImage stored = images.image(QStringLiteral("zomer.jpeg"));
    QCOMPARE(stored.size(), natural);
    const QImage scaled = images.image(QStringLiteral("zomer.jpeg"), QSize(100, 60), 2.0);
    QCOMPARE(scaled.size(), QSize(200, 120));
    QCOMPARE(scaled.devicePixelRatio(), 2.0);
}

void TestResourceImages::imagesFolderFallback_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");

    QTest::newRow("png by plain name") << "d9custom.png" << "d9custom" << true;
    QTest::newRow("case differs") << "D9Custom.png" << "d9CUSTOM" << true;
    QTest::newRow("name with dot") << "floor.jpg" << "floor.jpg" << true;
    QTest::newRow("name with dot, case differs") << "Floor.JPG" << "floor.jpg" << true;
    QTest::newRow("plain name is png only") << "floor.jpg" << "floor" << false;
    QTest::newRow("other name") << "d9custom.png" << "d9other" << false;
}

void TestResourceImages::imagesFolderFallback()
{
    QFETCH(QString, fileName);
    QFETCH(QString, name);
    QFETCH(bool, found);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QImage pic(7, 5, QImage::Format_ARGB32);
    pic.fill(qRgba(10, 20, 30, 255));
    QVERIFY(pic.save(dir.filePath(fileName)));

    auto &images = ResourceImages::instance();
    images.setImagesFolder(dir.path());
    const QImage img = images.image(name);
    QCOMPARE(!img.isNull(), found);
    if (found) {
        QCOMPARE(img.size(), QSize(7, 5));
        QCOMPARE(images.naturalSize(name), QSize(7, 5));
    }
}

void TestResourceImages::builtInWinsOverImagesFolder()
{
    QTemporaryDir dir;
    QImage pic(3, 3, QImage::Format_ARGB32);
    pic.fill(Qt::green);
    QVERIFY(pic.save(dir.filePath(QStringLiteral("IM001.png"))));
    auto &images = ResourceImages::instance();
    images.setImagesFolder(dir.path());
    QVERIFY(images.pathOf(QStringLiteral("IM001")).startsWith(QLatin1String(":/")));
    QVERIFY(images.image(QStringLiteral("IM001")).width() != 3);
}

void TestResourceImages::namesStayInImagesFolder()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Images")));
    QImage pic(3, 3, QImage::Format_ARGB32);
    pic.fill(Qt::green);
    QVERIFY(pic.save(dir.filePath(QStringLiteral("secret.png"))));
    QVERIFY(pic.save(dir.filePath(QStringLiteral("Images/plan.png"))));
    auto &images = ResourceImages::instance();
    images.setImagesFolder(dir.filePath(QStringLiteral("Images")));
    QVERIFY(!images.pathOf(QStringLiteral("plan")).isEmpty());
    for (const char *name : {"../secret", "../secret.png", "..\\secret.png", "sub/../../secret.png", ":/images/x"})
        QVERIFY2(images.pathOf(QString::fromLatin1(name)).isEmpty(), name);
}

void TestResourceImages::tintKeepsTransparency()
{
    auto &images = ResourceImages::instance();
    const QImage plain = images.image(QStringLiteral("IM001"), QSize(48, 48), 1.0);
    const QImage red = images.imageOfColor(QStringLiteral("IM001"), 0xFFFF0000, QSize(48, 48), 1.0);
    QCOMPARE(red.size(), plain.size());
    for (int y = 0; y < red.height(); ++y)
        for (int x = 0; x < red.width(); ++x) {
            const QRgb p = plain.pixel(x, y);
            const QRgb t = red.pixel(x, y);
            QCOMPARE(qAlpha(t), qAlpha(p));
            if (qAlpha(t) > 0) {
                QCOMPARE(qRed(t), 255);
                QCOMPARE(qGreen(t), 0);
                QCOMPARE(qBlue(t), 0);
            }
        }
    // Tinting worked on a copy: the cached picture is still the plain one.
    QCOMPARE(images.image(QStringLiteral("IM001"), QSize(48, 48), 1.0), plain);
}

void TestResourceImages::colourZeroLeavesPicture()
{
    auto &images = ResourceImages::instance();
    QCOMPARE(images.imageOfColor(QStringLiteral("IM475"), 0, QSize(30, 30), 1.0),
             images.image(QStringLiteral("IM475"), QSize(30, 30), 1.0));
    QVERIFY(images.imageOfColor(QStringLiteral("nosuchpicture"), 0xFF00FF00).isNull());
}

void TestResourceImages::invertKeepsTransparency()
{
    QImage img(2, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, qRgba(0, 0, 0, 255));
    img.setPixel(1, 0, qRgba(10, 100, 200, 128));
    img.setDevicePixelRatio(2.0);
    ResourceImages::invert(img);
    QCOMPARE(img.pixel(0, 0), qRgba(255, 255, 255, 255));
    QCOMPARE(img.pixel(1, 0), qRgba(245, 155, 55, 128));
    QCOMPARE(img.devicePixelRatio(), 2.0);

    QImage none;
    ResourceImages::invert(none);
    ResourceImages::colorize(none, 0xFFFFFFFF);
    QVERIFY(none.isNull());
}

void TestResourceImages::animatedGif()
{
    auto &images = ResourceImages::instance();
    QVERIFY(images.isAnimated(QStringLiteral("ocpp07.gif")));
    QVERIFY(images.isAnimated(QStringLiteral("SEM_ARROW_TORIGHT_L.gif")));
    QVERIFY(!images.isAnimated(QStringLiteral("ocpp07")));
    auto movie = images.movie(QStringLiteral("sem_bat_r2.gif"));
    QVERIFY(movie);
    QVERIFY(movie->isValid());
    QVERIFY(movie->frameCount() > 1);
    QVERIFY(movie->jumpToFrame(1));
    QVERIFY(!movie->currentImage().isNull());
    QVERIFY(!images.movie(QStringLiteral("IM001")));
    QVERIFY(!images.movie(QStringLiteral("nosuchpicture.gif")));
}

QTEST_MAIN(TestResourceImages)
#include "tst_resourceimages.moc"
