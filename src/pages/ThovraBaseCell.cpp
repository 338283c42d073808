/*
 * Draws and drives one list cell of a page: two text labels and up to two end widgets (boxes) laid
 * out across a body, plus a cached blurred shadow, a selection colour animation and long-tap
 * detection. Painting depends on DesignOne. Design one draws a shaped body with a shadow and
 * animates the background, text and icon tints. The classic look fills rectangles and flashes one
 * colour that goes back at once. doLayout runs after height changes, right-text changes and box
 * placement; it places the boxes first and gives the labels the rest. A press arms a shared
 * long-tap timer, and a release inside the cell that did not become a long tap calls SelectCell,
 * which may start the animation.
 */
#include "ThovraBaseCell.h"

#include "IhovraPage.h"
#include "LocalImage.h"
#include "ThovraPageComponent.h"
#include "hovraBase.h"
#include "hovraLang.h"

#include <QCache>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <array>
#include <cstring>
#include <memory>

namespace {

QColor argb(TColor c) { return QColor::fromRgba(c); }

// Each 8-bit channel (alpha at bit 24, then red, green, blue) is mixed on its own with rounding; t
// 0 gives a and t 1 gives b. For example, channels 0x00 and 0xFF at t 0.5 give int(0 + 127.5 +
// 0.5) = 128.
TColor lerp(TColor a, TColor b, double t)
{
    auto ch = [&](int shift) {
        const int x = int((a >> shift) & 0xFF), y = int((b >> shift) & 0xFF);
        // qBound keeps each channel within 0..255 even when t lies outside 0..1.
        return TColor(qBound(0, int(x + (y - x) * t + 0.5), 255)) << shift;
    };
    return ch(24) | ch(16) | ch(8) | ch(0);
}

// A soft shadow of a cell shape, blurred once per size, shape and colour and then reused by
// every cell that has the same look.
constexpr int kShadowBlur = 6;

// Blurs an alpha mask in place: two box passes each way (close to a Gaussian), with running sums.
void boxBlurAlpha(std::vector<quint8> &a, int w, int h, int radius)
{
    // A radius below 1 or an empty size leaves the mask unchanged.
    if (radius < 1 || w <= 0 || h <= 0)
        return;
    // Each row or column is copied first, so a pass reads the original values while it writes the
    // blurred ones into the same buffer.
    std::vector<quint8> line(size_t(qMax(w, h)));
    const int div = 2 * radius + 1;
    auto pass = [&](quint8 *base, int n, int stride) {
        for (int i = 0; i < n; ++i)
            line[size_t(i)] = base[i * stride];
        int sum = 0;
        // The first window clamps indices to the ends, so edge pixels repeat past the border; with
        // radius 2 at i 0 the sum is three times line[0] plus line[1] and line[2].
        for (int i = -radius; i <= radius; ++i)
            sum += line[size_t(qBound(0, i, n - 1))];
        for (int i = 0; i < n; ++i) {
            base[i * stride] = quint8(sum / div);
            // Slides the window one step: the entering pixel (clamped to n-1) is added and the
            // leaving one (clamped to 0) is dropped, so each pixel costs two operations whatever
            // the radius.
            sum += line[size_t(qMin(n - 1, i + radius + 1))] - line[size_t(qMax(0, i - radius))];
        }
    };
    // Two rounds of a horizontal then a vertical pass; rows are contiguous (stride 1), and columns
    // step by the row width w.
    for (int k = 0; k < 2; ++k) {
        for (int y = 0; y < h; ++y)
            pass(a.data() + size_t(y) * size_t(w), w, 1);
        for (int x = 0; x < w; ++x)
            pass(a.data() + x, h, w);
    }
}

// What a shadow picture depends on.
struct ShadowKey
{
    int width, height, tag;
    bool cutCorners;
    double radius;
    TColor color;
    qreal dpr;
    // The global scale factor is part of the key, so shadows are made again after it changes.
    double gsf;
    // The defaulted comparison compares every field, and qHash below hashes the same fields, so
    // equal keys hash alike.
    bool operator==(const ShadowKey &) const = default;
};

size_t qHash(const ShadowKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.width, k.height, k.tag, k.cutCorners, k.radius, k.color, k.dpr, k.gsf);
}

ShadowKey shadowKey(const hDesign::CellShape &shape, QSize size, TColor color, qreal dpr)
{
    return {size.width(), size.height(), shape.tag, shape.cutCorners, shape.radius, color, dpr, hDesign::scaleFactor()};
}

// Kept as images, not pixmaps: the cache lives until the program ends, and pixmaps must not
// outlive the application object.
QImage shadowImage(const hDesign::CellShape &shape, QSize size, TColor color, qreal dpr)
{
    // Every insert here uses QCache's default cost of 1, so at most 64 shapes are kept.
    static QCache<ShadowKey, QImage> cache(64);
    const ShadowKey key = shadowKey(shape, size, color, dpr);
    // QImage is implicitly shared, so returning the cached picture does not copy its pixels.
    if (QImage *p = cache.object(key))
        return *p;
    // The padding of twice the blur on each side leaves room for the blur to fade out; a 100x80
    // body gives a 124x104 picture in logical units.
    const int pad = 2 * kShadowBlur;
    const QSize full(size.width() + 2 * pad, size.height() + 2 * pad);
    // The shape is drawn as a mask of one byte a pixel, blurred, then coloured.
    QImage mask((QSizeF(full) * dpr).toSize(), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.translate(pad, pad);
        p.fillPath(hDesign::cellShapePath(shape, QSizeF(size)), Qt::black);
        // Where the group goes on (above or below this cell) the shape goes on too: the shadow
        // must not fade there, or the seams between the cells of a group would show.
        if (!(shape.tag & 1))
            p.fillRect(QRectF(0, -pad, size.width(), pad), Qt::black);
        if (!(shape.tag & 2))
            p.fillRect(QRectF(0, size.height(), size.width(), pad), Qt::black);
    }
    const int w = mask.width(), h = mask.height();
    // QImage scanlines can be padded past the width, so the rows are copied into a tightly packed
    // buffer that the blur can index as y*w+x.
    std::vector<quint8> alpha(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(alpha.data() + size_t(y) * size_t(w), mask.constScanLine(y), size_t(w));
    // The blur radius is in device pixels: 3 at dpr 1 and 6 at dpr 2, never below 1.
    boxBlurAlpha(alpha, w, h, qMax(1, int(kShadowBlur * dpr / 2)));
    // The shadow colour's alpha scales the mask; one premultiplied pixel for each mask value.
    std::array<QRgb, 256> pixel;
    // A lookup table turns each mask value into a final pixel; with a colour alpha of 128, mask
    // 255 gives alpha 128 and mask 64 gives alpha 32.
    const int ca = qAlpha(color);
    for (int a = 0; a < 256; ++a)
        pixel[size_t(a)] = qPremultiply(qRgba(qRed(color), qGreen(color), qBlue(color), a * ca / 255));
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        const quint8 *in = alpha.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x)
            row[x] = pixel[in[x]];
    }
    // Setting the device pixel ratio makes the image draw at its logical size.
    img.setDevicePixelRatio(dpr);
    // The cache owns a separate QImage object that shares its pixels with the returned one.
    cache.insert(key, new QImage(img));
    return img;
}

// Draws a picture over target in nine slices: the corners as they are, the edges and the
// middle stretched. margin is the corner size in the target's units.
void drawNineSlice(QPainter &p, const QRect &target, const QImage &img, int margin)
{
    const qreal dpr = img.devicePixelRatio();
    const int sw = img.width(), sh = img.height();
    // Source cut points are in device pixels, so the margin is scaled by the image's ratio while
    // the target stays in logical units.
    const int sm = qRound(margin * dpr);
    const int xs[4] = {0, sm, sw - sm, sw}, ys[4] = {0, sm, sh - sm, sh};
    // Target cut points: a 300-wide target with margin 50 gives 0, 50, 250 and 300, so the corners
    // keep 50 pixels and the middle stretches over 200.
    const int xt[4] = {target.left(), target.left() + margin, target.right() + 1 - margin, target.right() + 1};
    const int yt[4] = {target.top(), target.top() + margin, target.bottom() + 1 - margin, target.bottom() + 1};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const QRect t(QPoint(xt[i], yt[j]), QPoint(xt[i + 1] - 1, yt[j + 1] - 1));
            const QRect src(QPoint(xs[i], ys[j]), QPoint(xs[i + 1] - 1, ys[j + 1] - 1));
            // Slices of zero size are skipped, for example when the margin is wider than half of
            // the target.
            if (!t.isEmpty() && !src.isEmpty())
                p.drawImage(t, img, src);
        }
}

// Draws the shadow of a cell body. The shadow is made once for a small shape with the same
// corners and stretched between them (nine slices), so bodies of every width and height share
// one blurred picture per look.
void drawShadow(QPainter &p, const hDesign::CellShape &shape, const QRect &body, TColor color, qreal dpr)
{
    const int pad = 2 * kShadowBlur;
    // The part of each side the corners and the blur around them reach.
    const int corner = qCeil(qMax(shape.radius * hDesign::scaleFactor(), 24.0)) + 2 * kShadowBlur;
    const QSize source(2 * corner + 2, 2 * corner + 2);
    // The picture starts a padding's width left of and above the body but 2 pixels lower, so the
    // shadow falls slightly below the body.
    const QPoint origin = body.topLeft() - QPoint(pad, pad - 2);
    // A body no larger than the source shape in either direction gets a shadow of its own exact
    // size, since nine slices would have no middle to stretch.
    if (body.width() <= source.width() || body.height() <= source.height()) {
        p.drawImage(origin, shadowImage(shape, body.size(), color, dpr));
        return;
    }
    // The stretched shadow of each body size is kept too: the cells of a page share a few
    // sizes, and one picture is drawn faster than nine stretched slices.
    static QCache<ShadowKey, QImage> composed(8 * 1024 * 1024);
    const ShadowKey key = shadowKey(shape, body.size(), color, dpr);
    if (const QImage *done = composed.object(key)) {
        p.drawImage(origin, *done);
        return;
    }
    const QSize full = body.size() + QSize(2 * pad, 2 * pad);
    auto image = std::make_unique<QImage>((QSizeF(full) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image->setDevicePixelRatio(dpr);
    image->fill(Qt::transparent);
    {
        QPainter q(image.get());
        // Source composition copies slice pixels as they are instead of blending them onto the
        // transparent fill.
        q.setCompositionMode(QPainter::CompositionMode_Source);
        // Margin corner+pad covers each corner with its blur, so only the 2-pixel middle strip of
        // the source is stretched across the body.
        drawNineSlice(q, QRect(QPoint(0, 0), full), shadowImage(shape, source, color, dpr), corner + pad);
    }
    // The image is drawn before it goes into the cache, because QCache::insert may delete an
    // object at once when its cost is too high.
    p.drawImage(origin, *image);
    const qsizetype bytes = image->sizeInBytes();
    composed.insert(key, image.release(), bytes);
}

} // namespace

// ---- Long taps ---------------------------------------------------------------------------------

// One press at a time can become a long tap, so every cell shares one timer.
class TLongTapManager : public QObject
{
public:
    // A single instance, created on first use and shared by every cell.
    static TLongTapManager &instance()
    {
        static TLongTapManager m;
        return m;
    }
    void press(ThovraBaseCell *cell, QPoint pos)
    {
        // A new press replaces any earlier pending cell and restarts the timer.
        m_cell = cell;
        m_pos = pos;
        m_timer.start(ThovraBaseCell::kLongTapMs);
    }
    void cancel(ThovraBaseCell *cell)
    {
        // Only the cell that is pending can stop the timer, so another cell's release does not
        // cancel a newer press.
        if (m_cell == cell) {
            m_timer.stop();
            m_cell = nullptr;
        }
    }

private:
    TLongTapManager()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            // The QPointer is null if the cell was destroyed meanwhile. m_cell is cleared before
            // the call, so the handler may arm a new press.
            if (QPointer<ThovraBaseCell> c = m_cell) {
                m_cell = nullptr;
                c->handleLongTap(m_pos);
            }
        });
    }
    QTimer m_timer;
    QPointer<ThovraBaseCell> m_cell;
    QPoint m_pos;
};

// ---- TCellLabel / TCellImage ----------------------------------------------------------------

const TCellLabel::Layout &TCellLabel::laidOut(int width) const
{
    // One layout is cached per label and reused while the width, text and font all stay the same.
    if (m_layout.width == width && m_layout.source == text && m_layout.font == font)
        return m_layout;
    const QFontMetrics fm(font);
    // A name too long for its room is cut at a character, with an ellipsis.
    const QString shown = fm.horizontalAdvance(text) <= width ? text : fm.elidedText(text, Qt::ElideRight, width);
    m_layout.width = width;
    m_layout.source = text;
    m_layout.font = font;
    m_layout.text.setTextFormat(Qt::PlainText);
    m_layout.text.setText(shown);
    // Preparing the static text with the font lays it out once, so later drawStaticText calls
    // reuse it.
    m_layout.text.prepare(QTransform(), font);
    // The size is that of the shown, possibly elided, text, which the painter uses to align it.
    m_layout.size = QSizeF(fm.horizontalAdvance(shown), fm.height());
    return m_layout;
}

int TCellLabel::naturalWidth() const
{
    // An empty label takes no width, so the left label can use the whole row.
    if (text.isEmpty())
        return 0;
    // The margins count for at least 10: margins of 5 and 5 add 10, while 5 and 31 add 36.
    return QFontMetrics(font).horizontalAdvance(text) + qMax(10, margins.left() + margins.right());
}

TCellImage::TCellImage(QWidget *parent) : QWidget(parent)
{
    // Clicks on the picture belong to the cell.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TCellImage::setImage(const QImage &img)
{
    m_image = img;
    // Dropping the tinted copy makes the next paint tint the new image.
    m_tinted = {};
    update();
}

void TCellImage::setTint(TColor c)
{
    // An unchanged tint keeps the cached tinted copy.
    if (c == m_tint)
        return;
    m_tint = c;
    m_tinted = {};
    update();
}

void TCellImage::setInset(QMargins m)
{
    m_inset = m;
    update();
}

void TCellImage::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    const QImage *img = &m_image;
    // A tint of 0 draws the image as it is. Otherwise a tinted ARGB32 copy is made once and reused
    // until the image or the tint changes.
    if (m_tint != 0) {
        if (m_tinted.isNull()) {
            m_tinted = m_image.convertToFormat(QImage::Format_ARGB32);
            TLocalImages::colorBitmap(m_tinted, m_tint);
        }
        img = &m_tinted;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect area = rect().marginsRemoved(m_inset);
    if (area.isEmpty())
        return;
    // The image keeps its aspect ratio inside the inset area and is centred; a 100x50 image in a
    // 40x40 area is drawn 40x20, 10 pixels down.
    QSizeF s = img->deviceIndependentSize();
    s.scale(QSizeF(area.size()), Qt::KeepAspectRatio);
    p.drawImage(QRectF(QPointF(area.x() + (area.width() - s.width()) / 2, area.y() + (area.height() - s.height()) / 2), s),
                *img);
}

// ---- ThovraBaseCell -----------------------------------------------------------------------

ThovraBaseCell::ThovraBaseCell(QWidget *owner, ThovraPageComponent *pc)
    : QWidget(owner), xOwner(owner), pagecomponent(pc)
{
    // A cell without a page component always uses the classic look.
    forceClassic = pc == nullptr;
    FS = hDesign::sharedCellFont();
    if (pc) {
        SF = hDesign::scaleFactor();
        FS = hDesign::sharedCellFont2();
        // A cell counts as a group header only when the component type is exactly "groupheader".
        isHeader = pc->cType == QLatin1String("groupheader");
    }
    leftLabel.font = FS;
    rightLabel.font = FS;
    rightLabel.alignment = Qt::AlignRight | Qt::AlignVCenter;

    // The height comes first, because the label and icon placement below depends on DesignOne and
    // on the height.
    applyHeight();

    const bool d1 = DesignOne();
    // Left label: name, cut at characters; right label: value, sized to its text. Both sit in
    // the middle of the body, level with the icons at either end.
    leftLabel.margins = QMargins(d1 ? int(25 * SF) : 15, 0, 5, 0);
    leftLabel.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    rightLabel.margins = QMargins(5, 0, d1 ? int(31 * SF) : 5, 0);

    BGani.setDuration(300);
    BGani.setStartValue(0.0);
    BGani.setEndValue(1.0);
    BGani.setEasingCurve(QEasingCurve::Linear);
    // Each animation step stores the progress in m_t and tints the icons when either icon end is
    // set. With both ends 0, the 0 passed to tintBoxes restores their default tint.
    connect(&BGani, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_t = v.toDouble();
        const TColor ic = m_icons.from || m_icons.to ? lerp(m_icons.from, m_icons.to, m_t) : 0;
        if (DesignOne())
            tintBoxes(ic);
        update();
    });
    connect(&BGani, &QVariantAnimation::finished, this, [this] { DoAniFinished(); });
    m_reverseTimer.setSingleShot(true);
    connect(&m_reverseTimer, &QTimer::timeout, this, [this] { DelayedReverse(); });

    // setEnabledChanged is used rather than setEnabled, so the label colours are set even when the
    // state matches the default.
    if (pc)
        setEnabledChanged(pc->isEnabled());
}

ThovraBaseCell::~ThovraBaseCell()
{
    // Cancelling keeps the shared timer from firing for a cell that is being destroyed.
    TLongTapManager::instance().cancel(this);
    BGani.stop();
    pagecomponent = nullptr;
}

bool ThovraBaseCell::DesignOne() const
{
    return hDesign::getDesignType() == 1 && !forceClassic;
}

void ThovraBaseCell::applyHeight()
{
    const bool d1 = DesignOne();
    // The shape is dropped first, so only ordinary design-one cells, not spacers or headers, get
    // one.
    bgdesign.reset();
    if (!d1) {
        // Classic heights: 35 scaled for headers and 50 scaled for other cells, with no room below
        // for a shadow.
        if (isHeader) {
            leftLabel.font = hDesign::groupHeaderFont();
            setFixedHeight(int(35 * SF));
        } else {
            setFixedHeight(int(50 * SF));
        }
        innerHeight = height();
        bottomMargin = 0;
        return;
    }
    if (pagecomponent && pagecomponent->isSpacer()) {
        setFixedHeight(int(80 * SF));
    } else if (isHeader) {
        leftLabel.font = hDesign::groupHeaderFont();
        setFixedHeight(int(50 * SF));
    } else {
        // Without a component the cell is both top and bottom of its group, so it is shaped as a
        // cell on its own.
        const bool top = pagecomponent ? pagecomponent->topOfGroup : true;
        const bool bottom = pagecomponent ? pagecomponent->bottomOfGroup : true;
        bgdesign = hDesign::createCellShape(top, bottom);
        const bool margin = pagecomponent && pagecomponent->BottomShadowMargin;
        // The 6 extra pixels hold the shadow below the body when the component asks for a bottom
        // shadow margin.
        setFixedHeight(int(80 * SF) + (margin ? 6 : 0));
    }
    innerHeight = pagecomponent && pagecomponent->BottomShadowMargin && bgdesign ? height() - 6 : height();
}

// ---- Colours and options ----------------------------------------------------------------------

void ThovraBaseCell::SetfgColor(TColor c)
{
    FfgColor = c;
    // A classic inverted header is filled with the text colour (see paintEvent).
    if (!(isHeader && !DesignOne() && headerinvers)) {
        // Disabled cells show the name at half alpha.
        leftLabel.color = isEnabled ? c : halfAlpha(c);
        // In design one, the value text always takes the design's value colour, whatever colour is
        // passed in.
        rightLabel.color = DesignOne() ? hDesign::valueTextColor() : c;
    }
    // Kinds of cell tint their icons from the colours.
    Setextra(Fextra);
    update();
}

void ThovraBaseCell::SetbgColor(TColor c)
{
    FbgColor = c;
    // A classic inverted header is filled with the text colour, so its name takes the background
    // colour to stay readable.
    if (isHeader && !DesignOne() && headerinvers)
        leftLabel.color = c;
    update();
}

void ThovraBaseCell::SetspColor(TColor c)
{
    FspColor = c;
    update();
}

QString ThovraBaseCell::expandEIS(const QString &v)
{
    // Strings shorter than two characters, or starting with anything other than A to K, come back
    // unchanged.
    if (v.size() < 2)
        return v;
    const QChar c = v.at(0);
    if (c < QLatin1Char('A') || c > QLatin1Char('K'))
        return v;
    // Letters A to K become 10 to 20.
    const QString major = QString::number(10 + (c.unicode() - 'A'));
    // "A.001" is 10.001: only the letter stands for the major number, the point stays.
    if (v.at(1) == QLatin1Char('.'))
        return major + v.mid(1);
    // Otherwise the letter and the character after it are replaced; for example, "C0.5" becomes
    // "12.5".
    return major + v.mid(2);
}

void ThovraBaseCell::SetEIS(const QString &v)
{
    FEIS = expandEIS(v);
}

void ThovraBaseCell::Setextra(const QString &e)
{
    Fextra = e;
    if (isHeader) {
        const bool was = headerinvers;
        // Headers are inverted unless the component's raw extra string contains "colorinvert=0";
        // without a component they are always inverted.
        headerinvers = !(pagecomponent && pagecomponent->extraraw.contains(QLatin1String("colorinvert=0")));
        // Only the classic look recolours the name at once; design one does not fill headers
        // inverted.
        if (was != headerinvers && !DesignOne()) {
            // The header's name takes the colour the new reading gives it.
            leftLabel.color = headerinvers ? FbgColor : FfgColor;
            update();
        }
    }
}

QString ThovraBaseCell::unescapeText(const QString &text)
{
    static const std::pair<const char *, const char *> escapes[] = {
        {"*e;", "\u20AC"}, {"*s;", " "}, {"*p;", "%"}, {"*k;", ","}, {"*i;", "="},
        {"*n;", "&"},      {"*g;", "\u00B0"}, {"*2;", "\u00B2"}, {"*3;", "\u00B3"},
    };
    QString s = text;
    // Replacements ignore case and run in table order over the whole text.
    for (const auto &[from, to] : escapes)
        s.replace(QString::fromUtf8(from), QString::fromUtf8(to), Qt::CaseInsensitive);
    return s;
}

void ThovraBaseCell::setRightText(const QString &text)
{
    if (rightLabel.text == text)
        return;
    rightLabel.text = text;
    // The right label's width follows its text, so the layout is redone. The left label only
    // repaints, since it takes whatever room is left.
    doLayout(this);
    update();
}

void ThovraBaseCell::setLeftText(const QString &text)
{
    if (leftLabel.text == text)
        return;
    leftLabel.text = text;
    update();
}

// ---- Layout ------------------------------------------------------------------------------------

QRect ThovraBaseCell::bodyRect() const
{
    // A shaped body is inset by 6 on each side for its shadow; a 400-wide cell gets a body at x 6,
    // 388 wide.
    if (bgdesign)
        return QRect(6, 0, qMax(0, width() - 12), innerHeight);
    return QRect(0, 0, width(), innerHeight);
}

void ThovraBaseCell::placeBox(bool left, QWidget *box, QMargins margins)
{
    if (left) {
        leftBox = box;
        leftBoxMargins = margins;
    } else {
        rightBox = box;
        rightBoxMargins = margins;
    }
    // The box is shown before layout, because placeEnd skips boxes that are not visible to the
    // cell; a null box empties its slot.
    if (box)
        box->show();
    doLayout(this);
}

void ThovraBaseCell::doLayout(QObject *)
{
    const bool d1 = DesignOne();
    // A design-one top spacer loses its shape and becomes 20 scaled high. A header is 40 scaled,
    // less 6 when the cell before it has a shadow.
    if (d1 && isTopSpacer) {
        bgdesign.reset();
        setFixedHeight(int(20 * SF));
    } else if (d1 && isHeader) {
        setFixedHeight(int(40 * SF) - (prevHasShadow ? 6 : 0));
    }
    innerHeight = height();
    bottomMargin = 0;
    const bool margin = pagecomponent && pagecomponent->BottomShadowMargin;
    // With a shape and a bottom shadow margin, 6 pixels below the body are kept for the shadow.
    if (bgdesign && margin) {
        innerHeight = height() - 6;
        bottomMargin = int(34 * SF);
    }
    const QRect body = bodyRect();

    // A box with a top or bottom margin is stretched between those margins; otherwise it keeps its
    // height and is centred. The return value is the width the box takes with its side margins, or
    // 0 for no box or a hidden one.
    auto placeEnd = [&](QWidget *box, QMargins m, bool left) -> int {
        if (!box || !box->isVisibleTo(this))
            return 0;
        const int w = box->width();
        int h = box->height();
        int y;
        if (m.top() || m.bottom()) {
            h = qMax(0, innerHeight - m.top() - m.bottom());
            y = m.top();
        } else {
            y = (innerHeight - h) / 2;
        }
        const int x = left ? body.left() + m.left() : body.right() + 1 - m.right() - w;
        box->setGeometry(x, y, w, h);
        return w + m.left() + m.right();
    };
    const int lw = placeEnd(leftBox, leftBoxMargins, true);
    const int rw = placeEnd(rightBox, rightBoxMargins, false);

    QMargins lm = leftLabel.margins;
    // The name's left margin depends on whether a left box takes the start of the row.
    if (!d1)
        lm.setLeft(leftBox ? 0 : 15);
    else
        lm.setLeft(leftBox ? 5 : int(25 * SF));
    // The value sits at its natural width just before the right box, and the name gets the rest up
    // to it. For example, a body from 6 to 394 with a right box of 65 and a value of 40 ends the
    // name at 289.
    const int rlw = rightLabel.naturalWidth();
    const int rightEdge = body.right() + 1 - rw;
    rightLabel.geometry = QRect(rightEdge - rlw, 0, rlw, innerHeight);
    const int leftStart = body.left() + lw;
    leftLabel.geometry = QRect(leftStart, 0, qMax(0, rightEdge - rlw - leftStart), innerHeight);
    leftLabel.margins = lm;
}

void ThovraBaseCell::resizeEvent(QResizeEvent *)
{
    doLayout(this);
}

void ThovraBaseCell::updategrouping()
{
    // Only design one shapes cells by their place in a group, so only there are the height, shape
    // and layout redone.
    if (!DesignOne() || !pagecomponent)
        return;
    applyHeight();
    doLayout(this);
    update();
}

// ---- Painting -----------------------------------------------------------------------------

TColor ThovraBaseCell::currentBackground() const
{
    // The animated colour is used only in design one; the classic flash is drawn over the
    // background in paintEvent instead.
    if (DesignOne() && m_state != TAniState::Idle)
        return lerp(m_bg.from, m_bg.to, m_t);
    return FbgColor;
}

TColor ThovraBaseCell::currentLeftTextColor() const
{
    // The name colour animates only while a run is active and at least one end colour is set;
    // otherwise the label's own colour is used.
    if (DesignOne() && m_state != TAniState::Idle && (m_left.from || m_left.to))
        return lerp(m_left.from, m_left.to, m_t);
    return leftLabel.color;
}

void ThovraBaseCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool d1 = DesignOne();
    const QRect body = bodyRect();
    if (d1) {
        if (bgdesign) {
            // The shadow is drawn first so the filled body covers its middle.
            drawShadow(p, *bgdesign, body, hDesign::shadowColor(), devicePixelRatioF());
            p.setRenderHint(QPainter::Antialiasing);
            // The shape path is built in body coordinates and moved to the body's place in the
            // cell.
            p.fillPath(hDesign::cellShapePath(*bgdesign, QSizeF(body.size())).translated(body.topLeft()),
                       argb(currentBackground()));
            p.setRenderHint(QPainter::Antialiasing, false);
        }
    } else {
        // Colours with zero alpha are skipped rather than painted.
        if (qAlpha(FbgColor))
            p.fillRect(rect(), argb(FbgColor));
        if (isHeader && headerinvers && qAlpha(FfgColor))
            p.fillRect(rect(), argb(FfgColor));
        // The classic selection flash on the click rectangle.
        if (m_state != TAniState::Idle)
            p.fillRect(rect(), argb(lerp(m_bg.from, m_bg.to, m_t)));
    }

    auto drawLabel = [&](const TCellLabel &l, TColor c) {
        if (!l.visible || l.text.isEmpty() || l.geometry.isEmpty())
            return;
        const QRect r = l.geometry.marginsRemoved(l.margins);
        if (r.width() <= 0)
            return;
        p.setFont(l.font);
        p.setPen(argb(c));
        // The layout is fetched for the width left inside the margins and is cached for that
        // width, so repeated paints do not elide again.
        const TCellLabel::Layout &t = l.laidOut(r.width());
        qreal x = r.left();
        // Right alignment wins over centring; without either flag the text starts at the left
        // edge. Vertically it is centred unless top or bottom is set.
        if (l.alignment & Qt::AlignRight)
            x = r.right() + 1 - t.size.width();
        else if (l.alignment & Qt::AlignHCenter)
            x = r.left() + (r.width() - t.size.width()) / 2;
        qreal y = r.top() + (r.height() - t.size.height()) / 2;
        if (l.alignment & Qt::AlignBottom)
            y = r.bottom() + 1 - t.size.height();
        else if (l.alignment & Qt::AlignTop)
            y = r.top();
        p.drawStaticText(QPointF(x, y), t.text);
    };
    drawLabel(leftLabel, currentLeftTextColor());
    TColor rc = rightLabel.color;
    // The value colour animates only when there is value text and at least one end colour is set.
    if (d1 && m_state != TAniState::Idle && !rightLabel.text.isEmpty() && (m_right.from || m_right.to))
        rc = lerp(m_right.from, m_right.to, m_t);
    drawLabel(rightLabel, rc);

    // The separator under the body; in design one only between the cells of a group.
    if (qAlpha(FspColor) && !isTopSpacer) {
        // The classic separator is a full-width line at the bottom. In design one it is indented
        // 25 scaled under the body and drawn only when the cell is not the last of its group.
        if (!d1)
            p.fillRect(QRect(0, height() - 1, width(), 1), argb(FspColor));
        else if (bgdesign && pagecomponent && !pagecomponent->bottomOfGroup)
            p.fillRect(QRect(body.left() + int(25 * SF), body.bottom(), body.width() - int(25 * SF), 1),
                       argb(FspColor));
    }
}

// ---- Clicks and long taps ------------------------------------------------------------------

void ThovraBaseCell::mousePressEvent(QMouseEvent *e)
{
    // Only the left button starts a tap; other buttons go to QWidget.
    if (e->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(e);
        return;
    }
    m_pressed = true;
    m_longTapDone = false;
    m_pressPos = e->position().toPoint();
    // A long tap is armed only for a cell with a component that sits inside a page.
    if (pagecomponent && page())
        TLongTapManager::instance().press(this, m_pressPos);
    e->accept();
}

void ThovraBaseCell::mouseMoveEvent(QMouseEvent *e)
{
    // Moving further than kLongTapSlop (Manhattan distance) cancels the long tap, but the press
    // stays, so a release can still select.
    if (m_pressed && (e->position().toPoint() - m_pressPos).manhattanLength() > kLongTapSlop)
        TLongTapManager::instance().cancel(this);
    QWidget::mouseMoveEvent(e);
}

void ThovraBaseCell::mouseReleaseEvent(QMouseEvent *e)
{
    // Any pending long tap is cancelled first, so the timer cannot fire after the release.
    TLongTapManager::instance().cancel(this);
    const bool wasPressed = m_pressed;
    m_pressed = false;
    // A click needs the left button, a press on this cell, no completed long tap and a release
    // inside the cell.
    if (e->button() != Qt::LeftButton || !wasPressed || m_longTapDone)
        return;
    if (rect().contains(e->position().toPoint()))
        SelectCell(this);
}

void ThovraBaseCell::handleLongTap(QPoint pos)
{
    // A long tap is ignored after release or when the cell cannot be selected or is disabled.
    if (!m_pressed || doNotSelectCell || !isEnabled)
        return;
    if (TDomus *d = domus())
        d->UserAction();
    // A true result from doLongTap suppresses the click on release; the base returns false, so the
    // click still follows.
    m_longTapDone = doLongTap(pos.x(), pos.y());
}

bool ThovraBaseCell::doLongTap(double, double)
{
    return false;
}

bool ThovraBaseCell::selectBase(QObject *)
{
    // Selection is refused for unselectable cells, top spacers, right after a scroll, or when
    // onClickCheck rejects it; in those cases no animation runs.
    if (doNotSelectCell || isTopSpacer || scrolledRecently())
        return false;
    userActive();
    if (onClickCheck && !onClickCheck())
        return false;
    if (selectanimation)
        DoAnimation(animationType);
    if (TDomus *d = domus())
        d->UserAction();
    return true;
}

void ThovraBaseCell::SelectCell(QObject *Sender)
{
    // The result of selectBase is not used here.
    selectBase(Sender);
}

// ---- Selection animation --------------------------------------------------------------------

void ThovraBaseCell::DoAnimation(int aniType)
{
    if (!pagecomponent)
        return;
    animationType = aniType;
    // A new run stops any pending delayed reverse. Type 4 runs only the reverse part.
    m_reverseTimer.stop();
    startRun(aniType == 4);
}

void ThovraBaseCell::startRun(bool reverse)
{
    BGani.stop();
    m_reverseRun = reverse;
    if (DesignOne()) {
        const TColor cell = hDesign::cellColor(), sel = hDesign::selectedCellColor();
        const TColor text = hDesign::cellTextColor(), selText = hDesign::selectedTextColor();
        const TColor accent = hDesign::accentColor();
        // A forward run saves the value colour so reverse runs can return to it.
        if (!reverse)
            FfgColorRL = rightLabel.color;
        m_bg = reverse ? Pair{sel, cell} : Pair{cell, sel};
        m_left = reverse ? Pair{selText, text} : Pair{text, selText};
        m_right = reverse ? Pair{selText, FfgColorRL} : Pair{FfgColorRL, selText};
        m_icons = reverse ? Pair{selText, accent} : Pair{accent, selText};
    } else {
        constexpr TColor flash = 0xFF4682B4;
        // The classic run has only a background pair, from transparent 0 to the flash colour, so
        // the text and icons keep their colours.
        m_bg = reverse ? Pair{flash, 0} : Pair{0, flash};
        m_left = m_right = m_icons = {};
    }
    m_t = 0;
    m_state = reverse ? TAniState::Reverse : TAniState::Forwards;
    BGani.start();
    update();
}

void ThovraBaseCell::DoAniFinished()
{
    if (!DesignOne()) {
        // The classic forward run ends by starting the reverse at once; the reverse ends at Idle.
        if (!m_reverseRun) {
            // The classic flash goes back at once.
            startRun(true);
            return;
        }
        m_state = TAniState::Idle;
        update();
        return;
    }
    if (!m_reverseRun) {
        // Types 1 and 2 hold the selection for 700 or 1500 ms and then reverse. Other types stay
        // Selected until another run starts.
        if (animationType == 1 || animationType == 2) {
            m_state = TAniState::Holding;
            m_reverseTimer.start(animationType == 1 ? 700 : 1500);
        } else {
            m_state = TAniState::Selected;
        }
        return;
    }
    m_state = TAniState::Idle;
    // A finished reverse returns the icons to their default tint.
    tintBoxes(0);
    update();
}

void ThovraBaseCell::DelayedReverse()
{
    if (!DesignOne())
        return;
    BGani.stop();
    // The delayed reverse starts the texts and icons from the design's reverse start colour, not
    // from the selected text colour.
    const TColor rs = hDesign::reverseStartColor();
    m_bg = {hDesign::selectedCellColor(), hDesign::cellColor()};
    m_left = {rs, hDesign::cellTextColor()};
    m_right = {rs, FfgColorRL};
    m_icons = {rs, hDesign::accentColor()};
    m_reverseRun = true;
    m_t = 0;
    m_state = TAniState::Reverse;
    BGani.start();
}

int ThovraBaseCell::pendingReverseMs() const
{
    // Gives the full hold interval while a delayed reverse is pending, and 0 otherwise.
    return m_reverseTimer.isActive() ? m_reverseTimer.interval() : 0;
}

void ThovraBaseCell::tintBoxes(TColor c)
{
    for (QWidget *b : {leftBox, rightBox})
        if (auto *im = qobject_cast<TCellImage *>(b))
            im->setTint(c ? c : (im == iconim || DesignOne() ? hDesign::accentColor() : 0));
}

// ---- Values and status ----------------------------------------------------------------------

void ThovraBaseCell::processGroupString(const QString &, const QString &, const QString &) {}

void ThovraBaseCell::processStatusString(const QString &group, const QString &, const QString &)
{
    if (!pagecomponent)
        return;
    // Refreshes the enabled state when en is 2 or 3, encid is set, and the group equals encid as a
    // decimal number.
    if ((pagecomponent->en == 2 || pagecomponent->en == 3) && pagecomponent->encid != 0 &&
        group == QString::number(pagecomponent->encid))
        RefreshValues();
}

void ThovraBaseCell::RefreshValues()
{
    if (pagecomponent)
        setEnabled(pagecomponent->isEnabled());
}

void ThovraBaseCell::setValue(const QString &, const QString &, const QString &, int) {}

void ThovraBaseCell::statusRouting(QStringList &statusGroups, QStringList &, bool &, bool &) const
{
    if (pagecomponent)
        statusGroups += TStatusRouter::defaultStatusGroups(*pagecomponent);
}

void ThovraBaseCell::RemoveFromSenders()
{
    if (TDomus *d = domus())
        d->RemoveAllSenders(this);
}

// ---- Icons ------------------------------------------------------------------------------------

void ThovraBaseCell::setIcon(bool left, int NR, int ID, bool inv)
{
    // The old icon's slot is cleared before it is deleted, so the layout never sees a deleted
    // widget.
    if (iconim) {
        if (leftBox == iconim)
            leftBox = nullptr;
        if (rightBox == iconim)
            rightBox = nullptr;
        delete iconim;
        iconim = nullptr;
    }
    iconim = new TCellImage(this);
    const bool d1 = DesignOne();
    // Design one uses a fixed scaled square; classic icons fill the inner height.
    const int side = d1 ? int(50 * SF) : innerHeight;
    QImage bmp;
    if (TLocalImages *li = TLocalImages::instance())
        bmp = li->getIcon(NR, ID, inv, QSize(side, side), devicePixelRatioF());
    iconim->setImage(bmp);
    iconim->resize(side, side);
    QMargins m;
    if (d1) {
        iconim->setTint(hDesign::accentColor());
        // The top and bottom margins equal the centring offset, at least 1, so placeEnd stretches
        // the icon between them. With innerHeight 80 and side 50, the margins are 15 and the icon
        // is 50 high.
        const int tb = (innerHeight - side) / 2 + 10;
        iconim->setInset(QMargins(0, 10, 0, 10));
        m = QMargins(15, qMax(1, tb - 10), left ? 0 : 15, qMax(1, tb - 10));
        iconim->resize(side, side);
    } else {
        // With zero margins the classic icon keeps its size, centred, and its picture is inset by
        // 5 on each side.
        iconim->setInset(QMargins(5, 5, 5, 5));
    }
    placeBox(left, iconim, m);
}

// ---- Page relations ---------------------------------------------------------------------------

IhovraPage *ThovraBaseCell::page() const
{
    // Walks up the parents to the nearest widget that is an IhovraPage.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *p = dynamic_cast<IhovraPage *>(w))
            return p;
    return nullptr;
}

IhovraPage *ThovraBaseCell::ownerPage() const
{
    // Unlike page(), this uses the owner passed to the constructor.
    return dynamic_cast<IhovraPage *>(xOwner);
}

bool ThovraBaseCell::Confirm(QObject *Sender, const QString &msg)
{
    if (TDomus *d = domus())
        d->UserAction();
    IhovraPage *p = ownerPage();
    // Without an owner page there is nothing to confirm with, so the answer is false.
    return p && p->Confirm(Sender, msg);
}

bool ThovraBaseCell::isVis() const
{
    // A cell is visible only when it is not hidden and its page reports itself visible.
    if (isHidden())
        return false;
    IhovraPage *p = page();
    return p && p->isVis();
}

void ThovraBaseCell::userActive()
{
    if (TDomus *d = domus())
        d->UserAction();
    if (IhovraPage *p = page())
        p->userActive();
}

void ThovraBaseCell::setEnabled(bool e)
{
    // Only a change of state is applied.
    if (e != isEnabled)
        setEnabledChanged(e);
}

void ThovraBaseCell::setEnabledChanged(bool e)
{
    isEnabled = e;
    // Disabled cells cannot be selected or long-tapped.
    doNotSelectCell = !e;
    // An unset text colour, or a classic inverted header whose name takes the background colour,
    // keeps its current name colour.
    if (FfgColor != 0 && !(isHeader && !DesignOne() && headerinvers))
        leftLabel.color = e ? FfgColor : halfAlpha(FfgColor);
    update();
}
