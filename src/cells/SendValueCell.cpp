/*
 * Reads a button row's option text into flags and targets, then turns a click into at most one
 * action and a press and release into a timed pulse. setExtra must run first, because it fills the
 * fields that selectCell, doAction, press and release read. A click passes through selectCell, an
 * optional question and a 250 ms deadline timer to doAction, which takes the first case that
 * applies: stop demo, open a target, menu, account, scene, or a plain send. Pulse cells send on
 * press instead, and their release value waits until pulsMin has passed and is forced at pulsMax.
 * The deadline timers fire only when pollTimers runs.
 */
#include "SendValueCell.h"

#include "Clock.h"
#include "PageComponent.h"
#include "Helpers.h"

#include <QMouseEvent>

namespace {
// An option that is present and not switched off ("0", "false").
bool flagOption(const QString &opts, const char *key)
{
    // Without the key the option is off.
    const KeyValue kv = findKeyValue(opts, QLatin1String(key));
    if (!kv.found)
        return false;
    // After trimming, only "0" or a case-insensitive "false" switch it off; an empty value counts
    // as on, so "confirm=" turns confirmation on.
    const QString v = kv.value.trimmed();
    return v != QLatin1String("0") && v.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}
} // namespace

// Each deadline timer holds its callback from construction. Clearing pulsDown in the longest-pulse
// callback means the later mouse release finds no pulse running and counts no long push.
SendValueCell::SendValueCell(QWidget *owner, PageComponent *pc)
    : BaseCell(owner, pc), m_action([this] { doAction(); }), m_pulsMinTimer([this] { sendRelease(); }),
      m_pulsMaxTimer([this] {
          // Held to the longest pulse: the release goes out and the button counts as released.
          pulsDown = false;
          sendRelease();
      })
{
}

void SendValueCell::setExtra(const QString &e)
{
    BaseCell::setExtra(e);
    // The value type, then the options from the sixth character on.
    setEis(e.left(5));
    // Text of five characters or fewer has no options, so every option below falls back to its
    // default.
    const QString opts = e.size() > 5 ? e.mid(5) : QString();
    // A plain substring test: "left" anywhere, even inside another option's value, puts the image
    // on the left.
    rightImage = !opts.contains(QLatin1String("left"));
    const int iconId = strToIntDef(findKeyValue(opts, QStringLiteral("IconID")).value, 0);
    int iconNr = -1;
    // Items are split on commas. An item starting with "IM" gives the three characters after it as
    // the icon number, e.g. "IM012" gives 12. The last such item wins, and an unreadable number
    // gives -1.
    for (const QString &item : opts.split(QLatin1Char(',')))
        if (item.startsWith(QLatin1String("IM")))
            iconNr = strToIntDef(item.mid(2, 3), -1);
    const bool inv = findKeyValue(opts, QStringLiteral("IInv")).found;
    // The icon is set only for a positive IconID and only while no icon image exists, so applying
    // the options again keeps the first icon.
    if (iconId > 0 && !iconImage)
        setIcon(!rightImage, iconNr, iconId, inv);
    confirmb = flagOption(opts, "confirm");
    // The stop cell a demonstration adds carries "stopDemo=1" as its whole option text, with no
    // value type in front: look for it in the whole text.
    stopDemo = flagOption(opts, "stopdemo") || e.startsWith(QLatin1String("stopdemo=1"));
    puls = flagOption(opts, "puls");
    // Unlike the flags read by flagOption, only the exact value "1" turns scene learning on.
    sceneLearn = findKeyValue(opts, QStringLiteral("scenelearn")).value.trimmed() == QLatin1String("1");
    // -1 means no jump. 0 is a valid target, because doAction tests for >= 0.
    gotoAccount = strToIntDef(findKeyValue(opts, QStringLiteral("gotoAccount")).value, -1);
    gotoMenu = strToIntDef(findKeyValue(opts, QStringLiteral("gotoMenu")).value, -1);
    sceneId = strToIntDef(findKeyValue(opts, QStringLiteral("sceneID")).value, 0);
    // pulsMin and pulsMax keep their previous values when the key is missing or the value does not
    // parse, since the old value is the default.
    if (const KeyValue kv = findKeyValue(opts, QStringLiteral("pulsMin")); kv.found)
        pulsMin = strToFloatDef(kv.value, pulsMin);
    if (const KeyValue kv = findKeyValue(opts, QStringLiteral("pulsMax")); kv.found)
        pulsMax = strToFloatDef(kv.value, pulsMax);
    upValue = findKeyValue(opts, QStringLiteral("upValue")).value;
    upGroup = findKeyValue(opts, QStringLiteral("upGroup")).value;
    upEis = expandEIS(findKeyValue(opts, QStringLiteral("upEIS")).value);
    // The url option holds hex text decoded to UTF-8. An empty or blank value leaves openUrls
    // empty, so doAction opens nothing.
    const QString hex = findKeyValue(opts, QStringLiteral("url")).value.trimmed();
    openUrls = hex.isEmpty() ? QString() : hexToUTF8Text(hex);
    animationType = sceneId > 0 ? 2 : 1;
}

void SendValueCell::selectCell(QObject *Sender)
{
    if (!selectBase(Sender))
        return;
    // A linked click in the scenes editor takes precedence over both confirmation and action.
    if (onLinkedClick) {
        onLinkedClick();
        return;
    }
    if (confirmb) {
        // A pulse asked its question when it was pressed; its answer starts the action.
        if (!puls)
            confirm(this, QStringLiteral("Are you sure?"), [this](bool yes) {
                if (yes)
                    m_action.start(250);
            });
        return;
    }
    // The action is deferred 250 ms through m_action and runs from pollTimers once it is due.
    m_action.start(250);
}

bool SendValueCell::doLongTap(double, double)
{
    // Only a scene cell with learning on takes the long tap. longPush is set just around the
    // direct doAction call so that the call takes the learn branch.
    if (!sceneLearn || sceneId <= 0)
        return false;
    longPush = true;
    doAction();
    longPush = false;
    return true;
}

void SendValueCell::doAction()
{
    if (!isEnabled || !pageComponent)
        return;
    Controller *d = controller();
    if (!d)
        return;
    // The checks below form a priority order, and a cell with several targets acts only on the
    // first one present. For example, gotoMenu=3 together with gotoAccount=2 opens menu 3.
    if (stopDemo) {
        if (d->onGotoAccount)
            d->onGotoAccount(d->prefs.accountNumber);
        return;
    }
    if (!openUrls.isEmpty()) {
        openConfiguredTarget(openUrls);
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
    // A pulse cell already sent its value on press through startPulse, so the click sends nothing
    // more here.
    if (puls)
        return;
    if (sceneId > 0) {
        if (sceneLearn && longPush) {
            // The scene id is copied, so the answer uses the id that was asked about even if the
            // options change while the question is open.
            const int scene = sceneId;
            confirm(this, QStringLiteral("Please confirm learn scenario."), [this, scene](bool yes) {
                if (Controller *c = controller(); yes && c)
                    c->learnScene(scene);
            });
            return;
        }
        // A scene is sent with fixed group and type strings and the scene id as value, instead of
        // the component's send group.
        d->setValueForGroup(QStringLiteral("0/0/0"), QStringLiteral("5.010"), QString::number(sceneId), this);
        return;
    }
    d->setValueForGroup(pageComponent->sendGroup, m_eis, pageComponent->value, this);
}

// ---- Press, release and pulses ------------------------------------------------------------------

void SendValueCell::press()
{
    // The press time and pulsDown are recorded for every cell, not only pulse cells, so release
    // can measure the hold.
    startDown = Clock::nowMs();
    pulsDown = true;
    longPush = false;
    if (!puls || !isEnabled || doNotSelectCell || !pageComponent)
        return;
    if (confirmb) {
        // The question takes the release: once confirmed, the pulse runs its shortest length
        // and the click's action follows.
        confirm(this, QStringLiteral("Are you sure?"), [this](bool yes) {
            // The answer arrives after the button is up, so the button counts as released. release
            // then measures the hold from startDown, and that time includes the question.
            pulsDown = false;
            if (!yes)
                return;
            startPulse();
            m_action.start(250);
        });
        return;
    }
    startPulse();
}

void SendValueCell::startPulse()
{
    if (!pageComponent)
        return;
    // A pulse that is still running is closed with its release value before the new press value
    // goes out, so press and release values stay paired.
    if (m_pulseActive)
        sendRelease();
    if (Controller *d = controller())
        d->setValueForGroup(pageComponent->sendGroup, m_eis, pageComponent->value, this);
    // The flag is set even without a controller, so a later release still stops the timers.
    m_pulseActive = true;
    m_pulsMaxTimer.stop();
    m_pulsMinTimer.stop();
    // pulsMax is in seconds and is rounded to milliseconds, e.g. 2.5 gives 2500 ms. Zero or less
    // sets no upper limit.
    if (pulsMax > 0)
        m_pulsMaxTimer.start(qint64(pulsMax * 1000 + 0.5));
    // When the button is already up (a confirmed pulse or a very quick tap), release runs now and
    // waits out pulsMin.
    if (!pulsDown)
        release();
}

void SendValueCell::release()
{
    const qint64 held = Clock::nowMs() - startDown;
    // A hold longer than 1000 ms counts as a long push, but only while pulsDown is still set.
    if (pulsDown && held > 1000)
        longPush = true;
    pulsDown = false;
    // Nothing is done without a running pulse, or when the shortest-pulse timer already waits to
    // send the release.
    if (!m_pulseActive || m_pulsMinTimer.isActive())
        return;
    // The release value waits for the shortest pulse length.
    const qint64 minMs = pulsMin > 0 ? qint64(pulsMin * 1000 + 0.5) : 0;
    // Example: pulsMin 0.5 and a 200 ms hold start the timer with 300 ms, while a 700 ms hold
    // sends the release now.
    if (held >= minMs)
        sendRelease();
    else
        m_pulsMinTimer.start(minMs - held);
}

void SendValueCell::sendRelease()
{
    // Both timers stop first, so neither sends a second release; a repeated call then returns at
    // the flag test.
    m_pulsMinTimer.stop();
    m_pulsMaxTimer.stop();
    if (!m_pulseActive)
        return;
    m_pulseActive = false;
    // Without both an up group and an up value, the pulse ends with nothing sent.
    if (upGroup.isEmpty() || upValue.isEmpty())
        return;
    if (Controller *d = controller())
        d->setValueForGroup(upGroup, upEis, upValue, this);
}

qint64 SendValueCell::pulseDueMs() const
{
    // The shortest-pulse timer is reported first when both run; -1 means that neither runs.
    if (m_pulsMinTimer.isActive())
        return m_pulsMinTimer.remaining();
    return m_pulsMaxTimer.isActive() ? m_pulsMaxTimer.remaining() : -1;
}

void SendValueCell::pollTimers()
{
    // The deadline timers fire only from here.
    m_action.poll();
    m_pulsMinTimer.poll();
    m_pulsMaxTimer.poll();
}

void SendValueCell::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        press();
    BaseCell::mousePressEvent(e);
}

void SendValueCell::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        release();
    BaseCell::mouseReleaseEvent(e);
}

void SendValueCell::leaveEvent(QEvent *e)
{
    // Leaving the cell while pressed counts as a release, so a pulse still ends when the mouse
    // button comes up outside the cell.
    if (pulsDown)
        release();
    BaseCell::leaveEvent(e);
}
