// The settings screen's controls: how the screen is built and captioned. What the controls do
// is in SettingsScreen.cpp.
#include "SettingsScreen.h"

#include "CheckRow.h"
#include "Controller.h"
#include "LocalImageCache.h"
#include "PinKeypad.h"
#include "PinPopup.h"
#include "ScreenStyle.h"
#include "ValueStore.h"
#include "Design.h"
#include "InterfaceScale.h"
#include "Translator.h"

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

using Design::px;

namespace {
// A check box's caption, on the box or on its wrapping row.
void setCaption(QCheckBox *box, const QString &text)
{
    // qobject_cast gives null when the parent is not a CheckRow, so a bare box takes the text
    // itself. A box made through CheckRow gets the caption on its row, and the box's own text is
    // left alone.
    if (auto *row = qobject_cast<CheckRow *>(box->parentWidget()))
        row->setText(text);
    else
        box->setText(text);
}

// A plain QWidget paints a style-sheet background only with WA_StyledBackground. The object name
// is what the screen style selects the card by.
QWidget *card(QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("card"));
    w->setAttribute(Qt::WA_StyledBackground);
    return w;
}
} // namespace

// The order of construction matters. First come the scrolled content with three captioned cards,
// then the bottom OK/Cancel row, then the two hidden overlay layers, the timer and the PIN hook.
// initLanguage comes only at the end, because it sets texts on every widget built before it.
SettingsScreen::SettingsScreen(Controller &controller, LocalImageCache *images, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_images(images)
{
    setObjectName(QStringLiteral("screen"));
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // widgetResizable makes the content follow the viewport's width. With the horizontal bar
    // always off, a narrow window only ever scrolls vertically.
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
    // The section label starts without text. Its key goes into m_captions so that initLanguage can
    // set, and later reset, the translated text; the lambda captures by reference, so it must only
    // run inside this constructor.
    const auto section = [&](const char *key) {
        auto *l = new QLabel(content);
        l->setObjectName(QStringLiteral("sectionlabel"));
        m_captions << qMakePair(l, QString::fromLatin1(key));
        v->addSpacing(px(6));
        v->addWidget(l);
    };
    // The call order here is the order of the sections on screen, top to bottom.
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

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(px(16), px(8), px(16), px(12));
    cancelButton = new QPushButton(this);
    cancelButton->setObjectName(QStringLiteral("CancelButton"));
    OK = new QPushButton(this);
    OK->setObjectName(QStringLiteral("OK"));
    // The "primary" property carries no behaviour. It is only there for the style to mark the
    // default-looking button.
    OK->setProperty("primary", true);
    bottom->addStretch(1);
    bottom->addWidget(cancelButton);
    bottom->addWidget(OK);
    outer->addLayout(bottom);
    connect(OK, &QPushButton::clicked, this, [this] { okClick(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancelButtonClick(); });

    // Both layers are built after the scroll area. As later siblings they stack above it, so when
    // one is shown it covers the screen's content.
    buildPINLayer();
    buildCheckLayer();

    // Single-shot, so each start of checkTimer leads to exactly one checksDone call.
    checkTimer.setSingleShot(true);
    connect(&checkTimer, &QTimer::timeout, this, [this] { checksDone(); });
    // By default a repeated PIN entry goes to a dialog over the top-level window. The callback
    // receives the dialog's outcome as a bool.
    hooks.repeatPIN = [this](const QString &label, const QString &expected, std::function<void(bool)> then) {
        repeatPINWithDialog(window(), label, expected, std::move(then));
    };
    // Enter presses the button that has the focus, as Space does.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(b->focusPolicy() != Qt::NoFocus);
    // This must come last: it reads m_captions and sets texts on the buttons, check boxes, the
    // keypad and both layers, so all of them must already exist.
    initLanguage();
}

// ---- Building ----------------------------------------------------------------------------------

QWidget *SettingsScreen::buildAccounts()
{
    // The layout is kept in m_accountsBox as a general QBoxLayout. Its direction can therefore be
    // changed with setDirection after construction.
    QWidget *c = card(this);
    auto *h = new QBoxLayout(QBoxLayout::LeftToRight, c);
    m_accountsBox = h;
    h->setContentsMargins(px(12), px(12), px(12), px(12));
    h->setSpacing(px(14));

    auto *left = new QVBoxLayout;
    settingsLV = new QListWidget(c);
    settingsLV->setObjectName(QStringLiteral("settingsLV"));
    // The account list stays between these bounds, and the form takes the rest of the width.
    settingsLV->setMinimumWidth(px(170));
    settingsLV->setMaximumWidth(px(210));
    left->addWidget(settingsLV, 1);
    auto *moves = new QHBoxLayout;
    // These four buttons get fixed symbol texts and are not registered in m_captions. They look
    // the same in every language.
    const auto small = [c](const char *name, const char *text) {
        auto *b = new QPushButton(QString::fromUtf8(text), c);
        b->setObjectName(QLatin1String(name));
        b->setMinimumWidth(px(36));
        return b;
    };
    upButton = small("UpButton", "\u2191");
    downButton = small("DownButton", "\u2193");
    plusButton = small("PlusButton", "+");
    minButton = small("MinButton", "-");
    moves->addWidget(upButton);
    moves->addWidget(downButton);
    moves->addStretch(1);
    moves->addWidget(plusButton);
    moves->addWidget(minButton);
    left->addLayout(moves);
    h->addLayout(left);

    auto *form = new QFormLayout;
    m_accountForm = form;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setVerticalSpacing(px(6));
    // Each call adds a label and line edit row, with the label as buddy of the edit. textEdited
    // fires only for user typing, not for setText, so filling the fields from code does not call
    // updateChanged.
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
    accountNameEdit = edit("AccountNameEdit", "Account name");
    usernameEdit = edit("UsernameEdit", "Username");
    passwordEdit = edit("PasswordEdit", "Password");
    passwordEdit->setEchoMode(QLineEdit::Password);
    ipEdit = edit("IPEdit", "IP or host");
    ipExternEdit = edit("IPExternEdit", "IP or host (remote)");
    // Starts hidden and wraps its text. It has no caption of its own, so it sits under the host
    // fields with an empty label.
    searchHint = new QLabel(c);
    searchHint->setObjectName(QStringLiteral("hintlabel"));
    searchHint->setWordWrap(true);
    searchHint->hide();
    form->addRow(QString(), searchHint);
    sharedKeyEdit = edit("SharedKeyEdit", "Shared key");
    // toggled fires for setChecked from code as well as for clicks. Unlike the line edits, loading
    // a value into this box also calls updateChanged.
    m_relayCheck = new QCheckBox(c);
    m_relayCheck->setObjectName(QStringLiteral("TunlCB"));
    auto *tunnelLabel = new QLabel(c);
    m_captions << qMakePair(tunnelLabel, QStringLiteral("hovra Connect service"));
    form->addRow(tunnelLabel, m_relayCheck);
    connect(m_relayCheck, &QCheckBox::toggled, this, [this] { updateChanged(); });

    auto *buttons = new QHBoxLayout;
    pinButton = new QPushButton(c);
    pinButton->setObjectName(QStringLiteral("PINButton"));
    applyButton = new QPushButton(c);
    applyButton->setObjectName(QStringLiteral("ApplyButton"));
    applyButton->setProperty("primary", true);
    buttons->addWidget(pinButton);
    buttons->addStretch(1);
    buttons->addWidget(applyButton);
    // A row given only a layout spans both form columns, which puts the PIN and Apply buttons
    // under the labels as well.
    form->addRow(buttons);
    h->addLayout(form, 1);

    // This slot is connected after the one made in edit, and Qt calls slots in connection order,
    // so updateChanged has already run once for the typed text. clear() emits no textEdited, hence
    // the explicit updateChanged afterwards. Only the exact whole text "intro" triggers this, and
    // the settings file is saved at once rather than on OK.
    connect(accountNameEdit, &QLineEdit::textEdited, this, [this](const QString &t) {
        // Typing "intro" asks for the introduction again, the next time the window shows.
        if (t == QLatin1String("intro")) {
            accountNameEdit->clear();
            m_controller.prefs.introDone = 0;
            m_controller.saveSettingsFile();
            updateChanged();
        }
    });
    // currentRowChanged fires for changes from code too. listUpdating covers refills, -1 comes
    // with an empty or cleared list, and row == prevIndex stops the loop when
    // selectAccount(prevIndex) moves the mark back after a "No".
    connect(settingsLV, &QListWidget::currentRowChanged, this, [this](int row) {
        if (listUpdating || row < 0 || row == prevIndex)
            return;
        // Until the answer, the row asked for stays marked; "No" goes back to the shown one.
        whenMayLeaveAccount([this, row] { settingsLVChange(row); }, [this] { selectAccount(prevIndex); });
    });
    connect(upButton, &QPushButton::clicked, this, [this] { upButtonClick(); });
    connect(downButton, &QPushButton::clicked, this, [this] { downButtonClick(); });
    connect(plusButton, &QPushButton::clicked, this, [this] { plusButtonClick(); });
    connect(minButton, &QPushButton::clicked, this, [this] { minButtonClick(); });
    connect(applyButton, &QPushButton::clicked, this, [this] { applyButtonClick(); });
    connect(pinButton, &QPushButton::clicked, this, [this] { pinButtonClick(); });
    return c;
}

// Same card and QBoxLayout pattern as the accounts card: the list on one side, the two profile
// buttons stacked beside it.
QWidget *SettingsScreen::buildProfiles()
{
    QWidget *c = card(this);
    auto *h = new QBoxLayout(QBoxLayout::LeftToRight, c);
    m_profilesBox = h;
    h->setContentsMargins(px(12), px(12), px(12), px(12));
    h->setSpacing(px(14));
    profilesList = new QListWidget(c);
    profilesList->setObjectName(QStringLiteral("ProfilesLV"));
    // The height cap keeps the profile list to a few rows, whatever the number of profiles.
    profilesList->setMaximumHeight(px(86));
    h->addWidget(profilesList, 1);
    auto *buttons = new QBoxLayout(QBoxLayout::TopToBottom);
    m_profileButtons = buttons;
    button1 = new QPushButton(c);
    button1->setObjectName(QStringLiteral("Button1"));
    loadProfileButton = new QPushButton(c);
    loadProfileButton->setObjectName(QStringLiteral("LoadProfileButton"));
    buttons->addWidget(button1);
    buttons->addWidget(loadProfileButton);
    buttons->addStretch(1);
    h->addLayout(buttons);
    connect(button1, &QPushButton::clicked, this, [this] { refreshProfilesClick(); });
    connect(loadProfileButton, &QPushButton::clicked, this, [this] { loadProfileButtonClick(); });
    // m_profilesFilling ignores rows set while the list is being filled. prevIndex < 0 means no
    // account is shown, so there is nothing to change. Otherwise the choice is marked in
    // profileChanged and removeAccountValues runs for the shown account.
    connect(profilesList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_profilesFilling || row < 0 || prevIndex < 0)
            return;
        profileChanged = true;
        removeAccountValues(prevIndex);
    });
    return c;
}

QWidget *SettingsScreen::buildPreferences()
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
    // The CheckRow is parented to the card and only its box is kept. The row is reached later
    // through the box's parentWidget, which is what setCaption and the column loops below rely on.
    const auto box1 = [c](const char *name) { return (new CheckRow(QLatin1String(name), c))->box(); };
    snapCheck = box1("SnapCB");
    autoHideCheck = box1("AutoHideCB");
    m_fullScreenButtonsCheck = box1("fullScreenButtonsCheck");
    graphicsFixCheck = box1("GraphicsFixCB");
    auto *nameLabel = new QLabel(c);
    deviceNameEdit = new QLineEdit(c);
    deviceNameEdit->setObjectName(QStringLiteral("DeviceNameEdit"));
    nameLabel->setBuddy(deviceNameEdit);
    m_captions << qMakePair(nameLabel, QStringLiteral("Device name"));
    auto *langLabel = new QLabel(c);
    languageCombo = new QComboBox(c);
    languageCombo->setObjectName(QStringLiteral("LangCB"));
    langLabel->setBuddy(languageCombo);
    m_captions << qMakePair(langLabel, QStringLiteral("Language"));
    auto *scaleLabel = new QLabel(c);
    scaleCombo = new QComboBox(c);
    scaleCombo->setObjectName(QStringLiteral("ScaleCB"));
    scaleLabel->setBuddy(scaleCombo);
    m_captions << qMakePair(scaleLabel, QStringLiteral("Interface scale"));
    // Each step shows as a rounded percentage and keeps the raw factor as item data. For example,
    // a step of 1.25 shows "125 %" and stores 1.25.
    for (double scale : InterfaceScale::kSteps)
        scaleCombo->addItem(QStringLiteral("%1 %").arg(qRound(scale * 100)), scale);
    // For the check boxes it is their CheckRow parents that go into the column, so the caption and
    // box stay together.
    for (QWidget *w : {snapCheck->parentWidget(), m_fullScreenButtonsCheck->parentWidget(), static_cast<QWidget *>(nameLabel),
                       static_cast<QWidget *>(deviceNameEdit)})
        col1->addWidget(w);
    for (QWidget *w : {autoHideCheck->parentWidget(), graphicsFixCheck->parentWidget(), static_cast<QWidget *>(langLabel),
                       static_cast<QWidget *>(languageCombo), static_cast<QWidget *>(scaleLabel),
                       static_cast<QWidget *>(scaleCombo)})
        col2->addWidget(w);
    // The first column holds the longer captions.
    box->addLayout(col1, 3);
    // Spare width is shared 3 to 2. For example, 500 extra pixels give the first column 300 and
    // the second 200.
    box->addLayout(col2, 2);

    // Turning snapping off also unchecks auto hide and disables it. Turning it on only enables
    // auto hide again and does not check it.
    connect(snapCheck, &QCheckBox::toggled, this, [this](bool on) {
        // Hiding at a screen side needs the window at a side.
        if (!on)
            autoHideCheck->setChecked(false);
        autoHideCheck->setEnabled(on);
    });
    // activated fires only for a user choice, not for setCurrentIndex. The index reset after a
    // failed load therefore does not come back here.
    connect(languageCombo, &QComboBox::activated, this, [this](int index) {
        const QList<Language> &langs = languages();
        // A bad index, or the language already in use, ends the slot without touching anything.
        if (index < 0 || index >= langs.size())
            return;
        const QString previous = currentLanguage();
        if (langs[index].code == previous)
            return;
        // If the new language fails to load, the previous one is loaded again and the combo is
        // moved back to its entry. If two entries share that code, the last one wins.
        if (!loadLanguage(langs[index].code)) {
            loadLanguage(previous);
            for (int i = 0; i < langs.size(); ++i)
                if (langs[i].code == previous)
                    languageCombo->setCurrentIndex(i);
            return;
        }
        // The language is recorded in the translator, the controller and its prefs before
        // initLanguage re-captions the screen. The profiles are refilled only while an account is
        // shown, and the hook runs last.
        setCurrentLanguage(langs[index].code);
        m_controller.Lang = langs[index].code;
        m_controller.prefs.Lang = langs[index].code;
        initLanguage();
        if (prevIndex >= 0)
            fillProfiles();
        if (hooks.onLanguageChanged)
            hooks.onLanguageChanged();
    });
    return c;
}

// The PIN layer is built hidden. It is a full-screen layer holding a scroll area, in which a grid
// centres the panel.
void SettingsScreen::buildPINLayer()
{
    pinPopupPanelBackground = new QWidget(this);
    pinPopupPanelBackground->setObjectName(QStringLiteral("layer"));
    pinPopupPanelBackground->setAttribute(Qt::WA_StyledBackground);
    pinPopupPanelBackground->hide();
    // In a low window the panel scrolls on the layer rather than squeezing the keypad.
    auto *outer = new QVBoxLayout(pinPopupPanelBackground);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(pinPopupPanelBackground);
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
    // AlignCenter keeps the panel at its size hint in the middle of the cell instead of stretching
    // it over the layer.
    center->addWidget(panel, 0, 0, Qt::AlignCenter);
    scroll->setWidget(holder);
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(px(20), px(16), px(20), px(16));
    v->setSpacing(px(10));
    auto *title = new QLabel(panel);
    title->setObjectName(QStringLiteral("titlelabel"));
    m_captions << qMakePair(title, QStringLiteral("PIN setup"));
    v->addWidget(title);
    pinStateLabel = new QLabel(panel);
    pinStateLabel->setObjectName(QStringLiteral("hintlabel"));
    v->addWidget(pinStateLabel);

    // Kept in m_pinBox as a QBoxLayout, like the other cards' boxes, so its direction can be
    // changed later. The panel is kept in m_pinPanel.
    auto *h = new QBoxLayout(QBoxLayout::LeftToRight);
    m_pinBox = h;
    m_pinPanel = panel;
    h->setSpacing(px(20));
    auto *left = new QVBoxLayout;
    pinEdit = new QLineEdit(panel);
    pinEdit->setObjectName(QStringLiteral("PINEdit"));
    pinEdit->setEchoMode(QLineEdit::Password);
    pinEdit->setAlignment(Qt::AlignCenter);
    // The regular expression accepts digits only, including none at all, up to 32 of them. For
    // example "12a" cannot be typed, while an empty field is valid.
    pinEdit->setMaxLength(32);
    pinEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), pinEdit));
    left->addWidget(pinEdit);
    PINKeypad = new PinKeypad(pinEdit, panel);
    left->addWidget(PINKeypad, 0, Qt::AlignHCenter);
    left->addStretch(1);
    h->addLayout(left);
    auto *right = new QVBoxLayout;
    // Each call adds a CheckRow to the right-hand column and returns its box. The captions come
    // from initLanguage through setCaption.
    const auto box = [&](const char *name) {
        auto *row = new CheckRow(QLatin1String(name), panel);
        right->addWidget(row);
        return row->box();
    };
    sceneCheck = box("SceneCB");
    schedulerCheck = box("SchedulerCB");
    alertCheck = box("AlertCB");
    simulationCheck = box("SimuCB");
    styleCheck = box("StyleCB");
    m_firmwareCheck = box("firmwareCheck");
    semCheck = box("SEMCB");
    right->addStretch(1);
    pinRemoveButton = new QPushButton(panel);
    pinRemoveButton->setObjectName(QStringLiteral("PINRemoveButton"));
    right->addWidget(pinRemoveButton, 0, Qt::AlignLeft);
    h->addLayout(right);
    v->addLayout(h);

    auto *buttons = new QHBoxLayout;
    pinPopupCancelButton = new QPushButton(panel);
    pinPopupCancelButton->setObjectName(QStringLiteral("PINPopupCancelButton"));
    pinPopupOkButton = new QPushButton(panel);
    pinPopupOkButton->setObjectName(QStringLiteral("PINPopupOKButton"));
    pinPopupOkButton->setProperty("primary", true);
    buttons->addStretch(1);
    buttons->addWidget(pinPopupCancelButton);
    buttons->addWidget(pinPopupOkButton);
    v->addLayout(buttons);

    // textChanged fires for any change, including keypad presses and clear(). textEdited fires
    // only for typing, which resets lastKeyEnter; Enter sets it just before calling
    // pinPopupOkButtonClick, so that call can tell how it was reached.
    connect(pinEdit, &QLineEdit::textChanged, this, [this] { updatePINState(); });
    connect(pinEdit, &QLineEdit::textEdited, this, [this] { lastKeyEnter = false; });
    connect(pinEdit, &QLineEdit::returnPressed, this, [this] {
        lastKeyEnter = true;
        pinPopupOkButtonClick();
    });
    // m_pinKept is cleared before the field is emptied. The field is then emptied, the state label
    // is refreshed, and focus goes back to the PIN field for a new entry.
    connect(pinRemoveButton, &QPushButton::clicked, this, [this] {
        m_pinKept = false;
        pinEdit->clear();
        updatePINState();
        pinEdit->setFocus();
    });
    connect(pinPopupOkButton, &QPushButton::clicked, this, [this] { pinPopupOkButtonClick(); });
    connect(pinPopupCancelButton, &QPushButton::clicked, this, [this] { pinPopupCancelButtonClick(); });
}

// A hidden layer with a panel centred by a grid. It shows one result label per check, a busy bar
// and button2.
void SettingsScreen::buildCheckLayer()
{
    popupPanel = new QWidget(this);
    popupPanel->setObjectName(QStringLiteral("layer"));
    popupPanel->setAttribute(Qt::WA_StyledBackground);
    popupPanel->hide();
    auto *center = new QGridLayout(popupPanel);
    QWidget *panel = new QWidget(popupPanel);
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
    // Each row pairs a translated caption from m_captions with a right-aligned result label, which
    // is returned. The result label has no text until the checks fill it.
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
    credentialsResult = row(0, "Credentials", "CredentialsResult");
    localResult = row(1, "Local host", "LocalResult");
    remoteResult = row(2, "Remote host", "RemoteResult");
    v->addLayout(g);
    accountChecking = new QProgressBar(panel);
    accountChecking->setObjectName(QStringLiteral("Accountchecking"));
    // A range of 0 to 0 makes QProgressBar show an endless busy animation instead of a percentage.
    accountChecking->setRange(0, 0);
    accountChecking->setTextVisible(false);
    accountChecking->setMaximumHeight(px(8));
    v->addWidget(accountChecking);
    button2 = new QPushButton(panel);
    button2->setObjectName(QStringLiteral("Button2"));
    button2->setProperty("primary", true);
    v->addWidget(button2, 0, Qt::AlignRight);
    connect(button2, &QPushButton::clicked, this, [this] { button2Click(); });
}

// ---- Captions ----------------------------------------------------------------------------------

void SettingsScreen::initLanguage()
{
    // Called both from the constructor and after every language change, so each text it sets is
    // replaced on every call.
    m_title->setText(translate(QStringLiteral("Open settings")));
    // std::as_const stops the range-for from detaching the shared Qt list.
    for (const auto &[label, key] : std::as_const(m_captions))
        label->setText(translate(key));
    m_relayCheck->setText(translate(QStringLiteral("Enabled")));
    applyButton->setText(translate(QStringLiteral("Apply")));
    pinButton->setText(translate(QStringLiteral("PIN setup")));
    button1->setText(translate(QStringLiteral("Refresh profile list")));
    loadProfileButton->setText(translate(QStringLiteral("Load profile")));
    setCaption(snapCheck, translate(QStringLiteral("Snap to sides")));
    setCaption(autoHideCheck, translate(QStringLiteral("Auto hide")));
    setCaption(m_fullScreenButtonsCheck, translate(QStringLiteral("Show system icons (fullscreen mode)")));
    setCaption(graphicsFixCheck, translate(QStringLiteral("Graphics fix")));
    OK->setText(translate(QStringLiteral("OK")));
    cancelButton->setText(translate(QStringLiteral("Cancel")));
    setCaption(sceneCheck, translate(QStringLiteral("Required for scenarios")));
    setCaption(schedulerCheck, translate(QStringLiteral("Required for scheduler")));
    setCaption(alertCheck, translate(QStringLiteral("Required for alerts")));
    setCaption(simulationCheck, translate(QStringLiteral("Required for simulation")));
    setCaption(styleCheck, translate(QStringLiteral("Required for style")));
    setCaption(m_firmwareCheck, translate(QStringLiteral("Update device firmware")));
    setCaption(semCheck, translate(QStringLiteral("SEM")));
    pinRemoveButton->setText(translate(QStringLiteral("Remove PIN")));
    pinPopupOkButton->setText(translate(QStringLiteral("OK")));
    pinPopupCancelButton->setText(translate(QStringLiteral("Cancel")));
    // This keypad key gets a fixed symbol, not a translated text.
    PINKeypad->key(-1)->setText(QStringLiteral("\u232B"));
    m_checkTitle->setText(translate(QStringLiteral("Checking settings ...")));
    applyButton->setToolTip(QString());
    updatePINState();
    // The style is applied again after the texts change, so it acts on the new captions.
    ScreenStyle::apply(this);
    arrange(); // other captions, other widths
}

