#pragma once
#include <QLabel>

// A text label that can size itself to its one-line text. Device text is shown as plain text.
class TextLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TextLabel(QWidget *parent = nullptr);
    // Width of the text on one line in the label's font, plus 10; an empty label keeps its width.
    void setAutoWidth();
};
