// The weather report: which entries become the current record and the forecasts, when a
// report is read again, when the data counts as stale, and the texts of the numbers.
#include "WeatherReport.h"
#include "WeatherReportMaker.h"

#include "Protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// Fixed clock passed as "now" to every take, stale and shouldAsk call, so the results do not
// depend on the real time.
constexpr qint64 kNow = 1765000000;

// One entry with a time, a temperature, fixed wind, clouds and rain chance, and a one-element
// weather array holding the icon; it serves both as the "current" object and as an hourly entry.
QJsonObject hour(qint64 t, double temp, const char *icon = "01d")
{
    return QJsonObject{{"dt", t}, {"temp", temp}, {"wind_speed", 3.0}, {"wind_deg", 90},
                       {"clouds", 10}, {"pop", 0.4}, {"weather", QJsonArray{QJsonObject{{"icon", icon}}}}};
}

// Puts data under a "data" key, serialises it as compact JSON and Base64-encodes it; this is the
// text that take() is given throughout these tests.
QString report(const QJsonObject &data)
{
    return QString::fromLatin1(QJsonDocument(QJsonObject{{"data", data}}).toJson(QJsonDocument::Compact).toBase64());
}

} // namespace

class TestWeatherReport : public QObject
{
    Q_OBJECT
private slots:
    void currentRecord_data()
    {
        QTest::addColumn<qint64>("currentAge"); // seconds; -1: no "current"
        QTest::addColumn<qint64>("hourlyDistance"); // seconds from now; -1: none
        QTest::addColumn<double>("expected"); // kelvin; 0: no current record
        // In every row with two candidates, the one closer to now wins: 600 s beats 2400 s, 1200 s
        // beats 1500 s, and 300 s beats 1800 s. An entry 2400 s away on its own gives no record.
        QTest::newRow("current 40 minutes old, no hourly") << qint64(2400) << qint64(-1) << 0.0;
        QTest::newRow("current 40 minutes old, hourly 10 minutes away") << qint64(2400) << qint64(600) << 290.0;
        QTest::newRow("hourly 20 minutes away replaces 25-minute-old current") << qint64(1500) << qint64(1200) << 290.0;
        QTest::newRow("hourly 30 minutes away keeps 5-minute-old current") << qint64(300) << qint64(1800) << 280.0;
        QTest::newRow("fresh current alone") << qint64(60) << qint64(-1) << 280.0;
    }
    void currentRecord()
    {
        QFETCH(qint64, currentAge);
        QFETCH(qint64, hourlyDistance);
        QFETCH(double, expected);
        QJsonObject data;
        if (currentAge >= 0)
            data.insert("current", hour(kNow - currentAge, 280.0));
        if (hourlyDistance >= 0)
            data.insert("hourly", QJsonArray{hour(kNow + hourlyDistance, 290.0)});
        WeatherReport w;
        QVERIFY(w.take(report(data), kNow));
        // An expected value of 0 marks the rows without a record: lastCurrent stays 0 and the
        // temperature keeps the unset marker.
        if (expected == 0) {
            QCOMPARE(w.lastCurrent(), 0);
            QVERIFY(!WeatherRecord::isSet(w.current.temperature));
        } else {
            // lastCurrent is the moment passed to take, not the entry's own time: the row whose
            // current entry is 300 s old still expects kNow.
            QCOMPARE(w.lastCurrent(), kNow);
            QCOMPARE(w.current.temperature, float(expected));
        }
    }

    void forecastSlots()
    {
        QJsonArray hourly;
        for (int i = 0; i < 48; ++i)
            hourly.append(hour(kNow + i * 3600 + 60, 270.0 + i));
        QJsonArray daily;
        for (int i = 0; i < 8; ++i)
            daily.append(QJsonObject{{"dt", kNow + i * 86400 + 3600},
                                     {"temp", QJsonObject{{"day", 280.0 + i}, {"min", 275.0 + i}, {"max", 285.0 + i}}},
                                     {"pop", 0.25},
                                     {"rain", 2.4},
                                     {"snow", 1.0},
                                     {"weather", QJsonArray{QJsonObject{{"icon", "10d"}}}}});
        WeatherReport w;
        w.take(report(QJsonObject{{"hourly", hourly}, {"daily", daily}}), kNow);
        QCOMPARE(w.current.temperature, 270.0f);
        for (int k = 0; k < 4; ++k) {
            // Slot k takes hourly entry 3(k+1): slot 0 is entry 3 at 273 K and slot 3 is entry 12
            // at 282 K.
            QCOMPARE(w.hours[size_t(k)].temperature, float(270.0 + 3 * (k + 1)));
            // Day slots start with tomorrow: days[0] holds entry 1 (minimum 276, maximum 286),
            // because entry 0, today, feeds the current record.
            QCOMPARE(w.days[size_t(k)].minimum, float(275.0 + k + 1));
            QCOMPARE(w.days[size_t(k)].maximum, float(285.0 + k + 1));
        }
        // Today's entry fills what the current record lacks, rain and snow added up; its icon
        // is the day's.
        QCOMPARE(w.current.minimum, 275.0f);
        // A pop of 0.25 becomes a chance of 25 percent.
        QCOMPARE(w.current.rainChance, 25.0f);
        // 3.4 is rain 2.4 plus snow 1.0 from today's entry.
        QCOMPARE(w.current.rainMm, 3.4f);
        QCOMPARE(w.current.iconCode, QStringLiteral("10d"));
        // The amount text is rounded to whole millimetres, so 3.4 shows as "3 mm".
        QCOMPARE(WeatherReport::rainAmountText(w.current.rainMm, QLocale::c()), QStringLiteral("3 mm"));
        QCOMPARE(WeatherReport::rainChanceText(w.current.rainChance, QLocale::c()), QStringLiteral("25 %"));
    }

    void rainOfTheLastHour()
    {
        WeatherReport w;
        // Rain given as an object is read from its "1h" value; with no current or hourly entry,
        // today's entry alone fills the current record.
        w.take(report(QJsonObject{{"daily", QJsonArray{QJsonObject{{"dt", kNow}, {"rain", QJsonObject{{"1h", 0.5}}}}}}}),
               kNow);
        QCOMPARE(w.current.rainMm, 0.5f);
    }

    void repeatedReports()
    {
        // The two reports differ in both entry time and temperature, so their texts differ.
        const QString a = report(QJsonObject{{"current", hour(kNow, 280.0)}});
        const QString b = report(QJsonObject{{"current", hour(kNow + 100, 281.0)}});
        WeatherReport w;
        QVERIFY(w.take(a, kNow));
        QVERIFY(!w.take(a, kNow + 100)); // the same report again within 180 s
        QVERIFY(w.take(b, kNow + 100));  // a different one is read
        QVERIFY(w.take(b, kNow + 300));  // the same one after 200 s is read again
    }

    // A device that keeps publishing an old report (no entry near now) must end on the error
    // display, even while the text keeps changing.
    void republishedStaleReportBecomesStale()
    {
        WeatherReport w;
        QVERIFY(w.take(report(QJsonObject{{"current", hour(kNow, 280.0)}}), kNow));
        // 3000 s after a read that held a fresh current entry, the data does not count as stale
        // yet.
        QVERIFY(!w.stale(kNow + 3000));
        for (int i = 1; i <= 4; ++i) {
            // The takes happen at kNow+2400 through kNow+4200, each 2400 s or more after the
            // entry's time, so none of them refreshes lastCurrent, although each differing text is
            // accepted.
            const qint64 at = kNow + 1800 + i * 600;
            // Different texts, all of them about the moment of the first report.
            QVERIFY(w.take(report(QJsonObject{{"current", hour(kNow, 280.0 + i)}}), at));
        }
        QCOMPARE(w.lastCurrent(), kNow);
        // Together with the check at kNow+3000 above, the stale limit lies above 3000 s and at
        // most 4500 s after the last fresh current entry.
        QVERIFY(w.stale(kNow + 4500));
        // The temperature stays the first report's; later entries, too far from their moment of
        // taking, did not replace it.
        QCOMPARE(w.current.temperature, 280.0f);
    }

    void askingWhileStale()
    {
        WeatherReport w;
        QVERIFY(w.shouldAsk(kNow));
        QVERIFY(!w.shouldAsk(kNow + 3)); // the layout refreshes every 3 s
        QVERIFY(!w.shouldAsk(kNow + 179));
        // Exactly 180 s after the last yes it asks again, so the spacing test includes 180.
        QVERIFY(w.shouldAsk(kNow + 180));
        w.take(report(QJsonObject{{"current", hour(kNow + 200, 280.0)}}), kNow + 200);
        QVERIFY(!w.shouldAsk(kNow + 300)); // fresh current data
        QVERIFY(w.shouldAsk(kNow + 400));
        // Without fresh data: at most once per 180 s.
        QVERIFY(!w.shouldAsk(kNow + 500));
        QVERIFY(w.shouldAsk(kNow + 580));
        // kNow+700 is only 120 s after the yes at kNow+580, so the answer is no.
        QVERIFY(!w.shouldAsk(kNow + 4000 - 3300));
    }

    void oversizedValueIsNotRead()
    {
        WeatherReport w;
        // A text one character over kMaxValueChars is refused, and nothing in it is read, so
        // lastCurrent keeps its initial 0.
        QVERIFY(!w.take(QString(WeatherReport::kMaxValueChars + 1, QLatin1Char('A')), kNow));
        QCOMPARE(w.lastCurrent(), 0);
    }

    void madeReports()
    {
        const QString fresh = makeWeatherReport(kNow, WeatherReportKind::Fresh);
        // The status line must fit the protocol's line limit.
        QVERIFY(fresh.size() + 64 < Protocol::kMaxLineLength);
        WeatherReport w;
        QVERIFY(w.take(fresh, kNow));
        QCOMPARE(w.lastCurrent(), kNow);
        QVERIFY(!w.current.iconCode.isEmpty());
        // A fresh made report fills every hour and day slot with a time and its values.
        for (const WeatherRecord &r : w.hours)
            QVERIFY(r.time != 0 && WeatherRecord::isSet(r.temperature));
        for (const WeatherRecord &r : w.days)
            QVERIFY(r.time != 0 && WeatherRecord::isSet(r.minimum) && WeatherRecord::isSet(r.maximum));

        WeatherReport stale;
        stale.take(makeWeatherReport(kNow, WeatherReportKind::Stale), kNow);
        // The stale kind yields no current record.
        QCOMPARE(stale.lastCurrent(), 0);

        WeatherReport partial;
        partial.take(makeWeatherReport(kNow, WeatherReportKind::Partial), kNow);
        QCOMPARE(partial.lastCurrent(), kNow);
        // The partial kind has a current record but leaves the first day slot empty, with time 0.
        QCOMPARE(partial.days[0].time, quint64(0));

        WeatherReport broken;
        // Malformed content is still taken (take returns true), yet it gives no current record.
        QVERIFY(broken.take(makeWeatherReport(kNow, WeatherReportKind::Malformed), kNow));
        QCOMPARE(broken.lastCurrent(), 0);

        WeatherReport wrong;
        QVERIFY(wrong.take(makeWeatherReport(kNow, WeatherReportKind::WrongTypes), kNow));
        QCOMPARE(wrong.lastCurrent(), kNow);
        // With wrong types, the current record is still set, and the wind speed is either unset or
        // not negative.
        QVERIFY(!WeatherRecord::isSet(wrong.current.windSpeed) || wrong.current.windSpeed >= 0);
    }

    void temperatureTexts_data()
    {
        QTest::addColumn<float>("kelvin");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        const QString deg = QString(QChar(0x00B0));
        // Units: 0 kelvin, 1 Celsius, 2 Fahrenheit. 293.15 K is 20 °C and 68 °F; kelvin has no
        // degree sign.
        QTest::newRow("celsius") << 293.15f << 1 << 0 << "en_GB" << "20" + deg;
        QTest::newRow("fahrenheit") << 293.15f << 2 << 0 << "en_GB" << "68" + deg;
        QTest::newRow("kelvin") << 293.15f << 0 << 0 << "en_GB" << "293";
        // 293.65 K is 20.5 °C, shown with one decimal and the German decimal comma.
        QTest::newRow("decimal comma") << 293.65f << 1 << 1 << "de_DE" << "20,5" + deg;
        QTest::newRow("below zero") << 268.15f << 1 << 0 << "en_GB" << "-5" + deg;
        // 273.0 K is -0.15 °C, which rounds to 0 and is shown without a minus sign.
        QTest::newRow("no minus zero") << 273.0f << 1 << 0 << "en_GB" << "0" + deg;
        // An unset value gives a dash and a space instead of a number.
        QTest::newRow("unset") << WeatherRecord::kUnset << 1 << 0 << "en_GB" << "- ";
    }
    void temperatureTexts()
    {
        QFETCH(float, kelvin);
        QFETCH(int, unit);
        QFETCH(int, decimals);
        QFETCH(QString, locale);
        WeatherOptions o;
        o.temperatureUnit = unit;
        o.temperatureDecimals = decimals;
        QTEST(WeatherReport::temperatureText(kelvin, o, QLocale(locale)), "expected");
    }

    void windTexts_data()
    {
        QTest::addColumn<float>("ms");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        // Units: 0 m/s, 1 km/h, 2 Beaufort; 10 m/s times 3.6 gives 36 km/h.
        QTest::newRow("km/h") << 10.0f << 1 << 0 << "en_GB" << "36 km/h";
        QTest::newRow("m/s") << 10.0f << 0 << 0 << "en_GB" << "10 m/s";
        QTest::newRow("Beaufort") << 10.0f << 2 << 0 << "en_GB" << "5 Bft";
        // 3.24 m/s with one decimal rounds to 3,2 in the de_DE locale.
        QTest::newRow("m/s, decimal comma") << 3.24f << 0 << 1 << "de_DE" << "3,2 m/s";
        QTest::newRow("unset") << WeatherRecord::kUnset << 1 << 0 << "en_GB" << "- ";
    }
    void windTexts()
    {
        QFETCH(float, ms);
        QFETCH(int, unit);
        QFETCH(int, decimals);
        QFETCH(QString, locale);
        WeatherOptions o;
        o.windUnit = unit;
        o.windDecimals = decimals;
        QTEST(WeatherReport::windSpeedText(ms, o, QLocale(locale)), "expected");
    }

    void beaufort()
    {
        // Points near scale edges: 32.6 m/s is still 11 while 33.0 is 12.
        QCOMPARE(WeatherReport::beaufort(0.4f), 0);
        QCOMPARE(WeatherReport::beaufort(18.0f), 8);
        QCOMPARE(WeatherReport::beaufort(21.0f), 9);
        QCOMPARE(WeatherReport::beaufort(32.6f), 11);
        QCOMPARE(WeatherReport::beaufort(33.0f), 12);
    }

    void directions_data()
    {
        QTest::addColumn<float>("degrees");
        QTest::addColumn<QString>("key");
        QTest::newRow("350") << 350.0f << "WindN";
        // Sectors are 22.5° wide and centred on north, so north reaches to 11.25°: 11.2 is still
        // north and 11.3 is the next sector.
        QTest::newRow("11.2") << 11.2f << "WindN";
        QTest::newRow("11.3") << 11.3f << "WindNNO";
        QTest::newRow("180") << 180.0f << "WindZ";
        QTest::newRow("270") << 270.0f << "WindW";
        // Angles outside 0 to 360 are wrapped first: 380 becomes 20, -90 becomes 270, 725 becomes
        // 5.
        QTest::newRow("380 is 20") << 380.0f << "WindNNO";
        QTest::newRow("-90 is 270") << -90.0f << "WindW";
        QTest::newRow("725 is 5") << 725.0f << "WindN";
        // An unset angle gives an empty key.
        QTest::newRow("unset") << WeatherRecord::kUnset << "";
    }
    void directions()
    {
        QFETCH(float, degrees);
        QTEST(WeatherReport::directionKey(degrees), "key");
    }

    void options_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("forecast");
        QTest::addColumn<int>("temperatureDecimals");
        QTest::addColumn<int>("extra");
        // An empty text keeps every default: layout 1, forecast 0, no temperature decimals, extra
        // 1.
        QTest::newRow("defaults") << "" << 1 << 0 << 0 << 1;
        // type sets layout, ifc sets forecast, Tdecimals sets temperature decimals, and wind sets
        // extra.
        QTest::newRow("set") << "type=2,ifc=1,Tdecimals=1,wind=2" << 2 << 1 << 1 << 2;
        QTest::newRow("keys compare exactly") << "Type=2,IFC=1,tdecimals=1,Wind=2" << 1 << 0 << 0 << 1;
        QTest::newRow("later item wins") << "type=2,type=1" << 1 << 0 << 0 << 1;
        // Only the unreadable item is dropped; ifc=2 in the same text still applies.
        QTest::newRow("unreadable value keeps the default") << "type=two,ifc=2" << 1 << 2 << 0 << 1;
    }
    void options()
    {
        QFETCH(QString, text);
        const WeatherOptions o = WeatherOptions::parse(text);
        QTEST(o.layout, "layout");
        QTEST(o.forecast, "forecast");
        QTEST(o.temperatureDecimals, "temperatureDecimals");
        QTEST(o.extra, "extra");
    }

    void clicks()
    {
        WeatherOptions o = WeatherOptions::parse(QStringLiteral("ifc=3,tap=1"));
        QVERIFY(o.toggle());
        QCOMPARE(o.forecast, 1); // from a reserved line to the hourly forecast
        QVERIFY(o.toggle());
        QCOMPARE(o.forecast, 2);
        // With tap off and tap2 on, toggle leaves forecast at 1 and moves extra from 1 to 2.
        WeatherOptions onlyWind = WeatherOptions::parse(QStringLiteral("ifc=1,tap=0,tap2=1,wind=1"));
        QVERIFY(onlyWind.toggle());
        QCOMPARE(onlyWind.forecast, 1);
        QCOMPARE(onlyWind.extra, 2);
        // With both tap and tap2 off, toggle changes nothing and returns false.
        WeatherOptions none = WeatherOptions::parse(QStringLiteral("ifc=1,tap=0,tap2=0"));
        QVERIFY(!none.toggle());
    }
};

QTEST_GUILESS_MAIN(TestWeatherReport)
#include "tst_weatherreport.moc"
