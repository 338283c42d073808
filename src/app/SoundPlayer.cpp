#include "SoundPlayer.h"

#include "hovraBase.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <memory>

namespace SoundPlayer {

void play(const QString &name)
{
    // Names come from the configuration: a plain file name, never a path.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QStringLiteral("..")))
        return;
    const QString path = getProgramDir() + QStringLiteral("Sounds/") + name + QStringLiteral(".wav");
    if (!QFile::exists(path) || QMediaDevices::audioOutputs().isEmpty())
        return;
    static QHash<QString, std::shared_ptr<QSoundEffect>> effects;
    std::shared_ptr<QSoundEffect> &effect = effects[path];
    if (!effect) {
        effect = std::make_shared<QSoundEffect>();
        effect->setSource(QUrl::fromLocalFile(path));
        effect->setVolume(1.0);
    }
    effect->play();
}

void install()
{
    shellHooks().playSound = [](const QString &name) { play(name); };
}

} // namespace SoundPlayer
