/*
 * Shows a frameless, always-on-top modal PIN dialog whose keypad edits a digits-only password
 * field. OK or Enter compares the entry with expectedPIN through pinMatches, and Cancel rejects
 * it. Every way out goes through finishWith, which clears the field, ends the dialog and gives the
 * web views back; showEvent hides them. repeatPINWithDialog wraps the dialog as a one-shot request
 * whose answer comes back through a callback.
 */
#include "PinPopup.h"

#include "PinKeypad.h"
#include "PinHash.h"
#include "ScreenStyle.h"
#include "Design.h"
#include "Translator.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

using Design::px;

PinPopup::PinPopup(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("screen"));
    setModal(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(px(12), px(12), px(12), px(12));
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("card"));
    panel->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(panel);
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(px(20), px(16), px(20), px(16));
    v->setSpacing(px(10));

    pinLabel = new QLabel(panel);
    pinLabel->setObjectName(QStringLiteral("PINlabel"));
    pinLabel->setAlignment(Qt::AlignCenter);
    pinLabel->setWordWrap(true);
    pinLabel->setTextFormat(Qt::PlainText);
    v->addWidget(pinLabel);

    pinEdit = new QLineEdit(panel);
    pinEdit->setObjectName(QStringLiteral("PINEdit"));
    pinEdit->setEchoMode(QLineEdit::Password);
    pinEdit->setAlignment(Qt::AlignCenter);
    pinEdit->setMaxLength(32);
    // Typed input is limited to digits, at most 32 of them.
    pinEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), pinEdit));
    // Enter in the field runs the same check as OK.
    connect(pinEdit, &QLineEdit::returnPressed, this, [this] { okButtonClick(); });
    v->addWidget(pinEdit);

    keypad = new PinKeypad(pinEdit, panel);
    v->addWidget(keypad, 0, Qt::AlignHCenter);

    auto *buttons = new QHBoxLayout;
    cancelButton = new QPushButton(panel);
    cancelButton->setObjectName(QStringLiteral("CancelButton"));
    okButton = new QPushButton(panel);
    okButton->setObjectName(QStringLiteral("OKButton"));
    okButton->setProperty("primary", true);
    // Enter in the PIN field is handled there; no button answers Enter by itself.
    cancelButton->setAutoDefault(false);
    okButton->setAutoDefault(false);
    buttons->addWidget(cancelButton);
    buttons->addWidget(okButton);
    v->addLayout(buttons);
    // Cancel ends the dialog as Rejected without looking at the entry.
    connect(cancelButton, &QPushButton::clicked, this, [this] { finishWith(Rejected); });
    connect(okButton, &QPushButton::clicked, this, [this] { okButtonClick(); });
    initLanguage();
}

void PinPopup::initLanguage()
{
    cancelButton->setText(translate(QStringLiteral("Cancel")));
    okButton->setText(translate(QStringLiteral("OK")));
    keypad->key(-1)->setText(QStringLiteral("\u232B"));
    ScreenStyle::apply(this);
    // The size is set after the style is applied, and place() centres the dialog by this width and
    // height.
    setFixedSize(px(300), px(414));
}

void PinPopup::showText(const QString &text)
{
    pinLabel->setText(text);
    open();
}

void PinPopup::showEvent(QShowEvent *e)
{
    // The flag is set and the web views are hidden before the dialog appears, and the captions are
    // translated again on each show.
    m_visact = true;
    if (onWebViewsVisible)
        onWebViewsVisible(false);
    initLanguage();
    place();
    // Each show starts with an empty field.
    pinEdit->clear();
    pinEdit->setFocus();
    QDialog::showEvent(e);
}

void PinPopup::place()
{
    QRect area;
    if (QWidget *p = parentWidget())
        area = p->window()->geometry();
    else if (const QScreen *s = QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    if (area.isEmpty())
        return;
    // Example: a window 800 by 600 at the origin with the dialog 300 by 414 gives x = 250 and y =
    // max(0, 186/3) = 62. An area shorter than the dialog gives y = 0 from its top.
    move(area.left() + (area.width() - width()) / 2, area.top() + std::max(0, (area.height() - height()) / 3));
}

void PinPopup::okButtonClick()
{
    // A wrong PIN also ends the dialog, as Rejected, so there is no second try in the same dialog.
    finishWith(pinMatches(pinEdit->text(), expectedPIN) ? Accepted : Rejected);
}

void PinPopup::finishWith(int result)
{
    m_visact = false;
    // The entry is cleared before done(), so no finished handler finds the PIN still in the field;
    // the web views come back only after.
    pinEdit->clear();
    done(result);
    if (onWebViewsVisible)
        onWebViewsVisible(true);
}

void repeatPINWithDialog(QWidget *over, const QString &label, const QString &expected,
                         std::function<void(bool)> then)
{
    // Owned by `over`: should that go while the dialog is open, the dialog and its answer go too.
    auto *dialog = new PinPopup(over);
    // The dialog frees itself when it closes, so one dialog is made for each call.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->expectedPIN = expected;
    // The callback moves into the finished handler. A null then is skipped, and only Accepted
    // counts as true.
    QObject::connect(dialog, &QDialog::finished, dialog, [then = std::move(then)](int result) {
        if (then)
            then(result == QDialog::Accepted);
    });
    // showText opens the dialog without blocking, so this returns at once and the answer arrives
    // later.
    dialog->showText(label);
}
