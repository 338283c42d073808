/*
 * Edits the account list kept in the controller's prefs, the shown account's fields and profiles,
 * the preferences, the setup PIN, and the test of an account's two hosts. prevIndex and
 * currentSettings name the shown account, and every method that switches accounts goes through
 * settingsLVChange. updateChanged compares the fields with the stored Settings to keep `changed`
 * current, and whenMayLeaveAccount asks before a switch would drop those edits. Apply writes the
 * fields into the account and starts a local and a remote check, whose answers come back through
 * the controller's onAccountCheckResult callback. Profiles arrive the same way through
 * onProfilesLoaded; finish and loading a profile remove both callbacks.
 */
#include "SettingsScreen.h"

#include "AccountImport.h"
#include "Dialogs.h"
#include "Controller.h"
#include "LocalImageCache.h"
#include "PinKeypad.h"
#include "PinPopup.h"
#include "PinHash.h"
#include "ScreenStyle.h"
#include "DelayedTask.h"
#include "Connector.h"
#include "ValueStore.h"
#include "Design.h"
#include "Helpers.h"
#include "InterfaceScale.h"
#include "Translator.h"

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
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

using Design::px;

namespace {
// Tags tell the answers of the two checks apart. They are passed to checkAccountSettings and come
// back in onAccountCheckResult; any other tag is ignored there.
constexpr int kLocalTag = 21;
constexpr int kRemoteTag = 22;
} // namespace

SettingsScreen::~SettingsScreen()
{
    // The callbacks are removed only when the global controller is this screen's own. They capture
    // this, so leaving them set would call into a destroyed screen.
    if (Controller *d = Controller::instance(); d == &m_controller) {
        d->onAccountCheckResult = nullptr;
        d->onProfilesLoaded = nullptr;
        d->removeAllSenders(this);
    }
}

// ---- Showing -----------------------------------------------------------------------------------

void SettingsScreen::formShow()
{
    // The combo is rebuilt on every show. Each item carries its language code as data, and the
    // entry of the current language becomes the current one.
    languageCombo->clear();
    const QList<Language> &langs = languages();
    for (int i = 0; i < langs.size(); ++i) {
        languageCombo->addItem(langs[i].name, langs[i].code);
        if (langs[i].code == currentLanguage())
            languageCombo->setCurrentIndex(i);
    }
    init();
    // Remembers the account active when the screen opened. loadProfileButtonClick compares against
    // it to decide whether the layout must be reloaded.
    m_openedAccount = m_controller.currentAccount();
    m_controller.onAccountCheckResult = [this](int status, int tag, const QString &) { onAccountCheckResult(status, tag); };
    // Resetting prevIndex makes the next call a fresh selection, not a reselection of a stale
    // index.
    prevIndex = -1;
    // The stored account number is clamped to the list. With 3 accounts, a stored 5 gives 2 and a
    // stored -1 gives 0.
    settingsLVChange(qBound(0, m_controller.prefs.accountNumber, int(m_controller.prefs.accounts.size()) - 1));
    // A new installation starts at the account's name; otherwise at the list.
    if (currentSettings && currentSettings->LocalHost.isEmpty() && currentSettings->RemoteHost.isEmpty())
        accountNameEdit->setFocus();
    else
        settingsLV->setFocus();
}

void SettingsScreen::init()
{
    initLanguage();
    int w = px(640), h = px(715);
    // screen() can be null before the widget is on a screen, so the primary screen stands in.
    if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        // On a short screen the window fills the available height less 50 px. Example, with px as
        // identity: 700 px available gives a 650 x 650 window; 800 available keeps 640 x 715.
        if (s->availableGeometry().height() < px(765)) {
            w = px(650);
            h = s->availableGeometry().height() - px(50);
        }
    }
    resize(w, h);
    const AppSettings &p = m_controller.prefs;
    // The graphics fix comes from its marker and not from prefs; saveAndClose writes it back the
    // same way.
    graphicsFixCheck->setChecked(graphicsFixMarker());
    deviceNameEdit->setText(p.deviceName);
    snapCheck->setChecked(p.autoSnap);
    // The nearest offered scale (an imported one may lie between two).
    const int nearest = InterfaceScale::nearestStep(p.GSF);
    scaleCombo->setCurrentIndex(nearest);
    m_shownScaleIndex = nearest;
    m_fullScreenButtonsCheck->setChecked(p.fullScreenButtons);
    // Auto hide shows as checked only while snapping is on too, the same rule takePreferences
    // applies when storing.
    autoHideCheck->setChecked(p.autoSnap && p.autohide);
    autoHideCheck->setEnabled(p.autoSnap);
    fillAccountList();
    // A reopened screen starts with both layers down and no check running.
    closeChecks();
    showLayer(pinPopupPanelBackground, false);
    changed = false;
    profileChanged = false;
    needToReloadLayoutAndSaveSettings = false;
    // Accounts removed during the last visit are kept in m_removed until this point and released
    // here.
    m_removed.clear();
}

QString SettingsScreen::accountListText(const Settings &a) const
{
    // Example: no account name, user "u", local host "h" gives "u - h".
    if (!a.accountName.isEmpty())
        return a.accountName;
    return a.Username + QStringLiteral(" - ") + a.LocalHost;
}

void SettingsScreen::fillAccountList()
{
    // listUpdating marks the row changes caused by clear and setCurrentRow below as coming from
    // code, not from the user.
    listUpdating = true;
    settingsLV->clear();
    for (const auto &a : m_controller.prefs.accounts)
        settingsLV->addItem(accountListText(*a));
    // Only a still-valid row is reselected; after prevIndex was reset to -1, no row is current.
    if (prevIndex >= 0 && prevIndex < settingsLV->count())
        settingsLV->setCurrentRow(prevIndex);
    listUpdating = false;
    // Minus is enabled only while there is an account to remove.
    minButton->setEnabled(!m_controller.prefs.accounts.empty());
}

void SettingsScreen::selectAccount(int index)
{
    listUpdating = true;
    settingsLV->setCurrentRow(index);
    listUpdating = false;
}

void SettingsScreen::settingsLVChange(int index)
{
    auto &accounts = m_controller.prefs.accounts;
    // An index outside the list changes nothing, not even prevIndex.
    if (index < 0 || index >= int(accounts.size()))
        return;
    prevIndex = index;
    selectAccount(index);
    changed = false;
    profileChanged = false;
    // currentSettings points into the unique_ptr that prefs.accounts owns, so edits through it
    // change the stored account directly.
    currentSettings = accounts[size_t(index)].get();
    const Settings &a = *currentSettings;
    // doNotChange keeps updateChanged quiet while the fields are being filled one by one.
    doNotChange = true;
    accountNameEdit->setText(a.accountName);
    usernameEdit->setText(a.Username);
    passwordEdit->setText(a.Password);
    ipEdit->setText(hostText(a.LocalHost, a.LocalPort));
    ipExternEdit->setText(hostText(a.RemoteHost, a.RemotePort));
    sharedKeyEdit->setText(a.SharedKey);
    m_relayCheck->setChecked(a.useTunnel);
    searchHint->hide();
    // A device found on the network is offered in the empty host fields of the account being
    // edited; it becomes the account's only when the user applies it.
    if (ipEdit->text().isEmpty() && ipExternEdit->text().isEmpty() && hooks.foundDevice) {
        if (const std::optional<FoundDevice> found = hooks.foundDevice(); found && !found->address.isEmpty()) {
            ipEdit->setText(hostText(found->address, found->port));
            ipExternEdit->setText(hostText(found->name, found->port));
            searchHint->setText(translate(QStringLiteral("Found by the device search: %1"))
                                    .arg(found->name.isEmpty() ? found->address
                                                               : found->name + QStringLiteral(" (") + found->address +
                                                                     QLatin1Char(')')));
            searchHint->show();
        }
    }
    // The comparison runs once the fields are filled. A found device offered in the empty host
    // fields differs from the account's stored hosts and counts as a change.
    doNotChange = false;
    updateChanged();
    // Move buttons and profiles depend on the new prevIndex and currentSettings, so they follow
    // the assignment above.
    updateMoveButtons();
    fillProfiles();
    // The shown account becomes the stored current account at once, before OK.
    m_controller.prefs.accountNumber = prevIndex;
}

void SettingsScreen::updateMoveButtons()
{
    const int n = int(m_controller.prefs.accounts.size());
    // Example with 3 accounts: at index 0 only Down is enabled, at 2 only Up, at 1 both.
    upButton->setEnabled(prevIndex > 0);
    downButton->setEnabled(prevIndex >= 0 && prevIndex < n - 1);
}

void SettingsScreen::fillProfiles()
{
    // The flag lets the profile list's row handler ignore the changes made while the list is
    // rebuilt.
    m_profilesFilling = true;
    profilesList->clear();
    const Settings *a = currentSettings;
    // No account or no profiles: a single disabled placeholder line, and loading is switched off.
    if (!a || a->profiles.empty()) {
        auto *item = new QListWidgetItem(translate(QStringLiteral("Please refresh the profile list")), profilesList);
        item->setFlags(Qt::NoItemFlags);
        loadProfileButton->setEnabled(false);
    } else {
        // The row whose Id equals the account's Profile is selected, else row 0. The Id goes into
        // UserRole, which loadProfileButtonClick reads.
        int selected = 0;
        for (size_t i = 0; i < a->profiles.size(); ++i) {
            QString name = a->profiles[i].Name;
            name.replace(QStringLiteral("\U0001F4C1"), QStringLiteral("\u2630"));
            auto *item = new QListWidgetItem(name, profilesList);
            item->setData(Qt::UserRole, a->profiles[i].Id);
            if (a->profiles[i].Id == a->Profile)
                selected = int(i);
        }
        profilesList->setCurrentRow(selected);
        loadProfileButton->setEnabled(true);
    }
    m_profilesFilling = false;
}

void SettingsScreen::updateChanged()
{
    // No comparison while fields are being filled, or when no account is shown.
    if (doNotChange || !currentSettings)
        return;
    const Settings &a = *currentSettings;
    // Host fields are trimmed before comparing, so surrounding spaces alone do not count as a
    // change. Any one differing field sets changed.
    changed = accountNameEdit->text() != a.accountName || usernameEdit->text() != a.Username ||
              passwordEdit->text() != a.Password || ipEdit->text().trimmed() != hostText(a.LocalHost, a.LocalPort) ||
              ipExternEdit->text().trimmed() != hostText(a.RemoteHost, a.RemotePort) ||
              sharedKeyEdit->text() != a.SharedKey || m_relayCheck->isChecked() != a.useTunnel;
}

void SettingsScreen::whenMayLeaveAccount(std::function<void()> leave, std::function<void()> stay)
{
    // With nothing unapplied, leave runs at once and no question is asked.
    if (!changed)
        return leave();
    // The answer is about the account shown when asking; should another one be shown by then,
    // the question no longer applies.
    const int asked = prevIndex;
    askWarning(this, QStringLiteral("Settings have changed, are you sure to continue without applying these changed?"),
               [this, asked, leave = std::move(leave), stay = std::move(stay)](bool yes) {
                   // An answer that comes after another account was shown is dropped: neither
                   // leave nor stay runs.
                   if (prevIndex != asked)
                       return;
                   if (yes)
                       leave();
                   else if (stay)
                       stay();
               });
}

void SettingsScreen::message(const QString &text)
{
    // Shows nothing unless an ok hook is installed. Both title and text are translated here, so
    // callers pass untranslated keys.
    if (dialogHooks().ok)
        dialogHooks().ok(translate(QStringLiteral("Warning")), translate(text));
}

// ---- Accounts ----------------------------------------------------------------------------------

void SettingsScreen::plusButtonClick()
{
    // New accounts are added only after unapplied edits are confirmed away.
    whenMayLeaveAccount([this] { addAccount(); });
}

void SettingsScreen::addAccount()
{
    auto a = std::make_unique<Settings>();
    a->accountName = translate(QStringLiteral("New account"));
    m_controller.prefs.accounts.push_back(std::move(a));
    needToReloadLayoutAndSaveSettings = true;
    // prevIndex is reset so fillAccountList selects nothing. settingsLVChange then selects the new
    // last row with its name selected, ready to be typed over.
    prevIndex = -1;
    fillAccountList();
    settingsLVChange(int(m_controller.prefs.accounts.size()) - 1);
    accountNameEdit->setFocus();
    accountNameEdit->selectAll();
}

// Two accounts change places with everything kept under their position: the cached
// configuration, layout, alerts and pictures move along, the stored values of both go.
void SettingsScreen::swapAccounts(int a, int b)
{
    auto &accounts = m_controller.prefs.accounts;
    // The unique_ptrs are swapped, so each Settings object stays at its address and only its
    // position changes.
    std::swap(accounts[size_t(a)], accounts[size_t(b)]);
    m_controller.switchAccountFiles(a, b);
    if (m_images)
        m_images->switchAccountImages(a, b);
    // Values stored under either position no longer fit the account now there, so both go.
    removeAccountValues(a);
    removeAccountValues(b);
}

void SettingsScreen::minButtonClick()
{
    auto &accounts = m_controller.prefs.accounts;
    // Nothing to remove without a shown account.
    if (accounts.empty() || prevIndex < 0)
        return;
    // The confirmation applies only to the account shown when asking.
    const int asked = prevIndex;
    askWarning(this, QStringLiteral("Are you sure you want to remove this account?"), [this, asked](bool yes) {
        if (yes && prevIndex == asked)
            removeAccount();
    });
}

void SettingsScreen::removeAccount()
{
    auto &accounts = m_controller.prefs.accounts;
    if (accounts.empty() || prevIndex < 0)
        return;
    // No connection may go on with an account that is about to go.
    m_controller.disconnectFromDevice();
    const int n = int(accounts.size());
    if (n > 1) {
        // The doomed account moves to the end one swap at a time, carrying its files along.
        // Example: 4 accounts, removing index 1, swaps (1,2) and then (2,3). The others keep their
        // order and the doomed one ends at 3.
        for (int i = prevIndex; i < n - 1; ++i)
            swapAccounts(i, i + 1);
        // The object goes to m_removed instead of being destroyed. Then the files, pictures and
        // values of the freed last position are dropped.
        m_removed.push_back(std::move(accounts.back()));
        accounts.pop_back();
        m_controller.removeAccountFiles(n - 1);
        LocalImageCache::clearImagesOfAccount(n - 1);
        removeAccountValues(n - 1);
    } else {
        removeAccountValues(0);
        m_removed.push_back(std::move(accounts.front()));
        accounts.clear();
        m_controller.removeAccountFiles(0);
        LocalImageCache::clearImagesOfAccount(0);
        auto a = std::make_unique<Settings>();
        a->accountName = translate(QStringLiteral("New account"));
        accounts.push_back(std::move(a));
    }
    // The connector's settings may point at the removed account, so that pointer is cleared.
    if (m_controller.connector())
        m_controller.connector()->settings = nullptr;
    needToReloadLayoutAndSaveSettings = true;
    prevIndex = -1;
    fillAccountList();
    // After a removal the first account is shown.
    settingsLVChange(0);
    if (m_images)
        m_images->load();
}

void SettingsScreen::upButtonClick()
{
    // The top account cannot move up.
    if (prevIndex <= 0)
        return;
    whenMayLeaveAccount([this] { moveAccount(-1); });
}

void SettingsScreen::moveAccount(int by)
{
    const int n = int(m_controller.prefs.accounts.size());
    const int i = prevIndex;
    const int j = i + by;
    // Moves outside the list are ignored. Example: 3 accounts, prevIndex 2, by +1 gives j = 3 and
    // nothing happens.
    if (i < 0 || j < 0 || i >= n || j >= n)
        return;
    // swapAccounts takes the lower position first. The moved account is then shown at its new
    // index j.
    swapAccounts(qMin(i, j), qMax(i, j));
    needToReloadLayoutAndSaveSettings = true;
    prevIndex = -1;
    fillAccountList();
    settingsLVChange(j);
    if (m_images)
        m_images->load();
}

void SettingsScreen::downButtonClick()
{
    const int n = int(m_controller.prefs.accounts.size());
    // The bottom account cannot move down.
    if (prevIndex < 0 || prevIndex >= n - 1)
        return;
    whenMayLeaveAccount([this] { moveAccount(1); });
}

// ---- Apply and the checks ------------------------------------------------------------------------

void SettingsScreen::applyButtonClick()
{
    // While the PIN layer is up, this acts for the layer: an Enter typed last in the PIN field
    // confirms it, anything else cancels it.
    if (pinPopupPanelBackground->isVisibleTo(this)) {
        if (lastKeyEnter)
            pinPopupOkButtonClick();
        else
            pinPopupCancelButtonClick();
        return;
    }
    if (!currentSettings)
        return;
    // Everything is checked before anything changes: a refused entry leaves the account as it was.
    for (QLineEdit *e : {ipEdit, ipExternEdit}) {
        // The local field is checked first; the first refused field gets the message and the focus
        // with its text selected.
        const QString why = AccountRules::hostTextError(e->text());
        if (!why.isEmpty()) {
            message(translate(e == ipEdit ? QStringLiteral("IP or host") : QStringLiteral("IP or host (remote)")) +
                    QStringLiteral(": ") + translate(why));
            e->setFocus();
            e->selectAll();
            return;
        }
    }
    if (const QString why = AccountRules::passwordError(passwordEdit->text()); !why.isEmpty()) {
        showWarning(why);
        passwordEdit->setFocus();
        return;
    }
    QString remoteHost;
    // 2199 is the starting value handed to splitHostPort. Only the parsed host is used, for the
    // relay rule.
    int remotePort = 2199;
    splitHostPort(ipExternEdit->text().trimmed(), remoteHost, remotePort);
    if (const QString why = AccountRules::relayError(m_relayCheck->isChecked(), remoteHost); !why.isEmpty()) {
        message(why);
        ipExternEdit->setFocus();
        return;
    }

    Settings &a = *currentSettings;
    // The old user and host pair are kept to tell below what the apply changed.
    const QString oldUser = a.Username;
    const QString oldHosts = hostText(a.LocalHost, a.LocalPort) + QLatin1Char('\n') +
                             hostText(a.RemoteHost, a.RemotePort);
    a.accountName = accountNameEdit->text();
    a.Username = usernameEdit->text();
    a.Password = passwordEdit->text();
    a.SharedKey = sharedKeyEdit->text();
    a.useTunnel = m_relayCheck->isChecked();
    a.setLocal(ipEdit->text().trimmed());
    a.setRemote(ipExternEdit->text().trimmed());
    doProfilesLoad = false;
    // doProfilesLoad records a user change. checksDone uses it to decide whether profiles load on
    // their own.
    if (a.Username != oldUser) {
        // Another user: what the device issued to the old one is void.
        a.AppToken.clear();
        a.appCertificate.clear();
        a.profiles.clear();
        LocalImageCache::clearImagesOfAccount(prevIndex);
        a.alertSinceWhen = 0;
        doProfilesLoad = true;
    }
    // Both hosts are joined with a newline so one comparison covers both. A change in either
    // resets alertSinceWhen.
    if (hostText(a.LocalHost, a.LocalPort) + QLatin1Char('\n') + hostText(a.RemoteHost, a.RemotePort) != oldHosts)
        a.alertSinceWhen = 0;
    changed = false;
    if (QListWidgetItem *item = settingsLV->item(prevIndex))
        item->setText(a.accountName.isEmpty() ? a.RemoteHost + QStringLiteral(" - ") + a.Username : a.accountName);
    // The fields are rewritten with what setLocal and setRemote made of the text. doNotChange
    // keeps updateChanged from running until the pair is complete.
    doNotChange = true;
    ipEdit->setText(hostText(a.LocalHost, a.LocalPort));
    ipExternEdit->setText(hostText(a.RemoteHost, a.RemotePort));
    doNotChange = false;
    searchHint->hide();
    updateChanged();
    if (doProfilesLoad)
        fillProfiles();
    // The stored values of the applied account are discarded.
    removeAccountValues(prevIndex);

    // Each host gets one retry after a validation code, and both results start as pending.
    checktwiceL = checktwiceR = true;
    result1 = result2 = kPending;
    for (QLabel *l : {credentialsResult, localResult, remoteResult}) {
        l->setText(QStringLiteral("\u2026"));
        l->setToolTip(QString());
    }
    // m_checking gates every later step: startCheck, onAccountCheckResult and concludeCheck do
    // nothing once it is false.
    m_checking = true;
    button2->setText(translate(QStringLiteral("Cancel")));
    accountChecking->show();
    showLayer(popupPanel, true);
    button2->setFocus();
    // Both checks start together. Their answers arrive in either order through
    // onAccountCheckResult.
    startCheck(kLocalTag);
    startCheck(kRemoteTag);
}

void SettingsScreen::startCheck(int tag)
{
    if (!m_checking || !currentSettings)
        return;
    const Settings &a = *currentSettings;
    const bool local = tag == kLocalTag;
    const QString host = local ? hostText(a.LocalHost, a.LocalPort) : hostText(a.RemoteHost, a.RemotePort);
    // The relay is used only for the remote host of an account with the tunnel option.
    const bool relay = !local && a.useTunnel;
    if (host.isEmpty()) {
        // Nothing to test there: the row says so instead of reporting a failure.
        onAccountCheckResult(0, tag);
        return;
    }
    // The connector is pointed at the account under test before the request goes out.
    if (m_controller.connector())
        m_controller.connector()->settings = currentSettings;
    m_controller.checkAccountSettings(a.Username, a.Password, a.SharedKey, host, relay, this, tag);
}

void SettingsScreen::onAccountCheckResult(int status, int tag)
{
    // Answers are ignored after the checks closed, for unknown tags, and without a shown account.
    if (!m_checking || (tag != kLocalTag && tag != kRemoteTag) || !currentSettings)
        return;
    const bool local = tag == kLocalTag;
    bool &retry = local ? checktwiceL : checktwiceR;
    // A host already concluded, or one waiting for the pending code question, takes no further
    // answers.
    if ((local ? result1 : result2) != kPending || m_codeWaiters.contains(tag))
        return;
    Settings &a = *currentSettings;
    if ((local ? a.LocalHost : a.RemoteHost).isEmpty()) {
        concludeCheck(tag, kNoHost, 0);
        return;
    }
    if (status == 88 && retry) {
        // The device's certificate is not known yet: the user confirms the device by its
        // validation code, and the host is tested once more.
        retry = false;
        // A certificate of 3 or more characters, or a manual code equal to the device's, means the
        // device is already confirmed, so the host is simply tested again.
        if (a.appCertificate.size() >= 3 || (a.manMVC >= 0 && a.manMVC == a.MVC)) {
            startCheck(tag);
            return;
        }
        if (m_askingCode) {
            // Both hosts lead to the same device: one code confirms it for both.
            m_codeWaiters << tag;
            return;
        }
        m_askingCode = true;
        Settings *asked = &a;
        askValidationCode(this, QStringLiteral("Validation code"), QStringLiteral("Found on web interface of device"),
                          a.MVC, [this, tag, asked, status](bool confirmed) {
                              m_askingCode = false;
                              QList<int> tags = {tag};
                              tags += m_codeWaiters;
                              m_codeWaiters.clear();
                              // The check may have ended or moved to another account meanwhile.
                              if (!m_checking || currentSettings != asked)
                                  return;
                              // A confirmed code is stored as manMVC for the account, and each
                              // waiting host is tested once more.
                              if (confirmed) {
                                  asked->manMVC = asked->MVC;
                                  for (int t : tags)
                                      startCheck(t);
                                  return;
                              }
                              for (int t : tags)
                                  concludeCheck(t, kFailed, status);
                          });
        return;
    }
    // Example: status 204 is a success, 401 is refused, 404 or 500 failed.
    if (status >= 200 && status <= 298)
        concludeCheck(tag, kSuccess, status);
    else
        concludeCheck(tag, status == 401 ? kRefused : kFailed, status);
}

void SettingsScreen::concludeCheck(int tag, int result, int status)
{
    if (!m_checking)
        return;
    const bool local = tag == kLocalTag;
    (local ? result1 : result2) = result;
    QLabel *row = local ? localResult : remoteResult;
    // The tooltip shows the raw status. Status 0, which an empty host gives, shows none.
    row->setToolTip(status > 0 ? QString::number(status) : QString());
    // A single success already shows OK and starts a 2 s close, without waiting for the other
    // host.
    if (result == kSuccess) {
        credentialsResult->setText(translate(QStringLiteral("OK")));
        row->setText(translate(QStringLiteral("OK")));
        button2->setText(translate(QStringLiteral("OK")));
        checkTimer.start(2000);
    }
    // Everything below runs only when neither host is pending any more.
    if (result1 == kPending || result2 == kPending)
        return;
    accountChecking->hide();
    // Nothing is left to cancel.
    button2->setText(translate(QStringLiteral("OK")));
    const bool anyOK = result1 == kSuccess || result2 == kSuccess;
    // Credentials show Failed only when no host succeeded and at least one refused. With no
    // success and no refusal, the row is left empty.
    if (!anyOK && (result1 == kRefused || result2 == kRefused))
        credentialsResult->setText(translate(QStringLiteral("Failed")));
    else if (!anyOK)
        credentialsResult->clear(); // no device answered: nothing is known about them
    const auto rowText = [](int r) {
        // A host that was never tested shows a dash, not Failed.
        if (r == kNoHost)
            return QStringLiteral("\u2013");
        return translate(r == kFailed ? QStringLiteral("Failed") : QStringLiteral("OK"));
    };
    localResult->setText(rowText(result1));
    remoteResult->setText(rowText(result2));
    // A 2 s close started by a success is kept; otherwise the layer closes after 4 s.
    if (!checkTimer.isActive())
        checkTimer.start(4000);
}

void SettingsScreen::closeChecks()
{
    // Clearing m_checking makes late answers and code replies do nothing.
    m_checking = false;
    checkTimer.stop();
    showLayer(popupPanel, false);
}

void SettingsScreen::checksDone()
{
    const bool anyOK = result1 == kSuccess || result2 == kSuccess;
    closeChecks();
    // Closed by the timer, profiles load only after a user change and a host that answered.
    if (anyOK && doProfilesLoad)
        refreshProfiles();
}

void SettingsScreen::button2Click()
{
    // Closed by the button, any host that answered loads the profiles. The results are read before
    // closeChecks.
    const bool anyOK = result1 == kSuccess || result2 == kSuccess;
    closeChecks();
    applyButton->setFocus();
    if (anyOK)
        refreshProfiles();
}

// ---- Profiles ----------------------------------------------------------------------------------

void SettingsScreen::refreshProfilesClick()
{
    // With nothing unapplied, the profiles refresh straight away.
    if (!changed)
        return refreshProfiles();
    const int asked = prevIndex;
    askWarning(this, QStringLiteral("Settings have changed, do you want to save these changes?"), [this, asked](bool yes) {
        // Ignored when declined or when another account is shown by then.
        if (!yes || prevIndex != asked)
            return;
        applyButtonClick();
        if (!changed) // an entry that was refused keeps the profiles as they are
            refreshProfiles();
    });
}

void SettingsScreen::refreshProfiles()
{
    if (!currentSettings)
        return;
    // The request is made for the shown account: accountNumber and the connector's settings point
    // to it first.
    m_controller.resetWarnings();
    m_controller.prefs.accountNumber = prevIndex;
    if (m_controller.connector())
        m_controller.connector()->settings = currentSettings;
    // The callback is set before the request, so an answer can reach this screen.
    m_controller.onProfilesLoaded = [this](const QString &text) { onProfilesLoaded(text); };
    m_controller.getProfiles(this);
    if (hooks.showLoading)
        hooks.showLoading(translate(QStringLiteral("Loading profiles, one moment please")) + QStringLiteral(" . . ."));
}

void SettingsScreen::onProfilesLoaded(const QString &text)
{
    if (!currentSettings)
        return;
    Settings &a = *currentSettings;
    a.profiles.clear();
    // Each line is "<id> <name>". Example: "12 Living room" gives id 12, name "Living room". Lines
    // with no space, a leading space after trimming, or a non-numeric id are skipped.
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
        // Folder glyphs in a name are shown as the same trigram fillProfiles uses.
        name.replace(QStringLiteral("\U0001F4C1"), QStringLiteral("\u2630"));
        a.profiles.push_back({id, name});
    }
    if (hooks.hideLoading)
        hooks.hideLoading();
    raise();
    // Showing the account again refreshes its fields and the profile list from the new data. It
    // also resets changed and profileChanged.
    settingsLVChange(prevIndex);
    // An account without a chosen profile counts as changed, so closing offers to load the
    // selected one.
    if (a.Profile <= 0)
        profileChanged = true;
    if (!a.profiles.empty())
        profilesList->setFocus();
}

void SettingsScreen::takePreferences()
{
    AppSettings &p = m_controller.prefs;
    p.autoSnap = snapCheck->isChecked();
    p.fullScreenButtons = m_fullScreenButtonsCheck->isChecked();
    // Auto hide is stored only together with snapping.
    p.autohide = p.autoSnap && autoHideCheck->isChecked();
}

void SettingsScreen::loadProfileButtonClick()
{
    QListWidgetItem *item = profilesList->currentItem();
    // The disabled placeholder line can't be loaded.
    if (!currentSettings || !item || !(item->flags() & Qt::ItemIsEnabled))
        return;
    Settings &a = *currentSettings;
    a.Profile = item->data(Qt::UserRole).toInt();
    a.preferedDesign = -1;
    takePreferences();
    m_controller.resetWarnings();
    if (m_controller.connector())
        m_controller.connector()->settings = currentSettings;
    m_controller.prefs.accountNumber = prevIndex;
    // Another account than the one open needs delayed tasks cancelled, pictures reloaded and its
    // layout loaded. The open account only needs saving.
    if (currentSettings != m_openedAccount) {
        cancelAllDelayed();
        m_controller.saveSettingsFile();
        if (m_images)
            m_images->load();
        m_controller.loadLayout();
    } else {
        m_controller.saveSettingsFile();
    }
    closeChecks();
    showLayer(pinPopupPanelBackground, false);
    // The callbacks go before the hook, so nothing comes back into this screen afterwards.
    m_controller.onAccountCheckResult = nullptr;
    m_controller.onProfilesLoaded = nullptr;
    if (hooks.onLoadProfile)
        hooks.onLoadProfile();
}

// ---- PIN setup ---------------------------------------------------------------------------------

QList<QCheckBox *> SettingsScreen::pinBoxes() const
{
    // The order matches the flags array in pinButtonClick and the assignments in savePin.
    return {sceneCheck, schedulerCheck, alertCheck, simulationCheck, styleCheck, m_firmwareCheck, semCheck};
}

void SettingsScreen::pinButtonClick()
{
    const AppSettings &p = m_controller.prefs;
    // m_pinKept says a PIN is already stored. Its flags are shown only then; otherwise all boxes
    // start unchecked.
    m_pinKept = !p.SetupPIN.isEmpty();
    pinEdit->clear();
    const bool flags[] = {p.pinRequiredForScene, p.pinRequiredForScheduler,      p.pinRequiredForAlert, p.pinRequiredForSimulation,
                          p.pinRequiredForStyle, p.pinRequiredForFirmwareUpdate, p.pinRequiredForSem};
    const QList<QCheckBox *> boxes = pinBoxes();
    for (int i = 0; i < boxes.size(); ++i)
        boxes[i]->setChecked(m_pinKept && flags[i]);
    updatePINState();
    lastKeyEnter = false;
    showLayer(pinPopupPanelBackground, true);
    pinEdit->setFocus();
}

void SettingsScreen::updatePINState()
{
    // A PIN counts as present when one is kept or digits are typed. Without one, all boxes are
    // cleared and disabled.
    const bool pin = m_pinKept || !pinEdit->text().isEmpty();
    // Without a PIN no screen can ask for one.
    for (QCheckBox *b : pinBoxes()) {
        if (!pin)
            b->setChecked(false);
        b->setEnabled(pin);
    }
    pinStateLabel->setText(translate(m_pinKept ? QStringLiteral("A PIN is set.") : QStringLiteral("No PIN is set.")));
    // Remove PIN is offered only while a PIN is kept.
    pinRemoveButton->setVisible(m_pinKept);
}

void SettingsScreen::pinPopupOkButtonClick()
{
    const QString typed = pinEdit->text();
    // An empty field, or no repeat hook, saves directly. Empty text passes true, which savePin
    // does not use for empty text.
    if (typed.isEmpty() || !hooks.repeatPIN)
        return savePin(typed, typed.isEmpty());
    // The PIN typed now is the one repeated, whatever the field holds when the answer comes.
    QPointer<SettingsScreen> self(this);
    // self guards the callback: an answer arriving after the screen is gone does nothing.
    hooks.repeatPIN(translate(QStringLiteral("Please repeat PIN")), typed, [self, typed](bool same) {
        if (self)
            self->savePin(typed, same);
    });
}

void SettingsScreen::savePin(const QString &typed, bool repeated)
{
    AppSettings &p = m_controller.prefs;
    // Three cases: typed digits replace the stored hash once repeated; an empty field with a kept
    // PIN leaves it; an empty field without one clears it.
    if (!typed.isEmpty()) {
        if (!repeated) {
            pinEdit->clear();
            showWarning(QStringLiteral("PIN is not the same."));
            pinEdit->setFocus();
            return;
        }
        p.SetupPIN = hashPIN(typed);
    } else if (!m_pinKept) {
        p.SetupPIN.clear();
    }
    // Each flag is stored only alongside a PIN, so clearing the PIN clears all flags.
    const bool pin = !p.SetupPIN.isEmpty();
    p.pinRequiredForScene = pin && sceneCheck->isChecked();
    p.pinRequiredForScheduler = pin && schedulerCheck->isChecked();
    p.pinRequiredForAlert = pin && alertCheck->isChecked();
    p.pinRequiredForSimulation = pin && simulationCheck->isChecked();
    p.pinRequiredForStyle = pin && styleCheck->isChecked();
    p.pinRequiredForFirmwareUpdate = pin && m_firmwareCheck->isChecked();
    p.pinRequiredForSem = pin && semCheck->isChecked();
    pinEdit->clear();
    m_pinKept = pin;
    // The PIN guards the screens from now on, whatever happens to the rest of the screen.
    m_controller.saveSettingsFile();
    showLayer(pinPopupPanelBackground, false);
    pinButton->setFocus();
}

void SettingsScreen::pinPopupCancelButtonClick()
{
    pinEdit->clear();
    showLayer(pinPopupPanelBackground, false);
    pinButton->setFocus();
}

// ---- Closing -----------------------------------------------------------------------------------

void SettingsScreen::okClick()
{
    // OK does nothing while either layer is up.
    if (pinPopupPanelBackground->isVisibleTo(this) || popupPanel->isVisibleTo(this))
        return;
    whenMayLeaveAccount([this] { saveAndClose(); });
}

void SettingsScreen::saveAndClose()
{
    AppSettings &p = m_controller.prefs;
    setGraphicsFixMarker(graphicsFixCheck->isChecked());
    const QString name = deviceNameEdit->text().trimmed();
    // An empty device name never replaces the stored one. deviceNameChanged is set for whatever
    // consumes it.
    const bool nameChanged = !name.isEmpty() && name != p.deviceName;
    if (nameChanged) {
        p.deviceName = name;
        p.deviceNameChanged = true;
    }
    takePreferences();
    // Only a scale the user picked counts: an imported one between two offered stays.
    const double scale = scaleCombo->currentData().toDouble();
    // Example: an imported 1.3 shows as the nearest step. If the index is unchanged, GSF keeps
    // 1.3.
    const bool scaleChanged = scaleCombo->currentIndex() != m_shownScaleIndex && scale > 0;
    if (scaleChanged)
        p.GSF = scale;
    // Preferences are saved before the scale hook, so the new scale is on disk first.
    m_controller.saveSettingsFile();
    if (scaleChanged && hooks.onScaleChanged)
        hooks.onScaleChanged(scale);
    // Closing comes first; a changed name then sends the new device token.
    const auto close = [this, nameChanged] {
        finish(true);
        if (nameChanged)
            m_controller.setDeviceToken();
    };
    // Without a real profile change, or with only the placeholder selected, the screen closes
    // without asking.
    if (!profileChanged || !profilesList->currentItem() || !(profilesList->currentItem()->flags() & Qt::ItemIsEnabled))
        return close();
    askWarning(this, QStringLiteral("Profile selection has changed, do you want to load this profile?"),
               [this, nameChanged, close](bool load) {
                   if (!load)
                       return close();
                   // When loading, the token goes first, and loadProfileButtonClick replaces
                   // finish.
                   if (nameChanged)
                       m_controller.setDeviceToken();
                   loadProfileButtonClick();
               });
}

void SettingsScreen::cancelButtonClick()
{
    finish(false);
}

void SettingsScreen::finish(bool ok)
{
    // Both layers go down and the callbacks are removed before onDone, however the screen closes.
    closeChecks();
    showLayer(pinPopupPanelBackground, false);
    m_controller.onAccountCheckResult = nullptr;
    m_controller.onProfilesLoaded = nullptr;
    if (hooks.onDone)
        hooks.onDone(ok);
}

// ---- Layers and keys ---------------------------------------------------------------------------

// A layer covers the screen: what lies under it can be neither clicked nor reached with Tab.
void SettingsScreen::showLayer(QWidget *layer, bool on)
{
    if (on) {
        // The layer takes the full rect and is raised above its siblings.
        layer->setGeometry(rect());
        layer->show();
        layer->raise();
    } else {
        layer->hide();
    }
    // Controls are freed only when neither layer is visible, so hiding one leaves them disabled
    // while the other is still up.
    const bool free = !pinPopupPanelBackground->isVisibleTo(this) && !popupPanel->isVisibleTo(this);
    m_scroll->setEnabled(free);
    OK->setEnabled(free);
    cancelButton->setEnabled(free);
}

void SettingsScreen::placeLayers()
{
    // After a resize both layers are resized, including hidden ones, so the next show fits.
    pinPopupPanelBackground->setGeometry(rect());
    popupPanel->setGeometry(rect());
}

void SettingsScreen::arrange()
{
    // The room a card has: the screen less the content's margins and a vertical scroll bar.
    const int room = width() - 2 * px(16) - style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 2;
    // A layout fits when its least width does; one with captions that could wrap, when its
    // preferred width does (they would rather not).
    const auto fits = [room](QLayout *l) { return l->minimumSize().width() <= room; };
    const auto fitsUnwrapped = [room](QLayout *l) { return l->sizeHint().width() <= room; };

    // Each card is first reset to its wide form, so a widening window can go back to side by side.
    m_accountsBox->setDirection(QBoxLayout::LeftToRight);
    settingsLV->setMaximumSize(px(210), QWIDGETSIZE_MAX);
    m_accountForm->setRowWrapPolicy(QFormLayout::DontWrapRows);
    m_accountForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Too narrow: the list goes on top, capped at 110 px high, and the form puts captions above
    // fields.
    if (!fits(m_accountsBox)) {
        m_accountsBox->setDirection(QBoxLayout::TopToBottom);
        settingsLV->setMaximumSize(QWIDGETSIZE_MAX, px(110));
        m_accountForm->setRowWrapPolicy(QFormLayout::WrapAllRows);
        m_accountForm->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    m_profilesBox->setDirection(QBoxLayout::LeftToRight);
    m_profileButtons->setDirection(QBoxLayout::TopToBottom);
    // Profiles try three forms in turn: side by side, stacked with the buttons in a row, then
    // stacked with the buttons in a column.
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
    // The PIN panel is measured against the window less the holder's 10 px margins on both sides.
    if (m_pinPanel->layout()->sizeHint().width() > width() - 2 * px(10))
        m_pinBox->setDirection(QBoxLayout::TopToBottom);
}

void SettingsScreen::showEvent(QShowEvent *e)
{
    // The style's fonts are known now.
    ensurePolished();
    // Every child is polished, so style fonts are in the size hints arrange reads.
    for (QWidget *w : findChildren<QWidget *>())
        w->ensurePolished();
    arrange();
    QWidget::showEvent(e);
}

void SettingsScreen::resizeEvent(QResizeEvent *e)
{
    // The cards are arranged before the base handler and the layers placed after it.
    arrange();
    QWidget::resizeEvent(e);
    placeLayers();
}

void SettingsScreen::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        // Escape closes the topmost thing first: the PIN layer, then the check layer, else the
        // whole screen.
        if (pinPopupPanelBackground->isVisibleTo(this))
            pinPopupCancelButtonClick();
        else if (popupPanel->isVisibleTo(this))
            button2Click();
        else
            cancelButtonClick();
        return;
    }
    QWidget::keyPressEvent(e);
}
