// The readers of the scene, command, schedule, simulation and alert-log documents: the
// stand-in device's house, the rules for each document, and documents that must be rejected
// without touching what the caller held.
#include "DocumentParsers.h"

#include <QFile>
#include <QTest>

namespace {

// Reads the whole file as UTF-8; an unreadable file stops the run through qFatal.
QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return QString::fromUtf8(f.readAll());
}

// Paths are relative to the device's house fixtures.
QString house(const QString &rel)
{
    return readText(QStringLiteral(HOVRA_DEVICESIM_FIXTURES "/") + rel);
}

// Paths are relative to the documents folder of the test fixtures.
QString own(const QString &rel)
{
    return readText(QStringLiteral(HOVRA_TEST_FIXTURES "/documents/") + rel);
}

// "c:" + command text for commands, the id for components.
QStringList describe(const SceneItemList &items)
{
    QStringList l;
    for (const auto &i : items)
        l << (i->isCommand ? QStringLiteral("c:") + i->command() : QString::number(i->id));
    return l;
}

// Gives the command ids in list order.
QStringList cids(const QList<SceneListItem *> &items)
{
    QStringList l;
    for (const SceneListItem *i : items)
        l << i->cid;
    return l;
}

} // namespace

class TestDocumentParsers : public QObject
{
    Q_OBJECT

private slots:
    void houseScenes();
    void houseSceneDetails_data();
    void houseSceneDetails();
    void houseCommandTree();
    void houseSimulationAndAlertLog();
    void houseScheduleDocuments_data();
    void houseScheduleDocuments();

    void sceneDetailLists_data();
    void sceneDetailLists();
    void sceneComponentValues();
    void commandValuesByType_data();
    void commandValuesByType();
    void commandsNestedDeeper();
    void scheduleActions();
    void schedules();
    void schedulesTakeDocumentValuesSeenSoFar();
    void schedulesWithoutScheduleGiveOnePlaceholder();
    void simulation_data();
    void simulation();

    void rejected_data();
    void rejected();
};

// The house lists scenes 1 to 4 in order and allows adding. The third, "All off", is the only one
// that cannot be deleted.
void TestDocumentParsers::houseScenes()
{
    ScenesListDocument doc;
    QString error;
    QVERIFY2(parseScenesXML(house(QStringLiteral("scenes.xml")), doc, &error), qPrintable(error));
    QVERIFY(doc.canadd);
    QCOMPARE(describe(doc.scenes),
             (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}));
    QCOMPARE(doc.scenes[2]->name, QStringLiteral("All off"));
    QVERIFY(doc.scenes[0]->canDelete && doc.scenes[1]->canDelete && !doc.scenes[2]->canDelete &&
            doc.scenes[3]->canDelete);
}

// Each row gives a scene file, its id and the expected enabled and disabled lists, written as in
// describe.
void TestDocumentParsers::houseSceneDetails_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("sceneId");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QStringList>("disabled");
    QTest::newRow("1") << "scene/1.xml" << 1 << QStringList{"c:5,1", "11", "12"} << QStringList{"14", "21"};
    QTest::newRow("2") << "scene/2.xml" << 2 << QStringList{"21", "22"} << QStringList{"13"};
    QTest::newRow("3") << "scene/3.xml" << 3 << QStringList{"11", "21"} << QStringList{};
}

void TestDocumentParsers::houseSceneDetails()
{
    QFETCH(QString, file);
    QFETCH(int, sceneId);
    SceneDetailDocument doc;
    QString error;
    QVERIFY2(parseSceneXML(house(file), doc, &error), qPrintable(error));
    // All three house scenes have a nonzero id and no new-scene element; sceneDetailLists shows
    // the cases where deliversItems is false.
    QVERIFY(doc.deliversItems());
    QCOMPARE(doc.sceneId, sceneId);
    QTEST(describe(doc.enabled), "enabled");
    QTEST(describe(doc.disabled), "disabled");
}

// items owns every command at any depth, five here: three top commands and Heating's two
// subcommands. top holds only the roots.
void TestDocumentParsers::houseCommandTree()
{
    CommandsDocument doc;
    QString error;
    QVERIFY2(parseCommandsXML(house(QStringLiteral("commands.xml")), doc, &error), qPrintable(error));
    QCOMPARE(cids(doc.top), (QStringList{QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")}));
    QCOMPARE(doc.items.size(), size_t(5));
    SceneListItem *heating = doc.top[1];
    QCOMPARE(heating->name, QStringLiteral("Heating"));
    QCOMPARE(cids(heating->subs), (QStringList{QStringLiteral("61"), QStringLiteral("62")}));
    for (const SceneListItem *sub : heating->subs)
        QCOMPARE(sub->parent, static_cast<void *>(heating));
    for (const SceneListItem *top : doc.top) {
        QVERIFY(top->isCommand);
        // Top commands have no parent.
        QCOMPARE(top->parent, nullptr);
    }
    QCOMPARE(doc.top[0]->ival(), 0);
    QCOMPARE(doc.top[0]->ivalMax, 1);
    QCOMPARE(heating->subs[0]->fval(), 21.5); // written "21,5"
    QCOMPARE(heating->subs[0]->fvalMin, 15.0);
    QCOMPARE(heating->subs[1]->sval(), QStringLiteral("auto"));
    // The choices of a choice command stay as one semicolon-separated text.
    QCOMPARE(heating->subs[1]->svalcvs, QStringLiteral("auto;comfort;night;frost"));
    // findCommandItem searches only below the item it is called on: command 62 is not under the
    // first top command, but it is under Heating.
    QCOMPARE(doc.top[0]->findCommandItem(QStringLiteral("62")), nullptr);
    QCOMPARE(heating->findCommandItem(QStringLiteral("62")), heating->subs[1]);
}

void TestDocumentParsers::houseSimulationAndAlertLog()
{
    SimulationDocument sim;
    QString error;
    QVERIFY2(parseSimulationXML(house(QStringLiteral("simulation.xml")), sim, &error), qPrintable(error));
    QVERIFY(sim.access);
    QVERIFY(!sim.readonly);
    QCOMPARE(sim.status, 0);
    QCOMPARE(describe(sim.items), (QStringList{QStringLiteral("11"), QStringLiteral("21")}));

    AlertLogDocument log;
    QVERIFY2(parseAlertLogXML(house(QStringLiteral("alertlog.xml")), log, &error), qPrintable(error));
    QCOMPARE(log.alerts.size(), size_t(3));
    // Message and When are kept as the text the log holds.
    QCOMPARE(log.alerts[0]->Message, QStringLiteral("Someone is at the door"));
    QCOMPARE(log.alerts[0]->When, QStringLiteral("2024-03-02 18:04:11"));
    QCOMPARE(log.alerts[0]->snapshot, 345);
    QCOMPARE(log.alerts[0]->snapshotDevice, 2);
    QCOMPARE(log.alerts[1]->snapshot, 0); // no picture
    // snapac is kept as text.
    QCOMPARE(log.alerts[2]->snapac, QStringLiteral("a1b2c3"));
}

// The stand-in device's schedule documents, counted.
void TestDocumentParsers::houseScheduleDocuments_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("count");
    // The house holds 10 schedules and 17 schedule actions.
    QTest::newRow("schedules") << "schedules.xml" << 10;
    QTest::newRow("schedule actions") << "scheduleactions.xml" << 17;
}

// The stand-in device serves these; the scheduler reads them as a device's.
void TestDocumentParsers::houseScheduleDocuments()
{
    QFETCH(QString, file);
    QFETCH(int, count);
    QString error;
    // The two documents parse into different types, so the file name picks the parser.
    if (file == QLatin1String("schedules.xml")) {
        SchedulesDocument doc;
        QVERIFY2(parseschedulersXML(house(file), doc, &error), qPrintable(error));
        QCOMPARE(int(doc.schedules.size()), count);
        // The house's third schedule carries two actions.
        QCOMPARE(doc.schedules[2]->actions.size(), size_t(2));
    } else {
        PartsDocument doc;
        QVERIFY2(parsePartsXML(house(file), doc, &error), qPrintable(error));
        QCOMPARE(int(doc.parts.size()), count);
    }
}

// Only enabled 1 puts a component in the enabled list; 0 and 2 put it in the disabled list. A
// component without enabled goes in neither list, and its unparsable ivalue is no error. Command
// text is kept whole with its commas and entities decoded. An id of 0 or no id still fills the
// lists but delivers nothing.
void TestDocumentParsers::sceneDetailLists_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QStringList>("disabled");
    QTest::addColumn<bool>("delivers");
    const QString head = QStringLiteral("<scenedetail><id>4</id>");
    QTest::newRow("enabled 0 is disabled") << head + "<component><id>14</id><enabled>0</enabled></component></scenedetail>"
                                           << QStringList{} << QStringList{"14"} << true;
    QTest::newRow("enabled 2 is disabled") << head + "<component><id>14</id><enabled>2</enabled></component></scenedetail>"
                                           << QStringList{} << QStringList{"14"} << true;
    QTest::newRow("no enabled: in neither list")
        << head + "<component><id>14</id><ivalue>x</ivalue></component><component><id>15</id><enabled>1</enabled></component></scenedetail>"
        << QStringList{"15"} << QStringList{} << true;
    QTest::newRow("command keeps its whole text") << head + "<command>7,Jazz, live</command><command>8</command></scenedetail>"
                                                  << QStringList{"c:7,Jazz, live", "c:8"} << QStringList{} << true;
    QTest::newRow("escaped command text") << head + "<command>9,a &amp; b</command></scenedetail>"
                                          << QStringList{"c:9,a & b"} << QStringList{} << true;
    QTest::newRow("scene id 0 delivers nothing") << "<scenedetail><id>0</id><command>8</command></scenedetail>"
                                                 << QStringList{"c:8"} << QStringList{} << false;
    QTest::newRow("no scene id delivers nothing") << "<scenedetail><command>8</command></scenedetail>"
                                                  << QStringList{"c:8"} << QStringList{} << false;
    // A newscene element gives no lists but its own id and name; sceneDetailLists checks these
    // only when newScene is set.
    QTest::newRow("new scene delivers no lists") << "<scenedetail><id>4</id><newscene><id>9</id><name>Party</name></newscene></scenedetail>"
                                                 << QStringList{} << QStringList{} << false;
}

void TestDocumentParsers::sceneDetailLists()
{
    QFETCH(QString, xml);
    SceneDetailDocument doc;
    QString error;
    QVERIFY2(parseSceneXML(xml, doc, &error), qPrintable(error));
    QTEST(describe(doc.enabled), "enabled");
    QTEST(describe(doc.disabled), "disabled");
    QTEST(doc.deliversItems(), "delivers");
    if (doc.newScene) {
        QCOMPARE(doc.newSceneId, 9);
        QCOMPARE(doc.newSceneName, QStringLiteral("Party"));
    }
}

// The name's entities are decoded, and the comma decimal "21,25" is read as 21.25.
void TestDocumentParsers::sceneComponentValues()
{
    SceneDetailDocument doc;
    QVERIFY(parseSceneXML(QStringLiteral("<scenedetail><id>2</id><component><id>14</id><name>Mood &lt;light&gt;</name>"
                                         "<type>3</type><options>2</options><enabled>1</enabled><ivalue>40</ivalue>"
                                         "<fvalue>21,25</fvalue><rvalue>255</rvalue><gvalue>128</gvalue><bvalue>7</bvalue>"
                                         "</component></scenedetail>"),
                          doc));
    QCOMPARE(doc.enabled.size(), size_t(1));
    const SceneListItem &c = *doc.enabled[0];
    QVERIFY(!c.isCommand);
    QCOMPARE(c.name, QStringLiteral("Mood <light>"));
    QCOMPARE(c.rtype, 3);
    QCOMPARE(c.options, 2);
    QCOMPARE(c.ival(), 40);
    QCOMPARE(c.fval(), 21.25);
    QCOMPARE(c.rval(), 255);
    QCOMPARE(c.gval(), 128);
    QCOMPARE(c.bval(), 7);
    QVERIFY(!c.changed); // loaded values are not the user's changes
}

// The value is read by TYPE: 2 is an integer with surrounding spaces allowed, 3 a decimal with a
// comma, and 4 and 5 text. For text, MIN "x" is no error; for type 1 everything is ignored. Empty
// elements give zeros, and a TYPE that follows VALUE still applies to it.
void TestDocumentParsers::commandValuesByType_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<int>("ival");
    QTest::addColumn<double>("fval");
    QTest::addColumn<QString>("sval");
    QTest::addColumn<QString>("range"); // ivalMin ivalMax fvalMin fvalMax
    QTest::newRow("integer") << "<TYPE>2</TYPE><VALUE> 7 </VALUE><MIN>-3</MIN><MAX>9</MAX>" << 7 << 0.0 << "" << "-3 9 0 0";
    QTest::newRow("decimal with comma") << "<TYPE>3</TYPE><VALUE>21,5</VALUE><MIN>15,5</MIN><MAX>25</MAX>" << 0 << 21.5 << "" << "0 0 15.5 25";
    QTest::newRow("text") << "<TYPE>4</TYPE><VALUE>a, b</VALUE><MIN>x</MIN>" << 0 << 0.0 << "a, b" << "0 0 0 0";
    QTest::newRow("choice") << "<TYPE>5</TYPE><VALUE>night</VALUE>" << 0 << 0.0 << "night" << "0 0 0 0";
    QTest::newRow("no value type") << "<TYPE>1</TYPE><VALUE>x</VALUE><MIN>y</MIN>" << 0 << 0.0 << "" << "0 0 0 0";
    QTest::newRow("empty values") << "<TYPE>2</TYPE><VALUE></VALUE><MIN></MIN><MAX></MAX>" << 0 << 0.0 << "" << "0 0 0 0";
    QTest::newRow("type after value") << "<VALUE>4</VALUE><TYPE>2</TYPE>" << 4 << 0.0 << "" << "0 0 0 0";
}

void TestDocumentParsers::commandValuesByType()
{
    QFETCH(QString, fields);
    CommandsDocument doc;
    QString error;
    // Each row's elements are wrapped in one COMMAND with CID 1 under COMMANDS.
    QVERIFY2(parseCommandsXML("<COMMANDS><COMMAND><CID>1</CID>" + fields + "</COMMAND></COMMANDS>", doc, &error), qPrintable(error));
    QCOMPARE(doc.top.size(), 1);
    const SceneListItem &c = *doc.top[0];
    QTEST(c.ival(), "ival");
    QTEST(c.fval(), "fval");
    QTEST(c.sval(), "sval");
    // Doubles take arg's shortest form, so the decimal row gives "0 0 15.5 25".
    QTEST(QStringLiteral("%1 %2 %3 %4").arg(c.ivalMin).arg(c.ivalMax).arg(c.fvalMin).arg(c.fvalMax), "range");
    QVERIFY(!c.changed);
}

void TestDocumentParsers::commandsNestedDeeper()
{
    // Three levels; after a nested list ends, commands go back to the enclosing list.
    const QString xml = QStringLiteral(
        "<COMMANDS><COMMAND><CID>A</CID><COMMANDS>"
        "<COMMAND><CID>A1</CID><COMMANDS><COMMAND><CID>A1a</CID></COMMAND></COMMANDS></COMMAND>"
        "<COMMAND><CID>A2</CID></COMMAND>"
        "</COMMANDS></COMMAND><COMMAND><CID>B</CID></COMMAND></COMMANDS>");
    CommandsDocument doc;
    QVERIFY(parseCommandsXML(xml, doc));
    // B is a top command even though it follows a closed nested list, so closing a list returns to
    // the one around it.
    QCOMPARE(cids(doc.top), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    SceneListItem *a = doc.top[0];
    QCOMPARE(cids(a->subs), (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));
    QCOMPARE(cids(a->subs[0]->subs), QStringList{QStringLiteral("A1a")});
    // The deepest command's parent is A1, not A.
    QCOMPARE(a->subs[0]->subs[0]->parent, static_cast<void *>(a->subs[0]));
    QCOMPARE(a->subs[1]->parent, static_cast<void *>(a));
    // findCommandItem descends more than one level.
    QCOMPARE(a->findCommandItem(QStringLiteral("A1a")), a->subs[0]->subs[0]);
}

// The documents fixture lists ids 4, 12 and 13 in that order.
void TestDocumentParsers::scheduleActions()
{
    PartsDocument doc;
    QString error;
    QVERIFY2(parsePartsXML(own(QStringLiteral("scheduleactions.xml")), doc, &error), qPrintable(error));
    QCOMPARE(describe(doc.parts), (QStringList{QStringLiteral("4"), QStringLiteral("12"), QStringLiteral("13")}));
    QCOMPARE(doc.parts[0]->rtype, -1);
    QCOMPARE(doc.parts[1]->options, 2);
    QCOMPARE(doc.parts[2]->name, QStringLiteral("Set-point"));
    // A missing options element gives 0 rather than an error.
    QCOMPARE(doc.parts[2]->options, 0); // absent
    QCOMPARE(doc.parts[2]->rtype, 32);
}

// The fixture's three entries are a single entry, a period entry and a week entry, in that order.
// The sun settings and times at document level are copied into each of them.
void TestDocumentParsers::schedules()
{
    SchedulesDocument doc;
    QString error;
    QVERIFY2(parseschedulersXML(own(QStringLiteral("schedules.xml")), doc, &error), qPrintable(error));
    QCOMPARE(doc.schedules.size(), size_t(3));
    for (const auto &s : doc.schedules) {
        QVERIFY(s->sunEnabled && s->weeknday && s->canDelete);
        QCOMPARE(s->sunriseTime, 412);
        QCOMPARE(s->sunsetTime, 1208);
    }
    // Only the first entry says that nothing may be added.
    QVERIFY(doc.schedules[0]->addNotAllowed);
    QVERIFY(!doc.schedules[1]->addNotAllowed);

    const SchedulerListItem &single = *doc.schedules[0];
    QCOMPARE(single.name, QStringLiteral("Wake up & shine"));
    QCOMPARE(single.nr, 1);
    QCOMPARE(single.stype, 0);
    QCOMPARE(single.enabled, 1);
    QCOMPARE(single.wday, 62);
    QCOMPARE(single.hour, 6);
    QCOMPARE(single.minute, 45);
    QCOMPARE(single.componentID, 12);
    QCOMPARE(single.ivalue, 60);
    QCOMPARE(single.fvalue, 21.5); // written "21,5"
    // The single entry carries neither times nor actions.
    QVERIFY(single.times.empty() && single.actions.empty());

    // A period entry is inactive (3) whatever "enabled" says; a script with rvalue 2 restarts.
    const SchedulerListItem &period = *doc.schedules[1];
    QCOMPARE(period.enabled, 3);
    // fromdd and todd keep the integers as written.
    QCOMPARE(period.fromdd, 20240701);
    QCOMPARE(period.todd, 20240731);
    QCOMPARE(period.enabledComponent, -2);
    QCOMPARE(period.componentID, -7);
    QCOMPARE(period.rvalue, 2);
    QCOMPARE(period.sceneID, 4);

    const SchedulerListItem &week = *doc.schedules[2];
    QCOMPARE(week.stype, 2);
    QCOMPARE(week.actions.size(), size_t(2));
    QCOMPARE(week.actions[0]->aid, 1);
    QCOMPARE(week.actions[0]->color, QStringLiteral("red"));
    QCOMPARE(week.actions[0]->fvalue, 21.5);
    QCOMPARE(week.actions[1]->componentID, -10);
    QCOMPARE(week.actions[1]->command, QStringLiteral("5,1"));
    // The parser leaves sceneItem null for this action.
    QCOMPARE(week.actions[1]->sceneItem, nullptr);
    QCOMPARE(week.times.size(), size_t(2));
    QCOMPARE(week.times[0]->hour, 6);
    QCOMPARE(week.times[0]->min, 30);
    QVERIFY(!week.times[0]->sunrise && !week.times[0]->sunset);
    // Each time carries its own sunrise and sunset flags.
    QVERIFY(week.times[1]->sunset && !week.times[1]->sunrise);
    QCOMPARE(week.times[1]->diffmin, 30);
    QCOMPARE(week.times[1]->action, 1);
}

// A document-level element applies only to the entries that follow it. The first entry gets the
// defaults (sun off, sunset 1800), and the second gets sun on, weeknday set and sunset 2100.
// addnotallowed, met after both entries, still goes to the first.
void TestDocumentParsers::schedulesTakeDocumentValuesSeenSoFar()
{
    // A complete schedule entry whose nr is filled in by arg.
    const QString s = QStringLiteral(
        "<schedule><nr>%1</nr><name>n</name><enabled>1</enabled><enabledComponent>-1</enabledComponent>"
        "<enabledComponentOptions>0</enabledComponentOptions><year>0</year><month>0</month><day>0</day><wday>0</wday>"
        "<hour>1</hour><minute>2</minute><sceneID>0</sceneID><componentID>1</componentID><ivalue>0</ivalue>"
        "<fvalue>0</fvalue><rvalue>0</rvalue><gvalue>0</gvalue><bvalue>0</bvalue><command></command></schedule>");
    SchedulesDocument doc;
    QVERIFY(parseschedulersXML("<schedules>" + s.arg(1) + "<sun/><sunsettime>2100</sunsettime>" + s.arg(2)
                                   + "<addnotallowed/></schedules>",
                               doc));
    QCOMPARE(doc.schedules.size(), size_t(2));
    QVERIFY(!doc.schedules[0]->sunEnabled);
    QCOMPARE(doc.schedules[0]->sunsetTime, 1800);
    QVERIFY(doc.schedules[1]->sunEnabled && doc.schedules[1]->weeknday);
    QCOMPARE(doc.schedules[1]->sunsetTime, 2100);
    QVERIFY(doc.schedules[0]->addNotAllowed); // known only after the walk, given to the first
}

// With no schedule element, one placeholder of stype -1 carries the document-level values.
// <sun></sun> counts like <sun/>, and an absent sunset time gives 1800.
void TestDocumentParsers::schedulesWithoutScheduleGiveOnePlaceholder()
{
    SchedulesDocument doc;
    QVERIFY(parseschedulersXML(QStringLiteral("<schedules><sun></sun><sunrisetime>530</sunrisetime><addnotallowed/></schedules>"), doc));
    QCOMPARE(doc.schedules.size(), size_t(1));
    const SchedulerListItem &p = *doc.schedules[0];
    QCOMPARE(p.stype, -1);
    QVERIFY(p.sunEnabled && p.weeknday && p.addNotAllowed);
    QCOMPARE(p.sunriseTime, 530);
    QCOMPARE(p.sunsetTime, 1800);
}

// A text starting with "NO ACCESS" is accepted without being XML, even with more text after it,
// and leaves no access and no items. readonly is true when its element is present, and ids may
// carry spaces around them.
void TestDocumentParsers::simulation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("access");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<bool>("readonly");
    QTest::addColumn<int>("status");
    QTest::newRow("no access") << "NO ACCESS" << false << QStringList{} << false << 0;
    QTest::newRow("no access, more text") << "NO ACCESS\r\n<x>" << false << QStringList{} << false << 0;
    QTest::newRow("read-only, playing") << "<simulation><readonly/><status>1</status><ids><id>5</id><id> 7 </id></ids></simulation>"
                                        << true << QStringList{"5", "7"} << true << 1;
    QTest::newRow("empty set") << "<simulation><ids></ids></simulation>" << true << QStringList{} << false << 0;
}

void TestDocumentParsers::simulation()
{
    QFETCH(QString, text);
    SimulationDocument doc;
    // Pre-filled with access and one item, so each row must replace both; the ids column shows the
    // earlier item is gone.
    doc.access = true;
    doc.items.push_back(std::make_unique<SceneListItem>()); // what an earlier answer left
    QString error;
    QVERIFY2(parseSimulationXML(text, doc, &error), qPrintable(error));
    QTEST(doc.access, "access");
    QTEST(describe(doc.items), "ids");
    QTEST(doc.readonly, "readonly");
    QTEST(doc.status, "status");
}

void TestDocumentParsers::rejected_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");
    const QString schedule = QStringLiteral(
        "<schedules><schedule><nr>1</nr><name>n</name><enabled>1</enabled><enabledComponent>-1</enabledComponent>"
        "<enabledComponentOptions>0</enabledComponentOptions><year>0</year><month>0</month><day>0</day><wday>0</wday>"
        "<hour>%1</hour><minute>2</minute><sceneID>0</sceneID><componentID>1</componentID><ivalue>0</ivalue>"
        "<fvalue>%2</fvalue><rvalue>0</rvalue><gvalue>0</gvalue><bvalue>0</bvalue><command></command>%3</schedule></schedules>");
    // Fills the hour, the fvalue and any extra elements inside one schedule entry.
    auto sched = [&](const QString &hour, const QString &fvalue, const QString &extra = {}) {
        return schedule.arg(hour, fvalue, extra);
    };
    QTest::newRow("not XML") << "scenes" << "ERROR 500" << "line 1";
    QTest::newRow("empty") << "scenes" << "" << "";
    QTest::newRow("cut short") << "scenes" << "<scenes><scene><id>1</id>" << "line 1";
    QTest::newRow("two roots") << "scenes" << "<scenes/><scenes/>" << "line 1";
    QTest::newRow("undeclared entity") << "scenes" << "<scenes><scene><id>1</id><name>&bad;</name></scene></scenes>" << "line 1";
    QTest::newRow("other root") << "scenes" << "<html><scene><id>1</id><name>x</name></scene></html>" << "root element is <html>";
    // Root names are case-sensitive: the commands document must use COMMANDS.
    QTest::newRow("root names match exactly") << "commands" << "<commands></commands>" << "root element is <commands>";
    QTest::newRow("scene without id") << "scenes" << "<scenes><scene><name>x</name></scene></scenes>" << "<scene> lacks the element <id>";
    QTest::newRow("scene without name") << "scenes" << "<scenes><scene><id>1</id></scene></scenes>" << "<scene> lacks the element <name>";
    QTest::newRow("scene id not a number") << "scenes" << "<scenes><scene><id>1a</id><name>x</name></scene></scenes>" << "<id> is not a number";
    // A number beyond int range counts as not a number.
    QTest::newRow("id beyond int") << "scenes" << "<scenes><scene><id>99999999999</id><name>x</name></scene></scenes>" << "<id> is not a number";
    QTest::newRow("component enabled text") << "scene" << "<scenedetail><id>1</id><component><enabled>yes</enabled></component></scenedetail>" << "<enabled> is not a number";
    QTest::newRow("component fvalue text") << "scene" << "<scenedetail><id>1</id><component><enabled>1</enabled><fvalue>warm</fvalue></component></scenedetail>" << "<fvalue> is not a number";
    QTest::newRow("command integer value") << "commands" << "<COMMANDS><COMMAND><TYPE>2</TYPE><VALUE>on</VALUE></COMMAND></COMMANDS>" << "<VALUE> is not a number";
    QTest::newRow("command decimal bound") << "commands" << "<COMMANDS><COMMAND><TYPE>3</TYPE><MAX>1.2.3</MAX></COMMAND></COMMANDS>" << "<MAX> is not a number";
    QTest::newRow("part type text") << "parts" << "<scheduleactions><action><type>x</type></action></scheduleactions>" << "<type> is not a number";
    // Removing the filled-in hour element from a complete entry leaves it lacking hour.
    QTest::newRow("schedule without hour") << "schedules" << QString(sched("1", "0")).remove("<hour>1</hour>") << "<schedule> lacks the element <hour>";
    QTest::newRow("schedule hour empty") << "schedules" << sched("", "0") << "<hour> is not a number";
    // nan and inf are not accepted as decimals.
    QTest::newRow("schedule fvalue nan") << "schedules" << sched("1", "nan") << "<fvalue> is not a number";
    QTest::newRow("schedule fvalue inf") << "schedules" << sched("1", "inf") << "<fvalue> is not a number";
    // Document-level values are checked even when no schedule follows.
    QTest::newRow("sunrisetime text") << "schedules" << "<schedules><sunrisetime>early</sunrisetime></schedules>" << "<sunrisetime> is not a number";
    QTest::newRow("time without sdid") << "schedules" << sched("1", "0", "<times><time><action>0</action><wday>1</wday></time></times>") << "<time> lacks the element <sdid>";
    QTest::newRow("action id text") << "schedules"
                                    << sched("1", "0", "<actions><action><nr>1</nr><id>a1</id><name>n</name><color>red</color><sceneID>0</sceneID>"
                                                       "<componentID>1</componentID><ivalue>0</ivalue><fvalue>0</fvalue><rvalue>0</rvalue>"
                                                       "<gvalue>0</gvalue><bvalue>0</bvalue></action></actions>")
                                    << "<id> is not a number";
    QTest::newRow("action without color") << "schedules"
                                          << sched("1", "0", "<actions><action><nr>1</nr><id>1</id><name>n</name><sceneID>0</sceneID>"
                                                             "<componentID>1</componentID><ivalue>0</ivalue><fvalue>0</fvalue><rvalue>0</rvalue>"
                                                             "<gvalue>0</gvalue><bvalue>0</bvalue></action></actions>")
                                          << "<action> lacks the element <color>";
    QTest::newRow("simulation id text") << "simulation" << "<simulation><ids><id>x</id></ids></simulation>" << "<id> is not a number";
    // Without the exact "NO ACCESS" marker the text is read as XML and fails as such.
    QTest::newRow("simulation not XML") << "simulation" << "NO ACCES" << "line 1";
    QTest::newRow("alert snapshot text") << "alerts" << "<alertlog><alert><snapshot>pic</snapshot></alert></alertlog>" << "<snapshot> is not a number";
    // 200 open COMMAND elements pass the depth limit of 128, and that limit is what is reported.
    QTest::newRow("nested too deep") << "commands" << QString("<COMMANDS>" + QString("<COMMAND>").repeated(200)) << "nested deeper than 128";
}

// A rejected document leaves what the caller held exactly as it was.
void TestDocumentParsers::rejected()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, reason);
    QString error;
    bool ok = true, untouched = false;
    // Appends a default-built element of the list's own element type and returns the front, which
    // is that element because the list starts empty. decltype of the dereference is a reference,
    // hence remove_reference.
    auto keep = [](auto &list) {
        list.push_back(std::make_unique<std::remove_reference_t<decltype(*list.front())>>());
        return list.front().get();
    };
    if (kind == QLatin1String("scenes")) {
        ScenesListDocument d;
        d.canadd = true;
        auto *held = keep(d.scenes);
        ok = parseScenesXML(text, d, &error);
        untouched = d.canadd && d.scenes.size() == 1 && d.scenes[0].get() == held;
    } else if (kind == QLatin1String("scene")) {
        SceneDetailDocument d;
        d.sceneId = 5;
        auto *held = keep(d.enabled);
        ok = parseSceneXML(text, d, &error);
        untouched = d.sceneId == 5 && d.enabled.size() == 1 && d.enabled[0].get() == held;
    } else if (kind == QLatin1String("commands")) {
        CommandsDocument d;
        auto *held = keep(d.items);
        // The commands document also keeps the held item in top, and both lists must stay as they
        // were.
        d.top.append(held);
        ok = parseCommandsXML(text, d, &error);
        untouched = d.items.size() == 1 && d.items[0].get() == held && d.top == QList<SceneListItem *>{held};
    } else if (kind == QLatin1String("parts")) {
        PartsDocument d;
        auto *held = keep(d.parts);
        ok = parsePartsXML(text, d, &error);
        untouched = d.parts.size() == 1 && d.parts[0].get() == held;
    } else if (kind == QLatin1String("schedules")) {
        SchedulesDocument d;
        d.sunriseTime = 700;
        auto *held = keep(d.schedules);
        ok = parseschedulersXML(text, d, &error);
        untouched = d.sunriseTime == 700 && d.schedules.size() == 1 && d.schedules[0].get() == held;
    } else if (kind == QLatin1String("simulation")) {
        SimulationDocument d;
        d.access = true;
        d.status = 2;
        auto *held = keep(d.items);
        ok = parseSimulationXML(text, d, &error);
        untouched = d.access && d.status == 2 && d.items.size() == 1 && d.items[0].get() == held;
    } else {
        AlertLogDocument d;
        auto *held = keep(d.alerts);
        ok = parseAlertLogXML(text, d, &error);
        untouched = d.alerts.size() == 1 && d.alerts[0].get() == held;
    }
    QVERIFY(!ok);
    QVERIFY(untouched);
    // A rejection must always say why, even for the empty document.
    QVERIFY(!error.isEmpty());
    QVERIFY2(error.contains(reason), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestDocumentParsers)
#include "tst_documentparsers.moc"
