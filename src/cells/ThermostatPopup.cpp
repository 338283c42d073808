/*
 * Shows one thermostat cell at a time in a single shared popup, with a dial for the set point,
 * mode buttons, a heat/cool symbol and fan buttons. showFor copies the cell's id, options and
 * status, statusChanged brings in newer statuses, and the dial widget reads the popup's shown set
 * point and status directly. Dial input and mode presses are kept as pending records, which the
 * 250 ms tick sends once kSendDelayMs has passed since the last input. flush makes them due at
 * once and runs when the shown cell changes, when the cell goes, and when the popup hides or is
 * destroyed. Heat/cool and fan presses are sent at once.
 */
#include "ThermostatPopup.h"

#include "CellButton.h"
#include "Clock.h"
#include "Controller.h"
#include "Design.h"
#include "ResourceImages.h"
#include "ThermostatCells.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

QPointer<ThermostatPopup> &holder()
{
    // The QPointer reads as null once the popup is deleted, so instance builds a new one.
    static QPointer<ThermostatPopup> f;
    return f;
}

constexpr int kDial = 250;

QString modeIcon(const ThermostatOptions &o, int n)
{
    // HVAC icon names are "hvac02" plus the button number. Buttons 1 to 5 have design-one icons,
    // with 2 depending on ecoButton, and any other number gets an empty name.
    if (o.hvacControl)
        return QStringLiteral("hvac02%1").arg(n);
    switch (n) {
    case 1: return QStringLiteral("rtc008d1");
    case 2: return o.ecoButton == 2 ? QStringLiteral("rtc023d1") : QStringLiteral("rtc022d1");
    case 3: return QStringLiteral("rtc021d1");
    case 4: return QStringLiteral("rtc020d1");
    case 5: return QStringLiteral("rtc004d1");
    default: return {};
    }
}

} // namespace

// The set-point ring with the temperatures inside it.
class ThermostatDial : public QWidget
{
public:
    explicit ThermostatDial(ThermostatPopup *form) : QWidget(form), m_form(form) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF r = rect();
        const qreal dpr = devicePixelRatioF();
        auto &images = ResourceImages::instance();
        // f is the shown set point as a fraction of the dial. It uses the popup's shown value, so
        // a drag is drawn before anything is sent.
        const double f = thermostatDialFraction(m_form->m_shownSetPoint, m_form->m_options);
        // The whole ring, the part above the set point, the part up to it (screen angles run
        // clockwise from the right, the painter's the other way), and the knob.
        const auto part = [&](const QString &name, double from, double sweep) {
            // A zero sweep draws nothing, as for r3 at f = 0 or r2 at f = 1.
            if (sweep <= 0)
                return;
            QPainterPath pie;
            pie.moveTo(r.center());
            // The clip reaches 2 px beyond the ring so its edge is covered; the angles are negated
            // for the painter.
            pie.arcTo(r.adjusted(-2, -2, 2, 2), -from, -sweep);
            pie.closeSubpath();
            p.save();
            p.setClipPath(pie);
            p.drawImage(r, images.image(name, size(), dpr));
            p.restore();
        };
        p.drawImage(r, images.image(QStringLiteral("rtcdesign01-r1"), size(), dpr));
        // The ring spans 240 degrees starting at 150. Example f = 0.5: r3 covers 150 to 270, r2
        // covers 270 to 390, and the knob turns 240 × 0.5 − 120 = 0 degrees.
        part(QStringLiteral("rtcdesign01-r2"), 150 + 240 * f, 240 - 240 * f);
        part(QStringLiteral("rtcdesign01-r3"), 150, 240 * f);
        p.save();
        p.translate(r.center());
        p.rotate(240 * f - 120);
        p.translate(-r.center());
        p.drawImage(r, images.image(Design::isDarkScheme() ? QStringLiteral("rtcdesign01-r4dm") : QStringLiteral("rtcdesign01-r4"), size(), dpr));
        p.restore();

        const QColor text = QColor::fromRgba(m_form->textColor());
        const auto &s = m_form->m_status;
        // Special states other than iconState 4 show only the tinted state icon, a third of the
        // width and centred, with no temperatures.
        if (s && s->special() && s->iconState != 4) {
            const QSize icon(width() / 3, width() / 3);
            const QImage img = images.imageOfColor(ThermostatCellBase::stateImageFor(*s, m_form->m_options, true), Design::accentColor(), icon, dpr);
            p.drawImage(QRectF(QPointF(r.center().x() - icon.width() / 2.0, r.center().y() - icon.height() / 2.0), QSizeF(icon)), img);
            return;
        }
        p.setPen(text);
        QFont big = Design::largeFont();
        // Fonts scale with the dial. The set point is width/7 and at least 10 px, so a 250 px dial
        // gets 35 px; the current temperature is width/16 and at least 8 px.
        big.setPixelSize(qMax(10, width() / 7));
        p.setFont(big);
        p.drawText(QRectF(0, r.height() * 0.3, r.width(), r.height() * 0.25), Qt::AlignCenter, m_form->setPointText());
        if (m_form->m_options.showCurrentTemp && s) {
            QFont small = Design::smallFont();
            small.setPixelSize(qMax(8, width() / 16));
            p.setFont(small);
            p.drawText(QRectF(0, r.height() * 0.55, r.width(), r.height() * 0.12), Qt::AlignCenter,
                       thermostatTemperatureText(s->currentTemp, m_form->m_options, false));
        }
    }
    // Press, move and release all feed the same input, so a tap and a drag both set the point.
    void mousePressEvent(QMouseEvent *e) override { m_form->dialInput(e->position()); }
    void mouseMoveEvent(QMouseEvent *e) override { m_form->dialInput(e->position()); }
    void mouseReleaseEvent(QMouseEvent *e) override { m_form->dialInput(e->position()); }

private:
    ThermostatPopup *m_form;
};

ThermostatPopup *ThermostatPopup::instance(QWidget *anchor)
{
    auto &f = holder();
    // The popup is created once, on the anchor's window, and the anchor must not be null at that
    // moment. Later calls return the same popup whatever the anchor.
    if (!f)
        f = new ThermostatPopup(anchor->window());
    return f;
}

ThermostatPopup *ThermostatPopup::existing()
{
    // Returns null when no popup exists and never creates one.
    return holder();
}

ThermostatPopup::ThermostatPopup(QWidget *host) : CellPopup(host, QSize(640, 522))
{
    m_dial = new ThermostatDial(this);
    for (int n = 1; n <= 6; ++n) {
        auto *b = new CellButton(this);
        // Each mode button calls pressMode with its number, 1 to 6.
        b->onRelease = [this, n] { pressMode(n); };
        m_modes[n - 1] = b;
    }
    m_heatCool = new CellButton(this);
    m_heatCool->onRelease = [this] { pressHeatCool(); };
    m_fanDown = new CellButton(this);
    m_fanDown->onRelease = [this] { pressFan(-1); };
    m_fanUp = new CellButton(this);
    m_fanUp->onRelease = [this] { pressFan(1); };
    // The tick sends pending changes and stops itself once nothing is pending.
    m_tick.setInterval(250);
    connect(&m_tick, &QTimer::timeout, this, &ThermostatPopup::tick);
}

ThermostatPopup::~ThermostatPopup()
{
    // Pending changes are sent before the popup goes.
    flush();
}

QWidget *ThermostatPopup::dial() const
{
    return m_dial;
}

void ThermostatPopup::showFor(ThermostatCellBase *cell)
{
    if (!cell)
        return;
    // A change still waiting belongs to the thermostat it was made on.
    if (cell != m_cell)
        flush();
    // Without a status the shown set point is −200.
    m_cell = cell;
    m_id = cell->thermostatId();
    m_options = cell->options();
    m_status = cell->status();
    m_shownSetPoint = m_status ? m_status->setPoint : -200;
    m_shownModeOverride = -1;
    // Flags left from the previous cell are cleared.
    m_ignoreNextStatus = false;
    setTitle(cell->pageComponent ? cell->pageComponent->Name : QString());
    applyDesign();
    showOver(cell);
    layoutPanel();
    refresh();
    // A second layout runs 250 ms after showing.
    QTimer::singleShot(250, this, [this] { layoutPanel(); });
}

void ThermostatPopup::statusChanged(ThermostatCellBase *cell)
{
    // Statuses from other cells are ignored.
    if (!cell || cell != m_cell)
        return;
    if (m_ignoreNextStatus) {
        // The mode just pressed is not there yet: this answer is older than the press.
        m_ignoreNextStatus = false;
        return;
    }
    m_status = cell->status();
    // A pending set point keeps the dragged value shown, and a pending mode keeps its button
    // active, until each is sent.
    if (!m_pendingSetPoint)
        m_shownSetPoint = m_status ? m_status->setPoint : -200;
    if (!m_pendingMode)
        m_shownModeOverride = -1;
    refresh();
}

void ThermostatPopup::detach(ThermostatCellBase *cell)
{
    if (cell != m_cell)
        return;
    // Pending changes are flushed while m_cell still names the cell; then the popup closes.
    flush();
    m_cell = nullptr;
    closePopup();
}

void ThermostatPopup::dialInput(QPointF p)
{
    // Input is taken only when operation is allowed and in normal operation, where iconState 4
    // counts as normal.
    if (!m_status || !m_status->canOperate || (m_status->special() && m_status->iconState != 4))
        return;
    const double radius = m_dial->width() / 2.0;
    // The point is made relative to the dial centre. Points the helper does not accept return none
    // and are dropped.
    const auto v = thermostatDialSetPoint(p.x() - radius, p.y() - radius, radius, m_options);
    if (!v)
        return;
    // A new record starts from the set point reported when the drag began. Later moves change only
    // its target and time, so the steps are counted from that start, and each move delays the
    // sending again.
    if (!m_pendingSetPoint || m_pendingSetPoint->cell != m_cell)
        m_pendingSetPoint = PendingSetPoint{m_cell, m_id, m_status->setPoint, *v, m_options, Clock::nowMs()};
    m_pendingSetPoint->target = *v;
    m_pendingSetPoint->at = Clock::nowMs();
    if (!m_tick.isActive())
        m_tick.start();
    if (*v == m_shownSetPoint)
        return; // a move within the same step: nothing new to draw
    m_shownSetPoint = *v;
    if (m_cell)
        m_cell->userActive();
    m_dial->update();
}

void ThermostatPopup::pressMode(int n)
{
    const ThermostatButton b = thermostatButton(m_options, n);
    if (!b.shown || !m_status || !m_status->canOperate)
        return;
    // A new press replaces any pending mode, so only the last press within the delay is sent. The
    // button shows as active at once, and the next status answer is skipped.
    m_pendingMode = PendingMode{m_cell, m_id, b.command, b.argument, Clock::nowMs()};
    m_shownModeOverride = n;
    m_ignoreNextStatus = true;
    // start restarts the timer if it is already running.
    m_tick.start();
    if (m_cell)
        m_cell->userActive();
    refresh();
}

void ThermostatPopup::pressHeatCool()
{
    if (!m_options.manualHeatCool || !m_status || !m_status->canOperate)
        return;
    // Heat/cool goes out at once, with argument 1 while cooling and −1 otherwise, and asks again
    // at 100 and 500 ms.
    send(m_cell, m_id, ThermostatCommand::HeatCool, m_status->cooling() ? 1 : -1, {100, 500});
}

void ThermostatPopup::pressFan(int direction)
{
    if (!m_status || !m_status->canOperate)
        return;
    // Fan steps go out at once, with one new request at 500 ms.
    send(m_cell, m_id, ThermostatCommand::FanStep, direction, {500});
}

void ThermostatPopup::send(const QPointer<ThermostatCellBase> &cell, int id, int command, int argument,
                           std::initializer_list<int> askAgainMs)
{
    // A live cell sends through its own sendCommand, which also checks operability and asks again.
    // Without a cell the command goes straight to the controller, with no requester and no new
    // request.
    if (cell) {
        cell->sendCommand(command, argument, askAgainMs);
        return;
    }
    // The cell went (its page was rebuilt): the command still goes to its thermostat.
    if (Controller *d = Controller::instance())
        d->setValueForGroup(thermostatCommandGroup(id, command, argument), QString(), QStringLiteral("x"), nullptr);
}

void ThermostatPopup::tick()
{
    const qint64 now = Clock::nowMs();
    // Each change is sent once kSendDelayMs has passed since its last input. The record is copied
    // and cleared before sending.
    if (m_pendingSetPoint && now - m_pendingSetPoint->at >= kSendDelayMs) {
        const PendingSetPoint p = *m_pendingSetPoint;
        m_pendingSetPoint.reset();
        // One SetPointStep is sent per step, in the direction of the sign, each with no new
        // request. Example: steps = −3 sends three −1 steps. The cell then asks again at 100 and
        // 500 ms, even when steps is 0.
        const int steps = thermostatSteps(p.reported, p.target, p.options);
        for (int i = 0; i < qAbs(steps); ++i)
            send(p.cell, p.id, ThermostatCommand::SetPointStep, steps > 0 ? 1 : -1, {});
        if (p.cell)
            p.cell->askAgain({100, 500});
    }
    if (m_pendingMode && now - m_pendingMode->at >= kSendDelayMs) {
        const PendingMode m = *m_pendingMode;
        m_pendingMode.reset();
        // The mode command goes out with one new request at 500 ms.
        send(m.cell, m.id, m.command, m.argument, {500});
    }
    // Once nothing is pending the timer stops until new input starts it.
    if (!pending())
        m_tick.stop();
}

void ThermostatPopup::flush()
{
    // Everything pending is due now.
    if (m_pendingSetPoint)
        m_pendingSetPoint->at -= kSendDelayMs;
    if (m_pendingMode)
        m_pendingMode->at -= kSendDelayMs;
    if (pending())
        tick();
}

void ThermostatPopup::paintEvent(QPaintEvent *e)
{
    CellPopup::paintEvent(e);
    // The fan text is drawn only while the fan buttons show.
    if (!m_fanDown->isVisible())
        return;
    // The fan's speeds between its two buttons.
    QPainter p(this);
    p.setPen(QColor::fromRgba(textColor()));
    p.setFont(Design::smallFont());
    // The band sits 8 px below the fan-down button and is two button widths wide.
    const QRect r(m_fanDown->geometry().left(), m_fanDown->geometry().bottom() + Design::px(8),
                  m_fanDown->width() * 2, Design::px(24));
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, fanText());
}

void ThermostatPopup::hideEvent(QHideEvent *e)
{
    CellPopup::hideEvent(e);
    // Hiding the popup sends any pending changes.
    flush();
}

QString ThermostatPopup::setPointText() const
{
    // This is the shown value, so during a drag it is the dragged set point.
    return thermostatTemperatureText(m_shownSetPoint, m_options, false);
}

QString ThermostatPopup::fanText() const
{
    if (!m_status)
        return QStringLiteral("-");
    // Example: current 3 with set −1 gives "3 / AUTO". A set speed below 0 other than −1, or above
    // 100, shows "-".
    const QString current = m_status->currentFanSpeed < 0 ? QStringLiteral("- / ") : QString::number(m_status->currentFanSpeed) + QStringLiteral(" / ");
    const int set = m_status->setFanSpeed;
    return current + (set == -1 ? QStringLiteral("AUTO") : set < 0 || set > 100 ? QStringLiteral("-") : QString::number(set));
}

int ThermostatPopup::activeMode() const
{
    // A pressed mode that is not yet confirmed wins over the status.
    if (m_shownModeOverride > 0)
        return m_shownModeOverride;
    return m_status ? activeThermostatButton(m_options, *m_status) : 0;
}

void ThermostatPopup::applyDesign()
{
    refresh();
}

void ThermostatPopup::layoutPanel()
{
    if (!m_dial)
        return;
    using Design::px;
    const QRect pr = panelRect();
    const int dial = px(kDial);
    // The dial is centred horizontally, 70 px below the panel top. The heat/cool button is 40 px
    // square, centred, with its top 70 px above the dial's bottom.
    m_dial->setGeometry(pr.center().x() - dial / 2, pr.top() + px(70), dial, dial);
    m_heatCool->setGeometry(pr.center().x() - px(20), pr.top() + px(70) + dial - px(70), px(40), px(40));
    m_fanDown->setGeometry(pr.left() + px(50), pr.top() + px(160), px(60), px(60));
    m_fanUp->setGeometry(pr.right() - px(110), pr.top() + px(160), px(60), px(60));
    const int b = px(80), gap = px(16);
    int shown = 0;
    for (int n = 1; n <= 6; ++n)
        shown += thermostatButton(m_options, n).shown ? 1 : 0;
    // The row is centred. Example with five buttons: 5 × 80 + 4 × 16 = 464, starting 232 left of
    // the centre (before scaling). The count ignores noMode, which only hides the buttons.
    int x = pr.center().x() - (shown * b + qMax(0, shown - 1) * gap) / 2;
    for (int n = 1; n <= 6; ++n) {
        if (!thermostatButton(m_options, n).shown)
            continue;
        m_modes[n - 1]->setGeometry(x, pr.top() + px(350), b, b);
        x += b + gap;
    }
    refresh();
}

void ThermostatPopup::refresh()
{
    const bool operable = m_status && m_status->canOperate;
    // Here, as in the dial, iconState 4 does not count as special.
    const bool special = m_status && m_status->special() && m_status->iconState != 4;
    const int active = activeMode();
    for (int n = 1; n <= 6; ++n) {
        CellButton *b = m_modes[n - 1];
        // A button shows only with modes on and thermostatButton allowing it. The active one gets
        // the active colours, and without operation every icon gets a fixed tint.
        const bool shown = !m_options.noMode && thermostatButton(m_options, n).shown;
        b->setVisible(shown);
        if (!shown)
            continue;
        const bool on = n == active;
        b->setBackground(on ? Design::buttonActiveColor() : Design::buttonColor(), Design::px(8));
        b->setImage(ResourceImages::instance().imageOfColor(modeIcon(m_options, n),
                                                             operable ? (on ? Design::buttonActiveIconColor() : Design::buttonIconColor()) : 0xCC4D4D4Du,
                                                             QSize(Design::px(48), Design::px(48)), devicePixelRatioF()));
        b->setInset(QMargins(Design::px(16), Design::px(16), Design::px(16), Design::px(16)));
    }
    // The heat/cool symbol inside the dial.
    const bool heatCool = !m_options.noHeatCoolSymbol && m_status && !special;
    m_heatCool->setVisible(heatCool);
    if (heatCool) {
        const QString name = m_status->heatCoolState < 0 ? QStringLiteral("rtc007") : m_status->heatCoolState > 0 ? QStringLiteral("rtc009") : QStringLiteral("rtc002");
        // Warm for heating, cool for cooling, the panel's text colour when neutral: visible in
        // light and dark schemes alike.
        const Rgba colour = m_status->heatCoolState < 0 ? 0xFF1C7ED6u : m_status->heatCoolState > 0 ? 0xFFE8590Cu : textColor();
        m_heatCool->setImage(ResourceImages::instance().imageOfColor(name, colour, m_heatCool->size(), devicePixelRatioF()));
        m_heatCool->raise();
    }
    // The fan buttons: with a fan for this heat/cool state, in normal operation.
    const bool fan = m_status && m_options.fanActive(m_status->heatCoolState) && !special;
    for (auto [b, name] : {std::pair{m_fanDown, "rtc036d1"}, std::pair{m_fanUp, "rtc035d1"}}) {
        b->setVisible(fan);
        if (!fan)
            continue;
        b->setBackground(Design::buttonColor(), Design::px(30));
        b->setImage(ResourceImages::instance().imageOfColor(QLatin1String(name), operable ? Design::buttonIconColor() : 0xCC4D4D4Du,
                                                             QSize(Design::px(36), Design::px(36)), devicePixelRatioF()));
        b->setInset(QMargins(Design::px(12), Design::px(12), Design::px(12), Design::px(12)));
    }
    // The dial is repainted as well, since its ring and texts read the popup's state.
    m_dial->update();
    update();
}
