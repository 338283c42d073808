#pragma once
// TsettingsForm: the settings screen. The user manages the accounts (one per controller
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
class TDomus;
class TLocalImages;
class TPINKeypad;
class ThovraSettings;

// The first device the network search found.
struct TFoundDevice
{
    QString address;
    QString name;
    int port = 2199;
};

struct TsettingsHooks
{
    // The device the search found, if any.
    std::function<std::optional<TFoundDevice>()> foundDevice;
    // The screen closed with "OK" (true) or "Cancel" (false).
    std::function<void(bool ok)> onDone;
    // The screen closed with "Load profile": the main window reloads the profile.
    std::function<void()> onLoadProfile;
    // The loading popup while the profile list is fetched.
    std::function<void(const QString &text)> showLoading;
    std::function<void()> hideLoading;
    // A language was chosen: the main window translates its own captions.
    std::function<void()> onLanguageChanged;
    // Asks for the new PIN a second time (default: the TPINPopupForm keypad dialog).
    std::function<bool(const QString &label, const QString &expected)> repeatPIN;
};

class TsettingsForm : public QWidget
{
    Q_OBJECT
public:
    // images: the picture cache whose account files move with the accounts (may be none).
    TsettingsForm(TDomus &domus, TLocalImages *images, QWidget *parent = nullptr);
    ~TsettingsForm() override;

    TsettingsHooks hooks;

    // Prepares the screen for showing: languages, captions, preferences, the account list,
    // and the current account selected.
    void FormShow();
    void Init();
    void initLanguage();

    // ---- Handlers (the controls call them; tests may too) ----
    void settingsLVChange(int index);
    void PlusButtonClick();
    void MinButtonClick();
    void UpButtonClick();
    void DownButtonClick();
    void ApplyButtonClick();
    void onAccountCheckResult(int status, int tag);
    void ChecksDone();
    void Button2Click();
    void RefreshProfilesClick();
    void onProfilesLoaded(const QString &text);
    void LoadProfileButtonClick();
    void PINButtonClick();
    void PINPopupOKButtonClick();
    void PINPopupCancelButtonClick();
    void OKClick();
    void CancelButtonClick();

    // ---- Controls ----
    QListWidget *settingsLV = nullptr;
    QPushButton *UpButton = nullptr;
    QPushButton *DownButton = nullptr;
    QPushButton *PlusButton = nullptr;
    QPushButton *MinButton = nullptr;
    QLineEdit *AccountNameEdit = nullptr;
    QLineEdit *UsernameEdit = nullptr;
    QLineEdit *PasswordEdit = nullptr;
    QLineEdit *IPEdit = nullptr;
    QLineEdit *IPExternEdit = nullptr;
    QLineEdit *SharedKeyEdit = nullptr;
    QCheckBox *TunlCB = nullptr;
    QLabel *SearchHint = nullptr;
    QPushButton *ApplyButton = nullptr;
    QPushButton *PINButton = nullptr;
    QListWidget *ProfilesLV = nullptr;
    QPushButton *Button1 = nullptr; // "Refresh profile list"
    QPushButton *LoadProfileButton = nullptr;
    QCheckBox *SnapCB = nullptr;
    QCheckBox *AutoHideCB = nullptr;
    QCheckBox *FSButtonsCB = nullptr;
    QCheckBox *GraphicsFixCB = nullptr;
    QLineEdit *DeviceNameEdit = nullptr;
    QComboBox *LangCB = nullptr;
    QPushButton *OK = nullptr;
    QPushButton *CancelButton = nullptr;

    // The PIN setup layer.
    QWidget *PINpopupPanelBG = nullptr;
    QLabel *PINStateLabel = nullptr;
    QLineEdit *PINEdit = nullptr;
    TPINKeypad *PINKeypad = nullptr;
    QCheckBox *SceneCB = nullptr;
    QCheckBox *SchedulerCB = nullptr;
    QCheckBox *AlertCB = nullptr;
    QCheckBox *SimuCB = nullptr;
    QCheckBox *StyleCB = nullptr;
    QCheckBox *FirmwareCB = nullptr;
    QCheckBox *SEMCB = nullptr;
    QPushButton *PINRemoveButton = nullptr;
    QPushButton *PINPopupOKButton = nullptr;
    QPushButton *PINPopupCancelButton = nullptr;

    // The check layer.
    QWidget *PopupPanel = nullptr;
    QLabel *CredentialsResult = nullptr;
    QLabel *LocalResult = nullptr;
    QLabel *RemoteResult = nullptr;
    QProgressBar *Accountchecking = nullptr;
    QPushButton *Button2 = nullptr;

    // ---- State ----
    bool donotchange = false;       // the fields are being filled
    bool lvupdating = false;        // the account list is being filled
    bool changed = false;           // an account field differs from the account
    bool profilechanged = false;    // another profile was selected
    int prevIndex = -1;             // the account shown
    ThovraSettings *currentSettings = nullptr;
    bool checktwiceL = false, checktwiceR = false;
    int result1 = 0, result2 = 0;   // -1 pending, 1 success, -2 failed, -3 credentials refused, -4 no host
    bool doprofilesload = false;
    bool lastkeyenter = false;
    QTimer checktimer;
    bool NeedToReloadLayoutAndSaveSettings = false;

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
    bool mayLeaveAccount();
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
    QString accountListText(const ThovraSettings &a) const;
    void message(const QString &text);

    TDomus &m_domus;
    QPointer<TLocalImages> m_images;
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
    ThovraSettings *m_openedAccount = nullptr;
    bool m_pinKept = false;
    bool m_checking = false;
    bool m_askingCode = false;  // the validation-code popup is open
    QList<int> m_codeWaiters;   // checks waiting for that popup's answer
    bool m_profilesFilling = false;
    // Accounts removed while the screen was open: a connection that still refers to one may
    // finish with it before it goes.
    std::vector<std::unique_ptr<ThovraSettings>> m_removed;
};
