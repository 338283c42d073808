/*
 * Shows a row of icon buttons in one cell. Setextra creates up to ten TRowIcons and routes each
 * "iconN…=value" option to icon N. Each icon keeps raw images and rebuilds tinted copies in
 * retint, showing the selected or unselected pair according to FSelected. A click acts according
 * to the icon's type: go to an account, page, menu or target, run a scene, send a value, or work
 * as a switch with an optional pulse. Device values reach the icons whose statusid matches; each
 * value is compared with the icon's condition and stored under an account-specific name, so the
 * last state shows at once.
 */
#include "hovraIconRowCell.h"

#include "Clock.h"
#include "LocalImage.h"
#include "ThovraLayout.h"
#include "ThovraPageComponent.h"
#include "ValueStore.h"
#include "hovraBase.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
QImage tinted(const QImage &raw, TColor c)
{
    if (raw.isNull())
        return raw;
    // colorBitmap is given an ARGB32 copy; a null picture passes through untouched.
    QImage img = raw.convertToFormat(QImage::Format_ARGB32);
    TLocalImages::colorBitmap(img, c);
    return img;
}

QImage iconPicture(int nr, int id, bool inv)
{
    TLocalImages *li = TLocalImages::instance();
    // Picture numbers of 0 or below, or no image store, give a null image.
    return li && nr > 0 ? li->getIcon(nr, id, inv, QSize(96, 96), 1.0) : QImage();
}

// "number-id-inv": false when the text has fewer than three parts.
bool readPicture(const QString &s, int &nr, int &id, bool &inv)
{
    const QStringList parts = s.split(QLatin1Char('-'));
    if (parts.size() < 3)
        return false;
    // "12-3-1" gives nr 12, id 3 and inv true; unreadable numbers become -1, and inv is true only
    // for "1".
    nr = strToIntDef(parts[0].trimmed(), -1);
    id = strToIntDef(parts[1].trimmed(), -1);
    inv = parts[2].trimmed() == QLatin1String("1");
    return true;
}
} // namespace

// ---- TRowIcon ------------------------------------------------------------------------------------

TRowIcon::TRowIcon(ThovraIconRowCell *row)
    : QWidget(row), m_row(row), pulstimer([this] { PulsEnd(); }), m_deselect([this] { setStatus(false); })
{
    // The foreground margin is 8 in design one and 4 otherwise; resetMargins may shrink it later.
    fgmarge = row->DesignOne() ? 8 : 4;
    m_fgMargins = QMargins(int(fgmarge), int(fgmarge), int(fgmarge), int(fgmarge));
    // Icons stay hidden until setBGUnsel gives them an unselected background.
    hide();
}

void TRowIcon::setBGSel(const QString &bgcs)
{
    TLocalImages *li = TLocalImages::instance();
    if (!li)
        return;
    // Design one ignores the configured name and uses one shared background that retint colours.
    m_bgSelRaw = m_row->DesignOne() ? li->getResourceImage(QStringLiteral("design01buttonbg"), QSize(96, 96))
                                    : li->getResourceImage(bgcs, QSize(96, 96));
    retint();
}

void TRowIcon::setBGUnsel(const QString &bgcu)
{
    TLocalImages *li = TLocalImages::instance();
    if (!li)
        return;
    m_bgUnselRaw = m_row->DesignOne() ? li->getResourceImage(QStringLiteral("design01buttonbg"), QSize(96, 96))
                                      : li->getResourceImage(bgcu, QSize(96, 96));
    retint();
    show();
}

void TRowIcon::setFGSel(const QString &s)
{
    int nr, id;
    bool inv;
    if (!readPicture(s, nr, id, inv))
        return;
    if (m_row->DesignOne()) {
        // Design one never takes the inverted variant, since the tint sets its colour.
        m_fgSelRaw = iconPicture(nr, id, false);
    } else {
        fginvsel = inv;
        m_fgSelRaw = iconPicture(nr, id, fginvsel);
    }
    retint();
}

void TRowIcon::setFGUnsel(const QString &s, bool lightText)
{
    int nr, id;
    bool inv;
    if (!readPicture(s, nr, id, inv))
        return;
    // Pictures numbered 100 and up are inverted on light text even when not asked for.
    const bool inverted = inv || (nr >= 100 && lightText);
    if (m_row->DesignOne()) {
        m_fgUnselRaw = iconPicture(nr, id, false);
    } else {
        fginvunsel = inverted;
        m_fgUnselRaw = iconPicture(nr, id, inverted);
    }
    retint();
}

void TRowIcon::setButtonEnabled(bool e)
{
    buttonEnabled = e;
    retint();
}

void TRowIcon::retint()
{
    // A read-only icon is tinted as disabled, just like one whose cell is disabled.
    const bool on = buttonEnabled && !readonly;
    if (m_row->DesignOne()) {
        fgBmpSel = tinted(m_fgSelRaw, on ? hDesign::buttonActiveIconColor() : hDesign::disabledButtonActiveIconColor());
        fgBmpUnsel = tinted(m_fgUnselRaw, on ? hDesign::buttonIconColor() : hDesign::disabledIconColor());
        bgBmpSel = tinted(m_bgSelRaw, on ? hDesign::buttonActiveColor() : hDesign::disabledButtonActiveColor());
        bgBmpUnsel = tinted(m_bgUnselRaw, on ? hDesign::buttonColor() : hDesign::disabledButtonColor());
    } else {
        // The classic design tints foregrounds with one of three fixed colours (disabled, inverted
        // picture, plain) and keeps the backgrounds untinted.
        fgBmpSel = tinted(m_fgSelRaw, !on ? 0xFF808080 : fginvsel ? 0xFFFFFFFF : 0xFF000000);
        fgBmpUnsel = tinted(m_fgUnselRaw, !on ? 0xFF808080 : fginvunsel ? 0xFFFFFFFF : 0xFF000000);
        bgBmpSel = m_bgSelRaw;
        bgBmpUnsel = m_bgUnselRaw;
    }
    // Reapplies the current state so the new images are painted.
    setStatus(FSelected);
}

QImage TRowIcon::shownBackground() const { return FSelected ? bgBmpSel : bgBmpUnsel; }
QImage TRowIcon::shownForeground() const { return FSelected ? fgBmpSel : fgBmpUnsel; }

void TRowIcon::setStatus(bool selected)
{
    FSelected = selected;
    update();
}

QString TRowIcon::storeName(char kind) const
{
    // For account 2 and statusid "1/2/3" the int name is "2.1/2/3.I1".
    return QStringLiteral("%1.%2.%3").arg(ThovraPageComponent::accountNumber()).arg(statusid).arg(
        kind == 'I' ? QStringLiteral("I1") : QStringLiteral("F1"));
}

void TRowIcon::setStat(const QString &s)
{
    const QStringList parts = s.split(QLatin1Char('-'));
    // The text is "id-condition-threshold-type"; other types than "i" or "f" keep no threshold and
    // restore nothing.
    if (parts.size() < 4)
        return;
    statusid = parts[0].trimmed();
    statuscondition = parts[1].trimmed();
    statusvaluetype = parts[3].trimmed();
    if (statusvaluetype == QLatin1String("i")) {
        statusvalueint = strToIntDef(parts[2].trimmed(), 0);
        // The last known state shows at once.
        setStatusInt(getStoredInt(storeName('I')));
    } else if (statusvaluetype == QLatin1String("f")) {
        statusvaluefloat = strToFloatDef(parts[2].trimmed(), 0);
        setStatusFloat(getStoredFloat(storeName('F')));
    }
}

void TRowIcon::setStatusInt(int v)
{
    if (statusid.isEmpty())
        return;
    // The value is stored before the comparison, so the next setStat restores it.
    setStoredInt(storeName('I'), v);
    const QString &c = statuscondition;
    const int t = statusvalueint;
    // "gt", "lt" and "eq" compare with the threshold; any other condition means not equal. With
    // "gt" and 20, a value of 21 selects.
    setStatus(c == QLatin1String("gt") ? v > t : c == QLatin1String("lt") ? v < t : c == QLatin1String("eq") ? v == t : v != t);
}

void TRowIcon::setStatusFloat(double v)
{
    if (statusid.isEmpty())
        return;
    setStoredFloat(storeName('F'), v);
    const QString &c = statuscondition;
    const double t = statusvaluefloat;
    setStatus(c == QLatin1String("gt") ? v > t : c == QLatin1String("lt") ? v < t : c == QLatin1String("eq") ? v == t : v != t);
}

void TRowIcon::setStatusStr(const QString &val)
{
    const QString v = val.trimmed();
    bool ok = false;
    if (statusvaluetype == QLatin1String("i")) {
        int i = v.toInt(&ok);
        if (!ok) {
            // A whole number sent with decimals ("1.000") still counts.
            const double d = strToFloatDot(v, &ok);
            // Unreadable numbers or magnitudes of 2e9 or more become 0 instead of overflowing int.
            i = ok && std::isfinite(d) && std::abs(d) < 2e9 ? int(std::lround(d)) : 0;
        }
        setStatusInt(i);
    } else if (statusvaluetype == QLatin1String("f")) {
        const double d = strToFloatDot(v, &ok);
        setStatusFloat(ok && std::isfinite(d) ? d : 0);
    }
}

void TRowIcon::send(const QString &group, const QString &eis, const QString &value, QObject *sender)
{
    if (TDomus *d = TDomus::instance())
        d->setValueForGroup(group, eis, value, sender);
}

void TRowIcon::deselectLater()
{
    // Unselects after 1000 ms unless unsetGotoPage stops it first.
    m_deselect.start(1000);
}

void TRowIcon::unsetGotoPage()
{
    // Only navigation icons give up their highlight; switches and scenes keep theirs.
    if (btype == QLatin1String("ga") || btype == QLatin1String("gp") || btype == QLatin1String("gm")) {
        m_deselect.stop();
        setStatus(false);
    }
}

void TRowIcon::IconClick()
{
    // Counts as user activity even when the click is refused.
    m_row->userActive();
    if (readonly || !buttonEnabled)
        return;
    TDomus *d = TDomus::instance();
    // Any typed click clears every navigation highlight in the row, this icon's included, before
    // setting its own.
    if (!btype.isEmpty())
        m_row->unsetAllGotoPages();
    if (btype == QLatin1String("ga")) {
        if (!actionv.isEmpty()) {
            // Only a real account number: negative numbers would start a demonstration.
            const int n = strToIntDef(actionv.trimmed(), -1);
            if (n >= 0 && d && d->onGotoAccount)
                d->onGotoAccount(n);
        } else {
            setStatus(true);
            deselectLater();
        }
    } else if (btype == QLatin1String("gp")) {
        if (!actionv.isEmpty())
            if (auto *layout = d ? dynamic_cast<ThovraLayout *>(d->layout) : nullptr)
                layout->GotoPageNr(strToIntDef(actionv, -1));
        // A page icon stays highlighted until another typed click in the row clears it.
        setStatus(true);
    } else if (btype == QLatin1String("gm")) {
        if (const int n = strToIntDef(actionv.trimmed(), -1); n >= 0 && d && d->onGotoMenu)
            d->onGotoMenu(n);
        setStatus(true);
        deselectLater();
    } else if (btype == QLatin1String("gw")) {
        // The "Are you sure?" prompt is shown only when the cell's confirm option is on.
        if (!actionv.isEmpty() && (!m_row->confirmOpen() || m_row->Confirm(m_row, QStringLiteral("Are you sure?"))))
            openConfiguredTarget(actionv);
        setStatus(true);
        deselectLater();
    } else if (btype == QLatin1String("se")) {
        // A long press on a learnable scene asks to learn a scene id above 0 instead of running
        // the scene.
        if (longpress && scenelearn) {
            const int sid = strToIntDef(actionv, -1);
            if (sid > 0 && d && m_row->Confirm(m_row, QStringLiteral("Are you sure?")))
                d->learnScene(sid);
        } else if (!actionv.isEmpty()) {
            if (!slgr.isEmpty())
                send(slgr, sles, slva, this);
            else
                send(QStringLiteral("0/0/0"), QStringLiteral("5.010"), actionv, this);
        }
        setStatus(true);
        // With a status group the status decides when the highlight goes; otherwise it goes after
        // a second.
        if (statusid.isEmpty())
            deselectLater();
    } else if (btype == QLatin1String("sc")) {
        if (!actionv.isEmpty())
            send(actionv, QStringLiteral("x"), actionev.isEmpty() ? QStringLiteral("x") : actionev, this);
        setStatus(true);
        deselectLater();
    } else {
        // A switch.
        if (FSelected) {
            if (unsl())
                send(unslgr, unsles, unslva, m_row);
            if (puls == 1 && pulst > 0)
                pulstimer.start(pulst);
        } else {
            if (slsl())
                send(slgr, sles, slva, m_row);
            if (puls == 0 && pulst > 0)
                pulstimer.start(qint64(pulst) * 1000);
        }
        setStatus(!FSelected);
    }
}

void TRowIcon::PulsEnd()
{
    pulstimer.stop();
    // puls 1 returns to selected after its pulse and puls 0 to unselected, sending the matching
    // telegram.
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

void TRowIcon::pollTimers()
{
    pulstimer.poll();
    m_deselect.poll();
}

void TRowIcon::resetMargins()
{
    int m = int(fgmarge);
    // Narrow design-one icons get margins of a seventh of their width: 42 px gives 6.
    if (m_row->DesignOne() && width() < int(56 * m_row->SF))
        m = width() / 7;
    m_fgMargins = QMargins(m, m, m, m);
    update();
}

void TRowIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    const QImage bg = shownBackground();
    if (!bg.isNull())
        p.drawImage(QRectF(rect()), bg);
    const QImage fg = shownForeground();
    const QRect r = rect().marginsRemoved(m_fgMargins);
    // The background fills the whole icon; the foreground is drawn inside the margins and skipped
    // when they leave no room.
    if (!fg.isNull() && !r.isEmpty())
        p.drawImage(QRectF(r), fg);
}

void TRowIcon::mousePressEvent(QMouseEvent *e)
{
    // Accepted even when refused, so the press does not reach the cell.
    e->accept();
    if (e->button() != Qt::LeftButton || readonly || !buttonEnabled)
        return;
    m_row->userActive();
    longpress = false;
    onmousedown = hovraClock::nowMs();
    ismousedown = true;
}

void TRowIcon::mouseReleaseEvent(QMouseEvent *e)
{
    e->accept();
    if (e->button() != Qt::LeftButton || readonly || !buttonEnabled)
        return;
    m_row->userActive();
    const bool was = ismousedown;
    // A press held longer than 1000 ms counts as a long press, which only scene icons use.
    if (was && hovraClock::nowMs() - onmousedown > 1000)
        longpress = true;
    ismousedown = false;
    // Clicks only when the press started on this icon and the release is inside it.
    if (was && rect().contains(e->position().toPoint()))
        IconClick();
}

void TRowIcon::leaveEvent(QEvent *)
{
    // Leaving the icon drops the press, so a release elsewhere does not click.
    ismousedown = false;
}

// ---- ThovraIconRowCell -----------------------------------------------------------------------------

ThovraIconRowCell::ThovraIconRowCell(QWidget *owner, ThovraPageComponent *pc) : ThovraBaseCell(owner, pc)
{
    if (DesignOne())
        iconmarge2 = int(12 * SF);
    leftLabel.visible = false;
    rightLabel.visible = false;
}

ThovraIconRowCell::~ThovraIconRowCell() = default;

void ThovraIconRowCell::Setextra(const QString &ee)
{
    ThovraBaseCell::Setextra(ee);
    const TColor fg = fgColor();
    // Light text when the RGB channels add up to more than 384: 0xC0 in each gives 576.
    const bool light = int((fg >> 16) & 0xFF) + int((fg >> 8) & 0xFF) + int(fg & 0xFF) > 384;
    // Reset on each call, so the confirm prompt is off unless the option says otherwise.
    m_confirmOpen = false;
    if (const KeyValue kv = findKeyValue(ee, QStringLiteral("confirm")); kv.found)
        m_confirmOpen = kv.value.trimmed() != QLatin1String("0");
    const int n = qBound(0, strToIntDef(findKeyValue(ee, QStringLiteral("nroficons")).value.trimmed(), 0), 10);
    // Icons are only ever added: a smaller count later keeps the existing ones.
    while (int(icons.size()) < n)
        icons.push_back(new TRowIcon(this));
    if (icons.empty())
        return;
    for (const QString &item : ee.split(QLatin1Char(','))) {
        const QStringList kv = item.split(QLatin1Char('='));
        if (kv.size() < 2)
            continue;
        const QString &key = kv[0];
        // Only one digit follows "icon", so icons 0 to 9 can be configured.
        if (!key.startsWith(QLatin1String("icon")) || key.size() < 5 || !key.at(4).isDigit())
            continue;
        const int d = key.at(4).digitValue();
        if (d < 0 || d >= int(icons.size()))
            continue;
        TRowIcon *ic = icons[size_t(d)];
        const QString sub = key.mid(5);
        // Joining the rest with '=' keeps values that contain an equals sign whole.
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
            ic->actionv = value;
        else if (sub == QLatin1String("gwv"))
            ic->actionv = hexToUTF8Text(value.trimmed());
        else if (sub == QLatin1String("scev"))
            ic->actionev = value;
        else if (sub == QLatin1String("svro") || sub == QLatin1String("swro") || sub == QLatin1String("shro"))
            ic->readonly = true;
        else if (sub == QLatin1String("scenelearn"))
            ic->scenelearn = ic->scenelearn || value == QLatin1String("1");
        else if (sub == QLatin1String("swpuls"))
            ic->puls = strToIntDef(value.trimmed(), -1);
        else if (sub == QLatin1String("swpulst"))
            ic->pulst = strToIntDef(value.trimmed(), 1);
    }
    if (pagecomponent)
        setEnabledChanged(pagecomponent->isEnabled());
    doLayout(this);
}

void ThovraIconRowCell::doLayout(QObject *Sender)
{
    ThovraBaseCell::doLayout(Sender);
    const int n = int(icons.size());
    if (n == 0)
        return;
    // The size is taken from all icons but spread over the visible ones: height 60, iconmarge2 12,
    // width 300, iconmarge 4 and three icons give min(36, 97 - 8) = 36.
    iconsize = qMax(0, qMin(innerHeight - 2 * iconmarge2, (width() - 2 * iconmarge) / n - 2 * iconmarge));
    std::vector<TRowIcon *> shown;
    for (TRowIcon *ic : icons)
        if (!ic->isHidden())
            shown.push_back(ic);
    const int c = int(shown.size());
    if (c == 0)
        return;
    // Spare width is split evenly, each icon centred in a slot of iconsize + gap: 300 wide, three
    // icons of 36 give a gap of 64 and x at 32, 132 and 232.
    const double gap = double(width() - iconsize * c) / c;
    const int y = (innerHeight - iconsize) / 2;
    for (int k = 0; k < c; ++k) {
        shown[size_t(k)]->setGeometry(int(k * (iconsize + gap) + gap / 2), y, iconsize, iconsize);
        shown[size_t(k)]->resetMargins();
    }
}

void ThovraIconRowCell::RefreshValues()
{
    ThovraBaseCell::RefreshValues();
    TDomus *d = domus();
    if (!d)
        return;
    QStringList asked;
    for (TRowIcon *ic : icons)
        if (!ic->statusid.isEmpty() && !asked.contains(ic->statusid)) {
            // Icons sharing a status group ask for it once.
            asked << ic->statusid;
            d->getValueForGroup(ic->statusid, this, 0);
        }
}

void ThovraIconRowCell::setValue(const QString &id, const QString &, const QString &value, int)
{
    // Every icon watching the group gets the value; groups no icon watches are ignored.
    for (TRowIcon *ic : icons)
        if (!ic->statusid.isEmpty() && ic->statusid == id)
            ic->setStatusStr(value);
}

void ThovraIconRowCell::processStatusString(const QString &group, const QString &value, const QString &ttype)
{
    ThovraBaseCell::processStatusString(group, value, ttype);
    // All groups are passed on while visible; setValue picks the matching icons.
    if (isVis())
        setValue(group, QString(), value, 0);
}

void ThovraIconRowCell::statusRouting(QStringList &statusGroups, QStringList &groupAddresses, bool &allStatus,
                                      bool &allGroupAddresses) const
{
    ThovraBaseCell::statusRouting(statusGroups, groupAddresses, allStatus, allGroupAddresses);
    for (TRowIcon *ic : icons)
        if (!ic->statusid.isEmpty())
            statusGroups << ic->statusid;
}

void ThovraIconRowCell::setEnabledChanged(bool e)
{
    ThovraBaseCell::setEnabledChanged(e);
    // Each icon re-tints as enabled or disabled.
    for (TRowIcon *ic : icons)
        ic->setButtonEnabled(e);
}

void ThovraIconRowCell::unsetAllGotoPages()
{
    for (TRowIcon *ic : icons)
        ic->unsetGotoPage();
}

void ThovraIconRowCell::pollTimers()
{
    for (TRowIcon *ic : icons)
        ic->pollTimers();
}
