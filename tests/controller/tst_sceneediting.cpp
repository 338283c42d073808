// The scenes editor's rules without widgets: the order of its lists, scene command parts
// matched with the device's command tree (an unknown one kept and written back as it was),
// values taken from the installation, and previews coalesced during a drag.
#include "Clock.h"
#include "DocumentBuilders.h"
#include "DocumentParsers.h"
#include "SceneEditing.h"
#include "ScenePreviewQueue.h"

#include <QTest>

// Qt Test runs each private slot as a test function, once per row added by its _data twin when one
// exists, and calls cleanup after every test function.
class TestSceneEditing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void order_data();
    void order();
    void subListsSorted();
    void commandParts_data();
    void commandParts();
    void unknownCommandWrittenBackUnchanged();
    void newCommandPart_data();
    void newCommandPart();
    void currentValues_data();
    void currentValues();
    void previewsDuringDrag_data();
    void previewsDuringDrag();
    void previewsShareRequests();
};

namespace {

// Builds an owned item with only name, type and command flag set. Callers keep the unique_ptr
// alive while the raw pointers from get() sit in the lists under test.
std::unique_ptr<SceneListItem> item(const QString &name, int rtype, bool command = false)
{
    auto i = std::make_unique<SceneListItem>();
    i->name = name;
    i->rtype = rtype;
    i->isCommand = command;
    return i;
}

// Collects names in list order, so a sort result can be compared as one QStringList.
QStringList names(const QList<SceneListItem *> &l)
{
    QStringList out;
    for (const SceneListItem *i : l)
        out << i->name;
    return out;
}

// Command tree read by parseCommandsXML. CID 6 is a group holding 61 and 62, which the tests
// expect to be named "Heating - ..." once linked. 7 and 9 offer CSV choices, and only 7 has a
// default VALUE. The last CID starts with a comma. The rows below read type 2 as integer, 3 as
// decimal, 4 as text and 5 as a choice.
const char *kCommands = R"(<COMMANDS>
<COMMAND><CID>5</CID><DESC>Holiday mode</DESC><TYPE>2</TYPE><VALUE>0</VALUE><CSV></CSV><MIN>0</MIN><MAX>1</MAX></COMMAND>
<COMMAND><CID>6</CID><DESC>Heating</DESC><TYPE>1</TYPE><VALUE></VALUE><CSV></CSV><MIN></MIN><MAX></MAX>
<COMMANDS>
<COMMAND><CID>61</CID><DESC>Comfort temperature</DESC><TYPE>3</TYPE><VALUE>21</VALUE><CSV></CSV><MIN>15</MIN><MAX>25</MAX></COMMAND>
<COMMAND><CID>62</CID><DESC>Mode</DESC><TYPE>4</TYPE><VALUE>auto</VALUE><CSV></CSV><MIN></MIN><MAX></MAX></COMMAND>
</COMMANDS>
</COMMAND>
<COMMAND><CID>7</CID><DESC>Radio station</DESC><TYPE>5</TYPE><VALUE>Jazz</VALUE><CSV>Jazz,Pop,News</CSV><MIN></MIN><MAX></MAX></COMMAND>
<COMMAND><CID>9</CID><DESC>Light scene</DESC><TYPE>5</TYPE><VALUE></VALUE><CSV>Dim,Bright</CSV><MIN></MIN><MAX></MAX></COMMAND>
<COMMAND><CID>,8</CID><DESC>Odd id</DESC><TYPE>2</TYPE><VALUE>0</VALUE><CSV></CSV><MIN></MIN><MAX></MAX></COMMAND>
</COMMANDS>)";

} // namespace

void TestSceneEditing::cleanup()
{
    // An empty function restores the normal clock. The preview tests install lambdas that capture
    // their local now by reference, and without this reset those lambdas would dangle once the
    // test returns.
    Clock::setMonotonicForTests({});
}

void TestSceneEditing::order_data()
{
    QTest::addColumn<QStringList>("expected");
    // name:type, "c" marks a command.
    QTest::newRow("commands first, by name; components by type, negative types last")
        << QStringList{"cA:-1", "cB:5", "switch:0", "dimmer:1", "colour:5", "temp:32", "scene:-1", "script:-5"};
}

// Items are pushed in shuffled order, so the expected list proves that sortSceneItems reorders
// them. Both commands come first by name, whatever their types (-1 and 5). Components follow by
// ascending type 0, 1, 5, 32, and the negative types come after them.
void TestSceneEditing::order()
{
    QFETCH(QStringList, expected);
    std::vector<std::unique_ptr<SceneListItem>> own;
    own.push_back(item(QStringLiteral("script"), -5));
    own.push_back(item(QStringLiteral("temp"), 32));
    own.push_back(item(QStringLiteral("cB"), 5, true));
    own.push_back(item(QStringLiteral("scene"), -1));
    own.push_back(item(QStringLiteral("colour"), 5));
    own.push_back(item(QStringLiteral("cA"), -1, true));
    own.push_back(item(QStringLiteral("dimmer"), 1));
    own.push_back(item(QStringLiteral("switch"), 0));
    // l holds non-owning pointers into own. The sort reorders only these pointers, so own must
    // outlive l.
    QList<SceneListItem *> l;
    for (auto &i : own)
        l << i.get();
    sortSceneItems(l);
    QStringList got;
    for (const SceneListItem *i : l)
        got << i->name + QLatin1Char(':') + QString::number(i->rtype);
    QCOMPARE(got, expected);

    // Names compare code unit by code unit: upper case before lower case, no locale.
    auto a = item(QStringLiteral("b"), 0), b = item(QStringLiteral("B"), 0), c = item(QStringLiteral("a"), 0);
    // All three items have type 0, so only the name decides the order. "B" (0x42) sorting before
    // "a" (0x61) shows an ordinal comparison.
    QList<SceneListItem *> byName{a.get(), b.get(), c.get()};
    sortSceneItems(byName);
    QCOMPARE(names(byName), (QStringList{"B", "a", "b"}));
}

// Sorting the top list also sorts each item's subs, which is why Comfort temperature comes before
// Mode. The second half gives Heating a cycle back to itself. The sort must still end and leave
// the sub list at three entries, neither duplicated nor dropped.
void TestSceneEditing::subListsSorted()
{
    CommandsDocument doc;
    QVERIFY(parseCommandsXML(QString::fromLatin1(kCommands), doc));
    // A copy of the pointer list, so sorting it leaves the order of doc.top as parsed.
    QList<SceneListItem *> top = doc.top;
    sortSceneItems(top);
    QCOMPARE(names(top), (QStringList{"Heating", "Holiday mode", "Light scene", "Odd id", "Radio station"}));
    QCOMPARE(names(top[0]->subs), (QStringList{"Comfort temperature", "Mode"}));
    // A tree that names one item twice (outside input) is still sorted once, without looping.
    top[0]->subs << top[0];
    sortSceneItems(top);
    QCOMPARE(top[0]->subs.size(), 3);
}

void TestSceneEditing::commandParts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rtype");
    QTest::addColumn<QString>("value"); // the part's value as shown
    QTest::addColumn<QString>("written"); // the command element's text when saved

    // Only the first comma splits the id from the value. The rest, "21,5", is read as a decimal
    // with a comma separator, giving 21.5, and it is written back with a point: "61,21.5".
    QTest::newRow("nested decimal, comma value") << "61,21,5" << true << "Heating - Comfort temperature" << 3
                                                 << "21.5" << "61,21.5";
    QTest::newRow("nested decimal") << "61,19.5" << true << "Heating - Comfort temperature" << 3 << "19.5"
                                    << "61,19.5";
    QTest::newRow("integer at the top") << "5,1" << true << "Holiday mode" << 2 << "1" << "5,1";
    // An integer value that does not parse leaves the part at 0, and the saved text becomes "5,0"
    // rather than the "5,x" that was read.
    QTest::newRow("integer that does not read keeps 0") << "5,x" << true << "Holiday mode" << 2 << "0" << "5,0";
    QTest::newRow("text") << "62,comfort" << true << "Heating - Mode" << 4 << "comfort" << "62,comfort";
    // Commas after the first belong to the value, so the choice is "Pop,extra" and is written back
    // whole.
    QTest::newRow("choice with a comma kept") << "7,Pop,extra" << true << "Radio station" << 5 << "Pop,extra"
                                              << "7,Pop,extra";
    // No choice made: written back as read, not as an empty choice.
    QTest::newRow("id alone") << "7" << true << "Radio station" << 5 << "" << "7";
    // A leading comma stays in the id, which matches the CID ",8" in kCommands. With no value the
    // integer shows 0, and it is written with its own separator as ",8,0".
    QTest::newRow("comma first belongs to the id") << ",8" << true << "Odd id" << 2 << "0" << ",8,0";
    // Id 99 is not in the tree. The part stays read-only, takes the raw text as its name and type
    // -1, and its text is written out untouched.
    QTest::newRow("unknown command kept as read") << "99,5" << false << "99,5" << -1 << "" << "99,5";
}

// setCommand splits the raw text, and linkCommandPart then looks up the id anywhere in the tree,
// nested ids included. The part takes its name and type from the match, or becomes read-only when
// there is none. The shown value and the saved element are then checked against the row.
void TestSceneEditing::commandParts()
{
    QFETCH(QString, text);
    QFETCH(bool, found);
    QFETCH(QString, name);
    QFETCH(int, rtype);
    QFETCH(QString, value);
    QFETCH(QString, written);
    CommandsDocument doc;
    QVERIFY(parseCommandsXML(QString::fromLatin1(kCommands), doc));
    SceneListItem part;
    part.isCommand = true;
    part.setCommand(text);
    QCOMPARE(linkCommandPart(part, doc.top), found);
    QCOMPARE(part.readOnly, !found);
    QCOMPARE(part.name, name);
    QCOMPARE(part.rtype, rtype);
    // The accessor is chosen by type. Type 2 shows the integer, type 3 shows the decimal through
    // decimalText (so 21.5 reads "21.5"), and any other type shows the stored text.
    const QString shown = rtype == 2 ? QString::number(part.ival())
                          : rtype == 3 ? decimalText(part.fval())
                                       : part.sval();
    QCOMPARE(shown, value);
    // Only the command element is checked, so the rest of the built document does not matter here.
    const QString document = buildSceneDocument(4, {&part});
    QVERIFY2(document.contains(QStringLiteral("<command>") + written + QStringLiteral("</command>")),
             qPrintable(document));
}

void TestSceneEditing::unknownCommandWrittenBackUnchanged()
{
    // A scene as the device sends it, with a command the command list does not name: saved
    // again, the command element comes back byte for byte next to the known one.
    SceneDetailDocument scene;
    // The second command's value contains an escaped ampersand. It must come out escaped exactly
    // as it was read.
    QVERIFY(parseSceneXML(QStringLiteral("<scenedetail><id>4</id><components><command>61,21.5</command>"
                                         "<command>99,a&amp;b</command></components></scenedetail>"),
                          scene));
    CommandsDocument doc;
    QVERIFY(parseCommandsXML(QString::fromLatin1(kCommands), doc));
    // Pointers to the parsed parts in document order. The output check below relies on that order:
    // 61 first, then 99.
    QList<SceneListItem *> parts = itemPointers(scene.enabled);
    for (SceneListItem *p : parts)
        linkCommandPart(*p, doc.top);
    const QString out = buildSceneDocument(4, parts);
    QVERIFY2(out.contains(QStringLiteral("<command>61,21.5</command>\n<command>99,a&amp;b</command>\n")),
             qPrintable(out));
    QVERIFY(out.contains(QStringLiteral("<ccount>2</ccount>")));
}

// value is the command's default VALUE from kCommands. unset is true only for the choice whose
// VALUE is empty.
void TestSceneEditing::newCommandPart_data()
{
    QTest::addColumn<QString>("cid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("unset");
    QTest::addColumn<QString>("written"); // the command element's text when saved
    QTest::newRow("text with a default") << "62" << "Heating - Mode" << "auto" << false << "62,auto";
    QTest::newRow("choice with a default") << "7" << "Radio station" << "Jazz" << false << "7,Jazz";
    // Nothing chosen yet: the bare id, never "9," (an empty choice the device would store).
    QTest::newRow("choice without a default") << "9" << "Light scene" << "" << true << "9";
}

// findCommand also searches nested levels: 62 lives under group 6. The new part carries the
// group-prefixed name, the cid, the default value and the changed flag.
void TestSceneEditing::newCommandPart()
{
    QFETCH(QString, cid);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(bool, unset);
    QFETCH(QString, written);
    CommandsDocument doc;
    QVERIFY(parseCommandsXML(QString::fromLatin1(kCommands), doc));
    const SceneListItem *command = findCommand(doc.top, cid);
    QVERIFY(command);
    // The leading :: picks the free function, because this test slot has the same name and would
    // otherwise hide it.
    const auto part = ::newCommandPart(*command);
    QCOMPARE(part->name, name);
    QVERIFY(part->isCommand && part->changed);
    QCOMPARE(part->command(), cid);
    QCOMPARE(part->sval(), value);
    QCOMPARE(choiceUnset(*part), unset);
    const QString document = buildSceneDocument(1, {part.get()});
    QVERIFY2(document.contains(QStringLiteral("<command>") + written + QStringLiteral("</command>")), qPrintable(document));
    // An id absent from the tree yields null, so callers must check the result before
    // dereferencing it.
    QVERIFY(!findCommand(doc.top, QStringLiteral("63")));
}

// Each part starts with ival 7, fval 0 and changed false. The ival and fval columns are the
// expected values afterwards, so 7 means the integer was left alone. For example, type 32 with
// "21,5" sets fval to 21.5 and keeps ival at 7, while "40.0" on a dimmer becomes ival 40.
void TestSceneEditing::currentValues_data()
{
    QTest::addColumn<int>("rtype");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("changes");
    QTest::addColumn<int>("ival");
    QTest::addColumn<double>("fval");
    QTest::newRow("switch") << 0 << "1" << true << 1 << 0.0;
    QTest::newRow("dimmer sent as a decimal") << 1 << "40.0" << true << 40 << 0.0;
    QTest::newRow("HVAC mode") << 31 << "3" << true << 3 << 0.0;
    QTest::newRow("temperature with a comma") << 32 << "21,5" << true << 7 << 21.5;
    QTest::newRow("unreadable left alone") << 1 << "on" << false << 7 << 0.0;
    QTest::newRow("colour not taken") << 5 << "255" << false << 7 << 0.0;
    QTest::newRow("blind not taken") << 36 << "20" << false << 7 << 0.0;
}

void TestSceneEditing::currentValues()
{
    QFETCH(int, rtype);
    QFETCH(QString, value);
    QFETCH(bool, changes);
    QFETCH(int, ival);
    QFETCH(double, fval);
    SceneListItem part;
    part.rtype = rtype;
    // 7 is a non-zero start value, so "left alone" can be told apart from "set to 0". changed is
    // cleared afterwards so that only applyCurrentValue can set it.
    part.setIval(7);
    part.changed = false;
    QCOMPARE(applyCurrentValue(part, value), changes);
    QCOMPARE(part.ival(), ival);
    QCOMPARE(part.fval(), fval);
    QCOMPARE(part.changed, changes);
}

void TestSceneEditing::previewsDuringDrag_data()
{
    QTest::addColumn<int>("stepMs");
    QTest::newRow("a change every 10 ms") << 10;
    QTest::newRow("a change every 40 ms") << 40;
    QTest::newRow("a change every 300 ms") << 300;
}

// Over a two-second drag the same dimmer gets a new preview every stepMs: 200 changes at 10 ms, 7
// at 300 ms. The queue may send at most one request per kIntervalMs, plus the final one. The last
// request must carry the final value. Each request holds one line, because a newer preview of the
// same item replaces the one waiting.
void TestSceneEditing::previewsDuringDrag()
{
    QFETCH(int, stepMs);
    qint64 now = 1000000;
    // now is captured by reference, so assigning to it moves the queue's clock.
    Clock::setMonotonicForTests([&now] { return now; });
    QStringList sent;
    ScenePreviewQueue queue([&sent](const QString &lines) { sent << lines; });
    SceneListItem dimmer;
    dimmer.id = 12;
    dimmer.rtype = 1;
    // A slider dragged for two seconds, its item previewed on every change.
    const qint64 dragMs = 2000;
    int value = 0;
    for (qint64 t = 0; t < dragMs; t += stepMs) {
        now = 1000000 + t;
        // Polling before each add lets a request whose window has closed go out first, as a timer
        // would between user changes.
        queue.poll();
        // The modulo keeps the level within 0..100.
        dimmer.setIval(value++ % 101);
        queue.add(&dimmer, dimmer.previewText());
    }
    // The drag ends: what waits goes once the window closes.
    while (queue.pendingCount() > 0 && now < 1000000 + dragMs + ScenePreviewQueue::kIntervalMs) {
        now += 1;
        queue.poll();
    }
    QVERIFY2(sent.size() <= dragMs / ScenePreviewQueue::kIntervalMs + 1, qPrintable(QString::number(sent.size())));
    QVERIFY(sent.size() >= 2);
    QCOMPARE(sent.last(), dimmer.previewText());
    QCOMPARE(queue.pendingCount(), 0);
    for (const QString &body : sent)
        QCOMPARE(body.count(QLatin1Char('\n')), 1);
}

// The first add goes out at once. The next three changes fall inside the window and wait. a's
// first value was already sent and is not pending, so b becomes pending first. Later values
// replace earlier ones: a goes from 1 to 0, and b from 20 to 21.5. When the window closes, poll
// returns true and sends both items in one body.
void TestSceneEditing::previewsShareRequests()
{
    qint64 now = 5000;
    Clock::setMonotonicForTests([&now] { return now; });
    QStringList sent;
    ScenePreviewQueue queue([&sent](const QString &lines) { sent << lines; });
    SceneListItem a, b;
    a.id = 1;
    a.rtype = 0;
    b.id = 2;
    b.rtype = 32;
    a.setIval(1);
    queue.add(&a, a.previewText()); // goes at once
    QCOMPARE(sent.size(), 1);
    b.setFval(20);
    queue.add(&b, b.previewText());
    a.setIval(0);
    queue.add(&a, a.previewText());
    b.setFval(21.5);
    queue.add(&b, b.previewText());
    QCOMPARE(sent.size(), 1);
    now += ScenePreviewQueue::kIntervalMs;
    QVERIFY(queue.poll());
    QCOMPARE(sent.size(), 2);
    // Both items in one request, each with its last value, in the order they first changed.
    QCOMPARE(sent[1], QStringLiteral("2 32 0 21.5 0 0 0\n1 0 0 0 0 0 0\n"));
    // Dropped edits are not sent.
    a.setIval(1);
    queue.add(&a, a.previewText());
    // clear discards what is pending, so the next window sends nothing.
    queue.clear();
    now += ScenePreviewQueue::kIntervalMs;
    queue.poll();
    QCOMPARE(sent.size(), 2);
}

QTEST_GUILESS_MAIN(TestSceneEditing)
#include "tst_sceneediting.moc"
