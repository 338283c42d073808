// The scheduler's rules without widgets: clock fields as read, schedules linked to their
// targets (a missing command becomes "Change action"), the number of a new schedule, a
// schedule prepared for saving (a past year kept), the device's schedules saved after a
// rename with everything else as the device sent it, the offered sun offsets, and the target
// as a scene item and back.
#include "DocumentBuilders.h"
#include "DocumentParsers.h"
#include "ScheduleEditing.h"

#include <QFile>
#include <QTest>

// Qt Test case. Each *_data slot adds the rows that its twin runs once each.
class TestScheduleEditing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void clockFieldsAsRead_data();
    void clockFieldsAsRead();
    void linking_data();
    void linking();
    void newNumber_data();
    void newNumber();
    void preparedForSave();
    void renamedAndSavedAsTheDeviceSentIt_data();
    void renamedAndSavedAsTheDeviceSentIt();
    void sunOffsetSteps_data();
    void sunOffsetSteps();
    void targetRoundTrip_data();
    void targetRoundTrip();
};

namespace {

// Smaller command tree: 61 is nested under 6, and there is no 99, so "99,5" is a missing command.
const char *kCommands = R"(<COMMANDS>
<COMMAND><CID>5</CID><DESC>Holiday mode</DESC><TYPE>2</TYPE><VALUE>0</VALUE><MIN>0</MIN><MAX>1</MAX></COMMAND>
<COMMAND><CID>6</CID><DESC>Heating</DESC><TYPE>1</TYPE><COMMANDS>
<COMMAND><CID>61</CID><DESC>Comfort temperature</DESC><TYPE>3</TYPE><VALUE>21</VALUE><MIN>15</MIN><MAX>25</MAX></COMMAND>
</COMMANDS></COMMAND></COMMANDS>)";

// Targets a schedule can link to. Id 51 appears twice with types -5 and -7, so matching must use
// the type as well as the id. Id 1 is a scene (type -1) and must not match when a schedule asks
// for component 1.
const char *kActions = R"(<scheduleactions>
<action><id>12</id><name>Desk lamp</name><options>2</options><type>1</type></action>
<action><id>1</id><name>Evening</name><options>0</options><type>-1</type></action>
<action><id>51</id><name>Garden lights</name><options>0</options><type>-5</type></action>
<action><id>51</id><name>Garden lights (restart)</name><options>0</options><type>-7</type></action>
<action><id>11</id><name>Ceiling</name><options>0</options><type>0</type></action>
</scheduleactions>)";

// Reads a device fixture as UTF-8 from the directory compiled in by the fixture macro. qFatal ends
// the whole run if the file is missing, since no row could go on without it.
QString deviceDocument(const char *name)
{
    QFile f(QStringLiteral(HOVRA_DEVICESIM_FIXTURES "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(f.fileName()));
    return QString::fromUtf8(f.readAll());
}

// Linear search by nr. It returns null when no schedule has that number, and callers QVERIFY the
// result.
SchedulerListItem *scheduleNumbered(const SchedulesDocument &doc, int nr)
{
    for (const auto &s : doc.schedules)
        if (s->nr == nr)
            return s.get();
    return nullptr;
}

} // namespace

// 255 in the hour or minute field, and hour 24, become -1. Hours 253 and 254 (sunrise and sunset,
// per the row names) keep their minute unchanged. Going by those names, the minute holds the
// offset around 128: 98 for -30, 188 for +60, 128 for none.
void TestScheduleEditing::clockFieldsAsRead_data()
{
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<int>("hourAfter");
    QTest::addColumn<int>("minuteAfter");
    QTest::newRow("a clock time") << 6 << 45 << 6 << 45;
    QTest::newRow("every hour (255)") << 255 << 30 << -1 << 30;
    QTest::newRow("every minute (255)") << 7 << 255 << 7 << -1;
    QTest::newRow("sunrise - 30 keeps its offset") << 253 << 98 << 253 << 98;
    QTest::newRow("sunset + 60 keeps its offset") << 254 << 188 << 254 << 188;
    QTest::newRow("sunset +/- 0") << 254 << 128 << 254 << 128;
    QTest::newRow("hour 24") << 24 << 0 << -1 << 0;
}

// Only hour and minute are set. normaliseLoadedSchedule sees every other field at its default.
void TestScheduleEditing::clockFieldsAsRead()
{
    QFETCH(int, hour);
    QFETCH(int, minute);
    SchedulerListItem s;
    s.hour = hour;
    s.minute = minute;
    normaliseLoadedSchedule(s);
    QFETCH(int, hourAfter);
    QFETCH(int, minuteAfter);
    QCOMPARE(s.hour, hourAfter);
    QCOMPARE(s.minute, minuteAfter);
}

// componentID -10 marks a command target. The value is everything after the first comma, so
// "5,1,2" gives "1,2". A command missing from the tree turns the target into -3 with no item and
// no value. Per the row names, -1 is a scene, -5 and -7 are scripts and -2 sends time and date.
void TestScheduleEditing::linking_data()
{
    QTest::addColumn<int>("componentID");
    QTest::addColumn<int>("sceneID");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("linkedID"); // componentID after linking
    QTest::addColumn<QString>("target"); // the linked item's name
    QTest::addColumn<QString>("value");
    QTest::newRow("nested command") << -10 << 0 << "61,21.5" << -10 << "Comfort temperature" << "21.5";
    QTest::newRow("command value with a comma") << -10 << 0 << "5,1,2" << -10 << "Holiday mode" << "1,2";
    QTest::newRow("missing command: change action") << -10 << 0 << "99,5" << -3 << "" << "";
    QTest::newRow("scene") << -1 << 1 << "" << -1 << "Evening" << "";
    QTest::newRow("start script") << -5 << 51 << "" << -5 << "Garden lights" << "";
    QTest::newRow("restart script by its type") << -7 << 51 << "" << -7 << "Garden lights (restart)" << "";
    QTest::newRow("component") << 12 << 0 << "" << 12 << "Desk lamp" << "";
    QTest::newRow("a scene id is not a component") << 1 << 0 << "" << 1 << "" << "";
    QTest::newRow("send time and date") << -2 << 0 << "" << -2 << "" << "";
}

// The same target is set on the schedule and on its single action, so one loop checks both linking
// paths with the same expectations. enabledComponent 11 must link to Ceiling in every row,
// whatever the target.
void TestScheduleEditing::linking()
{
    QFETCH(int, componentID);
    QFETCH(int, sceneID);
    QFETCH(QString, command);
    CommandsDocument commands;
    PartsDocument actions;
    QVERIFY(parseCommandsXML(QString::fromLatin1(kCommands), commands));
    QVERIFY(parsePartsXML(QString::fromLatin1(kActions), actions));
    SchedulerListItem s;
    s.componentID = componentID;
    s.sceneID = sceneID;
    s.command = command;
    s.enabledComponent = 11;
    auto action = std::make_unique<SchedulerAction>();
    action->componentID = componentID;
    action->sceneID = sceneID;
    action->command = command;
    s.actions.push_back(std::move(action));
    // itemPointers passes the parsed actions as a list of raw pointers. actions still owns them
    // and outlives s.
    linkSchedule(s, commands.top, itemPointers(actions.parts));
    QFETCH(int, linkedID);
    QFETCH(QString, target);
    QFETCH(QString, value);
    // The structured bindings run over an initializer list of two tuples. item is a pointer,
    // compared by name, or as an empty string when it is null.
    for (const auto &[id, item, commandValue] :
         {std::tuple{s.componentID, s.sceneItem, s.commandValue},
          std::tuple{s.actions[0]->componentID, s.actions[0]->sceneItem, s.actions[0]->commandValue}}) {
        QCOMPARE(id, linkedID);
        QCOMPARE(item ? item->name : QString(), target);
        QCOMPARE(commandValue, value);
    }
    QVERIFY(s.sceneItemEnable);
    QCOMPARE(s.sceneItemEnable->name, QStringLiteral("Ceiling"));
    // A command found is written back as its cid and value.
    if (linkedID == -10) {
        prepareForSave(s);
        QCOMPARE(s.command, command);
    }
}

// Every new number in these rows is negative: {3,-7} gives -8, {12,5} gives -13, and both an empty
// list and {1} give -2.
void TestScheduleEditing::newNumber_data()
{
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<int>("expected");
    QTest::newRow("3 and -7") << QList<int>{3, -7} << -8;
    QTest::newRow("none") << QList<int>{} << -2;
    QTest::newRow("only 1") << QList<int>{1} << -2;
    QTest::newRow("12") << QList<int>{12, 5} << -13;
}

// own holds the items and list holds non-owning pointers to them, in the order given.
void TestScheduleEditing::newNumber()
{
    QFETCH(QList<int>, numbers);
    QFETCH(int, expected);
    std::vector<std::unique_ptr<SchedulerListItem>> own;
    QList<SchedulerListItem *> list;
    for (int n : numbers) {
        own.push_back(std::make_unique<SchedulerListItem>());
        own.back()->nr = n;
        list << own.back().get();
    }
    QCOMPARE(newScheduleNumber(list), expected);
}

// prepareForSave turns -1 hour and minute back into 255 and moves enabled from 2 to 0. It clears
// fromdd, keeps enabledComponent -1 and leaves a year that is already past as it was. The second
// schedule, enabled 3 with a date range, keeps todd but has its enabledComponent 11 replaced by
// -2.
void TestScheduleEditing::preparedForSave()
{
    SchedulerListItem s;
    s.nr = 8;
    s.year = 2024; // before the current year: a past one-off
    s.month = 3;
    s.day = 31;
    s.hour = -1;
    s.minute = -1;
    s.enabled = 2;
    s.enabledComponent = -1;
    s.fromdd = 20240101;
    prepareForSave(s);
    QCOMPARE(s.year, 2024);
    QCOMPARE(s.hour, 255);
    QCOMPARE(s.minute, 255);
    QCOMPARE(s.enabled, 0);
    QCOMPARE(s.enabledComponent, -1);
    QCOMPARE(s.fromdd, 0);
    const QString doc = buildScheduleDocument(s);
    QVERIFY(doc.contains(QStringLiteral("<year>2024</year>")));
    QVERIFY(doc.contains(QStringLiteral("<hour>255</hour>")));

    SchedulerListItem period;
    period.enabled = 3;
    period.fromdd = 20250601;
    period.todd = 20250831;
    period.enabledComponent = 11;
    prepareForSave(period);
    QCOMPARE(period.enabledComponent, -2);
    QCOMPARE(period.todd, 20250831);
}

// Every case is added twice, with and without the sun element, and the row name says which. gone
// is the run a schedule must keep when its command no longer exists: componentID -10 and command
// "99,5", not -3. A non-empty hour column patches that schedule's hour in the text before parsing.
void TestScheduleEditing::renamedAndSavedAsTheDeviceSentIt_data()
{
    QTest::addColumn<int>("nr");        // a schedule of the stand-in house
    QTest::addColumn<bool>("sun");      // whether the document offers sun times
    QTest::addColumn<QStringList>("written"); // runs of the written document that say it
    QTest::addColumn<QString>("hour");        // the schedule's hour element when the row sets another
    const QString gone = QStringLiteral("<componentID>-10</componentID>\n<ivalue>0</ivalue>\n<fvalue>0</fvalue>\n<rvalue>0</rvalue>\n"
                                        "<gvalue>0</gvalue>\n<bvalue>0</bvalue>\n<command>99,5</command>\n");
    for (bool sun : {true, false}) {
        const char *with = sun ? "sun offered" : "no sun element";
        QTest::addRow("a command no longer listed, %s", with) << 11 << sun << QStringList{QStringLiteral("<sceneID>0</sceneID>\n") + gone} << QString();
        QTest::addRow("a day action whose command is no longer listed, %s", with)
            << 4 << sun << QStringList{QStringLiteral("<name>Old command</name>\n<color>purple</color>\n<sceneID>0</sceneID>\n") + gone} << QString();
        QTest::addRow("sunrise - 30, %s", with) << 5 << sun << QStringList{QStringLiteral("<hour>253</hour>\n<minute>98</minute>\n")} << QString();
        QTest::addRow("sunset + 60, %s", with) << 6 << sun << QStringList{QStringLiteral("<hour>254</hour>\n<minute>188</minute>\n")} << QString();
        QTest::addRow("sunset +/- 0, %s", with) << 2 << sun << QStringList{QStringLiteral("<hour>254</hour>\n<minute>128</minute>\n")} << QString();
        QTest::addRow("sunrise with a listed command, %s", with)
            << 10 << sun << QStringList{QStringLiteral("<hour>253</hour>\n<minute>128</minute>\n"), QStringLiteral("<command>5,1</command>\n")} << QString();
        QTest::addRow("sun hour 252, %s", with) << 5 << sun << QStringList{QStringLiteral("<hour>252</hour>\n<minute>98</minute>\n")}
                                             << QStringLiteral("252");
        QTest::addRow("a clock time, %s", with) << 1 << sun << QStringList{QStringLiteral("<hour>6</hour>\n<minute>45</minute>\n")} << QString();
    }
}

// The same text is parsed twice. loaded goes through the editor's full load, link, copy and
// prepare path, while asSent is only renamed. Equal output documents show that the round trip
// changes nothing but the name.
void TestScheduleEditing::renamedAndSavedAsTheDeviceSentIt()
{
    QFETCH(int, nr);
    QFETCH(bool, sun);
    QFETCH(QStringList, written);
    QFETCH(QString, hour);
    QString xml = deviceDocument("schedules.xml");
    QVERIFY(xml.contains(QLatin1String("<sun></sun>")));
    if (!sun)
        xml.remove(QStringLiteral("<sun></sun>"));
    if (!hour.isEmpty()) {
        const QString element = QStringLiteral("<nr>%1</nr>").arg(nr);
        // The search starts at the schedule's nr element, so only that schedule's hour is patched.
        // The replacement runs up to </hour>, which keeps the closing tag.
        const qsizetype at = xml.indexOf(QLatin1String("<hour>"), xml.indexOf(element));
        QVERIFY(at > 0);
        xml.replace(at, xml.indexOf(QLatin1String("</hour>"), at) - at, QStringLiteral("<hour>") + hour);
    }
    CommandsDocument commands;
    PartsDocument actions;
    SchedulesDocument loaded, asSent;
    QVERIFY(parseCommandsXML(deviceDocument("commands.xml"), commands));
    QVERIFY(parsePartsXML(deviceDocument("scheduleactions.xml"), actions));
    QVERIFY(parseschedulersXML(xml, loaded));
    // Parsed a second time rather than copied, so asSent shares nothing with the edited schedules.
    QVERIFY(parseschedulersXML(xml, asSent));
    QCOMPARE(loaded.sunEnabled, sun);

    // As the scheduler loads, edits and saves: every schedule read and linked, the one chosen
    // copied, renamed, prepared and written.
    for (const auto &s : loaded.schedules) {
        normaliseLoadedSchedule(*s);
        linkSchedule(*s, commands.top, itemPointers(actions.parts));
    }
    const SchedulerListItem *chosen = scheduleNumbered(loaded, nr);
    QVERIFY(chosen);
    SchedulerListItem work;
    // The chosen schedule is copied into work, as the editor does, so the loaded schedule stays as
    // linked.
    work.copyFrom(*chosen);
    work.name = QStringLiteral("Renamed");
    prepareForSave(work);
    const QString document = buildScheduleDocument(work);

    // The same schedule as the device sent it, renamed and written without any editing.
    SchedulerListItem *original = scheduleNumbered(asSent, nr);
    QVERIFY(original);
    original->name = QStringLiteral("Renamed");
    QCOMPARE(document, buildScheduleDocument(*original));
    for (const QString &run : written)
        QVERIFY2(document.contains(run), qPrintable(document));
    // The internal -3 of a missing command must never reach the written document.
    QVERIFY(!document.contains(QLatin1String("<componentID>-3</componentID>")));
}

// stepSunOffset snaps a one-step move to the next offered offset in that direction. 45 goes on to
// 60 coming from 30, but back to 30 coming from 60. Past 60 the next offset is 120, and 120 is the
// top, so 135 stays at 120. The result must always be one of sunOffsets().
void TestScheduleEditing::sunOffsetSteps_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("expected");
    QTest::newRow("30 up to 45 goes on to 60") << 30 << 45 << 60;
    QTest::newRow("60 down to 45 goes back to 30") << 60 << 45 << 30;
    QTest::newRow("60 up to 75 jumps to 120") << 60 << 75 << 120;
    QTest::newRow("120 down to 105 back to 60") << 120 << 105 << 60;
    QTest::newRow("-30 down to -45 goes to -60") << -30 << -45 << -60;
    QTest::newRow("-60 down to -75 to -120") << -60 << -75 << -120;
    QTest::newRow("0 up to 15") << 0 << 15 << 15;
    QTest::newRow("120 stays at the top") << 120 << 135 << 120;
}

void TestScheduleEditing::sunOffsetSteps()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, expected);
    QCOMPARE(stepSunOffset(from, to), expected);
    QVERIFY(sunOffsets().contains(expected));
}

// shown is "type ival rval" for a component and "type value" for a command. The tunable dimmer
// (action 12, options 2) shows 3500 when the schedule's rvalue is 0 and keeps 2700 when it is
// given. The switch keeps 0.
void TestScheduleEditing::targetRoundTrip_data()
{
    QTest::addColumn<int>("componentID");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("rvalue");
    QTest::addColumn<QString>("shown"); // type and values of the edited item
    QTest::newRow("tunable dimmer without a colour temperature") << 12 << "" << 0 << "1 40 3500";
    QTest::newRow("tunable dimmer with one") << 12 << "" << 2700 << "1 40 2700";
    QTest::newRow("switch") << 11 << "" << 0 << "0 40 0";
    QTest::newRow("command decimal") << -10 << "61,21.5" << 0 << "3 21.5";
    QTest::newRow("command integer") << -10 << "5,1" << 0 << "2 1";
    QTest::newRow("scene has no value") << -1 << "" << 0 << "none";
}

// ivalue is 40 in every row, and sceneID is 1 only for the scene row. targetItem gives null for a
// scene. Otherwise the item is edited and takeTargetValues copies the values back into the
// schedule.
void TestScheduleEditing::targetRoundTrip()
{
    QFETCH(int, componentID);
    QFETCH(QString, command);
    QFETCH(int, rvalue);
    QFETCH(QString, shown);
    CommandsDocument commands;
    PartsDocument actions;
    QVERIFY(parseCommandsXML(QString::fromLatin1(kCommands), commands));
    QVERIFY(parsePartsXML(QString::fromLatin1(kActions), actions));
    SchedulerListItem s;
    s.componentID = componentID;
    s.sceneID = componentID == -1 ? 1 : 0;
    s.command = command;
    s.ivalue = 40;
    s.rvalue = rvalue;
    linkSchedule(s, commands.top, itemPointers(actions.parts));
    const auto item = targetItem(s);
    if (shown == QLatin1String("none")) {
        QVERIFY(!item);
        return;
    }
    QVERIFY(item);
    const QString got = item->isCommand
                            ? QStringLiteral("%1 %2").arg(item->rtype).arg(item->rtype == 2 ? QString::number(item->ival())
                                                                                            : decimalText(item->fval()))
                            : QStringLiteral("%1 %2 %3").arg(item->rtype).arg(item->ival()).arg(item->rval());
    QCOMPARE(got, shown);
    // Edited and taken back.
    if (item->isCommand) {
        // The conditional expression picks the setter by type: integer commands get 0, decimal
        // ones 19.5.
        item->rtype == 2 ? item->setIval(0) : item->setFval(19.5);
        takeTargetValues(s, *item);
        QCOMPARE(s.commandValue, item->rtype == 2 ? QStringLiteral("0") : QStringLiteral("19.5"));
        prepareForSave(s);
        // After prepareForSave the command text is the cid, a comma and the new value, for example
        // "61,19.5".
        QCOMPARE(s.command, item->cid + QLatin1Char(',') + s.commandValue);
    } else {
        item->setIval(70);
        item->setRval(4000);
        takeTargetValues(s, *item);
        QCOMPARE(s.ivalue, 70);
        QCOMPARE(s.rvalue, 4000);
    }
}

QTEST_GUILESS_MAIN(TestScheduleEditing)
#include "tst_scheduleediting.moc"
