// A switch cell against the stand-in device: the click reaches the device as the exact
// "/iphone/send" body, the device takes the value, and the status the device pushes back
// moves the cell.

#include "ControlCellFixture.h"
#include "DeviceSimThread.h"
#include "Connector.h"
#include "ConnectorSocket.h"
#include "Settings.h"
#include "Layout.h"
#include "SwitchCell.h"
#include "DimmerCell.h"
#include "Painted.h"
#include "ProfileXml.h"
#include "CellButton.h"
#include "ColorTemperature.h"
#include "ToggleSwitch.h"
#include "TrackBar.h"

namespace {
// The layout as the controller sees it: status goes to the one page.
struct PageTarget : ILayoutTarget
{
    ListPage *page = nullptr;
    QStringList texts;
    void processStatusData(const QString &s) override
    {
        texts << s;
        if (page)
            page->processStatusData(s);
    }
    bool hasPages() const override { return page != nullptr; }
    void resetVisEnToAppOpen() override {}
    void refreshAllValues() override {}
    void refreshImages() override {}
};
} // namespace

class TestSwitchDevice : public QObject
{
    Q_OBJECT
private slots:
    void clickReachesDeviceAndEchoUpdatesCell();
    void houseLooks_data();
    void houseLooks();
};

void TestSwitchDevice::houseLooks_data()
{
    QTest::addColumn<int>("design");
    QTest::addColumn<int>("scheme");
    QTest::newRow("classic") << 0 << 1;
    QTest::newRow("design one scheme 1") << 1 << 1;
    QTest::newRow("design one scheme 4") << 1 << 4;
}

// The stand-in's house with the control cells of this build, as the window shows it.
void TestSwitchDevice::houseLooks()
{
    QFETCH(int, design);
    QFETCH(int, scheme);
    ControlCellFixture f;
    f.setUp(design, scheme);
    QFile config(QString::fromUtf8(HOVRA_DEVICESIM_FIXTURES) + QStringLiteral("/config/1.xml"));
    QVERIFY(config.open(QIODevice::ReadOnly));
    ParsedConfiguration parsed;
    QString error;
    QVERIFY2(parseProfileXML(QString::fromUtf8(config.readAll()), parsed, &error), qPrintable(error));
    f.controller()->basePage = std::move(parsed.basePage);
    f.window()->resize(900, 560);
    new Layout(f.window(), parsed.xmlStartFrame.get(), f.controller()->basePage.get());
    f.window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window()));
    QTRY_VERIFY(pagesSettled(f.window()));
    // The device's start values, as its status channel would bring them.
    const QStringList values = {QStringLiteral("S 1/1/2 1.001 1"), QStringLiteral("S 1/2/2 5.001 40")};
    for (ListPage *p : f.window()->findChildren<ListPage *>())
        for (const QString &v : values)
            p->processStatusData(v);
    int kinds = 0;
    for (BaseCell *c : f.window()->findChildren<BaseCell *>())
        kinds += qobject_cast<SwitchCell *>(c) != nullptr;
    QVERIFY(kinds >= 1);
    const QString name = ControlCellFixture::grabDir() + QStringLiteral("/house-%1-%2.png").arg(design).arg(scheme);
    const QImage shot = f.window()->grab().toImage();
    QVERIFY(shot.save(name));

    // The ceiling light is on, and drawn so: the switch's knob at its right end.
    const auto cellOf = [&](const QString &group) -> BaseCell * {
        for (BaseCell *c : f.window()->findChildren<BaseCell *>())
            if (c->isVisible() && c->pageComponent && c->pageComponent->statusGroup == group)
                return c;
        return nullptr;
    };
    auto *light = qobject_cast<SwitchCell *>(cellOf(QStringLiteral("1/1/2")));
    QVERIFY(light && light->switchCtl);
    QVERIFY(light->isOn());
    QVERIFY(light->switchCtl->isChecked());
    const QRect knobArea(light->switchCtl->mapTo(f.window(), QPoint()), light->switchCtl->size());
    QCOMPARE(switchLook(shot, knobArea), QStringLiteral("on"));
    // The reading lamp at 40 %: its slider filled to there, not beyond (the knob sits at 40 %).
    auto *lamp = qobject_cast<DimmerCell *>(cellOf(QStringLiteral("1/2/2")));
    QVERIFY(lamp && lamp->slider);
    QCOMPARE(lamp->slider->value(), 40.0);
    QCOMPARE(lamp->pageComponent->currentFValue(), 40.0);
    const QPoint at = lamp->slider->mapTo(f.window(), QPoint());
    const auto along = [&](double part) {
        return shot.pixel(at.x() + int(lamp->slider->width() * part), at.y() + lamp->slider->height() / 2);
    };
    QCOMPARE(along(0.2), along(0.3));
    QCOMPARE(along(0.8), along(0.9));
    QVERIFY(along(0.2) != along(0.8));
    f.tearDown();
}

void TestSwitchDevice::clickReachesDeviceAndEchoUpdatesCell()
{
    ConnectorSocket::answerTimeoutMs = 5000;
    devicesim::DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));

    ControlCellFixture f;
    f.setUp();
    // The real clock: the connection's own timers run on it.
    Clock::setMonotonicForTests({});
    Controller *d = f.controller();
    d->sendHook = nullptr;
    auto account = std::make_unique<Settings>();
    account->Username = QStringLiteral("demo");
    account->Password = QStringLiteral("demo1234");
    account->SharedKey = QStringLiteral("house-key");
    account->MD5 = QStringLiteral("m5");
    // No profile named: the cells here are made by hand, nothing is loaded from the device.
    account->Profile = 0;
    account->LocalHost = QStringLiteral("127.0.0.1");
    account->LocalPort = sim.devicePort();
    account->appCertificate = sim.fingerprint().remove(QLatin1Char(':')).toLower();
    d->prefs.accounts.push_back(std::move(account));

    // What the device answered, request by request.
    struct Done
    {
        QString command, body;
        int status;
    };
    QList<Done> done;
    Connector *c = d->connector();
    c->onRequestSucceeded = [&](DeviceRequest *r) {
        done.append({r->postCommand, r->postBody ? r->postBody->first() : QString(), r->statusCode});
        d->requestSucceeded(r);
    };
    c->onRequestFailed = [&](DeviceRequest *r) {
        done.append({r->postCommand, QString(), -r->statusCode});
        d->requestFailed(r);
    };

    std::vector<std::unique_ptr<PageComponent>> cells;
    cells.push_back(ControlCellFixture::node(QStringLiteral("switch"), QStringLiteral("Ceiling light"), QStringLiteral("1/1/2"),
                                       QStringLiteral("1/1/1"), QString()));
    ListPage *page = f.showPage(std::move(cells));
    auto *cell = f.cellAt<SwitchCell>(page, 0);
    QVERIFY(cell);
    PageTarget target;
    target.page = page;
    d->layout = &target;

    d->setActive(true);
    d->reconnect();
    QTRY_COMPARE_WITH_TIMEOUT(d->currentStatus, 4, 10000);

    // The device starts with the light on (its status file): the cell asks and shows it.
    cell->refreshValues();
    QTRY_VERIFY_WITH_TIMEOUT(cell->switchCtl->isChecked(), 5000);

    // Past the page's start window (a click right after it would count as the end of a scroll),
    // the click switches off.
    QTRY_VERIFY(pagesSettled(f.window()));
    QTRY_VERIFY(!scrolledRecently());
    done.clear();
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
    QVERIFY(!cell->switchCtl->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 5000);
    QCOMPARE(done.first().command, QStringLiteral("/iphone/send"));
    QCOMPARE(done.first().body, QStringLiteral("md5=m5\r\ngroup=1/1/1\r\neis=1.001\r\nvalue=0\r\n"));
    QCOMPARE(done.first().status, 200);
    QString groupValue, statusValue;
    sim.call([&](devicesim::DeviceSim &s) {
        groupValue = s.model().groupValue(QStringLiteral("1/1/1"));
        statusValue = s.model().statusValue(QStringLiteral("1/1/2"));
    });
    QCOMPARE(groupValue, QStringLiteral("0"));
    QCOMPARE(statusValue, QStringLiteral("0"));
    const QString log = sim.logLines().join(QLatin1Char('\n'));
    QVERIFY2(log.contains(QLatin1String("POST /iphone/send")) && !log.contains(QLatin1String("FRAMING ERROR")),
             qPrintable(log));
    // The device's echo of the new status comes back on the channel.
    QTRY_VERIFY_WITH_TIMEOUT(target.texts.join(QLatin1Char('\n')).contains(QLatin1String("S 1/1/2 1.001 0")), 5000);
    QVERIFY(!cell->switchCtl->isChecked());

    // Someone else switches the light on: the device's status moves the cell.
    sim.execute(QStringLiteral("set 1/1/2 1.001 1"));
    QTRY_VERIFY_WITH_TIMEOUT(cell->switchCtl->isChecked(), 5000);
    QVERIFY(cell->isOn());
    QCOMPARE(cell->pageComponent->currentIValue(), 1);

    d->layout = nullptr;
    d->setActive(false);
    d->disconnectFromDevice();
    f.tearDown();
}

QTEST_MAIN(TestSwitchDevice)
#include "tst_switchdevice.moc"
