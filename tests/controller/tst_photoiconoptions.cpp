// What a floor-plan icon reads from its options: picture codes, the design-one pictures, the
// thermostat pictures, the clock's pattern, unit escapes, icon-row rules, the web address (only
// http and https) and the charger's status id; and the status records of a floor-plan page.

#include "Helpers.h"
#include "PhotoIconOptions.h"
#include "StatusData.h"

#include <QTest>

using namespace PhotoIconOptions;

namespace {
// Qt data-driven tests check the option readers behind a floor-plan icon. Each _data slot lists
// named rows of input and expected output, and its partner slot fetches one row, calls one
// PhotoIconOptions function and compares the result column by column. The other slots check fixed
// calls directly: thermostat pictures, clock text in UTC, unit escapes, the charger status id,
// value clamps and the form each kind takes. The last slot passes status text with CR LF line ends
// to the floor-plan page parser. hex() writes the UTF-8 bytes of a string as hex digits, which is
// the form the url= and urlex= rows need.
QString hex(const QString &s)
{
    // toHex writes two lowercase hex digits for each UTF-8 byte, so "h" becomes "68". The result
    // is plain ASCII, so fromLatin1 loses nothing.
    return QString::fromLatin1(s.toUtf8().toHex());
}
} // namespace

// QTest runs each private slot as a test. A slot whose name ends in _data supplies the rows for
// the slot with the same name without that ending.
class TestPhotoIconOptions : public QObject
{
    Q_OBJECT

private slots:
    void pictureCodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("light");
        QTest::addColumn<int>("imageId");
        // A code is three dash-separated parts: number, light flag (1 means light) and downloaded
        // image id. "999-1-4711" gives 999, light and 4711.
        QTest::newRow("plain") << "12-0-0" << true << 12 << false << 0;
        QTest::newRow("light, downloaded") << "999-1-4711" << true << 999 << true << 4711;
        // Fewer than three parts makes the code invalid. Three parts that are not numbers still
        // count as valid and read as zeros.
        QTest::newRow("two parts") << "12-0" << false << 0 << false << 0;
        QTest::newRow("not numbers") << "x-y-z" << true << 0 << false << 0;
        QTest::newRow("empty") << "" << false << 0 << false << 0;
    }
    void pictureCodes()
    {
        QFETCH(QString, text);
        const PictureCode c = parsePictureCode(text);
        QTEST(c.valid, "valid");
        QTEST(c.number, "number");
        QTEST(c.light, "light");
        QTEST(c.imageId, "imageId");
    }

    void designOnePictures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("picture");
        // A dimmer picks its picture from the number alone. A switch needs its style, SW and
        // digits, at the start of extra, and anything after a comma is ignored.
        QTest::newRow("dimmer 2") << "dimmer" << "" << 2 << "d1in2095";
        QTest::newRow("switch style 2, 5") << "switch" << "SW002" << 5 << "d1in2423";
        QTest::newRow("switch style 3, 4") << "switch" << "SW003,x=1" << 4 << "d1in2423";
        QTest::newRow("switch style 8, 0") << "switch" << "SW008" << 0 << "d1in2691";
        // Number 36 gives the same picture for every style shown. Style 1 has no picture for 5,
        // while styles 2 and 3 share one. An empty string means there is no design-one picture.
        QTest::newRow("any switch style, 36") << "switch" << "SW001" << 36 << "d1in2317";
        QTest::newRow("style 1 has no 5") << "switch" << "SW001" << 5 << "";
        // Extra that does not start with SW, or a kind other than dimmer or switch, also gives an
        // empty string.
        QTest::newRow("not a switch style") << "switch" << "XX" << 1 << "";
        QTest::newRow("other kind") << "rgb" << "SW001" << 1 << "";
    }
    void designOnePictures()
    {
        QFETCH(QString, kind);
        QFETCH(QString, extra);
        QFETCH(int, number);
        QTEST(designOnePicture(kind, extra, number), "picture");
    }

    void thermostatPictures()
    {
        // With the same first two arguments, the third argument sets the last digit: 2 gives
        // rtc012 and 1 gives rtc011.
        QCOMPARE(thermostatPicture(5, 0, 2), QStringLiteral("rtc012"));
        QCOMPARE(thermostatPicture(5, 0, 1), QStringLiteral("rtc011"));
        // With the first argument 0, the second argument moves the picture: -3 gives rtc007 and 2
        // gives rtc009.
        QCOMPARE(thermostatPicture(0, -3, 1), QStringLiteral("rtc007"));
        QCOMPARE(thermostatPicture(0, 2, 1), QStringLiteral("rtc009"));
        // A first argument of 12 and a negative first argument both give rtc006.
        QCOMPARE(thermostatPicture(12, 0, 1), QStringLiteral("rtc006"));
        QCOMPARE(thermostatPicture(-1, 0, 1), QStringLiteral("rtc006"));
    }

    void clockPatterns_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("tick");
        // With no options the pattern is the date, five spaces, then the time with seconds, and
        // the tick is on.
        QTest::newRow("defaults") << "" << "dd-MM-yyyy     hh:mm:ss" << true;
        // US=1 swaps day and month. 24h=0 changes hh to h and adds the AP marker.
        QTest::newRow("US, 12 hours") << "US=1,24h=0" << "MM-dd-yyyy     h:mm:ss AP" << true;
        // date=0 removes the date and its spacer, secs=0 removes :ss, and tick=0 turns the tick
        // off.
        QTest::newRow("time only, no seconds, no tick") << "date=0,secs=0,tick=0" << "hh:mm" << false;
        QTest::newRow("date only") << "time=0" << "dd-MM-yyyy" << true;
        // Turning off both date and time leaves an empty pattern, and tick keeps its default.
        QTest::newRow("nothing") << "time=0,date=0" << "" << true;
    }
    void clockPatterns()
    {
        QFETCH(QString, extra);
        const ClockFormat f = clockFormat(extra);
        QTEST(f.pattern, "pattern");
        QTEST(f.tick, "tick");
    }

    void clockTextIsUtc()
    {
        // The US English locale makes AP render as PM. The default is set back to C at the end so
        // later tests are not affected.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Zero seconds is the epoch shown in UTC, whatever the machine's time zone.
        QCOMPARE(clockText(0, QStringLiteral("dd-MM-yyyy hh:mm")), QStringLiteral("01-01-1970 00:00"));
        // 13*3600 + 5*60 = 47100 s is 13:05 UTC, which h:mm AP shows as 1:05 PM.
        QCOMPARE(clockText(13 * 3600 + 5 * 60, QStringLiteral("h:mm AP")), QStringLiteral("1:05 PM"));
        QCOMPARE(clockText(5, QString()), QString());
        QLocale::setDefault(QLocale::c());
    }

    void unitEscapes()
    {
        // Each escape is *, a letter and ;. Here s is space, g is degree sign, k is comma, p is
        // percent, i is equals, n is ampersand, e is euro sign, and 2 and 3 are the superscripts.
        // The plain C passes through unchanged.
        QCOMPARE(unescapeUnits(QStringLiteral("*s;*g;C*k;*p;*i;*n;*e;*2;*3;")), QStringLiteral(" °C,%=&€²³"));
        // Repeated escapes are each replaced, not only the first one.
        QCOMPARE(unescapeUnits(QStringLiteral("*g;*g;")), QStringLiteral("°°"));
    }

    void iconRowRules_data()
    {
        QTest::addColumn<QString>("stat");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("matches");
        // The stat reads group-eq-value-type, and the picture must have three parts with the
        // picture number first. Here the group is "12" and the number is 44.
        QTest::newRow("integer") << "12-eq-3-i" << "44-0-0" << "3" << true << true;
        QTest::newRow("integer, other") << "12-eq-3-i" << "44-0-0" << "4" << true << false;
        // With type f the values compare as numbers, so 1.50 matches 1.5.
        QTest::newRow("float") << "12-eq-1.5-f" << "44-0-0" << "1.50" << true << true;
        // Only eq is accepted. Another operator, a two-part picture or a type other than i or f
        // makes the rule invalid, and an invalid rule matches nothing.
        QTest::newRow("not eq") << "12-ne-3-i" << "44-0-0" << "3" << false << false;
        QTest::newRow("short picture") << "12-eq-3-i" << "44-0" << "3" << false << false;
        QTest::newRow("unknown type") << "12-eq-3-q" << "44-0-0" << "3" << false << false;
        // A value that does not read as a number is taken as 1, so it matches a rule for 1.
        QTest::newRow("bad value counts as 1") << "12-eq-1-i" << "44-0-0" << "x" << true << true;
    }
    void iconRowRules()
    {
        QFETCH(QString, stat);
        QFETCH(QString, picture);
        QFETCH(QString, value);
        const IconRowRule r = parseIconRowRule(stat, picture);
        QTEST(r.valid, "valid");
        QTEST(iconRowMatches(r, value), "matches");
        // Group and picture number are compared only for rules that parsed as valid.
        if (r.valid) {
            QCOMPARE(r.group, QStringLiteral("12"));
            QCOMPARE(r.pictureNumber, 44);
        }
    }

    void webAddresses_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<QString>("address");
        // Addresses are stored hex-encoded, so the rows build them with hex() rather than writing
        // out the digits.
        const QString local = hex(QStringLiteral("http://127.0.0.1:8080/cam"));
        const QString outside = hex(QStringLiteral("https://localhost:8443/"));
        QTest::newRow("local") << "url=" + local << false << "http://127.0.0.1:8080/cam";
        // When both addresses are present, remote true picks urlex and remote false picks url.
        QTest::newRow("both, remote") << "url=" + local + ",urlex=" + outside << true << "https://localhost:8443/";
        QTest::newRow("both, local") << "url=" + local + ",urlex=" + outside << false << "http://127.0.0.1:8080/cam";
        // When only urlex is present it is returned even with remote false.
        QTest::newRow("only outside") << "urlex=" + outside << false << "https://localhost:8443/";
        // A scheme other than http or https gives an empty address.
        QTest::newRow("script refused") << "url=" + hex(QStringLiteral("javascript:alert(1)")) << false << "";
        QTest::newRow("file refused") << "url=" + hex(QStringLiteral("file:///etc/passwd")) << false << "";
        // A value that is not hex gives an empty address, even though the text reads as an
        // address.
        QTest::newRow("not hex") << QStringLiteral("url=http://x/") << false << "";
        QTest::newRow("none") << "" << false << "";
    }
    void webAddresses()
    {
        QFETCH(QString, extra);
        QFETCH(bool, remote);
        QTEST(webAddress(extra, remote), "address");
    }

    void chargerStatusIds()
    {
        // Input 3 gives a cid-prefixed id. Zero, negative, non-numeric and too-large input all
        // give an empty string.
        QCOMPARE(chargerStatusId(QStringLiteral("3")), QStringLiteral("cid1125899906843023"));
        QCOMPARE(chargerStatusId(QStringLiteral("0")), QString());
        QCOMPARE(chargerStatusId(QStringLiteral("-2")), QString());
        QCOMPARE(chargerStatusId(QStringLiteral("x")), QString());
        // Twenty nines are beyond the 64-bit integer range, and this input also gives an empty id.
        QCOMPARE(chargerStatusId(QStringLiteral("99999999999999999999")), QString());
    }

    void clamps()
    {
        // Decimals are held to 0 through 9, percent to at most 100, and a channel to 0 through
        // 255.
        QCOMPARE(clampDecimals(-3), 0);
        QCOMPARE(clampDecimals(400), 9);
        QCOMPARE(clampPercent(140), 100);
        QCOMPARE(clampChannel(-1), 0);
        QCOMPARE(clampChannel(300), 255);
    }

    void formsOfKinds()
    {
        // tempc is shown as text whatever the other two arguments are.
        QCOMPARE(formOf(QStringLiteral("tempc"), {}, {}), Form::Text);
        // semelement is a widget when the second argument is 0 or not a number, and an icon when
        // it is 12.
        QCOMPARE(formOf(QStringLiteral("semelement"), QStringLiteral("0"), {}), Form::Widget);
        QCOMPARE(formOf(QStringLiteral("semelement"), QStringLiteral("x"), {}), Form::Widget);
        QCOMPARE(formOf(QStringLiteral("semelement"), QStringLiteral("12"), {}), Form::Icon);
        // This kind is a widget only when compactplayer=1 is in the options; without it, it is an
        // icon.
        QCOMPARE(formOf(QStringLiteral("sonos"), {}, QStringLiteral("compactplayer=1")), Form::Widget);
        QCOMPARE(formOf(QStringLiteral("sonos"), {}, {}), Form::Icon);
        // staticimage becomes a picture, and switch becomes an icon.
        QCOMPARE(formOf(QStringLiteral("staticimage"), {}, {}), Form::Picture);
        QCOMPARE(formOf(QStringLiteral("switch"), {}, {}), Form::Icon);
    }

    // A device ending its lines with CR LF: the CR is no part of any value.
    void photoRecordsDropTheCarriageReturn()
    {
        // Each line reads as S, a number, a letter and a value; the value keeps its inner spaces,
        // as "two words" shows.
        const QList<StatusRecord> r =
            parsePhotoPageStatus(QStringLiteral("S 5 I 1\r\nS 6 S two words\r\nS 7 I 0\r\r\n"));
        // Three lines give three records; the final line feed adds no empty record.
        QCOMPARE(r.size(), 3);
        QCOMPARE(r[0].value, QStringLiteral("1"));
        QCOMPARE(r[1].value, QStringLiteral("two words"));
        // Only one CR goes.
        QCOMPARE(r[2].value, QStringLiteral("0\r"));
    }
};

// A core application is enough for these checks, so no GUI is started.
QTEST_GUILESS_MAIN(TestPhotoIconOptions)
#include "tst_photoiconoptions.moc"
