// The flex text, icon row and image cells: texts and scrolling, icon rules and buttons, and the
// album picture fetched from its address.

#include "CellFixture.h"
#include "ScrollingLabel.h"
#include "FlexTextCell.h"
#include "Painted.h"
#include "IconRowCell.h"
#include "ImageCell.h"

#include <QFontMetricsF>

// Cases run against the same fixture member; init sets it up before each test function and cleanup
// tears it down after, so every case starts from a fresh window and an empty record of sent
// requests.
class TestTextCells : public QObject
{
    Q_OBJECT

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void flexText_data();
    void flexText();
    void flexLabelScrolling();

    void iconRowLayout();
    void iconRowStatusRules_data();
    void iconRowStatusRules();
    void iconRowButtons_data();
    void iconRowButtons();
    void iconRowPulse_data();
    void iconRowPulse();
    void iconRowProgramDeclined();
    void iconRowDisabledAndGone();
    void imageFetch_data();
    void imageFetch();
    void imageAnswers();
    void grabCells_data();
    void grabCells();

private:
    // A page with one icon row of the given options; its cell.
    IconRowCell *iconRow(const QString &extra, QSize size = {420, 300});
    CellFixture f;
};

namespace {
// Hex of the text's UTF-8 bytes, in lower case as QByteArray::toHex gives it; for example "ab"
// becomes "6162". The web-address rows pass their targets this way.
QString hexOf(const QString &text) { return QString::fromLatin1(text.toUtf8().toHex()); }
// An icon with a background and pictures, so it shows.
QString shownIcon(int k)
{
    // Both background keys and both picture keys are set for icon k; the layout test shows that an
    // icon with only a picture key stays hidden.
    return QStringLiteral("icon%1bgcu=design01buttonbg,icon%1bgcs=design01buttonbg,icon%1icim=45-0-1,icon%1isim=45-0-1").arg(k);
}
} // namespace

IconRowCell *TestTextCells::iconRow(const QString &extra, QSize size)
{
    std::vector<std::unique_ptr<PageComponent>> cells;
    // The extra options go in as the node's option string; the node has no status group of its
    // own.
    cells.push_back(CellFixture::node("iconrow", QStringLiteral("Row"), {}, extra));
    ListPage *p = f.showPage(std::move(cells), size);
    // Returns the row's cell, or null if the page made none; callers check it with QVERIFY first.
    return f.cellOf<IconRowCell>(p);
}

// ---- Flex text -----------------------------------------------------------------------------

void TestTextCells::flexText_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");

    // Each row gives the node options, the status value fed in, and the text the label is expected
    // to show.
    QTest::newRow("description then value") << "desc=Now playing: " << "Blue" << "Now playing: Blue";
    QTest::newRow("comma and equals escapes") << "desc=Rain*comma* wind*eqsign*" << "3" << "Rain, wind=3";
    QTest::newRow("knx fills the placeholder") << "kind=knx,desc=Door [x] (was [x])" << "open" << "Door open (was open)";
    // The kind is matched case-sensitively here: "KNX" leaves the placeholder as it is and the
    // value is appended after the description.
    QTest::newRow("kind in other case is no knx") << "kind=KNX,desc=Door [x]" << "open" << "Door [x]open";
    // For a non-knx cell a value of "0" is shown as the fixed message, while row 292 expects a knx
    // cell to show 0 as a plain value.
    QTest::newRow("zero means nothing known") << "desc=Track: " << "0" << "No information available";
    QTest::newRow("zero is a value for knx") << "kind=knx,desc=Level [x]" << "0" << "Level 0";
    QTest::newRow("empty value shows the description") << "desc=Radio*comma* idle" << "" << "Radio, idle";
    QTest::newRow("empty value, no description") << "" << "" << "No information available";
    QTest::newRow("entities decoded once") << "desc=Artist: " << "Simon &amp; Garfunkel &lt;live&gt;"
                                           << "Artist: Simon & Garfunkel <live>";
    // Entities are decoded once, so "&amp;amp;" comes out as "&amp;" and not as "&".
    QTest::newRow("double escape stays visible") << "" << "a &amp;amp; b" << "a &amp; b";
}

void TestTextCells::flexText()
{
    QFETCH(QString, extra);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    std::vector<std::unique_ptr<PageComponent>> cells;
    cells.push_back(CellFixture::node("flextext", QStringLiteral("Music"), QStringLiteral("8/0/1"), extra));
    ListPage *p = f.showPage(std::move(cells));
    auto *c = f.cellOf<FlexTextCell>(p);
    QVERIFY(c);
    f.sent.clear();
    c->refreshValues();
    // Refreshing asks for the node's own group and nothing else.
    QCOMPARE(f.sent, QStringList{"get 8/0/1"});
    // A status line for another group must leave the label untouched; this is checked before the
    // matching line arrives.
    c->processStatusString(QStringLiteral("8/0/9"), QStringLiteral("other"), {});
    QCOMPARE(c->m_label->text(), QString());
    c->processStatusString(QStringLiteral("8/0/1"), value, {});
    QCOMPARE(c->m_label->text(), shown);
}

void TestTextCells::flexLabelScrolling()
{
    // A bare host widget gives the label a known 200 px width without any page or cell layout.
    QWidget host;
    host.resize(400, 50);
    auto *l = new ScrollingLabel(&host);
    l->resize(200, 20);
    host.show();
    // A text that fits stands still at x 0.
    l->setText(QStringLiteral("Short"));
    QVERIFY(!l->isScrolling());
    QCOMPARE(l->textX(), 0.0);
    // A wider text glides from x 5 to its right end and back.
    QString longText = QStringLiteral("A title much longer than the room it has, to make it scroll");
    l->setText(longText);
    // m_textWidth is the measured width of the text; it must exceed the 200 px label for scrolling
    // to start.
    QVERIFY(l->m_textWidth > 200);
    QVERIFY(l->isScrolling());
    // The scroll runs from x 5 to minus the overflow; for a 260 px text in 200 px the stop would
    // be -60.
    QCOMPARE(l->scrollStart(), 5.0);
    QCOMPARE(l->scrollStop(), -(l->m_textWidth - 200));
    // Made 300 wide in 200 of room: between 5 and -100.
    l->resize(int(l->m_textWidth) - 100, 20);
    QVERIFY(l->isScrolling());
    QCOMPARE(l->scrollStop(), -100.0 - (l->m_textWidth - int(l->m_textWidth)));
    // The same text again at the same width does not restart it.
    const int starts = l->scrollStarts();
    l->setText(longText);
    QCOMPARE(l->scrollStarts(), starts);
    // Room enough: it stops and returns to x 0.
    l->resize(int(l->m_textWidth) + 50, 20);
    QVERIFY(!l->isScrolling());
    QCOMPARE(l->textX(), 0.0);
}

// ---- Icon row ------------------------------------------------------------------------------------

void TestTextCells::iconRowLayout()
{
    // Three slots are declared, but only icons 0 and 2 get a background and pictures. Icon 1 has
    // just a picture, "iconX" is not a number and icon 7 is past the count, so those keys must not
    // add or show icons.
    IconRowCell *c = iconRow("nroficons=3," + shownIcon(0) + "," + shownIcon(2) +
                                   ",icon2type=sc,iconXbgcu=x,icon7bgcu=x,icon1icim=45-0-0");
    QVERIFY(c);
    QCOMPARE(c->icons.size(), size_t(3));
    QVERIFY(!c->icons[0]->isHidden());
    QVERIFY(c->icons[1]->isHidden());
    QVERIFY(!c->icons[2]->isHidden());
    QCOMPARE(c->icons[2]->btype, QStringLiteral("sc"));
    // Two icons spread evenly: equal room on both sides of each.
    const int s = c->iconSize;
    // The icon side is the inner height less twice iconMargin2, as long as the cell is wide
    // enough.
    QCOMPARE(s, c->innerHeight - 2 * c->iconMargin2);
    // Room left after the visible icons, shared out evenly. For example, with a 420 px cell and 40
    // px icons the gap is (420 - 80) / 2 = 170; icon 0 sits at x 85 and icon 2 at 40 + 170 + 85 =
    // 295.
    const double gap = double(c->width() - 2 * s) / 2;
    QCOMPARE(c->icons[0]->geometry(), QRect(int(gap / 2), (c->innerHeight - s) / 2, s, s));
    // The hidden icon 1 takes no slot, so icon 2 follows one icon and one gap after icon 0.
    QCOMPARE(c->icons[2]->x(), int(s + gap + gap / 2));
    // A narrow cell makes the icons smaller.
    c->resize(120, c->height());
    // At 120 px wide the bound is (120 - 12) / 3 - 12 = 24 px, so the width now limits the icon
    // side instead of the height.
    QVERIFY(c->iconSize <= (120 - 12) / 3 - 12);
}

void TestTextCells::iconRowStatusRules_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QStringList>("values");
    // A rule has the form group-condition-reference-type; "f" compares as decimals, "i" as whole
    // numbers, and other types are not applied.
    QTest::addColumn<QString>("selected"); // one letter per value: s selected, u not

    // "21,5" counts as 21.5 and is above 20, while "20" is not, and "x" cannot be read and leaves
    // the icon unselected.
    QTest::newRow("greater, decimals") << "9/0/1-gt-20-f" << QStringList{"20.5", "20", "21,5", "x"} << "susu";
    // " 1 " is trimmed before it is read; it is below 3 and so selects the icon.
    QTest::newRow("less, whole numbers") << "9/0/1-lt-3-i" << QStringList{"2", "3", " 1 ", "4"} << "susu";
    // "1.000" is expected to equal 1 under the whole-number type.
    QTest::newRow("equal") << "9/0/1-eq-1-i" << QStringList{"1", "0", "1.000"} << "sus";
    // Any condition other than gt, lt or eq is treated as not-equal, so 5 and -2 select the icon
    // and 0 does not.
    QTest::newRow("any other condition means different") << "9/0/1-ne-0-i" << QStringList{"5", "0", "-2"} << "sus";
    // With only three parts there is no rule, so a status of 50 leaves the icon unselected.
    QTest::newRow("too few parts: no rule") << "9/0/1-gt-20" << QStringList{"50"} << "u";
    QTest::newRow("unknown type: no change") << "9/0/1-gt-20-s" << QStringList{"50"} << "u";
}

void TestTextCells::iconRowStatusRules()
{
    QFETCH(QString, rule);
    QFETCH(QStringList, values);
    QFETCH(QString, selected);
    IconRowCell *c = iconRow("nroficons=1," + shownIcon(0) + ",icon0stat=" + rule);
    QVERIFY(c);
    RowIcon *ic = c->icons[0];
    // The values are fed in order through the same icon, so each letter checks the state left
    // after that status line.
    for (int i = 0; i < values.size(); ++i) {
        c->processStatusString(QStringLiteral("9/0/1"), values[i], {});
        QCOMPARE(ic->m_selected ? 's' : 'u', selected.at(i).toLatin1());
    }
    // Rules that were rejected leave statusId empty; for them there is nothing to ask for and the
    // rest is skipped.
    if (ic->statusId.isEmpty())
        return;
    // Reading asks the icon's group; another row with the rule shows the last state at once.
    f.sent.clear();
    c->refreshValues();
    QCOMPARE(f.sent, QStringList{"get 9/0/1"});
    const bool last = ic->m_selected;
    // A second row with the same rule is expected to start in the last state shown, with no new
    // status line fed to it.
    IconRowCell *again = iconRow("nroficons=1," + shownIcon(0) + ",icon0stat=" + rule);
    QCOMPARE(again->icons[0]->m_selected, last);
}

void TestTextCells::iconRowButtons_data()
{
    // Options are added after icon 1's definition, so they configure icon 0 only.
    QTest::addColumn<QString>("options"); // of icon 0
    QTest::addColumn<bool>("startSelected");
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("events");
    // The first letter is checked right after the click and again 999 ms later; the second letter
    // is checked at 1000 ms.
    QTest::addColumn<QString>("selection"); // right after the click, then 1 s later: "s"/"u"

    const QStringList none;
    QTest::newRow("switch on") << "icon0slgr=1/0/1,icon0sles=1.001,icon0slva=1,icon0usgr=1/0/1,icon0uses=1.001,icon0usva=0"
                               << false << 100 << QStringList{"send 1/0/1 1.001 1"} << none << "ss";
    QTest::newRow("switch off") << "icon0slgr=1/0/1,icon0sles=1.001,icon0slva=1,icon0usgr=1/0/1,icon0uses=1.001,icon0usva=0"
                                << true << 100 << QStringList{"send 1/0/1 1.001 0"} << none << "uu";
    // Without icon0sles the switch has no complete value and sends nothing, but the icon still
    // toggles to selected.
    QTest::newRow("switch without a complete value") << "icon0slgr=1/0/1,icon0slva=1" << false << 100 << none << none
                                                     << "ss";
    QTest::newRow("scene") << "icon0type=se,icon0sceneid=7" << false << 100 << QStringList{"send 0/0/0 5.010 7"}
                           << none << "su";
    QTest::newRow("scene with its own group") << "icon0type=se,icon0sceneid=7,icon0slgr=2/0/1,icon0sles=5.010,icon0slva=9"
                                              << false << 100 << QStringList{"send 2/0/1 5.010 9"} << none << "su";
    QTest::newRow("scene learnt on a long press") << "icon0type=se,icon0sceneid=7,icon0scenelearn=1" << false << 1200
                                                  << QStringList{"learn 7"} << none << "su";
    QTest::newRow("scene, short press with learning") << "icon0type=se,icon0sceneid=7,icon0scenelearn=1" << false << 300
                                                      << QStringList{"send 0/0/0 5.010 7"} << none << "su";
    // A scene with a status rule keeps its selection and is not dropped after 1 s.
    QTest::newRow("scene with a status keeps it") << "icon0type=se,icon0sceneid=7,icon0stat=3/3/3-eq-7-i" << false << 100
                                                  << QStringList{"send 0/0/0 5.010 7"} << none << "ss";
    QTest::newRow("command") << "icon0type=sc,icon0scv=12,icon0scev=toggle" << false << 100
                             << QStringList{"send 12 x toggle"} << none << "su";
    QTest::newRow("command without value") << "icon0type=sc,icon0scv=12" << false << 100 << QStringList{"send 12 x x"}
                                           << none << "su";
    QTest::newRow("account") << "icon0type=ga,icon0gav=2" << false << 100 << none << QStringList{"account 2"} << "uu";
    QTest::newRow("account without number") << "icon0type=ga" << false << 100 << none << none << "su";
    // An account value that is not a number sends no event, and the icon ends unselected at both
    // checks.
    QTest::newRow("account number unreadable") << "icon0type=ga,icon0gav=two" << false << 100 << none << none << "uu";
    QTest::newRow("menu") << "icon0type=gm,icon0gmv=4" << false << 100 << none << QStringList{"menu 4"} << "su";
    QTest::newRow("page stays selected") << "icon0type=gp,icon0gpv=3" << false << 100 << none << none << "ss";
    QTest::newRow("web address") << "icon0type=gw,icon0gwv=" + hexOf("example.org/weather") << false << 100 << none
                                 << QStringList{"open http://example.org/weather"} << "su";
    QTest::newRow("program") << "icon0type=gw,icon0gwv=" + hexOf("open /usr/bin/app") << false << 100 << none
                             << QStringList{"open /usr/bin/app"} << "su";
    QTest::newRow("program after confirm") << "confirm=1,icon0type=gw,icon0gwv=" + hexOf("open /usr/bin/app") << false
                                           << 100 << none << QStringList{"open /usr/bin/app"} << "su";
    // Read-only leaves the icon unselected and sends nothing.
    QTest::newRow("read-only") << "icon0type=sc,icon0scv=12,icon0svro=1" << false << 100 << none << none << "uu";
}

void TestTextCells::iconRowButtons()
{
    QFETCH(QString, options);
    QFETCH(bool, startSelected);
    QFETCH(int, holdMs);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, events);
    QFETCH(QString, selection);
    // Icon 1 is a page button that is selected: any typed click drops it.
    IconRowCell *c = iconRow("nroficons=2," + shownIcon(0) + "," + shownIcon(1) + ",icon1type=gp," + options);
    QVERIFY(c);
    f.recordEvents();
    RowIcon *ic = c->icons[0];
    // The starting state is set directly, so the click toggles from a known value.
    ic->setStatus(startSelected);
    c->icons[1]->setStatus(true);
    f.sent.clear();
    f.confirms.clear();
    const QPoint mid = ic->rect().center();
    // Press and release are separate so that the fixture's clock can move by holdMs between them;
    // a plain click would always be a short press.
    QTest::mousePress(ic, Qt::LeftButton, {}, mid);
    f.now += holdMs;
    QTest::mouseRelease(ic, Qt::LeftButton, {}, mid);
    // A confirmation answer is delivered through the event loop, so the sent list and events are
    // only complete after this.
    QCoreApplication::processEvents(); // a question's answer comes through the event loop
    cellHooks().openUrl = [](const QUrl &) {}; // never the real browser in a test
    QCOMPARE(f.sent, sent);
    QCOMPARE(f.events, events);
    QCOMPARE(ic->m_selected ? 's' : 'u', selection.at(0).toLatin1());
    // The fixture clock advances by hand and pollTimers runs due timers; 999 ms must not yet
    // change the state, and the next 1 ms must.
    f.now += 999;
    c->pollTimers();
    QCOMPARE(ic->m_selected ? 's' : 'u', selection.at(0).toLatin1());
    f.now += 1;
    c->pollTimers();
    QCOMPARE(ic->m_selected ? 's' : 'u', selection.at(1).toLatin1());
    // The selected page button stays selected only when icon 0 has no type or is read-only; any
    // other typed click clears it.
    QCOMPARE(c->icons[1]->m_selected, ic->btype.isEmpty() || ic->readonly);
    // A question is expected for rows with confirm=1 and for long presses.
    const bool asks = options.startsWith(QLatin1String("confirm")) || holdMs > 1000;
    QCOMPARE(f.confirms, asks ? QStringList{"Are you sure?"} : QStringList());
}

void TestTextCells::iconRowPulse_data()
{
    QTest::addColumn<QString>("pulse");
    QTest::addColumn<bool>("startSelected");
    // Each entry is the poll time in ms after the click, then the request that appeared by then.
    QTest::addColumn<QStringList>("sent"); // "<ms after the click> <request>"
    QTest::addColumn<bool>("selectedAtEnd");

    const QString values =
        QStringLiteral("icon0slgr=4/0/1,icon0sles=1.001,icon0slva=1,icon0usgr=4/0/1,icon0uses=1.001,icon0usva=0,");
    // A length of 5 switches back at 5000 ms, while row 503 expects 500 to switch back at 500 ms.
    QTest::newRow("on for 5 s") << values + "icon0swpuls=0,icon0swpulst=5" << false
                                << QStringList{"0 send 4/0/1 1.001 1", "5000 send 4/0/1 1.001 0"} << false;
    QTest::newRow("off for 500 ms") << values + "icon0swpuls=1,icon0swpulst=500" << true
                                    << QStringList{"0 send 4/0/1 1.001 0", "500 send 4/0/1 1.001 1"} << true;
    // A pulse of type 0 starts only when switching on; switching off sends once and stays off.
    QTest::newRow("pulse 0 does not start on switching off") << values + "icon0swpuls=0,icon0swpulst=5" << true
                                                             << QStringList{"0 send 4/0/1 1.001 0"} << false;
    QTest::newRow("no length: no pulse") << values + "icon0swpuls=0" << false << QStringList{"0 send 4/0/1 1.001 1"}
                                         << true;
    QTest::newRow("zero length: no pulse") << values + "icon0swpuls=0,icon0swpulst=0" << false
                                           << QStringList{"0 send 4/0/1 1.001 1"} << true;
    QTest::newRow("negative length: no pulse") << values + "icon0swpuls=1,icon0swpulst=-5" << true
                                               << QStringList{"0 send 4/0/1 1.001 0"} << false;
}

void TestTextCells::iconRowPulse()
{
    QFETCH(QString, pulse);
    QFETCH(bool, startSelected);
    QFETCH(QStringList, sent);
    QFETCH(bool, selectedAtEnd);
    IconRowCell *c = iconRow("nroficons=1," + shownIcon(0) + "," + pulse);
    QVERIFY(c);
    RowIcon *ic = c->icons[0];
    ic->setStatus(startSelected);
    f.sent.clear();
    QStringList timed;
    // Times are measured from here, so entries are relative to the click.
    const qint64 start = f.now;
    QTest::mouseClick(ic, Qt::LeftButton, {}, ic->rect().center());
    // Polling in 50 ms steps up to 8 s stamps each request with the first poll at or after it is
    // due; 500 and 5000 are multiples of 50, so the stamps are exact.
    for (int t = 0; t <= 8000; t += 50) {
        f.now = start + t;
        c->pollTimers();
        for (const QString &s : std::as_const(f.sent))
            timed << QString::number(t) + QLatin1Char(' ') + s;
        // Clearing after each poll keeps every request under the single poll that produced it.
        f.sent.clear();
    }
    QCOMPARE(timed, sent);
    QCOMPARE(ic->m_selected, selectedAtEnd);
    // At the end no pulse may still be scheduled, including in the rows that start none.
    QVERIFY(!ic->pulsePending());
}

void TestTextCells::iconRowProgramDeclined()
{
    IconRowCell *c = iconRow("confirm=1,nroficons=1," + shownIcon(0) + ",icon0type=gw,icon0gwv=" +
                                   hexOf("open /usr/bin/app"));
    QVERIFY(c);
    f.recordEvents();
    // The fixture answers "no" to the question, so the program must not be opened.
    f.confirmAnswer = false;
    QTest::mouseClick(c->icons[0], Qt::LeftButton, {}, c->icons[0]->rect().center());
    cellHooks().openUrl = [](const QUrl &) {}; // never the real browser in a test
    QCOMPARE(f.confirms, QStringList{"Are you sure?"});
    QVERIFY(f.events.isEmpty());
}

void TestTextCells::iconRowDisabledAndGone()
{
    IconRowCell *c = iconRow("nroficons=2," + shownIcon(0) + "," + shownIcon(1) +
                                   ",icon0type=sc,icon0scv=5,icon1type=sc,icon1scv=6");
    QVERIFY(c);
    RowIcon *ic = c->icons[0];
    // Classic: an inverted picture is white.
    const QImage white = ic->shownForeground();
    bool whitePixel = false;
    // The scan stops at the first match; the alpha check skips see-through pixels, and the mask
    // drops alpha to compare colour only.
    for (int y = 0; y < white.height() && !whitePixel; ++y)
        for (int x = 0; x < white.width() && !whitePixel; ++x)
            whitePixel = qAlpha(white.pixel(x, y)) > 200 && (white.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
    QVERIFY(whitePixel);
    // Disabled: clicks do nothing and the pictures turn grey.
    c->setEnabledChanged(false);
    f.sent.clear();
    QTest::mouseClick(ic, Qt::LeftButton, {}, ic->rect().center());
    QVERIFY(f.sent.isEmpty());
    QVERIFY(!ic->m_selected);
    const QImage fg = ic->shownForeground();
    bool grey = false;
    for (int y = 0; y < fg.height() && !grey; ++y)
        for (int x = 0; x < fg.width() && !grey; ++x)
            grey = qAlpha(fg.pixel(x, y)) > 200 && (fg.pixel(x, y) & 0xFFFFFF) == 0x808080;
    QVERIFY(grey);
    // Enabled again; a click leaves a pending deselect that goes with the row.
    c->setEnabledChanged(true);
    // Clicking command icon 1, which has no value, sends "send 6 x x" and leaves a deselect
    // scheduled for later.
    QTest::mouseClick(c->icons[1], Qt::LeftButton, {}, c->icons[1]->rect().center());
    QCOMPARE(f.sent, QStringList{"send 6 x x"});
    QVERIFY(c->icons[1]->deselectPending());
    // Tearing down with that deselect still pending, then setting up again and spinning the event
    // loop once, checks that the pending deselect goes with the row and does not fire afterwards.
    f.tearDown();
    f.setUp();
    QTest::qWait(0);
}

// ---- Album image ----------------------------------------------------------------------------------

void TestTextCells::imageFetch_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("sent");

    // The same address twice is fetched only once.
    QTest::newRow("fetched once") << QStringList{"http://127.0.0.1:1400/art?id=1", "http://127.0.0.1:1400/art?id=1"}
                                  << QStringList{"/iphone/proxysonosimage"};
    QTest::newRow("https, then another address") << QStringList{"https://127.0.0.1/a.jpg", "http://127.0.0.1/b.jpg"}
                                                 << QStringList{"/iphone/proxysonosimage", "/iphone/proxysonosimage"};
    QTest::newRow("seven characters clear") << QStringList{"http://"} << QStringList();
    // Only http and https addresses are fetched; file, ftp and other schemes send nothing.
    QTest::newRow("other schemes are not fetched") << QStringList{"file:///etc/passwd", "ftp://127.0.0.1/a.png", "x-rincon:1"}
                                                   << QStringList();
    QTest::newRow("no host") << QStringList{"http:///a.png"} << QStringList();
}

void TestTextCells::imageFetch()
{
    QFETCH(QStringList, values);
    QFETCH(QStringList, sent);
    std::vector<std::unique_ptr<PageComponent>> cells;
    cells.push_back(CellFixture::node("albumcover", QStringLiteral("Cover"), QStringLiteral("8/1/1")));
    ListPage *p = f.showPage(std::move(cells));
    auto *c = f.cellOf<ImageCell>(p);
    QVERIFY(c);
    f.sent.clear();
    for (const QString &v : values)
        c->setValue(QStringLiteral("8/1/1"), {}, v, 0);
    // Status lines do not change the picture; only answers do.
    c->processStatusString(QStringLiteral("8/1/1"), QStringLiteral("http://127.0.0.1/c.jpg"), {});
    // The status line just before must not have added a fetch.
    QCOMPARE(f.sent, sent);
    // The stored url is the last value even when it was not fetched.
    QCOMPARE(c->url, values.last());
}

void TestTextCells::imageAnswers()
{
    std::vector<std::unique_ptr<PageComponent>> cells;
    cells.push_back(CellFixture::node("albumcover", QStringLiteral("Cover"), QStringLiteral("8/1/2")));
    ListPage *p = f.showPage(std::move(cells), QSize(360, 600));
    auto *c = f.cellOf<ImageCell>(p);
    QVERIFY(c);
    // Square, as wide as the cell less the margins.
    QCOMPARE(c->height(), 360 - 20 + 20);
    QCOMPARE(c->imageRect, QRect(10, 10, 340, 340));
    f.sent.clear();
    c->refreshValues();
    QCOMPARE(f.sent, QStringList{"get 8/1/2"});
    QFile cover(QStringLiteral(HOVRA_DEVICESIM_FIXTURES "/images/albumcover.png"));
    QVERIFY(cover.open(QIODevice::ReadOnly));
    const QByteArray bytes = cover.readAll();
    c->setValue(QStringLiteral("8/1/2"), {}, QStringLiteral("http://127.0.0.1:1400/cover.png"), 0);
    c->answerReceived(55, true, 200, {}, bytes, 0, {});
    QVERIFY(!c->metaBitmap.isNull());
    CellFixture::grab(f.window(), QStringLiteral("albumcover"));

    // The picture of an address that was replaced before its answer came is not shown.
    QList<DeviceRequest *> fetches;
    // The hook catches fetch requests instead of sending them, so their answers can be delivered
    // by hand and in any order.
    f.controller()->sendHook = [&](DeviceRequest *r, Controller::Route) {
        if (r->toDo == 55)
            fetches << r;
    };
    c->setValue(QStringLiteral("8/1/2"), {}, QStringLiteral("http://127.0.0.1:1400/old.png"), 0);
    c->setValue(QStringLiteral("8/1/2"), {}, QStringLiteral("http://127.0.0.1:1400/none"), 0);
    // Each new address sends its own fetch.
    QCOMPARE(fetches.size(), 2);
    c->answerReceived(55, false, 404, {}, {}, 0, {}); // the new address has no picture
    QVERIFY(c->metaBitmap.isNull());
    fetches.first()->statusCode = 200;
    fetches.first()->doReturn = true;
    fetches.first()->requestData = bytes;
    f.controller()->requestSucceeded(fetches.first());
    QVERIFY(c->metaBitmap.isNull());
    // A valid picture is put back before each failure case, so each case proves it clears a shown
    // picture.
    c->answerReceived(55, true, 200, {}, bytes, 0, {});
    // A failed fetch, bytes that are no picture and an oversized answer leave it empty.
    c->answerReceived(55, false, 404, {}, {}, 0, {});
    QVERIFY(c->metaBitmap.isNull());
    c->answerReceived(55, true, 200, {}, bytes, 0, {});
    c->answerReceived(55, true, 200, {}, QByteArray("<html>not found</html>"), 0, {});
    QVERIFY(c->metaBitmap.isNull());
    QByteArray huge = bytes;
    // kMaxImageBytes of zeros added to real picture bytes push the answer past the limit, even
    // though it begins as a valid picture.
    huge.append(QByteArray(ImageCell::kMaxImageBytes, '\0'));
    c->answerReceived(55, true, 200, {}, huge, 0, {});
    QVERIFY(c->metaBitmap.isNull());
    // A short value clears the picture.
    c->answerReceived(55, true, 200, {}, bytes, 0, {});
    // "none" is a short value that is not fetched and that clears the picture at once.
    c->setValue(QStringLiteral("8/1/2"), {}, QStringLiteral("none"), 0);
    QVERIFY(c->metaBitmap.isNull());
}

void TestTextCells::grabCells_data()
{
    QTest::addColumn<int>("design");
    QTest::addColumn<int>("scheme");
    QTest::newRow("classic") << 0 << 1;
    QTest::newRow("design one") << 1 << 1;
    QTest::newRow("design one dark") << 1 << 4;
}

void TestTextCells::grabCells()
{
    QFETCH(int, design);
    QFETCH(int, scheme);
    // The design and colour scheme are set before the page is built, so the cells are made in the
    // chosen look.
    Design::setDesign(design, scheme, false, false);
    std::vector<std::unique_ptr<PageComponent>> cells;
    cells.push_back(CellFixture::node("groupheader", QStringLiteral("Texts and rows")));
    cells.push_back(CellFixture::node("flextext", QStringLiteral("Music"), QStringLiteral("6/0/1"),
                                       QStringLiteral("desc=Now playing: ")));
    cells.push_back(CellFixture::node("flextext", QStringLiteral("Weather"), QStringLiteral("6/0/2"),
                                       QStringLiteral("kind=knx,desc=Outside [x]*comma* light rain")));
    const QString row = "nroficons=4," + shownIcon(0) + "," + shownIcon(1) + "," + shownIcon(2) + "," + shownIcon(3) +
                        ",icon1icim=120-0-1,icon1isim=120-0-1,icon2icim=2-0-1,icon2isim=2-0-1,icon3icim=300-0-1,icon3isim=300-0-1";
    cells.push_back(CellFixture::node("iconrow", QStringLiteral("Row"), {}, row));
    cells.push_back(CellFixture::node("albumcover", QStringLiteral("Cover"), QStringLiteral("6/0/3")));
    cells.push_back(CellFixture::node("iconrow", QStringLiteral("Row 2"), {},
                                       "nroficons=3," + shownIcon(0) + "," + shownIcon(2) + ",icon2svro=1"));
    // Index 0 is the group header; the cells after it form one group, with the first marked as top
    // and the last as bottom.
    for (size_t i = 1; i < cells.size(); ++i) {
        cells[i]->topOfGroup = i == 1;
        cells[i]->bottomOfGroup = i + 1 == cells.size();
    }
    ListPage *p = f.showPage(std::move(cells), QSize(420, 900));
    QVERIFY(p);
    // Both status lines go to every cell, and only a cell whose group matches should take each
    // one.
    for (BaseCell *c : p->cells) {
        // This title is longer than the label, and its entity must show as a plain "&".
        c->processStatusString(QStringLiteral("6/0/1"), QStringLiteral("A very long song title by a band with a long name &amp; friends"), {});
        c->processStatusString(QStringLiteral("6/0/2"), QStringLiteral("12 °C"), {});
    }
    if (auto *r = f.cellOf<IconRowCell>(p))
        r->icons[1]->setStatus(true);
    if (auto *img = f.cellOf<ImageCell>(p)) {
        QFile cover(QStringLiteral(HOVRA_DEVICESIM_FIXTURES "/images/albumcover.png"));
        QVERIFY(cover.open(QIODevice::ReadOnly));
        // The cover is given straight as a fetch answer, without an address set first.
        img->answerReceived(55, true, 200, {}, cover.readAll(), 0, {});
    }
    CellFixture::grab(f.window(), QStringLiteral("textcells-%1-%2").arg(design).arg(scheme));

    // The texts as the cells show them, each drawn where its label lies; the icons and the
    // cover drawn in their places.
    const QImage shot = f.window()->grab().toImage();
    // inkPixels over the widget's area of the shot; the counts must reach 20 for texts and icons
    // and 1000 for the cover.
    const auto inkOf = [&](const QWidget *w) {
        return inkPixels(shot, QRect(w->mapTo(f.window(), QPoint()), w->size()));
    };
    auto *music = f.cellOf<FlexTextCell>(p, 0);
    auto *weather = f.cellOf<FlexTextCell>(p, 1);
    QVERIFY(music && weather);
    QCOMPARE(music->m_label->text(),
             QStringLiteral("Now playing: A very long song title by a band with a long name & friends"));
    // The knx placeholder takes the value, and "*comma*" becomes ", " in the description.
    QCOMPARE(weather->m_label->text(), QString::fromUtf8("Outside 12 \u00B0C, light rain"));
    QVERIFY(inkOf(music->m_label) >= 20);
    QVERIFY(inkOf(weather->m_label) >= 20);
    for (int r = 0; r < 2; ++r) {
        auto *rowCell = f.cellOf<IconRowCell>(p, r);
        QVERIFY(rowCell);
        // Hidden icons are skipped, because they draw nothing.
        for (RowIcon *icon : rowCell->icons)
            if (icon->isVisible())
                QVERIFY2(inkOf(icon) >= 20, qPrintable(QStringLiteral("row %1").arg(r)));
    }
    auto *cover = f.cellOf<ImageCell>(p);
    QVERIFY(cover && !cover->metaBitmap.isNull());
    QVERIFY(inkOf(cover) >= 1000);
}

QTEST_MAIN(TestTextCells)
#include "tst_textcells.moc"
