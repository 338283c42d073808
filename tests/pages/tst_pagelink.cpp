// A tap on a page link opens its page a moment later; a page change or an alert in between
// (which drop every cancellable task) drops the tap too.
#include "DelayedTask.h"
#include "Layout.h"
#include "ListPage.h"
#include "PageCell.h"
#include "PageTestEnv.h"
#include "ProfileXml.h"

#include <QTest>

class TestPageLink : public QObject, public PageTestEnv
{
    Q_OBJECT
private Q_SLOTS:
    void init() { setUpEnv(); }
    void cleanup() { tearDownEnv(); }
    void tapOpensPageUnlessDropped_data();
    void tapOpensPageUnlessDropped();

private:
    ParsedConfiguration m_config;
};

void TestPageLink::tapOpensPageUnlessDropped_data()
{
    QTest::addColumn<bool>("dropped");
    QTest::newRow("tap") << false;
    QTest::newRow("tap, then the tasks are dropped") << true;
}

void TestPageLink::tapOpensPageUnlessDropped()
{
    QFETCH(bool, dropped);
    QString error;
    QVERIFY2(parseProfileXML(houseConfig(), m_config, &error), qPrintable(error));
    m_window->resize(900, 520);
    m_controller->basePage = std::move(m_config.basePage);
    new Layout(m_window.get(), m_config.xmlStartFrame.get(), m_controller->basePage.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    PageStack *menu = nullptr, *content = nullptr;
    for (PageStack *s : m_window->findChildren<PageStack *>())
        (s->lastController()->pc->Name == QLatin1String("House") ? menu : content) = s;
    QVERIFY(menu && content);
    auto *menuPage = dynamic_cast<ListPage *>(menu->lastController()->page());
    QVERIFY(menuPage);
    QTRY_VERIFY(menuPage->dodi && !scrolledRecently());
    PageCell *kitchen = nullptr;
    for (BaseCell *c : menuPage->cells)
        if (c->leftLabel.text == QLatin1String("Kitchen"))
            kitchen = qobject_cast<PageCell *>(c);
    QVERIFY(kitchen);
    const QString before = content->lastController()->pc->Name;
    QVERIFY(before != QLatin1String("Kitchen"));

    const int waiting = activeDelayedCount();
    QTest::mouseClick(kitchen, Qt::LeftButton, {}, kitchen->rect().center());
    QCOMPARE(activeDelayedCount(), waiting + 1); // the tap waits as a task of the service
    if (dropped) {
        cancelAllDelayed();
        // Longer than the tap's delay: the page must not change.
        QVERIFY(!QTest::qWaitFor([&] { return content->lastController()->pc->Name != before; }, 400));
    } else {
        QTRY_COMPARE(content->lastController()->pc->Name, QStringLiteral("Kitchen"));
    }
}

QTEST_MAIN(TestPageLink)
#include "tst_pagelink.moc"
