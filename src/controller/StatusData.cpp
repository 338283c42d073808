/*
 * Splits the pushed status text into lines, and each line into space-separated fields, to make
 * status, group and alert records. List and photo pages read the same text differently: which line
 * endings end a record, which kinds are kept, and how much of the line is the value. Alerts are
 * read in order until one fails to parse.
 */
#include "StatusData.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

QStringList lines(const QString &text, bool lfOnly)
{
    // Splitting on LF alone leaves a CR at the end of CR LF lines.
    if (lfOnly)
        return text.split(QLatin1Char('\n'));
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    return text.split(breaks);
}

bool toInt(const QString &s, int &out)
{
    bool ok = false;
    out = s.toInt(&ok);
    return ok;
}

} // namespace

QList<StatusRecord> parseListPageStatus(const QString &text)
{
    QList<StatusRecord> out;
    for (const QString &line : lines(text, false)) {
        // Fields are split on single spaces, so two spaces in a row give an empty field. Example:
        // in "S 12 1 on off" the value is "on" and the rest of the line is ignored.
        const QStringList f = line.split(QLatin1Char(' '));
        if (f.size() < 4 || (f[0] != QLatin1String("S") && f[0] != QLatin1String("G")))
            continue;
        out.append({char(f[0].at(0).toLatin1()), f[1], f[2], f[3]});
    }
    return out;
}

QList<StatusRecord> parsePhotoPageStatus(const QString &text)
{
    QList<StatusRecord> out;
    for (QString line : lines(text, true)) {
        // A device that ends its lines with CR LF: the CR belongs to no value.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringList f = line.split(QLatin1Char(' '));
        if (f.size() < 4 || f[0] != QLatin1String("S"))
            continue;
        // Example: "S 12 1 on off" gives the value "on off".
        out.append({'S', f[1], f[2], f.mid(3).join(QLatin1Char(' '))});
    }
    return out;
}

QList<AlertRecord> parseAlertRecords(const QString &text, bool *ok)
{
    QList<AlertRecord> out;
    if (ok)
        *ok = true;
    for (const QString &line : lines(text, false)) {
        // A one-character line cannot be an alert; this check also makes line.at(1) below safe to
        // read.
        if (line.size() <= 1 || line.at(0) != QLatin1Char('A'))
            continue;
        const QStringList f = line.split(QLatin1Char(' '));
        const bool withSnapshot = line.at(1) == QLatin1Char('1');
        if (f.size() < 3)
            continue;
        AlertRecord a;
        // Example: "A1 7 30 12 2 on" gives alert 7, time 30, snapshot 12, camera 2 and value "on".
        // With five fields, the fifth is the value and the camera stays 0.
        bool good = toInt(f[1], a.alertId) && toInt(f[2], a.diffTime);
        if (withSnapshot) {
            if (f.size() >= 4)
                good = good && toInt(f[3], a.snapshotId);
            if (f.size() >= 6) {
                // A camera that does not parse becomes 0 and does not end the handling.
                if (!toInt(f[4], a.snapshotCamera))
                    a.snapshotCamera = 0;
                a.Value = f[5];
            } else if (f.size() == 5) {
                a.Value = f[4];
            }
        } else if (f.size() >= 4) {
            a.Value = f[3];
        }
        if (!good) {
            if (ok)
                *ok = false;
            // Stops at the first bad alert; no line after it is read.
            break;
        }
        out.append(a);
    }
    return out;
}
