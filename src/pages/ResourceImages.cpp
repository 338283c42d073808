#include "ResourceImages.h"

#include "Helpers.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QMovie>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

namespace {

// Drawn bitmaps are small (icons at most a few hundred pixels); past this the whole cache is
// dropped rather than tracking use, which keeps lookups cheap.
constexpr qsizetype kCacheLimitBytes = 48 * 1024 * 1024;

// When several files share a stem, the vector picture wins, then the lossless one: "ocpp07"
// is the still icon (SVG) while "ocpp07.gif" names the animation explicitly.
int suffixRank(const QString &suffix)
{
    if (suffix == QLatin1String("svg"))
        return 0;
    if (suffix == QLatin1String("png"))
        return 1;
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return 2;
    if (suffix == QLatin1String("gif"))
        return 3;
    return 4;
}

bool isSvgPath(const QString &path)
{
    return path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
}

bool isGifPath(const QString &path)
{
    if (path.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive))
        return true;
    QImageReader reader(path);
    return reader.format() == "gif";
}

// A file of the folder whose name matches without regard to case; the exact name is tried first
// because that is the common case and costs no directory listing.
QString findFileNoCase(const QString &folder, const QString &fileName)
{
    if (folder.isEmpty())
        return QString();
    const QDir dir(folder);
    const QString exact = dir.filePath(fileName);
    if (QFileInfo(exact).isFile())
        return exact;
    if (!dir.exists())
        return QString();
    const QStringList entries = dir.entryList(QDir::Files);
    for (const QString &entry : entries) {
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return QString();
}

} // namespace

ResourceImages &ResourceImages::instance()
{
    static ResourceImages images;
    return images;
}

ResourceImages::ResourceImages()
{
    m_imagesFolder = getProgramDataDir() + QLatin1String("Images");
    indexResources();
}

ResourceImages::~ResourceImages() = default;

namespace {
int compareNoCase(QByteArrayView a, QByteArrayView b)
{
    return qstrnicmp(a.data(), a.size(), b.data(), b.size());
}
} // namespace

void ResourceImages::indexResources()
{
    // Names are taken from the build's table of pictures as text: walking the resource tree
    // and asking it about each file costs more than everything else here.
    static const char *const kPictures[] = {
#include "ResourceIndex.inc"
        nullptr};
    for (const char *const *p = kPictures; *p; ++p) {
        const QByteArray path = QByteArray::fromRawData(*p, qsizetype(qstrlen(*p)));
        m_pictures.push_back({path, path.lastIndexOf('/') + 1, int(m_pictures.size())});
    }
    if (m_pictures.empty()) {
        QDirIterator it(QStringLiteral(":/images"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QByteArray path = it.next().toUtf8();
            m_pictures.push_back({path, path.lastIndexOf('/') + 1, int(m_pictures.size())});
        }
    }
    std::stable_sort(m_pictures.begin(), m_pictures.end(),
                     [](const Picture &a, const Picture &b) { return compareNoCase(a.file(), b.file()) < 0; });
}

QString ResourceImages::builtInPath(const QString &name) const
{
    // Picture names are plain ASCII; anything else is not one of ours.
    for (QChar c : name) {
        if (c.unicode() >= 128)
            return QString();
    }
    const QByteArray key = name.toLatin1();
    const auto byFile = [](const Picture &p, QByteArrayView k) { return compareNoCase(p.file(), k) < 0; };
    if (key.contains('.')) {
        // The whole file name; of two pictures with the same name the later one.
        auto it = std::lower_bound(m_pictures.begin(), m_pictures.end(), QByteArrayView(key), byFile);
        const Picture *best = nullptr;
        for (; it != m_pictures.end() && compareNoCase(it->file(), key) == 0; ++it) {
            if (!best || it->order > best->order)
                best = &*it;
        }
        return best ? QString::fromUtf8(best->path) : QString();
    }
    // A name without extension: the file of that stem in the preferred format (SVG first),
    // of two in the same format the earlier one.
    const QByteArray prefix = key + '.';
    const Picture *best = nullptr;
    int bestRank = 0;
    const auto consider = [&](const Picture &p, const QString &suffix) {
        const int rank = suffixRank(suffix);
        if (!best || rank < bestRank || (rank == bestRank && p.order < best->order)) {
            best = &p;
            bestRank = rank;
        }
    };
    for (auto it = std::lower_bound(m_pictures.begin(), m_pictures.end(), QByteArrayView(key), byFile);
         it != m_pictures.end() && compareNoCase(it->file(), key) == 0; ++it)
        consider(*it, QString());
    for (auto it = std::lower_bound(m_pictures.begin(), m_pictures.end(), QByteArrayView(prefix), byFile);
         it != m_pictures.end() && it->file().size() >= prefix.size() &&
         compareNoCase(it->file().first(prefix.size()), prefix) == 0;
         ++it) {
        const QByteArrayView suffix = it->file().sliced(prefix.size());
        if (!suffix.contains('.'))
            consider(*it, QString::fromLatin1(suffix).toLower());
    }
    return best ? QString::fromUtf8(best->path) : QString();
}

QString ResourceImages::pathOf(const QString &name) const
{
    if (name.isEmpty())
        return QString();
    const bool hasDot = name.contains(QLatin1Char('.'));
    const QString builtIn = builtInPath(name);
    if (!builtIn.isEmpty())
        return builtIn;
    // Names come from layouts: a plain file name, never a way out of the "Images" folder.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String("..")) ||
        name.startsWith(QLatin1Char(':')))
        return QString();
    return findFileNoCase(m_imagesFolder, hasDot ? name : name + QLatin1String(".png"));
}

bool ResourceImages::isVector(const QString &name) const
{
    return isSvgPath(pathOf(name));
}

QSize ResourceImages::naturalSize(const QString &name) const
{
    const QString path = pathOf(name);
    if (path.isEmpty())
        return QSize();
    if (isSvgPath(path)) {
        QSvgRenderer renderer(path);
        return renderer.isValid() ? renderer.defaultSize() : QSize();
    }
    QImageReader reader(path);
    return reader.size();
}

QImage ResourceImages::image(const QString &name, QSize size, qreal dpr)
{
    const QString path = pathOf(name);
    if (path.isEmpty())
        return QImage();
    if (dpr <= 0)
        dpr = 1.0;
    const QString key = path + QLatin1Char('|') + QString::number(size.width()) + QLatin1Char('x')
                        + QString::number(size.height()) + QLatin1Char('@') + QString::number(dpr);
    const auto cached = m_cache.constFind(key);
    if (cached != m_cache.constEnd())
        return cached.value();

    QImage result = render(path, size, dpr);
    if (result.isNull())
        return result;
    if (m_cacheBytes + result.sizeInBytes() > kCacheLimitBytes)
        clearCache();
    m_cache.insert(key, result);
    m_cacheBytes += result.sizeInBytes();
    return result;
}

QImage ResourceImages::render(const QString &path, QSize size, qreal dpr) const
{
    if (isSvgPath(path)) {
        QSvgRenderer renderer(path);
        if (!renderer.isValid())
            return QImage();
        if (!size.isValid() || size.isEmpty())
            size = renderer.defaultSize();
        const QSize pixels = (QSizeF(size) * dpr).toSize();
        if (pixels.isEmpty())
            return QImage();
        QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        {
            QPainter p(&out);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)));
        }
        out.setDevicePixelRatio(dpr);
        return out;
    }

    QImageReader reader(path);
    if (size.isValid() && !size.isEmpty()) {
        const QSize pixels = (QSizeF(size) * dpr).toSize();
        QImage img = reader.read();
        if (img.isNull())
            return img;
        if (img.size() != pixels)
            img = img.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        img.setDevicePixelRatio(dpr);
        return img;
    }
    // Raster pictures without a requested size come as they are stored.
    return reader.read();
}

QImage ResourceImages::imageOfColor(const QString &name, QRgb argb, QSize size, qreal dpr)
{
    if (argb == 0)
        return image(name, size, dpr);
    // Every page link and icon of a design asks for the same few tinted pictures: keep them.
    const QString key = name + QLatin1Char('|') + QString::number(size.width()) + QLatin1Char('x') +
                        QString::number(size.height()) + QLatin1Char('@') + QString::number(dpr) + QLatin1Char('#') +
                        QString::number(argb, 16);
    const auto cached = m_cache.constFind(key);
    if (cached != m_cache.constEnd())
        return cached.value();
    QImage img = image(name, size, dpr);
    if (img.isNull())
        return img;
    colorize(img, argb);
    if (m_cacheBytes + img.sizeInBytes() > kCacheLimitBytes)
        clearCache();
    m_cache.insert(key, img);
    m_cacheBytes += img.sizeInBytes();
    return img;
}

std::unique_ptr<QMovie> ResourceImages::movie(const QString &name) const
{
    const QString path = pathOf(name);
    if (path.isEmpty() || !isGifPath(path))
        return nullptr;
    auto player = std::make_unique<QMovie>(path);
    if (!player->isValid())
        return nullptr;
    player->setCacheMode(QMovie::CacheAll);
    return player;
}

bool ResourceImages::isAnimated(const QString &name) const
{
    const QString path = pathOf(name);
    if (path.isEmpty() || !isGifPath(path))
        return false;
    QImageReader reader(path);
    return reader.supportsAnimation() && reader.imageCount() > 1;
}

QStringList ResourceImages::builtInNames() const
{
    QStringList names;
    names.reserve(qsizetype(m_pictures.size()));
    // One name for pictures whose file names differ only in case or folder.
    for (size_t i = 0; i < m_pictures.size(); ++i) {
        if (i + 1 < m_pictures.size() && compareNoCase(m_pictures[i].file(), m_pictures[i + 1].file()) == 0)
            continue;
        names.append(QString::fromUtf8(m_pictures[i].file()));
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

void ResourceImages::setImagesFolder(const QString &folder)
{
    m_imagesFolder = folder;
    clearCache();
}

QString ResourceImages::imagesFolder() const
{
    return m_imagesFolder;
}

void ResourceImages::clearCache()
{
    m_cache.clear();
    m_cacheBytes = 0;
}

void ResourceImages::colorize(QImage &image, QRgb argb)
{
    if (image.isNull())
        return;
    const qreal dpr = image.devicePixelRatio();
    if (image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    const int r = qRed(argb), g = qGreen(argb), b = qBlue(argb);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgba(r, g, b, qAlpha(line[x]));
    }
    image.setDevicePixelRatio(dpr);
}

void ResourceImages::invert(QImage &image)
{
    if (image.isNull())
        return;
    const qreal dpr = image.devicePixelRatio();
    if (image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            line[x] = qRgba(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c), qAlpha(c));
        }
    }
    image.setDevicePixelRatio(dpr);
}
