/*
 * Hosts a WeatherView inside a list cell. Extras, colour, status records, value answers and
 * refreshes are passed on to the view, and the cell's height follows the view's preferred height
 * plus 10 px above and below.
 */
#include "WeatherCell.h"

#include "PageComponent.h"
#include "WeatherView.h"

WeatherCell::WeatherCell(QWidget *owner, PageComponent *pc) : BaseCell(owner, pc)
{
    selectAnimation = false;
    leftLabel.visible = false;
    rightLabel.visible = false;
    m_view = new WeatherView(this, pc);
    m_view->setFgColor(m_fgColor);
    setFixedHeight(m_view->preferredHeight() + 20);
}

void WeatherCell::setExtra(const QString &e)
{
    BaseCell::setExtra(e);
    if (m_view && pageComponent)
        m_view->setExtra(pageComponent->extraraw);
}

void WeatherCell::setFgColor(Rgba c)
{
    BaseCell::setFgColor(c);
    if (m_view)
        m_view->setFgColor(c);
}

void WeatherCell::doLayout(QObject *Sender)
{
    // A call made while this layout is still running returns at once.
    if (m_inLayout)
        return;
    m_inLayout = true;
    // The view keeps 10 pixels to the cell's edges above and below.
    const int h = m_view->preferredHeight() + 20;
    if (height() != h)
        setFixedHeight(h);
    BaseCell::doLayout(Sender);
    const bool d1 = designOne();
    // Design one gets 20 px side margins, others 10 px; a 300 px wide cell gives a 260 or 280 px
    // view.
    m_view->setGeometry(d1 ? 20 : 10, 10, qMax(0, width() - (d1 ? 40 : 20)), qMax(0, height() - 20));
    m_inLayout = false;
    update();
}

void WeatherCell::processStatusString(const QString &group, const QString &value, const QString &ttype)
{
    BaseCell::processStatusString(group, value, ttype);
    m_view->processStatusString(group, value, ttype);
}

void WeatherCell::setValue(const QString &id, const QString &eis, const QString &value, int tag)
{
    // Value answers go only to the view, not to BaseCell.
    m_view->setValue(id, eis, value, tag);
}

void WeatherCell::refreshValues()
{
    BaseCell::refreshValues();
    m_view->refreshValues();
}
