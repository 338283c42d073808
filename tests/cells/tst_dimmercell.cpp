// The dimmer cell: what clicks, drags, buttons and the entry send; the 500 ms send throttle
// with its final value (brightness and colour temperature alike); the status echo windows;
// the step option; colour-temperature conversions over one Kelvin range shared with the popup;
// and how every layout looks in both designs.

#include "ControlCellFixture.h"
#include "ColorTemperaturePopup.h"
#include "DimmerCell.h"
#include "CellButton.h"
#include "ColorTemperature.h"
#include "ToggleSwitch.h"
#include "TrackBar.h"

#include <QLineEdit>

class TestDimmerCell : public QObject
{
    Q_OBJECT

private slots:
    // Each test starts from a fresh fixture, so the fake clock `f.now` and the recorded `f.sends`
    // begin empty for every test function and every data row.
    void init() { f.setUp(); }
    void cleanup()
    {
        // The popup is reached through a static `existing()`, so it can outlive one test. It is
        // detached before `tearDown()` removes the cells, since `popupSharesKelvinRange` shows its
        // `parentCell` points at a cell.
        if (ColorTemperaturePopup *p = ColorTemperaturePopup::existing())
            p->detach();
        f.tearDown();
    }

    void clicks_data();
    void clicks();
    void dragSendsAtMostThreeEndingInFinal();
    void colorTempDragEndsWithFinalValue();
    void statusEchoWindows();
    void firstValuesReachNewCell();
    void unreadableStatusIgnored();
    void step_data();
    void step();
    void valueEntry_data();
    void valueEntry();
    void kelvinConversions_data();
    void kelvinConversions();
    void popupSharesKelvinRange();
    void popupSends();
    void grabLayouts_data();
    void grabLayouts();

private:
    // Builds a page holding one dimmer node. Sends go to group 1/2/1 and status comes from group
    // 1/2/2, as the expected send and status strings show. `extra` carries the cell's option text
    // and `start` its stored brightness.
    DimmerCell *oneCell(const QString &extra, double start = 0);
    // Moves the clock in 10 ms steps and lets the 250 ms timer tick as it would.
    void advance(int ms, DimmerCell *c);
    // Supplies the fake clock `now`, the list of outgoing `sends`, and page construction and
    // lookup.
    ControlCellFixture f;
    // Fake-clock time at which `advance` next calls `sliderTimerTick()`; `oneCell` puts it 250 ms
    // after the cell is built.
    qint64 m_nextTick = 0;
};

DimmerCell *TestDimmerCell::oneCell(const QString &extra, double start)
{
    // Ownership of the nodes passes to the page through `showPage`.
    std::vector<std::unique_ptr<PageComponent>> cells;
    cells.push_back(ControlCellFixture::node(QStringLiteral("dimmer"), QStringLiteral("Spots"), QStringLiteral("1/2/2"),
                                       QStringLiteral("1/2/1"), extra));
    // Stored before the page is shown, so the slider starts here; `clicks` compares the slider
    // with `start` right after building.
    cells.back()->setCurrentFValue(start);
    ListPage *p = f.showPage(std::move(cells));
    auto *c = f.cellAt<DimmerCell>(p, 0);
    // The real timer is left out: the test ticks it.
    c->sliderTimer.stop();
    // The first hand-made tick falls 250 ms after the build. With `now` at 0, ticks come at 250,
    // 500, 750 and so on.
    m_nextTick = f.now + 250;
    return c;
}

void TestDimmerCell::advance(int ms, DimmerCell *c)
{
    // Walking in 10 ms steps makes each tick fire at the step that crosses its time. From `now` =
    // 0 with the next tick at 250, `advance(1000)` ticks at 250, 500, 750 and 1000. `advance(0)`
    // runs no step and ticks nothing.
    const qint64 end = f.now + ms;
    while (f.now < end) {
        // `qMin` stops the last step at `end` when `ms` is not a multiple of 10.
        f.now = qMin(end, f.now + 10);
        if (f.now >= m_nextTick) {
            c->sliderTimerTick();
            // Adding 250 to the previous tick time, not to `now`, keeps the ticks on a fixed 250
            // ms grid.
            m_nextTick += 250;
        }
    }
}

void TestDimmerCell::clicks_data()
{
    // `extra` gives the cell options, `start` the initial brightness, and `clickCount` how many
    // clicks on the name. `sends` lists the exact strings expected in order, and `after` the
    // slider value at the end.
    QTest::addColumn<QString>("extra");
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("clickCount");
    QTest::addColumn<QStringList>("sends");
    QTest::addColumn<double>("after");

    // The rows at 50 and 51 pin where a click turns the light on (sending 100) and where it turns
    // it off (sending 0).
    QTest::newRow("at 50 switches on") << "" << 50.0 << 1 << QStringList{"1/2/1 5.001 100"} << 100.0;
    QTest::newRow("at 51 switches off") << "" << 51.0 << 1 << QStringList{"1/2/1 5.001 0"} << 0.0;
    QTest::newRow("at 0 switches on") << "" << 0.0 << 1 << QStringList{"1/2/1 5.001 100"} << 100.0;
    QTest::newRow("onlyoff at 10 sends 0") << "onlyoff=1" << 10.0 << 1 << QStringList{"1/2/1 5.001 0"} << 0.0;
    // With a bit group, the click sends 0 or 1 as 1.001 to that group instead of a percentage. The
    // second click brings the slider back to the 70 it had before.
    QTest::newRow("bit group: off, then back to 70")
        << "bitgroup=1/2/9" << 70.0 << 2 << QStringList{"1/2/9 1.001 0", "1/2/9 1.001 1"} << 70.0;
    QTest::newRow("bit group with onlyoff: stays off")
        << "bitgroup=1/2/9,onlyoff=1" << 70.0 << 2 << QStringList{"1/2/9 1.001 0"} << 0.0;
    // These options leave a click without any send and leave the slider where it was.
    QTest::newRow("noonoff: nothing") << "noonoff=1" << 70.0 << 1 << QStringList{} << 70.0;
    QTest::newRow("read-only: nothing") << "RO" << 70.0 << 1 << QStringList{} << 70.0;
    QTest::newRow("Extended: flips the view, sends nothing") << "Extended" << 70.0 << 1 << QStringList{} << 70.0;
    QTest::newRow("OE: switches") << "OE" << 70.0 << 1 << QStringList{"1/2/1 5.001 0"} << 0.0;
    // Without `colortemp=2` the cell shows a colour dot, and a click on it opens the popup instead
    // of switching.
    QTest::newRow("colour temperature dot: opens the popup")
        << "hasColorTemp=1,colorTempID=555" << 70.0 << 1 << QStringList{} << 70.0;
    QTest::newRow("colour temperature slider: switches")
        << "hasColorTemp=1,colorTempID=555,colortemp=2" << 20.0 << 1 << QStringList{"1/2/1 5.001 100"} << 100.0;
}

void TestDimmerCell::clicks()
{
    QFETCH(QString, extra);
    QFETCH(double, start);
    QFETCH(int, clickCount);
    QFETCH(QStringList, sends);
    QFETCH(double, after);
    DimmerCell *c = oneCell(extra, start);
    QCOMPARE(c->slider->value(), start);
    // The click lands at x 30, 5 px above the cell's vertical middle, on the cell's name.
    const QPoint name(30, c->height() / 2 - 5);
    for (int i = 0; i < clickCount; ++i) {
        QTest::mouseClick(c, Qt::LeftButton, {}, name);
        // Two seconds between clicks let any delayed send go out and the ticks run before the next
        // click.
        advance(2000, c);
    }
    QCOMPARE(f.sends, sends);
    QCOMPARE(c->slider->value(), after);
    if (extra == QLatin1String("Extended"))
        QVERIFY(c->extendedShown());
    // Only the dot row, which has the colour-temperature id but no `colortemp=2`, expects a
    // visible popup.
    if (extra.startsWith(QLatin1String("hasColorTemp=1,colorTempID=555")) && !extra.contains(QLatin1String("colortemp=2")))
        QVERIFY(ColorTemperaturePopup::existing() && ColorTemperaturePopup::existing()->isVisible());
}

void TestDimmerCell::dragSendsAtMostThreeEndingInFinal()
{
    DimmerCell *c = oneCell(QString(), 0);
    // Lets the freshly built cell run its first ticks before the drag starts.
    advance(1000, c);
    // From 0 to 100 within one second, a move every 50 ms.
    for (int i = 1; i <= 20; ++i) {
        c->slider->userSetValue(i * 5);
        // The last move does not advance the clock, so `duringDrag` counts only the sends made
        // while moving. Twenty moves 50 ms apart span 950 ms, which allows at most two sends.
        advance(i < 20 ? 50 : 0, c);
    }
    const int duringDrag = f.sends.size();
    advance(1000, c);
    // On failure the message lists every send, separated by ';'.
    QVERIFY2(f.sends.size() <= 3, qPrintable(f.sends.join(QLatin1Char(';'))));
    QVERIFY(duringDrag <= 2);
    QCOMPARE(f.sends.last(), QStringLiteral("1/2/1 5.001 100"));
    // The final value is also stored in the cell's page component, not only sent.
    QCOMPARE(c->pageComponent->currentFValue(), 100.0);
    // Nothing more once the final value went out.
    advance(2000, c);
    QVERIFY(f.sends.size() <= 3);
    // A drag that ends where the last send was sends no final value.
    f.sends.clear();
    // More than two seconds have passed since the last send, so 90 goes out at once.
    c->slider->userSetValue(90);
    advance(100, c);
    // Both moves fall inside the window opened by the 90. The last value equals what was sent, so
    // the single expected string shows no final send follows.
    c->slider->userSetValue(95);
    c->slider->userSetValue(90);
    advance(1000, c);
    QCOMPARE(f.sends, QStringList{QStringLiteral("1/2/1 5.001 90")});
}

void TestDimmerCell::colorTempDragEndsWithFinalValue()
{
    // `colortemp=2` shows the colour-temperature slider `sliderCT` instead of the dot.
    DimmerCell *c = oneCell(QStringLiteral("hasColorTemp=1,colorTempID=555,colortemp=2"), 50);
    advance(1000, c);
    QVERIFY(c->sliderCT->isVisible());
    // Three releases in quick succession: the first goes at once, the last after the window.
    for (double p : {10.0, 30.0, 40.0}) {
        c->sliderCT->userSetValue(p);
        advance(100, c);
    }
    QCOMPARE(f.sends.size(), 1);
    // Position 10 in the 2000–6500 K range gives 6500 − 0.10 × 4500 = 6050 K, the colder end being
    // on the left.
    QCOMPARE(f.sends.first(), QStringLiteral("cid:555 i 6050"));
    advance(1000, c);
    // Only the last release, at position 40, goes out after the window: 6500 − 0.40 × 4500 = 4700
    // K. The 30 in between is never sent.
    QCOMPARE(f.sends, (QStringList{QStringLiteral("cid:555 i 6050"), QStringLiteral("cid:555 i 4700")}));
    QCOMPARE(c->ctValue, 4700);
    // The temperature is stored in the page component's second integer value.
    QCOMPARE(c->pageComponent->currentIValue2(), 4700);
    // The dot's colour follows the temperature held after the final send.
    QCOMPARE(c->dotColor(), c->colorOfKelvin(4700));
}

void TestDimmerCell::statusEchoWindows()
{
    DimmerCell *c = oneCell(QStringLiteral("hasColorTemp=1,colorTempID=555,colortemp=2"), 0);
    advance(1000, c);
    c->slider->userSetValue(70);
    QCOMPARE(f.sends, QStringList{QStringLiteral("1/2/1 5.001 70")});
    // The cell's owner is the `ListPage`, which parses status lines of the form "S group type
    // value" and hands them to its cells.
    auto *page = dynamic_cast<ListPage *>(c->xOwner);
    advance(800, c);
    // 800 ms after the user's send, a status for the cell's own group is ignored, and the slider
    // keeps 70.
    page->processStatusData(QStringLiteral("S 1/2/2 5.001 40"));
    QCOMPARE(c->slider->value(), 70.0);
    advance(400, c);
    // 1200 ms after the send, the same status is applied. The brightness echo window therefore
    // ends between 800 and 1200 ms.
    page->processStatusData(QStringLiteral("S 1/2/2 5.001 40"));
    QCOMPARE(c->slider->value(), 40.0);
    QCOMPARE(c->pageComponent->currentFValue(), 40.0);
    QCOMPARE(c->percentageText(), QStringLiteral("40%"));
    // The status moved the slider: nothing is sent for it.
    advance(1000, c);
    // The only send is still the user's 70; a status moving the slider is not sent back.
    QCOMPARE(f.sends.size(), 1);

    // Colour temperature: 30 s.
    c->sliderCT->userSetValue(0);
    // The first colour-temperature change goes out at once: position 0 is 6500 K.
    QCOMPARE(f.sends.last(), QStringLiteral("cid:555 i 6500"));
    advance(29000, c);
    page->processStatusData(QStringLiteral("S 555 i 2700"));
    // At 29 s the status is still inside the 30 s colour-temperature window and is ignored; at
    // 30.1 s it is applied.
    QCOMPARE(c->ctValue, 6500);
    advance(1100, c);
    page->processStatusData(QStringLiteral("S 555 i 2700"));
    QCOMPARE(c->ctValue, 2700);
    // Both sides are rounded because the slider position is a double.
    QCOMPARE(qRound(c->sliderCT->value()), qRound(c->positionOfKelvin(2700)));
}

void TestDimmerCell::firstValuesReachNewCell()
{
    // A value right after the page was built: no send of the user's to wait for.
    DimmerCell *c = oneCell(QStringLiteral("hasColorTemp=1,colorTempID=555"), 0);
    // The last argument picks the value: 0 with the status group for brightness, 1 with the
    // colour-temperature id for the temperature.
    c->setValue(QStringLiteral("1/2/2"), QString(), QStringLiteral("40"), 0);
    QCOMPARE(c->slider->value(), 40.0);
    c->setValue(QStringLiteral("555"), QString(), QStringLiteral("3000"), 1);
    QCOMPARE(c->ctValue, 3000);
    // The first drag move still goes out at once.
    c->slider->userSetValue(45);
    // No user send has opened a window yet, so this move goes out immediately.
    QCOMPARE(f.sends, QStringList{QStringLiteral("1/2/1 5.001 45")});
}

void TestDimmerCell::unreadableStatusIgnored()
{
    DimmerCell *c = oneCell(QString(), 30);
    advance(2000, c);
    // An empty, non-numeric, NaN or infinite status leaves the slider at its start of 30.
    for (const char *v : {"", "abc", "nan", "inf"})
        c->setValue(QStringLiteral("1/2/2"), QString(), QLatin1String(v), 0);
    QCOMPARE(c->slider->value(), 30.0);
    // A comma is read as the decimal sign, so "62,5" gives 62.5.
    c->setValue(QStringLiteral("1/2/2"), QString(), QStringLiteral("62,5"), 0);
    QCOMPARE(c->slider->value(), 62.5);
    // Values set from status never cause a send.
    QVERIFY(f.sends.isEmpty());
}

void TestDimmerCell::step_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<int>("step");
    // Without a `Step:` option the buttons step by 10. "Step:5" at the end of the options gives 5
    // and "Step:005" gives 5. A zero, a negative value, or a number followed by another option
    // falls back to 10.
    QTest::newRow("none") << "OE" << 10;
    QTest::newRow("single digit at the end") << "OE,Step:5" << 5;
    QTest::newRow("digit, comma, item: not a number") << "OE,Step:5,IconID=3" << 10;
    QTest::newRow("three digits") << "OE,Step:005" << 5;
    QTest::newRow("zero step") << "OE,Step:000" << 10;
    QTest::newRow("negative step") << "OE,Step:-05" << 10;
    QTest::newRow("twenty") << "OE,Step:20" << 20;
}

void TestDimmerCell::step()
{
    QFETCH(QString, extra);
    QFETCH(int, step);
    DimmerCell *c = oneCell(extra, 50);
    advance(1000, c);
    // `buttonStep` holds the parsed step.
    QCOMPARE(c->buttonStep, step);
    QVERIFY(c->plusButton->isVisible());
    // A press and release on the plus button send at once. With "Step:5" from 50 the string is
    // "1/2/1 5.001 55".
    QTest::mousePress(c->plusButton, Qt::LeftButton, {}, c->plusButton->rect().center());
    QTest::mouseRelease(c->plusButton, Qt::LeftButton, {}, c->plusButton->rect().center());
    QCOMPARE(f.sends, QStringList{QStringLiteral("1/2/1 5.001 %1").arg(50 + step)});
    advance(1000, c);
    f.sends.clear();
    // The minus button stops at 0.
    for (int i = 0; i < 30; ++i)
        c->stepButton(-1);
    QCOMPARE(c->slider->value(), 0.0);
    advance(1000, c);
    // The last decrement goes out after the window, so the final send is 0.
    QCOMPARE(f.sends.last(), QStringLiteral("1/2/1 5.001 0"));
}

void TestDimmerCell::valueEntry_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("value");
    // Typed letters are dropped ("1a5" shows 15) and values above 100 are held at 100. Text with
    // no digits leaves the field empty and the slider at 50, and nothing is sent.
    QTest::newRow("1, a, 5") << "1a5" << "15" << 15.0;
    QTest::newRow("250 is held at 100") << "250" << "100" << 100.0;
    QTest::newRow("letters only") << "ab" << "" << 50.0;
}

void TestDimmerCell::valueEntry()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(double, value);
    DimmerCell *c = oneCell(QStringLiteral("OE"), 50);
    advance(1000, c);
    c->valueEdit->clear();
    QTest::keyClicks(c->valueEdit, typed);
    QCOMPARE(c->valueEdit->text(), shown);
    QCOMPARE(c->slider->value(), value);
    advance(1000, c);
    if (value != 50.0)
        QCOMPARE(f.sends.last(), QStringLiteral("1/2/1 5.001 %1").arg(value));
    else
        QVERIFY(f.sends.isEmpty());
}

void TestDimmerCell::kelvinConversions_data()
{
    QTest::addColumn<int>("minK");
    QTest::addColumn<int>("maxK");
    QTest::addColumn<double>("position");
    QTest::addColumn<int>("kelvin");
    // The mapping is linear and reversed: position 0 gives `maxK` and 100 gives `minK`. Position
    // 50 in 2000–6500 gives 6500 − 0.5 × 4500 = 4250.
    QTest::newRow("left end is the coldest") << 2000 << 6500 << 0.0 << 6500;
    QTest::newRow("right end is the warmest") << 2000 << 6500 << 100.0 << 2000;
    QTest::newRow("middle") << 2000 << 6500 << 50.0 << 4250;
    // With equal ends the conversion back yields 0. With the ends swapped, position 0 still gives
    // 6500.
    QTest::newRow("equal ends") << 3000 << 3000 << 0.0 << 3000;
    QTest::newRow("reversed range") << 6500 << 2000 << 0.0 << 6500;
}

void TestDimmerCell::kelvinConversions()
{
    QFETCH(int, minK);
    QFETCH(int, maxK);
    QFETCH(double, position);
    QFETCH(int, kelvin);
    QCOMPARE(kelvinOfPosition(position, minK, maxK), kelvin);
    const double back = positionOfKelvin(kelvin, minK, maxK);
    // Equal ends would make the range width zero; the conversion back must still be a finite
    // number.
    QVERIFY(std::isfinite(back));
    if (minK != maxK)
        QCOMPARE(back, position);
    else
        QCOMPARE(back, 0.0);
    // The colour of any temperature in range is a real colour, also for equal ends.
    DimmerCell *c = oneCell(QStringLiteral("hasColorTemp=1,colorTempID=5,colortempmin=%1,colortempmax=%2")
                                      .arg(minK)
                                      .arg(maxK));
    // The top byte of the colour is its alpha, and it must be fully opaque.
    QCOMPARE(c->colorOfKelvin(kelvin) >> 24, 0xFFu);
    // Values from the colour table's formula at its ends.
    QCOMPARE(colorOfTemperature(0), Rgba(0xFFB8E9FD));
    QCOMPARE(colorOfTemperature(1), Rgba(0xFFFED677));
}

void TestDimmerCell::popupSharesKelvinRange()
{
    // The popup's own range until a cell opens it.
    DimmerCell *c = oneCell(QStringLiteral("hasColorTemp=1,colorTempID=555,colortempmin=2700,colortempmax=5000"), 40);
    // `instance(c)` gives the shared popup for this cell. With the popup's default range set, 4300
    // K stands at the middle, 50.
    ColorTemperaturePopup *popup = ColorTemperaturePopup::instance(c);
    popup->setRange(ColorTemperaturePopup::kDefaultMinK, ColorTemperaturePopup::kDefaultMaxK);
    popup->setValue(3, 4300);
    QCOMPARE(popup->trackBar2->value(), 50.0);
    c->setValue(QStringLiteral("555"), QString(), QStringLiteral("4300"), 1);
    // The repeated status comes 31 s later, past the 30 s colour-temperature window, so `ctValue`
    // takes 4300 either way.
    advance(31000, c);
    c->setValue(QStringLiteral("555"), QString(), QStringLiteral("4300"), 1);
    QCOMPARE(c->ctValue, 4300);
    // The click on the dot opens the popup. It takes over the cell's range of 2700–5000 K and
    // points back at the cell.
    QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(30, c->height() / 2));
    QVERIFY(popup->isVisible());
    QCOMPARE(popup->parentCell.data(), c);
    QCOMPARE(popup->minKelvin(), 2700);
    QCOMPARE(popup->maxKelvin(), 5000);
    // The same temperature stands at the same place in cell and popup.
    QCOMPARE(popup->trackBar2->value(), c->positionOfKelvin(4300));
    QCOMPARE(popup->trackBar1->value(), 40.0);
    // A status for the cell while the popup is open moves the popup too.
    advance(31000, c);
    c->setValue(QStringLiteral("555"), QString(), QStringLiteral("2700"), 1);
    // 2700 K is the warm end of the cell's range, so the popup's temperature bar goes to 100.
    QCOMPARE(popup->trackBar2->value(), 100.0);
}

void TestDimmerCell::popupSends()
{
    DimmerCell *c = oneCell(QStringLiteral("hasColorTemp=1,colorTempID=555"), 40);
    advance(1000, c);
    QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(30, c->height() / 2));
    ColorTemperaturePopup *popup = ColorTemperaturePopup::existing();
    QVERIFY(popup && popup->isVisible());
    QList<QPair<int, int>> reported;
    // `onCTChange` reports (bar, value): 1 for brightness in percent, 2 for the temperature in
    // Kelvin.
    popup->onCTChange = [&](int w, int v) { reported.append({w, v}); };
    // Brightness from the popup goes to the cell's send group at once and moves the cell's slider
    // too.
    popup->trackBar1->userSetValue(75);
    QCOMPARE(f.sends, QStringList{QStringLiteral("1/2/1 5.001 75")});
    QCOMPARE(c->slider->value(), 75.0);
    advance(1000, c);
    // With no range in the options, position 90 gives 6500 − 0.90 × 4500 = 2450 K.
    popup->trackBar2->userSetValue(90);
    QCOMPARE(f.sends.last(), QStringLiteral("cid:555 i 2450"));
    // Quick second release: sent after the window.
    popup->trackBar2->userSetValue(0);
    QCOMPARE(f.sends.size(), 2);
    advance(1000, c);
    QCOMPARE(f.sends.last(), QStringLiteral("cid:555 i 6500"));
    QCOMPARE(reported, (QList<QPair<int, int>>{{1, 75}, {2, 2450}, {2, 6500}}));
    // Values set from the cell are not reported back.
    popup->setValue(1, 10);
    QCOMPARE(reported.size(), 3);
}

void TestDimmerCell::grabLayouts_data()
{
    QTest::addColumn<int>("design");
    QTest::addColumn<int>("scheme");
    QTest::newRow("classic") << 0 << 1;
    QTest::newRow("design one scheme 1") << 1 << 1;
    QTest::newRow("design one scheme 5") << 1 << 5;
}

void TestDimmerCell::grabLayouts()
{
    QFETCH(int, design);
    QFETCH(int, scheme);
    // The fixture is rebuilt with the row's design and scheme before any cell is made.
    f.tearDown();
    f.setUp(design, scheme);
    // One cell per layout. Cell i uses groups 1/7/i and 1/6/i, brightness 10 + 10·i and
    // temperature 2500 + 500·i; `names` runs parallel to this list.
    const QStringList extras = {
        QString(),
        QStringLiteral("Image=IM042"),
        QStringLiteral("TextTop"),
        QStringLiteral("TextBottom"),
        QStringLiteral("OE"),
        QStringLiteral("hasColorTemp=1,colorTempID=5"),
        QStringLiteral("hasColorTemp=1,colorTempID=6,colortemp=2"),
        QStringLiteral("TextTop,hasColorTemp=1,colorTempID=7,colortemp=2"),
        QStringLiteral("RO"),
    };
    const QStringList names = {"Plain", "Icon", "Name on top", "Name below", "Plus and minus", "Colour dot",
                               "Colour slider", "On top with colour", "Read-only"};
    std::vector<std::unique_ptr<PageComponent>> cells;
    for (int i = 0; i < extras.size(); ++i) {
        cells.push_back(ControlCellFixture::node(QStringLiteral("dimmer"), names[i], QStringLiteral("1/7/%1").arg(i),
                                           QStringLiteral("1/6/%1").arg(i), extras[i]));
        cells.back()->setCurrentFValue(10 + 10 * i);
        cells.back()->setCurrentIValue2(2500 + 500 * i);
    }
    // A 480 × 1200 page leaves room for all nine cells in one grab.
    ListPage *p = f.showPage(std::move(cells), {480, 1200});
    for (int i = 0; i < extras.size(); ++i) {
        auto *c = f.cellAt<DimmerCell>(p, i);
        // The stored value, shown once the page has settled.
        QTRY_COMPARE(c->valueEdit->text(), QString::number(10 + 10 * i));
        // One tick by hand, so the slider shows the stored brightness before the grab.
        c->sliderTimerTick();
        QCOMPARE(c->slider->value(), 10.0 + 10 * i);
    }
    const QString base = ControlCellFixture::grabDir() + QStringLiteral("/dimmer-%1-%2").arg(design).arg(scheme);
    QVERIFY(f.window()->grab().toImage().save(base + QStringLiteral(".png")));
    // Index 5 is the "Colour dot" cell, whose click opens the popup.
    auto *dot = f.cellAt<DimmerCell>(p, 5);
    // The window is resized before the popup opens, and the second grab includes it.
    f.window()->resize(700, 900);
    QTest::mouseClick(dot, Qt::LeftButton, {}, QPoint(30, dot->height() / 2));
    ColorTemperaturePopup *popup = ColorTemperaturePopup::existing();
    QVERIFY(popup && popup->isVisible());
    QVERIFY(f.window()->grab().toImage().save(base + QStringLiteral("-ctpopup.png")));
}

QTEST_MAIN(TestDimmerCell)
#include "tst_dimmercell.moc"
