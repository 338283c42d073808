// The picture cache: the account's list, fetching one picture at a time through the controller,
// the stored files, lookups, numbered icons, tinting, animated GIFs, damaged bytes and the
// exchange of two accounts' pictures.

#include "DeviceSimThread.h"
#include "Controller.h"
#include "LocalImageCache.h"
#include "ResourceImages.h"
#include "SimCerts.h"
#include "Connector.h"
#include "Settings.h"
#include "Helpers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

struct Sent
{
    DeviceRequest *r;
    Controller::Route route;
};

QByteArray pngOf(const QImage &img)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

QByteArray png(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return pngOf(img);
}

ImageInfo entry(int id, int version, int itype = 0, int profile = 3, const QString &url = QString())
{
    ImageInfo e;
    e.identifier = id;
    e.localName = QStringLiteral("pic%1.png").arg(id);
    e.profile = profile;
    e.version = version;
    e.itype = itype;
    e.loadUrl = url;
    return e;
}

QByteArray fileBytes(const QString &fn)
{
    QFile f(fn);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &fn, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(fn).absolutePath());
    QFile f(fn);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A BMP header that claims a picture of w × h pixels, followed by a few bytes.
QByteArray bmpClaiming(qint32 w, qint32 h)
{
    QByteArray b(54, '\0');
    b[0] = 'B';
    b[1] = 'M';
    qToLittleEndian<quint32>(54 + 16, b.data() + 2);
    qToLittleEndian<quint32>(54, b.data() + 10);
    qToLittleEndian<quint32>(40, b.data() + 14);
    qToLittleEndian<qint32>(w, b.data() + 18);
    qToLittleEndian<qint32>(h, b.data() + 22);
    qToLittleEndian<quint16>(1, b.data() + 26);
    qToLittleEndian<quint16>(24, b.data() + 28);
    return b + QByteArray(16, '\x7f');
}

// A GIF header whose screen is w × h, with nothing after it.
QByteArray gifClaiming(quint16 w, quint16 h)
{
    QByteArray b("GIF89a");
    b.resize(13);
    qToLittleEndian<quint16>(w, b.data() + 6);
    qToLittleEndian<quint16>(h, b.data() + 8);
    b[10] = 0;
    b[11] = 0;
    b[12] = 0;
    return b;
}

QString imageFile(int account, int profile, int id)
{
    return QDir(getDataDir()).filePath(QStringLiteral("LImages/a%1/p%2i%3.dat").arg(account).arg(profile).arg(id));
}

// The list as stored in the account's list file.
std::vector<ImageInfo> storedList(int account)
{
    ImageInfoList l;
    l.loadFromFile(ImageInfoList::listFileName(account));
    return l.info;
}

} // namespace

class TestLocalImages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fetchesOneAtATimeInListOrder();
    void failureSkipsUntilListIsReadAgain();
    void damagedBytesAreNotStored_data();
    void damagedBytesAreNotStored();
    void damagedStoredFileGivesNone();
    void versionChangeRefetches();
    void answerForReplacedVersionIsDropped();
    void configurationAnswerRestartsFetch();
    void missingFileIsFetchedAgain();
    void loadUrlPictures();
    void lookupByIdAndType();
    void demoPictures_data();
    void demoPictures();
    void icons_data();
    void icons();
    void customIconStretched();
    void tinting();
    void resourceNamesStayInFolder_data();
    void resourceNamesStayInFolder();
    void animatedGifPlaysInLabel();
    void switchAccountImages();
    void fetchThroughDevice();

private:
    std::unique_ptr<Controller> makeController(int profile = 3);
    void answer(int i, const QByteArray &bytes);
    void failRequest(int i);
    int fetchedId(int i) const;
    QList<DeviceRequest *> imageFetches() const;

    // Owns the temporary data folder for one test; init makes a new one and cleanup destroys it,
    // so no list file or picture survives from one test to the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Each request the controller would have sent, in sending order; answer, failRequest and
    // fetchedId index into it, so index 0 is the first fetch of the test.
    QList<Sent> m_sent;
};

// The data folder is pointed at a fresh temporary folder, so every test starts with no stored list
// and no pictures. m_sent is cleared because its pointers belong to the previous test's
// controller.
void TestLocalImages::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    setDataDirOverride(m_dir->path());
    m_sent.clear();
}

// The override is cleared before the folder is deleted, so getDataDir never names a folder that no
// longer exists.
void TestLocalImages::cleanup()
{
    setDataDirOverride(QString());
    m_dir.reset();
}

// A controller with one account, number 0, so stored files land under LImages/a0. The profile
// number reaches both the request body and the file name, e.g. profile 3 gives p3i5.dat. The send
// hook records requests instead of sending them.
std::unique_ptr<Controller> TestLocalImages::makeController(int profile)
{
    auto d = std::make_unique<Controller>();
    auto a = std::make_unique<Settings>();
    a->Username = QStringLiteral("demo");
    a->Password = QStringLiteral("demo1234");
    a->SharedKey = QStringLiteral("house-key");
    a->MD5 = QStringLiteral("m5");
    a->Profile = profile;
    a->LocalHost = QStringLiteral("127.0.0.1");
    d->prefs.accounts.push_back(std::move(a));
    d->prefs.accountNumber = 0;
    // The hook captures this, so it stays valid only while the test object lives, which is longer
    // than any controller made here.
    d->sendHook = [this](DeviceRequest *r, Controller::Route route) { m_sent.append({r, route}); };
    return d;
}

// Fakes a successful device answer for the i-th recorded request: status 200 and the given bytes,
// reported through Controller::instance(). The cache then stores or rejects the bytes and asks for
// its next picture, which appends a new entry to m_sent.
void TestLocalImages::answer(int i, const QByteArray &bytes)
{
    DeviceRequest *r = m_sent.at(i).r;
    r->statusCode = 200;
    r->requestData = bytes;
    Controller::instance()->requestSucceeded(r);
}

// Fakes a failed request: it sets a nonzero error number and reports the failure, so the cache
// moves on without storing anything.
void TestLocalImages::failRequest(int i)
{
    DeviceRequest *r = m_sent.at(i).r;
    r->errorNr = 103;
    Controller::instance()->requestFailed(r);
}

// The request's nid carries the picture id, as fetchesOneAtATimeInListOrder checks for id 5.
int TestLocalImages::fetchedId(int i) const
{
    return m_sent.at(i).r->nid;
}

QList<DeviceRequest *> TestLocalImages::imageFetches() const
{
    QList<DeviceRequest *> out;
    for (const Sent &s : m_sent)
        if (s.r->toDo == 51)
            out << s.r;
    return out;
}

void TestLocalImages::fetchesOneAtATimeInListOrder()
{
    auto d = makeController();
    LocalImageCache cache(d.get());
    // Three entries in the order 5, 3, 9. The fetch order follows list order, not id order, so 3
    // comes second.
    cache.processImageArray({entry(5, 1), entry(3, 1, 1), entry(9, 2)});

    // One request, for the first picture, asked through the device.
    QCOMPARE(m_sent.size(), 1);
    const DeviceRequest *r = m_sent[0].r;
    QCOMPARE(r->toDo, 51);
    QCOMPARE(r->nid, 5);
    QCOMPARE(r->postCommand, QStringLiteral("/iphone/proxygeturlP"));
    // The body carries the device path, then the query built from the account's profile (3) and
    // the picture id (5).
    QVERIFY(r->postBody->join(QString()).contains(QStringLiteral("/iphone/getImage.php\r\nProfile=3&imageID=5\r\n")));
    QCOMPARE(m_sent[0].route, Controller::Route::OneShot);
    QCOMPARE(cache.fetching(), std::optional<int>(5));

    const QByteArray five = png(8, 4, Qt::red);
    answer(0, five);
    // The stored file holds exactly the received bytes; they are not encoded again.
    QCOMPARE(fileBytes(imageFile(0, 3, 5)), five);
    // The answer for 5 at once starts the fetch for the next entry, id 3, so answering is what
    // drives the queue.
    QCOMPARE(m_sent.size(), 2);
    QCOMPARE(fetchedId(1), 3);
    // The list file knows the stored picture at once.
    auto stored = storedList(0);
    QCOMPARE(int(stored.size()), 3);
    // Entry 0 is marked loaded on disk while entry 1 is still unfetched, so a crash between
    // fetches would keep the finished work.
    QVERIFY(stored[0].loaded);
    QVERIFY(!stored[1].loaded);

    const QByteArray three = png(2, 2, Qt::blue);
    answer(1, three);
    QCOMPARE(fetchedId(2), 9);
    answer(2, png(1, 1, Qt::green));
    QCOMPARE(m_sent.size(), 3);
    // After the third answer no request is pending and none is added, so m_sent stays at 3.
    QCOMPARE(cache.fetching(), std::nullopt);
    for (const ImageInfo &e : storedList(0))
        QVERIFY2(e.loaded && !e.loading, qPrintable(QString::number(e.identifier)));
    QCOMPARE(fileBytes(imageFile(0, 3, 3)), three);
    // No stray temporary files beside the pictures.
    QCOMPARE(QDir(QFileInfo(imageFile(0, 3, 3)).absolutePath()).entryList(QDir::Files).size(), 3);
}

void TestLocalImages::failureSkipsUntilListIsReadAgain()
{
    auto d = makeController();
    LocalImageCache cache(d.get());
    cache.processImageArray({entry(1, 1), entry(2, 1)});
    // The failure for picture 1 moves the cache straight on to picture 2.
    failRequest(0);
    QCOMPARE(m_sent.size(), 2);
    QCOMPARE(fetchedId(1), 2);
    answer(1, png(3, 3, Qt::black));
    // The failed one is not asked again in this run ...
    QCOMPARE(m_sent.size(), 2);
    QVERIFY(!QFile::exists(imageFile(0, 3, 1)));
    QVERIFY(!cache.findImageInfo(1)->loaded);
    // ... but after the list was read again.
    cache.load();
    cache.tryLoadNextImage();
    QCOMPARE(m_sent.size(), 3);
    QCOMPARE(fetchedId(2), 1);
}

void TestLocalImages::damagedBytesAreNotStored_data()
{
    // Each row gives bytes that must never be stored as a picture.
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = png(20, 20, Qt::red);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("an error page") << QByteArray("<html><body>404 Not Found</body></html>");
    // 33 bytes is the 8-byte PNG signature plus the IHDR chunk (4 length, 4 type, 13 data, 4 CRC).
    // The header is intact but no pixel data follows.
    QTest::newRow("png header only") << good.left(33);
    QTest::newRow("png cut short") << good.left(good.size() / 2);
    // The header claims 60000 × 60000, but only 16 data bytes follow.
    QTest::newRow("bmp claiming 60000 x 60000") << bmpClaiming(60000, 60000);
    QTest::newRow("bmp claiming negative width") << bmpClaiming(-5, 10);
    // The screen is 65535 × 65535, but the GIF has no image blocks at all.
    QTest::newRow("gif claiming 65535 x 65535") << gifClaiming(65535, 65535);
    // A well-formed PNG one pixel wider than the limit, with height 1, so only the size check can
    // reject it.
    QTest::newRow("wider than the limit") << png(LocalImageCache::kMaxSide + 1, 1, Qt::red);
    QByteArray noise(4096, '\0');
    // Fixed bytes computed from the index, so the row is the same on every run.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919) & 0xff);
    QTest::newRow("noise") << noise;
}

void TestLocalImages::damagedBytesAreNotStored()
{
    QFETCH(QByteArray, bytes);
    auto d = makeController();
    LocalImageCache cache(d.get());
    // There are two entries so the test can see that the cache goes on to picture 2 after it
    // rejects picture 1.
    cache.processImageArray({entry(1, 1), entry(2, 1)});
    answer(0, bytes);
    QVERIFY(!QFile::exists(imageFile(0, 3, 1)));
    QVERIFY(!storedList(0)[0].loaded);
    QVERIFY(cache.getImage(1, 0).isNull());
    // The cache goes on with the next picture.
    QCOMPARE(m_sent.size(), 2);
    QCOMPARE(fetchedId(1), 2);
    // parseDataToBitmap, called directly, rejects the same bytes.
    QVERIFY(LocalImageCache::parseDataToBitmap(bytes).isNull());
}

void TestLocalImages::damagedStoredFileGivesNone()
{
    auto d = makeController();
    LocalImageCache cache(d.get());
    cache.processImageArray({entry(4, 1)});
    // A good picture is stored first, so each later null result comes from the damage and not from
    // a missing entry.
    answer(0, png(10, 10, Qt::red));
    QVERIFY(!cache.getImage(4, 0).isNull());
    QLabel label;
    cache.setImageToImage(&label, 4, 0);
    QVERIFY(!label.pixmap().isNull());
    // The file is damaged on disk afterwards.
    for (const QByteArray &bad : {bmpClaiming(50000, 50000), QByteArray("garbage"), QByteArray()}) {
        writeFile(imageFile(0, 3, 4), bad);
        QVERIFY(cache.getImage(4, 0).isNull());
        QVERIFY(cache.getIcon(999, 4, false).isNull());
        cache.setImageToImage(&label, 4, 0);
        // The label's earlier good pixmap is cleared rather than kept when the file no longer
        // decodes.
        QVERIFY(label.pixmap().isNull());
    }
}

void TestLocalImages::versionChangeRefetches()
{
    auto d = makeController();
    LocalImageCache cache(d.get());
    // Both versions start at 1; both are answered, so both files exist before the change.
    cache.processImageArray({entry(5, 1), entry(6, 1)});
    answer(0, png(4, 4, Qt::red));
    answer(1, png(4, 4, Qt::red));
    QVERIFY(QFile::exists(imageFile(0, 3, 6)));

    // The layout raises picture 5's version: the old file goes and the picture is fetched again.
    cache.processImageArray({entry(5, 2), entry(6, 1)});
    QVERIFY(!QFile::exists(imageFile(0, 3, 5)));
    QVERIFY(QFile::exists(imageFile(0, 3, 6)));
    QCOMPARE(m_sent.size(), 3);
    QCOMPARE(fetchedId(2), 5);
    const QByteArray v2 = png(6, 6, Qt::blue);
    answer(2, v2);
    QCOMPARE(fileBytes(imageFile(0, 3, 5)), v2);
    // The list entry takes the new version only along with the newly stored picture.
    QCOMPARE(cache.findImageInfo(5)->version, 2);
    QCOMPARE(cache.getImage(5, 0).pixel(0, 0), QColor(Qt::blue).rgba());
}

void TestLocalImages::answerForReplacedVersionIsDropped()
{
    auto d = makeController();
    LocalImageCache cache(d.get());
    // The version 1 request is recorded as m_sent[0].
    cache.processImageArray({entry(5, 1)});
    // While version 1 is under way the layout asks for version 2: still one fetch at a time.
    cache.processImageArray({entry(5, 2)});
    // The version change does not send a second request while the first is still pending.
    QCOMPARE(m_sent.size(), 1);
    // Red is the old version's answer; if it were kept, getImage below would return red instead of
    // blue.
    answer(0, png(4, 4, Qt::red));
    // The old version's bytes are not kept as the new version; the new one is asked for.
    QVERIFY(!QFile::exists(imageFile(0, 3, 5)));
    QCOMPARE(m_sent.size(), 2);
    QCOMPARE(fetchedId(1), 5);
    answer(1, png(4, 4, Qt::blue));
    QCOMPARE(cache.getImage(5, 0).pixel(0, 0), QColor(Qt::blue).rgba());
}

void TestLocalImages::configurationAnswerRestartsFetch()
{
    // The configuration is read from the simulator's fixtures, and the test depends on it naming
    // picture 7 at version 1.
    QFile xmlFile(devicesim::defaultFixturesDir() + QStringLiteral("/config/1.xml"));
    QVERIFY(xmlFile.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(xmlFile.readAll());
    QVERIFY(xml.contains(QLatin1String("<limageID>7</limageID>")));
    // Profile 1, so the stored file is p1i7.dat under account 0.
    auto d = makeController(1);
    LocalImageCache cache(d.get());
    // Parsing the profile hands the picture list to the cache, which sends one fetch, for picture
    // 7.
    QVERIFY(d->parseProfileXML(xml));
    QCOMPARE(imageFetches().size(), 1);
    DeviceRequest *first = imageFetches()[0];
    QCOMPARE(first->nid, 7);

    // A configuration answer takes the senders off every pending request; the new layout
    // raised the picture's version. The cache asks again instead of waiting for good.
    d->removeAllSenders(nullptr);
    QString v2 = xml;
    // A plain text replace raises the version from 1 to 2, so it needs the fixture to contain
    // exactly that tag.
    v2.replace(QLatin1String("<limageVersion>1</limageVersion>"), QLatin1String("<limageVersion>2</limageVersion>"));
    QVERIFY(d->parseProfileXML(v2));
    const QList<DeviceRequest *> fetches = imageFetches();
    // Two fetches: the first, still unanswered, and the new one for version 2.
    QCOMPARE(fetches.size(), 2);
    first->statusCode = 200;
    first->requestData = png(2, 2, Qt::red);
    // The late answer to the first request belongs to the replaced version and is not stored, as
    // the next check shows.
    d->requestSucceeded(first);
    QVERIFY(!QFile::exists(imageFile(0, 1, 7)));
    fetches[1]->statusCode = 200;
    fetches[1]->requestData = png(2, 2, Qt::blue);
    d->requestSucceeded(fetches[1]);
    // Blue comes only from the second request, so that answer is the one the cache kept.
    QCOMPARE(cache.getImage(7, 1).pixel(1, 1), QColor(Qt::blue).rgba());
    // The stored list records version 2.
    QCOMPARE(storedList(0).at(0).version, 2);
}

void TestLocalImages::missingFileIsFetchedAgain()
{
    auto d = makeController();
    LocalImageCache cache(d.get());
    cache.processImageArray({entry(5, 1)});
    answer(0, png(4, 4, Qt::red));
    // The file is removed behind the cache's back while the list still marks it loaded.
    QVERIFY(QFile::remove(imageFile(0, 3, 5)));
    cache.load();
    // After the list is read again, the missing file is noticed and picture 5 is fetched once
    // more.
    cache.tryLoadNextImage();
    QCOMPARE(m_sent.size(), 2);
    QCOMPARE(fetchedId(1), 5);
}

void TestLocalImages::loadUrlPictures()
{
    auto d = makeController();
    LocalImageCache cache(d.get());
    QList<ImageInfo> handed;
    // Entries with a loadUrl are handed to this callback instead of being asked through the
    // device.
    cache.onLoadURL = [&](const ImageInfo &e) { handed << e; };
    // Entry 1 has a local file address, entry 2 a web address, and entry 3 none, so 3 goes through
    // the device.
    cache.processImageArray({entry(1, 1, 0, 3, QStringLiteral("file:///etc/passwd")),
                             entry(2, 1, 0, 3, QStringLiteral("https://pictures.example/floor.png")), entry(3, 1)});
    // The file address is never fetched; the web address goes to the fetcher, not the device.
    QCOMPARE(handed.size(), 1);
    QCOMPARE(handed[0].identifier, 2);
    QCOMPARE(m_sent.size(), 0);
    const QByteArray bytes = png(5, 5, Qt::green);
    // parseData stands in for the fetcher's result for picture 2. The bytes are stored, and only
    // then does the device fetch for 3 start.
    cache.parseData(2, bytes);
    QCOMPARE(fileBytes(imageFile(0, 3, 2)), bytes);
    QCOMPARE(m_sent.size(), 1);
    QCOMPARE(fetchedId(0), 3);
    // A result nobody asked for is not stored.
    cache.parseData(1, bytes);
    QVERIFY(!QFile::exists(imageFile(0, 3, 1)));

    // A fetcher that answers at once: the list is worked through without recursion.
    m_sent.clear();
    auto d2 = makeController();
    LocalImageCache cache2(d2.get());
    // This fetcher fails each picture while still inside the callback. The 500 web entries each
    // fail at once, and the cache must still reach entry 1000, the only device picture, which
    // becomes the single request.
    cache2.onLoadURL = [&](const ImageInfo &e) { cache2.imageFetchFailed(e.identifier); };
    std::vector<ImageInfo> many;
    for (int i = 1; i <= 500; ++i)
        many.push_back(entry(i, 1, 0, 3, QStringLiteral("http://127.0.0.1/%1.png").arg(i)));
    many.push_back(entry(1000, 1));
    cache2.processImageArray(many);
    QCOMPARE(m_sent.size(), 1);
    QCOMPARE(fetchedId(0), 1000);
}

void TestLocalImages::lookupByIdAndType()
{
    auto d = makeController();
    LocalImageCache cache(d.get());
    // Same list, two ids with different types: 5 has type 0 and 6 has type 1.
    cache.processImageArray({entry(5, 1, 0), entry(6, 1, 1)});
    answer(0, png(30, 20, Qt::red));
    answer(1, png(10, 10, Qt::blue));
    const QImage five = cache.getImage(5, 0);
    QCOMPARE(five.size(), QSize(30, 20));
    QCOMPARE(five.pixel(3, 3), QColor(Qt::red).rgba());
    // A lookup needs both the id and the type to match, so (5, 1) and (6, 0) give nothing.
    QVERIFY(cache.getImage(5, 1).isNull()); // another type
    QVERIFY(cache.getImage(6, 0).isNull());
    QVERIFY(!cache.getImage(6, 1).isNull());
    QVERIFY(cache.getImage(77, 0).isNull()); // unknown
    // Each call hands out a picture of its own.
    QImage mine = cache.getImage(5, 0);
    mine.fill(Qt::black);
    QCOMPARE(cache.getImage(5, 0).pixel(0, 0), QColor(Qt::red).rgba());

    // The list survives a restart.
    LocalImageCache again(d.get());
    again.load();
    QCOMPARE(int(again.info().size()), 2);
    QCOMPARE(again.getImage(6, 1).size(), QSize(10, 10));
    QCOMPARE(m_sent.size(), 2);
}

void TestLocalImages::demoPictures_data()
{
    // Ids are paired with the bundled picture names used in demo mode; an empty name means the id
    // has none.
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name"); // empty: none
    QTest::newRow("100001") << 100001 << "krullenrechts";
    QTest::newRow("22") << 22 << "krullenrechts";
    QTest::newRow("100002") << 100002 << "darklinnen";
    QTest::newRow("100005") << 100005 << "linen1";
    QTest::newRow("100010") << 100010 << "linen6";
    QTest::newRow("16") << 16 << "linen4";
    QTest::newRow("21") << 21 << "linen6";
    QTest::newRow("400019") << 400019 << "demo1_floorplan";
    QTest::newRow("300011") << 300011 << "demo1_icon_fp";
    QTest::newRow("400015") << 400015 << "demo1_kitchen";
    QTest::newRow("400016") << 400016 << "demo2_officefp";
    QTest::newRow("100011") << 100011 << "";
    QTest::newRow("17") << 17 << "";
}

void TestLocalImages::demoPictures()
{
    QFETCH(int, id);
    QFETCH(QString, name);
    auto d = makeController();
    // In demo mode, with no list loaded, pictures come from the bundled resources named in the
    // table.
    d->demo = 1;
    LocalImageCache cache(d.get());
    // Both types give the same result for a demo id.
    for (int itype : {0, 1}) {
        const QImage img = cache.getImage(id, itype);
        if (name.isEmpty()) {
            QVERIFY(img.isNull());
        } else {
            QVERIFY(!img.isNull());
            QCOMPARE(img, cache.getResourceImage(name));
        }
    }
}

void TestLocalImages::icons_data()
{
    // Icon numbers 1 to 998 map to IM plus three digits, e.g. 7 gives IM007. The rows expect none
    // for 0, for negatives, for 1000, for 998, which has no file, and for 999 without a picture
    // id.
    QTest::addColumn<int>("nr");
    QTest::addColumn<QString>("name"); // empty: none
    QTest::newRow("475") << 475 << "IM475";
    QTest::newRow("7 has leading zeros") << 7 << "IM007";
    QTest::newRow("1") << 1 << "IM001";
    QTest::newRow("0") << 0 << "";
    QTest::newRow("negative") << -3 << "";
    QTest::newRow("999 without id") << 999 << "";
    QTest::newRow("1000") << 1000 << "";
    QTest::newRow("998 not in the set") << 998 << "";
}

void TestLocalImages::icons()
{
    QFETCH(int, nr);
    QFETCH(QString, name);
    auto d = makeController();
    LocalImageCache cache(d.get());
    // The second argument is a picture id; 0 here means no custom picture.
    const QImage icon = cache.getIcon(nr, 0, false);
    if (name.isEmpty()) {
        QVERIFY(icon.isNull());
        QVERIFY(cache.getIcon(nr, 0, true).isNull());
        return;
    }
    QCOMPARE(icon, ResourceImages::instance().image(name));
    // Drawn at the asked size for the screen's pixel ratio.
    const QImage sized = cache.getIcon(nr, 0, false, QSize(24, 24), 2.0);
    QCOMPARE(sized.size(), QSize(48, 48));
    QCOMPARE(sized.devicePixelRatio(), 2.0);
    // Inverted: colours flipped, transparency kept.
    const QImage inv = cache.getIcon(nr, 0, true);
    QCOMPARE(inv.size(), icon.size());
    bool sawOpaque = false;
    // Every third pixel is sampled in both directions to keep the loop short. Only fully opaque
    // pixels have their colours compared, since only for those is 255 − value exact.
    for (int y = 0; y < icon.height(); y += 3) {
        for (int x = 0; x < icon.width(); x += 3) {
            const QRgb a = icon.pixel(x, y), b = inv.pixel(x, y);
            QCOMPARE(qAlpha(b), qAlpha(a));
            if (qAlpha(a) == 255) {
                sawOpaque = true;
                QCOMPARE(qRed(b), 255 - qRed(a));
                QCOMPARE(qBlue(b), 255 - qBlue(a));
            }
        }
    }
    QVERIFY(sawOpaque);
}

void TestLocalImages::customIconStretched()
{
    auto d = makeController();
    LocalImageCache cache(d.get());
    // 300 × 150: left half red, right half blue.
    QImage wide(300, 150, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    QPainter(&wide).fillRect(150, 0, 150, 150, Qt::blue);
    // Pictures 11 and 12 have type 1 and can be custom icons; 13 has type 0.
    cache.processImageArray({entry(11, 1, 1), entry(12, 1, 1), entry(13, 1, 0)});
    answer(0, pngOf(wide));
    answer(1, png(40, 20, Qt::green));
    answer(2, png(40, 20, Qt::green));

    const QImage big = cache.getIcon(999, 11, false);
    // Per the checks below, the 300 × 150 picture becomes 100 × 100 and the 40 × 20 one becomes 40
    // × 40.
    QCOMPARE(big.size(), QSize(100, 100));
    // Stretched over the whole square, not fitted with borders.
    QCOMPARE(big.pixel(20, 2), QColor(Qt::red).rgba());
    QCOMPARE(big.pixel(80, 97), QColor(Qt::blue).rgba());
    const QImage small = cache.getIcon(999, 12, false);
    QCOMPARE(small.size(), QSize(40, 40));
    QCOMPARE(small.pixel(1, 39), QColor(Qt::green).rgba());
    const QImage inverted = cache.getIcon(999, 12, true);
    // Inverting green (0,255,0) gives magenta (255,0,255) at full alpha.
    QCOMPARE(inverted.pixel(20, 20), qRgba(255, 0, 255, 255));
    // A picture that is no custom icon is no icon.
    QVERIFY(cache.getIcon(999, 13, false).isNull());
    // Copies are exact and independent.
    QImage copy = LocalImageCache::copyBitmap(small);
    QCOMPARE(copy, small);
    copy.fill(Qt::black);
    QCOMPARE(small.pixel(0, 0), QColor(Qt::green).rgba());
}

void TestLocalImages::tinting()
{
    // An opaque black icon on a transparent ground, with a soft edge.
    QImage icon(10, 10, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    for (int y = 2; y < 8; ++y)
        for (int x = 2; x < 8; ++x)
            icon.setPixel(x, y, qRgba(0, 0, 0, 255));
    icon.setPixel(1, 1, qRgba(0, 0, 0, 128));
    QImage red = icon;
    // 0xFFFF0000 is opaque red in ARGB. colorBitmap recolours in place and keeps each pixel's
    // alpha.
    LocalImageCache::colorBitmap(red, 0xFFFF0000);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            QCOMPARE(qAlpha(red.pixel(x, y)), qAlpha(icon.pixel(x, y)));
            if (qAlpha(icon.pixel(x, y)) == 255)
                QCOMPARE(red.pixel(x, y), qRgba(255, 0, 0, 255));
        }
    }
    // The half-transparent edge pixel gets the colour too, so its red channel is 255.
    QCOMPARE(qRed(red.pixel(1, 1)), 255);
    QImage none;
    LocalImageCache::colorBitmap(none, 0xFFFF0000); // nothing to tint, nothing happens
    QVERIFY(none.isNull());

    auto d = makeController();
    LocalImageCache cache(d.get());
    // Colour 0 returns the resource picture untinted.
    const QImage plain = cache.imageNamedOfColor(QStringLiteral("IM475"), 0);
    QCOMPARE(plain, cache.getResourceImage(QStringLiteral("IM475")));
    // The lower-case name finds the same picture, and each opaque pixel becomes pure green.
    const QImage green = cache.imageNamedOfColor(QStringLiteral("im475"), 0xFF00FF00);
    QCOMPARE(green.size(), plain.size());
    int opaque = 0;
    for (int y = 0; y < green.height(); ++y)
        for (int x = 0; x < green.width(); ++x)
            if (qAlpha(green.pixel(x, y)) == 255) {
                ++opaque;
                QCOMPARE(green.pixel(x, y), qRgba(0, 255, 0, 255));
            }
    QVERIFY(opaque > 0);
    QVERIFY(cache.imageNamedOfColor(QStringLiteral("nosuchpicture"), 0xFF00FF00).isNull());
}

void TestLocalImages::resourceNamesStayInFolder_data()
{
    QTest::addColumn<QString>("name");
    // Each name tries to reach outside the images folder, into a subfolder, by an absolute or
    // resource path, or is empty.
    QTest::newRow("parent folder") << "../secret";
    QTest::newRow("parent folder with extension") << "../secret.png";
    QTest::newRow("sub folder") << "sub/inside";
    QTest::newRow("backslash") << "..\\secret";
    QTest::newRow("absolute") << "/tmp/secret.png";
    QTest::newRow("resource path") << ":/images/icons/IM001.svg";
    QTest::newRow("empty") << "";
}

void TestLocalImages::resourceNamesStayInFolder()
{
    QFETCH(QString, name);
    const QString root = m_dir->path();
    // secret.png sits beside the folder, inside.png in a subfolder, and outside.png directly in
    // it; only the last may be found.
    QDir(root).mkpath(QStringLiteral("Images/sub"));
    const QByteArray bytes = png(3, 3, Qt::red);
    writeFile(root + QStringLiteral("/secret.png"), bytes);
    writeFile(root + QStringLiteral("/Images/sub/inside.png"), bytes);
    writeFile(root + QStringLiteral("/Images/outside.png"), bytes);
    // The singleton is pointed at the temporary folder here and set back to the program's folder
    // at the end of the test.
    ResourceImages::instance().setImagesFolder(root + QStringLiteral("/Images"));
    auto d = makeController();
    LocalImageCache cache(d.get());
    QVERIFY(!cache.getResourceImage(QStringLiteral("outside")).isNull()); // the folder itself works
    QVERIFY(cache.getResourceImage(name).isNull());
    QVERIFY(cache.imageNamedOfColor(name, 0xFF000000).isNull());
    ResourceImages::instance().setImagesFolder(getProgramDir() + QStringLiteral("Images"));
}

void TestLocalImages::animatedGifPlaysInLabel()
{
    // A bundled animated GIF is used as the bytes of a device answer.
    const QString gifPath = ResourceImages::instance().pathOf(QStringLiteral("ocpp07.gif"));
    QVERIFY(ResourceImages::instance().isAnimated(QStringLiteral("ocpp07.gif")));
    const QByteArray gif = fileBytes(gifPath);
    QVERIFY(!gif.isEmpty());
    auto d = makeController();
    LocalImageCache cache(d.get());
    cache.processImageArray({entry(1, 1), entry(2, 1)});
    answer(0, gif);
    answer(1, png(6, 6, Qt::red));
    // The GIF is stored unchanged, not turned into a still picture.
    QCOMPARE(fileBytes(imageFile(0, 3, 1)), gif);

    QLabel label;
    cache.setImageToImage(&label, 1, 0);
    QMovie *player = label.movie();
    QVERIFY(player);
    // For an animated file the label gets a QMovie that is already playing.
    QCOMPARE(player->state(), QMovie::Running);
    cache.setImageToImage(&label, 1, 0);
    QCOMPARE(label.movie(), player); // the label's player is reused
    // A second call on the same label adds no second player.
    QCOMPARE(label.findChildren<QMovie *>().size(), 1);

    // A still picture stops the player and shows the bitmap.
    cache.setImageToImage(&label, 2, 0);
    QCOMPARE(player->state(), QMovie::NotRunning);
    QVERIFY(!label.movie());
    QCOMPARE(label.pixmap().size(), QSize(6, 6));
    // No entry of that type: the label is left alone.
    cache.setImageToImage(&label, 2, 1);
    QCOMPARE(label.pixmap().size(), QSize(6, 6));
    // A null label is accepted and nothing happens.
    cache.setImageToImage(nullptr, 1, 0);

    auto movie = cache.getMovie(1, 0);
    QVERIFY(movie && movie->isValid());
    // Either more than one frame, or 0 where the count is not known in advance.
    QVERIFY(movie->frameCount() > 1 || movie->frameCount() == 0);
    QVERIFY(!cache.getMovie(2, 0));
    // getImage still gives a bitmap for the animated picture.
    QVERIFY(!cache.getImage(1, 0).isNull()); // the first frame as a bitmap
}

void TestLocalImages::switchAccountImages()
{
    auto d = makeController();
    LocalImageCache cache(d.get());
    // Account 0 holds picture 1, account 1 picture 2; a temporary folder and list are left over
    // from an interrupted swap.
    cache.processImageArray({entry(1, 1)});
    answer(0, png(1, 1, Qt::red));
    // Account 1 becomes current; load then reads its list, which is empty, so picture 2 is stored
    // under a1.
    d->prefs.accountNumber = 1;
    d->prefs.accounts.push_back(std::make_unique<Settings>());
    d->prefs.accounts[1]->Profile = 3;
    cache.load();
    cache.processImageArray({entry(2, 1)});
    answer(1, png(2, 2, Qt::blue));
    // These leftovers stand for an interrupted swap: a temporary account folder and a temporary
    // list file.
    writeFile(QDir(getDataDir()).filePath(QStringLiteral("LImages/axt/p3i99.dat")), "stale");
    writeFile(QDir(getDataDir()).filePath(QStringLiteral("ImageInfo.dxt")), "stale");

    // The swap exchanges both the lists and the picture folders of accounts 0 and 1, and removes
    // the leftovers.
    cache.switchAccountImages(0, 1);
    QCOMPARE(storedList(0).at(0).identifier, 2);
    QCOMPARE(storedList(1).at(0).identifier, 1);
    QCOMPARE(LocalImageCache::parseDataToBitmap(fileBytes(imageFile(0, 3, 2))).size(), QSize(2, 2));
    QCOMPARE(LocalImageCache::parseDataToBitmap(fileBytes(imageFile(1, 3, 1))).size(), QSize(1, 1));
    QVERIFY(!QFile::exists(imageFile(0, 3, 1)));
    QVERIFY(!QDir(QDir(getDataDir()).filePath(QStringLiteral("LImages/axt"))).exists());
    QVERIFY(!QFile::exists(QDir(getDataDir()).filePath(QStringLiteral("ImageInfo.dxt"))));

    // With account 1 as the current one, it now sees picture 1.
    cache.load();
    QCOMPARE(cache.getImage(1, 0).size(), QSize(1, 1));
    QVERIFY(cache.getImage(2, 0).isNull());

    // An account without pictures swaps with one that has some; the list of the cleared
    // account is gone and reading it gives an empty list.
    LocalImageCache::clearImagesOfAccount(0);
    QVERIFY(!QFile::exists(ImageInfoList::listFileName(0)));
    // Swapping the empty account 1 with account 0 moves picture 1 to account 0, and account 1 has
    // no list file left.
    cache.switchAccountImages(1, 0);
    QVERIFY(!QFile::exists(ImageInfoList::listFileName(1)));
    QCOMPARE(storedList(0).at(0).identifier, 1);
    cache.load();
    QVERIFY(cache.info().empty());
    // No fetch was added by any swap or reload, only the two answers above.
    QCOMPARE(m_sent.size(), 2);
}

void TestLocalImages::fetchThroughDevice()
{
    // A real device simulator, so the request goes over the network.
    devicesim::DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    auto d = makeController(1);
    // Without the hook, requests go out to the simulator's port.
    d->sendHook = nullptr;
    Settings *a = d->currentAccount();
    a->LocalPort = sim.devicePort();
    // The simulator's fingerprint is stored without colons and in lower case.
    a->appCertificate = sim.fingerprint().remove(QLatin1Char(':')).toLower();
    a->MD5.clear();
    LocalImageCache cache(d.get());
    // Picture 7 is on the device, picture 8 is not.
    cache.processImageArray({entry(8, 1, 0, 1), entry(7, 1, 1, 1)});
    // Waits up to 20 s until no fetch is pending.
    QTRY_VERIFY_WITH_TIMEOUT(!cache.fetching().has_value(), 20000);
    QVERIFY(!cache.findImageInfo(8)->loaded);
    QVERIFY(cache.findImageInfo(7)->loaded);
    const QByteArray fixture = fileBytes(devicesim::defaultFixturesDir() + QStringLiteral("/images/7.png"));
    QVERIFY(!fixture.isEmpty());
    QCOMPARE(fileBytes(imageFile(0, 1, 7)), fixture);
    // Picture 7 has type 1, so it is a custom icon; the check expects 16 × 16 from this fixture.
    QCOMPARE(cache.getIcon(999, 7, false).size(), QSize(16, 16));
}

QTEST_MAIN(TestLocalImages)
#include "tst_localimages.moc"
