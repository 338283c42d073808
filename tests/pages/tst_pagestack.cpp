// Page stacks, page controllers and page headers: pushes and pops with and without slides,
// pushes dropped while a slide runs, replacing the stack, the status icon following the top
// page, page colours in both designs, the header's back button and plain device text.

#include "DomusController.h"
#include "LocalImage.h"
#include "PageTestUtil.h"
#include "ThovraListPage.h"
#include "ThovraPageHeader.h"
#include "ThovraPages.h"
#include "hDesign.h"
#include "hLabel.h"
#include "hovraBase.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

class tst_PageStack : public QObject, public TPageTestEnv
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pushAndPop();
    void slidesDropRequestsWhileRunning();
    void stackOutlivedBySlideTasks();
    void asFirstPageReplacesStack();
    void statusIconFollowsTopPage();
    void pageColours_data();
    void pageColours();
    void headerBackButtonAndPlainText();
    void emptyStartupPage();

private:
    ThovraPageComponent *page(int i) const { return m_root->childeren.front()->childeren.at(i).get(); }
};

void tst_PageStack::init()
{
    setUpEnv();
    useRecordingPages();

    m_root = ThovraPageComponent::make(QStringLiteral("page"), QStringLiteral("Home"), {}, {}, QStringLiteral("1"));
    auto section = ThovraPageComponent::make(QStringLiteral("section"));
    section->addChildComponent(
        ThovraPageComponent::make(QStringLiteral("page"), QStringLiteral("Living room"), {}, {}, QStringLiteral("2")));
    section->addChildComponent(
        ThovraPageComponent::make(QStringLiteral("page"), QStringLiteral("Kitchen"), {}, {}, QStringLiteral("3")));
    section->addChildComponent(ThovraPageComponent::make(QStringLiteral("page"), QStringLiteral("<b>Attic</b>"), {},
                                                         {}, QStringLiteral("4"),
                                                         QStringLiteral("bgColorR=10,bgColorG=20,bgColorB=30,bgColorA=255,"
                                                                        "bgBarColorR=200,bgBarColorG=100,bgBarColorB=50,"
                                                                        "bgBarColorA=255")));
    m_root->addChildComponent(std::move(section));
    m_root->Init();

    m_window->resize(400, 600);
}

void tst_PageStack::cleanup()
{
    tearDownEnv();
    ThovraPages::setSlideAnimations(false);
}

void tst_PageStack::pushAndPop()
{
    auto *stack = new ThovraPages(m_window.get(), nullptr, m_root.get());
    m_window->show();
    QCOMPARE(stack->pages().size(), size_t(1));
    QCOMPARE(stack->geometry(), m_window->rect());

    pageCalls().clear();
    stack->PushPage(page(0), false);
    QCOMPARE(stack->pages().size(), size_t(2));
    ThovraPageController *top = stack->lastController();
    QCOMPARE(top->pc, page(0));
    QCOMPARE(top->geometry(), QRect(0, 0, 400, 600));
    QCOMPARE(stack->pages().front()->x(), -400);
    QVERIFY(top->pageHeader->hasBackButton());
    QCOMPARE(top->pageHeader->backButtonText(), QStringLiteral("Home"));
    QCOMPARE(top->pageWidget()->geometry(), QRect(0, hDesign::px(50), 400, 600 - hDesign::px(50)));
    // The new page's view is built, and its values asked for, when it comes into view.
    QCOMPARE(pageCalls(), QStringList({"Home|willHide", "Living room|RefreshValues", "Living room|willShow"}));

    QPointer<ThovraPageController> gone(top);
    pageCalls().clear();
    top->back();
    QCOMPARE(stack->pages().size(), size_t(1));
    QVERIFY(gone.isNull());
    QCOMPARE(stack->lastController()->x(), 0);
    QCOMPARE(pageCalls(), QStringList({"Living room|willHide", "Living room|removeAllSenders", "Home|willShow"}));

    // The bottom page cannot be popped.
    stack->popPage();
    QCOMPARE(stack->pages().size(), size_t(1));
    QCOMPARE(stack->lastController()->pc, m_root.get());
}

void tst_PageStack::slidesDropRequestsWhileRunning()
{
    ThovraPages::setSlideAnimations(true);
    auto *stack = new ThovraPages(m_window.get(), nullptr, m_root.get());
    m_window->show();

    stack->PushPage(page(0), false);
    QVERIFY(stack->animating);
    stack->PushPage(page(1), false);
    stack->popPage();
    QCOMPARE(stack->pages().size(), size_t(2));
    QCOMPARE(stack->lastController()->pc, page(0));
    QTRY_VERIFY(!stack->animating);
    QCOMPARE(stack->lastController()->x(), 0);
    QCOMPARE(stack->pages().front()->x(), -400);
    QVERIFY(callsOf(QStringLiteral("didShow")).contains(QStringLiteral("Living room|didShow")));

    QPointer<ThovraPageController> top(stack->lastController());
    stack->popPage();
    QVERIFY(stack->animating);
    QCOMPARE(stack->pendingFree(), top.data());
    QTRY_VERIFY(top.isNull());
    // The freed controller no longer waits: the next slides cannot free it again.
    QCOMPARE(stack->pendingFree(), nullptr);
    QTRY_VERIFY(!stack->animating);
    QCOMPARE(stack->pages().size(), size_t(1));
    QCOMPARE(stack->lastController()->x(), 0);

    stack->PushPage(page(1), false);
    QTRY_VERIFY(!stack->animating);
    stack->PushPage(page(0), true);
    QTRY_VERIFY(!stack->animating);
    QCOMPARE(stack->pages().size(), size_t(1));
    QCOMPARE(stack->lastController()->pc, page(0));
}

void tst_PageStack::stackOutlivedBySlideTasks()
{
    ThovraPages::setSlideAnimations(true);
    QPointer<ThovraPages> stack = new ThovraPages(m_window.get(), nullptr, m_root.get());
    m_window->show();
    stack->PushPage(page(0), false);
    QTest::qWait(ThovraPages::kSlideMs + 20);
    stack->popPage();
    QTest::qWait(ThovraPages::kSlideMs + 5);
    // The slide's end tasks (free the popped page, realign, lay out again) are still waiting.
    delete stack.data();
    QTest::qWait(300);
    QVERIFY(stack.isNull());
}

void tst_PageStack::asFirstPageReplacesStack()
{
    auto *stack = new ThovraPages(m_window.get(), nullptr, m_root.get());
    stack->PushPage(page(0), false);
    QPointer<ThovraPageController> bottom(stack->pages().front());
    QPointer<ThovraPageController> middle(stack->lastController());
    // Views are built on first show or use; the window is not shown yet.
    QVERIFY(!middle->hasView());
    QVERIFY(middle->page());

    pageCalls().clear();
    stack->PushPage(page(1), true);
    QCOMPARE(stack->pages().size(), size_t(1));
    QCOMPARE(stack->lastController()->pc, page(1));
    QVERIFY(!stack->lastController()->pageHeader->hasBackButton());
    // Before the window is shown there is no slide: the replaced pages go at once.
    QVERIFY(bottom.isNull());
    QVERIFY(middle.isNull());
    QCOMPARE(stack->pendingFree(), nullptr);
    QVERIFY(pageCalls().contains(QStringLiteral("Living room|removeAllSenders")));

    // The same page as first page again: nothing happens.
    ThovraPageController *only = stack->lastController();
    stack->PushPage(page(1), true);
    QCOMPARE(stack->lastController(), only);
    QCOMPARE(stack->pages().size(), size_t(1));
}

void tst_PageStack::statusIconFollowsTopPage()
{
    auto *withIcon = new ThovraPages(m_window.get(), nullptr, m_root.get());
    auto *other = new ThovraPages(m_window.get(), nullptr, m_root.get());
    m_domus->statusIconHeader = withIcon->getStatusIconHeader();
    m_domus->demo = 1; // shows the connected icon whatever the connection does
    m_domus->updateStatusIcon();
    QCOMPARE(withIcon->getStatusIconHeader()->statusIconNumber(), 419);

    withIcon->PushPage(page(0), false);
    ThovraPageHeader *topHeader = withIcon->lastController()->pageHeader;
    QCOMPARE(m_domus->statusIconHeader, topHeader);
    QCOMPARE(topHeader->statusIconNumber(), 419);

    other->PushPage(page(1), false);
    QCOMPARE(m_domus->statusIconHeader, topHeader);

    withIcon->popPage();
    QCOMPARE(m_domus->statusIconHeader, withIcon->getStatusIconHeader());

    // A freed header does not stay behind as the status icon header.
    delete withIcon;
    QCOMPARE(m_domus->statusIconHeader, nullptr);
}

void tst_PageStack::pageColours_data()
{
    QTest::addColumn<int>("design");
    QTest::addColumn<int>("pageIndex");
    QTest::addColumn<TColor>("text");
    QTest::addColumn<TColor>("background");
    QTest::addColumn<TColor>("separator");
    QTest::addColumn<TColor>("headerBackground");

    QTest::newRow("classic, no options") << 0 << 0 << TColor(0xFF000000) << TColor(0xFFFFFFFF)
                                         << TColor(0xFFE0E0E0) << TColor(0xFF728CA7);
    QTest::newRow("classic, own backgrounds") << 0 << 2 << TColor(0xFF000000) << TColor(0xFF0A141E)
                                              << TColor(0xFFE0E0E0) << TColor(0xFFC86432);
    QTest::newRow("design one, scheme 4") << 1 << 2 << TColor(0) << TColor(0) << TColor(0) << TColor(0);
}

void tst_PageStack::pageColours()
{
    QFETCH(int, design);
    QFETCH(int, pageIndex);
    QFETCH(TColor, text);
    QFETCH(TColor, background);
    QFETCH(TColor, separator);
    QFETCH(TColor, headerBackground);
    hDesign::setDesign(design, 4, false, false);
    if (design == 1) {
        // Design one ignores the page's options: the scheme decides.
        text = hDesign::cellTextColor();
        background = hDesign::pageBackgroundColor();
        separator = hDesign::separatorColor();
    }

    auto *stack = new ThovraPages(m_window.get(), nullptr, m_root.get());
    stack->PushPage(page(pageIndex), false);
    auto *view = static_cast<TRecordingPage *>(stack->lastController()->page());
    QCOMPARE(view->GetfgColor(), text);
    QCOMPARE(view->GetbgColor(), background);
    QCOMPARE(view->GetspColor(), separator);

    ThovraPageHeader *header = stack->lastController()->pageHeader;
    const QImage shot = header->grab().toImage();
    const QColor expected = design == 1 ? QColor::fromRgba(hDesign::headerBackgroundColor())
                                        : QColor::fromRgba(headerBackground);
    if (design == 0)
        QCOMPARE(header->bgColor(), headerBackground);
    // The middle of the bar, below the classic sheen and above design one's bottom line.
    const QColor seen = shot.pixelColor(shot.width() / 2, shot.height() * 3 / 4);
    QVERIFY2(qAbs(seen.red() - expected.red()) < 24 && qAbs(seen.green() - expected.green()) < 24 &&
                 qAbs(seen.blue() - expected.blue()) < 24,
             qPrintable(seen.name() + QLatin1String(" vs ") + expected.name()));
}

void tst_PageStack::headerBackButtonAndPlainText()
{
    auto *stack = new ThovraPages(m_window.get(), nullptr, m_root.get());
    m_window->show();
    stack->PushPage(page(2), false);
    ThovraPageHeader *header = stack->lastController()->pageHeader;
    auto *label = header->findChild<ThLabel *>();
    QVERIFY(label);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), QStringLiteral("<b>Attic</b>"));
    QCOMPARE(header->height(), hDesign::px(50));

    int headerClicks = 0, iconClicks = 0;
    ThovraPageHeader::setClickHandlers([&] { ++headerClicks; }, [&] { ++iconClicks; });
    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(headerClicks, 1);
    QCOMPARE(iconClicks, 0);
    ThovraPageHeader::setClickHandlers({}, {});

    auto *back = header->findChild<QAbstractButton *>();
    QVERIFY(back);
    QCOMPARE(back->size(), QSize(hDesign::px(80), hDesign::px(22)));
    QTest::mouseClick(back, Qt::LeftButton);
    QCOMPARE(stack->pages().size(), size_t(1));
}

void tst_PageStack::emptyStartupPage()
{
    ThovraPageController::setViewFactory({});
    auto *stack = new ThovraPages(m_window.get(), nullptr, nullptr);
    QCOMPARE(stack->pages().size(), size_t(1));
    ThovraPageController *c = stack->lastController();
    QCOMPARE(c->pc->cType, QStringLiteral("emptystartup"));
    auto *list = dynamic_cast<ThovraListPage *>(c->page());
    QVERIFY(list);
    QCOMPARE(list->cells.size(), size_t(1));
    QCOMPARE(c->page()->GetbgColor(), TColor(0xFFFFFFFF));
    const QImage shot = c->pageWidget()->grab().toImage();
    QCOMPARE(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(Qt::white));
}

QTEST_MAIN(tst_PageStack)
#include "tst_pagestack.moc"
