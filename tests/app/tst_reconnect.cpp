// A channel the device drops while requests are on their way: the client connects again by
// itself and says nothing to the user; the requests that went down with the channel are
// dropped quietly.
#include "AppWindow.h"
#include "Controller.h"
#include "DeviceSimThread.h"
#include "Helpers.h"
#include "LayoutFactory.h"
#include "MainWindow.h"
#include "MessagePopups.h"
#include "Settings.h"

#include <QTemporaryDir>
#include <QTest>

class TestReconnect : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void droppedChannelRaisesNoWarning();
};

void TestReconnect::droppedChannelRaisesNoWarning()
{
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    devicesim::DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    Controller &d = window.controller();
    sim.fillAccount(*d.currentAccount());
    QVERIFY(showExposed(window, QSize(900, 600)));
    QVERIFY(goOnline(d));
    QVERIFY(!d.warningShown(2));
    // Past the quiet time after becoming active, when warnings are held back anyway.
    QTRY_VERIFY_WITH_TIMEOUT(!d.justActive, 5000);

    // Answers are slow: the requests are on the channel when the device drops it.
    sim.execute(QStringLiteral("fault /iphone/status delay=2000"));
    for (const char *group : {"1/1/2", "1/3/2", "1/3/4"})
        d.getValueForGroup(QString::fromLatin1(group), nullptr, 0);
    d.setValueForGroup(QStringLiteral("1/1/1"), QStringLiteral("1.001"), QStringLiteral("1"), nullptr);
    QTRY_VERIFY(sim.logLines().join(QLatin1Char('\n')).contains(QLatin1String("/iphone/status")));
    sim.execute(QStringLiteral("faults clear"));
    sim.execute(QStringLiteral("drop"));
    QTRY_VERIFY_WITH_TIMEOUT(d.currentStatus != 4, 5000);
    // Back by itself, and every request of the old channel has been dealt with.
    QTRY_COMPARE_WITH_TIMEOUT(d.currentStatus, 4, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(d.pendingCount(), 0, 5000);
    QVERIFY(!d.warningShown(2));
    QVERIFY(!window.findChild<MessagePopups *>()->isShowing());
    window.shutdown();
}

QTEST_MAIN(TestReconnect)
#include "tst_reconnect.moc"
