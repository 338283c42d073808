// A camera's position read back from the three answer dialects.
#include "PtzPosition.h"

#include <QTest>

class TestPtzPosition : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dialects_data();
    void dialects();
};

// QTest columns and QFETCH can hold std::optional<double> only once it is declared a metatype; an
// empty optional means the answer gave no such value.
Q_DECLARE_METATYPE(std::optional<double>)

void TestPtzPosition::dialects_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<std::optional<double>>("pan");
    QTest::addColumn<std::optional<double>>("tilt");
    QTest::addColumn<std::optional<double>>("zoom");
    using O = std::optional<double>;
    // Names match whatever their case, and a name the reader does not know, such as other, is
    // passed over.
    QTest::newRow("name=value, any case") << "PAN=12.5\ntilt=-3\nZoom=40\nother=1" << false << O(12.5) << O(-3) << O(40);
    // In this dialect tiltInverted changes nothing: tilt 30 comes back as 30.
    QTest::newRow("name=value taken as it is") << "tilt=30" << true << O() << O(30) << O();
    QTest::newRow("zoom steps") << "status.Postion[0]=5\nstatus.Postion[2]=64" << false << O() << O() << O(43);
    // Inversion does apply here: 2000 is expected back as tilt -20, and 1250 as pan 12.5.
    QTest::newRow("absolute, tilt inverted") << "status.AbsPosition[0]=1250\nstatus.AbsPosition[1]=2000\nstatus.AbsPosition[2]=300"
                                             << true << O(12.5) << O(-20) << O(30);
    QTest::newRow("absolute zoom kept in range") << "status.AbsPosition[2]=5000" << false << O() << O() << O(100);
    QTest::newRow("xml") << "<PTZStatus>\n<AbsoluteHigh>\n<elevation>-45</elevation>\n<azimuth>900</azimuth>\n"
                            "<absoluteZoom>10</absoluteZoom>\n</AbsoluteHigh>\n</PTZStatus>"
                         << false << O(900) << O(-45) << O(10);
    // A value that does not read still yields a present 0, not an empty value.
    QTest::newRow("numbers that do not read") << "pan=abc" << false << O(0) << O() << O();
    QTest::newRow("nothing") << "OK" << false << O() << O() << O();
}

void TestPtzPosition::dialects()
{
    QFETCH(QString, answer);
    QFETCH(bool, inverted);
    QFETCH(std::optional<double>, pan);
    QFETCH(std::optional<double>, tilt);
    QFETCH(std::optional<double>, zoom);
    PtzRanges r;
    // Every other range keeps its default, so only the inversion differs between rows.
    r.tiltInverted = inverted;
    const PtzPosition p = readPtzPosition(answer, r);
    QCOMPARE(p.pan, pan);
    QCOMPARE(p.tilt, tilt);
    QCOMPARE(p.zoom, zoom);
}

QTEST_GUILESS_MAIN(TestPtzPosition)
#include "tst_ptzposition.moc"
