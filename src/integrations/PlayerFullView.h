#pragma once
// The full-screen audio player over the layout: cover art, the now-playing lines, a seek bar
// with position and remaining time, transport, shuffle and repeat, mute and volume, and two
// panels that slide in from the left: the player's favourites and playlists, and the rooms
// with their grouping, volume and mute. It shows the state its cell shares with it.

#include "Controller.h"
#include "PlayerStatus.h"
#include "Records.h"

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class PlayerButton;
class TrackBar;
class QScrollArea;
class QVBoxLayout;

// The seek bar: a track with the played part filled; a click asks to seek there.
class PlayerSeekBar : public QWidget
{
    Q_OBJECT
public:
    explicit PlayerSeekBar(QWidget *parent) : QWidget(parent) {}
    void setFraction(double f);
    std::function<void(double x, int width)> onSeek;
    Rgba color = 0xFF000000;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    double m_fraction = 0;
};

class PlayerFullView : public QWidget, public IAnswerReceiver
{
    Q_OBJECT
public:
    PlayerFullView(QWidget *parent, std::shared_ptr<PlayerState> state);
    ~PlayerFullView() override;

    void answerReceived(int toDo, bool ok, int statusCode, const QString &text, const QByteArray &data, int nid,
                        const QString &snid) override;
    // Shows the picture in the bytes; none for empty, oversized or unreadable bytes.
    void parseImage(const QByteArray &data);
    const QImage &cover() const { return m_cover; }
    QString coverUrl() const { return m_coverUrl; }

    void showFavourites();
    void showRooms();
    void hidePanels();
    bool favouritesShown() const;
    bool roomsShown() const;
    // The panel shown, or none (tests wait for its slide to end).
    QWidget *shownPanel() const;
    // The rows of the panels (tests).
    int favouriteRowCount() const { return int(m_favouriteRows.size()); }
    QWidget *favouriteRow(int i) const { return m_favouriteRows.at(size_t(i)); }
    int roomRowCount() const { return int(m_roomRows.size()); }
    // How many rows the panels have made in all (an unchanged list makes none).
    int rowsMade() const { return m_rowsMade; }
    QString positionText() const;
    QString remainingText() const;
    bool offlineShown() const;

    std::function<void()> onClose;
    std::function<void()> onRefresh;
    std::function<void()> onUserActive;

    PlayerButton *playButton = nullptr, *previousButton = nullptr, *nextButton = nullptr;
    PlayerButton *shuffleButton = nullptr, *repeatButton = nullptr, *muteButton = nullptr;
    PlayerButton *favouritesButton = nullptr, *roomsButton = nullptr, *closeButton = nullptr;
    TrackBar *volumeBar = nullptr;
    PlayerSeekBar *seekBar = nullptr;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    struct RoomRow;
    void showState(int what);
    void placeChildren();
    void command(const std::optional<PlayerCommand> &c);
    void requestCover();
    void buildFavourites();
    void buildRooms();
    void updateRoomRows();
    void slideIn(QWidget *panel);
    Rgba textColor() const;

    std::shared_ptr<PlayerState> m_state;
    QImage m_cover;
    QString m_coverUrl;
    QTimer m_tick;
    bool m_updating = false;
    QWidget *m_favouritesPanel = nullptr;
    QWidget *m_roomsPanel = nullptr;
    QVBoxLayout *m_favouritesList = nullptr;
    QVBoxLayout *m_roomsList = nullptr;
    QWidget *m_roomsTitle = nullptr;
    std::vector<QWidget *> m_favouriteRows;
    std::vector<RoomRow *> m_roomRows;
    int m_rowsMade = 0;
    QWidget *m_overlayCover = nullptr;
    QWidget *m_overlayControls = nullptr;
    QRect m_coverRect, m_textRect, m_timeRect;
};
