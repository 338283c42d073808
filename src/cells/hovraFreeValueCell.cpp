/*
 * Shows a numeric device value with units, a factor, a shift and a number of decimals. Setextra
 * reads the options and redraws from the last raw value. setValue parses and stores the value,
 * passes it to the page component and redraws. Until a readable value arrives, the right text
 * stays as it was.
 */
#include "hovraFreeValueCell.h"

#include "ThovraPageComponent.h"
#include "hovraBase.h"
#include "hovraCellParts.h"

#include <cmath>

ThovraFreeValueCell::ThovraFreeValueCell(QWidget *owner, ThovraPageComponent *pc) : ThovraBaseCell(owner, pc) {}

void ThovraFreeValueCell::Setextra(const QString &e)
{
    ThovraBaseCell::Setextra(e);
    // Options that are absent keep what an earlier text (the kind's default unit) set.
    if (const KeyValue kv = findKeyValue(e, QStringLiteral("units")); kv.found)
        units = unescapeText(kv.value);
    if (const KeyValue kv = findKeyValue(e, QStringLiteral("preunits")); kv.found)
        preunits = unescapeText(kv.value);
    if (const KeyValue kv = findKeyValue(e, QStringLiteral("factor")); kv.found) {
        // A factor of 0 would show the shift whatever the value: it counts as unreadable.
        const double f = strToFloatDef(kv.value, factor);
        // strToFloatDef falls back to the current factor, so unreadable text keeps it too.
        if (f != 0)
            factor = f;
    }
    if (const KeyValue kv = findKeyValue(e, QStringLiteral("shift")); kv.found)
        shift = strToFloatDef(kv.value, shift);
    if (const KeyValue kv = findKeyValue(e, QStringLiteral("decimals")); kv.found)
        decimals = strToIntDef(kv.value, decimals);
    // Redraws the last value with the new options, if one has arrived.
    showValue();
}

void ThovraFreeValueCell::RefreshValues()
{
    ThovraBaseCell::RefreshValues();
    if (pagecomponent && !pagecomponent->statusgroup.isEmpty())
        if (TDomus *d = domus())
            d->getValueForGroup(pagecomponent->statusgroup, this, 0);
}

void ThovraFreeValueCell::processStatusString(const QString &group, const QString &value, const QString &ttype)
{
    ThovraBaseCell::processStatusString(group, value, ttype);
    if (pagecomponent && !group.isEmpty() && group == pagecomponent->statusgroup && isVis())
        setValue(group, QString(), value, 0);
}

void ThovraFreeValueCell::setValue(const QString &, const QString &, const QString &value, int)
{
    bool ok = false;
    // Values that do not parse, or that are infinite or NaN, are ignored and the shown text stays.
    const double v = strToFloatDot(value.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return;
    m_raw = v;
    // The page component gets the raw, unscaled value.
    if (pagecomponent)
        pagecomponent->setCurrentFValue(v);
    showValue();
}

void ThovraFreeValueCell::showValue()
{
    // Nothing is drawn before the first valid value.
    if (m_raw)
        setRightText(formatCellValue(*m_raw, preunits, units, factor, shift, decimals));
}
