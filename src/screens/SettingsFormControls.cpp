// The settings screen's controls: how the screen is built and captioned. What the controls do
// is in SettingsForm.cpp.
#include "SettingsForm.h"

#include "CheckRow.h"
#include "DomusController.h"
#include "LocalImage.h"
#include "PINKeypad.h"
#include "PINPopupForm.h"
#include "ScreenStyle.h"
#include "ValueStore.h"
#include "hDesign.h"
#include "hovraLang.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

using hDesign::px;

namespace {
// A check box's caption, on the box or on its wrapping row.
void setCaption(QCheckBox *box, const QString &text)
{
    // qobject_cast yields null unless the box's parent really is a TCheckRow. Boxes built through
    // TCheckRow are children of their row, and the row carries the caption. A plain box, such as
    // TunlCB, shows its own text.
    if (auto *row = qobject_cast<TCheckRow *>(box->parentWidget()))
        row->setText(text);
    else
        box->setText(text);
}

// The card is a plain child widget with no layout of its own. Each build method installs a box
// layout on it and hands it back for the section's place in the scrolled column.
QWidget *card(QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("card"));
    // Without WA_StyledBackground, a plain QWidget does not paint a style sheet background, so a
    // rule for the "card" object name would have no visible effect.
    w->setAttribute(Qt::WA_StyledBackground);
    return w;
}
} // namespace

// Builds the whole screen in a fixed order: the scrolled column of three sections, the bottom bar,
// the two hidden overlay layers, the check timer and the PIN hook. The last step captions
// everything. No widget gets its text here; initLanguage sets all the texts once every widget
// exists.
TsettingsForm::TsettingsForm(TDomus &domus, TLocalImages *images, QWidget *parent)
    : QWidget(parent), m_domus(domus), m_images(images)
{
    setObjectName(QStringLiteral("screen"));
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    // Zero margins and spacing let the scroll area reach the window's edges; the padding is set on
    // the content layout instead.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_scroll = new QScrollArea(this);
    // widgetResizable makes the content follow the viewport's width. With the horizontal bar
    // turned off, content wider than the viewport cannot be scrolled to, so the cards must fit the
    // width they get.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(m_scroll);
    content->setObjectName(QStringLiteral("screencontent"));
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(px(16), px(12), px(16), px(12));
    v->setSpacing(px(6));
    m_title = new QLabel(content);
    m_title->setObjectName(QStringLiteral("titlelabel"));
    v->addWidget(m_title);
    // The section label gets no text here. Its untranslated key goes into m_captions, and
    // initLanguage translates it now and again after every language change.
    const auto section = [&](const char *key) {
        auto *l = new QLabel(content);
        l->setObjectName(QStringLiteral("sectionlabel"));
        m_captions << qMakePair(l, QString::fromLatin1(key));
        // The extra 6 px on top of the layout's own 6 px spacing sets each section apart from the
        // card above it.
        v->addSpacing(px(6));
        v->addWidget(l);
    };
    section("Accounts");
    v->addWidget(buildAccounts());
    section("Profiles");
    v->addWidget(buildProfiles());
    section("Preferences");
    v->addWidget(buildPreferences());
    // The stretch keeps the cards at the top when the content is lower than the viewport.
    v->addStretch(1);
    m_scroll->setWidget(content);
    outer->addWidget(m_scroll, 1);

    // The bottom bar sits outside the scroll area, so OK and Cancel stay visible however far the
    // settings are scrolled.
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(px(16), px(8), px(16), px(12));
    CancelButton = new QPushButton(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    OK = new QPushButton(this);
    OK->setObjectName(QStringLiteral("OK"));
    // "primary" is a dynamic property for style sheet selectors. OK, Apply, the PIN layer's OK and
    // Button2 carry it.
    OK->setProperty("primary", true);
    bottom->addStretch(1);
    bottom->addWidget(CancelButton);
    bottom->addWidget(OK);
    outer->addLayout(bottom);
    // The slots are reached through lambdas, so clicked's bool argument is not passed on.
    connect(OK, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });

    // Both layers are children of the form itself and start hidden. They are built after the
    // bottom bar so that they lie above it in stacking order.
    buildPINLayer();
    buildCheckLayer();

    // The timer is single-shot: each start gives one ChecksDone call.
    checktimer.setSingleShot(true);
    connect(&checktimer, &QTimer::timeout, this, [this] { ChecksDone(); });
    // The hook wraps the PIN-repeat dialog with the top-level window as its parent and passes the
    // caption and the expected PIN through. It returns the dialog's answer unchanged.
    hooks.repeatPIN = [this](const QString &label, const QString &expected) {
        return repeatPINWithDialog(window(), label, expected);
    };
    // Enter presses the button that has the focus, as Space does.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(b->focusPolicy() != Qt::NoFocus);
    // This must come last: it sets the text of every widget built above and then calls arrange,
    // whose layout choices depend on those texts.
    initLanguage();
}

// ---- Building ----------------------------------------------------------------------------------

QWidget *TsettingsForm::buildAccounts()
{
    // A QBoxLayout rather than a QHBoxLayout, so that its direction can be switched later through
    // the kept pointer m_accountsBox.
    QWidget *c = card(this);
    auto *h = new QBoxLayout(QBoxLayout::LeftToRight, c);
    m_accountsBox = h;
    h->setContentsMargins(px(12), px(12), px(12), px(12));
    h->setSpacing(px(14));

    auto *left = new QVBoxLayout;
    settingsLV = new QListWidget(c);
    settingsLV->setObjectName(QStringLiteral("settingsLV"));
    // The list keeps between 170 and 210 px of width, and the form next to it takes the rest
    // through its stretch of 1.
    settingsLV->setMinimumWidth(px(170));
    settingsLV->setMaximumWidth(px(210));
    left->addWidget(settingsLV, 1);
    auto *moves = new QHBoxLayout;
    // Each small button gets a fixed, untranslated text and a minimum width of 36 px, so a
    // one-glyph caption still gives a usable target.
    const auto small = [c](const char *name, const char *text) {
        auto *b = new QPushButton(QString::fromUtf8(text), c);
        b->setObjectName(QLatin1String(name));
        b->setMinimumWidth(px(36));
        return b;
    };
    // The arrow texts are set here and not in initLanguage, so a language change leaves them as
    // they are.
    UpButton = small("UpButton", "\u2191");
    DownButton = small("DownButton", "\u2193");
    PlusButton = small("PlusButton", "+");
    MinButton = small("MinButton", "-");
    moves->addWidget(UpButton);
    moves->addWidget(DownButton);
    moves->addStretch(1);
    moves->addWidget(PlusButton);
    moves->addWidget(MinButton);
    left->addLayout(moves);
    h->addLayout(left);

    auto *form = new QFormLayout;
    // The form is kept so its row wrapping and label alignment can be changed once the width is
    // known.
    m_accountForm = form;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setVerticalSpacing(px(6));
    // Each field gets a buddy label, so clicking the caption or its mnemonic focuses the field.
    // The field reports edits through textEdited, which Qt emits for user edits only. Filling the
    // fields from code with setText therefore does not call updateChanged.
    const auto edit = [&](const char *name, const char *caption) {
        auto *e = new QLineEdit(c);
        e->setObjectName(QLatin1String(name));
        auto *l = new QLabel(c);
        l->setBuddy(e);
        m_captions << qMakePair(l, QString::fromLatin1(caption));
        form->addRow(l, e);
        // Enter goes on to the next field.
        connect(e, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
        connect(e, &QLineEdit::textEdited, this, [this] { updateChanged(); });
        return e;
    };
    AccountNameEdit = edit("AccountNameEdit", "Account name");
    UsernameEdit = edit("UsernameEdit", "Username");
    PasswordEdit = edit("PasswordEdit", "Password");
    // The password field shows mask characters; its text stays readable through text().
    PasswordEdit->setEchoMode(QLineEdit::Password);
    IPEdit = edit("IPEdit", "IP or host");
    IPExternEdit = edit("IPExternEdit", "IP or host (remote)");
    // The hint starts hidden and sits in a row of its own, directly under the two host fields it
    // refers to.
    SearchHint = new QLabel(c);
    SearchHint->setObjectName(QStringLiteral("hintlabel"));
    SearchHint->setWordWrap(true);
    SearchHint->hide();
    // The row has an empty label, so the hint lines up with the fields and not with the captions.
    form->addRow(QString(), SearchHint);
    SharedKeyEdit = edit("SharedKeyEdit", "Shared key");
    // TunlCB is a bare QCheckBox, not a TCheckRow, so setCaption sets its own text. Its form label
    // carries the caption key.
    TunlCB = new QCheckBox(c);
    TunlCB->setObjectName(QStringLiteral("TunlCB"));
    auto *tunlLabel = new QLabel(c);
    m_captions << qMakePair(tunlLabel, QStringLiteral("hovra Connect service"));
    form->addRow(tunlLabel, TunlCB);
    // toggled fires for setChecked from code as well as for clicks, unlike the line edits'
    // textEdited.
    connect(TunlCB, &QCheckBox::toggled, this, [this] { updateChanged(); });

    auto *buttons = new QHBoxLayout;
    PINButton = new QPushButton(c);
    PINButton->setObjectName(QStringLiteral("PINButton"));
    ApplyButton = new QPushButton(c);
    ApplyButton->setObjectName(QStringLiteral("ApplyButton"));
    ApplyButton->setProperty("primary", true);
    buttons->addWidget(PINButton);
    buttons->addStretch(1);
    buttons->addWidget(ApplyButton);
    // A row added with only a layout spans both form columns, so PIN setup and Apply stretch
    // across the whole form.
    form->addRow(buttons);
    h->addLayout(form, 1);

    // The keyword check runs on every edit, so it fires the moment the full word is typed. clear()
    // emits textChanged but not textEdited, which is why updateChanged is called by hand. The
    // reset preference is written to the settings file at once and does not wait for OK.
    connect(AccountNameEdit, &QLineEdit::textEdited, this, [this](const QString &t) {
        // Typing "intro" asks for the introduction again, the next time the window shows.
        if (t == QLatin1String("intro")) {
            AccountNameEdit->clear();
            m_domus.prefs.introdone = 0;
            m_domus.saveSettingsFile();
            updateChanged();
        }
    });
    // Three cases are dropped: row changes made by code while lvupdating is set, the -1 row Qt
    // reports when the list is cleared, and a reselection of the shown row. When mayLeaveAccount
    // refuses, the selection is put back. Example: account 0 has unapplied edits and row 2 is
    // clicked; mayLeaveAccount says no, and selectAccount(0) puts the highlight back on row 0.
    connect(settingsLV, &QListWidget::currentRowChanged, this, [this](int row) {
        if (lvupdating || row < 0 || row == prevIndex)
            return;
        if (!mayLeaveAccount()) {
            selectAccount(prevIndex);
            return;
        }
        settingsLVChange(row);
    });
    connect(UpButton, &QPushButton::clicked, this, [this] { UpButtonClick(); });
    connect(DownButton, &QPushButton::clicked, this, [this] { DownButtonClick(); });
    connect(PlusButton, &QPushButton::clicked, this, [this] { PlusButtonClick(); });
    connect(MinButton, &QPushButton::clicked, this, [this] { MinButtonClick(); });
    connect(ApplyButton, &QPushButton::clicked, this, [this] { ApplyButtonClick(); });
    connect(PINButton, &QPushButton::clicked, this, [this] { PINButtonClick(); });
    return c;
}

QWidget *TsettingsForm::buildProfiles()
{
    // Same card shape as the accounts section. The outer box and the button column are both
    // QBoxLayouts, kept so their directions can be swapped.
    QWidget *c = card(this);
    auto *h = new QBoxLayout(QBoxLayout::LeftToRight, c);
    m_profilesBox = h;
    h->setContentsMargins(px(12), px(12), px(12), px(12));
    h->setSpacing(px(14));
    ProfilesLV = new QListWidget(c);
    ProfilesLV->setObjectName(QStringLiteral("ProfilesLV"));
    // The profile list is capped at 86 px high, so a long list scrolls inside itself.
    ProfilesLV->setMaximumHeight(px(86));
    h->addWidget(ProfilesLV, 1);
    auto *buttons = new QBoxLayout(QBoxLayout::TopToBottom);
    m_profileButtons = buttons;
    Button1 = new QPushButton(c);
    Button1->setObjectName(QStringLiteral("Button1"));
    LoadProfileButton = new QPushButton(c);
    LoadProfileButton->setObjectName(QStringLiteral("LoadProfileButton"));
    buttons->addWidget(Button1);
    buttons->addWidget(LoadProfileButton);
    buttons->addStretch(1);
    h->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, [this] { RefreshProfilesClick(); });
    connect(LoadProfileButton, &QPushButton::clicked, this, [this] { LoadProfileButtonClick(); });
    // Dropped while fillProfiles-style filling is under way, for an empty row, and when no account
    // is shown. A real choice marks the profile as changed and discards the stored values of the
    // shown account.
    connect(ProfilesLV, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_profilesFilling || row < 0 || prevIndex < 0)
            return;
        profilechanged = true;
        removeAccountValues(prevIndex);
    });
    return c;
}

QWidget *TsettingsForm::buildPreferences()
{
    QWidget *c = card(this);
    // Two columns side by side, or one under the other in a narrow window.
    auto *box = new QBoxLayout(QBoxLayout::LeftToRight, c);
    m_preferencesBox = box;
    box->setContentsMargins(px(12), px(12), px(12), px(12));
    box->setSpacing(px(14));
    auto *col1 = new QVBoxLayout;
    auto *col2 = new QVBoxLayout;
    col1->setSpacing(px(6));
    col2->setSpacing(px(6));
    // box1 creates a TCheckRow under the card and returns the row's box. The row, the box's
    // parent, is what goes into a column.
    const auto box1 = [c](const char *name) { return (new TCheckRow(QLatin1String(name), c))->box(); };
    SnapCB = box1("SnapCB");
    AutoHideCB = box1("AutoHideCB");
    FSButtonsCB = box1("FSButtonsCB");
    GraphicsFixCB = box1("GraphicsFixCB");
    auto *nameLabel = new QLabel(c);
    DeviceNameEdit = new QLineEdit(c);
    DeviceNameEdit->setObjectName(QStringLiteral("DeviceNameEdit"));
    nameLabel->setBuddy(DeviceNameEdit);
    m_captions << qMakePair(nameLabel, QStringLiteral("Device name"));
    auto *langLabel = new QLabel(c);
    LangCB = new QComboBox(c);
    LangCB->setObjectName(QStringLiteral("LangCB"));
    langLabel->setBuddy(LangCB);
    m_captions << qMakePair(langLabel, QStringLiteral("Language"));
    // The static_casts give the braced list a single element type, QWidget*, as the range-for over
    // an initializer list requires.
    for (QWidget *w : {SnapCB->parentWidget(), FSButtonsCB->parentWidget(), static_cast<QWidget *>(nameLabel),
                       static_cast<QWidget *>(DeviceNameEdit)})
        col1->addWidget(w);
    for (QWidget *w : {AutoHideCB->parentWidget(), GraphicsFixCB->parentWidget(), static_cast<QWidget *>(langLabel),
                       static_cast<QWidget *>(LangCB)})
        col2->addWidget(w);
    // The first column holds the longer captions.
    box->addLayout(col1, 3);
    // Stretch factors 3 and 2 split any extra width 60 to 40 between the columns.
    box->addLayout(col2, 2);

    connect(SnapCB, &QCheckBox::toggled, this, [this](bool on) {
        // Hiding at a screen side needs the window at a side.
        if (!on)
            AutoHideCB->setChecked(false);
        // The enabled state follows on as well as off. Turning snapping back on makes auto hide
        // available again but leaves it unchecked.
        AutoHideCB->setEnabled(on);
    });
    // activated is emitted only for a user's choice, not for setCurrentIndex from code, so
    // restoring the old entry below does not call this again.
    connect(LangCB, &QComboBox::activated, this, [this](int index) {
        const QList<TMLang> &langs = Languages();
        if (index < 0 || index >= langs.size())
            return;
        const QString previous = currentLanguage();
        // Picking the language already in use does nothing.
        if (langs[index].code == previous)
            return;
        // If the new language fails to load, the previous one is loaded again and the combo is
        // moved back to its entry, so the combo and the loaded texts still agree.
        if (!loadLanguage(langs[index].code)) {
            loadLanguage(previous);
            for (int i = 0; i < langs.size(); ++i)
                if (langs[i].code == previous)
                    LangCB->setCurrentIndex(i);
            return;
        }
        // The code is stored in three places: the translator's current language, the domus object
        // and its saved prefs.
        setCurrentLanguage(langs[index].code);
        m_domus.Lang = langs[index].code;
        m_domus.prefs.Lang = langs[index].code;
        // Re-captions the whole form, including arrange for the new text widths.
        initLanguage();
        // The profiles are refilled only while an account is shown. That list's placeholder line
        // is translated text.
        if (prevIndex >= 0)
            fillProfiles();
        if (hooks.onLanguageChanged)
            hooks.onLanguageChanged();
    });
    return c;
}

// A full overlay for PIN setup. It starts hidden, and its panel is centred on it.
void TsettingsForm::buildPINLayer()
{
    PINpopupPanelBG = new QWidget(this);
    PINpopupPanelBG->setObjectName(QStringLiteral("layer"));
    PINpopupPanelBG->setAttribute(Qt::WA_StyledBackground);
    PINpopupPanelBG->hide();
    // In a low window the panel scrolls on the layer rather than squeezing the keypad.
    auto *outer = new QVBoxLayout(PINpopupPanelBG);
    outer->setContentsMargins(0, 0, 0, 0);
    // With the layer in a low window, its panel scrolls on the layer rather than squeezing the
    // keypad.
    auto *scroll = new QScrollArea(PINpopupPanelBG);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *holder = new QWidget(scroll);
    holder->setObjectName(QStringLiteral("screencontent"));
    auto *center = new QGridLayout(holder);
    center->setContentsMargins(px(10), px(10), px(10), px(10));
    QWidget *panel = new QWidget(holder);
    panel->setObjectName(QStringLiteral("layerpanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    // A one-cell grid with AlignCenter keeps the panel at its preferred size in the middle of the
    // holder.
    center->addWidget(panel, 0, 0, Qt::AlignCenter);
    scroll->setWidget(holder);
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(px(20), px(16), px(20), px(16));
    v->setSpacing(px(10));
    auto *title = new QLabel(panel);
    title->setObjectName(QStringLiteral("titlelabel"));
    m_captions << qMakePair(title, QStringLiteral("PIN setup"));
    v->addWidget(title);
    PINStateLabel = new QLabel(panel);
    PINStateLabel->setObjectName(QStringLiteral("hintlabel"));
    v->addWidget(PINStateLabel);

    // A QBoxLayout kept in m_pinBox, so the PIN field and the check boxes can go side by side or
    // one under the other.
    auto *h = new QBoxLayout(QBoxLayout::LeftToRight);
    m_pinBox = h;
    m_pinPanel = panel;
    h->setSpacing(px(20));
    auto *left = new QVBoxLayout;
    PINEdit = new QLineEdit(panel);
    PINEdit->setObjectName(QStringLiteral("PINEdit"));
    PINEdit->setEchoMode(QLineEdit::Password);
    PINEdit->setAlignment(Qt::AlignCenter);
    // The validator accepts digits only, zero or more of them, and at most 32 characters fit.
    PINEdit->setMaxLength(32);
    PINEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), PINEdit));
    left->addWidget(PINEdit);
    // The keypad is given PINEdit and types into it; it is centred under the field.
    PINKeypad = new TPINKeypad(PINEdit, panel);
    left->addWidget(PINKeypad, 0, Qt::AlignHCenter);
    left->addStretch(1);
    h->addLayout(left);
    auto *right = new QVBoxLayout;
    // Each box is wrapped in a TCheckRow under the panel and stacked in the right column. The box
    // itself is returned.
    const auto box = [&](const char *name) {
        auto *row = new TCheckRow(QLatin1String(name), panel);
        right->addWidget(row);
        return row->box();
    };
    SceneCB = box("SceneCB");
    SchedulerCB = box("SchedulerCB");
    AlertCB = box("AlertCB");
    SimuCB = box("SimuCB");
    StyleCB = box("StyleCB");
    FirmwareCB = box("FirmwareCB");
    SEMCB = box("SEMCB");
    right->addStretch(1);
    PINRemoveButton = new QPushButton(panel);
    PINRemoveButton->setObjectName(QStringLiteral("PINRemoveButton"));
    right->addWidget(PINRemoveButton, 0, Qt::AlignLeft);
    h->addLayout(right);
    v->addLayout(h);

    auto *buttons = new QHBoxLayout;
    PINPopupCancelButton = new QPushButton(panel);
    PINPopupCancelButton->setObjectName(QStringLiteral("PINPopupCancelButton"));
    PINPopupOKButton = new QPushButton(panel);
    PINPopupOKButton->setObjectName(QStringLiteral("PINPopupOKButton"));
    PINPopupOKButton->setProperty("primary", true);
    buttons->addStretch(1);
    buttons->addWidget(PINPopupCancelButton);
    buttons->addWidget(PINPopupOKButton);
    v->addLayout(buttons);

    // textChanged also fires for keypad input and for clear(), so the check boxes follow every
    // change of the field.
    connect(PINEdit, &QLineEdit::textChanged, this, [this] { updatePINState(); });
    // lastkeyenter records whether the latest key in the field was Enter. Any edit resets it, and
    // returnPressed sets it just before confirming.
    connect(PINEdit, &QLineEdit::textEdited, this, [this] { lastkeyenter = false; });
    connect(PINEdit, &QLineEdit::returnPressed, this, [this] {
        lastkeyenter = true;
        PINPopupOKButtonClick();
    });
    // Remove PIN only forgets the kept PIN in the form and empties the field. Nothing is stored
    // until the layer's OK.
    connect(PINRemoveButton, &QPushButton::clicked, this, [this] {
        m_pinKept = false;
        PINEdit->clear();
        updatePINState();
        PINEdit->setFocus();
    });
    connect(PINPopupOKButton, &QPushButton::clicked, this, [this] { PINPopupOKButtonClick(); });
    connect(PINPopupCancelButton, &QPushButton::clicked, this, [this] { PINPopupCancelButtonClick(); });
}

// The overlay that shows the progress of the account checks. Unlike the PIN layer it has no scroll
// area, and its panel is at least 340 px wide.
void TsettingsForm::buildCheckLayer()
{
    PopupPanel = new QWidget(this);
    PopupPanel->setObjectName(QStringLiteral("layer"));
    PopupPanel->setAttribute(Qt::WA_StyledBackground);
    PopupPanel->hide();
    auto *center = new QGridLayout(PopupPanel);
    QWidget *panel = new QWidget(PopupPanel);
    panel->setObjectName(QStringLiteral("layerpanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setMinimumWidth(px(340));
    center->addWidget(panel, 0, 0, Qt::AlignCenter);
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(px(20), px(16), px(20), px(16));
    v->setSpacing(px(10));
    m_checkTitle = new QLabel(panel);
    m_checkTitle->setObjectName(QStringLiteral("titlelabel"));
    v->addWidget(m_checkTitle);
    auto *g = new QGridLayout;
    g->setHorizontalSpacing(px(20));
    // Each row pairs a caption label, translated through m_captions, with a right-aligned result
    // label named for lookup. Only the result label is returned.
    const auto row = [&](int r, const char *caption, const char *name) {
        auto *l = new QLabel(panel);
        m_captions << qMakePair(l, QString::fromLatin1(caption));
        auto *result = new QLabel(panel);
        result->setObjectName(QLatin1String(name));
        result->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->addWidget(l, r, 0);
        g->addWidget(result, r, 1);
        return result;
    };
    CredentialsResult = row(0, "Credentials", "CredentialsResult");
    LocalResult = row(1, "Local host", "LocalResult");
    RemoteResult = row(2, "Remote host", "RemoteResult");
    v->addLayout(g);
    Accountchecking = new QProgressBar(panel);
    Accountchecking->setObjectName(QStringLiteral("Accountchecking"));
    // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a percentage.
    Accountchecking->setRange(0, 0);
    Accountchecking->setTextVisible(false);
    Accountchecking->setMaximumHeight(px(8));
    v->addWidget(Accountchecking);
    Button2 = new QPushButton(panel);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setProperty("primary", true);
    v->addWidget(Button2, 0, Qt::AlignRight);
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

// ---- Captions ----------------------------------------------------------------------------------

void TsettingsForm::initLanguage()
{
    // The screen title and the fixed button texts are translated directly. Captions collected in
    // m_captions are translated from their stored keys.
    m_title->setText(Translate(QStringLiteral("Open settings")));
    for (const auto &[label, key] : std::as_const(m_captions))
        label->setText(Translate(key));
    TunlCB->setText(Translate(QStringLiteral("Enabled")));
    ApplyButton->setText(Translate(QStringLiteral("Apply")));
    PINButton->setText(Translate(QStringLiteral("PIN setup")));
    Button1->setText(Translate(QStringLiteral("Refresh profile list")));
    LoadProfileButton->setText(Translate(QStringLiteral("Load profile")));
    // Check boxes inside a TCheckRow are captioned through setCaption, which puts the text on the
    // row.
    setCaption(SnapCB, Translate(QStringLiteral("Snap to sides")));
    setCaption(AutoHideCB, Translate(QStringLiteral("Auto hide")));
    setCaption(FSButtonsCB, Translate(QStringLiteral("Show system icons (fullscreen mode)")));
    setCaption(GraphicsFixCB, Translate(QStringLiteral("Graphics fix")));
    OK->setText(Translate(QStringLiteral("OK")));
    CancelButton->setText(Translate(QStringLiteral("Cancel")));
    setCaption(SceneCB, Translate(QStringLiteral("Required for scenarios")));
    setCaption(SchedulerCB, Translate(QStringLiteral("Required for scheduler")));
    setCaption(AlertCB, Translate(QStringLiteral("Required for alerts")));
    setCaption(SimuCB, Translate(QStringLiteral("Required for simulation")));
    setCaption(StyleCB, Translate(QStringLiteral("Required for style")));
    setCaption(FirmwareCB, Translate(QStringLiteral("Update device firmware")));
    setCaption(SEMCB, Translate(QStringLiteral("SEM")));
    PINRemoveButton->setText(Translate(QStringLiteral("Remove PIN")));
    PINPopupOKButton->setText(Translate(QStringLiteral("OK")));
    PINPopupCancelButton->setText(Translate(QStringLiteral("Cancel")));
    // The keypad key fetched with -1 gets a fixed erase glyph that no language changes.
    PINKeypad->key(-1)->setText(QStringLiteral("\u232B"));
    m_checkTitle->setText(Translate(QStringLiteral("Checking settings ...")));
    // Clears any tooltip left on Apply by earlier use.
    ApplyButton->setToolTip(QString());
    // The PIN state line is translated text, so it is refreshed with the rest.
    updatePINState();
    // The style is applied after the texts, since text affects sizes. arrange then reads the
    // polished sizes.
    ScreenStyle::apply(this);
    arrange(); // other captions, other widths
}

