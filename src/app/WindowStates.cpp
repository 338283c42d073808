/*
 * Drives the main window's geometry and state for its whole run. restoreFromSettings and then
 * applyArguments set the start geometry, windowShown starts the timers on the first show, and
 * storeInSettings writes the result back at shutdown. Between these, an event filter on the window
 * and on the whole application records user activity, queues edge snapping, turns a maximised
 * window into full screen and brings a slid-away window back. Periodic timers check for auto-hide
 * and inactivity. m_saved and m_savedClient hold the geometry to come back to. m_settingSize marks
 * the class's own resizes and moves, so they are neither saved nor snapped.
 */
#include "WindowStates.h"

#include "Clock.h"
#include "Connector.h"
#include "Controller.h"
#include "Design.h"
#include "Dialogs.h"
#include "LocalImageCache.h"
#include "Log.h"
#include "Platform.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QPixmap>
#include <QScreen>

namespace {
constexpr int kStrip = 3;          // pixels of a slid-away window that stay on the screen
constexpr int kSnapDistance = 50;  // a window edge this near a screen edge snaps to it
// The interval at which the auto-hide check polls whether another application is in front.
constexpr int kHideCheckMs = 250;
constexpr int kInactivityCheckMs = 5000;
// The delay after the window becomes maximised before it is turned into full screen.
constexpr int kMaximizeCheckMs = 50;
// The delay between the pointer entering the strip, or the application becoming active, and the
// window sliding back.
constexpr int kShowDelayMs = 250;
constexpr qint64 kNoShowAfterHideMs = 1000;
// Used only when the account's return time is below 1: the pages then return after this many
// seconds in the background.
constexpr qint64 kBackgroundReturnSeconds = 30;
} // namespace

WindowStates::WindowStates(QMainWindow *window, Controller &controller, Hooks hooks)
    : QObject(window), m_window(window), m_controller(controller), m_hooks(std::move(hooks))
{
    // Wayland gives no control over window positions, so every move-based feature checks
    // m_canPlace.
    if (platform::isWayland()) {
        m_canPlace = false;
        writeLog(QStringLiteral("Wayland: auto-hide, snapping to the screen edges and --position are off"));
    }
    // Starts the idle time at construction, so the first inactivity check does not see the whole
    // time since the clock's zero point.
    m_lastUserActive = Clock::nowMs();
    m_hideTimer.setInterval(kHideCheckMs);
    connect(&m_hideTimer, &QTimer::timeout, this, &WindowStates::hideTimerTick);
    m_inactiveTimer.setInterval(kInactivityCheckMs);
    connect(&m_inactiveTimer, &QTimer::timeout, this, &WindowStates::inactivityTick);
    m_maximizeTimer.setSingleShot(true);
    m_maximizeTimer.setInterval(kMaximizeCheckMs);
    connect(&m_maximizeTimer, &QTimer::timeout, this, &WindowStates::maximizeCheck);
    m_showTimer.setSingleShot(true);
    connect(&m_showTimer, &QTimer::timeout, this, &WindowStates::autoShow);
    m_window->installEventFilter(this);
    // The application-wide filter sees input to every widget, including popups and dialogs, so any
    // click or key anywhere counts as activity.
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { applicationStateChanged(state == Qt::ApplicationActive); });
}

WindowStates::~WindowStates()
{
    // Removes the application-wide filter installed in the constructor. The filter on the window
    // needs no removal step here.
    qApp->removeEventFilter(this);
}

QScreen *WindowStates::windowScreen() const
{
    QScreen *s = m_window->screen();
    return s ? s : QGuiApplication::primaryScreen();
}

QRect WindowStates::screenArea() const
{
    const QScreen *s = windowScreen();
    // Used only when there is no screen at all. The 1280x800 fallback keeps the size and placement
    // arithmetic working.
    return s ? s->availableGeometry() : QRect(0, 0, 1280, 800);
}

bool WindowStates::isNormalState() const
{
    return !(m_window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

void WindowStates::saveGeometry()
{
    // pos() is the frame position of a top-level window, paired with the client size. This is the
    // form the settings store.
    m_saved = QRect(m_window->pos(), m_window->size());
    // Left invalid while the window is hidden. Restoring then falls back to
    // setNormalGeometry(m_saved).
    m_savedClient = m_window->isVisible() ? m_window->geometry() : QRect();
}

void WindowStates::setNormalGeometry(const QRect &r)
{
    m_window->resize(r.size());
    if (m_canPlace)
        m_window->move(r.topLeft());
}

// ---- Start and end ----------------------------------------------------------------------------

void WindowStates::restoreFromSettings()
{
    const AppSettings &p = m_controller.prefs;
    m_settingSize = true;
    const QRect area = screenArea();
    // A non-positive stored size means nothing was stored yet, so the default 400x650 is used. It
    // is then bounded by the screen area, so 400x650 on a 1280x600 area becomes 400x600.
    QSize size(p.windowWidth > 0 ? p.windowWidth : 400, p.windowHeight > 0 ? p.windowHeight : 650);
    m_window->resize(size.boundedTo(area.size()));
    // A negative left or top means no stored position, and the window manager places the window.
    if (m_canPlace && p.windowLeft >= 0 && p.windowTop >= 0) {
        const QRect wanted(QPoint(p.windowLeft, p.windowTop), m_window->size());
        bool onScreen = false;
        for (const QScreen *s : QGuiApplication::screens())
            onScreen = onScreen || s->availableGeometry().intersects(wanted);
        if (onScreen) {
            m_window->move(wanted.topLeft());
        } else if (const QScreen *s = QGuiApplication::primaryScreen()) {
            // Left on a screen that is no longer attached: onto the primary one, centred.
            const QRect a = s->availableGeometry();
            QRect r(QPoint(), m_window->size());
            r.moveCenter(a.center());
            // The clamp keeps the title bar reachable when the window is larger than the area. For
            // example, a 900-high window on a 600-high area centres at top -150, and the clamp
            // moves it to the area's top.
            m_window->move(std::max(r.left(), a.left()), std::max(r.top(), a.top()));
        }
    }
    saveGeometry();
    // Full screen is only requested here. windowShown turns it on after the first show, when the
    // window exists on its screen.
    if (p.windowState == 9 || p.windowState == 2)
        m_openFullScreen = true;
    else if (p.windowState == 1)
        m_window->setWindowState(Qt::WindowMinimized);
    m_settingSize = false;
}

void WindowStates::applyArguments(const WindowArguments &a)
{
    m_settingSize = true;
    const QRect area = screenArea();
    // The size is bounded by the screen area and then raised to the minimum size. A --size larger
    // than the screen ends up as the screen area.
    if (a.size)
        m_window->resize(a.size->boundedTo(area.size()).expandedTo(m_window->minimumSize()));
    if (a.position != WindowPosition::None && !m_canPlace) {
        writeLog(QStringLiteral("--position is not used on Wayland"));
    } else if (a.position != WindowPosition::None) {
        const QSize s = m_window->size();
        // Example with an area of 0,0 1920x1040 and a window of 400x650: centreX is 760 and
        // centreY is qRound(195.0), which is 195. Right gives x 1520, and bottom gives y 390.
        const int centreX = area.left() + qRound((area.width() - s.width()) / 2.0);
        const int centreY = area.top() + qRound((area.height() - s.height()) / 2.0);
        QPoint at;
        switch (a.position) {
        case WindowPosition::Center: at = QPoint(centreX, centreY); break;
        case WindowPosition::Left: at = QPoint(area.left(), centreY); break;
        case WindowPosition::Right: at = QPoint(area.left() + area.width() - s.width(), centreY); break;
        case WindowPosition::Top: at = QPoint(centreX, area.top()); break;
        case WindowPosition::Bottom: at = QPoint(centreX, area.top() + area.height() - s.height()); break;
        case WindowPosition::None: break;
        }
        m_window->move(at);
    }
    switch (a.state) {
    case WantedWindowState::Normal:
        // An explicit size or position cancels a full screen restored from the settings.
        m_openFullScreen = false;
        m_window->setWindowState(Qt::WindowNoState);
        break;
    case WantedWindowState::Maximized: m_openFullScreen = true; break;
    case WantedWindowState::Minimized: m_window->setWindowState(Qt::WindowMinimized); break;
    case WantedWindowState::Unchanged: break;
    }
    if (a.kiosk) {
        m_kiosk = true;
        m_kioskPinHash = a.kioskPinHash;
        // A kiosk always opens full screen, whatever the state options asked for.
        m_openFullScreen = true;
    }
    // Makes the argument geometry the one that full screen and auto-hide return to.
    saveGeometry();
    m_settingSize = false;
}

void WindowStates::storeInSettings()
{
    AppSettings &p = m_controller.prefs;
    // A full-screen, maximised, minimised or slid-away window keeps m_saved, its last normal
    // geometry. Only a normal, visible-size window stores its current geometry.
    QRect r = m_saved;
    int state = 0;
    if (m_fullScreen || (m_window->windowState() & Qt::WindowMaximized))
        state = 9;
    else if (m_window->windowState() & Qt::WindowMinimized)
        state = 1;
    else if (!m_autoHiding)
        r = QRect(m_window->pos(), m_window->size());
    // Falls back to the current geometry when nothing was saved yet.
    if (r.isEmpty())
        r = QRect(m_window->pos(), m_window->size());
    p.windowState = state;
    p.windowLeft = r.left();
    p.windowTop = r.top();
    p.windowWidth = r.width();
    p.windowHeight = r.height();
}

void WindowStates::windowShown()
{
    // Every show counts as activity. Only the first one does the setup below.
    userActive();
    if (!m_firstShow)
        return;
    m_firstShow = false;
    // Initialises the inactivity check's previous state, so its first tick does not see a false
    // change of foreground.
    m_previousActive = isActiveApplication();
    updateTimers();
    if (m_openFullScreen)
        QTimer::singleShot(250, this, [this] {
            // Skips the switch if something already made the window full screen within those 250
            // ms.
            if (!m_fullScreen)
                setToFullScreen(true);
        });
}

void WindowStates::updateTimers()
{
    // No timers run before the first show. windowShown calls this once m_firstShow is cleared.
    if (m_firstShow)
        return;
    const Settings *account = m_controller.currentAccount();
    const bool returns = account && account->returnToPage > 0;
    if (!returns)
        m_inactiveTimer.stop();
    else if (!m_inactiveTimer.isActive())
        m_inactiveTimer.start();
    // The auto-hide check is stopped while the window is slid away, because there is nothing left
    // to hide.
    const bool hides = m_controller.prefs.autohide && m_canPlace && !m_autoHiding;
    if (!hides)
        m_hideTimer.stop();
    else if (!m_hideTimer.isActive())
        m_hideTimer.start();
}

// ---- Full screen ------------------------------------------------------------------------------

void WindowStates::setToFullScreen(bool fullScreen)
{
    m_settingSize = true;
    // Saves only from a plain normal window, so a maximised, slid-away or full-screen geometry
    // never replaces the one to return to.
    if (isNormalState() && !m_maximizeTimer.isActive() && !m_autoHiding && !m_fullScreen)
        saveGeometry();
    m_fullScreen = fullScreen;
    if (fullScreen) {
        if (m_hooks.hideMenu)
            m_hooks.hideMenu();
        m_window->showFullScreen();
        // Without a window manager nobody else makes the window as large as the screen.
        if (!platform::hasWindowManager())
            if (const QScreen *s = windowScreen())
                m_window->setGeometry(s->geometry());
    } else {
        m_window->showNormal();
        // The client area: the window manager adds its frame again only later, so a frame
        // position would put the window lower by its title bar.
        if (m_canPlace && m_savedClient.isValid())
            m_window->setGeometry(m_savedClient);
        else
            setNormalGeometry(m_saved);
    }
    m_settingSize = false;
    writeLog(fullScreen ? QStringLiteral("Full screen on") : QStringLiteral("Full screen off"));
    if (m_hooks.fullScreenChanged)
        m_hooks.fullScreenChanged(fullScreen);
    // Removes the buttons on leaving full screen and places them on entering it.
    updateFullScreenButtons();
}

void WindowStates::maximizeCheck()
{
    // A window maximised by the user or the window manager is turned into full screen. Both this
    // and the WindowStateChange handler skip it if it is already full screen.
    if ((m_window->windowState() & Qt::WindowMaximized) && !m_fullScreen)
        setToFullScreen(true);
}

void WindowStates::updateFullScreenButtons()
{
    // The buttons exist only in full screen, only with the setting on, and never in a kiosk, where
    // they would let the user leave without the PIN.
    const bool shown = m_controller.prefs.fullScreenButtons && !m_kiosk && m_fullScreen;
    if (!shown) {
        // Deleting through the QPointer objects nulls them, so the next call creates the buttons
        // anew.
        delete m_closeButton.data();
        delete m_normalButton.data();
        delete m_minimizeButton.data();
        return;
    }
    const double gsf = Design::scaleFactor();
    // Example: a scale factor of 1 gives qRound(33.33), which is 33 pixels. A factor of 1.5 gives
    // 50.
    const int side = qRound(50 * gsf * 2.0 / 3.0);
    const auto make = [&](QPointer<QLabel> &button, const char *name, double offset) {
        if (!button) {
            button = new QLabel(m_window);
            button->setObjectName(QLatin1String(name));
            button->setCursor(Qt::PointingHandCursor);
            button->installEventFilter(this);
            if (const LocalImageCache *images = LocalImageCache::instance())
                button->setPixmap(QPixmap::fromImage(images->getResourceImage(QLatin1String(name), QSize(side, side))));
            button->setScaledContents(true);
        }
        // The buttons are placed from the right edge at this call, so a resize re-places them.
        // With a factor of 1 and a 1920-wide window, close sits at x 1880, restore at 1840 and
        // minimise at 1800, all at y 6.
        button->setGeometry(m_window->width() - qRound(gsf * offset), qRound(gsf * 6), side, side);
        button->show();
        button->raise();
    };
    make(m_closeButton, "BBclose", 40);
    make(m_normalButton, "BBnorm", 80);
    make(m_minimizeButton, "BBmin", 120);
}

QLabel *WindowStates::fullScreenButton(const QString &name) const
{
    // Returns null when the buttons are not shown, or when no button has that name.
    for (const QPointer<QLabel> &b : {m_closeButton, m_normalButton, m_minimizeButton})
        if (b && b->objectName() == name)
            return b;
    return nullptr;
}

// ---- Kiosk ------------------------------------------------------------------------------------

void WindowStates::kioskStatusIconClicked()
{
    // A kiosk without a PIN hash leaves full screen at once.
    if (m_kioskPinHash.isEmpty())
        return setToFullScreen(false);
    // Leaves full screen only if the callback reports the PIN as allowed. Anything else keeps the
    // kiosk.
    askPIN(this, m_kioskPinHash, [this](bool allowed) {
        if (allowed)
            setToFullScreen(false);
    });
}

bool WindowStates::isActiveApplication() const
{
    if (QGuiApplication::applicationState() == Qt::ApplicationActive)
        return true;
    return m_kiosk && !platform::hasWindowManager();
}

// ---- Auto-hide and snapping -------------------------------------------------------------------

void WindowStates::hideTimerTick()
{
    if (!m_controller.prefs.autohide || m_autoHiding || !m_canPlace)
        return;
    // Hides only a normal, non-full-screen window while another application is in front, and not
    // while a maximise is waiting for maximizeCheck.
    if (isNormalState() && !m_fullScreen && !m_maximizeTimer.isActive() && !isActiveApplication())
        autoHide();
}

void WindowStates::applicationStateChanged(bool active)
{
    // Updates the timers first, so the checks follow the new state before the window moves.
    updateTimers();
    if (active) {
        if (Connector *c = m_controller.connector())
            c->setBackground(false);
        // Becoming active brings a slid-away window back after the same delay that the pointer
        // entering uses.
        if (m_autoHiding)
            m_showTimer.start(kShowDelayMs);
        return;
    }
    // While the program is closing, losing focus neither changes the connection nor hides the
    // window.
    if (m_closing)
        return;
    if (Connector *c = m_controller.connector())
        c->setBackground(true);
    // When auto-hide is on, losing focus hides the window at once instead of waiting for the next
    // poll.
    if (m_controller.prefs.autohide)
        autoHide();
}

// The window becomes a 3-pixel strip along the edge it touches, without frame and above the
// others. (Moving it off the screen instead would not do: window managers keep a part of a
// window on the screen, openbox a tenth of it.) The pages are hidden meanwhile, so they are
// not laid out for a strip.
void WindowStates::autoHide()
{
    if (m_autoHiding || m_fullScreen || !m_canPlace || !isNormalState())
        return;
    saveGeometry();
    const QRect f = m_window->frameGeometry();
    const QRect s = screenArea();
    QRect strip;
    // The edges are tried in this order, so a window in the top-left corner slides to the top.
    // Example with an area of 0,0 1920x1040 and a frame at (1500,200) of 420x600: its right edge
    // is 1919, which is at least s.right() 1919, so the strip starts at x 1917 and is 3 pixels
    // wide and 600 high.
    if (f.top() <= s.top()) {
        m_hiddenAt = Edge::Top;
        strip = QRect(f.left(), s.top(), f.width(), kStrip);
    } else if (f.left() <= s.left()) {
        m_hiddenAt = Edge::Left;
        strip = QRect(s.left(), f.top(), kStrip, f.height());
    } else if (f.right() >= s.right()) {
        m_hiddenAt = Edge::Right;
        // QRect::right() is left + width - 1, hence the + 1. Otherwise the strip would end one
        // pixel inside the area.
        strip = QRect(s.right() + 1 - kStrip, f.top(), kStrip, f.height());
    } else if (f.bottom() >= s.bottom()) {
        m_hiddenAt = Edge::Bottom;
        strip = QRect(f.left(), s.bottom() + 1 - kStrip, f.width(), kStrip);
    } else {
        return; // in the middle of the screen: stays where it is
    }
    m_autoHiding = true;
    m_settingSize = true;
    if (QWidget *content = m_window->centralWidget())
        content->hide();
    if (QLayout *l = m_window->layout()) {
        // The layout constraint and the minimum size are set aside so the window can shrink to 3
        // pixels. autoShow puts both back.
        m_sizeConstraint = int(l->sizeConstraint());
        l->setSizeConstraint(QLayout::SetNoConstraint);
    }
    m_minimumSize = m_window->minimumSize();
    m_window->setMinimumSize(1, 1);
    platform::setFrameless(m_window, true);
    platform::setStayOnTop(m_window, true);
    m_window->setGeometry(strip);
    m_settingSize = false;
    // The hide time lets autoShow refuse to slide back within kNoShowAfterHideMs.
    m_hiddenTime = Clock::nowMs();
    updateTimers();
}

void WindowStates::autoShow()
{
    if (!m_autoHiding)
        return;
    const qint64 since = Clock::nowMs() - m_hiddenTime;
    if (since < kNoShowAfterHideMs) {
        // Touched right after sliding away: back once the second is over.
        m_showTimer.start(int(kNoShowAfterHideMs - since));
        return;
    }
    m_settingSize = true;
    // Undoes autoHide's steps: frame, stacking, minimum size and layout first. After that comes
    // the geometry, and the pages are shown last, so they are laid out once at full size.
    platform::setFrameless(m_window, false);
    platform::setStayOnTop(m_window, false);
    m_window->setMinimumSize(m_minimumSize);
    if (QLayout *l = m_window->layout())
        l->setSizeConstraint(QLayout::SizeConstraint(m_sizeConstraint));
    if (m_savedClient.isValid())
        m_window->setGeometry(m_savedClient);
    else
        setNormalGeometry(m_saved);
    if (QWidget *content = m_window->centralWidget())
        content->show();
    m_settingSize = false;
    m_autoHiding = false;
    m_hiddenAt = Edge::None;
    updateTimers();
    m_window->raise();
    m_window->activateWindow();
}

void WindowStates::snapToEdges()
{
    // Cleared first, so the move made below can queue the next snap. That next snap finds the
    // window already at the edge and only saves the geometry.
    m_snapQueued = false;
    if (m_autoHiding || m_fullScreen || m_settingSize || !isNormalState() || !m_canPlace)
        return;
    if (m_controller.prefs.autoSnap) {
        const QRect f = m_window->frameGeometry();
        const QRect s = screenArea();
        QPoint to = f.topLeft();
        // Example: a frame at left 30 in an area at left 0 gives 30 < 50, so it snaps to x 0. A
        // frame at right 1880 with an area right of 1919 gives 1880 > 1869, so x becomes 1920
        // minus the width. The left edge is checked first.
        if (f.left() - s.left() < kSnapDistance)
            to.setX(s.left());
        else if (f.right() > s.right() - kSnapDistance)
            to.setX(s.right() + 1 - f.width());
        if (f.top() - s.top() < kSnapDistance)
            to.setY(s.top());
        else if (f.bottom() > s.bottom() - kSnapDistance)
            to.setY(s.bottom() + 1 - f.height());
        if (to != f.topLeft())
            m_window->move(to);
    }
    // Saves even when nothing snapped or auto-snap is off, so a window the user moved keeps its
    // new place.
    saveGeometry();
}

// ---- Inactivity -------------------------------------------------------------------------------

void WindowStates::userActive()
{
    m_lastUserActive = Clock::nowMs();
    // A new idle period starts, so the pages may return once more after it.
    m_returned = false;
}

void WindowStates::alertReceived()
{
    userActive();
    if (m_autoHiding)
        m_showTimer.start(0);
}

void WindowStates::inactivityTick()
{
    const bool active = isActiveApplication();
    const qint64 now = Clock::nowMs();
    // The idle time of a window that has just gone into the background is counted from that
    // moment, not from the last click.
    if (m_previousActive && !active)
        m_lastUserActive = now;
    const Settings *account = m_controller.currentAccount();
    // Without an account the limit is 60 seconds. Idle time is counted in whole seconds.
    const int limit = account ? account->returnToPageTime : 60;
    const qint64 idle = (now - m_lastUserActive) / 1000;
    // Example: a limit of 120 with the last activity 125 s ago gives 125 > 120, so it is due. With
    // a limit below 1, the pages return only after more than 30 s in the background.
    const bool due = limit >= 1 ? idle > limit : (!m_previousActive && idle > kBackgroundReturnSeconds);
    // Once per time without use: nothing changes by going back again, and the pages must not
    // be reset every half minute while the window stays in the background.
    if (due && !m_returned) {
        m_returned = true;
        // Restarts the idle count. m_returned then blocks further returns until userActive clears
        // it.
        m_lastUserActive = now;
        if (account && account->returnToPage > 0 && m_controller.layout)
            returnToFirstPages();
    }
    // Updated last, so the next tick can detect the change from foreground to background.
    m_previousActive = active;
}

void WindowStates::returnToFirstPages()
{
    if (m_hooks.returnToFirstPages)
        m_hooks.returnToFirstPages();
}

// ---- Events -----------------------------------------------------------------------------------

bool WindowStates::eventFilter(QObject *watched, QEvent *e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        userActive();
        break;
    default:
        break;
    }
    // The full-screen labels have no click signal. A release on one of them is taken here and
    // consumed by returning true.
    if (e->type() == QEvent::MouseButtonRelease && watched->isWidgetType()) {
        QWidget *w = static_cast<QWidget *>(watched);
        if (w == m_closeButton) {
            if (m_hooks.closeWindow)
                m_hooks.closeWindow();
            return true;
        }
        if (w == m_normalButton) {
            setToFullScreen(false);
            return true;
        }
        if (w == m_minimizeButton) {
            setToFullScreen(false);
            // Leaves full screen first, then minimises 750 ms later.
            QTimer::singleShot(750, this, [this] { m_window->showMinimized(); });
            return true;
        }
    }
    // The handling that follows applies only to the main window's own events.
    if (watched != m_window)
        return false;
    switch (e->type()) {
    case QEvent::WindowStateChange:
        // Only starts the timer. maximizeCheck checks again 50 ms later, so a maximise that is
        // undone at once causes no full screen.
        if ((m_window->windowState() & Qt::WindowMaximized) && !m_fullScreen)
            m_maximizeTimer.start();
        break;
    case QEvent::Resize:
        userActive();
        if (m_fullScreen)
            updateFullScreenButtons();
        // Saves only resizes that the user made to a visible, normal window. The class's own
        // resizes, the strip and full screen leave m_saved alone.
        if (!m_settingSize && !m_autoHiding && !m_fullScreen && isNormalState() && m_window->isVisible())
            saveGeometry();
        break;
    case QEvent::Move:
        // m_snapQueued lets a burst of Move events queue one snap. The singleShot with 0 delay
        // runs it after the current events have been handled.
        if (!m_snapQueued && !m_settingSize && !m_autoHiding && m_window->isVisible()) {
            m_snapQueued = true;
            QTimer::singleShot(0, this, &WindowStates::snapToEdges);
        }
        break;
    case QEvent::Enter:
        // Touching the 3-pixel strip brings the window back after kShowDelayMs.
        if (m_autoHiding)
            m_showTimer.start(kShowDelayMs);
        break;
    default:
        break;
    }
    // Returns false, so every event still reaches its target.
    return false;
}
