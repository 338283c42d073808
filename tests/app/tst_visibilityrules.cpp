// Cells with a visibility rule follow their watched value for as long as the page is shown:
// a first answer that comes late shows the cell, later values hide and show it again.
#include "AppWindow.h"
#include "BaseCell.h"
#include "Controller.h"
#include "Helpers.h"
#include "ListPage.h"
#include "LayoutFactory.h"
#include "MainWindow.h"
#include "PageComponent.h"
#include "Settings.h"

#include <QTemporaryDir>
#include <QTest>

class TestVisibilityRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cellFollowsItsRule_data();
    void cellFollowsItsRule();
};

namespace {

// One page: a switch that always shows and one shown while status 42 is on (vis=2) or off
// (vis=3).
QString document(int mode)
{
    const QString component = QStringLiteral(
        "<component><page>1</page><order>%1</order><type>switch</type><desc>%2</desc><statusgroup>%3</statusgroup>"
        "<sendgroup>%4</sendgroup><value></value><extra>%5</extra></component>");
    return QStringLiteral("<hovraconfig><md5>vis</md5><startpage>1</startpage>"
                          "<frame><type>p</type><baseframeid>0</baseframeid><pt>r</pt><pv>0</pv><pm>0</pm><id>1</id>"
                          "<target>0</target><page>1</page><align>l</align></frame>"
                          "<component><page>1</page><order>1</order><type>page</type><desc>Home</desc><statusgroup>"
                          "</statusgroup><sendgroup></sendgroup><value>1</value><extra></extra></component>") +
           component.arg(2).arg(QStringLiteral("Always"), QStringLiteral("7"), QStringLiteral("1/1/7"), QString()) +
           component.arg(3).arg(QStringLiteral("Sometimes"), QStringLiteral("8"), QStringLiteral("1/1/8"),
                                QStringLiteral("vis=%1,viscid=42").arg(mode)) +
           QStringLiteral("</hovraconfig>");
}

BaseCell *cellNamed(QWidget *root, const QString &name)
{
    for (BaseCell *c : root->findChildren<BaseCell *>())
        if (c->leftLabel.text == name)
            return c;
    return nullptr;
}

} // namespace

void TestVisibilityRules::cellFollowsItsRule_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("shownWhenOn");
    QTest::newRow("shown while on") << 2 << true;
    QTest::newRow("shown while off") << 3 << false;
}

void TestVisibilityRules::cellFollowsItsRule()
{
    QFETCH(int, mode);
    QFETCH(bool, shownWhenOn);
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    MainWindow window(appTestOptions());
    Controller &d = window.controller();
    QList<DeviceRequest *> asked;
    d.sendHook = [&asked](DeviceRequest *r, Controller::Route) { asked << r; };
    QVERIFY(showExposed(window, QSize(800, 600)));
    QVERIFY(d.parseProfileXML(document(mode)));
    QTRY_VERIFY(d.layout != nullptr);
    BaseCell *always = nullptr;
    QTRY_VERIFY((always = cellNamed(&window, QStringLiteral("Always"))) && always->isVisible());
    BaseCell *sometimes = cellNamed(&window, QStringLiteral("Sometimes"));
    QVERIFY(sometimes);

    // The device takes its time with the first answer: the page's delayed start has run.
    ListPage *page = nullptr;
    for (QWidget *w = sometimes->parentWidget(); w && !page; w = w->parentWidget())
        page = qobject_cast<ListPage *>(w);
    QVERIFY(page);
    QTRY_VERIFY(page->dodi);
    QVERIFY(!sometimes->isVisible()); // its value is not known yet
    DeviceRequest *rule = nullptr;
    QTRY_VERIFY((rule = [&]() -> DeviceRequest * {
        for (DeviceRequest *r : asked)
            if (r->postBody && r->postBody->value(0).contains(QLatin1String("id=42\r\n")))
                return r;
        return nullptr;
    }()));
    QVERIFY(!sometimes->isVisible());
    // A single status request or the page's combined one, answered as the device does.
    const int on = shownWhenOn ? 1 : 0;
    rule->requestResultString = rule->toDo == 5 ? QStringLiteral("id: 42\nvalue: %1\n").arg(on)
                                                : QStringLiteral("statusgroup:42\nvalue: %1\n").arg(on);
    rule->statusCode = 200;
    d.requestSucceeded(rule);
    QTRY_VERIFY(sometimes->isVisible());
    QVERIFY(sometimes->geometry().top() > always->geometry().top());

    // Later values pushed by the device hide and show it again.
    d.processStatusData(QStringLiteral("S 42 I %1\n").arg(shownWhenOn ? 0 : 1));
    QTRY_VERIFY(!sometimes->isVisible());
    QVERIFY(always->isVisible());
    d.processStatusData(QStringLiteral("S 42 I %1\n").arg(shownWhenOn ? 1 : 0));
    QTRY_VERIFY(sometimes->isVisible());
    window.shutdown();
}

QTEST_MAIN(TestVisibilityRules)
#include "tst_visibilityrules.moc"
