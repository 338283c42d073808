#include "SoundPlayer.h"

#include "Helpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>

namespace SoundPlayer {

namespace {
using PlayFn = void (*)(const QString &);

QString g_soundsFolder;
std::function<void(const QString &)> g_testPlayer;

// The sound module next to the program, loaded once on first use; none: no sounds.
PlayFn player()
{
    static PlayFn fn = [] {
        static QLibrary module(getProgramDir() + QStringLiteral("hovra_sound"));
        return reinterpret_cast<PlayFn>(module.resolve("playSoundFile"));
    }();
    return fn;
}
} // namespace

void play(const QString &name)
{
    // Names come from the configuration: a plain file name, never a path.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QStringLiteral("..")))
        return;
    const QString folder = g_soundsFolder.isEmpty() ? getProgramDir() + QStringLiteral("Sounds/") : g_soundsFolder + QLatin1Char('/');
    const QString path = folder + name + QStringLiteral(".wav");
    if (!QFile::exists(path))
        return;
    if (g_testPlayer)
        g_testPlayer(path);
    else if (PlayFn fn = player())
        fn(path);
}

void setSoundsFolder(const QString &folder)
{
    g_soundsFolder = folder;
}

void setPlayerForTests(std::function<void(const QString &path)> f)
{
    g_testPlayer = std::move(f);
}

void install()
{
    shellHooks().playSound = [](const QString &name) { play(name); };
}

} // namespace SoundPlayer
