/*
 * A framed popup that edits one schedule action's name, colour and target. open makes a working
 * copy of the chosen action, or builds a new one with a picked colour and componentID 0 when the
 * index is out of range. The action's target is shown as a one-item SceneList. The choose button
 * toggles a second SceneList of the offered targets. Picking one there sets the target through
 * chooseScheduleTarget and redraws the shown target. edited() returns the working copy with the
 * current name, colour and target values, and the three bottom buttons call onRemove, onCancel or
 * onOk when these are set.
 */
#include "ScheduleActionPopup.h"

#include "ScheduleEditing.h"
#include "ScheduleGrid.h"
#include "SceneList.h"
#include "ScreenStyle.h"
#include "ScreenTexts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>

ScheduleActionPopup::ScheduleActionPopup(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("layerpanel"));
    setAttribute(Qt::WA_StyledBackground);
    auto *form = new QFormLayout(this);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    nameEdit = new QLineEdit(this);
    colourCombo = new QComboBox(this);
    chooseButton = new QPushButton(this);
    chooseButton->setCheckable(true);
    targetLabel = new QLabel(this);
    targetLabel->setWordWrap(true);
    form->addRow(screenText("Name"), nameEdit);
    form->addRow(QString(), colourCombo);
    form->addRow(chooseButton, targetLabel);
    m_targetEditor = std::make_unique<SceneList>(this, false);
    m_targetEditor->setFixedHeight(52);
    form->addRow(m_targetEditor.get());
    m_chooser = std::make_unique<SceneList>(this, true);
    m_chooser->setMinimumHeight(160);
    m_chooser->onPartSelectItem = [this](SceneListItem *i) { targetChosen(i); };
    m_chooser->hide();
    form->addRow(m_chooser.get());
    auto *buttons = new QHBoxLayout;
    removeButton = new QPushButton(this);
    cancelButton = new QPushButton(this);
    okButton = new QPushButton(this);
    okButton->setProperty("primary", true);
    buttons->addWidget(removeButton);
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addWidget(okButton);
    form->addRow(buttons);
    connect(chooseButton, &QPushButton::clicked, this, [this](bool on) {
        m_chooser->setVisible(on);
        // While the chooser is hidden, the target editor shows only when there is a target.
        m_targetEditor->setVisible(!on && m_target);
        if (on)
            m_chooser->setToMainItem();
    });
    // A callback that is not set is skipped rather than called.
    const auto relay = [](const std::function<void()> &f) {
        if (f)
            f();
    };
    connect(removeButton, &QPushButton::clicked, this, [this, relay] { relay(onRemove); });
    connect(cancelButton, &QPushButton::clicked, this, [this, relay] { relay(onCancel); });
    connect(okButton, &QPushButton::clicked, this, [this, relay] { relay(onOk); });
    retranslate();
}

ScheduleActionPopup::~ScheduleActionPopup()
{
    // The lists go before the items they show.
    m_targetEditor.reset();
    m_chooser.reset();
}

void ScheduleActionPopup::retranslate()
{
    removeButton->setText(screenText("Delete"));
    cancelButton->setText(screenText("Cancel"));
    okButton->setText(screenText("OK"));
    chooseButton->setText(screenText("Select action"));
    m_targetEditor->fgColor = ScreenStyle::sceneListTextColor();
    m_chooser->fgColor = ScreenStyle::sceneListTextColor();
    // The chosen colour survives the rebuild: its data is read before clearing and found again
    // afterwards. If it is not found, findData gives -1 and the first colour is chosen.
    const QString colour = colourCombo->currentData().toString();
    colourCombo->clear();
    for (const QString &c : scheduleActionColours()) {
        QString key = c;
        // Only the text key gets an uppercase first letter; the item's data keeps the colour as
        // listed.
        key[0] = key[0].toUpper();
        QPixmap swatch(12, 12);
        swatch.fill(QColor::fromRgba(ScheduleGrid::actionColor(c, false)));
        colourCombo->addItem(QIcon(swatch), screenText(key.toLatin1().constData()), c);
    }
    colourCombo->setCurrentIndex(qMax(0, colourCombo->findData(colour)));
}

void ScheduleActionPopup::open(const SchedulerListItem &s, int index, const QList<SceneListItem *> &targets)
{
    // release first empties both lists and then drops the old target and action, so no list still
    // shows an item that is gone.
    release();
    m_index = index >= 0 && index < int(s.actions.size()) ? index : -1;
    m_action = std::make_unique<SchedulerAction>();
    if (m_index >= 0) {
        *m_action = *s.actions[size_t(m_index)];
    } else {
        m_action->color = colourForNewAction(s);
        m_action->componentID = 0;
    }
    nameEdit->setText(m_action->name);
    colourCombo->setCurrentIndex(qMax(0, colourCombo->findData(m_action->color)));
    chooseButton->setChecked(false);
    m_chooser->setItems(targets);
    m_chooser->hide();
    showTarget();
}

void ScheduleActionPopup::release()
{
    m_targetEditor->clear();
    m_chooser->clear();
    m_target.reset();
    m_action.reset();
    m_index = -1;
}

void ScheduleActionPopup::showTarget()
{
    // The list lets go of the old target before that target is freed.
    m_targetEditor->clear();
    m_target.reset();
    if (!m_action)
        return;
    targetLabel->setText(m_action->sceneItem ? m_action->sceneItem->name : screenText("No action selected"));
    // targetItem may give no item; then the editor is hidden below.
    m_target = targetItem(*m_action);
    if (m_target)
        m_targetEditor->setItems({m_target.get()});
    m_targetEditor->setVisible(m_target != nullptr);
}

void ScheduleActionPopup::targetChosen(SceneListItem *item)
{
    if (!m_action || !item)
        return;
    chooseScheduleTarget(*m_action, item);
    // A name the user typed is kept; only an empty name takes the chosen target's name.
    if (nameEdit->text().trimmed().isEmpty())
        nameEdit->setText(item->name);
    chooseButton->setChecked(false);
    m_chooser->hide();
    showTarget();
}

SchedulerAction ScheduleActionPopup::edited() const
{
    SchedulerAction a;
    if (!m_action)
        return a;
    a = *m_action;
    a.name = nameEdit->text();
    a.color = colourCombo->currentData().toString();
    // Values edited in the target's item are copied into the result only when there is a target.
    if (m_target)
        takeTargetValues(a, *m_target);
    return a;
}
