#pragma once
// The frame the cells' popups share: a borderless panel over the main window, centred on it,
// with a title, a close image and the design's panel colours. A popup exists once per kind
// and is reused; the cell that opened it last is its parent cell.

#include "Records.h"

#include <QWidget>

class CellButton;

class CellPopup : public QWidget
{
    Q_OBJECT
public:
    // size: the panel at the design's scale 1.
    CellPopup(QWidget *host, QSize size);
    // Shows the popup over the window that holds anchor (or where it already is).
    void showOver(QWidget *anchor);
    void closePopup();
    void setTitle(const QString &t);
    QString title() const { return m_title; }
    bool designOne() const;
    // Texts on the panel: white in the classic design, the header text colour in design one.
    Rgba textColor() const;
    // The panel colour in use.
    Rgba panelColor() const;
    // The popup shown over this window right now (tests and the shell).
    static CellPopup *shownPopup();
    // The panel inside the popup (the area outside it is the dim layer), at the current scale.
    QRect panelRect() const;

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    // Called after the popup took its place and before it shows (lay out, apply the design).
    virtual void applyDesign() {}
    virtual void layoutPanel() {}
    // The panel's size changes with the design.
    void setPanelSize(QSize s);
    CellButton *closeButton = nullptr;

private:
    void place();
    QSize m_size;
    QString m_title;
};
