/*
 * Turns a tap on the cell into one action chosen from its option text. That action stops a
 * demonstration, opens a configured target, goes to a menu or an account, learns or sends a scene,
 * or sends the page component's value to its group. Setextra parses the options once, and
 * SelectCell asks for confirmation and then starts DoAction 250 ms later. Pulse cells send instead
 * on press and send an optional release value afterwards; two deadline timers keep the held time
 * between pulsMin and pulsMax seconds. pollTimers drives all three timers.
 */
#include "hovraSendValueCell.h"

#include "Clock.h"
#include "ThovraPageComponent.h"
#include "hovraBase.h"

#include <QMouseEvent>

namespace {
// An option that is present and not switched off ("0", "false").
bool flagOption(const QString &opts, const char *key)
{
    // A missing key gives false, and "0" or "false" in any case also gives false. Every other
    // value, an empty one included, counts as on.
    const KeyValue kv = findKeyValue(opts, QLatin1String(key));
    if (!kv.found)
        return false;
    const QString v = kv.value.trimmed();
    return v != QLatin1String("0") && v.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}
} // namespace

ThovraSendValueCell::ThovraSendValueCell(QWidget *owner, ThovraPageComponent *pc)
    : ThovraBaseCell(owner, pc), m_action([this] { DoAction(); }), m_pulsMinTimer([this] { sendRelease(); }),
      m_pulsMaxTimer([this] {
          // Held to the longest pulse: the release goes out and the button counts as released.
          pulsDown = false;
          sendRelease();
      })
{
}

void ThovraSendValueCell::Setextra(const QString &e)
{
    ThovraBaseCell::Setextra(e);
    // The value type, then the options from the sixth character on.
    SetEIS(e.left(5));
    // With five characters or fewer there are no options, and every flag below then falls back to
    // its default.
    const QString opts = e.size() > 5 ? e.mid(5) : QString();
    // The image sits on the right unless "left" appears anywhere in the options.
    rightImage = !opts.contains(QLatin1String("left"));
    const int iconId = strToIntDef(findKeyValue(opts, QStringLiteral("IconID")).value, 0);
    int iconNr = -1;
    // An item such as "IM012" gives icon number 12. When several items start with "IM", the last
    // one wins.
    for (const QString &item : opts.split(QLatin1Char(',')))
        if (item.startsWith(QLatin1String("IM")))
            iconNr = strToIntDef(item.mid(2, 3), -1);
    const bool inv = findKeyValue(opts, QStringLiteral("IInv")).found;
    // An icon is set only for a positive IconID, and only when iconim is not already set.
    if (iconId > 0 && !iconim)
        setIcon(!rightImage, iconNr, iconId, inv);
    confirmb = flagOption(opts, "confirm");
    // The stop cell a demonstration adds carries "stopdemo=1" as its whole option text, with no
    // value type in front: look for it in the whole text.
    stopdemo = flagOption(opts, "stopdemo") || e.startsWith(QLatin1String("stopdemo=1"));
    puls = flagOption(opts, "puls");
    // Unlike the flags above, scene learning needs the value to be exactly "1".
    scenelearn = findKeyValue(opts, QStringLiteral("scenelearn")).value.trimmed() == QLatin1String("1");
    // -1 means no jump, and DoAction then skips that branch.
    gotoAccount = strToIntDef(findKeyValue(opts, QStringLiteral("gotoAccount")).value, -1);
    gotoMenu = strToIntDef(findKeyValue(opts, QStringLiteral("gotoMenu")).value, -1);
    sceneId = strToIntDef(findKeyValue(opts, QStringLiteral("sceneID")).value, 0);
    if (const KeyValue kv = findKeyValue(opts, QStringLiteral("pulsMin")); kv.found)
        pulsMin = strToFloatDef(kv.value, pulsMin);
    if (const KeyValue kv = findKeyValue(opts, QStringLiteral("pulsMax")); kv.found)
        pulsMax = strToFloatDef(kv.value, pulsMax);
    upValue = findKeyValue(opts, QStringLiteral("upValue")).value;
    upGroup = findKeyValue(opts, QStringLiteral("upGroup")).value;
    upEis = expandEIS(findKeyValue(opts, QStringLiteral("upEIS")).value);
    const QString hex = findKeyValue(opts, QStringLiteral("url")).value.trimmed();
    // The url option holds hexadecimal text that is decoded to UTF-8.
    openurls = hex.isEmpty() ? QString() : hexToUTF8Text(hex);
    animationType = sceneId > 0 ? 2 : 1;
}

void ThovraSendValueCell::SelectCell(QObject *Sender)
{
    if (!selectBase(Sender))
        return;
    if (confirmb) {
        // A pulse asked its question when it was pressed; its answer holds for the click.
        const bool yes = puls ? m_pressConfirmed : Confirm(this, QStringLiteral("Are you sure?"));
        m_pressConfirmed = false;
        if (!yes)
            return;
    }
    // The action is run by m_action 250 ms later, not here.
    m_action.start(250);
}

void ThovraSendValueCell::DoAction()
{
    if (!isEnabled || !pagecomponent)
        return;
    TDomus *d = domus();
    if (!d)
        return;
    // The checks below run in a fixed priority: demonstration stop, target, menu, account, then
    // pulse, scene and plain send. The first one that applies is the only action taken.
    if (stopdemo) {
        if (d->onGotoAccount)
            d->onGotoAccount(d->prefs.accountnr);
        return;
    }
    if (!openurls.isEmpty()) {
        openConfiguredTarget(openurls);
        return;
    }
    if (gotoMenu >= 0) {
        if (d->onGotoMenu)
            d->onGotoMenu(gotoMenu);
        return;
    }
    if (gotoAccount >= 0) {
        if (d->onGotoAccount)
            d->onGotoAccount(gotoAccount);
        return;
    }
    // A pulse cell already sent its value on press, so the click sends nothing more.
    if (puls)
        return;
    if (sceneId > 0) {
        // longpush is set by release when the button was held for more than 1000 ms.
        if (scenelearn && longpush) {
            if (Confirm(this, QStringLiteral("Please confirm learn scenario.")))
                d->learnScene(sceneId);
            return;
        }
        // The scene number goes to group 0/0/0 as type 5.010.
        d->setValueForGroup(QStringLiteral("0/0/0"), QStringLiteral("5.010"), QString::number(sceneId), this);
        return;
    }
    d->setValueForGroup(pagecomponent->sendgroup, FEIS, pagecomponent->value, this);
}

// ---- Press, release and pulses ------------------------------------------------------------------

void ThovraSendValueCell::press()
{
    // The start time and the down state are recorded for every cell, so release can detect a long
    // push even on cells that do not pulse.
    startDown = hovraClock::nowMs();
    pulsDown = true;
    longpush = false;
    if (!puls || !isEnabled || doNotSelectCell || !pagecomponent)
        return;
    m_pressConfirmed = false;
    if (confirmb) {
        // The question takes the release: the pulse then runs its shortest length.
        const bool yes = Confirm(this, QStringLiteral("Are you sure?"));
        // The dialog took the release, so the button counts as up. The release call at the end
        // then ends the pulse, waiting for pulsMin if needed.
        pulsDown = false;
        if (!yes)
            return;
        m_pressConfirmed = true;
    }
    // A new press during a pulse first ends the earlier pulse, which sends its release value.
    if (m_pulseActive)
        sendRelease();
    if (TDomus *d = domus())
        d->setValueForGroup(pagecomponent->sendgroup, FEIS, pagecomponent->value, this);
    m_pulseActive = true;
    m_pulsMaxTimer.stop();
    m_pulsMinTimer.stop();
    if (pulsMax > 0)
        m_pulsMaxTimer.start(qint64(pulsMax * 1000 + 0.5));
    if (!pulsDown)
        release();
}

void ThovraSendValueCell::release()
{
    const qint64 held = hovraClock::nowMs() - startDown;
    if (pulsDown && held > 1000)
        longpush = true;
    pulsDown = false;
    // Nothing happens when no pulse is running or when the minimum timer is already waiting to
    // send.
    if (!m_pulseActive || m_pulsMinTimer.isActive())
        return;
    // The release value waits for the shortest pulse length.
    const qint64 minMs = pulsMin > 0 ? qint64(pulsMin * 1000 + 0.5) : 0;
    // With pulsMin 0.3 and a hold of 100 ms, the release goes out 200 ms later through
    // m_pulsMinTimer.
    if (held >= minMs)
        sendRelease();
    else
        m_pulsMinTimer.start(minMs - held);
}

void ThovraSendValueCell::sendRelease()
{
    // Both timers stop and m_pulseActive is cleared, so the release value goes out once per pulse
    // whichever path gets here first.
    m_pulsMinTimer.stop();
    m_pulsMaxTimer.stop();
    if (!m_pulseActive)
        return;
    m_pulseActive = false;
    // The release value is sent only when both upGroup and upValue are set.
    if (upGroup.isEmpty() || upValue.isEmpty())
        return;
    if (TDomus *d = domus())
        d->setValueForGroup(upGroup, upEis, upValue, this);
}

qint64 ThovraSendValueCell::pulseDueMs() const
{
    // The result is the time left on the minimum timer first, then on the maximum timer, or -1
    // when neither is running.
    if (m_pulsMinTimer.isActive())
        return m_pulsMinTimer.remaining();
    return m_pulsMaxTimer.isActive() ? m_pulsMaxTimer.remaining() : -1;
}

void ThovraSendValueCell::pollTimers()
{
    m_action.poll();
    m_pulsMinTimer.poll();
    m_pulsMaxTimer.poll();
}

void ThovraSendValueCell::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        press();
    ThovraBaseCell::mousePressEvent(e);
}

void ThovraSendValueCell::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        release();
    ThovraBaseCell::mouseReleaseEvent(e);
}

void ThovraSendValueCell::leaveEvent(QEvent *e)
{
    // Leaving the cell while it is held counts as a release.
    if (pulsDown)
        release();
    ThovraBaseCell::leaveEvent(e);
}
