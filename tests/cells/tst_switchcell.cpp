// The switch cell: what each gesture sends (group, value type, value) in every presentation,
// the stop logic of blinds, holds and taps of the two buttons, confirmation, read-only and
// disabled cells, "Inv", status and position icons, the blinds popup, and how every
// presentation looks in both designs.

#include "ControlCellFixture.h"
#include "BlindsPopup.h"
#include "SwitchCell.h"
#include "CellButton.h"
#include "ColorTemperature.h"
#include "ToggleSwitch.h"
#include "TrackBar.h"

using P = SwitchCell::Presentation;
// Registers the presentation enum with Qt's meta-type system so presentation_data can hold it in a
// data column and QFETCH can read it back.
Q_DECLARE_METATYPE(SwitchCell::Presentation)

class TestSwitchCell : public QObject
{
    Q_OBJECT

private slots:
    void init() { f.setUp(); }
    // Any blinds popup is detached before the fixture tears down the page that holds the cell it
    // was opened from, so no later test starts with one still attached.
    void cleanup()
    {
        if (BlindsPopup *p = BlindsPopup::existing())
            p->detach();
        f.tearDown();
    }

    void presentation_data();
    void presentation();
    void gestures_data();
    void gestures();
    void holdTimerSendsOnce();
    void designOneButtons();
    void invertedStateIsStable();
    void statusUpdatesDisplay();
    void readOnlyIgnoresLongTapGesture();
    void positionRanges_data();
    void positionRanges();
    void blindsPopupPositionAndTilt();
    void blindsPopupTiltGestures_data();
    void blindsPopupTiltGestures();
    void grabPresentations_data();
    void grabPresentations();

private:
    // Builds a page with a single switch cell named "Lamp" and returns that cell. The extra string
    // carries the cell's options, and a non-empty status sets the starting device value.
    SwitchCell *oneCell(const QString &extra, const QString &status = {});
    ControlCellFixture f;
};

// The status address is "1/1/2" and the send address is "1/1/1", which is why the gesture tests
// feed status to 1/1/2 and expect sends to 1/1/1. The status string is read with toInt, so "1"
// makes the component start at 1.
SwitchCell *TestSwitchCell::oneCell(const QString &extra, const QString &status)
{
    std::vector<std::unique_ptr<PageComponent>> cells;
    cells.push_back(ControlCellFixture::node(QStringLiteral("switch"), QStringLiteral("Lamp"), QStringLiteral("1/1/2"),
                                       QStringLiteral("1/1/1"), extra));
    // An empty status leaves the component's default value alone, because no current value is set
    // at all.
    if (!status.isEmpty())
        cells.back()->setCurrentIValue(status.toInt());
    ListPage *p = f.showPage(std::move(cells));
    return f.cellAt<SwitchCell>(p, 0);
}

// Each row maps an extra string to the presentation it should pick and to whether the two-button
// flag is set. "twobutton=1" only takes effect alongside an icon style. A blind gets the position
// icon only when it also has a position group. Icons that fail to load fall back to the toggle.
void TestSwitchCell::presentation_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<P>("expected");
    QTest::addColumn<bool>("twoButton");
    QTest::newRow("no icons: toggle") << "" << P::Toggle << false;
    QTest::newRow("twobutton without icon style: toggle") << "twobutton=1" << P::Toggle << false;
    QTest::newRow("style: state icon") << "SW001" << P::StateIcon << false;
    QTest::newRow("style, twobutton") << "SW026,twobutton=1" << P::TwoButtons << true;
    QTest::newRow("blind with position group") << "SW026,isJalz=1,posID=77" << P::PositionIcon << false;
    QTest::newRow("blind without position group") << "SW026,isJalz=1" << P::StateIcon << false;
    QTest::newRow("custom icons that do not load") << "SW999,cicon1nr=none,cicon2nr=none" << P::Toggle << false;
    QTest::newRow("one custom icon") << "SW999,cicon1nr=3" << P::StateIcon << false;
    QTest::newRow("unknown style") << "SW031" << P::Toggle << false;
}

void TestSwitchCell::presentation()
{
    QFETCH(QString, extra);
    QFETCH(P, expected);
    QFETCH(bool, twoButton);
    SwitchCell *c = oneCell(extra);
    QVERIFY(c);
    QCOMPARE(c->presentation(), expected);
    QCOMPARE(c->twoButton, twoButton);
    // Only the toggle presentation shows the switch control, and every other presentation hides
    // it.
    QCOMPARE(c->switchCtl->isVisible(), expected == P::Toggle);
    // A state icon must have an image loaded. Rows with one custom icon also land here, so the
    // custom icon has to load.
    if (expected == P::StateIcon)
        QVERIFY(!c->swImage->image().isNull());
}

// Steps: click, status:<v>, wait:<ms>, press:on|off, release, timer, longTap:left|right|middle,
// disable. Sends: "group eis value" joined by ";".
void TestSwitchCell::gestures_data()
{
    // confirmAnswer is what the fixture replies to a confirmation question. sends is the expected
    // list of "group type value" entries joined by ";", and it is empty when nothing may go out.
    QTest::addColumn<QString>("extra");
    QTest::addColumn<bool>("confirmAnswer");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("sends");

    // The stop group "1/1/9" comes from the "stop=1/1/9" option. stop0 and stop1 are the stop
    // telegrams with value 0 and value 1.
    const QString on = QStringLiteral("1/1/1 1.001 1"), off = QStringLiteral("1/1/1 1.001 0");
    const QString stop0 = QStringLiteral("1/1/9 1.001 0"), stop1 = QStringLiteral("1/1/9 1.001 1");
    auto j = [](std::initializer_list<QString> l) { return QStringList(l).join(QLatin1Char(';')); };

    QTest::newRow("toggle: click switches on, again off") << "" << true << "click;click" << j({on, off});
    // A device already on makes the first click send off, so the toggle follows the status rather
    // than its own last send.
    QTest::newRow("toggle: device on, click sends off") << "" << true << "status:1;click" << j({off});
    // With "Inv" the display is the inverse of the device value. Device 0 shows on, and the click
    // then sends the display's new state as 1.
    QTest::newRow("toggle, Inv: device 0 shows on, click sends 1") << "Inv" << true << "status:0;click" << j({on});
    QTest::newRow("SW001 Inv: status 1 shows off, click sends 0") << "SW001 Inv" << true << "status:1;click" << j({off});
    QTest::newRow("state icon: click toggles") << "SW001" << true << "click;click" << j({on, off});

    const QString sw2 = QStringLiteral("SW002,stop=1/1/9");
    // Each click also advances the clock by 1 ms. Here the second click comes 119001 ms after the
    // first, which is inside the window, so it stops instead of toggling.
    QTest::newRow("SW002 stop: second click within 120 s stops") << sw2 << true << "click;wait:119000;click"
                                                                 << j({on, stop0});
    // Timing: the first click adds 1 ms and the wait adds 119999 ms, so the second click lands
    // exactly 120000 ms later, which still counts as a stop.
    QTest::newRow("SW002 stop: at exactly 120 s still stops") << sw2 << true << "click;wait:119999;click"
                                                              << j({on, stop0});
    // Timing: 1 ms plus 120001 ms puts the second click at 120002 ms, past the window, so it
    // toggles to off.
    QTest::newRow("SW002 stop: after 120 s toggles again") << sw2 << true << "click;wait:120001;click"
                                                           << j({on, off});
    // Timing: after a stop, the next click moves again, in the direction opposite to the first
    // move.
    QTest::newRow("SW002 stop: move, stop, move") << sw2 << true << "click;click;click" << j({on, stop0, off});

    const QString sw26 = QStringLiteral("SW026,twobutton=1,stop=1/1/9");
    // A press held for 800 ms or more is a hold and sends the button's value to the switch group.
    // A shorter press is a tap and goes to the stop group instead. The 799 ms row below marks the
    // boundary.
    QTest::newRow("SW026: hold on 0.8 s") << sw26 << true << "press:on;wait:800;release" << j({on});
    QTest::newRow("SW026: tap on sends 1 to stop") << sw26 << true << "press:on;wait:200;release" << j({stop1});
    QTest::newRow("SW026: hold off 0.8 s") << sw26 << true << "press:off;wait:800;release" << j({off});
    QTest::newRow("SW026: tap off sends 0 to stop") << sw26 << true << "press:off;wait:799;release" << j({stop0});
    // With "Inv", both the held value and the tap's stop value are inverted relative to the plain
    // rows.
    QTest::newRow("SW026 Inv: hold on sends 0") << sw26 + QStringLiteral(",Inv") << true
                                                << "press:on;wait:900;release" << j({off});
    QTest::newRow("SW026 Inv: tap off sends 1 to stop") << sw26 + QStringLiteral(",Inv") << true
                                                        << "press:off;release" << j({stop1});
    // Without a stop group, a short tap has nothing to send.
    QTest::newRow("two buttons without stop: tap sends nothing") << "SW026,twobutton=1" << true
                                                                 << "press:on;wait:100;release" << QString();
    // A long tap near the left edge counts as the off button and one near the right edge as the on
    // button. The middle hits neither. A single-icon cell ignores long taps entirely.
    QTest::newRow("two buttons: long tap left sends 0") << "SW026,twobutton=1" << true << "longtap:left" << j({off});
    QTest::newRow("two buttons: long tap right sends 1") << "SW026,twobutton=1" << true << "longtap:right"
                                                         << j({on});
    QTest::newRow("two buttons: long tap in the middle nothing") << "SW026,twobutton=1" << true
                                                                 << "longtap:middle" << QString();
    QTest::newRow("one icon: long tap nothing") << "SW001" << true << "longtap:left" << QString();

    const QString conf = QStringLiteral(",confirm=1");
    // The "x" gives the options text a leading token so that ",confirm=1" is read as an option.
    // When the confirm answer is refused, every gesture kind sends nothing.
    QTest::newRow("confirm refused: click") << QString(QStringLiteral("x") + conf) << false << "click" << QString();
    QTest::newRow("confirm given: click") << QString(QStringLiteral("x") + conf) << true << "click" << j({on});
    QTest::newRow("confirm=0 asks nothing") << "x,confirm=0" << false << "click" << j({on});
    QTest::newRow("confirm refused: hold") << sw26 + conf << false << "press:on;wait:800;release" << QString();
    QTest::newRow("confirm refused: tap stop") << sw26 + conf << false << "press:on;release" << QString();
    QTest::newRow("confirm refused: long tap") << sw26 + conf << false << "longtap:right" << QString();
    QTest::newRow("confirm given: hold") << sw26 + conf << true << "press:off;wait:800;release" << j({off});
    QTest::newRow("confirm refused: icon click") << sw2 + conf << false << "click" << QString();

    // Read-only ("RO") and disabled cells send nothing for any gesture.
    QTest::newRow("read-only: click") << "RO" << true << "click" << QString();
    QTest::newRow("read-only: icon click") << "SW001,RO" << true << "click" << QString();
    QTest::newRow("read-only: hold and tap") << sw26 + QStringLiteral(",RO") << true
                                             << "press:on;wait:800;release;press:off;release" << QString();
    QTest::newRow("read-only: long tap") << sw26 + QStringLiteral(",RO") << true << "longtap:left" << QString();
    QTest::newRow("disabled: click, hold, long tap") << sw26 << true
                                                     << "disable;click;press:on;wait:800;release;longtap:left"
                                                     << QString();
}

void TestSwitchCell::gestures()
{
    QFETCH(QString, extra);
    QFETCH(bool, confirmAnswer);
    QFETCH(QString, steps);
    QFETCH(QString, sends);
    SwitchCell *c = oneCell(extra);
    QVERIFY(c);
    f.answer = confirmAnswer;
    // The steps run strictly in order. arg is the text after the first ':' and is empty for steps
    // without one.
    for (const QString &step : steps.split(QLatin1Char(';'))) {
        const QString arg = step.section(QLatin1Char(':'), 1);
        if (step == QLatin1String("click")) {
            // The click goes to the cell's centre, which is where the toggle and the single icon
            // sit.
            QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(c->width() / 2, c->height() / 2));
            f.now += 1; // clicks are never at the same moment
        } else if (step.startsWith(QLatin1String("status:"))) {
            c->processStatusString(QStringLiteral("1/1/2"), arg, QStringLiteral("1.001"));
        } else if (step.startsWith(QLatin1String("wait:"))) {
            f.now += arg.toInt();
        } else if (step.startsWith(QLatin1String("press:"))) {
            // "on" presses the first image and any other argument presses the second. The release
            // goes to whichever button the cell recorded as long-pressed, so a release after
            // press:off reaches the same widget.
            QWidget *b = arg == QLatin1String("on") ? c->swImage : c->swImage2;
            QTest::mousePress(b, Qt::LeftButton, {}, b->rect().center());
        } else if (step == QLatin1String("release")) {
            QWidget *b = c->longPress1or2 == 2 ? c->swImage2 : c->swImage;
            QTest::mouseRelease(b, Qt::LeftButton, {}, b->rect().center());
        } else if (step.startsWith(QLatin1String("longtap:"))) {
            // Long taps are placed 20 px in from the left edge, 20 px in from the right edge, or
            // at the centre, and are delivered through doLongTap rather than through a real press.
            const double x = arg == QLatin1String("left") ? 20 : arg == QLatin1String("right") ? c->width() - 20
                                                                                              : c->width() / 2;
            c->doLongTap(x, c->height() / 2);
        } else if (step == QLatin1String("disable")) {
            c->setEnabled(false);
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
    QCoreApplication::processEvents(); // a question's answer comes through the event loop
    QCOMPARE(f.sends.join(QLatin1Char(';')), sends);
    // Only rows with a confirm option may ask a question. Every other row must leave the question
    // count at zero, so confirm=0 really asks nothing.
    if (!extra.contains(QLatin1String("confirm=1")))
        QCOMPARE(f.questions, 0);
}

// The hold timer checks the fixture clock itself. A timer that fires before 800 ms have passed on
// that clock is ignored, a timer at 800 ms sends the hold value once, and the release that follows
// must not send a stop on top of it.
void TestSwitchCell::holdTimerSendsOnce()
{
    SwitchCell *c = oneCell(QStringLiteral("SW026,twobutton=1,stop=1/1/9"));
    QTest::mousePress(c->swImage, Qt::LeftButton, {}, c->swImage->rect().center());
    // The timer running early (by the clock) does nothing.
    c->longPressExpired();
    QVERIFY(f.sends.isEmpty());
    f.now += 800;
    c->longPressExpired();
    QCOMPARE(f.sends, QStringList{QStringLiteral("1/1/1 1.001 1")});
    QVERIFY(c->longPressed);
    QTest::mouseRelease(c->swImage, Qt::LeftButton, {}, c->swImage->rect().center());
    QCOMPARE(f.sends.size(), 1);
}

// In design one with scheme 1, the two buttons are bgImage1 and bgImage2. bgImage2 is placed left
// of bgImage1 and is the "on" button: holding it for 800 ms sends 1, and a 100 ms tap on bgImage1
// sends 0 to stop.
void TestSwitchCell::designOneButtons()
{
    f.tearDown();
    f.setUp(1, 1);
    SwitchCell *c = oneCell(QStringLiteral("SW026,twobutton=1,stop=1/1/9"));
    QCOMPARE(c->presentation(), P::TwoButtons);
    QVERIFY(c->bgImage1->isVisible() && c->bgImage2->isVisible());
    // "On" is left of "off", which is right-most.
    QVERIFY(c->bgImage2->mapTo(c, QPoint()).x() < c->bgImage1->mapTo(c, QPoint()).x());
    // While pressed, the button is drawn in the active colour.
    QTest::mousePress(c->bgImage2, Qt::LeftButton, {}, c->bgImage2->rect().center());
    QCOMPARE(c->bgImage2->background(), Design::buttonActiveColor());
    f.now += 800;
    QTest::mouseRelease(c->bgImage2, Qt::LeftButton, {}, c->bgImage2->rect().center());
    QTest::mousePress(c->bgImage1, Qt::LeftButton, {}, c->bgImage1->rect().center());
    f.now += 100;
    QTest::mouseRelease(c->bgImage1, Qt::LeftButton, {}, c->bgImage1->rect().center());
    QCOMPARE(f.sends, (QStringList{QStringLiteral("1/1/1 1.001 1"), QStringLiteral("1/1/9 1.001 0")}));
    // The state's button is drawn active: the status says on.
    c->processStatusString(QStringLiteral("1/1/2"), QStringLiteral("1"), QString());
    QCOMPARE(c->bgImage2->background(), Design::buttonActiveColor());
    QCOMPARE(c->bgImage1->background(), Design::buttonColor());
    // The position-only blind opens the popup from its button instead.
    c->setExtra(QStringLiteral("SW026,twobutton=1,isJalz=1,posID=77,onlypos=1"));
    QVERIFY(!c->bgImage1->isVisible());
    QVERIFY(c->swImage3->isVisible());
    QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(40, c->height() / 2));
    QVERIFY(BlindsPopup::existing() && BlindsPopup::existing()->isVisible());
}

// With SW001 Inv, device value 1 shows off with the off image, while the component keeps the raw
// 1. Reapplying the same options three times, or changing the foreground colour, must not flip the
// display. After a click the display is on and the device value is 0, and that too survives
// reapplying the options.
void TestSwitchCell::invertedStateIsStable()
{
    SwitchCell *c = oneCell(QStringLiteral("SW001 Inv"));
    c->processStatusString(QStringLiteral("1/1/2"), QStringLiteral("1"), QStringLiteral("1.001"));
    QVERIFY(!c->isOn());
    QCOMPARE(c->swImage->image(), c->offImage);
    // The component keeps the device's value.
    QCOMPARE(c->pageComponent->currentIValue(), 1);
    for (int i = 0; i < 3; ++i) {
        c->setExtra(c->extra());
        QVERIFY(!c->isOn());
        QCOMPARE(c->pageComponent->currentIValue(), 1);
    }
    // A foreground colour change applies the options again: still no flip.
    c->setFgColor(0xFF101010);
    QVERIFY(!c->isOn());
    // A click: display on, device 0.
    QTest::mouseClick(c, Qt::LeftButton, {}, c->rect().center());
    QVERIFY(c->isOn());
    QCOMPARE(c->pageComponent->currentIValue(), 0);
    c->setExtra(c->extra());
    QVERIFY(c->isOn());
}

// Status lines have the form "S <group> <type> <value>" and are routed by the page to the cell
// with that status group. setValue with the same group answers the cell's own request and updates
// the toggle in the same way.
void TestSwitchCell::statusUpdatesDisplay()
{
    SwitchCell *c = oneCell(QString());
    ListPage *page = dynamic_cast<ListPage *>(c->xOwner);
    QVERIFY(page);
    page->processStatusData(QStringLiteral("S 1/1/2 1.001 1"));
    QVERIFY(c->isOn());
    QVERIFY(c->switchCtl->isChecked());
    page->processStatusData(QStringLiteral("S 1/1/2 1.001 0"));
    QVERIFY(!c->switchCtl->isChecked());
    // Answers to the cell's own requests.
    c->setValue(QStringLiteral("1/1/2"), QStringLiteral("1.001"), QStringLiteral("1"), 0);
    QVERIFY(c->switchCtl->isChecked());
    // The cell asks for its status (and position and tilt with a blind).
    f.requests.clear();
    // A blind with both a position id and a tilt id makes refreshValues issue three status
    // requests: the switch status, id=77 and id=78.
    c->setExtra(QStringLiteral("SW026,isJalz=1,posID=77,tiltID=78"));
    c->refreshValues();
    QCOMPARE(f.requests.filter(QStringLiteral("/iphone/status")).size(), 3);
    QVERIFY(f.requests.join(QLatin1Char('|')).contains(QLatin1String("id=77")));
    QVERIFY(f.requests.join(QLatin1Char('|')).contains(QLatin1String("id=78")));
}

// Unlike the long tap rows in gestures, this path goes through a real mouse press. The press is
// held until BaseCell reports that no long tap is pending, waiting at most 3000 ms.
void TestSwitchCell::readOnlyIgnoresLongTapGesture()
{
    // Through the real gesture: the press is held past the long-tap time.
    SwitchCell *c = oneCell(QStringLiteral("SW026,twobutton=1,RO"));
    QVERIFY(!c->isEnabled);
    const QPoint left(30, c->height() / 2);
    QTest::mousePress(c, Qt::LeftButton, {}, left);
    // The press is held until its long-tap timing has run out.
    QVERIFY(BaseCell::longTapPending());
    QTRY_VERIFY_WITH_TIMEOUT(!BaseCell::longTapPending(), 3000);
    QTest::mouseRelease(c, Qt::LeftButton, {}, left);
    QVERIFY(f.sends.isEmpty());
    // The same gesture on a cell that may send does send.
    c->setExtra(QStringLiteral("SW026,twobutton=1"));
    QVERIFY(c->isEnabled);
    const QPoint nameEnd(60, 4);
    QTest::mousePress(c, Qt::LeftButton, {}, nameEnd);
    QTRY_COMPARE(f.sends, QStringList{QStringLiteral("1/1/1 1.001 0")});
    QTest::mouseRelease(c, Qt::LeftButton, {}, nameEnd);
    // The long tap is no click as well.
    QCOMPARE(f.sends, QStringList{QStringLiteral("1/1/1 1.001 0")});
}

// The boundaries between the five ranges are 86, 63, 39 and 16, and each row sits on one side of a
// boundary. For example, 85 belongs to range 2 because range 1 starts at 86.
void TestSwitchCell::positionRanges_data()
{
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("range");
    QTest::newRow("100") << 100 << 1;
    QTest::newRow("86") << 86 << 1;
    QTest::newRow("85") << 85 << 2;
    QTest::newRow("63") << 63 << 2;
    QTest::newRow("62") << 62 << 3;
    QTest::newRow("39") << 39 << 3;
    QTest::newRow("38") << 38 << 4;
    QTest::newRow("16") << 16 << 4;
    QTest::newRow("15") << 15 << 5;
    QTest::newRow("0") << 0 << 5;
}

void TestSwitchCell::positionRanges()
{
    QFETCH(int, pos);
    QFETCH(int, range);
    QCOMPARE(SwitchCell::positionRange(pos), range);
    // Setting value 77 with index 1 stores the position both in the cell and in the component's
    // second value. The image name for style SW027 is "blinds02-<range>", so 62 gives
    // "blinds02-3".
    SwitchCell *c = oneCell(QStringLiteral("SW027,isJalz=1,posID=77"));
    c->setValue(QStringLiteral("77"), QString(), QString::number(pos), 1);
    QCOMPARE(c->pos, pos);
    QCOMPARE(c->pageComponent->currentIValue2(), pos);
    QCOMPARE(c->positionImageName(), QStringLiteral("blinds02-%1").arg(range));
    QVERIFY(!c->swImage->image().isNull());
    // An unreadable position counts as 0.
    c->setValue(QStringLiteral("77"), QString(), QStringLiteral("x"), 1);
    QCOMPARE(c->pos, 0);
}

void TestSwitchCell::blindsPopupPositionAndTilt()
{
    SwitchCell *c = oneCell(QStringLiteral("SW026,isJalz=1,posID=77,tiltID=78"));
    // Position 30 and tilt -90 are set before the popup opens. A tilt of -90 puts the dial at 0,
    // which is its lowest end.
    c->setValue(QStringLiteral("77"), QString(), QStringLiteral("30"), 1);
    c->setValue(QStringLiteral("78"), QString(), QStringLiteral("-90"), 2);
    QTest::mouseClick(c, Qt::LeftButton, {}, c->rect().center());
    BlindsPopup *popup = BlindsPopup::existing();
    QVERIFY(popup);
    QVERIFY(popup->isVisible());
    QCOMPARE(popup->title(), QStringLiteral("Lamp"));
    QCOMPARE(popup->parentCell.data(), c);
    QVERIFY(popup->dialShown());
    QCOMPARE(popup->pos, 30);
    QCOMPARE(popup->dialPosition(), 0);
    QVERIFY(f.sends.isEmpty()); // opening sends nothing

    // Position: the released slider goes out by component id, and the cell takes it.
    TrackBar *slider = popup->positionSlider();
    const QPoint mid(slider->width() / 2, slider->height() / 2);
    QTest::mousePress(slider, Qt::LeftButton, {}, mid);
    QVERIFY(f.sends.isEmpty()); // only the release sends
    QTest::mouseRelease(slider, Qt::LeftButton, {}, mid);
    QCOMPARE(f.sends.size(), 1);
    QCOMPARE(f.sends.first().section(QLatin1Char(' '), 0, 1), QStringLiteral("cid:77 i"));
    const int sent = f.sends.first().section(QLatin1Char(' '), 2).toInt();
    QCOMPARE(c->pos, sent);
    QCOMPARE(popup->pos, sent);
    f.sends.clear();
    // A released value of 40 falls in range 3, and SW026's image set gives "blinds01-3".
    popup->positionReleased(40);
    QCOMPARE(f.sends, QStringList{QStringLiteral("cid:77 i 40")});
    QCOMPARE(c->positionImageName(), QStringLiteral("blinds01-3"));

    // The device's answer for the open cell reaches the popup.
    c->setValue(QStringLiteral("77"), QString(), QStringLiteral("90"), 1);
    QCOMPARE(popup->pos, 90);
    c->setValue(QStringLiteral("78"), QString(), QStringLiteral("0"), 2);
    QCOMPARE(popup->dialPosition(), 50);
    c->setValue(QStringLiteral("78"), QString(), QStringLiteral("90"), 2);
    QCOMPARE(popup->dialPosition(), 100);
    // So does the status the device pushes for the position id.
    dynamic_cast<ListPage *>(c->xOwner)->processStatusData(QStringLiteral("S 77 i 20"));
    QCOMPARE(c->pos, 20);
    QCOMPARE(popup->pos, 20);

    // Without a tilt id the dial is hidden.
    c->setExtra(QStringLiteral("SW026,isJalz=1,posID=77"));
    QTest::mouseClick(c, Qt::LeftButton, {}, c->rect().center());
    QVERIFY(!popup->dialShown());
    popup->closePopup();
}

// Dial coordinates: the centre is (185, 185); points at radius 165.
void TestSwitchCell::blindsPopupTiltGestures_data()
{
    QTest::addColumn<QList<QPointF>>("drag"); // press, moves..., release
    QTest::addColumn<QStringList>("sends");
    QTest::addColumn<int>("dial");
    // at() returns the point at angle deg on a circle of radius r around (185, 185).
    auto at = [](double deg, double r = 165) {
        const double a = qDegreesToRadians(deg);
        return QPointF(185 + r * std::cos(a), 185 + r * std::sin(a));
    };
    // The expected values follow tilt = degrees × 1.8 and dial = 50 + tilt × 50 / 90. For example,
    // 45° gives tilt 81 and dial 95, and -30° gives tilt -54 and dial 20.
    QTest::newRow("release at 45 degrees below") << QList<QPointF>{at(45)} << QStringList{"cid:78 i 81"} << 95;
    QTest::newRow("centre line") << QList<QPointF>{at(0)} << QStringList{"cid:78 i 0"} << 50;
    // At 52° the tilt is clamped to 90, as if the release had been at 50°, which puts the dial at
    // 100.
    QTest::newRow("beyond 50 is held at 50") << QList<QPointF>{at(52)} << QStringList{"cid:78 i 90"} << 100;
    QTest::newRow("above: -30") << QList<QPointF>{at(-30)} << QStringList{"cid:78 i -54"} << 20;
    QTest::newRow("drag sends on release only") << QList<QPointF>{at(-10), at(0), at(20)}
                                                << QStringList{"cid:78 i 36"} << 70;
    // A move to 180° falls in the left half and ends the drag, so the later move and the release
    // keep the value from 10°: tilt 18, dial 60.
    QTest::newRow("into the left half ends the drag once") << QList<QPointF>{at(10), at(180), at(181)}
                                                           << QStringList{"cid:78 i 18"} << 60;
    // A move to radius 100 is too close to the centre and ends the drag, keeping the -20° value:
    // tilt -36, dial 30.
    QTest::newRow("too close ends the drag") << QList<QPointF>{at(-20), at(-20, 100)}
                                             << QStringList{"cid:78 i -36"} << 30;
    // A press at radius 190 misses the ring and a press at 60° is outside the allowed angle.
    // Neither starts a drag, so nothing is sent and the dial stays at 50.
    QTest::newRow("press outside the ring: nothing") << QList<QPointF>{at(10, 190)} << QStringList{} << 50;
    QTest::newRow("press outside the angle: nothing") << QList<QPointF>{at(60)} << QStringList{} << 50;
}

void TestSwitchCell::blindsPopupTiltGestures()
{
    QFETCH(QList<QPointF>, drag);
    QFETCH(QStringList, sends);
    QFETCH(int, dial);
    SwitchCell *c = oneCell(QStringLiteral("SW026,isJalz=1,posID=77,tiltID=78"));
    QTest::mouseClick(c, Qt::LeftButton, {}, c->rect().center());
    BlindsPopup *popup = BlindsPopup::existing();
    QVERIFY(popup && popup->isVisible());
    // The tilt is reset to 0 (dial 50) so that every row starts from the same dial, including the
    // rows where nothing happens.
    popup->setValue(2, 0);
    popup->tiltPress(drag.first());
    // The middle points are fed as moves. With more than one point the last point is also moved to
    // before the release, and a single-point row is only a press and a release at the same spot.
    for (int i = 1; i < drag.size() - 1; ++i)
        popup->tiltMove(drag.at(i));
    if (drag.size() > 1)
        popup->tiltMove(drag.last());
    popup->tiltRelease(drag.last());
    QCOMPARE(f.sends, sends);
    QCOMPARE(popup->dialPosition(), dial);
    // The cell must hold the same tilt that was sent.
    if (!sends.isEmpty())
        QCOMPARE(QString::number(c->tilt), sends.first().section(QLatin1Char(' '), 2));
}

void TestSwitchCell::grabPresentations_data()
{
    QTest::addColumn<int>("design");
    QTest::addColumn<int>("scheme");
    QTest::addColumn<double>("scale");
    QTest::newRow("classic") << 0 << 1 << 1.0;
    QTest::newRow("design one scheme 1") << 1 << 1 << 1.0;
    QTest::newRow("design one scheme 4") << 1 << 4 << 1.0;
    QTest::newRow("design one scheme 1, scale 1.5") << 1 << 1 << 1.5;
}

// Each row selects a design and colour scheme, restarts the fixture with them, and sets the scale.
// The scope guard restores scale 1.0 even when a check fails and returns early.
void TestSwitchCell::grabPresentations()
{
    QFETCH(int, design);
    QFETCH(int, scheme);
    QFETCH(double, scale);
    f.tearDown();
    f.setUp(design, scheme);
    Design::setScaleFactor(scale);
    const auto unscale = qScopeGuard([] { Design::setScaleFactor(1.0); });
    const QStringList extras = {
        QString(), QStringLiteral("SW001"), QStringLiteral("SW005"), QStringLiteral("SW026,twobutton=1,stop=1/9/9"),
        QStringLiteral("SW027,isJalz=1,posID=77"), QStringLiteral("SW026,twobutton=1,isJalz=1,posID=78"),
        QStringLiteral("SW001,RO"), QStringLiteral("RO"),
    };
    const QStringList names = {"Toggle", "Light icon", "Door icon", "Two buttons", "Blind position",
                               "Two buttons, position", "Read-only icon", "Read-only switch"};
    // Each cell gets its own addresses, status on 1/9/i and send on 1/8/i, and the current values
    // alternate 0, 1, 0, …, so both states appear in the shot.
    std::vector<std::unique_ptr<PageComponent>> cells;
    for (int i = 0; i < extras.size(); ++i) {
        cells.push_back(ControlCellFixture::node(QStringLiteral("switch"), names[i], QStringLiteral("1/9/%1").arg(i),
                                           QStringLiteral("1/8/%1").arg(i), extras[i]));
        cells.back()->setCurrentIValue(i % 2);
    }
    ListPage *p = f.showPage(std::move(cells), QSize(480, 900) * scale);
    // The fifth cell is the SW027 blind. Position 45 puts its icon in range 3.
    auto *blind = f.cellAt<SwitchCell>(p, 4);
    blind->setValue(QStringLiteral("77"), QString(), QStringLiteral("45"), 1);
    QCoreApplication::processEvents();
    const QString base = ControlCellFixture::grabDir() +
                         QStringLiteral("/switch-%1-%2%3").arg(design).arg(scheme).arg(scale > 1 ? "-scaled" : "");
    const QImage shot = f.window()->grab().toImage();
    QVERIFY(shot.save(base + QStringLiteral(".png")));
    // Every cell drew something besides its background at its right end.
    for (int i = 0; i < extras.size(); ++i) {
        BaseCell *c = f.cellAt<BaseCell>(p, i);
        const QImage cs = c->grab().toImage();
        const QRgb bg = cs.pixel(c->width() / 2, 3);
        int other = 0;
        for (int x = c->width() - 140; x < c->width() - 5; ++x)
            for (int y = 5; y < c->height() - 5; ++y)
                other += cs.pixel(x, y) != bg;
        QVERIFY2(other > 30, qPrintable(names[i]));
    }
    // The blinds popup over the page.
    auto *tilted = f.cellAt<SwitchCell>(p, 5);
    // The sixth cell is changed to a blind with a tilt id, and the window is enlarged so that the
    // popup fits. The popup is given position 35 (index 1) and tilt 40 (index 2) before it is
    // grabbed.
    tilted->setExtra(QStringLiteral("SW026,isJalz=1,posID=78,tiltID=79"));
    f.window()->resize(QSize(760, 720) * scale);
    QTest::mouseClick(tilted, Qt::LeftButton, {}, tilted->rect().center());
    BlindsPopup *popup = BlindsPopup::existing();
    QVERIFY(popup && popup->isVisible());
    popup->setValue(1, 35);
    popup->setValue(2, 40);
    QVERIFY(f.window()->grab().toImage().save(base + QStringLiteral("-blindspopup.png")));
    // The panel width must match 537 design pixels converted through Design::px at the current
    // scale.
    QCOMPARE(popup->panelRect().width(), Design::px(537));
    popup->closePopup();
}

QTEST_MAIN(TestSwitchCell)
#include "tst_switchcell.moc"
