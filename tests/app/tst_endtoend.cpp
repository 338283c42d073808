// The client as a person sees it: the main window against the stand-in device, connected,
// with the device's layout shown and a status change reaching it.
#include "DeviceSimThread.h"
#include "Controller.h"
#include "Layout.h"
#include "LayoutFactory.h"
#include "MainWindow.h"
#include "ConnectorSocket.h"
#include "Settings.h"
#include "Design.h"
#include "Helpers.h"
#include "BaseCell.h"
#include "PageComponent.h"
#include "PageController.h"
#include "PageHeader.h"
#include "PageStack.h"
#include "Painted.h"
#include "SwitchCell.h"
#include "ToggleSwitch.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestEndToEnd : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void connectsAndShowsTheLayout_data();
    void connectsAndShowsTheLayout();
    void cachedLayoutAtStart();
    void navigatesAndFollowsTheConnection();
};

namespace {

// The options of a main window in a test: no device search, the real layout.
MainWindowOptions testOptions()
{
    MainWindowOptions options;
    options.search = false;
    options.layoutFactory = makeLayoutWidget;
    return options;
}

// Connects the controller to the stand-in its account names and waits for the device's
// layout; false when either does not come.
bool connectAndLoad(Controller *controller)
{
    controller->setActive(true);
    controller->reconnect();
    if (!QTest::qWaitFor([&] { return controller->currentStatus == 4; }, 10000))
        return false;
    // The account names a profile and has no layout yet: the first connection loads it by
    // itself (asking once more would build the pages a second time under the test's feet).
    return QTest::qWaitFor([&] { return controller->layout != nullptr; }, 10000);
}

template<class T>
T *findCell(QWidget *root, const QString &name)
{
    for (T *c : root->findChildren<T *>())
        if (c->leftLabel.text == name && c->isVisible())
            return c;
    return nullptr;
}

PageStack *stackShowing(QWidget *root, const QString &pageName)
{
    for (PageStack *s : root->findChildren<PageStack *>())
        if (s->lastController() && s->lastController()->pc->Name == pageName)
            return s;
    return nullptr;
}

// From here only the device's status may move the cells: the reading of all values after the
// connection is behind, the layout's periodic one is stopped (it would bring the value of a
// lost status a few seconds later and hide the loss), and no reading is still on its way.
// False when the layout is missing or a reading does not end.
bool onlyStatusMovesCells(Controller *controller)
{
    auto *layout = dynamic_cast<Layout *>(controller->layout);
    if (!layout || !layout->refreshTimer() || !QTest::qWaitFor([&] { return !controller->justActive; }, 10000))
        return false;
    layout->refreshTimer()->stop();
    return QTest::qWaitFor([&] { return controller->pendingCount() == 0; }, 10000);
}

// The visible cell of that class that shows the status group.
template<class T>
T *cellShowing(QWidget *root, const QString &statusGroup)
{
    for (T *c : root->findChildren<T *>())
        if (c->pageComponent && c->pageComponent->statusGroup == statusGroup && c->isVisible())
            return c;
    return nullptr;
}

// Where the screen shows a switch's white knob: at the right end "on", at the left "off".
QString shownSwitch(const ToggleSwitch *s)
{
    return switchLook(shownOnScreen(s), QRect(QPoint(), s->size()));
}

} // namespace

void TestEndToEnd::connectsAndShowsTheLayout_data()
{
    QTest::addColumn<int>("designType");
    QTest::addColumn<int>("scheme");
    QTest::newRow("classic") << 0 << 1;
    for (int scheme = 1; scheme <= 6; ++scheme)
        QTest::newRow(qPrintable(QStringLiteral("design one, scheme %1").arg(scheme))) << 1 << scheme;
}

void TestEndToEnd::connectsAndShowsTheLayout()
{
    QFETCH(int, designType);
    QFETCH(int, scheme);
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    devicesim::DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));

    MainWindow window(testOptions());
    Controller *controller = Controller::instance();
    QVERIFY(controller);
    Settings *a = controller->currentAccount();
    QVERIFY(a);
    sim.fillAccount(*a);
    a->designType = designType;
    a->designColorScheme = scheme;
    a->preferedDesign = -2;
    Design::setDesign(designType, scheme, false, false);
    window.resize(1024, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QVERIFY(connectAndLoad(controller));
    QVERIFY(controller->basePage);

    // The living room's ceiling light: on at the device's start, and shown so on the screen.
    SwitchCell *light = nullptr;
    QTRY_VERIFY((light = cellShowing<SwitchCell>(&window, QStringLiteral("1/1/2"))));
    QCOMPARE(light->presentation(), SwitchCell::Presentation::Toggle);
    QTRY_VERIFY(pagesSettled(&window));
    QTRY_COMPARE(light->pageComponent->currentIValue(), 1);
    QVERIFY(light->isOn());
    QTRY_COMPARE(shownSwitch(light->switchCtl), QStringLiteral("on"));

    // A status pushed by the device reaches the component, the cell and the screen.
    QVERIFY(onlyStatusMovesCells(controller));
    sim.execute(QStringLiteral("set 1/1/2 1.001 0"));
    QTRY_COMPARE(light->pageComponent->currentIValue(), 0);
    QVERIFY(!light->isOn());
    QTRY_COMPARE(shownSwitch(light->switchCtl), QStringLiteral("off"));
    sim.execute(QStringLiteral("set 1/1/2 1.001 1"));
    QTRY_COMPARE(light->pageComponent->currentIValue(), 1);
    QVERIFY(light->isOn());
    QTRY_COMPARE(shownSwitch(light->switchCtl), QStringLiteral("on"));

    // A value cell shows the pushed number as its text, drawn where its label lies.
    BaseCell *temperature = cellShowing<BaseCell>(&window, QStringLiteral("1/3/2"));
    QVERIFY(temperature);
    sim.execute(QStringLiteral("set 1/3/2 9.001 23.5"));
    QTRY_COMPARE(temperature->pageComponent->currentFValue(), 23.5);
    QTRY_VERIFY(temperature->rightLabel.text.contains(QLatin1String("23.5")));
    QTRY_VERIFY(labelDrawn(shownOnScreen(temperature), temperature, temperature->rightLabel, temperature));

    const QImage shot = window.grab().toImage();
    const QString name = QStringLiteral("endtoend-%1-%2.png").arg(designType).arg(scheme);
    QDir().mkpath(QStringLiteral("grabs"));
    QVERIFY(shot.save(QStringLiteral("grabs/") + name));
    QVERIFY(!shot.isNull());
    controller->setActive(false);
    controller->disconnectFromDevice();
    window.shutdown();
}

// A restart shows the cached layout at once, before any connection.
void TestEndToEnd::cachedLayoutAtStart()
{
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    QFile config(QString::fromUtf8(HOVRA_DEVICESIM_FIXTURES) + QStringLiteral("/config/1.xml"));
    QVERIFY(config.open(QIODevice::ReadOnly));
    {
        MainWindow window(testOptions());
        Controller *controller = Controller::instance();
        controller->currentAccount()->LocalHost = QStringLiteral("127.0.0.1");
        controller->currentAccount()->LocalPort = 1; // nothing listens: the start must not wait for it
        QVERIFY(controller->parseProfileXML(QString::fromUtf8(config.readAll())));
        window.shutdown();
    }
    MainWindow window(testOptions());
    Controller *controller = Controller::instance();
    QVERIFY(controller->basePage);
    QVERIFY(controller->layout);
    QVERIFY(!controller->connected);
    window.shutdown();
}

// Connected to the stand-in: a page link opens its room in the content frame, back returns,
// and the status icon follows the connection from connected to lost.
void TestEndToEnd::navigatesAndFollowsTheConnection()
{
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    devicesim::DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(testOptions());
    Controller *controller = Controller::instance();
    sim.fillAccount(*controller->currentAccount());
    Design::setDesign(1, 1, false, false);
    window.resize(1024, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(connectAndLoad(controller));
    QTRY_VERIFY(stackShowing(&window, QStringLiteral("House")));
    QTRY_VERIFY(pagesSettled(&window));

    PageStack *content = stackShowing(&window, QStringLiteral("Living room"));
    QVERIFY(content);
    // A value the device pushes is shown by the cell that names its group.
    BaseCell *temperature = nullptr;
    for (BaseCell *c : content->findChildren<BaseCell *>())
        if (c->pageComponent && c->pageComponent->statusGroup == QLatin1String("1/3/2") && c->isVisible())
            temperature = c;
    QVERIFY(temperature);
    QTRY_VERIFY(temperature->rightLabel.text.contains(QLatin1String("21.5")));
    QVERIFY(onlyStatusMovesCells(controller));
    sim.execute(QStringLiteral("set 1/3/2 9.001 23.5"));
    QTRY_VERIFY_WITH_TIMEOUT(temperature->rightLabel.text.contains(QLatin1String("23.5")), 3000);
    BaseCell *kitchen = findCell<BaseCell>(stackShowing(&window, QStringLiteral("House")),
                                                       QStringLiteral("Kitchen"));
    QVERIFY(kitchen);
    // A click right after the page settled would count as the end of a scroll.
    QTRY_VERIFY(!scrolledRecently());
    QTest::mouseClick(kitchen, Qt::LeftButton, {}, kitchen->rect().center());
    QTRY_COMPARE(content->lastController()->pc->Name, QStringLiteral("Kitchen"));
    // Into the kitchen's own sub-page and back, each once the slide before it has ended.
    QTRY_VERIFY(!content->animating);
    content->lastController()->gotoPage(controller->basePage->findPage(4, 0, 15).back());
    QTRY_COMPARE(content->lastController()->pc->Name, QStringLiteral("Climate"));
    QTRY_VERIFY(!content->animating);
    content->lastController()->back();
    QTRY_COMPARE(content->lastController()->pc->Name, QStringLiteral("Kitchen"));

    // The status icon sits in the menu's header: connected, then lost when the device goes.
    PageHeader *header = stackShowing(&window, QStringLiteral("House"))->lastController()->pageHeader;
    QDir().mkpath(QStringLiteral("grabs"));
    QCOMPARE(header->statusIconNumber(), 419);
    QVERIFY(header->grab().save(QStringLiteral("grabs/header-connected.png")));
    sim.stop();
    QTRY_COMPARE_WITH_TIMEOUT(header->statusIconNumber(), 411, 15000);
    QVERIFY(header->grab().save(QStringLiteral("grabs/header-lost.png")));
    // Reconnecting shows the connecting icon until the attempt fails again.
    controller->reconnect();
    QCOMPARE(controller->currentStatus, 2);
    QCOMPARE(header->statusIconNumber(), 415);
    QVERIFY(header->grab().save(QStringLiteral("grabs/header-connecting.png")));
    QTRY_COMPARE_WITH_TIMEOUT(header->statusIconNumber(), 411, 15000);
    controller->setActive(false);
    controller->disconnectFromDevice();
    window.shutdown();
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
