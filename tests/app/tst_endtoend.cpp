// The client as a person sees it: the main window against the stand-in device, connected,
// with the device's layout shown and a status change reaching it.
#include "DeviceSimThread.h"
#include "DomusController.h"
#include "LayoutFactory.h"
#include "MainForm.h"
#include "ThovraConnectorSocket.h"
#include "ThovraSettings.h"
#include "hDesign.h"
#include "hovraBase.h"
#include "ThovraBaseCell.h"
#include "ThovraPageComponent.h"
#include "ThovraPageController.h"
#include "ThovraPageHeader.h"
#include "ThovraPages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
TMainFormOptions testOptions()
{
    TMainFormOptions options;
    options.search = false;
    options.layoutFactory = makeLayoutWidget;
    return options;
}

// Connects the controller to the stand-in its account names and waits for the device's
// layout; false when either does not come.
bool connectAndLoad(TDomus *domus)
{
    domus->setActive(true);
    domus->Reconnect();
    if (!QTest::qWaitFor([&] { return domus->currentStatus == 4; }, 10000))
        return false;
    domus->reloadConfigProxy();
    return QTest::qWaitFor([&] { return domus->layout != nullptr; }, 10000);
}

template<class T>
T *findCell(QWidget *root, const QString &name)
{
    for (T *c : root->findChildren<T *>())
        if (c->leftLabel.text == name && c->isVisible())
            return c;
    return nullptr;
}

ThovraPages *stackShowing(QWidget *root, const QString &pageName)
{
    for (ThovraPages *s : root->findChildren<ThovraPages *>())
        if (s->lastController() && s->lastController()->pc->Name == pageName)
            return s;
    return nullptr;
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

    TMainForm window(testOptions());
    TDomus *domus = TDomus::instance();
    QVERIFY(domus);
    ThovraSettings *a = domus->currentAccount();
    QVERIFY(a);
    sim.fillAccount(*a);
    a->designType = designType;
    a->designColorScheme = scheme;
    a->preferedDesign = -2;
    hDesign::setDesign(designType, scheme, false, false);
    window.resize(1024, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QVERIFY(connectAndLoad(domus));
    QVERIFY(domus->basePage);
    QTest::qWait(400); // the slide-in and first paint

    // A status pushed by the device reaches the page tree.
    sim.execute(QStringLiteral("set 1/1/2 1.001 1"));
    QTest::qWait(600);
    const QImage shot = window.grab().toImage();
    const QString name = QStringLiteral("endtoend-%1-%2.png").arg(designType).arg(scheme);
    QDir().mkpath(QStringLiteral("grabs"));
    QVERIFY(shot.save(QStringLiteral("grabs/") + name));
    QVERIFY(!shot.isNull());
    domus->setActive(false);
    domus->Disconnect();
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
        TMainForm window(testOptions());
        TDomus *domus = TDomus::instance();
        domus->currentAccount()->LocalHost = QStringLiteral("127.0.0.1");
        domus->currentAccount()->LocalPort = 1; // nothing listens: the start must not wait for it
        QVERIFY(domus->parseProfileXML(QString::fromUtf8(config.readAll())));
        window.shutdown();
    }
    TMainForm window(testOptions());
    TDomus *domus = TDomus::instance();
    QVERIFY(domus->basePage);
    QVERIFY(domus->layout);
    QVERIFY(!domus->connected);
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
    TMainForm window(testOptions());
    TDomus *domus = TDomus::instance();
    sim.fillAccount(*domus->currentAccount());
    hDesign::setDesign(1, 1, false, false);
    window.resize(1024, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(connectAndLoad(domus));
    QTRY_VERIFY(stackShowing(&window, QStringLiteral("House")));
    QTest::qWait(500); // past the pages' delayed start

    ThovraPages *content = stackShowing(&window, QStringLiteral("Living room"));
    QVERIFY(content);
    // A value the device pushes is shown by the cell that names its group.
    ThovraBaseCell *temperature = nullptr;
    for (ThovraBaseCell *c : content->findChildren<ThovraBaseCell *>())
        if (c->pagecomponent && c->pagecomponent->statusgroup == QLatin1String("1/3/2") && c->isVisible())
            temperature = c;
    QVERIFY(temperature);
    QTRY_VERIFY(temperature->rightLabel.text.contains(QLatin1String("21.5")));
    sim.execute(QStringLiteral("set 1/3/2 9.001 23.5"));
    QTRY_VERIFY_WITH_TIMEOUT(temperature->rightLabel.text.contains(QLatin1String("23.5")), 3000);
    ThovraBaseCell *kitchen = findCell<ThovraBaseCell>(stackShowing(&window, QStringLiteral("House")),
                                                       QStringLiteral("Kitchen"));
    QVERIFY(kitchen);
    // A click right after the page settled would count as the end of a scroll.
    QTRY_VERIFY(!scrolledRecently());
    QTest::mouseClick(kitchen, Qt::LeftButton, {}, kitchen->rect().center());
    QTRY_COMPARE(content->lastController()->pc->Name, QStringLiteral("Kitchen"));
    // Into the kitchen's own sub-page and back, each once the slide before it has ended.
    QTRY_VERIFY(!content->animating);
    content->lastController()->gotoPage(domus->basePage->findPage(4, 0, 15).back());
    QTRY_COMPARE(content->lastController()->pc->Name, QStringLiteral("Climate"));
    QTRY_VERIFY(!content->animating);
    content->lastController()->back();
    QTRY_COMPARE(content->lastController()->pc->Name, QStringLiteral("Kitchen"));

    // The status icon sits in the menu's header: connected, then lost when the device goes.
    ThovraPageHeader *header = stackShowing(&window, QStringLiteral("House"))->lastController()->pageHeader;
    QDir().mkpath(QStringLiteral("grabs"));
    QCOMPARE(header->statusIconNumber(), 419);
    QVERIFY(header->grab().save(QStringLiteral("grabs/header-connected.png")));
    sim.stop();
    QTRY_COMPARE_WITH_TIMEOUT(header->statusIconNumber(), 411, 15000);
    QVERIFY(header->grab().save(QStringLiteral("grabs/header-lost.png")));
    // Reconnecting shows the connecting icon until the attempt fails again.
    domus->Reconnect();
    QTRY_VERIFY_WITH_TIMEOUT(header->statusIconNumber() == 415 || domus->currentStatus == 2, 5000);
    if (header->statusIconNumber() == 415)
        QVERIFY(header->grab().save(QStringLiteral("grabs/header-connecting.png")));
    domus->setActive(false);
    domus->Disconnect();
    window.shutdown();
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
