// A relayed account whose cloud takes the token call and never answers it: the window is
// never held up. Disconnecting (an account switch) and destroying the connector (quitting)
// each return within a tenth of a second, and the fetch gives up with its thread.
#include "CloudApi.h"
#include "Connector.h"
#include "DeviceSimThread.h"
#include "Settings.h"

#include <QElapsedTimer>
#include <QTest>

using devicesim::DeviceSimThread;

class TestHangingCloud : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void windowIsNeverHeldUp_data();
    void windowIsNeverHeldUp();
};

void TestHangingCloud::windowIsNeverHeldUp_data()
{
    QTest::addColumn<bool>("quit"); // true: the connector is destroyed; false: disconnected
    QTest::newRow("account switch") << false;
    QTest::newRow("quit") << true;
}

void TestHangingCloud::windowIsNeverHeldUp()
{
    QFETCH(bool, quit);
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    setCloudBaseUrl(sim.cloudUrl());
    setCloudCaFile(QString::fromUtf8(HOVRA_TEST_CERTS) + QStringLiteral("/test-cloud-ca.crt"));
    QCOMPARE(sim.execute(QStringLiteral("token-hang on")), QStringLiteral("OK"));

    Settings s;
    s.Username = QStringLiteral("demo");
    s.Password = QStringLiteral("demo1234");
    s.SharedKey = QStringLiteral("house-key");
    s.RemoteHost = QStringLiteral("HV-0001234");
    s.useTunnel = true;
    s.appCertificate = sim.fingerprint().remove(QLatin1Char(':')).toLower();
    auto c = std::make_unique<Connector>();
    c->settings = &s;
    c->connectToDevice();
    // The remote attempt is waiting for the cloud.
    QTRY_VERIFY(sim.logLines().join(QLatin1Char('\n')).contains(QLatin1String("getTunlClientToken.php -> no answer")));

    QElapsedTimer held;
    held.start();
    if (quit)
        c.reset();
    else
        c->disconnectFromDevice();
    QVERIFY2(held.elapsed() <= 100, qPrintable(QStringLiteral("held for %1 ms").arg(held.elapsed())));
    if (!quit)
        QTRY_COMPARE_WITH_TIMEOUT(c->threadCount(), 0, 2000); // the fetch gave up; its thread is freed
    c.reset();
    setCloudBaseUrl(QString());
}

QTEST_GUILESS_MAIN(TestHangingCloud)
#include "tst_hangingcloud.moc"
