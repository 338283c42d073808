#pragma once
// How the main window behaves on a desk and on a wall: it remembers its geometry and state
// (full screen included), opens as the command line asks, turns a maximised window into the
// borderless full screen with its close/restore/minimise buttons, can be a kiosk that only a
// PIN releases, slides away to the screen edge it touches when another program is used (a
// 3-pixel strip stays) and back when the pointer touches it, snaps to the screen edges, sends
// every frame back to its first page after a time without use, and tells the connection when
// it is in the background.

#include "WindowArguments.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <functional>

class QLabel;
class QMainWindow;
class QScreen;
class Controller;

class WindowStates : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<void()> hideMenu;
        // Closes what lies over the pages (popup windows, cell popups, full-screen views) and
        // sends every frame back to its first page.
        std::function<void()> returnToFirstPages;
        // The full-screen buttons' "close".
        std::function<void()> closeWindow;
        std::function<void(bool)> fullScreenChanged;
    };

    WindowStates(QMainWindow *window, Controller &controller, Hooks hooks);
    ~WindowStates() override;

    // At start: the stored geometry and state (a geometry off every screen moves onto the
    // primary one), then the command line's wishes.
    void restoreFromSettings();
    void applyArguments(const WindowArguments &arguments);
    // Stores the geometry and state in the settings (at shutdown): the normal geometry of a
    // full-screen, maximised, minimised or slid-away window, and state 9 for full screen.
    void storeInSettings();
    // The window was shown (the first time starts the timers and the full screen asked for).
    void windowShown();
    void setClosing() { m_closing = true; }

    bool isKiosk() const { return m_kiosk; }
    const QString &kioskPinHash() const { return m_kioskPinHash; }
    bool isFullScreen() const { return m_fullScreen; }
    bool isAutoHiding() const { return m_autoHiding; }
    QRect savedGeometry() const { return m_saved; }
    void setToFullScreen(bool fullScreen);
    // Kiosk: the status icon leaves full screen after the kiosk PIN.
    void kioskStatusIconClicked();

    // Slides the window to the screen edge it touches (3 pixels stay); back.
    void autoHide();
    void autoShow();

    // User activity: a click, a key, the wheel, a resize, a layout change, an alert.
    void userActive();
    // An alert arrived: it counts as activity and brings a slid-away window back.
    void alertReceived();
    // The checks run only while they can do something: the auto-hide check while auto-hide is
    // on, the inactivity check while the account returns to its pages. Called when the
    // settings or the layout changed.
    void updateTimers();
    // The 5-second inactivity check (public for tests, which drive the clock).
    void inactivityTick();
    // Whether this program is the foreground application. Without a window manager a kiosk
    // counts as always in front: nothing else can be.
    bool isActiveApplication() const;
    // The full-screen buttons (tests).
    QLabel *fullScreenButton(const QString &name) const;
    // How the timers are set (tests and the benchmark).
    QTimer &hideTimer() { return m_hideTimer; }
    QTimer &inactiveTimer() { return m_inactiveTimer; }
    // Placement (auto-hide, snapping, --position) is possible: not on Wayland.
    bool canPlace() const { return m_canPlace; }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QScreen *windowScreen() const;
    QRect screenArea() const;
    bool isNormalState() const;
    void saveGeometry();
    void setNormalGeometry(const QRect &r);
    void updateFullScreenButtons();
    void hideTimerTick();
    void maximizeCheck();
    void snapToEdges();
    void applicationStateChanged(bool active);
    void returnToFirstPages();

    QMainWindow *m_window;
    Controller &m_controller;
    Hooks m_hooks;
    bool m_canPlace = true;
    bool m_kiosk = false;
    QString m_kioskPinHash;
    bool m_openFullScreen = false;
    bool m_fullScreen = false;
    bool m_settingSize = false;
    bool m_closing = false;
    bool m_firstShow = true;
    bool m_previousActive = false;
    bool m_returned = false; // the pages went back in this idle period
    bool m_snapQueued = false;
    QRect m_saved;        // frame position and client size (as stored in the settings)
    QRect m_savedClient;  // the client area, for coming back from full screen within a run
    enum class Edge { None, Top, Left, Right, Bottom };
    Edge m_hiddenAt = Edge::None;
    bool m_autoHiding = false;
    QSize m_minimumSize;
    int m_sizeConstraint = 0; // QLayout::SizeConstraint while slid away
    qint64 m_hiddenTime = 0;
    qint64 m_lastUserActive = 0;
    QTimer m_hideTimer;
    QTimer m_inactiveTimer;
    QTimer m_maximizeTimer;
    QTimer m_showTimer;
    QPointer<QLabel> m_closeButton, m_normalButton, m_minimizeButton;
};
