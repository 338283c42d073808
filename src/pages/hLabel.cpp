/*
 * Plain-text label that can resize itself to its text width plus ten pixels.
 */
#include "hLabel.h"

#include <QFontMetrics>

ThLabel::ThLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void ThLabel::setAutoWidth()
{
    if (text().isEmpty())
        return;
    resize(QFontMetrics(font()).horizontalAdvance(text()) + 10, height());
}
