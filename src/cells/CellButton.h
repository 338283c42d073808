#pragma once

#include "BaseCell.h"
#include "Records.h"

#include <QImage>
#include <functional>

// An icon, optionally on a rounded background, that either leaves the pointer to its cell or
// takes presses itself (the two-button switch). As a cell image it takes part in the cell's
// selection tint.
class CellButton : public CellImage
{
    Q_OBJECT
public:
    explicit CellButton(QWidget *parent);
    // 0: no background.
    void setBackground(Rgba c, double radius);
    Rgba background() const { return m_bg; }
    void setClickable(bool c);
    std::function<void()> onPress;
    std::function<void()> onRelease;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    Rgba m_bg = 0;
    double m_radius = 0;
};
