// The stand-in's room thermostats over loopback: the Base64 status in single and multiple
// status answers, every command as the client writes it and the status record the device
// pushes after it, the control command that turns the knob on the wall, and the fixture.
#include "DeviceSimThread.h"
#include "SimClient.h"
#include "Thermostats.h"

#include <QDomDocument>
#include <QFile>
#include <QtTest>

using namespace devicesim;

namespace {

using Items = QMap<QString, QString>;

// Marker that ends each block the device pushes on a channel. poll() reads up to it when the
// answer starts with '#'. After every write, commands() and pushIsAStatusRecord() also read one of
// these on its own before polling, so it must appear once before the pushed block.
const QByteArray kReady = QStringLiteral("\u00a7ENDRESULT\u00a7NEXTCOMMAND").toUtf8();

// The fixture's thermostats as the device writes their status.
const QString kLivingRoom = QStringLiteral("canOperate=1,currentFanSpeed=2,setFanSpeed=-1,iconState=0,state=1,heatCoolState=1,"
                                           "HVACcontrolMode=1,currentTemp=21.3,setPoint=21.5");
// Thermostat 2 holds Fahrenheit values. Its settings, as the status row of controlCommand_data
// shows, are 41..95 °F in steps of 1 with a fan of 0..3 and no automatic setting, so setFanSpeed=1
// is an ordinary speed here.
const QString kBedroom = QStringLiteral("canOperate=1,currentFanSpeed=1,setFanSpeed=1,iconState=0,state=1,heatCoolState=1,"
                                        "HVACcontrolMode=1,currentTemp=68.5,setPoint=70.0");

// Gives the fixture's starting status for thermostats 1 and 2 and an empty text for any other
// number. For 0 or 9 this yields an empty Items map, so those rows expect the model to report no
// items at all for a thermostat that does not exist.
QString startText(int number)
{
    // The nested conditional keeps the mapping in one expression; only numbers 1 and 2 have a
    // start text.
    return number == 1 ? kLivingRoom : number == 2 ? kBedroom : QString();
}

// Parses "key=value,key=value" into a map. Each item is split at its first '=' only, so "a=1=2"
// gives key "a" and value "1=2". Empty items from doubled commas are skipped, and a repeated key
// keeps its last value. Because a QMap forgets order, comparisons made through this function check
// content only; order is checked only where the Base64 text itself is compared.
Items itemsOf(const QString &text)
{
    Items out;
    // section(…, 1) with no end index takes everything after the first '=', so values that contain
    // '=' stay whole.
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.insert(item.section(QLatin1Char('='), 0, 0), item.section(QLatin1Char('='), 1));
    return out;
}

// A status text with some items replaced, in the device's order.
QString withItems(const QString &text, const QStringList &changes)
{
    // Joining the changes and parsing them as one text lets a later change to the same key
    // override an earlier one.
    const Items changed = itemsOf(changes.join(QLatin1Char(',')));
    // Items are rewritten in place rather than rebuilt from the map, so the result keeps the
    // device's order. It then encodes to exactly the Base64 the device pushes. For example,
    // kLivingRoom with "setPoint=22.0" changes only its last item.
    QStringList items = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString &item : items) {
        const QString key = item.section(QLatin1Char('='), 0, 0);
        // A key in the changes that the text lacks is dropped, not appended, so the result never
        // gains items the device would not write.
        if (changed.contains(key))
            item = key + QLatin1Char('=') + changed.value(key);
    }
    // Rejoining with single commas also removes any empty items that the split skipped.
    return items.join(QLatin1Char(','));
}

QByteArray base64Of(const QString &text)
{
    // Standard Base64 with '=' padding over the UTF-8 bytes, which is the form the expected bodies
    // and push records are built from.
    return text.toUtf8().toBase64();
}

// Only strict standard Base64 decodes; anything else gives nothing.
std::optional<QString> decodeStrictly(const QByteArray &base64)
{
    // With AbortOnBase64DecodingErrors, any character outside the standard alphabet or any bad
    // padding fails the decode instead of being skipped. A loosely encoded value therefore fails
    // the test rather than decoding to something close.
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    // Any byte sequence that got past the Base64 check is turned into text here. Comparisons
    // against the expected status then catch wrong content.
    return QString::fromUtf8(*decoded);
}

} // namespace

// Each test function gets a freshly started simulator from init() and loses it in cleanup(), so
// thermostat state and write logs never carry over between rows.
class TestSimThermostat : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void statusAnswer_data();
    void statusAnswer();
    void commands_data();
    void commands();
    void pushIsAStatusRecord_data();
    void pushIsAStatusRecord();
    void controlCommand_data();
    void controlCommand();
    void helpListsTheThermostatCommand();
    void fixtureLines_data();
    void fixtureLines();
    void fixtureComponentsNameTheirThermostats();

private:
    // Reads a thermostat's current status items from the running simulator's model, for comparison
    // against what the wire showed.
    Items thermostat(int number);
    // Opens a status channel on the device port and requires status 200 before anything is written
    // or polled on it.
    void openChannel(SimClient &c);
    // One poll: the pushed block up to its readiness, or the line of a poll without news.
    QByteArray poll(SimClient &c);
    // Owned by the fixture. It is created and started in init() and destroyed by reset() in
    // cleanup(), which also ends the simulator's thread.
    std::unique_ptr<DeviceSimThread> m_sim;
};

void TestSimThermostat::init()
{
    m_sim = std::make_unique<DeviceSimThread>();
    QString error;
    // start() fills error on failure, so the message shows why the simulator did not come up.
    QVERIFY2(m_sim->start(&error), qPrintable(error));
    // A poll without news answers a line of its own, so that "nothing was pushed" is seen.
    QCOMPARE(m_sim->execute(QStringLiteral("idle-poll line")), QStringLiteral("OK"));
}

void TestSimThermostat::cleanup()
{
    m_sim.reset();
}

Items TestSimThermostat::thermostat(int number)
{
    // The lambda runs against the DeviceSim through value() and returns its result to the test
    // thread. The test never touches the model directly.
    return m_sim->value([number](DeviceSim &s) { return s.model().thermostat(number); });
}

void TestSimThermostat::openChannel(SimClient &c)
{
    // Only the status of the channel-opening answer is checked; what the channel later delivers is
    // read by the caller.
    QCOMPARE(c.openChannel(m_sim->devicePort()).status, 200);
}

QByteArray TestSimThermostat::poll(SimClient &c)
{
    // "*" followed by CRLF asks the channel for news.
    c.write("*\r\n");
    // The first byte picks the framing: '#' opens a pushed block that runs to kReady, and anything
    // else is a single line ended by CRLF, such as "NOCHANGE\r\n". That byte is kept in the result
    // so callers can compare the whole answer.
    const QByteArray first = c.readBytes(1);
    return first + c.readUntil(first == "#" ? kReady : QByteArray("\r\n"));
}

// Each row sends a status or multi-status request for some groups. It expects the exact answer
// body and, in order, the decoded status texts of the thermostat groups that have a value.
void TestSimThermostat::statusAnswer_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("decoded"); // the thermostat values of the body, decoded, in order

    // The expected body is given as a literal rather than built with base64Of. The decoded column
    // then ties that literal to kLivingRoom, so the encoder is checked against fixed bytes as well
    // as against itself.
    QTest::newRow("thermostat 1")
        << QStringLiteral("/iphone/status") << QStringList{QStringLiteral("id=rtc1")}
        << QByteArray("statusgroup:rtc1\nvalue: Y2FuT3BlcmF0ZT0xLGN1cnJlbnRGYW5TcGVlZD0yLHNldEZhblNwZWVkPS0xLGljb25TdGF0ZT0wLHN0YXRlPTEsaGVh"
                      "dENvb2xTdGF0ZT0xLEhWQUNjb250cm9sTW9kZT0xLGN1cnJlbnRUZW1wPTIxLjMsc2V0UG9pbnQ9MjEuNQ==\n")
        << QStringList{kLivingRoom};
    QTest::newRow("thermostat in Fahrenheit") << QStringLiteral("/iphone/status") << QStringList{QStringLiteral("id=rtc2")}
                                              << "statusgroup:rtc2\nvalue: " + base64Of(kBedroom) + '\n' << QStringList{kBedroom};
    // An unknown thermostat is not an error: the group is echoed with an empty value, and the
    // decode loop skips that empty value.
    QTest::newRow("no such thermostat") << QStringLiteral("/iphone/status") << QStringList{QStringLiteral("id=rtc9")}
                                        << QByteArray("statusgroup:rtc9\nvalue: \n") << QStringList{};
    // "rtc01" is not read as thermostat 1; the number must be written without padding.
    QTest::newRow("number with a leading zero") << QStringLiteral("/iphone/status") << QStringList{QStringLiteral("id=rtc01")}
                                                << QByteArray("statusgroup:rtc01\nvalue: \n") << QStringList{};
    // A full write command used as a status group is answered like an unknown group, with an empty
    // value.
    QTest::newRow("command text as a group") << QStringLiteral("/iphone/status") << QStringList{QStringLiteral("id=rtc1,2,0,0.0")}
                                             << QByteArray("statusgroup:rtc1,2,0,0.0\nvalue: \n") << QStringList{};
    // A multi-status answer uses "id: " lines and mixes thermostats with plain group addresses,
    // whose values such as 21.5 are not Base64 and are not decoded. The id 0 gets no entry at all,
    // so the body ends after rtc7.
    QTest::newRow("among other groups")
        << QStringLiteral("/iphone/mstatus")
        << QStringList{QStringLiteral("id=rtc1"), QStringLiteral("id=1/3/2"), QStringLiteral("id=rtc2"), QStringLiteral("id=rtc7"), QStringLiteral("id=0")}
        << "id: rtc1\nvalue: " + base64Of(kLivingRoom) + "\nid: 1/3/2\nvalue: 21.5\nid: rtc2\nvalue: " + base64Of(kBedroom)
               + "\nid: rtc7\nvalue: \n"
        << QStringList{kLivingRoom, kBedroom};
}

void TestSimThermostat::statusAnswer()
{
    QFETCH(QString, command);
    QFETCH(QStringList, ids);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, decoded);
    SimClient c;
    // Status requests go over a plain TLS connection to the device port, not over an opened status
    // channel.
    QVERIFY(c.connectTls(m_sim->devicePort()));
    // Every request starts with an md5 line; the row's id lines follow it.
    c.write(frameRequest(deviceRequest(command, QStringList{QStringLiteral("md5=x")} + ids)));
    const WireAnswer a = c.readAnswer();
    QCOMPARE(a.status, 200);
    QCOMPARE(a.body, body);

    // Read as the client reads it: every thermostat value is strict Base64 of the items.
    QStringList texts;
    QString id;
    // The group name comes from either answer form and stays current until the next name line.
    // Values are decoded only for groups whose name starts with "rtc". The empty last piece after
    // the final '\n' matches neither form.
    for (const QByteArray &line : a.body.split('\n')) {
        if (line.startsWith("statusgroup:") || line.startsWith("id: "))
            id = QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
        else if (line.startsWith("value: ") && id.startsWith(QLatin1String("rtc")) && line.size() > 7) {
            // A "value: " line is exactly 7 bytes, so the size check above skips empty values and
            // only real payloads reach the decoder.
            const std::optional<QString> text = decodeStrictly(line.mid(7));
            QVERIFY2(text, line.constData());
            texts << *text;
        }
    }
    // Comparing texts, not maps, also checks that the items come in the device's order.
    QCOMPARE(texts, decoded);
    // Each decoded status must have all nine items, no more and no fewer.
    for (const QString &text : texts)
        QCOMPARE(itemsOf(text).size(), 9);
}

void TestSimThermostat::commands_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QStringList>("setup");   // items set by the control command before the write
    QTest::addColumn<QString>("group");       // the group the client writes
    QTest::addColumn<QStringList>("changes"); // items that differ afterwards
    QTest::addColumn<bool>("pushed");         // whether the write was applied and the status pushed
    const QStringList none;

    // Commands 1, 2, 3, 11 and 12 set iconState to 2, 5, 0, 6 and 3. Command 3 is run from
    // iconState 5 so that its result differs from the start.
    QTest::newRow("off") << 1 << none << QStringLiteral("rtc1,1,0,0.0") << QStringList{"iconState=2"} << true;
    QTest::newRow("eco") << 1 << none << QStringLiteral("rtc1,2,0,0.0") << QStringList{"iconState=5"} << true;
    QTest::newRow("normal after eco") << 1 << QStringList{"iconState=5"} << QStringLiteral("rtc1,3,0,0.0") << QStringList{"iconState=0"} << true;
    QTest::newRow("away") << 1 << none << QStringLiteral("rtc1,11,0,0.0") << QStringList{"iconState=6"} << true;
    QTest::newRow("building protection") << 1 << none << QStringLiteral("rtc1,12,0,0.0") << QStringList{"iconState=3"} << true;

    // Command 4 moves the set point by one step in the direction of the parameter. Thermostat 1
    // steps by 0.5, so 21.5 becomes 22.0 or 21.0.
    QTest::newRow("set point up") << 1 << none << QStringLiteral("rtc1,4,1,0.0") << QStringList{"setPoint=22.0"} << true;
    QTest::newRow("set point down") << 1 << none << QStringLiteral("rtc1,4,-1,0.0") << QStringList{"setPoint=21.0"} << true;
    // From 21.3, moving up lands on 22.0, a point of the 0.5 grid, not on 21.8.
    QTest::newRow("set point off the grid goes onto it") << 1 << QStringList{"setPoint=21.3"} << QStringLiteral("rtc1,4,1,0.0")
                                                         << QStringList{"setPoint=22.0"} << true;
    // The set point stays within 5..35. At a limit the value does not move, yet the write still
    // counts as applied and the status is pushed. A value of 40, outside the range, comes back to
    // 35.
    QTest::newRow("set point up to the top") << 1 << QStringList{"setPoint=34.5"} << QStringLiteral("rtc1,4,1,0.0")
                                             << QStringList{"setPoint=35.0"} << true;
    QTest::newRow("set point up at the top") << 1 << QStringList{"setPoint=35.0"} << QStringLiteral("rtc1,4,1,0.0")
                                             << QStringList{"setPoint=35.0"} << true;
    QTest::newRow("set point down at the bottom") << 1 << QStringList{"setPoint=5.0"} << QStringLiteral("rtc1,4,-1,0.0")
                                                  << QStringList{"setPoint=5.0"} << true;
    QTest::newRow("set point above the range comes back into it") << 1 << QStringList{"setPoint=40.0"} << QStringLiteral("rtc1,4,1,0.0")
                                                                  << QStringList{"setPoint=35.0"} << true;
    // In Fahrenheit the step is 1 and the limits are 41 and 95; 70.0 moves to 71.0 or 69.0.
    QTest::newRow("Fahrenheit set point up") << 2 << none << QStringLiteral("rtc2,4,1,0.0") << QStringList{"setPoint=71.0"} << true;
    QTest::newRow("Fahrenheit set point down") << 2 << none << QStringLiteral("rtc2,4,-1,0.0") << QStringList{"setPoint=69.0"} << true;
    QTest::newRow("Fahrenheit set point at the top") << 2 << QStringList{"setPoint=95.0"} << QStringLiteral("rtc2,4,1,0.0")
                                                     << QStringList{"setPoint=95.0"} << true;
    QTest::newRow("Fahrenheit set point at the bottom") << 2 << QStringList{"setPoint=41.0"} << QStringLiteral("rtc2,4,-1,0.0")
                                                        << QStringList{"setPoint=41.0"} << true;
    // Only a parameter of exactly 1 or -1 moves the set point. A parameter of 2 or 0 is logged as
    // not applied, and the poll sees no change.
    QTest::newRow("set point step of two") << 1 << none << QStringLiteral("rtc1,4,2,0.0") << none << false;
    QTest::newRow("set point step of nothing") << 1 << none << QStringLiteral("rtc1,4,0,0.0") << none << false;

    // Command 6 sets heatCoolState to the sign of the parameter. Starting from -2, a parameter of
    // 1 gives 1, and a parameter of 0 is refused.
    QTest::newRow("heating to cooling") << 1 << none << QStringLiteral("rtc1,6,-1,0.0") << QStringList{"heatCoolState=-1"} << true;
    QTest::newRow("cooling to heating") << 1 << QStringList{"heatCoolState=-1"} << QStringLiteral("rtc1,6,1,0.0")
                                        << QStringList{"heatCoolState=1"} << true;
    QTest::newRow("active cooling to heating") << 2 << QStringList{"heatCoolState=-2"} << QStringLiteral("rtc2,6,1,0.0")
                                               << QStringList{"heatCoolState=1"} << true;
    QTest::newRow("heat/cool without a direction") << 1 << none << QStringLiteral("rtc1,6,0,0.0") << none << false;

    // Command 7 steps the fan speed. Thermostat 1 goes from -1 (automatic) up to 0 and stays at -1
    // when moved down; both limits still push. Thermostat 2 has no automatic setting, so 0 is its
    // floor. A setFanSpeed of -2 refuses the command.
    QTest::newRow("fan up from automatic") << 1 << none << QStringLiteral("rtc1,7,1,0.0") << QStringList{"setFanSpeed=0"} << true;
    QTest::newRow("fan down to automatic") << 1 << QStringList{"setFanSpeed=0"} << QStringLiteral("rtc1,7,-1,0.0")
                                           << QStringList{"setFanSpeed=-1"} << true;
    QTest::newRow("fan down at automatic") << 1 << none << QStringLiteral("rtc1,7,-1,0.0") << QStringList{"setFanSpeed=-1"} << true;
    QTest::newRow("fan up at the top") << 1 << QStringList{"setFanSpeed=3"} << QStringLiteral("rtc1,7,1,0.0") << QStringList{"setFanSpeed=3"} << true;
    QTest::newRow("fan without automatic up") << 2 << none << QStringLiteral("rtc2,7,1,0.0") << QStringList{"setFanSpeed=2"} << true;
    QTest::newRow("fan without automatic down at 0") << 2 << QStringList{"setFanSpeed=0"} << QStringLiteral("rtc2,7,-1,0.0")
                                                     << QStringList{"setFanSpeed=0"} << true;
    QTest::newRow("fan without automatic up at the top") << 2 << QStringList{"setFanSpeed=3"} << QStringLiteral("rtc2,7,1,0.0")
                                                         << QStringList{"setFanSpeed=3"} << true;
    QTest::newRow("no fan") << 1 << QStringList{"setFanSpeed=-2"} << QStringLiteral("rtc1,7,1,0.0") << none << false;

    // Command 99 sets HVACcontrolMode to its parameter. Only the listed modes are accepted.
    // Thermostat 2 is first set to mode 6 so that each accepted row starts from the same known
    // mode.
    for (int mode : {0, 1, 3, 6, 9, 14})
        QTest::addRow("HVAC mode %d", mode) << 2 << QStringList{"HVACcontrolMode=6"} << QStringLiteral("rtc2,99,%1,0.0").arg(mode)
                                            << QStringList{QStringLiteral("HVACcontrolMode=%1").arg(mode)} << true;
    // Values outside the accepted set, including text, are refused and leave the mode at its
    // fixture value.
    for (const char *mode : {"2", "5", "-1", "15", "heat"})
        QTest::addRow("HVAC mode %s refused", mode) << 2 << none << QStringLiteral("rtc2,99,%1,0.0").arg(QLatin1String(mode)) << none << false;

    // Command 5 and a command that is not a number are refused. A canOperate value of 0 or 2
    // blocks every command. Thermostats 9 and 0 do not exist, and startText gives them an empty
    // status.
    QTest::newRow("unknown command") << 1 << none << QStringLiteral("rtc1,5,1,0.0") << none << false;
    QTest::newRow("command that is no number") << 1 << none << QStringLiteral("rtc1,off,0,0.0") << none << false;
    QTest::newRow("not operable") << 1 << QStringList{"canOperate=0"} << QStringLiteral("rtc1,1,0,0.0") << none << false;
    QTest::newRow("not operable, set point") << 2 << QStringList{"canOperate=2"} << QStringLiteral("rtc2,4,1,0.0") << none << false;
    QTest::newRow("no such thermostat") << 9 << none << QStringLiteral("rtc9,1,0,0.0") << none << false;
    QTest::newRow("no thermostat 0") << 0 << none << QStringLiteral("rtc0,2,0,0.0") << none << false;
}

void TestSimThermostat::commands()
{
    QFETCH(int, number);
    QFETCH(QStringList, setup);
    QFETCH(QString, group);
    QFETCH(QStringList, changes);
    QFETCH(bool, pushed);
    // The setup runs before the channel opens, so its push reaches 0 channels and the later poll
    // sees only the effect of the write.
    if (!setup.isEmpty()) // before the channel opens: this push reaches nobody
        QCOMPARE(m_sim->execute(QStringLiteral("rtc %1 %2").arg(number).arg(setup.join(QLatin1Char(',')))), QStringLiteral("OK 0 channel(s)"));
    const QString before = withItems(startText(number), setup);
    // Confirms that the setup took effect before anything is written.
    QCOMPARE(thermostat(number), itemsOf(before));

    SimClient c;
    openChannel(c);
    // The whole thermostat command travels in the group line. The eis and value lines are still
    // sent, and the rows' outcomes depend only on the group text.
    c.write(frameRequest(deviceRequest(QStringLiteral("/iphone/send"),
                                       {QStringLiteral("md5=x"), QStringLiteral("group=") + group, QStringLiteral("eis=1.001"), QStringLiteral("value=x")})));
    QCOMPARE(c.readAnswer().body, QByteArray("OK"));
    // After the OK answer, the channel delivers a kReady of its own. Reading it here lets poll()
    // return only what the write pushed.
    QCOMPARE(c.readUntil(kReady), kReady);
    const QByteArray news = poll(c);
    const QString after = withItems(before, changes);
    // An applied write pushes a single "S" record carrying the full status after the change,
    // Base64-encoded in the device's order, with 0 in the third field.
    if (pushed)
        QCOMPARE(news, "#S rtc" + QByteArray::number(number) + " 0 " + base64Of(after) + kReady);
    else
        QCOMPARE(news, QByteArray("NOCHANGE\r\n"));
    // For a refused write, the changes are empty and after equals before, so this also proves that
    // nothing changed.
    QCOMPARE(thermostat(number), itemsOf(after));

    const QList<ThermostatWrite> writes = m_sim->value([](DeviceSim &s) { return s.model().thermostatWrites(); });
    // Every send is logged exactly once, refused or not. The log holds the group text as written,
    // the number parsed from it and whether the command was applied.
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes[0].group, group);
    QCOMPARE(writes[0].number, number);
    QCOMPARE(writes[0].applied, pushed);
    // A thermostat command is never taken for a group address.
    QCOMPARE(m_sim->value([group](DeviceSim &s) { return s.model().groupValue(group); }), QString());
}

// Each row sends one write request and lists, as "kind group", every record of the block that
// follows it, in order.
void TestSimThermostat::pushIsAStatusRecord_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("lines");   // the request's lines after md5
    QTest::addColumn<QStringList>("records"); // kind and group of each pushed record, in order

    QTest::newRow("send") << QStringLiteral("/iphone/send") << QStringList{"group=rtc1,2,0,0.0", "eis=1.001", "value=x"}
                          << QStringList{"S rtc1"};
    // An empty eis line still lets the thermostat command through.
    QTest::newRow("send without type") << QStringLiteral("/iphone/send") << QStringList{"group=rtc2,4,1,0.0", "eis=", "value=x"}
                                       << QStringList{"S rtc2"};
    // In a multi-send, each write pushes its own records in request order. Writing group 1/1/1
    // yields a "G" record for it followed by an "S" record for 1/1/2. END closes the request.
    QTest::newRow("multi-send with a group address")
        << QStringLiteral("/iphone/msend")
        << QStringList{"group=rtc1,4,1,0.0", "eis=1.001", "value=x", "group=1/1/1", "eis=1.001", "value=0", "group=rtc2,99,3,0.0",
                       "eis=1.001", "value=x", "END"}
        << QStringList{"S rtc1", "G 1/1/1", "S 1/1/2", "S rtc2"};
    // A refused command in a multi-send pushes nothing, while the writes after it still push.
    QTest::newRow("multi-send with an ignored write")
        << QStringLiteral("/iphone/msend")
        << QStringList{"group=rtc1,5,0,0.0", "eis=1.001", "value=x", "group=rtc2,12,0,0.0", "eis=1.001", "value=x", "END"}
        << QStringList{"S rtc2"};
}

void TestSimThermostat::pushIsAStatusRecord()
{
    QFETCH(QString, command);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, records);
    SimClient c;
    openChannel(c);
    c.write(frameRequest(deviceRequest(command, QStringList{QStringLiteral("md5=x")} + lines)));
    QCOMPARE(c.readAnswer().body, QByteArray("OK"));
    // Consumes the kReady that follows the answer on its own, so that poll() returns only the
    // pushed block.
    QCOMPARE(c.readUntil(kReady), kReady);
    const QByteArray news = poll(c);
    // Anything but a '#' block means nothing was pushed; the news is printed when this fails.
    QVERIFY2(news.startsWith('#') && news.endsWith(kReady), news.constData());

    // Read the block as a status channel reads it: "kind group type value", one a line.
    QStringList seen;
    // Strips the leading '#' and the trailing kReady. Each remaining line must hold exactly four
    // space-separated fields.
    for (const QByteArray &line : news.mid(1, news.size() - 1 - kReady.size()).split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        QVERIFY2(f.size() == 4, line.constData());
        seen << QString::fromUtf8(f[0] + ' ' + f[1]);
        // Records for plain group addresses are only counted; their values are not Base64.
        if (!f[1].startsWith("rtc"))
            continue;
        QCOMPARE(f[0], QByteArray("S"));
        bool ok = false;
        // The number after "rtc" selects which model thermostat the decoded status must match.
        const int number = f[1].mid(3).toInt(&ok);
        QVERIFY(ok);
        const std::optional<QString> text = decodeStrictly(f[3]);
        QVERIFY2(text, line.constData());
        // The pushed status must equal the model's current status, item for item.
        QCOMPARE(itemsOf(*text), thermostat(number));
    }
    QCOMPARE(seen, records);
    // No record carries the written command text; a thermostat is named only by its group.
    QVERIFY(!news.contains("rtc1,") && !news.contains("rtc2,"));
}

// Each row runs a control command with a status channel open. It gives how the answer starts, the
// thermostat to check afterwards, the changed items and whether a status was pushed.
void TestSimThermostat::controlCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer"); // how the answer starts
    QTest::addColumn<int>("number");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<bool>("pushed");
    const QStringList none;

    // "rtc <n>" with no items answers with the status text followed by the settings, changes
    // nothing and pushes nothing.
    QTest::newRow("status") << QStringLiteral("rtc 1")
                            << QStringLiteral("OK %1 (set point 5..35 °C in steps of 0.5, fan -1 (automatic)..3)").arg(kLivingRoom) << 1
                            << none << false;
    QTest::newRow("status in Fahrenheit") << QStringLiteral("rtc 2")
                                          << QStringLiteral("OK %1 (set point 41..95 °F in steps of 1, fan 0..3)").arg(kBedroom) << 2
                                          << none << false;
    // Items may be separated by commas, spaces, or both. When the command is applied, the answer
    // counts the channels the push reached, here the one opened channel.
    QTest::newRow("items with commas") << QStringLiteral("rtc 1 currentTemp=19.5,canOperate=0") << QStringLiteral("OK 1 channel(s)") << 1
                                       << QStringList{"currentTemp=19.5", "canOperate=0"} << true;
    QTest::newRow("items with spaces") << QStringLiteral("rtc 2 setPoint=72.5 iconState=7, heatCoolState=-2") << QStringLiteral("OK 1 channel(s)")
                                       << 2 << QStringList{"setPoint=72.5", "iconState=7", "heatCoolState=-2"} << true;
    // Numbers are stored the device's way: 19 becomes 19.0, while 22.25 keeps its two decimals.
    QTest::newRow("decimals written the device's way") << QStringLiteral("rtc 1 currentTemp=19,setPoint=22.25") << QStringLiteral("OK 1 channel(s)")
                                                       << 1 << QStringList{"currentTemp=19.0", "setPoint=22.25"} << true;
    // An error refuses the whole command. In the decimal comma row, the valid currentTemp item is
    // not applied either, because the stray "5" fails the parse.
    QTest::newRow("not a number") << QStringLiteral("rtc 1 setPoint=2x") << QStringLiteral("ERR setPoint needs a number") << 1 << none << false;
    QTest::newRow("decimal comma changes nothing") << QStringLiteral("rtc 1 currentTemp=19.5,setPoint=21,5")
                                                   << QStringLiteral("ERR \"5\" is no key=value item") << 1 << none << false;
    QTest::newRow("whole number wanted") << QStringLiteral("rtc 1 iconState=1.5") << QStringLiteral("ERR iconState needs a whole number") << 1
                                         << none << false;
    QTest::newRow("unknown item") << QStringLiteral("rtc 1 colour=3") << QStringLiteral("ERR no status item \"colour\"") << 1 << none << false;
    // unit is a fixture setting, not a status item, so the control command refuses it.
    QTest::newRow("setting") << QStringLiteral("rtc 2 unit=C") << QStringLiteral("ERR no status item \"unit\"") << 2 << none << false;
    // The error lists the thermostats that exist.
    QTest::newRow("no such thermostat") << QStringLiteral("rtc 9 iconState=2")
                                        << QStringLiteral("ERR rtc needs the number of a thermostat (there are: 1 2)") << 9 << none << false;
    // The row's number is 1 only so that thermostat 1 can be checked as unchanged.
    QTest::newRow("no number") << QStringLiteral("rtc") << QStringLiteral("ERR rtc needs the number") << 1 << none << false;
}

void TestSimThermostat::controlCommand()
{
    QFETCH(QString, command);
    QFETCH(QString, answer);
    QFETCH(int, number);
    QFETCH(QStringList, changes);
    QFETCH(bool, pushed);
    SimClient c;
    // The channel is opened first so that a push reaches it and the answer reports 1 channel(s).
    openChannel(c);
    const QString got = m_sim->execute(command);
    // Only the start is compared, since a status answer continues after the text given in the row.
    QVERIFY2(got.startsWith(answer), qPrintable(got));
    const QString after = withItems(startText(number), changes);
    QCOMPARE(thermostat(number), itemsOf(after));
    const QByteArray news = poll(c);
    if (pushed)
        QCOMPARE(news, "#S rtc" + QByteArray::number(number) + " 0 " + base64Of(after) + kReady);
    else
        QCOMPARE(news, QByteArray("NOCHANGE\r\n"));
}

void TestSimThermostat::helpListsTheThermostatCommand()
{
    // The help text must list the command with its argument form on its own indented line.
    QVERIFY(m_sim->execute(QStringLiteral("help")).contains(QStringLiteral("\n  rtc <n> [key=value[,key=value...]]")));
}

// Each row loads a thermostat fixture text. An empty error means it loads, and then thermostat 1
// must show the given status and settings. A line is a number followed by optional items.
void TestSimThermostat::fixtureLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");    // empty: loads
    QTest::addColumn<QString>("status");   // of thermostat 1 when it loads
    QTest::addColumn<QString>("settings"); // of thermostat 1 when it loads

    // The status a thermostat gets when its line gives only its number.
    const QString defaults = QStringLiteral("canOperate=1,currentFanSpeed=-2,setFanSpeed=-2,iconState=0,state=0,heatCoolState=0,"
                                            "HVACcontrolMode=0,currentTemp=20.0,setPoint=20.0");
    QTest::newRow("number only") << QStringLiteral("1") << QString() << defaults
                                 << QStringLiteral("set point 5..35 °C in steps of 0.5, fan -1 (automatic)..3");
    // Comment lines, blank lines and leading spaces are skipped. unit=F alone changes the range to
    // 41..95 but keeps the 0.5 step and the automatic fan.
    QTest::newRow("comments and Fahrenheit") << QStringLiteral("# thermostats\n\n  1 unit=F,setPoint=70.5\n") << QString()
                                             << withItems(defaults, {"setPoint=70.5"})
                                             << QStringLiteral("set point 41..95 °F in steps of 0.5, fan -1 (automatic)..3");
    // The settings min, max, unit, step and autoFan are accepted in any order and change only the
    // settings, never the status.
    QTest::newRow("own range whatever the order") << QStringLiteral("1 min=10,max=30,unit=F,step=0.25,autoFan=0") << QString() << defaults
                                                  << QStringLiteral("set point 10..30 °F in steps of 0.25, fan 0..3");
    // A line must start with a number of at least 1, so 0 gets the same error as a word.
    QTest::newRow("no number") << QStringLiteral("x canOperate=1") << QStringLiteral("thermostats.txt line 1: starts with no thermostat number")
                               << QString() << QString();
    QTest::newRow("number 0") << QStringLiteral("0") << QStringLiteral("thermostats.txt line 1: starts with no thermostat number") << QString()
                              << QString();
    QTest::newRow("twice") << QStringLiteral("1\n2\n1 setPoint=18") << QStringLiteral("thermostats.txt line 3: thermostat 1 a second time")
                           << QString() << QString();
    QTest::newRow("bad number") << QStringLiteral("# c\n1 setPoint=abc") << QStringLiteral("thermostats.txt line 2: setPoint needs a number, not \"abc\"")
                                << QString() << QString();
    // Errors name the whole offending item: an unknown unit and a step of 0 are both rejected as
    // bad items.
    QTest::newRow("bad unit") << QStringLiteral("1 unit=K") << QStringLiteral("thermostats.txt line 1: unknown or bad item \"unit=K\"")
                              << QString() << QString();
    QTest::newRow("step of nothing") << QStringLiteral("1 step=0") << QStringLiteral("thermostats.txt line 1: unknown or bad item \"step=0\"")
                                     << QString() << QString();
    // min above max is rejected with the range as written.
    QTest::newRow("empty range") << QStringLiteral("1 min=30,max=20") << QStringLiteral("thermostats.txt line 1: the set point range 30..20 is empty")
                                 << QString() << QString();
    QTest::newRow("no item") << QStringLiteral("1 canOperate") << QStringLiteral("thermostats.txt line 1: \"canOperate\" is no key=value item")
                             << QString() << QString();
}

void TestSimThermostat::fixtureLines()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QFETCH(QString, status);
    QFETCH(QString, settings);
    Thermostats t;
    // Preloads thermostat 7 so that both outcomes show: a refused text must leave exactly {7}, and
    // an accepted one replaces the whole set. A null error pointer is accepted.
    QVERIFY(t.load(QStringLiteral("7 setPoint=19"), nullptr));
    QString why;
    QCOMPARE(t.load(text, &why), error.isEmpty());
    QCOMPARE(why, error);
    if (!error.isEmpty()) {
        // A refused file changes nothing.
        QCOMPARE(t.numbers(), QList<int>{7});
        return;
    }
    // A successful load keeps nothing from the previous fixture.
    QVERIFY(!t.contains(7));
    QCOMPARE(t.statusText(1), status);
    QCOMPARE(t.describeSettings(1), settings);
}

void TestSimThermostat::fixtureComponentsNameTheirThermostats()
{
    // Reads the fixture configuration and checks each component of type rtc against the running
    // simulator's thermostats.
    QFile f(defaultFixturesDir() + QStringLiteral("/config/1.xml"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QDomDocument doc;
    QVERIFY(doc.setContent(f.readAll()));
    QStringList found;
    const QDomNodeList comps = doc.elementsByTagName(QStringLiteral("component"));
    for (int i = 0; i < comps.size(); ++i) {
        const QDomElement e = comps.at(i).toElement();
        if (e.firstChildElement(QStringLiteral("type")).text() != QLatin1String("rtc"))
            continue;
        const QString value = e.firstChildElement(QStringLiteral("value")).text();
        const QString extra = e.firstChildElement(QStringLiteral("extra")).text();
        // Each rtc component is recorded as "page desc=value", where the value is the thermostat
        // number.
        found << e.firstChildElement(QStringLiteral("page")).text() + QLatin1Char(' ') + e.firstChildElement(QStringLiteral("desc")).text()
                     + QLatin1Char('=') + value;
        // The component's unit is the thermostat's.
        const bool fahrenheit = extra.split(QLatin1Char(',')).contains(QStringLiteral("CF=1"));
        // A number with no thermostat gives empty items, so the set point reads as 0, which fails
        // either range below.
        const double setPoint = thermostat(value.toInt()).value(QStringLiteral("setPoint")).toDouble();
        // The model's set point must lie in the unit's range: 41..95 for Fahrenheit, 5..35
        // otherwise. A component therefore cannot name a thermostat of the other unit unnoticed.
        QVERIFY2(fahrenheit ? setPoint >= 41 && setPoint <= 95 : setPoint >= 5 && setPoint <= 35, qPrintable(value));
    }
    // Exactly these two components, in document order, must name thermostats.
    QCOMPARE(found, QStringList({"4 Living room thermostat=1", "4 Bedroom thermostat=2"}));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestSimThermostat)
#include "tst_simthermostat.moc"
