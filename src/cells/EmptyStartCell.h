#pragma once
// The only cell of the start page shown while no configuration exists: a seasonal picture, the
// logo with its line of text, a button that opens the settings and three buttons that start
// the demonstrations.

#include "BaseCell.h"

#include <QDate>
#include <functional>

// A rounded, outlined button with a centred caption.
class OutlineButton : public QWidget
{
    Q_OBJECT
public:
    explicit OutlineButton(QWidget *parent);
    void setText(const QString &t);
    QString text() const { return m_text; }
    void setColor(Rgba c);
    Rgba color() const { return m_color; }
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    QString m_text;
    Rgba m_color = 0xFF4FC2E8;
    bool m_pressed = false;
    bool m_hover = false;
};

class EmptyStartCell : public BaseCell
{
    Q_OBJECT
public:
    struct Season
    {
        QString picture;
        Rgba color;
    };
    // The picture and colour of the month's season.
    static Season seasonOf(const QDate &day);

    EmptyStartCell(QWidget *owner, PageComponent *pc);

    void doLayout(QObject *Sender) override;
    void selectCell(QObject *Sender) override;

    void onClickSetup();
    void onDemo1() { startDemo(1); }
    void onDemo2() { startDemo(2); }
    void onDemo3() { startDemo(3); }

    Season season;
    OutlineButton *configButton = nullptr;
    OutlineButton *demo1 = nullptr;
    OutlineButton *demo2 = nullptr;
    OutlineButton *demo3 = nullptr;
    // Where the pictures are drawn (cell coordinates).
    QRectF bgRect, logoRect, logoTextRect;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    void startDemo(int n);
    int wantedHeight() const;
    QImage m_bg, m_logo, m_logoText;
    QSize m_logoSize, m_textSize;
};
