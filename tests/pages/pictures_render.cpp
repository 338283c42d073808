// Renders pictures for the repository (not part of the program):
//   pictures_render jpeg <in.svg> <out.jpeg or .png> <width> <height> <quality>
//   pictures_render gif <out.gif> <frame delay in ms> <frame.svg>...
//   pictures_render sheet <out folder> <scale>
// "sheet" draws every built-in picture on a light and a dark ground, one hundred to a page, so
// the whole set can be looked over at once.

#include "BundledFonts.h"
#include "ResourceImages.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

QImage renderSvg(const QString &path, QSize size = QSize())
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return QImage();
    if (!size.isValid())
        size = renderer.defaultSize();
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p);
    return img;
}

// Handles "jpeg". The arguments are the input SVG, the output path, the width, the height and the
// quality. It returns 2 when fewer than five are given, 1 when rendering or saving fails, and 0
// otherwise. An output name ending in .png (any case) is saved as PNG; any other name is saved as
// JPEG.
int writeJpeg(const QStringList &args)
{
    if (args.size() < 5)
        return 2;
    QImage img = renderSvg(args[0], QSize(args[2].toInt(), args[3].toInt()));
    if (img.isNull())
        return 1;
    const bool png = args[1].endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
    // Converting to RGB32 drops the alpha channel, so the saved picture is opaque whichever format
    // is chosen.
    return img.convertToFormat(QImage::Format_RGB32).save(args[1], png ? "PNG" : "JPEG", args[4].toInt()) ? 0 : 1;
}

// ---- GIF writing: one palette for all frames, index 0 transparent ------------------------------

class LzwWriter
{
public:
    // The writer appends one frame's LZW image data to out. encode never resets the bit
    // accumulator or the pending block, so each frame needs a fresh writer, as writeGif makes one
    // per frame.
    explicit LzwWriter(QByteArray &out) : m_out(out) {}

    // The dictionary maps a pair (prefix code, next pixel) to a code. A known pair extends the
    // current run; a miss emits the run's code and adds the pair. With minimum code size 8, clear
    // is 256, end is 257, the first new code is 258 and codes start 9 bits wide.
    void encode(const std::vector<quint8> &pixels)
    {
        const int minCodeSize = 8;
        m_out.append(char(minCodeSize));
        const int clear = 1 << minCodeSize, end = clear + 1;
        std::map<std::pair<int, int>, int> dict;
        int next = end + 1;
        m_codeSize = minCodeSize + 1;
        put(clear);
        // For an empty pixel list the prefix stays -1 and the loop does not run, so only clear and
        // end are written.
        int prefix = pixels.empty() ? -1 : pixels[0];
        for (size_t i = 1; i < pixels.size(); ++i) {
            const int c = pixels[i];
            const auto found = dict.find({prefix, c});
            if (found != dict.end()) {
                prefix = found->second;
                continue;
            }
            put(prefix);
            if (next < 4096) {
                dict[{prefix, c}] = next++;
                // The width grows once next passes the current limit. At 9 bits, storing code 511
                // makes next 512, which is not above 512. Storing 512 makes next 513, and from
                // then on codes are 10 bits wide, up to 12.
                if (next > (1 << m_codeSize) && m_codeSize < 12)
                    ++m_codeSize;
            } else {
                put(clear);
                dict.clear();
                next = end + 1;
                m_codeSize = minCodeSize + 1;
            }
            prefix = c;
        }
        // The last pending run is still unwritten after the loop.
        if (prefix >= 0)
            put(prefix);
        put(end);
        // Leftover bits below a full byte are written as one last byte, with the unused high bits
        // zero.
        if (m_bits > 0)
            byte(quint8(m_acc & 0xff));
        flushBlock();
        // A zero-length sub-block ends the frame's image data.
        m_out.append(char(0));
    }

private:
    // Codes are packed low bit first. For example, clear (256, 9 bits) emits byte 0 and keeps 1
    // bit. Then code 65 makes the accumulator 131 with 10 bits, which emits byte 131 and keeps 2
    // zero bits.
    void put(int code)
    {
        m_acc |= quint32(code) << m_bits;
        m_bits += m_codeSize;
        while (m_bits >= 8) {
            byte(quint8(m_acc & 0xff));
            m_acc >>= 8;
            m_bits -= 8;
        }
    }
    // A sub-block's one-byte length counts at most 255, so the block is flushed when it reaches
    // that size.
    void byte(quint8 b)
    {
        m_block.append(char(b));
        if (m_block.size() == 255)
            flushBlock();
    }
    void flushBlock()
    {
        // An empty block writes nothing. This keeps a zero length byte, which would end the data,
        // from appearing mid-stream.
        if (m_block.isEmpty())
            return;
        m_out.append(char(m_block.size()));
        m_out.append(m_block);
        m_block.clear();
    }

    QByteArray &m_out;
    QByteArray m_block;
    quint32 m_acc = 0;
    int m_bits = 0;
    int m_codeSize = 9;
};

// GIF's 16-bit fields are stored low byte first.
void le16(QByteArray &out, int v)
{
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

// Handles "gif". The arguments are the output path, the frame delay in milliseconds, and one or
// more SVG frames. It returns 2 for fewer than three arguments, and 1 when a frame fails to render
// or the file cannot be opened. The canvas takes the first frame's size.
int writeGif(const QStringList &args)
{
    if (args.size() < 3)
        return 2;
    const QString outPath = args[0];
    // GIF delays count hundredths of a second, so 100 ms becomes 10. Anything under 30 ms, for
    // example 15 → 1, is raised to 2.
    const int delay = std::max(2, args[1].toInt() / 10);
    std::vector<QImage> frames;
    for (int i = 2; i < args.size(); ++i) {
        QImage f = renderSvg(args[i]).convertToFormat(QImage::Format_ARGB32);
        if (f.isNull())
            return 1;
        frames.push_back(f);
    }
    const QSize size = frames.front().size();

    // The 255 most used colours (at 5 bits a channel) become the palette.
    QHash<quint32, int> counts;
    for (const QImage &f : frames)
        for (int y = 0; y < f.height(); ++y)
            for (int x = 0; x < f.width(); ++x) {
                const QRgb p = f.pixel(x, y);
                // Only pixels at least half opaque are counted; the more transparent ones map to
                // index 0.
                if (qAlpha(p) >= 128)
                    ++counts[(qRed(p) >> 3) << 10 | (qGreen(p) >> 3) << 5 | (qBlue(p) >> 3)];
            }
    std::vector<std::pair<int, quint32>> ranked;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        ranked.push_back({it.value(), it.key()});
    // Equal counts are ordered by key, so the same frames always give the same palette.
    std::sort(ranked.begin(), ranked.end(), [](auto a, auto b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
    // Entry 0 is held for transparency, so at most 255 ranked colours follow. Each is widened back
    // to 8 bits, e.g. 25 * 255 / 31 = 205.
    std::vector<QRgb> palette{qRgb(0, 0, 0)};
    for (size_t i = 0; i < ranked.size() && palette.size() < 256; ++i) {
        const quint32 k = ranked[i].second;
        palette.push_back(qRgb(((k >> 10) & 31) * 255 / 31, ((k >> 5) & 31) * 255 / 31, (k & 31) * 255 / 31));
    }
    // The header declares 256 entries, so the table is padded to that length.
    while (palette.size() < 256)
        palette.push_back(qRgb(0, 0, 0));
    QHash<QRgb, quint8> nearest;
    // A pixel under half opacity maps to index 0. Any other pixel gets the nearest of entries 1 to
    // 255 by squared RGB distance, cached per opaque colour, so a visible pixel never becomes
    // transparent.
    auto indexOf = [&](QRgb p) -> quint8 {
        if (qAlpha(p) < 128)
            return 0;
        const QRgb key = p | 0xff000000;
        const auto known = nearest.constFind(key);
        if (known != nearest.constEnd())
            return known.value();
        int best = 1, bestDist = INT_MAX;
        for (int i = 1; i < 256; ++i) {
            const int dr = qRed(p) - qRed(palette[i]), dg = qGreen(p) - qGreen(palette[i]),
                      db = qBlue(p) - qBlue(palette[i]);
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDist) {
                bestDist = d;
                best = i;
            }
        }
        nearest.insert(key, quint8(best));
        return quint8(best);
    };

    // Header, then the screen descriptor: width, height, the flags byte, background index 0 and
    // aspect byte 0, followed by the 768-byte colour table.
    QByteArray out("GIF89a");
    le16(out, size.width());
    le16(out, size.height());
    out.append(char(0xf7)); // global colour table of 256 entries
    out.append(char(0));
    out.append(char(0));
    for (QRgb c : palette) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    out.append(QByteArray::fromHex("21ff0b4e45545343415045322e300301000000")); // loop for ever
    // Each frame gets a graphic control block (delay, transparency), then an image descriptor
    // covering the whole canvas from 0,0, then its compressed indices.
    for (const QImage &f : frames) {
        out.append(QByteArray::fromHex("21f904"));
        out.append(char(0x09)); // restore to background, transparent index given
        le16(out, delay);
        // Transparent colour index 0, then the extension's block terminator.
        out.append(char(0));
        out.append(char(0));
        out.append(char(0x2c));
        le16(out, 0);
        le16(out, 0);
        le16(out, size.width());
        le16(out, size.height());
        // No local colour table, not interlaced: every frame uses the global palette.
        out.append(char(0));
        std::vector<quint8> pixels;
        pixels.reserve(size_t(size.width()) * size.height());
        for (int y = 0; y < f.height(); ++y)
            for (int x = 0; x < f.width(); ++x)
                pixels.push_back(indexOf(f.pixel(x, y)));
        LzwWriter(out).encode(pixels);
    }
    // The trailer byte ends the file.
    out.append(char(0x3b));
    QFile file(outPath);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(out);
    return 0;
}

// ---- Contact sheet -------------------------------------------------------------------------------

bool isDarkInk(const QImage &img)
{
    // Returns true only if the picture has at least one visible pixel and every visible pixel has
    // red+green+blue of at most 30. A fully transparent picture gives false.
    bool inked = false;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (qAlpha(p) == 0)
                continue;
            if (qRed(p) + qGreen(p) + qBlue(p) > 30)
                return false;
            inked = true;
        }
    return inked;
}

// Handles "sheet". The arguments are the output folder and a scale; a scale that is not a positive
// number becomes 1. It returns 2 for fewer than two arguments and 1 when a sheet cannot be saved.
int writeSheets(const QStringList &args)
{
    if (args.size() < 2)
        return 2;
    const QString folder = args[0];
    const qreal scale = args[1].toDouble() > 0 ? args[1].toDouble() : 1.0;
    loadBundledFonts();
    auto &images = ResourceImages::instance();
    images.setImagesFolder(QString());
    const QStringList names = images.builtInNames();
    const int cols = 10, rows = 10, cellW = 120, cellH = 92, box = 40;
    QDir().mkpath(folder);
    // Old sheets are removed first, so a shorter set of pictures leaves no stale pages behind.
    for (const QString &old : QDir(folder).entryList({QStringLiteral("sheet-*.png")}))
        QFile::remove(QDir(folder).filePath(old));
    const int perPage = cols * rows;
    for (int page = 0; page * perPage < names.size(); ++page) {
        const int count = std::min<int>(perPage, int(names.size()) - page * perPage);
        // Only used rows are drawn. For example, 23 pictures on the last page take 3 rows, which
        // makes the sheet 1200 by 276 logical pixels.
        const QSize logical(cols * cellW, ((count + cols - 1) / cols) * cellH);
        QImage sheet((QSizeF(logical) * scale).toSize(), QImage::Format_RGB32);
        // With the device pixel ratio set, painting uses logical coordinates while the image holds
        // scale times as many pixels.
        sheet.setDevicePixelRatio(scale);
        sheet.fill(QColor(0xfafafa));
        QPainter p(&sheet);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QFont font(QStringLiteral("Inter Display"));
        font.setPixelSize(10);
        p.setFont(font);
        for (int i = 0; i < count; ++i) {
            const QString file = names[page * perPage + i];
            // GIF and JPEG entries keep their extension. Other names drop it, so "door.svg"
            // becomes "door".
            const QString name = file.endsWith(QLatin1String(".gif")) || file.endsWith(QLatin1String(".jpeg"))
                                     ? file
                                     : QFileInfo(file).completeBaseName();
            const int x = (i % cols) * cellW, y = (i / cols) * cellH;
            const QRect light(x + 6, y + 6, 52, 60), dark(x + 62, y + 6, 52, 60);
            p.fillRect(light, QColor(0xffffff));
            p.fillRect(dark, QColor(0x263238));
            QSize natural = images.naturalSize(name);
            QSize fit = natural.scaled(box, box, Qt::KeepAspectRatio).expandedTo(QSize(1, 3));
            if (fit.isEmpty())
                fit = QSize(box, box);
            const QImage pic = images.image(name, fit, scale);
            // Pictures in the one dark ink are tinted by the program; on the dark ground they are
            // shown inverted, as the program shows them there.
            QImage onDark = pic;
            if (isDarkInk(pic))
                ResourceImages::invert(onDark);
            // For a fit of 40 by 20, the offset is (-19, 16). The picture is centred across the
            // swatch and sits 6 pixels down plus half the box's unused height.
            const QPoint offset(-fit.width() / 2 + 1, 6 + (box - fit.height()) / 2);
            p.drawImage(QRect(QPoint(light.center().x(), light.top()) + offset, fit), pic);
            p.drawImage(QRect(QPoint(dark.center().x(), dark.top()) + offset, fit), onDark);
            p.setPen(QColor(0x37474f));
            p.drawText(QRect(x, y + 68, cellW, 20), Qt::AlignHCenter | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(name, Qt::ElideMiddle, cellW - 4));
            // Dropping cached renderings after each picture keeps the cache from holding the whole
            // set at once.
            images.clearCache();
        }
        p.end();
        // Pages are numbered from 1 with two digits: sheet-01.png, sheet-02.png and so on.
        const QString out = QDir(folder).filePath(QStringLiteral("sheet-%1.png").arg(page + 1, 2, 10, QLatin1Char('0')));
        if (!sheet.save(out))
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The application object must exist before fonts, SVG rendering or painting are used.
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: pictures_render jpeg|gif|sheet ...\n");
        return 2;
    }
    const QString command = args.takeFirst();
    if (command == QLatin1String("jpeg"))
        return writeJpeg(args);
    if (command == QLatin1String("gif"))
        return writeGif(args);
    if (command == QLatin1String("sheet"))
        return writeSheets(args);
    // An unknown command exits with 2, the same code as a usage error.
    return 2;
}
