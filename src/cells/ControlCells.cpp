#include "ThovraListPage.h"
#include "ThovraDimmerCell.h"
#include "ThovraRGBCell.h"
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
    ThovraListPage::registerCellKind(QStringLiteral("rgb"), [](QWidget *owner, ThovraPageComponent *pc, bool) {
        return new ThovraRGBCell(owner, pc);
    });
}
