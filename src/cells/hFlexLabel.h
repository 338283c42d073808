#pragma once
// One line of text that glides back and forth when it is wider than its room.

#include <QColor>
#include <QFont>
#include <QVariantAnimation>
#include <QWidget>

class ThFlexLabel : public QWidget
{
    Q_OBJECT
public:
    explicit ThFlexLabel(QWidget *parent);

    // Decodes the XML entities of a device text ("&amp;" shows as "&"), measures it and starts or
    // stops the scrolling. The same text at the same width changes nothing.
    void setText(const QString &si);
    QString text() const { return FTextx; }
    void setTextColor(QColor c);
    void setTextFont(const QFont &f);
    // Recomputes the scrolling for the current width.
    void DoResize();

    bool centerIfFit = false;
    bool designOne = false;
    // Text width at the last setText (design one measures a little wider).
    double FTWidth = 0;
    bool isScrolling() const { return FAnimationx.state() == QAbstractAnimation::Running; }
    double scrollStart() const { return FAnimationx.startValue().toDouble(); }
    double scrollStop() const { return FAnimationx.keyValueAt(0.5).toDouble(); }
    // How often the scrolling was (re)started (tests).
    int scrollStarts() const { return m_starts; }
    double textX() const { return m_x; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QString FTextx;
    QVariantAnimation FAnimationx;
    double saveWidth = -1;
    double saveTextWidth = -1;
    double m_x = 0;
    int m_starts = 0;
    QColor m_color = Qt::black;
};
