// The page-component model: values in the shared store, options, colours, visibility and
// enable rules, the requests a node makes and the cell numbering of a section.
#include "Clock.h"
#include "RecordingController.h"
#include "PageComponent.h"
#include "ValueStore.h"
#include "Helpers.h"

#include <QTest>

using PC = PageComponent;

class TestPageComponent : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void valueKeys();
    void sharedValues();
    void setValueByKind_data();
    void setValueByKind();
    void rgbKeepsChannelsApart();
    void requestsByKind_data();
    void requestsByKind();
    void weatherRefreshWindow();
    void cameraRatio_data();
    void cameraRatio();
    void optionLookups();
    void pageColours_data();
    void pageColours();
    void enableWithoutId();
    void visibilityFollowsStatus();
    void resetToAppOpen();
    void cellsAndGroups();
    void findPagePath();

private:
    // init puts a fresh recorder in place for each test, so requests and resets counted in one
    // test never carry into the next.
    RecordingController m_ctl;
};

void TestPageComponent::init()
{
    // Values are shared through this singleton store by key, so it is emptied before each test to
    // stop values leaking between tests.
    ValueStore::instance().clear();
    m_ctl = RecordingController();
    PC::setController(&m_ctl);
    // The account number becomes the first part of every store key, as in "3.1/2/3.I1".
    PC::setAccountNumber(3);
}

void TestPageComponent::cleanup()
{
    // Detaches the member recorder from the shared PageComponent state, and an empty function puts
    // the real clock back.
    PC::setController(nullptr);
    Clock::setNowForTests({});
}

void TestPageComponent::valueKeys()
{
    auto plain = PC::make(QStringLiteral("switch"), {}, QStringLiteral("1/2/3"));
    // The key is built as account.group.slot: 3, "1/2/3" and "I1" give "3.1/2/3.I1".
    QCOMPARE(plain->storeName("I1"), QStringLiteral("3.1/2/3.I1"));
    auto zeroNoOption = PC::make(QStringLiteral("switch"), {}, QStringLiteral("0"));
    zeroNoOption->setCurrentIValue(5);
    // Group "0" with no options leaves the middle part empty, giving "3..I1".
    QCOMPARE(getStoredValue(QStringLiteral("3..I1")), QStringLiteral("5"));
    auto zeroWithOption = PC::make(QStringLiteral("rgb"), {}, QStringLiteral("0"), {}, {}, QStringLiteral("a=1,RSt=4/4/4"));
    // With group "0" and an RSt option, the key comes from that option, and the unrelated "a=1" is
    // skipped.
    QCOMPARE(zeroWithOption->valueKey(), QStringLiteral("4/4/4"));
    // Missing and unreadable entries read as nothing.
    setStoredValue(QStringLiteral("3.1/2/3.F2"), QStringLiteral("warm"));
    // "warm" is stored under F2 but is not a number, so it reads as 0.0. I3 and the text slot were
    // never set and read as 0 and as an empty string.
    QCOMPARE(plain->currentFValue2(), 0.0);
    QCOMPARE(plain->currentIValue3(), 0);
    QCOMPARE(plain->currentSValue(), QString());
}

void TestPageComponent::sharedValues()
{
    auto a = PC::make(QStringLiteral("dimmer"), QStringLiteral("a"), QStringLiteral("7/7/7"));
    auto b = PC::make(QStringLiteral("tempc"), QStringLiteral("b"), QStringLiteral("7/7/7"));
    a->setValue(QStringLiteral("42,5"), {}, 0);
    // A dimmer and a tempc on the same group share slots. "42,5" with a decimal comma is stored
    // once and reads back as 42.5 for the float and 42 for the int.
    QCOMPARE(b->currentFValue(), 42.5);
    QCOMPARE(b->currentIValue(), 42);
    // Another account does not see them.
    PC::setAccountNumber(4);
    // The new account changes the key prefix to 4, so the same group finds nothing there.
    QCOMPARE(b->currentFValue(), 0.0);
}

void TestPageComponent::setValueByKind_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("stored");
    // "1,7" is read with a comma as the decimal point and stored in I1 as the int 1.
    QTest::newRow("switch decimal comma") << "switch" << 0 << "1,7" << "I1" << "1";
    // -0.5 becomes -1, so the value is rounded down, not cut toward zero.
    QTest::newRow("switch rounds down") << "switch" << 0 << "-0.5" << "I1" << "-1";
    QTest::newRow("switch unreadable") << "switch" << 0 << "on" << "I1" << "0";
    // 1e30 is beyond the int range and is clamped to 2147483647 rather than wrapping around or
    // reading as 0.
    QTest::newRow("switch beyond int") << "switch" << 0 << "1e30" << "I1" << "2147483647";
    // A time value given with tag 3 has its blanks trimmed and goes to I1 as 12.
    QTest::newRow("time") << "time" << 3 << " 12 " << "I1" << "12";
    QTest::newRow("dimmer float") << "dimmer" << 0 << "33.25" << "F1" << "33.25";
    QTest::newRow("humid") << "humid" << 0 << "55,5" << "F1" << "55.5";
    // flextext stores the text as it is, blanks and commas included.
    QTest::newRow("flextext keeps text") << "flextext" << 0 << " a, b " << "S1" << " a, b ";
    QTest::newRow("semelement") << "semelement" << 9 << "{}" << "S1" << "{}";
    // For tempcontrol and freecontrol, tag 0 writes F1 and tag 1 writes F2. Any other tag stores
    // nothing, which shows as an empty F2.
    QTest::newRow("tempcontrol tag 0") << "tempcontrol" << 0 << "21" << "F1" << "21";
    QTest::newRow("tempcontrol tag 1") << "freecontrol" << 1 << "19.5" << "F2" << "19.5";
    QTest::newRow("tempcontrol other tag") << "tempcontrol" << 2 << "19.5" << "F2" << "";
    // sendvalue keeps nothing in the store, so I1 stays empty.
    QTest::newRow("sendvalue stores nothing") << "sendvalue" << 0 << "1" << "I1" << "";
}

void TestPageComponent::setValueByKind()
{
    QFETCH(QString, type);
    QFETCH(int, tag);
    QFETCH(QString, value);
    QFETCH(QString, slot);
    QFETCH(QString, stored);
    auto pc = PC::make(type, {}, QStringLiteral("g"));
    pc->setValue(value, {}, tag);
    // The key is always 3.g. plus the slot, because init set account 3 and the component was made
    // with group "g".
    QCOMPARE(getStoredValue(QStringLiteral("3.g.") + slot), stored);
}

void TestPageComponent::rgbKeepsChannelsApart()
{
    // The option keys differ in letter case and come in the order R, b, G. The requests still go
    // out in red, green, blue order.
    auto rgb = PC::make(QStringLiteral("rgb"), QStringLiteral("Mood"), QStringLiteral("1/4/2"), {}, {},
                        QStringLiteral("Rst=1/4/10,bst=1/4/12,Gst=1/4/11"));
    rgb->init();
    rgb->refreshValues();
    // Red, green and blue are asked with tags 0, 1 and 2 ...
    QCOMPARE(m_ctl.requestTexts(), QStringList({"1/4/10#0", "1/4/11#1", "1/4/12#2"}));
    // Each request carries this component as its sender, so the answer can be delivered back to
    // it.
    for (const auto &r : m_ctl.requests)
        QCOMPARE(r.sender, rgb.get());
    // ... and each answer lands in its own value: green second, blue third.
    rgb->setValue(QStringLiteral("10"), {}, 0);
    rgb->setValue(QStringLiteral("20"), {}, 1);
    rgb->setValue(QStringLiteral("30"), {}, 2);
    QCOMPARE(rgb->currentIValue(), 10);
    QCOMPARE(rgb->currentIValue2(), 20);
    QCOMPARE(rgb->currentIValue3(), 30);
}

void TestPageComponent::requestsByKind_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QStringList>("requests");
    QTest::newRow("switch") << "switch" << "1/1/1" << "" << "" << QStringList{"1/1/1#0"};
    // rtc builds its request from the value column with an "rtc" prefix. With no number in that
    // column it asks for nothing.
    QTest::newRow("rtc with number") << "rtc" << "" << "3" << "" << QStringList{"rtc3#0"};
    QTest::newRow("rtc without number") << "rtc" << "" << "" << "" << QStringList{};
    // The CT option adds a second request with tag 1 after the main one with tag 0.
    QTest::newRow("tempcontrol with ct") << "tempcontrol" << "1/3/4" << "" << "CT=1/3/5"
                                         << QStringList{"1/3/4#0", "1/3/5#1"};
    QTest::newRow("charger") << "ocppcharger" << "2" << "" << "" << QStringList{"cid1125899906842923#0"};
    // A charger group that is not a number ("x") makes no request at all.
    QTest::newRow("charger without number") << "ocppcharger" << "x" << "" << "" << QStringList{};
    QTest::newRow("energy overview") << "semelement" << "" << "" << "" << QStringList{"cid844424930131972#0"};
    // A plain text element never asks for a value, even when it has a group.
    QTest::newRow("text asks nothing") << "text" << "1/1/1" << "" << "" << QStringList{};
    // vis and viscid add a watch request for id 88, sent before the component's own value request.
    QTest::newRow("visibility watched") << "switch" << "1/1/1" << "" << "vis=3,viscid=88"
                                        << QStringList{"88#55552", "1/1/1#0"};
}

void TestPageComponent::requestsByKind()
{
    QFETCH(QString, type);
    QFETCH(QString, group);
    QFETCH(QString, value);
    QFETCH(QString, extra);
    QFETCH(QStringList, requests);
    auto pc = PC::make(type, {}, group, {}, value, extra);
    // init reads the options first. refreshValues then sends the requests to the recording
    // controller.
    pc->init();
    pc->refreshValues();
    QCOMPARE(m_ctl.requestTexts(), requests);
}

void TestPageComponent::weatherRefreshWindow()
{
    QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000);
    // The clock is replaced with one that returns the local now, so the test can move time forward
    // by hand.
    Clock::setNowForTests([&now] { return now; });
    auto w = PC::make(QStringLiteral("weatherinfo"), {}, QStringLiteral("wx"));
    w->refreshValues();
    QCOMPARE(m_ctl.requests.size(), size_t(1));
    now = now.addSecs(1800);
    w->refreshValues();
    // 1800 seconds after the first refresh no new request is made.
    QCOMPARE(m_ctl.requests.size(), size_t(1));
    now = now.addSecs(1);
    w->refreshValues();
    // One second more, 1801 seconds in total, and the refresh asks again.
    QCOMPARE(m_ctl.requests.size(), size_t(2));
    // The energy element with an id asks for its JSON under the same window.
    auto sem = PC::make(QStringLiteral("semelement"), {}, QStringLiteral("12345"));
    sem->refreshValues();
    // The semelement's group "12345" is read as a number, and the request goes to the separate
    // JSON list instead of the value requests.
    QCOMPARE(m_ctl.semRequests, std::vector<quint64>{12345});
}

void TestPageComponent::cameraRatio_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("iv");
    // The ratio is height over width: 480 / 640 = 0.75.
    QTest::newRow("640x480") << "size=640x480" << 0.75 << 0;
    // A zero width, a missing option or a size without an 'x' all leave the ratio at 0.
    QTest::newRow("zero width") << "size=0x480" << 0.0 << 0;
    QTest::newRow("negative width") << "size=-5x480" << 0.7 << 0;
    QTest::newRow("no option") << "" << 0.0 << 0;
    QTest::newRow("one part") << "size=640" << 0.0 << 0;
    // "SIZE" is found despite its case, giving 50 / 100 = 0.5, and the moboT24 option makes camIv
    // 90.
    QTest::newRow("key in other case, model") << "SIZE=100x50,moboT24=1" << 0.5 << 90;
}

void TestPageComponent::cameraRatio()
{
    QFETCH(QString, extra);
    QFETCH(double, ratio);
    QFETCH(int, iv);
    auto cam = PC::make(QStringLiteral("camera"), {}, {}, {}, {}, extra);
    cam->init();
    QCOMPARE(cam->camFv, ratio);
    QCOMPARE(cam->camIv, iv);
}

void TestPageComponent::optionLookups()
{
    auto pc = PC::make(QStringLiteral("page"), {}, {}, {}, {}, QStringLiteral("a=1,Key=x,a=2,b,=c,Key=y=z"),
                       QStringLiteral("a=raw"));
    // When a key is repeated, the last entry wins, so "a" gives "2".
    QCOMPARE(pc->getExtraValue(QStringLiteral("a")), QStringLiteral("2"));
    // With true, the lookup reads the second, raw option string, which gives "raw".
    QCOMPARE(pc->getExtraValue(QStringLiteral("a"), true), QStringLiteral("raw"));
    // "Key=y=z" gives "y", so the value ends at the second '='. The entries "b" and "=c" are
    // skipped.
    QCOMPARE(pc->getExtraValue(QStringLiteral("Key"), true), QStringLiteral("y"));
    // Exact keys here; the shared option reader ignores letter case.
    QCOMPARE(pc->getExtraValue(QStringLiteral("key")), QString());
    QCOMPARE(findKeyValue(pc->extra, QStringLiteral("key")).value, QStringLiteral("y"));
    pc->extra = QStringLiteral("pin=1234,Image=IM17,IconID=3,iinv=1");
    QCOMPARE(pc->getPIN(), QStringLiteral("1234"));
    const PageImageRef img = pc->getPageImage();
    QVERIFY(img.present);
    // "IM17" gives image number 17. IconID and iinv fill the icon id and the inverted flag.
    QCOMPARE(img.number, 17);
    QCOMPARE(img.iconId, 3);
    QVERIFY(img.inverted);
    pc->cType = QStringLiteral("switch");
    // Once the kind is no longer "page", both the PIN and the page image read as absent, although
    // the options are unchanged.
    QCOMPARE(pc->getPIN(), QString());
    QVERIFY(!pc->getPageImage().present);
}

void TestPageComponent::pageColours_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<bool>("bgSet");
    QTest::addColumn<uint>("bg");
    QTest::addColumn<uint>("fg");
    QTest::addColumn<uint>("sp");
    QTest::addColumn<uint>("bar");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("image");
    // Colours are 32-bit ARGB. With no options, only the text colour has a default, opaque black
    // 0xFF000000.
    QTest::newRow("none") << "" << false << 0u << 0xFF000000u << 0u << 0u << 0 << -1;
    // Setting only the red channel marks the background as set, and its other channels default to
    // 0xFF: 10 becomes 0x0A in 0xFF0AFFFF.
    QTest::newRow("background red channel") << "bgColorR=10" << true << 0xFF0AFFFFu << 0xFF000000u << 0u << 0u << 0
                                            << -1;
    // fgColorG=255 fills the green byte of the opaque text colour. spColorB=1 becomes the low byte
    // of 0x00FFFF01. Alpha 128 (0x80) lands in the top byte of the bar colour.
    QTest::newRow("text, separator, bar") << "fgColorG=255,spColorB=1,bgBarColorA=128" << false << 0u << 0xFF00FF00u
                                          << 0x00FFFF01u << 0x80000096u << 0 << -1;
    // indicolor is matched case-sensitively: "White" is ignored, "white" gives 1 and "black" gives
    // 2.
    QTest::newRow("indicolor exact") << "indicolor=White" << false << 0u << 0xFF000000u << 0u << 0u << 0 << -1;
    QTest::newRow("indicolor white") << "indicolor=white" << false << 0u << 0xFF000000u << 0u << 0u << 1 << -1;
    QTest::newRow("indicolor black") << "indicolor=black,bgImageID=12" << false << 0u << 0xFF000000u << 0u << 0u << 2
                                     << 12;
    // A channel that is not a number, or is 300 and so beyond 255, is ignored. An image id that is
    // not a number leaves bgImageID at -1.
    QTest::newRow("unreadable and out of range ignored") << "bgColorR=red,bgColorG=300,bgImageID=x" << false << 0u
                                                         << 0xFF000000u << 0u << 0u << 0 << -1;
}

void TestPageComponent::pageColours()
{
    QFETCH(QString, extra);
    QFETCH(bool, bgSet);
    QFETCH(uint, bg);
    QFETCH(uint, fg);
    QFETCH(uint, sp);
    QFETCH(uint, bar);
    QFETCH(int, icon);
    QFETCH(int, image);
    auto page = PC::make(QStringLiteral("page"), {}, {}, {}, {}, extra);
    page->init();
    QCOMPARE(page->bgColorSet, bgSet);
    QCOMPARE(page->bgColor, bg);
    QCOMPARE(page->fgColor, fg);
    QCOMPARE(page->spColor, sp);
    QCOMPARE(page->bgBarColor, bar);
    QCOMPARE(page->pageIconColor, icon);
    QCOMPARE(page->bgImageID, image);
}

void TestPageComponent::enableWithoutId()
{
    auto pc = PC::make(QStringLiteral("switch"), {}, {}, {}, {}, QStringLiteral("en=2,encid=-1"));
    pc->init();
    QCOMPARE(pc->en, quint8(2));
    // encid=-1 is read as 0, meaning no id, so en=2 has nothing to watch.
    QCOMPARE(pc->encid, quint64(0));
    QVERIFY(!pc->isEnabled());
    // With no id, no watch request is sent, the state still moves to kWatchRequested, and the
    // component stays disabled.
    QVERIFY(m_ctl.requests.empty());
    QCOMPARE(pc->enval, PC::kWatchRequested);
    QVERIFY(!pc->isEnabled());
    pc->resetBaseVisibleEnabled();
    // resetBaseVisibleEnabled takes the watch state back to unknown.
    QCOMPARE(pc->enval, PC::kWatchUnknown);
}

void TestPageComponent::visibilityFollowsStatus()
{
    auto page = PC::make(QStringLiteral("page"), QStringLiteral("p"), {}, {}, QStringLiteral("1"));
    page->addChildComponent(PC::make(QStringLiteral("section")));
    // The raw options are read first.
    page->getSection(0)->addChildComponent(
        PC::make(QStringLiteral("switch"), {}, QStringLiteral("1/1/1"), {}, {}, QStringLiteral("vis=1"), QStringLiteral("vis=2,viscid=5")));
    PC *cell = page->getSection(0)->getCell(0);
    cell->init();
    QVERIFY(!cell->isVisible());
    // The raw options (vis=2, viscid=5) are the ones applied: the cell starts hidden and one watch
    // request goes out for id 5.
    QCOMPARE(m_ctl.requestTexts(), QStringList{"5#55552"});
    page->processStatusString(QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("1.001"), 15);
    // Status value 1 for id 5 shows the cell and triggers one reset through the controller.
    QVERIFY(cell->isVisible());
    QCOMPARE(m_ctl.resets, 1);
    // The same value again changes nothing; zero hides it.
    page->processStatusString(QStringLiteral("5"), QStringLiteral("1"), {}, 15);
    QCOMPARE(m_ctl.resets, 1);
    page->processStatusString(QStringLiteral("5"), QStringLiteral("0"), {}, 15);
    QVERIFY(!cell->isVisible());
    QCOMPARE(m_ctl.resets, 2);
    // Depth counts: a walk that cannot reach the cell changes nothing.
    page->processStatusString(QStringLiteral("5"), QStringLiteral("1"), {}, 0);
    // A depth of 0 cannot reach the cell inside the page and section, so it stays hidden.
    QVERIFY(!cell->isVisible());
}

void TestPageComponent::resetToAppOpen()
{
    auto section = PC::make(QStringLiteral("section"));
    section->addChildComponent(PC::make(QStringLiteral("switch"), {}, {}, {}, {}, QStringLiteral("en=3,encid=9")));
    PC *cell = section->getCell(0);
    cell->init();
    cell->setValue(QStringLiteral("1"), {}, PC::kEnableTag);
    // With en=3, an enable value of 1 disables the cell.
    QVERIFY(!cell->isEnabled());
    section->resetVisEnToAppOpen();
    // Resetting the section reaches its cells and sets their watch state back to unknown.
    QCOMPARE(cell->enval, PC::kWatchUnknown);
    cell->setValue(QStringLiteral("0"), {}, PC::kEnableTag);
    // After the reset, the enable value 0 makes the cell enabled.
    QVERIFY(cell->isEnabled());
}

void TestPageComponent::cellsAndGroups()
{
    auto section = PC::make(QStringLiteral("section"));
    const char *kinds[] = {"switch", "camera", "switch", "groupheader", "switch", "subpage", "subpage", "mystery"};
    for (const char *k : kinds)
        section->addChildComponent(PC::make(QLatin1String(k), QLatin1String(k)));
    section->addChildComponent(PC::make(QStringLiteral("time"), {}, {}, {}, {}, QStringLiteral("SPACER")));
    section->addChildComponent(PC::make(QStringLiteral("switch"), QStringLiteral("last")));
    QVERIFY(section->children.back()->isSpacer() == false);
    // children[8] is the time element with the SPACER option, while the ordinary last switch is no
    // spacer.
    QVERIFY(section->children[8]->isSpacer());
    // The unknown kind "mystery" is not counted as a cell, so cell 7 is the time spacer, which is
    // child 8.
    QCOMPARE(section->getCell(7)->cType, QStringLiteral("time")); // "mystery" is no cell
    section->setGrouping(false);
    // Without grouping, the ten children minus "mystery" give 9 cells.
    QCOMPARE(section->getNumberOfCells(), 9);
    section->setGrouping(true);
    auto flags = [&](int i) {
        const PC &c = *section->children[size_t(i)];
        return QString::number(c.topOfGroup) + QString::number(c.bottomOfGroup) + QString::number(c.bottomShadowMargin);
    };
    QCOMPARE(flags(0), QStringLiteral("111")); // first, and ends before the camera
    QCOMPARE(flags(1), QStringLiteral("111")); // camera stands alone
    QCOMPARE(flags(2), QStringLiteral("111")); // after camera, before the header
    QCOMPARE(flags(3), QStringLiteral("000")); // headers carry no group flags
    QCOMPARE(flags(4), QStringLiteral("111"));
    QCOMPARE(flags(5), QStringLiteral("110")); // page followed by page: no shadow
    QCOMPARE(flags(6), QStringLiteral("111"));
    QCOMPARE(flags(9), QStringLiteral("111")); // last
    // Group breaks take numbers of their own.
    QVERIFY(section->getNumberOfCells() > 9);
    auto replacement = PC::make(QStringLiteral("dimmer"), QStringLiteral("new"));
    // replaceCell hands back the old camera it took out, and the new dimmer takes cell number 1.
    auto old = section->replaceCell(1, std::move(replacement));
    QCOMPARE(old->cType, QStringLiteral("camera"));
    QCOMPARE(section->getCell(1)->Name, QStringLiteral("new"));
    // An index out of range returns an empty pointer.
    QVERIFY(!section->replaceCell(99, PC::make(QStringLiteral("switch"))));
}

void TestPageComponent::findPagePath()
{
    // The root page has number -1, and pages 1 to 3 sit inside its first section.
    auto root = PC::make(QStringLiteral("page"), QStringLiteral("base"), {}, {}, QStringLiteral("-1"));
    root->addChildComponent(PC::make(QStringLiteral("section")));
    for (int i = 1; i <= 3; ++i) {
        auto page = PC::make(QStringLiteral("page"), QStringLiteral("p%1").arg(i), {}, {}, QString::number(i));
        page->addChildComponent(PC::make(QStringLiteral("section")));
        root->getSection(0)->addChildComponent(std::move(page));
    }
    // findPage returns the chain from the root to the page it finds: here two entries, root and
    // p2.
    const auto path = root->findPage(2, 0, 20);
    QCOMPARE(path.size(), size_t(2));
    QCOMPARE(path.front(), root.get());
    QCOMPARE(path.back()->Name, QStringLiteral("p2"));
    QVERIFY(root->findPage(9, 0, 20).empty());
    // An unknown page number gives an empty path, and so does a depth limit of 0 for a page that
    // is found with limit 20.
    QVERIFY(root->findPage(2, 0, 0).empty());
}

QTEST_GUILESS_MAIN(TestPageComponent)
#include "tst_pagecomponent.moc"
