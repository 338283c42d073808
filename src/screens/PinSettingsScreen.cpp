/*
 * Edits the setup PIN and the flags that make screens ask for it, and writes them into the shared
 * AppSettings only on OK. formShow loads the dialog from the settings, and updateState keeps the
 * check boxes, status label and Remove button in step with whether a PIN is kept or typed. okClick
 * has a new PIN confirmed through repeatPIN, which by default is a PinPopup over this dialog; save
 * then stores its hash and the flags and calls onSaved. m_pinKept records whether the stored PIN
 * survives the next save.
 */
#include "PinSettingsScreen.h"

#include "Dialogs.h"
#include "PinPopup.h"
#include "PinHash.h"
#include "ScreenStyle.h"
#include "SettingsFile.h"
#include "Design.h"
#include "Translator.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

using Design::px;

PinSettingsScreen::PinSettingsScreen(AppSettings &prefs, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_prefs(prefs)
{
    setObjectName(QStringLiteral("screen"));
    setModal(true);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(px(16), px(12), px(16), px(12));
    v->setSpacing(px(8));

    auto *top = new QHBoxLayout;
    pinEdit = new QLineEdit(this);
    pinEdit->setObjectName(QStringLiteral("PINEdit"));
    pinEdit->setEchoMode(QLineEdit::Password);
    pinEdit->setMaxLength(32);
    // Only digits can be typed, at most 32 of them.
    pinEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), pinEdit));
    stateLabel = new QLabel(this);
    stateLabel->setObjectName(QStringLiteral("hintlabel"));
    removeButton = new QPushButton(this);
    removeButton->setObjectName(QStringLiteral("RemoveButton"));
    top->addWidget(pinEdit, 1);
    top->addWidget(stateLabel);
    top->addWidget(removeButton);
    v->addLayout(top);

    auto *grid = new QGridLayout;
    const auto box = [this](const char *name) {
        auto *b = new QCheckBox(this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    sceneCheck = box("SceneCB");
    schedulerCheck = box("SchedulerCB");
    alertCheck = box("AlertCB");
    styleCheck = box("StyleCB");
    m_firmwareCheck = box("firmwareCheck");
    // The five boxes go two to a row: box i goes to row i/2, column i%2, so the fifth one,
    // firmware, sits alone in row 2.
    const QList<QCheckBox *> all = boxes();
    for (int i = 0; i < all.size(); ++i)
        grid->addWidget(all[i], i / 2, i % 2);
    v->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    cancelButton = new QPushButton(this);
    cancelButton->setObjectName(QStringLiteral("CancelButton"));
    okButton = new QPushButton(this);
    okButton->setObjectName(QStringLiteral("OKButton"));
    okButton->setProperty("primary", true);
    okButton->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(okButton);
    v->addLayout(buttons);

    // Each change of the field checks again whether the boxes may be used.
    connect(pinEdit, &QLineEdit::textChanged, this, [this] { updateState(); });
    connect(removeButton, &QPushButton::clicked, this, [this] {
        // Remove only marks the stored PIN as dropped. The settings change on OK, so Cancel still
        // keeps the PIN.
        m_pinKept = false;
        pinEdit->clear();
        updateState();
    });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(okButton, &QPushButton::clicked, this, [this] {
        // The dialog closes only when save reports success. A mismatched repeat leaves it open.
        okClick([this](bool saved) {
            if (saved)
                accept();
        });
    });
    repeatPIN = [this](const QString &label, const QString &expected, std::function<void(bool)> then) {
        // By default the repeat is asked in a PinPopup over this dialog.
        repeatPINWithDialog(this, label, expected, std::move(then));
    };
    initLanguage();
}

QList<QCheckBox *> PinSettingsScreen::boxes() const
{
    return {sceneCheck, schedulerCheck, alertCheck, styleCheck, m_firmwareCheck};
}

void PinSettingsScreen::initLanguage()
{
    sceneCheck->setText(translate(QStringLiteral("Required for scenarios")));
    schedulerCheck->setText(translate(QStringLiteral("Required for scheduler")));
    alertCheck->setText(translate(QStringLiteral("Required for alerts")));
    styleCheck->setText(translate(QStringLiteral("Required for style")));
    m_firmwareCheck->setText(translate(QStringLiteral("Update device firmware")));
    removeButton->setText(translate(QStringLiteral("Remove PIN")));
    cancelButton->setText(translate(QStringLiteral("Cancel")));
    okButton->setText(translate(QStringLiteral("OK")));
    pinEdit->setPlaceholderText(translate(QStringLiteral("PIN")));
    ScreenStyle::apply(this);
    resize(px(480), px(180));
    // updateState runs last, so the status label is translated together with the captions.
    updateState();
}

void PinSettingsScreen::formShow()
{
    // The flag is reloaded on each show, so a Remove from a cancelled show does not carry over.
    m_pinKept = !m_prefs.SetupPIN.isEmpty();
    pinEdit->clear();
    // A flag shows as checked only when a PIN is stored.
    sceneCheck->setChecked(m_pinKept && m_prefs.pinRequiredForScene);
    schedulerCheck->setChecked(m_pinKept && m_prefs.pinRequiredForScheduler);
    alertCheck->setChecked(m_pinKept && m_prefs.pinRequiredForAlert);
    styleCheck->setChecked(m_pinKept && m_prefs.pinRequiredForStyle);
    m_firmwareCheck->setChecked(m_pinKept && m_prefs.pinRequiredForFirmwareUpdate);
    initLanguage();
    if (const QScreen *s = QGuiApplication::primaryScreen()) {
        // The dialog is centred over its parent's window, or over the primary screen's free area
        // when it has no parent. Without a primary screen it is not moved.
        const QRect area = parentWidget() ? parentWidget()->window()->geometry() : s->availableGeometry();
        move(area.center() - rect().center());
    }
    pinEdit->setFocus();
}

void PinSettingsScreen::updateState()
{
    // A kept or typed PIN enables the boxes. With neither, all five are unchecked, so removing the
    // PIN with an empty field clears every flag.
    const bool pin = m_pinKept || !pinEdit->text().isEmpty();
    // Without a PIN no screen can ask for one.
    for (QCheckBox *b : boxes()) {
        if (!pin)
            b->setChecked(false);
        b->setEnabled(pin);
    }
    stateLabel->setText(translate(m_pinKept ? QStringLiteral("A PIN is set.") : QStringLiteral("No PIN is set.")));
    // Remove is offered only while there is a stored PIN to drop.
    removeButton->setVisible(m_pinKept);
}

void PinSettingsScreen::okClick(std::function<void(bool saved)> done)
{
    const QString typed = pinEdit->text();
    if (typed.isEmpty())
        return done(save(QString()));
    if (!repeatPIN)
        return done(save(typed, false));
    // The PIN typed now is the one repeated, whatever the field holds when the answer comes.
    QPointer<PinSettingsScreen> self(this);
    repeatPIN(translate(QStringLiteral("Please repeat PIN")), typed, [self, typed, done](bool same) {
        if (self)
            done(self->save(typed, same));
    });
}

bool PinSettingsScreen::save(const QString &typed, bool repeated)
{
    if (!typed.isEmpty()) {
        if (!repeated) {
            // On a mismatch the field is cleared for a new try, and the stored PIN and flags stay
            // as they were.
            pinEdit->clear();
            showWarning(QStringLiteral("PIN is not the same."));
            return false;
        }
        // Only the hash of the PIN is stored; PinPopup takes such a hash as the PIN it expects.
        m_prefs.SetupPIN = hashPIN(typed);
    } else if (!m_pinKept) {
        m_prefs.SetupPIN.clear();
    }
    // The flags are kept only when a PIN exists after this save, whether it was just typed or
    // kept.
    const bool pin = !m_prefs.SetupPIN.isEmpty();
    m_prefs.pinRequiredForScene = pin && sceneCheck->isChecked();
    m_prefs.pinRequiredForScheduler = pin && schedulerCheck->isChecked();
    m_prefs.pinRequiredForAlert = pin && alertCheck->isChecked();
    m_prefs.pinRequiredForStyle = pin && styleCheck->isChecked();
    m_prefs.pinRequiredForFirmwareUpdate = pin && m_firmwareCheck->isChecked();
    if (!pin)
        m_prefs.pinRequiredForSimulation = m_prefs.pinRequiredForSem = false;
    pinEdit->clear();
    // The kept state now follows what was saved, so a later OK with an empty field keeps the new
    // PIN.
    m_pinKept = pin;
    if (onSaved)
        onSaved();
    return true;
}
