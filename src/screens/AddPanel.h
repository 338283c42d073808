#pragma once
// The slide-out panel of the management screens that offers what can be added: closed, a
// narrow strip with "+" at the right end of its area (a click on it asks to open); open, a wider
// panel over the area's right part that holds the add list.

#include <QFrame>
#include <functional>

class QLabel;

class AddPanel : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kClosedWidth = 33;
    static constexpr int kOpenWidth = 340;

    explicit AddPanel(QWidget *parent);
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    // Takes its place at the right end of an area of that size (its parent's coordinates).
    void place(QSize area);
    // A click on the panel itself (the closed strip, or the open panel's margin).
    std::function<void()> onClicked;

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QLabel *m_plus = nullptr;
    bool m_open = false;
};
