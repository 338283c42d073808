#include "SettingsForm.h"

#include "AccountImport.h"
#include "Dialogs.h"
#include "DomusController.h"
#include "LocalImage.h"
#include "PINKeypad.h"
#include "PINPopupForm.h"
#include "PinHash.h"
#include "ScreenStyle.h"
#include "TaskDelayed.h"
#include "ThovraConnector.h"
#include "ValueStore.h"
#include "hDesign.h"
#include "hovraBase.h"
#include "hovraLang.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

using hDesign::px;

namespace {
constexpr int kLocalTag = 21;
constexpr int kRemoteTag = 22;

QWidget *card(QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("card"));
    w->setAttribute(Qt::WA_StyledBackground);
    return w;
}
} // namespace

TsettingsForm::TsettingsForm(TDomus &domus, TLocalImages *images, QWidget *parent)
    : QWidget(parent), m_domus(domus), m_images(images)
{
    setObjectName(QStringLiteral("screen"));
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_scroll = new QScrollArea(this);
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
    const auto section = [&](const char *key) {
        auto *l = new QLabel(content);
        l->setObjectName(QStringLiteral("sectionlabel"));
        m_captions << qMakePair(l, QString::fromLatin1(key));
        v->addSpacing(px(6));
        v->addWidget(l);
    };
    section("Accounts");
    v->addWidget(buildAccounts());
    section("Profiles");
    v->addWidget(buildProfiles());
    section("Preferences");
    v->addWidget(buildPreferences());
    v->addStretch(1);
    m_scroll->setWidget(content);
    outer->addWidget(m_scroll, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(px(16), px(8), px(16), px(12));
    CancelButton = new QPushButton(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    OK = new QPushButton(this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setProperty("primary", true);
    bottom->addStretch(1);
    bottom->addWidget(CancelButton);
    bottom->addWidget(OK);
    outer->addLayout(bottom);
    connect(OK, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });

    buildPINLayer();
    buildCheckLayer();

    checktimer.setSingleShot(true);
    connect(&checktimer, &QTimer::timeout, this, [this] { ChecksDone(); });
    hooks.repeatPIN = [this](const QString &label, const QString &expected) {
        return repeatPINWithDialog(window(), label, expected);
    };
    // Enter presses the button that has the focus, as Space does.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(b->focusPolicy() != Qt::NoFocus);
    initLanguage();
}

TsettingsForm::~TsettingsForm()
{
    if (TDomus *d = TDomus::instance(); d == &m_domus) {
        d->onAccountCheckResult = nullptr;
        d->onProfilesLoaded = nullptr;
        d->RemoveAllSenders(this);
    }
}

// ---- Building ----------------------------------------------------------------------------------

QWidget *TsettingsForm::buildAccounts()
{
    QWidget *c = card(this);
    auto *h = new QHBoxLayout(c);
    h->setContentsMargins(px(12), px(12), px(12), px(12));
    h->setSpacing(px(14));

    auto *left = new QVBoxLayout;
    settingsLV = new QListWidget(c);
    settingsLV->setObjectName(QStringLiteral("settingsLV"));
    settingsLV->setMinimumWidth(px(170));
    settingsLV->setMaximumWidth(px(210));
    left->addWidget(settingsLV, 1);
    auto *moves = new QHBoxLayout;
    const auto small = [c](const char *name, const char *text) {
        auto *b = new QPushButton(QString::fromUtf8(text), c);
        b->setObjectName(QLatin1String(name));
        b->setMinimumWidth(px(36));
        return b;
    };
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
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setVerticalSpacing(px(6));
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
    PasswordEdit->setEchoMode(QLineEdit::Password);
    IPEdit = edit("IPEdit", "IP or host");
    IPExternEdit = edit("IPExternEdit", "IP or host (remote)");
    SearchHint = new QLabel(c);
    SearchHint->setObjectName(QStringLiteral("hintlabel"));
    SearchHint->setWordWrap(true);
    SearchHint->hide();
    form->addRow(QString(), SearchHint);
    SharedKeyEdit = edit("SharedKeyEdit", "Shared key");
    TunlCB = new QCheckBox(c);
    TunlCB->setObjectName(QStringLiteral("TunlCB"));
    auto *tunlLabel = new QLabel(c);
    m_captions << qMakePair(tunlLabel, QStringLiteral("hovra Connect service"));
    form->addRow(tunlLabel, TunlCB);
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
    form->addRow(buttons);
    h->addLayout(form, 1);

    connect(AccountNameEdit, &QLineEdit::textEdited, this, [this](const QString &t) {
        // Typing "intro" asks for the introduction again, the next time the window shows.
        if (t == QLatin1String("intro")) {
            AccountNameEdit->clear();
            m_domus.prefs.introdone = 0;
            m_domus.saveSettingsFile();
            updateChanged();
        }
    });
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
    QWidget *c = card(this);
    auto *h = new QHBoxLayout(c);
    h->setContentsMargins(px(12), px(12), px(12), px(12));
    h->setSpacing(px(14));
    ProfilesLV = new QListWidget(c);
    ProfilesLV->setObjectName(QStringLiteral("ProfilesLV"));
    ProfilesLV->setMaximumHeight(px(110));
    h->addWidget(ProfilesLV, 1);
    auto *buttons = new QVBoxLayout;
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
    auto *g = new QGridLayout(c);
    g->setContentsMargins(px(12), px(12), px(12), px(12));
    g->setHorizontalSpacing(px(14));
    g->setVerticalSpacing(px(6));
    const auto box = [c](const char *name) {
        auto *b = new QCheckBox(c);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    SnapCB = box("SnapCB");
    AutoHideCB = box("AutoHideCB");
    FSButtonsCB = box("FSButtonsCB");
    GraphicsFixCB = box("GraphicsFixCB");
    g->addWidget(SnapCB, 0, 0);
    g->addWidget(AutoHideCB, 0, 1);
    g->addWidget(FSButtonsCB, 1, 0);
    g->addWidget(GraphicsFixCB, 1, 1);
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
    g->addWidget(nameLabel, 2, 0);
    g->addWidget(DeviceNameEdit, 3, 0);
    g->addWidget(langLabel, 2, 1);
    g->addWidget(LangCB, 3, 1);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);

    connect(SnapCB, &QCheckBox::toggled, this, [this](bool on) {
        // Hiding at a screen side needs the window at a side.
        if (!on)
            AutoHideCB->setChecked(false);
        AutoHideCB->setEnabled(on);
    });
    connect(LangCB, &QComboBox::activated, this, [this](int index) {
        const QList<TMLang> &langs = Languages();
        if (index < 0 || index >= langs.size())
            return;
        const QString previous = currentLanguage();
        if (langs[index].code == previous)
            return;
        if (!loadLanguage(langs[index].code)) {
            loadLanguage(previous);
            for (int i = 0; i < langs.size(); ++i)
                if (langs[i].code == previous)
                    LangCB->setCurrentIndex(i);
            return;
        }
        setCurrentLanguage(langs[index].code);
        m_domus.Lang = langs[index].code;
        m_domus.prefs.Lang = langs[index].code;
        initLanguage();
        if (prevIndex >= 0)
            fillProfiles();
        if (hooks.onLanguageChanged)
            hooks.onLanguageChanged();
    });
    return c;
}

void TsettingsForm::buildPINLayer()
{
    PINpopupPanelBG = new QWidget(this);
    PINpopupPanelBG->setObjectName(QStringLiteral("layer"));
    PINpopupPanelBG->setAttribute(Qt::WA_StyledBackground);
    PINpopupPanelBG->hide();
    auto *center = new QGridLayout(PINpopupPanelBG);
    QWidget *panel = new QWidget(PINpopupPanelBG);
    panel->setObjectName(QStringLiteral("layerpanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    center->addWidget(panel, 0, 0, Qt::AlignCenter);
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

    auto *h = new QHBoxLayout;
    h->setSpacing(px(20));
    auto *left = new QVBoxLayout;
    PINEdit = new QLineEdit(panel);
    PINEdit->setObjectName(QStringLiteral("PINEdit"));
    PINEdit->setEchoMode(QLineEdit::Password);
    PINEdit->setAlignment(Qt::AlignCenter);
    PINEdit->setMaxLength(32);
    PINEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), PINEdit));
    left->addWidget(PINEdit);
    PINKeypad = new TPINKeypad(PINEdit, panel);
    left->addWidget(PINKeypad);
    left->addStretch(1);
    h->addLayout(left);
    auto *right = new QVBoxLayout;
    const auto box = [&](const char *name) {
        auto *b = new QCheckBox(panel);
        b->setObjectName(QLatin1String(name));
        right->addWidget(b);
        return b;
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

    connect(PINEdit, &QLineEdit::textChanged, this, [this] { updatePINState(); });
    connect(PINEdit, &QLineEdit::textEdited, this, [this] { lastkeyenter = false; });
    connect(PINEdit, &QLineEdit::returnPressed, this, [this] {
        lastkeyenter = true;
        PINPopupOKButtonClick();
    });
    connect(PINRemoveButton, &QPushButton::clicked, this, [this] {
        m_pinKept = false;
        PINEdit->clear();
        updatePINState();
        PINEdit->setFocus();
    });
    connect(PINPopupOKButton, &QPushButton::clicked, this, [this] { PINPopupOKButtonClick(); });
    connect(PINPopupCancelButton, &QPushButton::clicked, this, [this] { PINPopupCancelButtonClick(); });
}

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

// ---- Showing -----------------------------------------------------------------------------------

void TsettingsForm::initLanguage()
{
    m_title->setText(Translate(QStringLiteral("Open settings")));
    for (const auto &[label, key] : std::as_const(m_captions))
        label->setText(Translate(key));
    TunlCB->setText(Translate(QStringLiteral("Enabled")));
    ApplyButton->setText(Translate(QStringLiteral("Apply")));
    PINButton->setText(Translate(QStringLiteral("PIN setup")));
    Button1->setText(Translate(QStringLiteral("Refresh profile list")));
    LoadProfileButton->setText(Translate(QStringLiteral("Load profile")));
    SnapCB->setText(Translate(QStringLiteral("Snap to sides")));
    AutoHideCB->setText(Translate(QStringLiteral("Auto hide")));
    FSButtonsCB->setText(Translate(QStringLiteral("Show system icons (fullscreen mode)")));
    GraphicsFixCB->setText(Translate(QStringLiteral("Graphics fix")));
    OK->setText(Translate(QStringLiteral("OK")));
    CancelButton->setText(Translate(QStringLiteral("Cancel")));
    SceneCB->setText(Translate(QStringLiteral("Required for scenarios")));
    SchedulerCB->setText(Translate(QStringLiteral("Required for scheduler")));
    AlertCB->setText(Translate(QStringLiteral("Required for alerts")));
    SimuCB->setText(Translate(QStringLiteral("Required for simulation")));
    StyleCB->setText(Translate(QStringLiteral("Required for style")));
    FirmwareCB->setText(Translate(QStringLiteral("Update device firmware")));
    SEMCB->setText(Translate(QStringLiteral("SEM")));
    PINRemoveButton->setText(Translate(QStringLiteral("Remove PIN")));
    PINPopupOKButton->setText(Translate(QStringLiteral("OK")));
    PINPopupCancelButton->setText(Translate(QStringLiteral("Cancel")));
    PINKeypad->key(-1)->setText(QStringLiteral("\u232B"));
    m_checkTitle->setText(Translate(QStringLiteral("Checking settings ...")));
    ApplyButton->setToolTip(QString());
    updatePINState();
    ScreenStyle::apply(this);
}

void TsettingsForm::FormShow()
{
    LangCB->clear();
    const QList<TMLang> &langs = Languages();
    for (int i = 0; i < langs.size(); ++i) {
        LangCB->addItem(langs[i].name, langs[i].code);
        if (langs[i].code == currentLanguage())
            LangCB->setCurrentIndex(i);
    }
    Init();
    m_openedAccount = m_domus.currentAccount();
    m_domus.onAccountCheckResult = [this](int status, int tag, const QString &) { onAccountCheckResult(status, tag); };
    prevIndex = -1;
    settingsLVChange(qBound(0, m_domus.prefs.accountnr, int(m_domus.prefs.accounts.size()) - 1));
    // A new installation starts at the account's name; otherwise at the list.
    if (currentSettings && currentSettings->LocalHost.isEmpty() && currentSettings->RemoteHost.isEmpty())
        AccountNameEdit->setFocus();
    else
        settingsLV->setFocus();
}

void TsettingsForm::Init()
{
    initLanguage();
    int w = px(640), h = px(715);
    if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        if (s->availableGeometry().height() < px(765)) {
            w = px(650);
            h = s->availableGeometry().height() - px(50);
        }
    }
    resize(w, h);
    const ThovraAppSettings &p = m_domus.prefs;
    GraphicsFixCB->setChecked(graphicsFixMarker());
    DeviceNameEdit->setText(p.DeviceName);
    SnapCB->setChecked(p.autosnap);
    FSButtonsCB->setChecked(p.FSButtons);
    AutoHideCB->setChecked(p.autosnap && p.autohide);
    AutoHideCB->setEnabled(p.autosnap);
    fillAccountList();
    closeChecks();
    showLayer(PINpopupPanelBG, false);
    changed = false;
    profilechanged = false;
    NeedToReloadLayoutAndSaveSettings = false;
    m_removed.clear();
}

QString TsettingsForm::accountListText(const ThovraSettings &a) const
{
    if (!a.Accountname.isEmpty())
        return a.Accountname;
    return a.Username + QStringLiteral(" - ") + a.LocalHost;
}

void TsettingsForm::fillAccountList()
{
    lvupdating = true;
    settingsLV->clear();
    for (const auto &a : m_domus.prefs.accounts)
        settingsLV->addItem(accountListText(*a));
    if (prevIndex >= 0 && prevIndex < settingsLV->count())
        settingsLV->setCurrentRow(prevIndex);
    lvupdating = false;
    MinButton->setEnabled(!m_domus.prefs.accounts.empty());
}

void TsettingsForm::selectAccount(int index)
{
    lvupdating = true;
    settingsLV->setCurrentRow(index);
    lvupdating = false;
}

void TsettingsForm::settingsLVChange(int index)
{
    auto &accounts = m_domus.prefs.accounts;
    if (index < 0 || index >= int(accounts.size()))
        return;
    prevIndex = index;
    selectAccount(index);
    changed = false;
    profilechanged = false;
    currentSettings = accounts[size_t(index)].get();
    const ThovraSettings &a = *currentSettings;
    donotchange = true;
    AccountNameEdit->setText(a.Accountname);
    UsernameEdit->setText(a.Username);
    PasswordEdit->setText(a.Password);
    IPEdit->setText(hostText(a.LocalHost, a.LocalPort));
    IPExternEdit->setText(hostText(a.RemoteHost, a.RemotePort));
    SharedKeyEdit->setText(a.SharedKey);
    TunlCB->setChecked(a.useTunl);
    SearchHint->hide();
    // A device found on the network is offered in the empty host fields of the account being
    // edited; it becomes the account's only when the user applies it.
    if (IPEdit->text().isEmpty() && IPExternEdit->text().isEmpty() && hooks.foundDevice) {
        if (const std::optional<TFoundDevice> found = hooks.foundDevice(); found && !found->address.isEmpty()) {
            IPEdit->setText(hostText(found->address, found->port));
            IPExternEdit->setText(hostText(found->name, found->port));
            SearchHint->setText(Translate(QStringLiteral("Found by the device search: %1"))
                                    .arg(found->name.isEmpty() ? found->address
                                                               : found->name + QStringLiteral(" (") + found->address +
                                                                     QLatin1Char(')')));
            SearchHint->show();
        }
    }
    donotchange = false;
    updateChanged();
    updateMoveButtons();
    fillProfiles();
    m_domus.prefs.accountnr = prevIndex;
}

void TsettingsForm::updateMoveButtons()
{
    const int n = int(m_domus.prefs.accounts.size());
    UpButton->setEnabled(prevIndex > 0);
    DownButton->setEnabled(prevIndex >= 0 && prevIndex < n - 1);
}

void TsettingsForm::fillProfiles()
{
    m_profilesFilling = true;
    ProfilesLV->clear();
    const ThovraSettings *a = currentSettings;
    if (!a || a->profiles.empty()) {
        auto *item = new QListWidgetItem(Translate(QStringLiteral("Please refresh the profile list")), ProfilesLV);
        item->setFlags(Qt::NoItemFlags);
        LoadProfileButton->setEnabled(false);
    } else {
        int selected = 0;
        for (size_t i = 0; i < a->profiles.size(); ++i) {
            QString name = a->profiles[i].Name;
            name.replace(QStringLiteral("\U0001F4C1"), QStringLiteral("\u2630"));
            auto *item = new QListWidgetItem(name, ProfilesLV);
            item->setData(Qt::UserRole, a->profiles[i].Id);
            if (a->profiles[i].Id == a->Profile)
                selected = int(i);
        }
        ProfilesLV->setCurrentRow(selected);
        LoadProfileButton->setEnabled(true);
    }
    m_profilesFilling = false;
}

void TsettingsForm::updateChanged()
{
    if (donotchange || !currentSettings)
        return;
    const ThovraSettings &a = *currentSettings;
    changed = AccountNameEdit->text() != a.Accountname || UsernameEdit->text() != a.Username ||
              PasswordEdit->text() != a.Password || IPEdit->text().trimmed() != hostText(a.LocalHost, a.LocalPort) ||
              IPExternEdit->text().trimmed() != hostText(a.RemoteHost, a.RemotePort) ||
              SharedKeyEdit->text() != a.SharedKey || TunlCB->isChecked() != a.useTunl;
}

bool TsettingsForm::mayLeaveAccount()
{
    if (!changed)
        return true;
    return askWarning(QStringLiteral("Settings have changed, are you sure to continue without applying these changed?"));
}

void TsettingsForm::message(const QString &text)
{
    if (dialogHooks().ok)
        dialogHooks().ok(Translate(QStringLiteral("Warning")), Translate(text));
}

// ---- Accounts ----------------------------------------------------------------------------------

void TsettingsForm::PlusButtonClick()
{
    if (!mayLeaveAccount())
        return;
    auto a = std::make_unique<ThovraSettings>();
    a->Accountname = Translate(QStringLiteral("New account"));
    m_domus.prefs.accounts.push_back(std::move(a));
    NeedToReloadLayoutAndSaveSettings = true;
    prevIndex = -1;
    fillAccountList();
    settingsLVChange(int(m_domus.prefs.accounts.size()) - 1);
    AccountNameEdit->setFocus();
    AccountNameEdit->selectAll();
}

// Two accounts change places with everything kept under their position: the cached
// configuration, layout, alerts and pictures move along, the stored values of both go.
void TsettingsForm::swapAccounts(int a, int b)
{
    auto &accounts = m_domus.prefs.accounts;
    std::swap(accounts[size_t(a)], accounts[size_t(b)]);
    m_domus.switchAccountFiles(a, b);
    if (m_images)
        m_images->switchAccountImages(a, b);
    removeAccountValues(a);
    removeAccountValues(b);
}

void TsettingsForm::MinButtonClick()
{
    auto &accounts = m_domus.prefs.accounts;
    if (accounts.empty() || prevIndex < 0)
        return;
    if (!askWarning(QStringLiteral("Are you sure you want to remove this account?")))
        return;
    // No connection may go on with an account that is about to go.
    m_domus.Disconnect();
    const int n = int(accounts.size());
    if (n > 1) {
        for (int i = prevIndex; i < n - 1; ++i)
            swapAccounts(i, i + 1);
        m_removed.push_back(std::move(accounts.back()));
        accounts.pop_back();
        m_domus.removeAccountFiles(n - 1);
        TLocalImages::ClearImagesOfAccount(n - 1);
        removeAccountValues(n - 1);
    } else {
        removeAccountValues(0);
        m_removed.push_back(std::move(accounts.front()));
        accounts.clear();
        m_domus.removeAccountFiles(0);
        TLocalImages::ClearImagesOfAccount(0);
        auto a = std::make_unique<ThovraSettings>();
        a->Accountname = Translate(QStringLiteral("New account"));
        accounts.push_back(std::move(a));
    }
    if (m_domus.hovraConnector())
        m_domus.hovraConnector()->settings = nullptr;
    NeedToReloadLayoutAndSaveSettings = true;
    prevIndex = -1;
    fillAccountList();
    settingsLVChange(0);
    if (m_images)
        m_images->Load();
}

void TsettingsForm::UpButtonClick()
{
    if (prevIndex <= 0 || !mayLeaveAccount())
        return;
    const int i = prevIndex;
    swapAccounts(i - 1, i);
    NeedToReloadLayoutAndSaveSettings = true;
    prevIndex = -1;
    fillAccountList();
    settingsLVChange(i - 1);
    if (m_images)
        m_images->Load();
}

void TsettingsForm::DownButtonClick()
{
    const int n = int(m_domus.prefs.accounts.size());
    if (prevIndex < 0 || prevIndex >= n - 1 || !mayLeaveAccount())
        return;
    const int i = prevIndex;
    swapAccounts(i, i + 1);
    NeedToReloadLayoutAndSaveSettings = true;
    prevIndex = -1;
    fillAccountList();
    settingsLVChange(i + 1);
    if (m_images)
        m_images->Load();
}

// ---- Apply and the checks ------------------------------------------------------------------------

void TsettingsForm::ApplyButtonClick()
{
    if (PINpopupPanelBG->isVisibleTo(this)) {
        if (lastkeyenter)
            PINPopupOKButtonClick();
        else
            PINPopupCancelButtonClick();
        return;
    }
    if (!currentSettings)
        return;
    // Everything is checked before anything changes: a refused entry leaves the account as it was.
    for (QLineEdit *e : {IPEdit, IPExternEdit}) {
        const QString why = AccountRules::hostTextError(e->text());
        if (!why.isEmpty()) {
            message(Translate(e == IPEdit ? QStringLiteral("IP or host") : QStringLiteral("IP or host (remote)")) +
                    QStringLiteral(": ") + Translate(why));
            e->setFocus();
            e->selectAll();
            return;
        }
    }
    if (const QString why = AccountRules::passwordError(PasswordEdit->text()); !why.isEmpty()) {
        showWarning(why);
        PasswordEdit->setFocus();
        return;
    }
    QString remoteHost;
    int remotePort = 2199;
    splitHostPort(IPExternEdit->text().trimmed(), remoteHost, remotePort);
    if (const QString why = AccountRules::relayError(TunlCB->isChecked(), remoteHost); !why.isEmpty()) {
        message(why);
        IPExternEdit->setFocus();
        return;
    }

    ThovraSettings &a = *currentSettings;
    const QString oldUser = a.Username;
    const QString oldHosts = hostText(a.LocalHost, a.LocalPort) + QLatin1Char('\n') +
                             hostText(a.RemoteHost, a.RemotePort);
    a.Accountname = AccountNameEdit->text();
    a.Username = UsernameEdit->text();
    a.Password = PasswordEdit->text();
    a.SharedKey = SharedKeyEdit->text();
    a.useTunl = TunlCB->isChecked();
    a.setLocal(IPEdit->text().trimmed());
    a.setRemote(IPExternEdit->text().trimmed());
    doprofilesload = false;
    if (a.Username != oldUser) {
        // Another user: what the device issued to the old one is void.
        a.AppToken.clear();
        a.appcert.clear();
        a.profiles.clear();
        TLocalImages::ClearImagesOfAccount(prevIndex);
        a.AlertSinceWhen = 0;
        doprofilesload = true;
    }
    if (hostText(a.LocalHost, a.LocalPort) + QLatin1Char('\n') + hostText(a.RemoteHost, a.RemotePort) != oldHosts)
        a.AlertSinceWhen = 0;
    changed = false;
    if (QListWidgetItem *item = settingsLV->item(prevIndex))
        item->setText(a.Accountname.isEmpty() ? a.RemoteHost + QStringLiteral(" - ") + a.Username : a.Accountname);
    donotchange = true;
    IPEdit->setText(hostText(a.LocalHost, a.LocalPort));
    IPExternEdit->setText(hostText(a.RemoteHost, a.RemotePort));
    donotchange = false;
    SearchHint->hide();
    updateChanged();
    if (doprofilesload)
        fillProfiles();
    removeAccountValues(prevIndex);

    checktwiceL = checktwiceR = true;
    result1 = result2 = kPending;
    for (QLabel *l : {CredentialsResult, LocalResult, RemoteResult}) {
        l->setText(QStringLiteral("\u2026"));
        l->setToolTip(QString());
    }
    m_checking = true;
    Button2->setText(Translate(QStringLiteral("Cancel")));
    Accountchecking->show();
    showLayer(PopupPanel, true);
    Button2->setFocus();
    startCheck(kLocalTag);
    startCheck(kRemoteTag);
}

void TsettingsForm::startCheck(int tag)
{
    if (!m_checking || !currentSettings)
        return;
    const ThovraSettings &a = *currentSettings;
    const bool local = tag == kLocalTag;
    const QString host = local ? hostText(a.LocalHost, a.LocalPort) : hostText(a.RemoteHost, a.RemotePort);
    const bool relay = !local && a.useTunl;
    if (host.isEmpty()) {
        // Nothing to test there: the row says so instead of reporting a failure.
        onAccountCheckResult(0, tag);
        return;
    }
    if (m_domus.hovraConnector())
        m_domus.hovraConnector()->settings = currentSettings;
    m_domus.checkAccountSettings(a.Username, a.Password, a.SharedKey, host, relay, this, tag);
}

void TsettingsForm::onAccountCheckResult(int status, int tag)
{
    if (!m_checking || (tag != kLocalTag && tag != kRemoteTag) || !currentSettings)
        return;
    const bool local = tag == kLocalTag;
    bool &retry = local ? checktwiceL : checktwiceR;
    if ((local ? result1 : result2) != kPending || m_codeWaiters.contains(tag))
        return;
    ThovraSettings &a = *currentSettings;
    if ((local ? a.LocalHost : a.RemoteHost).isEmpty()) {
        concludeCheck(tag, kNoHost, 0);
        return;
    }
    if (status == 88 && retry) {
        // The device's certificate is not known yet: the user confirms the device by its
        // validation code, and the host is tested once more.
        retry = false;
        if (a.appcert.size() >= 3 || (a.manMVC >= 0 && a.manMVC == a.MVC)) {
            startCheck(tag);
            return;
        }
        if (m_askingCode) {
            // Both hosts lead to the same device: one code confirms it for both.
            m_codeWaiters << tag;
            return;
        }
        m_askingCode = true;
        const bool confirmed = dialogHooks().validationCode &&
                               dialogHooks().validationCode(Translate(QStringLiteral("Validation code")),
                                                            Translate(QStringLiteral("Found on web interface of device")),
                                                            a.MVC);
        m_askingCode = false;
        QList<int> tags = {tag};
        tags += m_codeWaiters;
        m_codeWaiters.clear();
        if (confirmed && m_checking && currentSettings == &a) {
            a.manMVC = a.MVC;
            for (int t : tags)
                startCheck(t);
            return;
        }
        for (int t : tags)
            concludeCheck(t, kFailed, status);
        return;
    }
    if (status >= 200 && status <= 298)
        concludeCheck(tag, kSuccess, status);
    else
        concludeCheck(tag, status == 401 ? kRefused : kFailed, status);
}

void TsettingsForm::concludeCheck(int tag, int result, int status)
{
    if (!m_checking)
        return;
    const bool local = tag == kLocalTag;
    (local ? result1 : result2) = result;
    QLabel *row = local ? LocalResult : RemoteResult;
    row->setToolTip(status > 0 ? QString::number(status) : QString());
    if (result == kSuccess) {
        CredentialsResult->setText(Translate(QStringLiteral("OK")));
        row->setText(Translate(QStringLiteral("OK")));
        Button2->setText(Translate(QStringLiteral("OK")));
        checktimer.start(2000);
    }
    if (result1 == kPending || result2 == kPending)
        return;
    Accountchecking->hide();
    // Nothing is left to cancel.
    Button2->setText(Translate(QStringLiteral("OK")));
    const bool anyOK = result1 == kSuccess || result2 == kSuccess;
    if (!anyOK && (result1 == kRefused || result2 == kRefused))
        CredentialsResult->setText(Translate(QStringLiteral("Failed")));
    else if (!anyOK)
        CredentialsResult->clear(); // no device answered: nothing is known about them
    const auto rowText = [](int r) {
        if (r == kNoHost)
            return QStringLiteral("\u2013");
        return Translate(r == kFailed ? QStringLiteral("Failed") : QStringLiteral("OK"));
    };
    LocalResult->setText(rowText(result1));
    RemoteResult->setText(rowText(result2));
    if (!checktimer.isActive())
        checktimer.start(4000);
}

void TsettingsForm::closeChecks()
{
    m_checking = false;
    checktimer.stop();
    showLayer(PopupPanel, false);
}

void TsettingsForm::ChecksDone()
{
    const bool anyOK = result1 == kSuccess || result2 == kSuccess;
    closeChecks();
    if (anyOK && doprofilesload)
        refreshProfiles();
}

void TsettingsForm::Button2Click()
{
    const bool anyOK = result1 == kSuccess || result2 == kSuccess;
    closeChecks();
    ApplyButton->setFocus();
    if (anyOK)
        refreshProfiles();
}

// ---- Profiles ----------------------------------------------------------------------------------

void TsettingsForm::RefreshProfilesClick()
{
    if (changed) {
        if (!askWarning(QStringLiteral("Settings have changed, do you want to save these changes?")))
            return;
        ApplyButtonClick();
        if (changed)
            return; // the entry was refused
    }
    refreshProfiles();
}

void TsettingsForm::refreshProfiles()
{
    if (!currentSettings)
        return;
    m_domus.ResetWarnings();
    m_domus.prefs.accountnr = prevIndex;
    if (m_domus.hovraConnector())
        m_domus.hovraConnector()->settings = currentSettings;
    m_domus.onProfilesLoaded = [this](const QString &text) { onProfilesLoaded(text); };
    m_domus.getProfiles(this);
    if (hooks.showLoading)
        hooks.showLoading(Translate(QStringLiteral("Loading profiles, one moment please")) + QStringLiteral(" . . ."));
}

void TsettingsForm::onProfilesLoaded(const QString &text)
{
    if (!currentSettings)
        return;
    ThovraSettings &a = *currentSettings;
    a.profiles.clear();
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        const int space = int(line.indexOf(QLatin1Char(' ')));
        if (space <= 0)
            continue;
        bool ok = false;
        const int id = line.left(space).toInt(&ok);
        if (!ok)
            continue;
        QString name = line.mid(space + 1);
        name.replace(QStringLiteral("\U0001F4C1"), QStringLiteral("\u2630"));
        a.profiles.push_back({id, name});
    }
    if (hooks.hideLoading)
        hooks.hideLoading();
    raise();
    settingsLVChange(prevIndex);
    if (a.Profile <= 0)
        profilechanged = true;
    if (!a.profiles.empty())
        ProfilesLV->setFocus();
}

void TsettingsForm::takePreferences()
{
    ThovraAppSettings &p = m_domus.prefs;
    p.autosnap = SnapCB->isChecked();
    p.FSButtons = FSButtonsCB->isChecked();
    p.autohide = p.autosnap && AutoHideCB->isChecked();
}

void TsettingsForm::LoadProfileButtonClick()
{
    QListWidgetItem *item = ProfilesLV->currentItem();
    if (!currentSettings || !item || !(item->flags() & Qt::ItemIsEnabled))
        return;
    ThovraSettings &a = *currentSettings;
    a.Profile = item->data(Qt::UserRole).toInt();
    a.preferedDesign = -1;
    takePreferences();
    m_domus.ResetWarnings();
    if (m_domus.hovraConnector())
        m_domus.hovraConnector()->settings = currentSettings;
    m_domus.prefs.accountnr = prevIndex;
    if (currentSettings != m_openedAccount) {
        cancelAllDelayed();
        m_domus.saveSettingsFile();
        if (m_images)
            m_images->Load();
        m_domus.loadLayout();
    } else {
        m_domus.saveSettingsFile();
    }
    closeChecks();
    showLayer(PINpopupPanelBG, false);
    m_domus.onAccountCheckResult = nullptr;
    m_domus.onProfilesLoaded = nullptr;
    if (hooks.onLoadProfile)
        hooks.onLoadProfile();
}

// ---- PIN setup ---------------------------------------------------------------------------------

QList<QCheckBox *> TsettingsForm::pinBoxes() const
{
    return {SceneCB, SchedulerCB, AlertCB, SimuCB, StyleCB, FirmwareCB, SEMCB};
}

void TsettingsForm::PINButtonClick()
{
    const ThovraAppSettings &p = m_domus.prefs;
    m_pinKept = !p.SetupPIN.isEmpty();
    PINEdit->clear();
    const bool flags[] = {p.PINreqScene, p.PINreqScheduler,      p.PINreqAlert, p.PINreqSimu,
                          p.PINreqStyle, p.PINreqFirmwareUpdate, p.PINreqSEM};
    const QList<QCheckBox *> boxes = pinBoxes();
    for (int i = 0; i < boxes.size(); ++i)
        boxes[i]->setChecked(m_pinKept && flags[i]);
    updatePINState();
    lastkeyenter = false;
    showLayer(PINpopupPanelBG, true);
    PINEdit->setFocus();
}

void TsettingsForm::updatePINState()
{
    const bool pin = m_pinKept || !PINEdit->text().isEmpty();
    // Without a PIN no screen can ask for one.
    for (QCheckBox *b : pinBoxes()) {
        if (!pin)
            b->setChecked(false);
        b->setEnabled(pin);
    }
    PINStateLabel->setText(Translate(m_pinKept ? QStringLiteral("A PIN is set.") : QStringLiteral("No PIN is set.")));
    PINRemoveButton->setVisible(m_pinKept);
}

void TsettingsForm::PINPopupOKButtonClick()
{
    ThovraAppSettings &p = m_domus.prefs;
    const QString typed = PINEdit->text();
    if (!typed.isEmpty()) {
        if (!(hooks.repeatPIN && hooks.repeatPIN(Translate(QStringLiteral("Please repeat PIN")), typed))) {
            PINEdit->clear();
            showWarning(QStringLiteral("PIN is not the same."));
            PINEdit->setFocus();
            return;
        }
        p.SetupPIN = hashPIN(typed);
    } else if (!m_pinKept) {
        p.SetupPIN.clear();
    }
    const bool pin = !p.SetupPIN.isEmpty();
    p.PINreqScene = pin && SceneCB->isChecked();
    p.PINreqScheduler = pin && SchedulerCB->isChecked();
    p.PINreqAlert = pin && AlertCB->isChecked();
    p.PINreqSimu = pin && SimuCB->isChecked();
    p.PINreqStyle = pin && StyleCB->isChecked();
    p.PINreqFirmwareUpdate = pin && FirmwareCB->isChecked();
    p.PINreqSEM = pin && SEMCB->isChecked();
    PINEdit->clear();
    m_pinKept = pin;
    // The PIN guards the screens from now on, whatever happens to the rest of the screen.
    m_domus.saveSettingsFile();
    showLayer(PINpopupPanelBG, false);
    PINButton->setFocus();
}

void TsettingsForm::PINPopupCancelButtonClick()
{
    PINEdit->clear();
    showLayer(PINpopupPanelBG, false);
    PINButton->setFocus();
}

// ---- Closing -----------------------------------------------------------------------------------

void TsettingsForm::OKClick()
{
    if (PINpopupPanelBG->isVisibleTo(this) || PopupPanel->isVisibleTo(this))
        return;
    if (!mayLeaveAccount())
        return;
    ThovraAppSettings &p = m_domus.prefs;
    setGraphicsFixMarker(GraphicsFixCB->isChecked());
    const QString name = DeviceNameEdit->text().trimmed();
    const bool nameChanged = !name.isEmpty() && name != p.DeviceName;
    if (nameChanged) {
        p.DeviceName = name;
        p.DeviceNameChanged = true;
    }
    takePreferences();
    m_domus.saveSettingsFile();
    if (profilechanged && ProfilesLV->currentItem() && (ProfilesLV->currentItem()->flags() & Qt::ItemIsEnabled) &&
        askWarning(QStringLiteral("Profile selection has changed, do you want to load this profile?"))) {
        if (nameChanged)
            m_domus.SetDeviceToken();
        LoadProfileButtonClick();
        return;
    }
    finish(true);
    if (nameChanged)
        m_domus.SetDeviceToken();
}

void TsettingsForm::CancelButtonClick()
{
    finish(false);
}

void TsettingsForm::finish(bool ok)
{
    closeChecks();
    showLayer(PINpopupPanelBG, false);
    m_domus.onAccountCheckResult = nullptr;
    m_domus.onProfilesLoaded = nullptr;
    if (hooks.onDone)
        hooks.onDone(ok);
}

// ---- Layers and keys ---------------------------------------------------------------------------

// A layer covers the screen: what lies under it can be neither clicked nor reached with Tab.
void TsettingsForm::showLayer(QWidget *layer, bool on)
{
    if (on) {
        layer->setGeometry(rect());
        layer->show();
        layer->raise();
    } else {
        layer->hide();
    }
    const bool free = !PINpopupPanelBG->isVisibleTo(this) && !PopupPanel->isVisibleTo(this);
    m_scroll->setEnabled(free);
    OK->setEnabled(free);
    CancelButton->setEnabled(free);
}

void TsettingsForm::placeLayers()
{
    PINpopupPanelBG->setGeometry(rect());
    PopupPanel->setGeometry(rect());
}

void TsettingsForm::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    placeLayers();
}

void TsettingsForm::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        if (PINpopupPanelBG->isVisibleTo(this))
            PINPopupCancelButtonClick();
        else if (PopupPanel->isVisibleTo(this))
            Button2Click();
        else
            CancelButtonClick();
        return;
    }
    QWidget::keyPressEvent(e);
}
