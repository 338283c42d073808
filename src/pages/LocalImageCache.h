#pragma once
// LocalImageCache: the picture cache of the current account and the program's picture toolbox.
//
// The layout names the pictures it needs (floor plans, page backgrounds, custom icons). The cache
// keeps the account's list of them ("ImageInfo." + account + ".dat"), fetches the missing ones one
// at a time through the controller, stores each as "LImages/a<account>/p<profile>i<id>.dat" in the
// data folder, and hands them out as bitmaps. Besides, it gives the built-in pictures by name, the
// numbered icons "IM" + three digits, and tints, inverts, scales and copies bitmaps.
//
// Every bitmap returned is the caller's own (a QImage value); a null image means "none", and
// callers show nothing in its place. Main thread only.
//
// Picture bytes come from outside: they are decoded with a size check first, so a damaged or
// hostile file gives none instead of a crash or a huge allocation, and bytes that are no picture
// at all are never stored as a loaded picture.

#include "Controller.h"
#include "ImageInfo.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QMovie;
class QIODevice;
class ValueWriter;
class ValueReader;

class LocalImageCache : public QObject, public IAnswerReceiver
{
    Q_OBJECT
public:
    // Create: an empty list. The cache fetches through `domus` (the one controller when none is
    // given) and takes its account number, profile and demo mode from it; it answers the
    // controller's onImagesChanged (reload the list, fetch what is missing).
    explicit LocalImageCache(Controller *controller = nullptr, QObject *parent = nullptr);
    ~LocalImageCache() override;

    // The one instance the main window created, or none.
    static LocalImageCache *instance();

    // ---- The account's list ----
    const std::vector<ImageInfo> &info() const { return m_list.info; }
    // Reads the current account's list file (a missing file empties the list).
    void load();
    // Writes the list to the current account's list file (atomically).
    void save();
    // Reconciles the list with a new layout's pictures, saves it and starts fetching.
    void processImageArray(const std::vector<ImageInfo> &newInfo);
    // Starts the next fetch: the first entry neither loaded nor loading. One at a time.
    void tryLoadNextImage();
    // Stores fetched bytes for the entry with that id (see the .cpp for what is refused), saves
    // the list and goes on with the next picture.
    void parseData(int id, const QByteArray &data);
    void parseData(int id, QIODevice *ms);
    // A fetch failed: the entry stays marked loading (skipped until the list is read again) and
    // the next picture is fetched.
    void imageFetchFailed(int id);
    const ImageInfo *findImageInfo(int identifier) const;
    // Deletes the entry's file (when loaded), removes it from the list and saves the list.
    void removeImage(int identifier);
    void saveToWriter(ValueWriter &w) const { m_list.saveToWriter(w); }
    bool loadFromReader(ValueReader &r) { return m_list.loadFromReader(r); }

    // Pictures with a load URL are fetched by whoever sets this (the HTTP layer), which answers
    // with parseData or imageFetchFailed. Only http and https addresses are handed over; without
    // a fetcher such pictures are skipped like a failed fetch.
    std::function<void(const ImageInfo &entry)> onLoadURL;

    // Forgets the fetch under way (its calls were cancelled) and starts again with the first
    // picture still missing.
    void restartFetching();

    // The id of the picture being fetched, or none (tests and diagnostics).
    std::optional<int> fetching() const;

    // ---- Bitmaps ----
    // The stored picture of that id and type, or none. In demo mode the demonstration's built-in
    // pictures (type not compared).
    QImage getImage(int id, int itype) const;
    // Shows the stored picture in the label; a GIF with several frames plays (one player per
    // label, kept as the label's child). Nothing without a label or a matching entry.
    void setImageToImage(QLabel *im, int id, int itype) const;
    // A player for the stored picture when it is a GIF with several frames, not started; none
    // otherwise. The caller owns it.
    std::unique_ptr<QMovie> getMovie(int id, int itype) const;

    // A built-in picture by name (then the program's "Images" folder). Vector pictures are drawn
    // at `size` (their own size when not valid) for the pixel ratio `dpr`. A name that could
    // leave the folder (separators, "..") gives none.
    QImage getResourceImage(const QString &name, QSize size = QSize(), qreal dpr = 1.0) const;
    // The numbered icon "IM" + nr in three digits for 1 <= nr <= 998 (drawn at size and dpr), the
    // custom icon `id` scaled to a square of at most 100 pixels for nr = 999, else none. Inverted
    // when `inv`.
    QImage getIcon(int nr, int id, bool inv, QSize size = QSize(), qreal dpr = 1.0) const;
    // getResourceImage(n) tinted with c when c is not 0.
    QImage imageNamedOfColor(const QString &n, QRgb c, QSize size = QSize(), qreal dpr = 1.0) const;

    // Every pixel takes the colour's red, green and blue and keeps its own transparency.
    static void colorBitmap(QImage &bmp, QRgb rgb);
    // Every pixel's red, green and blue become 255 minus their value; transparency stays.
    static void invertBitmap(QImage &bmp);
    // A transparent square of side min(max(width, height), 100) with the picture stretched over it.
    static QImage scaleBitmap(const QImage &bmp);
    static QImage copyBitmap(const QImage &bmp) { return bmp.copy(); }
    // Decodes picture bytes (PNG, JPEG, BMP, GIF) with the size limits; none when undecodable.
    static QImage parseDataToBitmap(const QByteArray &data, const QString &contenttype = QString());

    // ---- Account files ----
    // Deletes that account's list file.
    static void clearImagesOfAccount(int account);
    // Two accounts change places: their list files and picture folders are swapped. A fetch
    // under way for either account is dropped; the caller reads the list again (Load).
    void switchAccountImages(int ac1, int ac2);

    // The largest picture the cache decodes: side and pixel count, and the largest file it reads.
    static constexpr int kMaxSide = 16384;
    static constexpr qint64 kMaxPixels = 40LL * 1000 * 1000;
    static constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;

    void answerReceived(int toDo, bool ok, int statusCode, const QString &text, const QByteArray &data, int nid,
                        const QString &snid) override;

private:
    // What was asked for: a result is stored only when the entry is still the one requested.
    struct Fetch
    {
        int account = -1;
        int profile = 0;
        int identifier = 0;
        int version = 0;
        int itype = 0;
    };
    int account() const;
    int profile() const;
    bool demoMode() const;
    ImageInfo *entryOf(int id);
    bool matchesFetch(const ImageInfo &e) const;
    void dropFetch();
    QString fileOf(const ImageInfo &e) const;
    // The stored file of the entry with that id and type; empty when there is none.
    QString storedFile(int id, int itype) const;

    QPointer<Controller> m_controller;
    ImageInfoList m_list;
    std::optional<Fetch> m_fetch;
    quint64 m_urlFetchSerial = 0; // the address fetch whose answer is still wanted
    bool m_inTryLoad = false;
};
