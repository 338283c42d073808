#pragma once
// PinPopup: a small keypad dialog that asks for a PIN and compares it with the one the
// caller expects (a PIN, or the stored hash of one).

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class PinKeypad;

class PinPopup : public QDialog
{
    Q_OBJECT
public:
    // parent: the window the dialog is centred over (at a third of its free height).
    explicit PinPopup(QWidget *parent = nullptr);

    // The PIN the entry must match: a PIN as typed, or its stored hash.
    QString expectedPIN;
    // The layout's web views draw over every other window: hidden while the dialog shows.
    std::function<void(bool visible)> onWebViewsVisible;

    // Shows the dialog (modal to its window, without blocking) with text as its label; it
    // finishes Accepted when "OK" was chosen with the expected PIN, Rejected otherwise.
    void showText(const QString &text);
    bool visact() const { return m_visact; }

    QLabel *pinLabel = nullptr;
    QLineEdit *pinEdit = nullptr;
    PinKeypad *keypad = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *okButton = nullptr;

    // Translates the captions and applies the design.
    void initLanguage();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void okButtonClick();
    void finishWith(int result);
    void place();
    bool m_visact = false;
};

// Asks for a PIN again with this dialog: true when the same PIN was entered. A ready-made
// confirmation for the PIN setup screens.
// Asks for the PIN again in a dialog over `over`; then runs with true when it matched
// expected (never when `over` is gone by then).
void repeatPINWithDialog(QWidget *over, const QString &label, const QString &expected,
                         std::function<void(bool)> then);
