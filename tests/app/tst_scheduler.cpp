// The scheduler against the stand-in device and in a demonstration: the rows say when and what;
// a standard schedule is edited (sun offset, weekdays, enabling, its action and value), saved
// and read back; a new one gets the device's number; a past one-off keeps its year; a
// schedule depending on no object is refused with a reason; a failed save keeps the edits;
// deleting asks and acts on the device's answer; the week grid places sun-relative times.
#include "AppWindow.h"
#include "DeviceSimThread.h"
#include "Dialogs.h"
#include "DimmerCell.h"
#include "DocumentParsers.h"
#include "Helpers.h"
#include "SceneList.h"
#include "ScheduleGrid.h"
#include "SchedulerScreen.h"
#include "ScheduleDetail.h"
#include "ScheduleTimePopup.h"
#include "ScheduleActionPopup.h"
#include "ScheduleList.h"
#include "SunOffsetSpin.h"
#include "Settings.h"
#include "TrackBar.h"
#include "ClockFace.h"
#include "ScreenGeometry.h"
#include "ScreenStyle.h"
#include "Clock.h"

#include <QCalendarWidget>
#include <cmath>
#include <numbers>
#include "Design.h"
#include "Translator.h"

#include <QDir>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

using namespace devicesim;

class TestScheduler : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void rows();
    void editStandardAndReadBack();
    void sunTimesSurviveOtherEdits_data();
    void sunTimesSurviveOtherEdits();
    void newScheduleAndPastYear();
    void refusedAndFailedSaves();
    void deleteAsksAndActs();
    void weekGrid();
    void weekTimesAndActions();
    void demonstration();
    void grabs_data();
    void grabs();
    void clockFacePoints_data();
    void clockFacePoints();
    void clockAndCalendar();
    void usableAtEverySize_data();
    void usableAtEverySize();
    void narrowListThenDetail();
    void rowsReadableOnDarkScheme();
    void saveAnswerTouchesOnlyItsSchedule();
    void failedSaveOnTheWayBringsTheCopyBack_data();
    void failedSaveOnTheWayBringsTheCopyBack();
    void popupsFollowTheirSchedule();
    void deleteActsOnTheScheduleAskedAbout();
    void scheduleNumberedOneOpens();
    void yearStepsFromEveryYearToThisYear();
    void showingAgainStartsAfresh();

private:
    bool open(MainWindow &window, DeviceSimThread &sim, SchedulerScreen &screen);
    DialogAnswers m_dialogs;
    int m_done = -1;
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// The stand-in's schedule nr as a document element map: child name -> text.
QMap<QString, QString> deviceSchedule(DeviceSimThread &sim, int nr)
{
    const QString doc = QString::fromUtf8(sim.value([](DeviceSim &s) { return s.model().schedulesDocument(); }));
    SchedulesDocument parsed;
    QMap<QString, QString> out;
    if (!parseschedulersXML(doc, parsed))
        return out;
    for (const auto &s : parsed.schedules) {
        if (s->nr != nr)
            continue;
        out[QStringLiteral("name")] = s->name;
        out[QStringLiteral("hour")] = QString::number(s->hour);
        out[QStringLiteral("minute")] = QString::number(s->minute);
        out[QStringLiteral("wday")] = QString::number(s->wday);
        out[QStringLiteral("enabled")] = QString::number(s->enabled);
        out[QStringLiteral("enabledComponent")] = QString::number(s->enabledComponent);
        out[QStringLiteral("componentID")] = QString::number(s->componentID);
        out[QStringLiteral("sceneID")] = QString::number(s->sceneID);
        out[QStringLiteral("ivalue")] = QString::number(s->ivalue);
        out[QStringLiteral("rvalue")] = QString::number(s->rvalue);
        out[QStringLiteral("year")] = QString::number(s->year);
        out[QStringLiteral("minuteOf")] = QString::number(s->minute);
    }
    return out;
}

QList<int> deviceNumbers(DeviceSimThread &sim)
{
    const QString doc = QString::fromUtf8(sim.value([](DeviceSim &s) { return s.model().schedulesDocument(); }));
    SchedulesDocument parsed;
    QList<int> out;
    if (parseschedulersXML(doc, parsed))
        for (const auto &s : parsed.schedules)
            out << s->nr;
    return out;
}

// The screen's list (as last read from the device) has a schedule of that name.
bool listsName(const SchedulerScreen &screen, const QString &name)
{
    const QList<SchedulerListItem *> l = screen.schedules();
    return std::any_of(l.begin(), l.end(), [&](const SchedulerListItem *s) { return s->name == name; });
}

} // namespace

void TestScheduler::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    setDataDirOverride(m_dir->path());
    m_dialogs.reset();
    m_done = -1;
}

void TestScheduler::cleanup()
{
    dialogHooks() = DialogHooks();
    m_dir.reset();
}


bool TestScheduler::open(MainWindow &window, DeviceSimThread &sim, SchedulerScreen &screen)
{
    m_dialogs.install();
    Controller *d = Controller::instance();
    if (!d || !d->currentAccount())
        return false;
    sim.fillAccount(*d->currentAccount());
    if (!showExposed(window, QSize(1000, 700)) || !goOnline(*d))
        return false;
    screen.hooks.onDone = [this](bool ok) { m_done = ok ? 1 : 0; };
    screen.show();
    screen.formShow();
    return QTest::qWaitFor([&] { return screen.loaded(); }, 10000);
}

void TestScheduler::rows()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    SchedulerScreen screen(*Controller::instance());
    QVERIFY(open(window, sim, screen));
    const QStringList rows = screen.rowTexts();
    // By name; the command the device no longer lists asks for a new action; "Add schedule" last.
    QCOMPARE(rows.size(), 11);
    QCOMPARE(rows.first(), QStringLiteral("Evening scene - Sunset +/- 0 mins | Scenario 'Evening'"));
    QVERIFY2(rows.contains(QStringLiteral("Garden lights at dawn - Sunrise -30 mins | Start script 'Garden lights'")),
             qPrintable(rows.join(QLatin1Char('\n'))));
    QVERIFY(rows.contains(QStringLiteral("Pool pump after sunset - Sunset +1 hour | Restart script 'Pool pump'")));
    QVERIFY(rows.contains(QStringLiteral("Heating week - Week scheduler")));
    QVERIFY(rows.contains(QStringLiteral("Change action")));
    QCOMPARE(rows.last(), QStringLiteral("Add schedule"));
}

void TestScheduler::editStandardAndReadBack()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    SchedulerScreen screen(*Controller::instance());
    QVERIFY(open(window, sim, screen));
    const QString scriptID = deviceSchedule(sim, 5).value("sceneID");
    QVERIFY(screen.selectSchedule(5));
    QVERIFY(screen.workingCopy());
    QVERIFY(screen.detail()->offsetSpin->isVisible());
    QCOMPARE(screen.detail()->offsetSpin->value(), -30);
    // One step up from -30 is -15; another to 0.
    screen.detail()->offsetSpin->stepUp();
    QCOMPARE(screen.detail()->offsetSpin->value(), -15);
    // Weekdays: Monday and Sunday off.
    screen.detail()->dayButtons[0]->click();
    screen.detail()->dayButtons[6]->click();
    // Enabled instead of depending on an object.
    screen.detail()->enableCombo->setCurrentIndex(0);
    QVERIFY(screen.changed());
    screen.okClicked();
    QTRY_VERIFY(!screen.workingCopy());
    QVERIFY(m_dialogs.warnings.isEmpty());
    const auto saved = deviceSchedule(sim, 5);
    QCOMPARE(saved.value("hour"), QStringLiteral("253"));
    QCOMPARE(saved.value("minute"), QString::number(-15 + 128));
    QCOMPARE(saved.value("wday"), QString::number(127 & ~2 & ~1));
    QCOMPARE(saved.value("enabled"), QStringLiteral("1"));
    QCOMPARE(saved.value("enabledComponent"), QStringLiteral("-1"));
    // The script operation travels as -5 with its kind in rvalue (1: start), read back as -6.
    QCOMPARE(saved.value("componentID"), QStringLiteral("-6"));
    QCOMPARE(saved.value("rvalue"), QStringLiteral("1"));
    QCOMPARE(saved.value("sceneID"), scriptID);
    QVERIFY(sim.value([](DeviceSim &s) { return s.model().malformedBodies(); }).isEmpty());
    // The list is read again and shows the new rule.
    QTRY_VERIFY(screen.rowTexts().contains(
        QStringLiteral("Garden lights at dawn - (Tue Wed Thu Fri Sat ) Sunrise -15 mins | Start script 'Garden lights'")));
}

// A sun-relative time the fields cannot show as it is (252, or any without sun times offered)
// goes back as the device sent it when only the name was changed.
void TestScheduler::sunTimesSurviveOtherEdits_data()
{
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<bool>("sunOffered");
    QTest::newRow("252 with sun times") << 252 << 143 << true;
    QTest::newRow("sunrise without sun times") << 253 << 98 << false;
    QTest::newRow("sunset without sun times") << 254 << 188 << false;
    QTest::newRow("sunrise with sun times") << 253 << 113 << true;
}

void TestScheduler::sunTimesSurviveOtherEdits()
{
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(bool, sunOffered);
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    sim.value([&](DeviceSim &s) {
        s.model().setScheduleTime(5, hour, minute);
        if (!sunOffered)
            s.model().dropSunTimes();
        return 0;
    });
    MainWindow window(appTestOptions());
    SchedulerScreen screen(*Controller::instance());
    QVERIFY(open(window, sim, screen));
    QCOMPARE(deviceSchedule(sim, 5).value("hour"), QString::number(hour));
    QVERIFY(screen.selectSchedule(5));
    QVERIFY(screen.workingCopy());
    QTest::keyClicks(screen.detail()->nameEdit, QStringLiteral(" 2"));
    QVERIFY(screen.changed());
    screen.okClicked();
    QTRY_VERIFY(!screen.workingCopy());
    QVERIFY(m_dialogs.warnings.isEmpty());
    const auto saved = deviceSchedule(sim, 5);
    QCOMPARE(saved.value("name"), QStringLiteral("Garden lights at dawn 2"));
    QCOMPARE(saved.value("hour"), QString::number(hour));
    QCOMPARE(saved.value("minuteOf"), QString::number(minute));
}

void TestScheduler::newScheduleAndPastYear()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    SchedulerScreen screen(*Controller::instance());
    QVERIFY(open(window, sim, screen));
    const QList<int> before = deviceNumbers(sim);

    // A new schedule that dims the desk lamp to 70 % at 21:30.
    QVERIFY(screen.selectNewSchedule());
    screen.detail()->nameEdit->setText(QStringLiteral("Reading <lamp> & more"));
    emit screen.detail()->nameEdit->textEdited(screen.detail()->nameEdit->text());
    screen.detail()->hourSpin->setValue(21);
    screen.detail()->minuteSpin->setValue(30);
    screen.detail()->showActionChooser(true);
    SceneList *chooser = screen.detail()->actionChooser();
    QTRY_VERIFY(!chooser->rebuildPending());
    SceneListItem *lamp = nullptr;
    for (SceneListItem *i : chooser->currentItems())
        if (i->id == 18 && i->rtype == 1)
            lamp = i;
    QVERIFY(lamp);
    QVERIFY(chooser->onPartSelectItem);
    chooser->onPartSelectItem(lamp);
    SceneList *target = screen.detail()->targetEditor();
    QTRY_VERIFY(target->cells().size() == 1);
    auto *dimmer = qobject_cast<DimmerCell *>(target->cells().first());
    QVERIFY(dimmer);
    dimmer->slider->userSetValue(70);
    screen.okClicked();
    QTRY_VERIFY(!screen.workingCopy());
    QVERIFY2(m_dialogs.warnings.isEmpty(), qPrintable(m_dialogs.warnings.join(QLatin1Char(';'))));
    const QList<int> after = deviceNumbers(sim);
    QCOMPARE(after.size(), before.size() + 1);
    int fresh = 0;
    for (int n : after)
        if (!before.contains(n))
            fresh = n;
    // The device numbered it.
    QVERIFY(fresh > 0);
    const auto saved = deviceSchedule(sim, fresh);
    QCOMPARE(saved.value("name"), QStringLiteral("Reading <lamp> & more"));
    QCOMPARE(saved.value("componentID"), QStringLiteral("18"));
    QCOMPARE(saved.value("ivalue"), QStringLiteral("70"));
    QCOMPARE(saved.value("hour"), QStringLiteral("21"));
    QCOMPARE(saved.value("minute"), QStringLiteral("30"));
    QTRY_VERIFY(screen.rowTexts().contains(QStringLiteral("Reading <lamp> & more - 21:30 | Set dimmer to 70%")));

    // A past one-off (31 March 2024) keeps its year when something else changes.
    QVERIFY(screen.selectSchedule(8));
    QCOMPARE(screen.detail()->yearSpin->value(), 2024);
    screen.detail()->minuteSpin->setValue(15);
    screen.okClicked();
    QTRY_VERIFY(!screen.workingCopy());
    QTRY_COMPARE(deviceSchedule(sim, 8).value("minute"), QStringLiteral("15"));
    QCOMPARE(deviceSchedule(sim, 8).value("year"), QStringLiteral("2024"));
    // Set to "every year" by the user, it is saved as 0. The list is read again after the save
    // first: opened before that, the schedule would be the copy the re-read replaces.
    QTRY_VERIFY([&] {
        const QList<SchedulerListItem *> l = screen.schedules();
        return std::any_of(l.begin(), l.end(), [](const SchedulerListItem *s) { return s->nr == 8 && s->minute == 15; });
    }());
    QTRY_VERIFY(screen.selectSchedule(8));
    screen.detail()->yearSpin->setValue(screen.detail()->yearSpin->minimum());
    QCOMPARE(screen.detail()->yearSpin->text(), QStringLiteral("*"));
    screen.okClicked();
    QTRY_COMPARE(deviceSchedule(sim, 8).value("year"), QStringLiteral("0"));
    QVERIFY(sim.value([](DeviceSim &s) { return s.model().malformedBodies(); }).isEmpty());
}

void TestScheduler::refusedAndFailedSaves()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    SchedulerScreen screen(*Controller::instance());
    QVERIFY(open(window, sim, screen));
    const auto before = deviceSchedule(sim, 1);
    QCOMPARE(before.value("name"), QStringLiteral("Wake up"));
    // Depending on an object, with none chosen: refused with a reason, nothing sent.
    QVERIFY(screen.selectSchedule(1));
    QCOMPARE(screen.workingCopy()->name, QStringLiteral("Wake up"));
    screen.detail()->enableCombo->setCurrentIndex(2);
    screen.detail()->objectCombo->setCurrentIndex(0);
    screen.okClicked();
    QCOMPARE(m_dialogs.warnings.size(), 1);
    QVERIFY(screen.workingCopy());
    QVERIFY(screen.changed());
    QCOMPARE(deviceSchedule(sim, 1), before);
    // The object chosen, the device refuses: the save fails, the edits stay.
    screen.detail()->objectCombo->setCurrentIndex(1);
    const int object = screen.workingCopy()->enabledComponent;
    QVERIFY(object > 0);
    sim.call([](DeviceSim &s) { s.model().refuseSchedules = true; });
    m_dialogs.warnings.clear();
    screen.okClicked();
    QTRY_COMPARE(m_dialogs.warnings, QStringList{QStringLiteral("Error saving schedule")});
    QCOMPARE(screen.workingCopy()->name, QStringLiteral("Wake up"));
    QVERIFY(screen.changed());
    QCOMPARE(screen.workingCopy()->enabled, 2);
    QCOMPARE(deviceSchedule(sim, 1), before);
    // The device gone: the same.
    sim.call([](DeviceSim &s) { s.model().refuseSchedules = false; });
    sim.stop();
    m_dialogs.warnings.clear();
    screen.okClicked();
    QTRY_COMPARE(m_dialogs.warnings, QStringList{QStringLiteral("Error saving schedule")});
    QVERIFY(screen.workingCopy());
    QVERIFY(screen.changed());
    QCOMPARE(screen.workingCopy()->enabled, 2);
    QCOMPARE(screen.workingCopy()->enabledComponent, object);
    QCOMPARE(m_done, -1);
}

void TestScheduler::deleteAsksAndActs()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    SchedulerScreen screen(*Controller::instance());
    QVERIFY(open(window, sim, screen));
    QVERIFY(screen.selectSchedule(6));
    m_dialogs.answer = false;
    screen.deleteClicked();
    QCOMPARE(m_dialogs.questions, QStringList{QStringLiteral("Are you sure?")});
    QVERIFY(deviceNumbers(sim).contains(6));
    m_dialogs.answer = true;
    screen.deleteClicked();
    QTRY_VERIFY(!deviceNumbers(sim).contains(6));
    QTRY_VERIFY(!screen.workingCopy());
    const auto listed = [&screen] {
        const QList<SchedulerListItem *> l = screen.schedules();
        return std::any_of(l.begin(), l.end(), [](const SchedulerListItem *s) { return s->nr == 6; });
    };
    QTRY_VERIFY(!listed());
}

void TestScheduler::weekGrid()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    SchedulerScreen screen(*Controller::instance());
    QVERIFY(open(window, sim, screen));
    QVERIFY(screen.selectSchedule(3));
    ScheduleGrid *grid = screen.grid();
    QVERIFY(grid->weekView());
    QVERIFY(!screen.detail()->hourSpin->isVisible());
    QStringList placed;
    for (const auto &p : grid->placedTimes())
        placed << QStringLiteral("%1 %2:%3%4")
                      .arg(p.column)
                      .arg(p.minutes / 60)
                      .arg(p.minutes % 60, 2, 10, QLatin1Char('0'))
                      .arg(p.sun ? QStringLiteral(" sun") : QString());
    // Sunrise 06:45 - 30 on Wednesday, sunset 18:30 + 60 on Friday, both on Sunday.
    QVERIFY2(placed.contains(QStringLiteral("2 6:15 sun")), qPrintable(placed.join(QLatin1Char(','))));
    QVERIFY(placed.contains(QStringLiteral("4 19:30 sun")));
    QVERIFY(placed.contains(QStringLiteral("6 6:45 sun")));
    QVERIFY(placed.contains(QStringLiteral("6 18:30 sun")));
    QVERIFY(placed.contains(QStringLiteral("0 6:30")));
    // Sorted by day and time.
    QCOMPARE(placed.first(), QStringLiteral("0 6:30"));
    QCOMPARE(placed.last(), QStringLiteral("6 18:30 sun"));
    // The day schedule: one column.
    QVERIFY(screen.selectSchedule(4));
    QVERIFY(!grid->weekView());
}

void TestScheduler::weekTimesAndActions()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    SchedulerScreen screen(*Controller::instance());
    QVERIFY(open(window, sim, screen));
    QVERIFY(screen.selectSchedule(3));
    SchedulerListItem *w = screen.workingCopy();
    QVERIFY(w && w->stype == 2);
    const size_t actions = w->actions.size(), times = w->times.size();
    QVERIFY(actions == 2 && times >= 5);
    int firstActionTimes = 0;
    for (const auto &t : w->times)
        firstActionTimes += t->action == 1 ? 1 : 0;

    // A third action switching the ceiling light on, in green.
    screen.openActionPopup(-1);
    QVERIFY(screen.actionPopupOpen());
    SceneListItem *ceiling = nullptr;
    for (SceneListItem *i : screen.actionPopup()->chooser()->items())
        if (i->id == 11 && i->rtype == 0)
            ceiling = i;
    QVERIFY(ceiling);
    screen.actionPopup()->chooser()->onPartSelectItem(ceiling);
    screen.actionPopup()->nameEdit->setText(QStringLiteral("Light on"));
    screen.actionPopup()->colourCombo->setCurrentIndex(screen.actionPopup()->colourCombo->findData(QStringLiteral("green")));
    QTRY_VERIFY(screen.actionPopup()->targetEditor()->cells().size() == 1);
    screen.actionPopup()->targetEditor()->cells().first()->selectCell(nullptr); // the switch: on
    screen.actionPopupOk();
    QVERIFY(!screen.actionPopupOpen());
    QCOMPARE(w->actions.size(), actions + 1);
    QCOMPARE(w->actions.back()->color, QStringLiteral("green"));
    QCOMPARE(w->actions.back()->componentID, 11);
    QCOMPARE(w->actions.back()->ivalue, 1);

    // A time for it on Wednesday at 12:30.
    screen.openTimePopup(3, 12, -1);
    QVERIFY(screen.timePopupOpen());
    screen.timePopup()->actionCombo->setCurrentIndex(3);
    screen.timePopup()->minuteSpin->setValue(30);
    screen.timePopupOk();
    QCOMPARE(w->times.size(), times + 1);
    const auto &added = w->times.back();
    QCOMPARE(QList<int>({added->action, added->wday, added->hour, added->min}), QList<int>({3, 3, 12, 30}));

    // Cancel keeps nothing of an open popup.
    screen.openTimePopup(3, 12, int(w->times.size()) - 1);
    screen.timePopup()->hourSpin->setValue(20);
    screen.cancelClicked();
    QVERIFY(!screen.timePopupOpen());
    QCOMPARE(w->times.back()->hour, 12);

    // Removing the first action takes its times along; the others move up one place.
    screen.openActionPopup(0);
    screen.actionPopupRemove();
    QCOMPARE(w->actions.size(), actions);
    QCOMPARE(w->times.size(), times + 1 - size_t(firstActionTimes));
    QCOMPARE(w->times.back()->action, 2);

    screen.okClicked();
    QTRY_VERIFY(!screen.workingCopy());
    QVERIFY2(m_dialogs.warnings.isEmpty(), qPrintable(m_dialogs.warnings.join(QLatin1Char(';'))));
    const QString doc = QString::fromUtf8(sim.value([](DeviceSim &s) { return s.model().schedulesDocument(); }));
    SchedulesDocument parsed;
    QVERIFY(parseschedulersXML(doc, parsed));
    const SchedulerListItem *saved = nullptr;
    for (const auto &e : parsed.schedules)
        if (e->nr == 3)
            saved = e.get();
    QVERIFY(saved);
    QCOMPARE(saved->actions.size(), actions);
    QCOMPARE(saved->actions.back()->name, QStringLiteral("Light on"));
    QCOMPARE(saved->actions.back()->color, QStringLiteral("green"));
    QCOMPARE(saved->times.size(), times + 1 - size_t(firstActionTimes));
    bool found = false;
    for (const auto &t : saved->times)
        found |= t->wday == 3 && t->hour == 12 && t->min == 30 && t->action == 2;
    QVERIFY(found);
    QVERIFY(sim.value([](DeviceSim &s) { return s.model().malformedBodies(); }).isEmpty());
}

void TestScheduler::demonstration()
{
    MainWindow window(appTestOptions());
    m_dialogs.install();
    QVERIFY(showExposed(window, QSize(1000, 700)));
    Controller &d = window.controller();
    window.gotoAccount(-1);
    QCOMPARE(d.demo, 1);
    SchedulerScreen screen(d);
    screen.show();
    screen.formShow();
    QTRY_VERIFY(screen.loaded());
    const int count = int(screen.schedules().size());
    QVERIFY(count >= 1);
    QList<int> numbers;
    for (const SchedulerListItem *s : screen.schedules())
        numbers << s->nr;
    // The house's own alarm clock is numbered 0: a tap on its row opens it like any other.
    QVERIFY(numbers.contains(0));
    QVERIFY(screen.selectSchedule(0));
    QVERIFY(screen.workingCopy());
    QCOMPARE(screen.workingCopy()->nr, 0);
    QCOMPARE(screen.detail()->hourSpin->value(), 6);
    QCOMPARE(screen.detail()->minuteSpin->value(), 50);
    screen.cancelClicked();
    QTRY_VERIFY(!screen.workingCopy());
    QVERIFY(screen.selectNewSchedule());
    screen.detail()->nameEdit->setText(QStringLiteral("Morning"));
    emit screen.detail()->nameEdit->textEdited(screen.detail()->nameEdit->text());
    screen.detail()->hourSpin->setValue(7);
    screen.detail()->minuteSpin->setValue(5);
    screen.okClicked();
    QTRY_COMPARE(int(screen.schedules().size()), count + 1);
    int morning = 0;
    for (const SchedulerListItem *s : screen.schedules())
        if (s->name == QLatin1String("Morning"))
            morning = s->nr;
    // The number it was saved with, never the 1 of "Add schedule".
    QCOMPARE(morning, -2);
    QVERIFY(!numbers.contains(morning));
    QVERIFY(m_dialogs.warnings.isEmpty());
    // Opened again by its number, it is that schedule, and a change saves it, not a copy.
    QVERIFY(screen.selectSchedule(morning));
    QVERIFY(screen.workingCopy());
    QCOMPARE(screen.workingCopy()->name, QStringLiteral("Morning"));
    QCOMPARE(screen.detail()->hourSpin->value(), 7);
    QCOMPARE(screen.detail()->minuteSpin->value(), 5);
    screen.detail()->minuteSpin->setValue(20);
    screen.okClicked();
    QTRY_VERIFY(!screen.workingCopy());
    const auto minuteOf = [&screen, morning] {
        for (const SchedulerListItem *s : screen.schedules())
            if (s->nr == morning)
                return s->minute;
        return -1;
    };
    QTRY_COMPARE(minuteOf(), 20);
    QCOMPARE(int(screen.schedules().size()), count + 1);
    QVERIFY(m_dialogs.warnings.isEmpty());
}

void TestScheduler::grabs_data()
{
    QTest::addColumn<int>("design");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("weekScheduler");
    QTest::addColumn<QString>("sunrise");
    QTest::newRow("classic en") << 0 << "en" << "Week scheduler" << "Sunrise";
    QTest::newRow("design one en") << 1 << "en" << "Week scheduler" << "Sunrise";
    QTest::newRow("classic de") << 0 << "de" << "Wochenzeitplan" << "Sonnenaufgang";
    QTest::newRow("design one de") << 1 << "de" << "Wochenzeitplan" << "Sonnenaufgang";
}

// The list, a standard schedule's detail and a week grid as the user sees them, in both designs
// and two languages (grabs kept for a look); the texts in the language, the grid's colours
// where the times are.
void TestScheduler::grabs()
{
    QFETCH(int, design);
    QFETCH(QString, lang);
    QFETCH(QString, weekScheduler);
    QFETCH(QString, sunrise);
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    // After the window, which takes the account's language and design.
    QVERIFY(loadLanguage(lang));
    setCurrentLanguage(lang);
    Design::setDesign(design, 1, false, false);
    SchedulerScreen screen(*Controller::instance());
    QVERIFY(open(window, sim, screen));
    const QString dir = QStringLiteral(HOVRA_GRAB_DIR);
    QDir().mkpath(dir);
    const QString stem = QStringLiteral("%1/scheduler-%2-%3").arg(dir, design ? QStringLiteral("d1") : QStringLiteral("classic"), lang);
    const QStringList rows = screen.rowTexts();
    QVERIFY2(rows.contains(QStringLiteral("Heating week - ") + weekScheduler), qPrintable(rows.join(QLatin1Char('\n'))));
    QVERIFY(std::any_of(rows.begin(), rows.end(), [&](const QString &r) {
        return r.startsWith(QStringLiteral("Garden lights at dawn - ") + sunrise);
    }));
    QVERIFY(screen.grab().save(stem + QStringLiteral("-list.png")));
    QVERIFY(screen.selectSchedule(5));
    QVERIFY(screen.grab().save(stem + QStringLiteral("-detail.png")));
    QVERIFY(screen.selectSchedule(3));
    ScheduleGrid *grid = screen.grid();
    const QImage g = grid->grab().toImage();
    QVERIFY(g.save(stem + QStringLiteral("-week.png")));
    // Monday 06:30: the first action's own colour (red); Tuesday 03:00: still the second
    // action's (Monday 22:00 "Night", blue) lighter colour.
    const auto at = [&](int column, int hour) {
        // The right end of the cell, clear of the label's text.
        return g.pixel(ScheduleGrid::kHourColumn + column * grid->columnWidth() + grid->columnWidth() - 5,
                       ScheduleGrid::kHeader + hour * ScheduleGrid::kRowHeight + 7);
    };
    QCOMPARE(QColor(at(0, 6)).rgb(), QColor::fromRgba(ScheduleGrid::actionColor(QStringLiteral("red"), false)).rgb());
    QCOMPARE(QColor(at(1, 3)).rgb(), QColor::fromRgba(ScheduleGrid::actionColor(QStringLiteral("blue"), true)).rgb());
    QVERIFY(screen.grab().save(stem + QStringLiteral("-grid.png")));
    loadLanguage(QStringLiteral("en"));
    setCurrentLanguage(QStringLiteral("en"));
    Design::setDesign(0, 1, false, false);
}

void TestScheduler::clockFacePoints_data()
{
    QTest::addColumn<double>("degrees"); // clockwise from twelve o'clock
    QTest::addColumn<QString>("time");
    QTest::newRow("top") << 0.0 << "0:00";
    QTest::newRow("right") << 90.0 << "3:00";
    QTest::newRow("bottom") << 180.0 << "6:00";
    QTest::newRow("left") << 270.0 << "9:00";
    QTest::newRow("a quarter past four") << 127.5 << "4:15";
    QTest::newRow("rounded to five minutes") << 128.6 << "4:15";
    QTest::newRow("just before twelve rounds up to it") << 359.0 << "0:00";
    QTest::newRow("ten to eleven") << 325.0 << "10:50";
}

void TestScheduler::clockFacePoints()
{
    QFETCH(double, degrees);
    QFETCH(QString, time);
    const double a = degrees * std::numbers::pi / 180.0;
    const QPointF p(70 + 50 * std::sin(a), 70 - 50 * std::cos(a));
    const auto [h, m] = ClockFace::timeAt(p, QSizeF(140, 140));
    QCOMPARE(QStringLiteral("%1:%2").arg(h).arg(m, 2, 10, QLatin1Char('0')), time);
}

// The clock face and "+12" set the time; the calendar fills the date fields and follows them.
void TestScheduler::clockAndCalendar()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    SchedulerScreen screen(*Controller::instance());
    QVERIFY(open(window, sim, screen));
    QVERIFY(screen.selectSchedule(8));
    ClockFace *face = screen.detail()->clockFace;
    QVERIFY(face->isVisible());
    // A click at three o'clock.
    QTest::mouseClick(face, Qt::LeftButton, {}, QPoint(face->width() - 8, face->height() / 2));
    QCOMPARE(screen.detail()->hourSpin->value(), 3);
    QCOMPARE(screen.detail()->minuteSpin->value(), 0);
    screen.detail()->plus12Button->click();
    QCOMPARE(screen.detail()->hourSpin->value(), 15);
    // The bottom of the face is six; "+12" makes it 18:00.
    QTest::mouseClick(face, Qt::LeftButton, {}, QPoint(face->width() / 2, face->height() - 8));
    QCOMPARE(screen.detail()->hourSpin->value(), 6);
    QCOMPARE(screen.detail()->minuteSpin->value(), 0);
    screen.detail()->plus12Button->click();
    QCOMPARE(screen.detail()->hourSpin->value(), 18);
    screen.detail()->plus12Button->click();
    QCOMPARE(screen.detail()->hourSpin->value(), 18);
    QCOMPARE(screen.workingCopy()->hour, 18);
    // The calendar fills year, month and day.
    const QDate day(screen.detail()->yearSpin->maximum() - 1, 5, 17);
    screen.detail()->calendar->setSelectedDate(day);
    emit screen.detail()->calendar->clicked(day);
    QCOMPARE(screen.detail()->yearSpin->value(), day.year());
    QCOMPARE(screen.detail()->monthSpin->value(), 5);
    QCOMPARE(screen.detail()->daySpin->value(), 17);
    // A date field moves the calendar.
    QCOMPARE(screen.workingCopy()->hour, 18);
    screen.detail()->daySpin->setValue(3);
    QCOMPARE(screen.detail()->calendar->selectedDate(), QDate(day.year(), 5, 3));
    QCOMPARE(screen.workingCopy()->hour, 18);
    screen.okClicked();
    QTRY_VERIFY(!screen.workingCopy());
    QTRY_COMPARE(deviceSchedule(sim, 8).value("hour"), QStringLiteral("18"));
    const auto saved = deviceSchedule(sim, 8);
    QCOMPARE(saved.value("hour"), QStringLiteral("18"));
    QCOMPARE(saved.value("minute"), QStringLiteral("0"));
    QCOMPARE(saved.value("year"), QString::number(day.year()));
}

void TestScheduler::usableAtEverySize_data()
{
    QTest::addColumn<int>("design");
    QTest::addColumn<QSize>("size");
    for (int design : {0, 1})
        for (QSize size : {QSize(400, 650), QSize(780, 550), QSize(1280, 800)})
            QTest::addRow("%s %dx%d", design ? "design one" : "classic", size.width(), size.height())
                << design << size;
}

// At the default window's size, at the size the screens were made for and full screen, in both
// designs: the list, standard schedules (with an object, with a period), a week schedule and
// its two popups have no buttons over each other and no text, field, calendar or clock cut
// (grabs kept for a look).
void TestScheduler::usableAtEverySize()
{
    QFETCH(int, design);
    QFETCH(QSize, size);
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    Design::setDesign(design, design ? 4 : 1, false, false);
    SchedulerScreen screen(*Controller::instance());
    screen.resize(size);
    QVERIFY(open(window, sim, screen));
    screen.resize(size);
    const QString stem = ScreenGeometry::grabStem(QStringLiteral(HOVRA_GRAB_DIR), QStringLiteral("scheduler-fit"), design, size);
    int faultCount = 0;
    const auto check = [&](const char *view) {
        // Judged once the scene lists have built their cells and the layouts have been applied.
        const auto listsBuilt = [&screen] {
            const QList<SceneList *> lists = screen.findChildren<SceneList *>();
            return std::none_of(lists.cbegin(), lists.cend(),
                                [](const SceneList *l) { return l->isVisible() && l->rebuildPending(); });
        };
        QTRY_VERIFY(listsBuilt());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QStringList faults = ScreenGeometry::grabAndJudge(&screen, stem, QLatin1String(view));
        for (const QString &f : faults)
            qWarning("%s", qPrintable(f));
        faultCount += int(faults.size());
    };
    check("list");
    QVERIFY(screen.selectSchedule(5));
    check("object");
    QVERIFY(screen.selectSchedule(7));
    check("period");
    QVERIFY(screen.selectSchedule(8));
    check("standard");
    screen.detail()->showActionChooser(true);
    check("chooser");
    screen.detail()->showActionChooser(false);
    QVERIFY(screen.selectSchedule(3));
    check("week");
    screen.openTimePopup(3, 12, 0);
    check("timepopup");
    screen.closePopups();
    screen.openActionPopup(0);
    check("actionpopup");
    screen.actionPopup()->chooseButton->click();
    check("actionchooser");
    screen.closePopups();
    QVERIFY(screen.selectSchedule(4));
    check("day");
    Design::setDesign(0, 1, false, false);
    QVERIFY2(faultCount == 0, qPrintable(QStringLiteral("%1 faults, listed above").arg(faultCount)));
}

// In the default window the list and the detail take turns: a row opens the detail in the
// list's place; Cancel (nothing changed) leads back to the list. Side by side from 780 on.
void TestScheduler::narrowListThenDetail()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    SchedulerScreen screen(*Controller::instance());
    screen.resize(400, 650);
    QVERIFY(open(window, sim, screen));
    screen.resize(400, 650);
    QVERIFY(screen.listShown());
    QVERIFY(!screen.detailShown());
    QVERIFY(screen.selectSchedule(2));
    QVERIFY(!screen.listShown());
    QVERIFY(screen.detailShown());
    screen.cancelClicked();
    QVERIFY(screen.listShown());
    QVERIFY(!screen.detailShown());
    QVERIFY(m_dialogs.questions.isEmpty());
    // The same row again opens it again.
    QVERIFY(screen.selectSchedule(2));
    QVERIFY(screen.detailShown());
    screen.resize(780, 550);
    QVERIFY(screen.listShown());
    QVERIFY(screen.detailShown());
}

// The rows' colours (dark green, dark red, navy, black: meant for a light list) are readable on
// the dark scheme's list: a contrast of 4.5 at least against the list's background as drawn.
void TestScheduler::rowsReadableOnDarkScheme()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    Design::setDesign(1, 4, false, false);
    QVERIFY(Design::isDarkScheme());
    SchedulerScreen screen(*Controller::instance());
    QVERIFY(open(window, sim, screen));
    const QImage drawn = screen.list->viewport()->grab().toImage();
    QStringList poor;
    for (int i = 0; i < screen.list->count(); ++i) {
        QListWidgetItem *row = screen.list->item(i);
        const QRect r = screen.list->visualItemRect(row);
        if (r.bottom() >= drawn.height())
            break;
        const QColor background = drawn.pixelColor(r.right() - 2, r.top() + 2);
        const QColor text = row->foreground().color();
        const double contrast = ScreenStyle::contrast(text, background);
        if (contrast < 4.5)
            poor << QStringLiteral("%1: %2 on %3 (%4)").arg(row->text(), text.name(), background.name()).arg(contrast);
    }
    Design::setDesign(0, 1, false, false);
    QVERIFY2(poor.isEmpty(), qPrintable(poor.join(QLatin1Char('\n'))));
}

// Schedule A saved on the way to B: A's answer neither clears B's changes nor opens A again.
void TestScheduler::saveAnswerTouchesOnlyItsSchedule()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    SchedulerScreen screen(*Controller::instance());
    QVERIFY(open(window, sim, screen));
    QVERIFY(screen.selectSchedule(5));
    screen.detail()->nameEdit->setText(QStringLiteral("Dawn lights"));
    emit screen.detail()->nameEdit->textEdited(screen.detail()->nameEdit->text());
    m_dialogs.answer = true;
    QVERIFY(screen.selectSchedule(2));
    QCOMPARE(m_dialogs.questions, QStringList{QStringLiteral("Schedule has changed, save the changed?")});
    // B changed before A's answer is in.
    QTRY_COMPARE(screen.workingCopy()->nr, 2);
    screen.detail()->nameEdit->setText(QStringLiteral("Evening, later"));
    emit screen.detail()->nameEdit->textEdited(screen.detail()->nameEdit->text());
    QVERIFY(screen.changed());
    QTRY_COMPARE(deviceSchedule(sim, 5).value("name"), QStringLiteral("Dawn lights"));
    // The list is read again after A's save.
    QTRY_VERIFY(listsName(screen, QStringLiteral("Dawn lights")));
    QCOMPARE(screen.workingCopy()->nr, 2);
    QCOMPARE(screen.workingCopy()->name, QStringLiteral("Evening, later"));
    QVERIFY(screen.changed());
    QCOMPARE(screen.list->scheduleNumber(screen.list->currentItem()), 2);
    QCOMPARE(deviceSchedule(sim, 2).value("name"), QStringLiteral("Evening scene"));
}

void TestScheduler::failedSaveOnTheWayBringsTheCopyBack_data()
{
    QTest::addColumn<bool>("refused"); // else the device is gone
    QTest::newRow("refused") << true;
    QTest::newRow("connection lost") << false;
}

// Saved on the way to another schedule and not taken: the error, then the edited copy again.
void TestScheduler::failedSaveOnTheWayBringsTheCopyBack()
{
    QFETCH(bool, refused);
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    SchedulerScreen screen(*Controller::instance());
    QVERIFY(open(window, sim, screen));
    QVERIFY(screen.selectSchedule(5));
    screen.detail()->nameEdit->setText(QStringLiteral("Dawn lights"));
    emit screen.detail()->nameEdit->textEdited(screen.detail()->nameEdit->text());
    screen.detail()->dayButtons[2]->click();
    const int wday = screen.workingCopy()->wday;
    if (refused)
        sim.call([](DeviceSim &s) { s.model().refuseSchedules = true; });
    else
        sim.stop();
    m_dialogs.answer = true;
    QVERIFY(screen.selectSchedule(2));
    // (A lost connection may be told first.)
    QTRY_VERIFY(m_dialogs.warnings.contains(QStringLiteral("Error saving schedule")));
    QVERIFY(screen.workingCopy());
    QCOMPARE(screen.workingCopy()->nr, 5);
    QCOMPARE(screen.workingCopy()->name, QStringLiteral("Dawn lights"));
    QCOMPARE(screen.workingCopy()->wday, wday);
    QCOMPARE(screen.detail()->nameEdit->text(), QStringLiteral("Dawn lights"));
    QVERIFY(screen.changed());
    QCOMPARE(screen.list->scheduleNumber(screen.list->currentItem()), 5);
    if (refused)
        QCOMPARE(deviceSchedule(sim, 5).value("name"), QStringLiteral("Garden lights at dawn"));
}

// The time and action popups edit the schedule they were opened on: they lie over the screen,
// and they close when the schedule or its type changes; their OK then changes nothing.
void TestScheduler::popupsFollowTheirSchedule()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    SchedulerScreen screen(*Controller::instance());
    QVERIFY(open(window, sim, screen));
    QVERIFY(screen.selectSchedule(3));
    const int last = int(screen.workingCopy()->times.size()) - 1;
    screen.openTimePopup(7, 18, last);
    QVERIFY(screen.timePopupOpen());
    // Nothing under it can be reached.
    QWidget *underList = screen.childAt(screen.list->geometry().center());
    QVERIFY(underList && !screen.list->isAncestorOf(underList) && underList != screen.list);
    // Another schedule (a day schedule with fewer times) chosen anyway: the popup goes.
    QVERIFY(screen.selectSchedule(4));
    QVERIFY(!screen.timePopupOpen());
    const size_t dayTimes = screen.workingCopy()->times.size();
    QVERIFY(int(dayTimes) <= last);
    screen.timePopupOk();
    QCOMPARE(screen.workingCopy()->times.size(), dayTimes);
    QVERIFY(!screen.changed());

    // The action popup, then the type changes to standard: the popup goes, no action comes back.
    screen.openActionPopup(1);
    QVERIFY(screen.actionPopupOpen());
    screen.detail()->typeCombo->setCurrentIndex(screen.detail()->typeCombo->findData(0));
    QCOMPARE(screen.workingCopy()->stype, 0);
    QVERIFY(!screen.actionPopupOpen());
    const size_t actions = screen.workingCopy()->actions.size();
    screen.actionPopupOk();
    screen.actionPopupRemove();
    QCOMPARE(screen.workingCopy()->actions.size(), actions);
    QCOMPARE(screen.workingCopy()->stype, 0);
}

// Edit A, go to B answering "Yes" (A is saved), press Delete on B; A's answer and the list read
// again arrive while "Are you sure?" waits. OK deletes B, never A.
void TestScheduler::deleteActsOnTheScheduleAskedAbout()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    SchedulerScreen screen(*Controller::instance());
    QVERIFY(open(window, sim, screen));
    QVERIFY(screen.selectSchedule(5));
    screen.detail()->nameEdit->setText(QStringLiteral("Dawn lights"));
    emit screen.detail()->nameEdit->textEdited(screen.detail()->nameEdit->text());
    m_dialogs.answer = true;
    QVERIFY(screen.selectSchedule(2));
    QTRY_COMPARE(screen.workingCopy()->nr, 2);
    // "Are you sure?" stays open while A's save is answered and the list read again.
    QuestionAnswer reply;
    dialogHooks().okCancel = [&](const QString &, const QString &text, QuestionAnswer answer) {
        m_dialogs.questions << text;
        reply = std::move(answer);
    };
    screen.deleteClicked();
    QVERIFY(reply);
    QTRY_VERIFY(listsName(screen, QStringLiteral("Dawn lights")));
    reply(true);
    QTRY_VERIFY(!deviceNumbers(sim).contains(2));
    QVERIFY(deviceNumbers(sim).contains(5));
    QCOMPARE(deviceSchedule(sim, 5).value("name"), QStringLiteral("Dawn lights"));
    QTRY_VERIFY(!screen.workingCopy());
}

// A schedule numbered 1 is a schedule, not "Add schedule": it opens, and a change saves it
// under its number (no second schedule).
void TestScheduler::scheduleNumberedOneOpens()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    SchedulerScreen screen(*Controller::instance());
    QVERIFY(open(window, sim, screen));
    const QList<int> before = deviceNumbers(sim);
    QVERIFY(screen.selectSchedule(1));
    QCOMPARE(screen.workingCopy()->name, QStringLiteral("Wake up"));
    QCOMPARE(screen.detail()->nameEdit->text(), QStringLiteral("Wake up"));
    QCOMPARE(screen.detail()->hourSpin->value(), 6);
    screen.detail()->minuteSpin->setValue(50);
    screen.okClicked();
    QTRY_VERIFY(!screen.workingCopy());
    QTRY_COMPARE(deviceSchedule(sim, 1).value("minute"), QStringLiteral("50"));
    QCOMPARE(deviceNumbers(sim), before);
    // "Add schedule" still opens a new one.
    QVERIFY(screen.selectNewSchedule());
    QCOMPARE(screen.workingCopy()->name, QStringLiteral("Add schedule"));
    QCOMPARE(screen.workingCopy()->componentID, -2);
}

// From "*" (every year) one step up is this year, and it is saved as this year.
void TestScheduler::yearStepsFromEveryYearToThisYear()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    SchedulerScreen screen(*Controller::instance());
    QVERIFY(open(window, sim, screen));
    QVERIFY(screen.selectSchedule(1));
    QSpinBox *year = screen.detail()->yearSpin;
    QCOMPARE(year->text(), QStringLiteral("*"));
    const int now = Clock::now().date().year();
    QCOMPARE(year->minimum(), now - 1);
    year->stepUp();
    QCOMPARE(year->value(), now);
    QCOMPARE(year->text(), QString::number(now));
    screen.okClicked();
    QTRY_COMPARE(deviceSchedule(sim, 1).value("year"), QString::number(now));
}

// Shown again, the screen starts afresh: no schedule open or chosen, and the answer to a save
// sent before does not reach it.
void TestScheduler::showingAgainStartsAfresh()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    SchedulerScreen screen(*Controller::instance());
    QVERIFY(open(window, sim, screen));
    QVERIFY(screen.selectSchedule(5));
    screen.detail()->nameEdit->setText(QStringLiteral("Dawn lights"));
    emit screen.detail()->nameEdit->textEdited(screen.detail()->nameEdit->text());
    m_dialogs.answer = true;
    QVERIFY(screen.selectSchedule(2));
    QTRY_COMPARE(deviceSchedule(sim, 5).value("name"), QStringLiteral("Dawn lights"));
    screen.formShow();
    QTRY_VERIFY(screen.loaded());
    QVERIFY(!screen.workingCopy());
    QVERIFY(!screen.changed());
    QVERIFY(screen.list->selectedItems().isEmpty());
    QVERIFY(!screen.detailShown());
    // A save on its way when the screen is shown again: its answer finds nobody.
    QVERIFY(screen.selectSchedule(6));
    screen.detail()->minuteSpin->setValue(0);
    screen.detail()->nameEdit->setText(QStringLiteral("Pump"));
    emit screen.detail()->nameEdit->textEdited(screen.detail()->nameEdit->text());
    screen.okClicked();
    screen.formShow();
    QTRY_VERIFY(screen.loaded());
    QVERIFY(screen.selectSchedule(2));
    QTRY_COMPARE(deviceSchedule(sim, 6).value("name"), QStringLiteral("Pump"));
    // Its answer handled (and dropped).
    QTRY_COMPARE(Controller::instance()->pendingCount(), 0);
    QVERIFY(screen.workingCopy());
    QCOMPARE(screen.workingCopy()->nr, 2);
}

QTEST_MAIN(TestScheduler)
#include "tst_scheduler.moc"
