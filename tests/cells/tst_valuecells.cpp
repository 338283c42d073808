// The value cells and the start cell: what they show for status values and answers, what they
// send for clicks, and how they look in both designs.

#include "CellFixture.h"
#include "CellValueFormat.h"
#include "DeadlineTimer.h"
#include "OpenTarget.h"
#include "ClockCell.h"
#include "EmptyStartCell.h"
#include "FreeControlCell.h"
#include "FreeValueCell.h"
#include "SendValueCell.h"
#include "Layout.h"
#include "Painted.h"

// Holds a CellFixture by value. init and cleanup wrap each test function and each data row in
// f.setUp() and f.tearDown(), so sent, confirms, events and the clock start over every time.
class TestValueCells : public QObject
{
    Q_OBJECT

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void freeValueShows_data();
    void freeValueShows();
    void freeValueStatusAndAnswers();
    void sendValueClick_data();
    void sendValueClick();
    void sendValuePulse_data();
    void sendValuePulse();
    void freeControlSteps_data();
    void freeControlSteps();
    void freeControlValues();
    void clockFormats_data();
    void clockFormats();
    void clockTicks();
    void openTargets_data();
    void openTargets();
    void startCellSeason_data();
    void startCellSeason();
    void startCellButtons();
    void grabCells_data();
    void grabCells();
    void freshMachineOpensOnStartPage();
    void grabStartPage_data();
    void grabStartPage();

private:
    CellFixture f;
};

namespace {
// Options that carry text, such as url=, take it as the hex of its UTF-8 bytes, so "ab" becomes
// "6162".
QString hexOf(const QString &text) { return QString::fromLatin1(text.toUtf8().toHex()); }
} // namespace

// ---- Free value ----------------------------------------------------------------------------

void TestValueCells::freeValueShows_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("shown");

    // The degree sign is built from UTF-8 so that the expected texts hold the same character the
    // cells use.
    const QString deg = QString::fromUtf8("\u00B0");
    // freevalue with no decimals option shows two decimals.
    QTest::newRow("plain, two decimals") << "freevalue" << "" << "12" << "12.00";
    // A decimal comma is read as a point, and 3,25 with decimals=1 is expected as "3.3".
    QTest::newRow("decimal comma read") << "freevalue" << "decimals=1" << "3,25" << "3.3";
    // In the expected text, "*e;" shows as the euro sign and "*s;" as a space: "€ " goes before
    // the value and " kWh" after it.
    QTest::newRow("prefix and unit escapes") << "freevalue" << "preunits=*e;*s;,units=*s;kWh,decimals=0" << "41"
                                             << QString::fromUtf8("\u20AC 41 kWh");
    // 215 × 0.1 = 21.5, followed by the kind's own " °C".
    QTest::newRow("temperature, factor 0.1") << "tempc" << "factor=0.1,decimals=1" << "215" << "21.5 " + deg + "C";
    QTest::newRow("own unit wins over the kind's") << "tempc" << "units=*s;K,decimals=0" << "290" << "290 K";
    QTest::newRow("light") << "inten" << "decimals=0" << "350" << "350 lux";
    QTest::newRow("wind") << "wind" << "decimals=1" << "4.25" << "4.3 m/s";
    QTest::newRow("pressure") << "press" << "decimals=0" << "1013" << "1013 pa";
    QTest::newRow("humidity") << "humid" << "decimals=0" << "55" << "55 %";
    // The factor applies first, then the shift: 3 × 2 - 1 = 5, shown with one decimal as "5.0".
    QTest::newRow("shift after factor") << "freevalue" << "factor=2,shift=-1,decimals=1" << "3" << "5.0";
    // A factor of 0 is treated as 1, so 7 stays 7.
    QTest::newRow("factor 0 is ignored") << "freevalue" << "factor=0,decimals=0" << "7" << "7";
    // Options that cannot be read keep their defaults: factor 1, shift 0 and two decimals, so 1.5
    // shows as "1.50".
    QTest::newRow("unreadable numbers keep defaults") << "freevalue" << "factor=x,decimals=y,shift=z" << "1.5"
                                                      << "1.50";
    // -0.01 rounds to zero, and the sign is dropped, giving "0.0" rather than "-0.0".
    QTest::newRow("no minus zero") << "freevalue" << "decimals=1" << "-0.01" << "0.0";
}

void TestValueCells::freeValueShows()
{
    QFETCH(QString, kind);
    QFETCH(QString, extra);
    QFETCH(QString, status);
    QFETCH(QString, shown);
    std::vector<std::unique_ptr<PageComponent>> cells;
    // node takes the kind, the left label, the status group and the options.
    cells.push_back(CellFixture::node(kind.toLatin1().constData(), QStringLiteral("Value"), QStringLiteral("1/2/3"),
                                       extra));
    ListPage *p = f.showPage(std::move(cells));
    auto *c = f.cellOf<FreeValueCell>(p);
    QVERIFY(c);
    // The third argument is the value type tag; these rows do not depend on it.
    c->processStatusString(QStringLiteral("1/2/3"), status, QStringLiteral("f"));
    QCOMPARE(c->rightLabel.text, shown);
    QCOMPARE(c->leftLabel.text, QStringLiteral("Value"));
}

void TestValueCells::freeValueStatusAndAnswers()
{
    std::vector<std::unique_ptr<PageComponent>> cells;
    cells.push_back(CellFixture::node("freevalue", QStringLiteral("Meter"), QStringLiteral("4/0/1"), QStringLiteral("decimals=1")));
    ListPage *p = f.showPage(std::move(cells));
    auto *c = f.cellOf<FreeValueCell>(p);
    QVERIFY(c);
    // Another group, an unreadable value and an empty one change nothing.
    c->processStatusString(QStringLiteral("4/0/1"), QStringLiteral("2.5"), {});
    c->processStatusString(QStringLiteral("4/0/2"), QStringLiteral("9"), {});
    c->processStatusString(QStringLiteral("4/0/1"), QStringLiteral("abc"), {});
    c->processStatusString(QStringLiteral("4/0/1"), QString(), {});
    QCOMPARE(c->rightLabel.text, QStringLiteral("2.5"));
    // The stored value follows the shown one.
    QCOMPARE(c->pageComponent->currentFValue(), 2.5);
    // Reading asks the status group; the answer shows.
    f.sent.clear();
    // refreshValues asks the device with "get <status group>".
    c->refreshValues();
    QCOMPARE(f.sent, QStringList{QStringLiteral("get 4/0/1")});
    c->setValue(QStringLiteral("4/0/1"), {}, QStringLiteral("7"), 0);
    QCOMPARE(c->rightLabel.text, QStringLiteral("7.0"));
    // Status lines count only while the cell is shown; answers always.
    f.window()->hide();
    c->processStatusString(QStringLiteral("4/0/1"), QStringLiteral("8"), {});
    QCOMPARE(c->rightLabel.text, QStringLiteral("7.0"));
    c->setValue(QStringLiteral("4/0/1"), {}, QStringLiteral("9"), 0);
    QCOMPARE(c->rightLabel.text, QStringLiteral("9.0"));
}

// ---- Send value ------------------------------------------------------------------------------

void TestValueCells::sendValueClick_data()
{
    QTest::addColumn<QString>("extra");
    // holdMs is how long the mouse stays down on the fixture's clock. answer is the reply to any
    // confirm question. confirms lists the questions asked, and events the menu, account and open
    // calls the fixture records.
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("confirms");
    QTest::addColumn<QStringList>("events");

    const QStringList none;
    const QString sure = QStringLiteral("Are you sure?");
    // The first entry of extra is the value type. With node's value "40" and group "1/1/1" it
    // sends "send 1/1/1 1.001 40".
    QTest::newRow("value type alone") << "1.001" << 100 << true << QStringList{"send 1/1/1 1.001 40"} << none << none;
    QTest::newRow("value type of four characters") << "5.01" << 100 << true << QStringList{"send 1/1/1 5.01 40"} << none
                                                   << none;
    // A letter code becomes a number: A is sent as 10. IconID does not change what is sent.
    QTest::newRow("letter code") << "A.001,IconID=2" << 100 << true << QStringList{"send 1/1/1 10.001 40"} << none
                                 << none;
    // With sceneID set, the send goes to group 0/0/0 with the scene number as the value, in place
    // of the cell's own group and value.
    QTest::newRow("scene activation") << "5.010,sceneID=12" << 100 << true << QStringList{"send 0/0/0 5.010 12"}
                                      << none << none;
    // Learning needs a long press: 400 ms still activates the scene.
    QTest::newRow("scene, short press with learning") << "5.010,sceneID=12,scenelearn=1" << 400 << true
                                                      << QStringList{"send 0/0/0 5.010 12"} << none << none;
    // Held for 1500 ms with scenelearn=1, the cell asks first; when the answer is yes it sends
    // "learn 12" and no activation.
    QTest::newRow("scene learnt on a long press") << "5.010,sceneID=12,scenelearn=1" << 1500 << true
                                                  << QStringList{"learn 12"}
                                                  << QStringList{"Please confirm learn scenario."} << none;
    QTest::newRow("learning declined") << "5.010,sceneID=12,scenelearn=1" << 1500 << false << none
                                       << QStringList{"Please confirm learn scenario."} << none;
    // Without scenelearn, a long press still just activates the scene.
    QTest::newRow("long press without learning activates") << "5.010,sceneID=12" << 1500 << true
                                                            << QStringList{"send 0/0/0 5.010 12"} << none << none;
    QTest::newRow("confirmed") << "1.001,confirm=1" << 100 << true << QStringList{"send 1/1/1 1.001 40"}
                               << QStringList{sure} << none;
    QTest::newRow("declined") << "1.001,confirm=1" << 100 << false << none << QStringList{sure} << none;
    // When gotoMenu and gotoAccount are both set, only the menu is opened.
    QTest::newRow("menu before account") << "1.001,gotoMenu=3,gotoAccount=2" << 100 << true << none << none
                                         << QStringList{"menu 3"};
    QTest::newRow("account") << "1.001,gotoAccount=2" << 100 << true << none << none << QStringList{"account 2"};
    // stopdemo goes to account 0 whatever gotoAccount says.
    QTest::newRow("leave the demo first") << "1.001,stopdemo=1,gotoAccount=2" << 100 << true << none << none
                                          << QStringList{"account 0"};
    QTest::newRow("the demo's own stop cell") << "stopdemo=1" << 100 << true << none << none
                                              << QStringList{"account 0"};
    // A bare host name is opened with http added in front.
    QTest::newRow("web address") << "1.001,url=" + hexOf("example.org/cam") << 100 << true << none << none
                                 << QStringList{"open http://example.org/cam"};
    // "&amp;" in the stored text is decoded, and the program is opened only after the confirm is
    // answered yes.
    QTest::newRow("program after confirm") << "1.001,confirm=1,url=" + hexOf("open /opt/x &amp; y") << 100 << true
                                           << none << QStringList{sure} << QStringList{"open /opt/x & y"};
    QTest::newRow("program declined") << "1.001,confirm=1,url=" + hexOf("open /opt/x") << 100 << false << none
                                      << QStringList{sure} << none;
    // url is handled before sceneID, so the scene is never sent.
    QTest::newRow("url before scene") << "5.010,sceneID=4,url=" + hexOf("https://example.org") << 100 << true
                                      << none << none << QStringList{"open https://example.org"};
    // A url with any other scheme opens nothing and sends nothing.
    QTest::newRow("other scheme refused") << "1.001,url=" + hexOf("smb://host/share") << 100 << true << none << none
                                          << none;
}

void TestValueCells::sendValueClick()
{
    QFETCH(QString, extra);
    QFETCH(int, holdMs);
    QFETCH(bool, answer);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, confirms);
    QFETCH(QStringList, events);
    std::vector<std::unique_ptr<PageComponent>> cells;
    // Fifth argument "40" is the value to send, and sixth "1/1/1" the group it goes to.
    cells.push_back(CellFixture::node("sendvalue", QStringLiteral("Go"), {}, extra, QStringLiteral("40"),
                                       QStringLiteral("1/1/1")));
    ListPage *p = f.showPage(std::move(cells));
    auto *c = f.cellOf<SendValueCell>(p);
    QVERIFY(c);
    f.recordEvents();
    f.confirmAnswer = answer;
    f.sent.clear();
    // The press point must lie inside the cell.
    QTest::mousePress(c, Qt::LeftButton, {}, QPoint(40, 20));
    // The hold time is measured on the fixture's clock, so moving it forward between press and
    // release stands for holding the button.
    f.now += holdMs;
    QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(40, 20));
    QCoreApplication::processEvents(); // a question's answer comes through the event loop
    // The action waits 250 ms after the click (or after the answer).
    c->pollTimers();
    f.now += 249;
    c->pollTimers();
    QCOMPARE(f.sent, QStringList());
    f.now += 1;
    c->pollTimers();
    QCoreApplication::processEvents(); // a question asked by the action answers through the event loop
    cellHooks().openUrl = [](const QUrl &) {}; // never the real browser in a test
    QCOMPARE(f.sent, sent);
    QCOMPARE(f.confirms, confirms);
    QCOMPARE(f.events, events);
    // Scene cells use animation type 2 and the other cells type 1.
    QCOMPARE(c->animationType, c->sceneId > 0 ? 2 : 1);
}

void TestValueCells::sendValuePulse_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<bool>("answer");
    // Each entry reads "<ms after the press> <request>", so the test checks when the end of the
    // pulse is sent, not only that it is sent.
    QTest::addColumn<QStringList>("sent"); // "<ms after the press> <request>"

    // The press sends the cell's value. The end of the pulse sends upValue to upGroup with upEIS
    // type, no sooner than pulsMin and no later than pulsMax seconds after the press.
    const QString pulse = QStringLiteral("1.001,puls=1,pulsMin=0.5,pulsMax=3,upValue=0,upGroup=1/1/9,upEIS=1.001");
    const QString press = QStringLiteral("0 send 1/1/8 1.001 1");
    // A release at 200 ms is held back until the shortest pulse of 500 ms is over.
    QTest::newRow("short release waits for the shortest pulse") << pulse << 200 << true
                                                                << QStringList{press, "500 send 1/1/9 1.001 0"};
    // A release between 0.5 s and 3 s ends the pulse at that moment.
    QTest::newRow("release after the shortest pulse") << pulse << 1200 << true
                                                      << QStringList{press, "1200 send 1/1/9 1.001 0"};
    // Held past pulsMax, the pulse ends at 3000 ms with the button still down.
    QTest::newRow("held past the longest pulse") << pulse << 4000 << true
                                                 << QStringList{press, "3000 send 1/1/9 1.001 0"};
    // With pulsMin=0, the end goes out at the release itself.
    QTest::newRow("no shortest pulse") << "1.001,puls=1,pulsMin=0,upValue=0,upGroup=1/1/9,upEIS=1.001" << 200 << true
                                       << QStringList{press, "200 send 1/1/9 1.001 0"};
    // Without upGroup, only the press is sent.
    QTest::newRow("without a release value") << "1.001,puls=1,pulsMin=0.5" << 200 << true << QStringList{press};
    // With a confirm, the end is expected at 500 ms even though the release comes at 2000 ms.
    QTest::newRow("confirmed pulse") << pulse + ",confirm=1" << 2000 << true
                                     << QStringList{press, "500 send 1/1/9 1.001 0"};
    // When the confirm is declined, neither the press nor the end is sent.
    QTest::newRow("declined pulse") << pulse + ",confirm=1" << 200 << false << QStringList();
}

void TestValueCells::sendValuePulse()
{
    QFETCH(QString, extra);
    QFETCH(int, holdMs);
    QFETCH(bool, answer);
    QFETCH(QStringList, sent);
    std::vector<std::unique_ptr<PageComponent>> cells;
    cells.push_back(CellFixture::node("sendvalue", QStringLiteral("Gate"), {}, extra, QStringLiteral("1"),
                                       QStringLiteral("1/1/8")));
    ListPage *p = f.showPage(std::move(cells));
    auto *c = f.cellOf<SendValueCell>(p);
    QVERIFY(c);
    f.confirmAnswer = answer;
    f.sent.clear();
    QStringList timed;
    // Tags each recorded send with the time t at which it appeared, then clears the list so every
    // send is counted once.
    auto collect = [&](int t) {
        for (const QString &s : std::as_const(f.sent))
            timed << QString::number(t) + QLatin1Char(' ') + s;
        f.sent.clear();
    };
    const qint64 start = f.now;
    QTest::mousePress(c, Qt::LeftButton, {}, QPoint(40, 20));
    QCoreApplication::processEvents(); // a question's answer comes through the event loop
    collect(0);
    // Time goes forward in 50 ms steps up to 5000. A holdMs that is not a multiple of 50 would
    // never match, and no release would happen.
    for (int t = 50; t <= 5000; t += 50) {
        f.now = start + t;
        if (t == holdMs)
            QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(40, 20));
        c->pollTimers();
        collect(t);
    }
    QCOMPARE(timed, sent);
    // After the loop no pulse may still be running.
    QVERIFY(!c->pulseActive());
}

// ---- Free control -------------------------------------------------------------------------------

void TestValueCells::freeControlSteps_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("start"); // status value before the steps
    // Each character is one click; "+" clicks plusButton and anything else clicks minButton.
    QTest::addColumn<QString>("steps"); // "+" and "-"
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("shown");

    const QString deg = QString::fromUtf8(" \u00B0C");
    // 30 + 0.5 is clamped to maxval, and the click still sends 30.
    QTest::newRow("plus at the top stays") << "freecontrol" << "minval=5,maxval=30,st=0.5,decimals=1" << "30" << "+"
                                           << QStringList{"send 2/0/1 5.001 30"} << "30.0";
    // 5.2 - 0.5 = 4.7, which is clamped up to 5.
    QTest::newRow("minus at the bottom stays") << "freecontrol" << "minval=5,maxval=30,st=0.5,decimals=1" << "5.2"
                                               << "-" << QStringList{"send 2/0/1 5.001 5"} << "5.0";
    // 20 → 20.5 → 21 → 20.5, one send per click.
    QTest::newRow("half steps") << "freecontrol" << "minval=5,maxval=30,st=0.5,decimals=1" << "20" << "++-"
                                << QStringList{"send 2/0/1 5.001 20.5", "send 2/0/1 5.001 21", "send 2/0/1 5.001 20.5"}
                                << "20.5";
    // Without limits the value is not clamped, and the default step of 1 is used.
    QTest::newRow("no limits: no clamping to 0") << "freecontrol" << "decimals=0" << "40" << "++"
                                                 << QStringList{"send 2/0/1 5.001 41", "send 2/0/1 5.001 42"} << "42";
    // minval equal to maxval counts as no limits, so -3 goes to -4.
    QTest::newRow("equal limits count as none") << "freecontrol" << "minval=0,maxval=0,decimals=0" << "-3" << "-"
                                                << QStringList{"send 2/0/1 5.001 -4"} << "-4";
    // maxval alone still clamps: 10 + 1 stays 10.
    QTest::newRow("a lone upper limit") << "freecontrol" << "maxval=10,decimals=0" << "10" << "+"
                                        << QStringList{"send 2/0/1 5.001 10"} << "10";
    // The status 200 reads as 200 × 0.1 + 1 = 21. A step makes 21.5, which is sent converted back
    // as (21.5 - 1) / 0.1 = 205.
    QTest::newRow("factor and shift convert back") << "freecontrol" << "factor=0.1,shift=1,decimals=1,st=0.5"
                                                   << "200" << "+" << QStringList{"send 2/0/1 5.001 205"} << "21.5";
    // A factor of 0 is taken as 1, both when reading and when sending.
    QTest::newRow("factor 0 never divides") << "freecontrol" << "factor=0,decimals=0" << "7" << "+"
                                            << QStringList{"send 2/0/1 5.001 8"} << "8";
    // tempcontrol defaults to value type 9.001, two decimals and " °C".
    QTest::newRow("temperature defaults") << "tempcontrol" << "st=0.5" << "21" << "+"
                                          << QStringList{"send 2/0/1 9.001 21.5"} << "21.50" + deg;
    // sendEIS replaces the kind's value type.
    QTest::newRow("own value type wins") << "tempcontrol" << "st=0.5,sendEIS=5.001,decimals=1" << "21" << "-"
                                         << QStringList{"send 2/0/1 5.001 20.5"} << "20.5" + deg;
    // With shiftsend, clicks send whole shift steps of type 6.010 to the shift group. The read
    // shift 1.4 counts as 1, so the sends are 2 and then 3, and the shown value rises to 22 while
    // the status stays 20.
    QTest::newRow("shift as whole steps") << "freecontrol" << "shiftsend=2/0/9,shiftread=2/0/8,decimals=0" << "20"
                                          << "++" << QStringList{"send 2/0/9 6.010 2", "send 2/0/9 6.010 3"} << "22";
    // With shifteis and shiftstep the read shift is not rounded: 1.4 + 0.5 = 1.9, then back to
    // 1.4, and the shown value ends at 20.
    QTest::newRow("shift in its own steps") << "freecontrol" << "shiftsend=2/0/9,shiftread=2/0/8,shifteis=9.002,shiftstep=0.5,decimals=0"
                                            << "20" << "+-" << QStringList{"send 2/0/9 9.002 1.9", "send 2/0/9 9.002 1.4"}
                                            << "20";
}

void TestValueCells::freeControlSteps()
{
    QFETCH(QString, kind);
    QFETCH(QString, extra);
    QFETCH(QString, start);
    QFETCH(QString, steps);
    QFETCH(QStringList, sent);
    QFETCH(QString, shown);
    std::vector<std::unique_ptr<PageComponent>> cells;
    cells.push_back(CellFixture::node(kind.toLatin1().constData(), QStringLiteral("Set point"), QStringLiteral("2/0/2"),
                                       extra, {}, QStringLiteral("2/0/1")));
    ListPage *p = f.showPage(std::move(cells));
    auto *c = f.cellOf<FreeControlCell>(p);
    QVERIFY(c);
    c->processStatusString(QStringLiteral("2/0/2"), start, {});
    // The shift stands at 1.4 (read), which rounds to 1 for whole steps.
    c->processStatusString(QStringLiteral("2/0/8"), QStringLiteral("1.4"), {});
    f.sent.clear();
    for (QChar s : steps) {
        QTest::mouseClick(s == QLatin1Char('+') ? static_cast<QWidget *>(c->plusButton) : c->minButton, Qt::LeftButton);
        f.now += 100;
    }
    QCOMPARE(f.sent, sent);
    // The main text and the right label must agree.
    QCOMPARE(c->mainText(), shown);
    QCOMPARE(c->rightLabel.text, shown);
}

void TestValueCells::freeControlValues()
{
    std::vector<std::unique_ptr<PageComponent>> cells;
    // ct adds a second read group and shiftread a third. The units "*s;*g;C" give " °C".
    cells.push_back(CellFixture::node("freecontrol", QStringLiteral("Heating"), QStringLiteral("3/0/2"),
                                       QStringLiteral("ct=3/0/5,shiftread=3/0/7,decimals=1,units=*s;*g;C"), {},
                                       QStringLiteral("3/0/1")));
    ListPage *p = f.showPage(std::move(cells));
    auto *c = f.cellOf<FreeControlCell>(p);
    QVERIFY(c);
    f.sent.clear();
    c->refreshValues();
    // refreshValues asks the main group, then ct, then the shift group, in that order.
    QCOMPARE(f.sent, (QStringList{"get 3/0/2", "get 3/0/5", "get 3/0/7"}));
    c->setValue(QStringLiteral("3/0/2"), {}, QStringLiteral("21"), 0);
    // "19,5" with a comma is read as 19.5; the last argument differs for each group.
    c->setValue(QStringLiteral("3/0/5"), {}, QStringLiteral("19,5"), 1);
    c->setValue(QStringLiteral("3/0/7"), {}, QStringLiteral("-1"), 2);
    const QString deg = QString::fromUtf8(" \u00B0C");
    // The ct value comes first, then the set point.
    QCOMPARE(c->rightLabel.text, "19.5" + deg + " / 21.0" + deg);
    QCOMPARE(c->pageComponent->currentFValue2(), 19.5);
    QCOMPARE(c->shiftValue, -1.0);
    // Status lines of all three groups reach the cell.
    c->processStatusString(QStringLiteral("3/0/5"), QStringLiteral("20"), {});
    QCOMPARE(c->ctval, 20.0);
    // A step, then the old value echoing back within a second: the step stays.
    QTest::mouseClick(c->plusButton, Qt::LeftButton);
    QCOMPARE(f.sent.last(), QStringLiteral("send 3/0/1 5.001 22"));
    // The old value 21 echoing back within 999 ms of the step is ignored; at 1000 ms a new value
    // 23 is taken.
    f.now += 999;
    c->processStatusString(QStringLiteral("3/0/2"), QStringLiteral("21"), {});
    QCOMPARE(c->val, 22.0);
    f.now += 1;
    c->processStatusString(QStringLiteral("3/0/2"), QStringLiteral("23"), {});
    QCOMPARE(c->val, 23.0);
    // Unreadable and empty values are ignored.
    c->processStatusString(QStringLiteral("3/0/2"), QStringLiteral("n/a"), {});
    c->processStatusString(QStringLiteral("3/0/2"), QString(), {});
    QCOMPARE(c->val, 23.0);
    // A disabled cell does not step.
    c->setEnabledChanged(false);
    f.sent.clear();
    c->stepValue(1);
    QVERIFY(f.sent.isEmpty());
}

// ---- Clock ---------------------------------------------------------------------------------------

void TestValueCells::clockFormats_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("shown");
    // classicHeight is the cell height the row expects.
    QTest::addColumn<int>("classicHeight");

    // 2026-07-04 17:05:09 (seconds since 1970, no time-zone conversion).
    QTest::newRow("defaults: date, time, seconds") << "" << "04-07-2026     17:05:09" << 50;
    QTest::newRow("hours and minutes only") << "date=0,secs=0" << "17:05" << 50;
    QTest::newRow("US date only") << "time=0,US=1" << "07-04-2026" << 50;
    QTest::newRow("twelve hours") << "date=0,24h=0" << "5:05:09 PM" << 50;
    QTest::newRow("twelve hours, no seconds") << "date=0,24h=0,secs=0" << "5:05 PM" << 50;
    // Only 1 switches an option on: "yes" and "2" both count as off.
    QTest::newRow("any other value is off") << "date=yes,secs=2" << "17:05" << 50;
    // halfheight=1 halves the cell to 25 pixels.
    QTest::newRow("half height") << "halfheight=1,date=0" << "17:05:09" << 25;
    // The extra "spacer" gives a cell that shows no time.
    QTest::newRow("a spacer shows no time") << "spacer" << "" << 50;
}

void TestValueCells::clockFormats()
{
    QFETCH(QString, extra);
    QFETCH(QString, shown);
    QFETCH(int, classicHeight);
    // A fixed English (US) locale keeps the "PM" text the same on any machine; the default is
    // reset to C at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    std::vector<std::unique_ptr<PageComponent>> cells;
    cells.push_back(CellFixture::node("time", QStringLiteral("Clock"), QStringLiteral("7/0/1"), extra));
    ListPage *p = f.showPage(std::move(cells));
    auto *c = f.cellOf<ClockCell>(p);
    QVERIFY(c);
    // Built in UTC, so the number of seconds does not depend on the machine's time zone.
    const qint64 t = QDateTime(QDate(2026, 7, 4), QTime(17, 5, 9), Qt::UTC).toSecsSinceEpoch();
    c->processStatusString(QStringLiteral("7/0/1"), QString::number(t), {});
    QCOMPARE(c->rightLabel.text, shown);
    QCOMPARE(c->height(), classicHeight);
    QLocale::setDefault(QLocale::c());
}

void TestValueCells::clockTicks()
{
    std::vector<std::unique_ptr<PageComponent>> cells;
    cells.push_back(CellFixture::node("time", QStringLiteral("Clock"), QStringLiteral("7/0/2"), QStringLiteral("date=0")));
    cells.push_back(CellFixture::node("time", QStringLiteral("Still"), QStringLiteral("7/0/3"), QStringLiteral("date=0,tick=0")));
    ListPage *p = f.showPage(std::move(cells));
    auto *c = f.cellOf<ClockCell>(p, 0);
    auto *still = f.cellOf<ClockCell>(p, 1);
    QVERIFY(c && still);
    f.sent.clear();
    c->refreshValues();
    QCOMPARE(f.sent, QStringList{"get 7/0/2"});
    // 86399 seconds is the last second of a day, shown as 23:59:59.
    c->setValue(QStringLiteral("7/0/2"), {}, QStringLiteral("86399"), 0);
    QCOMPARE(c->rightLabel.text, QStringLiteral("23:59:59"));
    QVERIFY(c->isTicking());
    // The tick timer runs once a second.
    QCOMPARE(c->tickTimer.interval(), 1000);
    // One tick adds a second and wraps past midnight to 00:00:00.
    c->tick();
    QCOMPARE(c->rightLabel.text, QStringLiteral("00:00:00"));
    // Unreadable values change nothing.
    c->setValue(QStringLiteral("7/0/2"), {}, QStringLiteral("soon"), 0);
    QCOMPARE(c->rightLabel.text, QStringLiteral("00:00:00"));
    // tick=0 shows the value but never starts ticking.
    still->setValue(QStringLiteral("7/0/3"), {}, QStringLiteral("60"), 0);
    QCOMPARE(still->rightLabel.text, QStringLiteral("00:01:00"));
    QVERIFY(!still->isTicking());
}

// ---- Opening addresses and programs ------------------------------------------------------------

void TestValueCells::openTargets_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("opened");

    // Text without a scheme is taken as a host, and http is added.
    QTest::newRow("bare host gets http") << "example.org/cam" << "http://example.org/cam";
    QTest::newRow("https kept") << "https://example.org/a?b=1" << "https://example.org/a?b=1";
    // The scheme is matched in any letter case and comes out in lower case.
    QTest::newRow("HTTP in capitals") << "HTTP://example.org" << "http://example.org";
    // Everything after "open " is one local path, spaces included.
    QTest::newRow("program, one argument") << "open /opt/tools/my tool" << "file:///opt/tools/my tool";
    QTest::newRow("open in any case, entities decoded") << "OPEN /tmp/a&amp;b &quot;x&quot;"
                                                         << "file:///tmp/a&b \"x\"";
    // The shell characters stay part of the path; nothing is split or run.
    QTest::newRow("shell text stays a path") << "open /bin/x; rm -rf ~" << "file:///bin/x; rm -rf ~";
    // Only http, https and "open" text are opened; javascript: and file: are refused.
    QTest::newRow("javascript refused") << "javascript:alert(1)" << "";
    QTest::newRow("file scheme refused") << "file:///etc/passwd" << "";
    // Text that is blank, or "open" with no path, opens nothing.
    QTest::newRow("empty") << "  " << "";
    QTest::newRow("open without path") << "open " << "";
}

void TestValueCells::openTargets()
{
    QFETCH(QString, text);
    QFETCH(QString, opened);
    QStringList seen;
    cellHooks().openUrl = [&](const QUrl &u) { seen << (u.isLocalFile() ? QStringLiteral("file://") + u.toLocalFile() : u.toString()); };
    const bool ok = openConfiguredTarget(text);
    cellHooks().openUrl = [](const QUrl &) {}; // never the real browser in a test
    // The return value must agree with whether anything was opened.
    QCOMPARE(ok, !opened.isEmpty());
    QCOMPARE(seen, opened.isEmpty() ? QStringList() : QStringList{opened});
}

// ---- Start cell -------------------------------------------------------------------------------

void TestValueCells::startCellSeason_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<uint>("color");
    // The picture and colour change by season: March to May one pair, summer, autumn, and December
    // to February the winter pair; the colours are given as ARGB values.
    QTest::newRow("March") << QDate(2026, 3, 1) << "lente.jpeg" << 0xFFF2BDD6u;
    QTest::newRow("May") << QDate(2026, 5, 20) << "lente.jpeg" << 0xFFF2BDD6u;
    QTest::newRow("July") << QDate(2026, 7, 4) << "zomer.jpeg" << 0xFFCC9E21u;
    QTest::newRow("October") << QDate(2026, 10, 31) << "herfst.jpeg" << 0xFFB87508u;
    QTest::newRow("December") << QDate(2026, 12, 13) << "winter.jpeg" << 0xFF4FC2E8u;
    QTest::newRow("February") << QDate(2027, 2, 28) << "winter.jpeg" << 0xFF4FC2E8u;
}

void TestValueCells::startCellSeason()
{
    QFETCH(QDate, day);
    QFETCH(QString, picture);
    QFETCH(uint, color);
    // Fixes "now" at noon on the row's day so the start cell picks that season.
    Clock::setNowForTests([day] { return QDateTime(day, QTime(12, 0)); });
    ListPage *p = f.showStartPage({400, 640});
    auto *c = f.cellOf<EmptyStartCell>(p);
    QVERIFY(c);
    QCOMPARE(c->season.picture, picture);
    QCOMPARE(c->season.color, Rgba(color));
    // The first demo button takes the season colour.
    QCOMPARE(c->demo1->color(), Rgba(color));
}

void TestValueCells::startCellButtons()
{
    QList<int> accounts, menus;
    ListPage *p = f.showStartPage({480, 700});
    auto *c = f.cellOf<EmptyStartCell>(p);
    QVERIFY(c);
    QCOMPARE(c->configButton->text(), QStringLiteral("SETUP"));
    QCOMPARE(c->demo2->text(), QStringLiteral("DEMO 2"));
    // Without the main window's handlers the buttons do nothing (and nothing goes out).
    QTest::mouseClick(c->demo1, Qt::LeftButton);
    QTest::mouseClick(c->configButton, Qt::LeftButton);
    QVERIFY(f.sent.isEmpty());
    // The controller's handlers are put in only now, after the clicks that must send nothing.
    f.controller()->onGotoAccount = [&](int n) { accounts << n; };
    f.controller()->onGotoMenu = [&](int n) { menus << n; };
    QTest::mouseClick(c->demo1, Qt::LeftButton);
    QTest::mouseClick(c->demo2, Qt::LeftButton);
    QTest::mouseClick(c->demo3, Qt::LeftButton);
    QTest::mouseClick(c->configButton, Qt::LeftButton);
    // The demo buttons ask for accounts -1, -2 and -3, and SETUP asks for menu 1.
    QCOMPARE(accounts, (QList<int>{-1, -2, -3}));
    QCOMPARE(menus, QList<int>{1});
    // The cell fills the page and the buttons stay inside it.
    QCOMPARE(c->height(), p->viewport()->height());
    // demo2 is not checked here, only SETUP, demo1 and demo3.
    for (QWidget *b : {static_cast<QWidget *>(c->configButton), static_cast<QWidget *>(c->demo1),
                       static_cast<QWidget *>(c->demo3)})
        QVERIFY2(c->rect().contains(b->geometry()), qPrintable(b->objectName()));
}

void TestValueCells::grabCells_data()
{
    QTest::addColumn<int>("design");
    QTest::addColumn<int>("scheme");
    QTest::newRow("classic") << 0 << 1;
    QTest::newRow("design one") << 1 << 1;
    QTest::newRow("design one dark") << 1 << 4;
}

void TestValueCells::grabCells()
{
    QFETCH(int, design);
    QFETCH(int, scheme);
    // Sets the design and colour scheme before the page is built; the two false flags stay off
    // here.
    Design::setDesign(design, scheme, false, false);
    const QString hexUrl = hexOf(QStringLiteral("example.org"));
    std::vector<std::unique_ptr<PageComponent>> cells;
    cells.push_back(CellFixture::node("groupheader", QStringLiteral("Values")));
    // "IM045" is passed as it is, next to IconID=1.
    cells.push_back(CellFixture::node("sendvalue", QStringLiteral("All off"), {}, QStringLiteral("1.001,IconID=1,IM045"),
                                       QStringLiteral("0"), QStringLiteral("1/1/1")));
    cells.push_back(CellFixture::node("sendvalue", QStringLiteral("Evening scene"), {}, QStringLiteral("5.010,sceneID=3"),
                                       {}, {}));
    cells.push_back(CellFixture::node("sendvalue", QStringLiteral("Web camera"), {}, "1.001,url=" + hexUrl));
    cells.push_back(CellFixture::node("tempc", QStringLiteral("Living room"), QStringLiteral("5/0/1"),
                                       QStringLiteral("factor=0.1,decimals=1")));
    cells.push_back(CellFixture::node("humid", QStringLiteral("Humidity"), QStringLiteral("5/0/2"), QStringLiteral("decimals=0")));
    cells.push_back(CellFixture::node("freevalue", QStringLiteral("Energy today"), QStringLiteral("5/0/3"),
                                       QStringLiteral("units=*s;kWh,decimals=1")));
    cells.push_back(CellFixture::node("tempcontrol", QStringLiteral("Thermostat"), QStringLiteral("5/0/4"),
                                       QStringLiteral("st=0.5,decimals=1,minval=5,maxval=30"), {}, QStringLiteral("5/0/5")));
    cells.push_back(CellFixture::node("time", QStringLiteral("Clock"), QStringLiteral("5/0/9"), QStringLiteral("secs=0")));
    cells.push_back(CellFixture::node("time", QStringLiteral("Time"), QStringLiteral("5/0/9"),
                                       QStringLiteral("date=0,halfheight=1")));
    cells.push_back(CellFixture::node("tempcontrol", QStringLiteral("Bathroom"), QStringLiteral("5/0/6"),
                                       QStringLiteral("ct=5/0/7,st=0.5,decimals=1"), {}, QStringLiteral("5/0/8")));
    // Cell 0, the group header, stays outside the group; the other cells form one group, with cell
    // 1 on top and the last cell at the bottom.
    for (size_t i = 1; i < cells.size(); ++i) {
        cells[i]->topOfGroup = i == 1;
        cells[i]->bottomOfGroup = i + 1 == cells.size();
    }
    ListPage *p = f.showPage(std::move(cells), QSize(420, 1100));
    QVERIFY(p);
    // Every value goes to every cell, and each cell takes only its own groups. Both clocks read
    // 5/0/9.
    const std::pair<const char *, const char *> statuses[] = {
        {"5/0/1", "215"}, {"5/0/2", "48"}, {"5/0/3", "12.34"}, {"5/0/4", "21"}, {"5/0/6", "22.5"}, {"5/0/7", "20.9"}, {"5/0/9", "1781888709"}};
    for (const auto &[g, v] : statuses)
        for (BaseCell *c : p->cells)
            c->processStatusString(QLatin1String(g), QLatin1String(v), {});
    CellFixture::grab(f.window(), QStringLiteral("valuecells-%1-%2").arg(design).arg(scheme));

    // What each cell shows for its value, and that the picture has it where the cell puts it:
    // the value label, or for design one's set points the room between the step buttons.
    const QImage shot = f.window()->grab().toImage();
    const QString deg = QString::fromUtf8("\u00B0C");
    const std::pair<QString, QString> shown[] = {
        {QStringLiteral("Living room"), "21.5 " + deg}, {QStringLiteral("Humidity"), QStringLiteral("48 %")},
        {QStringLiteral("Energy today"), QStringLiteral("12.3 kWh")}, {QStringLiteral("Thermostat"), "21.0 " + deg},
        {QStringLiteral("Clock"), QStringLiteral("19-06-2026     17:05")}, {QStringLiteral("Time"), QStringLiteral("17:05:09")},
        {QStringLiteral("Bathroom"), "20.9 " + deg + " / 22.5 " + deg}};
    for (const auto &[name, text] : shown) {
        BaseCell *c = nullptr;
        // Finds the cell by its left label; if several match, the last one wins.
        for (BaseCell *cell : p->cells)
            if (cell->leftLabel.text == name)
                c = cell;
        QVERIFY2(c, qPrintable(name));
        QVERIFY2(labelDrawn(shot, c, c->leftLabel, f.window()), qPrintable(name));
        auto *control = qobject_cast<FreeControlCell *>(c);
        // In design one a control cell draws its set point between the step buttons, so the text
        // is built from mainText and secondText, ct value first.
        if (control && design == 1) {
            QCOMPARE(control->hasSecond() ? control->secondText() + QStringLiteral(" / ") + control->mainText()
                                          : control->mainText(),
                     text);
            // The area runs from just right of the minus button's top right corner to just left of
            // the plus button's bottom left corner.
            const QRect between(control->minButton->geometry().topRight() + QPoint(1, 0),
                                control->plusButton->geometry().bottomLeft() - QPoint(1, 0));
            // The area is moved into window coordinates, since the picture is of the whole window,
            // and must hold at least 20 ink pixels.
            QVERIFY2(inkPixels(shot, between.translated(c->mapTo(f.window(), QPoint()))) >= 20, qPrintable(name));
        } else {
            QCOMPARE(c->rightLabel.text, text);
            QVERIFY2(labelDrawn(shot, c, c->rightLabel, f.window()), qPrintable(name));
        }
    }
}

void TestValueCells::freshMachineOpensOnStartPage()
{
    // No settings and no cached layout: what the main window builds shows the start cell.
    Controller *d = f.controller();
    // Settings are loaded from dataDir, where the fixture keeps no settings and no layout.
    d->loadSettings(d->dataDir + QStringLiteral("settings.xcf"));
    d->loadLayout();
    QVERIFY(d->layoutFrame);
    QWidget window;
    window.resize(420, 720);
    // Builds the same Layout the main window uses, over the controller's frame and base page.
    auto *layout = new Layout(&window, d->layoutFrame.get(), d->basePage.get());
    layout->setGeometry(window.rect());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto starts = window.findChildren<EmptyStartCell *>();
    // Exactly one start cell, visible and at least 300 pixels high.
    QCOMPARE(starts.size(), qsizetype(1));
    QVERIFY(starts.first()->isVisible());
    QVERIFY(starts.first()->height() >= 300);
    CellFixture::grab(&window, QStringLiteral("fresh-start"));
}

void TestValueCells::grabStartPage_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("design");
    // Sizes from narrow to wide, spread over both designs, to check that the buttons fit in each.
    QTest::newRow("phone") << QSize(360, 640) << 0;
    QTest::newRow("small window") << QSize(480, 420) << 1;
    QTest::newRow("square") << QSize(700, 700) << 1;
    QTest::newRow("wide window") << QSize(1280, 720) << 0;
    QTest::newRow("narrow") << QSize(240, 520) << 1;
}

void TestValueCells::grabStartPage()
{
    QFETCH(QSize, size);
    QFETCH(int, design);
    Design::setDesign(design, 1, false, false);
    ListPage *p = f.showStartPage(size);
    auto *c = f.cellOf<EmptyStartCell>(p);
    QVERIFY(c);
    // demo3 and SETUP must lie inside the cell, and SETUP must not overlap the first demo button.
    QVERIFY(c->rect().contains(c->demo3->geometry()));
    QVERIFY(c->rect().contains(c->configButton->geometry()));
    QVERIFY(!c->configButton->geometry().intersects(c->demo1->geometry()));
    // The picture is named start-<width>x<height>.
    CellFixture::grab(f.window(), QStringLiteral("start-%1x%2").arg(size.width()).arg(size.height()));
}

// QTEST_MAIN writes main(); the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestValueCells)
#include "tst_valuecells.moc"
