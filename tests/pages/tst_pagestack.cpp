// Page stacks, page controllers and page headers: pushes and pops with and without slides,
// pushes dropped while a slide runs, replacing the stack, the status icon following the top
// page, page colours in both designs, the header's back button and plain device text.

#include "Controller.h"
#include "LocalImageCache.h"
#include "PageTestEnv.h"
#include "Painted.h"
#include "ListPage.h"
#include "PageHeader.h"
#include "PageStack.h"
#include "Design.h"
#include "TextLabel.h"
#include "Helpers.h"
#include "DelayedTask.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

class TestPageStack : public QObject, public PageTestEnv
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
    PageComponent *page(int i) const { return m_root->children.front()->children.at(i).get(); }
};

void TestPageStack::init()
{
    setUpEnv();
    useRecordingPages();

    m_root = PageComponent::make(QStringLiteral("page"), QStringLiteral("Home"), {}, {}, QStringLiteral("1"));
    auto section = PageComponent::make(QStringLiteral("section"));
    section->addChildComponent(
        PageComponent::make(QStringLiteral("page"), QStringLiteral("Living room"), {}, {}, QStringLiteral("2")));
    section->addChildComponent(
        PageComponent::make(QStringLiteral("page"), QStringLiteral("Kitchen"), {}, {}, QStringLiteral("3")));
    section->addChildComponent(PageComponent::make(QStringLiteral("page"), QStringLiteral("<b>Attic</b>"), {},
                                                         {}, QStringLiteral("4"),
                                                         QStringLiteral("bgColorR=10,bgColorG=20,bgColorB=30,bgColorA=255,"
                                                                        "bgBarColorR=200,bgBarColorG=100,bgBarColorB=50,"
                                                                        "bgBarColorA=255")));
    m_root->addChildComponent(std::move(section));
    m_root->init();

    m_window->resize(400, 600);
}

void TestPageStack::cleanup()
{
    tearDownEnv();
    PageStack::setSlideAnimations(false);
}

void TestPageStack::pushAndPop()
{
    auto *stack = new PageStack(m_window.get(), nullptr, m_root.get());
    m_window->show();
    QCOMPARE(stack->pages().size(), size_t(1));
    QCOMPARE(stack->geometry(), m_window->rect());

    pageCalls().clear();
    stack->pushPage(page(0), false);
    QCOMPARE(stack->pages().size(), size_t(2));
    PageController *top = stack->lastController();
    QCOMPARE(top->pc, page(0));
    QCOMPARE(top->geometry(), QRect(0, 0, 400, 600));
    QCOMPARE(stack->pages().front()->x(), -400);
    QVERIFY(top->pageHeader->hasBackButton());
    QCOMPARE(top->pageHeader->backButtonText(), QStringLiteral("Home"));
    QCOMPARE(top->pageWidget()->geometry(), QRect(0, Design::px(50), 400, 600 - Design::px(50)));
    // The new page's view is built, and its values asked for, when it comes into view.
    QCOMPARE(pageCalls(), QStringList({"Home|willHide", "Living room|refreshValues", "Living room|willShow"}));

    QPointer<PageController> gone(top);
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

void TestPageStack::slidesDropRequestsWhileRunning()
{
    PageStack::setSlideAnimations(true);
    auto *stack = new PageStack(m_window.get(), nullptr, m_root.get());
    m_window->show();

    stack->pushPage(page(0), false);
    QVERIFY(stack->animating);
    stack->pushPage(page(1), false);
    stack->popPage();
    QCOMPARE(stack->pages().size(), size_t(2));
    QCOMPARE(stack->lastController()->pc, page(0));
    QTRY_VERIFY(!stack->animating);
    QCOMPARE(stack->lastController()->x(), 0);
    QCOMPARE(stack->pages().front()->x(), -400);
    QVERIFY(callsOf(QStringLiteral("didShow")).contains(QStringLiteral("Living room|didShow")));

    QPointer<PageController> top(stack->lastController());
    stack->popPage();
    QVERIFY(stack->animating);
    QCOMPARE(stack->pendingFree(), top.data());
    QTRY_VERIFY(top.isNull());
    // The freed controller no longer waits: the next slides cannot free it again.
    QCOMPARE(stack->pendingFree(), nullptr);
    QTRY_VERIFY(!stack->animating);
    QCOMPARE(stack->pages().size(), size_t(1));
    QCOMPARE(stack->lastController()->x(), 0);

    stack->pushPage(page(1), false);
    QTRY_VERIFY(!stack->animating);
    stack->pushPage(page(0), true);
    QTRY_VERIFY(!stack->animating);
    QCOMPARE(stack->pages().size(), size_t(1));
    QCOMPARE(stack->lastController()->pc, page(0));
}

void TestPageStack::stackOutlivedBySlideTasks()
{
    PageStack::setSlideAnimations(true);
    QPointer<PageStack> stack = new PageStack(m_window.get(), nullptr, m_root.get());
    m_window->show();
    stack->pushPage(page(0), false);
    QVERIFY(stack->animating);
    endRunningSlides(stack);
    QTRY_VERIFY(!stack->animating);

    QPointer<PageController> popped(stack->lastController());
    stack->popPage();
    QVERIFY(stack->animating);
    const int before = activeDelayedCount();
    endRunningSlides(stack);
    // The slide's end tasks (free the popped page, end the slide, lay out again) are waiting:
    // the popped page is hidden but not freed yet, and the stack still counts as sliding.
    QVERIFY2(activeDelayedCount() > before, qPrintable(QString::number(activeDelayedCount())));
    QVERIFY(popped);
    QVERIFY(popped->isHidden());
    QVERIFY(stack->animating);

    delete stack.data();
    // The waiting page went with its stack; the tasks then run on nothing that is gone (a
    // task that still used the stack or a page would be reported by AddressSanitizer).
    QVERIFY(popped.isNull());
    pageCalls().clear();
    QTRY_COMPARE(activeDelayedCount(), 0);
    QCoreApplication::processEvents(); // the tasks' work is queued after their timers
    QCOMPARE(pageCalls(), QStringList());
    QVERIFY(m_window->findChildren<PageController *>().isEmpty());
}

void TestPageStack::asFirstPageReplacesStack()
{
    auto *stack = new PageStack(m_window.get(), nullptr, m_root.get());
    stack->pushPage(page(0), false);
    QPointer<PageController> bottom(stack->pages().front());
    QPointer<PageController> middle(stack->lastController());
    // Views are built on first show or use; the window is not shown yet.
    QVERIFY(!middle->hasView());
    QVERIFY(middle->page());

    pageCalls().clear();
    stack->pushPage(page(1), true);
    QCOMPARE(stack->pages().size(), size_t(1));
    QCOMPARE(stack->lastController()->pc, page(1));
    QVERIFY(!stack->lastController()->pageHeader->hasBackButton());
    // Before the window is shown there is no slide: the replaced pages go at once.
    QVERIFY(bottom.isNull());
    QVERIFY(middle.isNull());
    QCOMPARE(stack->pendingFree(), nullptr);
    QVERIFY(pageCalls().contains(QStringLiteral("Living room|removeAllSenders")));

    // The same page as first page again: nothing happens.
    PageController *only = stack->lastController();
    stack->pushPage(page(1), true);
    QCOMPARE(stack->lastController(), only);
    QCOMPARE(stack->pages().size(), size_t(1));
}

void TestPageStack::statusIconFollowsTopPage()
{
    auto *withIcon = new PageStack(m_window.get(), nullptr, m_root.get());
    auto *other = new PageStack(m_window.get(), nullptr, m_root.get());
    m_controller->statusIconHeader = withIcon->getStatusIconHeader();
    m_controller->demo = 1; // shows the connected icon whatever the connection does
    m_controller->updateStatusIcon();
    QCOMPARE(withIcon->getStatusIconHeader()->statusIconNumber(), 419);

    withIcon->pushPage(page(0), false);
    PageHeader *topHeader = withIcon->lastController()->pageHeader;
    QCOMPARE(m_controller->statusIconHeader, topHeader);
    QCOMPARE(topHeader->statusIconNumber(), 419);

    other->pushPage(page(1), false);
    QCOMPARE(m_controller->statusIconHeader, topHeader);

    withIcon->popPage();
    QCOMPARE(m_controller->statusIconHeader, withIcon->getStatusIconHeader());

    // A freed header does not stay behind as the status icon header.
    delete withIcon;
    QCOMPARE(m_controller->statusIconHeader, nullptr);
}

void TestPageStack::pageColours_data()
{
    QTest::addColumn<int>("design");
    QTest::addColumn<int>("pageIndex");
    QTest::addColumn<Rgba>("text");
    QTest::addColumn<Rgba>("background");
    QTest::addColumn<Rgba>("separator");
    QTest::addColumn<Rgba>("headerBackground");

    QTest::newRow("classic, no options") << 0 << 0 << Rgba(0xFF000000) << Rgba(0xFFFFFFFF)
                                         << Rgba(0xFFE0E0E0) << Rgba(0xFF728CA7);
    QTest::newRow("classic, own backgrounds") << 0 << 2 << Rgba(0xFF000000) << Rgba(0xFF0A141E)
                                              << Rgba(0xFFE0E0E0) << Rgba(0xFFC86432);
    // Design one ignores the page's options: the scheme decides (its values are pinned in
    // tst_design's palette table).
    QTest::newRow("design one, scheme 4") << 1 << 2 << Rgba(0xFFFFFFFF) << Rgba(0xFF10101C) << Rgba(0xFF10101C)
                                          << Rgba(0xFF10101C);
}

void TestPageStack::pageColours()
{
    QFETCH(int, design);
    QFETCH(int, pageIndex);
    QFETCH(Rgba, text);
    QFETCH(Rgba, background);
    QFETCH(Rgba, separator);
    QFETCH(Rgba, headerBackground);
    Design::setDesign(design, 4, false, false);

    auto *stack = new PageStack(m_window.get(), nullptr, m_root.get());
    stack->pushPage(page(pageIndex), false);
    auto *view = static_cast<RecordingPage *>(stack->lastController()->page());
    QCOMPARE(view->getFgColor(), text);
    QCOMPARE(view->getBgColor(), background);
    QCOMPARE(view->getSpColor(), separator);

    PageHeader *header = stack->lastController()->pageHeader;
    const QImage shot = header->grab().toImage();
    const QColor expected = QColor::fromRgba(headerBackground);
    if (design == 0)
        QCOMPARE(header->bgColor(), headerBackground);
    // The middle of the bar, below the classic sheen and above design one's bottom line.
    const QColor seen = shot.pixelColor(shot.width() / 2, shot.height() * 3 / 4);
    QVERIFY2(qAbs(seen.red() - expected.red()) < 24 && qAbs(seen.green() - expected.green()) < 24 &&
                 qAbs(seen.blue() - expected.blue()) < 24,
             qPrintable(seen.name() + QLatin1String(" vs ") + expected.name()));
}

void TestPageStack::headerBackButtonAndPlainText()
{
    auto *stack = new PageStack(m_window.get(), nullptr, m_root.get());
    m_window->show();
    stack->pushPage(page(2), false);
    PageHeader *header = stack->lastController()->pageHeader;
    auto *label = header->findChild<TextLabel *>();
    QVERIFY(label);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), QStringLiteral("<b>Attic</b>"));
    QCOMPARE(header->height(), Design::px(50));

    int headerClicks = 0, iconClicks = 0;
    PageHeader::setClickHandlers([&] { ++headerClicks; }, [&] { ++iconClicks; });
    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(headerClicks, 1);
    QCOMPARE(iconClicks, 0);
    PageHeader::setClickHandlers({}, {});

    auto *back = header->findChild<QAbstractButton *>();
    QVERIFY(back);
    QCOMPARE(back->size(), QSize(Design::px(80), Design::px(22)));
    QTest::mouseClick(back, Qt::LeftButton);
    QCOMPARE(stack->pages().size(), size_t(1));
}

void TestPageStack::emptyStartupPage()
{
    PageController::setViewFactory({});
    auto *stack = new PageStack(m_window.get(), nullptr, nullptr);
    QCOMPARE(stack->pages().size(), size_t(1));
    PageController *c = stack->lastController();
    QCOMPARE(c->pc->cType, QStringLiteral("emptystartup"));
    auto *list = dynamic_cast<ListPage *>(c->page());
    QVERIFY(list);
    QCOMPARE(list->cells.size(), size_t(1));
    QCOMPARE(c->page()->getBgColor(), Rgba(0xFFFFFFFF));
    const QImage shot = c->pageWidget()->grab().toImage();
    QCOMPARE(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(Qt::white));
}

QTEST_MAIN(TestPageStack)
#include "tst_pagestack.moc"
