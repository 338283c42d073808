#include "LocalImageCache.h"

#include <QPointer>

#include "Log.h"
#include "ResourceImages.h"
#include "Settings.h"
#include "Helpers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QUrl>

namespace {

LocalImageCache *g_localImages = nullptr;

const char kMovieName[] = "localImagePlayer";

bool withinLimits(QSize s)
{
    return s.width() > 0 && s.height() > 0 && s.width() <= LocalImageCache::kMaxSide &&
           s.height() <= LocalImageCache::kMaxSide && qint64(s.width()) * s.height() <= LocalImageCache::kMaxPixels;
}

// Decodes from a reader whose header was not yet looked at. A picture that claims a size beyond
// the limits is not decoded at all.
QImage decode(QImageReader &reader)
{
    if (!reader.canRead())
        return QImage();
    const QSize claimed = reader.size();
    if (claimed.isValid() && !withinLimits(claimed))
        return QImage();
    QImage img;
    if (!reader.read(&img) || !withinLimits(img.size()))
        return QImage();
    return img;
}

QByteArray readBounded(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > LocalImageCache::kMaxFileBytes)
        return QByteArray();
    return f.readAll();
}

// A GIF of more than one frame whose size is within the limits.
bool isAnimatedFile(const QString &path)
{
    QImageReader reader(path);
    return reader.canRead() && reader.format() == "gif" && reader.supportsAnimation() && reader.imageCount() > 1 &&
           withinLimits(reader.size()) && QFileInfo(path).size() <= LocalImageCache::kMaxFileBytes;
}

// A picture name from the configuration stays inside the picture folders.
bool isSafeName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1String("..")) && !name.startsWith(QLatin1Char(':'));
}

// The demonstrations' pictures are built in.
QString demoPictureName(int id)
{
    switch (id) {
    case 100001:
    case 19:
    case 22:
        return QStringLiteral("krullenrechts");
    case 100002:
        return QStringLiteral("darklinnen");
    case 100003:
        return QStringLiteral("tegels");
    case 100004:
        return QStringLiteral("curtains");
    case 16:
    case 20:
        return QStringLiteral("linen4");
    case 18:
    case 21:
        return QStringLiteral("linen6");
    case 400001:
    case 400019:
        return QStringLiteral("demo1_floorplan");
    case 300011:
        return QStringLiteral("demo1_icon_fp");
    case 400007:
        return QStringLiteral("demo1_bedroom");
    case 400009:
    case 400015:
        return QStringLiteral("demo1_kitchen");
    case 400011:
        return QStringLiteral("demo1_living");
    case 400016:
        return QStringLiteral("demo2_officefp");
    default:
        if (id >= 100005 && id <= 100010)
            return QStringLiteral("linen%1").arg(id - 100004);
        return QString();
    }
}

} // namespace

LocalImageCache::LocalImageCache(Controller *controller, QObject *parent) : QObject(parent), m_controller(controller ? controller : Controller::instance())
{
    g_localImages = this;
    if (m_controller) {
        // The controller reconciled the account's list file with a new layout: read it and fetch.
        // The configuration answer that brought the layout took the senders off every pending
        // request, so a fetch under way will never report back: it is started again.
        m_controller->onImagesChanged = [this] {
            dropFetch();
            load();
            tryLoadNextImage();
        };
        // Pictures named by an address come through the controller's HTTP calls. A fetch that
        // was dropped meanwhile (account switch, new list) takes nothing from its answer.
        onLoadURL = [this](const ImageInfo &entry) {
            QPointer<LocalImageCache> self(this);
            const int id = entry.identifier;
            const quint64 serial = ++m_urlFetchSerial;
            m_controller->getImageByUrl(entry.loadUrl, [self, id, serial](bool ok, const QByteArray &data, const QByteArray &) {
                if (!self || serial != self->m_urlFetchSerial)
                    return;
                if (!ok) {
                    self->imageFetchFailed(id);
                    return;
                }
                self->parseData(id, data);
                if (self && self->m_controller && self->m_controller->layout)
                    self->m_controller->layout->refreshImages();
            });
        };
    }
}

LocalImageCache::~LocalImageCache()
{
    if (m_controller) {
        m_controller->removeAllSenders(this);
        m_controller->onImagesChanged = nullptr;
    }
    if (g_localImages == this)
        g_localImages = nullptr;
}

LocalImageCache *LocalImageCache::instance()
{
    return g_localImages;
}

int LocalImageCache::account() const
{
    return m_controller ? m_controller->prefs.accountNumber : -1;
}

int LocalImageCache::profile() const
{
    const Settings *a = m_controller ? m_controller->currentAccount() : nullptr;
    return a ? a->Profile : 0;
}

bool LocalImageCache::demoMode() const
{
    return m_controller && m_controller->demo > 0;
}

QString LocalImageCache::fileOf(const ImageInfo &e) const
{
    return ImageInfoList::imageFileName(account(), e);
}

ImageInfo *LocalImageCache::entryOf(int id)
{
    return m_list.findImageInfo(id);
}

const ImageInfo *LocalImageCache::findImageInfo(int identifier) const
{
    return const_cast<ImageInfoList &>(m_list).findImageInfo(identifier);
}

bool LocalImageCache::matchesFetch(const ImageInfo &e) const
{
    return m_fetch && m_fetch->account == account() && m_fetch->identifier == e.identifier &&
           m_fetch->profile == e.profile && m_fetch->version == e.version && m_fetch->itype == e.itype;
}

std::optional<int> LocalImageCache::fetching() const
{
    return m_fetch ? std::optional<int>(m_fetch->identifier) : std::nullopt;
}

void LocalImageCache::dropFetch()
{
    // The request may still be pending; its answer must not reach this cache any more.
    if (m_controller)
        m_controller->removeAllSenders(this);
    ++m_urlFetchSerial;
    m_fetch.reset();
}

void LocalImageCache::restartFetching()
{
    if (m_fetch)
        for (ImageInfo &e : m_list.info)
            if (e.identifier == m_fetch->identifier && !e.loaded)
                e.loading = false;
    dropFetch();
    tryLoadNextImage();
}

// ---- The list --------------------------------------------------------------------------------

void LocalImageCache::load()
{
    const int ac = account();
    if (m_fetch && m_fetch->account != ac)
        dropFetch();
    if (ac < 0) {
        m_list.info.clear();
        return;
    }
    QString error;
    if (!m_list.loadFromFile(ImageInfoList::listFileName(ac), &error))
        writeLog(QStringLiteral("LocalImage: picture list damaged, kept what could be read: ") + error);
    for (ImageInfo &e : m_list.info) {
        // A picture whose file went missing (a cleaned data folder) is fetched again rather than
        // staying blank until the layout changes its version.
        if (e.loaded && !QFileInfo::exists(fileOf(e)))
            e.loaded = false;
    }
    // The fetch under way still counts as one: no second fetch starts beside it.
    if (m_fetch) {
        if (ImageInfo *e = entryOf(m_fetch->identifier); e && matchesFetch(*e) && !e->loaded)
            e->loading = true;
    }
}

void LocalImageCache::save()
{
    const int ac = account();
    if (ac >= 0)
        m_list.saveToFile(ImageInfoList::listFileName(ac));
}

void LocalImageCache::processImageArray(const std::vector<ImageInfo> &newInfo)
{
    const int ac = account();
    if (ac < 0)
        return;
    m_list.processImageArray(newInfo, profile(), ac);
    tryLoadNextImage();
}

void LocalImageCache::removeImage(int identifier)
{
    const int ac = account();
    if (ac < 0)
        return;
    m_list.removeImage(ac, identifier);
    save();
}

void LocalImageCache::tryLoadNextImage()
{
    // A fetcher that answers at once calls back into here; the loop below carries on instead.
    if (m_fetch || m_inTryLoad)
        return;
    m_inTryLoad = true;
    const int ac = account();
    while (!m_fetch && ac >= 0) {
        auto it = std::find_if(m_list.info.begin(), m_list.info.end(),
                               [](const ImageInfo &e) { return !e.loaded && !e.loading; });
        if (it == m_list.info.end())
            break;
        it->loading = true;
        m_fetch = Fetch{ac, it->profile, it->identifier, it->version, it->itype};
        const ImageInfo entry = *it;
        if (entry.loadUrl.isEmpty()) {
            if (!m_controller) {
                m_fetch.reset();
                continue;
            }
            m_controller->getLocalImage(entry.profile, entry.identifier, this);
            continue;
        }
        if (!isWebAddress(QUrl(entry.loadUrl)) || !onLoadURL) {
            writeLog(QStringLiteral("LocalImage: picture %1 has an address that cannot be fetched").arg(entry.identifier));
            m_fetch.reset();
            continue;
        }
        onLoadURL(entry);
    }
    m_inTryLoad = false;
}

void LocalImageCache::answerReceived(int toDo, bool ok, int, const QString &, const QByteArray &data, int nid,
                                  const QString &)
{
    if (toDo != 51)
        return;
    if (ok)
        parseData(nid, data);
    else
        imageFetchFailed(nid);
}

void LocalImageCache::imageFetchFailed(int id)
{
    if (!m_fetch || m_fetch->identifier != id)
        return;
    writeLog(QStringLiteral("LocalImage: picture %1 could not be fetched").arg(id));
    m_fetch.reset();
    tryLoadNextImage();
}

void LocalImageCache::parseData(int id, QIODevice *ms)
{
    QByteArray data;
    if (ms && ms->seek(0))
        data = ms->read(kMaxFileBytes + 1);
    parseData(id, data);
}

// Only the picture that was asked for is stored, and only while its entry is still the same
// (account, profile, version, type): an answer that arrives after the layout changed the picture
// would otherwise be kept under the new version. Bytes that do not decode as a picture are not
// stored: the entry is skipped like a failed fetch and tried again when the list is next read,
// instead of counting as loaded and staying blank for good.
void LocalImageCache::parseData(int id, const QByteArray &data)
{
    if (!m_fetch || m_fetch->identifier != id)
        return;
    ImageInfo *e = entryOf(id);
    const bool current = e && matchesFetch(*e);
    m_fetch.reset();
    if (current) {
        if (data.size() > kMaxFileBytes || parseDataToBitmap(data).isNull()) {
            writeLog(QStringLiteral("LocalImage: picture %1 is no readable picture, skipped").arg(id));
        } else {
            const QString fn = fileOf(*e);
            QDir().mkpath(QFileInfo(fn).absolutePath());
            QSaveFile f(fn);
            if (f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.commit()) {
                e->loaded = true;
                e->loading = false;
            } else {
                writeLog(QStringLiteral("LocalImage: picture %1 not stored: ").arg(id) + f.errorString());
            }
        }
    }
    save();
    tryLoadNextImage();
}

// ---- Bitmaps ---------------------------------------------------------------------------------

QString LocalImageCache::storedFile(int id, int itype) const
{
    const ImageInfo *e = findImageInfo(id);
    if (!e || e->itype != itype || account() < 0)
        return QString();
    return fileOf(*e);
}

QImage LocalImageCache::getImage(int id, int itype) const
{
    if (demoMode()) {
        const QString name = demoPictureName(id);
        return name.isEmpty() ? QImage() : getResourceImage(name);
    }
    const QString fn = storedFile(id, itype);
    if (fn.isEmpty())
        return QImage();
    return parseDataToBitmap(readBounded(fn));
}

std::unique_ptr<QMovie> LocalImageCache::getMovie(int id, int itype) const
{
    const QString fn = storedFile(id, itype);
    if (fn.isEmpty() || !isAnimatedFile(fn))
        return nullptr;
    auto player = std::make_unique<QMovie>(fn);
    if (!player->isValid())
        return nullptr;
    return player;
}

void LocalImageCache::setImageToImage(QLabel *im, int id, int itype) const
{
    if (!im)
        return;
    const QString fn = storedFile(id, itype);
    if (fn.isEmpty())
        return;
    auto *player = im->findChild<QMovie *>(QLatin1String(kMovieName), Qt::FindDirectChildrenOnly);
    if (QFileInfo::exists(fn) && isAnimatedFile(fn)) {
        if (!player) {
            player = new QMovie(im); // the label owns its player
            player->setObjectName(QLatin1String(kMovieName));
        }
        player->stop();
        player->setFileName(fn);
        im->setMovie(player);
        player->start();
        return;
    }
    if (player)
        player->stop();
    const QImage img = parseDataToBitmap(readBounded(fn));
    if (img.isNull())
        im->clear();
    else
        im->setPixmap(QPixmap::fromImage(img));
}

QImage LocalImageCache::getResourceImage(const QString &name, QSize size, qreal dpr) const
{
    if (!isSafeName(name))
        return QImage();
    return ResourceImages::instance().image(name, size, dpr);
}

QImage LocalImageCache::getIcon(int nr, int id, bool inv, QSize size, qreal dpr) const
{
    QImage img;
    if (nr >= 1 && nr <= 998) {
        img = getResourceImage(QStringLiteral("IM") + QString::number(nr).rightJustified(3, QLatin1Char('0')), size, dpr);
    } else if (nr == 999 && id > 0) {
        img = scaleBitmap(getImage(id, 1));
    }
    if (inv)
        invertBitmap(img);
    return img;
}

QImage LocalImageCache::imageNamedOfColor(const QString &n, QRgb c, QSize size, qreal dpr) const
{
    if (!isSafeName(n))
        return QImage();
    return ResourceImages::instance().imageOfColor(n, c, size, dpr);
}

void LocalImageCache::colorBitmap(QImage &bmp, QRgb rgb)
{
    ResourceImages::colorize(bmp, rgb);
}

void LocalImageCache::invertBitmap(QImage &bmp)
{
    ResourceImages::invert(bmp);
}

QImage LocalImageCache::scaleBitmap(const QImage &bmp)
{
    if (bmp.isNull())
        return QImage();
    const int side = std::min(std::max(bmp.width(), bmp.height()), 100);
    QImage out(side, side, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(0, 0, side, side), bmp);
    return out;
}

QImage LocalImageCache::parseDataToBitmap(const QByteArray &data, const QString &)
{
    if (data.isEmpty() || data.size() > kMaxFileBytes)
        return QImage();
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer);
    return decode(reader);
}

// ---- Account files ---------------------------------------------------------------------------

void LocalImageCache::clearImagesOfAccount(int account)
{
    QFile::remove(ImageInfoList::listFileName(account));
}

void LocalImageCache::switchAccountImages(int ac1, int ac2)
{
    if (ac1 == ac2)
        return;
    if (m_fetch && (m_fetch->account == ac1 || m_fetch->account == ac2))
        dropFetch();
    const QString a = ImageInfoList::listFileName(ac1);
    const QString b = ImageInfoList::listFileName(ac2);
    const QString tmp = QDir(getDataDir()).filePath(QStringLiteral("ImageInfo.dxt"));
    // Left over from an interrupted swap, the temporary names belong to no account.
    QFile::remove(tmp);
    QFile::rename(a, tmp);
    QFile::rename(b, a);
    QFile::rename(tmp, b);

    QDir images(QDir(getDataDir()).filePath(QStringLiteral("LImages")));
    const QString fa = QStringLiteral("a%1").arg(ac1);
    const QString fb = QStringLiteral("a%1").arg(ac2);
    const QString ft = QStringLiteral("axt");
    if (images.exists(ft))
        QDir(images.filePath(ft)).removeRecursively();
    images.rename(fa, ft);
    images.rename(fb, fa);
    images.rename(ft, fb);
}
