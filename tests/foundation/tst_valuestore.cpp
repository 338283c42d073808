/*
 * Checks the process-wide ValueStore singleton through its member calls and the free helpers
 * (getStoredValue, setStoredInt, removeAccountValues and the rest). The cases cover: values
 * surviving save and load, plain files parsed as written, replacement keeping an entry's place,
 * removal by account number, numeric reads, and missing or oversized files. Every case works on
 * the same instance, so init clears it first and counts start from zero.
 */
#include "ValueStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestValueStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest runs init before each test function and each data row, so entries from one row never
    // reach the next.
    void init() { ValueStore::instance().clear(); }
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void plainFilesReadAsTheyStand();
    void replaceKeepsOrder();
    void removeAccountValues();
    void numbers();
    void missingAndOversizedFiles();
};

void TestValueStore::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "0.12.S1" << "21.5";
    // The value holds \n, \r\n and '=', the same characters the saved name=value lines with CRLF
    // endings are built from, so each must come back exactly.
    QTest::newRow("line break in value") << "0.7.S1" << "first line\nsecond=line\r\nthird";
    QTest::newRow("backslashes") << "0.7.S2" << "C:\\new\\table";
    // A value that begins with a backslash must come back unchanged, not taken as encoded text.
    QTest::newRow("starts like an escape") << "0.7.S3" << "\\~not an escape";
    QTest::newRow("equals in name") << "1.a=b.S1" << "x";
    // Names must survive a line break and '=' just as values do.
    QTest::newRow("line break in name") << "1.a\nb" << "y";
    QTest::newRow("empty value") << "2.k" << "";
    QTest::newRow("json") << "3.j" << "{\"a\": [1, 2],\n \"b\": \"c\\nd\"}";
}

void TestValueStore::valuesRoundTrip()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    ValueStore &store = ValueStore::instance();
    // The neighbours set before and after show that an encoded entry neither swallows nor splits
    // the lines around it; a count of 3 proves no extra entries appeared.
    store.set(QStringLiteral("before"), QStringLiteral("1"));
    store.set(name, value);
    store.set(QStringLiteral("after"), QStringLiteral("2"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("status.xlf"));
    QVERIFY(store.save(path));
    store.clear();
    QVERIFY(store.load(path));
    QCOMPARE(store.count(), 3);
    QCOMPARE(store.get(name), value);
    QCOMPARE(store.get(QStringLiteral("before")), QStringLiteral("1"));
    QCOMPARE(store.get(QStringLiteral("after")), QStringLiteral("2"));
}

void TestValueStore::plainFilesReadAsTheyStand()
{
    // Line by line: "on" loses the \r of its CRLF; the text backslash-n after path stays two
    // characters; "0.3=a=b" splits at the first '=', giving "a=b". The count of 4 means one line
    // besides the three read back is also kept as an entry.
    ValueStore::instance().parse("0.1.S1=on\r\n0.2.S1=C:\\path\\n\nname only\n\n0.3=a=b\n");
    QCOMPARE(getStoredValue(QStringLiteral("0.1.S1")), QStringLiteral("on"));
    QCOMPARE(getStoredValue(QStringLiteral("0.2.S1")), QStringLiteral("C:\\path\\n"));
    QCOMPARE(getStoredValue(QStringLiteral("0.3")), QStringLiteral("a=b"));
    QCOMPARE(ValueStore::instance().count(), 4);
}

void TestValueStore::replaceKeepsOrder()
{
    setStoredValue(QStringLiteral("a"), QStringLiteral("1"));
    setStoredValue(QStringLiteral("b"), QStringLiteral("2"));
    setStoredValue(QStringLiteral("a"), QStringLiteral("3"));
    // Setting "a" again changes its value in place, so it is still written first.
    QCOMPARE(ValueStore::instance().serialize(), QByteArray("a=3\r\nb=2\r\n"));
}

void TestValueStore::removeAccountValues()
{
    for (const char *n : {"1.a.S1", "10.b", "1", "12.c", "1.d", "x.1"})
        setStoredValue(QString::fromLatin1(n), QStringLiteral("v"));
    ::removeAccountValues(1);
    QCOMPARE(ValueStore::instance().serialize(), QByteArray("10.b=v\r\n12.c=v\r\nx.1=v\r\n"));
    // Lookup still finds an entry that moved up after the removal.
    QCOMPARE(getStoredValue(QStringLiteral("12.c")), QStringLiteral("v"));
}

void TestValueStore::numbers()
{
    setStoredInt(QStringLiteral("i"), -42);
    setStoredFloat(QStringLiteral("f"), 21.5);
    setStoredValue(QStringLiteral("bad"), QStringLiteral("x"));
    QCOMPARE(getStoredInt(QStringLiteral("i")), -42);
    QCOMPARE(getStoredFloat(QStringLiteral("f")), 21.5);
    // A float is stored as text, so 21.5 reads back as "21.5".
    QCOMPARE(getStoredValue(QStringLiteral("f")), QStringLiteral("21.5"));
    // Text that is not a number reads as 0, and a missing name reads as 0.0.
    QCOMPARE(getStoredInt(QStringLiteral("bad")), 0);
    QCOMPARE(getStoredFloat(QStringLiteral("missing")), 0.0);
}

void TestValueStore::missingAndOversizedFiles()
{
    QTemporaryDir dir;
    setStoredValue(QStringLiteral("a"), QStringLiteral("1"));
    // A missing file still counts as loaded, and it leaves the store empty: the "a" set above is
    // gone.
    QVERIFY(ValueStore::instance().load(dir.filePath(QStringLiteral("none.xlf"))));
    QCOMPARE(ValueStore::instance().count(), 0);
    QFile big(dir.filePath(QStringLiteral("big.xlf")));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // One byte over kMaxFileSize is enough for load to refuse the file.
    QVERIFY(big.resize(ValueStore::kMaxFileSize + 1));
    big.close();
    QVERIFY(!ValueStore::instance().load(big.fileName()));
    QCOMPARE(ValueStore::instance().count(), 0);
}

QTEST_GUILESS_MAIN(TestValueStore)
#include "tst_valuestore.moc"
