#pragma once
// The scenes editor's list of scene items: the parts of a scene with their values, or the parts
// and commands that can be added. Each item gets an ordinary cell bound to it (a switch, a
// dimmer, a colour, a value field...): the cell edits the item instead of the installation and,
// with preview on, the item previews itself. Groups of commands open in place with a "Back..."
// entry; in delete mode a tap on a part reports it for deletion instead of changing it.
//
// The list never frees a cell from inside that cell's own handler: rebuilds are queued and
// the old cells are deleted later, and the owner hears selections and deletions after the
// cell's handler has returned.

#include "Records.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <memory>
#include <vector>

class BaseCell;

class SceneList : public QScrollArea
{
    Q_OBJECT
public:
    // partList: the list offers parts and commands to add; otherwise it edits a scene's parts.
    SceneList(QWidget *parent, bool partList);
    ~SceneList() override;

    // The top-level items to show (not owned: the owner keeps them alive while they are shown,
    // and calls clear() before freeing them). Goes back to the top level.
    void setItems(const QList<SceneListItem *> &items);
    // Frees every cell at once and shows nothing (the owner is about to free the items). Not
    // for use from inside a cell's handler.
    void clear();
    QList<SceneListItem *> items() const { return m_items; }
    QList<SceneListItem *> currentItems() const { return m_current; }
    bool partList() const { return m_partList; }

    // Builds the cells again from the shown items; queued (delayMs later, or on the next turn
    // of the event loop) and coalesced.
    void rebuild(int delayMs = 0);
    bool rebuildPending() const { return m_rebuildTimer.isActive(); }
    // Back to the top level, or one level up.
    void setToMainItem();
    void goBackList();
    int depth() const { return int(m_previous.size()); }

    // A group of commands was chosen: its sub-commands are shown.
    void selectedPageCell(SceneListItem *group);
    // A blind's part was chosen: the blinds popup edits its position and tilt.
    void sceneItemSelected(SceneListItem *item);

    // Delete mode: a press marks a part (drawn red) and its release reports it to onDeleteItem.
    void setCanDelete(bool on);
    bool canDelete() const { return m_canDelete; }
    SceneListItem *deleteItem() const { return m_deleteItem; }
    void clearDeleteItem();

    // Text colour of the cells, and whether changes are previewed. Take effect at the next
    // rebuild.
    Rgba fgColor = 0xFFFFFFFF;
    bool preview = false;
    bool addBack = true;
    bool allowDelete = false;
    // An item chosen (a part or a command to add, a command of a scene's parts).
    SceneItemCallback onPartSelectItem;
    SceneItemCallback onDeleteItem;

    // The cells shown, in order (tests, and the owner's lookups).
    QList<BaseCell *> cells() const;
    BaseCell *cellFor(const SceneListItem *item) const;
    // The "Back..." entry while below the top level.
    BaseCell *backCell() const;

    // The shown value of a blind's part: position "%" and, with a tilt, " / " tilt "°".
    static QString blindText(const SceneListItem &item);

    // Narrower than this, cells with a control over their right part (a slider, a field, a
    // choice) show the name above the control, so that the name is not cut.
    static constexpr int kCompactWidth = 420;
    bool compact() const { return m_compact; }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void rebuildNow();
    BaseCell *createCell(SceneListItem *item);
    template<class T, class... Args>
    T *make(Args &&...args);
    QString signature(const SceneListItem *item) const;
    BaseCell *createPartCell(SceneListItem *item);
    BaseCell *createSceneCell(SceneListItem *item);
    BaseCell *makeDimmer(SceneListItem *item);
    void layoutCells();
    void watch(QWidget *w);
    BaseCell *cellOf(QObject *o) const;
    SceneListItem *itemOf(const BaseCell *cell) const;
    // Reports an item to a handler on the next turn of the event loop, if it is still shown.
    void report(SceneItemCallback SceneList::*handler, SceneListItem *item);
    bool shows(const SceneListItem *item) const;

    bool m_partList;
    QWidget *m_container = nullptr;
    struct Entry
    {
        QPointer<BaseCell> cell;
        SceneListItem *item = nullptr;
        QString signature;
    };
    std::vector<Entry> m_cells;
    // While a rebuild takes over an existing cell: the cell the make<> call returns.
    BaseCell *m_reuse = nullptr;
    QPointer<BaseCell> m_backCell;
    QList<SceneListItem *> m_items;
    QList<SceneListItem *> m_current;
    std::vector<QList<SceneListItem *>> m_previous;
    bool m_canDelete = false;
    bool m_compact = false;
    SceneListItem *m_deleteItem = nullptr;
    QPointer<BaseCell> m_deleteCell;
    QTimer m_rebuildTimer;
};
