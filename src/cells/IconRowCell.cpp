/*
 * Builds a row of image buttons from the cell's extra text, places them evenly, tints their
 * pictures for the design and the enabled state, and turns incoming status values into a selected
 * or unselected look. setExtra reads "iconN<sub>=value" pairs into RowIcon objects, and
 * refreshValues asks the controller once for each distinct status group. Incoming values reach
 * setValue, which hands them to every icon with that status id; the icon compares the value with
 * its threshold and stores it so that setStat can show it again later. A click runs from
 * mousePressEvent and mouseReleaseEvent into iconClick, which acts on btype. The pulse and
 * delayed-deselect callbacks run only through pollTimers.
 */
#include "IconRowCell.h"

#include "Clock.h"
#include "LocalImageCache.h"
#include "Layout.h"
#include "PageComponent.h"
#include "ValueStore.h"
#include "Helpers.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
// A null picture comes back unchanged. Otherwise the picture is converted to ARGB32 before
// colorBitmap works on it, and QImage detaches on write, so the raw picture keeps its pixels and
// retint can tint it again in another colour.
QImage tinted(const QImage &raw, Rgba c)
{
    if (raw.isNull())
        return raw;
    QImage img = raw.convertToFormat(QImage::Format_ARGB32);
    LocalImageCache::colorBitmap(img, c);
    return img;
}

// Without an image cache, or with an icon number of 0 or less, the result is an empty image. The
// icon is always asked for at 96x96 and scale 1.0.
QImage iconPicture(int nr, int id, bool inv)
{
    LocalImageCache *li = LocalImageCache::instance();
    return li && nr > 0 ? li->getIcon(nr, id, inv, QSize(96, 96), 1.0) : QImage();
}

// "number-id-inv": false when the text has fewer than three parts.
bool readPicture(const QString &s, int &nr, int &id, bool &inv)
{
    const QStringList parts = s.split(QLatin1Char('-'));
    if (parts.size() < 3)
        return false;
    // Parts that do not read as numbers become -1, which iconPicture turns into an empty image.
    // For example, "12-3-1" gives nr 12, id 3 and inv true; parts after the third are ignored.
    nr = strToIntDef(parts[0].trimmed(), -1);
    id = strToIntDef(parts[1].trimmed(), -1);
    // Only an exact "1" inverts.
    inv = parts[2].trimmed() == QLatin1String("1");
    return true;
}
} // namespace

// ---- RowIcon ------------------------------------------------------------------------------------

RowIcon::RowIcon(IconRowCell *row)
    : QWidget(row), m_row(row), m_pulseTimer([this] { pulseEnd(); }), m_deselect([this] { setStatus(false); })
{
    // The foreground inset is 8 in design one and 4 otherwise; resetMargins may shrink it later.
    fgMargin = row->designOne() ? 8 : 4;
    m_fgMargins = QMargins(int(fgMargin), int(fgMargin), int(fgMargin), int(fgMargin));
    // The icon stays hidden until setBGUnsel shows it, and doLayout places only icons that are not
    // hidden, so an icon with no unselected background takes no room.
    hide();
}

void RowIcon::setBGSel(const QString &bgcs)
{
    LocalImageCache *li = LocalImageCache::instance();
    if (!li)
        return;
    // Design one ignores the configured name and uses the shared button background, which retint
    // then tints.
    m_bgSelRaw = m_row->designOne() ? li->getResourceImage(QStringLiteral("design01buttonbg"), QSize(96, 96))
                                    : li->getResourceImage(bgcs, QSize(96, 96));
    retint();
}

void RowIcon::setBGUnsel(const QString &bgcu)
{
    LocalImageCache *li = LocalImageCache::instance();
    if (!li)
        return;
    m_bgUnselRaw = m_row->designOne() ? li->getResourceImage(QStringLiteral("design01buttonbg"), QSize(96, 96))
                                      : li->getResourceImage(bgcu, QSize(96, 96));
    retint();
    // Showing the icon here is what lets it count in IconRowCell::doLayout.
    show();
}

void RowIcon::setFGSel(const QString &s)
{
    int nr, id;
    bool inv;
    if (!readPicture(s, nr, id, inv))
        return;
    // Design one always loads the plain picture, because the design tint decides its colour; the
    // inversion flag is kept only in the other design.
    if (m_row->designOne()) {
        m_fgSelRaw = iconPicture(nr, id, false);
    } else {
        fgInvertedSelected = inv;
        m_fgSelRaw = iconPicture(nr, id, fgInvertedSelected);
    }
    retint();
}

void RowIcon::setFGUnsel(const QString &s, bool lightText)
{
    int nr, id;
    bool inv;
    if (!readPicture(s, nr, id, inv))
        return;
    // The picture is inverted when the text asks for it, or when the icon number is 100 or more
    // and the cell's text colour is light. For example, "120-4-0" on light text is inverted.
    const bool inverted = inv || (nr >= 100 && lightText);
    if (m_row->designOne()) {
        m_fgUnselRaw = iconPicture(nr, id, false);
    } else {
        fgInvertedUnselected = inverted;
        m_fgUnselRaw = iconPicture(nr, id, inverted);
    }
    retint();
}

void RowIcon::setButtonEnabled(bool e)
{
    buttonEnabled = e;
    retint();
}

void RowIcon::retint()
{
    // A disabled or readonly button uses the disabled colours in both designs.
    const bool on = buttonEnabled && !readonly;
    if (m_row->designOne()) {
        fgBmpSel = tinted(m_fgSelRaw, on ? Design::buttonActiveIconColor() : Design::disabledButtonActiveIconColor());
        m_unselectedImage = tinted(m_fgUnselRaw, on ? Design::buttonIconColor() : Design::disabledIconColor());
        bgBmpSel = tinted(m_bgSelRaw, on ? Design::buttonActiveColor() : Design::disabledButtonActiveColor());
        bgBmpUnsel = tinted(m_bgUnselRaw, on ? Design::buttonColor() : Design::disabledButtonColor());
    } else {
        // Outside design one, only the foregrounds are tinted: a fixed disabled tint, or else the
        // inverted or the plain tint chosen by the flags. The backgrounds are shown as loaded.
        fgBmpSel = tinted(m_fgSelRaw, !on ? 0xFF808080 : fgInvertedSelected ? 0xFFFFFFFF : 0xFF000000);
        m_unselectedImage = tinted(m_fgUnselRaw, !on ? 0xFF808080 : fgInvertedUnselected ? 0xFFFFFFFF : 0xFF000000);
        bgBmpSel = m_bgSelRaw;
        bgBmpUnsel = m_bgUnselRaw;
    }
    // Repaints with the new pictures and keeps the current selection.
    setStatus(m_selected);
}

QImage RowIcon::shownBackground() const { return m_selected ? bgBmpSel : bgBmpUnsel; }
QImage RowIcon::shownForeground() const { return m_selected ? fgBmpSel : m_unselectedImage; }

void RowIcon::setStatus(bool selected)
{
    m_selected = selected;
    update();
}

// For example, account 3, status id "1/2/3" and kind 'I' give "3.1/2/3.I1". Any kind other than
// 'I' gives the F1 name.
QString RowIcon::storeName(char kind) const
{
    return QStringLiteral("%1.%2.%3").arg(PageComponent::accountNumber()).arg(statusId).arg(
        kind == 'I' ? QStringLiteral("I1") : QStringLiteral("F1"));
}

// The text has the form "id-condition-threshold-type", for example "7-gt-20-i". The split is on
// '-', so the id itself cannot contain a dash. With a type other than i or f, the id and condition
// are kept but no threshold is read, and setStatusStr then ignores every value.
void RowIcon::setStat(const QString &s)
{
    const QStringList parts = s.split(QLatin1Char('-'));
    if (parts.size() < 4)
        return;
    statusId = parts[0].trimmed();
    statusCondition = parts[1].trimmed();
    statusValueType = parts[3].trimmed();
    if (statusValueType == QLatin1String("i")) {
        statusValueInt = strToIntDef(parts[2].trimmed(), 0);
        // The last known state shows at once.
        setStatusInt(getStoredInt(storeName('I')));
    } else if (statusValueType == QLatin1String("f")) {
        statusValueFloat = strToFloatDef(parts[2].trimmed(), 0);
        setStatusFloat(getStoredFloat(storeName('F')));
    }
}

void RowIcon::setStatusInt(int v)
{
    if (statusId.isEmpty())
        return;
    // The value is stored before the comparison, so the next setStat call shows it again at once.
    setStoredInt(storeName('I'), v);
    const QString &c = statusCondition;
    const int t = statusValueInt;
    // "gt", "lt" and "eq" compare with the threshold; any other condition means "not equal". For
    // example, with threshold 20 and "gt", a value of 25 selects the icon.
    setStatus(c == QLatin1String("gt") ? v > t : c == QLatin1String("lt") ? v < t : c == QLatin1String("eq") ? v == t : v != t);
}

void RowIcon::setStatusFloat(double v)
{
    if (statusId.isEmpty())
        return;
    setStoredFloat(storeName('F'), v);
    const QString &c = statusCondition;
    const double t = statusValueFloat;
    // "eq" here is an exact double comparison.
    setStatus(c == QLatin1String("gt") ? v > t : c == QLatin1String("lt") ? v < t : c == QLatin1String("eq") ? v == t : v != t);
}

void RowIcon::setStatusStr(const QString &val)
{
    const QString v = val.trimmed();
    bool ok = false;
    if (statusValueType == QLatin1String("i")) {
        int i = v.toInt(&ok);
        if (!ok) {
            // A whole number sent with decimals ("1.000") still counts.
            const double d = strToFloatDot(v, &ok);
            // Rounds to the nearest whole number. "2.6" gives 3; text that does not read, or any
            // magnitude of 2e9 or more, gives 0.
            i = ok && std::isfinite(d) && std::abs(d) < 2e9 ? int(std::lround(d)) : 0;
        }
        setStatusInt(i);
    } else if (statusValueType == QLatin1String("f")) {
        const double d = strToFloatDot(v, &ok);
        // A float that does not read, or is not finite, counts as 0.
        setStatusFloat(ok && std::isfinite(d) ? d : 0);
    }
}

void RowIcon::send(const QString &group, const QString &eis, const QString &value, QObject *sender)
{
    // Without a controller instance nothing is sent.
    if (Controller *d = Controller::instance())
        d->setValueForGroup(group, eis, value, sender);
}

void RowIcon::deselectLater()
{
    // The m_deselect callback clears the selection once this timer comes due in pollTimers.
    m_deselect.start(1000);
}

void RowIcon::unsetGotoPage()
{
    // Only navigation buttons lose their mark and their pending deselect. Switches, scenes and
    // commands keep their state.
    if (btype == QLatin1String("ga") || btype == QLatin1String("gp") || btype == QLatin1String("gm")) {
        m_deselect.stop();
        setStatus(false);
    }
}

void RowIcon::iconClick()
{
    m_row->userActive();
    if (readonly || !buttonEnabled)
        return;
    Controller *d = Controller::instance();
    // Any typed button first clears the navigation marks in the whole row, its own included. A
    // switch has an empty btype and leaves them alone.
    if (!btype.isEmpty())
        m_row->unsetAllGotoPages();
    if (btype == QLatin1String("ga")) {
        // Without an account number, the button only flashes its selection.
        if (!actionValue.isEmpty()) {
            // Only a real account number: negative numbers would start a demonstration.
            const int n = strToIntDef(actionValue.trimmed(), -1);
            if (n >= 0 && d && d->onGotoAccount)
                d->onGotoAccount(n);
        } else {
            setStatus(true);
            deselectLater();
        }
    } else if (btype == QLatin1String("gp")) {
        // A "gp" button stays selected with no deselect timer, until another typed button in the
        // row is clicked.
        if (!actionValue.isEmpty())
            if (auto *layout = d ? dynamic_cast<Layout *>(d->layout) : nullptr)
                layout->gotoPageNr(strToIntDef(actionValue, -1));
        setStatus(true);
    } else if (btype == QLatin1String("gm")) {
        // Only menu numbers of 0 or more are passed on.
        if (const int n = strToIntDef(actionValue.trimmed(), -1); n >= 0 && d && d->onGotoMenu)
            d->onGotoMenu(n);
        setStatus(true);
        deselectLater();
    } else if (btype == QLatin1String("gw")) {
        const QString target = actionValue;
        // The confirmation is asked only when the row's confirm option is on. The target is
        // captured by value, so the callback does not depend on this icon. Texts that resolve to
        // nothing are ignored by openConfiguredTarget.
        if (!target.isEmpty() && m_row->confirmOpen())
            m_row->confirm(m_row, QStringLiteral("Are you sure?"), [target](bool yes) {
                if (yes)
                    openConfiguredTarget(target);
            });
        else if (!target.isEmpty())
            openConfiguredTarget(target);
        setStatus(true);
        deselectLater();
    } else if (btype == QLatin1String("se")) {
        // A press held longer than 1000 ms on a button with scene learning asks for confirmation,
        // then has the controller learn the scene; only positive scene ids are used. A short press
        // sends the configured slgr telegram if there is one, and otherwise sends the scene id to
        // a fixed group and type.
        if (longPress && sceneLearn) {
            const int sid = strToIntDef(actionValue, -1);
            if (sid > 0 && d)
                m_row->confirm(m_row, QStringLiteral("Are you sure?"), [sid](bool yes) {
                    if (Controller *c = Controller::instance(); yes && c)
                        c->learnScene(sid);
                });
        } else if (!actionValue.isEmpty()) {
            if (!slgr.isEmpty())
                send(slgr, sles, slva, this);
            else
                send(QStringLiteral("0/0/0"), QStringLiteral("5.010"), actionValue, this);
        }
        setStatus(true);
        // A scene with its own status id stays selected until a status value changes it; one
        // without a status id is deselected later.
        if (statusId.isEmpty())
            deselectLater();
    } else if (btype == QLatin1String("sc")) {
        // The value is used as the group, with "x" as the type and the event text, or "x" when
        // there is none, as the value.
        if (!actionValue.isEmpty())
            send(actionValue, QStringLiteral("x"), actionEvent.isEmpty() ? QStringLiteral("x") : actionEvent, this);
        setStatus(true);
        deselectLater();
    } else {
        // A switch.
        if (m_selected) {
            // A telegram is sent only when all three of its fields are set. For example, with puls
            // 0 and pulst 2, switching on sends the slgr telegram and starts a timer of 2000;
            // pulseEnd then sends the unslgr telegram and deselects the icon.
            if (unsl())
                send(unslgr, unsles, unslva, m_row);
            if (puls == 1 && pulst > 0)
                m_pulseTimer.start(pulst);
        } else {
            if (slsl())
                send(slgr, sles, slva, m_row);
            if (puls == 0 && pulst > 0)
                m_pulseTimer.start(qint64(pulst) * 1000);
        }
        // The icon toggles at once without waiting for the device; a later status value for
        // statusId can override it.
        setStatus(!m_selected);
    }
}

void RowIcon::pulseEnd()
{
    // The timer is stopped first so that the pulse ends only once. For any puls value other than 0
    // or 1, nothing else happens.
    m_pulseTimer.stop();
    if (puls == 1) {
        if (slsl())
            send(slgr, sles, slva, m_row);
        setStatus(true);
    } else if (puls == 0) {
        if (unsl())
            send(unslgr, unsles, unslva, m_row);
        setStatus(false);
    }
}

void RowIcon::pollTimers()
{
    // IconRowCell::pollTimers calls this for every icon.
    m_pulseTimer.poll();
    m_deselect.poll();
}

void RowIcon::resetMargins()
{
    int m = int(fgMargin);
    // In design one, an icon narrower than 56*SF gets a margin of one seventh of its width. For
    // example, a width of 42 gives a margin of 6.
    if (m_row->designOne() && width() < int(56 * m_row->SF))
        m = width() / 7;
    m_fgMargins = QMargins(m, m, m, m);
    update();
}

void RowIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    const QImage bg = shownBackground();
    // The background fills the whole icon; the foreground is inset by the margins and is skipped
    // when they leave no room.
    if (!bg.isNull())
        p.drawImage(QRectF(rect()), bg);
    const QImage fg = shownForeground();
    const QRect r = rect().marginsRemoved(m_fgMargins);
    if (!fg.isNull() && !r.isEmpty())
        p.drawImage(QRectF(r), fg);
}

void RowIcon::mousePressEvent(QMouseEvent *e)
{
    // The event is always accepted, so presses on an icon do not reach the cell behind it.
    e->accept();
    if (e->button() != Qt::LeftButton || readonly || !buttonEnabled)
        return;
    m_row->userActive();
    longPress = false;
    // The press time lets mouseReleaseEvent tell a long press from a short one.
    onMouseDown = Clock::nowMs();
    isMouseDown = true;
}

void RowIcon::mouseReleaseEvent(QMouseEvent *e)
{
    e->accept();
    if (e->button() != Qt::LeftButton || readonly || !buttonEnabled)
        return;
    m_row->userActive();
    const bool was = isMouseDown;
    // A press counts as long when it is held more than 1000 ms.
    if (was && Clock::nowMs() - onMouseDown > 1000)
        longPress = true;
    isMouseDown = false;
    // A click needs the press to have started on this icon and the release to be inside it.
    if (was && rect().contains(e->position().toPoint()))
        iconClick();
}

void RowIcon::leaveEvent(QEvent *)
{
    // Leaving the icon cancels the press, so pointing back in and releasing does not click.
    isMouseDown = false;
}

// ---- IconRowCell -----------------------------------------------------------------------------

IconRowCell::IconRowCell(QWidget *owner, PageComponent *pc) : BaseCell(owner, pc)
{
    if (designOne())
        iconMargin2 = int(12 * SF);
    leftLabel.visible = false;
    rightLabel.visible = false;
}

IconRowCell::~IconRowCell() = default;

void IconRowCell::setExtra(const QString &ee)
{
    BaseCell::setExtra(ee);
    const Rgba fg = fgColor();
    // The text colour counts as light when its red, green and blue sum to more than 384. For
    // example, 200+200+200 = 600 is light.
    const bool light = int((fg >> 16) & 0xFF) + int((fg >> 8) & 0xFF) + int(fg & 0xFF) > 384;
    m_confirmOpen = false;
    if (const KeyValue kv = findKeyValue(ee, QStringLiteral("confirm")); kv.found)
        m_confirmOpen = kv.value.trimmed() != QLatin1String("0");
    // The count is clamped to 0..10. Icons are only ever added, so when refreshImages runs
    // setExtra again, the existing icons are reused.
    const int n = qBound(0, strToIntDef(findKeyValue(ee, QStringLiteral("nroficons")).value.trimmed(), 0), 10);
    while (int(icons.size()) < n)
        icons.push_back(new RowIcon(this));
    if (icons.empty())
        return;
    // Items are split on ',', so a value cannot contain a comma; any '=' after the first is joined
    // back into the value.
    for (const QString &item : ee.split(QLatin1Char(','))) {
        const QStringList kv = item.split(QLatin1Char('='));
        if (kv.size() < 2)
            continue;
        const QString &key = kv[0];
        // Keys have the form "icon<digit><sub>", for example "icon2slgr=1/2/3". Only one digit is
        // read, so index 2 here; digits at or beyond the icon count are skipped.
        if (!key.startsWith(QLatin1String("icon")) || key.size() < 5 || !key.at(4).isDigit())
            continue;
        const int d = key.at(4).digitValue();
        if (d < 0 || d >= int(icons.size()))
            continue;
        RowIcon *ic = icons[size_t(d)];
        const QString sub = key.mid(5);
        const QString value = kv.mid(1).join(QLatin1Char('='));
        if (sub == QLatin1String("bgcs"))
            ic->setBGSel(value);
        else if (sub == QLatin1String("bgcu"))
            ic->setBGUnsel(value);
        else if (sub == QLatin1String("icim"))
            ic->setFGUnsel(value, light);
        else if (sub == QLatin1String("isim"))
            ic->setFGSel(value);
        else if (sub == QLatin1String("stat"))
            ic->setStat(value);
        else if (sub == QLatin1String("usgr"))
            ic->unslgr = value;
        else if (sub == QLatin1String("uses"))
            ic->unsles = value;
        else if (sub == QLatin1String("usva"))
            ic->unslva = value;
        else if (sub == QLatin1String("slgr"))
            ic->slgr = value;
        else if (sub == QLatin1String("sles"))
            ic->sles = value;
        else if (sub == QLatin1String("slva"))
            ic->slva = value;
        else if (sub == QLatin1String("type"))
            ic->btype = value;
        else if (sub == QLatin1String("gpv") || sub == QLatin1String("gmv") || sub == QLatin1String("gav") ||
                 sub == QLatin1String("sceneid") || sub == QLatin1String("scv"))
            ic->actionValue = value;
        else if (sub == QLatin1String("gwv"))
            ic->actionValue = hexToUTF8Text(value.trimmed());
        else if (sub == QLatin1String("scev"))
            ic->actionEvent = value;
        else if (sub == QLatin1String("svro") || sub == QLatin1String("swro") || sub == QLatin1String("shro"))
            ic->readonly = true;
        else if (sub == QLatin1String("scenelearn"))
            ic->sceneLearn = ic->sceneLearn || value == QLatin1String("1");
        else if (sub == QLatin1String("swpuls"))
            ic->puls = strToIntDef(value.trimmed(), -1);
        else if (sub == QLatin1String("swpulst"))
            ic->pulst = strToIntDef(value.trimmed(), 1);
    }
    if (pageComponent)
        setEnabledChanged(pageComponent->isEnabled());
    doLayout(this);
}

void IconRowCell::doLayout(QObject *Sender)
{
    BaseCell::doLayout(Sender);
    const int n = int(icons.size());
    if (n == 0)
        return;
    // The size is the smaller of two limits: the inner height less both vertical margins, and an
    // equal share of the width less the margins. For example, width 300, 3 icons, margins 6 and
    // innerHeight 60 give min(48, 84) = 48.
    iconSize = qMax(0, qMin(innerHeight - 2 * iconMargin2, (width() - 2 * iconMargin) / n - 2 * iconMargin));
    std::vector<RowIcon *> shown;
    for (RowIcon *ic : icons)
        if (!ic->isHidden())
            shown.push_back(ic);
    const int c = int(shown.size());
    if (c == 0)
        return;
    // The spacing is spread over the shown icons only, with half a gap at each end. With two shown
    // icons of 48 in a width of 300, the gap is 102, so they start at x = 51 and x = 201, at y =
    // 6.
    const double gap = double(width() - iconSize * c) / c;
    const int y = (innerHeight - iconSize) / 2;
    for (int k = 0; k < c; ++k) {
        shown[size_t(k)]->setGeometry(int(k * (iconSize + gap) + gap / 2), y, iconSize, iconSize);
        shown[size_t(k)]->resetMargins();
    }
}

void IconRowCell::refreshValues()
{
    BaseCell::refreshValues();
    Controller *d = controller();
    if (!d)
        return;
    // Icons that share a status group cause only one request for it.
    QStringList asked;
    for (RowIcon *ic : icons)
        if (!ic->statusId.isEmpty() && !asked.contains(ic->statusId)) {
            asked << ic->statusId;
            d->getValueForGroup(ic->statusId, this, 0);
        }
}

void IconRowCell::setValue(const QString &id, const QString &, const QString &value, int)
{
    // Every icon with a matching status id gets the value; eis and tag are not used.
    for (RowIcon *ic : icons)
        if (!ic->statusId.isEmpty() && ic->statusId == id)
            ic->setStatusStr(value);
}

void IconRowCell::processStatusString(const QString &group, const QString &value, const QString &ttype)
{
    BaseCell::processStatusString(group, value, ttype);
    // Values for a hidden cell are not passed on to the icons.
    if (isVis())
        setValue(group, QString(), value, 0);
}

void IconRowCell::statusRouting(QStringList &statusGroups, QStringList &groupAddresses, bool &allStatus,
                                      bool &allGroupAddresses) const
{
    BaseCell::statusRouting(statusGroups, groupAddresses, allStatus, allGroupAddresses);
    // A status group shared by several icons is added once for each of them.
    for (RowIcon *ic : icons)
        if (!ic->statusId.isEmpty())
            statusGroups << ic->statusId;
}

void IconRowCell::setEnabledChanged(bool e)
{
    BaseCell::setEnabledChanged(e);
    // Each icon retints for the new state.
    for (RowIcon *ic : icons)
        ic->setButtonEnabled(e);
}

void IconRowCell::unsetAllGotoPages()
{
    for (RowIcon *ic : icons)
        ic->unsetGotoPage();
}

void IconRowCell::pollTimers()
{
    for (RowIcon *ic : icons)
        ic->pollTimers();
}
