#pragma once
// The state of one audio player behind the device, as its status documents tell it, and the
// commands the player views send. No widgets: the player cell, the compact player and the
// full-screen view all show one PlayerState and ask it for the command of a control.
//
// The device carries a player's status in two status groups, "sonosbas-" + UDN (base) and
// "sonosext-" + UDN (extended, with the favourites and rooms); each value is the standard
// Base64 of a JSON object. Commands are group writes to "execcommandSONOS" + target + "§" +
// command with a plain value.

#include <QList>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

// The flags of "base.status": one character per control.
struct PlayerFlags
{
    enum class Shuffle { Hidden, Off, On };
    enum class Repeat { Hidden, Off, All, One };
    bool playing = false;
    bool previousAvailable = false;
    bool nextAvailable = false;
    Shuffle shuffle = Shuffle::Hidden;
    Repeat repeat = Repeat::Hidden;
    bool seekable = false;

    // At least seven characters; a shorter text reads as nothing.
    static std::optional<PlayerFlags> fromText(const QString &text);
    bool operator==(const PlayerFlags &) const = default;
};

// One favourite or playlist of "ext.plinfo".
struct PlayerFavourite
{
    QString name;
    bool playlist = false; // icon "pl"; anything else is a favourite
    QString command;       // "com"
    QString id;            // "iid"
    bool operator==(const PlayerFavourite &) const = default;
};

// One room of "ext.grinfo".
struct PlayerRoom
{
    QString name;
    QString deviceId;
    bool inGroup = false;
    bool muted = false;
    int volume = 0;
    bool first = false; // the player itself: shown first, not toggleable
    bool operator==(const PlayerRoom &) const = default;
};

// What one status document says. Every member is optional: a member is taken only when it is
// present and of the right type, whatever else the document holds.
struct PlayerStatusDocument
{
    // Longest status value read (a Base64 text; the protocol's line limit is far below).
    static constexpr qsizetype kMaxValueChars = 256 * 1024;

    bool extended = false; // the document has "ext"
    std::optional<QString> lines[3];
    std::optional<QString> image;
    std::optional<qint64> position, duration;
    std::optional<QString> groupName;
    std::optional<PlayerFlags> flags;
    std::optional<bool> online, muted;
    std::optional<int> volume;
    std::optional<std::vector<PlayerFavourite>> favourites;
    std::optional<std::vector<PlayerRoom>> rooms;

    // Nothing for a value that is too long, no Base64, no JSON or no JSON object.
    static std::optional<PlayerStatusDocument> decode(const QString &base64);
};

// A group write of a control.
struct PlayerCommand
{
    QString group;
    QString value;
    bool operator==(const PlayerCommand &) const = default;
};

class PlayerState : public QObject
{
    Q_OBJECT
public:
    // What a status or a control changed (bits of changed()).
    enum Change {
        Texts = 1,
        Controls = 2,
        Position = 4,
        Favourites = 8,
        Rooms = 16,
        Image = 32,
        Online = 64,
        GroupName = 128,
    };
    // Within this time of the user's last command a status leaves the controls alone, so they
    // do not jump back while the player catches up.
    static constexpr qint64 kGuardMs = 1000;

    explicit PlayerState(const QString &udn = QString(), QObject *parent = nullptr);

    QString udn() const { return m_udn; }
    void setUdn(const QString &udn) { m_udn = udn; }
    static QString baseGroup(const QString &udn) { return QStringLiteral("sonosbas-") + udn; }
    static QString extendedGroup(const QString &udn) { return QStringLiteral("sonosext-") + udn; }
    // The status groups of this player; none without a UDN (an empty UDN matches nothing).
    bool matchesGroup(const QString &group) const;
    // The group to ask for the current status: the base one once the extended one is known.
    QString refreshGroup() const;

    // Takes a status value (Base64 JSON). Returns the Change bits, 0 when it did not read.
    int take(const QString &value, qint64 nowMs);
    int apply(const PlayerStatusDocument &d, qint64 nowMs);
    // The last base and extended values taken (a view opened later is fed these).
    QString baseValue() const { return m_baseValue; }
    QString extendedValue() const { return m_extendedValue; }

    // ---- Shown state ----
    QString lines[3];
    QString image;
    QString groupName;
    qint64 position = 0, duration = 0;
    PlayerFlags flags;
    bool online = true;
    bool muted = false;
    int volume = 10;
    std::vector<PlayerFavourite> favourites;
    std::vector<PlayerRoom> rooms;

    // The cell's line: the first non-empty of the three, or the placeholder.
    QString cellLine() const;
    // The full-screen view's two lines: title (tx1, else tx3, else tx2) and the next present
    // one in the order tx3, tx2.
    QString titleLine() const;
    QString secondLine() const;
    // "m:ss" or "h:mm:ss"; negative values read as 0.
    static QString timeText(qint64 ms);
    QString positionText() const { return timeText(position); }
    QString remainingText() const { return QStringLiteral("- ") + timeText(duration - position); }
    // Moves the position on while playing, never past the duration.
    void advance(qint64 ms);
    // The position of a click at x on a bar of that width (clamped); nothing when width is not
    // positive.
    static std::optional<qint64> seekPosition(qint64 duration, double x, int width);

    // ---- Controls: each changes the shown state at once and hands back the write to send,
    // nothing when the control is not available or the player has no UDN. ----
    std::optional<PlayerCommand> togglePlay(qint64 nowMs);
    std::optional<PlayerCommand> previous(qint64 nowMs);
    std::optional<PlayerCommand> next(qint64 nowMs);
    std::optional<PlayerCommand> toggleShuffle(qint64 nowMs);
    std::optional<PlayerCommand> cycleRepeat(qint64 nowMs);
    std::optional<PlayerCommand> toggleMute(qint64 nowMs);
    std::optional<PlayerCommand> setVolume(int v, qint64 nowMs);
    std::optional<PlayerCommand> seek(double x, int width, qint64 nowMs);
    std::optional<PlayerCommand> playFavourite(int index, qint64 nowMs);
    std::optional<PlayerCommand> setRoomMuted(int index, bool m, qint64 nowMs);
    std::optional<PlayerCommand> setRoomVolume(int index, int v, qint64 nowMs);
    std::optional<PlayerCommand> setRoomInGroup(int index, bool in, qint64 nowMs);

    static QString commandGroup(const QString &target, const QString &command);

signals:
    void changed(int what);

private:
    std::optional<PlayerCommand> command(const QString &command, const QString &value, qint64 nowMs,
                                         const QString &target = QString());
    const PlayerRoom *room(int index) const;
    QString m_udn;
    QString m_baseValue, m_extendedValue;
    qint64 m_lastCommandMs = 0;
    bool m_commandSent = false;
};
