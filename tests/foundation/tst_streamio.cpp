/*
 * Tests the zlib helpers and the length-prefixed string stream. zlibInflate is checked for round
 * trips, for stopping at its byte limit, for keeping the decoded prefix of a cut stream and for
 * rejecting damaged or random input. StreamReader must return strings in the order they were
 * written and fail without side effects on short input.
 */
#include "StreamIO.h"

#include <QRandomGenerator>
#include <QTest>

class TestStreamIO : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void zlibRoundTrip();
    void inflateStopsAtLimit();
    void inflateKeepsGoodPrefix();
    void inflateRejectsGarbage_data();
    void inflateRejectsGarbage();
    void streamStrings();
    void streamStringsNeverOverread();
};

void TestStreamIO::zlibRoundTrip()
{
    QByteArray data;
    // Cycling through seven byte values gives input that compresses well, and the 1 << 20 limit
    // below is far above its 100000 bytes, so the limit plays no part here.
    for (int i = 0; i < 100000; ++i)
        data += char(i % 7);
    const QByteArray z = zlibDeflate(data);
    QCOMPARE(quint8(z[0]), quint8(0x78)); // a zlib stream, not qCompress's framing
    const InflateResult r = zlibInflate(z, 1 << 20);
    QVERIFY(r.complete);
    QCOMPARE(r.data, data);
    // Empty input must still make a stream that inflates completely, even under a 10-byte limit.
    QVERIFY(zlibInflate(zlibDeflate(QByteArray()), 10).complete);
}

void TestStreamIO::inflateStopsAtLimit()
{
    // A small stream that inflates to 50 MB is read only up to the limit.
    const QByteArray bomb = zlibDeflate(QByteArray(50 * 1024 * 1024, 'a'));
    // Output is cut at exactly 4096 bytes, and hitting the limit counts as incomplete with an
    // error, not as success.
    const InflateResult r = zlibInflate(bomb, 4096);
    QVERIFY(!r.complete);
    QCOMPARE(r.data.size(), 4096);
    QVERIFY(!r.error.isEmpty());
}

void TestStreamIO::inflateKeepsGoodPrefix()
{
    QByteArray data;
    for (int i = 0; i < 50000; ++i)
        data += QByteArray::number(i);
    const QByteArray z = zlibDeflate(data, 1);
    // Only the first half of the compressed bytes is given, with a limit far above the output
    // size, so the stream's end is what stops inflation. What was decoded must be kept, and it
    // must be an exact prefix of the original.
    const InflateResult r = zlibInflate(z.left(z.size() / 2), 1 << 24);
    QVERIFY(!r.complete);
    QVERIFY(r.data.size() > data.size() / 4);
    QVERIFY(data.startsWith(r.data));
}

void TestStreamIO::inflateRejectsGarbage_data()
{
    QTest::addColumn<QByteArray>("input");
    const QByteArray good = zlibDeflate(QByteArray("the settings of a panel in the hall"));
    QTest::newRow("no zlib header") << QByteArray("\x12\x34\x56\x78\x9a", 5);
    QTest::newRow("header, then a reserved block type") << QByteArray("\x78\x9c\x07\x00", 4);
    QByteArray badSum = good;
    // Flipping the low bit of the last byte changes the Adler-32 trailer while the compressed data
    // itself stays valid.
    badSum[badSum.size() - 1] = char(badSum.at(badSum.size() - 1) ^ 0x01);
    QTest::newRow("checksum wrong") << badSum;
    QByteArray badData = good;
    // Index 4 lies past the two-byte zlib header, inside the compressed data.
    badData[4] = char(badData.at(4) ^ 0x5A);
    QTest::newRow("data changed") << badData;
    // Random bytes from a fixed seed: the same inputs in every run, and a failure names its row.
    QRandomGenerator random(20260613);
    for (int i = 0; i < 200; ++i) {
        // Lengths run from 1 to 299, since the upper bound of bounded is exclusive.
        QByteArray junk(random.bounded(1, 300), Qt::Uninitialized);
        for (char &c : junk)
            c = char(random.bounded(256));
        QTest::newRow(qPrintable(QStringLiteral("random %1").arg(i))) << junk;
    }
}

void TestStreamIO::inflateRejectsGarbage()
{
    QFETCH(QByteArray, input);
    const InflateResult r = zlibInflate(input, 1 << 16);
    QVERIFY(!r.complete);
    QVERIFY(!r.error.isEmpty());
    // Even rejected input may not yield more output than the limit.
    QVERIFY(r.data.size() <= (1 << 16));
}

void TestStreamIO::streamStrings()
{
    QByteArray out;
    writeStreamString(out, QStringLiteral("aé"));
    writeStreamString(out, QString());
    writeStreamString(out, QStringLiteral("😀"));
    // Pins the exact bytes of the first string, so any change to the stream format fails here.
    QCOMPARE(out.left(8), QByteArray("\x02\x00\x00\x00" "a\x00\xe9\x00", 8));
    StreamReader in(out);
    QString s;
    QVERIFY(in.readString(s));
    QCOMPARE(s, QStringLiteral("aé"));
    QVERIFY(in.readString(s));
    QCOMPARE(s, QString());
    QVERIFY(in.readString(s));
    QCOMPARE(s, QStringLiteral("😀"));
    QVERIFY(in.atEnd());
    // Reading past the end fails instead of returning an empty string.
    QVERIFY(!in.readString(s));
}

void TestStreamIO::streamStringsNeverOverread()
{
    const QByteArray huge("\xff\xff\xff\x7f" "ab", 6);
    StreamReader in(huge);
    QString s = QStringLiteral("kept");
    // The announced length is larger than the two bytes that follow, so the read must fail before
    // it changes s or moves the position.
    QVERIFY(!in.readString(s));
    QCOMPARE(s, QStringLiteral("kept"));
    QCOMPARE(in.position(), 0);
    const QByteArray shortLen("\x01\x00", 2);
    StreamReader in2(shortLen);
    QVERIFY(!in2.readString(s));
}

QTEST_GUILESS_MAIN(TestStreamIO)
#include "tst_streamio.moc"
