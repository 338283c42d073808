/*
 * Holds the simulated audio players, keyed by the udn member of each fixture file, and turns
 * player command group writes into status changes. apply splits the group name into target and
 * command and finds the player, either by UDN or through a room in a player's grinfo list. It runs
 * the matching reaction on copies of the base, meta and ext objects, writes them back into the
 * status, and returns both status records. statusValue encodes the status as compact JSON in
 * Base64. coverArtFor stands apart and builds cover pictures per address.
 */
#include "SimPlayers.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

namespace devicesim {

namespace {

const QString kPrefix = QStringLiteral("execcommandSONOS");

QString encode(const QJsonObject &o)
{
    // Base64 output is plain ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(QJsonDocument(o).toJson(QJsonDocument::Compact).toBase64());
}

QJsonObject member(const QJsonObject &o, const char *name)
{
    // A missing or non-object member gives an empty object, which callers can fill and insert
    // back.
    return o.value(QLatin1String(name)).toObject();
}

} // namespace

bool SimPlayers::load(const QString &fixturesDir, QString *error)
{
    // Clearing first means a failed load keeps only the players read before the failing file.
    m_players.clear();
    const QDir dir(fixturesDir + QStringLiteral("/players"));
    // Files are read in name order; a missing folder gives no entries, and the load succeeds with
    // no players.
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read ") + f.fileName();
            return false;
        }
        QJsonParseError pe;
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
        // A document that parses as an array is refused as well, not only invalid JSON.
        if (!doc.isObject()) {
            *error = f.fileName() + QStringLiteral(": ") + pe.errorString();
            return false;
        }
        const QJsonObject o = doc.object();
        Player p;
        p.status = o.value(QLatin1String("status")).toObject();
        p.tracks = o.value(QLatin1String("tracks")).toArray();
        // The key comes from the udn member, not the file name; a later file with the same udn
        // replaces the earlier player.
        const QString udn = o.value(QLatin1String("udn")).toString();
        if (udn.isEmpty()) {
            *error = f.fileName() + QStringLiteral(": no udn");
            return false;
        }
        // Copies track 0 into meta before the player is stored.
        showTrack(p);
        m_players.insert(udn, p);
    }
    return true;
}

bool SimPlayers::isCommandGroup(const QString &group)
{
    // The first § must come after at least one target character. The prefix is 16 characters, so
    // in "execcommandSONOSabc§PLAY" the mark sits at 19 and passes. A group with no mark gives -1
    // and fails.
    return group.startsWith(kPrefix) && group.indexOf(QChar(0x00A7)) > kPrefix.size();
}

bool SimPlayers::isStatusGroup(const QString &group) const
{
    // Both prefixes are 9 characters long, so mid(9) gives the UDN for either group.
    return (group.startsWith(QLatin1String("sonosbas-")) || group.startsWith(QLatin1String("sonosext-"))) &&
           m_players.contains(group.mid(9));
}

QString SimPlayers::statusValue(const QString &group) const
{
    if (!isStatusGroup(group))
        return QString();
    QJsonObject o = m_players.value(group.mid(9)).status;
    // The base group leaves out ext; only the extended group carries it.
    if (group.startsWith(QLatin1String("sonosbas-")))
        o.remove(QLatin1String("ext"));
    return encode(o);
}

QStringList SimPlayers::records(const QString &udn) const
{
    // Gives one "S <group> 0 <value>" record per group, base first.
    return {QStringLiteral("S sonosbas-%1 0 %2").arg(udn, statusValue(QStringLiteral("sonosbas-") + udn)),
            QStringLiteral("S sonosext-%1 0 %2").arg(udn, statusValue(QStringLiteral("sonosext-") + udn))};
}

void SimPlayers::setFlag(Player &p, int index, QChar c)
{
    QJsonObject base = member(p.status, "base");
    // Pads the flag text with '-' to at least 7 characters so the index is in range. For example,
    // "X" becomes "X------", and setting index 3 to 'X' gives "X--X---".
    QString flags = base.value(QLatin1String("status")).toString().leftJustified(7, QLatin1Char('-'));
    flags[index] = c;
    base.insert(QLatin1String("status"), flags);
    p.status.insert(QLatin1String("base"), base);
}

void SimPlayers::showTrack(Player &p)
{
    if (p.tracks.isEmpty())
        return;
    // Wraps the index in both directions. With 3 tracks, -1 becomes ((-1 % 3) + 3) % 3 = 2 and 3
    // becomes 0, so NEXT and PREVIOUS cycle through the list.
    p.track = ((p.track % int(p.tracks.size())) + int(p.tracks.size())) % int(p.tracks.size());
    const QJsonObject t = p.tracks.at(p.track).toObject();
    QJsonObject meta = member(p.status, "meta");
    for (const char *k : {"tx1", "tx2", "tx3", "duration", "img"})
        meta.insert(QLatin1String(k), t.value(QLatin1String(k)));
    meta.insert(QLatin1String("curpos"), 0);
    p.status.insert(QLatin1String("meta"), meta);
}

QStringList SimPlayers::apply(const QString &group, const QString &value)
{
    if (!isCommandGroup(group))
        return {};
    // The first mark splits the name, so any later marks stay part of the command.
    const qsizetype mark = group.indexOf(QChar(0x00A7));
    const QString target = group.mid(kPrefix.size(), mark - kPrefix.size());
    const QString command = group.mid(mark + 1);
    // Every command is logged, even one that no player answers or no reaction knows.
    m_commands << target + QLatin1Char(' ') + command + QLatin1Char(' ') + value;
    while (m_commands.size() > 1000)
        m_commands.removeFirst();

    // A room command names the room; the player whose group holds it answers.
    QString udn = m_players.contains(target) ? target : QString();
    int roomIndex = -1;
    // The search stops at the first player that has a matching room. Within that player the inner
    // loop runs on, so the last matching room wins.
    for (auto it = m_players.begin(); it != m_players.end() && udn.isEmpty(); ++it) {
        const QJsonArray rooms = member(it->status, "ext").value(QLatin1String("grinfo")).toArray();
        for (int i = 0; i < rooms.size(); ++i)
            if (rooms.at(i).toObject().value(QLatin1String("device_id")).toString() == target) {
                udn = it.key();
                roomIndex = i;
            }
    }
    if (udn.isEmpty())
        return {};
    // udn is known to be a key here, so operator[] adds no player.
    Player &p = m_players[udn];
    QJsonObject base = member(p.status, "base");
    QJsonObject meta = member(p.status, "meta");
    QJsonObject ext = member(p.status, "ext");
    QJsonArray rooms = ext.value(QLatin1String("grinfo")).toArray();
    // Ignores an out-of-range index, including -1 from roomOf. The Qt JSON values are copies, so
    // the change has to be written back through rooms, ext and status.
    auto roomSet = [&](int i, const char *key, const QJsonValue &v) {
        if (i < 0 || i >= rooms.size())
            return;
        QJsonObject r = rooms.at(i).toObject();
        r.insert(QLatin1String(key), v);
        rooms.replace(i, r);
        ext.insert(QLatin1String("grinfo"), rooms);
        p.status.insert(QLatin1String("ext"), ext);
    };
    auto roomOf = [&](const QString &id) {
        for (int i = 0; i < rooms.size(); ++i)
            if (rooms.at(i).toObject().value(QLatin1String("device_id")).toString() == id)
                return i;
        return -1;
    };

    // When the target is the player's own UDN, DEVICE commands look for a room with that
    // device_id.
    if (roomIndex < 0 && command.startsWith(QLatin1String("DEVICE")))
        roomIndex = roomOf(target); // the player as a room of its own group

    // The reaction table: what each command does to the player's status.
    using Reaction = std::function<bool()>;
    // The reactions capture base, meta and roomIndex by reference. Each returns whether the status
    // changed; false means no records are pushed.
    const QMap<QString, Reaction> reactions{
        {QStringLiteral("PLAY"), [&] { setFlag(p, 0, QLatin1Char('X')); return true; }},
        {QStringLiteral("PAUSE"), [&] { setFlag(p, 0, QLatin1Char('x')); return true; }},
        {QStringLiteral("NEXT"), [&] { ++p.track; showTrack(p); return true; }},
        {QStringLiteral("PREVIOUS"), [&] { --p.track; showTrack(p); return true; }},
        {QStringLiteral("MUTE"), [&] { base.insert(QLatin1String("muted"), true); p.status.insert(QLatin1String("base"), base); return true; }},
        {QStringLiteral("UNMUTE"), [&] { base.insert(QLatin1String("muted"), false); p.status.insert(QLatin1String("base"), base); return true; }},
        {QStringLiteral("SVOLUME"), [&] {
             bool ok = false;
             const int v = value.toInt(&ok);
             // Non-numbers and volumes outside 0 to 100 are refused.
             if (!ok || v < 0 || v > 100)
                 return false;
             base.insert(QLatin1String("volume"), v);
             p.status.insert(QLatin1String("base"), base);
             return true;
         }},
        {QStringLiteral("SHUFFLE"), [&] {
             // Only the exact value "Shuffle" sets the flag; any other value clears it.
             setFlag(p, 3, value == QLatin1String("Shuffle") ? QLatin1Char('X') : QLatin1Char('x'));
             return true;
         }},
        {QStringLiteral("REPEAT"), [&] {
             setFlag(p, 4, value == QLatin1String("Repeat all")   ? QLatin1Char('X')
                           : value == QLatin1String("Repeat one") ? QLatin1Char('1')
                                                                  : QLatin1Char('x'));
             return true;
         }},
        {QStringLiteral("SEEK"), [&] {
             bool ok = false;
             const qint64 at = value.toLongLong(&ok);
             // Negative or non-numeric positions are refused.
             if (!ok || at < 0)
                 return false;
             meta.insert(QLatin1String("curpos"), at);
             p.status.insert(QLatin1String("meta"), meta);
             return true;
         }},
        {QStringLiteral("DEVICEMUTE"), [&] { roomSet(roomIndex, "device_mute", true); return roomIndex >= 0; }},
        {QStringLiteral("DEVICEUNMUTE"), [&] { roomSet(roomIndex, "device_mute", false); return roomIndex >= 0; }},
        {QStringLiteral("DEVICESVOLUME"), [&] {
             // toInt gives 0 for a non-number, so an unparseable value sets the room volume to 0.
             roomSet(roomIndex, "device_volume", value.toInt());
             return roomIndex >= 0;
         }},
    };
    bool changed = false;
    // A table command runs only when its kind matches the target. DEVICE commands need a room, and
    // the others need none, so PLAY aimed at a room is ignored.
    if (const auto it = reactions.find(command); it != reactions.end() && (roomIndex < 0) == !command.startsWith(QLatin1String("DEVICE"))) {
        changed = it.value()();
    } else if (roomIndex < 0 && command.startsWith(QLatin1String("ADDDEVICETOMYGROUP"))) {
        // 18 is the length of "ADDDEVICETOMYGROUP"; the rest names the device_id of the room to
        // mark.
        const int i = roomOf(command.mid(18));
        roomSet(i, "inc", true);
        changed = i >= 0;
    } else if (roomIndex < 0 && command.startsWith(QLatin1String("REMOVEDEVICEFROMMYGROUP"))) {
        // 23 is the length of "REMOVEDEVICEFROMMYGROUP".
        const int i = roomOf(command.mid(23));
        roomSet(i, "inc", false);
        changed = i >= 0;
    } else if (roomIndex < 0 && command.endsWith(QLatin1Char('X'))) {
        // A favourite or playlist: "com" + "iid" + "X"; it starts playing under its name.
        for (const QJsonValue &v : ext.value(QLatin1String("plinfo")).toArray()) {
            const QJsonObject f = v.toObject();
            // Every matching favourite applies, so with duplicates the last entry's name ends up
            // in tx1.
            if (f.value(QLatin1String("com")).toString() + f.value(QLatin1String("iid")).toString() +
                    QLatin1Char('X') ==
                command) {
                meta.insert(QLatin1String("tx1"), f.value(QLatin1String("name")));
                meta.insert(QLatin1String("curpos"), 0);
                p.status.insert(QLatin1String("meta"), meta);
                setFlag(p, 0, QLatin1Char('X'));
                changed = true;
            }
        }
    }
    // The records are built after the change, so they carry the new state.
    return changed ? records(udn) : QStringList();
}

bool SimPlayers::set(const QString &udn, const QString &path, const QString &jsonValue)
{
    if (!m_players.contains(udn))
        return false;
    const QStringList parts = path.split(QLatin1Char('.'));
    if (parts.size() != 2)
        return false;
    // Wrapping the text in brackets lets any JSON value parse, including bare numbers and
    // booleans. For example, "false" becomes [false].
    const QJsonDocument d = QJsonDocument::fromJson("[" + jsonValue.toUtf8() + "]");
    if (!d.isArray() || d.array().size() != 1)
        return false;
    Player &p = m_players[udn];
    // A missing first-level member starts as an empty object and is created by the insert.
    QJsonObject o = p.status.value(parts[0]).toObject();
    o.insert(parts[1], d.array().at(0));
    p.status.insert(parts[0], o);
    return true;
}

QByteArray coverArtFor(const QString &url, int *status)
{
    *status = 200;
    // status is written without a null check, so callers must pass a pointer.
    if (url.endsWith(QLatin1String("/missing.png"))) {
        *status = 404;
        return QByteArray();
    }
    if (url.endsWith(QLatin1String("/huge.png"))) {
        // A PNG signature and far more bytes than any cover needs.
        QByteArray big("\x89PNG\r\n\x1a\n", 8);
        // The answer is 9 MiB of zero bytes after the 8-byte signature, 9437192 bytes in all.
        big.append(QByteArray(9 * 1024 * 1024, '\0'));
        return big;
    }
    // The first three bytes of the address's SHA-1 set the fill colour, so one address always gets
    // the same 64×64 single-colour PNG.
    const QByteArray h = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1);
    QImage img(64, 64, QImage::Format_RGB32);
    img.fill(QColor(quint8(h[0]), quint8(h[1]), quint8(h[2])));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return png;
}

} // namespace devicesim
