#pragma once
// The settings file "settings.xcf": every account and the application-wide preferences,
// one zlib stream of length-prefixed texts.

#include "Settings.h"

#include <QString>
#include <memory>
#include <vector>

struct AppSettings
{
    QString deviceName;
    bool deviceNameChanged = false;
    int introDone = 0;
    int windowState = 0;
    int windowLeft = -1;
    int windowTop = -1;
    int windowWidth = 400;
    int windowHeight = 650;
    // The setup PIN as a salted hash (see PinHash.h); empty when none.
    QString SetupPIN;
    bool pinRequiredForScene = false;
    bool pinRequiredForScheduler = false;
    bool pinRequiredForAlert = false;
    bool pinRequiredForSimulation = false;
    bool pinRequiredForStyle = false;
    bool pinRequiredForFirmwareUpdate = false;
    bool pinRequiredForSem = false;
    bool fullScreenButtons = false;
    bool autoSnap = false;
    bool autohide = false;
    double GSF = 1.0;
    QString Lang = QStringLiteral("en");
    int accountNumber = 0;
    std::vector<std::unique_ptr<Settings>> accounts;

    Settings *currentAccount() const
    {
        return accountNumber >= 0 && accountNumber < int(accounts.size()) ? accounts[size_t(accountNumber)].get() : nullptr;
    }
    void resetWindow();
};

struct SettingsReadResult
{
    bool fileFound = false;
    bool complete = false;  // the whole file was read without a fault
    QString error;          // "Wrong file format", "Error in settings file", ...
    int accountsRead = 0;
    bool languageRead = false;
    bool gsfRead = false;
};

// The decompressed content of a settings file (exposed for tests and the fuzz target).
SettingsReadResult parseSettingsContent(const QByteArray &content, AppSettings &s);
QByteArray serializeSettingsContent(const AppSettings &s);

// Reads the file into s (DeviceNameChanged and the account list cleared first); any fault
// stops reading and the accounts read so far remain. Afterwards: an unreadable scale factor
// is 1, a missing account list gets one "New account" with the window defaults, the
// current account number is clamped, and the language read is loaded (or the current one
// kept).
SettingsReadResult loadSettings(const QString &fn, AppSettings &s);
// Writes the file through a temporary file and renames it over the old one, so a crash
// mid-save never loses the accounts. Returns false when it could not be written.
bool saveSettings(const QString &fn, const AppSettings &s);

// Per-account cache files of account n: "components.n.xcf", "layouts.n.xcf", "alerts.n.xcf".
QStringList accountFileKinds();
// Swaps the cache files of two accounts (an account moved up or down).
void switchAccountFiles(const QString &dataDir, int ac1, int ac2);
// Deletes the cache files of one account.
void removeAccountFiles(const QString &dataDir, int ac);
