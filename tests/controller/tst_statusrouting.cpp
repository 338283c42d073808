// Status delivery to a page: targets found by group, in the order a full walk gives.
#include "RecordingController.h"
#include "ValueStore.h"
#include "StatusRouter.h"

#include <QTest>

using PC = PageComponent;

namespace {
// A cell that writes every call it gets into one shared journal.
class JournalCell : public IStatusTarget
{
public:
    JournalCell(QString name, QStringList &journal) : m_name(std::move(name)), m_journal(journal) {}
    void processStatusString(const QString &group, const QString &value, const QString &ttype) override
    {
        // Entries read "name:S group value type", for example "c1:S 1/2/3 21.5 1.001": the value
        // comes before the type, the reverse of a record's field order.
        m_journal << m_name + QStringLiteral(":S ") + group + QLatin1Char(' ') + value + QLatin1Char(' ') + ttype;
    }
    void processGroupString(const QString &group, const QString &value, const QString &ttype) override
    {
        m_journal << m_name + QStringLiteral(":G ") + group + QLatin1Char(' ') + value + QLatin1Char(' ') + ttype;
    }

private:
    QString m_name;
    // A reference shared by every cell and the controller of one test, so the journal's order
    // shows how deliveries and rebuilds interleave.
    QStringList &m_journal;
};

// Writes the watched values it is told to rebuild for into the journal too.
class JournalController : public RecordingController
{
public:
    explicit JournalController(QStringList &journal) : m_journal(journal) {}
    // Each rebuild is journaled as "rebuild", so it takes its place among the cell deliveries.
    void resetVisiblePageComponents() override { m_journal << QStringLiteral("rebuild"); }

private:
    QStringList &m_journal;
};

// The page's viscid and switch a's viscid and encid are all 5, while switch b's encid is 6. A
// status for group 5 therefore concerns rules on the page and on a, and one for 6 only b's rule.
// init runs on the section, then the page, then each switch.
std::unique_ptr<PC> pageWithRules()
{
    auto page = PC::make(QStringLiteral("page"), QStringLiteral("p"), {}, {}, QStringLiteral("1"), QStringLiteral("vis=2,viscid=5"));
    page->addChildComponent(PC::make(QStringLiteral("section")));
    PC *section = page->getSection(0);
    section->addChildComponent(PC::make(QStringLiteral("switch"), QStringLiteral("a"), QStringLiteral("1/1/1"), {}, {},
                                        QStringLiteral("vis=2,viscid=5,en=3,encid=5")));
    section->addChildComponent(PC::make(QStringLiteral("switch"), QStringLiteral("b"), QStringLiteral("1/1/2"), {}, {},
                                        QStringLiteral("en=2,encid=6")));
    section->init();
    page->init();
    for (const auto &c : section->children)
        c->init();
    return page;
}

// Encodes the rule fields as "page.visval/a.visval,a.enval/b.visval,b.enval", for example
// "0/1,0/1,1", so two pages compare with a single QCOMPARE.
QString ruleState(const PC &page)
{
    QString s;
    const PC *section = page.getSection(0);
    s += QString::number(page.visval);
    for (const auto &c : section->children)
        s += QLatin1Char('/') + QString::number(c->visval) + QLatin1Char(',') + QString::number(c->enval);
    return s;
}
} // namespace

class TestStatusRouting : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // ValueStore is a process-wide instance; clearing it before each test keeps one test's values
    // out of the next.
    void init() { ValueStore::instance().clear(); }
    // The controller is set on PageComponent as a whole; resetting it means no later code reaches
    // a controller that went out of scope with its test.
    void cleanup() { PC::setController(nullptr); }
    void deliveryOrder();
    void rulesMatchTheWalk_data();
    void rulesMatchTheWalk();
    void defaultGroups();
};

void TestStatusRouting::deliveryOrder()
{
    QStringList journal;
    JournalController ctl(journal);
    PC::setController(&ctl);
    auto page = pageWithRules();
    StatusRouter router;
    router.setPageComponent(page.get());
    JournalCell c1(QStringLiteral("c1"), journal), c2(QStringLiteral("c2"), journal), all(QStringLiteral("all"), journal),
        c4(QStringLiteral("c4"), journal);
    // c1 names 1/2/3 twice and 5 for S records and 0/0/7 for G records. The journal shows it still
    // gets each S 1/2/3 only once.
    router.addTarget(&c1, {QStringLiteral("1/2/3"), QStringLiteral("5"), QStringLiteral("1/2/3")}, {QStringLiteral("0/0/7")});
    router.addTarget(&c2, {QStringLiteral("9/9/9")}, {});
    // The journal shows this cell receiving S records for any group but no G record.
    router.addTargetForAll(&all, true, false);
    router.addTarget(&c4, {QStringLiteral("1/2/3")}, {QStringLiteral("0/0/7")});
    QCOMPARE(router.targetCount(), 4);
    // G 4/4/4 has no cell with that address and X is not a known kind, so neither leaves a journal
    // entry.
    router.route({{'S', QStringLiteral("1/2/3"), QStringLiteral("1.001"), QStringLiteral("21.5")},
                  {'G', QStringLiteral("0/0/7"), QStringLiteral("1.001"), QStringLiteral("1")},
                  {'S', QStringLiteral("5"), QStringLiteral("1.001"), QStringLiteral("1")},
                  {'G', QStringLiteral("4/4/4"), {}, QStringLiteral("x")},
                  {'X', QStringLiteral("1/2/3"), {}, QStringLiteral("ignored")}});
    QCOMPARE(journal, QStringList({
                          // S: cells in page order, a group named twice delivered once
                          "c1:S 1/2/3 21.5 1.001", "all:S 1/2/3 21.5 1.001", "c4:S 1/2/3 21.5 1.001",
                          // G: only the cells with that address
                          "c1:G 0/0/7 1 1.001", "c4:G 0/0/7 1 1.001",
                          // S 5: the rules first (cell a's visibility asks for a rebuild,
                          // the page's own rule comes after its cells), then the cells
                          "rebuild", "rebuild", "c1:S 5 1 1.001", "all:S 5 1 1.001",
                      }));
}

void TestStatusRouting::rulesMatchTheWalk_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("value");
    QTest::newRow("shared id on") << "5" << "1";
    QTest::newRow("shared id off") << "5" << "0";
    QTest::newRow("enable only") << "6" << "3";
    QTest::newRow("nobody's") << "7" << "1";
    QTest::newRow("empty group") << "" << "1";
}

void TestStatusRouting::rulesMatchTheWalk()
{
    QFETCH(QString, group);
    QFETCH(QString, value);
    RecordingController ctl;
    PC::setController(&ctl);
    auto walked = pageWithRules();
    auto routed = pageWithRules();
    // The page walked directly at component depth is the reference; the router must leave
    // identical rule state on an identical page.
    walked->processStatusString(group, value, QStringLiteral("t"), StatusRouter::kComponentDepth);
    StatusRouter router;
    router.setPageComponent(routed.get());
    router.route(StatusRecord{'S', group, QStringLiteral("t"), value});
    QCOMPARE(ruleState(*routed), ruleState(*walked));
    // "G" records never reach the rules.
    auto untouched = pageWithRules();
    router.setPageComponent(untouched.get());
    router.route(StatusRecord{'G', group, QStringLiteral("t"), value});
    QCOMPARE(ruleState(*untouched), ruleState(*pageWithRules()));
}

void TestStatusRouting::defaultGroups()
{
    // With en=2, the switch's own address and its encid 44 are both default status groups. After
    // extra becomes en=1 and init reruns, only the address remains.
    auto pc = PC::make(QStringLiteral("switch"), {}, QStringLiteral("1/1/1"), {}, {}, QStringLiteral("en=2,encid=44"));
    pc->init();
    QCOMPARE(StatusRouter::defaultStatusGroups(*pc), QStringList({"1/1/1", "44"}));
    pc->extra = QStringLiteral("en=1,encid=44");
    pc->init();
    QCOMPARE(StatusRouter::defaultStatusGroups(*pc), QStringList({"1/1/1"}));
}

QTEST_GUILESS_MAIN(TestStatusRouting)
#include "tst_statusrouting.moc"
