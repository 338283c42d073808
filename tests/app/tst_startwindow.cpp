/*
 * Checks the start window in each listed language: a label shows the translated intro text, the
 * account name appears unchanged as a label's text, and a menu holds the translated quit entry,
 * with a screenshot saved to the data directory. A second test installs the sound player and plays
 * a truncated WAV, a missing name and a name with parent-directory steps, and has no checks of its
 * own.
 */
#include "SettingsFile.h"
#include "SoundPlayer.h"
#include "StartWindow.h"
#include "hovraBase.h"
#include "hovraLang.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QTest>

class TestStartWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsTranslatedWelcome_data();
    void showsTranslatedWelcome();
    void soundsAreSilentWithoutDevice();
};

void TestStartWindow::showsTranslatedWelcome_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("quit");
    QTest::newRow("en") << "en" << "Quit";
    QTest::newRow("de") << "de" << "Beenden";
}

void TestStartWindow::showsTranslatedWelcome()
{
    QFETCH(QString, lang);
    QFETCH(QString, quit);
    QVERIFY(loadLanguage(lang));
    ThovraAppSettings settings;
    settings.accounts.push_back(std::make_unique<ThovraSettings>());
    // The tags in this name are expected back, unchanged, as the text of a label.
    settings.accounts[0]->Accountname = QStringLiteral("<b>not markup</b>");
    StartWindow w(settings);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QList<QLabel *> labels = w.findChildren<QLabel *>();
    QStringList texts;
    for (QLabel *l : labels)
        texts << l->text();
    QVERIFY(texts.contains(Translate(QStringLiteral("intro_text001"))));
    QVERIFY(texts.contains(QStringLiteral("<b>not markup</b>")));
    QStringList actions;
    for (QAction *menu : w.menuBar()->actions())
        for (QAction *a : menu->menu()->actions())
            actions << a->text();
    QVERIFY2(actions.contains(quit), qPrintable(actions.join(QLatin1Char(','))));
    const QImage shot = w.grab().toImage();
    QVERIFY(!shot.isNull());
    QVERIFY(shot.save(getDataDir() + (QStringLiteral("startwindow-") + lang + QStringLiteral(".png"))));
}

void TestStartWindow::soundsAreSilentWithoutDevice()
{
    QDir().mkpath(getProgramDir() + QStringLiteral("Sounds"));
    QFile wav(getProgramDir() + QStringLiteral("Sounds/ding.wav"));
    QVERIFY(wav.open(QIODevice::WriteOnly));
    // Only the opening header bytes are written, with no sample data after them.
    wav.write("RIFF\x24\x00\x00\x00WAVEfmt ");
    wav.close();
    SoundPlayer::install();
    playSound(QStringLiteral("ding"));
    playSound(QStringLiteral("missing"));
    playSound(QStringLiteral("../../etc/passwd"));
    // Gives queued playback time to run before the file is removed, since only a crash or hang
    // would fail this test.
    QTest::qWait(50);
    wav.remove();
}

QTEST_MAIN(TestStartWindow)
#include "tst_startwindow.moc"
