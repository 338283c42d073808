/*
 * A shared colour-picking popup used by ColorCell, with three modes chosen by the mode buttons.
 * Mode 1 shows the wheel image and a quad of saturation and brightness for one hue. Mode 2 shows
 * red, green and blue sliders. Mode 3 keeps the wheel for a base colour and shows saturation and
 * brightness sliders. Wheel releases, quad picks and slider changes all end in setCurrentColor,
 * which repaints and calls onColorPick unless setColor is loading the cell's colour. m_syncing
 * keeps slider values set by the popup itself out of slidersChanged, and scheduleInit applies
 * layout and mode after 250 ms.
 */
#include "ColorWheelPopup.h"

#include "LocalImageCache.h"
#include "ColorCell.h"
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
QPointer<ColorWheelPopup> &holder()
{
    // The QPointer clears itself when the popup is destroyed, so instance() then creates a new
    // one.
    static QPointer<ColorWheelPopup> f;
    return f;
}
// kWheel is the design size of the wheel picture and the base side of wheelRect; kQuad is the
// quad's side before px scaling.
constexpr int kWheel = 400;
constexpr int kQuad = 200;
constexpr Rgba kClassicActive = 0xFF00B0EE;

int red(Rgba c) { return int((c >> 16) & 0xFF); }
int green(Rgba c) { return int((c >> 8) & 0xFF); }
int blue(Rgba c) { return int(c & 0xFF); }
Rgba rgb(int r, int g, int b, int a = 255)
{
    auto k = [](int v) { return Rgba(qBound(0, v, 255)); };
    // Packs the clamped channels with alpha in the top byte; for example, rgb(255, 0, 0) gives
    // 0xFFFF0000.
    return (k(a) << 24) | (k(r) << 16) | (k(g) << 8) | k(b);
}
} // namespace

// Saturation (left to right) and brightness (bottom to top) for one hue.
class ColorQuad : public QWidget
{
public:
    ColorQuad(ColorWheelPopup *form) : QWidget(form), m_form(form) {}
    void setHue(double h)
    {
        m_hue = h;
        update();
    }
    void setMark(double s, double v)
    {
        m_s = s;
        m_v = v;
        update();
    }
    double hue() const { return m_hue; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRectF r = rect();
        // Two layers are drawn, white-to-hue across and then transparent-to-black downward, so the
        // top right is the pure hue and the bottom row is black.
        QLinearGradient sat(r.topLeft(), r.topRight());
        sat.setColorAt(0, Qt::white);
        // qMax guards against the -1 that hsvHueF returns for achromatic colours.
        sat.setColorAt(1, QColor::fromHsvF(qMax(0.0, m_hue), 1, 1));
        p.fillRect(r, sat);
        QLinearGradient val(r.topLeft(), r.bottomLeft());
        val.setColorAt(0, QColor(0, 0, 0, 0));
        val.setColorAt(1, Qt::black);
        p.fillRect(r, val);
        p.setRenderHint(QPainter::Antialiasing);
        // The mark is black over the bright upper half and white over the dark lower half, so it
        // stays visible.
        p.setPen(QPen(m_v > 0.5 ? Qt::black : Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(m_s * width(), (1 - m_v) * height()), 7, 7);
    }
    void mousePressEvent(QMouseEvent *e) override { pick(e->position()); }
    void mouseMoveEvent(QMouseEvent *e) override { pick(e->position()); }

private:
    void pick(QPointF p)
    {
        // qMax(1, …) avoids dividing by zero before the widget has a size; for example, a click at
        // (50, 150) in a 200 square gives s 0.25 and v 0.25.
        const double s = qBound(0.0, p.x() / qMax(1, width()), 1.0);
        const double v = qBound(0.0, 1 - p.y() / qMax(1, height()), 1.0);
        setMark(s, v);
        m_form->quadPicked(s, v);
    }
    ColorWheelPopup *m_form;
    double m_hue = 0, m_s = 1, m_v = 1;
};

ColorWheelPopup *ColorWheelPopup::instance(QWidget *anchor)
{
    auto &f = holder();
    if (!f)
        f = new ColorWheelPopup(anchor->window());
    return f;
}

ColorWheelPopup *ColorWheelPopup::existing()
{
    return holder();
}

ColorWheelPopup::ColorWheelPopup(QWidget *host) : CellPopup(host, QSize(617, 505))
{
    m_quad = new ColorQuad(this);
    m_quad->resize(Design::px(kQuad), Design::px(kQuad));
    // There are four sliders, each 0..255; the fourth holds alpha and applyMode always hides it.
    for (auto &s : m_sliders) {
        s = new TrackBar(this);
        s->setMaximum(255);
        s->onChange = [this] { slidersChanged(); };
    }
    for (int i = 0; i < 3; ++i) {
        m_modes[i] = new CellButton(this);
        m_modes[i]->setClickable(true);
        // The buttons select types 1, 2 and 3 in order.
        m_modes[i]->onRelease = [this, i] { setSelectType(i + 1); };
    }
}

void ColorWheelPopup::detach()
{
    parentCell = nullptr;
    // onColorPick is cleared as well, which drops the callback holding the old cell.
    onColorPick = nullptr;
    closePopup();
}

QRect ColorWheelPopup::wheelRect() const
{
    const QRect pr = panelRect();
    // The wheel sits px(8) right of and px(60) below the panel's top-left corner, px(400) square.
    return QRect(pr.left() + Design::px(8), pr.top() + Design::px(60), Design::px(kWheel), Design::px(kWheel));
}

void ColorWheelPopup::scheduleInit()
{
    QTimer::singleShot(250, this, [this] {
        layoutPanel();
        applyMode();
    });
}

// For example, base (200, 100, 50) with S 75 and V 100 halves the spread to (200, 150, 125), then
// scales to a top of 100 to give (100, 75, 62). With S = max − min and V = max, as syncSliders
// sets them, the base colour comes back unchanged.
Rgba ColorWheelPopup::brightnessColor(Rgba base, int S, int V)
{
    double c[3] = {double(red(base)), double(green(base)), double(blue(base))};
    const double mx = std::max({c[0], c[1], c[2]});
    const double mn = std::min({c[0], c[1], c[2]});
    if (S < 1 || mx <= mn) {
        // No saturation, or a grey base colour with none to scale.
        c[0] = c[1] = c[2] = V;
    } else {
        const double f = S / (mx - mn);
        int top = 0;
        // top is the first channel that holds the maximum, so ties keep the earliest index.
        while (c[top] != mx)
            ++top;
        for (int i = 0; i < 3; ++i)
            if (i != top)
                c[i] = mx - (mx - c[i]) * f;
        for (int i = 0; i < 3; ++i)
            c[i] = i == top ? V : c[i] * V / mx;
    }
    auto k = [](double v) { return qBound(0, int(std::floor(v)), 255); };
    return rgb(k(c[0]), k(c[1]), k(c[2]));
}

void ColorWheelPopup::setColor(Rgba c)
{
    // settingColor stops setCurrentColor from calling onColorPick while the cell's own colour is
    // loaded.
    settingColor = true;
    m_picker = c;
    m_baseColor = c;
    setCurrentColor(c);
    const QColor q = QColor::fromRgba(c);
    m_quad->setHue(q.hsvHueF());
    m_quad->setMark(q.hsvSaturationF(), q.valueF());
    syncSliders();
    settingColor = false;
}

void ColorWheelPopup::setCurrentColor(Rgba c)
{
    // An unchanged colour neither repaints nor calls onColorPick, so picking the same colour twice
    // reports it only once.
    if (c == m_currentColor)
        return;
    m_currentColor = c;
    update();
    if (!settingColor && onColorPick)
        onColorPick(c);
}

void ColorWheelPopup::syncSliders()
{
    m_syncing = true;
    // Brightness mode shows the base colour's spread and maximum, which are brightnessColor's S
    // and V; the other modes show the current channels and alpha.
    if (m_selectType == 3) {
        const int mx = std::max({red(m_baseColor), green(m_baseColor), blue(m_baseColor)});
        const int mn = std::min({red(m_baseColor), green(m_baseColor), blue(m_baseColor)});
        m_sliders[0]->setValue(mx - mn);
        m_sliders[1]->setValue(mx);
    } else {
        m_sliders[0]->setValue(red(m_currentColor));
        m_sliders[1]->setValue(green(m_currentColor));
        m_sliders[2]->setValue(blue(m_currentColor));
        m_sliders[3]->setValue(int((m_currentColor >> 24) & 0xFF));
    }
    m_syncing = false;
    update();
}

void ColorWheelPopup::slidersChanged()
{
    // Slider values set while m_syncing is true are ignored here.
    if (m_syncing)
        return;
    auto v = [this](int i) { return int(std::lround(m_sliders[i]->value())); };
    Rgba c;
    if (m_selectType == 3)
        c = brightnessColor(m_baseColor, v(0), v(1));
    else
        c = rgb(v(0), v(1), v(2), v(3));
    if (parentCell)
        parentCell->userActive();
    setCurrentColor(c);
}

void ColorWheelPopup::setSelectType(int t)
{
    m_selectType = qBound(1, t, 3);
    // Entering brightness mode takes the current colour as the base, so the sliders start on it.
    if (m_selectType == 3)
        m_baseColor = m_currentColor;
    applyMode();
}

void ColorWheelPopup::applyMode()
{
    const bool wheel = m_selectType == 1;
    m_quad->setVisible(wheel);
    m_sliders[0]->setVisible(!wheel);
    m_sliders[1]->setVisible(!wheel);
    m_sliders[2]->setVisible(m_selectType == 2);
    m_sliders[3]->hide();
    // Colours of the sliders: the channel, or the colour for saturation and brightness.
    m_sliders[0]->setColors(m_selectType == 2 ? 0xFFE53935 : 0, 0);
    m_sliders[1]->setColors(m_selectType == 2 ? 0xFF43A047 : 0, 0);
    m_sliders[2]->setColors(0xFF1E88E5, 0);
    syncSliders();
    applyDesign();
    layoutPanel();
    update();
}

void ColorWheelPopup::wheelReleased(QPointF p)
{
    if (m_wheel.isNull())
        return;
    // The wheel's picture is kept at its design size; a scaled wheel is picked in that size.
    const double unit = double(kWheel) / qMax(1, wheelRect().width());
    const int x = int(std::lround(p.x() * unit)), y = int(std::lround(p.y() * unit));
    if (x < 0 || y < 0 || x >= kWheel || y >= kWheel || x >= m_wheel.width() || y >= m_wheel.height())
        return;
    const Rgba px = m_wheel.pixel(x, y);
    // Transparent parts around the wheel are no colour.
    if (px <= 0x0AFFFFFFu)
        return;
    m_picker = px | 0xFF000000u;
    const QColor q = QColor::fromRgba(m_picker);
    m_quad->setHue(q.hsvHueF());
    m_quad->setMark(q.hsvSaturationF(), q.valueF());
    if (parentCell)
        parentCell->userActive();
    // In brightness mode the pick becomes the base, and setting the sliders to its spread and
    // maximum makes brightnessColor return the pick itself.
    if (m_selectType == 3) {
        m_baseColor = m_picker;
        m_syncing = true;
        const int mx = std::max({red(m_picker), green(m_picker), blue(m_picker)});
        const int mn = std::min({red(m_picker), green(m_picker), blue(m_picker)});
        m_sliders[0]->setValue(mx - mn);
        m_sliders[1]->setValue(mx);
        m_syncing = false;
        setCurrentColor(brightnessColor(m_baseColor, mx - mn, mx));
        return;
    }
    setCurrentColor(m_picker);
    syncSliders();
}

void ColorWheelPopup::quadPicked(double s, double v)
{
    // The colour uses the quad's stored hue with the picked s and v, and its alpha is always 255.
    const QColor c = QColor::fromHsvF(qMax(0.0, m_quad->hue()), s, v);
    if (parentCell)
        parentCell->userActive();
    setCurrentColor(rgb(c.red(), c.green(), c.blue()));
}

void ColorWheelPopup::mouseReleaseEvent(QMouseEvent *e)
{
    const QRect w = wheelRect();
    // A release inside the wheel picks a colour, except in RGB mode where no wheel is drawn; every
    // other release goes to CellPopup.
    if (m_selectType != 2 && w.contains(e->position().toPoint())) {
        wheelReleased(e->position() - QPointF(w.topLeft()));
        return;
    }
    CellPopup::mouseReleaseEvent(e);
}

void ColorWheelPopup::applyDesign()
{
    const bool d1 = designOne();
    // Design one needs a taller panel for the larger mode buttons that sit in a row under the
    // wheel.
    setPanelSize(d1 ? QSize(617, 635) : QSize(617, 505));
    LocalImageCache *li = LocalImageCache::instance();
    // The picture is loaded once at design size, and later calls keep the first one.
    if (li && m_wheel.isNull())
        m_wheel = li->getResourceImage(QStringLiteral("colorwheel"), QSize(kWheel, kWheel), 1.0)
                      .convertToFormat(QImage::Format_ARGB32);
    const int b = Design::px(d1 ? 80 : 50);
    static const char *classic[] = {"rgbmode1", "rgbmode2", "rgbmode3"};
    static const char *designOne[] = {"rgbmode1d1", "rgbmode2", "rgbmode3d1"};
    for (int i = 0; i < 3; ++i) {
        CellButton *m = m_modes[i];
        m->resize(b, b);
        if (li)
            m->setImage(li->getResourceImage(QLatin1String(d1 ? designOne[i] : classic[i]), QSize(b, b), devicePixelRatioF()));
        const bool active = m_selectType == i + 1;
        if (d1) {
            m->setBackground(active ? Design::buttonActiveColor() : Design::buttonColor(), 15);
            m->setTint(active ? Design::buttonActiveIconColor() : Design::buttonIconColor());
            m->setInset(QMargins(Design::px(16), Design::px(16), Design::px(16), Design::px(16)));
        } else {
            // In the classic design the active button uses kClassicActive and the others a
            // translucent white.
            m->setBackground(active ? kClassicActive : 0x40FFFFFF, 8);
            m->setTint(0xFFFFFFFF);
            m->setInset(QMargins(Design::px(8), Design::px(8), Design::px(8), Design::px(8)));
        }
    }
}

void ColorWheelPopup::layoutPanel()
{
    if (!m_quad)
        return;
    using Design::px;
    const QRect pr = panelRect();
    const QRect w = wheelRect();
    const int quad = px(kQuad);
    m_quad->setGeometry(w.right() + px(4), w.top(), quad, quad);
    // Sliders over the wheel's place, with room for their dots on the left.
    // Brightness mode keeps the wheel for the base colour: its two sliders take the quad's place.
    for (int i = 0; i < 4; ++i) {
        // In brightness mode the sliders stack in the quad's column at 70 px steps. Otherwise they
        // lie over the wheel at 80 px steps, with px(50) left free for their dots.
        if (m_selectType == 3)
            m_sliders[i]->setGeometry(w.right() + px(4 + 44), w.top() + px(40 + i * 70), quad - px(48), px(40));
        else
            m_sliders[i]->setGeometry(w.left() + px(50), w.top() + px(60 + i * 80), w.width() - px(60), px(40));
    }
    // The mode buttons: under the preview (classic), or in a row under everything (design one,
    // whose buttons are larger and whose panel is taller).
    const int b = m_modes[0]->width();
    const int gap = px(designOne() ? 24 : 10);
    // The classic design centres the three buttons in the quad's column, below the quad and the
    // preview.
    int x0 = w.right() + px(4) + (quad - 3 * b - 2 * gap) / 2;
    int y = w.top() + quad + px(110);
    if (designOne()) {
        // Design one centres the row on the panel, px(30) below the wheel.
        x0 = pr.center().x() - (3 * b + 2 * gap) / 2;
        y = w.bottom() + px(30);
    }
    for (int i = 0; i < 3; ++i)
        m_modes[i]->move(x0 + i * (b + gap), y);
}

void ColorWheelPopup::paintEvent(QPaintEvent *e)
{
    CellPopup::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect w = wheelRect();
    if (m_selectType != 2 && !m_wheel.isNull())
        p.drawImage(QRectF(w), m_wheel);
    if (m_selectType != 1) {
        // The slider dots: red, green, blue (and the colour in brightness mode).
        const Rgba c = m_currentColor;
        // In RGB mode each dot shows its channel alone. In brightness mode both visible dots show
        // the current colour.
        const Rgba dots[3] = {m_selectType == 2 ? rgb(red(c), 0, 0) : c, m_selectType == 2 ? rgb(0, green(c), 0) : c,
                                rgb(0, 0, blue(c))};
        for (int i = 0; i < 3; ++i) {
            // Hidden sliders get no dot.
            if (!m_sliders[i]->isVisible())
                continue;
            const QRect s = m_sliders[i]->geometry();
            p.setPen(QPen(QColor::fromRgba(0x60FFFFFF), 1));
            p.setBrush(QColor::fromRgba(dots[i]));
            p.drawEllipse(QPointF(s.left() - Design::px(22), s.center().y()), Design::px(14), Design::px(14));
        }
    }
    // The preview of the current colour under the quad.
    const QPointF pc(w.right() + Design::px(4) + Design::px(kQuad) / 2.0, w.top() + Design::px(kQuad) + Design::px(50));
    p.setPen(QPen(QColor::fromRgba(textColor()), 2));
    // The preview is always painted opaque, whatever the alpha of the current colour.
    p.setBrush(QColor::fromRgba(m_currentColor | 0xFF000000u));
    p.drawEllipse(pc, Design::px(32), Design::px(32));
}
