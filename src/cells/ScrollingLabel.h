#pragma once
// One line of text that glides back and forth when it is wider than its room.

#include <QColor>
#include <QFont>
#include <QVariantAnimation>
#include <QWidget>

class ScrollingLabel : public QWidget
{
    Q_OBJECT
public:
    explicit ScrollingLabel(QWidget *parent);

    // Decodes the XML entities of a device text ("&amp;" shows as "&"), measures it and starts or
    // stops the scrolling. The same text at the same width changes nothing.
    void setText(const QString &si);
    QString text() const { return m_scrollText; }
    void setTextColor(QColor c);
    void setTextFont(const QFont &f);
    // Recomputes the scrolling for the current width.
    void doResize();

    bool centerIfFit = false;
    bool designOne = false;
    // Text width at the last setText (design one measures a little wider).
    double m_textWidth = 0;
    bool isScrolling() const { return m_animation.state() == QAbstractAnimation::Running; }
    double scrollStart() const { return m_animation.startValue().toDouble(); }
    double scrollStop() const { return m_animation.keyValueAt(0.5).toDouble(); }
    // How often the scrolling was (re)started (tests).
    int scrollStarts() const { return m_starts; }
    double textX() const { return m_x; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QString m_scrollText;
    QVariantAnimation m_animation;
    double m_savedWidth = -1;
    double m_savedTextWidth = -1;
    double m_x = 0;
    int m_starts = 0;
    QColor m_color = Qt::black;
};
