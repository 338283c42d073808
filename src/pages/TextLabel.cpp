/*
 * Plain-text QLabel whose setAutoWidth widens it to fit its one-line text plus ten pixels.
 */
#include "TextLabel.h"

#include <QFontMetrics>

TextLabel::TextLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void TextLabel::setAutoWidth()
{
    if (text().isEmpty())
        return;
    resize(QFontMetrics(font()).horizontalAdvance(text()) + 10, height());
}
