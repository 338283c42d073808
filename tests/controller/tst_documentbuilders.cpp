// The documents the client writes: exact bytes, escaping of user and device texts, single
// body lines, and round trips through the stand-in device (write, let the device store it,
// read its answer back: the same records).
#include "DeviceModel.h"
#include "DocumentBuilders.h"
#include "DocumentParsers.h"
#include "DocumentTree.h"
#include "ScheduleEditing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Reads the whole file as UTF-8. An unreadable or missing file stops the run through qFatal
// instead of returning empty text, so no comparison can pass against a fixture that was never
// read.
QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return QString::fromUtf8(f.readAll());
}

// rel is relative to the documents folder of HOVRA_TEST_FIXTURES. The path is joined by literal
// concatenation, so the macro must expand to a string literal.
QString own(const QString &rel)
{
    return readText(QStringLiteral(HOVRA_TEST_FIXTURES "/documents/") + rel);
}

// Builds a command item. The text goes in through setCommand, and rtype is -1 unless the caller
// gives a type.
std::unique_ptr<SceneListItem> command(const QString &text, int rtype = -1)
{
    auto i = std::make_unique<SceneListItem>();
    i->isCommand = true;
    i->setCommand(text);
    i->rtype = rtype;
    return i;
}

// Builds a component item with only id, name and rtype set; every value keeps its default.
std::unique_ptr<SceneListItem> component(int id, const QString &name, int rtype)
{
    auto i = std::make_unique<SceneListItem>();
    i->id = id;
    i->name = name;
    i->rtype = rtype;
    return i;
}

// Every field the documents carry, for comparing what went out with what came back.
QString fields(const SceneListItem &i)
{
    // The first column is the command text for a command and the id for a component, so each kind
    // is compared by what identifies it. The two-string arg fills %1 and %2 at once, and each
    // later arg fills the lowest marker left, %3 through %9 in turn.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9").arg(i.isCommand ? i.command() : QString::number(i.id), i.name)
        .arg(i.rtype).arg(i.ival()).arg(i.fval()).arg(i.rval()).arg(i.gval()).arg(i.bval()).arg(i.sval());
}

// Gives one entry per item in list order, so comparing two results also checks count and order.
QStringList fields(const SceneItemList &items)
{
    QStringList l;
    for (const auto &i : items)
        l << fields(*i);
    return l;
}

// The number, name and command come first, then every integer field in a fixed order, with
// booleans cast to int, then fvalue, then one entry per action and per time. Two schedules give
// equal text only when all of these agree.
QString fields(const SchedulerListItem &s)
{
    QStringList l{QString::number(s.nr), s.name, s.command};
    for (int v : {s.stype, s.enabled, s.enabledComponent, s.enabledOptions, s.fromdd, s.todd, s.year, s.month, s.day, s.wday,
                  s.hour, s.minute, s.sceneID, s.componentID, s.ivalue, s.rvalue, s.gvalue, s.bvalue, s.sunriseTime,
                  s.sunsetTime, int(s.sunEnabled), int(s.weeknday), int(s.canDelete)})
        l << QString::number(v);
    // fvalue is kept out of the braced list because that list must hold only ints for the
    // range-for to deduce its type.
    l << QString::number(s.fvalue);
    for (const auto &a : s.actions)
        l << QStringLiteral("action %1 %2 %3 %4 %5 %6 %7 %8 %9").arg(a->nr).arg(a->aid).arg(a->name, a->color)
                 .arg(a->sceneID).arg(a->componentID).arg(a->ivalue).arg(a->fvalue).arg(a->command);
    for (const auto &t : s.times)
        l << QStringLiteral("time %1 %2 %3 %4 %5 %6 %7 %8").arg(t->sdid).arg(t->action).arg(t->wday).arg(t->hour)
                 .arg(t->min).arg(t->sunrise).arg(t->sunset).arg(t->diffmin);
    return l.join(QLatin1Char('|'));
}

// The stand-in device over a copy of the house, with a conforming schedules document or the
// house's own.
struct Device
{
    // Removed with its contents when the Device is destroyed, so each test works on its own copy
    // of the house.
    QTemporaryDir dir;
    devicesim::DeviceModel model;

    // With houseSchedules false, the house's schedules.xml is swapped for the three-entry fixture.
    // The old file is removed first because QFile::copy does not overwrite an existing file.
    explicit Device(bool houseSchedules = false)
    {
        const QString house = QStringLiteral(HOVRA_DEVICESIM_FIXTURES);
        copy(house, dir.path());
        if (!houseSchedules) {
            QFile::remove(dir.filePath(QStringLiteral("schedules.xml")));
            QFile::copy(QStringLiteral(HOVRA_TEST_FIXTURES "/documents/schedules.xml"), dir.filePath(QStringLiteral("schedules.xml")));
        }
        QString error;
        // A model that fails to load stops the run, so no test goes on against an empty device.
        if (!model.load(dir.path(), &error))
            qFatal("stand-in: %s", qPrintable(error));
    }
    // Copies a directory tree recursively, creating each target folder first. NoDotAndDotDot keeps
    // the walk out of "." and "..", which would otherwise recurse without end.
    static void copy(const QString &from, const QString &to)
    {
        QDir().mkpath(to);
        const QDir src(from);
        for (const QFileInfo &f : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (f.isDir())
                copy(f.filePath(), to + QLatin1Char('/') + f.fileName());
            else
                QFile::copy(f.filePath(), to + QLatin1Char('/') + f.fileName());
        }
    }
    // Sends a document the way the request carries it: body lines after the "md5=" line.
    int send(const QString &path, const QString &document, bool emptyLineFirst = false)
    {
        devicesim::SimRequest req;
        req.path = path;
        req.lines << QStringLiteral("md5=x");
        // Puts one blank line between the md5 line and the body. simulationRoundTrip uses this to
        // check that the device accepts such a request.
        if (emptyLineFirst)
            req.lines << QString();
        // Each document line becomes one request line. A document that ends in '\n' gives a last
        // empty line: "a\nb\n" becomes "a", "b", "".
        req.lines += document.split(QLatin1Char('\n'));
        // Pushes the model produces are collected here but not checked; only the status is
        // returned.
        QStringList pushes;
        return model.handle(req, pushes).status;
    }
};

} // namespace

class TestDocumentBuilders : public QObject
{
    Q_OBJECT

private slots:
    void sceneDocumentBytes();
    void scheduleDocumentBytes();
    void singleScheduleCarriesNoActionsOrTimes();
    void scriptsAreWrittenAsMinusFive_data();
    void scriptsAreWrittenAsMinusFive();
    void deletionAndSimulationBytes();
    void decimals_data();
    void decimals();
    void escapedTexts_data();
    void escapedTexts();
    void singleLineValue_data();
    void singleLineValue();
    void previewGivesOneLinePerItem();

    void sceneRoundTrip();
    void scheduleRoundTrip();
    void renamedSchedulesKeepWhatTheDeviceSent();
    void simulationRoundTrip();
};

// Checks the whole scene document, written for scene 1, against scene-written.xml. It covers a
// command kept as read, a component with an integer, a decimal command, a name with quotes, and a
// text value holding & and <.
void TestDocumentBuilders::sceneDocumentBytes()
{
    SceneItemList items;
    items.push_back(command(QStringLiteral("5,1")));                  // as read from the device: whole text
    items.push_back(component(11, QStringLiteral("Ceiling light"), 0));
    items.back()->setIval(1);
    items.push_back(command(QStringLiteral("61"), 3));
    items.back()->setFval(21.5);
    items.push_back(component(13, QStringLiteral("Set-point \"living\""), 32));
    items.back()->setFval(21.5);
    items.push_back(command(QStringLiteral("62"), 5));
    items.back()->setSval(QStringLiteral("night & <frost>"));
    // itemPointers turns the owning list into the pointer list the builders take; the items stay
    // owned by items.
    QCOMPARE(buildSceneDocument(1, itemPointers(items)), own(QStringLiteral("scene-written.xml")));
}

// Parses the fixture schedules and writes the entry at index 2, which carries actions and times,
// then compares the result with the text fixture.
void TestDocumentBuilders::scheduleDocumentBytes()
{
    SchedulesDocument doc;
    QVERIFY(parseschedulersXML(own(QStringLiteral("schedules.xml")), doc));
    QCOMPARE(buildScheduleDocument(*doc.schedules[2]), own(QStringLiteral("week-schedule-written.txt")));
}

// Even with one action and one time attached, a schedule of this kind writes neither the actions
// nor the times elements.
void TestDocumentBuilders::singleScheduleCarriesNoActionsOrTimes()
{
    SchedulerListItem s;
    s.nr = -4;
    s.name = QStringLiteral("Lights");
    s.actions.push_back(std::make_unique<SchedulerAction>());
    s.times.push_back(std::make_unique<SchedulerTime>());
    const QString out = buildScheduleDocument(s);
    // Checks both the order and the values of the first elements. A default schedule writes type 0
    // and enabled 1, and nr -4 is written as given.
    QVERIFY(out.startsWith(QLatin1String("<schedule>\n<nr>-4</nr>\n<type>0</type>\n<name>Lights</name>\n<enabled>1</enabled>\n")));
    // The document ends with an empty command element and no trailing newline, unlike the deletion
    // document, which ends with '\n'.
    QVERIFY(out.endsWith(QLatin1String("<command></command>\n</schedule>")));
    QVERIFY(!out.contains(QLatin1String("<actions>")) && !out.contains(QLatin1String("<times>")));
}

// componentIDs -6, -7 and -8 are written as -5, with rvalue 1, 2 and 3, whatever rvalue held (the
// stop row holds 9 and writes 3). -10 and a positive id keep both of their values.
void TestDocumentBuilders::scriptsAreWrittenAsMinusFive_data()
{
    QTest::addColumn<int>("componentID");
    QTest::addColumn<int>("rvalue");
    QTest::addColumn<QString>("written");
    QTest::newRow("start") << -6 << 0 << "<componentID>-5</componentID>|<rvalue>1</rvalue>";
    QTest::newRow("restart") << -7 << 0 << "<componentID>-5</componentID>|<rvalue>2</rvalue>";
    QTest::newRow("stop") << -8 << 9 << "<componentID>-5</componentID>|<rvalue>3</rvalue>";
    QTest::newRow("command stays") << -10 << 4 << "<componentID>-10</componentID>|<rvalue>4</rvalue>";
    QTest::newRow("component stays") << 12 << 200 << "<componentID>12</componentID>|<rvalue>200</rvalue>";
}

void TestDocumentBuilders::scriptsAreWrittenAsMinusFive()
{
    QFETCH(int, componentID);
    QFETCH(int, rvalue);
    QFETCH(QString, written);
    SchedulerListItem s;
    s.componentID = componentID;
    s.rvalue = rvalue;
    const QString out = buildScheduleDocument(s);
    // Each expected element must end a line, so it matches the whole line rather than a fragment
    // of a longer one.
    for (const QString &part : written.split(QLatin1Char('|')))
        QVERIFY2(out.contains(part + QLatin1Char('\n')), qPrintable(part));
}

void TestDocumentBuilders::deletionAndSimulationBytes()
{
    // A deletion carries only nr and an empty delete element, and ends with a newline.
    QCOMPARE(buildScheduleDeletion(7), QStringLiteral("<schedule>\n<nr>7</nr>\n<delete></delete>\n</schedule>\n"));
    SceneItemList items;
    items.push_back(component(12, {}, 0));
    items.push_back(component(3, {}, 1));
    // The C++ literal \\\" yields a backslash and then a quote, so the written declaration itself
    // contains \" around its values. The ids follow in list order, one per line.
    QCOMPARE(buildSimulationDocument(itemPointers(items)),
             QStringLiteral("<?xml version=\\\"1.0\\\" encoding=\\\"UTF-8\\\"?>\n<ids>\n<id>12</id>\n<id>3</id>\n</ids>\n"));
    // An empty list still writes the declaration and an empty ids element.
    QCOMPARE(buildSimulationDocument({}), QStringLiteral("<?xml version=\\\"1.0\\\" encoding=\\\"UTF-8\\\"?>\n<ids>\n</ids>\n"));
}

// Decimals use a point, drop the fraction when it is whole, and keep at most 15 significant
// digits: 1/3 gives fifteen threes, and 1234567890123456789 switches to exponent form. NaN and
// infinity are written as 0.
void TestDocumentBuilders::decimals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("half") << 21.5 << "21.5";
    QTest::newRow("whole") << 17.0 << "17";
    QTest::newRow("negative") << -0.25 << "-0.25";
    QTest::newRow("tenth") << 0.1 << "0.1";
    QTest::newRow("15 digits") << 1.0 / 3.0 << "0.333333333333333";
    QTest::newRow("large") << 1234567890123456789.0 << "1.23456789012346e+18";
    QTest::newRow("not a number") << qQNaN() << "0";
    QTest::newRow("infinite") << qInf() << "0";
}

void TestDocumentBuilders::decimals()
{
    QFETCH(double, value);
    QTEST(decimalText(value), "text");
}

// Markup, quotes, entity-like text and CR LF come back as given. C0 control characters (NUL, 0x01,
// 0x1B), an unpaired surrogate, and U+FFFE and U+FFFF are dropped, so only the other characters
// are read back.
void TestDocumentBuilders::escapedTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("readBack"); // what a reader of the written document gets
    QTest::newRow("markup") << "</name><id>99</id><name>" << "</name><id>99</id><name>";
    QTest::newRow("ampersand, quotes") << "Tom & Jerry's \"den\"" << "Tom & Jerry's \"den\"";
    QTest::newRow("entity-like") << "&amp; &#10;" << "&amp; &#10;";
    QTest::newRow("line breaks") << "Upper\r\nfloor\nlights" << "Upper\r\nfloor\nlights";
    QTest::newRow("control characters") << QString("a") + QChar(1) + QChar(0x1b) + "b" + QChar(0) << "ab";
    QTest::newRow("unpaired surrogate") << QString("x") + QChar(0xD800) + "y" << "xy";
    QTest::newRow("non-characters") << QString("x") + QChar(0xFFFE) + QChar(0xFFFF) + "y" << "xy";
    QTest::newRow("emoji and umlauts") << QString::fromUtf8("K\xc3\xbc" "che \xf0\x9f\x8d\xb3") << QString::fromUtf8("K\xc3\xbc" "che \xf0\x9f\x8d\xb3");
}

// A user's or the device's text stays inside its element: the document stays well-formed,
// gains no element and no line, and gives the text back.
void TestDocumentBuilders::escapedTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, readBack);

    // Puts the same text into a component name, a command text and that command's text value, so
    // one row tests all three places.
    auto sceneWith = [](const QString &t) {
        SceneItemList items;
        items.push_back(component(11, t, 0));
        items.push_back(command(t, 4));
        items.back()->setSval(t);
        return buildSceneDocument(1, itemPointers(items));
    };
    const QString scene = sceneWith(text);
    QString error;
    auto tree = readDocumentTree(scene, &error);
    QVERIFY2(tree, qPrintable(error));
    // Equal line counts for the tricky text and for "plain" show that no raw line break from the
    // text reaches the document.
    QCOMPARE(scene.count(QLatin1Char('\n')), sceneWith(QStringLiteral("plain")).count(QLatin1Char('\n')));
    const DocumentElement *components = tree->child(u"components");
    QVERIFY(components);
    // Exactly two children, the component and the command, so the markup row injected no element.
    QCOMPARE(components->children.size(), size_t(2));
    QCOMPARE(components->child(u"component")->child(u"name")->text, readBack);
    // For a text command the element holds the command text, a comma and the value: "plain" gives
    // "plain,plain".
    QCOMPARE(components->child(u"command")->text, readBack + QLatin1Char(',') + readBack);
    // A fixed count of eight children catches any element that escaped from the name.
    QCOMPARE(components->child(u"component")->children.size(), size_t(8));

    // A type 1 schedule with one action, with the text in the schedule's name and command and in
    // the action's name, color and command.
    auto scheduleWith = [](const QString &t) {
        SchedulerListItem s;
        s.stype = 1;
        s.name = t;
        s.command = t;
        auto a = std::make_unique<SchedulerAction>();
        a->name = t;
        a->color = t;
        a->command = t;
        s.actions.push_back(std::move(a));
        return buildScheduleDocument(s);
    };
    const QString schedule = scheduleWith(text);
    tree = readDocumentTree(schedule, &error);
    QVERIFY2(tree, qPrintable(error));
    // The same line-count check as for the scene, here across five text fields.
    QCOMPARE(schedule.count(QLatin1Char('\n')), scheduleWith(QStringLiteral("plain")).count(QLatin1Char('\n')));
    QCOMPARE(tree->child(u"name")->text, readBack);
    QCOMPARE(tree->child(u"command")->text, readBack);
    const DocumentElement *action = tree->child(u"actions")->child(u"action");
    // Twelve children per action; a text that broke out of its element would change the count.
    QCOMPARE(action->children.size(), size_t(12));
    for (auto name : {u"name", u"color", u"command"})
        QCOMPARE(action->child(name)->text, readBack);
}

// Each run of CR and LF characters becomes a single space: "a\r\n\r\n\nb" gives "a b". The result
// is not trimmed, so a trailing break leaves a trailing space, and empty stays empty.
void TestDocumentBuilders::singleLineValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << "Evening" << "Evening";
    QTest::newRow("CR LF") << "Evening\r\nsid=7" << "Evening sid=7";
    QTest::newRow("LF") << "a\nb" << "a b";
    QTest::newRow("CR") << "a\rb" << "a b";
    QTest::newRow("several breaks") << "a\r\n\r\n\nb" << "a b";
    QTest::newRow("trailing break") << "a\r\n" << "a ";
    QTest::newRow("empty") << "" << "";
}

void TestDocumentBuilders::singleLineValue()
{
    QFETCH(QString, text);
    // The :: selects the free function, which this class's slot of the same name hides.
    QTEST(::singleLineValue(text), "line");
}

// The preview gives one line per item that has a value; item 14, with rtype -1, gives none.
// Command lines start "0 -10 0 0 0 0 0", then text, a comma and the value, with the value's line
// breaks turned into spaces. Component 13 gives its id, type 32, then 0, 21.5 and three zeros.
void TestDocumentBuilders::previewGivesOneLinePerItem()
{
    SceneItemList items;
    items.push_back(command(QStringLiteral("62"), 4));
    items.back()->setSval(QStringLiteral("night\r\nEND\n0 -10 0 0 0 0 0 9"));
    items.push_back(component(13, QStringLiteral("Set-point"), 32));
    items.back()->setFval(21.5);
    items.push_back(component(14, QStringLiteral("No value"), -1)); // nothing to preview
    items.push_back(command(QStringLiteral("5"), 2));
    items.back()->setIval(1);
    QCOMPARE(buildScenePreview(itemPointers(items)),
             QStringLiteral("0 -10 0 0 0 0 0 62,night END 0 -10 0 0 0 0 0 9\n"
                            "13 32 0 21.5 0 0 0\n"
                            "0 -10 0 0 0 0 0 5,1\n"));
}

// Reads scene 1 from the model, edits it, writes it back and reads it again; every field must
// match. The indexes assume scene 1 lists at least three enabled entries.
void TestDocumentBuilders::sceneRoundTrip()
{
    Device device;
    SceneDetailDocument before;
    QVERIFY(parseSceneXML(QString::fromUtf8(device.model.sceneDocument(1)), before));
    // The user edits: a value, a tricky name, a decimal.
    before.enabled[2]->setIval(80);
    before.enabled[1]->name = QStringLiteral("Ceiling <main> & \"more\"");
    before.enabled[1]->setFval(0.5);
    // 200 means the model accepted the written document.
    QCOMPARE(device.send(QStringLiteral("/iphone/sscene"), buildSceneDocument(1, itemPointers(before.enabled))), 200);

    SceneDetailDocument after;
    QString error;
    QVERIFY2(parseSceneXML(QString::fromUtf8(device.model.sceneDocument(1)), after, &error), qPrintable(error));
    // before is compared after the edits, so the device must have stored the edited values, the
    // escaped name and 0.5 included.
    QCOMPARE(fields(after.enabled), fields(before.enabled));
}

// Writes each of the three fixture schedules back unchanged, then requires the listing to match
// field for field, in the same order.
void TestDocumentBuilders::scheduleRoundTrip()
{
    Device device;
    SchedulesDocument before;
    QString error;
    QVERIFY2(parseschedulersXML(QString::fromUtf8(device.model.schedulesDocument()), before, &error), qPrintable(error));
    QCOMPARE(before.schedules.size(), size_t(3));
    for (const auto &s : before.schedules)
        QCOMPARE(device.send(QStringLiteral("/iphone/sschedule"), buildScheduleDocument(*s)), 200);

    SchedulesDocument after;
    QVERIFY2(parseschedulersXML(QString::fromUtf8(device.model.schedulesDocument()), after, &error), qPrintable(error));
    QCOMPARE(after.schedules.size(), before.schedules.size());
    for (size_t i = 0; i < before.schedules.size(); ++i)
        QCOMPARE(fields(*after.schedules[i]), fields(*before.schedules[i]));
    // The comma of the device's "21,5" went back as a point; the restart script as -5 and 2.
    QVERIFY(buildScheduleDocument(*after.schedules[0]).contains(QLatin1String("<fvalue>21.5</fvalue>")));
    // The reader turns the written -5 with rvalue 2 back into -7, so the entry also compares equal
    // through fields.
    QCOMPARE(after.schedules[1]->componentID, -7);

    // Deleting nr 2 leaves two entries, and the second is still nr 3: the remaining entries keep
    // their numbers.
    QCOMPARE(device.send(QStringLiteral("/iphone/sschedule"), buildScheduleDeletion(2)), 200);
    // Parsing into the same document replaces its entries; the size of 2 shows that none of the
    // earlier ones stayed.
    QVERIFY(parseschedulersXML(QString::fromUtf8(device.model.schedulesDocument()), after));
    QCOMPARE(after.schedules.size(), size_t(2));
    QCOMPARE(after.schedules[1]->nr, 3);
}

// Schedules of the house renamed as the scheduler saves them (linked to the commands and
// actions the device lists, copied, prepared): the device then lists each as before but for
// the name, a command it no longer lists and sun-relative times included.
void TestDocumentBuilders::renamedSchedulesKeepWhatTheDeviceSent()
{
    // true keeps the house's own schedules.xml.
    Device device(true);
    const QString house = QStringLiteral(HOVRA_DEVICESIM_FIXTURES "/");
    CommandsDocument commands;
    PartsDocument actions;
    SchedulesDocument loaded, before;
    QString error;
    QVERIFY(parseCommandsXML(readText(house + QStringLiteral("commands.xml")), commands));
    QVERIFY(parsePartsXML(readText(house + QStringLiteral("scheduleactions.xml")), actions));
    QVERIFY2(parseschedulersXML(QString::fromUtf8(device.model.schedulesDocument()), loaded, &error), qPrintable(error));
    // Parsed twice: loaded is normalised and linked as the scheduler does, while before stays as
    // the device sent it and is used for the comparison.
    QVERIFY(parseschedulersXML(QString::fromUtf8(device.model.schedulesDocument()), before));
    const QList<int> numbers{4, 5, 6, 10, 11};
    for (const auto &s : loaded.schedules) {
        // Every loaded schedule is normalised and linked before the number filter, so only the
        // listed ones are sent.
        normaliseLoadedSchedule(*s);
        linkSchedule(*s, commands.top, itemPointers(actions.parts));
        if (!numbers.contains(s->nr))
            continue;
        SchedulerListItem work;
        // The edit goes to a copy, so loaded keeps what the device sent; prepareForSave runs after
        // the rename and just before the document is built.
        work.copyFrom(*s);
        work.name = QStringLiteral("Renamed %1").arg(s->nr);
        prepareForSave(work);
        QCOMPARE(device.send(QStringLiteral("/iphone/sschedule"), buildScheduleDocument(work)), 200);
    }
    SchedulesDocument after;
    QVERIFY(parseschedulersXML(QString::fromUtf8(device.model.schedulesDocument()), after));
    QCOMPARE(after.schedules.size(), before.schedules.size());
    int compared = 0;
    for (size_t i = 0; i < before.schedules.size(); ++i) {
        SchedulerListItem &was = *before.schedules[i];
        if (numbers.contains(was.nr)) {
            was.name = QStringLiteral("Renamed %1").arg(was.nr);
            // Counting the matches makes a number absent from before fail the final check instead
            // of passing without comparison.
            ++compared;
        }
        // Entries that were not renamed must also come back exactly as the device first listed
        // them.
        QCOMPARE(fields(*after.schedules[i]), fields(was));
    }
    QCOMPARE(compared, int(numbers.size()));
}

// Sends ids 22 and 12 with a blank line after the md5 line; the device must keep their order and
// grant access.
void TestDocumentBuilders::simulationRoundTrip()
{
    Device device;
    SceneItemList items;
    items.push_back(component(22, {}, 2));
    items.push_back(component(12, {}, 1));
    QCOMPARE(device.send(QStringLiteral("/iphone/ssimulation"), buildSimulationDocument(itemPointers(items)), true), 200);
    SimulationDocument doc;
    QVERIFY(parseSimulationXML(QString::fromUtf8(device.model.simulationDocument()), doc));
    QVERIFY(doc.access);
    QCOMPARE(doc.items.size(), size_t(2));
    QCOMPARE(doc.items[0]->id, 22);
    QCOMPARE(doc.items[1]->id, 12);
}

QTEST_GUILESS_MAIN(TestDocumentBuilders)
#include "tst_documentbuilders.moc"
