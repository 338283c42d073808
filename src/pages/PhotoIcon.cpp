/*
 * Draws one element of a photo-style page: a background shape, a picture for the off and on
 * states, a line of value text, or an embedded widget built by a maker registered for its kind.
 * The constructor reads the node's settings once and, by the form chosen for the kind, calls
 * makeText, or makePictures followed by makeWidget for widget forms. Afterwards the set and show
 * methods change text, pictures, colours and dim level and request a repaint, which paintEvent
 * carries out as background, dim level, then text or picture. Presses become a short or long click
 * callback. Pictures and tints are kept in process-wide tables.
 */
#include "PhotoIcon.h"

#include "Controller.h"
#include "Design.h"
#include "Helpers.h"
#include "LocalImageCache.h"
#include "PageComponent.h"
#include "Translator.h"

#include <QHash>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace PhotoIconOptions;

namespace {

// Table from kind to widget maker, filled by registerWidgetKind; as a function-local static it
// exists before the first registration.
QHash<QString, PhotoWidgetMaker> &widgetKinds()
{
    static QHash<QString, PhotoWidgetMaker> kinds;
    return kinds;
}

// Pictures are drawn at this size and scaled to the icon.
constexpr int kPictureSize = 96;

// Halves each colour channel and forces full alpha, giving the gradient's darker end; for example
// 0xFF00AFED becomes 0xFF005776.
Rgba halved(Rgba c)
{
    return 0xFF000000u | (((c >> 16) & 0xFF) / 2) << 16 | (((c >> 8) & 0xFF) / 2) << 8 | ((c & 0xFF) / 2);
}

// Exact, case-sensitive comparison with each name.
bool isOneOf(const QString &k, std::initializer_list<const char *> kinds)
{
    for (const char *x : kinds)
        if (k == QLatin1String(x))
            return true;
    return false;
}

// Pictures drawn once per process: a page of many icons shows the same few pictures, and
// drawing a vector picture costs far more than making the icon. Downloaded images (number
// 999) are not kept: they may be replaced. The tables stay small (a few pictures per tint).
constexpr int kPictureCacheLimit = 512;

// The key holds only the number and the light flag: 475 light gives 951, dark gives 950, so id
// matters only for 999, which is fetched every time. Once the table has grown past the limit it is
// emptied whole before the new entry goes in.
QImage cachedIcon(LocalImageCache *li, int nr, int id, bool inv)
{
    if (nr == 999)
        return li->getIcon(nr, id, inv, QSize(kPictureSize, kPictureSize));
    static QHash<int, QImage> table;
    const int key = nr * 2 + (inv ? 1 : 0);
    if (const auto it = table.constFind(key); it != table.constEnd())
        return it.value();
    if (table.size() > kPictureCacheLimit)
        table.clear();
    const QImage img = li->getIcon(nr, id, inv, QSize(kPictureSize, kPictureSize));
    table.insert(key, img);
    return img;
}

// Same scheme as cachedIcon, keyed by resource name.
QImage cachedResource(LocalImageCache *li, const QString &name)
{
    static QHash<QString, QImage> table;
    if (const auto it = table.constFind(name); it != table.constEnd())
        return it.value();
    if (table.size() > kPictureCacheLimit)
        table.clear();
    const QImage img = li->getResourceImage(name, QSize(kPictureSize, kPictureSize));
    table.insert(name, img);
    return img;
}

// A widget kind whose maker is not in this build: a plain panel with the node's name.
class WidgetPlaceholder : public QWidget
{
public:
    // Mouse events pass through to the icon beneath, so a placeholder still clicks like the icon.
    WidgetPlaceholder(QWidget *parent, const QString &name) : QWidget(parent), m_name(name)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 255, 255, 160), 1, Qt::DashLine));
        p.setBrush(QColor(0, 0, 0, 70));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        p.setPen(Qt::white);
        p.drawText(rect().adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, m_name);
    }

private:
    QString m_name;
};

} // namespace

void PhotoIcon::registerWidgetKind(const QString &kind, PhotoWidgetMaker maker)
{
    widgetKinds().insert(kind, std::move(maker));
}

bool PhotoIcon::hasWidgetKind(const QString &kind)
{
    return widgetKinds().contains(kind);
}

PhotoIcon::PhotoIcon(QWidget *page, PageComponent *pci, double isize, double ifontsize, PageComponent *defaults)
    : QWidget(page), pc(pci)
{
    // The kind decides nearly every branch below.
    m_kind = pc->cType;
    m_longTimer.setSingleShot(true);
    connect(&m_longTimer, &QTimer::timeout, this, [this] { longPress(); });
    connect(&m_clock, &QTimer::timeout, this, [this] { tickTime(); });

    // Position comes from the raw extra values, 0 when absent or unparsable.
    posx = strToFloatDef(pc->getExtraValue(QStringLiteral("posx"), true), 0);
    posy = strToFloatDef(pc->getExtraValue(QStringLiteral("posy"), true), 0);
    poss = isize;
    fontsize = ifontsize;
    // Sizes are read only when present; only sizey marks the size as set.
    if (pc->extraraw.contains(QLatin1String("sizex")))
        sizex = strToFloatDef(pc->getExtraValue(QStringLiteral("sizex"), true), 0);
    if (pc->extraraw.contains(QLatin1String("sizey"))) {
        sizey = strToFloatDef(pc->getExtraValue(QStringLiteral("sizey"), true), 0);
        sizeset = true;
    }
    // makeText and the dimmer branch in makePictures may still set this later.
    noswitchonoff = isOneOf(m_kind, {"ocppcharger", "semelement"});
    form = formOf(m_kind, pc->statusGroup, pc->extra);
    istext = form == Form::Text;
    isicon = form == Form::Icon;
    // Fills a background of type 3 outside design type 1.
    m_pageBgColor = defaults ? defaults->bgColor : 0;

    // A widget form first gets colours and background type from makePictures, then its widget.
    if (istext) {
        makeText(defaults);
    } else {
        makePictures(defaults);
        if (form == Form::Widget)
            makeWidget(defaults);
    }
    setAttribute(Qt::WA_Hover, false);
}

PhotoIcon::~PhotoIcon()
{
    m_longTimer.stop();
    m_clock.stop();
}

bool PhotoIcon::designOne() const
{
    return Design::getDesignType() == 1;
}

// ---- Building ----------------------------------------------------------------------------------

void PhotoIcon::makeText(PageComponent *defaults)
{
    // Text has no background shape and does not switch on and off.
    m_bgtype = 0;
    noswitchonoff = true;
    alignright = pc->getExtraValue(QStringLiteral("textalign"), true) == QLatin1String("r");
    if (m_kind == QLatin1String("tempc") || m_kind == QLatin1String("tempcontrol")) {
        const QString d = pc->getExtraValue(QStringLiteral("decimals"));
        // Temperature shows 1 decimal unless decimals is given; an unparsable value then gives 0.
        m_decimals = clampDecimals(pc->extra.contains(QLatin1String("decimals")) ? strToIntDef(d, 0) : 1);
    } else if (m_kind == QLatin1String("flextext")) {
        m_knxtext = pc->extra.contains(QLatin1String("kind=knx"));
        m_baseText = findKeyValue(pc->extra, QStringLiteral("desc")).value;
    } else if (m_kind == QLatin1String("time")) {
        const ClockFormat f = clockFormat(pc->extra);
        m_timeformat = f.pattern;
        m_timetick = f.tick;
        // A ticking clock moves on each second through tickTime.
        if (m_timetick)
            m_clock.start(1000);
    } else if (m_kind == QLatin1String("freevalue") || m_kind == QLatin1String("freecontrol")) {
        // Free values default to 2 decimals; factor and shift apply only when given, and the shown
        // number is v times factor plus shift.
        m_decimals = 2;
        const QString &x = pc->extra;
        if (const KeyValue v = findKeyValue(x, QStringLiteral("decimals")); v.found)
            m_decimals = clampDecimals(strToIntDef(v.value, 2));
        m_units = unescapeUnits(findKeyValue(x, QStringLiteral("units")).value);
        m_preunits = unescapeUnits(findKeyValue(x, QStringLiteral("preunits")).value);
        if (const KeyValue v = findKeyValue(x, QStringLiteral("factor")); v.found)
            m_factor = strToFloatDef(v.value, 1);
        if (const KeyValue v = findKeyValue(x, QStringLiteral("shift")); v.found)
            m_shift = strToFloatDef(v.value, 0);
    } else if (m_kind == QLatin1String("text")) {
        m_baseText = pc->Name;
        const QString f = pc->getExtraValue(QStringLiteral("fontsize"), true);
        if (!f.isEmpty())
            fontsize = strToFloatDef(f, fontsize);
    }
    // Text colour is white in design type 1; otherwise it comes from the node's own ARGB channels
    // when fgColorR is set, with alpha 255 and 0 for other missing channels, so R 255 alone gives
    // 0xFFFF0000; otherwise it is the page default or opaque black.
    if (designOne()) {
        m_textColor = 0xFFFFFFFF;
    } else if (!pc->getExtraValue(QStringLiteral("fgColorR"), true).isEmpty()) {
        auto ch = [&](const char *k, int def) {
            return clampChannel(strToIntDef(pc->getExtraValue(QLatin1String(k), true), def));
        };
        m_textColor = Rgba(ch("fgColorA", 255)) << 24 | Rgba(ch("fgColorR", 0)) << 16 | Rgba(ch("fgColorG", 0)) << 8 |
                      Rgba(ch("fgColorB", 0));
    } else {
        m_textColor = defaults && defaults->fgColorSet ? defaults->fgColor : 0xFF000000;
    }
    // Shows the current value once by kind; remaining kinds go through setFValue, which ignores
    // kinds it cannot format.
    if (m_kind == QLatin1String("flextext"))
        setStringValue(pc->currentSValue());
    else if (m_kind == QLatin1String("time"))
        setIValue(pc->currentIValue(), 0);
    else if (m_kind == QLatin1String("text"))
        showText(m_baseText);
    else
        setFValue(pc->currentFValue());
}

void PhotoIcon::makePictures(PageComponent *defaults)
{
    const bool one = designOne();
    m_whiteicon = !one && pc->getExtraValue(QStringLiteral("iconwhite")) == QLatin1String("1");
    if (pc->getExtraValue(QStringLiteral("ECObutton")) == QLatin1String("2"))
        m_showEcoType = 2;

    if (m_kind == QLatin1String("rgb")) {
        m_rgbr = clampChannel(pc->currentIValue());
        m_rgbg = clampChannel(pc->currentIValue2());
        m_rgbb = clampChannel(pc->currentIValue3());
    } else if (m_kind == QLatin1String("dimmer")) {
        if (pc->getExtraValue(QStringLiteral("upnpcom")) == QLatin1String("1"))
            noswitchonoff = true;
        m_hasdimstatus = true;
        m_dimstatus = clampPercent(qRound(pc->currentFValue()));
    }

    // Background type.
    const PictureCode code0 = parsePictureCode(pc->getExtraValue(QStringLiteral("pfgicon0"), true));
    const PictureCode code1 = parsePictureCode(pc->getExtraValue(QStringLiteral("pfgicon1"), true));
    const QString own = pc->getExtraValue(QStringLiteral("pbgicon"), true);
    // Background type is the node's pbgicon unless it is empty or d, then the page default, then
    // 1. An unparsable number also gives 1, and anything outside 0 to 3 falls back to 1.
    if (!own.isEmpty() && own != QLatin1String("d")) {
        m_bgtype = strToIntDef(own, 1);
    } else if (defaults && !defaults->getExtraValue(QStringLiteral("pbgicontype"), true).isEmpty()) {
        m_bgtype = strToIntDef(defaults->getExtraValue(QStringLiteral("pbgicontype"), true), 1);
    } else {
        m_bgtype = 1;
    }
    if (m_bgtype < 0 || m_bgtype > 3)
        m_bgtype = 1;
    // In design type 1 a round background becomes rounded, and a node without background but with
    // a picture code given gets one and drops its fixed size.
    if (one) {
        if (m_bgtype == 2)
            m_bgtype = 1;
        const bool names = (code0.valid && (code0.number != 0 || code0.imageId != 0)) ||
                           (code1.valid && (code1.number != 0 || code1.imageId != 0));
        if (m_bgtype == 0 && names) {
            m_bgtype = 1;
            sizeset = false;
        }
    }

    // Background colour.
    auto channel = [](const PageComponent *n, const char *k, bool raw) {
        return clampChannel(strToIntDef(n->getExtraValue(QLatin1String(k), raw), 0));
    };
    // Background colour comes from the node's raw RGB channels, then the page default's, then
    // 0xFF00AFED, always opaque. Design type 1 replaces it with its button colour except for RGB
    // elements, which show their own colour.
    Rgba c = 0xFF00AFED;
    if (!pc->getExtraValue(QStringLiteral("bgIconColorR"), true).isEmpty())
        c = 0xFF000000u | Rgba(channel(pc, "bgIconColorR", true)) << 16 | Rgba(channel(pc, "bgIconColorG", true)) << 8 |
            Rgba(channel(pc, "bgIconColorB", true));
    else if (defaults && !defaults->getExtraValue(QStringLiteral("bgIconColorR")).isEmpty())
        c = 0xFF000000u | Rgba(channel(defaults, "bgIconColorR", false)) << 16 |
            Rgba(channel(defaults, "bgIconColorG", false)) << 8 | Rgba(channel(defaults, "bgIconColorB", false));
    if (one && m_kind != QLatin1String("rgb"))
        c = Design::buttonColor();
    m_bgColor = c;
    m_bgColor2 = halved(c);
    if (m_kind == QLatin1String("rgb"))
        setBGRGBColor(m_rgbr, m_rgbg, m_rgbb);

    // A picture form has no background; a static image is loaded by its fgImageID and left null
    // when that is not a whole number.
    if (form == Form::Picture) {
        isicon = false;
        m_bgtype = 0;
        if (m_kind == QLatin1String("staticimage")) {
            const QString id = pc->getExtraValue(QStringLiteral("fgImageID"), true);
            bool ok = false;
            const int n = id.trimmed().toInt(&ok);
            if (LocalImageCache *li = LocalImageCache::instance(); li && ok)
                m_pic0 = li->getImage(n, 0);
        }
        return;
    }
    // Widgets draw themselves, so no pictures are loaded.
    if (form == Form::Widget)
        return;

    m_pic0 = picture(code0, &m_pic0Name);
    m_pic1 = picture(code1, &m_pic1Name);
    // In design type 1 the on picture stands in for a missing off picture before both are tinted.
    if (one) {
        if (m_pic0.isNull() && !m_pic1.isNull()) {
            m_pic0 = m_pic1;
            m_pic0Name = m_pic1Name;
        }
        m_pic0 = tinted(m_pic0, Design::buttonIconColor());
        m_pic1 = tinted(m_pic1, Design::buttonActiveIconColor());
    }
    LocalImageCache *li = LocalImageCache::instance();
    // With no off picture, except for icon rows, picture 475 is used. It is light when the page
    // foreground's channels sum over 384, any channel exceeds 150, or wit is 1 or 2; 0xFF202020
    // sums to 96 and stays dark.
    if (m_pic0.isNull() && m_kind != QLatin1String("iconrow") && li) {
        const Rgba fg = defaults ? defaults->fgColor : 0;
        const int r = (fg >> 16) & 0xFF, g = (fg >> 8) & 0xFF, b = fg & 0xFF;
        const QString wit = pc->getExtraValue(QStringLiteral("wit"), true);
        m_islight = r + g + b > 384 || r > 150 || g > 150 || b > 150 || wit == QLatin1String("1") ||
                    wit == QLatin1String("2");
        m_pic0 = cachedIcon(li, 475, 0, m_islight);
        m_pic0Name = QStringLiteral("IM475");
        if (one)
            m_pic0 = tinted(m_pic0, Design::buttonIconColor());
    }
    // A thermostat starts on the rtc002 resource for both states; setIValue replaces it once state
    // values arrive.
    if (m_kind == QLatin1String("rtc") && li) {
        QImage p = cachedResource(li, QStringLiteral("rtc002"));
        if (m_whiteicon)
            p = tinted(p, 0xFFFFFFFF);
        if (one)
            p = tinted(p, Design::buttonIconColor());
        m_pic0 = m_pic1 = p;
        m_pic0Name = m_pic1Name = QStringLiteral("rtc002");
    }
    // RGB in design type 1: white tint when the channels sum to at most 637, otherwise the button
    // icon colour.
    if (m_kind == QLatin1String("rgb") && one)
        m_pic0 = tinted(m_pic0, m_rgbr + m_rgbg + m_rgbb <= 637 ? 0xFFFFFFFF : Design::buttonIconColor());
    // A node given only an on picture shows it for both states.
    if (m_pic0.isNull() && !m_pic1.isNull()) {
        m_pic0 = m_pic1;
        m_pic0Name = m_pic1Name;
    }
}

void PhotoIcon::makeWidget(PageComponent *defaults)
{
    isicon = false;
    m_bgtype = 0;
    PhotoWidgetContext ctx;
    ctx.fgColor = defaults ? defaults->fgColor : 0;
    if (m_kind == QLatin1String("url")) {
        const Controller *d = Controller::instance();
        ctx.address = webAddress(pc->extra, d && d->connectedRemotely());
    }
    // An unknown kind, or a maker that returns no widget, gets a placeholder showing the node's
    // name.
    if (const PhotoWidgetMaker maker = widgetKinds().value(m_kind))
        m_widget = maker(this, pc, ctx);
    if (!m_widget.widget) {
        m_widget = {};
        m_placeholder = new WidgetPlaceholder(this, pc->Name);
        m_widget.widget = m_placeholder;
    }
    m_widget.widget->setParent(this);
    m_widget.widget->show();
    // Unless the raw extras hold usebg=0, the maker's background type replaces the 0 set above.
    if (!pc->extraraw.contains(QLatin1String("usebg=0")))
        m_bgtype = m_widget.backgroundType;
    // A valid pixel size from the maker overrides the node's own size.
    if (m_widget.pixelSize.isValid()) {
        sizex = m_widget.pixelSize.width();
        sizey = m_widget.pixelSize.height();
        sizeset = true;
    }
}

QImage PhotoIcon::tinted(QImage img, Rgba c) const
{
    // Null images and a zero colour come back unchanged.
    if (img.isNull() || !c)
        return img;
    // Keyed by the picture's own key: the same shared picture tinted alike is made once.
    static QHash<QPair<qint64, Rgba>, QImage> table;
    const QPair<qint64, Rgba> key(img.cacheKey(), c);
    if (const auto it = table.constFind(key); it != table.constEnd())
        return it.value();
    if (table.size() > kPictureCacheLimit)
        table.clear();
    QImage out = img;
    LocalImageCache::colorBitmap(out, c);
    table.insert(key, out);
    return out;
}

QImage PhotoIcon::picture(const PictureCode &code, QString *name) const
{
    LocalImageCache *li = LocalImageCache::instance();
    if (!code.valid || !li)
        return QImage();
    if (designOne()) {
        // Design type 1 may map kind and number to a built-in resource, which takes precedence
        // over the numbered picture.
        const QString builtIn = designOnePicture(m_kind, pc->extra, code.number);
        if (!builtIn.isEmpty()) {
            *name = builtIn;
            return cachedResource(li, builtIn);
        }
    }
    QImage img = cachedIcon(li, code.number, code.imageId, code.light);
    // Number 999 is named image plus its id, others IM with three digits, so 7 gives IM007.
    if (!img.isNull())
        *name = code.number == 999 ? QStringLiteral("image%1").arg(code.imageId)
                                   : QStringLiteral("IM%1").arg(code.number, 3, 10, QLatin1Char('0'));
    return img;
}

// ---- Layout and painting ---------------------------------------------------------------------

void PhotoIcon::doLayoutIcon()
{
    if (m_widget.widget) {
        // A cell background or a semelement keeps its widget 10 pixels inside each edge.
        if (m_bgtype == 3 || m_kind == QLatin1String("semelement"))
            m_widget.widget->setGeometry(rect().adjusted(10, 10, -10, -10));
        else
            m_widget.widget->setGeometry(rect());
    }
    update();
}

void PhotoIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r = rect();
    // a is a twentieth of the width: a 100 px icon gets a 5 px picture margin and a 10 px dim bar.
    const double a = width() / 20.0;
    const bool one = designOne();
    if (m_bgtype == 1 || m_bgtype == 2) {
        Rgba fill = m_bgColor;
        // Design type 1 fills flat with the active or plain button colour by the on state;
        // otherwise a diagonal gradient runs to the darker colour, recomputed from the fill for
        // RGB.
        if (one && m_kind != QLatin1String("rgb"))
            fill = m_onoff ? Design::buttonActiveColor() : Design::buttonColor();
        QBrush brush{QColor::fromRgba(fill)};
        if (!one) {
            QLinearGradient g(r.topLeft(), r.bottomRight());
            g.setColorAt(0, QColor::fromRgba(fill));
            g.setColorAt(1, QColor::fromRgba(m_kind == QLatin1String("rgb") ? halved(fill) : m_bgColor2));
            brush = QBrush(g);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(brush);
        if (m_bgtype == 2)
            p.drawEllipse(r);
        else
            p.drawRoundedRect(r, one ? 5 : 3, one ? 5 : 3);
    } else if (m_bgtype == 3) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(one ? Design::cellColor() : m_pageBgColor));
        p.drawRoundedRect(r, one ? 8 : 0, one ? 8 : 0);
    }
    if (m_hasdimstatus && m_onoff) {
        // The dim level: a ring for a round background, a bar along the bottom otherwise.
        const QColor dim = QColor::fromRgba(0xB3F3C50F);
        // Qt angles are sixteenths of a degree: the ring starts at 120 degrees and runs clockwise
        // 3 degrees per percent, so 100 percent spans 300 degrees.
        if (m_bgtype == 2) {
            p.setPen(QPen(dim, qMax(2.0, a)));
            p.setBrush(Qt::NoBrush);
            p.drawArc(r.adjusted(a / 2, a / 2, -a / 2, -a / 2), 120 * 16, -int(3.0 * m_dimstatus * 16));
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(dim);
            p.drawRect(QRectF(0, height() - 2 * a, width() * m_dimstatus / 100.0, 2 * a));
        }
    }
    if (istext) {
        QFont f = one ? Design::photoIconFont() : font();
        // Pixel size scales with lenX and fontsize: 400 and 100 give 10 px, and never less than 1.
        f.setPixelSize(qMax(1, int(lenX * fontsize / 4000.0)));
        p.setFont(f);
        const int flags = (alignright ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        // Design type 1 first draws a shadow copy one pixel down and right.
        if (one) {
            p.setPen(QColor::fromRgba(Design::photoShadowColor()));
            p.drawText(r.translated(1, 1), flags, m_text);
        }
        p.setPen(QColor::fromRgba(m_textColor));
        p.drawText(r, flags, m_text);
        return;
    }
    const QImage img = shownPicture();
    if (img.isNull())
        return;
    // A picture form fills the whole rect, centred with its aspect kept; other pictures keep the
    // margin a.
    if (form == Form::Picture) {
        QSizeF s = img.size();
        s.scale(r.size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(QPointF((r.width() - s.width()) / 2, (r.height() - s.height()) / 2), s), img);
        return;
    }
    const QRectF inner = r.adjusted(a, a, -a, -a);
    QSizeF s = img.size();
    s.scale(inner.size(), Qt::KeepAspectRatio);
    p.drawImage(QRectF(inner.center() - QPointF(s.width() / 2, s.height() / 2), s), img);
}

// ---- Clicks ------------------------------------------------------------------------------------

void PhotoIcon::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_mdown = true;
    // Release or timeout, whichever comes first, clears m_mdown and decides between a short and a
    // long click.
    m_longTimer.start(kLongPressMs);
}

void PhotoIcon::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !m_mdown)
        return;
    m_longTimer.stop();
    m_mdown = false;
    // Releasing outside the icon cancels the click.
    if (!rect().contains(e->position().toPoint()))
        return;
    if (onClick)
        onClick(this, false);
}

void PhotoIcon::leaveEvent(QEvent *)
{
    // Leaving the icon cancels a pending press.
    m_mdown = false;
    m_longTimer.stop();
}

void PhotoIcon::longPress()
{
    m_longTimer.stop();
    // After a long press m_mdown is false, so the following release reports nothing more.
    if (!m_mdown)
        return;
    m_mdown = false;
    if (onClick)
        onClick(this, true);
}

// ---- Values ------------------------------------------------------------------------------------

void PhotoIcon::showText(const QString &t)
{
    if (t == m_text)
        return;
    m_text = t;
    update();
}

void PhotoIcon::setFValue(double v)
{
    // Only text forms format values.
    if (!istext)
        return;
    // A burst of records repeats values; the text is formatted only when the value changes.
    if (m_hasFValue && v == m_lastFValue)
        return;
    m_hasFValue = true;
    m_lastFValue = v;
    const QLocale loc;
    QString t;
    // A free value with factor 2, shift 1, 2 decimals and units W shows 21.5 as 44.00W in an
    // English locale.
    if (m_kind == QLatin1String("tempc") || m_kind == QLatin1String("tempcontrol"))
        t = loc.toString(v, 'f', m_decimals) + QStringLiteral(" °C");
    else if (m_kind == QLatin1String("humid"))
        t = loc.toString(v, 'f', 1) + QStringLiteral(" %");
    else if (m_kind == QLatin1String("press"))
        t = loc.toString(v, 'f', 0) + QStringLiteral(" Pa");
    else if (m_kind == QLatin1String("inten"))
        t = loc.toString(v, 'f', 0) + QStringLiteral(" lux");
    else if (m_kind == QLatin1String("wind"))
        t = loc.toString(v, 'f', 1) + QStringLiteral(" m/s");
    else if (m_kind == QLatin1String("freevalue") || m_kind == QLatin1String("freecontrol"))
        t = m_preunits + loc.toString(v * m_factor + m_shift, 'f', m_decimals) + m_units;
    else
        return;
    // A non-empty base text is shown in place of the formatted value, except for flextext.
    if (!m_baseText.isEmpty() && m_kind != QLatin1String("flextext"))
        t = m_baseText;
    showText(t);
}

void PhotoIcon::setIValue(int v, int tag)
{
    if (m_kind == QLatin1String("time")) {
        m_timevalue = v;
        showClock();
    } else if (m_kind == QLatin1String("rtc")) {
        // Tag 99 carries the icon state and 98 heating or cooling; other tags are ignored.
        if (tag == 99)
            m_rtcIconState = v;
        else if (tag == 98)
            m_rtcHeatCoolState = v;
        else
            return;
        const QString name = thermostatPicture(m_rtcIconState, m_rtcHeatCoolState, m_showEcoType);
        LocalImageCache *li = LocalImageCache::instance();
        if (!li)
            return;
        QImage img = name == QLatin1String("IM475") ? cachedIcon(li, 475, 0, false) : cachedResource(li, name);
        // State 1 and states outside 0 to 9 keep their picture untinted.
        const bool plain = m_rtcIconState == 1 || m_rtcIconState < 0 || m_rtcIconState > 9;
        if (!plain) {
            if (m_whiteicon)
                img = tinted(img, 0xFFFFFFFF);
            if (designOne())
                img = tinted(img, Design::buttonIconColor());
        }
        m_pic1 = img;
        m_pic1Name = name;
        // The state picture is what the thermostat shows, whatever its on/off state.
        m_pic0 = img;
        m_pic0Name = name;
        update();
    } else if (m_kind == QLatin1String("rgb")) {
        if (tag == 0)
            m_rgbr = clampChannel(v);
        else if (tag == 1)
            m_rgbg = clampChannel(v);
        else if (tag == 2)
            m_rgbb = clampChannel(v);
        // Any tag, even an unknown one, reapplies the current colour.
        setBGRGBColor(m_rgbr, m_rgbg, m_rgbb);
    }
}

void PhotoIcon::showClock()
{
    showText(clockText(m_timevalue, m_timeformat));
}

void PhotoIcon::tickTime()
{
    if (!m_timetick)
        return;
    // Adds one to the value on each 1 s tick between updates from the device.
    ++m_timevalue;
    showClock();
}

void PhotoIcon::setBGRGBColor(int r, int g, int b)
{
    r = clampChannel(r);
    g = clampChannel(g);
    b = clampChannel(b);
    // Writes the clamped channels back so the node's current values match the shown colour.
    pc->setCurrentIValue(r);
    pc->setCurrentIValue2(g);
    pc->setCurrentIValue3(b);
    m_rgbr = r;
    m_rgbg = g;
    m_rgbb = b;
    m_bgColor = 0xFF000000u | Rgba(r) << 16 | Rgba(g) << 8 | Rgba(b);
    m_bgColor2 = halved(m_bgColor);
    if (designOne() && !m_pic0.isNull())
        m_pic0 = tinted(m_pic0, r + g + b <= 637 ? 0xFFFFFFFF : Design::buttonIconColor());
    update();
}

void PhotoIcon::setOnOff(bool on)
{
    if (m_onoff == on)
        return;
    m_onoff = on;
    update();
}

void PhotoIcon::setOnOff2(bool on, int pictureNumber)
{
    // Off calls are ignored; only a rule that holds changes the pictures.
    if (!on)
        return;
    LocalImageCache *li = LocalImageCache::instance();
    if (!li)
        return;
    QImage img = cachedIcon(li, pictureNumber, 0, m_islight);
    if (designOne())
        img = tinted(img, Design::buttonIconColor());
    m_pic1 = img;
    m_pic1Name = QStringLiteral("IM%1").arg(pictureNumber, 3, 10, QLatin1Char('0'));
    // An icon row shows the picture of the rule that holds.
    m_pic0 = m_pic1;
    m_pic0Name = m_pic1Name;
    update();
}

void PhotoIcon::storeDimLevel(int d)
{
    // The node is written only when the level differs from the last one stored here.
    if (d == m_storedDim)
        return;
    m_storedDim = d;
    pc->setCurrentFValue(d);
}

void PhotoIcon::setDimTo(int d)
{
    m_dimstatus = clampPercent(d);
    update();
}

void PhotoIcon::setStringValue(const QString &s)
{
    if (m_kind == QLatin1String("flextext")) {
        QString base = m_baseText;
        base.replace(QLatin1String("*comma*"), QLatin1String(","));
        base.replace(QLatin1String("*eqsign*"), QLatin1String("="));
        // With base Temp [x] and a knx text, value 21 shows Temp 21. Without knx, a value of 0
        // shows the no-information text, and an empty value shows the base, or that text when the
        // base is empty as well.
        const QString none = translate(QStringLiteral("No information available"));
        if (s.isEmpty())
            showText(base.isEmpty() ? none : base);
        else if (m_knxtext)
            showText(QString(base).replace(QLatin1String("[x]"), s));
        else if (s != QLatin1String("0"))
            showText(base + s);
        else
            showText(none);
    } else if (m_kind == QLatin1String("albumcover")) {
        // The same address twice fetches nothing; addresses under 8 characters clear the cover.
        if (s == m_albumAddress)
            return;
        m_albumAddress = s;
        if (s.size() < 8) {
            parseImage(QByteArray());
            return;
        }
        // The device fetches the picture for us (the player's address is inside the house).
        if (Controller *d = Controller::instance())
            d->getSonosImage(s, this);
    }
}

void PhotoIcon::answerReceived(int, bool ok, int, const QString &, const QByteArray &data, int, const QString &)
{
    // A failed answer clears the picture.
    if (m_kind == QLatin1String("albumcover"))
        parseImage(ok ? data : QByteArray());
}

void PhotoIcon::parseImage(const QByteArray &data)
{
    // Empty data gives a null picture, which paintEvent skips.
    m_pic0 = data.isEmpty() ? QImage() : LocalImageCache::parseDataToBitmap(data);
    m_pic0Name.clear();
    update();
}

bool PhotoIcon::requestWidgetValues()
{
    // Returns whether a request was passed to the widget.
    if (form != PhotoIconOptions::Form::Widget || !m_widget.onRequestValues)
        return false;
    m_widget.onRequestValues();
    return true;
}

void PhotoIcon::widgetValue(const QString &id, const QString &value, int tag)
{
    if (m_widget.onValue)
        m_widget.onValue(id, value, tag);
}

void PhotoIcon::willHide()
{
    // Hiding cancels any pending press and stops the clock tick before the widget is told.
    m_longTimer.stop();
    m_mdown = false;
    m_clock.stop();
    if (m_widget.onHide)
        m_widget.onHide();
}

void PhotoIcon::didShow()
{
    if (m_widget.onShow)
        m_widget.onShow();
}

void PhotoIcon::hideWebsites()
{
    if (m_widget.onShowWebsite)
        m_widget.onShowWebsite(false);
}

void PhotoIcon::showWebsites()
{
    if (m_widget.onShowWebsite)
        m_widget.onShowWebsite(true);
}
