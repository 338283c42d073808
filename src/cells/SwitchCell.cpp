/*
 * Shows a switch row as a toggle, a state icon, a blinds position icon or two press buttons, and
 * sends on/off or stop values through the controller. setExtra reads the option text, loads icons
 * with loadIcons, picks the Presentation in updateLayoutMode and draws it with updateImages; the
 * icon buttons are made lazily, only when needed. Clicks go through selectCell to doSwitch or the
 * blinds popup, while two-button presses go through switchMouseDown, the long-press timer and
 * switchMouseUp; every send first passes whenConfirmed. Incoming status, position and tilt arrive
 * through processStatusString and setValue and are stored back in the page component, so a rebuilt
 * cell shows the same state.
 */
#include "SwitchCell.h"

#include "Clock.h"
#include "LocalImageCache.h"
#include "BlindsPopup.h"
#include "PageComponent.h"
#include "Helpers.h"
#include "CellButton.h"
#include "ColorTemperature.h"
#include "ToggleSwitch.h"
#include "TrackBar.h"
#include "Translator.h"

#include <QPainter>

namespace {

// One row per SW icon style: the off and on classic icon numbers and the off and on resource names
// used in design one.
struct StyleIcons
{
    int offNr, onNr;
    const char *d1Off, *d1On; // nullptr: the classic icons in both designs
};

// Icon styles SW001..SW025: the classic icon numbers and the design-one pictures.
const StyleIcons kStyles[25] = {
    {1, 2, "d1in2168", "d1in2095"},   {3, 5, "d1in2424", "d1in2423"},   {3, 4, "d1in2424", "d1in2423"},
    {4, 5, "d1in2424", "d1in2423"},   {7, 6, "d1in2688", "d1in2686"},   {8, 10, nullptr, nullptr},
    {8, 9, nullptr, nullptr},         {9, 10, "d1in2690", "d1in2691"},  {11, 12, nullptr, nullptr},
    {13, 14, nullptr, nullptr},       {15, 16, nullptr, nullptr},       {17, 18, nullptr, nullptr},
    {19, 20, nullptr, nullptr},       {21, 22, nullptr, nullptr},       {23, 24, nullptr, nullptr},
    {25, 26, "d1in1069", "d1in1066"}, {27, 28, "d1in2671", "d1in2673"}, {29, 33, nullptr, nullptr},
    {29, 32, nullptr, nullptr},       {29, 31, nullptr, nullptr},       {29, 30, nullptr, nullptr},
    {30, 33, nullptr, nullptr},       {34, 35, "d1in2411", "d1in2410"}, {36, 37, "d1in2317", "d1in2304"},
    {38, 39, nullptr, nullptr},
};

// "none", a missing item or an unreadable number: no icon.
int iconNumber(const QString &extra, const QString &key)
{
    const KeyValue kv = findKeyValue(extra, key);
    if (!kv.found || kv.value.trimmed().compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return -1;
    // An unreadable number also gives -1, the same as a missing item.
    return strToIntDef(kv.value.trimmed(), -1);
}

// Position and tilt ids: an unreadable or negative one means none.
qint64 idOf(const QString &extra, const QString &key)
{
    const KeyValue kv = findKeyValue(extra, key);
    // Negative values clamp to 0, e.g. "-5" gives 0 and "12" gives 12; callers treat 0 as no id.
    return kv.found ? qMax<qint64>(0, strToInt64Def(kv.value.trimmed(), 0)) : 0;
}

} // namespace

SwitchCell::SwitchCell(QWidget *owner, PageComponent *pc) : BaseCell(owner, pc)
{
    // The toggle is 45 by 20 times SF, with SF capped at 1.9; e.g. SF 2.5 gives 85 by 38.
    const double s = qMin(SF, 1.9);
    switchCtl = new ToggleSwitch(this);
    switchCtl->resize(int(45 * s), int(20 * s));
    switchCtl->setDesignOne(designOne());
    // The icon buttons are made when the options ask for icons (ensureIconButtons).
    longTimer.setSingleShot(true);
    connect(&longTimer, &QTimer::timeout, this, [this] { longPressExpired(); });
    if (pc) {
        // The state starts from the component's stored values. m_on here ignores inversion, and
        // setExtra corrects it once the options are known.
        m_on = pc->currentIValue() == 1;
        pos = pc->currentIValue2();
        tilt = pc->currentIValue3();
    }
    // The toggle is placed before any options are known; updateLayoutMode places it again.
    placeBox(false, switchCtl, QMargins(15, 0, designOne() ? 25 : 15, 0));
}

SwitchCell::~SwitchCell()
{
    // The shared popup is detached only when it belongs to this cell, so it no longer points at a
    // deleted cell.
    if (BlindsPopup *f = BlindsPopup::existing(); f && f->parentCell == this)
        f->detach();
}

void SwitchCell::setLinkedItem(SceneListItem *item)
{
    BaseCell::setLinkedItem(item);
    // Without an item the state is left as it was; any nonzero ival shows as on.
    if (!item)
        return;
    m_on = item->ival() != 0;
    switchCtl->setChecked(m_on);
    update();
}

void SwitchCell::setFgColor(Rgba c)
{
    BaseCell::setFgColor(c);
    update();
}

void SwitchCell::setOnoff(bool on)
{
    m_on = on;
    // The component keeps what the device has, so that a rebuilt cell (and the options applied
    // again) show the same state.
    if (pageComponent)
        pageComponent->setCurrentIValue(on != inverted ? 1 : 0);
}

// ---- Options ---------------------------------------------------------------------------------

QImage SwitchCell::iconImage(int nr) const
{
    LocalImageCache *li = LocalImageCache::instance();
    // Returns a null image for numbers of 0 or below, or when there is no cache. The side is 50
    // times SF in design one and 40 times SF otherwise.
    if (!li || nr <= 0)
        return {};
    const int side = designOne() ? int(50 * SF) : int(40 * SF);
    return li->getIcon(nr, 0, false, QSize(side, side), devicePixelRatioF());
}

QImage SwitchCell::namedImage(const QString &name, int side) const
{
    LocalImageCache *li = LocalImageCache::instance();
    return li ? li->getResourceImage(name, QSize(side, side), devicePixelRatioF()) : QImage();
}

void SwitchCell::loadIcons(const QString &e)
{
    // Icons are reset first, so text without a known SW code leaves no icons and iconsSet false,
    // which later selects the toggle.
    offImage = onImage = {};
    iconsSet = false;
    positionIcon = 0;
    const bool d1 = designOne();
    const int side = d1 ? int(50 * SF) : int(40 * SF);
    // The code is the three digits after "SW". For example, "SW003" uses the third table row,
    // "SW027" uses position set 2, and "SW999" uses the custom icons.
    if (e.startsWith(QLatin1String("SW")) && e.size() >= 5) {
        bool ok = false;
        const int code = e.mid(2, 3).toInt(&ok);
        if (ok && code >= 1 && code <= 25) {
            const StyleIcons &s = kStyles[code - 1];
            // Design one uses the named pictures only when the row has them; rows holding nullptr
            // fall back to the classic icon numbers.
            if (d1 && s.d1Off) {
                offImage = namedImage(QLatin1String(s.d1Off), side);
                onImage = namedImage(QLatin1String(s.d1On), side);
            } else {
                offImage = iconImage(s.offNr);
                onImage = iconImage(s.onNr);
            }
            iconsSet = true;
        } else if (ok && code >= 26 && code <= 30) {
            positionIcon = code - 25;
            const QString base = QStringLiteral("blinds0%1-").arg(positionIcon);
            // Position styles use suffix 5 as the off picture and suffix 1 as the on picture, the
            // same names that positionRange gives for a low and a high position.
            offImage = namedImage(base + QLatin1Char('5'), side);
            onImage = namedImage(base + QLatin1Char('1'), side);
            iconsSet = true;
        } else if (ok && code == 999) {
            LocalImageCache *li = LocalImageCache::instance();
            // Each custom icon reads cicon<k>nr, cicon<k>id and cicon<k>inv. A missing or "none"
            // number gives a null image, and a negative id is passed as 0.
            auto custom = [&](int k) {
                const int nr = iconNumber(e, QStringLiteral("cicon%1nr").arg(k));
                const int id = iconNumber(e, QStringLiteral("cicon%1id").arg(k));
                const bool inv = findKeyValue(e, QStringLiteral("cicon%1inv").arg(k)).value.trimmed() == QLatin1String("1");
                if (!li || nr < 0)
                    return QImage();
                return li->getIcon(nr, qMax(0, id), inv, QSize(side, side), devicePixelRatioF());
            };
            offImage = custom(1);
            onImage = custom(2);
            // When at least one custom icon loads, the missing one falls back to the "IMnone"
            // picture. When neither loads, iconsSet stays false and the cell shows the toggle.
            if (!offImage.isNull() || !onImage.isNull()) {
                iconsSet = true;
                if (offImage.isNull())
                    offImage = namedImage(QStringLiteral("IMnone"), side);
                if (onImage.isNull())
                    onImage = namedImage(QStringLiteral("IMnone"), side);
            }
        }
    }
}

void SwitchCell::setExtra(const QString &e)
{
    BaseCell::setExtra(e);
    if (!switchCtl)
        return; // the base cell's constructor
    // Empty options only clear inversion and confirmation; icons, blinds settings and layout from
    // an earlier call remain.
    if (e.isEmpty()) {
        inverted = false;
        confirmb = false;
        return;
    }
    // A plain, case-sensitive substring test: "Inv" anywhere in the text inverts, and the same
    // holds for "RO" below.
    inverted = e.contains(QLatin1String("Inv"));
    // The component holds the device's value; the display is its inverse with "Inv". Applying
    // the options again reads the same value and shows the same state.
    if (pageComponent)
        m_on = (pageComponent->currentIValue() == 1) != inverted;
    switchCtl->setChecked(m_on);
    old_readonly = e.contains(QLatin1String("RO"));

    loadIcons(e);
    confirmb = false;
    stopJal = false;
    stopJalGroup.clear();
    const KeyValue conf = findKeyValue(e, QStringLiteral("confirm"));
    // Confirmation is on for any present value except "0", including an empty one.
    confirmb = conf.found && conf.value.trimmed() != QLatin1String("0");
    const KeyValue stop = findKeyValue(e, QStringLiteral("stop"));
    // A stop group is kept only when it is non-empty; stopJal then changes what doSwitch and
    // switchMouseUp send.
    if (stop.found && !stop.value.trimmed().isEmpty()) {
        stopJal = true;
        stopJalGroup = stop.value.trimmed();
    }
    twoButton = findKeyValue(e, QStringLiteral("twobutton")).found;
    m_isBlinds = findKeyValue(e, QStringLiteral("isJalz")).found;
    posID = idOf(e, QStringLiteral("posID"));
    tiltID = idOf(e, QStringLiteral("tiltID"));
    // onlypos needs the exact value 1 and also a position id.
    onlyPosition = findKeyValue(e, QStringLiteral("onlypos")).value.trimmed() == QLatin1String("1") && posID > 0;
    // Without a component, the position defaults to 50 and the tilt to 0.
    if (posID > 0)
        pos = pageComponent ? pageComponent->currentIValue2() : 50;
    if (tiltID > 0)
        tilt = pageComponent ? pageComponent->currentIValue3() : 0;
    // twobutton without icons is dropped, so switchMouseDown and doLongTap treat the cell as a
    // single switch.
    if (!iconsSet)
        twoButton = false;
    // Resetting the stored range makes updatePositionIcon load its picture again.
    m_posRange = 0;
    updateLayoutMode();
    updateImages();
    // Read-only disables the cell regardless of the component's enabled state.
    setEnabledChanged(old_readonly ? false : (pageComponent ? pageComponent->isEnabled() : isEnabled));
}

SwitchCell::Presentation SwitchCell::presentation() const
{
    return m_mode;
}

// Most switches show the toggle alone: the five icon buttons (a good part of a page's widgets)
// are made only for a switch whose options ask for icons.
void SwitchCell::ensureIconButtons()
{
    // swImage being non-null means that all five buttons exist.
    if (swImage)
        return;
    swImage = new CellButton(this);
    swImage2 = new CellButton(this);
    swImage3 = new CellButton(this);
    for (CellButton *b : {swImage, swImage2, swImage3})
        b->hide();
    buttonBox = new QWidget(this);
    buttonBox->hide();
    bgImage1 = new CellButton(buttonBox);
    bgImage2 = new CellButton(buttonBox);
    // bgImage2, placed left of bgImage1 in design one, reports button 1 just as swImage does;
    // button 1 sends the on value on a long press.
    swImage->onPress = [this] { switchMouseDown(1); };
    swImage2->onPress = [this] { switchMouseDown(2); };
    bgImage2->onPress = [this] { switchMouseDown(1); };
    bgImage1->onPress = [this] { switchMouseDown(2); };
    for (CellButton *b : {swImage, swImage2, bgImage1, bgImage2})
        b->onRelease = [this] { switchMouseUp(); };
}

void SwitchCell::updateLayoutMode()
{
    const bool d1 = designOne();
    switchCtl->setDesignOne(d1);
    // The buttons are also made for a blinds cell with a position id, even when the mode ends up
    // Toggle, because updatePositionIcon draws into swImage.
    if (iconsSet || (m_isBlinds && posID > 0))
        ensureIconButtons();
    // Everything is hidden and the swImage buttons are returned to the cell first, so only the
    // chosen mode's widgets show afterwards.
    switchCtl->hide();
    if (swImage) {
        for (QWidget *w : {static_cast<QWidget *>(swImage), static_cast<QWidget *>(swImage2),
                           static_cast<QWidget *>(swImage3), buttonBox})
            w->hide();
        for (CellButton *b : {swImage, swImage2, swImage3}) {
            b->setClickable(false);
            b->setBackground(0, 0);
            b->setParent(this);
        }
    }
    leftBox = nullptr;
    rightBox = nullptr;
    leftLabel.visible = true;
    // A classic two-button layout raised the height to 75; it goes back to 50 before the new mode
    // is chosen.
    if (m_restoreHeight) {
        setFixedHeight(int(50 * SF));
        m_restoreHeight = false;
    }
    const int iconSide = d1 ? int(50 * SF) : int(40 * SF);

    // Mode choice: no icons gives Toggle; twobutton gives TwoButtons; otherwise a blinds cell with
    // a position id gives PositionIcon, and everything else gives StateIcon.
    if (!iconsSet) {
        m_mode = Presentation::Toggle;
        placeBox(false, switchCtl, QMargins(15, 0, d1 ? 25 : 15, 0));
    } else if (twoButton) {
        m_mode = Presentation::TwoButtons;
        const bool blindsPosition = m_isBlinds && posID > 0;
        if (d1) {
            // Design one lays out buttonBox from the left: an optional position icon, a gap, then
            // two buttons 25 apart. With SF 1, the icon shown and no onlypos, x = 30 + 10 + 50 +
            // 25 + 50 = 165.
            const int b = int(50 * SF), gap = int(25 * SF);
            const int pi = int(50 * SF) - 20;
            int x = 0;
            swImage3->setParent(buttonBox);
            swImage3->setVisible(blindsPosition && positionIcon > 0);
            if (swImage3->isVisibleTo(buttonBox)) {
                swImage3->setGeometry(0, (b - pi) / 2, pi, pi);
                x = pi + (onlyPosition ? 0 : int(10 * SF));
            }
            // Blinds with onlypos hide both buttons and leave the position icon alone.
            bgImage2->setVisible(!(m_isBlinds && onlyPosition));
            bgImage1->setVisible(!(m_isBlinds && onlyPosition));
            if (bgImage2->isVisibleTo(buttonBox)) {
                bgImage2->setGeometry(x, 0, b, b);
                bgImage1->setGeometry(x + b + gap, 0, b, b);
                x += 2 * b + gap;
            }
            for (CellButton *bt : {bgImage1, bgImage2}) {
                bt->setClickable(true);
                bt->setInset(QMargins(10, 10, 10, 10));
            }
            // qMax keeps the box at least 1 wide when nothing in it is visible.
            buttonBox->resize(qMax(1, x), b);
            placeBox(false, buttonBox, QMargins(int(25 * SF), 0, int(26 * SF), 0));
        } else {
            // The name moves to the top; the state icon shows under it.
            setFixedHeight(int(75 * SF));
            m_restoreHeight = true;
            leftLabel.visible = false;
            swImage->resize(iconSide, iconSide);
            swImage2->resize(iconSide, iconSide);
            swImage3->resize(iconSide, iconSide);
            swImage->setClickable(true);
            swImage2->setClickable(true);
            // With onlypos on blinds only swImage shows. Otherwise swImage2 goes on the left, and
            // doLayout places swImage3, the state icon, under the name.
            if (!(m_isBlinds && onlyPosition)) {
                swImage2->show();
                swImage3->show();
                leftBox = swImage2;
                leftBoxMargins = QMargins(7, 0, 8, 0);
            }
            placeBox(false, swImage, QMargins(8, 0, 7, 0));
        }
    } else {
        m_mode = m_isBlinds && posID > 0 ? Presentation::PositionIcon : Presentation::StateIcon;
        swImage->resize(iconSide, iconSide);
        swImage->setInset(d1 ? QMargins(5, 5, 5, 5) : QMargins());
        placeBox(false, swImage, d1 ? QMargins(int(25 * SF), 0, int(25 * SF), 0) : QMargins(8, 0, 7, 0));
    }
    doLayout(this);
    update();
}

void SwitchCell::doLayout(QObject *Sender)
{
    BaseCell::doLayout(Sender);
    // Only the classic two-button state icon (swImage3 still a child of the cell and visible)
    // needs this extra placement.
    if (!swImage3 || swImage3->parentWidget() != this || !swImage3->isVisibleTo(this))
        return;
    // Classic two buttons: the current state under the name.
    const int side = qMin(swImage3->height(), innerHeight / 2 - 4);
    swImage3->setGeometry((width() - side) / 2, innerHeight - side - 4, side, side);
}

void SwitchCell::paintEvent(QPaintEvent *e)
{
    BaseCell::paintEvent(e);
    // Only classic two-button mode draws the name here, because updateLayoutMode hid the left
    // label for that mode.
    if (m_mode != Presentation::TwoButtons || designOne() || leftLabel.text.isEmpty())
        return;
    QPainter p(this);
    p.setFont(leftLabel.font);
    p.setPen(QColor::fromRgba(currentLeftTextColor()));
    const int g4 = Design::px(4);
    // The name sits in the top half and is elided to fit on one line.
    const QRect top(5, g4, width() - 10, qMax(0, innerHeight / 2 - Design::px(8)));
    p.drawText(top, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
               QFontMetrics(leftLabel.font).elidedText(leftLabel.text, Qt::ElideRight, top.width()));
}

// ---- Pictures ----------------------------------------------------------------------------------

void SwitchCell::setButtonLook(CellButton *b, bool active)
{
    // The colours are picked from four cases, by active and by enabled.
    const bool en = isEnabled;
    b->setBackground(active ? (en ? Design::buttonActiveColor() : Design::disabledButtonActiveColor())
                            : (en ? Design::buttonColor() : Design::disabledButtonColor()),
                     5 * SF);
    b->setTint(active ? (en ? Design::buttonActiveIconColor() : Design::disabledButtonActiveIconColor())
                      : (en ? Design::buttonIconColor() : Design::disabledIconColor()));
}

void SwitchCell::updateImages()
{
    const bool d1 = designOne();
    // Design one tints state icons with the accent colour, or the disabled colour when disabled;
    // the classic design uses tint 0.
    const Rgba iconTint = d1 ? (isEnabled ? Design::accentColor() : Design::disabledIconColor()) : 0;
    switch (m_mode) {
    case Presentation::Toggle:
        switchCtl->setChecked(m_on);
        break;
    case Presentation::TwoButtons:
        // In design one both buttons show fixed pictures, and only their look shows the state: the
        // left one (bgImage2) is active when on.
        if (d1) {
            const int b = int(50 * SF) - 20;
            if (positionIcon > 0) {
                bgImage2->setImage(namedImage(QStringLiteral("blinds0%1-1").arg(positionIcon), b));
                bgImage1->setImage(namedImage(QStringLiteral("blinds0%1-5").arg(positionIcon), b));
            } else {
                bgImage2->setImage(namedImage(QStringLiteral("design01icon5"), b));
                bgImage1->setImage(namedImage(QStringLiteral("design01icon6"), b));
            }
            setButtonLook(bgImage2, m_on);
            setButtonLook(bgImage1, !m_on);
        } else {
            // Inversion swaps which button shows the on picture; swImage3 always shows the current
            // displayed state.
            swImage->setImage(inverted ? offImage : onImage);
            swImage2->setImage(inverted ? onImage : offImage);
            swImage3->setImage(m_on ? onImage : offImage);
            for (CellButton *b : {swImage, swImage2, swImage3})
                b->setTint(0);
        }
        break;
    case Presentation::StateIcon:
    case Presentation::PositionIcon: {
        const QImage &want = m_on ? onImage : offImage;
        // When the wanted picture is missing, the other one is shown, so a style with only one
        // icon still shows something.
        swImage->setImage(want.isNull() ? (m_on ? offImage : onImage) : want);
        swImage->setTint(iconTint);
        break;
    }
    }
    // A blinds position picture then replaces the state picture.
    if (m_isBlinds && posID > 0 && positionIcon > 0)
        updatePositionIcon();
}

int SwitchCell::positionRange(int p)
{
    // Maps 0 to 100 onto five ranges, 1 for 86 and above down to 5 below 16; e.g. 63 gives 2, 50
    // gives 3 and 20 gives 4.
    if (p >= 86)
        return 1;
    if (p >= 63)
        return 2;
    if (p >= 39)
        return 3;
    if (p < 16)
        return 5;
    return 4;
}

void SwitchCell::updatePositionIcon()
{
    if (positionIcon <= 0 || !m_isBlinds || posID <= 0)
        return;
    ensureIconButtons();
    const int range = positionRange(pos);
    const bool d1 = designOne();
    // The picture goes to swImage3 in design-one two-button mode and to swImage otherwise.
    CellButton *target = d1 && m_mode == Presentation::TwoButtons ? swImage3 : swImage;
    m_posImageName = QStringLiteral("blinds0%1-%2").arg(positionIcon).arg(range);
    // The picture is loaded again only when the range changes or the target has none, so moves
    // within one range skip the reload.
    if (range != m_posRange || target->image().isNull()) {
        m_posRange = range;
        const Rgba c = d1 ? (isEnabled ? Design::buttonIconColor() : Design::disabledIconColor())
                            : (m_fgColor ? m_fgColor : 0xFF000000);
        const int side = qMax(1, target->width());
        if (LocalImageCache *li = LocalImageCache::instance())
            target->setImage(li->imageNamedOfColor(m_posImageName, c, QSize(side, side), devicePixelRatioF()));
        target->setTint(0);
    }
}

// ---- Clicks and presses ------------------------------------------------------------------------

void SwitchCell::whenConfirmed(std::function<void()> act)
{
    // Without confirmation the action runs at once; otherwise it runs only on a yes.
    if (!confirmb)
        return act();
    confirm(this, translate(QStringLiteral("Are you sure?")), [act = std::move(act)](bool yes) {
        if (yes)
            act();
    });
}

void SwitchCell::send(const QString &group, const QString &value)
{
    Controller *d = controller();
    // Nothing goes out without a controller, a component and a group, so an empty stop group or
    // send group drops the value.
    if (!d || !pageComponent || group.isEmpty())
        return;
    d->setValueForGroup(group, QStringLiteral("1.001"), value, this);
}

void SwitchCell::selectCell(QObject *Sender)
{
    if (doNotSelectCell)
        return;
    if (!selectBase(Sender))
        return;
    // A blinds cell with a position id opens the popup instead of switching.
    if (m_isBlinds && posID > 0) {
        showBlindsPopup();
        return;
    }
    doSwitch(Sender);
}

void SwitchCell::doSwitch(QObject *)
{
    if (!isEnabled || old_readonly)
        return;
    const qint64 now = Clock::nowMs();
    // justStarted expires once kStopWindowMs passes without a manual action, so the next tap
    // switches again instead of stopping.
    if (justStarted && now - lastManual > kStopWindowMs)
        justStarted = false;
    if (m_mode == Presentation::Toggle) {
        // The state the user saw when tapping is the one switched, whatever arrives while a
        // question is open; a refused question leaves the switch where it was.
        const bool want = !switchCtl->isChecked();
        whenConfirmed([this, want] {
            switchCtl->setChecked(want);
            setOnoff(want);
            switchClicked = false;
            if (linkedObject) {
                linkedObject->setIval(want ? 1 : 0);
                linkedChanged();
                return;
            }
            send(pageComponent ? pageComponent->sendGroup : QString(), toggleValue(want));
        });
        return;
    }
    // Icon modes switch from m_on, the displayed state, captured at the tap.
    const bool want = !m_on;
    whenConfirmed([this, want, now] {
        // With stop on, a tap inside the window after a start sends 0 to the stop group and leaves
        // the state; the tap after that starts again, because this branch clears justStarted.
        if (stopJal && justStarted) {
            lastManual = now;
            justStarted = false;
            updateImages();
            send(stopJalGroup, QStringLiteral("0"));
            return;
        }
        // Each switch that goes out with stop on opens a new stop window.
        if (stopJal)
            justStarted = true;
        lastManual = now;
        setOnoff(want);
        updateImages();
        send(pageComponent ? pageComponent->sendGroup : QString(), toggleValue(want));
    });
}

void SwitchCell::switchMouseDown(int which)
{
    if (!isEnabled || old_readonly)
        return;
    userActive();
    // Blinds with onlypos only open the popup.
    if (m_isBlinds && onlyPosition && posID > 0) {
        showBlindsPopup();
        return;
    }
    // Design one lights the pressed button until switchMouseUp redraws it.
    if (designOne() && m_mode == Presentation::TwoButtons)
        setButtonLook(which == 1 ? bgImage2 : bgImage1, true);
    // Without two buttons a press switches at once. With two, a hold of kLongPressMs sends that
    // button's value, a short press with stop sends it to the stop group on release, and a short
    // press without stop sends nothing from here.
    if (!twoButton) {
        doSwitch(this);
        return;
    }
    longTap = false;
    longPressed = false;
    longPress1or2 = which;
    m_pressAt = Clock::nowMs();
    m_pressActive = true;
    longTimer.start(kLongPressMs);
}

void SwitchCell::longPressExpired()
{
    if (!m_pressActive || longPressed || longTap)
        return;
    const qint64 held = Clock::nowMs() - m_pressAt;
    // When the timer fires before the clock shows kLongPressMs held, it restarts for the time
    // still missing.
    if (held < kLongPressMs) {
        longTimer.start(int(kLongPressMs - held));
        return;
    }
    longPressed = true;
    // Button 1 sends the on value and button 2 the off value.
    const QString value = toggleValue(longPress1or2 == 1);
    whenConfirmed([this, value] { send(pageComponent ? pageComponent->sendGroup : QString(), value); });
}

void SwitchCell::switchMouseUp()
{
    // Design one restores the button looks even for a press that was not tracked.
    if (designOne() && m_mode == Presentation::TwoButtons)
        updateImages();
    if (!m_pressActive)
        return;
    longTimer.stop();
    // A hold the timer has not seen yet (its event came late) is still a hold.
    if (!longPressed && !longTap && Clock::nowMs() - m_pressAt >= kLongPressMs) {
        longPressExpired();
    } else if (!longPressed && !longTap && stopJal) {
        const QString value = toggleValue(longPress1or2 == 1);
        whenConfirmed([this, value] { send(stopJalGroup, value); });
    }
    // Cleared so that a stray release or a late timeout sends nothing.
    m_pressActive = false;
    longPress1or2 = 0;
}

bool SwitchCell::doLongTap(double x, double)
{
    // Refused while a mouse press is tracked, so one hold is not sent twice.
    if (!twoButton || !isEnabled || old_readonly || m_pressActive)
        return false;
    QString value;
    // Within 70 px of the left edge sends off, and within 70 px of the right edge sends on; the
    // middle is refused.
    if (x < 70)
        value = toggleValue(false);
    else if (x > width() - 70)
        value = toggleValue(true);
    else
        return false;
    longTimer.stop();
    // longTap keeps longPressExpired and switchMouseUp from sending as well, until the next press
    // resets it.
    longTap = true;
    whenConfirmed([this, value] { send(pageComponent ? pageComponent->sendGroup : QString(), value); });
    return true;
}

// ---- Blinds --------------------------------------------------------------------------------------

void SwitchCell::showBlindsPopup()
{
    // One shared popup is reused. parentCell marks this cell as its owner, which setValue and the
    // destructor check.
    BlindsPopup *f = BlindsPopup::instance(this);
    if (pageComponent)
        f->setPC(pageComponent);
    else
        f->setName(leftLabel.text);
    f->init(posID, tiltID);
    f->parentCell = this;
    // A handler left from another cell is cleared.
    f->onBlindsChange = nullptr;
    f->showOver(this);
    f->setValue(1, pos);
    f->setValue(2, tilt);
    f->scheduleInit();
}

void SwitchCell::takePosition(int p)
{
    // The position is clamped to 0 to 100 before it is stored, e.g. 130 becomes 100.
    pos = qBound(0, p, 100);
    if (pageComponent)
        pageComponent->setCurrentIValue2(pos);
    updatePositionIcon();
}

void SwitchCell::takeTilt(int t)
{
    tilt = t;
    if (pageComponent)
        pageComponent->setCurrentIValue3(tilt);
}

// ---- Values --------------------------------------------------------------------------------------

void SwitchCell::processStatusString(const QString &group, const QString &value, const QString &ttype)
{
    BaseCell::processStatusString(group, value, ttype);
    if (!pageComponent || group.isEmpty())
        return;
    if (group == pageComponent->statusGroup) {
        // Only a trimmed "1" is the device's on, and anything else is off; inversion is then
        // applied for display.
        setOnoff((value.trimmed() == QLatin1String("1")) != inverted);
        updateImages();
    } else if ((posID > 0 && group == QString::number(posID)) || (tiltID > 0 && group == QString::number(tiltID))) {
        setValue(group, ttype, value, 0);
    }
}

void SwitchCell::setValue(const QString &id, const QString &, const QString &value, int)
{
    if (!pageComponent || id.isEmpty())
        return;
    // Numbers are parsed with a dot and rounded, e.g. "42.6" gives 43; an unreadable value gives
    // 0.
    auto number = [&] {
        bool ok = false;
        const double v = strToFloatDot(value.trimmed(), &ok);
        return ok ? int(std::lround(v)) : 0;
    };
    if (id == pageComponent->statusGroup) {
        setOnoff((value.trimmed() == QLatin1String("1")) != inverted);
        updateImages();
    } else if (posID > 0 && id == QString::number(posID)) {
        takePosition(number());
        // The popup is updated only when it belongs to this cell.
        if (BlindsPopup *f = BlindsPopup::existing(); f && f->parentCell == this)
            f->setValue(1, pos);
    } else if (tiltID > 0 && id == QString::number(tiltID)) {
        takeTilt(number());
        if (BlindsPopup *f = BlindsPopup::existing(); f && f->parentCell == this)
            f->setValue(2, tilt);
    }
}

void SwitchCell::statusRouting(QStringList &statusGroups, QStringList &groupAddresses, bool &allStatus,
                                     bool &allGroupAddresses) const
{
    BaseCell::statusRouting(statusGroups, groupAddresses, allStatus, allGroupAddresses);
    // The position and tilt the blinds popup sends come back as status of their ids.
    if (posID > 0)
        statusGroups << QString::number(posID);
    if (tiltID > 0)
        statusGroups << QString::number(tiltID);
}

void SwitchCell::refreshValues()
{
    BaseCell::refreshValues();
    Controller *d = controller();
    if (!d || !pageComponent)
        return;
    // Requests the status first, then position and tilt only when their ids are set.
    d->getValueForGroup(pageComponent->statusGroup, this, 0);
    if (posID > 0)
        d->getValueForGroup(QString::number(posID), this, 1);
    if (tiltID > 0)
        d->getValueForGroup(QString::number(tiltID), this, 2);
}

void SwitchCell::setEnabledChanged(bool e)
{
    // Read-only wins over any request to enable.
    if (old_readonly)
        e = false;
    BaseCell::setEnabledChanged(e);
    // switchCtl is null until the constructor has made it, so calls made before that stop here.
    if (!switchCtl)
        return;
    switchCtl->setEnabled(e);
    updateImages();
}
