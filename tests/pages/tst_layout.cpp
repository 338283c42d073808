// The layout and its frames: frame sizing and docking, the house configuration's frames and
// first pages, navigation into target frames and back, PIN-protected pages, status text
// reaching every page, the value refresh, alerts, the killed phase, and grabs of the layout in
// the classic design and a dark scheme of design one.

#include "Controller.h"
#include "LocalImageCache.h"
#include "PageTestEnv.h"
#include "Alerts.h"
#include "Connector.h"
#include "Frame.h"
#include "FrameInfo.h"
#include "Layout.h"
#include "PageHeader.h"
#include "PageStack.h"
#include "Clock.h"
#include "Dialogs.h"
#include "Design.h"
#include "Helpers.h"
#include "ProfileXml.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// One sub-frame for splitFrame, as the data rows use it: pt holds the sizing kind ("x" for the
// fixed rows, "r" for the share rows, "p" for the percentage rows), pv its size, pm its minimum
// length, and align its docking.
struct Sub
{
    QString pt;
    int pv = 0;
    int pm = 0;
    // "d" is the default docking; the rows also use "r", "mr", "ml" and "b", and the expected
    // starts show where each of these places its frame.
    QString align = QStringLiteral("d");
};

// Builds a root FrameInfo of the given split type with one child per Sub, in list order. The
// caller owns the result and must keep it alive while the Layout built from it is in use.
std::unique_ptr<FrameInfo> splitFrame(const QString &type, const QList<Sub> &subs)
{
    auto root = std::make_unique<FrameInfo>();
    root->frameType = type;
    // Children get the ids 10, 11, 12, … in Sub order.
    int id = 10;
    for (const Sub &s : subs) {
        auto c = std::make_unique<FrameInfo>();
        c->framePt = s.pt;
        c->framePv = s.pv;
        c->framePm = s.pm;
        c->frameAlign = s.align;
        c->frameId = id++;
        root->children.push_back(std::move(c));
    }
    return root;
}

} // namespace

// PageTestEnv supplies the window, the controller, the recorded page calls and
// setUpEnv/tearDownEnv; QObject makes the private slots test functions.
class TestLayout : public QObject, public PageTestEnv
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void frameSizing_data();
    void frameSizing();
    void houseFramesAndFirstPages();
    void navigation();
    void pinProtectedPages_data();
    void pinProtectedPages();
    void statusTextReachesEveryPage();
    void valueRefresh();
    void alerts_data();
    void alerts();
    void alertMessagePlaceholders();
    void alertSnapshot();
    void fullViewAndKilledPhase();
    void grabs_data();
    void grabs();

private:
    // Sizes the window first, then builds the Layout from the house configuration's start frame
    // and base page, and shows the window. At the default 1000 x 700 the menu frame is 320 wide
    // and the content frame 680, as the geometry checks expect.
    Layout *houseLayout(QSize size = QSize(1000, 700));
    // Looks the frame up in the current layout without any null check, so houseLayout must have
    // run and the id must exist.
    PageStack *stackOfFrame(int id) const { return m_layout->frame->getFrameById(id)->page; }

    ParsedConfiguration m_config;
    Layout *m_layout = nullptr;
    // Every DeviceRequest the environment hands out lands here; tests clear it before counting
    // what one step sends.
    QList<DeviceRequest *> m_sent;
    // Titles of the PIN dialogs raised so far; pinProtectedPages expects exactly one per protected
    // page opened.
    QStringList m_pinAsked;
    // What the fake PIN dialog "types"; an empty QString is the "nothing typed" case.
    QString m_pinTyped;
};

void TestLayout::init()
{
    m_sent.clear();
    setUpEnv([this](DeviceRequest *r) { m_sent << r; });
    useRecordingPages();
    m_pinAsked.clear();
    m_pinTyped.clear();
    // The fake PIN dialog records its title and answers at once with accept's verdict on
    // m_pinTyped. pinProtectedPages still sees the page change only after processEvents, so the
    // delay comes from the layout, not from this hook.
    dialogHooks().pin = [this](const QString &title, std::function<bool(const QString &)> accept, QuestionAnswer reply) {
        m_pinAsked << title;
        reply(accept(m_pinTyped));
    };

    QString xml = houseConfig();
    QVERIFY(!xml.isEmpty());
    // The climate page asks for a PIN.
    const QString climate = QStringLiteral("<desc>Climate</desc><statusgroup></statusgroup><sendgroup></sendgroup>"
                                           "<value>4</value><extra>");
    QVERIFY(xml.contains(climate));
    // Appends PIN=1234 to the start of the climate page's extra text, so only that page asks for a
    // PIN.
    xml.replace(climate, climate + QStringLiteral("PIN=1234"));
    QString error;
    // qPrintable puts the parser's error text into the failure message.
    QVERIFY2(parseProfileXML(xml, m_config, &error), qPrintable(error));
    // The alerts are moved to the controller, leaving m_config.alerts moved-from, so the tests
    // reach alerts only through m_controller->alerts.
    m_controller->alerts = std::move(m_config.alerts);
}

void TestLayout::cleanup()
{
    tearDownEnv();
    // m_layout is a plain pointer, and it is reset here together with the environment's teardown.
    m_layout = nullptr;
    // alerts() installs shell hooks that capture its local variables by reference, so they must
    // not outlive that test.
    shellHooks() = ShellHooks();
    // alerts() also points the clock at a lambda that reads a local QDateTime by reference.
    Clock::setNowForTests({});
    m_config = ParsedConfiguration();
}

Layout *TestLayout::houseLayout(QSize size)
{
    m_window->resize(size);
    // The Layout is built with the window as its first argument and also registers itself as the
    // controller's layout target (see houseFramesAndFirstPages).
    m_layout = new Layout(m_window.get(), m_config.xmlStartFrame.get(), m_config.basePage.get());
    m_window->show();
    return m_layout;
}

void TestLayout::frameSizing_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<Sub>>("subs");
    // Per sub-frame: its start and length along the frame, -1 -1 when hidden.
    QTest::addColumn<QList<int>>("expected");

    const QString h = QStringLiteral("h"), v = QStringLiteral("v");
    // 1000 wide: the fixed frame takes 300, and the two shares split the remaining 700 into 350
    // each, starting at 300 and 650.
    QTest::newRow("fixed and two shares") << h << 1000 << QList<Sub>{{"x", 300}, {"r"}, {"r"}}
                                          << QList<int>{0, 300, 300, 350, 650, 350};
    // A fixed frame of 300 with a minimum of 300 does not fit into 250 and is hidden; the two
    // shares then split all 250 into 125 each.
    QTest::newRow("fixed frame below its minimum") << h << 250 << QList<Sub>{{"x", 300, 300}, {"r"}, {"r"}}
                                                   << QList<int>{-1, -1, 0, 125, 125, 125};
    // After the fixed 650 only 350 remain, which is less than the share's minimum of 400, so the
    // share is hidden.
    QTest::newRow("share below its minimum") << h << 1000 << QList<Sub>{{"x", 650}, {"r", 0, 400}}
                                             << QList<int>{0, 650, -1, -1};
    // 50 percent of 800 would be 400, but only 200 remain after the fixed 600, so the percentage
    // frame gets 200.
    QTest::newRow("percentage gets only the rest") << h << 800 << QList<Sub>{{"x", 600}, {"p", 50}}
                                                   << QList<int>{0, 600, 600, 200};
    // The fixed 300 is cut down to the frame's 200, and the share gets nothing, so it is hidden.
    QTest::newRow("fixed larger than the frame") << h << 200 << QList<Sub>{{"x", 300}, {"r"}}
                                                 << QList<int>{0, 200, -1, -1};
    // Traced on 1000: "ml" 50 sits at 0, "mr" 200 ends at the far right (800), "r" 100 sits just
    // before it (700), and the share fills 50..700, which is 650.
    QTest::newRow("docked right and most right")
        << h << 1000 << QList<Sub>{{"x", 100, 0, "r"}, {"x", 200, 0, "mr"}, {"r"}, {"x", 50, 0, "ml"}}
        << QList<int>{700, 100, 800, 200, 50, 650, 0, 50};
    // Vertical 600: the "b" frame of 60 sits at 540, 25 percent gives 150 from the top, and the
    // share fills 150..540, which is 390.
    QTest::newRow("top to bottom") << v << 600 << QList<Sub>{{"x", 60, 0, "b"}, {"p", 25}, {"r"}}
                                   << QList<int>{540, 60, 0, 150, 150, 390};
}

void TestLayout::frameSizing()
{
    QFETCH(QString, type);
    QFETCH(int, length);
    QFETCH(QList<Sub>, subs);
    QFETCH(QList<int>, expected);

    const bool h = type == QLatin1String("h");
    // The window's length along the split is the row's length; the other side is always 300, which
    // the expected rects use.
    m_window->resize(h ? QSize(length, 300) : QSize(300, length));
    const auto info = splitFrame(type, subs);
    auto *layout = new Layout(m_window.get(), info.get(), nullptr);
    m_window->show();
    // The root frame must cover the whole window before its children are checked.
    QCOMPARE(layout->frame->geometry(), m_window->rect());
    for (int i = 0; i < subs.size(); ++i) {
        // children keeps Sub order, whatever the docking, so index i matches the row's pair 2i,
        // 2i+1.
        Frame *f = layout->frame->children.at(size_t(i));
        const QString what = QStringLiteral("sub-frame %1: ").arg(i);
        // A negative start marks a hidden frame; its length is not checked.
        if (expected[2 * i] < 0) {
            QVERIFY2(f->isHidden(), qPrintable(what + QLatin1String("shown")));
            continue;
        }
        QVERIFY2(!f->isHidden(), qPrintable(what + QLatin1String("hidden")));
        // For "h" the pair maps to x and width at full height 300; for "v" it maps to y and height
        // at full width 300.
        const QRect want = h ? QRect(expected[2 * i], 0, expected[2 * i + 1], 300)
                             : QRect(0, expected[2 * i], 300, expected[2 * i + 1]);
        QCOMPARE(f->geometry(), want);
        // Every "p" frame's stack fills its frame.
        QCOMPARE(f->page->geometry(), QRect(QPoint(0, 0), want.size()));
    }
}

void TestLayout::houseFramesAndFirstPages()
{
    houseLayout();
    QCOMPARE(m_controller->layout, static_cast<ILayoutTarget *>(m_layout));
    // Frame 2 (the menu) has a fixed width of 320; frame 3 (the content) takes the remaining 680
    // of the 1000.
    QCOMPARE(m_layout->frame->getFrameById(2)->geometry(), QRect(0, 0, 320, 700));
    QCOMPARE(m_layout->frame->getFrameById(3)->geometry(), QRect(320, 0, 680, 700));
    PageStack *menu = stackOfFrame(2);
    PageStack *content = stackOfFrame(3);
    // Each stack starts with exactly one page: the menu with House, the content with Living room.
    QCOMPARE(menu->pages().size(), size_t(1));
    QCOMPARE(menu->lastController()->pc->Name, QStringLiteral("House"));
    QCOMPARE(content->pages().size(), size_t(1));
    QCOMPARE(content->lastController()->pc->Name, QStringLiteral("Living room"));
    QCOMPARE(content->lastController()->geometry(), QRect(0, 0, 680, 700));
    // The status icon sits on the first stack's page.
    QCOMPARE(m_controller->statusIconHeader, menu->getStatusIconHeader());
    // With frames that carry pages, hasPages is true; fullViewAndKilledPhase shows it turning
    // false once the layout is killed.
    QVERIFY(m_layout->hasPages());

    // A narrower window keeps the menu at its fixed width.
    m_window->resize(700, 500);
    // 700 - 320 = 380 are left for the content frame, and its page follows that new size.
    QCOMPARE(m_layout->frame->getFrameById(3)->geometry(), QRect(320, 0, 380, 500));
    QCOMPARE(content->lastController()->size(), QSize(380, 500));
}

void TestLayout::navigation()
{
    houseLayout();
    PageStack *menu = stackOfFrame(2);
    PageStack *content = stackOfFrame(3);
    // Page 3 is Kitchen and page 5 is Outside, as the name checks below confirm.
    PageComponent *kitchen = m_config.basePage->findPage(3, 0, 20).back();
    PageComponent *outside = m_config.basePage->findPage(5, 0, 20).back();

    // From the menu: the page opens in the content frame, replacing its stack.
    pageCalls().clear();
    menu->lastController()->gotoPage(kitchen);
    QCOMPARE(content->pages().size(), size_t(1));
    QCOMPARE(content->lastController()->pc, kitchen);
    QCOMPARE(menu->pages().size(), size_t(1));
    // The page that navigated, House, is told which page was opened elsewhere.
    QCOMPARE(callsOf(QStringLiteral("goneToPage")), QStringList{QStringLiteral("House|goneToPage|Kitchen")});

    // From the content frame itself: pushed on its stack, with a back button.
    content->lastController()->gotoPage(outside);
    QCOMPARE(content->pages().size(), size_t(2));
    PageHeader *header = content->lastController()->pageHeader;
    QCOMPARE(header->pageName(), QStringLiteral("Outside"));
    // The back button is labelled with the page beneath on the stack.
    QCOMPARE(header->backButtonText(), QStringLiteral("Kitchen"));
    header->back();
    QCOMPARE(content->pages().size(), size_t(1));
    QCOMPARE(content->lastController()->pc, kitchen);

    // By number: opened in the base frame, else in the first visible page frame.
    m_layout->gotoPageNr(5);
    QCOMPARE(menu->lastController()->pc, outside);
    QCOMPARE(menu->pages().size(), size_t(1));
    // An unknown page number changes nothing.
    m_layout->gotoPageNr(99);
    QCOMPARE(menu->lastController()->pc, outside);

    // Back to every frame's first page.
    m_layout->returnToPage();
    QCOMPARE(menu->lastController()->pc->Name, QStringLiteral("House"));
    QCOMPARE(content->lastController()->pc->Name, QStringLiteral("Living room"));
}

void TestLayout::pinProtectedPages_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("opens");
    QTest::newRow("right PIN") << QStringLiteral("1234") << true;
    QTest::newRow("wrong PIN") << QStringLiteral("4321") << false;
    // An empty answer is checked against the PIN like any other, and it fails.
    QTest::newRow("nothing typed") << QString() << false;
}

void TestLayout::pinProtectedPages()
{
    QFETCH(QString, typed);
    QFETCH(bool, opens);
    houseLayout();
    PageStack *content = stackOfFrame(3);
    PageComponent *climate = m_config.basePage->findPage(4, 0, 20).back();
    PageComponent *kitchen = m_config.basePage->findPage(3, 0, 20).back();
    m_pinTyped = typed;

    // Opening Climate from the menu aims at the content frame, so this is where the PIN is asked.
    stackOfFrame(2)->lastController()->gotoPage(climate);
    QCOMPARE(m_pinAsked.size(), 1);
    // The answer comes from the event loop, never inside the tap.
    QCOMPARE(content->lastController()->pc->Name, QStringLiteral("Living room"));
    // Delivers the deferred answer; only then does a right PIN open Climate, while a wrong one
    // leaves Living room.
    QCoreApplication::processEvents();
    QCOMPARE(content->lastController()->pc == climate, opens);
    QCOMPARE(content->lastController()->pc->Name, opens ? QStringLiteral("Climate") : QStringLiteral("Living room"));

    // A page without a PIN asks nothing.
    stackOfFrame(2)->lastController()->gotoPage(kitchen);
    QCOMPARE(m_pinAsked.size(), 1);
    QCOMPARE(content->lastController()->pc, kitchen);
}

void TestLayout::statusTextReachesEveryPage()
{
    houseLayout();
    PageComponent *kitchen = m_config.basePage->findPage(3, 0, 20).back();
    // Pushes Kitchen onto the content stack above Living room, so the content stack now holds two
    // pages.
    stackOfFrame(3)->lastController()->gotoPage(kitchen);
    pageCalls().clear();

    // Two S records separated by CRLF; every page must receive this whole text unchanged.
    const QString status = QStringLiteral("S 1/1/2 1 x\r\nS 1/2/2 40 x\r\n");
    m_controller->processStatusData(status);
    // Depth-first through the frames; every page of a stack, bottom first.
    QCOMPARE(callsOf(QStringLiteral("processStatusData")),
             QStringList({"House|processStatusData|" + status, "Living room|processStatusData|" + status,
                          "Kitchen|processStatusData|" + status}));
}

void TestLayout::valueRefresh()
{
    houseLayout();
    // The timer runs at Layout::kRefreshMs from the moment the layout is built.
    QCOMPARE(m_layout->refreshTimer()->interval(), Layout::kRefreshMs);
    QVERIFY(m_layout->refreshTimer()->isActive());

    // Not connected: no request.
    m_controller->connector()->status = 4;
    m_sent.clear();
    m_layout->refreshValues();
    QVERIFY(m_sent.isEmpty());

    // Connected: one combined request for the values of every page on show.
    m_controller->connector()->status = 2;
    pageCalls().clear();
    m_layout->refreshValues();
    // Only the top pages of the two stacks (House and Living room) refresh.
    QCOMPARE(callsOf(QStringLiteral("refreshValues")),
             QStringList({"House|refreshValues", "Living room|refreshValues"}));
    // Their wishes are merged into a single /iphone/mstatus request.
    QCOMPARE(m_sent.size(), 1);
    QCOMPARE(m_sent[0]->postCommand, QStringLiteral("/iphone/mstatus"));
    // postBody is optional; value_or makes an empty body a plain empty string.
    const QString body = m_sent[0]->postBody.value_or(QStringList()).join(QLatin1Char('\n'));
    QVERIFY2(body.contains(QStringLiteral("id=1/1/2")), qPrintable(body));
    // The combined request has been closed by the time refreshValues returns.
    QVERIFY(!m_controller->multiRequestOpen());

    // A page opened outside the refresh asks for its values in a combined request of its own.
    m_sent.clear();
    // Pushing Kitchen outside a refresh makes it send its own single mstatus request.
    stackOfFrame(3)->lastController()->gotoPage(m_config.basePage->findPage(3, 0, 20).back());
    QCOMPARE(m_sent.size(), 1);
    QCOMPARE(m_sent[0]->postCommand, QStringLiteral("/iphone/mstatus"));
}

void TestLayout::alerts_data()
{
    // The maxEvery codes as the rows use them: 1 means once a minute, 2 once every 5 minutes, 0
    // means no limit, and any unknown code such as 30 means once a day.
    QTest::addColumn<int>("maxEvery");
    QTest::addColumn<int>("secondsLater");
    QTest::addColumn<bool>("firesAgain");
    QTest::newRow("every 5 minutes, 299 s later") << 2 << 299 << false;
    // The limit ends at exactly 300 s: 299 s later the alert is held back, while 300 s later it
    // fires again.
    QTest::newRow("every 5 minutes, 300 s later") << 2 << 300 << true;
    QTest::newRow("every minute, 60 s later") << 1 << 60 << true;
    // 86399 s is one second short of a day, so an alert with the unknown code stays quiet.
    QTest::newRow("unknown setting means a day") << 30 << 86399 << false;
    QTest::newRow("no limit") << 0 << 1 << true;
}

void TestLayout::alerts()
{
    QFETCH(int, maxEvery);
    QFETCH(int, secondsLater);
    QFETCH(bool, firesAgain);
    houseLayout();
    // A fixed clock makes [d] and [t] predictable: 14-03 and 09:26.
    QDateTime now(QDate(2026, 3, 14), QTime(9, 26, 53));
    // The lambda reads now by reference, so the addSecs further down moves the clock.
    Clock::setNowForTests([&now] { return now; });
    QStringList sounds, shown;
    int woken = 0, alertEvents = 0;
    // These hooks capture this test's locals by reference, which is why cleanup resets shellHooks.
    shellHooks().playSound = [&](const QString &s) { sounds << s; };
    shellHooks().wakeMonitor = [&] { ++woken; };
    // " +image" marks messages shown with an image slot.
    m_layout->alertHooks.showMessage = [&](const QString &m, bool withImage) {
        shown << m + (withImage ? QStringLiteral(" +image") : QString());
    };
    m_controller->onAlert = [&] { ++alertEvents; };
    // Alert 12 (the doorbell) must exist in the house configuration.
    Alert *doorbell = m_controller->alerts->findAlert(12);
    QVERIFY(doorbell);
    doorbell->maxEvery = maxEvery;
    doorbell->Message = QStringLiteral("[x] at the door [d] [t]");

    // The record's last field, Anna, fills [x]; the S record in the same text still goes to the
    // pages.
    m_controller->processStatusData(QStringLiteral("A 12 0 Anna\r\nS 1/1/2 1 x\r\n"));
    QCOMPARE(shown, QStringList{QStringLiteral("Anna at the door 14-03 09:26")});
    // The sound and the page come from alert 12's configuration; the monitor is woken once.
    QCOMPARE(sounds, QStringList{QStringLiteral("bell")});
    QCOMPARE(woken, 1);
    QCOMPARE(alertEvents, 1);
    // The alert's page opens in the base frame (here: the first visible page frame).
    QCOMPARE(stackOfFrame(2)->lastController()->pc->Name, QStringLiteral("Outside"));
    // The status text still reaches the pages.
    QCOMPARE(callsOf(QStringLiteral("processStatusData")).size(), 2);

    // Advances the shared clock by the row's interval before the same alert comes in again.
    now = now.addSecs(secondsLater);
    m_controller->processStatusData(QStringLiteral("A 12 0 Bob\r\n"));
    // onAlert and the message count both follow the rate limit.
    QCOMPARE(alertEvents, firesAgain ? 2 : 1);
    QCOMPARE(shown.size(), firesAgain ? 2 : 1);

    // An unknown alert and an alert whose message is "-" (silent, nothing shown).
    m_controller->processStatusData(QStringLiteral("A 99 0 x\r\n"));
    Alert *frost = m_controller->alerts->findAlert(13);
    // A message of "-" makes the alert silent: it still raises onAlert, but plays no sound and
    // shows nothing.
    frost->Message = QStringLiteral("-");
    frost->gotoPage = -1;
    const int before = int(shown.size());
    m_controller->processStatusData(QStringLiteral("A 13 0 x\r\n"));
    QCOMPARE(shown.size(), before);
    QCOMPARE(sounds.size(), firesAgain ? 2 : 1);
    QCOMPARE(alertEvents, firesAgain ? 3 : 2);
}

void TestLayout::alertMessagePlaceholders()
{
    const QDateTime at(QDate(2026, 1, 2), QTime(3, 4, 5));
    // With 2 Jan 2026 03:04:05: [x] is the value, [d] 02-01, [D] 02-01-2026, [t] 03:04 and [T]
    // 03:04:05, while the unknown [y] is kept as it stands.
    QCOMPARE(Layout::alertMessage(QStringLiteral("[x]: [d] [D] [t] [T] [y]"), QStringLiteral("21.5"), at),
             QStringLiteral("21.5: 02-01 02-01-2026 03:04 03:04:05 [y]"));
    // A value that looks like a placeholder stays as the device sent it.
    QCOMPARE(Layout::alertMessage(QStringLiteral("Door [x]"), QStringLiteral("[t]"), at),
             QStringLiteral("Door [t]"));
}

void TestLayout::alertSnapshot()
{
    houseLayout();
    QStringList shown;
    QList<QImage> images;
    m_layout->alertHooks.showMessage = [&](const QString &m, bool withImage) {
        shown << m + (withImage ? QStringLiteral(" +image") : QString());
    };
    m_layout->alertHooks.setImage = [&](const QImage &img) { images << img; };
    m_sent.clear();
    // The snapshot requests among what was sent (opening the alert's page asks for values too).
    auto snaps = [this] {
        QList<DeviceRequest *> out;
        for (DeviceRequest *r : m_sent)
            if (r->postCommand == QLatin1String("/iphone/getsnapshot"))
                out << r;
        return out;
    };
    // An "A1" record: per the checks, 77 is the snapshot id and 2 the device; the message comes
    // from alert 12's configuration and is shown with an image slot.
    m_controller->processStatusData(QStringLiteral("A1 12 0 77 2 x\r\n"));
    QCOMPARE(shown, QStringList{QStringLiteral("Someone is at the door +image")});
    QCOMPARE(m_layout->lastSnapshotId, 77);
    // The snapshot request is sent later from the event loop, hence the QTRY.
    QTRY_COMPARE(snaps().size(), 1);
    QCOMPARE(snaps()[0]->postCommand, QStringLiteral("/iphone/getsnapshot"));
    QVERIFY(snaps()[0]->postBody->join(QLatin1Char('\n')).contains(QStringLiteral("device=2")));

    // An answer for another snapshot is not ours; a failure shows the "no picture" icon, a
    // second one asks camera 0.
    m_layout->answerReceived(52, false, 0, {}, {}, 76, {});
    QVERIFY(images.isEmpty());
    // A failed answer for 77 shows a picture (the "no picture" icon), so images is no longer
    // empty.
    m_layout->answerReceived(52, false, 0, {}, {}, 77, {});
    QCOMPARE(images.size(), 1);
    QVERIFY(!images[0].isNull());
    // A reply whose body is no image adds no picture and sends a second snapshot request, this
    // time for device 0.
    m_layout->answerReceived(52, true, 200, {}, QByteArray("no picture"), 77, {});
    QCOMPARE(snaps().size(), 2);
    QVERIFY(snaps()[1]->postBody->join(QLatin1Char('\n')).contains(QStringLiteral("device=0")));

    // A 40 x 30 PNG encoded in memory serves as a real snapshot body.
    QImage pic(40, 30, QImage::Format_ARGB32);
    pic.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pic.save(&buffer, "PNG");
    // The decoded picture reaches setImage at its own size.
    m_layout->answerReceived(52, true, 200, {}, png, 77, {});
    QCOMPARE(images.size(), 2);
    QCOMPARE(images[1].size(), QSize(40, 30));

    // A device that keeps failing is not asked forever.
    for (int i = 0; i < 10; ++i)
        m_layout->answerReceived(52, false, 0, {}, {}, 77, {});
    QVERIFY(snaps().size() < 6);
}

void TestLayout::fullViewAndKilledPhase()
{
    houseLayout();
    PageStack *content = stackOfFrame(3);

    // Full view: the stack covers the layout; the end button comes back with the frame.
    PageController *c = content->lastController();
    // Full view moves the stack onto the layout itself, covering it, hides the frame tree, and
    // adds an end button that shows as a back button.
    c->setPreferFullView(true);
    QVERIFY(c->hasFullScreenEndButton);
    QVERIFY(c->pageHeader->hasBackButton());
    QCOMPARE(content->parentWidget(), m_layout);
    QCOMPARE(content->geometry(), m_layout->rect());
    QVERIFY(m_layout->frame->isHidden());
    // Back ends the full view: the stack returns to frame 3 at 680 x 700, and the header loses the
    // button.
    c->back();
    QVERIFY(!c->hasFullScreenEndButton);
    QVERIFY(!c->pageHeader->hasBackButton());
    QCOMPARE(content->parentWidget(), m_layout->frame->getFrameById(3));
    QCOMPARE(content->geometry(), QRect(0, 0, 680, 700));
    QVERIFY(!m_layout->frame->isHidden());

    // Killed: no frames, no refresh, no status icon header; the same state again changes nothing.
    int reloads = 0;
    // Counts the controller's layout reloads; killing the layout must not trigger any.
    m_controller->onLayoutChanged = [&] { ++reloads; };
    // Killing deletes the frame tree and the refresh timer and clears the controller's status icon
    // header.
    m_layout->changeKilledPhase(true);
    QVERIFY(!m_layout->frame);
    QVERIFY(!m_layout->refreshTimer());
    QCOMPARE(m_controller->statusIconHeader, nullptr);
    QVERIFY(!m_layout->hasPages());
    // Killing a second time, and status or refresh input while killed, change nothing.
    m_layout->changeKilledPhase(true);
    m_controller->processStatusData(QStringLiteral("S 1/1/2 1 x\r\n"));
    m_layout->refreshValues();
    QCOMPARE(reloads, 0);

    // Alive again: refreshing, and the controller loads the cached layout anew.
    m_layout->toggleKilledPhase();
    QVERIFY(m_layout->refreshTimer() && m_layout->refreshTimer()->isActive());
    QCOMPARE(reloads, 1);
}

void TestLayout::grabs_data()
{
    QTest::addColumn<int>("design");
    QTest::addColumn<int>("scheme");
    QTest::newRow("classic") << 0 << 1;
    QTest::newRow("design one, scheme 5") << 1 << 5;
}

void TestLayout::grabs()
{
    QFETCH(int, design);
    QFETCH(int, scheme);
    // An empty view factory is set before the layout is built.
    PageController::setViewFactory({});
    Design::setDesign(design, scheme, false, false);
    houseLayout(QSize(900, 520));
    // With demo set, updateStatusIcon gives status icon 419, as checked below.
    m_controller->demo = 1;
    m_controller->updateStatusIcon();
    PageComponent *kitchen = m_config.basePage->findPage(3, 0, 20).back();
    stackOfFrame(3)->lastController()->gotoPage(kitchen);

    const QImage shot = m_layout->grab().toImage();
    // HOVRA_GRAB_DIR comes from the build; the folder is created when missing.
    const QString dir = QStringLiteral(HOVRA_GRAB_DIR);
    QDir().mkpath(dir);
    // One file per row: layout-<design>-<scheme>.png.
    QVERIFY(shot.save(dir + QStringLiteral("/layout-%1-%2.png").arg(design).arg(scheme)));

    // The menu's header carries the status icon at its right; the content header has a back
    // button at its left; below the headers the pages' cells and, under the last cell, the
    // pages' backgrounds.
    const int headerH = Design::px(50);
    // Design one takes its page background from the design; classic expects opaque white.
    const QColor pageBg = QColor::fromRgba(design == 1 ? Design::pageBackgroundColor() : 0xFFFFFFFFu);
    // (160, 505) lies low in the 320-wide menu of the 520-high window, and (600, 450) lies in the
    // content, both below the last cell.
    QCOMPARE(shot.pixelColor(160, 505), pageBg);
    QCOMPARE(shot.pixelColor(600, 450), pageBg);
    // Sampled in the lower part of the menu header; it must differ from the page background.
    const QColor headerBg = shot.pixelColor(160, headerH * 3 / 4);
    QVERIFY(headerBg != pageBg);
    PageHeader *menuHeader = stackOfFrame(2)->lastController()->pageHeader;
    QCOMPARE(menuHeader->statusIconNumber(), 419);
    int iconPixels = 0;
    // Scans a box at the right end of the 320-wide menu header and counts pixels that differ from
    // the header colour at 320 - px(45) on the same row; more than 20 counts as a drawn icon.
    for (int x = 320 - Design::px(40); x < 320 - Design::px(10); ++x)
        for (int y = Design::px(10); y < headerH - Design::px(10); ++y)
            iconPixels += shot.pixelColor(x, y) != shot.pixelColor(320 - Design::px(45), y) ? 1 : 0;
    QVERIFY2(iconPixels > 20, "the status icon is not drawn");
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
