#pragma once
// The audio players of the stand-in device. Each player (fixture players/<udn>.json: its
// status document, a play list and favourites) answers its status groups "sonosbas-" + UDN
// and "sonosext-" + UDN with Base64 JSON, and reacts to the player commands (group writes to
// "execcommandSONOS" + target + "§" + command) by a table of reactions: each changes the
// status and the device pushes both status groups on every open channel.

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

namespace devicesim {

class SimPlayers
{
public:
    // Reads every players/*.json of the fixture folder (none is fine).
    bool load(const QString &fixturesDir, QString *error);
    QStringList udns() const { return m_players.keys(); }

    static bool isCommandGroup(const QString &group);
    bool isStatusGroup(const QString &group) const;
    // Base64 of the base or extended status document; empty for an unknown group.
    QString statusValue(const QString &group) const;
    // Applies a command; returns the status records to push (none for an unknown command).
    QStringList apply(const QString &group, const QString &value);
    // The status records of a player as they are now.
    QStringList records(const QString &udn) const;
    // Every command received, "<target> <command> <value>", in order (the last 1000).
    QStringList commands() const { return m_commands; }
    // Changes the status by hand: a member path ("base.online") and a JSON value text.
    bool set(const QString &udn, const QString &path, const QString &jsonValue);

private:
    struct Player
    {
        QJsonObject status; // meta, base, ext
        QJsonArray tracks;  // {tx1, tx2, tx3, duration, img}
        int track = 0;
    };
    void setFlag(Player &p, int index, QChar c);
    void showTrack(Player &p);
    QMap<QString, Player> m_players;
    QStringList m_commands;
};

// The picture the device fetches for a cover-art address: a picture of its own colour for
// each address, 404 for an address ending in "/missing.png", and an oversized answer (above
// the client's limit) for one ending in "/huge.png".
QByteArray coverArtFor(const QString &url, int *status);

} // namespace devicesim
