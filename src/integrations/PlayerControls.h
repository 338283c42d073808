#pragma once
// The compact player: previous, play/pause, next, mute and volume of one audio player,
// optionally with the now-playing line above and a full-screen button. It is a widget of its
// own, made from a page component (its option "udn" names the player), so a list page's
// player cell and a photo page's icon host the same thing: the host routes status records to
// processStatusString and calls refreshValues; the widget asks the controller and sends the
// commands itself.

#include "Controller.h"
#include "PlayerStatus.h"
#include "Records.h"
#include "StatusRouter.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class PageComponent;
class PlayerButton;
class TrackBar;

class PlayerControls : public QWidget, public IValueCell, public IStatusTarget
{
    Q_OBJECT
public:
    struct Parts
    {
        bool text = false;       // the now-playing line above the buttons
        bool fullScreen = false; // a full-screen button
    };
    PlayerControls(QWidget *parent, PageComponent *pc, Parts parts);
    ~PlayerControls() override;

    // The height the widget wants at a width.
    int preferredHeight() const;
    std::shared_ptr<PlayerState> state() const { return m_state; }

    // Status routing (IStatusTarget): only the player's own two groups are taken.
    void processStatusString(const QString &group, const QString &value, const QString &ttype) override;
    void processGroupString(const QString &, const QString &, const QString &) override {}
    // A value answer (IValueCell).
    void setValue(const QString &id, const QString &eis, const QString &value, int tag) override;
    // Asks the device for the player's status.
    void refreshValues();
    // The host's colour for pictures and text in the classic design (0: the design's own).
    void setTextColor(Rgba c);
    // Disabled hosts show the offline overlay too.
    void setHostEnabled(bool e);
    bool offlineShown() const;

    // The full-screen button was pressed.
    std::function<void()> onFullScreen;
    // The user did something (the host stays awake).
    std::function<void()> onUserActive;

    PlayerButton *previousButton = nullptr;
    PlayerButton *playButton = nullptr;
    PlayerButton *nextButton = nullptr;
    PlayerButton *muteButton = nullptr;
    PlayerButton *fullScreenButton = nullptr;
    TrackBar *volumeBar = nullptr;

    // Sends a control's write through the controller (nothing for none).
    static void send(const std::optional<PlayerCommand> &c, QObject *sender);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void showState(int what);
    void placeChildren();
    Rgba tint() const;
    void command(const std::optional<PlayerCommand> &c);

    std::shared_ptr<PlayerState> m_state;
    Parts m_parts;
    Rgba m_color = 0;
    bool m_hostEnabled = true;
    bool m_updatingVolume = false;
    QWidget *m_overlay = nullptr;
};
