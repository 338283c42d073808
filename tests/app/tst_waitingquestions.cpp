// A question waits for the user (a confirmation, a PIN) while events go on. A configuration
// answer that arrives meanwhile does not pull the pages away under the question: the answer
// counts for what was asked, and the new pages come right after.
#include "AppWindow.h"
#include "BaseCell.h"
#include "Controller.h"
#include "Dialogs.h"
#include "Helpers.h"
#include "Layout.h"
#include "LayoutFactory.h"
#include "MainWindow.h"
#include "PageComponent.h"

#include <QTemporaryDir>
#include <QPointer>
#include <QTest>

class TestWaitingQuestions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void configurationWaitsForTheAnswer_data();
    void configurationWaitsForTheAnswer();
};

namespace {

QString document(const QString &cells)
{
    return QStringLiteral("<hovraconfig><md5>q</md5><startpage>1</startpage>"
                          "<frame><type>p</type><baseframeid>0</baseframeid><pt>r</pt><pv>0</pv><pm>0</pm><id>1</id>"
                          "<target>-1</target><page>1</page><align>l</align></frame>"
                          "<component><page>1</page><order>1</order><type>page</type><desc>Home</desc><statusgroup>"
                          "</statusgroup><sendgroup></sendgroup><value>1</value><extra></extra></component>") +
           cells +
           QStringLiteral("<component><page>2</page><order>1</order><type>page</type><desc>Safe</desc><statusgroup>"
                          "</statusgroup><sendgroup></sendgroup><value>2</value><extra>PIN=4321</extra></component>"
                          "<component><page>2</page><order>2</order><type>switch</type><desc>Alarm</desc>"
                          "<statusgroup>9/9/9</statusgroup><sendgroup>9/9/8</sendgroup><value></value><extra></extra>"
                          "</component></hovraconfig>");
}

QString component(int order, const QString &type, const QString &name, const QString &send, const QString &value,
                  const QString &extra)
{
    return QStringLiteral("<component><page>1</page><order>%1</order><type>%2</type><desc>%3</desc><statusgroup>"
                          "</statusgroup><sendgroup>%4</sendgroup><value>%5</value><extra>%6</extra></component>")
        .arg(order)
        .arg(type, name, send, value, extra);
}

BaseCell *cellNamed(QWidget *root, const QString &name)
{
    for (BaseCell *c : root->findChildren<BaseCell *>())
        if (c->leftLabel.text == name && c->isVisible())
            return c;
    return nullptr;
}

} // namespace

void TestWaitingQuestions::configurationWaitsForTheAnswer_data()
{
    QTest::addColumn<QString>("cell");   // the cell tapped
    QTest::addColumn<QString>("wire");   // what its action sends once the question is answered
    QTest::newRow("switch asking for confirmation") << "Pump" << "group=1/2/3";
    // The send-value cell acts a moment after the answer; the new pages replace it first, and
    // its action goes with it (nothing runs on the cell that went).
    QTest::newRow("send-value cell asking for confirmation") << "Gate" << "";
    QTest::newRow("page link behind a PIN") << "Safe" << "";
}

void TestWaitingQuestions::configurationWaitsForTheAnswer()
{
    QFETCH(QString, cell);
    QFETCH(QString, wire);
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    MainWindow window(appTestOptions());
    Controller &d = window.controller();
    QList<DeviceRequest *> sent;
    d.sendHook = [&sent](DeviceRequest *r, Controller::Route) { sent << r; };
    QVERIFY(showExposed(window, QSize(800, 600)));
    const QString cells = component(2, QStringLiteral("switch"), QStringLiteral("Pump"), QStringLiteral("1/2/3"),
                                    QString(), QStringLiteral("confirm=1")) +
                          component(3, QStringLiteral("sendvalue"), QStringLiteral("Gate"), QStringLiteral("1/2/4"),
                                    QStringLiteral("1"), QStringLiteral("1.001,confirm=1")) +
                          component(4, QStringLiteral("subpage"), QStringLiteral("Safe"), QString(), QStringLiteral("2"),
                                    QString());
    QVERIFY(d.parseProfileXML(document(cells)));
    BaseCell *tapped = nullptr;
    QTRY_VERIFY((tapped = cellNamed(&window, cell)) != nullptr);
    QTRY_VERIFY(!scrolledRecently());

    // The device is asked for the configuration again; its answer comes while the question waits.
    sent.clear();
    d.reloadConfigProxy();
    QVERIFY(!sent.isEmpty());
    DeviceRequest *config = sent.first();
    const ILayoutTarget *before = d.layout;
    // The new layout may take the old one's address: its replacement is told by the old object's end.
    QPointer<QObject> beforeObject(dynamic_cast<QObject *>(d.layout));
    QVERIFY(beforeObject);
    int asked = 0;
    const auto answerMeanwhile = [&] {
        ++asked;
        config->statusCode = 200;
        config->requestResultString = document(cells).replace(QStringLiteral("Pump"), QStringLiteral("Pump 2"));
        d.requestSucceeded(config);
        QCOMPARE(d.layout, before); // the pages stay while the question waits
    };
    dialogHooks().okCancel = [&](const QString &, const QString &) {
        answerMeanwhile();
        return true;
    };
    dialogHooks().pin = [&](const QString &, const std::function<bool(const QString &)> &accept) {
        answerMeanwhile();
        return accept(QStringLiteral("4321"));
    };
    sent.clear();
    QTest::mouseClick(tapped, Qt::LeftButton, {}, QPoint(20, tapped->height() / 2));
    QTRY_COMPARE(asked, 1);
    if (!wire.isEmpty()) // the confirmed action went out
        QTRY_VERIFY(std::any_of(sent.cbegin(), sent.cend(), [&](DeviceRequest *r) {
            return r->postBody && r->postBody->value(0).contains(wire);
        }));
    // Then the new configuration is shown.
    QTRY_VERIFY(!beforeObject && d.layout != nullptr);
    QTRY_VERIFY(cellNamed(&window, QStringLiteral("Pump 2")) != nullptr);
    dialogHooks() = DialogHooks();
    window.shutdown();
}

QTEST_MAIN(TestWaitingQuestions)
#include "tst_waitingquestions.moc"
