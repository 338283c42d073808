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
#include "Settings.h"
#include "TrackBar.h"
#include "ClockFace.h"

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
    QVERIFY(screen.offsetSpin->isVisible());
    QCOMPARE(screen.offsetSpin->value(), -30);
    // One step up from -30 is -15; another to 0.
    screen.offsetSpin->stepUp();
    QCOMPARE(screen.offsetSpin->value(), -15);
    // Weekdays: Monday and Sunday off.
    screen.dayButtons[0]->click();
    screen.dayButtons[6]->click();
    // Enabled instead of depending on an object.
    screen.enableCombo->setCurrentIndex(0);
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
    QVERIFY(screen.selectSchedule(1));
    screen.nameEdit->setText(QStringLiteral("Reading <lamp> & more"));
    emit screen.nameEdit->textEdited(screen.nameEdit->text());
    screen.hourSpin->setValue(21);
    screen.minuteSpin->setValue(30);
    screen.showActionChooser(true);
    SceneList *chooser = screen.actionChooser();
    QTRY_VERIFY(!chooser->rebuildPending());
    SceneListItem *lamp = nullptr;
    for (SceneListItem *i : chooser->currentItems())
        if (i->id == 18 && i->rtype == 1)
            lamp = i;
    QVERIFY(lamp);
    QVERIFY(chooser->onPartSelectItem);
    chooser->onPartSelectItem(lamp);
    SceneList *target = screen.targetEditor();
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
    QCOMPARE(screen.yearSpin->value(), 2024);
    screen.minuteSpin->setValue(15);
    screen.okClicked();
    QTRY_VERIFY(!screen.workingCopy());
    QTRY_COMPARE(deviceSchedule(sim, 8).value("minute"), QStringLiteral("15"));
    QCOMPARE(deviceSchedule(sim, 8).value("year"), QStringLiteral("2024"));
    // Set to "every year" by the user, it is saved as 0.
    QTRY_VERIFY(screen.selectSchedule(8));
    screen.yearSpin->setValue(screen.yearSpin->minimum());
    QCOMPARE(screen.yearSpin->text(), QStringLiteral("*"));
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
    // Depending on an object, with none chosen: refused with a reason, nothing sent.
    QVERIFY(screen.selectSchedule(1));
    screen.enableCombo->setCurrentIndex(2);
    screen.objectCombo->setCurrentIndex(0);
    screen.okClicked();
    QCOMPARE(m_dialogs.warnings.size(), 1);
    QVERIFY(screen.workingCopy());
    QVERIFY(screen.changed());
    QCOMPARE(deviceSchedule(sim, 1), before);
    // The object chosen, the device gone: the save fails, the edits stay.
    screen.objectCombo->setCurrentIndex(1);
    sim.stop();
    m_dialogs.warnings.clear();
    screen.okClicked();
    QTRY_COMPARE(m_dialogs.warnings, QStringList{QStringLiteral("Error saving schedule")});
    QVERIFY(screen.workingCopy());
    QVERIFY(screen.changed());
    QCOMPARE(screen.workingCopy()->enabled, 2);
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
    QVERIFY(!screen.hourSpin->isVisible());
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
    for (SceneListItem *i : screen.actionPopupChooser()->items())
        if (i->id == 11 && i->rtype == 0)
            ceiling = i;
    QVERIFY(ceiling);
    screen.actionPopupChooser()->onPartSelectItem(ceiling);
    screen.actionName->setText(QStringLiteral("Light on"));
    screen.actionColour->setCurrentIndex(screen.actionColour->findData(QStringLiteral("green")));
    QTRY_VERIFY(screen.actionPopupTarget()->cells().size() == 1);
    screen.actionPopupTarget()->cells().first()->selectCell(nullptr); // the switch: on
    screen.actionPopupOk();
    QVERIFY(!screen.actionPopupOpen());
    QCOMPARE(w->actions.size(), actions + 1);
    QCOMPARE(w->actions.back()->color, QStringLiteral("green"));
    QCOMPARE(w->actions.back()->componentID, 11);
    QCOMPARE(w->actions.back()->ivalue, 1);

    // A time for it on Wednesday at 12:30.
    screen.openTimePopup(3, 12, -1);
    QVERIFY(screen.timePopupOpen());
    screen.timeAction->setCurrentIndex(3);
    screen.timeMinute->setValue(30);
    screen.timePopupOk();
    QCOMPARE(w->times.size(), times + 1);
    const auto &added = w->times.back();
    QCOMPARE(QList<int>({added->action, added->wday, added->hour, added->min}), QList<int>({3, 3, 12, 30}));

    // Cancel keeps nothing of an open popup.
    screen.openTimePopup(3, 12, int(w->times.size()) - 1);
    screen.timeHour->setValue(20);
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
    QVERIFY(screen.selectSchedule(1));
    screen.nameEdit->setText(QStringLiteral("Morning"));
    emit screen.nameEdit->textEdited(screen.nameEdit->text());
    screen.hourSpin->setValue(7);
    screen.minuteSpin->setValue(5);
    screen.okClicked();
    QTRY_COMPARE(int(screen.schedules().size()), count + 1);
    bool found = false;
    for (const SchedulerListItem *s : screen.schedules())
        if (s->name == QLatin1String("Morning")) {
            found = true;
            QCOMPARE(s->nr, -2); // the number it was saved with, never the 1 of "Add schedule"
            QCOMPARE(s->hour, 7);
            QCOMPARE(s->minute, 5);
        }
    QVERIFY(found);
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
        return g.pixel(ScheduleGrid::kHourColumn + column * ScheduleGrid::kWeekColumn + 60,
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
    ClockFace *face = screen.clockFace;
    QVERIFY(face->isVisible());
    // A click at three o'clock.
    QTest::mouseClick(face, Qt::LeftButton, {}, QPoint(face->width() - 8, face->height() / 2));
    QCOMPARE(screen.hourSpin->value(), 3);
    QCOMPARE(screen.minuteSpin->value(), 0);
    screen.plus12Button->click();
    QCOMPARE(screen.hourSpin->value(), 15);
    // The bottom of the face is six; "+12" makes it 18:00.
    QTest::mouseClick(face, Qt::LeftButton, {}, QPoint(face->width() / 2, face->height() - 8));
    QCOMPARE(screen.hourSpin->value(), 6);
    QCOMPARE(screen.minuteSpin->value(), 0);
    screen.plus12Button->click();
    QCOMPARE(screen.hourSpin->value(), 18);
    screen.plus12Button->click();
    QCOMPARE(screen.hourSpin->value(), 18);
    QCOMPARE(screen.workingCopy()->hour, 18);
    // The calendar fills year, month and day.
    const QDate day(screen.yearSpin->maximum() - 1, 5, 17);
    screen.calendar->setSelectedDate(day);
    emit screen.calendar->clicked(day);
    QCOMPARE(screen.yearSpin->value(), day.year());
    QCOMPARE(screen.monthSpin->value(), 5);
    QCOMPARE(screen.daySpin->value(), 17);
    // A date field moves the calendar.
    QCOMPARE(screen.workingCopy()->hour, 18);
    screen.daySpin->setValue(3);
    QCOMPARE(screen.calendar->selectedDate(), QDate(day.year(), 5, 3));
    QCOMPARE(screen.workingCopy()->hour, 18);
    screen.okClicked();
    QTRY_VERIFY(!screen.workingCopy());
    QTRY_COMPARE(deviceSchedule(sim, 8).value("hour"), QStringLiteral("18"));
    const auto saved = deviceSchedule(sim, 8);
    QCOMPARE(saved.value("hour"), QStringLiteral("18"));
    QCOMPARE(saved.value("minute"), QStringLiteral("0"));
    QCOMPARE(saved.value("year"), QString::number(day.year()));
}

QTEST_MAIN(TestScheduler)
#include "tst_scheduler.moc"
