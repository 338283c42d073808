#pragma once
// A spinning activity indicator: the six frames of the picture "rotate", one turn every
// 0.8 s, running only while it is shown.

#include <QImage>
#include <QTimer>
#include <QWidget>

class ActivitySpinner : public QWidget
{
    Q_OBJECT
public:
    explicit ActivitySpinner(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    bool spinning() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    QImage m_frames;
    QTimer m_timer;
    int m_frame = 0;
};
