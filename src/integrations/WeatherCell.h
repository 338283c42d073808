#pragma once
// The weather on a list page: a cell that hosts the weather view, sizes itself by the view's
// layout (one or two rows, plus one for the forecast) and hands it the report.

#include "BaseCell.h"

class WeatherView;

class WeatherCell : public BaseCell
{
    Q_OBJECT
public:
    WeatherCell(QWidget *owner, PageComponent *pc);

    void setExtra(const QString &e) override;
    void setFgColor(Rgba c) override;
    void doLayout(QObject *Sender) override;
    void processStatusString(const QString &group, const QString &value, const QString &ttype) override;
    void setValue(const QString &id, const QString &eis, const QString &value, int tag) override;
    void refreshValues() override;
    WeatherView *view() const { return m_view; }

private:
    WeatherView *m_view = nullptr;
    bool m_inLayout = false;
};
