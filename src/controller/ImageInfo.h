#pragma once
// The pictures a layout asks the client to keep locally, per account, and the account's
// list file "ImageInfo." + account + ".dat". The image cache fetches and decodes the
// pictures; this list only says which exist and in which version.

#include <QString>
#include <vector>

class ValueWriter;
class ValueReader;

struct ImageInfo
{
    int identifier = 0;
    QString localName;
    int profile = 0;
    int version = 0;
    bool loaded = false;
    int itype = 0;
    bool loading = false; // not stored
    QString loadUrl;

    bool operator==(const ImageInfo &o) const
    {
        return identifier == o.identifier && localName == o.localName && profile == o.profile &&
               version == o.version && loaded == o.loaded && itype == o.itype && loadUrl == o.loadUrl;
    }
};

class ImageInfoList
{
public:
    std::vector<ImageInfo> info;

    // The last entry with that identifier, or none.
    ImageInfo *findImageInfo(int identifier);

    static QString listFileName(int account);
    // "LImages/a<account>/p<profile>i<identifier>.dat" in the data folder.
    static QString imageFileName(int account, const ImageInfo &entry);

    void saveToWriter(ValueWriter &w) const;
    // Reads the list; on a fault the entries read so far stay and false is returned.
    bool loadFromReader(ValueReader &r);
    bool saveToFile(const QString &fn) const;
    // A missing file empties the list; a damaged one keeps what could be read.
    bool loadFromFile(const QString &fn, QString *error = nullptr);

    // Reconciles the list with a new layout's pictures for profile P: entries of other
    // profiles, and entries whose version or type changed, go (with their files); new
    // identifiers are added as not loaded. Entries of P that the layout no longer names stay.
    // Saves the list of the account afterwards.
    void processImageArray(const std::vector<ImageInfo> &newInfo, int profile, int account);
    // Deletes the entry's file (when loaded) and removes it from the list.
    void removeImage(int account, int identifier);
};
