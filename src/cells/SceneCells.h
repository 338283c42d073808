#pragma once
// The two cells that exist only in the scenes editor's lists: a part that can be added (its
// name over its kind) and a value typed or chosen (a text field or a choice list).

#include "BaseCell.h"

class QComboBox;
class QLineEdit;

// A part offered for adding: the name on top, its kind below in a smaller font. A click
// reports the item to the list.
class PartCell : public BaseCell
{
    Q_OBJECT
public:
    explicit PartCell(QWidget *owner);
    void setLinkedItem(SceneListItem *item) override;
    void selectCell(QObject *Sender) override;
    void doLayout(QObject *Sender) override;
    QString kindText() const { return m_kind; }

    std::function<void()> onLinkedClick;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QString m_kind;
};

// A value typed into a field (a command's text, a temperature) or picked from a choice list (a
// command's choices, an HVAC mode). Every change goes into the item and is previewed.
class EditTextCell : public BaseCell
{
    Q_OBJECT
public:
    enum class Kind { Text, Temperature, Choice };

    EditTextCell(QWidget *owner, Kind kind);
    void setLinkedItem(SceneListItem *item) override;
    void doLayout(QObject *Sender) override;

    // The choice list: choices split at "," (empty ones skipped); the entry of current is
    // selected. A current that is not among them selects nothing (a "—" shows): the stored
    // value stays until the user picks an entry.
    void setChoices(const QStringList &choices, int current);
    // A choice list from comma-separated choices with the text to select.
    static QStringList splitChoices(const QString &csv);

    Kind kind() const { return m_kind; }
    // The name above the field (a narrow list) instead of beside it.
    void setCompact(bool on);
    bool compact() const { return m_compact; }
    QLineEdit *valueEdit = nullptr;
    QComboBox *csvSelect = nullptr;
    // The field holds a temperature that does not read (shown as invalid until it is left).
    bool invalid() const { return m_invalid; }

private:
    void textEdited(const QString &text);
    void editingFinished();
    void choiceChanged(int index);
    void showValid(bool valid);
    QString itemText() const;
    Kind m_kind;
    bool m_invalid = false;
    bool m_filling = false;
    bool m_compact = false;
};
