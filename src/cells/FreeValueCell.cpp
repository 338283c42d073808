/*
 * Shows one number read from the page component's status group as the cell's right text. setExtra
 * sets the units, prefix, factor, shift and decimals used by formatCellValue. refreshValues asks
 * the controller for the group with tag 0, and matching readings arrive through
 * processStatusString in setValue. setValue keeps the raw number, mirrors it into the page
 * component and redraws the text.
 */
#include "FreeValueCell.h"

#include "PageComponent.h"
#include "Helpers.h"
#include "CellValueFormat.h"
#include "DeadlineTimer.h"
#include "OpenTarget.h"

#include <cmath>

FreeValueCell::FreeValueCell(QWidget *owner, PageComponent *pc) : BaseCell(owner, pc) {}

void FreeValueCell::setExtra(const QString &e)
{
    BaseCell::setExtra(e);
    // Options that are absent keep what an earlier text (the kind's default unit) set.
    if (const KeyValue kv = findKeyValue(e, QStringLiteral("units")); kv.found)
        units = unescapeText(kv.value);
    if (const KeyValue kv = findKeyValue(e, QStringLiteral("preunits")); kv.found)
        preUnits = unescapeText(kv.value);
    if (const KeyValue kv = findKeyValue(e, QStringLiteral("factor")); kv.found) {
        // A factor of 0 would show the shift whatever the value: it counts as unreadable.
        const double f = strToFloatDef(kv.value, factor);
        if (f != 0)
            factor = f;
    }
    if (const KeyValue kv = findKeyValue(e, QStringLiteral("shift")); kv.found)
        shift = strToFloatDef(kv.value, shift);
    if (const KeyValue kv = findKeyValue(e, QStringLiteral("decimals")); kv.found)
        decimals = strToIntDef(kv.value, decimals);
    // Redraws at once with the new format if a reading already exists.
    showValue();
}

void FreeValueCell::refreshValues()
{
    BaseCell::refreshValues();
    if (pageComponent && !pageComponent->statusGroup.isEmpty())
        if (Controller *d = controller())
            d->getValueForGroup(pageComponent->statusGroup, this, 0);
}

void FreeValueCell::processStatusString(const QString &group, const QString &value, const QString &ttype)
{
    BaseCell::processStatusString(group, value, ttype);
    // Only readings for the status group, and only while the cell is visible, update the value.
    if (pageComponent && !group.isEmpty() && group == pageComponent->statusGroup && isVis())
        setValue(group, QString(), value, 0);
}

void FreeValueCell::setValue(const QString &, const QString &, const QString &value, int)
{
    bool ok = false;
    const double v = strToFloatDot(value.trimmed(), &ok);
    // Unparseable, NaN or infinite readings are dropped, so the last good value stays shown.
    if (!ok || !std::isfinite(v))
        return;
    m_raw = v;
    if (pageComponent)
        pageComponent->setCurrentFValue(v);
    showValue();
}

void FreeValueCell::showValue()
{
    // Until setValue has stored a reading, the right text is left as it is.
    if (m_raw)
        setRightText(formatCellValue(*m_raw, preUnits, units, factor, shift, decimals));
}
