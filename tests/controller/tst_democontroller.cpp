// The demo controller: what a write does to the house and when the status arrives, scene
// calls and central functions, the documents it answers and what a save keeps, statistics,
// the release of every request it took, and the demonstration documents themselves.
#include "Clock.h"
#include "DemoModel.h"
#include "DocumentBuilders.h"
#include "Controller.h"
#include "DemoController.h"
#include "DemoPlayer.h"
#include "PlayerStatus.h"
#include "WeatherReport.h"
#include "Thermostat.h"
#include "Helpers.h"
#include "Translator.h"
#include "ProfileXml.h"
#include "ScheduleEditing.h"

#include <QLocale>
#include <QSet>
#include <QTimeZone>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Stands in for the layout that the controller pushes status text to. It only records each
// non-empty line of every block it receives, in arrival order, so a test can compare the exact
// sequence of status lines a write produced. hasPages always answers true, and the three refresh
// and reset hooks do nothing.
struct FakeLayout : ILayoutTarget
{
    // Shared by every controller that makeController builds, and emptied by cleanup after each
    // case, so a case sees only its own lines.
    QStringList lines;
    void processStatusData(const QString &s) override
    {
        // SkipEmptyParts drops the blank entry that a trailing newline would leave. For example,
        // "S 78 I 1\nS 67 F 21\n" adds two entries, not three.
        for (const QString &line : s.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines << line;
    }
    bool hasPages() const override { return true; }
    void resetVisEnToAppOpen() override {}
    void refreshAllValues() override {}
    void refreshImages() override {}
};

// Records every value the controller hands to a cell as "id=value#tag". The tag is the last
// argument given to getValueForGroup, so "65=21.3#3" means slot 65 was answered with 21.3 for a
// request tagged 3. The second setValue argument is ignored.
class FakeCell : public QObject, public IValueCell
{
public:
    QStringList got;
    void setValue(const QString &id, const QString &, const QString &value, int tag) override
    {
        got << QStringLiteral("%1=%2#%3").arg(id, value).arg(tag);
    }
};

class FakeChart : public QObject, public IAnswerReceiver
{
public:
    QStringList texts;
    void answerReceived(int toDo, bool ok, int, const QString &text, const QByteArray &, int, const QString &) override
    {
        if (toDo == 18 && ok)
            texts << text;
    }
};

// A write that every test appends last: when its status arrives, everything written before
// it has arrived too (the status path keeps the order of the writes).
const QString kSentinelGroup = QStringLiteral("2/1/13");
// The line the sentinel write produces. writesChangeTheHouse waits until it appears and then
// removes it, so the comparison sees only the lines of the write under test.
const QString kSentinelLine = QStringLiteral("S 69 I 7");

// Walks the page tree: every page below the root's section, depth-first.
void collectCells(const PageComponent &node, QList<const PageComponent *> &out)
{
    // Each child is listed before its own children, and the node passed in is never added, so
    // demoDocuments checks every descendant but not the root page itself.
    for (const auto &child : node.children) {
        out << child.get();
        collectCells(*child, out);
    }
}

} // namespace

// Each case builds a fresh controller through makeController. The temporary data folder and the
// fake layout live for the whole run, and cleanup restores the shared state that a case may
// change: the recorded lines, the default locale, the language and the fixed clock.
class TestDemoController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void writesChangeTheHouse_data();
    void writesChangeTheHouse();
    void valuesAreAnsweredAtOnceAndReleased();
    void decimalsUseAPointWhateverTheLocale();
    void documentsArriveLikeTheDevicesAndAreReleased();
    void keptDocumentOutlivesTheNext();
    void unknownSceneGetsNoAnswer();
    void savedSceneIsReadBack();
    void savedScheduleKeepsTypeTimesAndActions();
    void scheduleDeletion();
    void newSchedulesKeepTheirNumbers();
    void statisticsEndNow_data();
    void statisticsEndNow();
    void addressTable();
    void demoDocuments_data();
    void demoDocuments();
    void missingLanguageFallsBackToEnglish();
    void playerAndWeatherAreAnswered();

private:
    std::unique_ptr<Controller> makeController(int demo);
    // Created once for the whole run and installed as the data folder in initTestCase, so saved
    // scenes and schedules land here and not in the user's folder.
    QTemporaryDir m_dir;
    FakeLayout m_layout;
};

void TestDemoController::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Must come after the validity check, because an invalid temporary directory has no usable
    // path.
    setDataDirOverride(m_dir.path());
    // English must load, because many cases compare names against English text and against
    // translate() in the current language.
    QVERIFY(loadLanguage(QStringLiteral("en")));
    setCurrentLanguage(QStringLiteral("en"));
}

void TestDemoController::cleanup()
{
    m_layout.lines.clear();
    // Undoes the German default locale that decimalsUseAPointWhateverTheLocale installs, so no
    // later case parses or prints with a decimal comma.
    QLocale::setDefault(QLocale::c());
    // demoDocuments and documentsArriveLikeTheDevicesAndAreReleased switch through every language,
    // so English is loaded and made current again here.
    loadLanguage(QStringLiteral("en"));
    setCurrentLanguage(QStringLiteral("en"));
    // statisticsEndNow fixes the clock and never clears it itself; clearing it here keeps its
    // fixed time from reaching the next case.
    Clock::setNowForTests({});
}

std::unique_ptr<Controller> TestDemoController::makeController(int demo)
{
    // The controller gets no sendHook here. Any request that is not answered by the demo
    // controller goes nowhere until a case installs one, as valuesAreAnsweredAtOnceAndReleased
    // does.
    auto d = std::make_unique<Controller>();
    // Selects the demonstration that answers, from 1 to 3. valuesAreAnsweredAtOnceAndReleased sets
    // it to 0 to route requests away from the demo controller.
    d->demo = demo;
    // Points every controller at the same FakeLayout, so status pushed by any of them ends up in
    // m_layout.lines.
    d->layout = &m_layout;
    return d;
}

void TestDemoController::writesChangeTheHouse_data()
{
    // Each row gives the demonstration, the address written, the value written, and the status
    // lines expected, in order, before the sentinel line.
    QTest::addColumn<int>("demo");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("status");

    // Address 0/0/8 maps to slot 1, as addressTable confirms, so writing 1 yields a single line
    // for slot 1.
    QTest::newRow("dimmer 0/0/8") << 1 << "0/0/8" << "1" << QStringList{"S 1 F 1"};
    QTest::newRow("switch 2/1/31") << 1 << "2/1/31" << "1" << QStringList{"S 18 I 1"};
    // The value arrives with a decimal comma and is reported with a point, so the written text is
    // read with both separators.
    QTest::newRow("decimal comma") << 2 << "0/0/3" << "12,5" << QStringList{"S 3 F 12.5"};
    QTest::newRow("colour light") << 3 << "5/0/2" << "64" << QStringList{"S 86 I 64"};
    // An unmapped address yields no line at all. The sentinel still arrives, which shows the empty
    // list is not just a status that has not come yet.
    QTest::newRow("unknown address") << 1 << "9/9/9" << "1" << QStringList{};
    QTest::newRow("set-point") << 1 << "4/0/2" << "21.5" << QStringList{"S 67 F 21.5"};
    // Writing the mode also pushes a new set-point, and the expected list fixes the order: the
    // mode line comes first, then the set-point line.
    QTest::newRow("heating mode moves the set-point")
        << 1 << "4/0/3" << "1" << QStringList{"S 78 I 1", "S 67 F 21"};
    QTest::newRow("frost protection") << 2 << "4/0/3" << "4" << QStringList{"S 78 I 4", "S 67 F 12"};
    // 4/0/8 is one of the special addresses listed by the address table; a single write fans out
    // into five slots.
    QTest::newRow("welcome home") << 1 << "4/0/8" << "1"
                                  << QStringList{"S 4 F 50", "S 1 F 30", "S 2 F 30", "S 3 F 30", "S 78 I 1"};
    QTest::newRow("bathroom off") << 1 << "4/0/6" << "1"
                                  << QStringList{"S 14 F 0", "S 15 F 0", "S 16 F 0", "S 38 I 0"};
    // Demonstration 1 has no scene 3: only the scene number changes.
    QTest::newRow("scene 3 in demo 1") << 1 << "3/1/0" << "3" << QStringList{"S 23 I 3"};
    // Demonstration 3 calls scene 47 (kitchen dining) by its KNX number 3.
    QTest::newRow("scene 3 in demo 3")
        << 3 << "3/1/0" << "3"
        << QStringList{"S 23 I 47", "S 4 F 60",  "S 5 F 30", "S 6 F 20",  "S 22 I 0",  "S 41 I 1",
                       "S 11 F 100", "S 68 F 50", "S 45 I 1", "S 43 I 1", "S 7 F 20"};
    // Through 0/0/0 the value is taken as a scene id. Slot 23 first records the scene called (51),
    // then each part of that scene follows.
    QTest::newRow("scene by id") << 1 << "0/0/0" << "51"
                                 << QStringList{"S 23 I 51", "S 14 F 0", "S 8 F 0", "S 9 F 15", "S 20 I 1",
                                                "S 12 F 100", "S 32 I 0", "S 75 I 0", "S 15 F 10", "S 35 I 0"};
}

void TestDemoController::writesChangeTheHouse()
{
    QFETCH(int, demo);
    QFETCH(QString, group);
    QFETCH(QString, value);
    QFETCH(QStringList, status);
    auto d = makeController(demo);
    // The second argument is passed through as the write's type text. The rows use the same text
    // for every kind of value.
    d->setValueForGroup(group, QStringLiteral("1.001"), value, nullptr);
    d->setValueForGroup(kSentinelGroup, QStringLiteral("1.001"), QStringLiteral("7"), nullptr);
    // The house changed at once; the status follows after the device's delay.
    QVERIFY(m_layout.lines.isEmpty());
    // Writes leave nothing pending: the demo controller does not hold on to the request while the
    // status is delayed.
    QCOMPARE(d->pendingCount(), 0);
    // QTRY_VERIFY spins the event loop until the delayed status is delivered or the default
    // timeout ends. Without it, no line would have arrived yet.
    QTRY_VERIFY(m_layout.lines.contains(kSentinelLine));
    m_layout.lines.removeAll(kSentinelLine);
    // The comparison is exact, so a missing line, an extra line or a change of order all fail.
    QCOMPARE(m_layout.lines, status);
}

void TestDemoController::valuesAreAnsweredAtOnceAndReleased()
{
    auto d = makeController(1);
    FakeCell cell;
    // Six requests are sent, and only the first two name a slot that holds a value. The other four
    // get no setValue call, as the comparison below shows.
    d->getValueForGroup(QStringLiteral("65"), &cell, 3);
    d->getValueForGroup(QStringLiteral("85"), &cell, 0);
    d->getValueForGroup(QStringLiteral("0"), &cell, 0);      // no value in slot 0
    d->getValueForGroup(QStringLiteral("rtc9"), &cell, 0);   // no such thermostat
    d->getValueForGroup(QStringLiteral("101"), &cell, 0);    // beyond the slots
    d->getValueForGroup(QStringLiteral("1/2/3"), &cell, 0);  // an address, not a slot
    // The answers are already there without running the event loop, unlike status after a write.
    QCOMPARE(cell.got, (QStringList{"65=21.3#3", "85=140#0"}));
    QCOMPARE(d->pendingCount(), 0);
    QCOMPARE(d->releasedCount(), 3);

    // A thermostat answers its status in Base64, as a device does, and takes its commands.
    const QStringList slotAnswers = cell.got;
    cell.got.clear();
    d->getValueForGroup(QStringLiteral("rtc1"), &cell, 0);
    QCOMPARE(cell.got.size(), 1);
    // The cell text is "id=value#tag"; taking the part after '=' and before '#' leaves the Base64
    // status alone.
    const auto status = ThermostatStatus::fromBase64(cell.got.first().section(QLatin1Char('='), 1).section(QLatin1Char('#'), 0, 0));
    QVERIFY(status);
    QCOMPARE(status->setPoint, 21.5);
    QVERIFY(status->canOperate);
    // The command and its step are carried in the group that thermostatCommandGroup builds. One
    // step up moves the set-point from 21.5 to 22.0, as checked below.
    d->setValueForGroup(thermostatCommandGroup(1, ThermostatCommand::SetPointStep, 1), QString(), QStringLiteral("x"), nullptr);
    d->setValueForGroup(thermostatCommandGroup(1, ThermostatCommand::Eco, 0), QString(), QStringLiteral("x"), nullptr);
    cell.got.clear();
    d->getValueForGroup(QStringLiteral("rtc1"), &cell, 0);
    QCOMPARE(cell.got.size(), 1);
    const auto after = ThermostatStatus::fromBase64(cell.got.first().section(QLatin1Char('='), 1).section(QLatin1Char('#'), 0, 0));
    QVERIFY(after);
    QCOMPARE(after->setPoint, 22.0);
    QCOMPARE(after->iconState, 5);
    cell.got = slotAnswers;

    // The houses' clock answers the local date and time as seconds since 1970.
    const QDateTime now(QDate(2026, 12, 13), QTime(16, 45, 7), Qt::UTC);
    // The fixed clock returns local time. If the local zone is one hour ahead of UTC, the clock
    // reads 17:45:07.
    Clock::setNowForTests([now] { return now.toLocalTime(); });
    d->getValueForGroup(QString::number(DemoController::kClockSlot), &cell, 0);
    // The fixed clock is cleared at once, so no later answer in this case uses it.
    Clock::setNowForTests({});
    QCOMPARE(cell.got.size(), 3);
    const qint64 shown = cell.got.last().section(QLatin1Char('='), 1).section(QLatin1Char('#'), 0, 0).toLongLong();
    // The slot holds local wall time counted as if it were UTC. Decoding the seconds as UTC
    // therefore gives back the local clock time, 17:45:07 in the example above, and not the UTC
    // time.
    QCOMPARE(QDateTime::fromSecsSinceEpoch(shown, Qt::UTC).time(), now.toLocalTime().time());
    cell.got.removeLast();

    // Outside a demonstration the demo controller is not asked.
    d->demo = 0;
    QList<DeviceRequest *> sent;
    // With demo 0 the read goes out as a device request. The hook only records it and nothing
    // answers, so the cell still holds only the two restored slot answers.
    d->sendHook = [&sent](DeviceRequest *r, Controller::Route) { sent << r; };
    d->getValueForGroup(QStringLiteral("65"), &cell, 0);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(cell.got.size(), 2);
}

void TestDemoController::decimalsUseAPointWhateverTheLocale()
{
    // The German locale formats decimals with a comma. Answers, status lines and scene documents
    // must still use a point.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto d = makeController(1);
    FakeCell cell;
    d->getValueForGroup(QStringLiteral("66"), &cell, 0);
    QCOMPARE(cell.got, QStringList{"66=36.5#0"});
    // A comma value written under the German locale comes back as "19.5" in the status line.
    d->setValueForGroup(QStringLiteral("4/0/2"), QStringLiteral("9.001"), QStringLiteral("19,5"), nullptr);
    QTRY_COMPARE(m_layout.lines, QStringList{"S 67 F 19.5"});
    QCOMPARE(d->demoController()->sceneDocument(23).contains(QLatin1String("<fvalue>20</fvalue>")), true);

    StatusInfo s;
    // StatusInfo keeps decimals when t is 2. With t 1 it rounds, so "2.6" becomes "3", and text
    // that is not a number leaves the previous "3" unchanged.
    s.t = 2;
    s.setValue(QStringLiteral("0.1"));
    QCOMPARE(s.getValue(), QStringLiteral("0.1"));
    s.t = 1;
    s.setValue(QStringLiteral("2.6"));
    QCOMPARE(s.getValue(), QStringLiteral("3"));
    s.setValue(QStringLiteral("not a number"));
    QCOMPARE(s.getValue(), QStringLiteral("3"));
}

void TestDemoController::documentsArriveLikeTheDevicesAndAreReleased()
{
    auto d = makeController(2);
    QStringList scenes;
    d->onScenesListLoaded = [&](std::shared_ptr<ScenesListDocument> doc) {
        QVERIFY(!doc->canadd);
        for (const SceneListItem *s : itemPointers(doc->scenes))
            scenes << QStringLiteral("%1 %2").arg(s->id).arg(s->name);
    };
    int enabled = -1, disabled = -1;
    d->onSceneItemsLoaded = [&](std::shared_ptr<SceneDetailDocument> doc) {
        QCOMPARE(doc->sceneId, 47);
        enabled = int(doc->enabled.size());
        disabled = int(doc->disabled.size());
    };
    int commands = -1;
    d->onCommandsLoaded = [&](std::shared_ptr<CommandsDocument> doc) { commands = int(doc->top.size()); };
    QStringList parts;
    d->onPartsItemsLoaded = [&](std::shared_ptr<PartsDocument> doc) {
        for (const SceneListItem *p : itemPointers(doc->parts))
            parts << QStringLiteral("%1 %2 %3").arg(p->id).arg(p->rtype).arg(p->name);
    };
    QList<QStringList> schedules;
    d->onSchedulersLoaded = [&](std::shared_ptr<SchedulesDocument> doc) {
        QStringList list;
        for (const SchedulerListItem *s : itemPointers(doc->schedules))
            list << QStringLiteral("%1 %2 en%3 ec%4 w%5 %6:%7 sc%8 c%9 v%10")
                        .arg(s->nr)
                        .arg(s->name)
                        .arg(s->enabled)
                        .arg(s->enabledComponent)
                        .arg(s->wday)
                        .arg(s->hour)
                        .arg(s->minute)
                        .arg(s->sceneID)
                        .arg(s->componentID)
                        .arg(s->ivalue);
        schedules << list;
    };
    // Five document requests, one of each kind. They stay pending until the event loop delivers
    // the answers, as devices would.
    d->getScenes(nullptr);
    d->getScene(47, nullptr);
    d->getCommands(nullptr);
    d->getScheduleParts(nullptr);
    d->getSchedulers(nullptr);
    QCOMPARE(d->pendingCount(), 5);
    // Waiting for the schedules answer as well ensures all five callbacks have run before the
    // counts below are read.
    QTRY_COMPARE(scenes.size(), 6);
    QTRY_COMPARE(schedules.size(), 1);
    QCOMPARE(scenes, (QStringList{"23 Scenario Living room romantic", "77 Scenario Living room television",
                                  "47 Scenario Kitchen dining", "24 Scenario Kitchen cooking",
                                  "54 Scenario Bedroom wake up", "51 Scenario Bedroom romantic"}));
    // Scene 47 has 12 parts in demonstration 2: 10 of them enabled and 2 disabled.
    QCOMPARE(enabled, 10);
    QCOMPARE(disabled, 2);
    QCOMPARE(commands, 0);
    QCOMPARE(parts.size(), 13);
    QCOMPARE(parts.first(), QStringLiteral("1 1 Living - Spots bookcase"));
    // The fields appear in the order of the format above: number 0, enabled 1, enabledComponent
    // -1, wday 30, time 6:50, scene -1, component 14, value 5.
    QCOMPARE(schedules.first(), QStringList{"0 Alarm clock en1 ec-1 w30 6:50 sc-1 c14 v5"});
    QCOMPARE(d->pendingCount(), 0);
    QCOMPARE(d->releasedCount(), 5);
    // The demo controller remembers the last scene it was asked for, here 47.
    QCOMPARE(d->demoController()->sceneIDsave, 47);

    // The six scenes hold 73 parts in all, each naming a component with a translated name.
    int total = 0;
    for (const auto &s : d->demoController()->model().scenes) {
        total += int(s->parts.size());
        for (const SceneInfoPart &p : s->parts)
            QVERIFY2(translate(p.name) != p.name, qPrintable(p.name));
    }
    QCOMPARE(total, 73);

    // Names come from the current language and stay well-formed in every one of them.
    for (const Language &l : languages()) {
        QVERIFY(loadLanguage(l.code));
        ScenesListDocument list;
        QVERIFY2(parseScenesXML(d->demoController()->scenesDocument(), list), qPrintable(l.code));
        QCOMPARE(list.scenes.front()->name, translate(QStringLiteral("Scenario Living room romantic")));
        PartsDocument actions;
        QVERIFY(parsePartsXML(d->demoController()->scheduleActionsDocument(), actions));
        SchedulesDocument entries;
        QVERIFY(parseschedulersXML(d->demoController()->schedulesDocument(), entries));
        QCOMPARE(entries.schedules.front()->name, translate(QStringLiteral("DM Alarmclock")));
    }
}

// A receiver keeps the document it was handed: the next document of the kind does not take
// its records away.
void TestDemoController::keptDocumentOutlivesTheNext()
{
    auto d = makeController(2);
    std::vector<std::shared_ptr<ScenesListDocument>> kept;
    d->onScenesListLoaded = [&](std::shared_ptr<ScenesListDocument> doc) { kept.push_back(std::move(doc)); };
    d->getScenes(nullptr);
    QTRY_COMPARE(kept.size(), size_t(1));
    QVERIFY(!kept[0]->scenes.empty());
    // A plain pointer into the first document's records. It stays usable only while kept[0] keeps
    // that document alive.
    const SceneListItem *first = kept[0]->scenes.front().get();
    const QString name = first->name;
    const int id = first->id;
    d->getScenes(nullptr);
    QTRY_COMPARE(kept.size(), size_t(2));
    QVERIFY(kept[1] != kept[0]);
    // Comparing with the name and id copied earlier shows that the second answer neither took nor
    // changed the first document's record.
    QCOMPARE(first->name, name); // still the first document's record, alive
    QCOMPARE(first->id, id);
}

void TestDemoController::unknownSceneGetsNoAnswer()
{
    auto d = makeController(1);
    QList<int> answered;
    d->onSceneItemsLoaded = [&](std::shared_ptr<SceneDetailDocument> doc) {
        answered << doc->sceneId;
    };
    // Demonstration 1 has no scene 99. The request is released without a callback, and the second
    // request still gets its answer.
    d->getScene(99, nullptr);
    d->getScene(23, nullptr);
    QTRY_COMPARE(answered.size(), 1);
    QCOMPARE(answered, QList<int>{23});
    QCOMPARE(d->pendingCount(), 0);
    // Both requests are released, the unanswered one included, so nothing is left pending.
    QCOMPARE(d->releasedCount(), 2);
}

void TestDemoController::savedSceneIsReadBack()
{
    auto d = makeController(1);
    std::vector<std::unique_ptr<SceneListItem>> items;
    const auto item = [&](int id, int rtype, int value) {
        auto i = std::make_unique<SceneListItem>();
        i->id = id;
        i->rtype = rtype;
        i->setIval(value);
        // The name holds '&' and '<', so the built document must escape them to stay readable XML.
        i->name = QStringLiteral("A & B <name>");
        items.push_back(std::move(i));
    };
    item(1, 1, 70);   // spots bookcase at 70 %
    item(43, 0, 0);   // music system off
    item(3, 1, -1);   // negative values are skipped
    item(999, 0, 1);  // not a part of the scene
    QList<SceneListItem *> enabledItems;
    for (const auto &i : items)
        enabledItems << i.get();
    // The scene document is applied at once; no request is held pending for it.
    d->saveScene(buildSceneDocument(23, enabledItems), nullptr);
    QCOMPARE(d->pendingCount(), 0);

    QStringList enabled;
    int disabled = -1;
    d->onSceneItemsLoaded = [&](std::shared_ptr<SceneDetailDocument> doc) {
        for (const SceneListItem *i : itemPointers(doc->enabled))
            enabled << QStringLiteral("%1=%2").arg(i->id).arg(i->ival());
        disabled = int(doc->disabled.size());
    };
    d->getScene(23, nullptr);
    // Scene 23 has 13 parts, as checked at the end of this case. Two of them were saved enabled,
    // so 13 - 2 = 11 come back disabled.
    QTRY_COMPARE(disabled, 11);
    QCOMPARE(enabled, (QStringList{"1=70", "43=0"}));

    // The saved scene is what a call plays now.
    d->setValueForGroup(QStringLiteral("0/0/0"), QStringLiteral("5.010"), QStringLiteral("23"), nullptr);
    QTRY_COMPARE(m_layout.lines, (QStringList{"S 23 I 23", "S 1 F 70", "S 43 I 0"}));

    // A saved scene that is no scene, or does not read, changes nothing.
    d->saveScene(QStringLiteral("<scene><id>99</id></scene>"), nullptr);
    d->saveScene(QStringLiteral("<scene><id>23</id><components>"), nullptr);
    QCOMPARE(int(d->demoController()->model().scene(23)->parts.size()), 13);
    // The first part is still enabled from the earlier save, which shows the broken documents did
    // not reset it.
    QCOMPARE(d->demoController()->model().scene(23)->parts.front().enabled, 1);
    QCOMPARE(d->pendingCount(), 0);
}

void TestDemoController::savedScheduleKeepsTypeTimesAndActions()
{
    auto d = makeController(1);
    SchedulerListItem s;
    s.nr = 7;
    s.stype = 1;
    s.name = QStringLiteral("Heating & co");
    s.enabled = 3;
    s.fromdd = 20240101;
    s.todd = 20241231;
    s.hour = 255;
    s.minute = 255;
    s.componentID = -6; // a script operation: written as -5 with rvalue 1
    for (int n = 1; n <= 2; ++n) {
        auto a = std::make_unique<SchedulerAction>();
        a->nr = n;
        a->aid = n;
        a->name = n == 1 ? QStringLiteral("Comfort <day>") : QStringLiteral("Night");
        a->color = QStringLiteral("FF3366CC");
        a->componentID = 67;
        a->fvalue = n == 1 ? 21.5 : 17;
        s.actions.push_back(std::move(a));
    }
    auto t1 = std::make_unique<SchedulerTime>();
    t1->sdid = 1;
    t1->action = 1;
    t1->wday = 31;
    t1->hour = 6;
    t1->min = 30;
    s.times.push_back(std::move(t1));
    auto t2 = std::make_unique<SchedulerTime>();
    t2->sdid = 2;
    t2->action = 2;
    t2->wday = 31;
    t2->sunset = true;
    t2->diffmin = 30;
    s.times.push_back(std::move(t2));
    // The schedule is applied at once, with no request held pending.
    d->saveScheduler(buildScheduleDocument(s), nullptr);
    QCOMPARE(d->pendingCount(), 0);

    int count = -1;
    d->onSchedulersLoaded = [&](std::shared_ptr<SchedulesDocument> doc) { count = int(doc->schedules.size()); };
    d->getSchedulers(nullptr);
    // The model starts with one entry, number 0 (see scheduleDeletion). Saving number 7 adds a
    // second entry.
    QTRY_COMPARE(count, 2);
    // The controller keeps the last schedules document.
    const SchedulerListItem *back = nullptr;
    // Read from the schedules document that the controller stores after the answer, not from the
    // callback argument.
    for (const auto &i : d->xmlParseSchedulerlist->schedules)
        if (i->nr == 7)
            back = i.get();
    QVERIFY(back);
    QCOMPARE(back->stype, 1);
    QCOMPARE(back->name, s.name);
    QCOMPARE(back->enabled, 3);
    QCOMPARE(back->fromdd, 20240101);
    QCOMPARE(back->todd, 20241231);
    // The round trip gives back -6, even though the document stores it in another form.
    QCOMPARE(back->componentID, -6);
    QCOMPARE(int(back->actions.size()), 2);
    QCOMPARE(back->actions[0]->name, QStringLiteral("Comfort <day>"));
    QCOMPARE(back->actions[0]->fvalue, 21.5);
    QCOMPARE(back->actions[1]->fvalue, 17.0);
    QCOMPARE(back->actions[1]->color, QStringLiteral("FF3366CC"));
    QCOMPARE(int(back->times.size()), 2);
    QCOMPARE(back->times[0]->hour, 6);
    QCOMPARE(back->times[0]->min, 30);
    QVERIFY(!back->times[0]->sunset);
    QVERIFY(back->times[1]->sunset);
    QCOMPARE(back->times[1]->diffmin, 30);

    // Saved again as a plain entry, it no longer has actions or times.
    SchedulerListItem plain;
    plain.nr = 7;
    plain.name = QStringLiteral("Plain");
    plain.hour = 7;
    plain.minute = 15;
    // Saving number 7 again replaces the entry instead of adding one, so there are still two
    // entries.
    d->saveScheduler(buildScheduleDocument(plain), nullptr);
    SchedulesDocument doc;
    QVERIFY(parseschedulersXML(d->demoController()->schedulesDocument(), doc));
    QCOMPARE(int(doc.schedules.size()), 2);
    // Fields not set on plain read back as stype 0 and enabled 1, and the earlier actions and
    // times are gone.
    QCOMPARE(doc.schedules[1]->stype, 0);
    QCOMPARE(doc.schedules[1]->enabled, 1);
    QVERIFY(doc.schedules[1]->actions.empty());
    QVERIFY(doc.schedules[1]->times.empty());
}

void TestDemoController::scheduleDeletion()
{
    auto d = makeController(1);
    // Deleting a number that does not exist leaves the one initial entry in place.
    d->saveScheduler(buildScheduleDeletion(5), nullptr); // no such entry
    QCOMPARE(int(d->demoController()->model().schedules.size()), 1);
    d->saveScheduler(buildScheduleDeletion(0), nullptr);
    QVERIFY(d->demoController()->model().schedules.empty());
    // Without entries the scheduler gets its placeholder.
    SchedulesDocument doc;
    QVERIFY(parseschedulersXML(d->demoController()->schedulesDocument(), doc));
    QCOMPARE(int(doc.schedules.size()), 1);
    // With no entries left, the document lists a single placeholder with stype -1, not an empty
    // list.
    QCOMPARE(doc.schedules.front()->stype, -1);
    QCOMPARE(d->pendingCount(), 0);
}

void TestDemoController::newSchedulesKeepTheirNumbers()
{
    auto d = makeController(1);
    // If the document fails to parse, the list is empty, so the comparisons below fail instead of
    // passing by accident.
    const auto numbers = [&] {
        SchedulesDocument doc;
        if (!parseschedulersXML(d->demoController()->schedulesDocument(), doc))
            return QList<int>{};
        QList<int> out;
        for (const SchedulerListItem *s : itemPointers(doc.schedules))
            out << s->nr;
        return out;
    };
    QCOMPARE(numbers(), QList<int>{0});
    // Two new schedules, numbered as the scheduler numbers them, then the first saved again.
    for (const char *name : {"Morning", "Evening", "Morning later"}) {
        SchedulesDocument doc;
        QVERIFY(parseschedulersXML(d->demoController()->schedulesDocument(), doc));
        SchedulerListItem s;
        // With only entry 0 present, "Morning" gets -2 and "Evening" then gets -3. "Morning later"
        // reuses -2 and so overwrites "Morning".
        s.nr = QByteArray(name) == "Morning later" ? -2 : newScheduleNumber(itemPointers(doc.schedules));
        s.name = QString::fromLatin1(name);
        s.hour = 7;
        s.minute = 5;
        d->saveScheduler(buildScheduleDocument(s), nullptr);
    }
    QCOMPARE(numbers(), (QList<int>{0, -2, -3}));
    SchedulesDocument doc;
    QVERIFY(parseschedulersXML(d->demoController()->schedulesDocument(), doc));
    // The overwritten entry keeps its position, second in the list, under its new name.
    QCOMPARE(doc.schedules[1]->name, QStringLiteral("Morning later"));
    QCOMPARE(doc.schedules[2]->name, QStringLiteral("Evening"));
}

void TestDemoController::statisticsEndNow_data()
{
    QTest::addColumn<int>("sid");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("points");
    // Each row gives the statistics id asked for, the type expected in the answer header, and the
    // number of points expected.
    QTest::newRow("hourly temperature") << 1 << 10 << 168;
    QTest::newRow("hourly energy") << 3 << 10 << 168;
    QTest::newRow("daily energy") << 4 << 30 << 365;
    QTest::newRow("id 7 uses series 2") << 7 << 10 << 168;
}

void TestDemoController::statisticsEndNow()
{
    QFETCH(int, sid);
    QFETCH(int, type);
    QFETCH(int, points);
    // The clock is fixed at 15:42:10 UTC. The series must end at 15:00, the start of the current
    // hour.
    const QDateTime now = QDateTime(QDate(2026, 12, 13), QTime(15, 42, 10), Qt::UTC);
    Clock::setNowForTests([now] { return now; });
    auto d = makeController(1);
    FakeChart chart;
    d->getStatistics(sid, &chart);
    // The statistics answer arrives through the event loop, so it is pending until QTRY lets it
    // through.
    QCOMPARE(d->pendingCount(), 1);
    QTRY_COMPARE(chart.texts.size(), 1);
    QCOMPARE(d->pendingCount(), 0);
    const QString text = chart.texts.first();
    QVERIFY(text.startsWith(QStringLiteral("<statgroup>\n<id>%1</id>\n<vid>566</vid>\n<vtype>2</vtype>\n<type>%2</type>\n")
                                .arg(sid)
                                .arg(type)));
    const qint64 shift = textBetween(text, QStringLiteral("<timedif>"), QStringLiteral("</timedif>")).toLongLong();
    const qint64 hour = QDateTime(QDate(2026, 12, 13), QTime(15, 0), Qt::UTC).toSecsSinceEpoch();
    // The recording has a fixed end. The answer's timedif shifts it so that it lands on the
    // current hour, so the recorded end plus the shift must equal 15:00.
    QCOMPARE(DemoController::kStatsRecordedEnd + shift, hour);
    QCOMPARE(int(text.count(QLatin1String("<dpoint>"))), points);
    QVERIFY(text.trimmed().endsWith(QLatin1String("</statgroup>")));
    // The last recorded point is the end of the recording.
    QVERIFY(text.contains(QStringLiteral("<time>%1</time>").arg(DemoController::kStatsRecordedEnd)));
}

void TestDemoController::addressTable()
{
    const DemoAddressTable &t = DemoAddressTable::builtIn();
    // The built-in table maps 54 addresses to slots and marks 9 addresses as special.
    QCOMPARE(t.slotOf.size(), 54);
    QCOMPARE(t.special.size(), 9);
    const DemoModel model;
    // Every address writes a slot that holds a value.
    for (auto it = t.slotOf.cbegin(); it != t.slotOf.cend(); ++it)
        QVERIFY2(model.statusA[it.value()].t != 0, qPrintable(it.key()));
    QCOMPARE(t.slotOf.value(QStringLiteral("0/0/8")), 1);
    QCOMPARE(t.slotOf.value(QStringLiteral("5/0/3")), 87);
    for (const char *special : {"0/0/0", "3/1/0", "4/0/2", "4/0/3", "4/0/4", "4/0/5", "4/0/6", "4/0/7", "4/0/8"})
        QVERIFY(t.special.contains(QLatin1String(special)));

    QString error;
    // An address listed twice rejects the whole table, leaving it empty, and the error names the
    // cause.
    QVERIFY(DemoAddressTable::parse(QStringLiteral("1/1/1 1\n1/1/1 2\n"), &error).slotOf.isEmpty());
    QVERIFY(error.contains(QLatin1String("twice")));
    // Slot 101 lies beyond the slots (see the read of slot "101" above), and a line without a slot
    // is rejected too. Only the emptiness of the table is checked for these two.
    QVERIFY(DemoAddressTable::parse(QStringLiteral("1/1/1 101\n"), &error).slotOf.isEmpty());
    QVERIFY(DemoAddressTable::parse(QStringLiteral("1/1/1\n"), &error).slotOf.isEmpty());
}

void TestDemoController::demoDocuments_data()
{
    QTest::addColumn<int>("demo");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("kinds"); // cell kinds the demonstration shows at least once
    const QStringList common = {"switch", "dimmer", "rgb", "sendvalue", "freecontrol", "tempc", "humid", "inten",
                                "wind", "press", "time", "groupheader", "subpage", "camera", "rtc", "sonos",
                                "weatherinfo"};
    // These extend the common kinds for each demonstration: demo 1 adds flextext and iconrow, demo
    // 2 adds iconrow and freevalue, demo 3 adds flextext.
    const QList<QStringList> kinds = {common + QStringList{"flextext", "iconrow"}, common + QStringList{"iconrow", "freevalue"},
                                      common + QStringList{"flextext"}};
    // One row per demonstration and language. Demonstration 1 has 10 pages, the others 9.
    for (int n = 1; n <= 3; ++n)
        for (const Language &l : languages())
            QTest::newRow(qPrintable(QStringLiteral("demo %1 %2").arg(n).arg(l.code)))
                << n << l.code << (n == 1 ? 10 : 9) << kinds.at(n - 1);
}

void TestDemoController::demoDocuments()
{
    QFETCH(int, demo);
    QFETCH(QString, lang);
    QFETCH(int, pages);
    QFETCH(QStringList, kinds);
    // The resource name is built from the demonstration number and the upper-cased language code,
    // so demo 2 in "de" looks for ":/Demo2DE".
    QFile own(QStringLiteral(":/Demo%1%2").arg(demo).arg(lang.toUpper()));
    QVERIFY2(own.exists(), "every language has its own document");
    QVERIFY(loadLanguage(lang));
    const QString xml = DemoController::demoDocument(demo, lang);
    ParsedConfiguration c;
    ProfileParseOptions options;
    options.demoMode = true;
    // The stop-demo entry is named in the current language, which is why the language is loaded
    // before parsing.
    options.stopDemoName = translate(QStringLiteral("Stop demo"));
    QString error;
    QVERIFY2(parseProfileXML(xml, c, &error, options), qPrintable(error));
    QVERIFY(c.holdsLayout());
    QCOMPARE(c.xmlStartpage, 1);

    // A menu column beside the content: the menu opens its pages in the content frame.
    const FrameInfo &root = *c.xmlStartFrame;
    // The root frame must hold exactly two frames: the menu first, then the content.
    QCOMPARE(root.frameType, QStringLiteral("h"));
    QCOMPARE(int(root.children.size()), 2);
    const FrameInfo &menu = *root.children[0];
    const FrameInfo &content = *root.children[1];
    QCOMPARE(menu.framePt, QStringLiteral("x"));
    QVERIFY(menu.framePm > menu.framePv); // hidden on narrow windows
    // The menu targets the content frame, and that same frame is the root's base frame, checked
    // below.
    QCOMPARE(menu.frameTarget, content.frameId);
    QCOMPARE(content.framePage, 1);
    QCOMPARE(root.baseFrameId, content.frameId);

    // The root lists the start page first, then the other pages.
    const PageComponent *section = c.basePage->getSection(0);
    QVERIFY(section);
    QCOMPARE(int(section->children.size()), pages);
    const PageComponent &start = *section->children.front();
    QCOMPARE(start.value, QStringLiteral("1"));
    // The start page's first child ends with the cell that stops the demonstration.
    QCOMPARE(start.children.front()->children.back()->extra, QStringLiteral("stopdemo=1"));

    // Any kind not in this list fails the test, so a new kind in a demonstration document has to
    // be added here.
    static const QStringList known = {"page",     "subpage", "section",     "switch", "dimmer", "rgb",    "sendvalue",
                                      "freevalue", "freecontrol", "tempc", "humid",  "inten",  "wind",   "press",
                                      "time",     "iconrow", "flextext",    "groupheader", "camera", "rtc",
                                      "sonos",    "weatherinfo"};
    const DemoAddressTable &addresses = DemoAddressTable::builtIn();
    const DemoModel model;
    QList<const PageComponent *> nodes;
    collectCells(*c.basePage, nodes);
    QSet<QString> seen;
    for (const PageComponent *n : std::as_const(nodes)) {
        seen << n->cType;
        QVERIFY2(known.contains(n->cType), qPrintable(n->cType));
        // Every text was translated and written as text.
        QVERIFY2(!n->Name.startsWith(QLatin1String("DM ")) && !n->Name.contains(QLatin1String("{{")),
                 qPrintable(n->Name));
        // Only sections and time cells may have no name.
        if (n->cType != QLatin1String("section") && n->cType != QLatin1String("time"))
            QVERIFY2(!n->Name.isEmpty(), qPrintable(n->cType));
        // A component shows the slot it writes, and that slot holds a value.
        if (addresses.slotOf.contains(n->sendGroup) && !n->statusGroup.isEmpty())
            QCOMPARE(n->statusGroup, QString::number(addresses.slotOf.value(n->sendGroup)));
        // The player and the weather show what the demo controller answers for them.
        if (n->cType == QLatin1String("weatherinfo"))
            QCOMPARE(n->statusGroup, QLatin1String(DemoPlayer::kWeatherGroup));
        else if (n->cType == QLatin1String("sonos"))
            QCOMPARE(n->getExtraValue(QStringLiteral("udn"), true), QLatin1String(DemoPlayer::kUdn));
        else if (!n->statusGroup.isEmpty())
            QVERIFY2(model.statusA.at(n->statusGroup.toInt()).t != 0, qPrintable(n->statusGroup));
        // Demonstration 3 calls its scenes by KNX number, the others by scene id.
        if (n->sendGroup == QLatin1String("3/1/0"))
            QCOMPARE(demo, 3);
        // Only in demonstration 3 must every page below the root name a background image with an
        // id of at least 100001.
        if (n->cType == QLatin1String("page") && n != c.basePage.get() && demo == 3)
            QVERIFY2(n->bgImageID >= 100001, qPrintable(n->Name));
    }
    // Each kind listed for the row must appear at least once among the cells.
    for (const QString &kind : std::as_const(kinds))
        QVERIFY2(seen.contains(kind), qPrintable(kind));
}

void TestDemoController::missingLanguageFallsBackToEnglish()
{
    const QString english = DemoController::demoDocument(2, QStringLiteral("en"));
    QVERIFY(!english.isEmpty());
    // An unknown language code and an empty one both get the English document. A known language
    // such as "de" gets its own, and a demonstration that does not exist gets an empty string.
    QCOMPARE(DemoController::demoDocument(2, QStringLiteral("xx")), english);
    QCOMPARE(DemoController::demoDocument(2, QString()), english);
    QVERIFY(DemoController::demoDocument(2, QStringLiteral("de")) != english);
    QVERIFY(DemoController::demoDocument(4, QStringLiteral("en")).isEmpty());
}

// The demonstrations' player answers its status and its commands as a device does, and the
// weather group answers a report with current data.
void TestDemoController::playerAndWeatherAreAnswered()
{
    auto d = makeController(1);
    FakeCell cell;
    const QString udn = QLatin1String(DemoPlayer::kUdn);
    // The extended group answers the player's full state as one value.
    d->getValueForGroup(PlayerState::extendedGroup(udn), &cell, 0);
    QCOMPARE(cell.got.size(), 1);
    PlayerState state(udn);
    QVERIFY(state.take(cell.got.first().section(QLatin1Char('='), 1).section(QLatin1Char('#'), 0, 0), 0));
    // The demonstration player offers 5 favourites and 3 rooms. The first room is flagged, and it
    // starts out not playing.
    QCOMPARE(state.favourites.size(), size_t(5));
    QCOMPARE(state.rooms.size(), size_t(3));
    QVERIFY(state.rooms.front().first);
    QVERIFY(!state.flags.playing);

    // Each call returns a command as a group and a value, which is written like any other value.
    const auto play = state.togglePlay(10000);
    QVERIFY(play);
    d->setValueForGroup(play->group, QString(), play->value, nullptr);
    const auto volume = state.setVolume(77, 10000);
    d->setValueForGroup(volume->group, QString(), volume->value, nullptr);
    // The player's status lines start with "S ", its base group and " 0 "; what follows is fed to
    // a fresh PlayerState.
    const QString prefix = QStringLiteral("S ") + PlayerState::baseGroup(udn) + QStringLiteral(" 0 ");
    QTRY_VERIFY(m_layout.lines.size() >= 2);
    PlayerState pushed(udn);
    for (const QString &text : std::as_const(m_layout.lines))
        for (const QString &line : text.split(QLatin1Char('\n')))
            if (line.startsWith(prefix))
                pushed.take(line.mid(prefix.size()), 100000);
    QTRY_VERIFY(pushed.flags.playing);
    QCOMPARE(pushed.volume, 77);

    // A command of another player changes nothing.
    d->setValueForGroup(PlayerState::commandGroup(QStringLiteral("RINCON_OTHER"), QStringLiteral("PAUSE")), QString(),
                        QStringLiteral("x"), nullptr);

    cell.got.clear();
    const qint64 now = 1765000000;
    // The clock is fixed to a known second, so the report's latest current data can be compared
    // with it exactly.
    Clock::setNowForTests([now] { return QDateTime::fromSecsSinceEpoch(now); });
    d->getValueForGroup(QLatin1String(DemoPlayer::kWeatherGroup), &cell, 0);
    Clock::setNowForTests({});
    QCOMPARE(cell.got.size(), 1);
    WeatherReport report;
    QVERIFY(report.take(cell.got.first().section(QLatin1Char('='), 1).section(QLatin1Char('#'), 0, 0), now));
    QCOMPARE(report.lastCurrent(), now);
    // The report carries at least four days, and the fourth has a time set.
    QVERIFY(report.days[3].time != 0);
}

QTEST_GUILESS_MAIN(TestDemoController)
#include "tst_democontroller.moc"
