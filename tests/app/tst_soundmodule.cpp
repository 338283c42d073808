// The sound module loads on demand and stays silent without an audio device.
#include <QCoreApplication>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <QTest>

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
    const auto play = reinterpret_cast<PlayFn>(module.resolve("playSoundFile"));
    QVERIFY(play);
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("ding.wav"));
    QFile f(wav);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("RIFF\x24\x00\x00\x00WAVEfmt ");
    f.close();
    play(wav);
    play(dir.filePath(QStringLiteral("missing.wav")));
    QTest::qWait(50);
}

QTEST_GUILESS_MAIN(TestSoundModule)
#include "tst_soundmodule.moc"
