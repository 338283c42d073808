/*
 * Turns the component's options and the latest weather report into a Shown record of texts and
 * picture names, and paints that record. Each input that can change the picture ends in
 * updateViewData, which rebuilds the whole record and schedules a repaint: setExtra, takeReport
 * (directly or through processStatusString and setValue), setFgColor and a click that toggles an
 * option. paintEvent only reads m_shown, m_options and the design. refreshValues asks the
 * Controller for the status group only while the report wants asking, and the destructor has the
 * Controller drop this view as a sender.
 */
#include "WeatherView.h"

#include "Clock.h"
#include "Design.h"
#include "LocalImageCache.h"
#include "PageComponent.h"
#include "ResourceImages.h"
#include "Translator.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>

WeatherView::WeatherView(QWidget *parent, PageComponent *pc) : QWidget(parent), m_component(pc)
{
    // Without a component there is no status group, so processStatusString and refreshValues do
    // nothing and the view shows what updateViewData builds from an empty report.
    if (pc) {
        m_statusGroup = pc->statusGroup;
        m_name = pc->Name;
        // setExtra already rebuilds once; takeReport rebuilds again only if the stored report
        // differs from what m_report holds.
        setExtra(pc->extraraw);
        // A rebuilt view shows the last report at once.
        takeReport(pc->currentSValue());
    } else {
        updateViewData();
    }
}

WeatherView::~WeatherView()
{
    // The controller may be absent; only a present one is told to forget this view.
    if (Controller *d = Controller::instance())
        d->removeAllSenders(this);
}

qint64 WeatherView::nowSeconds() const
{
    return Clock::now().toSecsSinceEpoch();
}

void WeatherView::setExtra(const QString &e)
{
    // The options are replaced whole, and the rebuild follows at once because layout, forecast and
    // extra all change what updateViewData fills in.
    m_options = WeatherOptions::parse(e);
    updateViewData();
}

void WeatherView::takeReport(const QString &text)
{
    // m_report.take judges the text against the current time; a false result leaves m_shown as it
    // was.
    if (m_report.take(text, nowSeconds()))
        updateViewData();
}

void WeatherView::processStatusString(const QString &group, const QString &value, const QString &)
{
    // A view without a status group accepts nothing; otherwise only records of exactly its own
    // group pass.
    if (m_statusGroup.isEmpty() || group != m_statusGroup)
        return;
    // Storing the value in the component first lets a view rebuilt later from the same component
    // show it at once (the constructor's takeReport).
    if (m_component)
        m_component->setCurrentSValue(value);
    takeReport(value);
}

void WeatherView::setValue(const QString &id, const QString &, const QString &value, int)
{
    // The id is treated as the status group; eis and tag are dropped.
    processStatusString(id, value, QString());
}

void WeatherView::refreshValues()
{
    // Nothing is asked without a status group, or while m_report.shouldAsk says no for the current
    // time.
    if (m_statusGroup.isEmpty() || !m_report.shouldAsk(nowSeconds()))
        return;
    if (Controller *d = Controller::instance())
        d->getValueForGroup(m_statusGroup, this, 0);
}

void WeatherView::setFgColor(Rgba c)
{
    m_fgColor = c;
    updateViewData();
}

int WeatherView::rowHeight()
{
    // Rows are 80 units in design 1 and 60 otherwise, converted by Design::px.
    return Design::px(Design::getDesignType() == 1 ? 80 : 60);
}

int WeatherView::preferredHeight() const
{
    // Layout 1 counts one row and any other layout two, plus one for any non-zero forecast: layout
    // 2 with a forecast gives 3 × px(60) in the classic design.
    const int lines = (m_options.layout == 1 ? 1 : 2) + (m_options.forecast != 0 ? 1 : 0);
    return lines * rowHeight();
}

Rgba WeatherView::textColor() const
{
    // In design 1 a non-zero text colour from the design wins over the host's colour.
    if (Design::getDesignType() == 1 && Design::viewTextColor() != 0)
        return Design::viewTextColor();
    // A zero host colour falls back to opaque black.
    return m_fgColor ? m_fgColor : 0xFF000000;
}

QString WeatherView::pictureFor(const QString &code) const
{
    ResourceImages &images = ResourceImages::instance();
    // The name is "WI_" plus the code; an empty code or one without that image falls back to
    // WI_nodata, and in a dark scheme an existing "_dark" variant of whichever name was chosen is
    // used instead.
    QString name = QStringLiteral("WI_") + code;
    if (code.isEmpty() || !images.contains(name))
        name = QStringLiteral("WI_nodata");
    if (Design::isDarkScheme() && images.contains(name + QStringLiteral("_dark")))
        name += QStringLiteral("_dark");
    return name;
}

void WeatherView::updateViewData()
{
    // A fresh local record is filled and assigned whole, so any field not set below keeps its
    // default and nothing from the previous report survives.
    Shown s;
    const qint64 now = nowSeconds();
    const WeatherRecord &c = m_report.current;
    // Only forecast values 1 (hours) and 2 (days) show the slots.
    s.forecast = m_options.forecast == 1 || m_options.forecast == 2;
    s.vanePicture = m_options.extra == 2 ? QStringLiteral("WI_rain") : QStringLiteral("WI_wind");
    // A stale report is shown as an error before any report value is read: error picture, dashes
    // for all temperatures, nodata pictures and a dash in each slot, and vane stays false.
    if (m_report.stale(now)) {
        s.error = true;
        s.picture = QStringLiteral("WI_error");
        s.temperature = s.minimum = s.maximum = QStringLiteral("- ");
        for (Slot &slot : s.forecastSlots)
            slot = {pictureFor(QString()), QString(), QStringLiteral("-")};
        m_shown = s;
        update();
        return;
    }
    s.picture = pictureFor(c.iconCode);
    s.temperature = WeatherReport::temperatureText(c.temperature, m_options);
    // Minimum, maximum and wind or rain are filled only for the extended layout 2; the compact row
    // paints none of them.
    if (m_options.layout == 2) {
        s.minimum = WeatherReport::temperatureText(c.minimum, m_options);
        s.maximum = WeatherReport::temperatureText(c.maximum, m_options);
        // Wind needs extra option 1 and a wind degree above -360; the direction falls back to "- "
        // when directionKey finds no key.
        if (m_options.extra == 1 && c.windDegree > -360) {
            s.vane = true;
            s.vaneRotation = c.windDegree;
            s.beaufort = QLocale().toString(WeatherReport::beaufort(c.windSpeed));
            const QString key = WeatherReport::directionKey(c.windDegree);
            s.direction = key.isEmpty() ? QStringLiteral("- ") : translate(key);
            s.speed = WeatherReport::windSpeedText(c.windSpeed, m_options);
        } else if (m_options.extra == 2 && c.rainMm > -360) {
            s.vane = true;
            s.direction = WeatherReport::rainAmountText(c.rainMm);
            s.speed = WeatherReport::rainChanceText(c.rainChance);
        }
    }
    const bool hourly = m_options.forecast == 1;
    // All four slots are filled even with the forecast off, so shown() is always complete.
    for (int k = 0; k < 4; ++k) {
        const WeatherRecord &r = hourly ? m_report.hours[size_t(k)] : m_report.days[size_t(k)];
        Slot &slot = s.forecastSlots[size_t(k)];
        slot.picture = pictureFor(r.iconCode);
        // A slot whose time is below 10000 keeps its picture but shows only a dash on its second
        // line and nothing on its first.
        if (r.time < 10000) {
            slot.line2 = QStringLiteral("-");
            continue;
        }
        // The record's time is in seconds since the epoch; labels use local time.
        const QDateTime at = QDateTime::fromSecsSinceEpoch(qint64(r.time)).toLocalTime();
        if (hourly) {
            slot.line1 = WeatherReport::temperatureText(r.temperature, m_options);
            // Hours and minutes only, in the locale's order and separators.
            slot.line2 = at.time().toString(QLocale().timeFormat(QLocale::ShortFormat).remove(QLatin1String(":ss")));
        } else {
            slot.line1 = WeatherReport::temperatureText(r.minimum, m_options) + QStringLiteral(" - ") +
                         WeatherReport::temperatureText(r.maximum, m_options);
            // dayOfWeek gives 1 (Monday) to 7 (Sunday), the range QLocale::dayName takes.
            slot.line2 = QLocale().dayName(at.date().dayOfWeek(), QLocale::LongFormat);
        }
    }
    m_shown = s;
    update();
}

void WeatherView::mouseReleaseEvent(QMouseEvent *e)
{
    // A release outside the view does nothing; otherwise m_options.toggle reports whether an
    // option changed, and only then is the record rebuilt.
    if (!rect().contains(e->position().toPoint()))
        return;
    if (m_options.toggle())
        updateViewData();
}

void WeatherView::resizeEvent(QResizeEvent *)
{
    // Every painted position depends on width(), so a resize only needs a repaint.
    update();
}

QRect WeatherView::slotRect(int k) const
{
    // W must match paintEvent's W. Example: width 400, scale factor 1, px(60) = 60, layout 2: W =
    // 378.2, L = 94.55, M = 89.55, so slot 1 starts at x 105, y 120, and is 89 × 50.
    const double R = rowHeight();
    const double W = width() - 6.8 * Design::scaleFactor() - 15;
    const double T = m_options.layout == 1 ? R : 2 * R;
    const double rowWidth = W, rowHeight = R - 10;
    const double L = rowWidth / 4;
    const double M = std::min(L - 5, 100.0);
    return QRect(int(8 + (L - M) / 2 + k * L), int(T), int(M), int(rowHeight));
}

void WeatherView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    const bool d1 = Design::getDesignType() == 1;
    const double gsf = Design::scaleFactor();
    const double R = rowHeight();
    const double S = (d1 ? 45 : 36) * gsf;
    const double W = width() - 6.8 * gsf - 15;
    const Rgba color = textColor();
    const QColor text = QColor::fromRgba(color);
    const LocalImageCache *cache = LocalImageCache::instance();
    const qreal dpr = devicePixelRatioF();
    // Draws the largest square that fits, centred in r, rendered for the screen's pixel ratio; a
    // non-zero tint recolours the image, zero keeps its own colours, and without a cache or with
    // an empty rectangle nothing is drawn.
    auto picture = [&](const QString &name, const QRectF &r, Rgba tint = 0) {
        if (!cache || r.width() <= 0 || r.height() <= 0)
            return;
        const int side = int(std::min(r.width(), r.height()));
        const QImage img = tint ? cache->imageNamedOfColor(name, tint, QSize(side, side), dpr)
                                : cache->getResourceImage(name, QSize(side, side), dpr);
        p.drawImage(QRectF(r.x() + (r.width() - side) / 2, r.y() + (r.height() - side) / 2, side, side), img);
    };
    // Text is vertically centred and cut with an ellipsis at the right to the rectangle's width.
    auto textAt = [&](const QRectF &r, const QString &t, const QFont &f, Qt::Alignment a) {
        p.setFont(f);
        p.setPen(text);
        p.drawText(r, a | Qt::AlignVCenter, QFontMetrics(f).elidedText(t, Qt::ElideRight, int(r.width())));
    };
    // Error pictures take the text colour; normal pictures keep their own colours.
    const Rgba errorTint = m_shown.error ? color : 0;
    // Any layout other than 2 paints the compact row: the name leaves 140 px at the right for the
    // temperature and the icon.
    if (m_options.layout != 2) {
        const QFont nameFont = Design::cellFont();
        const double nameHeight = QFontMetrics(nameFont).height() * 1.2;
        const double nameY = (R - 1.4 * nameHeight) / 2;
        textAt(QRectF(6, nameY, std::max(0.0, W - 140), nameHeight), m_name, nameFont, Qt::AlignLeft);
        const double iconX = d1 ? W - S : W - S + 10;
        const double iconY = d1 ? (R - S) / 2 : (R - S) / 2 - 5;
        picture(m_shown.picture, QRectF(iconX, iconY, S, S), errorTint);
        textAt(QRectF(iconX - 63 * gsf, nameY, 55 * gsf, nameHeight), m_shown.temperature, Design::mediumFont(),
               Qt::AlignRight);
    } else {
        // Extended layout: picture at the left, temperature large, maximum above and minimum below
        // a 2 px rule at the right.
        picture(m_shown.picture, QRectF(6, R / 4, std::max(0.0, W - 1.5 * R), 1.5 * R), errorTint);
        textAt(QRectF(d1 ? W - 1.5 * R : W - 1.7 * R, R / 3 - 0.25 * R, R, 0.8 * R), m_shown.temperature,
               Design::hugeFont(), Qt::AlignRight);
        textAt(QRectF(W - 0.8 * R, 0.39 * R - 0.2 * R, 0.7 * R, 0.4 * R), m_shown.maximum, Design::valueFont(),
               Qt::AlignRight);
        textAt(QRectF(W - 0.8 * R, 0.73 * R, 0.7 * R, 0.4 * R), m_shown.minimum, Design::valueFont(), Qt::AlignRight);
        p.fillRect(QRectF(W - 0.4 * R, d1 ? 0.75 * R : 0.72 * R, 0.28 * R, 2), text);
        if (m_shown.vane && !m_shown.error) {
            const QRectF vane = d1 ? QRectF(W - 1.2 * R, 1.3 * R, 0.3 * R, 0.3 * R)
                                   : QRectF(W - 1.3 * R, 1.2 * R, 0.45 * R, 0.45 * R);
            // save and restore keep the rotation to the vane picture alone.
            p.save();
            p.translate(vane.center());
            // The arrow points where the wind blows to: from its direction, turned round.
            p.rotate(m_options.extra == 1 ? m_shown.vaneRotation : 0);
            p.translate(-vane.center());
            // In design 1 the vane takes the text colour.
            picture(m_shown.vanePicture, vane.adjusted(-0.1 * R, -0.1 * R, 0.1 * R, 0.1 * R), d1 ? color : 0);
            p.restore();
            const QFont small = d1 ? Design::smallFont() : Design::smallPlainFont();
            // The Beaufort number sits under the vane only for wind.
            if (!m_shown.beaufort.isEmpty() && m_options.extra == 1) {
                const QRectF bft(d1 ? W - 1.2 * R + 1 : W - 1.2 * R - 1, d1 ? 1.3 * R + 1 : 1.3 * R - 2, 0.3 * R,
                                 0.3 * R);
                textAt(bft.adjusted(-0.2 * R, 0.25 * R, 0.2 * R, 0.25 * R), m_shown.beaufort, Design::captionFont(),
                       Qt::AlignHCenter);
            }
            textAt(QRectF(W - 0.8 * R, d1 ? 1.2 * R : 1.15 * R, 0.7 * R, 0.3 * R), m_shown.direction, small,
                   Qt::AlignRight);
            textAt(QRectF(W - 0.9 * R, 1.4 * R, 0.8 * R, 0.3 * R), m_shown.speed, small, Qt::AlignRight);
        }
    }
    if (!m_shown.forecast)
        return;
    // Slots start below the one or two main rows, the same T slotRect uses.
    const double T = m_options.layout == 1 ? R : 2 * R;
    QColor line = text;
    line.setAlpha(90);
    // A faint separator (alpha 90) runs 10 px above the slots.
    p.fillRect(QRectF(11, T - 10, std::max(0.0, W - 12), 1), line);
    const QFont first = d1 ? Design::smallFont() : Design::smallPlainFont();
    for (int k = 0; k < 4; ++k) {
        const QRect r = slotRect(k);
        const Slot &slot = m_shown.forecastSlots[size_t(k)];
        const double half = r.height() / 2.0, quarter = r.height() / 4.0;
        // Each slot: picture in the top half, line1 in the third quarter, line2 in the last; the
        // text boxes reach 10 px past the slot on both sides.
        picture(slot.picture, QRectF(r.x(), r.y(), r.width(), half), m_shown.error ? color : 0);
        textAt(QRectF(r.x() - 10, r.y() + half, r.width() + 20, quarter), slot.line1, first, Qt::AlignHCenter);
        textAt(QRectF(r.x() - 10, r.y() + 3 * quarter, r.width() + 20, quarter), slot.line2, Design::tinyFont(),
               Qt::AlignHCenter);
    }
}
