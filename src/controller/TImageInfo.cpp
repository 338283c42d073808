/*
 * Keeps an account's list of picture entries, its cache file, and the picture files that loaded
 * entries stand for. Each entry is saved as identifier, local name, profile, a format marker,
 * version, load address, loaded flag and type. Loading also accepts the older layout, which has no
 * marker and no address. processImageArray merges a new list into the kept one: entries of another
 * profile, or whose version or type changed, are dropped with their files, new identifiers are
 * appended as not loaded, and the list is saved. removeImage drops every entry with an identifier,
 * and its file.
 */
#include "TImageInfo.h"

#include "Log.h"
#include "hovraBase.h"
#include "hovraValueStream.h"

#include <QDir>
#include <QFile>
#include <QMultiHash>
#include <QSet>

namespace {
// Written as each entry's fourth integer, where entries of the older layout hold their version;
// reading it tells the reader that a version and a load address follow.
constexpr qint32 kFormatMarker = -2;
// Caps the entries read from one list, so damaged data cannot grow the list without bound.
constexpr qsizetype kMaxEntries = 1000000;
} // namespace

TImageInfo *TImageInfoList::findImageInfo(int identifier)
{
    // Searches from the back, so when an identifier occurs more than once the entry added last is
    // found.
    for (auto it = info.rbegin(); it != info.rend(); ++it)
        if (it->identifier == identifier)
            return &*it;
    return nullptr;
}

QString TImageInfoList::listFileName(int account)
{
    return accountCacheFile(QStringLiteral("ImageInfo"), account, QStringLiteral(".dat"));
}

QString TImageInfoList::imageFileName(int account, const TImageInfo &entry)
{
    // Example: account 3, profile 2 and identifier 17 give LImages/a3/p2i17.dat in the data
    // folder; removeImage and processImageArray delete files by this same name.
    return QDir(getDataDir()).filePath(QStringLiteral("LImages/a%1/p%2i%3.dat")
                                           .arg(account)
                                           .arg(entry.profile)
                                           .arg(entry.identifier));
}

void TImageInfoList::SaveToWriter(TValueWriter &w) const
{
    // The field order here is the order LoadFromReader expects, with the marker always before the
    // version and address.
    w.writeListBegin();
    for (const TImageInfo &e : info) {
        w.writeInteger(e.identifier);
        w.writeString(e.localName);
        w.writeInteger(e.profile);
        w.writeInteger(kFormatMarker);
        w.writeInteger(e.version);
        w.writeString(e.LoadURL);
        w.writeBoolean(e.loaded);
        w.writeInteger(e.itype);
    }
    w.writeListEnd();
}

bool TImageInfoList::LoadFromReader(TValueReader &r)
{
    // Cleared first, so a failed read leaves the entries read before the fault rather than the old
    // list.
    info.clear();
    if (!r.readListBegin())
        return false;
    while (!r.nextIsEndOfList()) {
        // A reader that has failed, has run out of data, or has reached the cap while the list is
        // still open ends the load as an error.
        if (r.failed() || r.atEnd() || qsizetype(info.size()) >= kMaxEntries) {
            r.fail(QStringLiteral("unexpected end of data"));
            return false;
        }
        TImageInfo e;
        qint32 id = 0, profile = 0, marker = 0, version = 0, itype = 0;
        if (!r.readInteger(id) || !r.readString(e.localName) || !r.readInteger(profile) || !r.readInteger(marker))
            return false;
        // Entries from before the marker hold the version here and have no address.
        if (marker == kFormatMarker) {
            if (!r.readInteger(version) || !r.readString(e.LoadURL))
                return false;
        } else {
            version = marker;
        }
        if (!r.readBoolean(e.loaded) || !r.readInteger(itype))
            return false;
        e.identifier = id;
        e.profile = profile;
        e.version = version;
        e.itype = itype;
        info.push_back(std::move(e));
    }
    return r.readListEnd();
}

bool TImageInfoList::SaveToFile(const QString &fn) const
{
    return saveObjectToCacheFile(*this, fn, "Picture list");
}

bool TImageInfoList::LoadFromFile(const QString &fn, QString *error)
{
    QByteArray content;
    QString why;
    const CacheRead state = readCacheFile(fn, content, &why);
    if (state == CacheRead::Missing) {
        info.clear();
        return true;
    }
    // Whatever inflated cleanly is read; the entries up to the fault stay.
    TValueReader r(content);
    // True only when the list parsed fully and the file was read complete; the reader's own error
    // is preferred over the file reader's reason.
    const bool ok = LoadFromReader(r) && state == CacheRead::Complete;
    if (!ok && error)
        *error = r.failed() ? r.error() : why;
    return ok;
}

void TImageInfoList::removeImage(int account, int identifier)
{
    // Removes every entry with the identifier, not just the first; only entries marked loaded have
    // a file to delete.
    for (auto it = info.begin(); it != info.end();) {
        if (it->identifier == identifier) {
            if (it->loaded)
                QFile::remove(imageFileName(account, *it));
            it = info.erase(it);
        } else {
            ++it;
        }
    }
}

void TImageInfoList::processImageArray(const std::vector<TImageInfo> &newinfo, int profile, int account)
{
    // Holds pointers into newinfo that are valid only during this call; a multi-hash because the
    // new list may repeat an identifier.
    QMultiHash<int, const TImageInfo *> named;
    for (const TImageInfo &n : newinfo)
        named.insert(n.identifier, &n);
    QSet<int> drop;
    // Example: a kept entry with id 5 and version 2 meets a new entry with id 5 and version 3, so
    // it is dropped, its file is deleted if loaded, and the new one is added below as not loaded.
    for (const TImageInfo &e : info) {
        if (e.profile != profile)
            drop.insert(e.identifier);
        for (auto it = named.constFind(e.identifier); it != named.constEnd() && it.key() == e.identifier; ++it)
            if ((*it)->version != e.version || (*it)->itype != e.itype)
                drop.insert(e.identifier);
    }
    if (!drop.isEmpty()) {
        std::vector<TImageInfo> kept;
        kept.reserve(info.size());
        for (TImageInfo &e : info) {
            if (!drop.contains(e.identifier))
                kept.push_back(std::move(e));
            else if (e.loaded)
                QFile::remove(imageFileName(account, e));
        }
        info = std::move(kept);
    }
    QSet<int> present;
    for (const TImageInfo &e : info)
        present.insert(e.identifier);
    // New identifiers are appended in newinfo's order, and of repeats only the first is taken;
    // kept entries keep their loaded state.
    for (const TImageInfo &n : newinfo) {
        if (present.contains(n.identifier))
            continue;
        present.insert(n.identifier);
        TImageInfo e = n;
        e.loaded = false;
        e.loading = false;
        info.push_back(std::move(e));
    }
    // The list is written back on every call; the save's result is not checked.
    SaveToFile(listFileName(account));
}
