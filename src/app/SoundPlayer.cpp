#include "SoundPlayer.h"

#include "Helpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>

namespace SoundPlayer {

namespace {
using PlayFn = void (*)(const QString &);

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
    const QString path = getProgramDir() + QStringLiteral("Sounds/") + name + QStringLiteral(".wav");
    if (!QFile::exists(path))
        return;
    if (PlayFn fn = player())
        fn(path);
}

void install()
{
    shellHooks().playSound = [](const QString &name) { play(name); };
}

} // namespace SoundPlayer
