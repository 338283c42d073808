#pragma once
// The cell that links to another page: a chevron at the right end, an optional icon at the
// left; selecting it opens the page through the page view, the stack and the layout.

#include "ThovraBaseCell.h"

class ThovraPageCell : public ThovraBaseCell
{
    Q_OBJECT
public:
    ThovraPageCell(QWidget *owner, ThovraPageComponent *pc);

    void Setextra(const QString &e) override;
    // The classic chevron's colour: 0 blue, 1 white, 2 black.
    void setIndiColor(int c);
    void SelectCell(QObject *Sender) override;
    void RefreshImages() override;
    void DelayedGoToPage();

    TCellImage *rightImage = nullptr;
    // Set by a scene editor that lists page links: it is told of the selection instead.
    QObject *linkedParent = nullptr;
    std::function<void(ThovraPageCell *)> onSelectedPageCell;
    // The link of the page on show is marked.
    bool pageselected = false;

private:
    QTimer m_goTimer;
};
