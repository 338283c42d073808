// The base cell, the page link and the list page: which cell each node gets, the click,
// long-tap, animation and enabled rules, status routing, visibility re-docking, page links
// opening their pages in the right frame, and how pages look in every design.

#include "Clock.h"
#include "Dialogs.h"
#include "DomusController.h"
#include "LocalImage.h"
#include "PageTestUtil.h"
#include "ThovraBaseCell.h"
#include "ThovraFrame.h"
#include "ThovraLayout.h"
#include "ThovraListPage.h"
#include "ThovraPageCell.h"
#include "ThovraPageHeader.h"
#include "ThovraPages.h"
#include "hDesign.h"
#include "hovraBase.h"
#include "hovraProfileXML.h"

#include <QDir>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A cell that records what the page and the user ask of it.
class TRecordingCell : public ThovraBaseCell
{
public:
    TRecordingCell(QWidget *owner, ThovraPageComponent *pc) : ThovraBaseCell(owner, pc) {}
    void Setextra(const QString &e) override
    {
        ThovraBaseCell::Setextra(e);
        calls << QStringLiteral("extra:") + e;
    }
    void setValue(const QString &id, const QString &, const QString &value, int tag) override
    {
        calls << QStringLiteral("value:%1=%2/%3").arg(id, value).arg(tag);
    }
    void processStatusString(const QString &group, const QString &value, const QString &ttype) override
    {
        ThovraBaseCell::processStatusString(group, value, ttype);
        calls << QStringLiteral("S:%1=%2").arg(group, value);
    }
    void processGroupString(const QString &group, const QString &value, const QString &) override
    {
        calls << QStringLiteral("G:%1=%2").arg(group, value);
    }
    void statusRouting(QStringList &s, QStringList &g, bool &allS, bool &allG) const override
    {
        ThovraBaseCell::statusRouting(s, g, allS, allG);
        if (pagecomponent && !pagecomponent->sendgroup.isEmpty())
            g << pagecomponent->sendgroup;
    }
    void SelectCell(QObject *Sender) override
    {
        if (selectBase(Sender))
            calls << QStringLiteral("click");
    }
    bool doLongTap(double x, double y) override
    {
        calls << QStringLiteral("longtap");
        return true;
    }
    QStringList calls;
};

std::unique_ptr<ThovraPageComponent> node(const char *type, const QString &name = {}, const QString &statusgroup = {},
                                          const QString &extra = {}, const QString &value = {},
                                          const QString &sendgroup = {})
{
    return ThovraPageComponent::make(QLatin1String(type), name, statusgroup, sendgroup, value, extra);
}

} // namespace

class tst_ListPage : public QObject, public TPageTestEnv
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
    ThovraListPage *showPage(std::vector<std::unique_ptr<ThovraPageComponent>> cells, QSize size = {420, 600});
    TRecordingCell *recorder(ThovraListPage *p, int i) const;
    // The stand-in's house in a 900 x 520 window: its menu stack and its content stack.
    std::pair<ThovraPages *, ThovraPages *> houseLayout();

    ParsedConfiguration m_config;
};

void tst_ListPage::initTestCase()
{
    ThovraListPage::registerCellKind(QStringLiteral("switch"), [](QWidget *owner, ThovraPageComponent *pc, bool) {
        return new TRecordingCell(owner, pc);
    });
    ThovraListPage::registerCellKind(QStringLiteral("tempc"), [](QWidget *owner, ThovraPageComponent *pc, bool) {
        return new TRecordingCell(owner, pc);
    });
}

void tst_ListPage::init()
{
    setUpEnv();
    useTestClock();
}

void tst_ListPage::cleanup()
{
    ThovraListPage::setStartupDeferral(false);
    tearDownEnv();
    m_config = ParsedConfiguration();
}

ThovraListPage *tst_ListPage::showPage(std::vector<std::unique_ptr<ThovraPageComponent>> cells, QSize size)
{
    return showCellPage(m_window, m_root, QStringLiteral("Hall"), std::move(cells), size, now);
}

TRecordingCell *tst_ListPage::recorder(ThovraListPage *p, int i) const
{
    return dynamic_cast<TRecordingCell *>(p->cells.at(size_t(i)));
}

void tst_ListPage::cellPerKind_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("leftText");

    QTest::newRow("page link") << "page" << "Kitchen" << "ThovraPageCell" << "Kitchen";
    QTest::newRow("subpage link") << "subpage" << "Garden" << "ThovraPageCell" << "Garden";
    QTest::newRow("group header in capitals") << "groupheader" << "Lights" << "ThovraBaseCell" << "LIGHTS";
    QTest::newRow("kind this build lacks") << "sonos" << "Music" << "ThovraBaseCell" << "";
    QTest::newRow("markup stays text") << "page" << "<b>Attic</b>" << "ThovraPageCell" << "<b>Attic</b>";
}

void tst_ListPage::cellPerKind()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, leftText);
    std::vector<std::unique_ptr<ThovraPageComponent>> cells;
    cells.push_back(ThovraPageComponent::make(type, name, {}, {}, QStringLiteral("2")));
    ThovraListPage *p = showPage(std::move(cells));
    QCOMPARE(p->cells.size(), size_t(1));
    ThovraBaseCell *c = p->cells.front();
    QCOMPARE(QString::fromLatin1(c->metaObject()->className()), className);
    QCOMPARE(c->leftLabel.text, leftText);
    QCOMPARE(c->isHeader, type == QLatin1String("groupheader"));
}

void tst_ListPage::builtInOptionsComeFirst()
{
    std::vector<std::unique_ptr<ThovraPageComponent>> cells;
    cells.push_back(node("tempc", QStringLiteral("Hall"), QStringLiteral("1/3/2"), QStringLiteral("units=*s;K")));
    ThovraListPage *p = showPage(std::move(cells));
    TRecordingCell *c = recorder(p, 0);
    QVERIFY(c);
    const QStringList extras = c->calls.filter(QStringLiteral("extra:"));
    // The units of the kind, then the node's own options, which win.
    QCOMPARE(extras.first(), QStringLiteral("extra:units=*s;*g;C"));
    QCOMPARE(extras.last(), QStringLiteral("extra:units=*s;K"));
    QVERIFY(c->calls.contains(QStringLiteral("value:1/3/2=0/0")));
    QCOMPARE(c->leftLabel.text, QStringLiteral("Hall"));
    QCOMPARE(ThovraBaseCell::unescapeText(QStringLiteral("*S;*g;C *P; *e;*k;*i;*N;*2;*3;")),
             QString::fromUtf8(" \u00B0C % \u20AC,=&\u00B2\u00B3"));
}

void tst_ListPage::emptyStartupAndTopSpacer_data()
{
    QTest::addColumn<int>("design");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("cellCount");
    QTest::addColumn<bool>("spacerFirst");
    QTest::newRow("classic page") << 0 << "page" << 2 << false;
    QTest::newRow("design one page") << 1 << "page" << 3 << true;
    QTest::newRow("classic empty start") << 0 << "emptystartup" << 1 << false;
    QTest::newRow("design one empty start") << 1 << "emptystartup" << 1 << false;
}

void tst_ListPage::emptyStartupAndTopSpacer()
{
    QFETCH(int, design);
    QFETCH(QString, type);
    QFETCH(int, cellCount);
    QFETCH(bool, spacerFirst);
    hDesign::setDesign(design, 1, false, false);
    m_root = ThovraPageComponent::make(type, QStringLiteral("Home"), {}, {}, QStringLiteral("1"));
    auto section = node("section");
    section->addChildComponent(node("switch", QStringLiteral("Lamp"), QStringLiteral("1/1/2")));
    section->addChildComponent(node("page", QStringLiteral("Kitchen"), {}, {}, QStringLiteral("3")));
    m_root->addChildComponent(std::move(section));
    m_root->Init();
    m_window->resize(400, 500);
    auto *stack = new ThovraPages(m_window.get(), nullptr, m_root.get());
    auto *p = dynamic_cast<ThovraListPage *>(stack->lastController()->page());
    QVERIFY(p);
    QCOMPARE(int(p->cells.size()), cellCount);
    QCOMPARE(p->cells.front()->isTopSpacer, spacerFirst);
    if (spacerFirst)
        QCOMPARE(p->cells.front()->height(), hDesign::px(20));
}

void tst_ListPage::eisLetterCode_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("letter and point keep the point") << "A.001" << "10.001";
    QTest::newRow("K is 20") << "K.005" << "20.005";
    QTest::newRow("letter and digit") << "B1001" << "11001";
    QTest::newRow("plain type") << "5.001" << "5.001";
    QTest::newRow("beyond K") << "L.001" << "L.001";
    QTest::newRow("lower case") << "a.001" << "a.001";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("letter alone") << "A" << "A";
}

void tst_ListPage::eisLetterCode()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    ThovraBaseCell cell(nullptr, nullptr);
    cell.SetEIS(in);
    QCOMPARE(cell.EIS(), out);
}

void tst_ListPage::disabledNameColour_data()
{
    QTest::addColumn<quint32>("fg");
    QTest::addColumn<quint32>("expected");
    QTest::newRow("alpha halved") << quint32(0xFF202020) << quint32(0x7F202020);
    QTest::newRow("no colour yet: untouched") << quint32(0) << quint32(0x11223344);
}

void tst_ListPage::disabledNameColour()
{
    QFETCH(quint32, fg);
    QFETCH(quint32, expected);
    auto pc = node("switch", QStringLiteral("Lamp"));
    ThovraBaseCell cell(nullptr, pc.get());
    cell.leftLabel.color = 0x11223344;
    if (fg)
        cell.SetfgColor(fg);
    cell.setEnabled(false);
    QCOMPARE(cell.leftLabel.color, TColor(expected));
    QVERIFY(cell.doNotSelectCell);
    cell.setEnabled(true);
    QCOMPARE(cell.leftLabel.color, fg ? TColor(fg) : TColor(0x11223344));
}

void tst_ListPage::clickRules()
{
    std::vector<std::unique_ptr<ThovraPageComponent>> cells;
    cells.push_back(node("switch", QStringLiteral("Lamp"), QStringLiteral("1/1/2")));
    ThovraListPage *p = showPage(std::move(cells));
    TRecordingCell *c = recorder(p, 0);
    const QPoint mid = c->rect().center();
    auto clicks = [&] { return c->calls.count(QStringLiteral("click")); };

    QTest::mouseClick(c, Qt::LeftButton, {}, mid);
    QCOMPARE(clicks(), 1);

    // Within 400 ms of a scroll a click does not count; from 400 ms on it does.
    markScrollMoment();
    now += 399;
    QTest::mouseClick(c, Qt::LeftButton, {}, mid);
    QCOMPARE(clicks(), 1);
    now += 1;
    QTest::mouseClick(c, Qt::LeftButton, {}, mid);
    QCOMPARE(clicks(), 2);

    c->setEnabled(false);
    QTest::mouseClick(c, Qt::LeftButton, {}, mid);
    QCOMPARE(clicks(), 2);
    c->setEnabled(true);

    int asked = 0;
    c->onClickCheck = [&] { return ++asked > 1; };
    QTest::mouseClick(c, Qt::LeftButton, {}, mid);
    QCOMPARE(clicks(), 2);
    QTest::mouseClick(c, Qt::LeftButton, {}, mid);
    QCOMPARE(clicks(), 3);

    // A press released outside the cell is no click.
    QTest::mousePress(c, Qt::LeftButton, {}, mid);
    QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(mid.x(), c->height() + 40));
    QCOMPARE(clicks(), 3);

    // Confirmation goes to the page's question; without a page the answer is no.
    QStringList questions;
    dialogHooks().okCancel = [&](const QString &, const QString &msg) {
        questions << msg;
        return true;
    };
    QVERIFY(c->Confirm(c, QStringLiteral("Are you sure?")));
    QCOMPARE(questions, QStringList{QStringLiteral("Are you sure?")});
    ThovraBaseCell loose(nullptr, nullptr);
    QVERIFY(!loose.Confirm(&loose, QStringLiteral("Are you sure?")));
}

void tst_ListPage::longTap()
{
    std::vector<std::unique_ptr<ThovraPageComponent>> cells;
    cells.push_back(node("switch", QStringLiteral("Lamp"), QStringLiteral("1/1/2")));
    ThovraListPage *p = showPage(std::move(cells));
    TRecordingCell *c = recorder(p, 0);
    const QPoint mid = c->rect().center();

    QTest::mousePress(c, Qt::LeftButton, {}, mid);
    QTRY_VERIFY_WITH_TIMEOUT(c->calls.contains(QStringLiteral("longtap")), 3000);
    QTest::mouseRelease(c, Qt::LeftButton, {}, mid);
    // A handled long tap is not also a click.
    QCOMPARE(c->calls.count(QStringLiteral("click")), 0);

    // A short press is a click, never a long tap; a disabled cell ignores long taps.
    c->calls.clear();
    QTest::mouseClick(c, Qt::LeftButton, {}, mid);
    QTest::qWait(ThovraBaseCell::kLongTapMs + 100);
    QCOMPARE(c->calls, QStringList{QStringLiteral("click")});
    c->calls.clear();
    c->setEnabled(false);
    QTest::mousePress(c, Qt::LeftButton, {}, mid);
    QTest::qWait(ThovraBaseCell::kLongTapMs + 100);
    QTest::mouseRelease(c, Qt::LeftButton, {}, mid);
    QVERIFY(c->calls.isEmpty());
}

void tst_ListPage::selectionAnimation_data()
{
    QTest::addColumn<int>("design");
    QTest::addColumn<int>("aniType");
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<int>("restState");
    using S = ThovraBaseCell::TAniState;
    QTest::newRow("design one, type 1") << 1 << 1 << 700 << int(S::Idle);
    QTest::newRow("design one, type 2") << 1 << 2 << 1500 << int(S::Idle);
    QTest::newRow("design one, type 3 stays") << 1 << 3 << 0 << int(S::Selected);
    QTest::newRow("classic flash") << 0 << 1 << 0 << int(S::Idle);
}

void tst_ListPage::selectionAnimation()
{
    QFETCH(int, design);
    QFETCH(int, aniType);
    QFETCH(int, holdMs);
    QFETCH(int, restState);
    using S = ThovraBaseCell::TAniState;
    hDesign::setDesign(design, 1, false, false);
    std::vector<std::unique_ptr<ThovraPageComponent>> cells;
    cells.push_back(node("switch", QStringLiteral("Lamp"), QStringLiteral("1/1/2")));
    ThovraListPage *p = showPage(std::move(cells));
    ThovraBaseCell *c = p->cells.back();
    const TColor normal = c->currentBackground();

    c->DoAnimation(aniType);
    QCOMPARE(c->aniState(), S::Forwards);
    if (holdMs) {
        QTRY_COMPARE(c->aniState(), S::Holding);
        QCOMPARE(c->pendingReverseMs(), holdMs);
        QCOMPARE(c->currentBackground(), hDesign::selectedCellColor());
        QCOMPARE(c->currentLeftTextColor(), hDesign::selectedTextColor());
    }
    QTRY_COMPARE_WITH_TIMEOUT(int(c->aniState()), restState, 4000);
    if (restState == int(S::Selected)) {
        QCOMPARE(c->currentBackground(), hDesign::selectedCellColor());
        QCOMPARE(c->pendingReverseMs(), 0);
        // Type 4 takes the mark away again.
        c->DoAnimation(4);
        QCOMPARE(c->aniState(), S::Reverse);
        QTRY_COMPARE(c->aniState(), S::Idle);
    }
    QCOMPARE(c->currentBackground(), normal);
}

void tst_ListPage::statusGoesOnlyToNamedCells()
{
    std::vector<std::unique_ptr<ThovraPageComponent>> cells;
    cells.push_back(node("switch", QStringLiteral("A"), QStringLiteral("1/1/2"), {}, {}, QStringLiteral("1/1/1")));
    cells.push_back(node("switch", QStringLiteral("B"), QStringLiteral("1/2/2")));
    cells.push_back(node("switch", QStringLiteral("C"), QStringLiteral("1/1/2")));
    ThovraListPage *p = showPage(std::move(cells));
    for (int i = 0; i < 3; ++i)
        recorder(p, i)->calls.clear();

    p->processStatusData(QStringLiteral("S 1/1/2 1.001 1\nS 9/9/9 1.001 1\nG 1/1/1 1.001 0\nS 1/2/2 5.001\n"
                                        "S 1/2/2 5.001 40"));
    QCOMPARE(recorder(p, 0)->calls, (QStringList{QStringLiteral("S:1/1/2=1"), QStringLiteral("G:1/1/1=0")}));
    // The record with three fields only is ignored.
    QCOMPARE(recorder(p, 1)->calls, QStringList{QStringLiteral("S:1/2/2=40")});
    QCOMPARE(recorder(p, 2)->calls, QStringList{QStringLiteral("S:1/1/2=1")});
}

void tst_ListPage::startupMakesFirstScreenFirst_data()
{
    QTest::addColumn<int>("design");
    QTest::newRow("classic") << 0;
    QTest::newRow("design one") << 1;
}

void tst_ListPage::startupMakesFirstScreenFirst()
{
    QFETCH(int, design);
    hDesign::setDesign(design, 1, false, false);
    const auto makeCells = [] {
        std::vector<std::unique_ptr<ThovraPageComponent>> cells;
        for (int i = 0; i < 60; ++i)
            cells.push_back(node("switch", QStringLiteral("Light %1").arg(i), QStringLiteral("1/1/%1").arg(i)));
        return cells;
    };
    // The same page made at once, for the places the cells must end up in.
    ThovraListPage *whole = showPage(makeCells());
    std::vector<QRect> wanted;
    for (ThovraBaseCell *c : whole->cells)
        wanted.push_back(c->geometry());
    const int wantedHeight = whole->content()->height();

    ThovraListPage::setStartupDeferral(true);
    ThovraListPage *p = showPage(makeCells());
    const size_t first = p->cells.size();
    QVERIFY2(first > 1 && first < wanted.size(), qPrintable(QString::number(first)));
    // The first screen is there.
    QVERIFY(p->cells.back()->geometry().bottom() >= p->viewport()->height());
    // A record for a cell still to come is no harm.
    p->processStatusData(QStringLiteral("S 1/1/59 1.001 1"));

    ThovraListPage::finishStartupPages();
    QCOMPARE(p->cells.size(), wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i)
        QCOMPARE(p->cells[i]->geometry(), wanted[i]);
    QCOMPARE(p->content()->height(), wantedHeight);
    // The late cells take their status, and the option is over: the next page is made whole.
    TRecordingCell *last = recorder(p, int(p->cells.size()) - 1);
    last->calls.clear();
    p->processStatusData(QStringLiteral("S 1/1/59 1.001 1"));
    QCOMPARE(last->calls, QStringList{QStringLiteral("S:1/1/59=1")});
    QCOMPARE(showPage(makeCells())->cells.size(), wanted.size());
}

void tst_ListPage::hiddenCellsAreRedocked()
{
    hDesign::setDesign(1, 1, false, false);
    std::vector<std::unique_ptr<ThovraPageComponent>> cells;
    cells.push_back(node("switch", QStringLiteral("A"), QStringLiteral("1/1/2")));
    cells.push_back(node("switch", QStringLiteral("B"), QStringLiteral("1/2/2")));
    cells.push_back(node("switch", QStringLiteral("C"), QStringLiteral("1/3/2")));
    ThovraListPage *p = showPage(std::move(cells));
    ThovraBaseCell *a = p->cells.at(1), *b = p->cells.at(2), *c = p->cells.at(3);
    QCOMPARE(b->y(), a->y() + a->outerHeight());
    QCOMPARE(c->y(), b->y() + b->outerHeight());
    QVERIFY(!a->pagecomponent->bottomOfGroup);
    QVERIFY(!c->pagecomponent->topOfGroup);
    const int contentBefore = p->content()->height();

    b->pagecomponent->vis = 0;
    p->iconsVisibilityUpdate();
    QVERIFY(b->isHidden());
    QCOMPARE(c->y(), a->y() + a->outerHeight());
    QCOMPARE(p->content()->height(), contentBefore - b->outerHeight());

    // Cells stay in node order when shown again.
    b->pagecomponent->vis = 1;
    p->iconsVisibilityUpdate();
    QVERIFY(!b->isHidden());
    QCOMPARE(b->y(), a->y() + a->outerHeight());
    QCOMPARE(c->y(), b->y() + b->outerHeight());

    // The last one goes: the one before it now ends the group, with its shadow margin.
    c->pagecomponent->vis = 0;
    p->iconsVisibilityUpdate();
    QVERIFY(b->pagecomponent->bottomOfGroup);
    QCOMPARE(b->height(), hDesign::px(80) + 6);
}

void tst_ListPage::classicGroupHeaderColours()
{
    auto inverted = node("groupheader", QStringLiteral("Lights"));
    auto plain = node("groupheader", QStringLiteral("Lights"));
    plain->extraraw = QStringLiteral("colorinvert=0");
    m_window->resize(300, 100);
    for (auto *pc : {inverted.get(), plain.get()}) {
        ThovraBaseCell cell(m_window.get(), pc);
        cell.setGeometry(0, 0, 300, cell.height());
        cell.Setextra(QString());
        cell.SetbgColor(0xFFFFFFFF);
        cell.SetfgColor(0xFF102030);
        const bool inv = pc == inverted.get();
        QCOMPARE(cell.headerinvers, inv);
        QCOMPARE(cell.height(), 35);
        QCOMPARE(cell.leftLabel.color, inv ? TColor(0xFFFFFFFF) : TColor(0xFF102030));
        const QImage shot = cell.grab().toImage();
        QCOMPARE(shot.pixel(shot.width() - 3, 3), inv ? 0xFF102030u : 0xFFFFFFFFu);
    }
}

void tst_ListPage::designOneHeights()
{
    hDesign::setDesign(1, 1, false, false);
    auto pc = node("switch", QStringLiteral("Lamp"));
    pc->BottomShadowMargin = true;
    pc->bottomOfGroup = true;
    ThovraBaseCell cell(nullptr, pc.get());
    cell.resize(300, cell.height());
    cell.doLayout(nullptr);
    QCOMPARE(cell.height(), hDesign::px(80) + 6);
    QCOMPARE(cell.innerHeight, hDesign::px(80));
    QCOMPARE(cell.outerHeight(), cell.height() + hDesign::px(34));

    auto header = node("groupheader", QStringLiteral("Rooms"));
    ThovraBaseCell h(nullptr, header.get());
    h.prevHasShadow = true;
    h.doLayout(nullptr);
    QCOMPARE(h.height(), hDesign::px(40) - 6);
    QVERIFY(!h.bgdesign);
}

void tst_ListPage::backgroundStaysWhileScrolling()
{
    std::vector<std::unique_ptr<ThovraPageComponent>> cells;
    for (int i = 0; i < 30; ++i)
        cells.push_back(node("switch", QStringLiteral("Cell %1").arg(i), QStringLiteral("1/1/%1").arg(i)));
    ThovraListPage *p = showPage(std::move(cells), {400, 400});
    QImage bmp(200, 100, QImage::Format_ARGB32);
    bmp.fill(0xFFFF0000);
    p->setBGimage(bmp, 2);
    p->doLayout(nullptr);
    // Mode 2: the whole picture, centred: 400 wide, 200 high, in the middle of the page.
    const QRectF before = p->BGimageRect();
    const int vh = p->viewport()->height();
    QCOMPARE(before, QRectF(0, (vh - 200) / 2.0, 400, 200));
    p->verticalScrollBar()->setValue(250);
    QCOMPARE(p->scrollOffset(), 250);
    QCOMPARE(p->BGimageRect(), before.translated(0, 250));
    // The click window opened by the scroll.
    QVERIFY(scrolledRecently());
}

std::pair<ThovraPages *, ThovraPages *> tst_ListPage::houseLayout()
{
    QString error;
    if (!parseProfileXML(houseConfig(), m_config, &error))
        return {};
    m_window->resize(900, 520);
    m_domus->basePage = std::move(m_config.basePage);
    new ThovraLayout(m_window.get(), m_config.XMLstartFrame.get(), m_domus->basePage.get());
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return {};
    // Past the pages' delayed start, which counts as a scroll.
    QTest::qWait(400);
    now += 1000;
    ThovraPages *menu = nullptr, *content = nullptr;
    for (ThovraPages *s : m_window->findChildren<ThovraPages *>())
        (s->lastController()->pc->Name == QLatin1String("House") ? menu : content) = s;
    return {menu, content};
}

void tst_ListPage::pageLinksOpenInTargetFrame()
{
    const auto [menu, content] = houseLayout();
    QVERIFY(menu && content);
    auto *menuPage = dynamic_cast<ThovraListPage *>(menu->lastController()->page());
    QVERIFY(menuPage);
    ThovraPageCell *kitchen = nullptr;
    for (ThovraBaseCell *c : menuPage->cells)
        if (c->leftLabel.text == QLatin1String("Kitchen"))
            kitchen = qobject_cast<ThovraPageCell *>(c);
    QVERIFY(kitchen);
    QTest::mouseClick(kitchen, Qt::LeftButton, {}, kitchen->rect().center());
    // The link opens its page in the menu frame's target, not in the menu itself.
    QTRY_COMPARE(content->lastController()->pc->Name, QStringLiteral("Kitchen"));
    QCOMPARE(menu->pages().size(), size_t(1));
    // A link inside the content frame opens on top of its page, and back returns to it.
    auto *kitchenPage = dynamic_cast<ThovraListPage *>(content->lastController()->page());
    kitchenPage->GotoPage(m_domus->basePage->findPage(4, 0, 15).back());
    QCOMPARE(content->pages().size(), size_t(2));
    QCOMPARE(content->lastController()->pc->Name, QStringLiteral("Climate"));
    content->popPage();
    QCOMPARE(content->lastController()->pc->Name, QStringLiteral("Kitchen"));
}

void tst_ListPage::subpageLinks_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("opens");
    QTest::newRow("page number") << "3" << "Kitchen";
    QTest::newRow("no such page") << "77" << "";
    QTest::newRow("not a number") << "x" << "";
}

void tst_ListPage::subpageLinks()
{
    QFETCH(QString, value);
    QFETCH(QString, opens);
    const auto [menu, content] = houseLayout();
    QVERIFY(menu && content);
    auto *p = dynamic_cast<ThovraListPage *>(menu->lastController()->page());
    auto link = node("subpage", QStringLiteral("Link"), {}, {}, value);
    p->GotoPage(link.get());
    QCOMPARE(content->lastController()->pc->Name, opens.isEmpty() ? QStringLiteral("Living room") : opens);
}

void tst_ListPage::grabPages_data()
{
    QTest::addColumn<int>("design");
    QTest::addColumn<int>("scheme");
    QTest::newRow("classic") << 0 << 1;
    for (int s = 1; s <= 6; ++s)
        QTest::newRow(qPrintable(QStringLiteral("design one scheme %1").arg(s))) << 1 << s;
}

void tst_ListPage::grabPages()
{
    QFETCH(int, design);
    QFETCH(int, scheme);
    hDesign::setDesign(design, scheme, false, false);
    std::vector<std::unique_ptr<ThovraPageComponent>> cells;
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
    ThovraListPage *p = showPage(std::move(cells), {420, 640});
    const int off = design == 1 ? 1 : 0;
    p->cells.at(size_t(off + 6))->setEnabled(false);
    p->cells.at(size_t(off + 5))->setRightText(QStringLiteral("21.5 \u00B0C"));
    ThovraBaseCell *selected = p->cells.at(size_t(off + 7));
    selected->DoAnimation(3);
    QTRY_COMPARE(selected->aniState(), design == 1 ? ThovraBaseCell::TAniState::Selected
                                                   : ThovraBaseCell::TAniState::Idle);
    const QImage shot = m_window->grab().toImage();
    const QString dir = QString::fromUtf8(HOVRA_GRAB_DIR);
    QDir().mkpath(dir);
    QVERIFY(shot.save(dir + QStringLiteral("/listpage-%1-%2.png").arg(design).arg(scheme)));
    // The page shows its cells: the name of the first page link is drawn where it lies.
    QVERIFY(!p->cells.empty());
    QCOMPARE(p->cells.at(size_t(off + 3))->leftLabel.text.left(8), QStringLiteral("A rather"));
}

QTEST_MAIN(tst_ListPage)
#include "tst_listpage.moc"
