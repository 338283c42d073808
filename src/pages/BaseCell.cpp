/*
 * Implements the list cell that pages are built from, in two looks: classic and design one.
 * Design::getDesignType chooses the look, but a cell without a page component always stays
 * classic. A cell holds two drawn labels and up to two box widgets at its ends, all laid out by
 * doLayout within bodyRect. In design one the body is a cell shape with a cached soft shadow made
 * by nine slices. Presses go through one shared LongTapManager timer, releases select the cell,
 * and a selection starts colour animations. animationFinished and delayedReverse move these
 * through the Forwards, Holding, Selected, Reverse and Idle states.
 */
#include "BaseCell.h"

#include "IPage.h"
#include "LocalImageCache.h"
#include "PageComponent.h"
#include "Helpers.h"
#include "Translator.h"

#include <QCache>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <array>
#include <cstring>
#include <memory>

namespace {

QColor argb(Rgba c) { return QColor::fromRgba(c); }

// Blends each 8-bit channel of two ARGB colours on its own, with rounding: at t = 0.5 between
// 0xFF000000 and 0xFFFFFFFF each colour channel is 0 + 127.5 + 0.5, giving 0xFF808080.
Rgba lerp(Rgba a, Rgba b, double t)
{
    auto ch = [&](int shift) {
        const int x = int((a >> shift) & 0xFF), y = int((b >> shift) & 0xFF);
        return Rgba(qBound(0, int(x + (y - x) * t + 0.5), 255)) << shift;
    };
    return ch(24) | ch(16) | ch(8) | ch(0);
}

// A soft shadow of a cell shape, blurred once per size, shape and colour and then reused by
// every cell that has the same look.
constexpr int kShadowBlur = 6;

// Blurs an alpha mask in place: two box passes each way (close to a Gaussian), with running sums.
void boxBlurAlpha(std::vector<quint8> &a, int w, int h, int radius)
{
    // Nothing is done for a radius under 1 or for an empty mask.
    if (radius < 1 || w <= 0 || h <= 0)
        return;
    // One scratch line, long enough for a row or a column, keeps the original values, because each
    // pass overwrites base as it goes.
    std::vector<quint8> line(size_t(qMax(w, h)));
    const int div = 2 * radius + 1;
    auto pass = [&](quint8 *base, int n, int stride) {
        for (int i = 0; i < n; ++i)
            line[size_t(i)] = base[i * stride];
        int sum = 0;
        // The window sum starts centred on element 0, with indices outside the line clamped to its
        // edge values. Each step then adds the value entering the window and removes the one
        // leaving it, so a pass costs O(n) whatever the radius; a radius of 3 divides by 7.
        for (int i = -radius; i <= radius; ++i)
            sum += line[size_t(qBound(0, i, n - 1))];
        for (int i = 0; i < n; ++i) {
            base[i * stride] = quint8(sum / div);
            sum += line[size_t(qMin(n - 1, i + radius + 1))] - line[size_t(qMax(0, i - radius))];
        }
    };
    // Two rounds of horizontal passes followed by vertical passes.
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
    // Every input that changes the shadow's pixels, including the device pixel ratio and the
    // global scale factor, so a change in either makes a new entry.
    int width, height, tag;
    bool cutCorners;
    double radius;
    Rgba color;
    qreal dpr;
    double gsf;
    bool operator==(const ShadowKey &) const = default;
};

// Found by QCache's hashing through argument-dependent lookup, since it sits in the same namespace
// as ShadowKey.
size_t qHash(const ShadowKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.width, k.height, k.tag, k.cutCorners, k.radius, k.color, k.dpr, k.gsf);
}

ShadowKey shadowKey(const Design::CellShape &shape, QSize size, Rgba color, qreal dpr)
{
    return {size.width(), size.height(), shape.tag, shape.cutCorners, shape.radius, color, dpr, Design::scaleFactor()};
}

// Kept as images, not pixmaps: the cache lives until the program ends, and pixmaps must not
// outlive the application object.
QImage shadowImage(const Design::CellShape &shape, QSize size, Rgba color, qreal dpr)
{
    // Up to 64 shadows, each costing 1 because insert is given no cost.
    static QCache<ShadowKey, QImage> cache(64);
    const ShadowKey key = shadowKey(shape, size, color, dpr);
    if (QImage *p = cache.object(key))
        return *p;
    // Padding of twice the blur on every side leaves room for the blur to spread outside the
    // shape.
    const int pad = 2 * kShadowBlur;
    const QSize full(size.width() + 2 * pad, size.height() + 2 * pad);
    // The shape is drawn as a mask of one byte a pixel, blurred, then coloured.
    QImage mask((QSizeF(full) * dpr).toSize(), QImage::Format_Alpha8);
    // Format_Alpha8 has one byte per pixel, and the scan lines are copied with w bytes each.
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.translate(pad, pad);
        p.fillPath(Design::cellShapePath(shape, QSizeF(size)), Qt::black);
        // Where the group goes on (above or below this cell) the shape goes on too: the shadow
        // must not fade there, or the seams between the cells of a group would show.
        if (!(shape.tag & 1))
            p.fillRect(QRectF(0, -pad, size.width(), pad), Qt::black);
        // With bit 2 of tag clear, the mask goes on into the bottom padding, as bit 1 clear does
        // into the top padding above. With both bits set, the shadow fades on every side.
        if (!(shape.tag & 2))
            p.fillRect(QRectF(0, size.height(), size.width(), pad), Qt::black);
    }
    const int w = mask.width(), h = mask.height();
    std::vector<quint8> alpha(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(alpha.data() + size_t(y) * size_t(w), mask.constScanLine(y), size_t(w));
    // The blur radius is half the blur in device pixels, and at least 1: at dpr 2 it is 6.
    boxBlurAlpha(alpha, w, h, qMax(1, int(kShadowBlur * dpr / 2)));
    // The shadow colour's alpha scales the mask; one premultiplied pixel for each mask value.
    std::array<QRgb, 256> pixel;
    // A lookup table maps mask value a to the colour with alpha a * ca / 255, premultiplied; with
    // ca = 128, mask 255 gives alpha 128.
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
    // With the ratio set, the picture is drawn at the shape's logical size plus padding.
    img.setDevicePixelRatio(dpr);
    cache.insert(key, new QImage(img));
    return img;
}

// Draws a picture over target in nine slices: the corners as they are, the edges and the
// middle stretched. margin is the corner size in the target's units.
void drawNineSlice(QPainter &p, const QRect &target, const QImage &img, int margin)
{
    const qreal dpr = img.devicePixelRatio();
    const int sw = img.width(), sh = img.height();
    // The corner size in source pixels, since the source is at dpr: a margin of 38 at dpr 2 takes
    // 76.
    const int sm = qRound(margin * dpr);
    // Column and row boundaries of the three slices in the source and in the target. The target
    // adds 1 to right() and bottom() because QRect counts them inclusively.
    const int xs[4] = {0, sm, sw - sm, sw}, ys[4] = {0, sm, sh - sm, sh};
    const int xt[4] = {target.left(), target.left() + margin, target.right() + 1 - margin, target.right() + 1};
    const int yt[4] = {target.top(), target.top() + margin, target.bottom() + 1 - margin, target.bottom() + 1};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const QRect t(QPoint(xt[i], yt[j]), QPoint(xt[i + 1] - 1, yt[j + 1] - 1));
            const QRect src(QPoint(xs[i], ys[j]), QPoint(xs[i + 1] - 1, ys[j + 1] - 1));
            // When the target is smaller than two margins some slices collapse, and these are
            // skipped.
            if (!t.isEmpty() && !src.isEmpty())
                p.drawImage(t, img, src);
        }
}

// Draws the shadow of a cell body. The shadow is made once for a small shape with the same
// corners and stretched between them (nine slices), so bodies of every width and height share
// one blurred picture per look.
void drawShadow(QPainter &p, const Design::CellShape &shape, const QRect &body, Rgba color, qreal dpr)
{
    const int pad = 2 * kShadowBlur;
    // The part of each side the corners and the blur around them reach.
    const int corner = qCeil(qMax(shape.radius * Design::scaleFactor(), 24.0)) + 2 * kShadowBlur;
    // Corner is the larger of the scaled radius and 24, rounded up, plus twice the blur: a radius
    // of 10 at scale 1 gives 24 + 12 = 36, so the source is 74x74.
    const QSize source(2 * corner + 2, 2 * corner + 2);
    // The shadow starts pad to the left and above the body and is shifted 2 px downward.
    const QPoint origin = body.topLeft() - QPoint(pad, pad - 2);
    // A body no larger than the source on either side gets a shadow made for its own size, without
    // slicing.
    if (body.width() <= source.width() || body.height() <= source.height()) {
        p.drawImage(origin, shadowImage(shape, body.size(), color, dpr));
        return;
    }
    // The stretched shadow of each body size is kept too: the cells of a page share a few
    // sizes, and one picture is drawn faster than nine stretched slices.
    static QCache<ShadowKey, QImage> composed(8 * 1024 * 1024);
    // The composed cache counts each picture by its bytes, up to 8 MiB, and its key holds the
    // body's size, so each size is composed once.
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
        // Source mode writes each slice's pixels as they are instead of blending them over the
        // transparent fill.
        q.setCompositionMode(QPainter::CompositionMode_Source);
        // The margin is the corner plus the padding, since the source image carries pad on every
        // side.
        drawNineSlice(q, QRect(QPoint(0, 0), full), shadowImage(shape, source, color, dpr), corner + pad);
    }
    p.drawImage(origin, *image);
    const qsizetype bytes = image->sizeInBytes();
    // The cache takes the image over, with its byte size as its cost.
    composed.insert(key, image.release(), bytes);
}

} // namespace

// ---- Long taps ---------------------------------------------------------------------------------

// One press at a time can become a long tap, so every cell shares one timer.
class LongTapManager : public QObject
{
public:
    static LongTapManager &instance()
    {
        static LongTapManager m;
        return m;
    }
    // A new press replaces any pending one and restarts the timer for kLongTapMs.
    void press(BaseCell *cell, QPoint pos)
    {
        m_cell = cell;
        m_pos = pos;
        m_timer.start(BaseCell::kLongTapMs);
    }
    bool pending() const { return m_timer.isActive(); }
    void cancel(BaseCell *cell)
    {
        // Only the pending cell's own cancel stops the timer, so one cell's release or move cannot
        // cancel another cell's press.
        if (m_cell == cell) {
            m_timer.stop();
            m_cell = nullptr;
        }
    }

private:
    LongTapManager()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            // QPointer is null if the cell was deleted. The cell is cleared before handleLongTap,
            // so one timeout gives at most one long tap.
            if (QPointer<BaseCell> c = m_cell) {
                m_cell = nullptr;
                c->handleLongTap(m_pos);
            }
        });
    }
    QTimer m_timer;
    QPointer<BaseCell> m_cell;
    QPoint m_pos;
};

bool BaseCell::longTapPending()
{
    return LongTapManager::instance().pending();
}

// ---- CellLabel / CellImage ----------------------------------------------------------------

const CellLabel::Layout &CellLabel::laidOut(int width) const
{
    // The laid-out text is reused while the width, the text and the font stay the same; any change
    // lays it out again.
    if (m_layout.width == width && m_layout.source == text && m_layout.font == font)
        return m_layout;
    // A text that fits is kept whole; otherwise it is elided to the width.
    const QFontMetrics fm(font);
    // A name too long for its room is cut at a character, with an ellipsis.
    const QString shown = fm.horizontalAdvance(text) <= width ? text : fm.elidedText(text, Qt::ElideRight, width);
    m_layout.width = width;
    m_layout.source = text;
    m_layout.font = font;
    m_layout.text.setTextFormat(Qt::PlainText);
    m_layout.text.setText(shown);
    m_layout.text.prepare(QTransform(), font);
    // Measured from the shown, possibly elided, text; paintEvent aligns it by this size.
    m_layout.size = QSizeF(fm.horizontalAdvance(shown), fm.height());
    return m_layout;
}

int CellLabel::naturalWidth() const
{
    if (text.isEmpty())
        return 0;
    // The whole text's width plus its horizontal margins, counting at least 10 for the margins:
    // margins of 5 and 5 around a 40 px text give 50.
    return QFontMetrics(font).horizontalAdvance(text) + qMax(10, margins.left() + margins.right());
}

CellImage::CellImage(QWidget *parent) : QWidget(parent)
{
    // Clicks on the picture belong to the cell.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CellImage::setImage(const QImage &img)
{
    m_image = img;
    // The tinted copy is dropped here and rebuilt on demand in paintEvent.
    m_tinted = {};
    update();
}

void CellImage::setTint(Rgba c)
{
    // The same tint leaves the cached tinted copy in place.
    if (c == m_tint)
        return;
    m_tint = c;
    m_tinted = {};
    update();
}

void CellImage::setInset(QMargins m)
{
    m_inset = m;
    update();
}

void CellImage::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    const QImage *img = &m_image;
    // A tint of 0 draws the image as it is; any other value draws a tinted ARGB32 copy, made once
    // until the image or the tint changes.
    if (m_tint != 0) {
        if (m_tinted.isNull()) {
            m_tinted = m_image.convertToFormat(QImage::Format_ARGB32);
            LocalImageCache::colorBitmap(m_tinted, m_tint);
        }
        img = &m_tinted;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect area = rect().marginsRemoved(m_inset);
    if (area.isEmpty())
        return;
    // Fits the image's device-independent size into the inset area, keeping its aspect, and
    // centres it there.
    QSizeF s = img->deviceIndependentSize();
    s.scale(QSizeF(area.size()), Qt::KeepAspectRatio);
    p.drawImage(QRectF(QPointF(area.x() + (area.width() - s.width()) / 2, area.y() + (area.height() - s.height()) / 2), s),
                *img);
}

// ---- BaseCell -----------------------------------------------------------------------

BaseCell::BaseCell(QWidget *owner, PageComponent *pc)
    : QWidget(owner), xOwner(owner), pageComponent(pc)
{
    // Only a cell with a page component takes SF from the scale factor, the second shared font and
    // its header flag.
    forceClassic = pc == nullptr;
    m_font = Design::sharedCellFont();
    if (pc) {
        SF = Design::scaleFactor();
        m_font = Design::sharedCellFont2();
        isHeader = pc->cType == QLatin1String("groupheader");
    }
    leftLabel.font = m_font;
    rightLabel.font = m_font;
    rightLabel.alignment = Qt::AlignRight | Qt::AlignVCenter;

    // Runs after isHeader is known, because the header's height and font depend on it.
    applyHeight();

    const bool d1 = designOne();
    // Left label: name, cut at characters; right label: value, sized to its text. Both sit in
    // the middle of the body, level with the icons at either end.
    leftLabel.margins = QMargins(d1 ? int(25 * SF) : 15, 0, 5, 0);
    // The name's left margin is changed again in doLayout, depending on whether a left box is
    // there.
    leftLabel.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    rightLabel.margins = QMargins(5, 0, d1 ? int(31 * SF) : 5, 0);

    backgroundAnimation.setDuration(300);
    backgroundAnimation.setStartValue(0.0);
    backgroundAnimation.setEndValue(1.0);
    backgroundAnimation.setEasingCurve(QEasingCurve::Linear);
    connect(&backgroundAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_t = v.toDouble();
        // The icons' tint follows the animation only when one of its colours is set; otherwise it
        // is 0, which tintBoxes reads as the resting tint.
        const Rgba ic = m_icons.from || m_icons.to ? lerp(m_icons.from, m_icons.to, m_t) : 0;
        if (designOne())
            tintBoxes(ic);
        update();
    });
    connect(&backgroundAnimation, &QVariantAnimation::finished, this, [this] { animationFinished(); });
    m_reverseTimer.setSingleShot(true);
    connect(&m_reverseTimer, &QTimer::timeout, this, [this] { delayedReverse(); });

    // Applies the component's first enabled state, which also sets doNotSelectCell and the name's
    // colour.
    if (pc)
        setEnabledChanged(pc->isEnabled());
}

BaseCell::~BaseCell()
{
    // Stops the shared timer if this cell's press is the pending one, so the timer is not left
    // running for a deleted cell.
    LongTapManager::instance().cancel(this);
    backgroundAnimation.stop();
    pageComponent = nullptr;
}

bool BaseCell::designOne() const
{
    return Design::getDesignType() == 1 && !forceClassic;
}

void BaseCell::applyHeight()
{
    const bool d1 = designOne();
    // The shape is rebuilt below only for an ordinary design-one cell. Classic cells, spacers and
    // headers have none, and bodyRect then uses the whole width.
    backgroundShape.reset();
    if (!d1) {
        if (isHeader) {
            leftLabel.font = Design::groupHeaderFont();
            setFixedHeight(int(35 * SF));
        } else {
            setFixedHeight(int(50 * SF));
        }
        // Classic cells use their whole height, with no bottom margin.
        innerHeight = height();
        bottomMargin = 0;
        return;
    }
    if (pageComponent && pageComponent->isSpacer()) {
        setFixedHeight(int(80 * SF));
    } else if (isHeader) {
        leftLabel.font = Design::groupHeaderFont();
        setFixedHeight(int(50 * SF));
    } else {
        const bool top = pageComponent ? pageComponent->topOfGroup : true;
        const bool bottom = pageComponent ? pageComponent->bottomOfGroup : true;
        backgroundShape = Design::createCellShape(top, bottom);
        const bool margin = pageComponent && pageComponent->bottomShadowMargin;
        // A cell with a bottom shadow margin is 6 px taller, and that strip is left out of
        // innerHeight so the shadow has room below the body.
        setFixedHeight(int(80 * SF) + (margin ? 6 : 0));
    }
    innerHeight = pageComponent && pageComponent->bottomShadowMargin && backgroundShape ? height() - 6 : height();
}

// ---- Colours and options ----------------------------------------------------------------------

void BaseCell::setFgColor(Rgba c)
{
    m_fgColor = c;
    // A classic inverted header is filled with the text colour (see paintEvent).
    if (!(isHeader && !designOne() && headerInverted)) {
        // A disabled cell shows its name at half alpha. An inverted classic header's name takes
        // its colour from setBgColor instead.
        leftLabel.color = isEnabled ? c : halfAlpha(c);
        rightLabel.color = designOne() ? Design::valueTextColor() : c;
    }
    // Kinds of cell tint their icons from the colours.
    setExtra(m_extra);
    update();
}

void BaseCell::setBgColor(Rgba c)
{
    m_bgColor = c;
    // For an inverted classic header the background colour is the name's colour, since paintEvent
    // fills the header with the text colour.
    if (isHeader && !designOne() && headerInverted)
        leftLabel.color = c;
    update();
}

void BaseCell::setSpColor(Rgba c)
{
    m_spColor = c;
    update();
}

QString BaseCell::expandEIS(const QString &v)
{
    if (v.size() < 2)
        return v;
    const QChar c = v.at(0);
    // Only a leading letter from A to K is expanded; anything else comes back unchanged.
    if (c < QLatin1Char('A') || c > QLatin1Char('K'))
        return v;
    // A gives 10, B gives 11, and so on up to K, which gives 20.
    const QString major = QString::number(10 + (c.unicode() - 'A'));
    // "A.001" is 10.001: only the letter stands for the major number, the point stays.
    if (v.at(1) == QLatin1Char('.'))
        return major + v.mid(1);
    // Otherwise the first two characters give way to the number: "BX12" becomes "1112".
    return major + v.mid(2);
}

void BaseCell::setEis(const QString &v)
{
    m_eis = expandEIS(v);
}

void BaseCell::setExtra(const QString &e)
{
    m_extra = e;
    if (isHeader) {
        const bool was = headerInverted;
        // The header is inverted unless its raw extras contain colorinvert=0, and it is always
        // inverted without a page component.
        headerInverted = !(pageComponent && pageComponent->extraraw.contains(QLatin1String("colorinvert=0")));
        if (was != headerInverted && !designOne()) {
            // The header's name takes the colour the new reading gives it.
            leftLabel.color = headerInverted ? m_bgColor : m_fgColor;
            // The repaint happens only when the reading changed in the classic look.
            update();
        }
    }
}

QString BaseCell::unescapeText(const QString &text)
{
    static const std::pair<const char *, const char *> escapes[] = {
        {"*e;", "\u20AC"}, {"*s;", " "}, {"*p;", "%"}, {"*k;", ","}, {"*i;", "="},
        {"*n;", "&"},      {"*g;", "\u00B0"}, {"*2;", "\u00B2"}, {"*3;", "\u00B3"},
    };
    QString s = text;
    // Each escape is replaced without regard to case, in the listed order, so "*E;" also becomes
    // the euro sign.
    for (const auto &[from, to] : escapes)
        s.replace(QString::fromUtf8(from), QString::fromUtf8(to), Qt::CaseInsensitive);
    return s;
}

void BaseCell::setRightText(const QString &text)
{
    if (rightLabel.text == text)
        return;
    rightLabel.text = text;
    // The value's width decides the name's room, so a new right text lays the cell out again,
    // while a new left text only repaints.
    doLayout(this);
    update();
}

void BaseCell::setLeftText(const QString &text)
{
    if (leftLabel.text == text)
        return;
    leftLabel.text = text;
    update();
}

// ---- Layout ------------------------------------------------------------------------------------

QRect BaseCell::bodyRect() const
{
    // Shaped design-one bodies are inset 6 px on each side for their shadow.
    if (backgroundShape)
        return QRect(6, 0, qMax(0, width() - 12), innerHeight);
    return QRect(0, 0, width(), innerHeight);
}

void BaseCell::placeBox(bool left, QWidget *box, QMargins margins)
{
    if (left) {
        leftBox = box;
        leftBoxMargins = margins;
    } else {
        rightBox = box;
        rightBoxMargins = margins;
    }
    // The box is shown before doLayout because placeEnd skips boxes that are not visible to the
    // cell.
    if (box)
        box->show();
    doLayout(this);
}

void BaseCell::doLayout(QObject *)
{
    const bool d1 = designOne();
    // A design-one top spacer becomes a 20-unit strip and loses its shape.
    if (d1 && isTopSpacer) {
        backgroundShape.reset();
        setFixedHeight(int(20 * SF));
    } else if (d1 && isHeader) {
        // A design-one header is 6 px shorter when the cell above has a shadow.
        setFixedHeight(int(40 * SF) - (prevHasShadow ? 6 : 0));
    }
    innerHeight = height();
    bottomMargin = 0;
    const bool margin = pageComponent && pageComponent->bottomShadowMargin;
    // The 6 px shadow strip is taken off the inner height again, because this runs after any
    // height change above.
    if (backgroundShape && margin) {
        innerHeight = height() - 6;
        bottomMargin = int(34 * SF);
    }
    const QRect body = bodyRect();

    auto placeEnd = [&](QWidget *box, QMargins m, bool left) -> int {
        if (!box || !box->isVisibleTo(this))
            return 0;
        const int w = box->width();
        int h = box->height();
        int y;
        // With vertical margins the box stretches to the inner height minus those margins;
        // otherwise it keeps its height and is centred.
        if (m.top() || m.bottom()) {
            h = qMax(0, innerHeight - m.top() - m.bottom());
            y = m.top();
        } else {
            y = (innerHeight - h) / 2;
        }
        const int x = left ? body.left() + m.left() : body.right() + 1 - m.right() - w;
        box->setGeometry(x, y, w, h);
        // The room this end takes, margins included; 0 when there is no visible box.
        return w + m.left() + m.right();
    };
    const int lw = placeEnd(leftBox, leftBoxMargins, true);
    const int rw = placeEnd(rightBox, rightBoxMargins, false);

    // The name's left margin is small next to a left box and larger without one.
    QMargins lm = leftLabel.margins;
    if (!d1)
        lm.setLeft(leftBox ? 0 : 15);
    else
        lm.setLeft(leftBox ? 5 : int(25 * SF));
    const int rlw = rightLabel.naturalWidth();
    const int rightEdge = body.right() + 1 - rw;
    // The value sits at its natural width against the right box, and the name gets the rest, never
    // a negative width. A body 300 wide with a 60 px right box and an 80 px value leaves the name
    // 160 minus the left box's room.
    rightLabel.geometry = QRect(rightEdge - rlw, 0, rlw, innerHeight);
    const int leftStart = body.left() + lw;
    leftLabel.geometry = QRect(leftStart, 0, qMax(0, rightEdge - rlw - leftStart), innerHeight);
    leftLabel.margins = lm;
}

void BaseCell::resizeEvent(QResizeEvent *)
{
    doLayout(this);
}

void BaseCell::updateGrouping()
{
    // Grouping changes only design-one cells that have a component.
    if (!designOne() || !pageComponent)
        return;
    applyHeight();
    doLayout(this);
    update();
}

// ---- Painting -----------------------------------------------------------------------------

Rgba BaseCell::currentBackground() const
{
    // While animating in design one, the background is blended between the run's two colours at
    // m_t.
    if (designOne() && m_state != AnimationState::Idle)
        return lerp(m_bg.from, m_bg.to, m_t);
    return m_bgColor;
}

Rgba BaseCell::currentLeftTextColor() const
{
    // The name's colour animates only when the run set a pair; classic runs clear it.
    if (designOne() && m_state != AnimationState::Idle && (m_left.from || m_left.to))
        return lerp(m_left.from, m_left.to, m_t);
    return leftLabel.color;
}

void BaseCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool d1 = designOne();
    const QRect body = bodyRect();
    if (d1) {
        if (backgroundShape) {
            // The shadow is drawn first, and the body's shape is filled over it.
            drawShadow(p, *backgroundShape, body, Design::shadowColor(), devicePixelRatioF());
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(Design::cellShapePath(*backgroundShape, QSizeF(body.size())).translated(body.topLeft()),
                       argb(currentBackground()));
            p.setRenderHint(QPainter::Antialiasing, false);
        }
    } else {
        // In the classic look the background comes first, then an inverted header's fill in the
        // text colour, then the selection flash blended over both.
        if (qAlpha(m_bgColor))
            p.fillRect(rect(), argb(m_bgColor));
        if (isHeader && headerInverted && qAlpha(m_fgColor))
            p.fillRect(rect(), argb(m_fgColor));
        // The classic selection flash on the click rectangle.
        if (m_state != AnimationState::Idle)
            p.fillRect(rect(), argb(lerp(m_bg.from, m_bg.to, m_t)));
    }

    auto drawLabel = [&](const CellLabel &l, Rgba c) {
        if (!l.visible || l.text.isEmpty() || l.geometry.isEmpty())
            return;
        // The text is placed within the geometry minus its margins. Horizontal and vertical
        // placement come from the alignment, centred vertically by default.
        const QRect r = l.geometry.marginsRemoved(l.margins);
        if (r.width() <= 0)
            return;
        p.setFont(l.font);
        p.setPen(argb(c));
        const CellLabel::Layout &t = l.laidOut(r.width());
        qreal x = r.left();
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
    Rgba rc = rightLabel.color;
    // The value's colour animates only when it has text and the run set a pair for it.
    if (d1 && m_state != AnimationState::Idle && !rightLabel.text.isEmpty() && (m_right.from || m_right.to))
        rc = lerp(m_right.from, m_right.to, m_t);
    drawLabel(rightLabel, rc);

    // The separator under the body; in design one only between the cells of a group.
    if (qAlpha(m_spColor) && !isTopSpacer) {
        // Classic cells get a 1 px line along the cell's bottom. Design-one cells get one under
        // the body from 25 units in, and only inside a group.
        if (!d1)
            p.fillRect(QRect(0, height() - 1, width(), 1), argb(m_spColor));
        else if (backgroundShape && pageComponent && !pageComponent->bottomOfGroup)
            p.fillRect(QRect(body.left() + int(25 * SF), body.bottom(), body.width() - int(25 * SF), 1),
                       argb(m_spColor));
    }
}

// ---- Clicks and long taps ------------------------------------------------------------------

void BaseCell::mousePressEvent(QMouseEvent *e)
{
    // Only the left button is handled here; other buttons go to QWidget.
    if (e->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(e);
        return;
    }
    m_pressed = true;
    m_longTapDone = false;
    m_pressPos = e->position().toPoint();
    // A long tap is armed only for cells with a component that sit on a page.
    if (pageComponent && page())
        LongTapManager::instance().press(this, m_pressPos);
    e->accept();
}

void BaseCell::mouseMoveEvent(QMouseEvent *e)
{
    // A move further than kLongTapSlop, by Manhattan distance, cancels the long tap, but the press
    // can still select the cell on release.
    if (m_pressed && (e->position().toPoint() - m_pressPos).manhattanLength() > kLongTapSlop)
        LongTapManager::instance().cancel(this);
    QWidget::mouseMoveEvent(e);
}

void BaseCell::mouseReleaseEvent(QMouseEvent *e)
{
    LongTapManager::instance().cancel(this);
    const bool wasPressed = m_pressed;
    m_pressed = false;
    // A release after a long tap that was handled does not select as well.
    if (e->button() != Qt::LeftButton || !wasPressed || m_longTapDone)
        return;
    // Only a release inside the cell selects it.
    if (rect().contains(e->position().toPoint()))
        selectCell(this);
}

void BaseCell::handleLongTap(QPoint pos)
{
    // The press may have ended, or the cell may have been disabled, since the timer started.
    if (!m_pressed || doNotSelectCell || !isEnabled)
        return;
    if (Controller *d = controller())
        d->userAction();
    // A long tap may ask a question; the cell may be gone by its answer.
    QPointer<BaseCell> self(this);
    const bool done = doLongTap(pos.x(), pos.y());
    if (self)
        m_longTapDone = done;
}

bool BaseCell::doLongTap(double, double)
{
    // The base cell takes no long tap; false lets the release still select the cell.
    return false;
}

bool BaseCell::selectBase(QObject *)
{
    // Refused for cells that cannot be selected, for top spacers and just after a scroll.
    if (doNotSelectCell || isTopSpacer || scrolledRecently())
        return false;
    userActive();
    // onClickCheck can turn the selection down, after the activity has been reported.
    if (onClickCheck && !onClickCheck())
        return false;
    if (selectAnimation)
        doAnimation(animationType);
    if (Controller *d = controller())
        d->userAction();
    return true;
}

void BaseCell::selectCell(QObject *Sender)
{
    selectBase(Sender);
}

// ---- Selection animation --------------------------------------------------------------------

void BaseCell::doAnimation(int aniType)
{
    // Cells without a component never animate.
    if (!pageComponent)
        return;
    animationType = aniType;
    m_reverseTimer.stop();
    // Type 4 plays only the reverse run; a pending hold is cancelled first.
    startRun(aniType == 4);
}

void BaseCell::startRun(bool reverse)
{
    backgroundAnimation.stop();
    m_reverseRun = reverse;
    if (designOne()) {
        const Rgba cell = Design::cellColor(), sel = Design::selectedCellColor();
        const Rgba text = Design::cellTextColor(), selText = Design::selectedTextColor();
        const Rgba accent = Design::accentColor();
        // The value's own colour is saved at the start of a forward run, so the reverse run and
        // delayedReverse can return to it.
        if (!reverse)
            m_fgColorRight = rightLabel.color;
        m_bg = reverse ? Pair{sel, cell} : Pair{cell, sel};
        m_left = reverse ? Pair{selText, text} : Pair{text, selText};
        m_right = reverse ? Pair{selText, m_fgColorRight} : Pair{m_fgColorRight, selText};
        m_icons = reverse ? Pair{selText, accent} : Pair{accent, selText};
    } else {
        // In the classic look only the background animates, from transparent to the flash colour
        // and back; the text and icon pairs are cleared.
        constexpr Rgba flash = 0xFF4682B4;
        m_bg = reverse ? Pair{flash, 0} : Pair{0, flash};
        m_left = m_right = m_icons = {};
    }
    m_t = 0;
    m_state = reverse ? AnimationState::Reverse : AnimationState::Forwards;
    backgroundAnimation.start();
    update();
}

void BaseCell::animationFinished()
{
    if (!designOne()) {
        // A classic forward run is followed at once by its reverse run.
        if (!m_reverseRun) {
            // The classic flash goes back at once.
            startRun(true);
            return;
        }
        m_state = AnimationState::Idle;
        update();
        return;
    }
    if (!m_reverseRun) {
        // Types 1 and 2 hold the selected look for 700 or 1500 ms before delayedReverse. Other
        // types stay Selected until another run starts.
        if (animationType == 1 || animationType == 2) {
            m_state = AnimationState::Holding;
            m_reverseTimer.start(animationType == 1 ? 700 : 1500);
        } else {
            m_state = AnimationState::Selected;
        }
        return;
    }
    m_state = AnimationState::Idle;
    // Back at rest, the icons return to their resting tint.
    tintBoxes(0);
    update();
}

void BaseCell::delayedReverse()
{
    if (!designOne())
        return;
    backgroundAnimation.stop();
    // After a hold, the text and icons start the reverse run from the reverse start colour rather
    // than from the selected text colour.
    const Rgba rs = Design::reverseStartColor();
    m_bg = {Design::selectedCellColor(), Design::cellColor()};
    m_left = {rs, Design::cellTextColor()};
    m_right = {rs, m_fgColorRight};
    m_icons = {rs, Design::accentColor()};
    m_reverseRun = true;
    m_t = 0;
    m_state = AnimationState::Reverse;
    backgroundAnimation.start();
}

int BaseCell::pendingReverseMs() const
{
    // The hold's length while it is pending, else 0.
    return m_reverseTimer.isActive() ? m_reverseTimer.interval() : 0;
}

void BaseCell::tintBoxes(Rgba c)
{
    for (QWidget *b : {leftBox, rightBox})
        if (auto *im = qobject_cast<CellImage *>(b))
            im->setTint(c ? c : (im == iconImage || designOne() ? Design::accentColor() : 0));
}

// ---- Values and status ----------------------------------------------------------------------

void BaseCell::processGroupString(const QString &, const QString &, const QString &) {}

void BaseCell::processStatusString(const QString &group, const QString &, const QString &)
{
    if (!pageComponent)
        return;
    // The enabled state is refreshed only for en 2 or 3, with a non-zero encid, when the status
    // group is that encid.
    if ((pageComponent->en == 2 || pageComponent->en == 3) && pageComponent->encid != 0 &&
        group == QString::number(pageComponent->encid))
        refreshValues();
}

void BaseCell::refreshValues()
{
    if (pageComponent)
        setEnabled(pageComponent->isEnabled());
}

void BaseCell::setValue(const QString &, const QString &, const QString &, int) {}

void BaseCell::statusRouting(QStringList &statusGroups, QStringList &, bool &, bool &) const
{
    // Adds the default status groups for the component; cells without one add nothing.
    if (pageComponent)
        statusGroups += StatusRouter::defaultStatusGroups(*pageComponent);
}

void BaseCell::removeFromSenders()
{
    if (Controller *d = controller())
        d->removeAllSenders(this);
}

// ---- Icons ------------------------------------------------------------------------------------

void BaseCell::setIcon(bool left, int NR, int ID, bool inv)
{
    // The old icon is taken off either end before it is deleted, so neither end keeps pointing at
    // it.
    if (iconImage) {
        if (leftBox == iconImage)
            leftBox = nullptr;
        if (rightBox == iconImage)
            rightBox = nullptr;
        delete iconImage;
        iconImage = nullptr;
    }
    iconImage = new CellImage(this);
    const bool d1 = designOne();
    // Design one uses a square 50 units wide; classic fills the inner height.
    const int side = d1 ? int(50 * SF) : innerHeight;
    QImage bmp;
    if (LocalImageCache *li = LocalImageCache::instance())
        bmp = li->getIcon(NR, ID, inv, QSize(side, side), devicePixelRatioF());
    iconImage->setImage(bmp);
    iconImage->resize(side, side);
    QMargins m;
    if (d1) {
        iconImage->setTint(Design::accentColor());
        // The vertical margins centre the icon: with an inner height of 80 and a side of 50, tb is
        // 25 and both margins are 15, so doLayout stretches the box to 50 high. A right icon also
        // gets a 15 px right margin.
        const int tb = (innerHeight - side) / 2 + 10;
        iconImage->setInset(QMargins(0, 10, 0, 10));
        m = QMargins(15, qMax(1, tb - 10), left ? 0 : 15, qMax(1, tb - 10));
        iconImage->resize(side, side);
    } else {
        iconImage->setInset(QMargins(5, 5, 5, 5));
    }
    placeBox(left, iconImage, m);
}

// ---- Page relations ---------------------------------------------------------------------------

IPage *BaseCell::page() const
{
    // The nearest ancestor that is a page, or null.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *p = dynamic_cast<IPage *>(w))
            return p;
    return nullptr;
}

IPage *BaseCell::ownerPage() const
{
    // The owner given at construction, which need not be the parent.
    return dynamic_cast<IPage *>(xOwner);
}

void BaseCell::setLinkedItem(SceneListItem *item)
{
    linkedObject = item;
    if (item)
        setLeftText(item->name);
}

void BaseCell::linkedChanged()
{
    if (linkedObject && preview)
        linkedObject->preview();
}

void BaseCell::confirm(QObject *Sender, const QString &msg, std::function<void(bool)> then)
{
    if (Controller *d = controller())
        d->userAction();
    IPage *p = ownerPage();
    // Without an owner page the answer is no, and it comes at once.
    if (!p)
        return then(false);
    QPointer<BaseCell> self(this);
    // The answer is dropped if the cell was deleted while the question was open.
    p->confirm(Sender, msg, [self, then = std::move(then)](bool yes) {
        if (self)
            then(yes);
    });
}

bool BaseCell::isVis() const
{
    if (isHidden())
        return false;
    IPage *p = page();
    // A cell counts as visible only when it is not hidden and its page reports itself visible.
    return p && p->isVis();
}

void BaseCell::userActive()
{
    if (Controller *d = controller())
        d->userAction();
    if (IPage *p = page())
        p->userActive();
}

void BaseCell::setEnabled(bool e)
{
    // Only a change goes through here; setEnabledChanged applies its state whatever it was, as the
    // constructor needs.
    if (e != isEnabled)
        setEnabledChanged(e);
}

void BaseCell::setEnabledChanged(bool e)
{
    isEnabled = e;
    doNotSelectCell = !e;
    // The name's colour is left alone while no text colour is set, and for an inverted classic
    // header.
    if (m_fgColor != 0 && !(isHeader && !designOne() && headerInverted))
        leftLabel.color = e ? m_fgColor : halfAlpha(m_fgColor);
    update();
}
