/*
 * Builds the player's transport, mute and optional full-screen buttons and a volume bar around a
 * shared PlayerState keyed by the component's "udn" extra value. A click calls a state method that
 * returns an optional command; command() sends it through the Controller and then reports user
 * activity. Status records reach the state only when they match its groups. The state's changed
 * signal then drives showState, which updates only the parts flagged in its bitmask. An overlay
 * covers the controls while the player is offline or the host is disabled.
 */
#include "PlayerControls.h"

#include "Clock.h"
#include "Design.h"
#include "PageComponent.h"
#include "PlayerButton.h"
#include "TrackBar.h"
#include "Translator.h"

#include <QPainter>

namespace {

// Covers the controls of an unreachable player and keeps clicks from them.
class OfflineOverlay : public QWidget
{
public:
    explicit OfflineOverlay(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The half-transparent grey lets the controls show through, while the overlay, lying on
        // top of them, receives the clicks.
        p.fillRect(rect(), QColor(128, 128, 128, 150));
        p.setPen(Qt::white);
        p.setFont(Design::smallFont());
        p.drawText(rect(), Qt::AlignCenter, translate(QStringLiteral("Player offline")));
    }
};

} // namespace

// Without a page component the udn is empty, so refreshValues asks the device for nothing.
PlayerControls::PlayerControls(QWidget *parent, PageComponent *pc, Parts parts)
    : QWidget(parent), m_state(std::make_shared<PlayerState>(pc ? pc->getExtraValue(QStringLiteral("udn"), true)
                                                                 : QString())),
      m_parts(parts)
{
    previousButton = new PlayerButton(this, QStringLiteral("sonosprevious"));
    playButton = new PlayerButton(this, QStringLiteral("sonosplay"));
    nextButton = new PlayerButton(this, QStringLiteral("sonosnext"));
    muteButton = new PlayerButton(this, QStringLiteral("sonosspeaker"));
    if (parts.fullScreen) {
        fullScreenButton = new PlayerButton(this, QStringLiteral("sonosfull"));
        fullScreenButton->onClick = [this] {
            if (onFullScreen)
                onFullScreen();
        };
    }
    volumeBar = new TrackBar(this);
    volumeBar->setMaximum(100);
    volumeBar->setReportOnRelease(true);
    volumeBar->onChange = [this] {
        // m_updatingVolume is set while showState moves the bar, so a volume coming from the
        // device is not sent back as a command.
        if (!m_updatingVolume)
            command(m_state->setVolume(int(volumeBar->value() + 0.5), Clock::nowMs()));
    };
    playButton->onClick = [this] { command(m_state->togglePlay(Clock::nowMs())); };
    previousButton->onClick = [this] { command(m_state->previous(Clock::nowMs())); };
    nextButton->onClick = [this] { command(m_state->next(Clock::nowMs())); };
    muteButton->onClick = [this] { command(m_state->toggleMute(Clock::nowMs())); };
    m_overlay = new OfflineOverlay(this);
    m_overlay->hide();
    connect(m_state.get(), &PlayerState::changed, this, &PlayerControls::showState);
    // ~0 sets every bit, so the first pass covers the controls, the online state and the texts.
    showState(~0);
}

PlayerControls::~PlayerControls()
{
    if (Controller *d = Controller::instance())
        d->removeAllSenders(this);
}

int PlayerControls::preferredHeight() const
{
    const int row = Design::px(44);
    // With text the height is a 30-unit line, two 44-unit rows and 4 more, which is 122 units;
    // without text it is one row plus 4, which is 48 units.
    return (m_parts.text ? Design::px(30) + row + row : row) + Design::px(4);
}

void PlayerControls::send(const std::optional<PlayerCommand> &c, QObject *sender)
{
    // A state method that produced no command (nullopt) leads to nothing being sent.
    if (!c)
        return;
    if (Controller *d = Controller::instance())
        d->setValueForGroup(c->group, QString(), c->value, sender);
}

void PlayerControls::command(const std::optional<PlayerCommand> &c)
{
    send(c, this);
    // onUserActive fires even when no command was produced.
    if (onUserActive)
        onUserActive();
}

void PlayerControls::processStatusString(const QString &group, const QString &value, const QString &)
{
    // Empty values are dropped before the group match, so a blank record never changes the state.
    if (!value.isEmpty() && m_state->matchesGroup(group))
        m_state->take(value, Clock::nowMs());
}

void PlayerControls::setValue(const QString &id, const QString &, const QString &value, int)
{
    // A line of a multi-get answer is handled like a status record keyed by its id.
    processStatusString(id, value, QString());
}

void PlayerControls::refreshValues()
{
    if (m_state->udn().isEmpty())
        return;
    if (Controller *d = Controller::instance())
        d->getValueForGroup(m_state->refreshGroup(), this, 0);
}

void PlayerControls::setTextColor(Rgba c)
{
    m_color = c;
    showState(~0);
}

void PlayerControls::setHostEnabled(bool e)
{
    m_hostEnabled = e;
    // Only the online part is redrawn; a disabled host shows the offline overlay even when the
    // player is online.
    showState(PlayerState::Online);
}

bool PlayerControls::offlineShown() const
{
    return !m_overlay->isHidden();
}

Rgba PlayerControls::tint() const
{
    // In design type 1 a non-zero view text colour overrides the host's colour; otherwise an unset
    // colour (0) falls back to opaque black.
    if (Design::getDesignType() == 1 && Design::viewTextColor() != 0)
        return Design::viewTextColor();
    return m_color ? m_color : 0xFF000000;
}

void PlayerControls::showState(int what)
{
    const PlayerState &s = *m_state;
    const Rgba c = tint();
    // The tint is reapplied on every call whatever the bits are; fullScreenButton is null when
    // that part is off, hence the check.
    for (PlayerButton *b : {previousButton, playButton, nextButton, muteButton, fullScreenButton})
        if (b)
            b->setTint(c);
    if (what & PlayerState::Controls) {
        playButton->setPicture(s.flags.playing ? QStringLiteral("sonospause") : QStringLiteral("sonosplay"));
        previousButton->setDimmed(!s.flags.previousAvailable);
        nextButton->setDimmed(!s.flags.nextAvailable);
        muteButton->setPicture(s.muted ? QStringLiteral("sonosmute") : QStringLiteral("sonosspeaker"));
        m_updatingVolume = true;
        volumeBar->setValue(s.volume);
        m_updatingVolume = false;
    }
    if (what & PlayerState::Online) {
        const bool offline = !s.online || !m_hostEnabled;
        m_overlay->setVisible(offline);
        // raise() puts the overlay above the buttons and the bar, so it takes their clicks.
        if (offline)
            m_overlay->raise();
    }
    if (what & PlayerState::Texts)
        update();
}

void PlayerControls::resizeEvent(QResizeEvent *)
{
    placeChildren();
}

void PlayerControls::placeChildren()
{
    const int row = Design::px(44);
    const int button = Design::px(36);
    int y = m_parts.text ? Design::px(30) : 0;
    const int w = width();
    auto place = [&](QWidget *b, int x) { b->setGeometry(x, y + (row - button) / 2, button, button); };
    if (m_parts.text) {
        // Transport in the middle of the first row, the full-screen button at its end; mute
        // and volume on the second row.
        const int gap = Design::px(16);
        // The three transport buttons are centred. For example, with width 300 and px as identity:
        // (300 - 108 - 32) / 2 = 80, so they sit at 80, 132 and 184.
        const int left = (w - 3 * button - 2 * gap) / 2;
        place(previousButton, left);
        place(playButton, left + button + gap);
        place(nextButton, left + 2 * (button + gap));
        if (fullScreenButton)
            place(fullScreenButton, w - button);
        y += row;
        place(muteButton, 0);
        volumeBar->setGeometry(button + Design::px(10), y, qMax(0, w - button - Design::px(10)), row);
    } else {
        place(previousButton, 0);
        place(playButton, button + Design::px(4));
        place(nextButton, 2 * (button + Design::px(4)));
        place(muteButton, 3 * (button + Design::px(4)) + Design::px(8));
        // The compact row steps 40 units per button (px as identity) with an extra 8 before mute,
        // so the volume bar starts at 4 * 40 + 8 = 168.
        int x = 4 * (button + Design::px(4)) + Design::px(8);
        int end = w;
        if (fullScreenButton) {
            end -= button;
            place(fullScreenButton, end);
        }
        // The volume bar's width is clamped at zero, so a narrow widget never gets a negative
        // geometry.
        volumeBar->setGeometry(x, y, qMax(0, end - x - Design::px(4)), row);
    }
    // The overlay follows every resize so it always covers the whole widget.
    m_overlay->setGeometry(rect());
}

void PlayerControls::paintEvent(QPaintEvent *)
{
    // The compact form has no text line, so nothing is painted here.
    if (!m_parts.text)
        return;
    QPainter p(this);
    p.setPen(QColor::fromRgba(tint()));
    p.setFont(Design::valueFont());
    const QRect line(0, 0, width(), Design::px(30));
    // Device text is drawn as it is, never as markup.
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(m_state->cellLine(), Qt::ElideRight, line.width()));
}
