#pragma once
// Read by the demo controller at run time and by the demonstrations' generator at build time,
// so both understand the table the same way. Qt Core only.

#include <QHash>
#include <QList>
#include <QString>

// The address-to-slot table shared by every demonstration and language (the resource
// ":/demo/addresses.txt"): lines of a group address and a slot number; "-" instead of a slot
// marks an address the demo controller handles itself (scene calls, central functions,
// heating mode and set-point). "#" starts a comment.
struct DemoAddressTable
{
    QHash<QString, int> slotOf; // plain addresses
    QList<QString> special;     // addresses with "-"

    static DemoAddressTable parse(const QString &text, QString *error = nullptr);
    static const DemoAddressTable &builtIn();
};
