// The presence simulation below the widgets: the device's set matched with its schedule
// actions (the last of several with one id, ids the client does not know kept in order and
// written back, scenes and scripts never offered), and the device's answers to a saved set
// and a status change reaching the screen that sent them.
#include "Controller.h"
#include "ConnectorSocket.h"
#include "Dialogs.h"
#include "DocumentBuilders.h"
#include "DocumentParsers.h"
#include "Settings.h"
#include "SimulationSet.h"
#include "Translator.h"

#include <QScopeGuard>
#include <QTest>

// Checks how matchSimulationSet splits a device's simulation ids into members, unknown ids and
// offered actions. It also checks that a saved set writes the unknown ids back, and that the
// answers to saving a set or changing the status reach the screen that asked.
class TestSimulationSet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void matching_data();
    void matching();
    void savedSetKeepsUnknownIds();
    void answersReachTheSender_data();
    void answersReachTheSender();
};

namespace {

// "id:type:name" per action.
SceneItemList makeActions(const QStringList &specs)
{
    // Each "id:type:name" spec becomes one action. For example, "22:36:Blinds" gives id 22, rtype
    // 36 and name Blinds. A missing field reads as 0 or empty, because QStringList::value returns
    // an empty string and toInt of that is 0.
    SceneItemList out;
    for (const QString &s : specs) {
        const QStringList f = s.split(QLatin1Char(':'));
        auto a = std::make_unique<SceneListItem>();
        a->id = f.value(0).toInt();
        a->rtype = f.value(1).toInt();
        a->name = f.value(2);
        out.push_back(std::move(a));
    }
    return out;
}

// Set entries carry only an id; their name and type stay at their defaults.
SceneItemList makeEntries(const QList<int> &ids)
{
    SceneItemList out;
    for (const int id : ids) {
        auto e = std::make_unique<SceneListItem>();
        e->id = id;
        out.push_back(std::move(e));
    }
    return out;
}

// Projects a list to its names, so results can be compared with a plain QCOMPARE.
QStringList names(const QList<SceneListItem *> &l)
{
    QStringList out;
    for (const SceneListItem *i : l)
        out << i->name;
    return out;
}

// Projects a list to its ids, for comparing the unknown entries, which have no name.
QList<int> ids(const QList<SceneListItem *> &l)
{
    QList<int> out;
    for (const SceneListItem *i : l)
        out << i->id;
    return out;
}

// A screen that records the answers it is given.
class Receiver : public QObject, public IAnswerReceiver
{
public:
    QStringList heard;
    void answerReceived(int toDo, bool ok, int statusCode, const QString &, const QByteArray &, int,
                        const QString &) override
    {
        heard << QStringLiteral("%1 %2 %3").arg(toDo).arg(ok ? "ok" : "failed").arg(statusCode);
    }
};

} // namespace

void TestSimulationSet::initTestCase()
{
    // English texts are needed because the last answersReachTheSender row compares a popup's text.
    loadLanguage(QStringLiteral("en"));
}

void TestSimulationSet::matching_data()
{
    // actions are specs for the device's components, and set is the ids in its simulation. members
    // are the names matched to the set, in set order. unknown is the set ids that have no action,
    // and offered is the names still available to add.
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QList<int>>("set");
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<QList<int>>("unknown");
    QTest::addColumn<QStringList>("offered");

    // The negative types (-1 Evening, -5 Sprinkler) are the scenes and scripts. They can be
    // members but are never offered, so in rows using house only Ceiling, Reading, Blinds and Desk
    // can be offered.
    const QStringList house{"11:0:Ceiling", "12:1:Reading", "22:36:Blinds", "1:-1:Evening", "51:-5:Sprinkler", "18:1:Desk"};
    // For the set 18, 99, 11, 98, ids 18 and 11 match Desk and Ceiling in that order. Ids 99 and
    // 98 match nothing and stay in their order. Offered drops the two members and the negative
    // types.
    QTest::newRow("members in the set's order, unknown ids kept in theirs")
        << house << QList<int>{18, 99, 11, 98} << QStringList{"Desk", "Ceiling"} << QList<int>{99, 98}
        << QStringList{"Reading", "Blinds"};
    // Two actions share id 11. The set's single 11 takes the later one, and the earlier one stays
    // offered.
    QTest::newRow("the last action of an id")
        << QStringList{"11:0:first", "12:0:other", "11:1:last"} << QList<int>{11} << QStringList{"last"} << QList<int>{}
        << QStringList{"first", "other"};
    // The set 11, 11 against three actions with id 11: the first entry takes third, the second
    // takes second, and first is left to offer.
    QTest::newRow("an id twice takes two actions, last first")
        << QStringList{"11:0:first", "11:0:second", "11:0:third"} << QList<int>{11, 11} << QStringList{"third", "second"}
        << QList<int>{} << QStringList{"first"};
    // Only one action has id 11, so the second and third 11 vanish: they are neither members nor
    // unknown.
    QTest::newRow("a repeat beyond the actions of its id is dropped")
        << QStringList{"11:0:only"} << QList<int>{11, 11, 11} << QStringList{"only"} << QList<int>{} << QStringList{};
    // 99 twice and -4 have no action. All three stay unknown in their original order, duplicates
    // included.
    QTest::newRow("unknown repeats kept as they came")
        << QStringList{"11:0:A"} << QList<int>{99, 11, 99, -4} << QStringList{"A"} << QList<int>{99, 99, -4}
        << QStringList{};
    QTest::newRow("scenes and scripts in the set are shown, never offered")
        << house << QList<int>{51} << QStringList{"Sprinkler"} << QList<int>{}
        << QStringList{"Ceiling", "Reading", "Blinds", "Desk"};
    QTest::newRow("an empty set offers every component") << house << QList<int>{} << QStringList{} << QList<int>{}
                                                         << QStringList{"Ceiling", "Reading", "Blinds", "Desk"};
    // With no actions, every set id is unknown and nothing is offered.
    QTest::newRow("no actions: every id unknown")
        << QStringList{} << QList<int>{21, 11} << QStringList{} << QList<int>{21, 11} << QStringList{};
    // Id 0 matches its action like any other id.
    QTest::newRow("id 0 is an id like any other")
        << QStringList{"0:0:Zero", "5:0:Five"} << QList<int>{0} << QStringList{"Zero"} << QList<int>{} << QStringList{"Five"};
}

void TestSimulationSet::matching()
{
    QFETCH(QStringList, actions);
    QFETCH(QList<int>, set);
    QFETCH(QStringList, members);
    QFETCH(QList<int>, unknown);
    QFETCH(QStringList, offered);
    const SceneItemList a = makeActions(actions);
    const SceneItemList e = makeEntries(set);
    // A null is inserted mid-list among the actions and at the head of the entries. names() and
    // ids() dereference every element, so the comparisons pass only if matchSimulationSet leaves
    // the nulls out of all three lists.
    QList<SceneListItem *> withNull = itemPointers(a);
    withNull.insert(withNull.size() / 2, nullptr);
    QList<SceneListItem *> entries = itemPointers(e);
    entries.prepend(nullptr);
    const SimulationSet s = matchSimulationSet(entries, withNull);
    QCOMPARE(names(s.members), members);
    QCOMPARE(ids(s.unknown), unknown);
    QCOMPARE(names(s.offered), offered);
    // Every action is in the set or offered, or is a scene or script outside the set.
    for (const SceneListItem *i : itemPointers(a))
        QCOMPARE(s.members.contains(i) || s.offered.contains(i), s.members.contains(i) || i->rtype >= 0);
}

// Parses a set of 21, 11, 77 and the actions 11 and 12, then builds the document from the members,
// the first offered action and the unknown ids. It expects 11, 12, 21, 77, so the unknown ids come
// last, in the order the device sent them.
void TestSimulationSet::savedSetKeepsUnknownIds()
{
    // The set as the device sends it, the actions as it lists them.
    SimulationDocument simulation;
    QVERIFY(parseSimulationXML(QStringLiteral("<simulation><status>0</status><ids><id>21</id><id>11</id><id>77</id>"
                                              "</ids></simulation>"),
                               simulation));
    PartsDocument parts;
    QVERIFY(parsePartsXML(QStringLiteral("<scheduleactions>"
                                         "<action><id>11</id><name>Ceiling</name><options>0</options><type>0</type></action>"
                                         "<action><id>12</id><name>Reading</name><options>0</options><type>1</type></action>"
                                         "</scheduleactions>"),
                          parts));
    const SimulationSet s = matchSimulationSet(itemPointers(simulation.items), itemPointers(parts.parts));
    // Mimics a screen that kept Ceiling and added Reading: the members first, then the first
    // offered action.
    QList<SceneListItem *> shown = s.members;
    shown << s.offered.first();
    QCOMPARE(buildSimulationDocument(shown + s.unknown),
             QStringLiteral("<?xml version=\\\"1.0\\\" encoding=\\\"UTF-8\\\"?>\n<ids>\n<id>11</id>\n<id>12</id>\n<id>21</id>\n"
                            "<id>77</id>\n</ids>\n"));
}

void TestSimulationSet::answersReachTheSender_data()
{
    // save chooses saveSimulation over setSimulationStatus. error and status are written into the
    // request before it is handed back. heard is what the sending screen records, and popups are
    // the texts the ok dialog hook collected.
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("withSender");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("heard");
    QTest::addColumn<QStringList>("popups");
    QTest::newRow("set saved") << true << true << 0 << 200 << QStringList{"56 ok 200"} << QStringList{};
    // A status error with 408 reaches the screen as "failed 408", and no popup appears.
    QTest::newRow("set refused, read-only") << true << true << ConError::Status << 408 << QStringList{"56 failed 408"}
                                            << QStringList{};
    QTest::newRow("set lost with the connection")
        << true << true << ConError::Connect << 0 << QStringList{"56 failed 0"} << QStringList{};
    QTest::newRow("status changed") << false << true << 0 << 200 << QStringList{"57 ok 200"} << QStringList{};
    QTest::newRow("status refused, read-only") << false << true << ConError::Status << 408 << QStringList{"57 failed 408"}
                                               << QStringList{};
    QTest::newRow("status lost in transit") << false << true << ConError::Send << 0 << QStringList{"57 failed 0"}
                                            << QStringList{};
    // "Turn off" of the running-simulation warning asks without a sender.
    QTest::newRow("turn off, no sender") << false << false << 0 << 200 << QStringList{} << QStringList{};
    // With no sender, a refused status change yields no recorded answer; instead the authorization
    // text appears in a popup.
    QTest::newRow("turn off refused, no sender")
        << false << false << ConError::Status << 408 << QStringList{}
        << QStringList{"This user is not authorized for this operation."};
}

void TestSimulationSet::answersReachTheSender()
{
    QFETCH(bool, save);
    QFETCH(bool, withSender);
    QFETCH(int, error);
    QFETCH(int, status);
    QFETCH(QStringList, heard);
    QFETCH(QStringList, popups);
    QStringList shown;
    // Popup texts are captured instead of shown. The scope guard clears the hooks on every exit,
    // including a failed check, so the next row starts with no capture.
    dialogHooks().ok = [&shown](const QString &, const QString &text) { shown << text; };
    const auto restore = qScopeGuard([] { dialogHooks() = {}; });

    Controller d;
    // The account supplies the MD5 and host used when building requests.
    auto a = std::make_unique<Settings>();
    a->MD5 = QStringLiteral("m5");
    a->LocalHost = QStringLiteral("127.0.0.1");
    d.prefs.accounts.push_back(std::move(a));
    QList<DeviceRequest *> sent;
    d.sendHook = [&sent](DeviceRequest *r, Controller::Route) { sent << r; };
    Receiver screen;
    // A null sender models the turn-off of the running-simulation warning, which asks with no
    // screen to answer.
    QObject *sender = withSender ? &screen : nullptr;
    if (save)
        d.saveSimulation(QStringLiteral("<ids>\n</ids>\n"), sender);
    else
        d.setSimulationStatus(withSender ? 1 : -2, sender);
    QCOMPARE(sent.size(), 1);
    DeviceRequest *r = sent.first();
    // The result fields are written into the sent request, which is then handed back as the
    // connection would: success when there is no error, failure otherwise.
    r->errorNr = error;
    r->statusCode = status;
    if (error == 0)
        d.requestSucceeded(r);
    else
        d.requestFailed(r);
    QCOMPARE(screen.heard, heard);
    QCOMPARE(shown, popups);
    // After either path, nothing is left waiting.
    QCOMPARE(d.pendingCount(), 0);
}

QTEST_MAIN(TestSimulationSet)
#include "tst_simulationset.moc"
