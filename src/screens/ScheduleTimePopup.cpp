/*
 * Builds the switch-time popup as a form of action, weekday, when and time fields with Cancel and
 * OK, and maps one SchedulerTime to and from those fields. open fills the fields from an existing
 * time or from a clicked cell, and edited reads them back. The OK and Cancel clicks are only
 * passed on to onOk and onCancel. showWhen switches between the hour/minute spins and the sun
 * offset spin each time the when choice changes.
 */
#include "ScheduleTimePopup.h"

#include "ScreenTexts.h"
#include "SunOffsetSpin.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>

ScheduleTimePopup::ScheduleTimePopup(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("layerpanel"));
    setAttribute(Qt::WA_StyledBackground);
    auto *form = new QFormLayout(this);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    actionCombo = new QComboBox(this);
    weekdayCombo = new QComboBox(this);
    whenCombo = new QComboBox(this);
    hourSpin = new QSpinBox(this);
    hourSpin->setRange(0, 23);
    minuteSpin = new QSpinBox(this);
    minuteSpin->setRange(0, 59);
    offsetSpin = new SunOffsetSpin(this);
    auto *clock = new QHBoxLayout;
    clock->addWidget(hourSpin);
    clock->addWidget(minuteSpin);
    clock->addWidget(offsetSpin);
    form->addRow(screenText("Action"), actionCombo);
    form->addRow(screenText("Weekday"), weekdayCombo);
    form->addRow(screenText("When"), whenCombo);
    form->addRow(screenText("Time"), clock);
    auto *buttons = new QHBoxLayout;
    cancelButton = new QPushButton(this);
    okButton = new QPushButton(this);
    okButton->setProperty("primary", true);
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addWidget(okButton);
    form->addRow(buttons);
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        if (onCancel)
            onCancel();
    });
    connect(okButton, &QPushButton::clicked, this, [this] {
        if (onOk)
            onOk();
    });
    // This also fires when open or retranslate set the index, so the visible time fields always
    // follow the when choice.
    connect(whenCombo, &QComboBox::currentIndexChanged, this, [this] { showWhen(); });
    retranslate();
}

void ScheduleTimePopup::retranslate()
{
    cancelButton->setText(screenText("Cancel"));
    okButton->setText(screenText("OK"));
    // Both indexes are saved before clear resets them to -1. On the first call the combos are
    // empty, and qMax turns that -1 into the first entry.
    const int weekday = weekdayCombo->currentIndex(), when = whenCombo->currentIndex();
    weekdayCombo->clear();
    for (const ScreenWeekday &d : kScreenWeekdays)
        weekdayCombo->addItem(screenText(d.name));
    weekdayCombo->setCurrentIndex(qMax(0, weekday));
    whenCombo->clear();
    whenCombo->addItems({screenText("On time"), screenText("On sunrise"), screenText("On sunset")});
    whenCombo->setCurrentIndex(qMax(0, when));
}

void ScheduleTimePopup::showWhen()
{
    const bool sun = whenCombo->currentIndex() > 0;
    hourSpin->setVisible(!sun);
    minuteSpin->setVisible(!sun);
    offsetSpin->setVisible(sun);
}

void ScheduleTimePopup::open(const SchedulerListItem &s, int wday, int hour, int timeIndex, bool sunEnabled)
{
    // Any index outside s.times means a new time, so it becomes -1.
    m_timeIndex = timeIndex >= 0 && timeIndex < int(s.times.size()) ? timeIndex : -1;
    const SchedulerTime *t = m_timeIndex >= 0 ? s.times[size_t(m_timeIndex)].get() : nullptr;
    actionCombo->clear();
    actionCombo->addItem(screenText("No action"));
    for (const auto &a : s.actions)
        actionCombo->addItem(a->name);
    // Entry 0 is No action and entry n is the 1-based action n, so an existing time's action is
    // clamped to 0..actions count. For example, with 3 actions an action of 5 selects entry 3. A
    // new time starts on the first action when there is one.
    actionCombo->setCurrentIndex(t ? qBound(0, t->action, int(s.actions.size())) : (s.actions.empty() ? 0 : 1));
    weekdayCombo->setEnabled(s.stype == 2);
    // Weekdays are 1..7 in the schedule and 0..6 in the combo. The day view passes wday 0, and
    // clamping turns it into the first entry.
    weekdayCombo->setCurrentIndex(qBound(0, (t ? t->wday : wday) - 1, 6));
    whenCombo->setEnabled(sunEnabled);
    whenCombo->setCurrentIndex(t && t->sunrise ? 1 : t && t->sunset ? 2 : 0);
    hourSpin->setValue(t ? t->hour : hour);
    minuteSpin->setValue(t ? t->min : 0);
    // A clock time keeps no offset, so the offset field starts at 0.
    offsetSpin->setValue(t && (t->sunrise || t->sunset) ? t->diffmin : 0);
    showWhen();
}

SchedulerTime ScheduleTimePopup::edited() const
{
    SchedulerTime t;
    t.action = actionCombo->currentIndex();
    // Every field is read whether it is enabled or visible, so a day schedule still gets the
    // combo's weekday, and a sun time still carries hour and minute.
    t.wday = weekdayCombo->currentIndex() + 1;
    t.sunrise = whenCombo->currentIndex() == 1;
    t.sunset = whenCombo->currentIndex() == 2;
    t.diffmin = offsetSpin->value();
    t.hour = hourSpin->value();
    t.min = minuteSpin->value();
    return t;
}
