#pragma once
// A check box whose caption wraps onto further lines when the screen is narrow (a plain check
// box keeps its caption on one line and widens the screen). A click on the caption toggles it,
// as a click on a check box's own text does.

#include <QWidget>

class QCheckBox;
class QLabel;

class CheckRow : public QWidget
{
    Q_OBJECT
public:
    CheckRow(const QString &objectName, QWidget *parent = nullptr);

    QCheckBox *box() const { return m_box; }
    QLabel *caption() const { return m_caption; }
    void setText(const QString &text);
    QString text() const;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QCheckBox *m_box;
    QLabel *m_caption;
};
