#pragma once
// The cell that links to another page: a chevron at the right end, an optional icon at the
// left; selecting it opens the page through the page view, the stack and the layout.

#include "BaseCell.h"
#include "DelayedTask.h"

class PageCell : public BaseCell
{
    Q_OBJECT
public:
    PageCell(QWidget *owner, PageComponent *pc);
    ~PageCell() override;

    void setExtra(const QString &e) override;
    // The classic chevron's colour: 0 blue, 1 white, 2 black.
    void setIndiColor(int c);
    void selectCell(QObject *Sender) override;
    void refreshImages() override;
    void delayedGoToPage();

    CellImage *rightImage = nullptr;
    // Set by a scene editor that lists page links: it is told of the selection instead.
    QObject *linkedParent = nullptr;
    std::function<void(PageCell *)> onSelectedPageCell;
    // The link of the page on show is marked.
    bool pageSelected = false;

private:
    // The tap opens the page a moment later, as a cancellable task: a page change or an alert
    // in between drops it.
    TaskHandle m_goTask;
};
