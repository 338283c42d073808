/*
 * Tests the record types: how scheduler entries describe their timing and action, which colour
 * they are drawn in, and how sunrise/sunset offsets become clock times. It also covers scene item
 * preview lines, change tracking and lookup, deep copies of scheduler items, and linking of paired
 * device requests. initTestCase loads English and pins Clock to one fixed moment, so texts that
 * depend on the current year do not drift. makeEntry turns an Entry, filled in field order by
 * brace lists in the data rows, into a scheduler item named "N".
 */
#include "Clock.h"
#include "Translator.h"
#include "Records.h"

#include <QTest>

class TestRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void whenText_data();
    void whenText();
    void whatText_data();
    void whatText();
    void descColor_data();
    void descColor();
    void updateTime_data();
    void updateTime();
    void previewText_data();
    void previewText();
    void propertiesMarkChanged();
    void findCommandItem();
    void copyFromCopiesLists();
    void requestTwinsAndBookkeeping();
};

void TestRecords::initTestCase()
{
    QVERIFY(loadLanguage(QStringLiteral("en")));
    // Rows such as "past year means any" depend on this fixed moment: 2020 lies before it, 2027
    // after it.
    Clock::setNowForTests([] { return QDateTime(QDate(2026, 6, 1), QTime(12, 0)); });
}

void TestRecords::cleanupTestCase()
{
    Clock::setNowForTests({});
}

struct Entry
{
    // The brace rows fill these fields in declaration order, so reordering them silently changes
    // every row. Fields a row leaves out keep these defaults, e.g. componentID 1 and sun false.
    int year = 0, month = 0, day = 0, wday = 0, hour = -1, minute = -1, stype = 0, componentID = 1;
    bool sun = false;
};

static std::unique_ptr<SchedulerListItem> makeEntry(const Entry &e)
{
    auto s = std::make_unique<SchedulerListItem>();
    s->name = QStringLiteral("N");
    s->year = e.year;
    s->month = e.month;
    s->day = e.day;
    s->wday = e.wday;
    s->hour = e.hour;
    s->minute = e.minute;
    s->stype = e.stype;
    s->componentID = e.componentID;
    s->sunEnabled = e.sun;
    return s;
}

// QTest columns can only hold registered metatypes, and this makes Entry one.
Q_DECLARE_METATYPE(Entry)

void TestRecords::whenText_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QString>("text");
    // wday is a bit set: 2 + 4 prints "(Mon Tue )".
    QTest::newRow("month and weekdays") << Entry{0, 3, 0, 2 + 4, 7, 5} << "N - Mar-(Mon Tue ) 7:05";
    // A non-zero stype replaces the date and time with the scheduler kind: 2 → week, 1 → day.
    QTest::newRow("week scheduler") << Entry{0, 3, 0, 2 + 4, 7, 5, 2} << "N - Week scheduler";
    QTest::newRow("day scheduler") << Entry{0, 0, 0, 0, 7, 5, 1} << "N - Day scheduler";
    // componentID -3 prints "Change action" without the "N - " prefix.
    QTest::newRow("change action") << Entry{0, 0, 0, 0, 7, 5, 0, -3} << "Change action";
    QTest::newRow("any minute") << Entry{0, 0, 0, 0, 7, -1} << "N - 7:*";
    QTest::newRow("any hour") << Entry{0, 0, 0, 0, -1, 30} << "N - *:30";
    // 127 sets all seven bits and prints no weekday list.
    QTest::newRow("every day bits") << Entry{0, 0, 0, 127, 8, 0} << "N - 8:00";
    // 1 + 64 prints "(Sat Sun )", so the bit worth 1 is Sunday and is listed last.
    QTest::newRow("sunday last") << Entry{0, 0, 0, 1 + 64, 8, 0} << "N - (Sat Sun ) 8:00";
    QTest::newRow("year month any day") << Entry{2027, 5, 0, 0, 8, 0} << "N - 2027-May-* 8:00";
    QTest::newRow("year any month") << Entry{2027, 0, 4, 0, 8, 0} << "N - 2027-*-4 8:00";
    // A year before the pinned clock's year is dropped as if no year were set.
    QTest::newRow("past year means any") << Entry{2020, 5, 0, 0, 8, 0} << "N - May-8:00";
    // With sun times on, hour 253 means sunrise and 254 sunset, and minute is an offset from 128:
    // 98 → -30, 128 → 0, and 188 → +60, shown as "+1 hour".
    QTest::newRow("sunrise minus 30") << Entry{0, 0, 0, 0, 253, 98, 0, 1, true} << "N - Sunrise -30 mins";
    QTest::newRow("sunrise no offset") << Entry{0, 0, 0, 0, 253, 128, 0, 1, true} << "N - Sunrise +/- 0 mins";
    QTest::newRow("sunset plus 1 hour") << Entry{0, 0, 0, 0, 254, 188, 0, 1, true} << "N - Sunset +1 hour";
    // Without sunEnabled, 253 prints as an ordinary hour.
    QTest::newRow("253 without sun times") << Entry{0, 0, 0, 0, 253, 5} << "N - 253:05";
}

void TestRecords::whenText()
{
    QFETCH(Entry, entry);
    QFETCH(QString, text);
    // getDescString(1) gives the timing text; whatText uses 2 for the action text.
    QCOMPARE(makeEntry(entry)->getDescString(1), text);
}

void TestRecords::whatText_data()
{
    QTest::addColumn<int>("componentID");
    QTest::addColumn<int>("sceneID");
    QTest::addColumn<int>("rtype");
    QTest::addColumn<int>("ivalue");
    QTest::addColumn<double>("fvalue");
    QTest::addColumn<QString>("text");
    // The action text depends on rtype of the linked scene item. Here 0 is a switch, on when
    // ivalue is 1.
    QTest::newRow("switch on") << 5 << 0 << 0 << 1 << 0.0 << "Set switch 'Lamp' on";
    QTest::newRow("switch off") << 5 << 0 << 0 << 0 << 0.0 << "Set switch 'Lamp' off";
    QTest::newRow("dimmer") << 5 << 0 << 1 << 40 << 0.0 << "Set dimmer to 40%";
    // For rtype 31, ivalue 1 is Comfort and any other value prints Automatic.
    QTest::newRow("hvac comfort") << 5 << 0 << 31 << 1 << 0.0 << "Set thermostat mode 'Lamp' to Comfort";
    QTest::newRow("hvac other is auto") << 5 << 0 << 31 << 9 << 0.0 << "Set thermostat mode 'Lamp' to Automatic";
    // The temperature is printed with one decimal: 21.34 → 21.3.
    QTest::newRow("temperature") << 5 << 0 << 32 << 0 << 21.34 << "Set temperature 'Lamp' to 21.3 ºC";
    QTest::newRow("other type") << 5 << 0 << 7 << 0 << 0.0 << "'Lamp'";
    // Negative componentIDs select special actions instead of a component: -1 scene, -7 restart
    // script, -2 date/time, and -3, which prints nothing.
    QTest::newRow("scene") << -1 << 3 << 0 << 0 << 0.0 << "Scenario 'Lamp'";
    QTest::newRow("restart script") << -7 << 3 << 0 << 0 << 0.0 << "Restart script 'Lamp'";
    QTest::newRow("time and date") << -2 << 0 << 0 << 0 << 0.0 << "Send date/time";
    QTest::newRow("change action") << -3 << 0 << 0 << 0 << 0.0 << "";
}

void TestRecords::whatText()
{
    QFETCH(int, componentID);
    QFETCH(int, sceneID);
    QFETCH(int, rtype);
    QFETCH(int, ivalue);
    QFETCH(double, fvalue);
    QFETCH(QString, text);
    SceneListItem item;
    item.name = QStringLiteral("Lamp");
    item.rtype = rtype;
    SchedulerListItem s;
    s.componentID = componentID;
    s.sceneID = sceneID;
    s.ivalue = ivalue;
    s.fvalue = fvalue;
    // sceneItem points at a local item, so the description must be read before this function
    // returns.
    s.sceneItem = &item;
    QCOMPARE(s.getDescString(2), text);
}

void TestRecords::descColor_data()
{
    QTest::addColumn<int>("componentID");
    QTest::addColumn<int>("enabledComponent");
    QTest::addColumn<int>("enabled");
    QTest::addColumn<quint32>("colour");
    // The colours are ARGB. componentID -3 is black whatever the other fields hold.
    QTest::newRow("change action black") << -3 << -1 << 1 << 0xFF000000u;
    QTest::newRow("disabled dark red") << 1 << -1 << 0 << 0xFF8B0000u;
    QTest::newRow("enabled dark green") << 1 << -1 << 1 << 0xFF004400u;
    QTest::newRow("inactive grey") << 1 << -1 << 3 << 0xFFA9A9A9u;
    QTest::newRow("other black") << 1 << -1 << 7 << 0xFF000000u;
    // A non-negative enabledComponent turns the colour to dark blue, unless enabled is 3, which
    // stays grey.
    QTest::newRow("object dependent is blue") << 1 << 5 << 0 << 0xFF00008Bu;
    QTest::newRow("object dependent inactive") << 1 << 5 << 3 << 0xFFA9A9A9u;
}

void TestRecords::descColor()
{
    QFETCH(int, componentID);
    QFETCH(int, enabledComponent);
    QFETCH(int, enabled);
    QFETCH(quint32, colour);
    SchedulerListItem s;
    s.componentID = componentID;
    s.enabledComponent = enabledComponent;
    s.enabled = enabled;
    QCOMPARE(s.getDescColor(), colour);
}

void TestRecords::updateTime_data()
{
    QTest::addColumn<bool>("sunrise");
    QTest::addColumn<int>("diffmin");
    QTest::addColumn<int>("sunriseTime");
    QTest::addColumn<int>("sunsetTime");
    QTest::addColumn<QString>("shown");
    // Times are hhmm integers, so 630 is 6:30. Sunrise 645 + 30 gives 7:15, sunset 2330 + 120
    // wraps to 1:30, sunrise 15 − 30 gives 23:45, and a sunset of 0 − 120 gives 22:00.
    QTest::newRow("sunset, no offset") << false << 0 << 630 << 2115 << "21:15";
    QTest::newRow("sunrise + 10") << true << 10 << 630 << 2115 << "6:40";
    QTest::newRow("sunrise 0645 + 30 crosses the hour") << true << 30 << 645 << 1830 << "7:15";
    QTest::newRow("sunset - 45 crosses the hour back") << false << -45 << 645 << 1810 << "17:25";
    QTest::newRow("sunset + 120 past midnight") << false << 120 << 645 << 2330 << "1:30";
    QTest::newRow("sunrise - 30 before midnight") << true << -30 << 15 << 1830 << "23:45";
    QTest::newRow("two hours before a midnight sunset") << false << -120 << 645 << 0 << "22:00";
}

void TestRecords::updateTime()
{
    QFETCH(bool, sunrise);
    QFETCH(int, diffmin);
    QFETCH(int, sunriseTime);
    QFETCH(int, sunsetTime);
    QFETCH(QString, shown);
    SchedulerTime t;
    t.sunrise = sunrise;
    t.sunset = !sunrise;
    t.diffmin = diffmin;
    t.updateTime(sunriseTime, sunsetTime);
    // Minutes are zero-padded to two digits for the comparison, hours are not.
    QCOMPARE(QStringLiteral("%1:%2").arg(t.hour).arg(t.min, 2, 10, QLatin1Char('0')), shown);
    // A time at the clock is left as it is.
    SchedulerTime clock;
    clock.hour = 7;
    clock.min = 5;
    clock.diffmin = diffmin;
    clock.updateTime(sunriseTime, sunsetTime);
    QCOMPARE(clock.hour * 100 + clock.min, 705);
}

void TestRecords::previewText_data()
{
    QTest::addColumn<bool>("command");
    QTest::addColumn<int>("rtype");
    QTest::addColumn<QString>("text");
    // A component line holds id, rtype, ival, fval, rval, gval, bval: 12 1 40 2.5 1 2 3.
    QTest::newRow("component") << false << 1 << "12 1 40 2.5 1 2 3\n";
    // rtype -1 produces no line at all.
    QTest::newRow("no type") << false << -1 << "";
    // A command line starts with fixed "0 -10 0 0 0 0 0", then the command. rtype 2 appends
    // ",ival", 3 ",fval", 5 ",sval", and 1 appends nothing.
    QTest::newRow("command integer") << true << 2 << "0 -10 0 0 0 0 0 cmd,40\n";
    QTest::newRow("command decimal") << true << 3 << "0 -10 0 0 0 0 0 cmd,2.5\n";
    QTest::newRow("command text") << true << 5 << "0 -10 0 0 0 0 0 cmd,hello\n";
    QTest::newRow("command plain") << true << 1 << "0 -10 0 0 0 0 0 cmd\n";
    // For rtype 4 the CR LF inside the value becomes one space, so the preview stays a single
    // line.
    QTest::newRow("text value stays one line") << true << 4 << "0 -10 0 0 0 0 0 cmd,hel lo\n";
}

void TestRecords::previewText()
{
    QFETCH(bool, command);
    QFETCH(int, rtype);
    QFETCH(QString, text);
    SceneListItem item;
    item.id = 12;
    item.rtype = rtype;
    item.isCommand = command;
    item.setCommand(QStringLiteral("cmd"));
    item.setIval(40);
    item.setFval(2.5);
    item.setSval(rtype == 4 ? QStringLiteral("hel\r\nlo") : QStringLiteral("hello"));
    item.setRval(1);
    item.setGval(2);
    item.setBval(3);
    QCOMPARE(item.previewText(), text);
    QString seen;
    // preview() hands its text to this static hook. The hook is cleared right after so no other
    // test sees it.
    SceneListItem::previewComponents = [&seen](SceneListItem *, const QString &t) { seen = t; };
    item.preview();
    SceneListItem::previewComponents = nullptr;
    QCOMPARE(seen, text);
}

void TestRecords::propertiesMarkChanged()
{
    SceneListItem item;
    // 0 matches a fresh item's value, so changed stays false. Only a different value marks a
    // change.
    item.setIval(0);
    QVERIFY(!item.changed);
    item.setIval(1);
    QVERIFY(item.changed);
    item.changed = false;
    // NaN never compares equal, so setting it always counts as a change.
    item.setFval(qQNaN());
    QVERIFY(item.changed);
    item.changed = false;
    item.setSval(QString());
    QVERIFY(!item.changed);
}

void TestRecords::findCommandItem()
{
    // c shares cid "b" with b but sits after a in root.subs. The search goes into a's subtree
    // before it reaches c.
    SceneListItem root, a, b, c;
    root.cid = QStringLiteral("r");
    a.cid = QStringLiteral("a");
    b.cid = QStringLiteral("b");
    c.cid = QStringLiteral("b");
    root.subs = {&a, &c};
    a.subs = {&b};
    QCOMPARE(root.findCommandItem(QStringLiteral("b")), &b); // depth first
    // The item that is searched matches its own cid.
    QCOMPARE(root.findCommandItem(QStringLiteral("r")), &root);
    QCOMPARE(root.findCommandItem(QStringLiteral("x")), nullptr);
}

void TestRecords::copyFromCopiesLists()
{
    SceneListItem shared;
    SchedulerListItem org;
    org.name = QStringLiteral("wake");
    org.hour = 6;
    org.changed = true;
    org.sceneItem = &shared;
    auto t = std::make_unique<SchedulerTime>();
    t->hour = 6;
    org.times.push_back(std::move(t));
    auto action = std::make_unique<SchedulerAction>();
    action->name = QStringLiteral("lights on");
    action->color = QStringLiteral("blue"); // not the default red: a copy must carry it over
    action->ivalue = 40;
    org.actions.push_back(std::move(action));
    SchedulerListItem copy;
    copy.copyFrom(org);
    QCOMPARE(copy.name, org.name);
    QCOMPARE(copy.hour, 6);
    // copyFrom does not carry the changed flag over.
    QVERIFY(!copy.changed);
    // sceneItem is the same pointer, while times and actions are new objects holding equal
    // contents.
    QCOMPARE(copy.sceneItem, &shared);
    QCOMPARE(copy.times.size(), size_t(1));
    QVERIFY(copy.times[0].get() != org.times[0].get());
    QCOMPARE(copy.times[0]->hour, 6);
    QCOMPARE(copy.actions.size(), size_t(1));
    QVERIFY(copy.actions[0].get() != org.actions[0].get());
    QCOMPARE(copy.actions[0]->color, QStringLiteral("blue"));
    QCOMPARE(copy.actions[0]->name, QStringLiteral("lights on"));
    QCOMPARE(copy.actions[0]->ivalue, 40);
}

void TestRecords::requestTwinsAndBookkeeping()
{
    QList<DeviceRequest *> removed;
    // The hook receives each request as it is destroyed, which lets the test see that a was
    // removed.
    DeviceRequest::onRemoveAllRequests = [&removed](DeviceRequest *r) { removed << r; };
    auto a = std::make_unique<DeviceRequest>();
    auto b = std::make_unique<DeviceRequest>();
    // A fresh request has postSubVersion -1 and no postBody.
    QCOMPARE(a->postSubVersion, -1);
    QVERIFY(!a->postBody.has_value());
    DeviceRequest::linkTwins(a.get(), b.get());
    QCOMPARE(b->relatedRequest, a.get());
    // The address is kept as an integer because the pointer dangles once a is reset.
    const quintptr raw = quintptr(a.get());
    // Destroying a clears b's back link and calls the hook exactly once.
    a.reset();
    QCOMPARE(b->relatedRequest, nullptr);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(quintptr(removed.first()), raw);
    b->postVersion = 2;
    // The sub-version is appended after a dash only once it is no longer -1.
    QCOMPARE(b->versionLine(), QStringLiteral("version=2"));
    b->postSubVersion = 1;
    QCOMPARE(b->versionLine(), QStringLiteral("version=2-1"));
    DeviceRequest::onRemoveAllRequests = nullptr;
}

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
