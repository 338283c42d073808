/*
 * Parses the address-to-slot table text line by line into a DemoAddressTable. Text after "#" is
 * cut and spacing collapsed, and each line left must hold an address followed by either a slot
 * from 0 to 100 or "-".
 */
#include "DemoAddressTable.h"

#include <QStringList>

DemoAddressTable DemoAddressTable::parse(const QString &text, QString *error)
{
    DemoAddressTable t;
    int n = 0;
    // n counts every line, blank and comment lines included, so a reported error names the line's
    // real position in the text.
    for (QString line : text.split(QLatin1Char('\n'))) {
        ++n;
        const int hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        const QStringList f = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.isEmpty())
            continue;
        const auto fail = [&](const QString &why) {
            if (error)
                *error = QStringLiteral("line %1: %2").arg(n).arg(why);
            // Any failure returns an empty table, not the lines read so far, so one bad line loses
            // the whole table.
            return DemoAddressTable();
        };
        if (f.size() != 2)
            return fail(QStringLiteral("expected an address and a slot"));
        const QString &address = f.at(0);
        if (t.slotOf.contains(address) || t.special.contains(address))
            return fail(QStringLiteral("address given twice: ") + address);
        if (f.at(1) == QLatin1String("-")) {
            t.special << address;
            continue;
        }
        bool ok = false;
        const int slot = f.at(1).toInt(&ok);
        if (!ok || slot < 0 || slot > 100)
            return fail(QStringLiteral("not a slot: ") + f.at(1));
        t.slotOf.insert(address, slot);
    }
    return t;
}
