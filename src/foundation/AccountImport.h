#pragma once
// Provisioning: accounts and a few preferences read from a JSON file, so that panels can be
// set up without clicking. The file is
//
//   {"accounts": [{"name": "...", "localHost": "...", "localPort": 2199, ...}, ...],
//    "preferences": {"language": "de", "scale": 1.25, "snapToSides": true, ...}}
//
// Every account is checked with the rules of the settings screen before anything changes: one
// fault anywhere and nothing is imported. An account whose name is already in the list is
// replaced in place (its cached files stay its own); any other is appended.

#include "SettingsFile.h"

#include <QString>

// The rules an account's connection fields must keep, shared by the settings screen and the
// import. Each answers the fixed message text (an English key for Translate), empty when the
// value is fine.
namespace AccountRules {
// The device refuses short passwords: more than five characters.
constexpr int kMinPasswordLength = 6;
QString passwordError(const QString &password);
// The relay finds the device by its remote name.
QString relayError(bool useTunnel, const QString &remoteHost);
// A host text as typed: a host name or address, optionally ":port" (1-65535); an IPv6
// address bare or as "[address]" / "[address]:port".
QString hostTextError(const QString &text);
} // namespace AccountRules

// A host and port as the settings screen shows them: the host alone for port 2199, else
// "host:port" ("[v6 address]:port" for an IPv6 address), which splitHostPort reads back.
QString hostText(const QString &host, int port);

// A certificate fingerprint as stored in an account (lower-case hexadecimal without
// separators), or empty when the text is no SHA-256 fingerprint.
QString normalizeFingerprint(const QString &text);

struct AccountImportResult
{
    bool ok = false;
    QString error;     // names the account and the field, e.g. "accounts[1] \"Hall\": localPort: ..."
    int appended = 0;
    int replaced = 0;
};

// Applies the JSON text to s; on any fault s is left exactly as it was.
AccountImportResult importAccounts(const QByteArray &json, AppSettings &s);

// Reads the JSON file, loads the settings file, imports and saves it atomically. On a fault
// neither file changes.
AccountImportResult importAccountsFile(const QString &jsonFile, const QString &settingsFile);
