// The sound module loads on demand and stays silent without an audio device.
#include "SilentWav.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The files the module handed to an audio output.
QStringList g_played;
void notePlayed(const QString &path)
{
    g_played << path;
}
} // namespace

class TestSoundModule : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loadsAndPlaysSilently();
};

void TestSoundModule::loadsAndPlaysSilently()
{
    QLibrary module(QStringLiteral(HOVRA_SOUND_MODULE));
    QVERIFY2(module.load(), qPrintable(module.errorString()));
    using PlayFn = void (*)(const QString &);
    using HookFn = void (*)(void (*)(const QString &));
    const auto play = reinterpret_cast<PlayFn>(module.resolve("playSoundFile"));
    const auto setHook = reinterpret_cast<HookFn>(module.resolve("setPlayedFileHook"));
    QVERIFY(play);
    QVERIFY(setHook);
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("ding.wav"));
    QVERIFY(writeSilentWav(wav));
    // The whole file, header and samples, is on disk: 44 header bytes and 100 ms of samples.
    QFile f(wav);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QCOMPARE(bytes.size(), 44 + 1600);
    QCOMPARE(bytes.left(4), QByteArray("RIFF"));
    QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 4), quint32(bytes.size() - 8));
    QCOMPARE(bytes.mid(8, 8), QByteArray("WAVEfmt "));

    if (!QMediaDevices::audioOutputs().isEmpty())
        QSKIP("this machine has an audio output: the silent path cannot be checked here");
    g_played.clear();
    setHook(notePlayed);
    play(wav);
    play(dir.filePath(QStringLiteral("missing.wav")));
    setHook(nullptr);
    QCOMPARE(g_played, QStringList());
}

QTEST_GUILESS_MAIN(TestSoundModule)
#include "tst_soundmodule.moc"
