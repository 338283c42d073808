#pragma once
// The usual page view: a vertically scrolling column of cells, one per cell node of the page,
// over a background colour or picture that stays fixed while the cells scroll. The page routes
// status records to the cells that name their groups, refreshes their values, re-docks cells
// whose visibility changed and marks the link of the page open in another frame.

#include "IPage.h"
#include "StatusRouter.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <functional>
#include <vector>

class BaseCell;
class PageController;

class ListPage : public QScrollArea, public IPage
{
    Q_OBJECT
public:
    // The kinds of cell the widget layers provide. A kind without a maker gets a plain base
    // cell, so a configuration naming a kind this build lacks still shows its row.
    using CellMaker = std::function<BaseCell *(QWidget *owner, PageComponent *pc, bool prevHasShadow)>;
    static void registerCellKind(const QString &cType, CellMaker maker);
    static bool hasCellKind(const QString &cType);

    ListPage(PageController *owner, PageComponent *pci);
    ~ListPage() override;

    // While the program starts, the pages make only the cells of their first screen, so the
    // window shows sooner; finishStartupPages() (right after the first frame) makes the rest
    // and ends it.
    static void setStartupDeferral(bool on);
    static void finishStartupPages();
    // Makes the cells still to come, if any.
    void finishCells();

    PageComponent *pc = nullptr;
    std::vector<BaseCell *> cells;
    int bgImageMode = 0;
    int pageIconColor = 0;
    bool dodi = false;

    // Makes the cell for a node (the page adds it to itself).
    BaseCell *createCell(PageComponent *C, bool prevHasShadow);
    // The cell of a node's kind with its built-in options and the node's own, for any owner
    // (the floor-plan page opens its cells through it too).
    static BaseCell *makeCell(QWidget *owner, PageComponent *C, bool prevHasShadow, int pageIconColor);

    void setFgColor(Rgba c) override;
    void setBgColor(Rgba c) override;
    void setSpColor(Rgba c) override;
    Rgba getFgColor() const override { return m_fgColor; }
    Rgba getBgColor() const override { return m_bgColor; }
    Rgba getSpColor() const override { return m_spColor; }

    void iconsVisibilityUpdate() override;
    void rebuildPage() override;
    void doLayout(QObject *Sender) override { doLayoutE(Sender, false); }
    void doLayoutFR() override { doLayoutE(nullptr, true); }
    void doLayoutFR2() override { doLayoutE(nullptr, false); }
    void doLayoutE(QObject *Sender, bool forceRepaint) override;
    void gotoPage(PageComponent *pageComponent) override;
    void goneToPage(PageComponent *pageComponent) override;
    void confirm(QObject *Sender, const QString &msg, std::function<void(bool)> then) override;
    void setBGimage(const QImage &bmp, int mode) override;
    void doResize(QObject *Sender) override;
    void doRealign(QObject *Sender) override;
    void processStatusData(const QString &S) override;
    void refreshValues(QObject *Sender) override;
    void refreshImages() override;
    void hideWebsites() override;
    void showWebsites() override;
    void pauseDemoVideo() override;
    void showDemoVideo() override;
    void willShow() override;
    void willHide() override;
    void didShow() override;
    void userActive() override {}
    void removeAllSenders() override;
    bool isVis() override;

    void delayedInit();
    void viewportPositionChanged();
    // Where the background picture is drawn, in content coordinates (empty without one).
    QRectF backgroundImageRect() const { return m_bgImageRect; }
    // The top of the viewport in content coordinates.
    int scrollOffset() const;
    QWidget *content() const { return widget(); }

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void clearCells();
    void addCell(BaseCell *cell);
    // Makes the section's cells from index first on; with stopBelow > 0 it stops (and
    // remembers where) once the cells reach that far down.
    void makeCells(int first, bool shadow, int stopBelow);
    void placeCells();
    void rebuildRouting();
    void updateBackgroundRect();

    QPointer<PageController> m_owner;
    Rgba m_fgColor = 0, m_bgColor = 0xFF000000, m_spColor = 0;
    QImage m_backgroundImage;
    QRectF m_bgImageRect;
    StatusRouter m_router;
    QTimer m_delayedInit;
    bool m_building = false;
    int m_nextCell = -1;       // the section's first cell not made yet, -1 when all are made
    bool m_nextShadow = false; // the shadow flag that cell is made with
    bool m_valuesAsked = false;
};
