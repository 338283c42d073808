/*
 * Builds and drives the form that edits one schedule's working copy in place. showSchedule points
 * the form at a copy, and showValues writes every field from it while m_filling is set, so the
 * signals those writes raise change nothing. Each change by the user goes through edited():
 * readValues writes the fields back into the copy, showValues shows the result (fields appear,
 * hide or snap to what was stored), and onEdited tells the screen. m_yearEdited and m_timeEdited
 * decide whether the year and the time are read back at all, so values the fields cannot show
 * survive. What setChoices stores is read by showValues, so it takes effect at the next
 * showSchedule or showValues.
 */
#include "ScheduleDetail.h"

#include "Clock.h"
#include "ClockFace.h"
#include "SceneList.h"
#include "ScheduleEditing.h"
#include "ScheduleTimesEditor.h"
#include "ScreenStyle.h"
#include "ScreenTexts.h"
#include "SunOffsetSpin.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCharFormat>

namespace {

// Below this width the rows stack their parts.
constexpr int kNarrowWidth = 560;
// Enable modes in the order the combo lists them.
constexpr int kEnableModes[4] = {1, 0, 2, 3};

// A date part field from 0 to max, where 0 shows as "*" and is kept as 0 in the stored number.
QSpinBox *dateSpin(QWidget *parent, int max)
{
    auto *s = new QSpinBox(parent);
    s->setRange(0, max);
    s->setSpecialValueText(QStringLiteral("*"));
    return s;
}

// Packs the three fields into one yyyymmdd number: year 0 ("*"), month 3 and day 15 give 315.
int dateOf(const QSpinBox *d, const QSpinBox *m, const QSpinBox *y)
{
    return y->value() * 10000 + m->value() * 100 + d->value();
}

// The inverse of dateOf: 315 gives year 0, month 3 and day 15; parts outside a spin's range are
// clamped by the spin.
void setDate(int yyyymmdd, QSpinBox *d, QSpinBox *m, QSpinBox *y)
{
    y->setValue(yyyymmdd / 10000);
    m->setValue(yyyymmdd / 100 % 100);
    d->setValue(yyyymmdd % 100);
}

// Appends a new horizontal row to into and returns it for filling.
QHBoxLayout *row(QVBoxLayout *into)
{
    auto *r = new QHBoxLayout;
    into->addLayout(r);
    return r;
}

} // namespace

// build creates every field before retranslate fills their texts and combo items; its showValues
// does nothing until a schedule is shown.
ScheduleDetail::ScheduleDetail(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("scheduledetail"));
    build();
    retranslate();
}

ScheduleDetail::~ScheduleDetail()
{
    // The lists go before the items they show.
    m_targetEditor.reset();
    m_chooser.reset();
}

// The year from Clock, used to bound the year field and to convert it in yearFromField.
int ScheduleDetail::currentYear() const
{
    return Clock::now().date().year();
}

// Creates the widgets, places them and wires their signals. caption registers a label in
// m_captions for the size policy set at the end; turning registers a row in m_turningRows so
// arrange can flip its direction. The standard-only fields live in m_standard and the period
// fields in m_period, so showValues can show or hide each group as one widget.
void ScheduleDetail::build()
{
    auto *outer = new QVBoxLayout(this);
    const auto caption = [this](QLabel *&l) {
        l = new QLabel(this);
        m_captions << l;
        return l;
    };
    const auto turning = [this](QBoxLayout *r) {
        m_turningRows << r;
        return r;
    };

    nameEdit = new QLineEdit(this);
    QHBoxLayout *nameRow = row(outer);
    turning(nameRow);
    nameRow->addWidget(caption(m_nameCaption));
    nameRow->addWidget(nameEdit, 1);
    typeCombo = new QComboBox(this);
    row(outer)->addWidget(typeCombo, 1);

    enableCombo = new QComboBox(this);
    objectCombo = new QComboBox(this);
    invertCheck = new QCheckBox(this);
    QHBoxLayout *enableRow = row(outer);
    turning(enableRow);
    enableRow->addWidget(caption(m_enableCaption));
    enableRow->addWidget(enableCombo, 1);
    enableRow->addWidget(objectCombo, 1);
    enableRow->addWidget(invertCheck);

    m_period = new QWidget(this);
    auto *period = new QHBoxLayout(m_period);
    period->setContentsMargins(0, 0, 0, 0);
    turning(period);
    fromDay = dateSpin(m_period, 31);
    fromMonth = dateSpin(m_period, 12);
    fromYear = dateSpin(m_period, 2100);
    toDay = dateSpin(m_period, 31);
    toMonth = dateSpin(m_period, 12);
    toYear = dateSpin(m_period, 2100);
    m_fromLabel = new QLabel(m_period);
    m_toLabel = new QLabel(m_period);
    auto *from = new QHBoxLayout;
    from->addWidget(m_fromLabel);
    from->addWidget(fromDay);
    from->addWidget(fromMonth);
    from->addWidget(fromYear);
    auto *to = new QHBoxLayout;
    to->addWidget(m_toLabel);
    to->addWidget(toDay);
    to->addWidget(toMonth);
    to->addWidget(toYear);
    period->addLayout(from);
    period->addLayout(to);
    outer->addWidget(m_period);

    m_standard = new QWidget(this);
    auto *standard = new QVBoxLayout(m_standard);
    standard->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_standard);
    daySpin = dateSpin(m_standard, 31);
    monthSpin = dateSpin(m_standard, 12);
    yearSpin = dateSpin(m_standard, 2100);
    QHBoxLayout *dateRow = row(standard);
    m_dateCaption = new QLabel(m_standard);
    m_captions << m_dateCaption;
    dateRow->addWidget(m_dateCaption);
    dateRow->addWidget(daySpin, 1);
    dateRow->addWidget(monthSpin, 1);
    dateRow->addWidget(yearSpin, 1);

    m_weekdaysCaption = new QLabel(m_standard);
    m_captions << m_weekdaysCaption;
    standard->addWidget(m_weekdaysCaption);
    m_days = new QGridLayout;
    standard->addLayout(m_days);
    // Each weekday button edits the working copy straight through toggleDay, not through edited().
    for (int i = 0; i < 7; ++i) {
        dayButtons[i] = new QPushButton(m_standard);
        dayButtons[i]->setCheckable(true);
        connect(dayButtons[i], &QPushButton::clicked, this, [this, i] { toggleDay(i); });
    }

    whenCombo = new QComboBox(m_standard);
    hourSpin = new QSpinBox(m_standard);
    // The minimum -1 shows as "*" for an hour or minute left open.
    hourSpin->setRange(-1, 23);
    hourSpin->setSpecialValueText(QStringLiteral("*"));
    minuteSpin = new QSpinBox(m_standard);
    minuteSpin->setRange(-1, 59);
    minuteSpin->setSpecialValueText(QStringLiteral("*"));
    offsetSpin = new SunOffsetSpin(m_standard);
    plus12Button = new QPushButton(QStringLiteral("+12"), m_standard);
    QHBoxLayout *timeRow = row(standard);
    turning(timeRow);
    m_timeCaption = new QLabel(m_standard);
    m_captions << m_timeCaption;
    timeRow->addWidget(m_timeCaption);
    timeRow->addWidget(whenCombo);
    auto *clockFields = new QHBoxLayout;
    clockFields->addWidget(hourSpin, 1);
    clockFields->addWidget(minuteSpin, 1);
    clockFields->addWidget(offsetSpin, 1);
    clockFields->addWidget(plus12Button);
    timeRow->addLayout(clockFields, 1);

    calendar = new QCalendarWidget(m_standard);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    clockFace = new ClockFace(m_standard);
    clockFace->setMinimumSize(140, 140);
    QHBoxLayout *faces = row(standard);
    turning(faces);
    faces->addWidget(calendar, 1);
    faces->addWidget(clockFace, 0, Qt::AlignCenter);

    actionButton = new QPushButton(m_standard);
    actionButton->setCheckable(true);
    actionLabel = new QLabel(m_standard);
    actionLabel->setWordWrap(true);
    QHBoxLayout *actionRow = row(standard);
    actionRow->addWidget(actionButton);
    actionRow->addWidget(actionLabel, 1);
    // The target editor shows the chosen target with its value; the chooser, hidden until the
    // action button is checked, lists the targets from setChoices, and a pick goes to
    // actionChosen.
    m_targetEditor = std::make_unique<SceneList>(m_standard, false);
    m_targetEditor->setFixedHeight(52);
    standard->addWidget(m_targetEditor.get());
    m_chooser = std::make_unique<SceneList>(m_standard, true);
    m_chooser->setMinimumHeight(220);
    m_chooser->onPartSelectItem = [this](SceneListItem *i) { actionChosen(i); };
    m_chooser->hide();
    standard->addWidget(m_chooser.get());

    m_timesEditor = new ScheduleTimesEditor(this);
    outer->addWidget(m_timesEditor, 1);
    outer->addStretch();

    clockFace->onTimeClicked = [this](int h, int m) {
        // Ignored with no schedule or while the time is sun-relative; the spins' own signals then
        // mark the time as edited and run edited().
        if (!m_work || isSunHour(m_work->hour))
            return;
        // The face has twelve hours: "+12" takes the time into the afternoon.
        hourSpin->setValue(h);
        minuteSpin->setValue(m);
    };
    // Moves a morning hour 0..11 to 12..23, so 9 becomes 21; "*" (-1) and afternoon hours stay as
    // they are.
    connect(plus12Button, &QPushButton::clicked, this, [this] {
        if (hourSpin->value() >= 0 && hourSpin->value() < 12)
            hourSpin->setValue(hourSpin->value() + 12);
    });
    // All three date fields are set under m_filling so they raise one edited() for the whole date
    // instead of one per field with a half-changed date; the year is then marked as edited so
    // readValues takes it.
    connect(calendar, &QCalendarWidget::clicked, this, [this](QDate d) {
        if (!m_work)
            return;
        m_filling = true;
        yearSpin->setValue(d.year());
        monthSpin->setValue(d.month());
        daySpin->setValue(d.day());
        m_filling = false;
        m_yearEdited = true;
        edited();
    });
    connect(actionButton, &QPushButton::clicked, this, [this](bool on) { showActionChooser(on); });
    connect(nameEdit, &QLineEdit::textEdited, this, [this] { edited(); });
    // Only a change of the time itself rewrites it: a sun-relative time the fields cannot show
    // as loaded (252, or any without sun times offered) survives every other edit. Connected
    // before edited(), which reads the fields.
    for (QSpinBox *s : {hourSpin, minuteSpin, static_cast<QSpinBox *>(offsetSpin)})
        connect(s, &QSpinBox::valueChanged, this, [this] {
            if (!m_filling)
                m_timeEdited = true;
        }, Qt::DirectConnection);
    connect(whenCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            m_timeEdited = true;
    }, Qt::DirectConnection);
    // Every other field goes through edited(); for the time fields this runs after the flag
    // connections above.
    for (QComboBox *c : {enableCombo, objectCombo, whenCombo})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { edited(); });
    connect(invertCheck, &QCheckBox::clicked, this, [this] { edited(); });
    for (QSpinBox *s : {fromDay, fromMonth, fromYear, toDay, toMonth, toYear, daySpin, monthSpin, hourSpin, minuteSpin,
                        static_cast<QSpinBox *>(offsetSpin)})
        connect(s, &QSpinBox::valueChanged, this, [this] { edited(); });
    // A year typed by the user marks it as edited; one written by showValues does not, so an
    // untouched year is never read back.
    connect(yearSpin, &QSpinBox::valueChanged, this, [this] {
        if (!m_filling)
            m_yearEdited = true;
        edited();
    });
    // The combo is rebuilt in showValues with m_filling set, so only a user's pick of a different
    // type reaches onTypeChosen, and the copy's stype is left to the handler.
    connect(typeCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling || !m_work)
            return;
        const int type = typeCombo->itemData(index).toInt();
        if (type != m_work->stype && onTypeChosen)
            onTypeChosen(type);
    });
    // Captions take their text's width; the fields take the rest.
    for (QLabel *l : std::as_const(m_captions) + QList<QLabel *>{m_fromLabel, m_toLabel})
        l->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    // Lays the rows out once for the starting width.
    arrange();
}

// Sets every text for the current language and rebuilds enableCombo and whenCombo. The rebuild
// runs under m_filling: clearing a combo changes its index, which would otherwise run edited() and
// store the emptied choice into the working copy; showValues then selects the right entries again.
void ScheduleDetail::retranslate()
{
    m_nameCaption->setText(screenText("Name"));
    m_enableCaption->setText(screenText("Active"));
    m_dateCaption->setText(screenText("Date"));
    m_weekdaysCaption->setText(screenText("Weekdays"));
    m_timeCaption->setText(screenText("Time"));
    m_fromLabel->setText(screenText("From"));
    m_toLabel->setText(screenText("To"));
    invertCheck->setText(screenText("Invert value"));
    for (int i = 0; i < 7; ++i)
        dayButtons[i]->setText(screenText(kScreenWeekdays[size_t(i)].shortName));
    // The weekday names over the calendar in the screen's text colour on its field colour.
    QTextCharFormat header;
    header.setForeground(ScreenStyle::textColor());
    header.setBackground(ScreenStyle::fieldBackground());
    calendar->setHeaderTextFormat(header);
    m_targetEditor->fgColor = ScreenStyle::sceneListTextColor();
    m_chooser->fgColor = ScreenStyle::sceneListTextColor();
    m_filling = true;
    enableCombo->clear();
    enableCombo->addItems({screenText("Enabled"), screenText("Disabled"), screenText("Objectdep"),
                           screenText("Depending on period")});
    whenCombo->clear();
    whenCombo->addItems({screenText("On time"), screenText("On sunrise"), screenText("On sunset")});
    m_filling = false;
    showValues();
}

// Runs on every resize; arrange returns early unless the width crosses kNarrowWidth.
void ScheduleDetail::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    arrange();
}

// Flips the registered rows and regrids the weekday buttons only on the first call (m_arranged) or
// when the narrow state changes.
void ScheduleDetail::arrange()
{
    const bool narrow = width() < kNarrowWidth;
    if (m_arranged && narrow == m_narrow)
        return;
    m_arranged = true;
    m_narrow = narrow;
    for (QBoxLayout *r : std::as_const(m_turningRows))
        r->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Seven weekdays side by side when there is room, else in two rows.
    const int perRow = narrow ? 4 : 7;
    // Wide: buttons 0..6 in row 0. Narrow: buttons 0..3 in row 0 and 4..6 in row 1 (i / 4, i % 4).
    // Each button is removed before it is added at its new cell.
    for (int i = 0; i < 7; ++i) {
        m_days->removeWidget(dayButtons[i]);
        m_days->addWidget(dayButtons[i], i / perRow, i % perRow);
    }
}

// Only stores what the fields offer; the targets go straight into the chooser, the rest is read by
// showValues and showSchedule.
void ScheduleDetail::setChoices(const QList<SceneListItem *> &targets, const QList<SceneListItem *> &enableObjects,
                                bool sunEnabled, bool weekAndDay, int sunrise, int sunset)
{
    m_chooser->setItems(targets);
    m_enableObjects = enableObjects;
    m_sunEnabled = sunEnabled;
    m_weekAndDay = weekAndDay;
    m_sunrise = sunrise;
    m_sunset = sunset;
}

// Detaches the schedule first, which drops the target copy and empties the target editor, before
// the chooser and the object list let go of the caller's items.
void ScheduleDetail::clearChoices()
{
    showSchedule(nullptr, true);
    m_chooser->clear();
    m_enableObjects.clear();
}

// Hides the chooser, rebuilds the target editor for the new copy and shows its values. A day or
// week schedule goes to the times editor; a standard one, or none, leaves it empty.
void ScheduleDetail::showSchedule(SchedulerListItem *work, bool firstTime)
{
    m_work = work;
    if (firstTime)
        m_yearEdited = false;
        m_timeEdited = false;
    showActionChooser(false);
    rebuildTargetEditor();
    showValues();
    if (m_work && m_work->stype != 0)
        m_timesEditor->showSchedule(m_work, m_sunrise, m_sunset, firstTime);
    else
        m_timesEditor->showSchedule(nullptr, m_sunrise, m_sunset, false);
}

// The path of every user edit, ignored while fields are being filled or with no schedule.
// showValues after readValues makes the fields follow what was stored: choosing "On sunrise" hides
// hour and minute and shows the offset.
void ScheduleDetail::edited()
{
    if (m_filling || !m_work)
        return;
    readValues();
    showValues();
    if (onEdited)
        onEdited();
}

// Writes the working copy into every field with m_filling set, so no signal writes back. Fields
// that depend on others are shown or hidden here, which is why edited() calls it after each
// change.
void ScheduleDetail::showValues()
{
    if (!m_work)
        return;
    const SchedulerListItem &s = *m_work;
    m_filling = true;
    if (nameEdit->text() != s.name)
        nameEdit->setText(s.name);
    typeCombo->clear();
    typeCombo->addItem(screenText("Standard scheduler"), 0);
    // Day and week types are offered when the device allows them or the schedule already is one,
    // so a loaded day or week schedule keeps its entry.
    if (m_weekAndDay || s.stype != 0) {
        typeCombo->addItem(screenText("Day scheduler"), 1);
        typeCombo->addItem(screenText("Week scheduler"), 2);
    }
    typeCombo->setCurrentIndex(typeCombo->findData(s.stype));
    // Maps the stored enabled value to its combo index through kEnableModes: stored 1 is index 0
    // and stored 0 is index 1; a value not in the table shows index 0.
    const int mode = int(std::find(std::begin(kEnableModes), std::end(kEnableModes), s.enabled) - std::begin(kEnableModes));
    enableCombo->setCurrentIndex(mode < 4 ? mode : 0);
    objectCombo->clear();
    objectCombo->addItem(screenText("Select action"), -1);
    for (const SceneListItem *o : std::as_const(m_enableObjects))
        objectCombo->addItem(o->name, o->id);
    // An object the device set that is not a switch or dimmer is kept, not dropped.
    if (s.enabledComponent > 0 && objectCombo->findData(s.enabledComponent) < 0)
        objectCombo->addItem(s.sceneItemEnable ? s.sceneItemEnable->name : QString::number(s.enabledComponent),
                             s.enabledComponent);
    // An unknown or unset object falls back to the placeholder at index 0, whose data is -1.
    objectCombo->setCurrentIndex(qMax(0, objectCombo->findData(s.enabledComponent)));
    // Bit 0 of enabledOptions is the invert flag.
    invertCheck->setChecked(s.enabledOptions & 1);
    objectCombo->setVisible(s.enabled == 2);
    invertCheck->setVisible(s.enabled == 2);
    m_period->setVisible(s.enabled == 3);
    setDate(s.fromdd, fromDay, fromMonth, fromYear);
    setDate(s.todd, toDay, toMonth, toYear);

    const bool standard = s.stype == 0;
    m_standard->setVisible(standard);
    m_timesEditor->setVisible(!standard);
    const int now = currentYear();
    yearSpin->setRange(yearFieldMinimum(s.year, now), now + 20);
    // A year of 0 or less shows as the field's minimum.
    yearSpin->setValue(s.year > 0 ? s.year : yearSpin->minimum());
    monthSpin->setValue(s.month);
    daySpin->setValue(s.day);
    for (int i = 0; i < 7; ++i)
        dayButtons[i]->setChecked(s.wday & kScreenWeekdays[size_t(i)].bit);
    // The calendar shows the date the fields make, the parts left open taken from its own.
    const QDate shown = calendar->selectedDate();
    const int year = s.year > 0 ? s.year : shown.year();
    const int month = s.month > 0 ? s.month : shown.month();
    // The day is clamped to the month's length: day 31 with month 4 selects the 30th.
    const int days = QDate(year, month, 1).daysInMonth();
    const QDate date(year, month, std::min(s.day > 0 ? s.day : shown.day(), days));
    if (date.isValid())
        calendar->setSelectedDate(date);
    // A sun-relative time counts as one only while the device offers sun times; the face and "+12"
    // are then off and the offset spin replaces hour and minute.
    const bool sun = m_sunEnabled && isSunHour(s.hour);
    clockFace->setTime(sun ? -1 : s.hour, sun ? -1 : s.minute);
    clockFace->setEnabled(!sun);
    plus12Button->setVisible(!sun);
    // Hour 254 selects "On sunset" (index 2), any other sun hour "On sunrise" (index 1).
    whenCombo->setCurrentIndex(sun ? (s.hour == 254 ? 2 : 1) : 0);
    whenCombo->setEnabled(m_sunEnabled);
    hourSpin->setVisible(!sun);
    minuteSpin->setVisible(!sun);
    offsetSpin->setVisible(sun);
    if (sun) {
        // The minute holds the offset plus 128: minute 98 shows -30.
        offsetSpin->setValue(s.minute - 128);
    } else {
        hourSpin->setValue(s.hour);
        minuteSpin->setValue(s.minute);
    }
    actionButton->setText(screenText(s.componentID == -3 ? "Change action" : "Select action"));
    actionLabel->setText(s.componentID == -3 ? screenText("Change action") : s.getDescString(2));
    m_filling = false;
}

// Writes the fields back into the working copy. Object and invert are stored only in the object
// mode and the period only in the period mode, so the values of the other modes are kept while
// switching. Day and week schedules stop after the enabling fields; their times belong to the
// times editor.
void ScheduleDetail::readValues()
{
    if (!m_work)
        return;
    SchedulerListItem &s = *m_work;
    s.name = nameEdit->text();
    s.enabled = kEnableModes[qBound(0, enableCombo->currentIndex(), 3)];
    if (s.enabled == 2) {
        s.enabledComponent = objectCombo->currentData().toInt();
        s.enabledOptions = invertCheck->isChecked() ? 1 : 0;
    }
    if (s.enabled == 3) {
        s.fromdd = dateOf(fromDay, fromMonth, fromYear);
        s.todd = dateOf(toDay, toMonth, toYear);
    }
    if (s.stype != 0)
        return;
    // The year is written only once the user changed it, through yearFromField with the field's
    // minimum and the current year.
    if (m_yearEdited)
        s.year = yearFromField(yearSpin->value(), yearSpin->minimum(), currentYear());
    s.month = monthSpin->value();
    s.day = daySpin->value();
    if (!m_timeEdited)
        return;
    const int when = whenCombo->currentIndex();
    if (when == 0) {
        if (isSunHour(s.hour)) {
            // From a sun-relative time back to a clock time: noon to start from.
            s.hour = 12;
            s.minute = 0;
        } else {
            s.hour = hourSpin->value();
            s.minute = minuteSpin->value();
        }
    } else {
        // The offset carries over only from one sun-relative time to another; coming from a clock
        // time it starts at 0, stored as minute 128. Switching from sunrise at offset -30 to
        // sunset stores hour 254 and minute 98.
        const int offset = isSunHour(s.hour) ? offsetSpin->value() : 0;
        s.hour = when == 1 ? 253 : 254;
        s.minute = offset + 128;
    }
}

// Edits the weekday mask directly, without readValues or showValues; the button is then set from
// the bit in the resulting mask.
void ScheduleDetail::toggleDay(int index)
{
    if (!m_work || index < 0 || index > 6)
        return;
    const int bit = kScreenWeekdays[size_t(index)].bit;
    m_work->wday = toggleWeekday(m_work->wday, bit);
    dayButtons[index]->setChecked(m_work->wday & bit);
    if (onEdited)
        onEdited();
}

// The target editor and the chooser share the space: the editor shows only while the chooser is
// hidden and a target exists. Opening the chooser resets it with setToMainItem.
void ScheduleDetail::showActionChooser(bool show)
{
    actionButton->setChecked(show);
    m_chooser->setVisible(show);
    m_targetEditor->setVisible(!show && m_target);
    if (show)
        m_chooser->setToMainItem();
}

// chooseScheduleTarget puts the pick into the working copy; the chooser then closes, the editor is
// rebuilt for the new target and the fields show it.
void ScheduleDetail::actionChosen(SceneListItem *item)
{
    if (!m_work || !item)
        return;
    chooseScheduleTarget(*m_work, item);
    showActionChooser(false);
    rebuildTargetEditor();
    showValues();
    if (onEdited)
        onEdited();
}

// The editor is cleared before m_target is replaced, as it holds the old item's pointer. Only a
// standard schedule gets a target copy.
void ScheduleDetail::rebuildTargetEditor()
{
    m_targetEditor->clear();
    m_target = m_work && m_work->stype == 0 ? targetItem(*m_work) : nullptr;
    if (m_target)
        m_targetEditor->setItems({m_target.get()});
    m_targetEditor->setVisible(m_target != nullptr && !m_chooser->isVisible());
}

// True when the target copy's changed flag is set.
bool ScheduleDetail::targetValuesChanged() const
{
    return m_target && m_target->changed;
}

void ScheduleDetail::takeTargetValues()
{
    // The leading :: calls the free function of the same name, not this member.
    if (m_work && m_target)
        ::takeTargetValues(*m_work, *m_target);
}

// Clears the flag so targetValuesChanged reports only later edits.
void ScheduleDetail::targetValuesSaved()
{
    if (m_target)
        m_target->changed = false;
}
