#pragma once
// A cell that shows one number of the installation: prefix, factor x value + shift with a
// fixed number of decimals, unit. The typed displays (temperature, light, wind, pressure,
// humidity) are the same cell with a default unit.

#include "BaseCell.h"

#include <optional>

class FreeValueCell : public BaseCell
{
    Q_OBJECT
public:
    FreeValueCell(QWidget *owner, PageComponent *pc);

    void setExtra(const QString &e) override;
    void refreshValues() override;
    void processStatusString(const QString &group, const QString &value, const QString &ttype) override;
    void setValue(const QString &id, const QString &eis, const QString &value, int tag) override;

    QString preUnits;
    QString units;
    double factor = 1;
    int decimals = 2;
    double shift = 0;

private:
    void showValue();
    std::optional<double> m_raw;
};
