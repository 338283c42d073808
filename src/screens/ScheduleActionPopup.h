#pragma once
// The popup of a day/week schedule's action: its name, its colour, what it switches and the
// value it sets. It edits a copy; the screen stores it into the schedule it opened the popup
// for, or removes the action there.

#include "Records.h"

#include <QFrame>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SceneList;

class ScheduleActionPopup : public QFrame
{
    Q_OBJECT
public:
    explicit ScheduleActionPopup(QWidget *parent = nullptr);
    ~ScheduleActionPopup() override;

    // Copies s's action at index (-1: a new one) and offers targets (kept alive by the caller
    // while the popup is open).
    void open(const SchedulerListItem &s, int index, const QList<SceneListItem *> &targets);
    // Drops the copy and what shows it (the targets are about to go).
    void release();
    // The action as edited: name, colour, target and the values the target editor holds.
    SchedulerAction edited() const;
    int actionIndex() const { return m_index; }
    void retranslate();

    QLineEdit *nameEdit = nullptr;
    QComboBox *colourCombo = nullptr;
    QPushButton *chooseButton = nullptr;
    QLabel *targetLabel = nullptr;
    QPushButton *removeButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *okButton = nullptr;
    SceneList *chooser() const { return m_chooser.get(); }
    SceneList *targetEditor() const { return m_targetEditor.get(); }
    std::function<void()> onOk;
    std::function<void()> onRemove;
    std::function<void()> onCancel;

private:
    void targetChosen(SceneListItem *item);
    void showTarget();
    int m_index = -1;
    std::unique_ptr<SchedulerAction> m_action;
    std::unique_ptr<SceneListItem> m_target;
    std::unique_ptr<SceneList> m_chooser;
    std::unique_ptr<SceneList> m_targetEditor;
};
