#pragma once
// One line of text built from a fixed description and a text value of the device, scrolled
// back and forth when it is wider than the cell.

#include "BaseCell.h"

class ScrollingLabel;

class FlexTextCell : public BaseCell
{
    Q_OBJECT
public:
    FlexTextCell(QWidget *owner, PageComponent *pc);

    void setFgColor(Rgba c) override;
    void setExtra(const QString &e) override;
    void doLayout(QObject *Sender) override;
    void refreshValues() override;
    void processStatusString(const QString &group, const QString &value, const QString &ttype) override;
    void setValue(const QString &id, const QString &eis, const QString &value, int tag) override;
    void setText(const QString &s);

    QString baseText;
    QString currentText;
    bool knxText = false;
    ScrollingLabel *m_label = nullptr;
};
