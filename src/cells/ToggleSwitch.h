#pragma once

#include "Records.h"

#include <QWidget>

// The on/off switch at a cell's right end. It leaves clicks to its cell: the cell's click
// toggles it.
class ToggleSwitch : public QWidget
{
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent);
    bool isChecked() const { return m_checked; }
    void setChecked(bool on);
    void setDesignOne(bool d1);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    bool m_checked = false;
    bool m_d1 = false;
};
