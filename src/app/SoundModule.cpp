// The sound player proper, in a module of its own: Qt Multimedia and the audio system's
// libraries are loaded the first time an alert plays a sound, not at every start.
#include <QAudioDevice>
#include <QHash>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QString>
#include <QUrl>
#include <memory>

namespace {
void (*g_playedHook)(const QString &) = nullptr;
}

// Tests: the hook is told each file that is handed to an audio output.
extern "C" Q_DECL_EXPORT void setPlayedFileHook(void (*hook)(const QString &path))
{
    g_playedHook = hook;
}

extern "C" Q_DECL_EXPORT void playSoundFile(const QString &path)
{
    if (QMediaDevices::audioOutputs().isEmpty())
        return; // no audio device: silent, without error
    static QHash<QString, std::shared_ptr<QSoundEffect>> effects;
    std::shared_ptr<QSoundEffect> &effect = effects[path];
    if (!effect) {
        effect = std::make_shared<QSoundEffect>();
        effect->setSource(QUrl::fromLocalFile(path));
        effect->setVolume(1.0);
    }
    if (g_playedHook)
        g_playedHook(path);
    effect->play();
}
