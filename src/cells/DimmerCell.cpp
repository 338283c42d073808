/*
 * Builds and runs the dimmer cell: a 0..100 brightness slider, or plus/minus buttons with a
 * numeric entry, and for tunable-white lights a colour-temperature slider, colour dot or popup.
 * setExtra parses the option string, then sets the cell's height, look and layout, and doLayout
 * places the controls around BaseCell's layout. User changes pass through onSliderChange, which
 * sends at most once per kSendEveryMs. The 250 ms timer tick later sends the final value of a
 * drag. Incoming values reach setValue, which ignores a status that arrives within the echo window
 * after the cell's own send. setSliderQuietly and immediateReturn let code move a slider without
 * sending anything.
 */
#include "DimmerCell.h"

#include "Clock.h"
#include "LocalImageCache.h"
#include "ColorTemperaturePopup.h"
#include "DelayedTask.h"
#include "PageComponent.h"
#include "Helpers.h"
#include "CellButton.h"
#include "ColorTemperature.h"
#include "ToggleSwitch.h"
#include "TrackBar.h"

#include <QLineEdit>
#include <QPainter>
#include <cmath>

namespace {
// "Step:" and the three characters after it; anything but a positive whole number gives 10.
int readStep(const QString &e)
{
    const qsizetype at = e.indexOf(QLatin1String("Step:"));
    if (at < 0)
        return 10;
    bool ok = false;
    // Reads at most three characters after the prefix: "Step:12" gives 12 and "Step:12345" gives
    // 123. "Step:-5" or "Step:x" gives 10.
    const int v = e.mid(at + 5, 3).toInt(&ok);
    return ok && v > 0 ? v : 10;
}
} // namespace

DimmerCell::DimmerCell(QWidget *owner, PageComponent *pc) : BaseCell(owner, pc)
{
    // Nothing was sent yet, so there is no echo to wait for: the page's first values (which
    // arrive within the first second) must reach the sliders.
    const qint64 now = Clock::nowMs();
    // Starting 30001 ms in the past closes both echo windows (1000 and 30000 ms) and the send
    // throttle before the first value arrives.
    lastManualSend = now - kEchoWindowCTMs - 1;
    lastManualSendCT = now - kEchoWindowCTMs - 1;
    // A provisional height; setExtra replaces it with the design's height.
    m_baseHeight = height();
    m_controls = new QWidget(this);
    slider = new TrackBar(m_controls);
    slider->onChange = [this] { onSliderChange(slider); };
    // The temperature slider is a child of the cell, not of m_controls, so doLayout can stretch it
    // across the body below the main row.
    sliderCT = new TrackBar(this);
    sliderCT->setTemperatureTrack(true);
    sliderCT->setReportOnRelease(true);
    sliderCT->onChange = [this] { onSliderChange(sliderCT); };
    sliderCT->hide();
    minButton = new CellButton(m_controls);
    plusButton = new CellButton(m_controls);
    for (CellButton *b : {minButton, plusButton}) {
        b->setClickable(true);
        b->hide();
    }
    minButton->onPress = [this] { stepButton(-1); };
    plusButton->onPress = [this] { stepButton(1); };
    // Pressing a button gives it an active look in stepButton; releasing it restores the normal
    // look.
    minButton->onRelease = plusButton->onRelease = [this] { applyLook(); };
    valueEdit = new QLineEdit(m_controls);
    valueEdit->setAlignment(Qt::AlignCenter);
    valueEdit->hide();
    connect(valueEdit, &QLineEdit::textEdited, this, [this](const QString &t) { valueEdited(t); });
    // The text was already applied on each edit through textEdited, so Return only drops the
    // focus.
    connect(valueEdit, &QLineEdit::returnPressed, this, [this] { valueEdit->clearFocus(); });
    // The starting dot uses 3500 K in a fixed 2100..6500 range, because the cell's own range is
    // only known after setExtra; updateDot later recomputes it with that range. The position is
    // divided by 100 before it is passed on.
    m_dotColor = colorOfTemperature(::positionOfKelvin(3500, 2100, 6500) / 100.0);
    sliderTimer.setInterval(250);
    // Each tick sends the pending final drag value and, on the first tick, runs the deferred
    // layout.
    connect(&sliderTimer, &QTimer::timeout, this, [this] { sliderTimerTick(); });
    sliderTimer.start();
    if (pc) {
        setSliderQuietly(slider, 15);
        // The stored value once the page has settled.
        QPointer<DimmerCell> self(this);
        // The delayed read also fills the numeric entry, which the immediate read below does not;
        // the QPointer check skips it if the cell has gone.
        QTimer::singleShot(400, this, [self] {
            if (self && self->pageComponent) {
                self->setSliderQuietly(self->slider, self->pageComponent->currentFValue());
                self->valueEdit->setText(QString::number(roundEven(self->slider->value())));
            }
        });
        setSliderQuietly(slider, pc->currentFValue());
        // Only a positive second value replaces the default of 3500 K.
        if (pc->currentIValue2() > 0)
            ctValue = pc->currentIValue2();
    }
    placeBox(false, m_controls, QMargins(5, 0, designOne() ? int(25 * SF) : 15, 0));
}

DimmerCell::~DimmerCell()
{
    // The popup is shared, so it is detached only when this cell is its parent, and it then no
    // longer points at a destroyed cell.
    if (ColorTemperaturePopup *f = ColorTemperaturePopup::existing(); f && f->parentCell == this)
        f->detach();
}

int DimmerCell::roundEven(double v)
{
    // In the default rounding mode this rounds ties to even: 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(v));
}

int DimmerCell::kelvinOfPosition(double p) const
{
    return ::kelvinOfPosition(p, ctMinValueK, CTmaxvalueK);
}

double DimmerCell::positionOfKelvin(double k) const
{
    return ::positionOfKelvin(k, ctMinValueK, CTmaxvalueK);
}

Rgba DimmerCell::colorOfKelvin(double k) const
{
    return colorOfTemperature(positionOfKelvin(k) / 100.0);
}

bool DimmerCell::popupIsMine() const
{
    ColorTemperaturePopup *f = ColorTemperaturePopup::existing();
    return f && f->parentCell == this;
}

void DimmerCell::setSliderQuietly(TrackBar *s, double v)
{
    // Any onChange that this setValue fires returns at once in onSliderChange, so nothing is sent
    // and no user flags are set.
    immediateReturn = true;
    s->setValue(v);
    immediateReturn = false;
    // onSliderChange is skipped, so the brightness text is refreshed here instead.
    if (s == slider)
        setPercentage(v);
}

void DimmerCell::setPercentage(double v)
{
    // A decimal command shows a tenth (42.37 gives "42.4"), an integer command shows a whole
    // number, and a plain light shows a rounded percentage (42.5 gives "42%").
    if (linkedObject && linkedObject->isCommand)
        m_percentage = linkedDecimal() ? floatToStrDot(std::round(v * 10) / 10) : QString::number(std::lround(v));
    else
        m_percentage = QString::number(roundEven(v)) + QLatin1Char('%');
    // The scenes editor's cells show the value they hold next to the slider.
    if (linkedObject)
        setRightText(m_percentage);
    update();
}

bool DimmerCell::linkedDecimal() const
{
    // Commands with rtype 2 hold integers; every other command holds a decimal.
    return linkedObject && linkedObject->isCommand && linkedObject->rtype != 2;
}

void DimmerCell::storeLinkedValue(double v)
{
    if (!linkedObject)
        return;
    // This uses the same rounding as setPercentage, so the stored value matches the text shown.
    if (linkedDecimal())
        linkedObject->setFval(std::round(v * 10) / 10);
    else
        linkedObject->setIval(int(std::lround(v)));
    linkedChanged();
}

void DimmerCell::setLinkedItem(SceneListItem *item)
{
    BaseCell::setLinkedItem(item);
    if (!item)
        return;
    // The editor's cells change their item only: no switching on a click, no sending.
    noOnOff = true;
    extended = false;
    double value = item->ival();
    // An empty or reversed item range leaves the slider's current range in place.
    if (item->isCommand && item->rtype == 2) {
        if (item->ivalMin < item->ivalMax)
            slider->setRange(item->ivalMin, item->ivalMax);
    } else if (item->isCommand) {
        if (item->fvalMax > item->fvalMin)
            slider->setRange(item->fvalMin, item->fvalMax);
        // A decimal command's value comes from fval; every other case keeps ival.
        value = item->fval();
    } else if (item->options & 2) {
        // A tunable-white light: its colour temperature is the item's colour value.
        hasColorTemp = true;
        colorTempVariant = 2;
        // A colour value outside the cell's Kelvin range is ignored and ctValue stays as it was.
        if (item->rval() >= ctMinValueK && item->rval() <= CTmaxvalueK)
            ctValue = item->rval();
        setSliderQuietly(sliderCT, positionOfKelvin(ctValue));
        updateDot();
    }
    // The value is set after any range change, so it is placed within the item's range.
    setSliderQuietly(slider, value);
    applyLook();
    doLayout(this);
}

// ---- Options ---------------------------------------------------------------------------------

void DimmerCell::setExtra(const QString &e)
{
    BaseCell::setExtra(e);
    // setExtra can run before the constructor has created the controls; only the base part applies
    // then.
    if (!slider)
        return;
    old_readonly = e.contains(QLatin1String("RO"));
    textTop = e.contains(QLatin1String("TextTop"));
    // When both TextTop and TextBottom are present, TextTop wins.
    TextBottom = !textTop && e.contains(QLatin1String("TextBottom"));
    if (e.contains(QLatin1String("TextCenter")))
        leftLabel.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    else if (e.contains(QLatin1String("TextRight")))
        leftLabel.alignment = Qt::AlignRight | Qt::AlignVCenter;
    else
        leftLabel.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    extended = e.contains(QLatin1String("Extended"));
    onlyExt = e.contains(QLatin1String("OE"));
    buttonStep = readStep(e);
    // Only the presence of these keys counts; their values are ignored.
    onlyOff = findKeyValue(e, QStringLiteral("onlyoff")).found;
    noOnOff = findKeyValue(e, QStringLiteral("noonoff")).found;
    bitGroup = findKeyValue(e, QStringLiteral("bitgroup")).value.trimmed();
    // Only a value of exactly "1" turns the colour temperature on.
    hasColorTemp = findKeyValue(e, QStringLiteral("hasColorTemp")).value.trimmed() == QLatin1String("1");
    colorTempID = findKeyValue(e, QStringLiteral("colorTempID")).value.trimmed().toULongLong();
    // Missing or unreadable values fall back to variant 1 and a range of 2000..6500 K.
    colorTempVariant = strToIntDef(findKeyValue(e, QStringLiteral("colortemp")).value.trimmed(), 1);
    ctMinValueK = strToIntDef(findKeyValue(e, QStringLiteral("colortempmin")).value.trimmed(), 2000);
    CTmaxvalueK = strToIntDef(findKeyValue(e, QStringLiteral("colortempmax")).value.trimmed(), 6500);
    // One range for the cell and its popup, the right way round.
    if (ctMinValueK > CTmaxvalueK)
        std::swap(ctMinValueK, CTmaxvalueK);

    const KeyValue iconId = findKeyValue(e, QStringLiteral("IconID"));
    const KeyValue image = findKeyValue(e, QStringLiteral("Image"));
    if (iconId.found || image.found) {
        // The image number comes from the three characters after the first two of the value;
        // without an Image key it is 0.
        const int nr = image.found ? strToIntDef(image.value.trimmed().mid(2, 3), 0) : 0;
        setIcon(true, nr, strToIntDef(iconId.value.trimmed(), 0), findKeyValue(e, QStringLiteral("IInv")).found);
    }
    // A light that never reported a temperature keeps the starting one.
    if (hasColorTemp && pageComponent && pageComponent->currentIValue2() > 0)
        ctValue = pageComponent->currentIValue2();
    // Only variant 2 shows the temperature slider inside the cell.
    if (ctSliderShown())
        setSliderQuietly(sliderCT, positionOfKelvin(ctValue));
    // Reapplying the options resets any toggled plus/minus view to the configured default.
    m_extView = onlyExt;
    updateDot();

    // Height: the name above or below a full-width slider, and the colour-temperature slider.
    m_baseHeight = designOne() ? int(80 * SF) : int(50 * SF);
    // Worked example in design one with SF 1: base 80, with TextTop max(120, 120) = 120, plus 40
    // for the temperature slider gives 160, plus 6 with a shadow margin and a background shape.
    int h = m_baseHeight;
    if (textTop || TextBottom)
        h = designOne() ? qMax(int(120 * SF), m_baseHeight + int(40 * SF)) : int(75 * SF);
    h += extraHeight();
    if (pageComponent && pageComponent->bottomShadowMargin && backgroundShape)
        h += 6;
    setFixedHeight(h);
    applyLook();
    // RO always disables the cell, whatever the page component reports.
    setEnabledChanged(old_readonly ? false : (pageComponent ? pageComponent->isEnabled() : isEnabled));
    doLayout(this);
    update();
}

int DimmerCell::extraHeight() const
{
    if (!ctSliderShown())
        return 0;
    // The temperature strip is 40*SF tall when it has its own row, and 20*SF beside a compact
    // classic row.
    return designOne() || textTop || TextBottom ? int(40 * SF) : int(20 * SF);
}

void DimmerCell::updateGrouping()
{
    BaseCell::updateGrouping();
    // Reapplying the stored options recomputes the height, look and layout for the new grouping.
    setExtra(m_extra);
}

void DimmerCell::applyLook()
{
    const bool d1 = designOne();
    const int b = int(50 * SF);
    LocalImageCache *li = LocalImageCache::instance();
    auto img = [&](const char *name) {
        return li ? li->getResourceImage(QLatin1String(name), QSize(b, b), devicePixelRatioF()) : QImage();
    };
    // The entry in the design's colours.
    const Rgba text = d1 ? Design::viewTextColor() : 0xFF000000;
    const Rgba back = d1 ? Design::buttonColor() : 0xFFFFFFFF;
    const Rgba frame = d1 ? Design::buttonColor() : 0xFFB8B8B8;
    // The alpha byte is masked off for the style sheet; 0xFFB8B8B8 becomes "b8b8b8".
    valueEdit->setStyleSheet(QStringLiteral("QLineEdit { color: #%1; background: #%2; border: 1px solid #%3;"
                                            " border-radius: %4px; }")
                                 .arg(text & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                 .arg(back & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                 .arg(frame & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                 .arg(d1 ? int(5 * SF) : 2));
    valueEdit->setFont(leftLabel.font);
    if (d1) {
        minButton->setImage(img("design01iconmin"));
        plusButton->setImage(img("design01iconplus"));
        for (CellButton *bt : {minButton, plusButton}) {
            // A disabled cell gets the design's disabled colours, which setEnabledChanged
            // refreshes through applyLook.
            bt->setBackground(isEnabled ? Design::buttonColor() : Design::disabledButtonColor(), 5 * SF);
            bt->setTint(isEnabled ? Design::buttonIconColor() : Design::disabledIconColor());
            bt->setInset(QMargins(12, 12, 12, 12));
        }
    } else {
        minButton->setImage(img("minz"));
        plusButton->setImage(img("plusz"));
        for (CellButton *bt : {minButton, plusButton}) {
            // The classic design uses plain images, with a zero background and a zero tint.
            bt->setBackground(0, 0);
            bt->setTint(0);
            bt->setInset(QMargins(4, 4, 4, 4));
        }
    }
}

// ---- Layout ----------------------------------------------------------------------------------

void DimmerCell::doLayout(QObject *Sender)
{
    // Before the controls exist, only the base layout runs.
    if (!slider) {
        BaseCell::doLayout(Sender);
        return;
    }
    const bool d1 = designOne();
    const bool full = textTop || TextBottom;
    const int b = int(50 * SF);
    // The right end: the slider (37.5 % of the width), or minus, entry and plus.
    const int w = qMax(1, width());
    const int ctrlH = m_extView ? b : int(36 * SF);
    if (m_extView) {
        const int editW = int(60 * SF);
        // Two buttons, the entry and two 10 px gaps: with SF 1 that is 100 + 60 + 20 = 180 px.
        m_controls->resize(2 * b + editW + 20, ctrlH);
        minButton->setGeometry(0, 0, b, b);
        valueEdit->setGeometry(b + 10, (b - int(32 * SF)) / 2, editW, int(32 * SF));
        plusButton->setGeometry(b + 20 + editW, 0, b, b);
    } else {
        // For example, a width of 400 gives a 150 px slider.
        m_controls->resize(int(w * 0.375), ctrlH);
        slider->setGeometry(m_controls->rect());
    }
    slider->setVisible(!m_extView);
    minButton->setVisible(m_extView);
    plusButton->setVisible(m_extView);
    valueEdit->setVisible(m_extView);
    // With the name above or below, the slider is not handed to BaseCell as the right box; it is
    // placed by hand below, yet m_controls stays visible.
    rightBox = full && !m_extView ? nullptr : m_controls;
    m_controls->setVisible(rightBox != nullptr || full);

    BaseCell::doLayout(Sender);

    // The main row is the body above the colour-temperature slider.
    const int extra = extraHeight();
    // innerHeight comes from BaseCell::doLayout, so this must follow that call.
    const int mainH = innerHeight - extra;
    const int dot = int(20 * SF);
    if (full && !m_extView) {
        // The name on one half, the slider across the other.
        const int half = mainH / 2;
        const int margin = d1 ? int(25 * SF) : 15;
        const QRect nameRow(leftLabel.geometry.left(), textTop ? 0 : half, leftLabel.geometry.width(), half);
        leftLabel.geometry = nameRow;
        // The 25 px slider is centred in the other half: mainH 120 gives half 60, and with TextTop
        // sy = 60 + 17 = 77.
        const int sy = textTop ? half + (half - 25) / 2 : (half - 25) / 2;
        m_controls->setGeometry(bodyRect().left() + margin, sy, bodyRect().width() - 2 * margin, 25 * qMax(1.0, SF));
        slider->setGeometry(m_controls->rect());
        rightLabel.geometry = nameRow;
    } else if (rightBox) {
        // Controls are centred in the main row only, not over the temperature strip.
        rightBox->move(rightBox->x(), (mainH - rightBox->height()) / 2);
        leftLabel.geometry.setHeight(mainH);
    }
    if (leftBox)
        leftBox->move(leftBox->x(), qMax(0, (mainH - leftBox->height()) / 2));
    // The dot of the colour temperature, left of the controls.
    if (hasColorTemp && !ctSliderShown()) {
        // With a full-width slider the dot sits near the right end of the name row; otherwise it
        // sits 12 px left of the controls.
        const int x = (full ? bodyRect().right() - int(30 * SF) : m_controls->x() - dot - 12);
        const int y = full ? (textTop ? (mainH / 2 - dot) / 2 : mainH / 2 + (mainH / 2 - dot) / 2) : (mainH - dot) / 2;
        m_dotRect = QRect(x, y, dot, dot);
        // The name is cut 4 px short of the dot so the two do not overlap.
        if (!full)
            leftLabel.geometry.setRight(qMin(leftLabel.geometry.right(), x - 4));
    } else {
        m_dotRect = {};
    }
    if (ctSliderShown()) {
        const int margin = d1 ? int(25 * SF) : 15;
        // The slider is centred in the extra strip and raised by 8*SF in design one: mainH 80 and
        // extra 40 with SF 1 give y = 80 + 9 - 8 = 81.
        sliderCT->setGeometry(bodyRect().left() + margin, mainH + (extra - int(22 * SF)) / 2 - (d1 ? int(8 * SF) : 0),
                              bodyRect().width() - 2 * margin, int(22 * SF));
        sliderCT->show();
    } else {
        sliderCT->hide();
    }
}

void DimmerCell::paintEvent(QPaintEvent *e)
{
    BaseCell::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!m_dotRect.isEmpty()) {
        p.setPen(QPen(QColor::fromRgba(0x40000000), 1));
        p.setBrush(QColor::fromRgba(m_dotColor));
        // The half-pixel inset keeps the 1 px outline inside the dot's rectangle.
        p.drawEllipse(QRectF(m_dotRect).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    // Design one with the name above or below: the percentage at the name's row.
    if (designOne() && (textTop || TextBottom) && !m_percentage.isEmpty() && !m_extView) {
        p.setFont(leftLabel.font);
        p.setPen(QColor::fromRgba(Design::valueTextColor()));
        // The right inset clears the row's end, plus 40*SF more when the dot shares the row.
        const QRect r = leftLabel.geometry.adjusted(0, 0, -int(25 * SF) - (m_dotRect.isEmpty() ? 0 : int(40 * SF)), 0);
        p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, m_percentage);
    }
}

void DimmerCell::updateDot()
{
    // This uses the cell's own Kelvin range, unlike the constructor's fixed one.
    m_dotColor = colorOfKelvin(ctValue);
    update();
}

// ---- Sending ---------------------------------------------------------------------------------

void DimmerCell::sendBrightness(int v)
{
    Controller *d = controller();
    // A component without a send group sends nothing.
    if (!d || !pageComponent || pageComponent->sendGroup.isEmpty())
        return;
    d->setValueForGroup(pageComponent->sendGroup, QStringLiteral("5.001"), QString::number(v), this);
}

void DimmerCell::sendColorTemp(int k)
{
    Controller *d = controller();
    // A colour-temperature id of 0 means nothing is sent.
    if (!d || !pageComponent || colorTempID == 0)
        return;
    d->setValueForCID(QString::number(k), QString::number(colorTempID), 1, this);
}

void DimmerCell::onSliderChange(QObject *Sender)
{
    if (immediateReturn)
        return;
    const qint64 now = Clock::nowMs();
    if (Sender == slider) {
        const double v = slider->value();
        // The rounded value goes to both the entry and the bus; the unrounded one goes to the
        // percentage and the page component.
        const int r = roundEven(v);
        valueEdit->setText(QString::number(r));
        setPercentage(v);
        // A linked scene item only stores the value and never sends.
        if (linkedObject) {
            storeLinkedValue(v);
            return;
        }
        if (isEnabled && !doNotSend) {
            userActive();
            // Throttle: moves at 0, 200 and 400 ms send only the first one; sliderChangedManually
            // lets the timer send the latest value once the 500 ms have passed.
            if (now - lastManualSend > kSendEveryMs) {
                sendBrightness(r);
                lastManualSend = now;
                lastValueSend = r;
            }
            sliderChangedManually = true;
            if (pageComponent)
                pageComponent->setCurrentFValue(v);
        }
    } else if (Sender == sliderCT) {
        // Unlike brightness, a disabled cell ignores temperature moves entirely, including linked
        // items.
        if (!isEnabled)
            return;
        ctValue = kelvinOfPosition(sliderCT->value());
        if (linkedObject) {
            linkedObject->setRval(ctValue);
            updateDot();
            linkedChanged();
            return;
        }
        // Same throttle as brightness, with its own timestamps and pending flag.
        if (now - lastManualSendCT > kSendEveryMs && !doNotSend) {
            sendColorTemp(ctValue);
            lastManualSendCT = now;
            lastValueSendCt = ctValue;
        }
        sliderchangedmanualCT = true;
        if (pageComponent)
            pageComponent->setCurrentIValue2(ctValue);
        updateDot();
    }
}

void DimmerCell::sliderTimerTick()
{
    if (firstTime) {
        firstTime = false;
        doLayout(this);
    }
    // Pending values stay flagged while the cell is disabled or sending is suppressed.
    if (!isEnabled || doNotSend)
        return;
    const qint64 now = Clock::nowMs();
    // The final value of a drag goes out once the 500 ms window has closed.
    if (sliderChangedManually && now - lastManualSend > kSendEveryMs) {
        const int r = roundEven(slider->value());
        // If the last sent value already equals the slider value, nothing is sent, but the pending
        // flag is still cleared.
        if (r != lastValueSend) {
            sendBrightness(r);
            lastManualSend = now;
            lastValueSend = r;
        }
        sliderChangedManually = false;
    }
    if (sliderchangedmanualCT && now - lastManualSendCT > kSendEveryMs) {
        if (ctValue != lastValueSendCt) {
            sendColorTemp(ctValue);
            lastManualSendCT = now;
            lastValueSendCt = ctValue;
        }
        sliderchangedmanualCT = false;
    }
}

void DimmerCell::stepButton(int direction)
{
    if (!isEnabled)
        return;
    if (designOne()) {
        // The pressed look stays until the button's onRelease calls applyLook.
        CellButton *b = direction > 0 ? plusButton : minButton;
        b->setBackground(Design::buttonActiveColor(), 5 * SF);
        b->setTint(Design::buttonActiveIconColor());
    } else if (LocalImageCache *li = LocalImageCache::instance()) {
        const int s = int(50 * SF);
        (direction > 0 ? plusButton : minButton)
            ->setImage(li->getResourceImage(direction > 0 ? QStringLiteral("plusbutton2") : QStringLiteral("minbutton2"),
                                            QSize(s, s), devicePixelRatioF()));
    }
    // The step is clamped to 0..100 whatever the slider's range, so 95 plus a step of 10 gives
    // 100.
    slider->userSetValue(qBound(0.0, slider->value() + direction * buttonStep, 100.0));
}

void DimmerCell::valueEdited(const QString &text)
{
    QString digits;
    // Only the digits are kept: "4a2" becomes "42".
    for (QChar ch : text)
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            digits += ch;
    if (digits.isEmpty()) {
        // Text with no digits clears the entry and leaves the slider unchanged.
        valueEdit->setText(QString());
        return;
    }
    // Taking at most nine digits keeps toInt within int range; "12345" is clamped to 100.
    const int v = qBound(0, digits.left(9).toInt(), 100);
    valueEdit->setText(QString::number(v));
    slider->userSetValue(v);
    setPercentage(v);
}

// ---- Clicks ----------------------------------------------------------------------------------

void DimmerCell::selectCell(QObject *Sender)
{
    if (!selectBase(Sender))
        return;
    if (!isEnabled || noOnOff || old_readonly)
        return;
    // Variants other than 2 have no temperature slider in the cell, so a click opens the popup
    // instead of switching.
    if (hasColorTemp && colorTempVariant != 2) {
        showCTpopup();
        return;
    }
    // Extended without OE toggles between the slider and the plus/minus view instead of switching.
    if (extended && !onlyExt) {
        m_extView = !m_extView;
        applyLook();
        doLayout(this);
        update();
        return;
    }
    Controller *d = controller();
    const double v = slider->value();
    const qint64 now = Clock::nowMs();
    doNotSend = true;
    if (bitGroup.isEmpty()) {
        // Above 50 the light switches to 0, otherwise to 100; with onlyoff the target is always 0.
        // For example, 30 gives 100 and 80 gives 0.
        const int target = v > 50 || onlyOff ? 0 : 100;
        setSliderQuietly(slider, target);
        doNotSend = false;
        sendBrightness(target);
        // The echo of the old value must not move the slider back.
        lastManualSend = now;
        lastValueSend = target;
        if (pageComponent)
            pageComponent->setCurrentFValue(target);
    } else if (v > 0) {
        previousValue = v;
        setSliderQuietly(slider, 0);
        doNotSend = false;
        lastManualSend = now;
        if (d && pageComponent)
            d->setValueForGroup(bitGroup, QStringLiteral("1.001"), QStringLiteral("0"), this);
    } else if (!onlyOff) {
        setSliderQuietly(slider, previousValue);
        doNotSend = false;
        lastManualSend = now;
        if (d && pageComponent)
            d->setValueForGroup(bitGroup, QStringLiteral("1.001"), QStringLiteral("1"), this);
    }
    doNotSend = false;
    valueEdit->setText(QString::number(roundEven(slider->value())));
}

void DimmerCell::showCTpopup()
{
    ColorTemperaturePopup *f = ColorTemperaturePopup::instance(this);
    if (pageComponent)
        f->setPC(pageComponent);
    else
        f->setName(leftLabel.text);
    f->setRange(ctMinValueK, CTmaxvalueK);
    // The popup's parent is set before it is shown and filled, so the popup knows which cell to
    // report to and setValue knows it is this cell's popup.
    f->parentCell = this;
    f->showOver(this);
    // Slot 1 holds the brightness and slot 3 the Kelvin value, the same slots that setValue
    // updates later.
    f->setValue(1, roundEven(slider->value()));
    f->setValue(3, ctValue);
    f->scheduleInit();
}

void DimmerCell::popupBrightness(double v)
{
    // The quiet set followed by an explicit onSliderChange makes the popup's value send exactly as
    // a user move on the cell would.
    setSliderQuietly(slider, v);
    onSliderChange(slider);
}

void DimmerCell::popupColorTemp(double position)
{
    immediateReturn = true;
    // The position is in slider units; onSliderChange converts it to Kelvin with the cell's range.
    sliderCT->setValue(position);
    immediateReturn = false;
    onSliderChange(sliderCT);
}

// ---- Values ----------------------------------------------------------------------------------

void DimmerCell::processStatusString(const QString &group, const QString &value, const QString &ttype)
{
    BaseCell::processStatusString(group, value, ttype);
    // Status strings take the same path as direct values, with tag -1.
    setValue(group, ttype, value, -1);
}

void DimmerCell::setValue(const QString &id, const QString &, const QString &value, int)
{
    // Values are dropped when there is no component, the value is blank, the id is empty or the
    // cell is not visible.
    if (!pageComponent || value.trimmed().isEmpty() || id.isEmpty() || !isVis())
        return;
    bool ok = false;
    // The value is parsed with a decimal dot; unparsable or non-finite values are ignored.
    const double v = strToFloatDot(value.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return;
    const qint64 now = Clock::nowMs();
    if (id == pageComponent->statusGroup) {
        // Echo window example: after a send at 0 ms, a status at 800 ms is ignored and one at 1200
        // ms is applied.
        if (now - lastManualSend <= kEchoWindowMs)
            return;
        setSliderQuietly(slider, v);
        valueEdit->setText(QString::number(roundEven(slider->value())));
        pageComponent->setCurrentFValue(slider->value());
        // The popup is updated only while this cell is its parent.
        if (popupIsMine())
            ColorTemperaturePopup::existing()->setValue(1, roundEven(slider->value()));
    } else if (hasColorTemp && colorTempID != 0 && id == QString::number(colorTempID)) {
        // The temperature uses a 30 s window.
        if (now - lastManualSendCT <= kEchoWindowCTMs)
            return;
        ctValue = int(std::lround(v));
        setSliderQuietly(sliderCT, positionOfKelvin(ctValue));
        pageComponent->setCurrentIValue2(ctValue);
        if (popupIsMine())
            ColorTemperaturePopup::existing()->setValue(3, ctValue);
        updateDot();
    }
}

void DimmerCell::refreshValues()
{
    BaseCell::refreshValues();
    Controller *d = controller();
    if (!d || !pageComponent)
        return;
    // Tags 0 and 1 separate the brightness read from the temperature read.
    d->getValueForGroup(pageComponent->statusGroup, this, 0);
    if (hasColorTemp && colorTempID != 0)
        d->getValueForGroup(QString::number(colorTempID), this, 1);
}

void DimmerCell::statusRouting(QStringList &statusGroups, QStringList &groupAddresses, bool &allStatus,
                                     bool &allGroupAddresses) const
{
    BaseCell::statusRouting(statusGroups, groupAddresses, allStatus, allGroupAddresses);
    // Adding the temperature id lets its status values reach setValue.
    if (hasColorTemp && colorTempID != 0)
        statusGroups << QString::number(colorTempID);
}

void DimmerCell::setEnabledChanged(bool e)
{
    // RO overrides any enable request from outside.
    if (old_readonly)
        e = false;
    BaseCell::setEnabledChanged(e);
    if (!slider)
        return;
    slider->setEnabled(e);
    sliderCT->setEnabled(e);
    valueEdit->setEnabled(e);
    applyLook();
}
