/*
 * Implements the blinds popup and its tilt dial. The position slider reports only on release, and
 * positionReleased sends that value. The dial draws from the popup's m_arc and hands every press,
 * move and release back to tiltPress, tiltMove and tiltRelease; these turn the point into an angle
 * with angleAt, update the arc and tilt live, and send the tilt to the controller once, when the
 * drag ends. Values coming from the device go through setValue, which moves the controls without
 * sending anything. A static QPointer holds the one popup, so it reads null once the window that
 * owns it is destroyed.
 */
#include "BlindsPopup.h"

#include "Controller.h"
#include "LocalImageCache.h"
#include "PageComponent.h"
#include "SwitchCell.h"
#include "Design.h"
#include "CellButton.h"
#include "ColorTemperature.h"
#include "ToggleSwitch.h"
#include "TrackBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>

namespace {
// The popup belongs to the window it shows over; when that window goes, so does the popup,
// and the next use makes a new one.
QPointer<BlindsPopup> &holder()
{
    static QPointer<BlindsPopup> f;
    return f;
}
// Sizes in design units: the dial widget is 370 square, the arcs' bounding square is 337, and a
// touch counts only between radius 150 and 180 from the dial's centre.
constexpr int kDial = 370;     // touch panel
constexpr int kArc = 337;      // arcs
constexpr double kRingIn = 150, kRingOut = 180;
} // namespace

// The tilt dial: the arcs and the slats, and the touch ring around them.
class TiltDial : public QWidget
{
public:
    TiltDial(BlindsPopup *form) : QWidget(form), m_form(form) { resize(Design::px(kDial), Design::px(kDial)); }
    // Design units per pixel: the dial is drawn and touched in the units of its design size.
    double unit() const { return width() > 0 ? double(kDial) / width() : 1.0; }
    void setSlats(const QImage &img) { m_slat = img; update(); }
    Rgba bgArc = 0xFF6E796D, valueArc = 0xFFFFFFFF;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Scaling by the inverse of unit lets everything below draw in design units: at unit 0.5
        // the painter doubles every length.
        p.scale(1.0 / unit(), 1.0 / unit());
        // The arcs' square sits centred in the dial, inset (370 - 337) / 2 = 16.5 units on each
        // side.
        const QRectF arc((kDial - kArc) / 2.0, (kDial - kArc) / 2.0, kArc, kArc);
        const int v = m_form->dialPosition();
        // Screen angles run clockwise from the right; the painter's run the other way.
        p.setPen(QPen(QColor::fromRgba(bgArc), 7, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree. Starting at 50 and sweeping -100 runs from 50
        // degrees above the horizontal on the right, clockwise to 50 below it. The value arc
        // starts at the same top end and sweeps v degrees, so m_arc 0..100 fills it.
        p.drawArc(arc, 50 * 16, -100 * 16);
        p.setPen(QPen(QColor::fromRgba(valueArc), 7, Qt::SolidLine, Qt::RoundCap));
        if (v > 0)
            p.drawArc(arc, 50 * 16, -v * 16);
        // The knob at the value's end.
        const double a = qDegreesToRadians(double(v - 50));
        // With y pointing down, v - 50 lands on the end of the value arc: v 0 puts the knob at the
        // top end, 50 straight right, and 100 at the bottom end.
        const QPointF c = arc.center() + QPointF(std::cos(a), std::sin(a)) * (kArc / 2.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(valueArc));
        p.drawEllipse(c, 11, 11);
        if (m_slat.isNull())
            return;
        // Three slats, turned by the tilt.
        const double slatAngle = 1.5 * v - 75;
        // The slats turn by 1.5 v - 75 degrees, from -75 at v 0 through 0 at v 50 to 75 at v 100.
        // They are 150 units wide and keep the image's aspect; qMax keeps a zero-width image from
        // dividing by zero.
        const QSizeF s(150, 150.0 * m_slat.height() / qMax(1, m_slat.width()));
        for (int i = -1; i <= 1; ++i) {
            p.save();
            p.translate(arc.center() + QPointF(0, i * 55));
            p.rotate(slatAngle);
            p.drawImage(QRectF(-s.width() / 2, -s.height() / 2, s.width(), s.height()), m_slat);
            p.restore();
        }
    }
    // The dial handles no gesture itself; points are passed on in the dial's own pixel
    // coordinates.
    void mousePressEvent(QMouseEvent *e) override { m_form->tiltPress(e->position()); }
    void mouseMoveEvent(QMouseEvent *e) override { m_form->tiltMove(e->position()); }
    void mouseReleaseEvent(QMouseEvent *e) override { m_form->tiltRelease(e->position()); }

private:
    BlindsPopup *m_form;
    QImage m_slat;
};

BlindsPopup *BlindsPopup::instance(QWidget *anchor)
{
    auto &f = holder();
    // A new popup is made only when none exists or the old one was destroyed; instance never
    // reparents an existing popup to a later anchor's window.
    if (!f)
        f = new BlindsPopup(anchor->window());
    return f;
}

BlindsPopup *BlindsPopup::existing()
{
    return holder();
}

BlindsPopup::BlindsPopup(QWidget *host) : CellPopup(host, QSize(537, 537))
{
    // The slider reports only when released, so dragging it sends nothing until the finger lifts;
    // the value is rounded to a whole percent.
    m_slider = new TrackBar(this, Qt::Vertical);
    m_slider->setInvertedVertical(false);
    m_slider->setReportOnRelease(true);
    m_slider->onChange = [this] { positionReleased(int(std::lround(m_slider->value()))); };
    m_dial = new TiltDial(this);
}

BlindsPopup::~BlindsPopup() = default;

void BlindsPopup::detach()
{
    // Cleared first, since positionReleased and endTiltDrag notify and send only through a parent
    // cell.
    parentCell = nullptr;
    closePopup();
}

void BlindsPopup::setPC(PageComponent *p)
{
    pc = p;
    setTitle(p ? p->Name : QString());
}

void BlindsPopup::setName(const QString &n)
{
    // Naming by text drops both the component and the parent cell, so later changes reach only
    // onBlindsChange and nothing is sent to the device.
    pc = nullptr;
    parentCell = nullptr;
    setTitle(n);
}

void BlindsPopup::init(qint64 posIDs, qint64 tiltIDs)
{
    posID = posIDs;
    tiltID = tiltIDs;
    // The dial shows only for a positive tilt id; layoutPanel then puts the slider left and the
    // dial right, or the slider alone in the centre.
    m_dial->setVisible(tiltID > 0);
    layoutPanel();
    update();
}

bool BlindsPopup::dialShown() const
{
    return m_dial->isVisibleTo(this);
}

void BlindsPopup::scheduleInit()
{
    // With this as context the call is dropped if the popup is destroyed first; the stored ids and
    // values are applied again at the window's final size.
    QTimer::singleShot(250, this, [this] {
        init(posID, tiltID);
        setValue(1, pos);
        setValue(2, tilt);
    });
}

void BlindsPopup::layoutPanel()
{
    // Also reached through resizeEvent; until the constructor has made the slider there is nothing
    // to place.
    if (!m_slider)
        return;
    using Design::px;
    const QRect pr = panelRect();
    // The slider is 60 by 370 design units, 110 below the panel's top; the dial sits 20 in from
    // the panel's right edge and 5 higher than the slider.
    const int sh = px(370), sw = px(60);
    const int top = pr.top() + px(110);
    m_dial->resize(px(kDial), px(kDial));
    if (tiltID > 0) {
        m_slider->setGeometry(pr.left() + px(40), top, sw, sh);
        m_dial->move(pr.right() - px(kDial) - px(20), top - px(5));
    } else {
        m_slider->setGeometry(pr.center().x() - sw / 2, top, sw, sh);
    }
}

void BlindsPopup::applyDesign()
{
    const bool d1 = designOne();
    const int scheme = Design::getColorScheme();
    if (d1) {
        // Design one takes a darker grey and the selected-text colour for scheme 6, and light grey
        // with the accent colour otherwise; the classic design uses fixed colours.
        m_dial->bgArc = scheme == 6 ? 0xFF727272 : 0xFFA0A0A0;
        m_dial->valueArc = scheme == 6 ? Design::selectedTextColor() : Design::accentColor();
        m_slider->setColors(0, 0);
    } else {
        m_dial->bgArc = 0xFF6E796D;
        m_dial->valueArc = 0xFFFFFFFF;
        m_slider->setColors(0, 0);
    }
    // The slat image is tinted with the accent colour in design one and white otherwise, made at
    // 150 by 40 design units for the screen's pixel ratio.
    if (LocalImageCache *li = LocalImageCache::instance())
        m_dial->setSlats(li->imageNamedOfColor(QStringLiteral("lamel"), d1 ? Design::accentColor() : 0xFFFFFFFF,
                                               QSize(Design::px(150), Design::px(40)), devicePixelRatioF()));
}

void BlindsPopup::paintEvent(QPaintEvent *e)
{
    CellPopup::paintEvent(e);
    QPainter p(this);
    p.setPen(QColor::fromRgba(textColor()));
    p.setFont(Design::largeFont());
    const QRect s = m_slider->geometry();
    using Design::px;
    // The percentage sits in a 160 by 40 box centred above the slider; for example, pos 35 shows
    // "35 %".
    p.drawText(QRect(s.center().x() - px(80), s.top() - px(50), px(160), px(40)), Qt::AlignCenter,
               QStringLiteral("%1 %").arg(pos));
}

void BlindsPopup::setValue(int which, int v)
{
    // fromS is true only while a device value is being applied; setValue itself never notifies the
    // cell or sends anything.
    fromS = true;
    if (which == 1) {
        pos = qBound(0, v, 100);
        m_slider->setValue(pos);
        update();
    } else if (which == 2) {
        // Tilt -90..90 maps to arc 0..100 by (tilt + 90) / 1.8: -90 gives 0, 0 gives 50, and 45
        // gives 75.
        tilt = qBound(-90, v, 90);
        setToArc(int(std::lround((tilt + 90) / 1.8)));
    }
    fromS = false;
}

void BlindsPopup::setToArc(int p)
{
    m_arc = qBound(0, p, 100);
    m_dial->update();
}

void BlindsPopup::refreshValues()
{
    if (parentCell)
        parentCell->refreshValues();
}

void BlindsPopup::positionReleased(int v)
{
    // The cell hears of the change, and the device gets it, only when there is a parent cell;
    // sending also needs a positive position id and doNotSend unset. onBlindsChange is told in
    // every case.
    pos = qBound(0, v, 100);
    m_slider->setValue(pos);
    if (parentCell) {
        parentCell->userActive();
        parentCell->takePosition(pos);
        if (!doNotSend && posID > 0)
            if (Controller *d = Controller::instance())
                d->setValueForCID(QString::number(pos), QString::number(posID), 1, this);
    }
    if (onBlindsChange)
        onBlindsChange(1, pos);
    update();
}

bool BlindsPopup::angleAt(QPointF p, double &h) const
{
    // In the dial's design units, whatever the scale.
    const QPointF q = p * m_dial->unit();
    const QPointF c(kDial / 2.0, kDial / 2.0);
    const double dx = q.x() - c.x(), dy = q.y() - c.y();
    // Only the right half counts, where the arcs are; dx above zero also keeps the division inside
    // atan defined.
    if (dx <= 0)
        return false;
    const double dist = std::hypot(dx, dy);
    if (dist <= kRingIn || dist >= kRingOut)
        return false;
    // For example, design point (325, 85): dx 140, dy -100, distance about 172, h =
    // atan(-100/140), about -35.5 degrees. Beyond 54 degrees the touch is refused; between 50 and
    // 54 it takes the arc's end.
    h = qRadiansToDegrees(std::atan(dy / dx));
    if (h <= -54 || h >= 54)
        return false;
    h = qBound(-50.0, h, 50.0);
    return true;
}

void BlindsPopup::takeTilt(double h)
{
    // h -50..50 becomes arc h + 50 and tilt 1.8 h, so h -35.5 gives arc 15 and tilt -64. The cell
    // follows live, but nothing goes to the device until endTiltDrag.
    setToArc(int(std::lround(h + 50)));
    tilt = int(std::lround(1.8 * h));
    if (parentCell) {
        parentCell->userActive();
        parentCell->takeTilt(tilt);
    }
    if (onBlindsChange)
        onBlindsChange(2, tilt);
}

void BlindsPopup::endTiltDrag()
{
    mouseD = false;
    if (parentCell) {
        parentCell->takeTilt(tilt);
        // The final tilt goes to the device once per drag, under the same conditions as the
        // position.
        if (!doNotSend && tiltID > 0)
            if (Controller *d = Controller::instance())
                d->setValueForCID(QString::number(tilt), QString::number(tiltID), 1, this);
    }
}

void BlindsPopup::tiltPress(QPointF p)
{
    double h = 0;
    // A press off the ring starts no drag, so the moves and release that follow are ignored.
    if (!angleAt(p, h))
        return;
    mouseD = true;
    takeTilt(h);
}

void BlindsPopup::tiltMove(QPointF p)
{
    if (!mouseD)
        return;
    double h = 0;
    if (!angleAt(p, h)) {
        // Leaving the ring ends the drag with the last tilt.
        endTiltDrag();
        return;
    }
    takeTilt(h);
}

void BlindsPopup::tiltRelease(QPointF p)
{
    if (!mouseD)
        return;
    double h = 0;
    // A release still on the ring applies that last point first; either way the drag ends and its
    // tilt is sent.
    if (angleAt(p, h))
        takeTilt(h);
    endTiltDrag();
}
