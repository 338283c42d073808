// The per-account cache files: the value stream's bytes, round trips through the components,
// layouts, alerts and picture-list files, older records, back-references, damaged files, and
// the configuration cache as a whole.
#include "RecordingController.h"
#include "StreamIO.h"
#include "ValueStore.h"
#include "Helpers.h"
#include "ProfileXml.h"
#include "ValueStream.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

using PC = PageComponent;

namespace {
// Resolves inside the data folder, which init points at a temporary directory.
QString dataFile(const QString &name)
{
    return QDir(getDataDir()).filePath(name);
}

void writeRaw(const QString &fn, const QByteArray &stream)
{
    // Goes through writeCacheFile, the writer the cache uses for its files, so the stream is
    // stored in the form the loaders read. The "not zlib" row bypasses it.
    QVERIFY(writeCacheFile(fn, stream));
}

// A node record as the components file holds it (version 2).
void node(ValueWriter &w, const char *name, const char *type, const char *value = "")
{
    // Seven strings with the name before the type and the value fifth, then a zero integer;
    // dumpTree shows the same node as type|name|...|0.
    for (const char *s : {name, type, "", "", value, "", ""})
        w.writeString(QLatin1String(s));
    w.writeInteger(0);
}

void backReference(ValueWriter &w, int position)
{
    // An empty name with the type "linkedpage" marks a back-reference. The integer is the position
    // of an earlier node record, counted in file order from 0.
    w.writeString(QString());
    w.writeString(QStringLiteral("linkedpage"));
    w.writeInteger(position);
}

std::unique_ptr<PC> houseTree()
{
    ParsedConfiguration c;
    // Takes the base page out of the parsed configuration, so the caller owns it alone.
    parseProfileXML(readFixture(QStringLiteral(HOVRA_DEVICESIM_FIXTURES "/config/1.xml")), c);
    return std::move(c.basePage);
}
} // namespace

class TestCacheFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void valueStreamBytes_data();
    void valueStreamBytes();
    void valueStreamReadsEveryTextType();
    void componentsRoundTrip();
    void componentsVersion1();
    void backReferenceGetsItsOwnCopy();
    void badComponentFiles_data();
    void badComponentFiles();
    void storedValuesSurviveLoading();
    void layoutsRoundTrip();
    void alertsRoundTrip();
    void pictureListRoundTrip();
    void pictureListReconcile();
    void configurationCache();
    void damagedCacheDropsTree();

private:
    // Replaced in each init; the previous temporary directory goes away with the old object, since
    // QTemporaryDir removes itself by default.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCacheFiles::init()
{
    // Clears process-wide state so stored values, the controller and the account number of one
    // case cannot leak into the next.
    ValueStore::instance().clear();
    PC::setController(nullptr);
    PC::setAccountNumber(0);
    // A fresh data folder of our own for every case, never the user's.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    setDataDirOverride(m_dir->path());
}

void TestCacheFiles::valueStreamBytes_data()
{
    // A null text marks an integer row.
    QTest::addColumn<int>("integer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // The integer rows straddle the width boundaries: -128 still fits the smallest form, while 128
    // and -129 need the next one, and 32768 the one after that.
    QTest::newRow("int8") << -128 << QString() << QByteArray::fromHex("0280");
    QTest::newRow("int16") << 128 << QString() << QByteArray::fromHex("038000");
    QTest::newRow("int16 negative") << -129 << QString() << QByteArray::fromHex("037fff");
    QTest::newRow("int32") << 32768 << QString() << QByteArray::fromHex("0400800000");
    // Even an empty text uses the wide form, so it never shares the bytes of an empty short text.
    QTest::newRow("empty text is wide") << 0 << QStringLiteral("") << QByteArray::fromHex("1200000000");
    QTest::newRow("short text") << 0 << "ab" << QByteArray::fromHex("06026162");
    // 256 characters no longer fit the short form, so the long-length header is used.
    QTest::newRow("long text") << 0 << QString(256, QLatin1Char('a'))
                               << QByteArray::fromHex("0c00010000") + QByteArray(256, 'a');
    QTest::newRow("utf-8 text") << 0 << QString::fromUtf8("caf\xc3\xa9s")
                                << QByteArray::fromHex("1406000000636166c3a973");
    QTest::newRow("wide text") << 0 << QString::fromUtf8("\xe2\x98\xb0") << QByteArray::fromHex("12010000003026");
}

void TestCacheFiles::valueStreamBytes()
{
    QFETCH(int, integer);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    ValueWriter w;
    if (text.isNull())
        w.writeInteger(integer);
    else
        w.writeString(text);
    // Comparing in hex gives readable failure output.
    QCOMPARE(w.data().toHex(), bytes.toHex());
    ValueReader r(w.data());
    if (text.isNull()) {
        qint32 i = 0;
        QVERIFY(r.readInteger(i));
        QCOMPARE(i, integer);
    } else {
        QString s;
        QVERIFY(r.readString(s));
        QCOMPARE(s, text);
    }
    QVERIFY(r.atEnd());
    // Cut short anywhere, reading fails cleanly.
    for (qsizetype n = 0; n < w.data().size(); ++n) {
        const QByteArray cut = w.data().left(n);
        ValueReader c(cut);
        qint32 x = 0;
        QString s;
        QVERIFY(text.isNull() ? !c.readInteger(x) : !c.readString(s));
        QVERIFY(c.failed() || n == 0);
    }
}

void TestCacheFiles::valueStreamReadsEveryTextType()
{
    // Short and long texts of any bytes, a length larger than the data, a wrong type.
    const QByteArray data = QByteArray::fromHex("0603616263" "0c01000000e9" "14ffffff7f41" );
    ValueReader r(data);
    QString s;
    QVERIFY(r.readString(s));
    QCOMPARE(s, QStringLiteral("abc"));
    QVERIFY(r.readString(s));
    QCOMPARE(s, QString(QChar(0xE9)));
    // Once a read fails, the reader stays failed and later reads return false too.
    QVERIFY(!r.readString(s));
    QVERIFY(r.failed());
    QVERIFY(!r.readString(s)); // stays failed
    const QByteArray wrong = QByteArray::fromHex("0201");
    ValueReader w(wrong);
    QVERIFY(!w.readString(s));
    // A record of another type is refused with this error text, not converted.
    QCOMPARE(w.error(), QStringLiteral("text expected"));
}

void TestCacheFiles::componentsRoundTrip()
{
    auto tree = houseTree();
    tree->getSection(0)->getCell(1)->Name = QString::fromUtf8("Caf\xc3\xa9 \xe2\x98\xb0");
    // 70000 is beyond 16 bits, so a wide integer form is exercised alongside non-ASCII text.
    tree->getSection(0)->getCell(1)->iex = 70000;
    const QString fn = PC::componentsFileName(1);
    QVERIFY(fn.endsWith(QStringLiteral("components.1.xcf")));
    QVERIFY(tree->saveToFile(fn));
    PC loaded;
    QString error;
    QVERIFY2(loaded.loadFromFile(fn, &error), qPrintable(error));
    // Node fields and structure survive the round trip, compared by their text picture.
    QCOMPARE(dumpTree(loaded), dumpTree(*tree));
    // Derived state is rebuilt while loading.
    QCOMPARE(loaded.getSection(0)->children[4]->getSection(0)->getCell(1)->camFv, 0.75);
    // The file is a zlib stream starting with the version text.
    QFile f(fn);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Inflated with a 16 MiB cap; complete means the whole zlib stream was read.
    const InflateResult z = zlibInflate(f.readAll(), 1 << 24);
    QVERIFY(z.complete);
    QVERIFY(z.data.startsWith(QByteArray::fromHex("061b") + "hovraComponentFileVersion 2")); // stored name
    // A missing file changes nothing.
    QVERIFY(loaded.loadFromFile(dataFile(QStringLiteral("components.99.xcf"))));
    QCOMPARE(dumpTree(loaded), dumpTree(*tree));
}

void TestCacheFiles::componentsVersion1()
{
    // No header, and records without raw options and page style.
    ValueWriter w;
    // Six strings per record instead of seven, and no header record; the list markers bracket the
    // children.
    for (const char *s : {"base", "page", "", "", "-1", ""})
        w.writeString(QLatin1String(s));
    w.writeListBegin();
    for (const char *s : {"", "section", "", "", "", ""})
        w.writeString(QLatin1String(s));
    w.writeListBegin();
    w.writeListEnd();
    w.writeListEnd();
    const QString fn = dataFile(QStringLiteral("v1.xcf"));
    writeRaw(fn, w.data());
    PC loaded;
    QVERIFY(loaded.loadFromFile(fn));
    // The missing fields load as empty and iex as 0.
    QCOMPARE(dumpTree(loaded), QStringList({"page|base|||-1|||0", "  section|||||||0"}));
}

void TestCacheFiles::backReferenceGetsItsOwnCopy()
{
    // root > section > [page 1 > section > [switch], page 2 > section > [back-reference to page 1]]
    ValueWriter w;
    // Node positions are numbered in the comments as the back-reference counts them.
    w.writeString(QStringLiteral("hovraComponentFileVersion 2")); // stored name
    node(w, "base", "page", "-1"); // 0
    w.writeListBegin();
    node(w, "", "section"); // 1
    w.writeListBegin();
    node(w, "One", "page", "1"); // 2
    w.writeListBegin();
    node(w, "", "section"); // 3
    w.writeListBegin();
    node(w, "Lamp", "switch"); // 4
    w.writeListBegin();
    w.writeListEnd();
    w.writeListEnd();
    w.writeListEnd();
    node(w, "Two", "page", "2"); // 5
    w.writeListBegin();
    node(w, "", "section"); // 6
    w.writeListBegin();
    // Position 2 is page One, in the other page's section.
    backReference(w, 2);
    w.writeListEnd();
    w.writeListEnd();
    w.writeListEnd();
    w.writeListEnd();
    const QString fn = dataFile(QStringLiteral("linked.xcf"));
    writeRaw(fn, w.data());

    // Held by unique_ptr so the final reset frees the tree at a known point.
    auto loaded = std::make_unique<PC>();
    QVERIFY(loaded->loadFromFile(fn));
    PC *one = loaded->getSection(0)->getCell(0);
    PC *copy = loaded->getSection(0)->getCell(1)->getSection(0)->getCell(0);
    QVERIFY(copy);
    QVERIFY(copy != one);
    QCOMPARE(dumpTree(*copy), dumpTree(*one));
    // The copy is deep: its children are distinct objects too.
    QVERIFY(copy->getSection(0)->getCell(0) != one->getSection(0)->getCell(0));
    // Changing the copy leaves the original untouched.
    copy->Name = QStringLiteral("changed");
    QCOMPARE(one->Name, QStringLiteral("One"));
    // Written again and read back, the same tree (the copy now written in full).
    const QStringList picture = dumpTree(*loaded);
    QVERIFY(loaded->saveToFile(fn));
    PC again;
    QVERIFY(again.loadFromFile(fn));
    QCOMPARE(dumpTree(again), picture);
    loaded.reset(); // each node freed once
}

void TestCacheFiles::badComponentFiles_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<bool>("zlib");
    // Prefixes each stream with the version-2 header record.
    auto build = [](auto body) {
        ValueWriter w;
        w.writeString(QStringLiteral("hovraComponentFileVersion 2")); // stored name
        body(w);
        return w.data();
    };
    QTest::newRow("back-reference to an ancestor") << build([](ValueWriter &w) {
        node(w, "base", "page");
        w.writeListBegin();
        // Position 0 is the page that contains this reference, so following it would nest the page
        // inside itself.
        backReference(w, 0);
        w.writeListEnd();
    }) << true;
    QTest::newRow("back-reference out of range") << build([](ValueWriter &w) {
        node(w, "base", "page");
        w.writeListBegin();
        // No record has position 7 in this stream.
        backReference(w, 7);
        w.writeListEnd();
    }) << true;
    QTest::newRow("root is a back-reference") << build([](ValueWriter &w) { backReference(w, 0); }) << true;
    QTest::newRow("cut short") << build([](ValueWriter &w) {
        node(w, "base", "page");
        // A list opened and never closed.
        w.writeListBegin();
    }) << true;
    QTest::newRow("nested too deeply") << build([](ValueWriter &w) {
        // 100 nested levels, which the loader refuses as too deep.
        for (int i = 0; i < 100; ++i) {
            node(w, "x", "section");
            w.writeListBegin();
        }
    }) << true;
    // Written as raw bytes because the version text differs from what the writer helper puts in.
    QTest::newRow("unknown version") << QByteArray::fromHex("061b") + "hovraComponentFileVersion 9" << true; // stored name
    QTest::newRow("not zlib") << QByteArray("plain bytes") << false;
    QTest::newRow("copies doubling") << build([](ValueWriter &w) {
        // Each page names the previous one twice: the copies would double every step.
        node(w, "base", "page");
        w.writeListBegin();
        node(w, "p0", "section");
        w.writeListBegin();
        w.writeListEnd();
        // previous = i + 2 is the position of the section just written, so back-reference records
        // take no position of their own. With two references each step, 40 steps would need about
        // 2^40 copies.
        int previous = 1;
        for (int i = 0; i < 40; ++i) {
            node(w, "p", "section");
            w.writeListBegin();
            backReference(w, previous);
            backReference(w, previous);
            w.writeListEnd();
            previous = i + 2;
        }
        w.writeListEnd();
    }) << true;
}

void TestCacheFiles::badComponentFiles()
{
    QFETCH(QByteArray, stream);
    QFETCH(bool, zlib);
    const QString fn = dataFile(QStringLiteral("bad.xcf"));
    // zlib rows go through the cache writer, the other row is written as plain bytes.
    if (zlib) {
        writeRaw(fn, stream);
    } else {
        QFile f(fn);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(stream);
    }
    auto tree = houseTree();
    const QStringList before = dumpTree(*tree);
    QString error;
    // Every bad file must fail with an error text and leave the existing tree exactly as before.
    QVERIFY(!tree->loadFromFile(fn, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(dumpTree(*tree), before);
}

void TestCacheFiles::storedValuesSurviveLoading()
{
    // Stored value keys begin with the account number, here 2.
    PC::setAccountNumber(2);
    auto tree = houseTree();
    QVERIFY(tree->saveToFile(PC::componentsFileName(2)));
    setStoredValue(QStringLiteral("2.1/1/2.I1"), QStringLiteral("1"));
    setStoredValue(QStringLiteral("2.1/2/2.F1"), QStringLiteral("55.5"));
    PC loaded;
    QVERIFY(loaded.loadFromFile(PC::componentsFileName(2)));
    const PC *sw = loaded.getSection(0)->children[1]->getSection(0)->getCell(0);
    QCOMPARE(sw->statusGroup, QStringLiteral("1/1/2"));
    // The stored value set before loading is visible through the loaded switch.
    QCOMPARE(sw->currentIValue(), 1);
    // Loading components does not clear stored values of other groups.
    QCOMPARE(getStoredValue(QStringLiteral("2.1/2/2.F1")), QStringLiteral("55.5"));
}

void TestCacheFiles::layoutsRoundTrip()
{
    ParsedConfiguration c;
    QVERIFY(parseProfileXML(readFixture(QStringLiteral(HOVRA_DEVICESIM_FIXTURES "/config/1.xml")), c));
    c.xmlStartFrame->children[1]->frameAlign = QString::fromUtf8("\xc3\xa9");
    // A non-ASCII alignment and a negative value beyond 16 bits test wide texts and signed
    // integers.
    c.xmlStartFrame->children[1]->framePv = -70000;
    const QString fn = FrameInfo::layoutsFileName(1);
    QVERIFY(c.xmlStartFrame->saveToFile(fn));
    FrameInfo loaded;
    QVERIFY(loaded.loadFromFile(fn));
    ValueWriter a, b;
    c.xmlStartFrame->saveToWriter(a);
    loaded.saveToWriter(b);
    // Writing the loaded frame again gives the same bytes as writing the original.
    QCOMPARE(b.data(), a.data());
    QCOMPARE(loaded.children[1]->framePv, -70000);
    // A record without the version text: type first, no alignment.
    ValueWriter v1;
    // Old format: type and page type strings, then six integers, then an empty child list.
    v1.writeString(QStringLiteral("h"));
    v1.writeString(QStringLiteral("p"));
    for (int i : {1, 2, 3, 4, 5, 6})
        v1.writeInteger(i);
    v1.writeListBegin();
    v1.writeListEnd();
    writeRaw(fn, v1.data());
    FrameInfo old;
    QVERIFY(old.loadFromFile(fn));
    QCOMPARE(old.frameType, QStringLiteral("h"));
    QCOMPARE(old.framePt, QStringLiteral("p"));
    QCOMPARE(old.baseFrameId, 1);
    QCOMPARE(old.framePage, 6);
    // The old format has no alignment, so it defaults to "d".
    QCOMPARE(old.frameAlign, QStringLiteral("d"));
    // Damaged: false, and the frame stays as it was.
    writeRaw(fn, v1.data().left(10));
    // A 10-byte prefix fails, and the fields read earlier remain (framePage still 6).
    QVERIFY(!old.loadFromFile(fn));
    QCOMPARE(old.framePage, 6);
}

void TestCacheFiles::alertsRoundTrip()
{
    Alerts alerts;
    alerts.opt1 = 3;
    for (int i = 0; i < 2; ++i) {
        auto a = std::make_unique<Alert>();
        // Service ids 12 and 13 with limits 2 and 3, so the lookup of 13 must find the second
        // alert.
        a->serviceId = 12 + i;
        a->Name = QStringLiteral("Door %1").arg(i);
        // Non-ASCII, brackets and a newline must survive the file unchanged.
        a->Message = QString::fromUtf8("T\xc3\xbcr [x]\nline");
        a->gotoPage = 5;
        a->Action = QStringLiteral("act");
        a->Sound = QStringLiteral("bell");
        a->maxEvery = 2 + i;
        alerts.alerts.push_back(std::move(a));
    }
    const QString fn = Alerts::alertsFileName(1);
    QVERIFY(alerts.saveToFile(fn));
    Alerts loaded;
    QVERIFY(loaded.loadFromFile(fn));
    QCOMPARE(loaded.opt1, 3);
    QCOMPARE(loaded.alerts.size(), size_t(2));
    const Alert *a = loaded.findAlert(13);
    QVERIFY(a);
    QCOMPARE(a->Message, alerts.alerts[1]->Message);
    QCOMPARE(a->Sound, QStringLiteral("bell"));
    QCOMPARE(a->Action, QStringLiteral("act"));
    QCOMPARE(a->maxEvery, 3);
    // An older record without the version mark has no rate limit.
    ValueWriter old;
    // An integer, then a list with one alert record lacking the version mark.
    old.writeInteger(0);
    old.writeListBegin();
    old.writeInteger(40);
    for (const char *s : {"n", "m"})
        old.writeString(QLatin1String(s));
    old.writeInteger(-1);
    for (const char *s : {"", "s"})
        old.writeString(QLatin1String(s));
    old.writeListEnd();
    writeRaw(fn, old.data());
    QVERIFY(loaded.loadFromFile(fn));
    QCOMPARE(loaded.alerts.size(), size_t(1));
    QCOMPARE(loaded.alerts[0]->serviceId, 40);
    QCOMPARE(loaded.alerts[0]->maxEvery, -1);
    // Another version mark is refused and the list stays.
    ValueWriter v2;
    v2.writeInteger(0);
    v2.writeListBegin();
    // A string where an older record has its first integer is read as a version mark; an unknown
    // one is refused.
    v2.writeString(QStringLiteral("v2"));
    writeRaw(fn, v2.data());
    QString error;
    QVERIFY(!loaded.loadFromFile(fn, &error));
    QCOMPARE(error, QStringLiteral("unsupported version"));
    // The failed load keeps the previously loaded list.
    QCOMPARE(loaded.alerts.size(), size_t(1));
}

void TestCacheFiles::pictureListRoundTrip()
{
    ImageInfoList list;
    list.info.push_back({7, QStringLiteral("plan.png"), 1, 3, true, 0, true, QStringLiteral("http://x/y")});
    // A version of 70000 and a non-ASCII name exercise wide integers and texts.
    list.info.push_back({9, QString::fromUtf8("\xc3\xa9.png"), 1, 70000, false, 1, false, {}});
    const QString fn = ImageInfoList::listFileName(4);
    QVERIFY(fn.endsWith(QStringLiteral("ImageInfo.4.dat")));
    QVERIFY(list.saveToFile(fn));
    ImageInfoList loaded;
    QVERIFY(loaded.loadFromFile(fn));
    QCOMPARE(loaded.info.size(), size_t(2));
    QCOMPARE(loaded.info[0], list.info[0]);
    // An entry read from file is not marked as loading.
    QVERIFY(!loaded.info[0].loading);
    QCOMPARE(loaded.info[1], list.info[1]);
    // An entry without the format marker, followed by damage: the good entry stays.
    ValueWriter w;
    w.writeListBegin();
    w.writeInteger(5);
    w.writeString(QStringLiteral("old"));
    w.writeInteger(1);
    // The marker slot holds a plain integer, which is then read as the version.
    w.writeInteger(8); // version in place of the marker
    w.writeBoolean(true);
    w.writeInteger(0);
    // A second entry begins here and is cut off; the load reports failure but keeps the complete
    // first entry.
    w.writeInteger(6);
    writeRaw(fn, w.data());
    QVERIFY(!loaded.loadFromFile(fn));
    QCOMPARE(loaded.info.size(), size_t(1));
    QCOMPARE(loaded.info[0].version, 8);
    QVERIFY(loaded.info[0].loaded);
    QVERIFY(loaded.info[0].loadUrl.isEmpty());
    // A missing file empties the list.
    QVERIFY(QFile::remove(fn));
    // With no file the list is emptied and the load still succeeds.
    QVERIFY(loaded.loadFromFile(fn));
    QVERIFY(loaded.info.empty());
}

void TestCacheFiles::pictureListReconcile()
{
    ImageInfoList list;
    list.info.push_back({1, QStringLiteral("same"), 1, 1, true, 0, false, {}});
    list.info.push_back({2, QStringLiteral("newer"), 1, 1, true, 0, false, {}});
    // The third field is the profile; this entry belongs to profile 2 while the reconcile below
    // runs for profile 1.
    list.info.push_back({3, QStringLiteral("other profile"), 2, 1, true, 0, false, {}});
    list.info.push_back({4, QStringLiteral("unnamed now"), 1, 1, true, 0, false, {}});
    for (const ImageInfo &e : list.info) {
        // Creates an empty image file for each entry in account 6's folders, so deletions can be
        // observed.
        const QString fn = ImageInfoList::imageFileName(6, e);
        QDir().mkpath(QFileInfo(fn).path());
        QFile f(fn);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const std::vector<ImageInfo> layout = {{1, QStringLiteral("same"), 1, 1, false, 0, false, {}},
                                            {2, QStringLiteral("newer"), 1, 2, false, 0, false, {}},
                                            {8, QStringLiteral("new"), 1, 1, true, 1, false, QStringLiteral("u")}};
    // Reconciles for profile 1 of account 6.
    list.processImageArray(layout, 1, 6);
    QStringList got;
    for (const ImageInfo &e : list.info)
        got << QStringLiteral("%1v%2%3").arg(e.identifier).arg(e.version).arg(e.loaded ? "L" : "");
    // Entry 1 (same version) and entry 4 (not in the layout) stay loaded, entry 2 is reset to
    // version 2 and not loaded, entry 8 is added unloaded, and entry 3 of the other profile is
    // dropped.
    QCOMPARE(got, QStringList({"1v1L", "4v1L", "2v2", "8v1"}));
    // The kept entry's file stays; the stale version's file and the other profile's file are
    // deleted.
    QVERIFY(QFile::exists(ImageInfoList::imageFileName(6, {1, {}, 1, 0, false, 0, false, {}})));
    QVERIFY(!QFile::exists(ImageInfoList::imageFileName(6, {2, {}, 1, 0, false, 0, false, {}})));
    QVERIFY(!QFile::exists(ImageInfoList::imageFileName(6, {3, {}, 2, 0, false, 0, false, {}})));
    // The list was saved.
    ImageInfoList saved;
    // processImageArray saves the list itself, so four entries are found on disk.
    QVERIFY(saved.loadFromFile(ImageInfoList::listFileName(6)));
    QCOMPARE(saved.info.size(), size_t(4));
}

void TestCacheFiles::configurationCache()
{
    PC::setAccountNumber(3);
    setStoredValue(QStringLiteral("3.1/1/2.I1"), QStringLiteral("1"));
    // A value for account 4 checks that only account 3's values are cleared.
    setStoredValue(QStringLiteral("4.1/1/2.I1"), QStringLiteral("1"));
    ParsedConfiguration c;
    QVERIFY(parseProfileXML(readFixture(QStringLiteral(HOVRA_DEVICESIM_FIXTURES "/config/1.xml")), c));
    // Saving the cache clears account 3's stored values, since they belong to the old layout.
    QVERIFY(saveConfigurationCache(c, 3));
    // The account's old values belong to the old layout; other accounts keep theirs.
    QCOMPARE(getStoredValue(QStringLiteral("3.1/1/2.I1")), QString());
    QCOMPARE(getStoredValue(QStringLiteral("4.1/1/2.I1")), QStringLiteral("1"));
    // A value set after saving must survive loading the cache.
    setStoredValue(QStringLiteral("3.1/1/2.I1"), QStringLiteral("1"));
    const CachedConfiguration cached = loadConfigurationCache(3);
    QVERIFY(cached.basePage && cached.alerts && cached.startFrame);
    QCOMPARE(dumpTree(*cached.basePage), dumpTree(*c.basePage));
    QCOMPARE(cached.startFrame->children.size(), size_t(2));
    QCOMPARE(cached.alerts->alerts.size(), size_t(2));
    QCOMPARE(cached.alerts->findAlert(12)->Message, QStringLiteral("Someone is at the door"));
    QCOMPARE(getStoredValue(QStringLiteral("3.1/1/2.I1")), QStringLiteral("1"));
    // An account without cache files: an empty tree, default frame, no error.
    const CachedConfiguration none = loadConfigurationCache(8);
    QVERIFY(none.basePage && none.alerts);
    QVERIFY(none.basePage->children.empty());
    QCOMPARE(none.startFrame->frameType, QStringLiteral("p"));
}

void TestCacheFiles::damagedCacheDropsTree()
{
    ParsedConfiguration c;
    QVERIFY(parseProfileXML(readFixture(QStringLiteral(HOVRA_DEVICESIM_FIXTURES "/config/1.xml")), c));
    QVERIFY(saveConfigurationCache(c, 3));
    // Only the alerts file is damaged; the other cache files stay intact.
    QFile f(Alerts::alertsFileName(3));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("garbage");
    f.close();
    const CachedConfiguration cached = loadConfigurationCache(3);
    // One bad file drops both the tree and the alerts. The start frame still comes back, with type
    // "h" instead of the "p" an account without files gets.
    QVERIFY(!cached.basePage);
    QVERIFY(!cached.alerts);
    QVERIFY(cached.startFrame);
    QCOMPARE(cached.startFrame->frameType, QStringLiteral("h"));
}

QTEST_GUILESS_MAIN(TestCacheFiles)
#include "tst_cachefiles.moc"
