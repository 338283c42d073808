/*
 * Implements the RGB colour cell and its swatch widget. Each channel is read from its own status
 * group (RSt, GSt, BSt) and written as a byte to its own send group (RSe, GSe, BSe). The page
 * component keeps the channels as its three int values. Picks from ColorWheelPopup arrive in
 * onColorChange, which sends at once when the last send is older than kSendEveryMs; otherwise
 * colorTimerTick sends the latest colour later. Status values that arrive within kEchoWindowMs of
 * a manual send are dropped.
 */
#include "ColorCell.h"

#include "Clock.h"
#include "ColorWheelPopup.h"
#include "PageComponent.h"
#include "Helpers.h"

#include <QPainter>
#include <cmath>

namespace {
// Packs the clamped channels into opaque ARGB; for example, (300, -5, 128) gives 0xFFFF0080.
Rgba fromChannels(int r, int g, int b)
{
    auto c = [](int v) { return Rgba(qBound(0, v, 255)); };
    return 0xFF000000u | (c(r) << 16) | (c(g) << 8) | c(b);
}
} // namespace

// ---- ColorSwatch -------------------------------------------------------------------------------

ColorSwatch::ColorSwatch(QWidget *parent) : QWidget(parent)
{
    // A click on the swatch is a click on the cell.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ColorSwatch::setColor(Rgba c)
{
    // The same colour skips the repaint.
    if (c == m_color)
        return;
    m_color = c;
    update();
}

void ColorSwatch::setRounded(bool square, double radius)
{
    m_square = square;
    m_radius = radius;
    update();
}

void ColorSwatch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgba(0x50000000), 1));
    p.setBrush(QColor::fromRgba(m_color));
    // The half-pixel inset keeps the 1 px outline inside the widget's bounds.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_square)
        p.drawRoundedRect(r, m_radius, m_radius);
    else
        p.drawEllipse(r);
}

// ---- ColorCell -----------------------------------------------------------------------------

ColorCell::ColorCell(QWidget *owner, PageComponent *pc) : BaseCell(owner, pc)
{
    // Nothing was sent yet: the page's first values must reach the swatch.
    lastManualSend = Clock::nowMs() - kEchoWindowMs - 1;
    swatch = new ColorSwatch(this);
    const bool d1 = designOne();
    // Design one uses a rounded square 50 units wide and classic uses a circle 30 units wide, both
    // scaled by SF.
    const int side = d1 ? int(50 * SF) : int(30 * SF);
    swatch->resize(side, side);
    swatch->setRounded(d1, 5 * SF);
    // The channels keep their own places: red, green, blue.
    if (pc)
        m_color = fromChannels(pc->currentIValue(), pc->currentIValue2(), pc->currentIValue3());
    // The swatch starts from the component's stored channels, or opaque black when there is no
    // component.
    swatch->setColor(m_color);
    colorTimer.setInterval(250);
    connect(&colorTimer, &QTimer::timeout, this, [this] { colorTimerTick(); });
    // The timer runs for the cell's whole life; colorTimerTick returns at once unless a manual
    // pick is pending.
    colorTimer.start();
    placeBox(false, swatch, QMargins(10, 0, d1 ? int(25 * SF) : 15, 0));
}

ColorCell::~ColorCell()
{
    // The shared popup may still point at this cell, and detaching it stops its picks from
    // reaching a deleted cell.
    if (ColorWheelPopup *f = ColorWheelPopup::existing(); f && f->parentCell == this)
        f->detach();
}

void ColorCell::setExtra(const QString &e)
{
    BaseCell::setExtra(e);
    if (!swatch)
        return;
    auto item = [&](const char *k) { return findKeyValue(e, QLatin1String(k)).value.trimmed(); };
    RSt = item("RSt");
    GSt = item("GSt");
    BSt = item("BSt");
    // Send groups come from the "Sg" keys and status groups from the "St" keys.
    RSe = item("RSg");
    GSe = item("GSg");
    BSe = item("BSg");
    const QString type = item("rgbtype");
    // Only "3" and "4" select other modes; any other or missing rgbtype gives 2, which selectCell
    // maps to the wheel.
    ext = type == QLatin1String("3") ? 3 : type == QLatin1String("4") ? 4 : 2;
    const KeyValue iconId = findKeyValue(e, QStringLiteral("IconID"));
    const KeyValue image = findKeyValue(e, QStringLiteral("Image"));
    if (iconId.found || image.found) {
        // The image number is read from three characters starting at index 2 of the Image value; a
        // missing or unparsable value gives 0.
        const int nr = image.found ? strToIntDef(image.value.trimmed().mid(2, 3), 0) : 0;
        setIcon(true, nr, strToIntDef(iconId.value.trimmed(), 0), findKeyValue(e, QStringLiteral("IInv")).found);
    }
}

void ColorCell::storeChannels(Rgba c)
{
    if (!pageComponent)
        return;
    // The channels go into the component's three ints as 0..255 each, in the order red, green,
    // blue.
    pageComponent->setCurrentIValue(int((c >> 16) & 0xFF));
    pageComponent->setCurrentIValue2(int((c >> 8) & 0xFF));
    pageComponent->setCurrentIValue3(int(c & 0xFF));
}

void ColorCell::setToColor(Rgba c)
{
    // Alpha is forced to opaque, whatever the popup delivers.
    m_color = c | 0xFF000000u;
    swatch->setColor(m_color);
}

void ColorCell::sendColor(Rgba c)
{
    Controller *d = controller();
    // Nothing is sent when no send group is configured.
    if (!d || !pageComponent || (RSe.isEmpty() && GSe.isEmpty() && BSe.isEmpty()))
        return;
    // Every configured channel goes out between initMultiSend and doMultiSend as a "5.010" byte;
    // for example, 0xFF8040 sends 255, 128 and 64.
    d->initMultiSend();
    const std::pair<const QString *, int> channels[] = {{&RSe, 16}, {&GSe, 8}, {&BSe, 0}};
    for (const auto &[group, shift] : channels)
        if (!group->isEmpty())
            d->setValueForGroup(*group, QStringLiteral("5.010"), QString::number((c >> shift) & 0xFF), this);
    d->doMultiSend();
}

void ColorCell::setLinkedItem(SceneListItem *item)
{
    BaseCell::setLinkedItem(item);
    if (item)
        setToColor(fromChannels(item->rval(), item->gval(), item->bval()));
}

void ColorCell::onColorChange(Rgba c)
{
    setToColor(c);
    // With a linked scene item the channels go into the item and nothing is sent.
    if (linkedObject) {
        linkedObject->setRval(int((c >> 16) & 0xFF));
        linkedObject->setGval(int((c >> 8) & 0xFF));
        linkedObject->setBval(int(c & 0xFF));
        linkedChanged();
        return;
    }
    if (doNotSend)
        return;
    const qint64 now = Clock::nowMs();
    // After a send at 0 ms, a pick at 200 ms is only marked as pending, while a pick at 600 ms is
    // sent at once.
    if (now - lastManualSend > kSendEveryMs) {
        sendColor(m_color);
        lastManualSend = now;
        lastValueSend = m_color;
    }
    // The flag is set even after an immediate send; the next tick past the window clears it and
    // sends nothing if the colour still equals lastValueSend.
    colorChangedManually = true;
    storeChannels(m_color);
}

void ColorCell::colorTimerTick()
{
    if (!colorChangedManually || doNotSend)
        return;
    const qint64 now = Clock::nowMs();
    // Returning here keeps the flag set, so the pending colour goes out on the first tick after
    // the 500 ms window.
    if (now - lastManualSend <= kSendEveryMs)
        return;
    // lastValueSend starts at -1, which no colour here ever equals, so the first pending colour is
    // always sent.
    if (qint64(m_color) != lastValueSend) {
        sendColor(m_color);
        lastManualSend = now;
        lastValueSend = m_color;
    }
    colorChangedManually = false;
}

void ColorCell::selectCell(QObject *Sender)
{
    if (!selectBase(Sender))
        return;
    ColorWheelPopup *f = ColorWheelPopup::instance(this);
    f->parentCell = this;
    f->setColor(m_color);
    // The popup can outlive the cell, so the callback holds a QPointer and does nothing once the
    // cell is gone.
    QPointer<ColorCell> self(this);
    f->onColorPick = [self](Rgba c) {
        if (self)
            self->onColorChange(c);
    };
    f->setTitle(pageComponent ? pageComponent->Name : leftLabel.text);
    // ext 3 and 4 map to popup select types 2 and 3, and every other ext maps to 1.
    f->setSelectType(ext == 3 ? 2 : ext == 4 ? 3 : 1);
    f->showOver(this);
    f->scheduleInit();
}

void ColorCell::processStatusString(const QString &group, const QString &value, const QString &ttype)
{
    BaseCell::processStatusString(group, value, ttype);
    // Status records carry no channel tag, so -1 lets the group alone choose the channel.
    setValue(group, ttype, value, -1);
}

void ColorCell::setValue(const QString &id, const QString &, const QString &value, int tag)
{
    if (!pageComponent || id.isEmpty() || value.trimmed().isEmpty() || !isVis())
        return;
    // Any value within 1000 ms of the last manual send is dropped.
    if (Clock::nowMs() - lastManualSend <= kEchoWindowMs)
        return;
    bool ok = false;
    const double v = strToFloatDot(value.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return;
    // For example, "127.9" floors to 127 and "300" clamps to 255.
    const int ch = qBound(0, int(std::floor(v)), 255);
    // An answer names its channel by tag; a status record by its group (a group may feed several).
    int r = int((m_color >> 16) & 0xFF), g = int((m_color >> 8) & 0xFF), b = int(m_color & 0xFF);
    bool hit = false;
    // Tags 0, 1 and 2 match the requests in refreshValues. With tag -1, a group shared by several
    // channels sets each of them.
    if (id == RSt && (tag < 0 || tag == 0)) {
        r = ch;
        hit = true;
    }
    if (id == GSt && (tag < 0 || tag == 1)) {
        g = ch;
        hit = true;
    }
    if (id == BSt && (tag < 0 || tag == 2)) {
        b = ch;
        hit = true;
    }
    if (!hit)
        return;
    setToColor(fromChannels(r, g, b));
    storeChannels(m_color);
    // An open popup that belongs to this cell follows the new colour; its setColor does not call
    // onColorPick back.
    if (ColorWheelPopup *f = ColorWheelPopup::existing(); f && f->parentCell == this && f->isVisible())
        f->setColor(m_color);
}

void ColorCell::refreshValues()
{
    BaseCell::refreshValues();
    Controller *d = controller();
    if (!d || !pageComponent)
        return;
    // Each request carries the channel index 0, 1 or 2 as its tag, matching the tags that setValue
    // accepts.
    if (!RSt.isEmpty())
        d->getValueForGroup(RSt, this, 0);
    if (!GSt.isEmpty())
        d->getValueForGroup(GSt, this, 1);
    if (!BSt.isEmpty())
        d->getValueForGroup(BSt, this, 2);
}

void ColorCell::statusRouting(QStringList &statusGroups, QStringList &groupAddresses, bool &allStatus,
                                  bool &allGroupAddresses) const
{
    BaseCell::statusRouting(statusGroups, groupAddresses, allStatus, allGroupAddresses);
    // Adds each non-empty channel status group to the routing list once.
    for (const QString *g : {&RSt, &GSt, &BSt})
        if (!g->isEmpty() && !statusGroups.contains(*g))
            statusGroups << *g;
}
