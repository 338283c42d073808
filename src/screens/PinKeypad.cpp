/*
 * Builds the keypad's eleven buttons into a four-row grid and turns each press into an edit of the
 * line edit given to the constructor. The edits go through the static pressDigit and pressDelete,
 * which act at that edit's caret, so other code can use them on any line edit.
 */
#include "PinKeypad.h"

#include "Design.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

using Design::px;

PinKeypad::PinKeypad(QLineEdit *edit, QWidget *parent) : QWidget(parent), m_edit(edit)
{
    setObjectName(QStringLiteral("keypad"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(px(6));
    // Indices 0 to 9 hold the digit keys, so m_keys[d] is the key of digit d; index 10 holds the
    // delete key.
    for (int d = 0; d <= 10; ++d) {
        auto *k = new QPushButton(d == 10 ? QStringLiteral("\u232B") : QString::number(d), this);
        k->setObjectName(d == 10 ? QStringLiteral("keyDelete") : QStringLiteral("key%1").arg(d));
        k->setProperty("keypad", true);
        // Without focus the keys leave the caret where it was in the line edit, so a press lands
        // at that caret.
        k->setFocusPolicy(Qt::NoFocus);
        k->setAutoRepeat(d == 10);
        m_keys[d] = k;
        if (d == 10)
            connect(k, &QPushButton::clicked, this, [this] { pressDelete(m_edit); });
        else
            connect(k, &QPushButton::clicked, this, [this, d] { pressDigit(m_edit, d); });
    }
    // Digits 1 to 9 fill rows 0 to 2 from left to right: digit 5 goes to row (5-1)/3 = 1, column
    // (5-1)%3 = 1.
    for (int d = 1; d <= 9; ++d)
        grid->addWidget(m_keys[d], (d - 1) / 3, (d - 1) % 3);
    // Zero spans the first two columns of the last row, and delete takes the third.
    grid->addWidget(m_keys[0], 3, 0, 1, 2);
    grid->addWidget(m_keys[10], 3, 2);
}

QPushButton *PinKeypad::key(int digit) const
{
    if (digit == -1)
        return m_keys[10];
    // Any other value, such as 10 or -2, gives nullptr.
    return digit >= 0 && digit <= 9 ? m_keys[digit] : nullptr;
}

void PinKeypad::pressDigit(QLineEdit *edit, int digit)
{
    const QString text = edit->text();
    const int caret = edit->cursorPosition();
    edit->setText(text.left(caret) + QString::number(digit) + text.mid(caret));
    // Example: text "12" with the caret at 1 and digit 7 gives "172" with the caret at 2.
    edit->setCursorPosition(caret + 1);
}

void PinKeypad::pressDelete(QLineEdit *edit)
{
    const QString text = edit->text();
    const int caret = edit->cursorPosition();
    // At caret 0 no character precedes the caret, so delete changes nothing.
    if (caret <= 0)
        return;
    edit->setText(text.left(caret - 1) + text.mid(caret));
    edit->setCursorPosition(caret - 1);
}
