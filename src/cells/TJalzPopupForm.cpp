/*
 * Runs the single blinds popup: a vertical position slider that reports on release, and a tilt
 * dial shown only when the tilt ID is above 0. Position and tilt go to the parent switch cell
 * through takePosition and takeTilt, and then to onJalzChange. When a parent cell is attached and
 * donotsend is clear, they are also sent through TDomus under posID or tiltID. The dial draws and
 * hit-tests in design units of 370. It maps touches on the right half of its ring to an angle of
 * −50..50, kept as m_arc 0..100 and tilt −90..90. A drag sends to TDomus only when it ends.
 */
#include "TJalzPopupForm.h"

#include "DomusController.h"
#include "LocalImage.h"
#include "ThovraPageComponent.h"
#include "ThovraSwitchCell.h"
#include "hDesign.h"
#include "hovraControls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>

namespace {
// The popup belongs to the window it shows over; when that window goes, so does the popup,
// and the next use makes a new one.
QPointer<TJalzPopupForm> &holder()
{
    static QPointer<TJalzPopupForm> f;
    return f;
}
constexpr int kDial = 370;     // touch panel
constexpr int kArc = 337;      // arcs
constexpr double kRingIn = 150, kRingOut = 180;
} // namespace

// The tilt dial: the arcs and the slats, and the touch ring around them.
class TTiltDial : public QWidget
{
public:
    TTiltDial(TJalzPopupForm *form) : QWidget(form), m_form(form) { resize(hDesign::px(kDial), hDesign::px(kDial)); }
    // Design units per pixel: the dial is drawn and touched in the units of its design size.
    double unit() const { return width() > 0 ? double(kDial) / width() : 1.0; }
    void setSlats(const QImage &img) { m_slat = img; update(); }
    TColor bgArc = 0xFF6E796D, valueArc = 0xFFFFFFFF;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // After this scaling, all drawing below is in design units.
        p.scale(1.0 / unit(), 1.0 / unit());
        const QRectF arc((kDial - kArc) / 2.0, (kDial - kArc) / 2.0, kArc, kArc);
        const int v = m_form->dialPosition();
        // Screen angles run clockwise from the right; the painter's run the other way.
        p.setPen(QPen(QColor::fromRgba(bgArc), 7, Qt::SolidLine, Qt::RoundCap));
        // Qt counts angles in sixteenths of a degree, counter-clockwise. The track starts 50°
        // above the right horizontal and sweeps 100° clockwise to 50° below it; the value arc
        // covers v of those degrees from the top end.
        p.drawArc(arc, 50 * 16, -100 * 16);
        p.setPen(QPen(QColor::fromRgba(valueArc), 7, Qt::SolidLine, Qt::RoundCap));
        if (v > 0)
            p.drawArc(arc, 50 * 16, -v * 16);
        // The knob at the value's end.
        const double a = qDegreesToRadians(double(v - 50));
        const QPointF c = arc.center() + QPointF(std::cos(a), std::sin(a)) * (kArc / 2.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(valueArc));
        p.drawEllipse(c, 11, 11);
        if (m_slat.isNull())
            return;
        // Three slats, turned by the tilt.
        const double slatAngle = 1.5 * v - 75;
        // Slats are 150 units wide, with the height set to keep the image's aspect ratio; they are
        // stacked 55 units apart.
        const QSizeF s(150, 150.0 * m_slat.height() / qMax(1, m_slat.width()));
        for (int i = -1; i <= 1; ++i) {
            p.save();
            p.translate(arc.center() + QPointF(0, i * 55));
            p.rotate(slatAngle);
            p.drawImage(QRectF(-s.width() / 2, -s.height() / 2, s.width(), s.height()), m_slat);
            p.restore();
        }
    }
    void mousePressEvent(QMouseEvent *e) override { m_form->tiltPress(e->position()); }
    void mouseMoveEvent(QMouseEvent *e) override { m_form->tiltMove(e->position()); }
    void mouseReleaseEvent(QMouseEvent *e) override { m_form->tiltRelease(e->position()); }

private:
    TJalzPopupForm *m_form;
    QImage m_slat;
};

TJalzPopupForm *TJalzPopupForm::instance(QWidget *anchor)
{
    auto &f = holder();
    if (!f)
        f = new TJalzPopupForm(anchor->window());
    return f;
}

TJalzPopupForm *TJalzPopupForm::existing()
{
    return holder();
}

TJalzPopupForm::TJalzPopupForm(QWidget *host) : ThovraCellPopup(host, QSize(537, 537))
{
    m_slider = new TTrackBar(this, Qt::Vertical);
    m_slider->setInvertedVertical(false);
    m_slider->setReportOnRelease(true);
    // The slider reports its rounded value only when released.
    m_slider->onChange = [this] { positionReleased(int(std::lround(m_slider->value()))); };
    m_dial = new TTiltDial(this);
}

TJalzPopupForm::~TJalzPopupForm() = default;

void TJalzPopupForm::detach()
{
    parentCell = nullptr;
    closePopup();
}

void TJalzPopupForm::setPC(ThovraPageComponent *p)
{
    pc = p;
    setTitle(p ? p->Name : QString());
}

void TJalzPopupForm::setName(const QString &n)
{
    pc = nullptr;
    parentCell = nullptr;
    setTitle(n);
}

void TJalzPopupForm::Init(qint64 posIDs, qint64 tiltIDs)
{
    posID = posIDs;
    tiltID = tiltIDs;
    // The dial is shown only for a positive tilt ID; layoutPanel then puts the slider at the left,
    // or centres it when there is no dial.
    m_dial->setVisible(tiltID > 0);
    layoutPanel();
    update();
}

bool TJalzPopupForm::dialShown() const
{
    // isVisibleTo(this) answers even while the popup itself is hidden.
    return m_dial->isVisibleTo(this);
}

void TJalzPopupForm::scheduleInit()
{
    // 250 ms later, with the popup as the timer's context, the stored IDs, position and tilt are
    // applied again.
    QTimer::singleShot(250, this, [this] {
        Init(posID, tiltID);
        setValue(1, pos);
        setValue(2, tilt);
    });
}

void TJalzPopupForm::layoutPanel()
{
    if (!m_slider)
        return;
    using hDesign::px;
    const QRect pr = panelRect();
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

void TJalzPopupForm::applyDesign()
{
    const bool d1 = designOne();
    const int scheme = hDesign::getColorScheme();
    if (d1) {
        m_dial->bgArc = scheme == 6 ? 0xFF727272 : 0xFFA0A0A0;
        m_dial->valueArc = scheme == 6 ? hDesign::selectedTextColor() : hDesign::accentColor();
        m_slider->setColors(0, 0);
    } else {
        m_dial->bgArc = 0xFF6E796D;
        m_dial->valueArc = 0xFFFFFFFF;
        m_slider->setColors(0, 0);
    }
    if (TLocalImages *li = TLocalImages::instance())
        m_dial->setSlats(li->imageNamedOfColor(QStringLiteral("lamel"), d1 ? hDesign::accentColor() : 0xFFFFFFFF,
                                               QSize(hDesign::px(150), hDesign::px(40)), devicePixelRatioF()));
}

void TJalzPopupForm::paintEvent(QPaintEvent *e)
{
    ThovraCellPopup::paintEvent(e);
    QPainter p(this);
    p.setPen(QColor::fromRgba(textColor()));
    p.setFont(hDesign::largeFont());
    const QRect s = m_slider->geometry();
    using hDesign::px;
    p.drawText(QRect(s.center().x() - px(80), s.top() - px(50), px(160), px(40)), Qt::AlignCenter,
               QStringLiteral("%1 %").arg(pos));
}

void TJalzPopupForm::setValue(int which, int v)
{
    fromS = true;
    if (which == 1) {
        pos = qBound(0, v, 100);
        m_slider->setValue(pos);
        update();
    } else if (which == 2) {
        tilt = qBound(-90, v, 90);
        // Tilt −90..90 maps to arc 0..100: tilt 45 gives (45 + 90) / 1.8 = 75.
        setToArc(int(std::lround((tilt + 90) / 1.8)));
    }
    fromS = false;
}

void TJalzPopupForm::setToArc(int p)
{
    m_arc = qBound(0, p, 100);
    m_dial->update();
}

void TJalzPopupForm::RefreshValues()
{
    if (parentCell)
        parentCell->RefreshValues();
}

void TJalzPopupForm::positionReleased(int v)
{
    pos = qBound(0, v, 100);
    m_slider->setValue(pos);
    if (parentCell) {
        parentCell->userActive();
        parentCell->takePosition(pos);
        // Sends only with a parent cell attached, donotsend clear and a positive posID.
        if (!donotsend && posID > 0)
            if (TDomus *d = TDomus::instance())
                d->setValueForCID(QString::number(pos), QString::number(posID), 1, this);
    }
    if (onJalzChange)
        onJalzChange(1, pos);
    update();
}

bool TJalzPopupForm::angleAt(QPointF p, double &h) const
{
    // In the dial's design units, whatever the scale.
    const QPointF q = p * m_dial->unit();
    const QPointF c(kDial / 2.0, kDial / 2.0);
    const double dx = q.x() - c.x(), dy = q.y() - c.y();
    // Only the right half of the dial counts; this also keeps dx from being zero in the atan
    // below.
    if (dx <= 0)
        return false;
    const double dist = std::hypot(dx, dy);
    // Touches count only inside the ring between 150 and 180 units from the centre.
    if (dist <= kRingIn || dist >= kRingOut)
        return false;
    h = qRadiansToDegrees(std::atan(dy / dx));
    // Angles beyond ±54° are rejected; those between 50 and 54 are clamped, so 52° becomes 50°.
    if (h <= -54 || h >= 54)
        return false;
    h = qBound(-50.0, h, 50.0);
    return true;
}

void TJalzPopupForm::takeTilt(double h)
{
    // h −50..50 maps to arc 0..100 and to tilt 1.8·h: h 25 gives arc 75 and tilt 45.
    setToArc(int(std::lround(h + 50)));
    tilt = int(std::lround(1.8 * h));
    if (parentCell) {
        parentCell->userActive();
        parentCell->takeTilt(tilt);
    }
    if (onJalzChange)
        onJalzChange(2, tilt);
}

void TJalzPopupForm::endTiltDrag()
{
    // Sends only the last tilt, to TDomus, under the same conditions as the position.
    mouseD = false;
    if (parentCell) {
        parentCell->takeTilt(tilt);
        if (!donotsend && tiltID > 0)
            if (TDomus *d = TDomus::instance())
                d->setValueForCID(QString::number(tilt), QString::number(tiltID), 1, this);
    }
}

void TJalzPopupForm::tiltPress(QPointF p)
{
    double h = 0;
    if (!angleAt(p, h))
        return;
    mouseD = true;
    takeTilt(h);
}

void TJalzPopupForm::tiltMove(QPointF p)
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

void TJalzPopupForm::tiltRelease(QPointF p)
{
    if (!mouseD)
        return;
    double h = 0;
    // A release outside the ring still ends the drag, with the last tilt taken.
    if (angleAt(p, h))
        takeTilt(h);
    endTiltDrag();
}
