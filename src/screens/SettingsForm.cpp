/*
 * Runs the settings screen for the stored device accounts: listing, editing, adding, moving and
 * removing them, checking the local and remote host of the account being edited, loading its
 * profiles, setting up the PIN and the app's own preferences. The accounts live in
 * m_domus.prefs.accounts; currentSettings points at the edited one and prevIndex holds its row,
 * while the fields are compared against it to keep the changed flag. Apply validates everything,
 * writes the account, then starts two host checks whose answers come back through
 * m_domus.onAccountCheckResult. Profiles arrive through m_domus.onProfilesLoaded. Both callbacks
 * capture this and are cleared in finish, in LoadProfileButtonClick and in the destructor. Popups
 * are layers that disable what lies under them.
 */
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

#include <QBoxLayout>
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
#include <QStyle>
#include <QVBoxLayout>

using hDesign::px;

namespace {
// These tags go with each check request and come back with its answer; they pick result1,
// checktwiceL and LocalResult for the local host, or result2, checktwiceR and RemoteResult for the
// remote one.
constexpr int kLocalTag = 21;
constexpr int kRemoteTag = 22;
} // namespace

// The callbacks are reset only when the global TDomus instance is the object this form holds,
// because their lambdas capture this and must not run once the form is gone.
TsettingsForm::~TsettingsForm()
{
    if (TDomus *d = TDomus::instance(); d == &m_domus) {
        d->onAccountCheckResult = nullptr;
        d->onProfilesLoaded = nullptr;
        d->RemoveAllSenders(this);
    }
}

// ---- Showing -----------------------------------------------------------------------------------

void TsettingsForm::FormShow()
{
    // Each language's code is stored as the item data; the row whose code equals the current
    // language becomes the selected one.
    LangCB->clear();
    const QList<TMLang> &langs = Languages();
    for (int i = 0; i < langs.size(); ++i) {
        LangCB->addItem(langs[i].name, langs[i].code);
        if (langs[i].code == currentLanguage())
            LangCB->setCurrentIndex(i);
    }
    // Init runs before the opened account is remembered; LoadProfileButtonClick later compares by
    // pointer against it to decide whether another account's layout has to be loaded.
    Init();
    m_openedAccount = m_domus.currentAccount();
    m_domus.onAccountCheckResult = [this](int status, int tag, const QString &) { onAccountCheckResult(status, tag); };
    // The stored account number is clamped into the list. With no accounts the upper bound is -1,
    // so qBound gives 0, and settingsLVChange ignores that index as out of range.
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
    // On a screen whose available height is below px(765) the window becomes px(650) wide and 50
    // scaled pixels shorter than that height. Example at scale 1: an available height of 700 gives
    // 650 × 650.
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
    // Auto-hide can only be ticked and changed while autosnap is on; takePreferences applies the
    // same rule when the values are stored.
    AutoHideCB->setChecked(p.autosnap && p.autohide);
    AutoHideCB->setEnabled(p.autosnap);
    fillAccountList();
    closeChecks();
    showLayer(PINpopupPanelBG, false);
    changed = false;
    profilechanged = false;
    NeedToReloadLayoutAndSaveSettings = false;
    // Accounts removed during a visit stay allocated in m_removed until the next Init, so their
    // addresses cannot be taken by a new account while currentSettings, m_openedAccount or the
    // connector might still compare against them.
    m_removed.clear();
}

QString TsettingsForm::accountListText(const ThovraSettings &a) const
{
    if (!a.Accountname.isEmpty())
        return a.Accountname;
    // An account without a name is listed as its user name, " - " and its local host.
    return a.Username + QStringLiteral(" - ") + a.LocalHost;
}

void TsettingsForm::fillAccountList()
{
    // lvupdating stays true while the rows are rebuilt and the old row selected again, and is
    // reset before the Remove button is updated.
    lvupdating = true;
    settingsLV->clear();
    for (const auto &a : m_domus.prefs.accounts)
        settingsLV->addItem(accountListText(*a));
    // The previous row is selected again only while it is still in range; callers set prevIndex to
    // -1 beforehand to skip this and choose the row through settingsLVChange.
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
    // Indexes outside the list are ignored, such as 0 on an empty list or -1.
    if (index < 0 || index >= int(accounts.size()))
        return;
    prevIndex = index;
    selectAccount(index);
    changed = false;
    profilechanged = false;
    currentSettings = accounts[size_t(index)].get();
    const ThovraSettings &a = *currentSettings;
    // donotchange keeps updateChanged from reacting while the fields are loaded. The single
    // updateChanged call afterwards then compares the finished fields, so a found device written
    // into the empty host fields already counts as an unapplied change.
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
            // The remote field gets the found device's name together with the same port as the
            // local address.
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
    // The selected row is written back as the account number in the preferences.
    m_domus.prefs.accountnr = prevIndex;
}

void TsettingsForm::updateMoveButtons()
{
    const int n = int(m_domus.prefs.accounts.size());
    // Up is enabled for every row but the first and Down for every row but the last; with
    // prevIndex at -1 both are disabled.
    UpButton->setEnabled(prevIndex > 0);
    DownButton->setEnabled(prevIndex >= 0 && prevIndex < n - 1);
}

void TsettingsForm::fillProfiles()
{
    m_profilesFilling = true;
    ProfilesLV->clear();
    const ThovraSettings *a = currentSettings;
    // A placeholder row without item flags stands in for an empty list. Because it is not enabled,
    // LoadProfileButtonClick and OKClick refuse it.
    if (!a || a->profiles.empty()) {
        auto *item = new QListWidgetItem(Translate(QStringLiteral("Please refresh the profile list")), ProfilesLV);
        item->setFlags(Qt::NoItemFlags);
        LoadProfileButton->setEnabled(false);
    } else {
        int selected = 0;
        for (size_t i = 0; i < a->profiles.size(); ++i) {
            QString name = a->profiles[i].Name;
            // The same character replacement as in onProfilesLoaded is made for display. Each row
            // keeps the profile id as UserRole data, and the row whose id matches the account's
            // Profile is selected, or else the first row.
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
    // While fields are filled by code, or with no account open, the flag keeps its last value.
    if (donotchange || !currentSettings)
        return;
    const ThovraSettings &a = *currentSettings;
    // Host fields are compared trimmed against hostText of the stored host and port, so
    // surrounding spaces alone do not count as a change.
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
    // Without an ok dialog hook the warning is dropped silently; title and text are both
    // translated here.
    if (dialogHooks().ok)
        dialogHooks().ok(Translate(QStringLiteral("Warning")), Translate(text));
}

// ---- Accounts ----------------------------------------------------------------------------------

void TsettingsForm::PlusButtonClick()
{
    // Adding leaves the current account, so unapplied edits are confirmed first.
    if (!mayLeaveAccount())
        return;
    auto a = std::make_unique<ThovraSettings>();
    a->Accountname = Translate(QStringLiteral("New account"));
    m_domus.prefs.accounts.push_back(std::move(a));
    NeedToReloadLayoutAndSaveSettings = true;
    // prevIndex is reset so fillAccountList does not select the old row; settingsLVChange then
    // opens the new account in the last row.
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
    // Files, images and stored values are kept by account position, so every swap of entries has
    // to move or drop them too.
    m_domus.switchAccountFiles(a, b);
    if (m_images)
        m_images->switchAccountImages(a, b);
    removeAccountValues(a);
    removeAccountValues(b);
}

void TsettingsForm::MinButtonClick()
{
    auto &accounts = m_domus.prefs.accounts;
    // The Remove button acts only on a selected account, and only after the user confirms.
    if (accounts.empty() || prevIndex < 0)
        return;
    if (!askWarning(QStringLiteral("Are you sure you want to remove this account?")))
        return;
    // No connection may go on with an account that is about to go.
    m_domus.Disconnect();
    const int n = int(accounts.size());
    if (n > 1) {
        // The account is swapped step by step to the end, so each later account moves up one
        // position with its files. Example with three accounts, removing index 0: swaps (0,1) and
        // (1,2) give B, C, A, then A and the files, images and values of position 2 go.
        for (int i = prevIndex; i < n - 1; ++i)
            swapAccounts(i, i + 1);
        m_removed.push_back(std::move(accounts.back()));
        accounts.pop_back();
        m_domus.removeAccountFiles(n - 1);
        TLocalImages::ClearImagesOfAccount(n - 1);
        removeAccountValues(n - 1);
    } else {
        // A sole account is replaced by a fresh "New account", so the list is never left empty.
        removeAccountValues(0);
        m_removed.push_back(std::move(accounts.front()));
        accounts.clear();
        m_domus.removeAccountFiles(0);
        TLocalImages::ClearImagesOfAccount(0);
        auto a = std::make_unique<ThovraSettings>();
        a->Accountname = Translate(QStringLiteral("New account"));
        accounts.push_back(std::move(a));
    }
    // The connector may still point at the removed account, so its settings pointer is cleared.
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
    // The swap is followed by a list refill and reselection at i - 1, so the moved account stays
    // selected in its new row.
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
    // The mirror of UpButtonClick: the account swaps with the next one and stays selected at i +
    // 1.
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
    // While the PIN popup is shown, Apply works for the popup instead: lastkeyenter decides
    // between confirming it and cancelling it.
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
        // An empty reason means the host text is accepted; the first refused field gets the focus
        // and has its text selected.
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
    // The port starts at 2199 and splitHostPort may replace it; only the host part is needed for
    // the relay rule.
    int remotePort = 2199;
    splitHostPort(IPExternEdit->text().trimmed(), remoteHost, remotePort);
    if (const QString why = AccountRules::relayError(TunlCB->isChecked(), remoteHost); !why.isEmpty()) {
        message(why);
        IPExternEdit->setFocus();
        return;
    }

    ThovraSettings &a = *currentSettings;
    // The old user and both old hosts are taken before the account is written, so the checks below
    // can tell what the apply actually changed.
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
        // The images of the edited position go, and the profile list is reloaded after the checks.
        TLocalImages::ClearImagesOfAccount(prevIndex);
        a.AlertSinceWhen = 0;
        doprofilesload = true;
    }
    // A change of either host also resets AlertSinceWhen, even when the user stays the same.
    if (hostText(a.LocalHost, a.LocalPort) + QLatin1Char('\n') + hostText(a.RemoteHost, a.RemotePort) != oldHosts)
        a.AlertSinceWhen = 0;
    changed = false;
    if (QListWidgetItem *item = settingsLV->item(prevIndex))
        item->setText(a.Accountname.isEmpty() ? a.RemoteHost + QStringLiteral(" - ") + a.Username : a.Accountname);
    // The host fields are written back from the stored values with donotchange set, so the
    // updateChanged call that follows finds no difference and changed stays false.
    donotchange = true;
    IPEdit->setText(hostText(a.LocalHost, a.LocalPort));
    IPExternEdit->setText(hostText(a.RemoteHost, a.RemotePort));
    donotchange = false;
    SearchHint->hide();
    updateChanged();
    if (doprofilesload)
        fillProfiles();
    removeAccountValues(prevIndex);

    // Each host gets one retry after a certificate prompt; both results start as pending, and the
    // three result rows show an ellipsis until an answer arrives.
    checktwiceL = checktwiceR = true;
    result1 = result2 = kPending;
    for (QLabel *l : {CredentialsResult, LocalResult, RemoteResult}) {
        l->setText(QStringLiteral("\u2026"));
        l->setToolTip(QString());
    }
    // m_checking gates startCheck, onAccountCheckResult and concludeCheck, so answers that come
    // after closeChecks are ignored.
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
    // Only the remote check may go through the relay, and only when the account has useTunl set.
    const bool local = tag == kLocalTag;
    const QString host = local ? hostText(a.LocalHost, a.LocalPort) : hostText(a.RemoteHost, a.RemotePort);
    const bool relay = !local && a.useTunl;
    // Status 0 for an empty host is turned into kNoHost by onAccountCheckResult, so the row shows
    // a dash.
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
    // Answers are dropped for unknown tags, for a host whose result is already settled, and for a
    // tag already waiting on the validation-code prompt.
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
        // A stored certificate of at least 3 bytes, or a validation code already confirmed for
        // this MVC, lets the host be tried again without asking the user.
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
        // The answer that asked the user and every tag queued while the prompt was open share the
        // outcome.
        QList<int> tags = {tag};
        tags += m_codeWaiters;
        m_codeWaiters.clear();
        // The retry happens only if the code was confirmed, the check is still running and the
        // same account is open; otherwise every one of these hosts fails with status 88.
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
    // Statuses 200 to 298 count as success and 401 as refused; anything else fails. Example:
    // status 404 gives kFailed, and the row's tooltip shows 404.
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
    // The tooltip carries the status only when one is known; 0 from an empty host leaves it empty.
    row->setToolTip(status > 0 ? QString::number(status) : QString());
    // The first success already sets the credentials and the Close button to OK and starts a
    // 2-second timer, even while the other host is still pending.
    if (result == kSuccess) {
        CredentialsResult->setText(Translate(QStringLiteral("OK")));
        row->setText(Translate(QStringLiteral("OK")));
        Button2->setText(Translate(QStringLiteral("OK")));
        checktimer.start(2000);
    }
    // The summary waits until both hosts are settled.
    if (result1 == kPending || result2 == kPending)
        return;
    Accountchecking->hide();
    // Nothing is left to cancel.
    Button2->setText(Translate(QStringLiteral("OK")));
    const bool anyOK = result1 == kSuccess || result2 == kSuccess;
    // With no success, a refusal from either host marks the credentials as failed.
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
    // A 2-second timer started by a success keeps running; only without one does a 4-second timer
    // start.
    if (!checktimer.isActive())
        checktimer.start(4000);
}

void TsettingsForm::closeChecks()
{
    // Clearing m_checking first means answers that are still on their way are dropped.
    m_checking = false;
    checktimer.stop();
    showLayer(PopupPanel, false);
}

void TsettingsForm::ChecksDone()
{
    // The results are read before the panel closes; profiles reload only after a changed user and
    // at least one host that answered.
    const bool anyOK = result1 == kSuccess || result2 == kSuccess;
    closeChecks();
    if (anyOK && doprofilesload)
        refreshProfiles();
}

void TsettingsForm::Button2Click()
{
    // Closing the panel by hand reloads the profiles after any success, whether the user changed
    // or not.
    const bool anyOK = result1 == kSuccess || result2 == kSuccess;
    closeChecks();
    ApplyButton->setFocus();
    if (anyOK)
        refreshProfiles();
}

// ---- Profiles ----------------------------------------------------------------------------------

void TsettingsForm::RefreshProfilesClick()
{
    // Unapplied edits are applied first; if Apply refuses an entry, changed stays true and no
    // refresh starts.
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
    // The account number and the connector are pointed at this account before the request, so the
    // profiles are fetched for it.
    m_domus.ResetWarnings();
    m_domus.prefs.accountnr = prevIndex;
    if (m_domus.hovraConnector())
        m_domus.hovraConnector()->settings = currentSettings;
    m_domus.onProfilesLoaded = [this](const QString &text) { onProfilesLoaded(text); };
    m_domus.getProfiles(this);
    if (hooks.showLoading)
        hooks.showLoading(Translate(QStringLiteral("Loading profiles, one moment please")) + QStringLiteral(" . . ."));
}

// Each line reads "id name": leading and trailing spaces are trimmed, the first space must come
// after at least one character, and the part before it must be an integer. Example: "12 Kitchen"
// gives id 12 and name "Kitchen", while "7" or "x Kitchen" are skipped.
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
    // Reselecting the row refills the fields and the profile list and resets profilechanged. So
    // the flag is set only afterwards, when the account has no profile yet, and OK then offers to
    // load one.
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
    // Auto-hide is stored only together with autosnap.
    p.autohide = p.autosnap && AutoHideCB->isChecked();
}

void TsettingsForm::LoadProfileButtonClick()
{
    QListWidgetItem *item = ProfilesLV->currentItem();
    // Only an enabled row with an account open can be loaded, which rules out the placeholder row.
    if (!currentSettings || !item || !(item->flags() & Qt::ItemIsEnabled))
        return;
    ThovraSettings &a = *currentSettings;
    a.Profile = item->data(Qt::UserRole).toInt();
    // Loading a profile also resets preferedDesign to -1.
    a.preferedDesign = -1;
    takePreferences();
    m_domus.ResetWarnings();
    if (m_domus.hovraConnector())
        m_domus.hovraConnector()->settings = currentSettings;
    m_domus.prefs.accountnr = prevIndex;
    // Switching to another account than the one open at FormShow cancels pending delayed tasks and
    // reloads images and layout after saving; for the same account only the settings are saved.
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
    // This order matches the flags array in PINButtonClick and the assignments in
    // PINPopupOKButtonClick.
    return {SceneCB, SchedulerCB, AlertCB, SimuCB, StyleCB, FirmwareCB, SEMCB};
}

void TsettingsForm::PINButtonClick()
{
    const ThovraAppSettings &p = m_domus.prefs;
    // m_pinKept is true when a hashed PIN is stored; the boxes are ticked from the stored flags
    // only then.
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
    // A PIN exists when one is stored or one is being typed; without either, every box is unticked
    // and disabled.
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
        // A typed PIN must be confirmed through the repeatPIN hook; a missing hook counts as a
        // mismatch, and the field is cleared.
        if (!(hooks.repeatPIN && hooks.repeatPIN(Translate(QStringLiteral("Please repeat PIN")), typed))) {
            PINEdit->clear();
            showWarning(QStringLiteral("PIN is not the same."));
            PINEdit->setFocus();
            return;
        }
        // Only the hash is stored. An empty field keeps a stored PIN and clears the PIN only when
        // none was kept.
        p.SetupPIN = hashPIN(typed);
    } else if (!m_pinKept) {
        p.SetupPIN.clear();
    }
    // Every requirement flag is stored false when no PIN remains.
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
    // OK does nothing while a layer is shown; the check panel or PIN popup has to be closed first.
    if (PINpopupPanelBG->isVisibleTo(this) || PopupPanel->isVisibleTo(this))
        return;
    if (!mayLeaveAccount())
        return;
    ThovraAppSettings &p = m_domus.prefs;
    setGraphicsFixMarker(GraphicsFixCB->isChecked());
    const QString name = DeviceNameEdit->text().trimmed();
    // The device name is taken only when it is non-empty and different, and is then marked as
    // changed.
    const bool nameChanged = !name.isEmpty() && name != p.DeviceName;
    if (nameChanged) {
        p.DeviceName = name;
        p.DeviceNameChanged = true;
    }
    takePreferences();
    // The settings are saved before the profile question, so declining to load still keeps them.
    m_domus.saveSettingsFile();
    if (profilechanged && ProfilesLV->currentItem() && (ProfilesLV->currentItem()->flags() & Qt::ItemIsEnabled) &&
        askWarning(QStringLiteral("Profile selection has changed, do you want to load this profile?"))) {
        // When the profile is loaded, the device token is set before that load; otherwise after
        // finish.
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
    // Closing the layers and clearing both callbacks happen before onDone, so nothing can call
    // back into this form once the caller has been told.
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
        // The layer covers the whole form and is raised above the rest.
        layer->setGeometry(rect());
        layer->show();
        layer->raise();
    } else {
        layer->hide();
    }
    // The scroll area and the bottom buttons are enabled only while neither layer is visible,
    // after the one asked for has been shown or hidden.
    const bool free = !PINpopupPanelBG->isVisibleTo(this) && !PopupPanel->isVisibleTo(this);
    m_scroll->setEnabled(free);
    OK->setEnabled(free);
    CancelButton->setEnabled(free);
}

void TsettingsForm::placeLayers()
{
    // Both layers follow the form's size, whether shown or not.
    PINpopupPanelBG->setGeometry(rect());
    PopupPanel->setGeometry(rect());
}

void TsettingsForm::arrange()
{
    // The room a card has: the screen less the content's margins and a vertical scroll bar.
    const int room = width() - 2 * px(16) - style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 2;
    // A layout fits when its least width does; one with captions that could wrap, when its
    // preferred width does (they would rather not).
    const auto fits = [room](QLayout *l) { return l->minimumSize().width() <= room; };
    const auto fitsUnwrapped = [room](QLayout *l) { return l->sizeHint().width() <= room; };

    // Each group starts in its wide arrangement and falls back only when that does not fit.
    // Accounts go side by side; otherwise the list is stacked above the form, limited to 110
    // pixels high, with labels above their fields.
    m_accountsBox->setDirection(QBoxLayout::LeftToRight);
    settingsLV->setMaximumSize(px(210), QWIDGETSIZE_MAX);
    m_accountForm->setRowWrapPolicy(QFormLayout::DontWrapRows);
    m_accountForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (!fits(m_accountsBox)) {
        m_accountsBox->setDirection(QBoxLayout::TopToBottom);
        settingsLV->setMaximumSize(QWIDGETSIZE_MAX, px(110));
        m_accountForm->setRowWrapPolicy(QFormLayout::WrapAllRows);
        m_accountForm->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    m_profilesBox->setDirection(QBoxLayout::LeftToRight);
    m_profileButtons->setDirection(QBoxLayout::TopToBottom);
    // The profiles try three arrangements in turn: side by side, list above a row of buttons, and
    // list above a column of buttons.
    if (!fits(m_profilesBox)) {
        m_profilesBox->setDirection(QBoxLayout::TopToBottom);
        m_profileButtons->setDirection(QBoxLayout::LeftToRight);
        if (!fits(m_profilesBox))
            m_profileButtons->setDirection(QBoxLayout::TopToBottom);
    }
    m_preferencesBox->setDirection(QBoxLayout::LeftToRight);
    if (!fitsUnwrapped(m_preferencesBox))
        m_preferencesBox->setDirection(QBoxLayout::TopToBottom);
    m_pinBox->setDirection(QBoxLayout::LeftToRight);
    // The PIN panel is measured against the form width less its own 10-pixel margins, using its
    // preferred width.
    if (m_pinPanel->layout()->sizeHint().width() > width() - 2 * px(10))
        m_pinBox->setDirection(QBoxLayout::TopToBottom);
}

void TsettingsForm::showEvent(QShowEvent *e)
{
    // The style's fonts are known now.
    ensurePolished();
    // Polishing every child first makes the size hints use the styled fonts before arrange
    // measures them.
    for (QWidget *w : findChildren<QWidget *>())
        w->ensurePolished();
    arrange();
    QWidget::showEvent(e);
}

void TsettingsForm::resizeEvent(QResizeEvent *e)
{
    // The layout is arranged before the base class handles the resize, and the layers are fitted
    // to the new size afterwards.
    arrange();
    QWidget::resizeEvent(e);
    placeLayers();
}

void TsettingsForm::keyPressEvent(QKeyEvent *e)
{
    // Escape closes the top layer first: the PIN popup, then the check panel, and only then the
    // screen as Cancel would.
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
