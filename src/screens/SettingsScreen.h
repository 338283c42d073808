#pragma once
// SettingsScreen: the settings screen. The user manages the accounts (one per controller
// device), enters their endpoints and credentials, tests them against the device, picks the
// profile whose layout is shown, sets the setup PIN and which screens ask for it, and changes
// a few program preferences.
//
// Accounts and their cached files change at once on "+", "-", "↑" and "↓"; field edits only
// on "Apply" (after they passed the account rules); preferences on "OK". The main window shows
// the screen as a popup window and learns through the hooks when it is done.

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QFormLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QScrollArea;
class Controller;
class LocalImageCache;
class PinKeypad;
class Settings;

// The first device the network search found.
struct FoundDevice
{
    QString address;
    QString name;
    int port = 2199;
};

struct SettingsHooks
{
    // The device the search found, if any.
    std::function<std::optional<FoundDevice>()> foundDevice;
    // The screen closed with "OK" (true) or "Cancel" (false).
    std::function<void(bool ok)> onDone;
    // The screen closed with "Load profile": the main window reloads the profile.
    std::function<void()> onLoadProfile;
    // The loading popup while the profile list is fetched.
    std::function<void(const QString &text)> showLoading;
    std::function<void()> hideLoading;
    // A language was chosen: the main window translates its own captions.
    std::function<void()> onLanguageChanged;
    // The interface scale was changed and taken (OK): the pages are built again at that scale.
    std::function<void(double scale)> onScaleChanged;
    // Asks for the new PIN a second time (default: the PinPopup keypad dialog).
    std::function<void(const QString &label, const QString &expected, std::function<void(bool)> then)> repeatPIN;
};

class SettingsScreen : public QWidget
{
    Q_OBJECT
public:
    // images: the picture cache whose account files move with the accounts (may be none).
    SettingsScreen(Controller &controller, LocalImageCache *images, QWidget *parent = nullptr);
    ~SettingsScreen() override;

    SettingsHooks hooks;

    // Prepares the screen for showing: languages, captions, preferences, the account list,
    // and the current account selected.
    void formShow();
    void init();
    void initLanguage();

    // ---- Handlers (the controls call them; tests may too) ----
    void settingsLVChange(int index);
    void plusButtonClick();
    void minButtonClick();
    void upButtonClick();
    void downButtonClick();
    void applyButtonClick();
    void onAccountCheckResult(int status, int tag);
    void checksDone();
    void button2Click();
    void refreshProfilesClick();
    void onProfilesLoaded(const QString &text);
    void loadProfileButtonClick();
    void pinButtonClick();
    void pinPopupOkButtonClick();
    void pinPopupCancelButtonClick();
    void okClick();
    void cancelButtonClick();

    // ---- Controls ----
    QListWidget *settingsLV = nullptr;
    QPushButton *upButton = nullptr;
    QPushButton *downButton = nullptr;
    QPushButton *plusButton = nullptr;
    QPushButton *minButton = nullptr;
    QLineEdit *accountNameEdit = nullptr;
    QLineEdit *usernameEdit = nullptr;
    QLineEdit *passwordEdit = nullptr;
    QLineEdit *ipEdit = nullptr;
    QLineEdit *ipExternEdit = nullptr;
    QLineEdit *sharedKeyEdit = nullptr;
    QCheckBox *m_relayCheck = nullptr;
    QLabel *searchHint = nullptr;
    QPushButton *applyButton = nullptr;
    QPushButton *pinButton = nullptr;
    QListWidget *profilesList = nullptr;
    QPushButton *button1 = nullptr; // "Refresh profile list"
    QPushButton *loadProfileButton = nullptr;
    QCheckBox *snapCheck = nullptr;
    QCheckBox *autoHideCheck = nullptr;
    QCheckBox *m_fullScreenButtonsCheck = nullptr;
    QCheckBox *graphicsFixCheck = nullptr;
    QLineEdit *deviceNameEdit = nullptr;
    QComboBox *languageCombo = nullptr;
    QComboBox *scaleCombo = nullptr;
    int m_shownScaleIndex = -1;
    QPushButton *OK = nullptr;
    QPushButton *cancelButton = nullptr;

    // The PIN setup layer.
    QWidget *pinPopupPanelBackground = nullptr;
    QLabel *pinStateLabel = nullptr;
    QLineEdit *pinEdit = nullptr;
    PinKeypad *PINKeypad = nullptr;
    QCheckBox *sceneCheck = nullptr;
    QCheckBox *schedulerCheck = nullptr;
    QCheckBox *alertCheck = nullptr;
    QCheckBox *simulationCheck = nullptr;
    QCheckBox *styleCheck = nullptr;
    QCheckBox *m_firmwareCheck = nullptr;
    QCheckBox *semCheck = nullptr;
    QPushButton *pinRemoveButton = nullptr;
    QPushButton *pinPopupOkButton = nullptr;
    QPushButton *pinPopupCancelButton = nullptr;

    // The check layer.
    QWidget *popupPanel = nullptr;
    QLabel *credentialsResult = nullptr;
    QLabel *localResult = nullptr;
    QLabel *remoteResult = nullptr;
    QProgressBar *accountChecking = nullptr;
    QPushButton *button2 = nullptr;

    // ---- State ----
    bool doNotChange = false;       // the fields are being filled
    bool listUpdating = false;        // the account list is being filled
    bool changed = false;           // an account field differs from the account
    bool profileChanged = false;    // another profile was selected
    int prevIndex = -1;             // the account shown
    Settings *currentSettings = nullptr;
    bool checktwiceL = false, checktwiceR = false;
    int result1 = 0, result2 = 0;   // -1 pending, 1 success, -2 failed, -3 credentials refused, -4 no host
    bool doProfilesLoad = false;
    bool lastKeyEnter = false;
    QTimer checkTimer;
    bool needToReloadLayoutAndSaveSettings = false;

    // Check results (tests read them).
    static constexpr int kPending = -1, kSuccess = 1, kFailed = -2, kRefused = -3, kNoHost = -4;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QWidget *buildAccounts();
    QWidget *buildProfiles();
    QWidget *buildPreferences();
    void buildPINLayer();
    void buildCheckLayer();
    void fillAccountList();
    void fillProfiles();
    void updateChanged();
    void updateMoveButtons();
    // Runs leave at once when the shown account has no unapplied changes, else after the user
    // agreed to drop them (stay on "No"); nothing runs when another account is shown by then.
    void whenMayLeaveAccount(std::function<void()> leave, std::function<void()> stay = {});
    void addAccount();
    void removeAccount();
    void moveAccount(int by);
    void saveAndClose();
    void savePin(const QString &typed, bool repeated);
    void selectAccount(int index);
    void swapAccounts(int a, int b);
    void startCheck(int tag);
    void concludeCheck(int tag, int result, int status);
    void showCheckRows();
    void closeChecks();
    void refreshProfiles();
    void takePreferences();
    void updatePINState();
    void finish(bool ok);
    void placeLayers();
    void showLayer(QWidget *layer, bool on);
    // Each card side by side where that fits the screen's width, else one part under the other.
    void arrange();
    QList<QCheckBox *> pinBoxes() const;
    QString accountListText(const Settings &a) const;
    void message(const QString &text);

    Controller &m_controller;
    QPointer<LocalImageCache> m_images;
    QScrollArea *m_scroll = nullptr;
    QBoxLayout *m_accountsBox = nullptr;
    QFormLayout *m_accountForm = nullptr;
    QBoxLayout *m_profilesBox = nullptr;
    QBoxLayout *m_profileButtons = nullptr;
    QBoxLayout *m_preferencesBox = nullptr;
    QBoxLayout *m_pinBox = nullptr;
    QWidget *m_pinPanel = nullptr;
    QLabel *m_title = nullptr;
    QList<QPair<QLabel *, QString>> m_captions; // labels translated with the screen
    QLabel *m_checkTitle = nullptr;
    Settings *m_openedAccount = nullptr;
    bool m_pinKept = false;
    bool m_checking = false;
    bool m_askingCode = false;  // the validation-code popup is open
    QList<int> m_codeWaiters;   // checks waiting for that popup's answer
    bool m_profilesFilling = false;
    // Accounts removed while the screen was open: a connection that still refers to one may
    // finish with it before it goes.
    std::vector<std::unique_ptr<Settings>> m_removed;
};
