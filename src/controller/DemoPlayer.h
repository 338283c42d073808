#pragma once
// The audio player of the demonstrations: a short play list, favourites and three rooms. It
// answers the status groups of its UDN with Base64 JSON as a device does, and takes the
// player commands ("execcommandSONOS" writes); the demo controller pushes the new status.

#include <QString>
#include <QStringList>

#include <vector>

class DemoPlayer
{
public:
    static constexpr const char *kUdn = "RINCON_DEMO000001400";
    // The group of the demonstrations' weather report.
    static constexpr const char *kWeatherGroup = "weatherreport";

    DemoPlayer();
    // The status document of the base ("sonosbas-") or extended ("sonosext-") group, Base64.
    QString status(bool extended, qint64 nowMs) const;
    // A write to "execcommandSONOS" + target + "§" + command. Returns whether it was a
    // command of this player (the status then changed).
    bool apply(const QString &group, const QString &value, qint64 nowMs);
    bool isStatusGroup(const QString &group) const;
    bool isExtendedGroup(const QString &group) const;

    struct Track
    {
        QString title, artist, album;
        qint64 duration;
    };
    struct Room
    {
        QString id, name;
        bool inGroup;
        bool muted;
        int volume;
    };

private:
    qint64 positionAt(qint64 nowMs) const;
    void setPlaying(bool on, qint64 nowMs);
    void skip(int by, qint64 nowMs);

    std::vector<Track> m_tracks;
    std::vector<Room> m_rooms;
    QStringList m_favourites;
    int m_track = 0;
    bool m_playing = false;
    qint64 m_position = 0; // at m_since while playing
    qint64 m_since = 0;
    int m_volume = 25;
    bool m_muted = false;
    bool m_shuffle = false;
    int m_repeat = 0; // 0 off, 1 all, 2 one
};
