#include "DeviceSearch.h"
#include "DeviceSimThread.h"
#include "Controller.h"
#include "MainWindow.h"
#include "Helpers.h"

#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

using devicesim::DeviceSim;
using devicesim::DeviceSimOptions;
using devicesim::DeviceSimThread;

class TestDeviceSearch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parseAnswer_data();
    void parseAnswer();
    void firstAnswerFromTheStandInWins();
    void windowSearchesWhenFirstShown();
};

void TestDeviceSearch::parseAnswer_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("port");
    QTest::newRow("port and name") << QByteArray("Here I am # 2200-Living room\n") << true << "Living room" << 2200;
    QTest::newRow("name only") << QByteArray("Here I am - Cellar") << true << "Cellar" << 2199;
    QTest::newRow("first line only") << QByteArray("Here I am - Attic\r\nsecond line") << true << "Attic" << 2199;
    QTest::newRow("dash in the name") << QByteArray("Here I am # 2300-North-East") << true << "North-East" << 2300;
    QTest::newRow("port without name") << QByteArray("Here I am # 2400") << true << "" << 2400;
    // The searcher's own broadcast text must not count as an answer.
    QTest::newRow("our own search") << QByteArray("Searching hovras\n") << false << "" << 2199;
    QTest::newRow("another product") << QByteArray("Here I am - Tobrik box") << false << "" << 2199;
    QTest::newRow("not at the start") << QByteArray("x Here I am - A") << false << "" << 2199;
    QTest::newRow("port not a number") << QByteArray("Here I am # abc-Name") << false << "" << 2199;
    // 70000 does not fit a 16-bit UDP port, so the answer is rejected rather than truncated.
    QTest::newRow("port too large") << QByteArray("Here I am # 70000-Name") << false << "" << 2199;
    QTest::newRow("name is text, not markup") << QByteArray("Here I am - <b>Hall</b>") << true << "<b>Hall</b>" << 2199;
}

void TestDeviceSearch::parseAnswer()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, valid);
    QFETCH(QString, name);
    QFETCH(int, port);
    const SearchAnswer a = DeviceSearch::parseAnswer(datagram);
    QCOMPARE(a.valid, valid);
    // For invalid rows the name and port columns are placeholders and are never compared.
    if (valid) {
        QCOMPARE(a.name, name);
        QCOMPARE(a.port, port);
    }
}

void TestDeviceSearch::firstAnswerFromTheStandInWins()
{
    DeviceSimOptions options = DeviceSimOptions::forTests();
    options.searchPort = 0;
    DeviceSimThread sim(options);
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    quint16 searchPort = 0;
    QString name;
    // The lambda writes the captured locals, and the checks below use them after call returns.
    sim.call([&](DeviceSim &s) {
        searchPort = s.searchPort();
        name = s.model().name;
    });
    QVERIFY(searchPort != 0);

    DeviceSearch searcher;
    int found = 0;
    searcher.onFound = [&found] { ++found; };
    QVERIFY(searcher.start(QHostAddress::LocalHost, searchPort, 0));
    QTRY_VERIFY(searcher.found());
    QCOMPARE(searcher.foundAddress(), QStringLiteral("127.0.0.1"));
    QCOMPARE(searcher.foundPort(), int(sim.devicePort()));
    QCOMPARE(searcher.foundName(), name);

    // A later answer from another device is ignored.
    QUdpSocket other;
    QVERIFY(other.bind(QHostAddress::LocalHost, 0));
    // The fake answer goes straight to the searcher's own socket, so only its arrival order
    // matters.
    other.writeDatagram("Here I am # 2200-Other\n", QHostAddress::LocalHost, searcher.localPort());
    QTRY_COMPARE(searcher.answerCount(), 2);
    QCOMPARE(searcher.foundName(), name);
    QCOMPARE(found, 1);
}

void TestDeviceSearch::windowSearchesWhenFirstShown()
{
    QTemporaryDir dir;
    // Keeps the window's saved data in a throwaway directory, so each run starts from an empty
    // account.
    setDataDirOverride(dir.path());
    DeviceSimOptions options = DeviceSimOptions::forTests();
    options.searchPort = 0;
    DeviceSimThread sim(options);
    QVERIFY(sim.start());
    quint16 searchPort = 0;
    sim.call([&](DeviceSim &s) { searchPort = s.searchPort(); });

    // The harness points the search at loopback; the window takes it from there.
    MainWindowOptions o = MainWindowOptions::fromEnvironment();
    QCOMPARE(o.searchAddress, QHostAddress(QHostAddress::LocalHost));
    o.searchPort = searchPort;
    o.searchListenPort = 0;
    MainWindow w(o);
    // Constructing the window must not start listening; only showing it does.
    QVERIFY(!w.searcher().isListening());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(w.searcher().found());
    QCOMPARE(w.searcher().foundPort(), int(sim.devicePort()));
    // Found devices are only offered: the account stays as it was.
    QVERIFY(w.controller().currentAccount()->LocalHost.isEmpty());
}

QTEST_MAIN(TestDeviceSearch)
#include "tst_devicesearch.moc"
