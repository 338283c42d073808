/*
 * Edits the setup PIN and the settings flags that say which screens ask for it. m_pinKept records
 * whether the stored PIN is to stay. FormShow loads the PIN state and the flags, and updateState
 * enables the boxes only while a PIN is kept or being typed. OKClick confirms a typed PIN through
 * repeatPIN, stores its hash and writes the flags before calling onSaved. The dialog is accepted
 * only when OKClick returns true.
 */
#include "PINsettingsForm.h"

#include "Dialogs.h"
#include "PINPopupForm.h"
#include "PinHash.h"
#include "ScreenStyle.h"
#include "SettingsFile.h"
#include "hDesign.h"
#include "hovraLang.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

using hDesign::px;

TPINsettingsForm::TPINsettingsForm(ThovraAppSettings &prefs, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_prefs(prefs)
{
    setObjectName(QStringLiteral("screen"));
    setModal(true);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(px(16), px(12), px(16), px(12));
    v->setSpacing(px(8));

    auto *top = new QHBoxLayout;
    PINEdit = new QLineEdit(this);
    PINEdit->setObjectName(QStringLiteral("PINEdit"));
    PINEdit->setEchoMode(QLineEdit::Password);
    PINEdit->setMaxLength(32);
    PINEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), PINEdit));
    StateLabel = new QLabel(this);
    StateLabel->setObjectName(QStringLiteral("hintlabel"));
    RemoveButton = new QPushButton(this);
    RemoveButton->setObjectName(QStringLiteral("RemoveButton"));
    top->addWidget(PINEdit, 1);
    top->addWidget(StateLabel);
    top->addWidget(RemoveButton);
    v->addLayout(top);

    auto *grid = new QGridLayout;
    // Makes a child check box with the given object name.
    const auto box = [this](const char *name) {
        auto *b = new QCheckBox(this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    SceneCB = box("SceneCB");
    SchedulerCB = box("SchedulerCB");
    AlertCB = box("AlertCB");
    StyleCB = box("StyleCB");
    FirmwareCB = box("FirmwareCB");
    const QList<QCheckBox *> all = boxes();
    for (int i = 0; i < all.size(); ++i)
        grid->addWidget(all[i], i / 2, i % 2);
    v->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    CancelButton = new QPushButton(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    OKButton = new QPushButton(this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setProperty("primary", true);
    OKButton->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(CancelButton);
    buttons->addWidget(OKButton);
    v->addLayout(buttons);

    connect(PINEdit, &QLineEdit::textChanged, this, [this] { updateState(); });
    connect(RemoveButton, &QPushButton::clicked, this, [this] {
        // Remove only marks the stored PIN as going; the settings change when OK is pressed.
        m_pinKept = false;
        PINEdit->clear();
        updateState();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(OKButton, &QPushButton::clicked, this, [this] {
        if (OKClick())
            accept();
    });
    // By default the confirmation opens the PIN popup over this dialog; repeatPIN is a member, so
    // a caller can replace it.
    repeatPIN = [this](const QString &label, const QString &expected) {
        return repeatPINWithDialog(this, label, expected);
    };
    initLanguage();
}

QList<QCheckBox *> TPINsettingsForm::boxes() const
{
    return {SceneCB, SchedulerCB, AlertCB, StyleCB, FirmwareCB};
}

void TPINsettingsForm::initLanguage()
{
    SceneCB->setText(Translate(QStringLiteral("Required for scenarios")));
    SchedulerCB->setText(Translate(QStringLiteral("Required for scheduler")));
    AlertCB->setText(Translate(QStringLiteral("Required for alerts")));
    StyleCB->setText(Translate(QStringLiteral("Required for style")));
    FirmwareCB->setText(Translate(QStringLiteral("Update device firmware")));
    RemoveButton->setText(Translate(QStringLiteral("Remove PIN")));
    CancelButton->setText(Translate(QStringLiteral("Cancel")));
    OKButton->setText(Translate(QStringLiteral("OK")));
    PINEdit->setPlaceholderText(Translate(QStringLiteral("PIN")));
    ScreenStyle::apply(this);
    resize(px(480), px(180));
    updateState();
}

void TPINsettingsForm::FormShow()
{
    // A stored PIN counts as kept. The field starts empty, since only a hash is stored.
    m_pinKept = !m_prefs.SetupPIN.isEmpty();
    PINEdit->clear();
    // With no stored PIN, every box starts unchecked whatever the flags say.
    SceneCB->setChecked(m_pinKept && m_prefs.PINreqScene);
    SchedulerCB->setChecked(m_pinKept && m_prefs.PINreqScheduler);
    AlertCB->setChecked(m_pinKept && m_prefs.PINreqAlert);
    StyleCB->setChecked(m_pinKept && m_prefs.PINreqStyle);
    FirmwareCB->setChecked(m_pinKept && m_prefs.PINreqFirmwareUpdate);
    initLanguage();
    if (const QScreen *s = QGuiApplication::primaryScreen()) {
        // Centred on the parent's window, or on the primary screen when there is no parent;
        // without a primary screen the dialog is not moved.
        const QRect area = parentWidget() ? parentWidget()->window()->geometry() : s->availableGeometry();
        move(area.center() - rect().center());
    }
    PINEdit->setFocus();
}

void TPINsettingsForm::updateState()
{
    // Typing a digit enables the boxes; clearing the field with no kept PIN unchecks and disables
    // them all.
    const bool pin = m_pinKept || !PINEdit->text().isEmpty();
    // Without a PIN no screen can ask for one.
    for (QCheckBox *b : boxes()) {
        if (!pin)
            b->setChecked(false);
        b->setEnabled(pin);
    }
    StateLabel->setText(Translate(m_pinKept ? QStringLiteral("A PIN is set.") : QStringLiteral("No PIN is set.")));
    RemoveButton->setVisible(m_pinKept);
}

bool TPINsettingsForm::OKClick()
{
    const QString typed = PINEdit->text();
    if (!typed.isEmpty()) {
        // The typed PIN must be entered again and match, and a missing repeatPIN counts as a
        // mismatch; the field is then cleared and the dialog stays open.
        if (!(repeatPIN && repeatPIN(Translate(QStringLiteral("Please repeat PIN")), typed))) {
            PINEdit->clear();
            showWarning(QStringLiteral("PIN is not the same."));
            return false;
        }
        m_prefs.SetupPIN = hashPIN(typed);
    } else if (!m_pinKept) {
        m_prefs.SetupPIN.clear();
    }
    // Every flag needs a stored PIN: with none, all five are false whatever the boxes show.
    const bool pin = !m_prefs.SetupPIN.isEmpty();
    m_prefs.PINreqScene = pin && SceneCB->isChecked();
    m_prefs.PINreqScheduler = pin && SchedulerCB->isChecked();
    m_prefs.PINreqAlert = pin && AlertCB->isChecked();
    m_prefs.PINreqStyle = pin && StyleCB->isChecked();
    m_prefs.PINreqFirmwareUpdate = pin && FirmwareCB->isChecked();
    // PINreqSimu and PINreqSEM have no box here; they are cleared along with the PIN and otherwise
    // left as they were.
    if (!pin)
        m_prefs.PINreqSimu = m_prefs.PINreqSEM = false;
    PINEdit->clear();
    // A newly set PIN counts as kept, so a second OK with an empty field keeps it.
    m_pinKept = pin;
    if (onSaved)
        onSaved();
    return true;
}
