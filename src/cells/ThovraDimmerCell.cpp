/*
 * A dimmer cell that shows a name and a brightness slider, or in its extended view minus and plus
 * buttons around a number entry. A light with colour temperature shows either a second slider
 * below or a dot in that colour, and clicking the cell opens the colour-temperature popup unless
 * variant 2 is chosen. Setextra reads the option string, sets the height and lays out, and
 * doLayout places the controls for the text position and view. User changes are sent from
 * onSliderChange at most once per kSendEveryMs, and sliderTimerTick sends the last value of a drag
 * once that window has passed. Values from the bus come in through setValue, which ignores them
 * for a while after a send.
 */
#include "ThovraDimmerCell.h"

#include "Clock.h"
#include "LocalImage.h"
#include "TColorTempPopupForm.h"
#include "TaskDelayed.h"
#include "ThovraPageComponent.h"
#include "hovraBase.h"
#include "hovraControls.h"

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
    // Examples: "Step:25" gives 25, "Step:1000" reads "100" and gives 100, and "Step:5x" fails
    // toInt and gives 10.
    const int v = e.mid(at + 5, 3).toInt(&ok);
    return ok && v > 0 ? v : 10;
}
} // namespace

ThovraDimmerCell::ThovraDimmerCell(QWidget *owner, ThovraPageComponent *pc) : ThovraBaseCell(owner, pc)
{
    // Nothing was sent yet, so there is no echo to wait for: the page's first values (which
    // arrive within the first second) must reach the sliders.
    const qint64 now = hovraClock::nowMs();
    lastManualSend = now - kEchoWindowCTMs - 1;
    lastManualSendCT = now - kEchoWindowCTMs - 1;
    // Provisional; Setextra sets the real base height and the fixed height.
    m_baseHeight = height();
    // The slider, buttons and entry share one box that doLayout moves as a whole. sliderCT is a
    // direct child placed across the body.
    m_controls = new QWidget(this);
    slider = new TTrackBar(m_controls);
    slider->onChange = [this] { onSliderChange(slider); };
    sliderCT = new TTrackBar(this);
    sliderCT->setTemperatureTrack(true);
    sliderCT->setReportOnRelease(true);
    sliderCT->onChange = [this] { onSliderChange(sliderCT); };
    sliderCT->hide();
    minButton = new TCellButton(m_controls);
    plusButton = new TCellButton(m_controls);
    for (TCellButton *b : {minButton, plusButton}) {
        b->setClickable(true);
        b->hide();
    }
    minButton->onPress = [this] { stepButton(-1); };
    plusButton->onPress = [this] { stepButton(1); };
    // A release restores the normal look that stepButton replaced with the pressed one.
    minButton->onRelease = plusButton->onRelease = [this] { applyLook(); };
    valueedit = new QLineEdit(m_controls);
    valueedit->setAlignment(Qt::AlignCenter);
    valueedit->hide();
    connect(valueedit, &QLineEdit::textEdited, this, [this](const QString &t) { valueEdited(t); });
    // Enter only drops focus, because valueEdited has already applied each edit.
    connect(valueedit, &QLineEdit::returnPressed, this, [this] { valueedit->clearFocus(); });
    // The dot colour before any options arrive: 3500 K placed on a 2100–6500 K range.
    m_dotColor = colorOfTemperature(::positionOfKelvin(3500, 2100, 6500) / 100.0);
    // Every 250 ms sliderTimerTick runs the first extra layout and the trailing sends of drags.
    slidertimer.setInterval(250);
    connect(&slidertimer, &QTimer::timeout, this, [this] { sliderTimerTick(); });
    slidertimer.start();
    if (pc) {
        setSliderQuietly(slider, 15);
        // The stored value once the page has settled.
        QPointer<ThovraDimmerCell> self(this);
        // self guards the cell, and the timer's context is the cell itself.
        QTimer::singleShot(400, this, [self] {
            if (self && self->pagecomponent) {
                self->setSliderQuietly(self->slider, self->pagecomponent->currentFValue());
                self->valueedit->setText(QString::number(roundEven(self->slider->value())));
            }
        });
        // The stored value is also set at once, so the slider does not wait the 400 ms at 15.
        setSliderQuietly(slider, pc->currentFValue());
        // A stored temperature of 0 or less leaves CTvalue at its starting value.
        if (pc->currentIValue2() > 0)
            CTvalue = pc->currentIValue2();
    }
    placeBox(false, m_controls, QMargins(5, 0, DesignOne() ? int(25 * SF) : 15, 0));
}

ThovraDimmerCell::~ThovraDimmerCell()
{
    // The shared popup is detached only when it still belongs to this cell.
    if (TColorTempPopupForm *f = TColorTempPopupForm::existing(); f && f->parentCell == this)
        f->detach();
}

int ThovraDimmerCell::roundEven(double v)
{
    // With the default rounding mode, halves go to the even neighbour: 12.5 gives 12 and 13.5
    // gives 14.
    return int(std::nearbyint(v));
}

int ThovraDimmerCell::kelvinOfPosition(double p) const
{
    return ::kelvinOfPosition(p, CTminvalueK, CTmaxvalueK);
}

double ThovraDimmerCell::positionOfKelvin(double k) const
{
    return ::positionOfKelvin(k, CTminvalueK, CTmaxvalueK);
}

TColor ThovraDimmerCell::colorOfKelvin(double k) const
{
    return colorOfTemperature(positionOfKelvin(k) / 100.0);
}

bool ThovraDimmerCell::popupIsMine() const
{
    TColorTempPopupForm *f = TColorTempPopupForm::existing();
    return f && f->parentCell == this;
}

void ThovraDimmerCell::setSliderQuietly(TTrackBar *s, double v)
{
    // While this flag is set, onSliderChange returns at once, so a value set here is not sent.
    immediatereturn = true;
    s->setValue(v);
    immediatereturn = false;
    // Only the brightness slider drives the percentage text.
    if (s == slider)
        setPercentage(v);
}

void ThovraDimmerCell::setPercentage(double v)
{
    // Example: 42.6 gives "43%".
    m_percentage = QString::number(roundEven(v)) + QLatin1Char('%');
    update();
}

// ---- Options ---------------------------------------------------------------------------------

void ThovraDimmerCell::Setextra(const QString &e)
{
    ThovraBaseCell::Setextra(e);
    // Without a slider, only the base options apply.
    if (!slider)
        return;
    old_readonly = e.contains(QLatin1String("RO"));
    TextTop = e.contains(QLatin1String("TextTop"));
    // TextTop wins when both TextTop and TextBottom are given.
    TextBottom = !TextTop && e.contains(QLatin1String("TextBottom"));
    if (e.contains(QLatin1String("TextCenter")))
        leftLabel.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    else if (e.contains(QLatin1String("TextRight")))
        leftLabel.alignment = Qt::AlignRight | Qt::AlignVCenter;
    else
        leftLabel.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    extended = e.contains(QLatin1String("Extended"));
    onlyext = e.contains(QLatin1String("OE"));
    buttonstep = readStep(e);
    onlyoff = findKeyValue(e, QStringLiteral("onlyoff")).found;
    noonoff = findKeyValue(e, QStringLiteral("noonoff")).found;
    bitgroup = findKeyValue(e, QStringLiteral("bitgroup")).value.trimmed();
    // Only the exact value "1" turns colour temperature on.
    hasColorTemp = findKeyValue(e, QStringLiteral("hasColorTemp")).value.trimmed() == QLatin1String("1");
    colorTempID = findKeyValue(e, QStringLiteral("colorTempID")).value.trimmed().toULongLong();
    // Defaults: variant 1 and a range of 2000–6500 K.
    colorTempVariant = strToIntDef(findKeyValue(e, QStringLiteral("colortemp")).value.trimmed(), 1);
    CTminvalueK = strToIntDef(findKeyValue(e, QStringLiteral("colortempmin")).value.trimmed(), 2000);
    CTmaxvalueK = strToIntDef(findKeyValue(e, QStringLiteral("colortempmax")).value.trimmed(), 6500);
    // One range for the cell and its popup, the right way round.
    if (CTminvalueK > CTmaxvalueK)
        std::swap(CTminvalueK, CTmaxvalueK);

    const KeyValue iconId = findKeyValue(e, QStringLiteral("IconID"));
    const KeyValue image = findKeyValue(e, QStringLiteral("Image"));
    if (iconId.found || image.found) {
        // The image number comes from the three characters after the first two of the Image value,
        // and is 0 without an Image key.
        const int nr = image.found ? strToIntDef(image.value.trimmed().mid(2, 3), 0) : 0;
        setIcon(true, nr, strToIntDef(iconId.value.trimmed(), 0), findKeyValue(e, QStringLiteral("IInv")).found);
    }
    // A light that never reported a temperature keeps the starting one.
    if (hasColorTemp && pagecomponent && pagecomponent->currentIValue2() > 0)
        CTvalue = pagecomponent->currentIValue2();
    if (ctSliderShown())
        setSliderQuietly(sliderCT, positionOfKelvin(CTvalue));
    // With OE the cell starts in the extended view, and SelectCell never toggles it back.
    m_extView = onlyext;
    updateDot();

    // Height: the name above or below a full-width slider, and the colour-temperature slider.
    m_baseHeight = DesignOne() ? int(80 * SF) : int(50 * SF);
    int h = m_baseHeight;
    if (TextTop || TextBottom)
        h = DesignOne() ? qMax(int(120 * SF), m_baseHeight + int(40 * SF)) : int(75 * SF);
    h += extraHeight();
    if (pagecomponent && pagecomponent->BottomShadowMargin && bgdesign)
        h += 6;
    setFixedHeight(h);
    applyLook();
    // A read-only cell is always disabled; otherwise the page component's state is used, or the
    // cell's own state without one.
    setEnabledChanged(old_readonly ? false : (pagecomponent ? pagecomponent->isEnabled() : isEnabled));
    doLayout(this);
    update();
}

int ThovraDimmerCell::extraHeight() const
{
    if (!ctSliderShown())
        return 0;
    // The band below the main row: 40 scaled in design one or with the name above or below, 20
    // otherwise.
    return DesignOne() || TextTop || TextBottom ? int(40 * SF) : int(20 * SF);
}

void ThovraDimmerCell::updategrouping()
{
    ThovraBaseCell::updategrouping();
    // The stored options are applied again, so height and layout follow the new grouping.
    Setextra(Fextra);
}

void ThovraDimmerCell::applyLook()
{
    const bool d1 = DesignOne();
    const int b = int(50 * SF);
    TLocalImages *li = TLocalImages::instance();
    auto img = [&](const char *name) {
        // Without an image store the buttons get an empty image.
        return li ? li->getResourceImage(QLatin1String(name), QSize(b, b), devicePixelRatioF()) : QImage();
    };
    // The entry in the design's colours.
    const TColor text = d1 ? hDesign::viewTextColor() : 0xFF000000;
    const TColor back = d1 ? hDesign::buttonColor() : 0xFFFFFFFF;
    const TColor frame = d1 ? hDesign::buttonColor() : 0xFFB8B8B8;
    // Masking with 0xFFFFFF drops the alpha byte, and each colour is printed as six zero-padded
    // hex digits for the stylesheet.
    valueedit->setStyleSheet(QStringLiteral("QLineEdit { color: #%1; background: #%2; border: 1px solid #%3;"
                                            " border-radius: %4px; }")
                                 .arg(text & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                 .arg(back & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                 .arg(frame & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                 .arg(d1 ? int(5 * SF) : 2));
    valueedit->setFont(leftLabel.font);
    if (d1) {
        minButton->setImage(img("design01iconmin"));
        plusButton->setImage(img("design01iconplus"));
        for (TCellButton *bt : {minButton, plusButton}) {
            // A disabled cell gets the design's disabled button and icon colours.
            bt->setBackground(isEnabled ? hDesign::buttonColor() : hDesign::disabledButtonColor(), 5 * SF);
            bt->setTint(isEnabled ? hDesign::buttonIconColor() : hDesign::disabledIconColor());
            bt->setInset(QMargins(12, 12, 12, 12));
        }
    } else {
        minButton->setImage(img("minz"));
        plusButton->setImage(img("plusz"));
        for (TCellButton *bt : {minButton, plusButton}) {
            bt->setBackground(0, 0);
            bt->setTint(0);
            bt->setInset(QMargins(4, 4, 4, 4));
        }
    }
}

// ---- Layout ----------------------------------------------------------------------------------

void ThovraDimmerCell::doLayout(QObject *Sender)
{
    if (!slider) {
        // Without a slider, only the base layout runs.
        ThovraBaseCell::doLayout(Sender);
        return;
    }
    const bool d1 = DesignOne();
    const bool full = TextTop || TextBottom;
    const int b = int(50 * SF);
    // The right end: the slider (37.5 % of the width), or minus, entry and plus.
    const int w = qMax(1, width());
    const int ctrlH = m_extView ? b : int(36 * SF);
    if (m_extView) {
        const int editW = int(60 * SF);
        // At SF 1 the box is 180 wide: minus at 0–50, the entry at 60–120 and plus at 130–180.
        m_controls->resize(2 * b + editW + 20, ctrlH);
        minButton->setGeometry(0, 0, b, b);
        valueedit->setGeometry(b + 10, (b - int(32 * SF)) / 2, editW, int(32 * SF));
        plusButton->setGeometry(b + 20 + editW, 0, b, b);
    } else {
        // Example: a 400 px wide cell gives a 150 px slider box.
        m_controls->resize(int(w * 0.375), ctrlH);
        slider->setGeometry(m_controls->rect());
    }
    slider->setVisible(!m_extView);
    minButton->setVisible(m_extView);
    plusButton->setVisible(m_extView);
    valueedit->setVisible(m_extView);
    // With the name above or below in the slider view, rightBox is null so the base layout leaves
    // the controls alone; they are placed across the body below, and m_controls stays visible.
    rightBox = full && !m_extView ? nullptr : m_controls;
    m_controls->setVisible(rightBox != nullptr || full);

    // The adjustments below build on the label geometry and innerHeight as they are after the base
    // layout.
    ThovraBaseCell::doLayout(Sender);

    // The main row is the body above the colour-temperature slider.
    const int extra = extraHeight();
    // Example: innerHeight 160 with a 40 band leaves a 120 main row.
    const int mainH = innerHeight - extra;
    const int dot = int(20 * SF);
    if (full && !m_extView) {
        // The name on one half, the slider across the other.
        const int half = mainH / 2;
        const int margin = d1 ? int(25 * SF) : 15;
        const QRect nameRow(leftLabel.geometry.left(), TextTop ? 0 : half, leftLabel.geometry.width(), half);
        leftLabel.geometry = nameRow;
        // The 25 px slider is centred in its half: with half 60 and TextTop, sy is 60 + 17 = 77.
        const int sy = TextTop ? half + (half - 25) / 2 : (half - 25) / 2;
        // The slider height scales up with SF but never drops below 25.
        m_controls->setGeometry(bodyRect().left() + margin, sy, bodyRect().width() - 2 * margin, 25 * qMax(1.0, SF));
        slider->setGeometry(m_controls->rect());
        // The right label shares the name row, where paintEvent draws the percentage on the right.
        rightLabel.geometry = nameRow;
    } else if (rightBox) {
        // The controls are centred vertically in the main row and keep their x.
        rightBox->move(rightBox->x(), (mainH - rightBox->height()) / 2);
        leftLabel.geometry.setHeight(mainH);
    }
    if (leftBox)
        leftBox->move(leftBox->x(), qMax(0, (mainH - leftBox->height()) / 2));
    // The dot of the colour temperature, left of the controls.
    if (hasColorTemp && !ctSliderShown()) {
        // With the name above or below, the dot sits 30 scaled pixels from the body's right edge;
        // otherwise it sits 12 px left of the controls, and the name is trimmed to end 4 px before
        // it.
        const int x = (full ? bodyRect().right() - int(30 * SF) : m_controls->x() - dot - 12);
        const int y = full ? (TextTop ? (mainH / 2 - dot) / 2 : mainH / 2 + (mainH / 2 - dot) / 2) : (mainH - dot) / 2;
        m_dotRect = QRect(x, y, dot, dot);
        if (!full)
            leftLabel.geometry.setRight(qMin(leftLabel.geometry.right(), x - 4));
    } else {
        m_dotRect = {};
    }
    if (ctSliderShown()) {
        const int margin = d1 ? int(25 * SF) : 15;
        // The 22 px temperature slider is centred in the band below the main row, and raised by 8
        // scaled pixels in design one.
        sliderCT->setGeometry(bodyRect().left() + margin, mainH + (extra - int(22 * SF)) / 2 - (d1 ? int(8 * SF) : 0),
                              bodyRect().width() - 2 * margin, int(22 * SF));
        sliderCT->show();
    } else {
        sliderCT->hide();
    }
}

void ThovraDimmerCell::paintEvent(QPaintEvent *e)
{
    ThovraBaseCell::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!m_dotRect.isEmpty()) {
        p.setPen(QPen(QColor::fromRgba(0x40000000), 1));
        p.setBrush(QColor::fromRgba(m_dotColor));
        // The half-pixel inset keeps the 1 px outline inside m_dotRect.
        p.drawEllipse(QRectF(m_dotRect).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    // Design one with the name above or below: the percentage at the name's row.
    if (DesignOne() && (TextTop || TextBottom) && !m_percentage.isEmpty() && !m_extView) {
        p.setFont(leftLabel.font);
        p.setPen(QColor::fromRgba(hDesign::valueTextColor()));
        // The text ends 25 scaled pixels from the right edge, plus 40 more when the dot takes that
        // corner.
        const QRect r = leftLabel.geometry.adjusted(0, 0, -int(25 * SF) - (m_dotRect.isEmpty() ? 0 : int(40 * SF)), 0);
        p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, m_percentage);
    }
}

void ThovraDimmerCell::updateDot()
{
    m_dotColor = colorOfKelvin(CTvalue);
    update();
}

// ---- Sending ---------------------------------------------------------------------------------

void ThovraDimmerCell::sendBrightness(int v)
{
    TDomus *d = domus();
    // Nothing is sent without a send group.
    if (!d || !pagecomponent || pagecomponent->sendgroup.isEmpty())
        return;
    d->setValueForGroup(pagecomponent->sendgroup, QStringLiteral("5.001"), QString::number(v), this);
}

void ThovraDimmerCell::sendColorTemp(int k)
{
    TDomus *d = domus();
    // A colorTempID of 0 means there is no temperature address to send to.
    if (!d || !pagecomponent || colorTempID == 0)
        return;
    d->setValueForCID(QString::number(k), QString::number(colorTempID), 1, this);
}

void ThovraDimmerCell::onSliderChange(QObject *Sender)
{
    // Values set through setSliderQuietly or popupColorTemp stop here.
    if (immediatereturn)
        return;
    const qint64 now = hovraClock::nowMs();
    if (Sender == slider) {
        const double v = slider->value();
        const int r = roundEven(v);
        valueedit->setText(QString::number(r));
        setPercentage(v);
        // The entry and percentage follow the slider even when the cell is disabled or sending is
        // held.
        if (isEnabled && !donotsend) {
            userActive();
            // Sends at most once per kSendEveryMs; a change inside that window is left marked by
            // sliderchangedmanual for sliderTimerTick.
            if (now - lastManualSend > kSendEveryMs) {
                sendBrightness(r);
                lastManualSend = now;
                LastValueSend = r;
            }
            sliderchangedmanual = true;
            if (pagecomponent)
                pagecomponent->setCurrentFValue(v);
        }
    } else if (Sender == sliderCT) {
        // Unlike brightness, a temperature change on a disabled cell is dropped entirely.
        if (!isEnabled)
            return;
        CTvalue = kelvinOfPosition(sliderCT->value());
        if (now - lastManualSendCT > kSendEveryMs && !donotsend) {
            sendColorTemp(CTvalue);
            lastManualSendCT = now;
            LastValueSendCT = CTvalue;
        }
        sliderchangedmanualCT = true;
        if (pagecomponent)
            pagecomponent->setCurrentIValue2(CTvalue);
        updateDot();
    }
}

void ThovraDimmerCell::sliderTimerTick()
{
    if (firsttime) {
        firsttime = false;
        // The first tick, about 250 ms after construction, runs the layout once more.
        doLayout(this);
    }
    if (!isEnabled || donotsend)
        return;
    const qint64 now = hovraClock::nowMs();
    // The final value of a drag goes out once the 500 ms window has closed.
    if (sliderchangedmanual && now - lastManualSend > kSendEveryMs) {
        const int r = roundEven(slider->value());
        // A drag that ended on the value already sent sends nothing, and the mark is cleared
        // either way.
        if (r != LastValueSend) {
            sendBrightness(r);
            lastManualSend = now;
            LastValueSend = r;
        }
        sliderchangedmanual = false;
    }
    if (sliderchangedmanualCT && now - lastManualSendCT > kSendEveryMs) {
        if (CTvalue != LastValueSendCT) {
            sendColorTemp(CTvalue);
            lastManualSendCT = now;
            LastValueSendCT = CTvalue;
        }
        sliderchangedmanualCT = false;
    }
}

void ThovraDimmerCell::stepButton(int direction)
{
    if (!isEnabled)
        return;
    if (DesignOne()) {
        TCellButton *b = direction > 0 ? plusButton : minButton;
        // The pressed look stays until the release calls applyLook.
        b->setBackground(hDesign::buttonActiveColor(), 5 * SF);
        b->setTint(hDesign::buttonActiveIconColor());
    } else if (TLocalImages *li = TLocalImages::instance()) {
        const int s = int(50 * SF);
        (direction > 0 ? plusButton : minButton)
            ->setImage(li->getResourceImage(direction > 0 ? QStringLiteral("plusbutton2") : QStringLiteral("minbutton2"),
                                            QSize(s, s), devicePixelRatioF()));
    }
    // Clamped to 0–100: at 95 with step 10 the slider goes to 100, and at 3 with minus it goes to
    // 0.
    slider->userSetValue(qBound(0.0, slider->value() + direction * buttonstep, 100.0));
}

void ThovraDimmerCell::valueEdited(const QString &text)
{
    // Only digits are kept: "7a5" becomes "75". left(9) keeps toInt inside the int range, and the
    // clamp turns "250" into 100.
    QString digits;
    for (QChar ch : text)
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            digits += ch;
    if (digits.isEmpty()) {
        valueedit->setText(QString());
        return;
    }
    const int v = qBound(0, digits.left(9).toInt(), 100);
    valueedit->setText(QString::number(v));
    slider->userSetValue(v);
    setPercentage(v);
}

// ---- Clicks ----------------------------------------------------------------------------------

void ThovraDimmerCell::SelectCell(QObject *Sender)
{
    // Nothing happens unless selectBase accepts the click.
    if (!selectBase(Sender))
        return;
    if (!isEnabled || noonoff || old_readonly)
        return;
    // With colour temperature, the popup takes precedence over the view toggle and the on/off
    // switching.
    if (hasColorTemp && colorTempVariant != 2) {
        showCTpopup();
        return;
    }
    // The plain and extended views are toggled only when the cell is not fixed to the extended
    // view.
    if (extended && !onlyext) {
        m_extView = !m_extView;
        applyLook();
        doLayout(this);
        update();
        return;
    }
    TDomus *d = domus();
    const double v = slider->value();
    const qint64 now = hovraClock::nowMs();
    donotsend = true;
    if (bitgroup.isEmpty()) {
        // Above 50 switches off, otherwise full on, and onlyoff always switches off: 30 gives 100
        // and 60 gives 0.
        const int target = v > 50 || onlyoff ? 0 : 100;
        setSliderQuietly(slider, target);
        donotsend = false;
        sendBrightness(target);
        // The echo of the old value must not move the slider back.
        lastManualSend = now;
        LastValueSend = target;
        if (pagecomponent)
            pagecomponent->setCurrentFValue(target);
    } else if (v > 0) {
        prevvalue = v;
        setSliderQuietly(slider, 0);
        donotsend = false;
        lastManualSend = now;
        if (d && pagecomponent)
            d->setValueForGroup(bitgroup, QStringLiteral("1.001"), QStringLiteral("0"), this);
    } else if (!onlyoff) {
        setSliderQuietly(slider, prevvalue);
        donotsend = false;
        lastManualSend = now;
        if (d && pagecomponent)
            d->setValueForGroup(bitgroup, QStringLiteral("1.001"), QStringLiteral("1"), this);
    }
    donotsend = false;
    // The entry follows the slider whichever branch ran.
    valueedit->setText(QString::number(roundEven(slider->value())));
}

void ThovraDimmerCell::showCTpopup()
{
    TColorTempPopupForm *f = TColorTempPopupForm::instance(this);
    if (pagecomponent)
        f->setPC(pagecomponent);
    else
        f->setName(leftLabel.text);
    f->setRange(CTminvalueK, CTmaxvalueK);
    f->parentCell = this;
    f->showOver(this);
    // Index 1 takes the rounded brightness and index 3 the kelvin value, the same indexes setValue
    // uses to keep the popup current.
    f->setValue(1, roundEven(slider->value()));
    f->setValue(3, CTvalue);
    f->scheduleInit();
}

void ThovraDimmerCell::popupBrightness(double v)
{
    // The value is set quietly, then onSliderChange is called on purpose, so it is sent, throttled
    // and stored like a drag.
    setSliderQuietly(slider, v);
    onSliderChange(slider);
}

void ThovraDimmerCell::popupColorTemp(double position)
{
    // The same for temperature, with the popup's slider position converted to kelvin in
    // onSliderChange.
    immediatereturn = true;
    sliderCT->setValue(position);
    immediatereturn = false;
    onSliderChange(sliderCT);
}

// ---- Values ----------------------------------------------------------------------------------

void ThovraDimmerCell::processStatusString(const QString &group, const QString &value, const QString &ttype)
{
    ThovraBaseCell::processStatusString(group, value, ttype);
    setValue(group, ttype, value, -1);
}

void ThovraDimmerCell::setValue(const QString &id, const QString &, const QString &value, int)
{
    // Values are ignored without a page component, with an empty value or id, or while the cell is
    // not visible.
    if (!pagecomponent || value.trimmed().isEmpty() || id.isEmpty() || !isVis())
        return;
    bool ok = false;
    const double v = strToFloatDot(value.trimmed(), &ok);
    // Non-numbers, infinities and NaN are dropped.
    if (!ok || !std::isfinite(v))
        return;
    const qint64 now = hovraClock::nowMs();
    if (id == pagecomponent->statusgroup) {
        // Within kEchoWindowMs of the cell's own send, a reported value is ignored, so the slider
        // is not pulled back to a value from before that send.
        if (now - lastManualSend <= kEchoWindowMs)
            return;
        setSliderQuietly(slider, v);
        valueedit->setText(QString::number(roundEven(slider->value())));
        pagecomponent->setCurrentFValue(slider->value());
        // The popup follows only when it belongs to this cell.
        if (popupIsMine())
            TColorTempPopupForm::existing()->setValue(1, roundEven(slider->value()));
    } else if (hasColorTemp && colorTempID != 0 && id == QString::number(colorTempID)) {
        if (now - lastManualSendCT <= kEchoWindowCTMs)
            return;
        // Rounded to whole kelvin: 2700.4 gives 2700.
        CTvalue = int(std::lround(v));
        setSliderQuietly(sliderCT, positionOfKelvin(CTvalue));
        pagecomponent->setCurrentIValue2(CTvalue);
        if (popupIsMine())
            TColorTempPopupForm::existing()->setValue(3, CTvalue);
        updateDot();
    }
}

void ThovraDimmerCell::RefreshValues()
{
    ThovraBaseCell::RefreshValues();
    TDomus *d = domus();
    if (!d || !pagecomponent)
        return;
    d->getValueForGroup(pagecomponent->statusgroup, this, 0);
    if (hasColorTemp && colorTempID != 0)
        d->getValueForGroup(QString::number(colorTempID), this, 1);
}

void ThovraDimmerCell::statusRouting(QStringList &statusGroups, QStringList &groupAddresses, bool &allStatus,
                                     bool &allGroupAddresses) const
{
    ThovraBaseCell::statusRouting(statusGroups, groupAddresses, allStatus, allGroupAddresses);
    // The temperature address is added to the status groups the cell listens to.
    if (hasColorTemp && colorTempID != 0)
        statusGroups << QString::number(colorTempID);
}

void ThovraDimmerCell::setEnabledChanged(bool e)
{
    // A read-only cell stays disabled whatever is asked.
    if (old_readonly)
        e = false;
    ThovraBaseCell::setEnabledChanged(e);
    // Before the slider exists, only the base state changes.
    if (!slider)
        return;
    slider->setEnabled(e);
    sliderCT->setEnabled(e);
    valueedit->setEnabled(e);
    // The step buttons are restyled for the new enabled state.
    applyLook();
}
