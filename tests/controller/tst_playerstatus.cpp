// The audio player's status model: what a status document changes, the guard after a user's
// command, the commands the controls write, and the arithmetic of the seek bar.
#include "PlayerStatus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Qt tests drive PlayerState, the audio player's status model. They pass it Base64-encoded compact
// JSON through take() together with a millisecond clock, then read its flags, texts and rooms and
// the PlayerCommand values its controls return. take() returns a non-zero change mask when a
// document is read, and the changed signal carries such a mask. Controls return an empty optional
// when the UDN is empty or the control is unavailable. A command sent at time t shields the
// controls from status documents for about one second, but online is read from every document.
// Static helpers for flag text, seek position and time text are tested on their own.
const QString kUdn = QStringLiteral("RINCON_TEST01400");

// The document is serialised compactly and then Base64-encoded, the form take() expects. Base64
// output is ASCII, so fromLatin1 is enough.
QString encode(const QJsonObject &o)
{
    return QString::fromLatin1(QJsonDocument(o).toJson(QJsonDocument::Compact).toBase64());
}

// Builds three meta lines plus the base flags, muted and volume. There is no online member, and
// take() treats a missing member as online.
QJsonObject baseDoc(const QString &flags, bool muted, int volume)
{
    return QJsonObject{{"meta", QJsonObject{{"tx1", "Song"}, {"tx2", "Artist"}, {"tx3", "Album"}}},
                       {"base", QJsonObject{{"status", flags}, {"muted", muted}, {"volume", volume}}}};
}

// U+00A7, the section sign, separates the device id from the command word in every command group.
QString section()
{
    return QString(QChar(0x00A7));
}

} // namespace

class TestPlayerStatus : public QObject
{
    Q_OBJECT
private slots:
    void flags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        QTest::addColumn<int>("shuffle");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<bool>("seekable");
        using S = PlayerFlags::Shuffle;
        using R = PlayerFlags::Repeat;
        // Flags are read by position. Position 0: X means playing. Positions 1 and 2 are previous
        // and next, with - meaning unavailable. Position 3 is shuffle: x off, X on, - hidden.
        // Position 4 is repeat: x off, X all, 1 one, - hidden. Position 6: - means not seekable.
        QTest::newRow("playing, all available") << "Xxxxxxx" << true << true << true << true << int(S::Off)
                                                << int(R::Off) << true;
        QTest::newRow("stopped, nothing") << "x------" << true << false << false << false << int(S::Hidden)
                                          << int(R::Hidden) << false;
        QTest::newRow("shuffle on, repeat one") << "xxxX1xx" << true << false << true << true << int(S::On)
                                                << int(R::One) << true;
        QTest::newRow("repeat all") << "XxxxXx-" << true << true << true << true << int(S::Off) << int(R::All)
                                    << false;
        // Fewer than seven characters give no flags at all, so fromText returns an empty optional.
        QTest::newRow("six characters are too few") << "Xxxxxx" << false << false << false << false << 0 << 0
                                                    << false;
    }
    void flags()
    {
        QFETCH(QString, text);
        QFETCH(bool, read);
        const auto f = PlayerFlags::fromText(text);
        QCOMPARE(f.has_value(), read);
        // The expected columns of an unread row are placeholders and are not compared.
        if (!read)
            return;
        QTEST(f->playing, "playing");
        QTEST(f->previousAvailable, "previous");
        QTEST(f->nextAvailable, "next");
        QTEST(int(f->shuffle), "shuffle");
        QTEST(int(f->repeat), "repeat");
        QTEST(f->seekable, "seekable");
    }

    void statusSetsTheControlsAndTexts()
    {
        PlayerState s(kUdn);
        QJsonObject doc = baseDoc(QStringLiteral("Xxxxxxx"), true, 42);
        // tx1 is empty, so the cell falls back to tx2, the next line present.
        doc[QStringLiteral("meta")] = QJsonObject{{"tx1", ""}, {"tx2", "Say &quot;hi&quot;"}, {"tx3", "Album"}};
        QVERIFY(s.take(encode(doc), 10000) != 0);
        QVERIFY(s.flags.playing);
        QVERIFY(s.muted);
        QCOMPARE(s.volume, 42);
        // The cell shows the first line present, with the device's quote escapes read.
        QCOMPARE(s.cellLine(), QStringLiteral("Say \"hi\""));
        // The title line shows tx3 and the second line shows tx2.
        QCOMPARE(s.titleLine(), QStringLiteral("Album"));
        QCOMPARE(s.secondLine(), QStringLiteral("Say \"hi\""));
        // The document has base and meta but no ext, so the base value is filled and the extended
        // value stays empty.
        QVERIFY(s.baseValue().size() > 0);
        QVERIFY(s.extendedValue().isEmpty());
        // Here the refresh group is the sonosext- group for this device. With the document in
        // favouritesAndRooms it is the sonosbas- group instead.
        QCOMPARE(s.refreshGroup(), QStringLiteral("sonosext-") + kUdn);
    }

    // Within a second of the user's command a status leaves the controls alone, but whether
    // the player is reachable is taken from every document.
    void guardCoversOnlyTheControls()
    {
        PlayerState s(kUdn);
        s.take(encode(baseDoc(QStringLiteral("xxxxxxx"), false, 20)), 0);
        // From stopped, togglePlay sets playing locally at once and returns the PLAY command.
        const auto play = s.togglePlay(5000);
        QVERIFY(play);
        QCOMPARE(play->group, QStringLiteral("execcommandSONOS") + kUdn + section() + QStringLiteral("PLAY"));
        QVERIFY(s.flags.playing);

        // The echoed document says stopped, muted, volume 70 and offline.
        QJsonObject echo = baseDoc(QStringLiteral("xxxxxxx"), true, 70);
        QJsonObject base = echo[QStringLiteral("base")].toObject();
        base[QStringLiteral("online")] = false;
        echo[QStringLiteral("base")] = base;
        // 5500 is 500 ms after the command at 5000, so it falls inside the guard.
        s.take(encode(echo), 5500);
        QVERIFY(s.flags.playing); // the control did not jump back
        QCOMPARE(s.volume, 20);
        QVERIFY(!s.muted);
        QVERIFY(!s.online); // but reachability is news at once

        base[QStringLiteral("online")] = true;
        echo[QStringLiteral("base")] = base;
        // 6001 is 1001 ms after the command, past the guard, so every control follows the document
        // again.
        s.take(encode(echo), 6001);
        QVERIFY(!s.flags.playing);
        QCOMPARE(s.volume, 70);
        QVERIFY(s.muted);
        QVERIFY(s.online);
    }

    void missingOnlineMeansOnline()
    {
        PlayerState s(kUdn);
        QJsonObject doc = baseDoc(QStringLiteral("xxxxxxx"), false, 20);
        QJsonObject base = doc[QStringLiteral("base")].toObject();
        base[QStringLiteral("online")] = false;
        doc[QStringLiteral("base")] = base;
        // online false marks the player offline. The next document, which has no online member,
        // sets it back to online instead of keeping the old value.
        s.take(encode(doc), 0);
        QVERIFY(!s.online);
        s.take(encode(baseDoc(QStringLiteral("xxxxxxx"), false, 20)), 100);
        QVERIFY(s.online);
    }

    // An empty UDN matches no status and sends nothing.
    void emptyUdnMatchesNothing()
    {
        // A default-constructed state has an empty device id.
        PlayerState s;
        // A bare prefix must not match, even though the prefix plus an empty id would equal it.
        QVERIFY(!s.matchesGroup(QStringLiteral("sonosbas-")));
        QVERIFY(!s.matchesGroup(QStringLiteral("sonosext-")));
        QVERIFY(!s.matchesGroup(QStringLiteral("sonosbas-RINCON_OTHER")));
        // Flags and duration are set so that every control would otherwise be available; the empty
        // id alone blocks them.
        s.flags = *PlayerFlags::fromText(QStringLiteral("Xxxxxxx"));
        s.duration = 100000;
        QVERIFY(!s.togglePlay(0));
        QVERIFY(!s.next(0));
        QVERIFY(!s.setVolume(10, 0));
        QVERIFY(!s.toggleMute(0));
        QVERIFY(!s.seek(10, 100, 0));
        QVERIFY(!s.cycleRepeat(0));

        PlayerState named(kUdn);
        QVERIFY(named.matchesGroup(QStringLiteral("sonosbas-") + kUdn));
        QVERIFY(named.matchesGroup(QStringLiteral("sonosext-") + kUdn));
        // The whole group must match, not just its start, so one extra trailing character fails.
        QVERIFY(!named.matchesGroup(QStringLiteral("sonosbas-") + kUdn + QStringLiteral("X")));
    }

    // Each member is taken when it is present with the right type, whatever the others are.
    void membersOfTheWrongTypeAreSkipped()
    {
        PlayerState s(kUdn);
        // Every member except tx2 has the wrong type: tx1 a number, curpos a string, status a
        // number, muted an integer, volume a string, online a string, plinfo a string, and grinfo
        // an array of non-objects.
        const QJsonObject doc{{"meta", QJsonObject{{"tx1", 12}, {"tx2", "Artist"}, {"curpos", "soon"}}},
                              {"base", QJsonObject{{"status", 7}, {"muted", 1}, {"volume", "loud"}, {"online", "no"}}},
                              {"ext", QJsonObject{{"plinfo", "none"}, {"grinfo", QJsonArray{1, "x"}}}}};
        QVERIFY(s.take(encode(doc), 0) != 0);
        QCOMPARE(s.lines[0], QString());
        QCOMPARE(s.lines[1], QStringLiteral("Artist"));
        // 10 is the volume before any document is read, as valuesThatDoNotRead also shows.
        QCOMPARE(s.volume, 10);
        QVERIFY(!s.muted);
        // The string "no" is not read as a boolean, so online keeps its default of true.
        QVERIFY(s.online);
        QCOMPARE(s.position, 0);
        QVERIFY(s.rooms.empty());
        // Having an ext member fills the extended value even though none of its parts were usable.
        QVERIFY(!s.extendedValue().isEmpty());
    }

    void valuesThatDoNotRead_data()
    {
        QTest::addColumn<QString>("value");
        // Each row fails at a different point: empty input, invalid Base64, broken JSON, a
        // non-object root, and a length over kMaxValueChars.
        QTest::newRow("empty") << QString();
        QTest::newRow("no Base64") << QStringLiteral("not*base64!");
        QTest::newRow("no JSON") << QString::fromLatin1(QByteArray("{\"meta\": ").toBase64());
        QTest::newRow("an array") << QString::fromLatin1(QByteArray("[1,2]").toBase64());
        QTest::newRow("too long") << QString(PlayerStatusDocument::kMaxValueChars + 4, QLatin1Char('A'));
    }
    void valuesThatDoNotRead()
    {
        QFETCH(QString, value);
        PlayerState s(kUdn);
        QSignalSpy changed(&s, &PlayerState::changed);
        // A rejected value returns 0, emits nothing and leaves the defaults, such as volume 10,
        // unchanged.
        QCOMPARE(s.take(value, 0), 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(s.volume, 10);
    }

    void seekArithmetic_data()
    {
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("width");
        QTest::addColumn<qint64>("expected"); // -1: no seek
        // An hour in ms times 800 px is beyond 32 bits.
        QTest::newRow("hour, end of an 800 px bar") << qint64(3600000) << 800.0 << 800 << qint64(3600000);
        // The position is duration * x / width, so 3600000 * 400 / 800 = 1800000.
        QTest::newRow("hour, middle") << qint64(3600000) << 400.0 << 800 << qint64(1800000);
        // 36000000 * 2999 / 3000 = 35988000.
        QTest::newRow("ten hours, 3000 px") << qint64(36000000) << 2999.0 << 3000 << qint64(35988000);
        // An x beyond the width is held at the duration, and a negative x at 0.
        QTest::newRow("past the end") << qint64(200000) << 900.0 << 800 << qint64(200000);
        QTest::newRow("before the start") << qint64(200000) << -20.0 << 800 << qint64(0);
        // A width of zero or less gives no position, so there is no division by it.
        QTest::newRow("no width") << qint64(200000) << 0.0 << 0 << qint64(-1);
        QTest::newRow("negative width") << qint64(200000) << 10.0 << -5 << qint64(-1);
    }
    void seekArithmetic()
    {
        QFETCH(qint64, duration);
        QFETCH(double, x);
        QFETCH(int, width);
        QFETCH(qint64, expected);
        const auto at = PlayerState::seekPosition(duration, x, width);
        QCOMPARE(at.value_or(-1), expected);
    }

    void seekNeedsPermissionAndALength()
    {
        PlayerState s(kUdn);
        // A 99 ms length is refused even though the seekable flag is set.
        s.duration = 99;
        s.flags.seekable = true;
        QVERIFY(!s.seek(10, 100, 0));
        s.duration = 3600000;
        // A long track without the seekable flag is refused as well.
        s.flags.seekable = false;
        QVERIFY(!s.seek(10, 100, 0));
        s.flags.seekable = true;
        // 600 of 800 px on a one-hour track gives 3600000 * 600 / 800 = 2700000 ms, which is sent
        // as the value.
        const auto c = s.seek(600, 800, 0);
        QVERIFY(c);
        QCOMPARE(c->group, QStringLiteral("execcommandSONOS") + kUdn + section() + QStringLiteral("SEEK"));
        QCOMPARE(c->value, QStringLiteral("2700000"));
    }

    void controlsWriteTheirCommands()
    {
        PlayerState s(kUdn);
        // The state starts playing, with repeat and shuffle off and volume 20.
        s.take(encode(baseDoc(QStringLiteral("Xxxxxxx"), false, 20)), 0);
        QStringList sent;
        auto add = [&](const std::optional<PlayerCommand> &c) {
            QVERIFY(c);
            sent << c->group.mid(QStringLiteral("execcommandSONOS").size()) + QLatin1Char('=') + c->value;
        };
        // Play and pause in quick succession, then repeat three times from off.
        add(s.togglePlay(5000));
        // Each call sees the state the previous call set locally, so the second toggle sends PLAY
        // even though no document arrived in between.
        add(s.togglePlay(5100));
        // Repeat cycles from off to all, to one, then back to off.
        add(s.cycleRepeat(5200));
        add(s.cycleRepeat(5300));
        add(s.cycleRepeat(5400));
        add(s.toggleShuffle(5500));
        add(s.toggleMute(5600));
        // Volume 130 is sent as 100, the upper limit.
        add(s.setVolume(130, 5700));
        const QString p = kUdn + section();
        // Commands that take no argument carry x as their value.
        QCOMPARE(sent, (QStringList{p + "PAUSE=x", p + "PLAY=x", p + "REPEAT=Repeat all", p + "REPEAT=Repeat one",
                                    p + "REPEAT=No repeat", p + "SHUFFLE=Shuffle", p + "MUTE=x", p + "SVOLUME=100"}));
    }

    void unavailableControlsSendNothing()
    {
        PlayerState s(kUdn);
        // x-----x means stopped, previous and next unavailable, shuffle and repeat hidden, and
        // seekable.
        s.take(encode(baseDoc(QStringLiteral("x-----x"), false, 20)), 0);
        QVERIFY(!s.previous(0));
        QVERIFY(!s.next(0));
        QVERIFY(!s.toggleShuffle(0));
        QVERIFY(!s.cycleRepeat(0));
    }

    void favouritesAndRooms()
    {
        PlayerState s(kUdn);
        // iid is a string in one entry and a number in the other, and both are read.
        const QJsonObject doc{
            {"meta", QJsonObject{{"group_name", "Downstairs"}}},
            {"ext", QJsonObject{{"plinfo", QJsonArray{QJsonObject{{"icon", "fav"}, {"name", "Radio"}, {"iid", "17"},
                                                                  {"com", "PLAYFAV"}},
                                                      QJsonObject{{"icon", "pl"}, {"name", "Party"}, {"iid", 4},
                                                                  {"com", "PLAYPL"}}}},
                                {"grinfo",
                                 QJsonArray{QJsonObject{{"device_name", "Kitchen"}, {"device_id", "K1"}, {"inc", true},
                                                        {"device_mute", false}, {"device_volume", 30}},
                                            QJsonObject{{"device_name", "Bedroom"}, {"device_id", "B1"}, {"inc", false},
                                                        {"device_mute", true}, {"device_volume", 5}},
                                            QJsonObject{{"device_name", "Living"}, {"device_id", kUdn}, {"inc", true},
                                                        {"device_mute", false}, {"device_volume", 40}}}}}}};
        // The change mask includes the Rooms bit once grinfo has been read.
        QVERIFY(s.take(encode(doc), 0) & PlayerState::Rooms);
        QCOMPARE(s.groupName, QStringLiteral("Downstairs"));
        QCOMPARE(s.refreshGroup(), QStringLiteral("sonosbas-") + kUdn);
        // The player itself leads the rooms, the others follow in order.
        QCOMPARE(s.rooms.size(), size_t(3));
        QCOMPARE(s.rooms[0].name, QStringLiteral("Living"));
        // first marks the player's own room.
        QVERIFY(s.rooms[0].first);
        QCOMPARE(s.rooms[1].name, QStringLiteral("Kitchen"));
        QCOMPARE(s.rooms[2].name, QStringLiteral("Bedroom"));
        QVERIFY(!s.setRoomInGroup(0, false, 0)); // the player cannot leave its own group

        const QString p = QStringLiteral("execcommandSONOS");
        // A favourite's group ends with com, iid and X: 17 is read from a string and 4 from a
        // number.
        QCOMPARE(s.playFavourite(0, 0)->group, p + kUdn + section() + QStringLiteral("PLAYFAV17X"));
        QCOMPARE(s.playFavourite(1, 0)->group, p + kUdn + section() + QStringLiteral("PLAYPL4X"));
        // Index 2 is past the two favourites, so nothing is returned.
        QVERIFY(!s.playFavourite(2, 0));
        // Adding room 2, Bedroom, puts its device id B1 after the command word.
        QCOMPARE(s.setRoomInGroup(2, true, 0)->group,
                 p + kUdn + section() + QStringLiteral("ADDDEVICETOMYGROUPB1"));
        // Mute and volume for another room go to that room's id, K1, instead of the player's id.
        // Mute sends x, and volume sends the number.
        QCOMPARE(*s.setRoomMuted(1, true, 0), (PlayerCommand{p + "K1" + section() + "DEVICEMUTE", "x"}));
        QCOMPARE(*s.setRoomVolume(1, 55, 0), (PlayerCommand{p + "K1" + section() + "DEVICESVOLUME", "55"}));

        // The same lists again change nothing.
        QSignalSpy changed(&s, &PlayerState::changed);
        s.take(encode(doc), 5000);
        // The check passes with no signal at all, or with one whose mask lacks the Favourites bit.
        QVERIFY(changed.isEmpty() || !(changed.first().first().toInt() & PlayerState::Favourites));
    }

    void timesAndPosition()
    {
        QCOMPARE(PlayerState::timeText(0), QStringLiteral("0:00"));
        // 65000 ms shows as 1:05: minutes are not padded, seconds are.
        QCOMPARE(PlayerState::timeText(65000), QStringLiteral("1:05"));
        // 3725000 ms is 1 h 2 min 5 s. The hours come first, then minutes padded to two digits.
        QCOMPARE(PlayerState::timeText(3725000), QStringLiteral("1:02:05"));
        // Negative times show as 0:00.
        QCOMPARE(PlayerState::timeText(-5000), QStringLiteral("0:00"));
        PlayerState s(kUdn);
        s.flags.playing = true;
        s.duration = 2500;
        s.position = 1000;
        // While playing, advance adds the elapsed milliseconds to the position.
        s.advance(1000);
        QCOMPARE(s.position, 2000);
        s.advance(1000);
        QCOMPARE(s.position, 2500); // never past the end
        // The remaining text is duration minus position, preceded by a minus sign and a space.
        QCOMPARE(s.remainingText(), QStringLiteral("- 0:00"));
        // A status position beyond the length is cut to it.
        s.take(encode(QJsonObject{{"meta", QJsonObject{{"curpos", 9000}, {"duration", 4000}}}}), 0);
        QCOMPARE(s.position, 4000);
    }
};

// A core application is enough for these checks, so no GUI is started.
QTEST_GUILESS_MAIN(TestPlayerStatus)
#include "tst_playerstatus.moc"
