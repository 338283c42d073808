/*
 * Checks the text parsers for status and alerts. The list-page parser reads space-separated S and
 * G lines ended by CR, LF or CRLF, keeps only the fourth field as the value, and drops other
 * kinds, short lines and blank lines. The photo-page parser keeps the rest of the line as the
 * value and only S records. Alert parsing reads A and A1 lines and reports failure through ok.
 */
#include "StatusData.h"

#include <QTest>

class TestStatusData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listPage();
    void photoPageKeepsWholeValue();
    void alerts_data();
    void alerts();
    void badAlertEndsTheText();
};

void TestStatusData::listPage()
{
    // Of the seven lines, "X 1 2 3" has an unknown kind, "S 1 2" has only three fields and one
    // line is empty, so four records remain.
    const QList<StatusRecord> r = parseListPageStatus(QStringLiteral("S 1/2/3 1.001 21.5\r\nG 0/0/7 1.001 1\rX 1 2 3\n"
                                                                     "S 5 14 Living room light\nS 1 2\n\nG  1.001 1"));
    QCOMPARE(r.size(), 4);
    QCOMPARE(r[0].kind, 'S');
    QCOMPARE(r[0].group, QStringLiteral("1/2/3"));
    QCOMPARE(r[0].vtype, QStringLiteral("1.001"));
    QCOMPARE(r[0].value, QStringLiteral("21.5"));
    QCOMPARE(r[1].kind, 'G');
    QCOMPARE(r[1].group, QStringLiteral("0/0/7"));
    QCOMPARE(r[2].value, QStringLiteral("Living")); // a list page sees the fourth field alone
    QCOMPARE(r[3].group, QString());                 // two spaces make an empty field
}

void TestStatusData::photoPageKeepsWholeValue()
{
    // The G line is skipped, so the second record is "S 6 1 on" and its group is "6".
    const QList<StatusRecord> r = parsePhotoPageStatus(QStringLiteral("S 5 14 Living room light\nG 1 2 3\nS 6 1 on"));
    QCOMPARE(r.size(), 2);
    QCOMPARE(r[0].value, QStringLiteral("Living room light"));
    QCOMPARE(r[1].group, QStringLiteral("6"));
}

void TestStatusData::alerts_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("snapshot");
    QTest::addColumn<int>("camera");
    QTest::addColumn<QString>("value");
    // After the id and a third field, an A1 line carries a snapshot id, then optionally a camera
    // number and a value.
    QTest::newRow("snapshot, camera, value") << "A1 12 0 345 2 Door" << 12 << 345 << 2 << "Door";
    // A non-number after the snapshot is the value, and the camera stays 0.
    QTest::newRow("snapshot and value") << "A1 12 0 345 Door" << 12 << 345 << 0 << "Door";
    QTest::newRow("snapshot only") << "A1 12 0 345" << 12 << 345 << 0 << "";
    // Without a snapshot field, the snapshot id is -1.
    QTest::newRow("three fields") << "A1 12 0" << 12 << -1 << 0 << "";
    QTest::newRow("camera not a number") << "A1 12 0 345 x Door" << 12 << 345 << 0 << "Door";
    QTest::newRow("plain with value") << "A 12 0 Door" << 12 << -1 << 0 << "Door";
    QTest::newRow("plain") << "A 12 0" << 12 << -1 << 0 << "";
}

void TestStatusData::alerts()
{
    QFETCH(QString, line);
    QFETCH(int, id);
    QFETCH(int, snapshot);
    QFETCH(int, camera);
    QFETCH(QString, value);
    bool ok = false;
    // The status line before the alert and the bare "A" after it must both be passed over.
    const QList<AlertRecord> r = parseAlertRecords(QStringLiteral("S 1 2 3\n") + line + QStringLiteral("\nA\n"), &ok);
    QVERIFY(ok);
    QCOMPARE(r.size(), 1); // "A" alone and the status record are not alerts
    QCOMPARE(r[0].alertId, id);
    QCOMPARE(r[0].snapshotId, snapshot);
    QCOMPARE(r[0].snapshotCamera, camera);
    QCOMPARE(r[0].Value, value);
}

void TestStatusData::badAlertEndsTheText()
{
    bool ok = true;
    // Parsing stops at "A x 0": ok turns false and only the first alert is returned, so "A 3 0 c"
    // is never read.
    const QList<AlertRecord> r = parseAlertRecords(QStringLiteral("A 1 0 a\nA x 0\nA 3 0 c"), &ok);
    QVERIFY(!ok);
    QCOMPARE(r.size(), 1);
    QCOMPARE(r[0].alertId, 1);
}

QTEST_GUILESS_MAIN(TestStatusData)
#include "tst_statusdata.moc"
