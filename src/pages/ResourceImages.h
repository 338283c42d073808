#pragma once
// The program's built-in pictures by name.
//
// Pictures are compiled into the program under ":/images/" (any subfolder). A name is looked up
// without regard to letter case: "IM007" finds "im007.svg", "lente.jpeg" finds that file by its
// full name. A name that is not built in is read from the folder "Images" in the program's data
// folder, getProgramDataDir ("Images/" + name + ".png", or "Images/" + name when the name holds
// a dot).
//
// Vector pictures (SVG) are drawn at the size and device pixel ratio the caller asks for, so they
// stay sharp at every scale factor; the drawn bitmaps are kept in a small cache. Raster pictures
// (PNG, JPEG, GIF) come back as they are stored, or scaled when a size is asked for.

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QMovie;

class ResourceImages
{
public:
    // The one instance the program uses (main thread only).
    static ResourceImages &instance();

    ResourceImages();
    ~ResourceImages();
    ResourceImages(const ResourceImages &) = delete;
    ResourceImages &operator=(const ResourceImages &) = delete;

    // Where the picture of that name comes from: a resource path (":/images/..."), a file of the
    // "Images" folder, or an empty text when there is none.
    QString pathOf(const QString &name) const;
    bool contains(const QString &name) const { return !pathOf(name).isEmpty(); }
    bool isVector(const QString &name) const;

    // The picture's own size in device-independent pixels (an SVG's width and height); an invalid
    // size when there is no such picture.
    QSize naturalSize(const QString &name) const;

    // The picture drawn at `size` device-independent pixels (its natural size when `size` is not
    // valid) for a screen with pixel ratio `dpr`: the bitmap has size × dpr pixels and carries
    // dpr as its device pixel ratio. A null image when the name is unknown or undecodable.
    QImage image(const QString &name, QSize size = QSize(), qreal dpr = 1.0);

    // As image(), tinted: every pixel takes the colour's red, green and blue and keeps its own
    // transparency. A colour of 0 leaves the picture as it is.
    QImage imageOfColor(const QString &name, QRgb argb, QSize size = QSize(), qreal dpr = 1.0);

    // An animation player for a GIF picture, not yet started; none for unknown names or pictures
    // that are not GIFs. The caller owns it.
    std::unique_ptr<QMovie> movie(const QString &name) const;
    // True for a GIF picture with more than one frame.
    bool isAnimated(const QString &name) const;

    // Every built-in picture name (the file names without folder, extension kept), sorted.
    QStringList builtInNames() const;

    // The folder searched after the built-in pictures; by default "Images" in the program's data folder.
    void setImagesFolder(const QString &folder);
    QString imagesFolder() const;

    // Drops the drawn bitmaps (after the "Images" folder changed, or to free memory).
    void clearCache();
    int cachedCount() const { return int(m_cache.size()); }

    // In-place helpers shared with the image cache.
    static void colorize(QImage &image, QRgb argb);
    static void invert(QImage &image);

private:
    void indexResources();
    QImage render(const QString &path, QSize size, qreal dpr) const;

    // The built-in pictures, sorted by file name ("im007.svg") without regard to case and
    // looked up by binary search: filling tables of names at start cost more than the lookups.
    struct Picture
    {
        QByteArray path;     // ":/images/..."
        qsizetype fileStart; // where the file name starts in path
        int order;           // place in the build's list: later ones win a tie
        QByteArrayView file() const { return QByteArrayView(path).sliced(fileStart); }
    };
    std::vector<Picture> m_pictures;
    QString builtInPath(const QString &name) const;
    QString m_imagesFolder;
    QHash<QString, QImage> m_cache;
    qsizetype m_cacheBytes = 0;
};
