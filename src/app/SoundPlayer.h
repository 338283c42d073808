#pragma once
#include <QString>

// Plays the program's short sounds ("Sounds/<name>.wav" next to the program) through
// Qt Multimedia; silent, without error, where there is no audio device.
namespace SoundPlayer {
void install();
void play(const QString &name);
}
