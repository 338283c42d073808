// The base cell, the page link and the list page: which cell each node gets, the click,
// long-tap, animation and enabled rules, status routing, visibility re-docking, page links
// opening their pages in the right frame, and how pages look in every design.

#include "Clock.h"
#include "Dialogs.h"
#include "Controller.h"
#include "LocalImageCache.h"
#include "PageTestEnv.h"
#include "Painted.h"
#include "BaseCell.h"
#include "Frame.h"
#include "Layout.h"
#include "ListPage.h"
#include "PageCell.h"
#include "PageHeader.h"
#include "PageStack.h"
#include "Design.h"
#include "Helpers.h"
#include "ProfileXml.h"

#include <QDir>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A cell that records what the page and the user ask of it.
class RecordingCell : public BaseCell
{
public:
    // Passes owner and node on to BaseCell; ListPage builds one of these for the "switch" and
    // "tempc" kinds registered in initTestCase.
    RecordingCell(QWidget *owner, PageComponent *pc) : BaseCell(owner, pc) {}
    // The base runs first so the options still take effect; each call is logged, which lets
    // builtInOptionsComeFirst see the order.
    void setExtra(const QString &e) override
    {
        BaseCell::setExtra(e);
        calls << QStringLiteral("extra:") + e;
    }
    // Logs only, as "value:id=value/tag", without calling the base.
    void setValue(const QString &id, const QString &, const QString &value, int tag) override
    {
        calls << QStringLiteral("value:%1=%2/%3").arg(id, value).arg(tag);
    }
    // The base handles the record first, then it is logged as "S:group=value".
    void processStatusString(const QString &group, const QString &value, const QString &ttype) override
    {
        BaseCell::processStatusString(group, value, ttype);
        calls << QStringLiteral("S:%1=%2").arg(group, value);
    }
    // G records are logged as "G:group=value".
    void processGroupString(const QString &group, const QString &value, const QString &) override
    {
        calls << QStringLiteral("G:%1=%2").arg(group, value);
    }
    // Adds the node's sendGroup to the G groups, so a G record for that group reaches this cell
    // (cell A in statusGoesOnlyToNamedCells).
    void statusRouting(QStringList &s, QStringList &g, bool &allS, bool &allG) const override
    {
        BaseCell::statusRouting(s, g, allS, allG);
        if (pageComponent && !pageComponent->sendGroup.isEmpty())
            g << pageComponent->sendGroup;
    }
    // Logs a click only when selectBase passes, so the base's rules on scroll, enabled state and
    // onClickCheck decide.
    void selectCell(QObject *Sender) override
    {
        if (selectBase(Sender))
            calls << QStringLiteral("click");
    }
    // Returning true marks the long tap as handled, so the following release is not taken as a
    // click.
    bool doLongTap(double x, double y) override
    {
        calls << QStringLiteral("longtap");
        return true;
    }
    QStringList calls;
};

// node's arguments run type, name, status group, extra, value, send group, which is a different
// order from PageComponent::make; the call reorders them.
std::unique_ptr<PageComponent> node(const char *type, const QString &name = {}, const QString &statusGroup = {},
                                          const QString &extra = {}, const QString &value = {},
                                          const QString &sendGroup = {})
{
    return PageComponent::make(QLatin1String(type), name, statusGroup, sendGroup, value, extra);
}

} // namespace

class TestListPage : public QObject, public PageTestEnv
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cellPerKind_data();
    void cellPerKind();
    void builtInOptionsComeFirst();
    void emptyStartupAndTopSpacer_data();
    void emptyStartupAndTopSpacer();
    void eisLetterCode_data();
    void eisLetterCode();
    void disabledNameColour_data();
    void disabledNameColour();
    void clickRules();
    void longTap();
    void selectionAnimation_data();
    void selectionAnimation();
    void statusGoesOnlyToNamedCells();
    void startupMakesFirstScreenFirst_data();
    void startupMakesFirstScreenFirst();
    void hiddenCellsAreRedocked();
    void classicGroupHeaderColours();
    void designOneHeights();
    void backgroundStaysWhileScrolling();
    void pageLinksOpenInTargetFrame();
    void subpageLinks_data();
    void subpageLinks();
    void grabPages_data();
    void grabPages();

private:
    // A page with the given cells, shown in a stack of its own.
    ListPage *showPage(std::vector<std::unique_ptr<PageComponent>> cells, QSize size = {420, 600});
    // Returns nullptr for cells that are not RecordingCells, such as design one's top spacer.
    RecordingCell *recorder(ListPage *p, int i) const;
    // The stand-in's house in a 900 x 520 window: its menu stack and its content stack.
    std::pair<PageStack *, PageStack *> houseLayout();

    ParsedConfiguration m_config;
};

void TestListPage::initTestCase()
{
    // Kept for the whole run: every "switch" and "tempc" node becomes a RecordingCell; the bool is
    // ignored.
    ListPage::registerCellKind(QStringLiteral("switch"), [](QWidget *owner, PageComponent *pc, bool) {
        return new RecordingCell(owner, pc);
    });
    ListPage::registerCellKind(QStringLiteral("tempc"), [](QWidget *owner, PageComponent *pc, bool) {
        return new RecordingCell(owner, pc);
    });
}

void TestListPage::init()
{
    setUpEnv();
    // The test clock gives the now that clickRules and houseLayout move forward by hand.
    useTestClock();
}

void TestListPage::cleanup()
{
    // Switched off again so that a test that turned on startup deferral cannot leave it on for the
    // next one.
    ListPage::setStartupDeferral(false);
    tearDownEnv();
    m_config = ParsedConfiguration();
}

ListPage *TestListPage::showPage(std::vector<std::unique_ptr<PageComponent>> cells, QSize size)
{
    // Every page is named "Hall", is shown under m_root at the given size, and reads the test
    // clock.
    return showCellPage(m_window, m_root, QStringLiteral("Hall"), std::move(cells), size, now);
}

RecordingCell *TestListPage::recorder(ListPage *p, int i) const
{
    // at() throws on an index outside the page's cells.
    return dynamic_cast<RecordingCell *>(p->cells.at(size_t(i)));
}

void TestListPage::cellPerKind_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("leftText");

    QTest::newRow("page link") << "page" << "Kitchen" << "PageCell" << "Kitchen";
    QTest::newRow("subpage link") << "subpage" << "Garden" << "PageCell" << "Garden";
    QTest::newRow("group header in capitals") << "groupheader" << "Lights" << "BaseCell" << "LIGHTS";
    // "sonos" has no registered kind, so it falls back to a plain BaseCell with no left text.
    QTest::newRow("kind this build lacks") << "sonos" << "Music" << "BaseCell" << "";
    // Markup in a name is kept as literal text.
    QTest::newRow("markup stays text") << "page" << "<b>Attic</b>" << "PageCell" << "<b>Attic</b>";
}

void TestListPage::cellPerKind()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, leftText);
    std::vector<std::unique_ptr<PageComponent>> cells;
    cells.push_back(PageComponent::make(type, name, {}, {}, QStringLiteral("2")));
    ListPage *p = showPage(std::move(cells));
    QCOMPARE(p->cells.size(), size_t(1));
    BaseCell *c = p->cells.front();
    // Compares the exact class of the cell that was built.
    QCOMPARE(QString::fromLatin1(c->metaObject()->className()), className);
    QCOMPARE(c->leftLabel.text, leftText);
    // Only group headers set isHeader.
    QCOMPARE(c->isHeader, type == QLatin1String("groupheader"));
}

void TestListPage::builtInOptionsComeFirst()
{
    std::vector<std::unique_ptr<PageComponent>> cells;
    cells.push_back(node("tempc", QStringLiteral("Hall"), QStringLiteral("1/3/2"), QStringLiteral("units=*s;K")));
    ListPage *p = showPage(std::move(cells));
    RecordingCell *c = recorder(p, 0);
    QVERIFY(c);
    const QStringList extras = c->calls.filter(QStringLiteral("extra:"));
    // The units of the kind, then the node's own options, which win.
    QCOMPARE(extras.first(), QStringLiteral("extra:units=*s;*g;C"));
    QCOMPARE(extras.last(), QStringLiteral("extra:units=*s;K"));
    // The cell first gets value 0 with tag 0 for its status group.
    QVERIFY(c->calls.contains(QStringLiteral("value:1/3/2=0/0")));
    QCOMPARE(c->leftLabel.text, QStringLiteral("Hall"));
    // Each *…; escape becomes one character, while text outside the escapes is kept as it is.
    QCOMPARE(BaseCell::unescapeText(QStringLiteral("*S;*g;C *P; *e;*k;*i;*N;*2;*3;")),
             QString::fromUtf8(" \u00B0C % \u20AC,=&\u00B2\u00B3"));
}

void TestListPage::emptyStartupAndTopSpacer_data()
{
    QTest::addColumn<int>("design");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("cellCount");
    QTest::addColumn<bool>("spacerFirst");
    QTest::newRow("classic page") << 0 << "page" << 2 << false;
    // Design one puts a top spacer first, so Lamp and Kitchen follow at indices 1 and 2; classic
    // has no spacer.
    QTest::newRow("design one page") << 1 << "page" << 3 << true;
    // A root of type emptystartup gives a single cell, with no top spacer in either design.
    QTest::newRow("classic empty start") << 0 << "emptystartup" << 1 << false;
    QTest::newRow("design one empty start") << 1 << "emptystartup" << 1 << false;
}

void TestListPage::emptyStartupAndTopSpacer()
{
    QFETCH(int, design);
    QFETCH(QString, type);
    QFETCH(int, cellCount);
    QFETCH(bool, spacerFirst);
    Design::setDesign(design, 1, false, false);
    // m_root is replaced by a page of the row's type holding one section with a switch and a page
    // link.
    m_root = PageComponent::make(type, QStringLiteral("Home"), {}, {}, QStringLiteral("1"));
    auto section = node("section");
    section->addChildComponent(node("switch", QStringLiteral("Lamp"), QStringLiteral("1/1/2")));
    section->addChildComponent(node("page", QStringLiteral("Kitchen"), {}, {}, QStringLiteral("3")));
    m_root->addChildComponent(std::move(section));
    // init() on the root has to run before the stack is built on it.
    m_root->init();
    m_window->resize(400, 500);
    auto *stack = new PageStack(m_window.get(), nullptr, m_root.get());
    auto *p = dynamic_cast<ListPage *>(stack->lastController()->page());
    QVERIFY(p);
    QCOMPARE(int(p->cells.size()), cellCount);
    QCOMPARE(p->cells.front()->isTopSpacer, spacerFirst);
    if (spacerFirst)
        QCOMPARE(p->cells.front()->height(), Design::px(20));
}

void TestListPage::eisLetterCode_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // The letters A to K stand for 10 to 20 in front of the rest: A.001 gives 10.001 and K.005
    // gives 20.005.
    QTest::newRow("letter and point keep the point") << "A.001" << "10.001";
    QTest::newRow("K is 20") << "K.005" << "20.005";
    // The letter is replaced even when a digit follows: B1001 gives 11001.
    QTest::newRow("letter and digit") << "B1001" << "11001";
    QTest::newRow("plain type") << "5.001" << "5.001";
    // Letters after K, lower-case letters, an empty text and a letter with nothing after it all
    // stay unchanged.
    QTest::newRow("beyond K") << "L.001" << "L.001";
    QTest::newRow("lower case") << "a.001" << "a.001";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("letter alone") << "A" << "A";
}

void TestListPage::eisLetterCode()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    // A cell without owner or node is enough for the eis conversion.
    BaseCell cell(nullptr, nullptr);
    cell.setEis(in);
    QCOMPARE(cell.eis(), out);
}

void TestListPage::disabledNameColour_data()
{
    QTest::addColumn<quint32>("fg");
    QTest::addColumn<quint32>("expected");
    // Disabling halves the alpha: 0xFF becomes 0x7F, and the RGB part stays.
    QTest::newRow("alpha halved") << quint32(0xFF202020) << quint32(0x7F202020);
    // fg 0 means setFgColor is never called, so disabling leaves the label colour alone.
    QTest::newRow("no colour yet: untouched") << quint32(0) << quint32(0x11223344);
}

void TestListPage::disabledNameColour()
{
    QFETCH(quint32, fg);
    QFETCH(quint32, expected);
    auto pc = node("switch", QStringLiteral("Lamp"));
    BaseCell cell(nullptr, pc.get());
    cell.leftLabel.color = 0x11223344;
    if (fg)
        cell.setFgColor(fg);
    // Disabling also sets doNotSelectCell.
    cell.setEnabled(false);
    QCOMPARE(cell.leftLabel.color, Rgba(expected));
    QVERIFY(cell.doNotSelectCell);
    // Enabling brings back the foreground colour if one was set, else the original label colour.
    cell.setEnabled(true);
    QCOMPARE(cell.leftLabel.color, fg ? Rgba(fg) : Rgba(0x11223344));
}

void TestListPage::clickRules()
{
    std::vector<std::unique_ptr<PageComponent>> cells;
    cells.push_back(node("switch", QStringLiteral("Lamp"), QStringLiteral("1/1/2")));
    ListPage *p = showPage(std::move(cells));
    RecordingCell *c = recorder(p, 0);
    const QPoint mid = c->rect().center();
    auto clicks = [&] { return c->calls.count(QStringLiteral("click")); };

    QTest::mouseClick(c, Qt::LeftButton, {}, mid);
    QCOMPARE(clicks(), 1);

    // Within 400 ms of a scroll a click does not count; from 400 ms on it does.
    markScrollMoment();
    // 399 ms after the scroll is still inside the window; at exactly 400 ms the click counts.
    now += 399;
    QTest::mouseClick(c, Qt::LeftButton, {}, mid);
    QCOMPARE(clicks(), 1);
    now += 1;
    QTest::mouseClick(c, Qt::LeftButton, {}, mid);
    QCOMPARE(clicks(), 2);

    // A disabled cell ignores clicks.
    c->setEnabled(false);
    QTest::mouseClick(c, Qt::LeftButton, {}, mid);
    QCOMPARE(clicks(), 2);
    c->setEnabled(true);

    int asked = 0;
    // The check refuses the first click (asked becomes 1) and allows the second.
    c->onClickCheck = [&] { return ++asked > 1; };
    QTest::mouseClick(c, Qt::LeftButton, {}, mid);
    QCOMPARE(clicks(), 2);
    QTest::mouseClick(c, Qt::LeftButton, {}, mid);
    QCOMPARE(clicks(), 3);

    // A press released outside the cell is no click.
    QTest::mousePress(c, Qt::LeftButton, {}, mid);
    // Released 40 px below the cell.
    QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(mid.x(), c->height() + 40));
    QCOMPARE(clicks(), 3);

    // Confirmation goes to the page's question; without a page the answer is no.
    QStringList questions;
    // The fake question records its text and answers yes at once.
    dialogHooks().okCancel = [&](const QString &, const QString &msg, QuestionAnswer reply) {
        questions << msg;
        reply(true);
    };
    QList<bool> answers;
    c->confirm(c, QStringLiteral("Are you sure?"), [&](bool yes) { answers << yes; });
    QCOMPARE(questions, QStringList{QStringLiteral("Are you sure?")});
    // The answer reaches the callback later, through the event loop, hence the QTRY.
    QTRY_COMPARE(answers, QList<bool>{true});
    BaseCell loose(nullptr, nullptr);
    // A cell without owner or node has no page to ask, so it answers no at once; the plain
    // QCOMPARE shows that answer is already there.
    loose.confirm(&loose, QStringLiteral("Are you sure?"), [&](bool yes) { answers << yes; });
    QCOMPARE(answers, QList<bool>({true, false}));
}

void TestListPage::longTap()
{
    std::vector<std::unique_ptr<PageComponent>> cells;
    cells.push_back(node("switch", QStringLiteral("Lamp"), QStringLiteral("1/1/2")));
    ListPage *p = showPage(std::move(cells));
    RecordingCell *c = recorder(p, 0);
    const QPoint mid = c->rect().center();

    QTest::mousePress(c, Qt::LeftButton, {}, mid);
    // Holding the press makes the long tap fire within 3 s.
    QTRY_VERIFY_WITH_TIMEOUT(c->calls.contains(QStringLiteral("longtap")), 3000);
    QTest::mouseRelease(c, Qt::LeftButton, {}, mid);
    // A handled long tap is not also a click.
    QCOMPARE(c->calls.count(QStringLiteral("click")), 0);

    // A short press is a click, never a long tap (its timing ends with the release); a disabled
    // cell ignores long taps (the timing runs out and nothing comes).
    c->calls.clear();
    QTest::mouseClick(c, Qt::LeftButton, {}, mid);
    // After a short press no long tap is left pending, and only the click is logged.
    QTRY_VERIFY(!BaseCell::longTapPending());
    QCOMPARE(c->calls, QStringList{QStringLiteral("click")});
    c->calls.clear();
    c->setEnabled(false);
    QTest::mousePress(c, Qt::LeftButton, {}, mid);
    // On a disabled cell the pending long tap runs out and nothing at all is logged.
    QTRY_VERIFY_WITH_TIMEOUT(!BaseCell::longTapPending(), 3000);
    QTest::mouseRelease(c, Qt::LeftButton, {}, mid);
    QVERIFY(c->calls.isEmpty());
}

void TestListPage::selectionAnimation_data()
{
    QTest::addColumn<int>("design");
    QTest::addColumn<int>("aniType");
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<int>("restState");
    using S = BaseCell::AnimationState;
    // In design one, types 1 and 2 hold the selected look for 700 and 1500 ms and then return to
    // Idle.
    QTest::newRow("design one, type 1") << 1 << 1 << 700 << int(S::Idle);
    QTest::newRow("design one, type 2") << 1 << 2 << 1500 << int(S::Idle);
    // Type 3 stays Selected and keeps no reverse pending; the classic type 1 flash has no hold.
    QTest::newRow("design one, type 3 stays") << 1 << 3 << 0 << int(S::Selected);
    QTest::newRow("classic flash") << 0 << 1 << 0 << int(S::Idle);
}

void TestListPage::selectionAnimation()
{
    QFETCH(int, design);
    QFETCH(int, aniType);
    QFETCH(int, holdMs);
    QFETCH(int, restState);
    using S = BaseCell::AnimationState;
    Design::setDesign(design, 1, false, false);
    std::vector<std::unique_ptr<PageComponent>> cells;
    cells.push_back(node("switch", QStringLiteral("Lamp"), QStringLiteral("1/1/2")));
    ListPage *p = showPage(std::move(cells));
    BaseCell *c = p->cells.back();
    // The background before any animation; every row must end with it again.
    const Rgba normal = c->currentBackground();

    // The animation starts right away in the Forwards state.
    c->doAnimation(aniType);
    QCOMPARE(c->aniState(), S::Forwards);
    if (holdMs) {
        QTRY_COMPARE(c->aniState(), S::Holding);
        // While holding, the selected colours are shown, and the reverse waits for the row's hold
        // time.
        QCOMPARE(c->pendingReverseMs(), holdMs);
        QCOMPARE(c->currentBackground(), Design::selectedCellColor());
        QCOMPARE(c->currentLeftTextColor(), Design::selectedTextColor());
    }
    // The 4 s timeout covers the longest hold of 1500 ms plus the animation.
    QTRY_COMPARE_WITH_TIMEOUT(int(c->aniState()), restState, 4000);
    if (restState == int(S::Selected)) {
        QCOMPARE(c->currentBackground(), Design::selectedCellColor());
        QCOMPARE(c->pendingReverseMs(), 0);
        // Type 4 takes the mark away again.
        c->doAnimation(4);
        QCOMPARE(c->aniState(), S::Reverse);
        QTRY_COMPARE(c->aniState(), S::Idle);
    }
    QCOMPARE(c->currentBackground(), normal);
}

void TestListPage::statusGoesOnlyToNamedCells()
{
    std::vector<std::unique_ptr<PageComponent>> cells;
    // A and C listen to 1/1/2, B to 1/2/2, and A also sends to 1/1/1.
    cells.push_back(node("switch", QStringLiteral("A"), QStringLiteral("1/1/2"), {}, {}, QStringLiteral("1/1/1")));
    cells.push_back(node("switch", QStringLiteral("B"), QStringLiteral("1/2/2")));
    cells.push_back(node("switch", QStringLiteral("C"), QStringLiteral("1/1/2")));
    ListPage *p = showPage(std::move(cells));
    for (int i = 0; i < 3; ++i)
        recorder(p, i)->calls.clear();

    // The value is the record's last field. 9/9/9 matches no cell, the G record for 1/1/1 reaches
    // only A, and the last record has no trailing newline.
    p->processStatusData(QStringLiteral("S 1/1/2 1.001 1\nS 9/9/9 1.001 1\nG 1/1/1 1.001 0\nS 1/2/2 5.001\n"
                                        "S 1/2/2 5.001 40"));
    QCOMPARE(recorder(p, 0)->calls, (QStringList{QStringLiteral("S:1/1/2=1"), QStringLiteral("G:1/1/1=0")}));
    // The record with three fields only is ignored.
    QCOMPARE(recorder(p, 1)->calls, QStringList{QStringLiteral("S:1/2/2=40")});
    // C shares A's status group but not its send group, so it gets no G record.
    QCOMPARE(recorder(p, 2)->calls, QStringList{QStringLiteral("S:1/1/2=1")});
}

void TestListPage::startupMakesFirstScreenFirst_data()
{
    QTest::addColumn<int>("design");
    QTest::newRow("classic") << 0;
    QTest::newRow("design one") << 1;
}

void TestListPage::startupMakesFirstScreenFirst()
{
    QFETCH(int, design);
    Design::setDesign(design, 1, false, false);
    const auto makeCells = [] {
        std::vector<std::unique_ptr<PageComponent>> cells;
        // 60 cells are more than one screen.
        for (int i = 0; i < 60; ++i)
            cells.push_back(node("switch", QStringLiteral("Light %1").arg(i), QStringLiteral("1/1/%1").arg(i)));
        return cells;
    };
    // The same page made at once, for the places the cells must end up in.
    ListPage *whole = showPage(makeCells());
    std::vector<QRect> wanted;
    for (BaseCell *c : whole->cells)
        wanted.push_back(c->geometry());
    const int wantedHeight = whole->content()->height();

    // From here on a new page builds only its first screen until finishStartupPages runs.
    ListPage::setStartupDeferral(true);
    ListPage *p = showPage(makeCells());
    const size_t first = p->cells.size();
    // Some cells are built, but not all of them.
    QVERIFY2(first > 1 && first < wanted.size(), qPrintable(QString::number(first)));
    // The first screen is there.
    QVERIFY(p->cells.back()->geometry().bottom() >= p->viewport()->height());
    // A record for a cell still to come is no harm.
    p->processStatusData(QStringLiteral("S 1/1/59 1.001 1"));

    // Builds the missing cells; they must land exactly where the page built in one go placed them,
    // at the same content height.
    ListPage::finishStartupPages();
    QCOMPARE(p->cells.size(), wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i)
        QCOMPARE(p->cells[i]->geometry(), wanted[i]);
    QCOMPARE(p->content()->height(), wantedHeight);
    // The late cells take their status, and the option is over: the next page is made whole.
    RecordingCell *last = recorder(p, int(p->cells.size()) - 1);
    last->calls.clear();
    p->processStatusData(QStringLiteral("S 1/1/59 1.001 1"));
    QCOMPARE(last->calls, QStringList{QStringLiteral("S:1/1/59=1")});
    // Deferral ends with finishStartupPages, so the next page is built complete.
    QCOMPARE(showPage(makeCells())->cells.size(), wanted.size());
}

void TestListPage::hiddenCellsAreRedocked()
{
    // In design one, index 0 is the top spacer, so A, B and C are at indices 1 to 3.
    Design::setDesign(1, 1, false, false);
    std::vector<std::unique_ptr<PageComponent>> cells;
    cells.push_back(node("switch", QStringLiteral("A"), QStringLiteral("1/1/2")));
    cells.push_back(node("switch", QStringLiteral("B"), QStringLiteral("1/2/2")));
    cells.push_back(node("switch", QStringLiteral("C"), QStringLiteral("1/3/2")));
    ListPage *p = showPage(std::move(cells));
    BaseCell *a = p->cells.at(1), *b = p->cells.at(2), *c = p->cells.at(3);
    // Cells are stacked by outerHeight, one right below the other.
    QCOMPARE(b->y(), a->y() + a->outerHeight());
    QCOMPARE(c->y(), b->y() + b->outerHeight());
    QVERIFY(!a->pageComponent->bottomOfGroup);
    QVERIFY(!c->pageComponent->topOfGroup);
    const int contentBefore = p->content()->height();

    // vis = 0 hides the node; iconsVisibilityUpdate re-docks the remaining cells and shrinks the
    // content by the hidden cell's outer height.
    b->pageComponent->vis = 0;
    p->iconsVisibilityUpdate();
    QVERIFY(b->isHidden());
    QCOMPARE(c->y(), a->y() + a->outerHeight());
    QCOMPARE(p->content()->height(), contentBefore - b->outerHeight());

    // Cells stay in node order when shown again.
    b->pageComponent->vis = 1;
    // A cell shown again goes back to its node position, between A and C.
    p->iconsVisibilityUpdate();
    QVERIFY(!b->isHidden());
    QCOMPARE(b->y(), a->y() + a->outerHeight());
    QCOMPARE(c->y(), b->y() + b->outerHeight());

    // The last one goes: the one before it now ends the group, with its shadow margin.
    c->pageComponent->vis = 0;
    p->iconsVisibilityUpdate();
    QVERIFY(b->pageComponent->bottomOfGroup);
    // px(80) + 6 is the height of a cell that ends its group with a shadow margin, as
    // designOneHeights also checks.
    QCOMPARE(b->height(), Design::px(80) + 6);
}

void TestListPage::classicGroupHeaderColours()
{
    auto inverted = node("groupheader", QStringLiteral("Lights"));
    auto plain = node("groupheader", QStringLiteral("Lights"));
    // colorinvert=0 turns the inversion off; a group header without it is inverted.
    plain->extraraw = QStringLiteral("colorinvert=0");
    m_window->resize(300, 100);
    for (auto *pc : {inverted.get(), plain.get()}) {
        BaseCell cell(m_window.get(), pc);
        cell.setGeometry(0, 0, 300, cell.height());
        // Applies the options with empty extra text; the result still differs between the two
        // nodes, which differ only in extraraw.
        cell.setExtra(QString());
        cell.setBgColor(0xFFFFFFFF);
        cell.setFgColor(0xFF102030);
        const bool inv = pc == inverted.get();
        QCOMPARE(cell.headerInverted, inv);
        // A classic group header is 35 px high.
        QCOMPARE(cell.height(), 35);
        // Inverted: the text takes the background colour (white); plain: the text takes the
        // foreground colour.
        QCOMPARE(cell.leftLabel.color, inv ? Rgba(0xFFFFFFFF) : Rgba(0xFF102030));
        const QImage shot = cell.grab().toImage();
        // A pixel near the top right corner: inverted headers fill with the foreground colour,
        // plain ones with the background colour.
        QCOMPARE(shot.pixel(shot.width() - 3, 3), inv ? 0xFF102030u : 0xFFFFFFFFu);
    }
}

void TestListPage::designOneHeights()
{
    Design::setDesign(1, 1, false, false);
    auto pc = node("switch", QStringLiteral("Lamp"));
    pc->bottomShadowMargin = true;
    pc->bottomOfGroup = true;
    BaseCell cell(nullptr, pc.get());
    cell.resize(300, cell.height());
    cell.doLayout(nullptr);
    // A cell at the bottom of its group with a shadow margin is px(80) + 6 high, with an inner
    // height of px(80) and an outer height that adds px(34).
    QCOMPARE(cell.height(), Design::px(80) + 6);
    QCOMPARE(cell.innerHeight, Design::px(80));
    QCOMPARE(cell.outerHeight(), cell.height() + Design::px(34));

    auto header = node("groupheader", QStringLiteral("Rooms"));
    BaseCell h(nullptr, header.get());
    h.prevHasShadow = true;
    h.doLayout(nullptr);
    // A header that follows a shadowed cell is px(40) - 6 high and has no background shape.
    QCOMPARE(h.height(), Design::px(40) - 6);
    QVERIFY(!h.backgroundShape);
}

void TestListPage::backgroundStaysWhileScrolling()
{
    std::vector<std::unique_ptr<PageComponent>> cells;
    for (int i = 0; i < 30; ++i)
        cells.push_back(node("switch", QStringLiteral("Cell %1").arg(i), QStringLiteral("1/1/%1").arg(i)));
    ListPage *p = showPage(std::move(cells), {400, 400});
    QImage bmp(200, 100, QImage::Format_ARGB32);
    bmp.fill(0xFFFF0000);
    // The 200 x 100 picture in mode 2 is scaled to the page width: 400 wide, which makes it 200
    // high, centred at y = (vh - 200) / 2.
    p->setBGimage(bmp, 2);
    p->doLayout(nullptr);
    // Mode 2: the whole picture, centred: 400 wide, 200 high, in the middle of the page.
    const QRectF before = p->backgroundImageRect();
    const int vh = p->viewport()->height();
    QCOMPARE(before, QRectF(0, (vh - 200) / 2.0, 400, 200));
    p->verticalScrollBar()->setValue(250);
    QCOMPARE(p->scrollOffset(), 250);
    // The picture's rect moves down with the scroll offset, so it stays still on screen.
    QCOMPARE(p->backgroundImageRect(), before.translated(0, 250));
    // The click window opened by the scroll.
    QVERIFY(scrolledRecently());
}

std::pair<PageStack *, PageStack *> TestListPage::houseLayout()
{
    QString error;
    // On any failure both stacks come back as nullptr, and the callers QVERIFY them.
    if (!parseProfileXML(houseConfig(), m_config, &error))
        return {};
    m_window->resize(900, 520);
    // basePage now belongs to the controller, so later lookups go through m_controller->basePage.
    m_controller->basePage = std::move(m_config.basePage);
    new Layout(m_window.get(), m_config.xmlStartFrame.get(), m_controller->basePage.get());
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return {};
    // Past the pages' delayed start, which counts as a scroll.
    if (!QTest::qWaitFor([this] { return pagesSettled(m_window.get()); }, 5000))
        return {};
    // Moves the clock past the 400 ms click window that the pages' start opened.
    now += 1000;
    PageStack *menu = nullptr, *content = nullptr;
    for (PageStack *s : m_window->findChildren<PageStack *>())
        (s->lastController()->pc->Name == QLatin1String("House") ? menu : content) = s;
    return {menu, content};
}

void TestListPage::pageLinksOpenInTargetFrame()
{
    const auto [menu, content] = houseLayout();
    QVERIFY(menu && content);
    auto *menuPage = dynamic_cast<ListPage *>(menu->lastController()->page());
    QVERIFY(menuPage);
    PageCell *kitchen = nullptr;
    for (BaseCell *c : menuPage->cells)
        if (c->leftLabel.text == QLatin1String("Kitchen"))
            kitchen = qobject_cast<PageCell *>(c);
    QVERIFY(kitchen);
    // A real mouse click on the Kitchen link.
    QTest::mouseClick(kitchen, Qt::LeftButton, {}, kitchen->rect().center());
    // The link opens its page in the menu frame's target, not in the menu itself.
    QTRY_COMPARE(content->lastController()->pc->Name, QStringLiteral("Kitchen"));
    QCOMPARE(menu->pages().size(), size_t(1));
    // A link inside the content frame opens on top of its page, and back returns to it.
    auto *kitchenPage = dynamic_cast<ListPage *>(content->lastController()->page());
    // Page 4 (Climate) has no PIN in this file's configuration, so it is pushed at once.
    kitchenPage->gotoPage(m_controller->basePage->findPage(4, 0, 15).back());
    QCOMPARE(content->pages().size(), size_t(2));
    QCOMPARE(content->lastController()->pc->Name, QStringLiteral("Climate"));
    content->popPage();
    QCOMPARE(content->lastController()->pc->Name, QStringLiteral("Kitchen"));
}

void TestListPage::subpageLinks_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("opens");
    QTest::newRow("page number") << "3" << "Kitchen";
    // An unknown page number and a value that is not a number both leave the content frame on
    // Living room.
    QTest::newRow("no such page") << "77" << "";
    QTest::newRow("not a number") << "x" << "";
}

void TestListPage::subpageLinks()
{
    QFETCH(QString, value);
    QFETCH(QString, opens);
    const auto [menu, content] = houseLayout();
    QVERIFY(menu && content);
    auto *p = dynamic_cast<ListPage *>(menu->lastController()->page());
    // The link node is not part of the page tree; it lives only for this test.
    auto link = node("subpage", QStringLiteral("Link"), {}, {}, value);
    p->gotoPage(link.get());
    QCOMPARE(content->lastController()->pc->Name, opens.isEmpty() ? QStringLiteral("Living room") : opens);
}

void TestListPage::grabPages_data()
{
    QTest::addColumn<int>("design");
    QTest::addColumn<int>("scheme");
    QTest::newRow("classic") << 0 << 1;
    // Design one is drawn in all six schemes; classic only in scheme 1.
    for (int s = 1; s <= 6; ++s)
        QTest::newRow(qPrintable(QStringLiteral("design one scheme %1").arg(s))) << 1 << s;
}

void TestListPage::grabPages()
{
    QFETCH(int, design);
    QFETCH(int, scheme);
    Design::setDesign(design, scheme, false, false);
    std::vector<std::unique_ptr<PageComponent>> cells;
    cells.push_back(node("groupheader", QStringLiteral("Rooms")));
    cells.push_back(node("page", QStringLiteral("Living room"), {}, QStringLiteral("IconID=0,Image=IM012"),
                         QStringLiteral("2")));
    cells.push_back(node("subpage", QStringLiteral("Kitchen"), {}, {}, QStringLiteral("3")));
    cells.push_back(node("page", QStringLiteral("A rather long page name that does not fit the cell at all"), {},
                         {}, QStringLiteral("4")));
    cells.push_back(node("groupheader", QStringLiteral("Lights")));
    cells.push_back(node("switch", QStringLiteral("Ceiling light"), QStringLiteral("1/1/2")));
    cells.push_back(node("switch", QStringLiteral("Disabled lamp"), QStringLiteral("1/2/2")));
    cells.push_back(node("switch", QStringLiteral("Selected lamp"), QStringLiteral("1/3/2")));
    ListPage *p = showPage(std::move(cells), {420, 640});
    // Design one puts a top spacer first, which shifts every index by one.
    const int off = design == 1 ? 1 : 0;
    // Index 6 is "Disabled lamp" and 5 is "Ceiling light", which gets a value text.
    p->cells.at(size_t(off + 6))->setEnabled(false);
    p->cells.at(size_t(off + 5))->setRightText(QStringLiteral("21.5 \u00B0C"));
    BaseCell *selected = p->cells.at(size_t(off + 7));
    // Type 3 leaves the cell Selected in design one, while classic returns it to Idle.
    selected->doAnimation(3);
    QTRY_COMPARE(selected->aniState(), design == 1 ? BaseCell::AnimationState::Selected
                                                   : BaseCell::AnimationState::Idle);
    const QImage shot = m_window->grab().toImage();
    const QString dir = QString::fromUtf8(HOVRA_GRAB_DIR);
    QDir().mkpath(dir);
    // One file per row: listpage-<design>-<scheme>.png.
    QVERIFY(shot.save(dir + QStringLiteral("/listpage-%1-%2.png").arg(design).arg(scheme)));
    // The page shows its cells: the names of the page links and the value text are drawn where
    // their labels lie.
    QVERIFY(!p->cells.empty());
    // The label keeps the full long name; only its start is checked.
    QCOMPARE(p->cells.at(size_t(off + 3))->leftLabel.text.left(8), QStringLiteral("A rather"));
    // The two page links, the subpage link and the switch with a value must show their names where
    // their labels lie.
    for (int i : {1, 2, 3, 5}) {
        const BaseCell *c = p->cells.at(size_t(off + i));
        QVERIFY2(labelDrawn(shot, c, c->leftLabel, m_window.get()), qPrintable(c->leftLabel.text));
    }
    const BaseCell *valued = p->cells.at(size_t(off + 5));
    QCOMPARE(valued->rightLabel.text, QStringLiteral("21.5 \u00B0C"));
    QVERIFY(labelDrawn(shot, valued, valued->rightLabel, m_window.get()));
}

QTEST_MAIN(TestListPage)
#include "tst_listpage.moc"
