// What leaves the controller: a combined status request asks each group once, and while a
// demonstration runs no request of any kind reaches the connection.
#include "Controller.h"
#include "DemoAddressTable.h"
#include "DemoController.h"
#include "Helpers.h"
#include "Settings.h"
#include "Translator.h"

#include <QTemporaryDir>
#include <QTest>

using Route = Controller::Route;

namespace {

// Keeps each status line handed to it, trimmed, in lines. It reports that it has pages, and its
// refresh and reset hooks do nothing.
struct FakeLayout : ILayoutTarget
{
    QStringList lines;
    void processStatusData(const QString &s) override { lines << s.trimmed(); }
    bool hasPages() const override { return true; }
    void resetVisEnToAppOpen() override {}
    void refreshAllValues() override {}
    void refreshImages() override {}
};

// Collects each value the controller delivers as "id=value#tag", so a single comparison shows both
// the value and which asker's tag came back with it.
class FakeCell : public QObject, public IValueCell
{
public:
    QStringList got;
    void setValue(const QString &id, const QString &, const QString &value, int tag) override
    {
        // For id 1/1/1, value v1/1/1 and tag 2 this records "1/1/1=v1/1/1#2". The unnamed second
        // argument is ignored.
        got << QStringLiteral("%1=%2#%3").arg(id, value).arg(tag);
    }
};

// Gives the controller one account, whose MD5 appears as the first line of request bodies.
// sendHook keeps every request the controller would send in sent instead of sending it. The hook
// captures sent by reference, so the caller's list must outlive the controller.
std::unique_ptr<Controller> makeController(QList<DeviceRequest *> &sent)
{
    auto d = std::make_unique<Controller>();
    auto a = std::make_unique<Settings>();
    a->Username = QStringLiteral("demo");
    a->Password = QStringLiteral("demo1234");
    a->SharedKey = QStringLiteral("house-key");
    a->MD5 = QStringLiteral("m5");
    a->LocalHost = QStringLiteral("127.0.0.1");
    d->prefs.accounts.push_back(std::move(a));
    d->sendHook = [&sent](DeviceRequest *r, Route) { sent << r; };
    return d;
}

QString demoSlot(Controller &d, const QString &group)
{
    const int slot = DemoAddressTable::builtIn().slotOf.value(group, -1);
    return slot < 0 ? QStringLiteral("<none>") : d.demoController()->model().statusA[slot].getValue();
}

} // namespace

class TestSendGate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void combinedRequestAsksEachGroupOnce_data();
    void combinedRequestAsksEachGroupOnce();
    void demoKeepsEveryRequest_data();
    void demoKeepsEveryRequest();

private:
    // Lives for the whole test case. QTemporaryDir removes the directory and its contents on
    // destruction, so files written under the data directory override do not stay behind.
    QTemporaryDir m_dir;
};

void TestSendGate::initTestCase()
{
    QVERIFY(m_dir.isValid());
    setDataDirOverride(m_dir.path());
    // English must load before any row runs; the check stops the case at once if it does not.
    QVERIFY(loadLanguage(QStringLiteral("en")));
}

void TestSendGate::combinedRequestAsksEachGroupOnce_data()
{
    QTest::addColumn<QStringList>("asked");  // the groups, in the order cells and components ask
    QTest::addColumn<QStringList>("lines");  // the id lines of the request
    // Two askers for one group produce a single id line, but both must still hear the answer.
    QTest::newRow("one group, two askers") << QStringList{"1/1/1", "1/1/1"} << QStringList{"id=1/1/1"};
    // Five askers over three groups: repeats are dropped and first-seen order is kept, giving
    // 1/1/1, 3/1/1, 1/2/1.
    QTest::newRow("a page's refresh") << QStringList{"1/1/1", "3/1/1", "1/2/1", "1/1/1", "3/1/1"}
                                      << QStringList{"id=1/1/1", "id=3/1/1", "id=1/2/1"};
    QTest::newRow("all different") << QStringList{"1/1/1", "1/1/2"} << QStringList{"id=1/1/1", "id=1/1/2"};
}

void TestSendGate::combinedRequestAsksEachGroupOnce()
{
    QFETCH(QStringList, asked);
    QFETCH(QStringList, lines);
    QList<DeviceRequest *> sent;
    auto d = makeController(sent);
    std::vector<std::unique_ptr<FakeCell>> cells;
    // Opens a batch. The getValueForGroup calls that follow are collected, and doMultiRequest then
    // sends them together.
    d->initMultiRequest();
    for (int i = 0; i < asked.size(); ++i) {
        cells.push_back(std::make_unique<FakeCell>());
        // The loop index doubles as the tag, so each cell's record proves that its own tag came
        // back with the value.
        d->getValueForGroup(asked[i], cells.back().get(), i);
    }
    d->doMultiRequest();
    // One request for the whole batch, however many askers there are.
    QCOMPARE(sent.size(), 1);
    DeviceRequest *r = sent.first();
    QCOMPARE(r->postCommand, QStringLiteral("/iphone/mstatus"));
    // The body is the md5 line, one id line per distinct group and a closing id=0, all joined by
    // CRLF. For the first row that is "md5=m5\r\nid=1/1/1\r\nid=0\r\n".
    QCOMPARE(r->postBody->value(0), QStringLiteral("md5=m5\r\n") + lines.join(QStringLiteral("\r\n")) +
                                        QStringLiteral("\r\nid=0\r\n"));

    // The device answers each group once; every asker hears its value.
    QString answer;
    // mid(3) strips "id=", so the line id=1/1/1 becomes "id: 1/1/1\nvalue: v1/1/1\n". The device
    // thus answers each distinct group exactly once.
    for (const QString &l : lines)
        answer += QStringLiteral("id: %1\nvalue: v%1\n").arg(l.mid(3));
    r->requestResultString = answer;
    r->statusCode = 200;
    // Handing the filled-in request to requestSucceeded delivers the reply as if it had come over
    // the connection.
    d->requestSucceeded(r);
    for (int i = 0; i < asked.size(); ++i)
        QCOMPARE(cells[size_t(i)]->got, QStringList{QStringLiteral("%1=v%1#%2").arg(asked[i]).arg(i)});
}

void TestSendGate::demoKeepsEveryRequest_data()
{
    // Each row carries its operation as a callable, so one body runs writes, reads, previews and
    // other requests alike.
    QTest::addColumn<std::function<void(Controller &)>>("op");
    QTest::addColumn<QStringList>("groups"); // groups whose demonstration value must change
    QTest::addColumn<QStringList>("values");
    using F = std::function<void(Controller &)>;
    // In demonstration mode a write updates the demonstration model's slot for 0/0/8 to 40 instead
    // of reaching the connection.
    QTest::newRow("single write") << F([](Controller &d) { d.setValueForGroup("0/0/8", "5.001", "40", nullptr); })
                                  << QStringList{"0/0/8"} << QStringList{"40"};
    // Writes between initMultiSend and doMultiSend form one batch; both groups' slots must change.
    QTest::newRow("batch of writes") << F([](Controller &d) {
        d.initMultiSend();
        d.setValueForGroup("0/0/8", "5.001", "12", nullptr);
        d.setValueForGroup("2/1/31", "1.001", "1", nullptr);
        d.doMultiSend();
    }) << QStringList{"0/0/8", "2/1/31"} << QStringList{"12", "1"};
    // Rows with empty group lists only check that nothing is sent and that nothing stays pending.
    QTest::newRow("value of an object") << F([](Controller &d) { d.setValueForCID("21", "9", 1, nullptr); })
                                        << QStringList{} << QStringList{};
    QTest::newRow("scene preview") << F([](Controller &d) { d.previewComponents("cid=1,value=1\n", nullptr); })
                                   << QStringList{} << QStringList{};
    QTest::newRow("value request") << F([](Controller &d) { d.getValueForGroup("1/1/1", nullptr, 0); })
                                   << QStringList{} << QStringList{};
    QTest::newRow("profile reload") << F([](Controller &d) { d.reloadConfigProxy(); }) << QStringList{}
                                    << QStringList{};
    QTest::newRow("energy manager") << F([](Controller &d) { d.execOnSEM(nullptr, 1, "on=1"); }) << QStringList{}
                                    << QStringList{};
    QTest::newRow("snapshot") << F([](Controller &d) { d.getSnapShot(1, 1, nullptr); }) << QStringList{}
                              << QStringList{};
}

void TestSendGate::demoKeepsEveryRequest()
{
    QFETCH(std::function<void(Controller &)>, op);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, values);
    QList<DeviceRequest *> sent;
    auto d = makeController(sent);
    FakeLayout layout;
    d->layout = &layout;
    // Any nonzero demo value is tested as truthy here; with demonstration mode on, every operation
    // below must leave sent empty.
    d->demo = 1;
    op(*d);
    QCOMPARE(sent.size(), 0);
    // groups and values pair by index.
    for (int i = 0; i < groups.size(); ++i)
        QCOMPARE(demoSlot(*d, groups[i]), values[i]);
    // Nothing waits for an answer that would never come.
    QTRY_COMPARE(d->pendingCount(), 0);
}

QTEST_MAIN(TestSendGate)
#include "tst_sendgate.moc"
