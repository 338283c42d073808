/*
 * Runs the single colour popup and its saturation/brightness quad. SelectType picks one of three
 * modes. Mode 1 takes a hue from the wheel picture and refines it on TColorQuad. Mode 2 uses red,
 * green and blue sliders. Mode 3 keeps a base colour from the wheel and derives the colour from
 * saturation and brightness sliders through brightnessColor. Every route ends in setCurrentColor,
 * which stores and repaints, then calls onColorPick unless settingColor is raised, as SetColor
 * does for colours set from outside. m_syncing keeps the slider writes made by syncSliders and
 * wheelReleased from being read back as user changes.
 */
#include "TColorWheelPopupForm.h"

#include "LocalImage.h"
#include "ThovraRGBCell.h"
#include "hDesign.h"
#include "hovraControls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>

namespace {
QPointer<TColorWheelPopupForm> &holder()
{
    static QPointer<TColorWheelPopupForm> f;
    return f;
}
// Design sizes of the wheel picture and the quad; on screen they are scaled with hDesign::px.
constexpr int kWheel = 400;
constexpr int kQuad = 200;
constexpr TColor kClassicActive = 0xFF00B0EE;

// TColor is read as 0xAARRGGBB: red in bits 16..23, green in 8..15, blue in 0..7, alpha on top, as
// rgb packs it.
int red(TColor c) { return int((c >> 16) & 0xFF); }
int green(TColor c) { return int((c >> 8) & 0xFF); }
int blue(TColor c) { return int(c & 0xFF); }
TColor rgb(int r, int g, int b, int a = 255)
{
    // Each channel is clamped to 0..255 before packing, so rgb(300, -5, 0) gives 0xFFFF0000.
    auto k = [](int v) { return TColor(qBound(0, v, 255)); };
    return (k(a) << 24) | (k(r) << 16) | (k(g) << 8) | k(b);
}
} // namespace

// Saturation (left to right) and brightness (bottom to top) for one hue.
class TColorQuad : public QWidget
{
public:
    TColorQuad(TColorWheelPopupForm *form) : QWidget(form), m_form(form) {}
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
        QLinearGradient sat(r.topLeft(), r.topRight());
        sat.setColorAt(0, Qt::white);
        // QColor reports hue -1 for a grey colour; qMax draws that as hue 0.
        sat.setColorAt(1, QColor::fromHsvF(qMax(0.0, m_hue), 1, 1));
        p.fillRect(r, sat);
        QLinearGradient val(r.topLeft(), r.bottomLeft());
        // A second gradient, from transparent at the top to black at the bottom, is laid over the
        // saturation one, so a point's height gives its brightness.
        val.setColorAt(0, QColor(0, 0, 0, 0));
        val.setColorAt(1, Qt::black);
        p.fillRect(r, val);
        p.setRenderHint(QPainter::Antialiasing);
        // The ring is black over the bright upper half and white over the dark lower half, so it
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
        // Position maps to saturation 0..1 from left to right and to value 1..0 from top to
        // bottom. Both are clamped, so a drag past an edge stays on the border, and qMax(1, ...)
        // avoids dividing by a zero size. On a 200 px quad, x 50 gives s 0.25.
        const double s = qBound(0.0, p.x() / qMax(1, width()), 1.0);
        const double v = qBound(0.0, 1 - p.y() / qMax(1, height()), 1.0);
        setMark(s, v);
        m_form->quadPicked(s, v);
    }
    TColorWheelPopupForm *m_form;
    double m_hue = 0, m_s = 1, m_v = 1;
};

TColorWheelPopupForm *TColorWheelPopupForm::instance(QWidget *anchor)
{
    auto &f = holder();
    if (!f)
        f = new TColorWheelPopupForm(anchor->window());
    return f;
}

TColorWheelPopupForm *TColorWheelPopupForm::existing()
{
    return holder();
}

TColorWheelPopupForm::TColorWheelPopupForm(QWidget *host) : ThovraCellPopup(host, QSize(617, 505))
{
    m_quad = new TColorQuad(this);
    m_quad->resize(hDesign::px(kQuad), hDesign::px(kQuad));
    // Four 0..255 sliders, and any change calls slidersChanged. A mode shows two or three of them;
    // the fourth holds alpha in syncSliders and applyMode always hides it.
    for (auto &s : m_sliders) {
        s = new TTrackBar(this);
        s->setMaximum(255);
        s->onChange = [this] { slidersChanged(); };
    }
    for (int i = 0; i < 3; ++i) {
        m_modes[i] = new TCellButton(this);
        m_modes[i]->setClickable(true);
        // Mode button i selects mode i + 1.
        m_modes[i]->onRelease = [this, i] { setSelectType(i + 1); };
    }
}

void TColorWheelPopupForm::detach()
{
    parentCell = nullptr;
    // onColorPick is also dropped, so colour changes made after the popup is detached reach no
    // earlier receiver.
    onColorPick = nullptr;
    closePopup();
}

QRect TColorWheelPopupForm::wheelRect() const
{
    const QRect pr = panelRect();
    return QRect(pr.left() + hDesign::px(8), pr.top() + hDesign::px(60), hDesign::px(kWheel), hDesign::px(kWheel));
}

void TColorWheelPopupForm::scheduleInit()
{
    QTimer::singleShot(250, this, [this] {
        layoutPanel();
        applyMode();
    });
}

TColor TColorWheelPopupForm::brightnessColor(TColor base, int S, int V)
{
    double c[3] = {double(red(base)), double(green(base)), double(blue(base))};
    const double mx = std::max({c[0], c[1], c[2]});
    const double mn = std::min({c[0], c[1], c[2]});
    // A saturation below 1 or a grey base gives grey of brightness V; this also keeps f from
    // dividing by a zero mx − mn.
    if (S < 1 || mx <= mn) {
        // No saturation, or a grey base colour with none to scale.
        c[0] = c[1] = c[2] = V;
    } else {
        // Spreads the channels from the strongest one so that max − min becomes S, then scales
        // them so the strongest becomes V. Base (200,100,50) with S 75 and V 150 gives f 0.5 and
        // channels (200,150,125), then (150,112.5,93.75), floored to (150,112,93).
        const double f = S / (mx - mn);
        int top = 0;
        // top is the first channel equal to the maximum; the loop ends because mx is one of the
        // three values.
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

void TColorWheelPopupForm::SetColor(TColor c)
{
    // settingColor keeps setCurrentColor from reporting; the picker, the base colour and the
    // current colour all take c.
    settingColor = true;
    m_picker = c;
    FbaseColor = c;
    setCurrentColor(c);
    const QColor q = QColor::fromRgba(c);
    m_quad->setHue(q.hsvHueF());
    m_quad->setMark(q.hsvSaturationF(), q.valueF());
    syncSliders();
    settingColor = false;
}

void TColorWheelPopupForm::setCurrentColor(TColor c)
{
    // An unchanged colour returns early, with no repaint and no onColorPick call.
    if (c == FcurrentColor)
        return;
    FcurrentColor = c;
    update();
    if (!settingColor && onColorPick)
        onColorPick(c);
}

void TColorWheelPopupForm::syncSliders()
{
    m_syncing = true;
    // In brightness mode the two sliders show the base colour's saturation (max − min channel) and
    // brightness (max channel): base (200,100,50) gives 150 and 200. The other modes show the
    // current colour's channels, with alpha on the hidden fourth slider.
    if (SelectType == 3) {
        const int mx = std::max({red(FbaseColor), green(FbaseColor), blue(FbaseColor)});
        const int mn = std::min({red(FbaseColor), green(FbaseColor), blue(FbaseColor)});
        m_sliders[0]->setValue(mx - mn);
        m_sliders[1]->setValue(mx);
    } else {
        m_sliders[0]->setValue(red(FcurrentColor));
        m_sliders[1]->setValue(green(FcurrentColor));
        m_sliders[2]->setValue(blue(FcurrentColor));
        m_sliders[3]->setValue(int((FcurrentColor >> 24) & 0xFF));
    }
    m_syncing = false;
    update();
}

void TColorWheelPopupForm::slidersChanged()
{
    if (m_syncing)
        return;
    auto v = [this](int i) { return int(std::lround(m_sliders[i]->value())); };
    TColor c;
    // The brightness mode derives the colour from the base colour; the other modes pack the
    // sliders, alpha taken from the hidden fourth one.
    if (SelectType == 3)
        c = brightnessColor(FbaseColor, v(0), v(1));
    else
        c = rgb(v(0), v(1), v(2), v(3));
    if (parentCell)
        parentCell->userActive();
    setCurrentColor(c);
}

void TColorWheelPopupForm::setSelectType(int t)
{
    // Out-of-range types are clamped: 0 becomes 1 and 7 becomes 3. Entering brightness mode takes
    // the current colour as the base, so the sliders start from it.
    SelectType = qBound(1, t, 3);
    if (SelectType == 3)
        FbaseColor = FcurrentColor;
    applyMode();
}

void TColorWheelPopupForm::applyMode()
{
    const bool wheel = SelectType == 1;
    m_quad->setVisible(wheel);
    m_sliders[0]->setVisible(!wheel);
    m_sliders[1]->setVisible(!wheel);
    m_sliders[2]->setVisible(SelectType == 2);
    m_sliders[3]->hide();
    // Colours of the sliders: the channel, or the colour for saturation and brightness.
    m_sliders[0]->setColors(SelectType == 2 ? 0xFFE53935 : 0, 0);
    m_sliders[1]->setColors(SelectType == 2 ? 0xFF43A047 : 0, 0);
    m_sliders[2]->setColors(0xFF1E88E5, 0);
    // applyDesign has to run before layoutPanel, because it resizes the mode buttons and
    // layoutPanel spaces them by their width.
    syncSliders();
    applyDesign();
    layoutPanel();
    update();
}

void TColorWheelPopupForm::wheelReleased(QPointF p)
{
    // Without the wheel picture there is nothing to read a colour from.
    if (m_wheel.isNull())
        return;
    // The wheel's picture is kept at its design size; a scaled wheel is picked in that size.
    const double unit = double(kWheel) / qMax(1, wheelRect().width());
    const int x = int(std::lround(p.x() * unit)), y = int(std::lround(p.y() * unit));
    if (x < 0 || y < 0 || x >= kWheel || y >= kWheel || x >= m_wheel.width() || y >= m_wheel.height())
        return;
    const TColor px = m_wheel.pixel(x, y);
    // Transparent parts around the wheel are no colour.
    if (px <= 0x0AFFFFFFu)
        return;
    m_picker = px | 0xFF000000u;
    const QColor q = QColor::fromRgba(m_picker);
    m_quad->setHue(q.hsvHueF());
    m_quad->setMark(q.hsvSaturationF(), q.valueF());
    if (parentCell)
        parentCell->userActive();
    // In brightness mode the picked pixel becomes the base, and the sliders take its own
    // saturation and brightness. With f = 1 and V = max, brightnessColor gives back the picked
    // colour itself.
    if (SelectType == 3) {
        FbaseColor = m_picker;
        m_syncing = true;
        const int mx = std::max({red(m_picker), green(m_picker), blue(m_picker)});
        const int mn = std::min({red(m_picker), green(m_picker), blue(m_picker)});
        m_sliders[0]->setValue(mx - mn);
        m_sliders[1]->setValue(mx);
        m_syncing = false;
        setCurrentColor(brightnessColor(FbaseColor, mx - mn, mx));
        return;
    }
    setCurrentColor(m_picker);
    syncSliders();
}

void TColorWheelPopupForm::quadPicked(double s, double v)
{
    // The quad's hue, floored at 0, is combined with the picked saturation and value; the result
    // is opaque.
    const QColor c = QColor::fromHsvF(qMax(0.0, m_quad->hue()), s, v);
    if (parentCell)
        parentCell->userActive();
    setCurrentColor(rgb(c.red(), c.green(), c.blue()));
}

void TColorWheelPopupForm::mouseReleaseEvent(QMouseEvent *e)
{
    const QRect w = wheelRect();
    // Releases on the wheel count in wheel and brightness modes. In slider mode, where the wheel
    // is not painted, and outside the wheel they go to ThovraCellPopup.
    if (SelectType != 2 && w.contains(e->position().toPoint())) {
        wheelReleased(e->position() - QPointF(w.topLeft()));
        return;
    }
    ThovraCellPopup::mouseReleaseEvent(e);
}

void TColorWheelPopupForm::applyDesign()
{
    const bool d1 = designOne();
    setPanelSize(d1 ? QSize(617, 635) : QSize(617, 505));
    TLocalImages *li = TLocalImages::instance();
    // The wheel is loaded once at design size and converted to ARGB32, so pixel() in wheelReleased
    // carries the alpha used to skip transparent parts.
    if (li && m_wheel.isNull())
        m_wheel = li->getResourceImage(QStringLiteral("colorwheel"), QSize(kWheel, kWheel), 1.0)
                      .convertToFormat(QImage::Format_ARGB32);
    const int b = hDesign::px(d1 ? 80 : 50);
    static const char *classic[] = {"rgbmode1", "rgbmode2", "rgbmode3"};
    static const char *designOne[] = {"rgbmode1d1", "rgbmode2", "rgbmode3d1"};
    for (int i = 0; i < 3; ++i) {
        TCellButton *m = m_modes[i];
        m->resize(b, b);
        if (li)
            m->setImage(li->getResourceImage(QLatin1String(d1 ? designOne[i] : classic[i]), QSize(b, b), devicePixelRatioF()));
        const bool active = SelectType == i + 1;
        if (d1) {
            m->setBackground(active ? hDesign::buttonActiveColor() : hDesign::buttonColor(), 15);
            m->setTint(active ? hDesign::buttonActiveIconColor() : hDesign::buttonIconColor());
            m->setInset(QMargins(hDesign::px(16), hDesign::px(16), hDesign::px(16), hDesign::px(16)));
        } else {
            m->setBackground(active ? kClassicActive : 0x40FFFFFF, 8);
            m->setTint(0xFFFFFFFF);
            m->setInset(QMargins(hDesign::px(8), hDesign::px(8), hDesign::px(8), hDesign::px(8)));
        }
    }
}

void TColorWheelPopupForm::layoutPanel()
{
    if (!m_quad)
        return;
    using hDesign::px;
    const QRect pr = panelRect();
    const QRect w = wheelRect();
    const int quad = px(kQuad);
    // The quad sits just right of the wheel, aligned with its top.
    m_quad->setGeometry(w.right() + px(4), w.top(), quad, quad);
    // Sliders over the wheel's place, with room for their dots on the left.
    // Brightness mode keeps the wheel for the base colour: its two sliders take the quad's place.
    for (int i = 0; i < 4; ++i) {
        // In brightness mode the sliders take the quad's column, 70 units apart; otherwise they
        // lie over the wheel's area, 80 apart, leaving 50 units on the left for the dots.
        if (SelectType == 3)
            m_sliders[i]->setGeometry(w.right() + px(4 + 44), w.top() + px(40 + i * 70), quad - px(48), px(40));
        else
            m_sliders[i]->setGeometry(w.left() + px(50), w.top() + px(60 + i * 80), w.width() - px(60), px(40));
    }
    // The mode buttons: under the preview (classic), or in a row under everything (design one,
    // whose buttons are larger and whose panel is taller).
    const int b = m_modes[0]->width();
    const int gap = px(designOne() ? 24 : 10);
    // Classic: the three buttons are centred under the quad's column, 110 units below the quad.
    // Design one: they are centred in the panel, 30 units under the wheel.
    int x0 = w.right() + px(4) + (quad - 3 * b - 2 * gap) / 2;
    int y = w.top() + quad + px(110);
    if (designOne()) {
        x0 = pr.center().x() - (3 * b + 2 * gap) / 2;
        y = w.bottom() + px(30);
    }
    for (int i = 0; i < 3; ++i)
        m_modes[i]->move(x0 + i * (b + gap), y);
}

void TColorWheelPopupForm::paintEvent(QPaintEvent *e)
{
    ThovraCellPopup::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect w = wheelRect();
    if (SelectType != 2 && !m_wheel.isNull())
        p.drawImage(QRectF(w), m_wheel);
    if (SelectType != 1) {
        // The slider dots: red, green, blue (and the colour in brightness mode).
        const TColor c = FcurrentColor;
        const TColor dots[3] = {SelectType == 2 ? rgb(red(c), 0, 0) : c, SelectType == 2 ? rgb(0, green(c), 0) : c,
                                rgb(0, 0, blue(c))};
        for (int i = 0; i < 3; ++i) {
            // Hidden sliders get no dot, so brightness mode shows two dots, both in the current
            // colour.
            if (!m_sliders[i]->isVisible())
                continue;
            const QRect s = m_sliders[i]->geometry();
            p.setPen(QPen(QColor::fromRgba(0x60FFFFFF), 1));
            p.setBrush(QColor::fromRgba(dots[i]));
            p.drawEllipse(QPointF(s.left() - hDesign::px(22), s.center().y()), hDesign::px(14), hDesign::px(14));
        }
    }
    // The preview of the current colour under the quad.
    const QPointF pc(w.right() + hDesign::px(4) + hDesign::px(kQuad) / 2.0, w.top() + hDesign::px(kQuad) + hDesign::px(50));
    p.setPen(QPen(QColor::fromRgba(textColor()), 2));
    p.setBrush(QColor::fromRgba(FcurrentColor | 0xFF000000u));
    p.drawEllipse(pc, hDesign::px(32), hDesign::px(32));
}
