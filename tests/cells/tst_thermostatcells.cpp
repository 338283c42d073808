// Thermostats on a page: what the small cell (design one) and the classic cell show for a
// status the device sends in Base64, the commands their buttons send, the classic fan panel
// closing by itself, and the popup's dial: a drag sends the steps to the set point once the
// hand is off the dial for 700 ms, and a change goes to the thermostat it was made on even
// when the popup turns to another one first.
#include "ControlCellFixture.h"
#include "ThermostatCells.h"
#include "ThermostatPopup.h"
#include "CellButton.h"

#include <cmath>
#include <numbers>

// Qt Test runs every private slot as a test; ControlCellFixture supplies setUp, showPage, cellAt
// and the recorded sends, requests and clock (now). Only cleanup is a slot here, so each test
// function calls setUp itself with the design (0 classic, 1 design one), and tearDown runs after
// every function and data row.
class TestThermostatCells : public QObject, public ControlCellFixture
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { tearDown(); }
    void smallCellShows_data();
    void smallCellShows();
    void valuesThatDoNotReadAreIgnored_data();
    void valuesThatDoNotReadAreIgnored();
    void classicButtonsSend_data();
    void classicButtonsSend();
    void classicFanPanelClosesByItself();
    void dialDragSendsTheSteps();
    void changeGoesToItsOwnThermostat();
    void grabs_data();
    void grabs();

private:
    // Builds an "rtc" page component whose fifth argument is the thermostat id as text; the three
    // empty strings stay empty. The comma separated extra holds the cell options the tests switch
    // on, such as "OFFbutton=1" or "showCurrentTemp=1".
    static std::unique_ptr<PageComponent> thermostat(int id, const QString &name, const QString &extra)
    {
        return PageComponent::make(QStringLiteral("rtc"), name, QString(), QString(), QString::number(id), extra);
    }
    // Status records go to the cells the way the device sends them: the UTF-8 bytes of the text,
    // Base64 encoded, read back as Latin-1.
    static QString b64(const QString &text) { return QString::fromLatin1(text.toUtf8().toBase64()); }
    // The dial point of a set point (the ring runs clockwise from the lower left).
    static QPoint dialPoint(QWidget *dial, double setPoint, double low, double high)
    {
        using std::numbers::pi;
        // f is the set point's share of the dial range: 20 in 16..26 gives 0.4, and 21.5 gives
        // 0.55.
        const double f = (setPoint - low) / (high - low);
        // The ring spans 4π/3 and starts at -7π/6; with y growing downward that start lies lower
        // left, and f = 1 ends at π/6, lower right. For f = 0.4 the angle is -7π/6 + 0.533π ≈
        // -0.633π, which is above the centre and to the left.
        const double a = f * 4 * pi / 3 - 7 * pi / 6;
        // Only the width sets the radius, so the point is right only for a square dial; 0.95 keeps
        // the point just inside the edge.
        const double r = dial->width() / 2.0;
        // The centre is at (r, r), and lround gives the nearest whole pixel.
        return QPoint(int(std::lround(r + 0.95 * r * std::cos(a))), int(std::lround(r + 0.95 * r * std::sin(a))));
    }
    // Keeps only the sends that start with "rtc", so other traffic the page sends does not disturb
    // the comparisons.
    QStringList thermostatSends() const
    {
        QStringList out;
        for (const QString &s : sends)
            if (s.startsWith(QLatin1String("rtc")))
                out << s;
        return out;
    }
};

void TestThermostatCells::smallCellShows_data()
{
    // extra is the cell's options; the last three columns are the set point text, the measured
    // temperature text and the mode picture name the small cell is expected to show.
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("value"); // as the device sends it
    QTest::addColumn<QString>("setPoint");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("icon");
    const QString normal = b64(QStringLiteral("canOperate=1,iconState=0,setPoint=21.5,currentTemp=20.25"));
    // With showCurrentTemp=1 the measured 20.25 is shown with one decimal as "20.3 °C".
    QTest::newRow("normal, with the measured temperature") << QStringLiteral("showCurrentTemp=1") << normal << "21.5 °C" << "20.3 °C" << "rtc021d1";
    // Without showCurrentTemp the measured value is left empty, even though the status carries
    // one.
    QTest::newRow("normal, set point only") << QString() << normal << "21.5 °C" << "" << "rtc021d1";
    // CF=1 with showUnit=0 gives "70.0" with no unit at all.
    QTest::newRow("Fahrenheit, no unit") << QStringLiteral("CF=1,showUnit=0") << b64(QStringLiteral("setPoint=70,iconState=0")) << "70.0" << "" << "rtc021d1";
    // With no setPoint in the status, the set point shows "-"; currentTemp=-200 also shows "-".
    QTest::newRow("no set point in the status") << QStringLiteral("showCurrentTemp=1") << b64(QStringLiteral("iconState=0,currentTemp=-200")) << "-" << "-" << "rtc021d1";
    // iconState 5 hides the set point and changes the picture.
    QTest::newRow("eco: set point hidden") << QString() << b64(QStringLiteral("iconState=5,setPoint=18")) << "" << "" << "rtc022d1";
    // ECObutton=2 picks the third picture, and showTempSA=1 brings the set point back in the eco
    // state.
    QTest::newRow("eco, second icon set, set point asked for") << QStringLiteral("ECObutton=2,showTempSA=1") << b64(QStringLiteral("iconState=5,setPoint=18"))
                                                               << "18.0 °C" << "" << "rtc023d1";
    QTest::newRow("off") << QString() << b64(QStringLiteral("iconState=2,setPoint=18")) << "" << "" << "rtc008d1";
    // An iconState outside the known ones falls back to the generic picture, which has no "d1"
    // ending.
    QTest::newRow("a state of no known kind: the generic picture") << QString() << b64(QStringLiteral("iconState=42,setPoint=18"))
                                                                   << "" << "" << "rtc006";
    // iconState 4 shows like normal: the set point is shown and the normal picture is used.
    QTest::newRow("like normal with its own icon (4)") << QString() << b64(QStringLiteral("iconState=4,setPoint=18.5")) << "18.5 °C" << ""
                                                       << "rtc021d1";
}

void TestThermostatCells::smallCellShows()
{
    QFETCH(QString, extra);
    QFETCH(QString, value);
    // Design one, so cellAt finds a ThermostatSmallCell.
    setUp(1);
    std::vector<std::unique_ptr<PageComponent>> cells;
    cells.push_back(thermostat(7, QStringLiteral("Living room"), extra));
    ListPage *page = showPage(std::move(cells));
    auto *cell = cellAt<ThermostatSmallCell>(page, 0);
    QVERIFY(cell);
    // Another status first, so each row's must replace it.
    cell->setValue(QStringLiteral("rtc7"), QString(), b64(QStringLiteral("canOperate=1,iconState=0,setPoint=30,currentTemp=30")), 0);
    // The arguments are the group, an empty second value, the Base64 status and index 0.
    cell->setValue(QStringLiteral("rtc7"), QString(), value, 0);
    // QTEST compares against the named column of the current data row.
    QTEST(cell->setPointText(), "setPoint");
    QTEST(cell->currentText(), "current");
    QTEST(cell->modeImage(), "icon");
    // The page asked the device for the thermostat's status group.
    QVERIFY(requests.join(QLatin1Char('\n')).contains(QLatin1String("rtc7")));
}

void TestThermostatCells::valuesThatDoNotReadAreIgnored_data()
{
    // Both designs are tried, because the small cell also feeds the popup and the classic cell has
    // its own plus and minus buttons.
    QTest::addColumn<int>("design");
    QTest::addColumn<bool>("onTheChannel"); // a status record instead of the answer to the cell's request
    QTest::addColumn<QString>("value");
    const QString eco = b64(QStringLiteral("canOperate=1,iconState=5,setPoint=17,currentTemp=16"));
    // Three kinds of bad input for each design make six rows.
    for (int design : {1, 0}) {
        const char *name = design == 1 ? "design one" : "classic";
        // This value must fail to decode as Base64, so nothing should change.
        QTest::addRow("%s: bad Base64", name) << design << false << QStringLiteral("c2V0UG9pbnQ9MTk*");
        // This is valid Base64 that decodes to text with no status keys in it.
        QTest::addRow("%s: Base64 of no status", name) << design << false << b64(QStringLiteral("hello"));
        // A readable status record that arrives on the status channel rather than as the answer to
        // the cell's request; the test expects the cell to ignore it.
        QTest::addRow("%s: a status record on the channel", name) << design << true << eco;
    }
}

void TestThermostatCells::valuesThatDoNotReadAreIgnored()
{
    QFETCH(int, design);
    QFETCH(bool, onTheChannel);
    QFETCH(QString, value);
    setUp(design);
    std::vector<std::unique_ptr<PageComponent>> cells;
    cells.push_back(thermostat(7, QStringLiteral("Living room"), QStringLiteral("showCurrentTemp=1,OFFbutton=1")));
    // This call gives an explicit page size of 800 x 700.
    ListPage *page = showPage(std::move(cells), QSize(800, 700));
    auto *cell = cellAt<ThermostatCellBase>(page, 0);
    QVERIFY(cell);
    // heatCoolState=1 with canOperate=1 is expected to show the heat/cool button in the popup and
    // the plus and minus buttons on the classic cell.
    const QString good = QStringLiteral("canOperate=1,iconState=0,heatCoolState=1,setPoint=21.5,currentTemp=20");
    cell->setValue(QStringLiteral("rtc7"), QString(), b64(good), 0);
    auto *small = qobject_cast<ThermostatSmallCell *>(cell);
    auto *classic = qobject_cast<ThermostatCell *>(cell);
    ThermostatPopup *popup = nullptr;
    // Only design one has a popup; selecting the small cell opens it, and existing() returns it.
    if (small) {
        small->selectCell(small);
        popup = ThermostatPopup::existing();
        QVERIFY(popup && popup->isVisible());
    }
    // The popup writes "°C" with no space, unlike the cell's " °C". The classic cell shows current
    // and set point together, current first.
    const auto shows = [&](const QString &setPoint, const QString &current, bool controls) {
        if (small) {
            QCOMPARE(small->setPointText(), setPoint + QStringLiteral(" °C"));
            QCOMPARE(small->currentText(), current + QStringLiteral(" °C"));
            QCOMPARE(popup->setPointText(), setPoint + QStringLiteral("°C"));
            QCOMPARE(popup->heatCoolButton()->isVisible(), controls);
            QCOMPARE(popup->modeButton(1)->isVisible(), true);
        } else {
            QCOMPARE(classic->valueText(), current + QStringLiteral(" °C / ") + setPoint + QStringLiteral(" °C"));
            QCOMPARE(classic->plusButton()->isVisible(), controls);
            QCOMPARE(classic->minusButton()->isVisible(), controls);
        }
    };
    shows(QStringLiteral("21.5"), QStringLiteral("20.0"), true);
    // A failed QCOMPARE inside the lambda returns only from the lambda, so the test has to check
    // for failure itself and stop.
    if (QTest::currentTestFailed())
        return;

    // A status line has the form "S <group> 0 <value>" and goes through the page, not through the
    // cell.
    if (onTheChannel)
        page->processStatusData(QStringLiteral("S rtc7 0 ") + value);
    else
        cell->setValue(QStringLiteral("rtc7"), QString(), value, 0);
    // The cell, its controls, the popup and the kept status (a rebuilt cell's start) stay.
    shows(QStringLiteral("21.5"), QStringLiteral("20.0"), true);
    if (QTest::currentTestFailed())
        return;
    // The old, readable status must still be the kept one: the cell stays operable and the stored
    // value still holds setPoint=21.5.
    QVERIFY(cell->operable());
    QVERIFY(cell->pageComponent->currentSValue().contains(QLatin1String("setPoint=21.5")));

    // The next answer that reads is shown as ever.
    cell->setValue(QStringLiteral("rtc7"), QString(), b64(QStringLiteral("canOperate=1,iconState=0,heatCoolState=1,setPoint=22,currentTemp=19.5")), 0);
    shows(QStringLiteral("22.0"), QStringLiteral("19.5"), true);
    // Closing the popup here leaves none open for the next row.
    if (popup)
        popup->closePopup();
}

void TestThermostatCells::classicButtonsSend_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("status");
    // "minus" or "plus" picks those buttons; any other text is read as a number by modeButton.
    QTest::addColumn<QString>("press"); // minus, plus, or a mode button's number
    QTest::addColumn<bool>("shown");    // whether that button is there to press
    QTest::addColumn<QString>("sent");  // "" for nothing
    const QString heating = QStringLiteral("canOperate=1,iconState=0,heatCoolState=1,setPoint=21");
    // Sends have the form "rtc<id>,<command>,<value>,0.0  x", with two spaces before the x. Minus
    // is command 4 with -1, and plus is command 4 with 1.
    QTest::newRow("minus") << QString() << heating << "minus" << true << "rtc7,4,-1,0.0  x";
    QTest::newRow("plus") << QString() << heating << "plus" << true << "rtc7,4,1,0.0  x";
    // Mode button numbers do not match the command numbers: 1 sends 1, 2 sends 2, 4 (away) sends
    // 11 and 5 sends 12, and each sends value 0.
    QTest::newRow("off") << QStringLiteral("OFFbutton=1") << heating << "1" << true << "rtc7,1,0,0.0  x";
    QTest::newRow("eco") << QStringLiteral("ECObutton=1") << heating << "2" << true << "rtc7,2,0,0.0  x";
    QTest::newRow("away") << QStringLiteral("Awaybutton=1") << heating << "4" << true << "rtc7,11,0,0.0  x";
    QTest::newRow("building protection") << QStringLiteral("BPbutton=1") << heating << "5" << true << "rtc7,12,0,0.0  x";
    // In eco (iconState 5), button 3 returns to normal with command 3.
    QTest::newRow("back to normal from eco") << QString() << QStringLiteral("canOperate=1,iconState=5") << "3" << true << "rtc7,3,0,0.0  x";
    // With canManualHeatCoolChange, button 3 becomes the heat/cool switch and sends command 6 with
    // the opposite sign: heatCoolState 1 sends -1, and -2 sends 1.
    QTest::newRow("heat/cool change while heating") << QStringLiteral("canManualHeatCoolChange=1") << heating << "3" << true << "rtc7,6,-1,0.0  x";
    QTest::newRow("heat/cool change while cooling") << QStringLiteral("canManualHeatCoolChange=1")
                                                    << QStringLiteral("canOperate=1,iconState=0,heatCoolState=-2") << "3" << true << "rtc7,6,1,0.0  x";
    // Without that option, button 3 sends nothing while heating, even though it is shown.
    QTest::newRow("no heat/cool change allowed") << QString() << heating << "3" << true << "";
    // With hvaccontrol, button 4 sends command 99 with value 3.
    QTest::newRow("HVAC cool") << QStringLiteral("hvaccontrol=1,HVAC4button=1") << heating << "4" << true << "rtc7,99,3,0.0  x";
    // When canOperate=0, the mode button stays visible but a click sends nothing.
    QTest::newRow("not operable: the mode button is there and sends nothing") << QStringLiteral("OFFbutton=1")
                                                                           << QStringLiteral("canOperate=0,iconState=0") << "1" << true << "";
    // Not operable hides minus, and eco hides plus, so nothing is clicked in those rows.
    QTest::newRow("not operable: no minus") << QString() << QStringLiteral("canOperate=0,iconState=0") << "minus" << false << "";
    QTest::newRow("eco: no plus") << QString() << QStringLiteral("canOperate=1,iconState=5,setPoint=18") << "plus" << false << "";
}

void TestThermostatCells::classicButtonsSend()
{
    QFETCH(QString, extra);
    QFETCH(QString, status);
    QFETCH(QString, press);
    QFETCH(QString, sent);
    // Design 0 gives the classic ThermostatCell.
    setUp(0);
    std::vector<std::unique_ptr<PageComponent>> cells;
    cells.push_back(thermostat(7, QStringLiteral("Living room"), extra));
    ListPage *page = showPage(std::move(cells));
    auto *cell = cellAt<ThermostatCell>(page, 0);
    QVERIFY(cell);
    cell->setValue(QStringLiteral("rtc7"), QString(), b64(status), 0);
    // Chooses the button from the press column; modeButton takes the number written in the row.
    CellButton *b = press == QLatin1String("minus") ? cell->minusButton() : press == QLatin1String("plus") ? cell->plusButton()
                                                                                                            : cell->modeButton(press.toInt());
    QVERIFY(b);
    QTEST(b->isVisible(), "shown");
    // A button that is not there cannot be pressed; one that is is pressed, sending or not.
    if (b->isVisible())
        QTest::mouseClick(b, Qt::LeftButton);
    // Each row expects either exactly one thermostat send or none.
    QCOMPARE(thermostatSends(), sent.isEmpty() ? QStringList() : QStringList{sent});
}

void TestThermostatCells::classicFanPanelClosesByItself()
{
    setUp(0);
    std::vector<std::unique_ptr<PageComponent>> cells;
    cells.push_back(thermostat(7, QStringLiteral("Living room"), QStringLiteral("FANbutton=1,heatfan=1")));
    ListPage *page = showPage(std::move(cells));
    auto *cell = cellAt<ThermostatCell>(page, 0);
    // currentFanSpeed=2 with setFanSpeed=-1 is shown as "2 AUTO"; heatfan=1 together with
    // FANbutton=1 gives the fan panel.
    cell->setValue(QStringLiteral("rtc7"), QString(), b64(QStringLiteral("canOperate=1,iconState=0,heatCoolState=1,currentFanSpeed=2,setFanSpeed=-1")), 0);
    QCOMPARE(cell->fanText(), QStringLiteral("2 AUTO"));
    cell->toggleFanPanel();
    QVERIFY(cell->fanPanelOpen());
    // With the panel open, only the set fan mode "AUTO" is shown.
    QCOMPARE(cell->fanText(), QStringLiteral("AUTO"));
    // In the fan panel plus is the fan's.
    QTest::mouseClick(cell->plusButton(), Qt::LeftButton);
    // In the panel, plus sends command 7 with value 1.
    QCOMPARE(thermostatSends(), QStringList{QStringLiteral("rtc7,7,1,0.0  x")});
    // now is the fixture's clock. One millisecond short of kFanPanelMs, counted from when the
    // panel opened and plus was pressed, the idle check still leaves the panel open.
    now += ThermostatCell::kFanPanelMs - 1;
    cell->closeFanPanelIfIdle();
    QVERIFY(cell->fanPanelOpen());
    now += 1;
    // The panel's own check, every 250 ms, closes it.
    QTRY_VERIFY(!cell->fanPanelOpen());
    // Once the panel is closed, the cell shows current and set speed again.
    QCOMPARE(cell->fanText(), QStringLiteral("2 AUTO"));
}

void TestThermostatCells::dialDragSendsTheSteps()
{
    setUp(1);
    std::vector<std::unique_ptr<PageComponent>> cells;
    cells.push_back(thermostat(7, QStringLiteral("Living room"), QStringLiteral("showCurrentTemp=1")));
    ListPage *page = showPage(std::move(cells), QSize(800, 700));
    auto *cell = cellAt<ThermostatSmallCell>(page, 0);
    // Base status: set point 20, which the dial drag below starts from.
    cell->setValue(QStringLiteral("rtc7"), QString(), b64(QStringLiteral("canOperate=1,iconState=0,setPoint=20,currentTemp=19.5")), 0);
    cell->selectCell(cell);
    ThermostatPopup *popup = ThermostatPopup::existing();
    QVERIFY(popup && popup->isVisible());
    QCOMPARE(popup->title(), QStringLiteral("Living room"));
    QCOMPARE(popup->setPointText(), QStringLiteral("20.0°C"));
    // The dial points below assume a range of 16..26. If the dial uses another range, the drag
    // lands on other set points.
    QWidget *dial = popup->dial();
    // Touching the middle of the dial changes nothing.
    QTest::mousePress(dial, Qt::LeftButton, {}, QPoint(dial->width() / 2, dial->height() / 2));
    QTest::mouseRelease(dial, Qt::LeftButton, {}, QPoint(dial->width() / 2, dial->height() / 2));
    // pending() reports a change waiting to be sent; a touch in the centre must not create one.
    QVERIFY(!popup->pending());
    // A drag from 20 to 21.5 along the ring.
    QTest::mousePress(dial, Qt::LeftButton, {}, dialPoint(dial, 20, 16, 26));
    QTest::mouseMove(dial, dialPoint(dial, 20.8, 16, 26));
    QTest::mouseMove(dial, dialPoint(dial, 21.5, 16, 26));
    QTest::mouseRelease(dial, Qt::LeftButton, {}, dialPoint(dial, 21.5, 16, 26));
    // The new set point is shown at once, before anything is sent.
    QCOMPARE(popup->shownSetPoint(), 21.5);
    QCOMPARE(popup->setPointText(), QStringLiteral("21.5°C"));
    QVERIFY(thermostatSends().isEmpty());
    // Moving the clock by kSendDelayMs after the release makes the change due.
    now += ThermostatPopup::kSendDelayMs;
    // The change goes out as single steps: (21.5 - 20) / 0.5 = 3 sends of plus (command 4, value
    // 1).
    QTRY_COMPARE(thermostatSends(), QStringList(3, QStringLiteral("rtc7,4,1,0.0  x")));
    // After the steps are sent, nothing is left waiting.
    QVERIFY(!popup->pending());
}

void TestThermostatCells::changeGoesToItsOwnThermostat()
{
    setUp(1);
    std::vector<std::unique_ptr<PageComponent>> cells;
    cells.push_back(thermostat(7, QStringLiteral("Living room"), QString()));
    // Only the bedroom has OFFbutton=1, which is what lets popup mode 1 work on it further down.
    cells.push_back(thermostat(8, QStringLiteral("Bedroom"), QStringLiteral("OFFbutton=1")));
    ListPage *page = showPage(std::move(cells), QSize(800, 700));
    auto *living = cellAt<ThermostatSmallCell>(page, 0);
    auto *bedroom = cellAt<ThermostatSmallCell>(page, 1);
    living->setValue(QStringLiteral("rtc7"), QString(), b64(QStringLiteral("canOperate=1,iconState=0,setPoint=20")), 0);
    bedroom->setValue(QStringLiteral("rtc8"), QString(), b64(QStringLiteral("canOperate=1,iconState=0,setPoint=18")), 0);
    living->selectCell(living);
    ThermostatPopup *popup = ThermostatPopup::existing();
    QWidget *dial = popup->dial();
    // A tap at the point for 19 moves the living room from 20 to 19 and leaves the change waiting.
    QTest::mousePress(dial, Qt::LeftButton, {}, dialPoint(dial, 19, 16, 26));
    QTest::mouseRelease(dial, Qt::LeftButton, {}, dialPoint(dial, 19, 16, 26));
    // Before the change is due the popup turns to the bedroom: the change goes now, and to
    // the living room.
    bedroom->selectCell(bedroom);
    // Turning to the bedroom sends the waiting change at once, to rtc7: (19 - 20) / 0.5 = 2 minus
    // steps.
    QCOMPARE(thermostatSends(), QStringList(2, QStringLiteral("rtc7,4,-1,0.0  x")));
    QCOMPARE(popup->title(), QStringLiteral("Bedroom"));
    QCOMPARE(popup->setPointText(), QStringLiteral("18.0°C"));
    // A mode pressed on the bedroom goes when the popup closes.
    sends.clear();
    // The mode is shown as active at once but is held until the popup closes.
    popup->pressMode(1);
    QCOMPARE(popup->activeMode(), 1);
    popup->closePopup();
    QCOMPARE(thermostatSends(), QStringList{QStringLiteral("rtc8,1,0,0.0  x")});
}

void TestThermostatCells::grabs_data()
{
    QTest::addColumn<int>("design");
    // Going by the row names, scheme 1 is the light look and scheme 4 the dark one.
    QTest::addColumn<int>("scheme");
    QTest::newRow("classic") << 0 << 1;
    QTest::newRow("design one, light") << 1 << 1;
    QTest::newRow("design one, dark") << 1 << 4;
}

void TestThermostatCells::grabs()
{
    QFETCH(int, design);
    QFETCH(int, scheme);
    // setUp also takes the colour scheme here.
    setUp(design, scheme);
    std::vector<std::unique_ptr<PageComponent>> cells;
    cells.push_back(thermostat(7, QStringLiteral("Living room"),
                               QStringLiteral("OFFbutton=1,ECObutton=1,Awaybutton=1,BPbutton=1,FANbutton=1,heatfan=1,showCurrentTemp=1")));
    cells.push_back(thermostat(8, QStringLiteral("Air conditioning"),
                               QStringLiteral("CF=1,stepSize=1,hvaccontrol=1,HVAC1button=1,HVAC2button=1,HVAC3button=1,HVAC4button=1,showCurrentTemp=1")));
    cells.push_back(thermostat(9, QStringLiteral("Guest room"), QStringLiteral("ECObutton=1")));
    ListPage *page = showPage(std::move(cells), QSize(700, 700));
    // In design one the thermostat cells start at index 1 of page->cells; in classic they start at
    // index 0.
    const int offset = design == 1 ? 1 : 0;
    auto *a = dynamic_cast<ThermostatCellBase *>(page->cells.at(size_t(offset)));
    auto *b = dynamic_cast<ThermostatCellBase *>(page->cells.at(size_t(offset + 1)));
    auto *c = dynamic_cast<ThermostatCellBase *>(page->cells.at(size_t(offset + 2)));
    QVERIFY(a && b && c);
    // The group is left empty; setValue is called on each cell directly.
    a->setValue({}, {}, b64(QStringLiteral("canOperate=1,iconState=0,heatCoolState=2,setPoint=21.5,currentTemp=20.8,currentFanSpeed=1,setFanSpeed=-1")), 0);
    b->setValue({}, {}, b64(QStringLiteral("canOperate=1,iconState=0,heatCoolState=-1,HVACcontrolMode=3,setPoint=72,currentTemp=76.1")), 0);
    c->setValue({}, {}, b64(QStringLiteral("canOperate=1,iconState=5,setPoint=18")), 0);
    // Lets pending layout and paint events run before the window is grabbed.
    QCoreApplication::processEvents();
    const QString name = QStringLiteral("thermostats-%1-%2").arg(design).arg(scheme);
    // Saves the picture under grabDir() as thermostats-<design>-<scheme>.png.
    QVERIFY(page->window()->grab().save(grabDir() + QLatin1Char('/') + name + QStringLiteral(".png")));
    if (design == 1) {
        a->selectCell(a);
        ThermostatPopup *popup = ThermostatPopup::existing();
        QVERIFY(popup && popup->isVisible());
        // With heatCoolState=2 and iconState=0 the popup is expected to show mode 3 as active.
        QCOMPARE(popup->activeMode(), 3);
        QCoreApplication::processEvents();
        QVERIFY(page->window()->grab().save(grabDir() + QLatin1Char('/') + name + QStringLiteral("-popup.png")));
        popup->closePopup();
    }
}

// QTEST_MAIN writes main(); the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestThermostatCells)
#include "tst_thermostatcells.moc"
