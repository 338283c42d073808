/*
 * Holds the demo player's whole state and serves it in two directions: status() renders the
 * current track, play flags, volume and, for the extended group, favourites and rooms as compact
 * JSON in Base64, and apply() turns "execcommandSONOS" writes into state changes. The play
 * position is never ticked by a timer. It is derived from m_position and m_since against the clock
 * the caller passes in. For that reason every state change takes nowMs, and setPlaying() and
 * skip() rebase that pair. The first room is the player's own UDN, which the main volume mirrors.
 */
#include "DemoPlayer.h"

#include "Translator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

DemoPlayer::DemoPlayer()
{
    // Durations are in the same milliseconds as nowMs; 3725000 is 62 minutes 5 seconds. The third
    // title holds quotes, which status() escapes.
    m_tracks = {
        {QStringLiteral("Morning Light"), QStringLiteral("The Demo Quartet"), QStringLiteral("Quiet Rooms"), 214000},
        {QStringLiteral("Garden Walk"), QStringLiteral("The Demo Quartet"), QStringLiteral("Quiet Rooms"), 187000},
        {QStringLiteral("Evening \"Live\""), QStringLiteral("Northern Strings"), QStringLiteral("At Home"), 3725000},
        {QStringLiteral("Small Hours"), QStringLiteral("Northern Strings"), QStringLiteral("At Home"), 241000},
    };
    // The player's own UDN must stay first: apply() copies the main volume into m_rooms[0] and
    // refuses room commands aimed at kUdn.
    m_rooms = {
        {QLatin1String(kUdn), QStringLiteral("DM Living room"), true, false, 25},
        {QStringLiteral("RINCON_DEMO000002400"), QStringLiteral("DM Kitchen"), true, false, 18},
        {QStringLiteral("RINCON_DEMO000003400"), QStringLiteral("DM Bedroom"), false, false, 12},
    };
    // status() announces the first three entries as favourites ("fav", PLAYFAV) and the rest as
    // play lists ("pl", PLAYPL), numbered from 1.
    m_favourites = {QStringLiteral("Radio Classic"), QStringLiteral("Jazz at Night"), QStringLiteral("Morning News"),
                    QStringLiteral("Quiet Rooms"), QStringLiteral("Party Mix")};
}

bool DemoPlayer::isStatusGroup(const QString &group) const
{
    return group == QStringLiteral("sonosbas-") + QLatin1String(kUdn) || isExtendedGroup(group);
}

bool DemoPlayer::isExtendedGroup(const QString &group) const
{
    return group == QStringLiteral("sonosext-") + QLatin1String(kUdn);
}

// While playing, the elapsed time since m_since is added, and a clock earlier than m_since adds
// nothing; the result stops at the track's end without moving on. Example: m_position 10000,
// m_since 5000, now 8000 gives 13000.
qint64 DemoPlayer::positionAt(qint64 nowMs) const
{
    const qint64 d = m_tracks[size_t(m_track)].duration;
    return m_playing ? std::min(d, m_position + std::max<qint64>(0, nowMs - m_since)) : m_position;
}

void DemoPlayer::setPlaying(bool on, qint64 nowMs)
{
    // The position reached so far is frozen before the switch, so a pause keeps the time played
    // and a resume counts from nowMs.
    m_position = positionAt(nowMs);
    m_since = nowMs;
    m_playing = on;
}

void DemoPlayer::skip(int by, qint64 nowMs)
{
    const int n = int(m_tracks.size());
    // The double modulo keeps negative steps in range: with 4 tracks, m_track 0 and by -1 give
    // ((-1 % 4) + 4) % 4 = 3.
    m_track = ((m_track + by) % n + n) % n;
    m_position = 0;
    m_since = nowMs;
}

QString DemoPlayer::status(bool extended, qint64 nowMs) const
{
    const Track &t = m_tracks[size_t(m_track)];
    // Seven flag characters: the first is X while playing, the fourth X when shuffling, and the
    // fifth X for repeat all or 1 for repeat one; the rest are always x. Playing with repeat one
    // and no shuffle gives "Xxxx1xx".
    const QString flags = QString(m_playing ? QLatin1Char('X') : QLatin1Char('x')) + QStringLiteral("xx") +
                          (m_shuffle ? QLatin1Char('X') : QLatin1Char('x')) +
                          (m_repeat == 1 ? QLatin1Char('X') : m_repeat == 2 ? QLatin1Char('1') : QLatin1Char('x')) +
                          QStringLiteral("xx");
    QJsonObject root{
        {"meta", QJsonObject{{"tx1", QString(t.title).replace(QLatin1String("\""), QLatin1String("&quot;"))},
                             {"tx2", t.artist},
                             {"tx3", t.album},
                             {"img", QString()},
                             {"curpos", positionAt(nowMs)},
                             {"duration", t.duration},
                             {"group_name", translate(QStringLiteral("DM Living room"))}}},
        {"base", QJsonObject{{"status", flags}, {"online", true}, {"muted", m_muted}, {"volume", m_volume}}}};
    if (extended) {
        QJsonArray favourites, rooms;
        for (int i = 0; i < m_favourites.size(); ++i)
            favourites.append(QJsonObject{{"icon", i < 3 ? "fav" : "pl"},
                                          {"name", m_favourites[i]},
                                          {"iid", QString::number(i + 1)},
                                          {"com", i < 3 ? "PLAYFAV" : "PLAYPL"}});
        for (const Room &r : m_rooms)
            rooms.append(QJsonObject{{"device_name", translate(r.name)},
                                     {"device_id", r.id},
                                     {"inc", r.inGroup},
                                     {"device_mute", r.muted},
                                     {"device_volume", r.volume}});
        root.insert(QLatin1String("ext"), QJsonObject{{"plinfo", favourites}, {"grinfo", rooms}});
    }
    return QString::fromLatin1(QJsonDocument(root).toJson(QJsonDocument::Compact).toBase64());
}

bool DemoPlayer::apply(const QString &group, const QString &value, qint64 nowMs)
{
    static const QString prefix = QStringLiteral("execcommandSONOS");
    if (!group.startsWith(prefix))
        return false;
    // The section sign U+00A7 separates the target from the command. For
    // "execcommandSONOSRINCON_DEMO000002400§DEVICEMUTE" the target is the kitchen and the command
    // is DEVICEMUTE.
    const qsizetype mark = group.indexOf(QChar(0x00A7), prefix.size());
    if (mark < 0)
        return false;
    const QString target = group.mid(prefix.size(), mark - prefix.size());
    const QString command = group.mid(mark + 1);
    // Room commands only reach the other rooms, and an unknown room command returns false. A
    // volume text that is not a number reads as 0 through toInt().
    for (Room &r : m_rooms) {
        if (r.id != target || target == QLatin1String(kUdn))
            continue;
        if (command == QLatin1String("DEVICEMUTE") || command == QLatin1String("DEVICEUNMUTE"))
            r.muted = command == QLatin1String("DEVICEMUTE");
        else if (command == QLatin1String("DEVICESVOLUME"))
            r.volume = std::clamp(value.toInt(), 0, 100);
        else
            return false;
        return true;
    }
    // Every remaining command must be aimed at the player's own UDN.
    if (target != QLatin1String(kUdn))
        return false;
    if (command == QLatin1String("PLAY") || command == QLatin1String("PAUSE")) {
        setPlaying(command == QLatin1String("PLAY"), nowMs);
    } else if (command == QLatin1String("NEXT") || command == QLatin1String("PREVIOUS")) {
        skip(command == QLatin1String("NEXT") ? 1 : -1, nowMs);
    } else if (command == QLatin1String("MUTE") || command == QLatin1String("UNMUTE")) {
        m_muted = command == QLatin1String("MUTE");
    } else if (command == QLatin1String("SVOLUME")) {
        m_volume = std::clamp(value.toInt(), 0, 100);
        // This keeps the living room's entry in the room list equal to the main volume.
        m_rooms[0].volume = m_volume;
    } else if (command == QLatin1String("SHUFFLE")) {
        m_shuffle = value == QLatin1String("Shuffle");
    } else if (command == QLatin1String("REPEAT")) {
        m_repeat = value == QLatin1String("Repeat all") ? 1 : value == QLatin1String("Repeat one") ? 2 : 0;
    } else if (command == QLatin1String("SEEK")) {
        // The seek value is clamped to the current track's length. Rebasing m_since keeps the play
        // state and counts on from the new point.
        m_position = std::clamp<qint64>(value.toLongLong(), 0, m_tracks[size_t(m_track)].duration);
        m_since = nowMs;
    } else if (command.startsWith(QLatin1String("ADDDEVICETOMYGROUP")) ||
               command.startsWith(QLatin1String("REMOVEDEVICEFROMMYGROUP"))) {
        const bool add = command.startsWith(QLatin1String("ADD"));
        // 18 and 23 are the lengths of the two prefixes, so the room id follows them directly. The
        // player's own room never changes its group flag.
        const QString id = command.mid(add ? 18 : 23);
        for (Room &r : m_rooms)
            if (r.id == id && r.id != QLatin1String(kUdn))
                r.inGroup = add;
    } else if (command.startsWith(QLatin1String("PLAYFAV")) || command.startsWith(QLatin1String("PLAYPL"))) {
        // A favourite starts its own list from the top.
        const int n = command.mid(command.startsWith(QLatin1String("PLAYFAV")) ? 7 : 6).chopped(1).toInt();
        // The number is read without the command's last character. Skipping by n - m_track lands
        // on track index n modulo the list size: with 4 tracks, n 5 starts index 1 from position 0
        // and plays it.
        skip(n - m_track, nowMs);
        setPlaying(true, nowMs);
    } else {
        // Unknown player commands return false, which reports that the status did not change.
        return false;
    }
    return true;
}
