/*
 * Builds the full-screen player on top of its parent widget and keeps it sized to the parent
 * through an event filter. Each button or bar calls a PlayerState method that may return a
 * command, and command() sends it through the Controller with the view as sender. PlayerState's
 * changed signal calls showState with a bit mask that picks what to refresh: pictures, the seek
 * fraction, the cover request, panel rows or the offline overlays. A one-second timer moves the
 * state's position forward. Cover art is requested with getSonosImage and arrives in
 * answerReceived.
 */
#include "PlayerFullView.h"

#include "Clock.h"
#include "Design.h"
#include "ImageCell.h"
#include "LocalImageCache.h"
#include "PlayerButton.h"
#include "TrackBar.h"
#include "Translator.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

QColor qc(Rgba c)
{
    return QColor::fromRgba(c);
}

Rgba panelBackground()
{
    const Rgba c = Design::pageBackgroundColor();
    // The design's page colour is forced opaque, so 0x00336699 becomes 0xFF336699; a zero colour
    // means the design has none, and white is used.
    return c ? (c | 0xFF000000u) : 0xFFFFFFFFu;
}

// A text drawn by its owner's paint code: plain text, cut to fit.
void drawLine(QPainter &p, const QRect &r, const QString &text, const QFont &f, Qt::Alignment a)
{
    p.setFont(f);
    // Text that is too wide is cut at the right with an ellipsis, and it is always centred
    // vertically whatever alignment is passed.
    p.drawText(r, a | Qt::AlignVCenter, QFontMetrics(f).elidedText(text, Qt::ElideRight, r.width()));
}

// A translucent grey cover that reads "Player offline". Two of them lie over the cover area and
// the controls area, and showState shows both when the state is offline.
class Overlay : public QWidget
{
public:
    explicit Overlay(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128, 170));
        p.setPen(Qt::white);
        p.setFont(Design::valueFont());
        p.drawText(rect(), Qt::AlignCenter, translate(QStringLiteral("Player offline")));
    }
};

// A row of a panel: a picture and a name, the whole row clickable.
class FavouriteRow : public QWidget
{
public:
    // The row height is fixed at 50 px in design units, and the whole row shows a hand cursor.
    FavouriteRow(QWidget *parent, const PlayerFavourite &f, Rgba color) : QWidget(parent), m_favourite(f), m_color(color)
    {
        setFixedHeight(Design::px(50));
        setCursor(Qt::PointingHandCursor);
    }
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const int s = Design::px(28);
        // The picture depends on whether the favourite is a playlist. It is drawn only when the
        // image cache exists; the name is drawn either way.
        if (const LocalImageCache *cache = LocalImageCache::instance())
            p.drawImage(QRect(Design::px(10), (height() - s) / 2, s, s),
                        cache->imageNamedOfColor(m_favourite.playlist ? QStringLiteral("sonosqueue")
                                                                      : QStringLiteral("sonosfavorite"),
                                                 m_color, QSize(s, s), devicePixelRatioF()));
        p.setPen(qc(m_color));
        drawLine(p, rect().adjusted(Design::px(50), 0, -Design::px(10), 0), m_favourite.name, Design::cellFont(),
                 Qt::AlignLeft);
        p.fillRect(QRect(Design::px(10), height() - 1, width() - Design::px(20), 1), QColor(128, 128, 128, 60));
    }
    // The click counts only if the button is released inside the row, so dragging off the row
    // cancels it.
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (rect().contains(e->position().toPoint()) && onClick)
            onClick();
    }

private:
    PlayerFavourite m_favourite;
    Rgba m_color;
};

} // namespace

// A room: name, in-group toggle (not for the player itself), and for rooms in the group their
// mute and volume.
struct PlayerFullView::RoomRow : public QWidget
{
    // The row's height is driven by the animation on every frame; show() decides between animating
    // and setting the height at once.
    RoomRow(QWidget *parent, Rgba color) : QWidget(parent), color(color)
    {
        toggle = new PlayerButton(this);
        mute = new PlayerButton(this);
        volume = new TrackBar(this);
        volume->setMaximum(100);
        volume->setReportOnRelease(true);
        heightAnimation.setDuration(200);
        QObject::connect(&heightAnimation, &QVariantAnimation::valueChanged, this,
                         [this](const QVariant &v) { setFixedHeight(v.toInt()); });
    }
    void show(const PlayerRoom &r, bool animate)
    {
        // Group membership is read before `room` is overwritten, because the animation runs only
        // when membership flips.
        const bool wasIn = room.inGroup;
        room = r;
        // The room marked first gets no in-group toggle; mute and volume appear only for rooms in
        // the group.
        toggle->setVisible(!r.first);
        toggle->setPicture(r.inGroup ? QStringLiteral("minz") : QStringLiteral("plusz"));
        mute->setPicture(r.muted ? QStringLiteral("sonosmute") : QStringLiteral("sonosspeaker"));
        mute->setVisible(r.inGroup);
        volume->setVisible(r.inGroup);
        volume->setValue(r.volume);
        for (PlayerButton *b : {toggle, mute})
            b->setTint(color);
        // A row is 100 px tall in the group (name row plus volume row) and 50 px outside it. For
        // example, a room joining the group grows from 50 to 100 px over 200 ms. Without animation
        // the height is set directly, unless an animation is still running, so a value update does
        // not cut a slide short.
        const int target = Design::px(r.inGroup ? 100 : 50);
        if (animate && wasIn != r.inGroup) {
            heightAnimation.stop();
            heightAnimation.setStartValue(height());
            heightAnimation.setEndValue(target);
            heightAnimation.start();
        } else if (heightAnimation.state() != QAbstractAnimation::Running) {
            setFixedHeight(target);
        }
        update();
    }
    void resizeEvent(QResizeEvent *) override
    {
        // The first 50 px row holds the name with the toggle at its right end. The second row
        // holds mute on the left and the volume bar, from 52 px in to 10 px before the right edge.
        const int b = Design::px(32), row = Design::px(50);
        toggle->setGeometry(width() - b - Design::px(10), (row - b) / 2, b, b);
        mute->setGeometry(Design::px(10), row + (row - b) / 2, b, b);
        volume->setGeometry(Design::px(52), row, qMax(0, width() - Design::px(62)), row);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(qc(color));
        // The name stops 60 px short of the right edge, which leaves room for the toggle.
        drawLine(p, QRect(Design::px(10), 0, width() - Design::px(60), Design::px(50)), room.name, Design::cellFont(),
                 Qt::AlignLeft);
        p.fillRect(QRect(Design::px(10), height() - 1, width() - Design::px(20), 1), QColor(128, 128, 128, 60));
    }

    PlayerRoom room;
    Rgba color;
    PlayerButton *toggle, *mute;
    TrackBar *volume;
    QVariantAnimation heightAnimation;
};

void PlayerSeekBar::setFraction(double f)
{
    // A non-finite fraction becomes 0 and any other is clamped to 0–1; an unchanged value skips
    // the repaint.
    f = std::clamp(std::isfinite(f) ? f : 0.0, 0.0, 1.0);
    if (f == m_fraction)
        return;
    m_fraction = f;
    update();
}

void PlayerSeekBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int h = Design::px(4);
    // The 4 px track is centred vertically and drawn in the bar's colour at low alpha. The played
    // part uses the design's accent colour when it is nonzero, and otherwise the bar's colour.
    const QRectF track(0, (height() - h) / 2.0, width(), h);
    p.setPen(Qt::NoPen);
    QColor back = qc(color);
    back.setAlpha(60);
    p.setBrush(back);
    p.drawRoundedRect(track, h / 2.0, h / 2.0);
    const Rgba accent = Design::accentColor();
    p.setBrush(qc(accent ? accent : color));
    p.drawRoundedRect(QRectF(track.x(), track.y(), track.width() * m_fraction, h), h / 2.0, h / 2.0);
}

void PlayerSeekBar::mousePressEvent(QMouseEvent *e)
{
    // The raw click x and the bar width go to the handler, which turns them into a position.
    // showState disables the bar when the track is not seekable, and Qt sends no presses to a
    // disabled widget.
    if (onSeek)
        onSeek(e->position().x(), width());
}

PlayerFullView::PlayerFullView(QWidget *parent, std::shared_ptr<PlayerState> state)
    : QWidget(parent), m_state(std::move(state))
{
    setAutoFillBackground(false);
    // Creates a child button that starts with the given picture.
    auto button = [this](const char *picture) { return new PlayerButton(this, QLatin1String(picture)); };
    closeButton = button("popupclose");
    favouritesButton = button("sonosfavorite");
    roomsButton = button("sonosrooms");
    shuffleButton = button("sonosshuffle");
    previousButton = button("sonosprevious");
    playButton = button("sonosplay");
    nextButton = button("sonosnext");
    repeatButton = button("sonosrepeat");
    muteButton = button("sonosspeaker");
    volumeBar = new TrackBar(this);
    volumeBar->setMaximum(100);
    volumeBar->setReportOnRelease(true);
    seekBar = new PlayerSeekBar(this);

    // Each click stamps its own time through Clock::nowMs when it runs, not when it is wired up.
    const auto now = [] { return Clock::nowMs(); };
    closeButton->onClick = [this] {
        if (onClose)
            onClose();
    };
    // Pressing the button of the panel that is shown closes it. Pressing the other button opens
    // that panel, and slideIn hides the first one.
    favouritesButton->onClick = [this] { favouritesShown() ? hidePanels() : showFavourites(); };
    roomsButton->onClick = [this] { roomsShown() ? hidePanels() : showRooms(); };
    shuffleButton->onClick = [this, now] { command(m_state->toggleShuffle(now())); };
    previousButton->onClick = [this, now] { command(m_state->previous(now())); };
    playButton->onClick = [this, now] { command(m_state->togglePlay(now())); };
    nextButton->onClick = [this, now] { command(m_state->next(now())); };
    repeatButton->onClick = [this, now] { command(m_state->cycleRepeat(now())); };
    muteButton->onClick = [this, now] { command(m_state->toggleMute(now())); };
    // showState sets the bar while m_updating is true, so a value coming from the device is not
    // sent back as a command. The value is rounded to the nearest whole number, so 42.5 becomes
    // 43.
    volumeBar->onChange = [this, now] {
        if (!m_updating)
            command(m_state->setVolume(int(volumeBar->value() + 0.5), now()));
    };
    seekBar->onSeek = [this, now](double x, int w) { command(m_state->seek(x, w, now())); };

    // The panels: a header with the title, and a scrolling list.
    auto makePanel = [this](QVBoxLayout *&list) {
        auto *panel = new QWidget(this);
        panel->setAutoFillBackground(true);
        QPalette pal = panel->palette();
        pal.setColor(QPalette::Window, qc(panelBackground()));
        panel->setPalette(pal);
        auto *outer = new QVBoxLayout(panel);
        outer->setContentsMargins(0, Design::px(56), 0, 0);
        auto *scroll = new QScrollArea(panel);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *inner = new QWidget;
        inner->setAutoFillBackground(false);
        list = new QVBoxLayout(inner);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(0);
        list->addStretch(1);
        scroll->setWidget(inner);
        scroll->viewport()->setAutoFillBackground(false);
        outer->addWidget(scroll);
        panel->hide();
        return panel;
    };
    m_favouritesPanel = makePanel(m_favouritesList);
    m_roomsPanel = makePanel(m_roomsList);
    // The filter on the panels paints their headers; see eventFilter.
    for (QWidget *panel : {m_favouritesPanel, m_roomsPanel})
        panel->installEventFilter(this);

    m_overlayCover = new Overlay(this);
    m_overlayControls = new Overlay(this);

    m_tick.setInterval(1000);
    // Moves the state's position forward by one second; the state's changed signal then triggers
    // the repaint.
    connect(&m_tick, &QTimer::timeout, this, [this] { m_state->advance(1000); });
    m_tick.start();
    connect(m_state.get(), &PlayerState::changed, this, &PlayerFullView::showState);
    // Starts at the parent's size and follows it through eventFilter from then on.
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    buildFavourites();
    buildRooms();
    // All bits are set, so every part is shown once at start.
    showState(~0);
}

PlayerFullView::~PlayerFullView()
{
    // Pending answers, such as a cover still being fetched, stop reaching this view once it is
    // gone.
    if (Controller *d = Controller::instance())
        d->removeAllSenders(this);
}

Rgba PlayerFullView::textColor() const
{
    const Rgba c = Design::viewTextColor();
    // A zero design colour means none, and black is used.
    return c ? c : 0xFF000000u;
}

void PlayerFullView::command(const std::optional<PlayerCommand> &c)
{
    // A command is sent only when the state produced one, but onUserActive fires for every control
    // use, including ones that send nothing.
    if (c)
        if (Controller *d = Controller::instance())
            d->setValueForGroup(c->group, QString(), c->value, this);
    if (onUserActive)
        onUserActive();
}

bool PlayerFullView::eventFilter(QObject *o, QEvent *e)
{
    if (o == parent() && e->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // Paints the title of a panel's header. Returning true consumes the Paint event, so the panel
    // does nothing else with it. The rooms title is the group's name, or "Rooms" when the name is
    // empty. The title starts 60 px in, past the close button, and stops 110 px before the right
    // edge.
    if ((o == m_favouritesPanel || o == m_roomsPanel) && e->type() == QEvent::Paint) {
        // The panel's header: its title and the way back.
        QWidget *panel = static_cast<QWidget *>(o);
        QPainter p(panel);
        p.setPen(qc(textColor()));
        const QString title = o == m_favouritesPanel ? translate(QStringLiteral("Favourites"))
                              : m_state->groupName.isEmpty() ? translate(QStringLiteral("Rooms"))
                                                             : m_state->groupName;
        drawLine(p, QRect(Design::px(60), 0, panel->width() - Design::px(170), Design::px(56)), title,
                 Design::headerFont(), Qt::AlignLeft);
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void PlayerFullView::showState(int what)
{
    const PlayerState &s = *m_state;
    const Rgba c = textColor();
    // Tints are applied on every call, whatever the mask says.
    for (PlayerButton *b : {playButton, previousButton, nextButton, shuffleButton, repeatButton, muteButton,
                            favouritesButton, roomsButton, closeButton})
        b->setTint(c);
    seekBar->color = c;
    if (what & PlayerState::Controls) {
        playButton->setPicture(s.flags.playing ? QStringLiteral("sonospause") : QStringLiteral("sonosplay"));
        previousButton->setDimmed(!s.flags.previousAvailable);
        nextButton->setDimmed(!s.flags.nextAvailable);
        shuffleButton->setVisible(s.flags.shuffle != PlayerFlags::Shuffle::Hidden);
        shuffleButton->setDimmed(s.flags.shuffle != PlayerFlags::Shuffle::On);
        repeatButton->setVisible(s.flags.repeat != PlayerFlags::Repeat::Hidden);
        repeatButton->setPicture(s.flags.repeat == PlayerFlags::Repeat::One ? QStringLiteral("sonosrepeat1")
                                                                             : QStringLiteral("sonosrepeat"));
        repeatButton->setDimmed(s.flags.repeat == PlayerFlags::Repeat::Off);
        muteButton->setPicture(s.muted ? QStringLiteral("sonosmute") : QStringLiteral("sonosspeaker"));
        // Guards volumeBar->onChange against sending this value back as a command.
        m_updating = true;
        volumeBar->setValue(s.volume);
        m_updating = false;
        seekBar->setEnabled(s.flags.seekable);
    }
    if (what & (PlayerState::Position | PlayerState::Controls))
        seekBar->setFraction(s.duration > 0 ? double(s.position) / double(s.duration) : 0.0);
    if (what & PlayerState::Image)
        requestCover();
    if (what & PlayerState::Favourites)
        buildFavourites();
    if (what & PlayerState::Rooms)
        buildRooms();
    if (what & PlayerState::GroupName)
        m_roomsPanel->update();
    if (what & PlayerState::Online) {
        m_overlayCover->setVisible(!s.online);
        m_overlayControls->setVisible(!s.online);
        // The overlays are raised so they lie above the buttons and bars beneath them.
        m_overlayCover->raise();
        m_overlayControls->raise();
    }
    // The title lines and times are painted in paintEvent, so every change repaints.
    update();
}

void PlayerFullView::requestCover()
{
    const QString url = m_state->image;
    // An unchanged URL keeps the current cover and any request already pending.
    if (url == m_coverUrl)
        return;
    m_coverUrl = url;
    // An answer still on its way belongs to the previous picture: it must not land after this.
    Controller *d = Controller::instance();
    // Removing the view as sender drops the old picture's pending answer before a new request is
    // made.
    if (d)
        d->removeAllSenders(this);
    // URLs of seven characters or fewer, or ones ImageCell does not fetch, clear the cover at
    // once.
    if (url.size() <= 7 || !ImageCell::isFetchable(url)) {
        parseImage(QByteArray());
        return;
    }
    if (d)
        d->getSonosImage(url.trimmed(), this);
}

void PlayerFullView::answerReceived(int toDo, bool ok, int, const QString &, const QByteArray &data, int,
                                    const QString &)
{
    // Only answers tagged 55 are handled; a failed one clears the cover.
    if (toDo == 55)
        parseImage(ok ? data : QByteArray());
}

void PlayerFullView::parseImage(const QByteArray &data)
{
    // Empty bytes, or more than ImageCell::kMaxImageBytes, give a null cover.
    m_cover = data.isEmpty() || data.size() > ImageCell::kMaxImageBytes ? QImage()
                                                                        : LocalImageCache::parseDataToBitmap(data);
    update();
}

// Rebuilds every row on each call. Each row captures its index and plays favourite i when clicked,
// then closes the panels. m_rowsMade counts every row ever made.
void PlayerFullView::buildFavourites()
{
    for (QWidget *w : m_favouriteRows)
        delete w;
    m_favouriteRows.clear();
    const Rgba c = textColor();
    for (int i = 0; i < int(m_state->favourites.size()); ++i) {
        auto *row = new FavouriteRow(m_favouritesList->parentWidget(), m_state->favourites[size_t(i)], c);
        row->onClick = [this, i] {
            command(m_state->playFavourite(i, Clock::nowMs()));
            hidePanels();
        };
        m_favouritesList->insertWidget(i, row);
        m_favouriteRows.push_back(row);
        ++m_rowsMade;
    }
}

void PlayerFullView::buildRooms()
{
    const auto &rooms = m_state->rooms;
    // The rooms count as the same when the device ids match in order. For example, A,B to A,B
    // updates the rows in place, while A,B to B,A or A to A,B rebuilds them.
    bool sameRooms = rooms.size() == m_roomRows.size();
    for (size_t i = 0; sameRooms && i < rooms.size(); ++i)
        sameRooms = m_roomRows[i]->room.deviceId == rooms[i].deviceId;
    if (sameRooms) {
        // The same rooms: only their values change (a slider being dragged stays).
        for (size_t i = 0; i < rooms.size(); ++i)
            m_roomRows[i]->show(rooms[i], true);
        return;
    }
    // New rows are shown without animation, at their final height.
    for (RoomRow *r : m_roomRows)
        delete r;
    m_roomRows.clear();
    const Rgba c = textColor();
    for (int i = 0; i < int(rooms.size()); ++i) {
        auto *row = new RoomRow(m_roomsList->parentWidget(), c);
        row->show(rooms[size_t(i)], false);
        const auto now = [] { return Clock::nowMs(); };
        row->toggle->onClick = [this, i, now] {
            // The index is checked against the current list, which can shrink before the rows are
            // rebuilt. The flipped membership is sent, and then onRefresh lets the host ask for
            // fresh status.
            if (i < int(m_state->rooms.size()))
                command(m_state->setRoomInGroup(i, !m_state->rooms[size_t(i)].inGroup, now()));
            if (onRefresh)
                onRefresh();
        };
        row->mute->onClick = [this, i, now] {
            if (i < int(m_state->rooms.size()))
                command(m_state->setRoomMuted(i, !m_state->rooms[size_t(i)].muted, now()));
            if (onRefresh)
                onRefresh();
        };
        row->volume->onChange = [this, i, row, now] {
            // Sends this room's volume rounded to a whole number, then calls onRefresh like the
            // other room controls.
            command(m_state->setRoomVolume(i, int(row->volume->value() + 0.5), now()));
            if (onRefresh)
                onRefresh();
        };
        m_roomsList->insertWidget(i, row);
        m_roomRows.push_back(row);
        ++m_rowsMade;
    }
}

void PlayerFullView::slideIn(QWidget *panel)
{
    // Only one panel shows at a time. The panel is at most 480 px wide and starts one view-width
    // to the left. Its position slides to 0 over 300 ms, and the animation deletes itself when it
    // stops.
    QWidget *other = panel == m_favouritesPanel ? m_roomsPanel : m_favouritesPanel;
    other->hide();
    const int w = qMin(width(), Design::px(480));
    panel->setGeometry(-width(), 0, w, height());
    panel->show();
    panel->raise();
    // The header buttons are raised above the panel, so close, favourites and rooms stay clickable
    // while a panel covers them.
    closeButton->raise();
    favouritesButton->raise();
    roomsButton->raise();
    auto *a = new QPropertyAnimation(panel, "pos", panel);
    a->setDuration(300);
    a->setStartValue(QPoint(-width(), 0));
    a->setEndValue(QPoint(0, 0));
    a->start(QAbstractAnimation::DeleteWhenStopped);
    if (onUserActive)
        onUserActive();
}

void PlayerFullView::showFavourites()
{
    slideIn(m_favouritesPanel);
}

void PlayerFullView::showRooms()
{
    slideIn(m_roomsPanel);
}

void PlayerFullView::hidePanels()
{
    m_favouritesPanel->hide();
    m_roomsPanel->hide();
}

bool PlayerFullView::favouritesShown() const
{
    // isHidden reflects only explicit hiding, so this answers correctly even while the view itself
    // is not visible.
    return !m_favouritesPanel->isHidden();
}

bool PlayerFullView::roomsShown() const
{
    return !m_roomsPanel->isHidden();
}

QWidget *PlayerFullView::shownPanel() const
{
    return favouritesShown() ? m_favouritesPanel : roomsShown() ? m_roomsPanel : nullptr;
}

QString PlayerFullView::positionText() const
{
    return m_state->positionText();
}

QString PlayerFullView::remainingText() const
{
    return m_state->remainingText();
}

bool PlayerFullView::offlineShown() const
{
    // Both overlays always share visibility, so reading one is enough.
    return !m_overlayControls->isHidden();
}

void PlayerFullView::resizeEvent(QResizeEvent *)
{
    placeChildren();
}

void PlayerFullView::placeChildren()
{
    // The header is 56 px tall, with close on the left, rooms at the right edge and favourites
    // left of rooms. With b = 40 they sit at W-50 and W-104.
    const int W = width(), H = height();
    const int top = Design::px(56);
    const int b = Design::px(40);
    closeButton->setGeometry(Design::px(10), (top - b) / 2, b, b);
    roomsButton->setGeometry(W - b - Design::px(10), (top - b) / 2, b, b);
    favouritesButton->setGeometry(W - 2 * b - Design::px(24), (top - b) / 2, b, b);

    // Wide windows: the cover on the left, the controls on the right; narrow ones stack them.
    const bool wide = W > H;
    const int controlsHeight = Design::px(250);
    QRect controls;
    if (wide) {
        // For example, W 1200 and H 800 at scale 1 give a side of min(714, 560) = 560. The cover
        // is placed at (30, 148), and the controls start at x 629 with a width of 541.
        const int side = qMax(0, qMin(H - top - Design::px(30), W / 2 - Design::px(40)));
        m_coverRect = QRect(Design::px(30), top + (H - top - side) / 2, side, side);
        const int x = m_coverRect.right() + Design::px(40);
        controls = QRect(x, (H - controlsHeight) / 2, qMax(0, W - x - Design::px(30)), controlsHeight);
    } else {
        // For example, W 400 and H 900 give a side of min(340, 574) = 340, centred at x 30, with
        // the controls 10 px below the cover.
        const int side = qMax(0, qMin(W - Design::px(60), H - top - controlsHeight - Design::px(20)));
        m_coverRect = QRect((W - side) / 2, top, side, side);
        controls = QRect(Design::px(20), m_coverRect.bottom() + Design::px(10), qMax(0, W - Design::px(40)),
                         controlsHeight);
    }
    m_textRect = QRect(controls.x(), controls.y(), controls.width(), Design::px(60));
    seekBar->setGeometry(controls.x(), controls.y() + Design::px(66), controls.width(), Design::px(24));
    m_timeRect = QRect(controls.x(), controls.y() + Design::px(90), controls.width(), Design::px(20));
    const int row = controls.y() + Design::px(120);
    // Five buttons are centred with gaps of 0 to 30 px. For a width of 541: (541-200)/4 = 85,
    // capped to 30, so the row starts 110 px in.
    const int gap = qMin(Design::px(30), qMax(0, (controls.width() - 5 * b) / 4));
    const int left = controls.x() + (controls.width() - 5 * b - 4 * gap) / 2;
    int x = left;
    for (PlayerButton *btn : {shuffleButton, previousButton, playButton, nextButton, repeatButton}) {
        btn->setGeometry(x, row, b, b);
        x += b + gap;
    }
    const int volumeRow = row + b + Design::px(20);
    muteButton->setGeometry(controls.x(), volumeRow, b, b);
    volumeBar->setGeometry(controls.x() + b + Design::px(10), volumeRow, qMax(0, controls.width() - b - Design::px(10)), b);
    m_overlayCover->setGeometry(m_coverRect);
    m_overlayControls->setGeometry(controls);
    // Only a shown panel is resized here; a hidden one gets its size when slideIn shows it.
    for (QWidget *panel : {m_favouritesPanel, m_roomsPanel})
        if (!panel->isHidden())
            panel->setGeometry(0, 0, qMin(W, Design::px(480)), H);
}

void PlayerFullView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), qc(panelBackground()));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor text = qc(textColor());
    // The cover is scaled to keep its aspect ratio and centred in its square. Without a cover, a
    // faint square with a music picture a third of its width is drawn, but only when the image
    // cache exists.
    if (!m_cover.isNull()) {
        QSizeF s = m_cover.size();
        s.scale(QSizeF(m_coverRect.size()), Qt::KeepAspectRatio);
        p.drawImage(QRectF(m_coverRect.x() + (m_coverRect.width() - s.width()) / 2,
                           m_coverRect.y() + (m_coverRect.height() - s.height()) / 2, s.width(), s.height()),
                    m_cover);
    } else if (const LocalImageCache *cache = LocalImageCache::instance()) {
        QColor frame = text;
        frame.setAlpha(30);
        p.fillRect(m_coverRect, frame);
        const int side = m_coverRect.width() / 3;
        p.setOpacity(0.4);
        p.drawImage(QRect(m_coverRect.center().x() - side / 2, m_coverRect.center().y() - side / 2, side, side),
                    cache->imageNamedOfColor(QStringLiteral("sonosmusic"), textColor(), QSize(side, side),
                                             devicePixelRatioF()));
        p.setOpacity(1);
    }
    p.setPen(text);
    // The text area is split in half: the title line in the large font above, the second line
    // below. The position and remaining times share one rect, aligned left and right.
    const int half = m_textRect.height() / 2;
    drawLine(p, QRect(m_textRect.x(), m_textRect.y(), m_textRect.width(), half), m_state->titleLine(),
             Design::largeFont(), Qt::AlignHCenter);
    drawLine(p, QRect(m_textRect.x(), m_textRect.y() + half, m_textRect.width(), half), m_state->secondLine(),
             Design::valueFont(), Qt::AlignHCenter);
    p.setFont(Design::smallFont());
    p.drawText(m_timeRect, Qt::AlignLeft | Qt::AlignVCenter, m_state->positionText());
    p.drawText(m_timeRect, Qt::AlignRight | Qt::AlignVCenter, m_state->remainingText());
}
