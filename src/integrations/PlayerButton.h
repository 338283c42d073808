#pragma once
// A picture button of the player views: a named picture tinted in one colour, dimmed (half
// opacity) for a control that is available but off, and a click handler.

#include "Records.h"

#include <QWidget>
#include <functional>

class PlayerButton : public QWidget
{
    Q_OBJECT
public:
    explicit PlayerButton(QWidget *parent, const QString &picture = QString());
    void setPicture(const QString &name);
    QString picture() const { return m_picture; }
    void setTint(Rgba c);
    void setDimmed(bool d);
    bool dimmed() const { return m_dimmed; }
    // Acts as a click would (tests and keyboard).
    void click();
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QString m_picture;
    Rgba m_tint = 0xFF000000;
    bool m_dimmed = false;
    bool m_pressed = false;
};
