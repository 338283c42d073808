/*
 * Asks for a numeric PIN in a modal, frameless dialog and checks it against expectedPIN with
 * pinMatches. ShowModalT sets the prompt and runs exec. Each show reapplies texts and style,
 * places the dialog over its parent window, clears the field and asks onWebViewsVisible to hide.
 * finishWith clears the field, ends the dialog and asks onWebViewsVisible to show again.
 * repeatPINWithDialog wraps a single check in a dialog on the stack.
 */
#include "PINPopupForm.h"

#include "PINKeypad.h"
#include "PinHash.h"
#include "ScreenStyle.h"
#include "hDesign.h"
#include "hovraLang.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

using hDesign::px;

TPINPopupForm::TPINPopupForm(QWidget *parent)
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

    PINlabel = new QLabel(panel);
    PINlabel->setObjectName(QStringLiteral("PINlabel"));
    PINlabel->setAlignment(Qt::AlignCenter);
    PINlabel->setWordWrap(true);
    PINlabel->setTextFormat(Qt::PlainText);
    v->addWidget(PINlabel);

    PINEdit = new QLineEdit(panel);
    PINEdit->setObjectName(QStringLiteral("PINEdit"));
    PINEdit->setEchoMode(QLineEdit::Password);
    PINEdit->setAlignment(Qt::AlignCenter);
    PINEdit->setMaxLength(32);
    // Only digits are accepted, up to 32 of them.
    PINEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), PINEdit));
    // Enter in the field checks the PIN; both buttons have autoDefault turned off.
    connect(PINEdit, &QLineEdit::returnPressed, this, [this] { OKButtonClick(); });
    v->addWidget(PINEdit);

    // The keypad types into PINEdit.
    keypad = new TPINKeypad(PINEdit, panel);
    v->addWidget(keypad, 0, Qt::AlignHCenter);

    auto *buttons = new QHBoxLayout;
    CancelButton = new QPushButton(panel);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    OKButton = new QPushButton(panel);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setProperty("primary", true);
    // Enter in the PIN field is handled there; no button answers Enter by itself.
    CancelButton->setAutoDefault(false);
    OKButton->setAutoDefault(false);
    buttons->addWidget(CancelButton);
    buttons->addWidget(OKButton);
    v->addLayout(buttons);
    connect(CancelButton, &QPushButton::clicked, this, [this] { finishWith(Rejected); });
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
    initLanguage();
}

void TPINPopupForm::initLanguage()
{
    CancelButton->setText(Translate(QStringLiteral("Cancel")));
    OKButton->setText(Translate(QStringLiteral("OK")));
    keypad->key(-1)->setText(QStringLiteral("\u232B"));
    ScreenStyle::apply(this);
    setFixedSize(px(300), px(414));
}

int TPINPopupForm::ShowModalT(const QString &text)
{
    PINlabel->setText(text);
    return exec();
}

void TPINPopupForm::showEvent(QShowEvent *e)
{
    m_visact = true;
    if (onWebViewsVisible)
        onWebViewsVisible(false);
    initLanguage();
    // Placement follows initLanguage because it centres by the fixed size set there.
    place();
    PINEdit->clear();
    PINEdit->setFocus();
    QDialog::showEvent(e);
}

void TPINPopupForm::place()
{
    QRect area;
    if (QWidget *p = parentWidget())
        area = p->window()->geometry();
    else if (const QScreen *s = QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    if (area.isEmpty())
        return;
    // The dialog is centred across and placed a third of the free height down: a 900-pixel-high
    // area and a 414-pixel-high dialog put its top 162 pixels below the area's top.
    move(area.left() + (area.width() - width()) / 2, area.top() + std::max(0, (area.height() - height()) / 3));
}

void TPINPopupForm::OKButtonClick()
{
    // A wrong PIN ends the dialog as Rejected, the same result as Cancel.
    finishWith(pinMatches(PINEdit->text(), expectedPIN) ? Accepted : Rejected);
}

void TPINPopupForm::finishWith(int result)
{
    // The typed PIN is cleared before the dialog closes.
    m_visact = false;
    PINEdit->clear();
    done(result);
    if (onWebViewsVisible)
        onWebViewsVisible(true);
}

// Returns true only when the dialog was accepted, which happens only when the PIN matched.
bool repeatPINWithDialog(QWidget *over, const QString &label, const QString &expected)
{
    TPINPopupForm dialog(over);
    dialog.expectedPIN = expected;
    return dialog.ShowModalT(label) == QDialog::Accepted;
}
