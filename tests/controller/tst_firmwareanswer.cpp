// Reading the firmware answers of the device and the cloud: values by their keys whatever the
// line ends, a single line left unread, numbers that are no numbers read as 0; versions shown
// as a.b.c; a serial number made fit for the settings file and a cloud request.
#include "FirmwareAnswer.h"

#include <QTest>

// Data-driven Qt tests: each slot ending in _data adds rows, and QTest runs the slot of the same
// name without that ending once per row, with QFETCH pulling each column by its name.
class TestFirmwareAnswer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void read_data();
    void read();
    void versionText_data();
    void versionText();
    void serialNumber_data();
    void serialNumber();
};

void TestFirmwareAnswer::read_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("serial"); // "-" for none
    QTest::addColumn<int>("current");    // -1 for none
    QTest::addColumn<int>("available");
    QTest::addColumn<int>("progress");
    // These three rows hold the same two pairs, ended by LF, by CR LF and by CR alone. All three
    // expect the same result, so the reader must treat each line end the same way.
    QTest::newRow("version, line feeds") << "SN=HV-0001234\nCFWV=2006001\n" << true << "HV-0001234" << 2006001 << -1 << -1;
    QTest::newRow("version, CR LF") << "SN=HV-0001234\r\nCFWV=2006001\r\n" << true << "HV-0001234" << 2006001 << -1 << -1;
    QTest::newRow("version, CR only") << "SN=HV-0001234\rCFWV=2006001\r" << true << "HV-0001234" << 2006001 << -1 << -1;
    // Text with no line end at all counts as not read. The next row adds a single newline to the
    // same key and it is read, so the line end decides this, not the key.
    QTest::newRow("one line is not read") << "CFWV=2006001" << false << "-" << -1 << -1 << -1;
    QTest::newRow("one line and its end") << "CFWV=2006001\n" << true << "-" << 2006001 << -1 << -1;
    QTest::newRow("offer") << "FWVersion=2006002\nSN=X\n" << true << "X" << -1 << 2006002 << -1;
    // The number comes after the blank that follows the key, so "fw status 42" gives 42, and the
    // later "updating" line changes nothing.
    QTest::newRow("progress after the key's blank") << "fw status 42\nupdating\n" << true << "-" << -1 << -1 << 42;
    // "done" and "abc" are not numbers, but their keys are present, so both fields hold 0 rather
    // than staying empty (-1).
    QTest::newRow("not a number is 0") << "fw status done\nCFWV=abc\n" << true << "-" << 0 << -1 << 0;
    QTest::newRow("keys are case-sensitive") << "cfwv=1\nFwversion=2\n" << true << "-" << -1 << -1 << -1;
    // 99999999999 does not fit in an int, so it reads as 0, and the empty line after it does no
    // harm.
    QTest::newRow("too large a number is 0") << "CFWV=99999999999\n\n" << true << "-" << 0 << -1 << -1;
}

void TestFirmwareAnswer::read()
{
    QFETCH(QString, text);
    QFETCH(bool, read);
    QFETCH(QString, serial);
    QFETCH(int, current);
    QFETCH(int, available);
    QFETCH(int, progress);
    const FirmwareAnswer a = readFirmwareAnswer(text);
    QCOMPARE(a.read, read);
    // Empty optionals become "-" or -1, so one compare checks both whether a value is present and
    // what it is.
    QCOMPARE(a.serialNumber.value_or(QStringLiteral("-")), serial);
    QCOMPARE(a.currentVersion.value_or(-1), current);
    QCOMPARE(a.availableVersion.value_or(-1), available);
    QCOMPARE(a.progress.value_or(-1), progress);
}

void TestFirmwareAnswer::versionText_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("text");
    // The integer splits into millions, thousands and units: 1002003 is 1, 002 and 003, shown as
    // 1.2.3 without leading zeros.
    QTest::newRow("1.2.3") << 1002003 << "1.2.3";
    QTest::newRow("1.2.4") << 1002004 << "1.2.4";
    QTest::newRow("2.6.1") << 2006001 << "2.6.1";
    QTest::newRow("0.0.0") << 0 << "0.0.0";
    // 12345678 splits as 12, 345 and 678, so minor and patch each take up to three digits.
    QTest::newRow("minor and patch of three digits") << 12345678 << "12.345.678";
}

void TestFirmwareAnswer::versionText()
{
    QFETCH(int, version);
    QFETCH(QString, text);
    QCOMPARE(firmwareVersionText(version), text);
}

void TestFirmwareAnswer::serialNumber_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("clean");
    QTest::newRow("plain") << "HV-0001234" << "HV-0001234";
    // Blanks on both sides and a trailing CR are trimmed away.
    QTest::newRow("blanks and CR around") << "  HV-0001234 \r" << "HV-0001234";
    // Both the control byte \x01 and the zero-width space U+200B are removed from inside the text.
    QTest::newRow("control characters inside") << QStringLiteral("HV\x01-12\u200b34") << "HV-1234";
    // '&', '=' and '+' are not removed by this cleaning.
    QTest::newRow("form characters kept") << "HV&x=y+z" << "HV&x=y+z";
    // Longer input is cut to its first kMaxSerialNumberLength characters.
    QTest::newRow("too long") << QString(100, QLatin1Char('A')) << QString(kMaxSerialNumberLength, QLatin1Char('A'));
}

void TestFirmwareAnswer::serialNumber()
{
    QFETCH(QString, raw);
    QFETCH(QString, clean);
    QCOMPARE(cleanSerialNumber(raw), clean);
}

QTEST_GUILESS_MAIN(TestFirmwareAnswer)
#include "tst_firmwareanswer.moc"
