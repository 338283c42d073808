/*
 * Shows one line of text in a scrolling label that replaces the cell's own left and right labels.
 * setExtra reads the description and whether the "knx" kind is used. refreshValues asks the
 * controller for the status group, and the answer comes back through processStatusString into
 * setValue. setValue joins the description with the value and passes the result to the label only
 * when the text changes.
 */
#include "FlexTextCell.h"

#include "PageComponent.h"
#include "ScrollingLabel.h"
#include "Helpers.h"
#include "Translator.h"

FlexTextCell::FlexTextCell(QWidget *owner, PageComponent *pc) : BaseCell(owner, pc)
{
    leftLabel.visible = false;
    rightLabel.visible = false;
    m_label = new ScrollingLabel(this);
    m_label->designOne = designOne();
    m_label->setTextFont(m_font);
    m_label->show();
    doLayout(this);
}

void FlexTextCell::setFgColor(Rgba c)
{
    BaseCell::setFgColor(c);
    // In design one the label always uses the design's text colour and ignores the given one.
    if (m_label)
        m_label->setTextColor(QColor::fromRgba(designOne() ? Design::cellTextColor() : c));
}

void FlexTextCell::setExtra(const QString &e)
{
    BaseCell::setExtra(e);
    // knxText becomes true only for the exact value "knx"; any other value turns it off, and an
    // absent key leaves it as it was.
    if (const KeyValue kv = findKeyValue(e, QStringLiteral("kind")); kv.found)
        knxText = kv.value == QLatin1String("knx");
    // The description is stored still escaped; setValue turns the comma and equals markers back
    // into characters each time.
    if (const KeyValue kv = findKeyValue(e, QStringLiteral("desc")); kv.found)
        baseText = kv.value;
}

void FlexTextCell::doLayout(QObject *Sender)
{
    BaseCell::doLayout(Sender);
    if (!m_label)
        return;
    if (designOne()) {
        // Level with the names of the other cells: inside the body, at the names' margin.
        const QRect b = bodyRect();
        m_label->setGeometry(b.left() + int(25 * SF), 0, qMax(0, b.width() - int(25 * SF) - int(31 * SF)), innerHeight);
    } else {
        // The classic design leaves 15 pixels on the left and 5 on the right.
        m_label->setGeometry(15, 0, qMax(0, width() - 20), innerHeight);
    }
    m_label->doResize();
}

void FlexTextCell::refreshValues()
{
    BaseCell::refreshValues();
    // Asks for the status group with tag 0, the only tag this cell handles.
    if (pageComponent && !pageComponent->statusGroup.isEmpty())
        if (Controller *d = controller())
            d->getValueForGroup(pageComponent->statusGroup, this, 0);
}

void FlexTextCell::processStatusString(const QString &group, const QString &value, const QString &ttype)
{
    BaseCell::processStatusString(group, value, ttype);
    // Readings for other groups, or for a hidden cell, are ignored.
    if (pageComponent && !group.isEmpty() && group == pageComponent->statusGroup && isVis())
        setValue(group, QString(), value, 0);
}

void FlexTextCell::setValue(const QString &, const QString &, const QString &svalue, int)
{
    QString d = baseText;
    d.replace(QStringLiteral("*comma*"), QStringLiteral(","));
    d.replace(QStringLiteral("*eqsign*"), QStringLiteral("="));
    const QString none = translate(QStringLiteral("No information available"));
    // With description "Wind: " and value "5" this shows "Wind: 5". With kind knx and description
    // "Mode [x]", the value "Auto" gives "Mode Auto". An empty value shows the description alone,
    // or the no-information text when there is no description. A non-knx value of "0" always shows
    // that text.
    if (svalue.isEmpty())
        setText(baseText.isEmpty() ? none : d);
    else if (knxText)
        setText(d.replace(QStringLiteral("[x]"), svalue));
    else if (svalue == QLatin1String("0"))
        setText(none);
    else
        setText(d + svalue);
}

void FlexTextCell::setText(const QString &s)
{
    // A repeated reading with the same result does not touch the label.
    if (s == currentText)
        return;
    currentText = s;
    m_label->setText(s);
}
