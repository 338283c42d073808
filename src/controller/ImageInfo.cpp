/*
 * Keeps the per-account list of pictures a layout uses, stores it as a value stream in a cache
 * file, and deletes a picture's local file when its entry goes. processImageArray merges a new
 * layout's pictures into info and saves the list. removeImage drops entries by identifier. A
 * picture's file name is built from account, profile and identifier, so an entry whose file exists
 * is only found again under those same values.
 */
#include "ImageInfo.h"

#include "Log.h"
#include "Helpers.h"
#include "ValueStream.h"

#include <QDir>
#include <QFile>
#include <QMultiHash>
#include <QSet>

namespace {
// Written in each entry's fourth slot so a reader can tell these entries from ones whose fourth
// value is the version.
constexpr qint32 kFormatMarker = -2;
// Caps the number of entries read from one file.
constexpr qsizetype kMaxEntries = 1000000;
} // namespace

ImageInfo *ImageInfoList::findImageInfo(int identifier)
{
    // The search runs from the back, so among duplicate identifiers the most recently added entry
    // is returned.
    for (auto it = info.rbegin(); it != info.rend(); ++it)
        if (it->identifier == identifier)
            return &*it;
    return nullptr;
}

QString ImageInfoList::listFileName(int account)
{
    return accountCacheFile(QStringLiteral("ImageInfo"), account, QStringLiteral(".dat"));
}

QString ImageInfoList::imageFileName(int account, const ImageInfo &entry)
{
    return QDir(getDataDir()).filePath(QStringLiteral("LImages/a%1/p%2i%3.dat")
                                           .arg(account)
                                           .arg(entry.profile)
                                           .arg(entry.identifier));
}

void ImageInfoList::saveToWriter(ValueWriter &w) const
{
    w.writeListBegin();
    for (const ImageInfo &e : info) {
        w.writeInteger(e.identifier);
        w.writeString(e.localName);
        w.writeInteger(e.profile);
        w.writeInteger(kFormatMarker);
        w.writeInteger(e.version);
        w.writeString(e.loadUrl);
        w.writeBoolean(e.loaded);
        w.writeInteger(e.itype);
    }
    w.writeListEnd();
}

bool ImageInfoList::loadFromReader(ValueReader &r)
{
    // The list is cleared first, so a read that fails part way leaves only the entries before the
    // fault.
    info.clear();
    if (!r.readListBegin())
        return false;
    while (!r.nextIsEndOfList()) {
        if (r.failed() || r.atEnd() || qsizetype(info.size()) >= kMaxEntries) {
            r.fail(QStringLiteral("unexpected end of data"));
            return false;
        }
        ImageInfo e;
        // Values are read into locals and copied into the entry afterwards, so an entry that fails
        // to read is never pushed.
        qint32 id = 0, profile = 0, marker = 0, version = 0, itype = 0;
        if (!r.readInteger(id) || !r.readString(e.localName) || !r.readInteger(profile) || !r.readInteger(marker))
            return false;
        // Entries from before the marker hold the version here and have no address.
        if (marker == kFormatMarker) {
            if (!r.readInteger(version) || !r.readString(e.loadUrl))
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

bool ImageInfoList::saveToFile(const QString &fn) const
{
    return saveObjectToCacheFile(*this, fn, "Picture list");
}

bool ImageInfoList::loadFromFile(const QString &fn, QString *error)
{
    QByteArray content;
    QString why;
    const CacheRead state = readCacheFile(fn, content, &why);
    if (state == CacheRead::Missing) {
        info.clear();
        return true;
    }
    // Whatever inflated cleanly is read; the entries up to the fault stay.
    ValueReader r(content);
    const bool ok = loadFromReader(r) && state == CacheRead::Complete;
    // The error is the reader's own message when parsing failed. Otherwise it is the reason given
    // while reading the file, such as an incomplete inflate.
    if (!ok && error)
        *error = r.failed() ? r.error() : why;
    return ok;
}

void ImageInfoList::removeImage(int account, int identifier)
{
    // Every entry with the identifier is removed, not only the first.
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

void ImageInfoList::processImageArray(const std::vector<ImageInfo> &newInfo, int profile, int account)
{
    // The pointers into newInfo stay valid because newInfo is not changed during the call.
    QMultiHash<int, const ImageInfo *> named;
    for (const ImageInfo &n : newInfo)
        named.insert(n.identifier, &n);
    QSet<int> drop;
    for (const ImageInfo &e : info) {
        // Entries are dropped by identifier. An entry of another profile therefore also removes
        // any entry of this profile that shares its identifier.
        if (e.profile != profile)
            drop.insert(e.identifier);
        // Any new entry with the same identifier and a different version or type drops the old
        // one. For example, an entry at version 1 meets version 2: its file is deleted, and the
        // layout's entry is added below as not loaded.
        for (auto it = named.constFind(e.identifier); it != named.constEnd() && it.key() == e.identifier; ++it)
            if ((*it)->version != e.version || (*it)->itype != e.itype)
                drop.insert(e.identifier);
    }
    if (!drop.isEmpty()) {
        std::vector<ImageInfo> kept;
        kept.reserve(info.size());
        for (ImageInfo &e : info) {
            if (!drop.contains(e.identifier))
                kept.push_back(std::move(e));
            else if (e.loaded)
                QFile::remove(imageFileName(account, e));
        }
        info = std::move(kept);
    }
    QSet<int> present;
    for (const ImageInfo &e : info)
        present.insert(e.identifier);
    for (const ImageInfo &n : newInfo) {
        // Only the first of duplicate identifiers in newInfo is added, and surviving entries keep
        // their loaded state.
        if (present.contains(n.identifier))
            continue;
        present.insert(n.identifier);
        ImageInfo e = n;
        e.loaded = false;
        e.loading = false;
        info.push_back(std::move(e));
    }
    // The list is saved whether or not anything changed.
    saveToFile(listFileName(account));
}
