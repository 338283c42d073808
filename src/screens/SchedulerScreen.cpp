#include "SchedulerScreen.h"

#include "Clock.h"
#include "ClockFace.h"
#include "Dialogs.h"
#include "DocumentBuilders.h"
#include "Helpers.h"
#include "SceneEditing.h"
#include "SceneList.h"
#include "ScheduleEditing.h"
#include "ScheduleGrid.h"
#include "ScreenStyle.h"
#include "Translator.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QFrame>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>

namespace {

constexpr int kTagRole = Qt::UserRole;
constexpr Rgba kTextColor = 0xFF303030;
// Weekday buttons left to right (Monday .. Sunday) and their bits in wday (1 is Sunday).
constexpr int kDayBits[7] = {2, 4, 8, 16, 32, 64, 1};
const char *const kDayNames[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
// Enable modes in the order the combo lists them.
constexpr int kEnableModes[4] = {1, 0, 2, 3};

// A schedule or one of its day/week actions switches what was chosen: a device command (with
// the command's own value to start from), "Send time/date", a scene or script by its id, or a
// component; the values start again.
template<class T>
void chooseTarget(T &t, SceneListItem *item)
{
    t.sceneItem = item;
    t.ivalue = 0;
    t.fvalue = 0;
    t.rvalue = t.gvalue = t.bvalue = 0;
    t.commandValue.clear();
    t.sceneID = 0;
    if (item->isCommand) {
        t.componentID = -10;
        t.command = item->cid;
        t.commandValue = item->rtype == 2   ? QString::number(item->ival())
                         : item->rtype == 3 ? floatToStrDot(item->fval())
                                            : item->sval();
    } else if (item->rtype == -2) {
        t.componentID = -2;
    } else if (item->rtype == -1 || (item->rtype <= -5 && item->rtype >= -8)) {
        t.componentID = item->rtype;
        t.sceneID = item->id;
    } else {
        t.componentID = item->id;
    }
}

QString tr_(const char *key)
{
    return translate(QString::fromLatin1(key));
}

QSpinBox *spin(QWidget *parent, int min, int max, bool starAtMin)
{
    auto *s = new QSpinBox(parent);
    s->setRange(min, max);
    if (starAtMin)
        s->setSpecialValueText(QStringLiteral("*"));
    return s;
}

int dateOf(const QSpinBox *d, const QSpinBox *m, const QSpinBox *y)
{
    return y->value() * 10000 + m->value() * 100 + d->value();
}

void setDate(int yyyymmdd, QSpinBox *d, QSpinBox *m, QSpinBox *y)
{
    y->setValue(yyyymmdd / 10000);
    m->setValue(yyyymmdd / 100 % 100);
    d->setValue(yyyymmdd % 100);
}

} // namespace

SchedulerScreen::SchedulerScreen(Controller &controller, QWidget *parent) : QWidget(parent), m_d(controller)
{
    setObjectName(QStringLiteral("SchedulerScreen"));
    m_sendTime = std::make_unique<SceneListItem>();
    m_sendTime->rtype = -2;
    m_sendTime->id = 0;
    buildControls();
}

SchedulerScreen::~SchedulerScreen()
{
    unregisterEvents();
    m_targetList.reset();
    m_chooser.reset();
}

int SchedulerScreen::currentYear() const
{
    return Clock::now().date().year();
}

void SchedulerScreen::buildControls()
{
    list = new QListWidget(this);
    list->setWordWrap(true);
    connect(list, &QListWidget::itemSelectionChanged, this, [this] { rowChosen(); });

    m_detail = new QWidget(this);
    auto *outer = new QVBoxLayout(m_detail);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *form = new QFormLayout;
    outer->addLayout(form);
    nameEdit = new QLineEdit(m_detail);
    typeCombo = new QComboBox(m_detail);
    enableCombo = new QComboBox(m_detail);
    objectCombo = new QComboBox(m_detail);
    invertCheck = new QCheckBox(m_detail);
    form->addRow(tr_("Name"), nameEdit);
    form->addRow(QString(), typeCombo);
    auto *enableRow = new QHBoxLayout;
    enableRow->addWidget(enableCombo);
    enableRow->addWidget(objectCombo, 1);
    enableRow->addWidget(invertCheck);
    form->addRow(tr_("Active"), enableRow);
    auto *period = new QHBoxLayout;
    fromDay = spin(m_detail, 0, 31, true);
    fromMonth = spin(m_detail, 0, 12, true);
    fromYear = spin(m_detail, 0, 2100, true);
    toDay = spin(m_detail, 0, 31, true);
    toMonth = spin(m_detail, 0, 12, true);
    toYear = spin(m_detail, 0, 2100, true);
    auto *fromLabel = m_fromLabel = new QLabel(tr_("From"), m_detail);
    auto *toLabel = m_toLabel = new QLabel(tr_("To"), m_detail);
    for (QWidget *w : {static_cast<QWidget *>(fromLabel), static_cast<QWidget *>(fromDay),
                       static_cast<QWidget *>(fromMonth), static_cast<QWidget *>(fromYear),
                       static_cast<QWidget *>(toLabel), static_cast<QWidget *>(toDay), static_cast<QWidget *>(toMonth),
                       static_cast<QWidget *>(toYear)})
        period->addWidget(w);
    form->addRow(QString(), period);

    m_standard = new QWidget(m_detail);
    auto *sf = new QFormLayout(m_standard);
    sf->setContentsMargins(0, 0, 0, 0);
    auto *date = new QHBoxLayout;
    daySpin = spin(m_standard, 0, 31, true);
    monthSpin = spin(m_standard, 0, 12, true);
    yearSpin = spin(m_standard, 0, 2100, true);
    date->addWidget(daySpin);
    date->addWidget(monthSpin);
    date->addWidget(yearSpin);
    sf->addRow(tr_("Date"), date);
    calendar = new QCalendarWidget(m_standard);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setMaximumHeight(170);
    auto *days = new QHBoxLayout;
    for (int i = 0; i < 7; ++i) {
        dayButtons[i] = new QPushButton(m_standard);
        dayButtons[i]->setCheckable(true);
        dayButtons[i]->setMinimumWidth(40);
        connect(dayButtons[i], &QPushButton::clicked, this, [this, i] { toggleDay(i); });
        days->addWidget(dayButtons[i]);
    }
    sf->addRow(tr_("Weekdays"), days);
    auto *time = new QHBoxLayout;
    whenCombo = new QComboBox(m_standard);
    hourSpin = spin(m_standard, -1, 23, true);
    minuteSpin = spin(m_standard, -1, 59, true);
    offsetSpin = spin(m_standard, -120, 120, false);
    offsetSpin->setSingleStep(15);
    time->addWidget(whenCombo);
    time->addWidget(hourSpin);
    time->addWidget(minuteSpin);
    time->addWidget(offsetSpin);
    plus12Button = new QPushButton(QStringLiteral("+12"), m_standard);
    time->addWidget(plus12Button);
    time->addStretch();
    sf->addRow(tr_("Time"), time);
    auto *faces = new QHBoxLayout;
    clockFace = new ClockFace(m_standard);
    clockFace->setFixedSize(140, 140);
    faces->addWidget(calendar, 1);
    faces->addWidget(clockFace);
    sf->addRow(QString(), faces);
    clockFace->onTimeClicked = [this](int h, int m) {
        if (!m_work || isSunHour(m_work->hour))
            return;
        // The face has twelve hours: "+12" takes the time into the afternoon.
        hourSpin->setValue(h);
        minuteSpin->setValue(m);
    };
    connect(plus12Button, &QPushButton::clicked, this, [this] {
        if (hourSpin->value() >= 0 && hourSpin->value() < 12)
            hourSpin->setValue(hourSpin->value() + 12);
    });
    connect(calendar, &QCalendarWidget::clicked, this, [this](QDate d) {
        if (!m_work)
            return;
        m_filling = true;
        yearSpin->setValue(d.year());
        monthSpin->setValue(d.month());
        daySpin->setValue(d.day());
        m_filling = false;
        m_yearEdited = true;
        readValues();
        markChanged();
        showValues();
    });
    outer->addWidget(m_standard);

    m_grid = new ScheduleGrid;
    auto *gridScroll = m_gridScroll = new QScrollArea(m_detail);
    gridScroll->setObjectName(QStringLiteral("gridscroll"));
    gridScroll->setWidget(m_grid);
    gridScroll->setWidgetResizable(false);
    gridScroll->setMinimumHeight(200);
    outer->addWidget(gridScroll, 1);
    actionsList = new QListWidget(m_detail);
    actionsList->setMaximumHeight(90);
    actionsList->setFlow(QListView::LeftToRight);
    actionsList->setWrapping(true);
    outer->addWidget(actionsList);
    connect(actionsList, &QListWidget::itemClicked, this, [this](QListWidgetItem *row) {
        openActionPopup(row->data(kTagRole).toInt());
    });
    m_grid->onCellClicked = [this](int wday, int hour, int time, QPoint) { openTimePopup(wday, hour, time); };

    auto *action = new QHBoxLayout;
    actionButton = new QPushButton(m_detail);
    actionButton->setCheckable(true);
    actionLabel = new QLabel(m_detail);
    actionLabel->setWordWrap(true);
    action->addWidget(actionButton);
    action->addWidget(actionLabel, 1);
    outer->addLayout(action);
    connect(actionButton, &QPushButton::clicked, this, [this](bool on) { showActionChooser(on); });

    m_targetList = std::make_unique<SceneList>(m_detail, false);
    m_targetList->fgColor = kTextColor;
    m_targetList->setMinimumHeight(52);
    m_targetList->setMaximumHeight(52);
    outer->addWidget(m_targetList.get());
    m_chooser = std::make_unique<SceneList>(m_detail, true);
    m_chooser->fgColor = kTextColor;
    m_chooser->setMinimumHeight(220);
    m_chooser->onPartSelectItem = [this](SceneListItem *i) { actionChosen(i); };
    m_chooser->hide();
    outer->addWidget(m_chooser.get(), 1);

    deleteButton = new QPushButton(this);
    okButton = new QPushButton(this);
    okButton->setProperty("primary", true);
    cancelButton = new QPushButton(this);
    connect(deleteButton, &QPushButton::clicked, this, [this] { deleteClicked(); });
    connect(okButton, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancelClicked(); });

    const auto edited = [this] {
        if (m_filling)
            return;
        readValues();
        markChanged();
        showValues();
    };
    connect(nameEdit, &QLineEdit::textEdited, this, edited);
    connect(enableCombo, &QComboBox::currentIndexChanged, this, edited);
    connect(objectCombo, &QComboBox::currentIndexChanged, this, edited);
    connect(invertCheck, &QCheckBox::clicked, this, edited);
    for (QSpinBox *s : {fromDay, fromMonth, fromYear, toDay, toMonth, toYear, daySpin, monthSpin, hourSpin, minuteSpin})
        connect(s, &QSpinBox::valueChanged, this, edited);
    connect(yearSpin, &QSpinBox::valueChanged, this, [this, edited] {
        if (!m_filling)
            m_yearEdited = true;
        edited();
    });
    connect(whenCombo, &QComboBox::currentIndexChanged, this, edited);
    connect(offsetSpin, &QSpinBox::valueChanged, this, [this, edited](int v) {
        if (m_filling || !m_work)
            return;
        // Only the offered offsets: a step lands on the next one in its direction.
        const int before = m_work->minute - 128;
        if (!sunOffsets().contains(v)) {
            m_filling = true;
            offsetSpin->setValue(stepSunOffset(before, v));
            m_filling = false;
        }
        edited();
    });
    connect(typeCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling || !m_work)
            return;
        const int type = typeCombo->itemData(index).toInt();
        if (type == m_work->stype)
            return;
        if (type == 0) {
            m_work->times.clear();
        } else if (type == 1) {
            // A day schedule keeps Monday's times.
            std::erase_if(m_work->times, [](const auto &t) { return t->wday != 1 && t->wday != 0; });
            for (auto &t : m_work->times)
                t->wday = 0;
        } else {
            for (auto &t : m_work->times)
                t->wday = 1;
        }
        m_work->stype = type;
        markChanged();
        showValues();
    });

    buildPopups();
    ScreenStyle::apply(this);
    resize(820, 600);
}

void SchedulerScreen::buildPopups()
{
    const auto panel = [this](QFrame *&f) {
        f = new QFrame(this);
        f->setObjectName(QStringLiteral("layerpanel"));
        f->setFrameShape(QFrame::StyledPanel);
        f->setAttribute(Qt::WA_StyledBackground);
        f->setStyleSheet(QStringLiteral("#layerpanel { border: 1px solid #a8a8b0; }"));
        f->hide();
        return new QFormLayout(f);
    };
    QFormLayout *tf = panel(m_timePopup);
    timeAction = new QComboBox(m_timePopup);
    timeWeekday = new QComboBox(m_timePopup);
    timeWhen = new QComboBox(m_timePopup);
    timeHour = spin(m_timePopup, 0, 23, false);
    timeMinute = spin(m_timePopup, 0, 59, false);
    timeOffset = spin(m_timePopup, -120, 120, false);
    timeOffset->setSingleStep(15);
    auto *clock = new QHBoxLayout;
    clock->addWidget(timeHour);
    clock->addWidget(timeMinute);
    clock->addWidget(timeOffset);
    tf->addRow(tr_("Action"), timeAction);
    tf->addRow(tr_("Weekday"), timeWeekday);
    tf->addRow(tr_("When"), timeWhen);
    tf->addRow(tr_("Time"), clock);
    auto *tb = new QHBoxLayout;
    auto *tCancel = new QPushButton(tr_("Cancel"), m_timePopup);
    auto *tOk = new QPushButton(tr_("OK"), m_timePopup);
    tOk->setProperty("primary", true);
    tb->addStretch();
    tb->addWidget(tCancel);
    tb->addWidget(tOk);
    tf->addRow(tb);
    connect(tCancel, &QPushButton::clicked, this, [this] { m_timePopup->hide(); });
    connect(tOk, &QPushButton::clicked, this, [this] { timePopupOk(); });
    connect(timeWhen, &QComboBox::currentIndexChanged, this, [this](int i) {
        timeHour->setVisible(i == 0);
        timeMinute->setVisible(i == 0);
        timeOffset->setVisible(i != 0);
    });
    int previousOffset = 0;
    connect(timeOffset, &QSpinBox::valueChanged, this, [this, previousOffset](int v) mutable {
        if (!sunOffsets().contains(v)) {
            const QSignalBlocker block(timeOffset);
            v = stepSunOffset(previousOffset, v);
            timeOffset->setValue(v);
        }
        previousOffset = v;
    });
    m_timePopup->resize(340, 220);

    QFormLayout *af = panel(m_actionPopup);
    actionName = new QLineEdit(m_actionPopup);
    actionColour = new QComboBox(m_actionPopup);
    for (const char *c : {"red", "blue", "yellow", "green", "orange", "purple"}) {
        QString label = QString::fromLatin1(c);
        label[0] = label[0].toUpper();
        QPixmap swatch(12, 12);
        swatch.fill(QColor::fromRgba(ScheduleGrid::actionColor(QString::fromLatin1(c), false)));
        actionColour->addItem(QIcon(swatch), tr_(label.toLatin1().constData()), QString::fromLatin1(c));
    }
    m_actionChoose = new QPushButton(tr_("Select action"), m_actionPopup);
    m_actionChoose->setCheckable(true);
    m_actionWhat = new QLabel(m_actionPopup);
    af->addRow(tr_("Name"), actionName);
    af->addRow(QString(), actionColour);
    af->addRow(m_actionChoose, m_actionWhat);
    m_actionTargetList = std::make_unique<SceneList>(m_actionPopup, false);
    m_actionTargetList->fgColor = kTextColor;
    m_actionTargetList->setFixedHeight(52);
    af->addRow(m_actionTargetList.get());
    m_actionChooser = std::make_unique<SceneList>(m_actionPopup, true);
    m_actionChooser->fgColor = kTextColor;
    m_actionChooser->setFixedHeight(200);
    m_actionChooser->onPartSelectItem = [this](SceneListItem *i) { actionPopupChosen(i); };
    m_actionChooser->hide();
    af->addRow(m_actionChooser.get());
    auto *ab = new QHBoxLayout;
    auto *aRemove = new QPushButton(tr_("Delete"), m_actionPopup);
    auto *aCancel = new QPushButton(tr_("Cancel"), m_actionPopup);
    auto *aOk = new QPushButton(tr_("OK"), m_actionPopup);
    aOk->setProperty("primary", true);
    ab->addWidget(aRemove);
    ab->addStretch();
    ab->addWidget(aCancel);
    ab->addWidget(aOk);
    af->addRow(ab);
    connect(m_actionChoose, &QPushButton::clicked, this, [this](bool on) {
        m_actionChooser->setVisible(on);
        m_actionTargetList->setVisible(!on && m_actionTarget);
        if (on)
            m_actionChooser->setToMainItem();
    });
    connect(aRemove, &QPushButton::clicked, this, [this] { actionPopupRemove(); });
    connect(aCancel, &QPushButton::clicked, this, [this] { closePopups(); });
    connect(aOk, &QPushButton::clicked, this, [this] { actionPopupOk(); });
    m_actionPopup->resize(420, 420);
}

bool SchedulerScreen::timePopupOpen() const
{
    return m_timePopup->isVisible();
}

bool SchedulerScreen::actionPopupOpen() const
{
    return m_actionPopup->isVisible();
}

bool SchedulerScreen::closePopups()
{
    const bool open = m_timePopup->isVisible() || m_actionPopup->isVisible();
    // What the popups edit are copies: closing them keeps nothing.
    m_timePopup->hide();
    m_actionPopup->hide();
    m_actionTargetList->clear();
    m_actionTarget.reset();
    m_actionWork.reset();
    return open;
}

void SchedulerScreen::fillActionsList()
{
    actionsList->clear();
    if (!m_work || m_work->stype == 0)
        return;
    for (size_t i = 0; i < m_work->actions.size(); ++i) {
        const SchedulerAction &a = *m_work->actions[i];
        QPixmap swatch(12, 12);
        swatch.fill(QColor::fromRgba(ScheduleGrid::actionColor(a.color, false)));
        auto *row = new QListWidgetItem(QIcon(swatch), a.name, actionsList);
        row->setData(kTagRole, int(i));
    }
    if (m_work->actions.size() < 5) {
        auto *add = new QListWidgetItem(tr_("Add action"), actionsList);
        add->setData(kTagRole, -1);
    }
}

void SchedulerScreen::openTimePopup(int wday, int hour, int time)
{
    if (!m_work || m_work->stype == 0)
        return;
    closePopups();
    m_editTime = time >= 0 && time < int(m_work->times.size()) ? time : -1;
    const SchedulerTime *t = m_editTime >= 0 ? m_work->times[size_t(m_editTime)].get() : nullptr;
    timeAction->clear();
    timeAction->addItem(tr_("No action"));
    for (const auto &a : m_work->actions)
        timeAction->addItem(a->name);
    timeAction->setCurrentIndex(t ? qBound(0, t->action, int(m_work->actions.size())) : (m_work->actions.empty() ? 0 : 1));
    timeWeekday->clear();
    for (const char *d : {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"})
        timeWeekday->addItem(tr_(d));
    timeWeekday->setEnabled(m_work->stype == 2);
    timeWeekday->setCurrentIndex(qBound(0, (t ? t->wday : wday) - 1, 6));
    timeWhen->clear();
    timeWhen->addItems({tr_("On time"), tr_("On sunrise"), tr_("On sunset")});
    timeWhen->setEnabled(m_sunEnabled);
    timeWhen->setCurrentIndex(t && t->sunrise ? 1 : t && t->sunset ? 2 : 0);
    timeHour->setValue(t ? t->hour : hour);
    timeMinute->setValue(t ? t->min : 0);
    timeOffset->setValue(t && (t->sunrise || t->sunset) ? t->diffmin : 0);
    const bool sun = timeWhen->currentIndex() != 0;
    timeHour->setVisible(!sun);
    timeMinute->setVisible(!sun);
    timeOffset->setVisible(sun);
    m_timePopup->move((width() - m_timePopup->width()) / 2, (height() - m_timePopup->height()) / 2);
    m_timePopup->show();
    m_timePopup->raise();
}

void SchedulerScreen::timePopupOk()
{
    if (!m_work)
        return;
    m_timePopup->hide();
    const int action = timeAction->currentIndex();
    if (action <= 0) {
        // No action: an existing time goes, a new one is not made.
        if (m_editTime >= 0)
            m_work->times.erase(m_work->times.begin() + m_editTime);
    } else {
        SchedulerTime *t = nullptr;
        if (m_editTime >= 0) {
            t = m_work->times[size_t(m_editTime)].get();
        } else {
            int highest = 0;
            for (const auto &e : m_work->times)
                highest = std::max(highest, e->sdid);
            m_work->times.push_back(std::make_unique<SchedulerTime>());
            t = m_work->times.back().get();
            t->sdid = highest + 1;
        }
        t->action = action;
        t->wday = m_work->stype == 2 ? timeWeekday->currentIndex() + 1 : 0;
        t->sunrise = timeWhen->currentIndex() == 1;
        t->sunset = timeWhen->currentIndex() == 2;
        if (t->sunrise || t->sunset) {
            t->diffmin = timeOffset->value();
            t->updateTime(m_sunrise, m_sunset);
        } else {
            t->diffmin = 0;
            t->hour = timeHour->value();
            t->min = timeMinute->value();
        }
    }
    m_editTime = -1;
    markChanged();
    m_grid->setSchedule(m_work.get(), m_sunrise, m_sunset);
}

void SchedulerScreen::openActionPopup(int index)
{
    if (!m_work || m_work->stype == 0)
        return;
    closePopups();
    if (index < 0 && m_work->actions.size() >= 5)
        return;
    m_editAction = index >= 0 && index < int(m_work->actions.size()) ? index : -1;
    m_actionWork = std::make_unique<SchedulerAction>();
    if (m_editAction >= 0) {
        *m_actionWork = *m_work->actions[size_t(m_editAction)];
    } else {
        static const char *const byPosition[] = {"red", "blue", "yellow", "green", "orange", "purple"};
        m_actionWork->color = QString::fromLatin1(byPosition[std::min<size_t>(m_work->actions.size(), 5)]);
        m_actionWork->componentID = 0;
    }
    actionName->setText(m_actionWork->name);
    actionColour->setCurrentIndex(qMax(0, actionColour->findData(m_actionWork->color)));
    m_actionChoose->setChecked(false);
    m_actionChooser->setItems(m_scl);
    m_actionChooser->hide();
    rebuildActionTarget();
    m_actionPopup->move((width() - m_actionPopup->width()) / 2, (height() - m_actionPopup->height()) / 2);
    m_actionPopup->show();
    m_actionPopup->raise();
}

void SchedulerScreen::rebuildActionTarget()
{
    m_actionTargetList->clear();
    m_actionTarget.reset();
    if (!m_actionWork)
        return;
    m_actionWhat->setText(m_actionWork->sceneItem ? m_actionWork->sceneItem->name : tr_("No action selected"));
    m_actionTarget = targetItem(*m_actionWork);
    if (m_actionTarget)
        m_actionTargetList->setItems({m_actionTarget.get()});
    m_actionTargetList->setVisible(m_actionTarget != nullptr);
}

void SchedulerScreen::actionPopupChosen(SceneListItem *item)
{
    if (!m_actionWork || !item)
        return;
    chooseTarget(*m_actionWork, item);
    if (actionName->text().trimmed().isEmpty())
        actionName->setText(item->name);
    m_actionChoose->setChecked(false);
    m_actionChooser->hide();
    rebuildActionTarget();
}

void SchedulerScreen::actionPopupOk()
{
    if (!m_work || !m_actionWork)
        return;
    SchedulerAction a = *m_actionWork;
    // An action without a target is not kept.
    if (a.componentID == 0 && !a.sceneItem) {
        closePopups();
        return;
    }
    a.name = actionName->text();
    a.color = actionColour->currentData().toString();
    if (m_actionTarget)
        takeTargetValues(a, *m_actionTarget);
    if (m_editAction >= 0) {
        *m_work->actions[size_t(m_editAction)] = a;
    } else {
        int highest = 0;
        for (const auto &e : m_work->actions)
            highest = std::max(highest, e->aid);
        a.aid = highest + 1;
        a.nr = int(m_work->actions.size()) + 1;
        m_work->actions.push_back(std::make_unique<SchedulerAction>(a));
    }
    closePopups();
    markChanged();
    fillActionsList();
    m_grid->setSchedule(m_work.get(), m_sunrise, m_sunset);
}

void SchedulerScreen::actionPopupRemove()
{
    if (!m_work || m_editAction < 0 || m_editAction >= int(m_work->actions.size())) {
        closePopups();
        return;
    }
    const int removed = m_editAction + 1;
    m_work->actions.erase(m_work->actions.begin() + m_editAction);
    // Times point at actions by position: those of the removed one go, later ones move up.
    std::erase_if(m_work->times, [removed](const auto &t) { return t->action == removed; });
    for (auto &t : m_work->times)
        if (t->action > removed)
            --t->action;
    for (size_t i = 0; i < m_work->actions.size(); ++i)
        m_work->actions[i]->nr = int(i) + 1;
    closePopups();
    markChanged();
    fillActionsList();
    m_grid->setSchedule(m_work.get(), m_sunrise, m_sunset);
}

void SchedulerScreen::resizeEvent(QResizeEvent *)
{
    layoutControls();
}

void SchedulerScreen::layoutControls()
{
    const int w = width(), h = height();
    const int listW = qBound(200, w / 3, 300);
    list->setGeometry(10, 10, listW, h - 60);
    m_detail->setGeometry(listW + 20, 10, w - listW - 30, h - 60);
    okButton->setGeometry(w - 100, h - 40, 90, 28);
    cancelButton->setGeometry(w - 200, h - 40, 90, 28);
    deleteButton->setGeometry(listW + 20, h - 40, 90, 28);
}

// ---- Loading ---------------------------------------------------------------------------------------

void SchedulerScreen::formShow()
{
    setWindowTitle(tr_("Scheduler"));
    okButton->setText(tr_("OK"));
    cancelButton->setText(tr_("Cancel"));
    deleteButton->setText(tr_("Delete"));
    invertCheck->setText(tr_("Invert value"));
    for (int i = 0; i < 7; ++i)
        dayButtons[i]->setText(tr_(kDayNames[i]));
    m_filling = true;
    enableCombo->clear();
    enableCombo->addItems({tr_("Enabled"), tr_("Disabled"), tr_("Objectdep"), tr_("Depending on period")});
    whenCombo->clear();
    whenCombo->addItems({tr_("On time"), tr_("On sunrise"), tr_("On sunset")});
    m_filling = false;
    m_loaded = false;
    m_schedulesDoc.reset();
    m_commandsDoc.reset();
    m_partsDoc.reset();
    closeDetail();
    m_chooser->clear();
    m_list.clear();
    list->clear();
    auto *loading = new QListWidgetItem(tr_("Loading scheduler..."), list);
    loading->setFlags(Qt::ItemIsEnabled);
    loading->setData(kTagRole, 0);
    registerEvents();
    m_d.getCommands(this);
    m_d.getSchedulers(this);
    m_d.getScheduleParts(this);
    layoutControls();
}

void SchedulerScreen::registerEvents()
{
    QPointer<SchedulerScreen> self(this);
    m_d.onSchedulersLoaded = [self](std::shared_ptr<SchedulesDocument> d) {
        if (!self)
            return;
        self->m_schedulesDoc = d;
        self->documentArrived();
    };
    m_d.onCommandsLoaded = [self](std::shared_ptr<CommandsDocument> d) {
        if (!self)
            return;
        self->m_commandsDoc = d;
        self->documentArrived();
    };
    m_d.onPartsItemsLoaded = [self](std::shared_ptr<PartsDocument> d) {
        if (!self)
            return;
        self->m_partsDoc = d;
        self->documentArrived();
    };
}

void SchedulerScreen::unregisterEvents()
{
    m_d.onSchedulersLoaded = nullptr;
    m_d.onCommandsLoaded = nullptr;
    m_d.onPartsItemsLoaded = nullptr;
}

void SchedulerScreen::documentArrived()
{
    if (m_schedulesDoc && m_commandsDoc && m_partsDoc)
        completeLoaded();
}

void SchedulerScreen::completeLoaded()
{
    const SchedulesDocument &doc = *m_schedulesDoc;
    m_sunEnabled = doc.sunEnabled;
    m_weeknday = doc.weeknday;
    m_addNotAllowed = doc.addNotAllowed;
    m_sunrise = doc.sunriseTime;
    m_sunset = doc.sunsetTime;
    const QList<SceneListItem *> actions = itemPointers(m_partsDoc->parts);
    m_list.clear();
    for (const auto &s : doc.schedules) {
        if (s->stype == -1)
            continue;
        normaliseLoadedSchedule(*s);
        linkSchedule(*s, m_commandsDoc->top, actions);
        m_list << s.get();
    }
    std::stable_sort(m_list.begin(), m_list.end(), [](const SchedulerListItem *a, const SchedulerListItem *b) {
        return a->name.compare(b->name, Qt::CaseSensitive) < 0;
    });
    m_sendTime->name = tr_("Send time/date");
    m_scl = m_commandsDoc->top;
    m_scl << m_sendTime.get();
    m_scl += actions;
    sortSceneItems(m_scl);
    m_cpe.clear();
    for (SceneListItem *a : actions)
        if (a->rtype == 0 || a->rtype == 1)
            m_cpe << a;
    sortSceneItems(m_cpe);
    m_chooser->setItems(m_scl);
    m_loaded = true;
    fillList();
}

void SchedulerScreen::fillList()
{
    m_filling = true;
    list->clear();
    QListWidgetItem *keep = nullptr;
    for (const SchedulerListItem *s : std::as_const(m_list)) {
        const QString second = s->getDescString(2);
        auto *row = new QListWidgetItem(s->getDescString(1) + (second.isEmpty() ? QString() : QLatin1Char('\n') + second),
                                        list);
        row->setData(kTagRole, s->nr);
        row->setForeground(QColor::fromRgba(s->getDescColor()));
        if ((m_keepSelection != 0 && s->nr == m_keepSelection) || (m_keepSelection == 1 && s->name == m_keepName))
            keep = row;
    }
    if (!m_addNotAllowed) {
        auto *add = new QListWidgetItem(tr_("Add schedule"), list);
        add->setData(kTagRole, 1);
    }
    list->setCurrentItem(keep);
    m_filling = false;
    if (keep && m_work && !m_changed)
        openSchedule(m_list.value(list->row(keep)));
}

QStringList SchedulerScreen::rowTexts() const
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text().replace(QLatin1Char('\n'), QStringLiteral(" | "));
    return out;
}

bool SchedulerScreen::selectSchedule(int nr)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(kTagRole).toInt() == nr && (list->item(i)->flags() & Qt::ItemIsSelectable)) {
            list->setCurrentRow(i);
            return true;
        }
    }
    return false;
}

// ---- The detail ---------------------------------------------------------------------------------------

void SchedulerScreen::rowChosen()
{
    if (m_filling || !m_loaded)
        return;
    QListWidgetItem *row = list->currentItem();
    if (!row)
        return;
    const int nr = row->data(kTagRole).toInt();
    if (m_work && m_changed) {
        readValues();
        askWarning(this, QStringLiteral("Schedule has changed, save the changed?"), [this, nr](bool yes) {
            if (yes)
                save();
            openNumber(nr);
        });
        return;
    }
    openNumber(nr);
}

void SchedulerScreen::openNumber(int nr)
{
    if (nr == 1) {
        SchedulerListItem fresh;
        fresh.nr = 1;
        fresh.componentID = -2;
        fresh.sceneItem = m_sendTime.get();
        fresh.name = tr_("Add schedule");
        fresh.wday = 127;
        fresh.hour = 12;
        fresh.minute = 0;
        fresh.sunEnabled = m_sunEnabled;
        fresh.sunriseTime = m_sunrise;
        fresh.sunsetTime = m_sunset;
        fresh.weeknday = m_weeknday;
        openSchedule(&fresh);
        return;
    }
    for (const SchedulerListItem *s : std::as_const(m_list))
        if (s->nr == nr)
            return openSchedule(s);
}

void SchedulerScreen::openSchedule(const SchedulerListItem *s)
{
    if (!s)
        return;
    m_work = std::make_unique<SchedulerListItem>();
    m_work->copyFrom(*s);
    if (m_work->componentID == -2)
        m_work->sceneItem = m_sendTime.get();
    if (m_work->wday == 0)
        m_work->wday = 127;
    m_changed = false;
    m_yearEdited = false;
    showActionChooser(false);
    rebuildTargetEditor();
    showValues();
    m_detail->show();
    deleteButton->show();
}

void SchedulerScreen::closeDetail()
{
    closePopups();
    m_work.reset();
    m_target.reset();
    m_targetList->clear();
    m_changed = false;
    m_detail->hide();
    deleteButton->hide();
}

void SchedulerScreen::showValues()
{
    if (!m_work)
        return;
    const SchedulerListItem &s = *m_work;
    m_filling = true;
    if (nameEdit->text() != s.name)
        nameEdit->setText(s.name);
    typeCombo->clear();
    typeCombo->addItem(tr_("Standard scheduler"), 0);
    if (m_weeknday || s.stype != 0) {
        typeCombo->addItem(tr_("Day scheduler"), 1);
        typeCombo->addItem(tr_("Week scheduler"), 2);
    }
    typeCombo->setCurrentIndex(typeCombo->findData(s.stype));
    const int mode = int(std::find(std::begin(kEnableModes), std::end(kEnableModes), s.enabled) - std::begin(kEnableModes));
    enableCombo->setCurrentIndex(mode < 4 ? mode : 0);
    objectCombo->clear();
    objectCombo->addItem(tr_("Select action"), -1);
    for (const SceneListItem *o : std::as_const(m_cpe))
        objectCombo->addItem(o->name, o->id);
    // An object the device set that is not a switch or dimmer is kept, not dropped.
    if (s.enabledComponent > 0 && objectCombo->findData(s.enabledComponent) < 0)
        objectCombo->addItem(s.sceneItemEnable ? s.sceneItemEnable->name : QString::number(s.enabledComponent),
                             s.enabledComponent);
    objectCombo->setCurrentIndex(qMax(0, objectCombo->findData(s.enabledComponent)));
    invertCheck->setChecked(s.enabledOptions & 1);
    objectCombo->setVisible(s.enabled == 2);
    invertCheck->setVisible(s.enabled == 2);
    for (QWidget *p : std::initializer_list<QWidget *>{fromDay, fromMonth, fromYear, toDay, toMonth, toYear, m_fromLabel, m_toLabel})
        p->setVisible(s.enabled == 3);
    setDate(s.fromdd, fromDay, fromMonth, fromYear);
    setDate(s.todd, toDay, toMonth, toYear);

    const bool standard = s.stype == 0;
    m_standard->setVisible(standard);
    m_gridScroll->setVisible(!standard);
    actionsList->setVisible(!standard);
    fillActionsList();
    const bool newSchedule = m_gridShownNr != s.nr;
    m_gridShownNr = s.nr;
    m_grid->setSchedule(standard ? nullptr : m_work.get(), m_sunrise, m_sunset);
    m_grid->resize(m_grid->minimumSize());
    // A schedule opens on its working day: 08:00 at the top.
    if (!standard && newSchedule)
        m_gridScroll->verticalScrollBar()->setValue(ScheduleGrid::kHeader + 8 * ScheduleGrid::kRowHeight);
    // The year: "*" (every year) at the bottom of the range; a past year read from the device
    // stays shown as it is.
    const int now = currentYear();
    yearSpin->setRange(qMin(now - 2, s.year > 0 ? s.year - 1 : now - 2), now + 20);
    yearSpin->setValue(s.year > 0 ? s.year : yearSpin->minimum());
    monthSpin->setValue(s.month);
    daySpin->setValue(s.day);
    for (int i = 0; i < 7; ++i)
        dayButtons[i]->setChecked(s.wday & kDayBits[i]);
    // The calendar shows the date the fields make, the parts left open taken from its own.
    const QDate shown = calendar->selectedDate();
    const QDate date(s.year > 0 ? s.year : shown.year(), s.month > 0 ? s.month : shown.month(),
                     s.day > 0 ? std::min(s.day, QDate(s.year > 0 ? s.year : shown.year(),
                                                        s.month > 0 ? s.month : shown.month(), 1).daysInMonth())
                               : std::min(shown.day(), QDate(s.year > 0 ? s.year : shown.year(),
                                                             s.month > 0 ? s.month : shown.month(), 1).daysInMonth()));
    if (date.isValid())
        calendar->setSelectedDate(date);
    const bool sun = m_sunEnabled && isSunHour(s.hour);
    clockFace->setTime(sun ? -1 : s.hour, sun ? -1 : s.minute);
    clockFace->setEnabled(!sun);
    plus12Button->setVisible(!sun);
    whenCombo->setCurrentIndex(sun ? (s.hour == 254 ? 2 : 1) : 0);
    whenCombo->setEnabled(m_sunEnabled);
    hourSpin->setVisible(!sun);
    minuteSpin->setVisible(!sun);
    offsetSpin->setVisible(sun);
    if (sun) {
        offsetSpin->setValue(s.minute - 128);
    } else {
        hourSpin->setValue(s.hour);
        minuteSpin->setValue(s.minute);
    }
    // A day or week schedule's actions belong to its times.
    actionButton->setVisible(standard);
    actionLabel->setVisible(standard);
    if (!standard)
        m_targetList->hide();
    actionButton->setText(tr_(s.componentID == -3 ? "Change action" : "Select action"));
    actionLabel->setText(s.componentID == -3 ? tr_("Change action") : s.getDescString(2));
    m_filling = false;
}

void SchedulerScreen::readValues()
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
    if (s.stype == 0) {
        if (m_yearEdited)
            s.year = yearSpin->value() < currentYear() ? 0 : yearSpin->value();
        s.month = monthSpin->value();
        s.day = daySpin->value();
        const int when = whenCombo->currentIndex();
        if (when == 0) {
            if (isSunHour(s.hour)) {
                s.hour = 12;
                s.minute = 0;
                m_filling = true;
                hourSpin->setValue(12);
                minuteSpin->setValue(0);
                m_filling = false;
            } else {
                s.hour = hourSpin->value();
                s.minute = minuteSpin->value();
            }
        } else {
            const int offset = isSunHour(s.hour) ? offsetSpin->value() : 0;
            s.hour = when == 1 ? 253 : 254;
            s.minute = offset + 128;
        }
    }
}

void SchedulerScreen::toggleDay(int index)
{
    if (!m_work || index < 0 || index > 6)
        return;
    int wday = m_work->wday == 0 ? 127 : m_work->wday;
    wday ^= kDayBits[index];
    m_work->wday = wday;
    dayButtons[index]->setChecked(wday & kDayBits[index]);
    markChanged();
}

void SchedulerScreen::markChanged()
{
    m_changed = true;
}

void SchedulerScreen::showActionChooser(bool show)
{
    actionButton->setChecked(show);
    m_chooser->setVisible(show);
    m_targetList->setVisible(!show && m_target);
    if (show)
        m_chooser->setToMainItem();
}

void SchedulerScreen::actionChosen(SceneListItem *item)
{
    if (!m_work || !item)
        return;
    chooseTarget(*m_work, item);
    markChanged();
    showActionChooser(false);
    rebuildTargetEditor();
    showValues();
}

void SchedulerScreen::rebuildTargetEditor()
{
    m_targetList->clear();
    m_target = m_work ? targetItem(*m_work) : nullptr;
    if (m_target)
        m_targetList->setItems({m_target.get()});
    m_targetList->setVisible(m_target != nullptr && !m_chooser->isVisible());
}

// ---- Saving, deleting, closing ----------------------------------------------------------------------

void SchedulerScreen::save()
{
    if (!m_work)
        return;
    readValues();
    if (m_target)
        takeTargetValues(*m_work, *m_target);
    if (m_work->enabled == 2 && m_work->enabledComponent <= 0) {
        // Depending on an object that was never chosen: the schedule would silently switch off.
        showWarning(translate(QStringLiteral("Objectdep")) + QStringLiteral(": ") + translate(QStringLiteral("Select action")));
        m_closeAfterSave = false;
        return;
    }
    SchedulerListItem out;
    out.copyFrom(*m_work);
    if (out.nr == 1)
        out.nr = newScheduleNumber(m_list);
    prepareForSave(out);
    m_savingNr = out.nr;
    m_keepSelection = m_work->nr;
    m_keepName = m_work->name;
    m_d.saveScheduler(buildScheduleDocument(out), this);
}

void SchedulerScreen::deleteClicked()
{
    if (!m_work)
        return;
    // The schedule asked about is the one deleted, whatever is open when the answer comes.
    const int nr = m_work->nr;
    askConfirm(this, QStringLiteral("Are you sure?"), [this, nr](bool yes) {
        if (!yes)
            return;
        if (nr == 1) {
            if (m_work && m_work->nr == 1) {
                closeDetail();
                list->setCurrentItem(nullptr);
            }
            return;
        }
        m_deletingNr = nr;
        m_d.saveScheduler(buildScheduleDeletion(nr), this);
    });
}

void SchedulerScreen::answerReceived(int toDo, bool ok, int statusCode, const QString &, const QByteArray &, int,
                                     const QString &)
{
    if (toDo != 11)
        return;
    const bool good = ok && statusCode == 200;
    if (m_deletingNr != 0) {
        m_deletingNr = 0;
        if (!good) {
            showWarning(QStringLiteral("Error saving schedule"));
            return;
        }
        closeDetail();
        m_keepSelection = 0;
        m_d.getSchedulers(this);
        return;
    }
    if (m_savingNr == 0)
        return;
    m_savingNr = 0;
    if (!good) {
        // The working copy stays, with its changes, for another try.
        m_closeAfterSave = false;
        showWarning(QStringLiteral("Error saving schedule"));
        return;
    }
    m_changed = false;
    if (m_target)
        m_target->changed = false;
    if (m_closeAfterSave) {
        m_closeAfterSave = false;
        closeDetail();
        m_keepSelection = 0;
    }
    m_d.getSchedulers(this);
}

void SchedulerScreen::okClicked()
{
    if (m_savingNr != 0 || m_deletingNr != 0)
        return;
    if (!m_work)
        return close(true);
    readValues();
    if (m_changed || (m_target && m_target->changed)) {
        m_closeAfterSave = true;
        save();
        return;
    }
    closeDetail();
    list->setCurrentItem(nullptr);
}

void SchedulerScreen::cancelClicked()
{
    if (closePopups())
        return;
    if (!m_work)
        return close(false);
    readValues();
    if (!m_changed && !(m_target && m_target->changed)) {
        closeDetail();
        list->setCurrentItem(nullptr);
        return;
    }
    const int nr = m_work->nr;
    askWarning(this, QStringLiteral("Schedule has changed, save the changed?"), [this, nr](bool yes) {
        if (!m_work || m_work->nr != nr)
            return;
        if (yes) {
            m_closeAfterSave = true;
            save();
            return;
        }
        closeDetail();
        list->setCurrentItem(nullptr);
    });
}

void SchedulerScreen::close(bool ok)
{
    unregisterEvents();
    closeDetail();
    if (hooks.onDone)
        hooks.onDone(ok);
}
