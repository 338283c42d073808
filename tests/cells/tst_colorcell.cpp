// The colour cell and the colour popup: the multi-send of a pick (channels in red, green,
// blue order, missing send groups skipped), the 500 ms throttle with the final colour, the
// status echo window, each channel in its own place, the popup's three modes, the brightness
// mode's arithmetic (grey base colours included) and how it all looks in both designs.

#include "ControlCellFixture.h"
#include "ColorWheelPopup.h"
#include "ColorCell.h"
#include "CellButton.h"
#include "ColorTemperature.h"
#include "ToggleSwitch.h"
#include "TrackBar.h"

// Qt Test cases that put a ColorCell on a one-cell page of a fresh ControlCellFixture and check
// what that fixture recorded. A pick is expected as a single /iphone/msend request, which the
// fixture's sendsOf splits into one entry per channel with "+" in front of the later ones. In
// oneCell the cell's own colorTimer is stopped, and advance takes its place: it moves the fake
// clock and calls colorTimerTick at each 250 ms mark. The popup is not reached through the page
// but through ColorWheelPopup::existing(), so cleanup detaches it before the fixture is torn down.
class TestColorCell : public QObject
{
    Q_OBJECT

private slots:
    void init() { f.setUp(); }
    void cleanup()
    {
        // Detach first, so the popup no longer points at a cell of this case once tearDown removes
        // the page.
        if (ColorWheelPopup *p = ColorWheelPopup::existing())
            p->detach();
        f.tearDown();
    }

    void pickSends_data();
    void pickSends();
    void fivePicksWithin400ms();
    void statusEchoAndChannelPlaces();
    void answersByTag();
    void brightnessMode_data();
    void brightnessMode();
    void popupModes_data();
    void popupModes();
    void wheelPicks();
    void grabCellsAndPopup_data();
    void grabCellsAndPopup();

private:
    ColorCell *oneCell(const QString &extra);
    void advance(int ms, ColorCell *c);
    ControlCellFixture f;
    // Fake-clock time of the next emulated colorTimer tick. oneCell sets it 250 ms after the page
    // was shown, and advance raises it by 250 after each tick.
    qint64 m_nextTick = 0;
};

namespace {
// As the cases below show, RSt/GSt/BSt are the groups that status lines and refreshes use, and
// RSg/GSg/BSg are the groups that picks are sent to.
const QString kGroups = QStringLiteral("RSt=1/4/2,GSt=1/4/4,BSt=1/4/6,RSg=1/4/1,GSg=1/4/3,BSg=1/4/5");
}

ColorCell *TestColorCell::oneCell(const QString &extra)
{
    std::vector<std::unique_ptr<PageComponent>> cells;
    // Type "rgb", status group "0", no send group; the channel groups all travel in extra.
    cells.push_back(ControlCellFixture::node(QStringLiteral("rgb"), QStringLiteral("Strip"), QStringLiteral("0"), QString(),
                                       extra));
    ListPage *p = f.showPage(std::move(cells), {760, 640});
    auto *c = f.cellAt<ColorCell>(p, 0);
    // Only advance calls colorTimerTick from here on, so every tick is tied to f.now and not to
    // wall time.
    c->colorTimer.stop();
    m_nextTick = f.now + 250;
    return c;
}

// Steps f.now by at most 10 ms, so a tick fires at most 10 ms after its mark. Example: with
// m_nextTick at now+250, advance(300) ticks once at now+250 and leaves m_nextTick at now+500.
void TestColorCell::advance(int ms, ColorCell *c)
{
    const qint64 end = f.now + ms;
    while (f.now < end) {
        // qMin keeps the last step from passing end.
        f.now = qMin(end, f.now + 10);
        if (f.now >= m_nextTick) {
            c->colorTimerTick();
            m_nextTick += 250;
        }
    }
}

void TestColorCell::pickSends_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<quint32>("color");
    QTest::addColumn<QStringList>("sends");
    QTest::newRow("pure red, all three") << kGroups << quint32(0xFFFF0000)
                                         << QStringList{"1/4/1 5.010 255", "+1/4/3 5.010 0", "+1/4/5 5.010 0"};
    // 0xFF102030 splits into 0x10=16, 0x20=32 and 0x30=48 for red, green and blue; each write
    // carries type 5.010.
    QTest::newRow("channels in order") << kGroups << quint32(0xFF102030)
                                       << QStringList{"1/4/1 5.010 16", "+1/4/3 5.010 32", "+1/4/5 5.010 48"};
    // Without GSg, green is dropped from the multi-send and blue keeps its own group.
    QTest::newRow("no green send group") << QStringLiteral("RSg=1/4/1,BSg=1/4/5") << quint32(0xFF0A0B0C)
                                         << QStringList{"1/4/1 5.010 10", "+1/4/5 5.010 12"};
    // With only a status group the pick still colours the cell, but nothing is written.
    QTest::newRow("no send groups: nothing") << QStringLiteral("RSt=1/4/2") << quint32(0xFF0A0B0C) << QStringList{};
}

void TestColorCell::pickSends()
{
    QFETCH(QString, extra);
    QFETCH(quint32, color);
    QFETCH(QStringList, sends);
    ColorCell *c = oneCell(extra);
    QTest::mouseClick(c, Qt::LeftButton, {}, c->rect().center());
    ColorWheelPopup *popup = ColorWheelPopup::existing();
    QVERIFY(popup && popup->isVisible());
    QCOMPARE(popup->parentCell.data(), c);
    QVERIFY(f.sends.isEmpty()); // opening sends nothing
    popup->setCurrentColor(color);
    QCOMPARE(f.sends, sends);
    // A pick makes exactly one msend request for all its channels, or none when no send group
    // exists.
    QCOMPARE(f.requests.filter(QStringLiteral("/iphone/msend")).size(), sends.isEmpty() ? 0 : 1);
    QCOMPARE(c->color(), Rgba(color));
    QCOMPARE(c->swatch->color(), Rgba(color));
}

void TestColorCell::fivePicksWithin400ms()
{
    ColorCell *c = oneCell(kGroups);
    // Four emulated ticks run before the first pick.
    advance(1000, c);
    QTest::mouseClick(c, Qt::LeftButton, {}, c->rect().center());
    ColorWheelPopup *popup = ColorWheelPopup::existing();
    const Rgba picks[5] = {0xFF100000, 0xFF200000, 0xFF300000, 0xFF400000, 0xFF500000};
    const qint64 start = f.now;
    // Picks come at 0, 100, 200, 300 and 400 ms after start; only the first goes out at once and
    // the others are held.
    for (int i = 0; i < 5; ++i) {
        popup->setCurrentColor(picks[i]);
        if (i == 0)
            QCOMPARE(f.sends.size(), 3); // the first at once
        if (i < 4)
            advance(100, c);
    }
    QCOMPARE(f.sends.size(), 3);
    qint64 second = 0;
    // Polls in 10 ms steps, for up to 2 s, for the moment the held colour goes out.
    while (f.now - start < 2000 && second == 0) {
        advance(10, c);
        if (f.sends.size() > 3)
            second = f.now - start;
    }
    QCOMPARE(f.sends.size(), 6);
    // 0x50 = 80: the held send carries the last of the five picks, not the ones in between.
    QCOMPARE(f.sends.at(3), QStringLiteral("1/4/1 5.010 80"));
    // About half a second after the first (the next tick after the 500 ms window).
    QVERIFY2(second > 500 && second <= 760, qPrintable(QString::number(second)));
    // The held colour goes out once; no further sends follow.
    advance(2000, c);
    QCOMPARE(f.sends.size(), 6);
}

void TestColorCell::statusEchoAndChannelPlaces()
{
    ColorCell *c = oneCell(kGroups);
    // The owner is the page, whose processStatusData takes status lines ("S group type value").
    auto *page = dynamic_cast<ListPage *>(c->xOwner);
    // Right after the page was built the values go straight to the swatch.
    page->processStatusData(QStringLiteral("S 1/4/2 5.010 10\nS 1/4/4 5.010 20\nS 1/4/6 5.010 30"));
    // Values 10, 20, 30 become 0x0A, 0x14, 0x1E.
    QCOMPARE(c->color(), Rgba(0xFF0A141E));
    // Each channel in its own place of the component.
    QCOMPARE(c->pageComponent->currentIValue(), 10);
    QCOMPARE(c->pageComponent->currentIValue2(), 20);
    QCOMPARE(c->pageComponent->currentIValue3(), 30);
    // A rebuilt cell starts with the same colour.
    ColorCell again(nullptr, c->pageComponent);
    QCOMPARE(again.color(), Rgba(0xFF0A141E));

    // A pick, then a green status 0.5 s later: ignored; 1.2 s later: applied.
    c->onColorChange(0xFF112233);
    advance(500, c);
    page->processStatusData(QStringLiteral("S 1/4/4 5.010 99"));
    QCOMPARE(c->color(), Rgba(0xFF112233));
    advance(700, c);
    page->processStatusData(QStringLiteral("S 1/4/4 5.010 99"));
    // 99 = 0x63 replaces green only; red and blue keep the picked values.
    QCOMPARE(c->color(), Rgba(0xFF116333));
    QCOMPARE(c->pageComponent->currentIValue2(), 99);
    // Unreadable values are ignored; values beyond a channel are held to it.
    page->processStatusData(QStringLiteral("S 1/4/2 5.010 red\nS 1/4/6 5.010 300"));
    // "red" cannot be read, so red stays 0x11; 300 is held to 0xFF.
    QCOMPARE(c->color(), Rgba(0xFF1163FF));
}

void TestColorCell::answersByTag()
{
    // One group feeding two channels: an answer names its channel by the tag it was asked with.
    ColorCell *c = oneCell(QStringLiteral("RSt=1/4/2,GSt=1/4/2,BSt=1/4/6"));
    advance(1100, c);
    f.requests.clear();
    c->refreshValues();
    // One status request per channel, even though red and green share 1/4/2.
    QCOMPARE(f.requests.filter(QStringLiteral("/iphone/status")).size(), 3);
    // Tag 1 sends 200 = 0xC8 to green only, although red asks the same group.
    c->setValue(QStringLiteral("1/4/2"), QString(), QStringLiteral("200"), 1);
    QCOMPARE(c->color(), Rgba(0xFF00C800));
    // Tag 2 puts 7 into blue.
    c->setValue(QStringLiteral("1/4/6"), QString(), QStringLiteral("7"), 2);
    QCOMPARE(c->color(), Rgba(0xFF00C807));
}

void TestColorCell::brightnessMode_data()
{
    QTest::addColumn<quint32>("base");
    QTest::addColumn<int>("S");
    QTest::addColumn<int>("V");
    QTest::addColumn<quint32>("expected");
    // Base 200/100/0 at S=100, V=100 gives 100/75/50, which is 0x64, 0x4B, 0x32.
    QTest::newRow("200/100/0 at 100/100") << quint32(0xFFC86400) << 100 << 100 << quint32(0xFF644B32);
    // With no saturation every channel equals V: 40 = 0x28.
    QTest::newRow("no saturation: grey") << quint32(0xFFC86400) << 0 << 40 << quint32(0xFF282828);
    // A grey base has no hue to restore, so the result stays grey at V: 200 = 0xC8.
    QTest::newRow("grey base, saturation asked") << quint32(0xFF808080) << 100 << 200 << quint32(0xFFC8C8C8);
    QTest::newRow("black base") << quint32(0xFF000000) << 50 << 90 << quint32(0xFF5A5A5A);
    QTest::newRow("full saturation keeps the hue") << quint32(0xFFC86400) << 200 << 200 << quint32(0xFFC86400);
    // V=128 puts 0x80 into blue, the base's top channel.
    QTest::newRow("blue top") << quint32(0xFF0000FF) << 255 << 128 << quint32(0xFF000080);
    QTest::newRow("zero brightness") << quint32(0xFFC86400) << 100 << 0 << quint32(0xFF000000);
}

void TestColorCell::brightnessMode()
{
    QFETCH(quint32, base);
    QFETCH(int, S);
    QFETCH(int, V);
    QFETCH(quint32, expected);
    QCOMPARE(ColorWheelPopup::brightnessColor(base, S, V), Rgba(expected));
    // Through the popup's sliders.
    ColorCell *c = oneCell(kGroups + QStringLiteral(",rgbtype=4"));
    c->setToColor(base);
    QTest::mouseClick(c, Qt::LeftButton, {}, c->rect().center());
    ColorWheelPopup *popup = ColorWheelPopup::existing();
    QCOMPARE(popup->selectType(), 3);
    QCOMPARE(popup->baseColor(), Rgba(base));
    // setValue moves slider 0 without recomputing the colour; the user path on slider 1 is what
    // makes the popup compute it.
    popup->slider(0)->setValue(S);
    popup->slider(1)->userSetValue(V == 0 ? 0.0 : V);
    // If the computed colour missed S, setting S once more through the user path recomputes it
    // with both sliders in place.
    if (popup->currentColor() != Rgba(expected))
        popup->slider(0)->userSetValue(S);
    QCOMPARE(popup->currentColor(), Rgba(expected));
}

void TestColorCell::popupModes_data()
{
    QTest::addColumn<QString>("rgbType");
    QTest::addColumn<int>("mode");
    // An empty rgbtype falls back to the wheel (mode 1), and so does an unknown one.
    QTest::newRow("default: wheel") << "" << 1;
    QTest::newRow("2: wheel") << ",rgbtype=2" << 1;
    QTest::newRow("3: sliders") << ",rgbtype=3" << 2;
    QTest::newRow("4: brightness") << ",rgbtype=4" << 3;
    QTest::newRow("other: wheel") << ",rgbtype=9" << 1;
}

void TestColorCell::popupModes()
{
    QFETCH(QString, rgbType);
    QFETCH(int, mode);
    ColorCell *c = oneCell(kGroups + rgbType);
    c->setToColor(0xFF336699);
    QTest::mouseClick(c, Qt::LeftButton, {}, c->rect().center());
    ColorWheelPopup *popup = ColorWheelPopup::existing();
    QCOMPARE(popup->selectType(), mode);
    // Opening reports nothing back.
    QCOMPARE(popup->currentColor(), Rgba(0xFF336699));
    QVERIFY(f.sends.isEmpty());
    // Slider 0 shows in every mode but the wheel; slider 2 shows only in sliders mode.
    QCOMPARE(popup->slider(0)->isVisible(), mode != 1);
    QCOMPARE(popup->slider(2)->isVisible(), mode == 2);
    if (mode == 2) {
        // In sliders mode the sliders hold the channels: 0x33 = 51 and 0x99 = 153.
        QCOMPARE(popup->slider(0)->value(), 0x33 * 1.0);
        QCOMPARE(popup->slider(2)->value(), 0x99 * 1.0);
        // Moving green to 255 sends all three channels: 51, 255, 153.
        popup->slider(1)->userSetValue(255);
        QCOMPARE(popup->currentColor(), Rgba(0xFF33FF99));
        QCOMPARE(f.sends, (QStringList{"1/4/1 5.010 51", "+1/4/3 5.010 255", "+1/4/5 5.010 153"}));
    }
    // The mode buttons switch modes.
    QTest::mouseClick(popup->modeButton(1), Qt::LeftButton, {}, popup->modeButton(1)->rect().center());
    QCOMPARE(popup->selectType(), 2);
    QVERIFY(popup->slider(2)->isVisible());
}

void TestColorCell::wheelPicks()
{
    ColorCell *c = oneCell(kGroups);
    QTest::mouseClick(c, Qt::LeftButton, {}, c->rect().center());
    ColorWheelPopup *popup = ColorWheelPopup::existing();
    // The wheel image is 400×400; a pixel with alpha below 11 counts as off the wheel.
    const QImage &wheel = popup->wheelImage();
    QCOMPARE(wheel.size(), QSize(400, 400));
    // A corner is outside the wheel: nothing.
    QVERIFY(qAlpha(wheel.pixel(1, 1)) < 11);
    popup->wheelReleased(QPointF(1, 1));
    QVERIFY(f.sends.isEmpty());
    // A point outside the image sends nothing either.
    popup->wheelReleased(QPointF(-5, 500));
    QVERIFY(f.sends.isEmpty());
    // A point on the ring: its pixel becomes the colour and is sent.
    const QPoint on(200, 30);
    QVERIFY(qAlpha(wheel.pixel(on)) >= 11);
    // The release is given in popup coordinates, so the wheel's offset within the popup is added.
    QTest::mouseRelease(popup, Qt::LeftButton, {}, popup->wheelRect().topLeft() + on);
    // The pixel's alpha is forced opaque before it is compared with the colour.
    const Rgba px = wheel.pixel(on) | 0xFF000000u;
    QCOMPARE(popup->currentColor(), px);
    QCOMPARE(c->color(), px);
    QCOMPARE(f.sends.size(), 3);
    QCOMPARE(f.sends.first(), QStringLiteral("1/4/1 5.010 %1").arg(qRed(px)));
    // Escape closes the popup; a destroyed cell leaves it detached.
    QTest::keyClick(popup, Qt::Key_Escape);
    QVERIFY(!popup->isVisible());
    // A second cell built from the same component and not on any page; clicking it reattaches the
    // one popup to it.
    auto loose = std::make_unique<ColorCell>(f.window(), c->pageComponent);
    loose->setGeometry(0, 0, 300, loose->height());
    loose->show();
    QTest::mouseClick(loose.get(), Qt::LeftButton, {}, loose->rect().center());
    QVERIFY(popup->isVisible());
    QCOMPARE(popup->parentCell.data(), loose.get());
    // Destroying that cell hides the popup and clears its parentCell.
    loose.reset();
    QVERIFY(!popup->isVisible());
    QVERIFY(!popup->parentCell);
}

void TestColorCell::grabCellsAndPopup_data()
{
    QTest::addColumn<int>("design");
    QTest::addColumn<int>("scheme");
    QTest::addColumn<double>("scale");
    QTest::newRow("classic") << 0 << 1 << 1.0;
    QTest::newRow("design one scheme 2") << 1 << 2 << 1.0;
    QTest::newRow("design one scheme 6") << 1 << 6 << 1.0;
    QTest::newRow("design one scheme 1, scale 1.5") << 1 << 1 << 1.5;
}

void TestColorCell::grabCellsAndPopup()
{
    QFETCH(int, design);
    QFETCH(int, scheme);
    QFETCH(double, scale);
    // The design and scheme come from the row, so the fixture is set up again with them.
    f.tearDown();
    f.setUp(design, scheme);
    Design::setScaleFactor(scale);
    // Puts the scale back to 1.0 even when a QVERIFY returns early.
    const auto unscale = qScopeGuard([] { Design::setScaleFactor(1.0); });
    const Rgba colors[3] = {0xFFFF8800, 0xFF2266FF, 0xFFFFFFFF};
    std::vector<std::unique_ptr<PageComponent>> cells;
    const QStringList names = {"Orange strip", "Blue spot with icon", "White"};
    for (int i = 0; i < 3; ++i) {
        cells.push_back(ControlCellFixture::node(QStringLiteral("rgb"), names[i], QStringLiteral("0"), QString(),
                                           QStringLiteral("RSt=9/%1/1,GSt=9/%1/2,BSt=9/%1/3%2")
                                               .arg(i)
                                               .arg(i == 1 ? QStringLiteral(",Image=IM042") : QString())));
        // The channels are stored before the page is built, so each cell shows its colour without
        // any status line.
        cells.back()->setCurrentIValue(qRed(colors[i]));
        cells.back()->setCurrentIValue2(qGreen(colors[i]));
        cells.back()->setCurrentIValue3(qBlue(colors[i]));
    }
    // A larger window holds the page when the scale is 1.5.
    ListPage *p = f.showPage(std::move(cells), scale > 1 ? QSize(1100, 1100) : QSize(760, 720));
    const QString base = ControlCellFixture::grabDir() +
                         QStringLiteral("/color-%1-%2%3").arg(design).arg(scheme).arg(scale > 1 ? "-scaled" : "");
    QVERIFY(f.window()->grab().toImage().save(base + QStringLiteral(".png")));
    auto *c = f.cellAt<ColorCell>(p, 0);
    QCOMPARE(c->color(), colors[0]);
    QTest::mouseClick(c, Qt::LeftButton, {}, c->rect().center());
    ColorWheelPopup *popup = ColorWheelPopup::existing();
    for (int mode = 1; mode <= 3; ++mode) {
        popup->setSelectType(mode);
        QVERIFY(f.window()->grab().toImage().save(base + QStringLiteral("-popup%1.png").arg(mode)));
    }
    // The panel and its wheel follow the scale.
    QCOMPARE(popup->panelRect().width(), Design::px(617));
    QCOMPARE(popup->wheelRect().width(), Design::px(400));
}

QTEST_MAIN(TestColorCell)
#include "tst_colorcell.moc"
