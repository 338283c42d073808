/*
 * Resolves sound names from the configuration to .wav files and hands each one that exists to a
 * player: the test function if one is set, else playSoundFile from a separately loaded sound
 * module. The module is looked up once, lazily, and when it is missing play is silent.
 */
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

struct Module
{
    QLibrary library;
    PlayFn play = nullptr;
};

// The sound module in the module folder, loaded once on first use; none: no sounds.
const Module &module()
{
    static Module m;
    // Runs once; resolve loads the library itself, and a missing module or symbol leaves play null
    // for good.
    static const bool tried = [] {
        const QString dir = getModuleDir();
        if (!dir.isEmpty()) {
            m.library.setFileName(dir + QStringLiteral("hovra_sound"));
            m.play = reinterpret_cast<PlayFn>(m.library.resolve("playSoundFile"));
        }
        return true;
    }();
    Q_UNUSED(tried);
    return m;
}

PlayFn player()
{
    return module().play;
}
} // namespace

QString moduleFile()
{
    // Also empty when the library loaded but has no playSoundFile.
    return module().play ? module().library.fileName() : QString();
}

QString soundsFolder()
{
    // For example, setSoundsFolder("/tmp/s") gives "/tmp/s/".
    return g_soundsFolder.isEmpty() ? getProgramDataDir() + QStringLiteral("Sounds/") : g_soundsFolder + QLatin1Char('/');
}

void play(const QString &name)
{
    // Names come from the configuration: a plain file name, never a path.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QStringLiteral("..")))
        return;
    // For example, the name "bell" reads "<folder>bell.wav"; a missing file is skipped before
    // either player is asked.
    const QString path = soundsFolder() + name + QStringLiteral(".wav");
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
    // The shell's playSound hook goes through play, so its name checks apply there too.
    shellHooks().playSound = [](const QString &name) { play(name); };
}

} // namespace SoundPlayer
