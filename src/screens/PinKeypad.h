#pragma once
// The on-screen keypad of the PIN dialogs: keys "1" to "9", "0" and a delete key "⌫" that
// work on a line edit at its caret. The keys never take the focus, so typing and the keypad
// can be mixed.

#include <QWidget>

class QLineEdit;
class QPushButton;

class PinKeypad : public QWidget
{
    Q_OBJECT
public:
    explicit PinKeypad(QLineEdit *edit, QWidget *parent = nullptr);

    // The key of a digit, or the delete key for -1.
    QPushButton *key(int digit) const;

    // With A the text before the caret and B the text after it: a digit makes the text
    // A + digit + B with the caret after the digit; delete removes the last character of A
    // (nothing when A is empty) and leaves the caret where that character was.
    static void pressDigit(QLineEdit *edit, int digit);
    static void pressDelete(QLineEdit *edit);

private:
    QLineEdit *m_edit;
    QPushButton *m_keys[11] = {};
};
