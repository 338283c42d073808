/*
 * Draws one line of text and, when the text is wider than the widget, scrolls it by animating its
 * x offset in an endless loop out to the overflow and back. setText decodes and measures the text
 * and calls DoResize, which starts or stops the animation; resizeEvent calls DoResize again so the
 * scrolling follows the width. The animation's value becomes m_x, which paintEvent uses as the
 * drawing offset.
 */
#include "hFlexLabel.h"

#include <QFontMetricsF>
#include <QPainter>

ThFlexLabel::ThFlexLabel(QWidget *parent) : QWidget(parent)
{
    resize(120, 17);
    // Clicks pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    FAnimationx.setStartValue(5.0);
    FAnimationx.setEndValue(5.0);
    FAnimationx.setEasingCurve(QEasingCurve::InOutSine);
    FAnimationx.setLoopCount(-1);
    // Forth and back in one loop: the value runs 0..1..0 over two halves.
    FAnimationx.setKeyValueAt(0.5, 5.0);
    connect(&FAnimationx, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_x = v.toDouble();
        update();
    });
}

void ThFlexLabel::setTextColor(QColor c)
{
    m_color = c;
    update();
}

void ThFlexLabel::setTextFont(const QFont &f)
{
    setFont(f);
    // Clearing the cached width and text defeats setText's early return, so the text is measured
    // again with the new font.
    saveTextWidth = -1;
    const QString t = FTextx;
    FTextx.clear();
    setText(t);
}

void ThFlexLabel::setText(const QString &si)
{
    QString s = si;
    s.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    // "&amp;" is decoded last, so "&amp;lt;" shows as "&lt;" and is not decoded a second time.
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    double w = QFontMetricsF(font()).horizontalAdvance(s);
    if (designOne)
        w = w * 1.08 + 10;
    if (s == FTextx && width() == saveWidth && w == saveTextWidth)
        return;
    FAnimationx.stop();
    saveWidth = width();
    FTextx = s;
    FTWidth = w;
    saveTextWidth = w;
    DoResize();
    update();
}

void ThFlexLabel::DoResize()
{
    if (width() <= FTWidth) {
        // Example: a 170 px text in a 120 px label gives stop = -50, so the text glides from x = 5
        // to -50 and back.
        const double stop = -(FTWidth - width());
        // A resize that keeps the same overflow leaves a running scroll alone rather than
        // restarting it.
        if (FAnimationx.state() == QAbstractAnimation::Running && FAnimationx.keyValueAt(0.5).toDouble() == stop)
            return;
        FAnimationx.stop();
        FAnimationx.setStartValue(5.0);
        FAnimationx.setKeyValueAt(0.5, stop);
        FAnimationx.setEndValue(5.0);
        FAnimationx.setDuration(10000); // 5 s each way
        FAnimationx.start();
        ++m_starts;
        m_x = 5;
    } else {
        FAnimationx.stop();
        m_x = 0;
    }
    update();
}

void ThFlexLabel::resizeEvent(QResizeEvent *)
{
    saveWidth = width();
    DoResize();
}

void ThFlexLabel::paintEvent(QPaintEvent *)
{
    if (FTextx.isEmpty())
        return;
    QPainter p(this);
    p.setFont(font());
    p.setPen(m_color);
    const bool fits = width() > FTWidth;
    if (fits && centerIfFit)
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, FTextx);
    else
        p.drawText(QRectF(m_x, 0, qMax<double>(FTWidth, width()) + 20, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   FTextx);
}
