// The stand-in device's scene, schedule and simulation documents, over loopback as the client
// meets them: previews it records, documents it refuses as not well-formed, what it serves
// back after a save, and the fixture house's documents.
#include "DeviceSimThread.h"
#include "SimClient.h"

#include <QDomDocument>
#include <QRegularExpression>
#include <QtTest>

using namespace devicesim;

namespace {

// Marker that closes each answer on the persistent channel; it is encoded to UTF-8 so it can be
// matched against the raw bytes read back, where each section sign takes two bytes.
const QByteArray kEnd = QStringLiteral("\u00a7ENDRESULT\u00a7").toUtf8();
// Declaration the device puts before a served scene detail, with plain quotes; the expected
// documents in savedSceneKeepsEveryComponent_data begin with it, unlike the backslash-quoted
// declaration the tests send.
const QByteArray kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The element of one schedule in a served schedules document, empty when it is not there.
QByteArray scheduleOf(const QByteArray &document, int nr)
{
    // The needle includes the closing nr tag, so asking for 1 does not hit schedule 12. It matches
    // only the compact form the device serves, with nr directly after the opening tag and no
    // whitespace between them.
    const QByteArray start = "<schedule><nr>" + QByteArray::number(nr) + "</nr>";
    const qsizetype a = document.indexOf(start);
    if (a < 0)
        return {};
    // Searching from a finds the first closing tag after this schedule's start. 11 is the length
    // of "</schedule>", so the slice ends with that tag: for a = 100 and b = 400, mid(100, 311)
    // covers bytes 100 to 410. An unclosed schedule gives an empty result.
    const qsizetype b = document.indexOf("</schedule>", a);
    return b < 0 ? QByteArray() : document.mid(a, b - a + 11);
}

// Gathers every element with that tag at any depth, in document order, into a list that range-for
// can walk. Nested matches are included, which is why fixtureSchedulesAndActions filters times and
// actions by their grandparent.
QList<QDomElement> elements(const QDomDocument &doc, const QString &name)
{
    QList<QDomElement> out;
    const QDomNodeList l = doc.elementsByTagName(name);
    for (int i = 0; i < l.size(); ++i)
        out << l.at(i).toElement();
    return out;
}

// Text of the first direct child element with that name. When there is no such child, the null
// element's text is empty, so missing fields read as an empty string.
QString child(const QDomElement &e, const char *name)
{
    return e.firstChildElement(QLatin1String(name)).text();
}

} // namespace

// Qt Test calls init before each test function and cleanup after it. Every test therefore starts
// from a freshly started device with its fixture data, and saves made in one test cannot reach
// another.
class TestSimDocuments : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void previewsAreRecordedInOrder();
    void documentsMustBeWellFormed_data();
    void documentsMustBeWellFormed();
    void savedSceneKeepsEveryComponent_data();
    void savedSceneKeepsEveryComponent();
    void newScheduleGetsTheNextNumber();
    void readOnlySimulationRefusesChanges();
    void sceneComponentsHaveCurrentValues();
    void fixtureScenesAndCommands();
    void fixtureSchedulesAndActions();

private:
    // Sends one request on its own TLS connection and returns the parsed answer; version and sub
    // pass straight through to deviceRequest.
    WireAnswer oneShot(const QString &command, const QStringList &options, int version = 2, int sub = -1);
    // The body of a served document, or empty when the answer was not 200.
    QByteArray served(const QString &path, const QStringList &options = {QStringLiteral("md5=x")});
    // Owned here; it is created in init and destroyed in cleanup.
    std::unique_ptr<DeviceSimThread> m_sim;
};

void TestSimDocuments::init()
{
    // Options meant for tests; the ports and fixture data come from there, and the port is read
    // back later through devicePort().
    m_sim = std::make_unique<DeviceSimThread>(DeviceSimOptions::forTests());
    QString error;
    // A failed start stops the test with the error text that start reported.
    QVERIFY2(m_sim->start(&error), qPrintable(error));
}

void TestSimDocuments::cleanup()
{
    // Destroying the thread object shuts the device down, so the next init starts it again from
    // the fixture state.
    m_sim.reset();
}

WireAnswer TestSimDocuments::oneShot(const QString &command, const QStringList &options, int version, int sub)
{
    // A new client for each call, so nothing from an earlier request stays on the connection.
    SimClient c;
    // When the connection fails, the caller gets a default-constructed answer and its status
    // comparison fails.
    if (!c.connectTls(m_sim->devicePort()))
        return {};
    // frameRequest wraps the request so the device can tell where it ends; readAnswer then reads
    // exactly one answer.
    c.write(frameRequest(deviceRequest(command, options, version, sub)));
    return c.readAnswer();
}

// A document the device serves, as the client asks for it.
QByteArray TestSimDocuments::served(const QString &path, const QStringList &options)
{
    // Only these three document reads use protocol version 3; every other path is asked with
    // version 2.
    const bool v3 = path == QLatin1String("/iphone/gscene") || path == QLatin1String("/iphone/gschedule")
                 || path == QLatin1String("/iphone/gsimulation");
    // The conditional binds looser than ||, so this reads (gsimulation || !v3) ? -1 : 3. For
    // gscene and gschedule: version 3, sub 3. For gsimulation: version 3, sub -1. For scenes:
    // version 2, sub -1.
    const int sub = path == QLatin1String("/iphone/gsimulation") || !v3 ? -1 : 3;
    const WireAnswer a = oneShot(path, options, v3 ? 3 : 2, sub);
    // Callers detect refusal as an empty array, through isEmpty or a failing setContent.
    return a.status == 200 ? a.body : QByteArray();
}

void TestSimDocuments::previewsAreRecordedInOrder()
{
    // On the persistent channel, as the client sends them, and as a request of its own.
    SimClient c;
    // Opens the persistent channel; the later write goes over this same connection.
    QCOMPARE(c.openChannel(m_sim->devicePort()).status, 200);
    // A preview body is a set of lines closed by an "END" line, passed as the option after md5.
    c.write(frameRequest(deviceRequest(QStringLiteral("/iphone/previewscenario"),
                                       {QStringLiteral("md5=x"), QStringLiteral("12 1 40 0 0 0 0\n0 -10 0 0 0 0 0 61,21.5\nEND\n")})));
    // The four bytes \r\n\r\n end the headers, so this checks that the body is exactly "OK",
    // followed by the marker and then NEXTCOMMAND.
    QVERIFY(c.readUntil(kEnd + "NEXTCOMMAND").contains("\r\n\r\nOK" + kEnd));
    // The two one-shot previews come after the channel one; they are recorded in sending order
    // whatever connection carried them.
    QCOMPARE(oneShot(QStringLiteral("/iphone/previewscenario"), {QStringLiteral("md5=x"), QStringLiteral("22 36 50 0 -30 0 0\nEND\n")}).status, 200);
    // A body made of only the END line still counts as a preview and is recorded as an empty
    // string.
    QCOMPARE(oneShot(QStringLiteral("/iphone/previewscenario"), {QStringLiteral("md5=x"), QStringLiteral("END\n")}).status, 200);

    // Each preview is kept without its END line. The third one is a null QString and compares
    // equal to the empty string the device records.
    const QStringList expected{QStringLiteral("12 1 40 0 0 0 0\n0 -10 0 0 0 0 0 61,21.5\n"), QStringLiteral("22 36 50 0 -30 0 0\n"), QString()};
    // value runs the lambda against the device and returns its result, so the model's list can be
    // checked directly, next to the text command below.
    QCOMPARE(m_sim->value([](DeviceSim &s) { return s.model().previews(); }), expected);
    // The listing numbers the previews from 1. The empty third preview leaves only its header
    // line, and the listing has no trailing newline.
    QCOMPARE(m_sim->execute(QStringLiteral("previews")),
             QStringLiteral("OK 3 preview(s)\n--- preview 1\n12 1 40 0 0 0 0\n0 -10 0 0 0 0 0 61,21.5\n"
                            "--- preview 2\n22 36 50 0 -30 0 0\n--- preview 3"));

    // After the clear, both the text listing and the model must be empty.
    QCOMPARE(m_sim->execute(QStringLiteral("previews-clear")), QStringLiteral("OK"));
    QCOMPARE(m_sim->execute(QStringLiteral("previews")), QStringLiteral("OK 0 preview(s)"));
    QVERIFY(m_sim->value([](DeviceSim &s) { return s.model().previews(); }).isEmpty());
}

// Each row saves one document and names the served document that a successful save would change,
// so the test can compare that document before and after.
void TestSimDocuments::documentsMustBeWellFormed_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("document"); // what the device serves that the save would change
    // Every request here carries this md5 option first; the document follows it as the next
    // option.
    const QString md5 = QStringLiteral("md5=x");
    // Scene 4 with a single component; %1 is filled with the name under test, so only that text
    // varies between scene rows.
    const QString scene = QStringLiteral("<scene>\n<id>4</id>\n<count>1</count>\n<ccount>0</ccount>\n<components>\n<component>\n<id>17</id>\n"
                                         "<name>%1</name>\n<type>0</type>\n<ivalue>0</ivalue>\n<fvalue>0</fvalue>\n<rvalue>0</rvalue>\n"
                                         "<gvalue>0</gvalue>\n<bvalue>0</bvalue>\n</component>\n</components>\n</scene>\n");
    // nr -1 marks a new schedule, so an accepted save adds a schedule and changes the served list.
    const QString schedule = QStringLiteral("<schedule>\n<nr>-1</nr>\n<type>0</type>\n<name>%1</name>\n<enabled>1</enabled>\n<enabledComponent>-1</enabledComponent>\n"
                                            "<enabledComponentOptions>0</enabledComponentOptions>\n<enabledFrom>0</enabledFrom>\n<enabledTo>0</enabledTo>\n"
                                            "<year>0</year>\n<month>0</month>\n<day>0</day>\n<wday>127</wday>\n<hour>7</hour>\n<minute>0</minute>\n"
                                            "<sceneID>3</sceneID>\n<componentID>-1</componentID>\n<ivalue>0</ivalue>\n<fvalue>0</fvalue>\n<rvalue>0</rvalue>\n"
                                            "<gvalue>0</gvalue>\n<bvalue>0</bvalue>\n<command></command>\n</schedule>");
    // The sent declaration has a backslash before each quote, unlike kHead. The 200 simulation
    // rows show the device accepts it in that form.
    const QString declaration = QStringLiteral("<?xml version=\\\"1.0\\\" encoding=\\\"UTF-8\\\"?>\n");

    // Names given as entities are accepted; the scene-detail test later shows they are served back
    // still escaped.
    QTest::newRow("scene, escaped name") << "/iphone/sscene" << QStringList{md5, scene.arg(QStringLiteral("&lt;a&gt;&amp;&quot;"))} << 200 << "/iphone/gscene";
    // A raw < and a bare & cannot stand in text content, so the body is not well-formed and must
    // be refused with 400.
    QTest::newRow("scene, raw markup in name") << "/iphone/sscene" << QStringList{md5, scene.arg(QStringLiteral("<a>&\""))} << 400 << "/iphone/gscene";
    QTest::newRow("scene, bare ampersand") << "/iphone/sscene" << QStringList{md5, scene.arg(QStringLiteral("Salt & pepper"))} << 400 << "/iphone/gscene";
    // left(120) stops partway through the document, leaving its elements unclosed.
    QTest::newRow("scene, cut short") << "/iphone/sscene" << QStringList{md5, scene.arg(QStringLiteral("x")).left(120)} << 400 << "/iphone/gscene";
    QTest::newRow("scene, empty") << "/iphone/sscene" << QStringList{md5, QString()} << 400 << "/iphone/gscene";
    QTest::newRow("schedule") << "/iphone/sschedule" << QStringList{md5, schedule.arg(QStringLiteral("Tea &amp; toast"))} << 200 << "/iphone/gschedule";
    // An empty delete element deletes schedule 8, which changes the served list.
    QTest::newRow("schedule deletion") << "/iphone/sschedule" << QStringList{md5, QStringLiteral("<schedule>\n<nr>8</nr>\n<delete></delete>\n</schedule>\n")}
                                       << 200 << "/iphone/gschedule";
    QTest::newRow("schedule, crossed tags") << "/iphone/sschedule" << QStringList{md5, schedule.arg(QStringLiteral("<b>Tea</i>"))} << 400 << "/iphone/gschedule";
    // Here delete is opened but never closed, so the whole body is refused.
    QTest::newRow("schedule deletion, unclosed") << "/iphone/sschedule" << QStringList{md5, QStringLiteral("<schedule>\n<nr>8</nr>\n<delete>\n</schedule>\n")}
                                                 << 400 << "/iphone/gschedule";
    // Simulation saves put an empty option between md5 and the document, and are sent with version
    // 3 (see the test).
    QTest::newRow("simulation") << "/iphone/ssimulation" << QStringList{md5, QString(), declaration + QStringLiteral("<ids>\n<id>12</id>\n<id>22</id>\n</ids>\n")}
                                << 200 << "/iphone/gsimulation";
    QTest::newRow("simulation, empty set") << "/iphone/ssimulation" << QStringList{md5, QString(), declaration + QStringLiteral("<ids>\n</ids>\n")} << 200
                                           << "/iphone/gsimulation";
    QTest::newRow("simulation, unclosed") << "/iphone/ssimulation" << QStringList{md5, QString(), declaration + QStringLiteral("<ids>\n<id>12</id>\n")}
                                          << 400 << "/iphone/gsimulation";
    // Two top-level ids elements make the document have two roots, which is not well-formed.
    QTest::newRow("simulation, two lists") << "/iphone/ssimulation"
                                           << QStringList{md5, QString(), declaration + QStringLiteral("<ids>\n<id>12</id>\n</ids>\n<ids>\n</ids>\n")} << 400
                                           << "/iphone/gsimulation";
}

// Every row reads the affected document, saves, then checks the status, the malformed log and
// whether the document changed, keeping that order so "after" reflects the save.
void TestSimDocuments::documentsMustBeWellFormed()
{
    QFETCH(QString, path);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, document);
    // Scene documents need sid=4, the scene that the scene rows save; schedules and the simulation
    // are asked with md5 only.
    const QStringList ask = document == QLatin1String("/iphone/gscene") ? QStringList{QStringLiteral("md5=x"), QStringLiteral("sid=4")}
                                                                        : QStringList{QStringLiteral("md5=x")};
    const QByteArray before = served(document, ask);
    // An empty "before" would mean the read itself failed, which would make the before-and-after
    // comparison meaningless.
    QVERIFY(!before.isEmpty());

    // ssimulation goes out as version 3 and the two others as version 2, each with sub -1.
    const int version = path == QLatin1String("/iphone/ssimulation") ? 3 : 2;
    QCOMPARE(oneShot(path, options, version).status, status);
    const QStringList malformed = m_sim->value([](DeviceSim &s) { return s.model().malformedBodies(); });
    const QString listed = m_sim->execute(QStringLiteral("malformed"));
    const QByteArray after = served(document, ask);
    if (status == 200) {
        QVERIFY2(malformed.isEmpty(), qPrintable(malformed.join(QLatin1Char('\n'))));
        QCOMPARE(listed, QStringLiteral("OK 0 document(s)"));
        // An accepted save must show up in what is served, for example scene 4's new name or
        // schedule 8 removed.
        QVERIFY(after != before);
        return;
    }
    // Refused: named with the body as it came, and nothing changed.
    const QString body = options.mid(1).join(QLatin1Char('\n'));
    QCOMPARE(malformed.size(), 1);
    // Each entry starts with "path: " and then has text of its own, with the body after a newline.
    QVERIFY2(malformed[0].startsWith(path + QStringLiteral(": ")), qPrintable(malformed[0]));
    QVERIFY2(malformed[0].endsWith(QLatin1Char('\n') + body), qPrintable(malformed[0]));
    QVERIFY2(listed.startsWith(QStringLiteral("OK 1 document(s)\n--- document 1\n") + path + QStringLiteral(": ")), qPrintable(listed));
    // A refused save leaves the served document byte for byte as it was.
    QCOMPARE(after, before);

    // Clears the log so the check below can confirm that malformed-clear empties the model.
    QCOMPARE(m_sim->execute(QStringLiteral("malformed-clear")), QStringLiteral("OK"));
    QVERIFY(m_sim->value([](DeviceSim &s) { return s.model().malformedBodies(); }).isEmpty());
}

// Each row saves a scene and gives the exact bytes served for it afterwards, including components
// that the saved document left out.
void TestSimDocuments::savedSceneKeepsEveryComponent_data()
{
    QTest::addColumn<int>("scene");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QByteArray>("served");
    // Builds one component in the compact served form. It carries options and enabled, which the
    // saved scene documents never contain, so their values come from the device.
    auto component = [](const char *id, const char *name, const char *type, const char *options, const char *i, const char *f, const char *r,
                        const char *g, const char *b, bool enabled) {
        return QByteArray("<component><id>") + id + "</id><name>" + name + "</name><type>" + type + "</type><options>" + options
             + "</options><ivalue>" + i + "</ivalue><fvalue>" + f + "</fvalue><rvalue>" + r + "</rvalue><gvalue>" + g + "</gvalue><bvalue>" + b
             + "</bvalue><enabled>" + (enabled ? "1" : "0") + "</enabled></component>\n";
    };

    // Commands replaced as written, the unknown one included; a disabled component added again with new
    // values; the components left out disabled with the values they had.
    QTest::newRow("climate") << 4
                             << QStringLiteral("<scene>\n<id>4</id>\n<count>2</count>\n<ccount>2</ccount>\n<components>\n<command>99,5</command>\n"
                                               "<command>7,Pop</command>\n<component>\n<id>19</id>\n<name>Terrace colour</name>\n<type>5</type>\n"
                                               "<ivalue>0</ivalue>\n<fvalue>0</fvalue>\n<rvalue>10</rvalue>\n<gvalue>20</gvalue>\n<bvalue>30</bvalue>\n"
                                               "</component>\n<component>\n<id>17</id>\n<name>&lt;a&gt;&amp;&quot;</name>\n<type>0</type>\n<ivalue>0</ivalue>\n"
                                               "<fvalue>0</fvalue>\n<rvalue>0</rvalue>\n<gvalue>0</gvalue>\n<bvalue>0</bvalue>\n</component>\n</components>\n</scene>\n")
                             << kHead + "<scenedetail><id>4</id><components>\n<command>99,5</command>\n<command>7,Pop</command>\n"
                                    + component("19", "Terrace colour", "5", "0", "0", "0", "10", "20", "30", true)
                                    + component("17", "&lt;a&gt;&amp;&quot;", "0", "0", "0", "0", "0", "0", "0", true)
                                    + component("15", "Heat pump", "31", "0", "1", "0", "0", "0", "0", false)
                                    + component("16", "Bedroom temperature", "32", "0", "0", "19.5", "0", "0", "0", false)
                                    + component("18", "Desk lamp", "1", "0", "60", "0", "0", "0", "0", false)
                                    + component("23", "Bedroom blind", "36", "0", "100", "0", "0", "0", "0", false) + "</components></scenedetail>\n";
    // The tilt blind keeps its options (the document does not carry them); a decimal stays as written.
    QTest::newRow("blind and temperature") << 2
                                           << QStringLiteral("<scene>\n<id>2</id>\n<count>2</count>\n<ccount>0</ccount>\n<components>\n<component>\n<id>13</id>\n"
                                                             "<name>Set-point</name>\n<type>32</type>\n<ivalue>0</ivalue>\n<fvalue>22.5</fvalue>\n<rvalue>0</rvalue>\n"
                                                             "<gvalue>0</gvalue>\n<bvalue>0</bvalue>\n</component>\n<component>\n<id>22</id>\n<name>Blinds</name>\n"
                                                             "<type>36</type>\n<ivalue>75</ivalue>\n<fvalue>0</fvalue>\n<rvalue>-45</rvalue>\n<gvalue>0</gvalue>\n"
                                                             "<bvalue>0</bvalue>\n</component>\n</components>\n</scene>\n")
                                           << kHead + "<scenedetail><id>2</id><components>\n"
                                                  + component("13", "Set-point", "32", "0", "0", "22.5", "0", "0", "0", true)
                                                  + component("22", "Blinds", "36", "2", "75", "0", "-45", "0", "0", true)
                                                  + component("21", "Worktop lights", "0", "0", "1", "0", "0", "0", "0", false)
                                                  + "</components></scenedetail>\n";
    // Nothing left: no commands, every component disabled (the colour temperature kept).
    QTest::newRow("emptied") << 1 << QStringLiteral("<scene>\n<id>1</id>\n<count>0</count>\n<ccount>0</ccount>\n<components>\n</components>\n</scene>\n")
                             << kHead + "<scenedetail><id>1</id><components>\n"
                                    + component("11", "Ceiling light", "0", "0", "1", "0", "0", "0", "0", false)
                                    + component("12", "Reading lamp", "1", "2", "35", "0", "2700", "0", "0", false)
                                    + component("14", "Mood light", "5", "0", "0", "0", "255", "128", "0", false)
                                    + component("21", "Worktop lights", "0", "0", "0", "0", "0", "0", "0", false) + "</components></scenedetail>\n";
}

// Saves the row's scene, compares the served detail, then saves the same body again to show that
// repeating it changes nothing.
void TestSimDocuments::savedSceneKeepsEveryComponent()
{
    QFETCH(int, scene);
    QFETCH(QString, saved);
    // sid selects the row's scene when reading its detail.
    const QStringList ask{QStringLiteral("md5=x"), QStringLiteral("sid=%1").arg(scene)};
    QCOMPARE(oneShot(QStringLiteral("/iphone/sscene"), {QStringLiteral("md5=x"), saved}).status, 200);
    // QTEST compares the read against the row's "served" column.
    QTEST(served(QStringLiteral("/iphone/gscene"), ask), "served");
    // Saving what was served changes nothing more.
    QCOMPARE(oneShot(QStringLiteral("/iphone/sscene"), {QStringLiteral("md5=x"), saved}).status, 200);
    QTEST(served(QStringLiteral("/iphone/gscene"), ask), "served");
    // None of the rows' bodies may land in the malformed log.
    QVERIFY(m_sim->value([](DeviceSim &s) { return s.model().malformedBodies(); }).isEmpty());
}

// Shows that a new schedule gets a number from the device, that its elements are served in the
// device's order, and that saving under a given number replaces that schedule.
void TestSimDocuments::newScheduleGetsTheNextNumber()
{
    // As the client writes a new day schedule: times' elements in its own order.
    const QString day = QStringLiteral(
        "<schedule>\n<nr>-1</nr>\n<type>1</type>\n<name>Lamp &amp; blind</name>\n<enabled>3</enabled>\n<enabledComponent>-1</enabledComponent>\n"
        "<enabledComponentOptions>0</enabledComponentOptions>\n<enabledFrom>20250301</enabledFrom>\n<enabledTo>20250331</enabledTo>\n<year>0</year>\n"
        "<month>0</month>\n<day>0</day>\n<wday>0</wday>\n<hour>0</hour>\n<minute>0</minute>\n<sceneID>0</sceneID>\n<componentID>0</componentID>\n"
        "<ivalue>0</ivalue>\n<fvalue>0</fvalue>\n<rvalue>0</rvalue>\n<gvalue>0</gvalue>\n<bvalue>0</bvalue>\n<command></command>\n<actions>\n<action>\n"
        "<nr>1</nr>\n<id>1</id>\n<name>Up</name>\n<color>green</color>\n<sceneID>0</sceneID>\n<componentID>22</componentID>\n<ivalue>0</ivalue>\n"
        "<fvalue>0</fvalue>\n<rvalue>-30</rvalue>\n<gvalue>0</gvalue>\n<bvalue>0</bvalue>\n<command></command>\n</action>\n</actions>\n<times>\n<time>\n"
        "<sdid>1</sdid>\n<action>1</action>\n<wday>0</wday>\n<hour>254</hour>\n<min>98</min>\n<sunset></sunset>\n<diffmin>98</diffmin>\n</time>\n"
        "</times>\n</schedule>");
    // Saved with nr -1, so the device treats it as new.
    QCOMPARE(oneShot(QStringLiteral("/iphone/sschedule"), {QStringLiteral("md5=x"), day}).status, 200);
    // Read with version 3 and sub 3, as served() chooses for gschedule.
    QByteArray list = served(QStringLiteral("/iphone/gschedule"));
    // The device numbers it 12 and reorders the elements: name before type, enabledFrom and
    // enabledTo served as fromdd and todd, times before actions, and in each time sunset and
    // diffmin before hour and min.
    QCOMPARE(scheduleOf(list, 12),
             QByteArray("<schedule><nr>12</nr><name>Lamp &amp; blind</name><type>1</type><fromdd>20250301</fromdd><todd>20250331</todd>"
                        "<year>0</year><month>0</month><day>0</day><wday>0</wday><hour>0</hour><minute>0</minute><sceneID>0</sceneID>"
                        "<componentID>0</componentID><ivalue>0</ivalue><fvalue>0</fvalue><rvalue>0</rvalue><gvalue>0</gvalue><bvalue>0</bvalue>"
                        "<enabled>3</enabled><enabledComponent>-1</enabledComponent><enabledComponentOptions>0</enabledComponentOptions>"
                        "<command></command><times><time><sdid>1</sdid><action>1</action><wday>0</wday><sunset></sunset><diffmin>98</diffmin>"
                        "<hour>254</hour><min>98</min></time></times><actions><action><nr>1</nr><id>1</id><name>Up</name><color>green</color>"
                        "<sceneID>0</sceneID><componentID>22</componentID><ivalue>0</ivalue><fvalue>0</fvalue><rvalue>-30</rvalue>"
                        "<gvalue>0</gvalue><bvalue>0</bvalue><command></command></action></actions></schedule>"));
    // No schedule keeps the -1 it was saved with.
    QVERIFY(!list.contains("<nr>-1</nr>"));

    // Another new one follows it; saving under a number the device gave replaces that schedule.
    QString second = day;
    // A different negative number also means new: this one gets 13, the number after 12.
    second.replace(QStringLiteral("<nr>-1</nr>"), QStringLiteral("<nr>-7</nr>")).replace(QStringLiteral("Lamp &amp; blind"), QStringLiteral("Second"));
    QCOMPARE(oneShot(QStringLiteral("/iphone/sschedule"), {QStringLiteral("md5=x"), second}).status, 200);
    QString again = day;
    // Reusing 12, the number the device gave, replaces that schedule instead of adding one.
    again.replace(QStringLiteral("<nr>-1</nr>"), QStringLiteral("<nr>12</nr>")).replace(QStringLiteral("Lamp &amp; blind"), QStringLiteral("Renamed"));
    QCOMPARE(oneShot(QStringLiteral("/iphone/sschedule"), {QStringLiteral("md5=x"), again}).status, 200);
    list = served(QStringLiteral("/iphone/gschedule"));
    // The replacement keeps number 12 and carries the new name.
    QVERIFY(scheduleOf(list, 12).startsWith("<schedule><nr>12</nr><name>Renamed</name>"));
    QVERIFY(scheduleOf(list, 13).startsWith("<schedule><nr>13</nr><name>Second</name>"));
    // Two new schedules and one replacement leave twelve schedule elements. The needle does not
    // match "<schedules>", because an s follows "<schedule" there.
    QCOMPARE(list.count("<schedule>"), 12);
}

// A read-only simulation refuses both saving the set and changing the play status, and the flag
// can be turned off again.
void TestSimDocuments::readOnlySimulationRefusesChanges()
{
    // Same backslash-quoted declaration as the save rows, with a single id.
    const QString set = QStringLiteral("<?xml version=\\\"1.0\\\" encoding=\\\"UTF-8\\\"?>\n<ids>\n<id>12</id>\n</ids>\n");
    // Save and play both go out as version 3 with an empty option before their payload.
    auto save = [&] { return oneShot(QStringLiteral("/iphone/ssimulation"), {QStringLiteral("md5=x"), QString(), set}, 3).status; };
    auto play = [&] {
        return oneShot(QStringLiteral("/iphone/setsimulationstatus"), {QStringLiteral("md5=x"), QString(), QStringLiteral("status=1")}, 3).status;
    };
    // The read-only flag is off at start; its document is kept to compare after the flag is turned
    // off again.
    const QByteArray writable = served(QStringLiteral("/iphone/gsimulation"));
    QVERIFY(!writable.contains("<readonly>"));

    QCOMPARE(m_sim->execute(QStringLiteral("simulation-readonly 1")), QStringLiteral("OK"));
    const QByteArray readonly = served(QStringLiteral("/iphone/gsimulation"));
    // Read-only is served as an empty readonly element.
    QVERIFY2(readonly.contains("<readonly></readonly>"), readonly.constData());
    // While read-only, both requests get 408.
    QCOMPARE(save(), 408);
    QCOMPARE(play(), 408);
    QCOMPARE(served(QStringLiteral("/iphone/gsimulation")), readonly); // neither the set nor the status changed
    // The scenes answer has no SimuStatus value while the simulation is read-only; header() comes
    // back empty.
    QCOMPARE(oneShot(QStringLiteral("/iphone/scenes"), {QStringLiteral("md5=x")}).header("SimuStatus"), QByteArray());

    // Only 0 and 1 are accepted; any other value answers ERR.
    QVERIFY(m_sim->execute(QStringLiteral("simulation-readonly 2")).startsWith(QStringLiteral("ERR")));
    QCOMPARE(m_sim->execute(QStringLiteral("simulation-readonly 0")), QStringLiteral("OK"));
    // Turning the flag off restores exactly the document served before it was set.
    QCOMPARE(served(QStringLiteral("/iphone/gsimulation")), writable);
    QCOMPARE(save(), 200);
    QCOMPARE(play(), 200);
    const QByteArray changed = served(QStringLiteral("/iphone/gsimulation"));
    // Both changes now show up: status 1 and the saved id list.
    QVERIFY2(changed.contains("<status>1</status>\n<ids>\n<id>12</id>\n</ids>"), changed.constData());
}

// Gathers every component id from all scene details, asks for their current values in one mstatus
// request, and checks the form of each value by component type.
void TestSimDocuments::sceneComponentsHaveCurrentValues()
{
    // Every component of every scene, asked as the client asks for a scene's present settings.
    QDomDocument list;
    // served() asks for the scenes list with version 2 and md5 only.
    QVERIFY(list.setContent(served(QStringLiteral("/iphone/scenes"))));
    QMap<QString, QString> types;
    // A component found in several scenes is stored once, because it keys the map; the map keeps
    // its ids in string order.
    for (const QDomElement &s : elements(list, QStringLiteral("scene"))) {
        QDomDocument detail;
        QVERIFY(detail.setContent(served(QStringLiteral("/iphone/gscene"), {QStringLiteral("md5=x"), QStringLiteral("sid=") + child(s, "id")})));
        for (const QDomElement &c : elements(detail, QStringLiteral("component")))
            types[child(c, "id")] = child(c, "type");
    }
    // At least twelve distinct components across all scenes.
    QVERIFY(types.size() >= 12);
    QStringList ask{QStringLiteral("md5=x")};
    // The request lists ids in the map's order, so the answers below are checked in that same
    // order.
    for (auto it = types.cbegin(); it != types.cend(); ++it)
        ask << QStringLiteral("id=") + it.key();
    const WireAnswer a = oneShot(QStringLiteral("/iphone/mstatus"), ask);
    QCOMPARE(a.status, 200);
    const QStringList lines = QString::fromUtf8(a.body).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Each id answers with two lines: "id: X" and "value: V".
    QCOMPARE(lines.size(), 2 * types.size());
    // Type 32 values must have a decimal part; every other type must be a whole number, possibly
    // negative.
    static const QRegularExpression integer(QStringLiteral("^-?\\d+$")), decimal(QStringLiteral("^-?\\d+\\.\\d+$"));
    qsizetype i = 0;
    for (auto it = types.cbegin(); it != types.cend(); ++it, i += 2) {
        QCOMPARE(lines[i], QStringLiteral("id: ") + it.key());
        // 7 is the length of "value: ", so this is the value text.
        const QString value = lines[i + 1].mid(7);
        QVERIFY2(lines[i + 1].startsWith(QStringLiteral("value: ")), qPrintable(lines[i + 1]));
        // Failure messages show the component id and the value that did not match.
        QVERIFY2((it.value() == QLatin1String("32") ? decimal : integer).match(value).hasMatch(), qPrintable(it.key() + QLatin1Char(' ') + value));
    }
    // The values themselves, by component id.
    QCOMPARE(oneShot(QStringLiteral("/iphone/mstatus"), {QStringLiteral("md5=x"), QStringLiteral("id=12"), QStringLiteral("id=16"), QStringLiteral("id=15"),
                                                         QStringLiteral("id=22"), QStringLiteral("id=0")})
                 .body,
             QByteArray("id: 12\nvalue: 40\nid: 16\nvalue: 18.5\nid: 15\nvalue: 2\nid: 22\nvalue: 30\n"));
}

// Checks the fixture's command list and scenes: kinds of components, an escaped name, and commands
// used by scenes.
void TestSimDocuments::fixtureScenesAndCommands()
{
    QDomDocument commands;
    // The commands document uses upper-case tags: COMMAND, CID, TYPE, CSV.
    QVERIFY(commands.setContent(served(QStringLiteral("/iphone/gcommands"))));
    QSet<QString> cids;
    bool choice = false;
    for (const QDomElement &c : elements(commands, QStringLiteral("COMMAND"))) {
        cids << child(c, "CID");
        // Set when some command has TYPE 5 and a CSV of at least three comma-separated fields.
        choice |= child(c, "TYPE") == QLatin1String("5") && child(c, "CSV").split(QLatin1Char(',')).size() >= 3;
    }
    QVERIFY(choice);
    // Each listed command id must be present.
    for (const char *cid : {"5", "6", "61", "62", "7"})
        QVERIFY2(cids.contains(QLatin1String(cid)), cid);

    QDomDocument list;
    QVERIFY(list.setContent(served(QStringLiteral("/iphone/scenes"))));
    // kinds holds "type/options/enabled" triples; usedCommands holds the first field of each scene
    // command.
    QSet<QString> kinds, usedCommands, names;
    for (const QDomElement &s : elements(list, QStringLiteral("scene"))) {
        const QString id = child(s, "id");
        QDomDocument detail;
        QVERIFY(detail.setContent(served(QStringLiteral("/iphone/gscene"), {QStringLiteral("md5=x"), QStringLiteral("sid=") + id})));
        for (const QDomElement &c : elements(detail, QStringLiteral("command")))
            usedCommands << c.text().section(QLatin1Char(','), 0, 0);
        for (const QDomElement &c : elements(detail, QStringLiteral("component"))) {
            // For example, a disabled tilt blind with options 2 becomes "36/2/0".
            kinds << child(c, "type") + QLatin1Char('/') + child(c, "options") + QLatin1Char('/') + child(c, "enabled");
            names << child(c, "name");
        }
    }
    for (const char *kind : {"0/0/1", "0/0/0", "1/2/1", "5/0/0", "31/0/1", "32/0/1", "32/0/0", "36/2/1", "36/0/0"})
        QVERIFY2(kinds.contains(QLatin1String(kind)), kind);
    // The DOM decodes the entities, so the name is compared in its decoded form.
    QVERIFY(names.contains(QStringLiteral("<a>&\"")));
    QVERIFY(usedCommands.contains(QStringLiteral("61")));                   // a sub-command
    // The set difference is not empty: some scene uses a command id that gcommands does not list.
    QVERIFY(!(usedCommands - cids).isEmpty());                             // one the device does not list
    // In the raw text the same name is served with its entities still escaped.
    QVERIFY(served(QStringLiteral("/iphone/gscene"), {QStringLiteral("md5=x"), QStringLiteral("sid=4")}).contains("<name>&lt;a&gt;&amp;&quot;</name>"));

    // "All off" stays.
    QCOMPARE(oneShot(QStringLiteral("/iphone/deletescene"), {QStringLiteral("md5=x"), QStringLiteral("sid=3")}, 3, 2).status, 408);
    // The refused delete leaves scene 3 in the list under its name.
    QVERIFY(served(QStringLiteral("/iphone/scenes")).contains("<scene><id>3</id><name>All off</name></scene>"));
}

// Collects a key for each feature of the fixture schedules, times and actions, checks every
// expected key is there, and checks the simulation names some id that no action has.
void TestSimDocuments::fixtureSchedulesAndActions()
{
    const QByteArray text = served(QStringLiteral("/iphone/gschedule"));
    // The sun fields come before the first schedule, in this exact layout.
    QVERIFY(text.contains("<schedules>\n<sun></sun>\n<sunrisetime>645</sunrisetime>\n<sunsettime>1830</sunsettime>\n<schedule>"));
    QDomDocument doc;
    QVERIFY(doc.setContent(text));
    QSet<QString> kinds;
    for (const QDomElement &s : elements(doc, QStringLiteral("schedule"))) {
        const QString type = child(s, "type"), enabled = child(s, "enabled");
        // Each schedule adds its type and its enabled value; the other keys depend on those two.
        kinds << QStringLiteral("type ") + type << QStringLiteral("enabled ") + enabled;
        if (enabled == QLatin1String("2"))
            kinds << QStringLiteral("object %1 %2").arg(child(s, "enabledComponent") != QLatin1String("-1")).arg(child(s, "enabledComponentOptions"));
        if (enabled == QLatin1String("3"))
            kinds << QStringLiteral("period %1").arg(!child(s, "fromdd").isEmpty() && !child(s, "todd").isEmpty());
        if (type == QLatin1String("0")) {
            const QString target = child(s, "componentID");
            // For target -5 the key also carries rvalue, so -5 with rvalues 1, 2 and 3 gives three
            // distinct keys.
            kinds << QStringLiteral("target ") + (target == QLatin1String("-5") ? target + QLatin1Char(' ') + child(s, "rvalue") : target);
            // Hours of 253 and above are recorded together with their minute.
            if (child(s, "hour").toInt() >= 253)
                kinds << QStringLiteral("sun %1 %2").arg(child(s, "hour"), child(s, "minute"));
            if (target == QLatin1String("-10"))
                kinds << QStringLiteral("command ") + child(s, "command");
        }
        // elements() scans the whole document, so only times whose grandparent is this schedule
        // count, that is, those inside its own times element.
        for (const QDomElement &t : elements(doc, QStringLiteral("time"))) {
            if (t.parentNode().parentNode() != s)
                continue;
            kinds << QStringLiteral("type %1 wday %2").arg(type, child(t, "wday"));
            // A time with a sunrise or sunset element adds its hour, diffmin and min.
            if (!t.firstChildElement(QStringLiteral("sunrise")).isNull() || !t.firstChildElement(QStringLiteral("sunset")).isNull())
                kinds << QStringLiteral("time sun %1 %2 %3").arg(child(t, "hour"), child(t, "diffmin"), child(t, "min"));
        }
        // The same grandparent check keeps only this schedule's actions.
        for (const QDomElement &a : elements(doc, QStringLiteral("action")))
            if (a.parentNode().parentNode() == s)
                kinds << QStringLiteral("colour ") + child(a, "color");
    }
    const QStringList expected{
        "type 0", "type 1", "type 2", "enabled 0", "enabled 1", "enabled 2", "enabled 3", "object 1 1", "period 1",
        "target -1", "target -2", "target -5 1", "target -5 2", "target -5 3", "target -10", "target 12",
        "command 5,1", "command 99,5", "sun 253 98", "sun 254 128", "sun 254 188", "sun 253 128",
        "type 1 wday 0", "type 2 wday 1", "type 2 wday 2", "type 2 wday 3", "type 2 wday 4", "type 2 wday 5", "type 2 wday 6", "type 2 wday 7",
        "time sun 6 -30 15", "time sun 19 60 30", "time sun 6 0 45", "time sun 18 -30 0", "time sun 7 60 45",
        "colour red", "colour blue", "colour green", "colour yellow", "colour orange", "colour purple"};
    // Every expected key must have been seen at least once.
    for (const QString &k : expected)
        QVERIFY2(kinds.contains(k), qPrintable(k));
    // std::as_const lets the loop read the set without detaching it.
    for (const QString &k : std::as_const(kinds)) {
        // Type 1 schedules may only have times with wday 0.
        QVERIFY2(!k.startsWith(QStringLiteral("type 1 wday ")) || k == QLatin1String("type 1 wday 0"), qPrintable(k));
        // Every colour must be one of the expected names.
        QVERIFY2(!k.startsWith(QStringLiteral("colour ")) || expected.contains(k), qPrintable(k)); // names, never numbers
    }

    QDomDocument actions;
    // Lists the actions a schedule can perform; their type and options pairs are checked below.
    QVERIFY(actions.setContent(served(QStringLiteral("/iphone/gschactions"))));
    QSet<QString> types, ids;
    for (const QDomElement &a : elements(actions, QStringLiteral("action"))) {
        types << child(a, "type") + QLatin1Char('/') + child(a, "options");
        ids << child(a, "id");
        // A type -1 action stands for a scene: its id and name must match an entry in the scenes
        // list.
        if (child(a, "type") == QLatin1String("-1"))
            QVERIFY2(served(QStringLiteral("/iphone/scenes")).contains("<scene><id>" + child(a, "id").toUtf8() + "</id><name>" + child(a, "name").toUtf8() + "</name>"),
                     qPrintable(child(a, "name")));
    }
    // Each of these type/options pairs must occur among the actions.
    for (const char *t : {"-1/0", "-5/0", "-6/0", "-7/0", "-8/0", "0/0", "1/0", "1/2", "5/0", "31/0", "32/0", "36/0", "36/2"})
        QVERIFY2(types.contains(QLatin1String(t)), t);

    // The simulation names something the schedules cannot switch.
    QDomDocument simulation;
    // Read with version 3 and sub -1.
    QVERIFY(simulation.setContent(served(QStringLiteral("/iphone/gsimulation"))));
    bool unknown = false;
    for (const QDomElement &id : elements(simulation, QStringLiteral("id")))
        unknown |= !ids.contains(id.text());
    QVERIFY(unknown);
}

QTEST_GUILESS_MAIN(TestSimDocuments)
#include "tst_simdocuments.moc"
