// A question (a confirmation, a PIN) is open while events go on. A configuration answer that
// arrives meanwhile replaces the pages at once; the question's answer then belongs to a cell or
// a link that is gone, and is dropped: nothing is sent for it and no page opens. Answered
// before the new pages come, the same question acts as asked.
#include "AppWindow.h"
#include "BaseCell.h"
#include "Controller.h"
#include "Dialogs.h"
#include "Helpers.h"
#include "Layout.h"
#include "LayoutFactory.h"
#include "MainWindow.h"
#include "PageComponent.h"
#include "PageStack.h"

#include <QTemporaryDir>
#include <QPointer>
#include <QTest>

class TestWaitingQuestions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void configurationDoesNotWaitForTheAnswer_data();
    void configurationDoesNotWaitForTheAnswer();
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

void TestWaitingQuestions::configurationDoesNotWaitForTheAnswer_data()
{
    QTest::addColumn<QString>("cell");     // the cell tapped
    QTest::addColumn<QString>("wire");     // what its action sends once the question is answered
    QTest::addColumn<bool>("answerFirst"); // answered before the new configuration arrives
    QTest::newRow("switch, answered first") << "Pump" << "group=1/2/3" << true;
    QTest::newRow("switch, pages replaced first") << "Pump" << "group=1/2/3" << false;
    QTest::newRow("send-value cell, answered first") << "Gate" << "group=1/2/4" << true;
    QTest::newRow("send-value cell, pages replaced first") << "Gate" << "group=1/2/4" << false;
    QTest::newRow("page link behind a PIN, answered first") << "Safe" << "" << true;
    QTest::newRow("page link behind a PIN, pages replaced first") << "Safe" << "" << false;
}

void TestWaitingQuestions::configurationDoesNotWaitForTheAnswer()
{
    QFETCH(QString, cell);
    QFETCH(QString, wire);
    QFETCH(bool, answerFirst);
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
    QTRY_VERIFY(cellNamed(&window, cell) != nullptr);
    // A stack still sliding its first page in takes no other page, and a tap right after a
    // scroll (the slide's relayout counts as one) is no tap.
    const auto settled = [&window] {
        const QList<PageStack *> stacks = window.findChildren<PageStack *>();
        return !scrolledRecently() &&
               std::none_of(stacks.cbegin(), stacks.cend(), [](const PageStack *s) { return s->animating; });
    };
    QTRY_VERIFY(settled());
    // Looked up once the page has settled: the start page's cells give way to the device's.
    QPointer<BaseCell> tapped;
    QTRY_VERIFY((tapped = cellNamed(&window, cell)) != nullptr);

    // The device is asked for the configuration again.
    sent.clear();
    d.reloadConfigProxy();
    QVERIFY(!sent.isEmpty());
    DeviceRequest *config = sent.first();
    // The new layout may take the old one's address: its replacement is told by the old object's end.
    QPointer<QObject> beforeObject(dynamic_cast<QObject *>(d.layout));
    QVERIFY(beforeObject);
    QuestionAnswer reply;
    bool pinAccepted = false;
    int asked = 0;
    dialogHooks().okCancel = [&](const QString &, const QString &, QuestionAnswer a) {
        ++asked;
        reply = std::move(a);
    };
    dialogHooks().pin = [&](const QString &, std::function<bool(const QString &)> accept, QuestionAnswer a) {
        ++asked;
        pinAccepted = accept(QStringLiteral("4321"));
        reply = std::move(a);
    };
    sent.clear();
    QTest::mouseClick(tapped, Qt::LeftButton, {}, QPoint(20, tapped->height() / 2));
    QTRY_COMPARE(asked, 1);
    QVERIFY(reply);
    const auto sentWire = [&] {
        return std::any_of(sent.cbegin(), sent.cend(), [&](DeviceRequest *r) {
            return r->postBody && r->postBody->value(0).contains(wire);
        });
    };
    const auto safePageOpen = [&] { return cellNamed(&window, QStringLiteral("Alarm")) != nullptr; };
    const auto answerConfiguration = [&] {
        config->statusCode = 200;
        config->requestResultString = document(cells).replace(QStringLiteral("Pump"), QStringLiteral("Pump 2"));
        d.requestSucceeded(config);
    };
    if (answerFirst) {
        reply(cell == QLatin1String("Safe") ? pinAccepted : true);
        if (!wire.isEmpty())
            QTRY_VERIFY(sentWire());
        else
            QTRY_VERIFY(safePageOpen());
        answerConfiguration();
        QTRY_VERIFY(!beforeObject && d.layout != nullptr);
    } else {
        // Nothing holds the new pages back while the question is open.
        answerConfiguration();
        QTRY_VERIFY(!beforeObject && d.layout != nullptr);
        QTRY_VERIFY(cellNamed(&window, QStringLiteral("Pump 2")) != nullptr);
        reply(cell == QLatin1String("Safe") ? pinAccepted : true);
        // The answer is delivered by one queued call; the cell it belonged to is gone, so no
        // timer of its can act later.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (!wire.isEmpty())
            QVERIFY(!sentWire());
        QVERIFY(!safePageOpen());
    }
    QTRY_VERIFY(cellNamed(&window, QStringLiteral("Pump 2")) != nullptr);
    dialogHooks() = DialogHooks();
    window.shutdown();
}

QTEST_MAIN(TestWaitingQuestions)
#include "tst_waitingquestions.moc"
