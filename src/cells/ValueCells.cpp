// The kinds of cell that show or send single values, texts and pictures, and the start cell.
#include "CellKinds.h"

#include "ListPage.h"
#include "ClockCell.h"
#include "EmptyStartCell.h"
#include "FlexTextCell.h"
#include "IconRowCell.h"
#include "ImageCell.h"
#include "FreeControlCell.h"
#include "FreeValueCell.h"
#include "SendValueCell.h"

// Registers each kind name that maps to a value, text, picture or start cell with the factory
// ListPage uses to create it. Several names share one factory, and only the clock reads the
// factory's bool, the previous cell's shadow flag.
void registerValueCells()
{
    // One factory serves the generic value kind and the five measurement kinds, so all six become
    // FreeValueCell.
    auto freeValue = [](QWidget *owner, PageComponent *pc, bool) -> BaseCell * {
        return new FreeValueCell(owner, pc);
    };
    for (const char *k : {"freevalue", "tempc", "inten", "wind", "press", "humid"})
        ListPage::registerCellKind(QLatin1String(k), freeValue);
    ListPage::registerCellKind(QStringLiteral("sendvalue"), [](QWidget *owner, PageComponent *pc, bool) {
        return new SendValueCell(owner, pc);
    });
    // The same control cell serves both "freecontrol" and "tempcontrol".
    auto freeControl = [](QWidget *owner, PageComponent *pc, bool) -> BaseCell * {
        return new FreeControlCell(owner, pc);
    };
    ListPage::registerCellKind(QStringLiteral("freecontrol"), freeControl);
    ListPage::registerCellKind(QStringLiteral("tempcontrol"), freeControl);
    // The clock is the one kind that takes prevHasShadow, which it uses to trim its height.
    ListPage::registerCellKind(QStringLiteral("time"), [](QWidget *owner, PageComponent *pc, bool prevHasShadow) {
        return new ClockCell(owner, pc, prevHasShadow);
    });
    ListPage::registerCellKind(QStringLiteral("flextext"), [](QWidget *owner, PageComponent *pc, bool) {
        return new FlexTextCell(owner, pc);
    });
    ListPage::registerCellKind(QStringLiteral("iconrow"), [](QWidget *owner, PageComponent *pc, bool) {
        return new IconRowCell(owner, pc);
    });
    ListPage::registerCellKind(QStringLiteral("albumcover"), [](QWidget *owner, PageComponent *pc, bool) {
        return new ImageCell(owner, pc);
    });
    ListPage::registerCellKind(QStringLiteral("emptystartup"), [](QWidget *owner, PageComponent *pc, bool) {
        return new EmptyStartCell(owner, pc);
    });
}
