/*
 * Shows a number with minus and plus buttons that step it, clamp it to its limits and send it to
 * the controller. When a shift group is set, the shift value is sent instead of the value.
 * setExtra reads units, scaling, limits and groups. refreshValues asks for up to three groups with
 * tags 0, 1 and 2: status, second value and shift reading. The answers return through
 * processStatusString to setValue and are mirrored into the page component. In design one the cell
 * places its own buttons and paints the values itself; in the classic design the buttons become
 * the base cell's left and right boxes and the values go to the right text.
 */
#include "FreeControlCell.h"

#include "Clock.h"
#include "LocalImageCache.h"
#include "PageComponent.h"
#include "Helpers.h"
#include "CellValueFormat.h"
#include "DeadlineTimer.h"
#include "OpenTarget.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
QColor argb(Rgba c) { return QColor::fromRgba(c); }

// Removes the noise of a division (220.00000000000003 -> 220).
double tidy(double v) { return std::round(v * 1e9) / 1e9; }

// Rejects text that does not parse and NaN or infinite results, leaving out untouched in both
// cases.
bool readDecimal(const QString &text, double &out)
{
    bool ok = false;
    const double v = strToFloatDot(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return false;
    out = v;
    return true;
}
} // namespace

// ---- StepButton ---------------------------------------------------------------------------------

StepButton::StepButton(QWidget *parent, bool plus, bool designOne, double sf)
    : QWidget(parent), m_plus(plus), m_d1(designOne), m_sf(sf)
{
    // Design one uses a 50-unit square and the classic design a 30-unit one, both scaled by sf.
    const int side = designOne ? int(50 * sf) : int(30 * sf);
    resize(side, side);
    setAccessibleName(plus ? QStringLiteral("+") : QStringLiteral("-"));
}

void StepButton::setButtonEnabled(bool e)
{
    m_enabled = e;
    update();
}

void StepButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    LocalImageCache *li = LocalImageCache::instance();
    const qreal dpr = devicePixelRatioF();
    if (!m_d1) {
        // Without an image cache the classic button draws nothing.
        QImage img = li ? li->getResourceImage(m_plus ? QStringLiteral("plusz") : QStringLiteral("minz"), size(), dpr)
                        : QImage();
        if (!img.isNull()) {
            // Disabled draws at 40% opacity, pressed at 60%; since the disabled check comes first,
            // it wins.
            if (!m_enabled)
                p.setOpacity(0.4);
            else if (m_pressed)
                p.setOpacity(0.6);
            p.drawImage(QRectF(rect()), img);
        }
        return;
    }
    Rgba bg, fg;
    if (!m_enabled) {
        bg = Design::disabledButtonColor();
        fg = Design::disabledIconColor();
    } else if (m_pressed) {
        bg = Design::buttonActiveColor();
        fg = Design::buttonActiveIconColor();
    } else {
        bg = Design::buttonColor();
        fg = Design::buttonIconColor();
    }
    p.setPen(Qt::NoPen);
    p.setBrush(argb(bg));
    p.drawRoundedRect(QRectF(rect()), 5 * m_sf, 5 * m_sf);
    // The icon is inset by a quarter of the width on every side, so it fills the middle half: on a
    // 50-pixel button, 26 pixels starting at 12.
    const int inset = width() / 4;
    const QRect ir = rect().adjusted(inset, inset, -inset, -inset);
    if (li) {
        const QImage img = li->imageNamedOfColor(m_plus ? QStringLiteral("design01iconplus") : QStringLiteral("design01iconmin"),
                                                 fg, ir.size(), dpr);
        p.drawImage(QRectF(ir), img);
    }
}

void StepButton::mousePressEvent(QMouseEvent *e)
{
    e->accept();
    // A disabled button never becomes pressed, so its release cannot fire onClick.
    if (e->button() != Qt::LeftButton || !m_enabled)
        return;
    m_pressed = true;
    update();
}

void StepButton::mouseReleaseEvent(QMouseEvent *e)
{
    e->accept();
    const bool was = m_pressed;
    m_pressed = false;
    update();
    // The click needs a press that started on this button and a release inside it.
    if (was && rect().contains(e->position().toPoint()) && onClick)
        onClick();
}

// ---- FreeControlCell ------------------------------------------------------------------------

FreeControlCell::FreeControlCell(QWidget *owner, PageComponent *pc) : BaseCell(owner, pc)
{
    const bool d1 = designOne();
    minButton = new StepButton(this, false, d1, SF);
    plusButton = new StepButton(this, true, d1, SF);
    minButton->onClick = [this] { stepValue(-1); };
    plusButton->onClick = [this] { stepValue(1); };
    if (pc) {
        // Starts from the values the page component already holds, so a newly made cell shows the
        // last known numbers.
        val = pc->currentFValue();
        ctval = pc->currentFValue2();
        shiftValue = pc->currentFValue3();
    }
    if (d1) {
        rightLabel.visible = false;
        setDesignHeight();
        minButton->show();
        plusButton->show();
    } else {
        // In the classic design the base cell gets the buttons as its left and right boxes, with 8
        // pixels of margin on each side.
        leftBox = minButton;
        rightBox = plusButton;
        leftBoxMargins = QMargins(8, 0, 8, 0);
        rightBoxMargins = QMargins(8, 0, 8, 0);
        minButton->show();
        plusButton->show();
    }
    minButton->setButtonEnabled(isEnabled);
    plusButton->setButtonEnabled(isEnabled);
    doLayout(this);
    showValues();
}

void FreeControlCell::setDesignHeight()
{
    const bool margin = pageComponent && pageComponent->bottomShadowMargin && backgroundShape;
    // The height is 120 scaled units, plus 6 pixels when the page asks for a bottom shadow margin
    // and the cell has a background shape.
    setFixedHeight(int(120 * SF) + (margin ? 6 : 0));
}

void FreeControlCell::updateGrouping()
{
    BaseCell::updateGrouping();
    if (designOne()) {
        // The design height depends on backgroundShape, so it is worked out again after the base
        // has regrouped, then the layout is redone.
        setDesignHeight();
        doLayout(this);
    }
}

void FreeControlCell::setExtra(const QString &e)
{
    BaseCell::setExtra(e);
    // Options that are absent keep what an earlier text set (the kind's defaults).
    auto text = [&](const char *key, QString &field, bool unescape) {
        if (const KeyValue kv = findKeyValue(e, QLatin1String(key)); kv.found)
            field = unescape ? unescapeText(kv.value) : kv.value.trimmed();
    };
    // An absent or unreadable number leaves the field as it was. present is set only when a value
    // was actually read, so hasMin and hasMax never go back to false here.
    auto number = [&](const char *key, double &field, bool *present = nullptr) {
        if (const KeyValue kv = findKeyValue(e, QLatin1String(key)); kv.found && readDecimal(kv.value, field) && present)
            *present = true;
    };
    text("units", units, true);
    text("preunits", preUnits, true);
    text("ct", CTgroup, false);
    text("shiftsend", shiftGroup, false);
    text("shiftread", shiftReadGroup, false);
    if (const KeyValue kv = findKeyValue(e, QStringLiteral("sendEIS")); kv.found && !kv.value.trimmed().isEmpty())
        sendEIS = expandEIS(kv.value.trimmed());
    // Reading into a copy lets a factor of 0 be thrown away without overwriting the current
    // factor.
    double f = factor;
    number("factor", f);
    // A factor of 0 cannot be converted back: it counts as unreadable.
    if (f != 0)
        factor = f;
    number("shift", shift);
    number("st", step);
    number("minval", minval, &hasMin);
    number("maxval", maxval, &hasMax);
    if (const KeyValue kv = findKeyValue(e, QStringLiteral("decimals")); kv.found)
        decimals = strToIntDef(kv.value, decimals);
    if (pageComponent) {
        const QString &raw = pageComponent->extraraw;
        // These two options come from the page component's raw extra text, not from e. An
        // unreadable shift step becomes 1 rather than keeping its old value.
        if (const KeyValue kv = findKeyValue(raw, QStringLiteral("shiftstep")); kv.found)
            shiftValueStep = strToFloatDef(kv.value, 1);
        if (const KeyValue kv = findKeyValue(raw, QStringLiteral("shifteis")); kv.found && !kv.value.trimmed().isEmpty())
            shiftValueEIS = expandEIS(kv.value.trimmed());
    }
    showValues();
}

QString FreeControlCell::mainText() const
{
    return formatCellValue(val, preUnits, units, factor, shift, decimals);
}

QString FreeControlCell::secondText() const
{
    return hasSecond() ? formatCellValue(ctval, preUnits, units, factor, shift, decimals) : QString();
}

void FreeControlCell::showValues()
{
    if (designOne()) {
        update();
        return;
    }
    // The classic design shows, for example, "21.0 °C / 22.5 °C": the second value before the main
    // one.
    setRightText(hasSecond() ? secondText() + QStringLiteral(" / ") + mainText() : mainText());
}

void FreeControlCell::stepValue(int direction)
{
    // A disabled cell, or one flagged not to be selected, ignores the buttons completely.
    if (!isEnabled || doNotSelectCell)
        return;
    userActive();
    // Stamps the send time so setValue can ignore the status echo that follows within a second.
    lastManualSend = Clock::nowMs();
    // Steps in displayed units: with factor 0.1, val 215 and step 0.5, 21.5 becomes 22.0. A max of
    // 22 keeps it there, and dividing back gives val ≈ 220, which tidy makes exactly 220.
    double next = factor * val + shift + direction * step;
    // Limits count only when the layout gives a sensible range; a lone limit still applies.
    const bool range = !(hasMin && hasMax) || minval < maxval;
    if (range && hasMax)
        next = qMin(next, maxval);
    if (range && hasMin)
        next = qMax(next, minval);
    val = tidy((next - shift) / factor);
    if (pageComponent)
        pageComponent->setCurrentFValue(val);
    showValues();
    Controller *d = controller();
    // Without a controller or page component the new value is kept and shown locally but not sent.
    if (!d || !pageComponent)
        return;
    if (shiftGroup.isEmpty()) {
        d->setValueForGroup(pageComponent->sendGroup, sendEIS, floatToStrDot(val), this);
        return;
    }
    // For EIS 6.010 the shift is rounded to the nearest whole number before stepping, so 1.6
    // becomes 3 after a plus. Other types add the shift step and tidy the sum.
    if (shiftValueEIS == QLatin1String("6.010")) {
        const int s = int(std::floor(shiftValue + 0.5)) + direction;
        shiftValue = s;
        d->setValueForGroup(shiftGroup, shiftValueEIS, QString::number(s), this);
    } else {
        shiftValue = tidy(shiftValue + direction * shiftValueStep);
        d->setValueForGroup(shiftGroup, shiftValueEIS, floatToStrDot(shiftValue), this);
    }
    pageComponent->setCurrentFValue3(shiftValue);
}

void FreeControlCell::refreshValues()
{
    BaseCell::refreshValues();
    Controller *d = controller();
    if (!d || !pageComponent)
        return;
    // Each group is asked with the tag that setValue uses to pick the field it updates.
    if (!pageComponent->statusGroup.isEmpty())
        d->getValueForGroup(pageComponent->statusGroup, this, 0);
    if (hasSecond())
        d->getValueForGroup(CTgroup, this, 1);
    if (!shiftReadGroup.isEmpty())
        d->getValueForGroup(shiftReadGroup, this, 2);
}

void FreeControlCell::processStatusString(const QString &group, const QString &value, const QString &ttype)
{
    BaseCell::processStatusString(group, value, ttype);
    if (!pageComponent || group.isEmpty() || !isVis())
        return;
    if (group == pageComponent->statusGroup)
        setValue(group, QString(), value, 0);
    // A group that matches more than one of these updates every matching field.
    if (hasSecond() && group == CTgroup)
        setValue(group, QString(), value, 1);
    if (!shiftReadGroup.isEmpty() && group == shiftReadGroup)
        setValue(group, QString(), value, 2);
}

void FreeControlCell::setValue(const QString &, const QString &, const QString &value, int tag)
{
    double v = 0;
    if (!readDecimal(value, v))
        return;
    switch (tag) {
    case 0:
        // Our own step echoes back: the value just sent stays.
        if (Clock::nowMs() - lastManualSend < 1000)
            return;
        val = v;
        if (pageComponent)
            pageComponent->setCurrentFValue(v);
        break;
    case 1:
        ctval = v;
        if (pageComponent)
            pageComponent->setCurrentFValue2(v);
        break;
    case 2:
        shiftValue = v;
        if (pageComponent)
            pageComponent->setCurrentFValue3(v);
        break;
    default:
        return;
    }
    showValues();
}

void FreeControlCell::statusRouting(QStringList &statusGroups, QStringList &groupAddresses, bool &allStatus,
                                          bool &allGroupAddresses) const
{
    BaseCell::statusRouting(statusGroups, groupAddresses, allStatus, allGroupAddresses);
    // Reports the second and shift-reading groups so their status also reaches this cell.
    if (hasSecond())
        statusGroups << CTgroup;
    if (!shiftReadGroup.isEmpty())
        statusGroups << shiftReadGroup;
}

void FreeControlCell::setEnabledChanged(bool e)
{
    BaseCell::setEnabledChanged(e);
    if (minButton)
        minButton->setButtonEnabled(e);
    if (plusButton)
        plusButton->setButtonEnabled(e);
}

void FreeControlCell::doLayout(QObject *Sender)
{
    BaseCell::doLayout(Sender);
    if (!designOne() || !minButton)
        return;
    // With SF=1 and width 400, minus sits at x 25–75, plus at 324–374, and the value rectangle
    // fills the 249 pixels between them. The name label goes in the band from 8 to 52 above them.
    const int side = int(50 * SF);
    const int top = int(58 * SF);
    minButton->setGeometry(int(25 * SF), top, side, side);
    plusButton->setGeometry(width() - int(76 * SF), top, side, side);
    const QRect body = bodyRect();
    leftLabel.geometry = QRect(body.left(), int(8 * SF), body.width(), int(44 * SF));
    leftLabel.margins = QMargins(int(25 * SF), 0, int(31 * SF), 0);
    m_valueRect = QRect(int(25 * SF) + side, top, qMax(0, width() - int(76 * SF) - int(25 * SF) - side), side);
}

void FreeControlCell::paintEvent(QPaintEvent *e)
{
    BaseCell::paintEvent(e);
    if (!designOne() || m_valueRect.isEmpty())
        return;
    QPainter p(this);
    QFont big = m_font;
    big.setPixelSize(int(24 * SF));
    big.setBold(true);
    Rgba main = isEnabled ? Design::cellTextColor() : Design::disabledIconColor();
    // A single value is drawn at 24 units in bold. With a second value, that value goes in the
    // upper half at 15 units, raised by 6, and the main value goes in the lower half at 20 units,
    // raised by 4 and made 4 taller.
    if (!hasSecond()) {
        p.setFont(big);
        p.setPen(argb(main));
        p.drawText(m_valueRect, Qt::AlignCenter | Qt::TextSingleLine, mainText());
        return;
    }
    const int half = m_valueRect.height() / 2;
    QFont small = m_font;
    small.setPixelSize(int(15 * SF));
    p.setFont(small);
    p.setPen(argb(Design::valueTextColor()));
    p.drawText(QRect(m_valueRect.x(), m_valueRect.y() - int(6 * SF), m_valueRect.width(), half), Qt::AlignCenter | Qt::TextSingleLine,
               secondText());
    big.setPixelSize(int(20 * SF));
    p.setFont(big);
    p.setPen(argb(main));
    p.drawText(QRect(m_valueRect.x(), m_valueRect.y() + half - int(4 * SF), m_valueRect.width(), half + int(4 * SF)),
               Qt::AlignCenter | Qt::TextSingleLine, mainText());
}
