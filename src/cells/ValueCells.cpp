// The kinds of cell that show or send single values, texts and pictures, and the start cell.
#include "hovraCells.h"

#include "ThovraListPage.h"
#include "hovraClockCell.h"
#include "hovraEmptyStartCell.h"
#include "hovraFlexTextCell.h"
#include "hovraIconRowCell.h"
#include "hovraImageCell.h"
#include "hovraFreeControlCell.h"
#include "hovraFreeValueCell.h"
#include "hovraSendValueCell.h"

void registerValueCells()
{
    auto freeValue = [](QWidget *owner, ThovraPageComponent *pc, bool) -> ThovraBaseCell * {
        return new ThovraFreeValueCell(owner, pc);
    };
    for (const char *k : {"freevalue", "tempc", "inten", "wind", "press", "humid"})
        ThovraListPage::registerCellKind(QLatin1String(k), freeValue);
    ThovraListPage::registerCellKind(QStringLiteral("sendvalue"), [](QWidget *owner, ThovraPageComponent *pc, bool) {
        return new ThovraSendValueCell(owner, pc);
    });
    auto freeControl = [](QWidget *owner, ThovraPageComponent *pc, bool) -> ThovraBaseCell * {
        return new ThovraFreeControlCell(owner, pc);
    };
    ThovraListPage::registerCellKind(QStringLiteral("freecontrol"), freeControl);
    ThovraListPage::registerCellKind(QStringLiteral("tempcontrol"), freeControl);
    ThovraListPage::registerCellKind(QStringLiteral("time"), [](QWidget *owner, ThovraPageComponent *pc, bool prevHasShadow) {
        return new ThovraClockCell(owner, pc, prevHasShadow);
    });
    ThovraListPage::registerCellKind(QStringLiteral("flextext"), [](QWidget *owner, ThovraPageComponent *pc, bool) {
        return new ThovraFlexTextCell(owner, pc);
    });
    ThovraListPage::registerCellKind(QStringLiteral("iconrow"), [](QWidget *owner, ThovraPageComponent *pc, bool) {
        return new ThovraIconRowCell(owner, pc);
    });
    ThovraListPage::registerCellKind(QStringLiteral("albumcover"), [](QWidget *owner, ThovraPageComponent *pc, bool) {
        return new ThovraImageCell(owner, pc);
    });
    ThovraListPage::registerCellKind(QStringLiteral("emptystartup"), [](QWidget *owner, ThovraPageComponent *pc, bool) {
        return new ThovraEmptyStartCell(owner, pc);
    });
}
