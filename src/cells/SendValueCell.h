#pragma once
// A button row that sends a fixed value, activates or learns a scene, sends a press/release
// pulse, opens a web address or program, switches the account or opens a menu.

#include "BaseCell.h"
#include "CellValueFormat.h"
#include "DeadlineTimer.h"
#include "OpenTarget.h"

class SendValueCell : public BaseCell
{
    Q_OBJECT
public:
    SendValueCell(QWidget *owner, PageComponent *pc);

    void setExtra(const QString &e) override;
    void selectCell(QObject *Sender) override;
    // The action of a confirmed click (the first that applies).
    void doAction();
    // A long press from outside the cell (a floor-plan icon held for a second): the same as
    // holding the cell itself, so a scene asks whether to learn.
    bool doLongTap(double x, double y) override;

    // Runs what is due at the clock's time: the delayed action and the pulse timers. The Qt
    // timers call it; tests call it after moving the clock.
    void pollTimers();
    // Pressing and releasing the button (mouse, or a test).
    void press();
    // Sends the press value and starts the pulse's timers.
    void startPulse();
    void release();

    bool stopDemo = false;
    bool confirmb = false;
    int sceneId = 0;
    bool longPush = false;
    bool sceneLearn = false;
    bool puls = false;
    qint64 startDown = 0;
    bool pulsDown = false;
    double pulsMin = 0;
    double pulsMax = 0;
    QString upEis;
    QString upGroup;
    QString upValue;
    QString openUrls;
    int gotoAccount = -1;
    int gotoMenu = -1;
    bool rightImage = true;
    // In the scenes editor a click reports the cell's item to its list instead of acting.
    std::function<void()> onLinkedClick;

    // While a pulse runs: its press value went out and its release value has not.
    bool pulseActive() const { return m_pulseActive; }
    qint64 pulseDueMs() const;

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    void sendRelease();
    DeadlineTimer m_action;
    DeadlineTimer m_pulsMinTimer;
    DeadlineTimer m_pulsMaxTimer;
    bool m_pulseActive = false;
};
