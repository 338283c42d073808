/*
 * Stores a profile's alert definitions in a value stream and reads them back. Alert writes each
 * record behind a version mark, and it still reads records written without one. Alerts writes an
 * option integer followed by a list of Alert records. It reads that list into a temporary vector,
 * so a read that fails partway leaves opt1 and the current alerts unchanged. The file methods pass
 * the whole object to the shared cache-file helpers.
 */
#include "Alerts.h"

#include "Log.h"
#include "ValueStream.h"

namespace {
const QLatin1String kVersion1("v1");
// Upper bound on records read from one list, so a damaged stream that never ends its list cannot
// grow the vector without limit.
constexpr qsizetype kMaxAlerts = 100000;
} // namespace

void Alert::saveToWriter(ValueWriter &w) const
{
    w.writeString(kVersion1);
    w.writeInteger(serviceId);
    w.writeString(Name);
    w.writeString(Message);
    w.writeInteger(gotoPage);
    w.writeString(Action);
    w.writeString(Sound);
    w.writeInteger(maxEvery);
}

bool Alert::loadFromReader(ValueReader &r)
{
    // Records from before the version mark start with the service id.
    bool marked = false;
    // A short string first marks a versioned record; otherwise the service id comes first and is
    // read below.
    if (r.nextIsShortString()) {
        QString mark;
        if (!r.readString(mark))
            return false;
        if (mark != kVersion1) {
            r.fail(QStringLiteral("unsupported version"));
            return false;
        }
        marked = true;
    }
    // every starts at -1 so unmarked records, which carry no maxEvery, keep -1.
    qint32 id = 0, page = 0, every = -1;
    if (!r.readInteger(id) || !r.readString(Name) || !r.readString(Message) || !r.readInteger(page) ||
        !r.readString(Action) || !r.readString(Sound))
        return false;
    if (marked && !r.readInteger(every))
        return false;
    // The integer fields are assigned only after every read succeeded; the string fields are
    // filled as they are read.
    serviceId = id;
    gotoPage = page;
    maxEvery = every;
    return true;
}

Alert *Alerts::findAlert(int aid) const
{
    for (const auto &a : alerts)
        if (a->serviceId == aid)
            return a.get();
    return nullptr;
}

QString Alerts::alertsFileName(int account)
{
    return accountCacheFile(QStringLiteral("alerts"), account);
}

void Alerts::saveToWriter(ValueWriter &w) const
{
    w.writeInteger(opt1);
    w.writeListBegin();
    for (const auto &a : alerts)
        a->saveToWriter(w);
    w.writeListEnd();
}

bool Alerts::loadFromReader(ValueReader &r)
{
    qint32 o = 0;
    if (!r.readInteger(o) || !r.readListBegin())
        return false;
    std::vector<std::unique_ptr<Alert>> read;
    while (!r.nextIsEndOfList()) {
        // Stops with a failure when the reader already failed, when the data ran out before the
        // list end, or when the 100000th record is reached.
        if (r.failed() || r.atEnd() || qsizetype(read.size()) >= kMaxAlerts) {
            r.fail(QStringLiteral("unexpected end of data"));
            return false;
        }
        auto a = std::make_unique<Alert>();
        if (!a->loadFromReader(r))
            return false;
        read.push_back(std::move(a));
    }
    if (!r.readListEnd())
        return false;
    // Both members change only after the whole list and its end mark were read.
    opt1 = o;
    alerts = std::move(read);
    return true;
}

bool Alerts::saveToFile(const QString &fn) const
{
    return saveObjectToCacheFile(*this, fn, "Alerts file");
}

bool Alerts::loadFromFile(const QString &fn, QString *error)
{
    return loadObjectFromCacheFile(*this, fn, error);
}
