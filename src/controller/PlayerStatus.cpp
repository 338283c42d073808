#include "PlayerStatus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

// Times beyond this (about 31 years in ms) are no track position: they are cut here so that
// the arithmetic below stays far from the 64-bit limits.
constexpr double kMaxMs = 1e12;

QString deviceText(const QJsonValue &v)
{
    return v.toString().replace(QLatin1String("&quot;"), QLatin1String("\""));
}

std::optional<qint64> msOf(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d))
        return std::nullopt;
    return qint64(std::clamp(d, 0.0, kMaxMs));
}

std::optional<int> volumeOf(const QJsonValue &v)
{
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return std::nullopt;
    return int(std::lround(std::clamp(v.toDouble(), 0.0, 100.0)));
}

std::optional<bool> boolOf(const QJsonValue &v)
{
    if (!v.isBool())
        return std::nullopt;
    return v.toBool();
}

} // namespace

std::optional<PlayerFlags> PlayerFlags::fromText(const QString &s)
{
    if (s.size() < 7)
        return std::nullopt;
    PlayerFlags f;
    f.playing = s[0] == QLatin1Char('X');
    f.previousAvailable = s[1] == QLatin1Char('x');
    f.nextAvailable = s[2] == QLatin1Char('x');
    f.shuffle = s[3] == QLatin1Char('X') ? Shuffle::On : s[3] == QLatin1Char('x') ? Shuffle::Off : Shuffle::Hidden;
    f.repeat = s[4] == QLatin1Char('X')   ? Repeat::All
               : s[4] == QLatin1Char('1') ? Repeat::One
               : s[4] == QLatin1Char('x') ? Repeat::Off
                                          : Repeat::Hidden;
    f.seekable = s[6] == QLatin1Char('x');
    return f;
}

std::optional<PlayerStatusDocument> PlayerStatusDocument::decode(const QString &base64)
{
    if (base64.isEmpty() || base64.size() > kMaxValueChars)
        return std::nullopt;
    const auto bytes = QByteArray::fromBase64Encoding(base64.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        return std::nullopt;
    const QJsonObject root = json.object();
    PlayerStatusDocument d;
    d.extended = root.contains(QLatin1String("ext"));

    const QJsonObject meta = root.value(QLatin1String("meta")).toObject();
    static const QLatin1String lineKeys[3] = {QLatin1String("tx1"), QLatin1String("tx2"), QLatin1String("tx3")};
    for (int i = 0; i < 3; ++i)
        if (meta.value(lineKeys[i]).isString())
            d.lines[i] = deviceText(meta.value(lineKeys[i]));
    if (meta.value(QLatin1String("img")).isString())
        d.image = meta.value(QLatin1String("img")).toString();
    d.position = msOf(meta.value(QLatin1String("curpos")));
    d.duration = msOf(meta.value(QLatin1String("duration")));
    if (meta.value(QLatin1String("group_name")).isString())
        d.groupName = deviceText(meta.value(QLatin1String("group_name")));

    const QJsonObject base = root.value(QLatin1String("base")).toObject();
    if (base.value(QLatin1String("status")).isString())
        d.flags = PlayerFlags::fromText(base.value(QLatin1String("status")).toString());
    d.online = boolOf(base.value(QLatin1String("online")));
    d.muted = boolOf(base.value(QLatin1String("muted")));
    d.volume = volumeOf(base.value(QLatin1String("volume")));

    const QJsonObject ext = root.value(QLatin1String("ext")).toObject();
    const QJsonValue plinfo = ext.value(QLatin1String("plinfo"));
    if (plinfo.isArray()) {
        std::vector<PlayerFavourite> list;
        for (const QJsonValue &e : plinfo.toArray()) {
            if (!e.isObject())
                continue;
            const QJsonObject o = e.toObject();
            PlayerFavourite f;
            f.name = deviceText(o.value(QLatin1String("name")));
            f.playlist = o.value(QLatin1String("icon")).toString() == QLatin1String("pl");
            f.command = o.value(QLatin1String("com")).toString();
            // Ids come as texts or numbers.
            const QJsonValue iid = o.value(QLatin1String("iid"));
            f.id = iid.isDouble() ? QString::number(qint64(iid.toDouble())) : iid.toString();
            list.push_back(std::move(f));
        }
        d.favourites = std::move(list);
    }
    const QJsonValue grinfo = ext.value(QLatin1String("grinfo"));
    if (grinfo.isArray()) {
        std::vector<PlayerRoom> list;
        for (const QJsonValue &e : grinfo.toArray()) {
            if (!e.isObject())
                continue;
            const QJsonObject o = e.toObject();
            PlayerRoom r;
            r.name = deviceText(o.value(QLatin1String("device_name")));
            r.deviceId = o.value(QLatin1String("device_id")).toString();
            r.inGroup = o.value(QLatin1String("inc")).toBool();
            r.muted = o.value(QLatin1String("device_mute")).toBool();
            r.volume = volumeOf(o.value(QLatin1String("device_volume"))).value_or(0);
            list.push_back(std::move(r));
        }
        d.rooms = std::move(list);
    }
    return d;
}

PlayerState::PlayerState(const QString &udn, QObject *parent) : QObject(parent), m_udn(udn) {}

bool PlayerState::matchesGroup(const QString &group) const
{
    return !m_udn.isEmpty() && (group == baseGroup(m_udn) || group == extendedGroup(m_udn));
}

QString PlayerState::refreshGroup() const
{
    return m_extendedValue.isEmpty() ? extendedGroup(m_udn) : baseGroup(m_udn);
}

int PlayerState::take(const QString &value, qint64 nowMs)
{
    const std::optional<PlayerStatusDocument> d = PlayerStatusDocument::decode(value);
    if (!d)
        return 0;
    (d->extended ? m_extendedValue : m_baseValue) = value;
    return apply(*d, nowMs);
}

int PlayerState::apply(const PlayerStatusDocument &d, qint64 nowMs)
{
    int what = 0;
    auto set = [&what](auto &field, const auto &value, int bit) {
        if (field != value) {
            field = value;
            what |= bit;
        }
    };
    for (int i = 0; i < 3; ++i)
        if (d.lines[i])
            set(lines[i], *d.lines[i], Texts);
    if (d.image)
        set(image, *d.image, Image);
    if (d.groupName)
        set(groupName, *d.groupName, GroupName);
    // Reachability is news whatever the user just did: a command's echo must not leave the
    // player shown offline.
    set(online, d.online.value_or(true), Online);
    if (d.favourites)
        set(favourites, *d.favourites, Favourites);

    const bool guarded = m_commandSent && nowMs - m_lastCommandMs < kGuardMs && nowMs >= m_lastCommandMs;
    // A new length is a new track: its position is news, not a control jumping back.
    const bool newTrack = d.duration && *d.duration != duration;
    if (d.duration)
        set(duration, *d.duration, Position);
    if (d.position && (!guarded || newTrack))
        set(position, std::min(*d.position, duration), Position);
    else if (position > duration)
        set(position, duration, Position);
    if (!guarded) {
        if (d.flags)
            set(flags, *d.flags, Controls);
        if (d.muted)
            set(muted, *d.muted, Controls);
        if (d.volume)
            set(volume, *d.volume, Controls);
        if (d.rooms) {
            // The player itself leads the list, whatever place the device gives it.
            std::vector<PlayerRoom> ordered;
            ordered.reserve(d.rooms->size());
            const auto self = std::find_if(d.rooms->begin(), d.rooms->end(),
                                           [this](const PlayerRoom &r) { return r.deviceId == m_udn; });
            if (self != d.rooms->end()) {
                ordered.push_back(*self);
                ordered.back().first = true;
            }
            for (auto it = d.rooms->begin(); it != d.rooms->end(); ++it)
                if (it != self)
                    ordered.push_back(*it);
            set(rooms, ordered, Rooms);
        }
    }
    if (what)
        emit changed(what);
    return what;
}

QString PlayerState::cellLine() const
{
    for (const QString &l : lines)
        if (!l.isEmpty())
            return l;
    return QStringLiteral("-------");
}

QString PlayerState::titleLine() const
{
    for (int i : {0, 2, 1})
        if (!lines[i].isEmpty())
            return lines[i];
    return QStringLiteral("-------");
}

QString PlayerState::secondLine() const
{
    // The next line present after the title's, in the order tx3, tx2.
    const int title = !lines[0].isEmpty() ? 0 : !lines[2].isEmpty() ? 2 : 1;
    if (title == 0)
        return !lines[2].isEmpty() ? lines[2] : lines[1];
    return title == 2 ? lines[1] : QString();
}

QString PlayerState::timeText(qint64 ms)
{
    const qint64 s = std::max<qint64>(0, ms) / 1000;
    const qint64 h = s / 3600, m = (s / 60) % 60, sec = s % 60;
    auto two = [](qint64 v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    if (h > 0)
        return QString::number(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(sec);
    return QString::number(m) + QLatin1Char(':') + two(sec);
}

void PlayerState::advance(qint64 ms)
{
    if (!flags.playing || ms <= 0)
        return;
    const qint64 p = std::min(position + ms, duration);
    if (p != position) {
        position = p;
        emit changed(Position);
    }
}

std::optional<qint64> PlayerState::seekPosition(qint64 duration, double x, int width)
{
    if (width <= 0 || !std::isfinite(x))
        return std::nullopt;
    // A track of an hour in ms times a bar of 800 px is beyond 32 bits: 64-bit all the way.
    const qint64 at = qint64(std::clamp(x, 0.0, double(width)));
    return std::clamp<qint64>(std::clamp<qint64>(duration, 0, qint64(kMaxMs)) * at / width, 0, duration);
}

QString PlayerState::commandGroup(const QString &target, const QString &command)
{
    return QStringLiteral("execcommandSONOS") + target + QChar(0x00A7) + command;
}

std::optional<PlayerCommand> PlayerState::command(const QString &command, const QString &value, qint64 nowMs,
                                                  const QString &target)
{
    const QString id = target.isNull() ? m_udn : target;
    if (m_udn.isEmpty() || id.isEmpty())
        return std::nullopt;
    m_lastCommandMs = nowMs;
    m_commandSent = true;
    return PlayerCommand{commandGroup(id, command), value};
}

std::optional<PlayerCommand> PlayerState::togglePlay(qint64 nowMs)
{
    if (m_udn.isEmpty())
        return std::nullopt;
    const bool wasPlaying = flags.playing;
    flags.playing = !wasPlaying;
    emit changed(Controls);
    return command(wasPlaying ? QStringLiteral("PAUSE") : QStringLiteral("PLAY"), QStringLiteral("x"), nowMs);
}

std::optional<PlayerCommand> PlayerState::previous(qint64 nowMs)
{
    if (!flags.previousAvailable)
        return std::nullopt;
    return command(QStringLiteral("PREVIOUS"), QStringLiteral("x"), nowMs);
}

std::optional<PlayerCommand> PlayerState::next(qint64 nowMs)
{
    if (!flags.nextAvailable)
        return std::nullopt;
    return command(QStringLiteral("NEXT"), QStringLiteral("x"), nowMs);
}

std::optional<PlayerCommand> PlayerState::toggleShuffle(qint64 nowMs)
{
    if (flags.shuffle == PlayerFlags::Shuffle::Hidden || m_udn.isEmpty())
        return std::nullopt;
    const bool on = flags.shuffle == PlayerFlags::Shuffle::Off;
    flags.shuffle = on ? PlayerFlags::Shuffle::On : PlayerFlags::Shuffle::Off;
    emit changed(Controls);
    return command(QStringLiteral("SHUFFLE"), on ? QStringLiteral("Shuffle") : QStringLiteral("No shuffle"), nowMs);
}

std::optional<PlayerCommand> PlayerState::cycleRepeat(qint64 nowMs)
{
    using R = PlayerFlags::Repeat;
    if (flags.repeat == R::Hidden || m_udn.isEmpty())
        return std::nullopt;
    flags.repeat = flags.repeat == R::Off ? R::All : flags.repeat == R::All ? R::One : R::Off;
    emit changed(Controls);
    const QString value = flags.repeat == R::All   ? QStringLiteral("Repeat all")
                          : flags.repeat == R::One ? QStringLiteral("Repeat one")
                                                   : QStringLiteral("No repeat");
    return command(QStringLiteral("REPEAT"), value, nowMs);
}

std::optional<PlayerCommand> PlayerState::toggleMute(qint64 nowMs)
{
    if (m_udn.isEmpty())
        return std::nullopt;
    muted = !muted;
    emit changed(Controls);
    return command(muted ? QStringLiteral("MUTE") : QStringLiteral("UNMUTE"), QStringLiteral("x"), nowMs);
}

std::optional<PlayerCommand> PlayerState::setVolume(int v, qint64 nowMs)
{
    if (m_udn.isEmpty())
        return std::nullopt;
    volume = std::clamp(v, 0, 100);
    emit changed(Controls);
    return command(QStringLiteral("SVOLUME"), QString::number(volume), nowMs);
}

std::optional<PlayerCommand> PlayerState::seek(double x, int width, qint64 nowMs)
{
    if (!flags.seekable || duration <= 99 || m_udn.isEmpty())
        return std::nullopt;
    const std::optional<qint64> at = seekPosition(duration, x, width);
    if (!at)
        return std::nullopt;
    position = *at;
    emit changed(Position);
    return command(QStringLiteral("SEEK"), QString::number(*at), nowMs);
}

std::optional<PlayerCommand> PlayerState::playFavourite(int index, qint64 nowMs)
{
    if (index < 0 || index >= int(favourites.size()))
        return std::nullopt;
    const PlayerFavourite &f = favourites[size_t(index)];
    return command(f.command + f.id + QLatin1Char('X'), QStringLiteral("x"), nowMs);
}

const PlayerRoom *PlayerState::room(int index) const
{
    if (index < 0 || index >= int(rooms.size()) || rooms[size_t(index)].deviceId.isEmpty())
        return nullptr;
    return &rooms[size_t(index)];
}

std::optional<PlayerCommand> PlayerState::setRoomMuted(int index, bool m, qint64 nowMs)
{
    const PlayerRoom *r = room(index);
    if (!r || m_udn.isEmpty())
        return std::nullopt;
    const QString id = r->deviceId;
    rooms[size_t(index)].muted = m;
    emit changed(Rooms);
    return command(m ? QStringLiteral("DEVICEMUTE") : QStringLiteral("DEVICEUNMUTE"), QStringLiteral("x"), nowMs, id);
}

std::optional<PlayerCommand> PlayerState::setRoomVolume(int index, int v, qint64 nowMs)
{
    const PlayerRoom *r = room(index);
    if (!r || m_udn.isEmpty())
        return std::nullopt;
    const QString id = r->deviceId;
    rooms[size_t(index)].volume = std::clamp(v, 0, 100);
    emit changed(Rooms);
    return command(QStringLiteral("DEVICESVOLUME"), QString::number(rooms[size_t(index)].volume), nowMs, id);
}

std::optional<PlayerCommand> PlayerState::setRoomInGroup(int index, bool in, qint64 nowMs)
{
    const PlayerRoom *r = room(index);
    if (!r || r->first || m_udn.isEmpty())
        return std::nullopt;
    const QString id = r->deviceId;
    rooms[size_t(index)].inGroup = in;
    emit changed(Rooms);
    return command((in ? QStringLiteral("ADDDEVICETOMYGROUP") : QStringLiteral("REMOVEDEVICEFROMMYGROUP")) + id,
                   QStringLiteral("x"), nowMs);
}
