#include "ThovraListPage.h"
#include "ThovraDimmerCell.h"
#include "ThovraSwitchCell.h"
#include "hovraCells.h"

void registerControlCells()
{
    ThovraListPage::registerCellKind(QStringLiteral("switch"), [](QWidget *owner, ThovraPageComponent *pc, bool) {
        return new ThovraSwitchCell(owner, pc);
    });
    ThovraListPage::registerCellKind(QStringLiteral("dimmer"), [](QWidget *owner, ThovraPageComponent *pc, bool) {
        return new ThovraDimmerCell(owner, pc);
    });
}
