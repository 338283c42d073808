#pragma once
// One line of text built from a fixed description and a text value of the device, scrolled
// back and forth when it is wider than the cell.

#include "ThovraBaseCell.h"

class ThFlexLabel;

class ThovraFlexTextCell : public ThovraBaseCell
{
    Q_OBJECT
public:
    ThovraFlexTextCell(QWidget *owner, ThovraPageComponent *pc);

    void SetfgColor(TColor c) override;
    void Setextra(const QString &e) override;
    void doLayout(QObject *Sender) override;
    void RefreshValues() override;
    void processStatusString(const QString &group, const QString &value, const QString &ttype) override;
    void setValue(const QString &id, const QString &eis, const QString &value, int tag) override;
    void setText(const QString &s);

    QString basetext;
    QString curtext;
    bool knxtext = false;
    ThFlexLabel *FLabel = nullptr;
};
