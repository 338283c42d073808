/*
 * Shows one line of text built from a description and the value of the page component's status
 * group. Setextra reads the kind and the description. RefreshValues asks the device for the
 * group's value, and status strings for that group pass through setValue. setValue builds the
 * line, and setText hands only changed text to the ThFlexLabel.
 */
#include "hovraFlexTextCell.h"

#include "ThovraPageComponent.h"
#include "hFlexLabel.h"
#include "hovraBase.h"
#include "hovraLang.h"

ThovraFlexTextCell::ThovraFlexTextCell(QWidget *owner, ThovraPageComponent *pc) : ThovraBaseCell(owner, pc)
{
    // The base labels are hidden because FLabel draws all of the cell's text.
    leftLabel.visible = false;
    rightLabel.visible = false;
    FLabel = new ThFlexLabel(this);
    FLabel->designOne = DesignOne();
    FLabel->setTextFont(FS);
    FLabel->show();
    // Lays out at once so the label has geometry before the first resize.
    doLayout(this);
}

void ThovraFlexTextCell::SetfgColor(TColor c)
{
    ThovraBaseCell::SetfgColor(c);
    // Design one ignores the colour given and always uses the design's cell text colour.
    if (FLabel)
        FLabel->setTextColor(QColor::fromRgba(DesignOne() ? hDesign::cellTextColor() : c));
}

void ThovraFlexTextCell::Setextra(const QString &e)
{
    ThovraBaseCell::Setextra(e);
    if (const KeyValue kv = findKeyValue(e, QStringLiteral("kind")); kv.found)
        knxtext = kv.value == QLatin1String("knx");
    if (const KeyValue kv = findKeyValue(e, QStringLiteral("desc")); kv.found)
        basetext = kv.value;
}

void ThovraFlexTextCell::doLayout(QObject *Sender)
{
    ThovraBaseCell::doLayout(Sender);
    if (!FLabel)
        return;
    if (DesignOne()) {
        // Level with the names of the other cells: inside the body, at the names' margin.
        const QRect b = bodyRect();
        // 25 * SF from the body's left and 31 * SF off its right; the width never goes below 0.
        FLabel->setGeometry(b.left() + int(25 * SF), 0, qMax(0, b.width() - int(25 * SF) - int(31 * SF)), innerHeight);
    } else {
        FLabel->setGeometry(15, 0, qMax(0, width() - 20), innerHeight);
    }
    FLabel->DoResize();
}

void ThovraFlexTextCell::RefreshValues()
{
    ThovraBaseCell::RefreshValues();
    if (pagecomponent && !pagecomponent->statusgroup.isEmpty())
        if (TDomus *d = domus())
            d->getValueForGroup(pagecomponent->statusgroup, this, 0);
}

void ThovraFlexTextCell::processStatusString(const QString &group, const QString &value, const QString &ttype)
{
    ThovraBaseCell::processStatusString(group, value, ttype);
    // Only the component's own status group is shown, and only while the cell is visible.
    if (pagecomponent && !group.isEmpty() && group == pagecomponent->statusgroup && isVis())
        setValue(group, QString(), value, 0);
}

void ThovraFlexTextCell::setValue(const QString &, const QString &, const QString &svalue, int)
{
    QString d = basetext;
    // The description's placeholders become a comma and an equals sign before any value is added.
    d.replace(QStringLiteral("*comma*"), QStringLiteral(","));
    d.replace(QStringLiteral("*eqsign*"), QStringLiteral("="));
    const QString none = Translate(QStringLiteral("No information available"));
    // An empty value shows the description as is, or the "no information" text when there is no
    // description.
    if (svalue.isEmpty())
        setText(basetext.isEmpty() ? none : d);
    else if (knxtext)
        setText(d.replace(QStringLiteral("[x]"), svalue));
    else if (svalue == QLatin1String("0"))
        setText(none);
    else
        setText(d + svalue);
}

void ThovraFlexTextCell::setText(const QString &s)
{
    // Unchanged text is not passed on again to the label.
    if (s == curtext)
        return;
    curtext = s;
    FLabel->setText(s);
}
