// The account import reader: a JSON file written by an installer.
#include "AccountImport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    AppSettings s;
    s.accounts.push_back(std::make_unique<Settings>());
    s.accounts.back()->accountName = QStringLiteral("Hall");
    const QByteArray before = serializeSettingsContent(s);
    const AccountImportResult r = importAccounts(raw, s);
    // A refused file leaves the settings as they were; an accepted one can always be written.
    if (!r.ok && serializeSettingsContent(s) != before)
        __builtin_trap();
    if (r.ok && (s.accounts.empty() || s.accountNumber < 0 || s.accountNumber >= int(s.accounts.size())))
        __builtin_trap();
    serializeSettingsContent(s);
    return 0;
}
