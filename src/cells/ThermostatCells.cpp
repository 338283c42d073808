/*
 * Implements the two thermostat cell designs on a shared base. The base reads the thermostat
 * number from the component's value, keeps the options from its extra text and the last status
 * that read, and asks the controller for the status group. It turns each answer into a
 * ThermostatStatus, writes its text form back into the component, and ends every change in the
 * design's updateThermostat. Commands go out through sendCommand, which asks for the status again
 * after given delays. The classic cell sends from its own buttons; design one's cell opens the
 * shared ThermostatPopup, which is told of each new status.
 */
#include "ThermostatCells.h"

#include "CellButton.h"
#include "Clock.h"
#include "CellKinds.h"
#include "Controller.h"
#include "Design.h"
#include "ListPage.h"
#include "PageComponent.h"
#include "ResourceImages.h"
#include "ThermostatPopup.h"

#include <QMouseEvent>
#include <QPainter>

// ---- Both designs -------------------------------------------------------------------------------

ThermostatCellBase::ThermostatCellBase(QWidget *owner, PageComponent *pc) : BaseCell(owner, pc)
{
    if (!pc)
        return;
    bool ok = false;
    // A value that is not a whole number after trimming gives thermostat number 0.
    m_id = pc->value.trimmed().toInt(&ok);
    if (!ok)
        m_id = 0;
    m_options = ThermostatOptions::fromExtra(pc->extra);
    setLeftText(pc->Name);
    // The status the device sent last, shown at once by a rebuilt cell.
    const QString stored = pc->currentSValue();
    // Only stored texts longer than one character are read back; an empty or one-character text
    // leaves the cell without a status until the device answers.
    if (stored.size() > 1)
        m_status = ThermostatStatus::fromText(stored);
}

void ThermostatCellBase::setExtra(const QString &e)
{
    BaseCell::setExtra(e);
    // The options are read again from the new extra text and shown at once, so a changed option
    // needs no rebuilt cell.
    m_options = ThermostatOptions::fromExtra(e);
    updateThermostat();
}

void ThermostatCellBase::refreshValues()
{
    BaseCell::refreshValues();
    // Without a thermostat number in the component no request is made; the answer comes back
    // through setValue with this cell as the requester.
    if (pageComponent && !pageComponent->value.trimmed().isEmpty())
        if (Controller *d = controller())
            d->getValueForGroup(statusGroup(), this, 0);
}

void ThermostatCellBase::setValue(const QString &, const QString &, const QString &value, int)
{
    // Empty answers are dropped, so the shown status stays.
    if (!value.isEmpty())
        applyStatusValue(value);
}

void ThermostatCellBase::applyStatusValue(const QString &base64)
{
    // A value that does not read (no strict Base64, or no item in it) is ignored: the cell
    // keeps what it showed, and its controls, until the next answer.
    const std::optional<ThermostatStatus> status = ThermostatStatus::fromBase64(base64, m_status ? &*m_status : nullptr);
    // The previous status, when there is one, is handed to the parser together with the new text.
    if (!status)
        return;
    m_status = status;
    // The text form is written into the component so that a rebuilt cell's constructor can show it
    // before the next answer.
    if (pageComponent)
        pageComponent->setCurrentSValue(m_status->toText());
    updateThermostat();
    // The popup is told of every new status and ignores cells other than the one it shows.
    if (ThermostatPopup *p = ThermostatPopup::existing())
        p->statusChanged(this);
}

void ThermostatCellBase::sendCommand(int command, int argument, std::initializer_list<int> askAgainMs)
{
    // Without a status that allows operation nothing is sent and no new request is scheduled.
    if (!operable())
        return;
    if (Controller *d = controller())
        d->setValueForGroup(thermostatCommandGroup(m_id, command, argument), QString(), QStringLiteral("x"), this);
    userActive();
    askAgain(askAgainMs);
}

void ThermostatCellBase::askAgain(std::initializer_list<int> delaysMs)
{
    // Each delay starts its own single-shot timer tied to this cell, so a cell destroyed before
    // the timer fires asks nothing; an empty list asks nothing either.
    for (int ms : delaysMs)
        QTimer::singleShot(ms, this, [this] { refreshValues(); });
}

QString ThermostatCellBase::stateImageFor(const ThermostatStatus &s, const ThermostatOptions &o, bool designOne)
{
    // Maps iconState to an image name. Design one and the classic set differ for states 0 and 2 to
    // 6, while states 7 to 9 give the same image in both. State 1 and any other value fall to the
    // default. For state 5, an ecoButton of 2 picks the other image.
    switch (s.iconState) {
    case 0: return designOne ? QStringLiteral("rtc021d1") : QStringLiteral("rtc002");
    case 2: return designOne ? QStringLiteral("rtc008d1") : QStringLiteral("rtc008");
    case 3: return designOne ? QStringLiteral("rtc004d1") : QStringLiteral("rtc004");
    case 4: return designOne ? QStringLiteral("rtc021d1") : QStringLiteral("IM475");
    case 5:
        if (designOne)
            return o.ecoButton == 2 ? QStringLiteral("rtc023d1") : QStringLiteral("rtc022d1");
        return o.ecoButton == 2 ? QStringLiteral("IM226") : QStringLiteral("IM474");
    case 6: return designOne ? QStringLiteral("rtc020d1") : QStringLiteral("IM476");
    case 7: return QStringLiteral("rtc003");
    case 8: return QStringLiteral("rtc005");
    case 9: return QStringLiteral("rtc010");
    default: return QStringLiteral("rtc006");
    }
}

// ---- Design one -----------------------------------------------------------------------------------

ThermostatSmallCell::ThermostatSmallCell(QWidget *owner, PageComponent *pc) : ThermostatCellBase(owner, pc)
{
    // The icon is 50 by 50 scaled units; with noMode it is hidden and not placed in the cell's
    // box.
    m_modeIcon = new CellImage(this);
    m_modeIcon->resize(int(50 * SF), int(50 * SF));
    if (!m_options.noMode)
        placeBox(false, m_modeIcon, QMargins(0, 0, int(15 * SF), 0));
    else
        m_modeIcon->hide();
    // The first drawing uses the status restored by the base constructor, if there is one.
    updateThermostat();
}

ThermostatSmallCell::~ThermostatSmallCell()
{
    // Detaching makes the popup send any pending change and close if it was showing this cell.
    if (ThermostatPopup *p = ThermostatPopup::existing())
        p->detach(this);
}

void ThermostatSmallCell::selectCell(QObject *Sender)
{
    // Nothing opens when the base selection refuses or the cell is marked as not selectable.
    if (!selectBase(Sender) || doNotSelectCell)
        return;
    ThermostatPopup::instance(this)->showFor(this);
}

void ThermostatSmallCell::updateThermostat()
{
    // Calls made before the constructor has created the icon do nothing.
    if (!m_modeIcon)
        return;
    const ThermostatOptions &o = m_options;
    QString setPoint = QStringLiteral("-"), current;
    QString icon = QStringLiteral("rtc021d1");
    if (m_status) {
        const ThermostatStatus &s = *m_status;
        // Only iconState 0 and 4 count as normal here. In any other state the state icon replaces
        // the default one, and each temperature shows only if its special-state option allows it.
        // Example: iconState 3 with showTempInSpecialSet off gives an empty right text.
        const bool special = s.iconState != 0 && s.iconState != 4;
        if (special) {
            icon = stateImageFor(s, o, true);
            setPoint = o.showTempInSpecialSet ? thermostatTemperatureText(s.setPoint, o) : QString();
            if (o.showCurrentTemp && o.showTempInSpecialCurrent)
                current = thermostatTemperatureText(s.currentTemp, o);
        } else {
            setPoint = thermostatTemperatureText(s.setPoint, o);
            if (o.showCurrentTemp)
                current = thermostatTemperatureText(s.currentTemp, o);
        }
    } else if (o.showCurrentTemp) {
        // Without a status the set point shows "-", and so does the measured temperature when it
        // is enabled.
        current = QStringLiteral("-");
    }
    // With a status the icon takes the design's accent colour; without one it takes a fixed tint.
    const Rgba tint = m_status ? Design::accentColor() : 0xCC4D4D4Du;
    // A new status mostly changes a number: the icon is drawn again only when it changes.
    if (icon != m_modeImageName || tint != m_modeTint || m_modeIcon->image().isNull()) {
        m_modeImageName = icon;
        m_modeTint = tint;
        m_modeIcon->setImage(ResourceImages::instance().imageOfColor(icon, tint, m_modeIcon->size(), devicePixelRatioF()));
    }
    m_modeIcon->setVisible(!o.noMode);
    // Unchanged texts return here, which skips the relayout and the repaint.
    if (current == m_currentText && setPoint == rightLabel.text)
        return;
    m_currentText = current;
    setRightText(setPoint);
    // doLayout reads m_currentText, so the text must be set before the layout runs.
    doLayout(this);
    update();
}

void ThermostatSmallCell::doLayout(QObject *Sender)
{
    ThermostatCellBase::doLayout(Sender);
    if (!m_currentText.isEmpty()) {
        // The measured temperature stands small above the set point.
        QRect r = rightLabel.geometry;
        // The label gives up a sixth of the inner height at its top. Example: with innerHeight 60
        // it moves down 10 and becomes 10 shorter.
        rightLabel.geometry = QRect(r.left(), r.top() + innerHeight / 6, r.width(), r.height() - innerHeight / 6);
    }
}

void ThermostatSmallCell::paintEvent(QPaintEvent *e)
{
    ThermostatCellBase::paintEvent(e);
    if (m_currentText.isEmpty())
        return;
    QPainter p(this);
    p.setFont(Design::smallFont());
    p.setPen(QColor::fromRgba(currentLeftTextColor()));
    const QRect r = rightLabel.geometry;
    // The band starts 28 scaled units above the middle and is 20 units tall. It reaches 40 px
    // further left than the label and ends at the label's right margin, with the text aligned
    // right.
    p.drawText(QRect(r.left() - 40, innerHeight / 2 - int(28 * SF), r.width() + 40 - rightLabel.margins.right(), int(20 * SF)),
               Qt::AlignRight | Qt::AlignVCenter, m_currentText);
}

// ---- The classic design --------------------------------------------------------------------------

ThermostatCell::ThermostatCell(QWidget *owner, PageComponent *pc) : ThermostatCellBase(owner, pc)
{
    // The classic cell draws its value itself in paintEvent, so the base's right label is hidden.
    selectAnimation = false;
    rightLabel.visible = false;
    // Buttons 1 to 6 are the mode buttons, 7 is minus and 8 is plus; each release calls press with
    // its number.
    const auto button = [this](int n) {
        auto *b = new CellButton(this);
        b->onRelease = [this, n] { press(n); };
        return b;
    };
    for (int n = 1; n <= 6; ++n)
        m_modes[n - 1] = button(n);
    m_minus = button(7);
    m_plus = button(8);
    m_stateImage = new CellImage(this);
    m_fanImage = new CellImage(this);
    // The timer only checks for idleness; closeFanPanelIfIdle decides when the panel closes.
    m_fanTimer.setInterval(250);
    connect(&m_fanTimer, &QTimer::timeout, this, &ThermostatCell::closeFanPanelIfIdle);
    updateThermostat();
}

void ThermostatCell::doLayout(QObject *Sender)
{
    // The height is 140 scaled units, 40 less without mode buttons and 30 less without the fan
    // line. Example: noMode with no fanButton gives (140 − 40 − 30) × SF = 70 × SF.
    const int h = int((140 - (m_options.noMode ? 40 : 0) - (m_options.fanButton ? 0 : 30)) * SF);
    if (height() != h)
        setFixedHeight(h);
    ThermostatCellBase::doLayout(Sender);
    const int w = width();
    leftLabel.geometry = QRect(0, 0, w, int(35 * SF));
    m_valueRect = QRect(int(15 * SF), int(35 * SF), w / 2, int(40 * SF));
    const int bw = int(46 * SF), bh = int(40 * SF);
    m_plus->setGeometry(w - bw - int(10 * SF), int(35 * SF), bw, bh);
    m_minus->setGeometry(w - 2 * bw - int(20 * SF), int(35 * SF), bw, bh);
    // The state image and plus share one place. updateThermostat shows the state image only in
    // special states and plus only outside them, so the two never show together.
    m_stateImage->setGeometry(w - bw - int(10 * SF), int(35 * SF), bw, bh);
    m_fanRect = QRect(int(45 * SF), int(75 * SF), w / 2, int(30 * SF));
    m_fanImage->setGeometry(int(15 * SF), int(78 * SF), int(24 * SF), int(24 * SF));
    const int mb = int(44 * SF), mh = int(34 * SF), gap = int(6 * SF);
    int x = int(15 * SF);
    // Visible mode buttons are packed from the left in order, and hidden ones leave no gap. Their
    // visibility comes from updateThermostat, which ends in this layout.
    for (int n = 1; n <= 6; ++n) {
        if (!m_modes[n - 1]->isVisibleTo(this))
            continue;
        m_modes[n - 1]->setGeometry(x, h - mh - int(4 * SF), mb, mh);
        x += mb + gap;
    }
    update();
}

void ThermostatCell::selectCell(QObject *Sender)
{
    // A click on the cell (its name, the value line, the fan) opens or closes the fan panel.
    if (!selectBase(Sender))
        return;
    // Without a status, or with no fan for the current heat/cool state, a click does nothing
    // beyond the base selection.
    if (m_status && m_options.fanActive(m_status->heatCoolState))
        toggleFanPanel();
}

void ThermostatCell::closeFanPanelIfIdle()
{
    // Each 250 ms tick closes the panel once 10 s have passed since the last press or toggle;
    // every press moves that time on.
    if (m_fanPanel && Clock::nowMs() - m_lastPressAt >= kFanPanelMs) {
        m_fanPanel = false;
        m_fanTimer.stop();
        updateThermostat();
    }
}

void ThermostatCell::toggleFanPanel()
{
    m_fanPanel = !m_fanPanel;
    m_lastPressAt = Clock::nowMs();
    if (m_fanPanel)
        m_fanTimer.start();
    else
        m_fanTimer.stop();
    updateThermostat();
}

void ThermostatCell::press(int n)
{
    // Presses are ignored while the cell is disabled or the status forbids operation, so m_status
    // is present below.
    if (!isEnabled || !operable())
        return;
    m_lastPressAt = Clock::nowMs();
    // With the fan panel open, minus and plus step the fan speed; otherwise they step the set
    // point. Button 8 sends +1 and button 7 sends −1.
    if (n == 7 || n == 8) {
        const int direction = n == 8 ? 1 : -1;
        sendCommand(m_fanPanel ? ThermostatCommand::FanStep : ThermostatCommand::SetPointStep, direction, {200, 700});
        return;
    }
    const ThermostatButton b = thermostatButton(m_options, n);
    // Hidden buttons send nothing.
    if (!b.shown)
        return;
    if (!m_options.hvacControl && n == 3) {
        // Back to normal from a special state; otherwise the heat/cool change, if allowed.
        if (m_status->special())
            sendCommand(ThermostatCommand::Normal, 0, {200, 700});
        else if (m_options.manualHeatCool)
            sendCommand(ThermostatCommand::HeatCool, m_status->cooling() ? 1 : -1, {200, 700});
        return;
    }
    // Any other button sends the command and argument that thermostatButton gives for it.
    sendCommand(b.command, b.argument, {200, 700});
}

void ThermostatCell::paintButton(int n, const QString &background, const QString &icon)
{
    CellButton *b = m_modes[n - 1];
    m_modeBackground[n - 1] = background;
    const qreal dpr = devicePixelRatioF();
    // Before the first layout a button has no size, so the layout's 44 by 34 scaled size is used
    // instead.
    const QSize size = b->size().isEmpty() ? QSize(int(44 * SF), int(34 * SF)) : b->size();
    QImage img(size * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    auto &images = ResourceImages::instance();
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), images.image(background, size, dpr));
    // The icon is 70% of the smaller side and centred. Example: 44 × 34 gives int(23.8) = 23.
    const int side = int(qMin(size.width(), size.height()) * 0.7);
    // When operation is not allowed the icon is drawn in a fixed tint instead of its own colours.
    const QImage ic = operable() ? images.image(icon, QSize(side, side), dpr) : images.imageOfColor(icon, 0xCC4D4D4Du, QSize(side, side), dpr);
    p.drawImage(QRectF((size.width() - side) / 2.0, (size.height() - side) / 2.0, side, side), ic);
    p.end();
    b->setImage(img);
}

void ThermostatCell::updateThermostat()
{
    // Returns while the constructor has not yet built the buttons.
    if (!m_minus)
        return;
    const ThermostatOptions &o = m_options;
    const bool operable = this->operable();
    const bool special = m_status && m_status->special();
    // The fan line needs a status, a fan for its heat/cool state and normal operation. When it
    // goes away, an open panel is closed and its timer stopped.
    const bool fanShown = m_status && o.fanActive(m_status->heatCoolState) && !special;
    if (!fanShown && m_fanPanel) {
        m_fanPanel = false;
        m_fanTimer.stop();
    }
    // The mode buttons.
    const int active = m_status ? activeThermostatButton(o, *m_status) : 0;
    for (int n = 1; n <= 6; ++n) {
        const ThermostatButton b = thermostatButton(o, n);
        m_modes[n - 1]->setVisible(!o.noMode && b.shown);
        if (!b.shown)
            continue;
        QString background = QStringLiteral("KnL0");
        QString icon;
        if (o.hvacControl) {
            // With hvacControl the icon name is "hvac02" followed by the button number, and the
            // active button gets the KnD1 background.
            icon = QStringLiteral("hvac02%1").arg(n);
            if (n == active)
                background = QStringLiteral("KnD1");
        } else if (n == 3 && !special && m_status) {
            // Normal operation: button 3 shows heating or cooling.
            const int hc = m_status->heatCoolState;
            // Negative and positive heatCoolState pick their own icons and 0 picks a third. The
            // coloured backgrounds need at least 2 in either direction: −1 keeps KnL0, while −2
            // gives KnB1.
            icon = hc < 0 ? QStringLiteral("rtc007") : hc > 0 ? QStringLiteral("rtc009") : QStringLiteral("rtc002");
            background = hc <= -2 ? QStringLiteral("KnB1") : hc >= 2 ? QStringLiteral("KnR1") : QStringLiteral("KnL0");
        } else {
            // Each button has a fixed icon, and button 2's is swapped when ecoButton is 2. The
            // active background shows only in special states.
            static const char *const icons[] = {"rtc008", "IM474", "rtc002", "IM476", "rtc004", "rtc006"};
            icon = QLatin1String(icons[n - 1]);
            if (n == 2 && o.ecoButton == 2)
                icon = QStringLiteral("IM226");
            if (special && n == active)
                background = QStringLiteral("KnD1");
        }
        paintButton(n, background, icon);
    }
    // The value line and the controls beside it.
    if (!m_status) {
        m_valueText = QStringLiteral("-");
    } else if (special) {
        const ThermostatStatus &s = *m_status;
        // In a special state the line is "current / set", current only, set only, or empty,
        // depending on three options. Example: showCurrentTemp and showTempInSpecialCurrent on
        // with showTempInSpecialSet off gives the current temperature alone.
        if (o.showCurrentTemp && o.showTempInSpecialCurrent)
            m_valueText = thermostatTemperatureText(s.currentTemp, o) +
                          (o.showTempInSpecialSet ? QStringLiteral(" / ") + thermostatTemperatureText(s.setPoint, o) : QString());
        else
            m_valueText = o.showTempInSpecialSet ? thermostatTemperatureText(s.setPoint, o) : QString();
    } else {
        const ThermostatStatus &s = *m_status;
        // In normal operation the line is "current / set", or the set point alone.
        m_valueText = o.showCurrentTemp ? thermostatTemperatureText(s.currentTemp, o) + QStringLiteral(" / ") +
                                              thermostatTemperatureText(s.setPoint, o)
                                        : thermostatTemperatureText(s.setPoint, o);
    }
    // Minus and plus appear only with a status, normal operation and operation allowed.
    const bool controls = m_status && !special && operable;
    m_minus->setVisible(controls);
    m_plus->setVisible(controls);
    auto &images = ResourceImages::instance();
    const qreal dpr = devicePixelRatioF();
    const QSize bs = m_plus->size().isEmpty() ? QSize(int(46 * SF), int(40 * SF)) : m_plus->size();
    m_minus->setImage(images.image(QStringLiteral("IM387"), bs, dpr));
    m_plus->setImage(images.image(QStringLiteral("IM386"), bs, dpr));
    m_stateImage->setVisible(special);
    if (special)
        m_stateImage->setImage(images.image(stateImageFor(*m_status, o, false), m_stateImage->size(), dpr));
    // The fan line: the current speed, or in the fan panel the set speed.
    m_fanImage->setVisible(fanShown);
    if (fanShown) {
        const ThermostatStatus &s = *m_status;
        m_fanImage->setImage(images.imageOfColor(QStringLiteral("rtc001"), 0xCC4D4D4Du, m_fanImage->size(), dpr));
        // In the panel the set speed shows, with −1 as AUTO and other negatives as "-". Outside
        // the panel the current speed (or "-") is followed by " AUTO" when the set speed is −1.
        // Example: current 2 with set −1 gives "2 AUTO".
        if (m_fanPanel)
            m_fanText = s.setFanSpeed == -1 ? QStringLiteral("AUTO") : s.setFanSpeed < 0 ? QStringLiteral("-") : QString::number(s.setFanSpeed);
        else
            m_fanText = (s.currentFanSpeed < 0 ? QStringLiteral("-") : QString::number(s.currentFanSpeed)) +
                        (s.setFanSpeed == -1 ? QStringLiteral(" AUTO") : QString());
    } else {
        m_fanText.clear();
    }
    // Every update ends in a layout, which places the buttons now visible and repaints.
    doLayout(this);
}

void ThermostatCell::paintEvent(QPaintEvent *e)
{
    ThermostatCellBase::paintEvent(e);
    QPainter p(this);
    p.setPen(QColor::fromRgba(currentLeftTextColor()));
    QFont big = Design::largeFont();
    p.setFont(big);
    p.drawText(m_valueRect, Qt::AlignLeft | Qt::AlignVCenter, m_valueText);
    if (!m_fanText.isEmpty()) {
        p.setFont(Design::smallFont());
        // The fan line gets a leading arrow while the panel is open.
        p.drawText(m_fanRect, Qt::AlignLeft | Qt::AlignVCenter, (m_fanPanel ? QStringLiteral("▸ ") : QString()) + m_fanText);
    }
}

void registerThermostatCells()
{
    // The third argument is unused. Design type 1 gets the small cell and any other type the
    // classic one.
    ListPage::registerCellKind(QStringLiteral("rtc"), [](QWidget *owner, PageComponent *pc, bool) -> BaseCell * {
        if (Design::getDesignType() == 1)
            return new ThermostatSmallCell(owner, pc);
        return new ThermostatCell(owner, pc);
    });
}
