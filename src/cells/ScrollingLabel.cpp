/*
 * Draws one line of device text and, when it is wider than the widget, slides it left and back
 * with an endlessly looping animation. setText decodes and measures the text, then doResize
 * chooses between scrolling and standing still, and resizeEvent makes that choice again. The
 * animation's value becomes the x offset that paintEvent draws at.
 */
#include "ScrollingLabel.h"

#include <QFontMetricsF>
#include <QPainter>

ScrollingLabel::ScrollingLabel(QWidget *parent) : QWidget(parent)
{
    resize(120, 17);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation.setStartValue(5.0);
    m_animation.setEndValue(5.0);
    m_animation.setEasingCurve(QEasingCurve::InOutSine);
    m_animation.setLoopCount(-1);
    // Forth and back in one loop: the value runs 0..1..0 over two halves.
    m_animation.setKeyValueAt(0.5, 5.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_x = v.toDouble();
        update();
    });
}

void ScrollingLabel::setTextColor(QColor c)
{
    m_color = c;
    update();
}

void ScrollingLabel::setTextFont(const QFont &f)
{
    setFont(f);
    // Forgetting the measured width and the text keeps setText from returning early, so it
    // measures again in the new font.
    m_savedTextWidth = -1;
    const QString t = m_scrollText;
    m_scrollText.clear();
    setText(t);
}

void ScrollingLabel::setText(const QString &si)
{
    QString s = si;
    s.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    // "&amp;" goes last, so "&amp;lt;" ends as "&lt;" rather than "<".
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    double w = QFontMetricsF(font()).horizontalAdvance(s);
    if (designOne)
        w = w * 1.08 + 10;
    if (s == m_scrollText && width() == m_savedWidth && w == m_savedTextWidth)
        return;
    m_animation.stop();
    m_savedWidth = width();
    m_scrollText = s;
    m_textWidth = w;
    m_savedTextWidth = w;
    doResize();
    update();
}

void ScrollingLabel::doResize()
{
    if (width() <= m_textWidth) {
        // For example, text 150 wide in a 100-wide widget gives stop -50, so the text slides from
        // x 5 to -50 and back.
        const double stop = -(m_textWidth - width());
        // A running animation with the same turning point keeps going, so repeated resizes do not
        // restart it.
        if (m_animation.state() == QAbstractAnimation::Running && m_animation.keyValueAt(0.5).toDouble() == stop)
            return;
        m_animation.stop();
        m_animation.setStartValue(5.0);
        m_animation.setKeyValueAt(0.5, stop);
        m_animation.setEndValue(5.0);
        m_animation.setDuration(10000); // 5 s each way
        m_animation.start();
        ++m_starts;
        m_x = 5;
    } else {
        m_animation.stop();
        m_x = 0;
    }
    update();
}

void ScrollingLabel::resizeEvent(QResizeEvent *)
{
    m_savedWidth = width();
    doResize();
}

void ScrollingLabel::paintEvent(QPaintEvent *)
{
    if (m_scrollText.isEmpty())
        return;
    QPainter p(this);
    p.setFont(font());
    p.setPen(m_color);
    const bool fits = width() > m_textWidth;
    // Otherwise the text is left-aligned at m_x, in a rect at least as wide as the text plus 20 so
    // that it is not cut.
    if (fits && centerIfFit)
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_scrollText);
    else
        p.drawText(QRectF(m_x, 0, qMax<double>(m_textWidth, width()) + 20, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   m_scrollText);
}
