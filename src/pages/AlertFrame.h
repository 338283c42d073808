#pragma once
// The overlay an alert appears in: the layout dimmed, a white message box with the message
// and an OK button, and, for an alert with a camera snapshot, a picture area that spins until
// the snapshot arrives.

#include <QImage>
#include <QPointer>
#include <QWidget>

class QLabel;
class QVariantAnimation;

class AlertFrame : public QWidget
{
    Q_OBJECT
public:
    explicit AlertFrame(QWidget *owner);
    ~AlertFrame() override;

    // The message alone.
    void showMessage(const QString &text);
    // The message with a picture area that spins until setImage.
    void showMessageWithIcon(const QString &text);
    void setImage(const QImage &bitmap);
    void okClick();

    // Geometry, for the painting and for tests (frame coordinates).
    QRect boxRect() const { return m_box; }
    QRect okRect() const { return m_ok.translated(m_box.topLeft()); }
    QRect messageRect() const;
    QRect imageRect() const;
    bool hasImage() const { return m_hasimage; }
    QString message() const { return m_mess; }
    bool spinning() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void mousePressEvent(class QMouseEvent *e) override;

private:
    void doResize();
    void show(const QString &text);

    QLabel *m_message = nullptr;
    QLabel *m_image = nullptr;
    QVariantAnimation *m_ani = nullptr;
    QImage m_spinner; // six frames in one row
    QImage m_bitmap;
    QRect m_box, m_ok;
    bool m_hasimage = false;
    QString m_mess;
};
