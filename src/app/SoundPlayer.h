#pragma once
#include <QString>
#include <functional>

// Plays the program's short sounds ("Sounds/<name>.wav" in the program's data folder,
// getProgramDataDir) through Qt Multimedia; silent, without error, where there is no audio device.
namespace SoundPlayer {
void install();
void play(const QString &name);
// The folder sounds are read from (ends in "/").
QString soundsFolder();
// The file the sound module was loaded from (loading it now when not yet tried); empty when
// it is missing or cannot be loaded.
QString moduleFile();

// The folder the sounds are read from; empty: "Sounds" in the program's data folder. Tests use a
// folder of their own, so that nothing is written beside the program.
void setSoundsFolder(const QString &folder);
// Hands each file that would be played to f instead of the sound module (tests record which
// files are opened); an empty function restores the module.
void setPlayerForTests(std::function<void(const QString &path)> f);
}
