/*
 * Registers three cell kinds with the list page by name ("switch", "dimmer", "rgb"); each factory
 * builds the matching cell for the owner widget and page component and ignores the third argument.
 */
#include "ListPage.h"
#include "DimmerCell.h"
#include "ColorCell.h"
#include "SwitchCell.h"
#include "CellKinds.h"

void registerControlCells()
{
    ListPage::registerCellKind(QStringLiteral("switch"), [](QWidget *owner, PageComponent *pc, bool) {
        return new SwitchCell(owner, pc);
    });
    ListPage::registerCellKind(QStringLiteral("dimmer"), [](QWidget *owner, PageComponent *pc, bool) {
        return new DimmerCell(owner, pc);
    });
    ListPage::registerCellKind(QStringLiteral("rgb"), [](QWidget *owner, PageComponent *pc, bool) {
        return new ColorCell(owner, pc);
    });
}
