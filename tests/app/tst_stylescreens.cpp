// The style screen, the introduction and the about box as the window opens them from its menu:
// a look is shown and applied by its style number (kept in the account, only shown in a
// demonstration); the scale slider rebuilds the pages when it is let go, not at every step, and
// Cancel puts the opening scale back; the slider and the settings screen offer the same steps;
// the introduction's four pages and its last button; the about box's texts. Each screen is
// judged for cut or overlapping controls in both designs, at three sizes, in two languages.
#include "AboutScreen.h"
#include "AppScreens.h"
#include "AppWindow.h"
#include "Clock.h"
#include "Design.h"
#include "Helpers.h"
#include "InterfaceScale.h"
#include "IntroScreen.h"
#include "PopupWindows.h"
#include "ScreenGeometry.h"
#include "Settings.h"
#include "SettingsFile.h"
#include "SettingsScreen.h"
#include "StyleScreen.h"
#include "Translator.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>

namespace {

QString tr_(const char *key)
{
    return translate(QString::fromLatin1(key));
}

// A window with its screens; the screens go first, as at the program's end.
struct ScreensWindow
{
    std::shared_ptr<AppScreens> screens = std::make_shared<AppScreens>();
    std::unique_ptr<MainWindow> window;

    explicit ScreensWindow(QSize size = QSize(400, 650))
    {
        MainWindowOptions options = appTestOptions();
        options.screenFactory = AppScreens::factory(screens);
        window = std::make_unique<MainWindow>(options);
        screens->attach(window.get());
        window->resize(size);
        window->show();
    }
    ~ScreensWindow()
    {
        screens.reset();
        window.reset();
    }
    Controller &controller() const { return window->controller(); }
    // Opens a screen from the menu and gives it once it is shown.
    template <typename T> T *open(const char *menuKey)
    {
        window->menuAction(QString::fromLatin1(menuKey))->trigger();
        T *screen = nullptr;
        if (!QTest::qWaitFor([&] { return (screen = window->findChild<T *>()) && screen->isVisible(); }))
            return nullptr;
        return screen;
    }
};

AppSettings storedSettings()
{
    AppSettings stored;
    loadSettings(getDataDir() + QStringLiteral("settings.xcf"), stored);
    return stored;
}

} // namespace

class TestStyleScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void styleShownAndApplied_data();
    void styleShownAndApplied();
    void demonstrationLookIsNotKept();
    void sliderRebuildsWhenReleased();
    void keyStepsRebuildOnce();
    void cancelPutsTheScaleBack();
    void scaleLabelUsesTheLocale_data();
    void scaleLabelUsesTheLocale();
    void oneScaleForBothScreens();
    void introPages_data();
    void introPages();
    void introAtFirstStartOnly();
    void aboutTexts();
    void layout_data();
    void layout();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestStyleScreens::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    setDataDirOverride(m_dir->path());
    Design::setScaleFactor(1.0);
}

void TestStyleScreens::cleanup()
{
    Clock::setNowForTests({});
    QLocale::setDefault(QLocale::c());
    Design::setDesign(0, 0, false, false);
    Design::setScaleFactor(1.0);
    loadLanguage(QStringLiteral("en"));
    setCurrentLanguage(QStringLiteral("en"));
}

void TestStyleScreens::styleShownAndApplied_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("scheme");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("appliedType");
    QTest::addColumn<int>("appliedScheme");
    QTest::newRow("classic opens 1, applies design one scheme 1") << 0 << 0 << 1 << 2 << 1 << 1;
    QTest::newRow("scheme 2 opens 4, style 3 applies scheme 3") << 1 << 2 << 4 << 3 << 1 << 3;
    QTest::newRow("scheme 3 opens 3, style 4 applies scheme 2") << 1 << 3 << 3 << 4 << 1 << 2;
    QTest::newRow("scheme 4 opens 5, style 7 applies scheme 6") << 1 << 4 << 5 << 7 << 1 << 6;
    QTest::newRow("scheme 5 opens 6, style 5 applies scheme 4") << 1 << 5 << 6 << 5 << 1 << 4;
    QTest::newRow("scheme 6 opens 7, style 6 applies scheme 5") << 1 << 6 << 7 << 6 << 1 << 5;
    QTest::newRow("scheme 1 opens 2, style 1 applies classic") << 1 << 1 << 2 << 1 << 0 << 0;
}

// The style in force is the one ticked; Apply keeps the chosen one in the account and the
// settings file, and the pages are built again in it.
void TestStyleScreens::styleShownAndApplied()
{
    QFETCH(int, type);
    QFETCH(int, scheme);
    QFETCH(int, shown);
    QFETCH(int, chosen);
    QFETCH(int, appliedType);
    QFETCH(int, appliedScheme);
    ScreensWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    Design::setDesign(type, scheme, false, true);
    StyleScreen *screen = w.open<StyleScreen>("DesignStyle");
    QVERIFY(screen);
    QCOMPARE(screen->style(), shown);
    for (int s = 1; s <= StyleScreen::kStyles; ++s)
        QCOMPARE(screen->styleButton(s)->isChecked(), s == shown);
    QCOMPARE(screen->styleButton(1)->text(), tr_("DesignThemeText1"));
    QPointer<QWidget> pagesBefore = w.window->layoutWidget();

    screen->styleButton(chosen)->click();
    QCOMPARE(screen->style(), chosen);
    QTest::mouseClick(screen->applyButton, Qt::LeftButton);
    QCOMPARE(Design::getDesignType(), appliedType);
    QCOMPARE(Design::getColorScheme(), appliedScheme);
    QCOMPARE(w.controller().currentAccount()->designType, appliedType);
    QCOMPARE(w.controller().currentAccount()->designColorScheme, appliedScheme);
    const AppSettings stored = storedSettings();
    QVERIFY(stored.currentAccount());
    QCOMPARE(stored.currentAccount()->designType, appliedType);
    QCOMPARE(stored.currentAccount()->designColorScheme, appliedScheme);
    // The pages were made anew, and the screen went away through its own closing.
    QVERIFY(!pagesBefore);
    QTRY_VERIFY(!w.window->popupWindows().shownWindow());
    QVERIFY(!w.controller().inConfigMenu);
}

// A look chosen during a demonstration is shown, but the account keeps its own.
void TestStyleScreens::demonstrationLookIsNotKept()
{
    ScreensWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    Settings *account = w.controller().currentAccount();
    QVERIFY(account);
    Design::setDesign(0, 0, false, true);
    w.window->gotoAccount(-1);
    QCOMPARE(w.controller().demo, 1);
    StyleScreen *screen = w.open<StyleScreen>("DesignStyle");
    QVERIFY(screen);
    screen->styleButton(3)->click();
    QPointer<QWidget> pagesBefore = w.window->layoutWidget();
    screen->applyClicked();
    QCOMPARE(Design::getDesignType(), 1);
    QCOMPARE(Design::getColorScheme(), 3);
    QVERIFY(!pagesBefore);
    QCOMPARE(account->designType, 0);
    QCOMPARE(storedSettings().currentAccount()->designType, 0);
}

// Dragging the slider shows each step in its label; the pages are built again once, when the
// slider is let go, at the scale of the step (position 4 is 1.2).
void TestStyleScreens::sliderRebuildsWhenReleased()
{
    ScreensWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    StyleScreen *screen = w.open<StyleScreen>("DesignStyle");
    QVERIFY(screen);
    QCOMPARE(screen->scaleSlider->value(), 3);
    QPointer<QWidget> pagesBefore = w.window->layoutWidget();
    QVERIFY(pagesBefore);
    screen->scaleSlider->setSliderDown(true);
    for (int position : {4, 5, 6, 5, 4}) {
        screen->scaleSlider->setValue(position);
        QVERIFY(screen->scaleLabel->text().endsWith(QLocale().toString(InterfaceScale::kSteps[size_t(position)], 'f', 1)));
    }
    // A drag waits for its end, not for a pause between steps.
    QVERIFY(!screen->rebuildWaiting());
    QVERIFY2(pagesBefore, "the pages were rebuilt during the drag");
    QCOMPARE(Design::scaleFactor(), 1.0);
    screen->scaleSlider->setSliderDown(false);
    QCOMPARE(Design::scaleFactor(), 1.2);
    QVERIFY(!pagesBefore);
    QPointer<QWidget> pagesAfter = w.window->layoutWidget();
    screen->applyClicked();
    QCOMPARE(w.controller().prefs.GSF, 1.2);
    QCOMPARE(storedSettings().GSF, 1.2);
    // Apply with the look unchanged builds nothing again.
    QVERIFY(pagesAfter);
}

// Key steps come one by one: the pages follow once, after the last.
void TestStyleScreens::keyStepsRebuildOnce()
{
    ScreensWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    StyleScreen *screen = w.open<StyleScreen>("DesignStyle");
    QVERIFY(screen);
    QPointer<QWidget> pagesBefore = w.window->layoutWidget();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(screen->scaleSlider, Qt::Key_Right);
    QCOMPARE(screen->scaleSlider->value(), 6);
    QVERIFY(pagesBefore);
    QTRY_VERIFY(!pagesBefore);
    QCOMPARE(Design::scaleFactor(), 2.0);
    QPointer<QWidget> pagesAfter = w.window->layoutWidget();
    QVERIFY2(!screen->rebuildWaiting(), "another rebuild is on its way");
    QCoreApplication::processEvents();
    QVERIFY2(pagesAfter, "the pages were built more than once");
}

// Cancel puts back the scale the screen was opened with, and the pages with it; the settings
// keep the old one.
void TestStyleScreens::cancelPutsTheScaleBack()
{
    ScreensWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    const int typeBefore = Design::getDesignType(), schemeBefore = Design::getColorScheme();
    StyleScreen *screen = w.open<StyleScreen>("DesignStyle");
    QVERIFY(screen);
    screen->scaleSlider->setSliderDown(true);
    screen->scaleSlider->setValue(7);
    screen->scaleSlider->setSliderDown(false);
    QCOMPARE(Design::scaleFactor(), 2.5);
    QPointer<QWidget> pagesTried = w.window->layoutWidget();
    screen->styleButton(3)->click();
    QTest::keyClick(screen, Qt::Key_Escape);
    QCOMPARE(Design::scaleFactor(), 1.0);
    QVERIFY(!pagesTried);
    QCOMPARE(w.controller().prefs.GSF, 1.0);
    QCOMPARE(Design::getDesignType(), typeBefore);
    QCOMPARE(Design::getColorScheme(), schemeBefore);
    QTRY_VERIFY(!w.window->popupWindows().shownWindow());
}

void TestStyleScreens::scaleLabelUsesTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("shown");
    QTest::newRow("en") << "en_US" << "1.2";
    QTest::newRow("de") << "de_DE" << "1,2";
}

void TestStyleScreens::scaleLabelUsesTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, shown);
    QLocale::setDefault(QLocale(locale));
    ScreensWindow w;
    StyleScreen *screen = w.open<StyleScreen>("DesignStyle");
    QVERIFY(screen);
    screen->scaleSlider->setValue(4);
    QCOMPARE(screen->scaleLabel->text(), tr_("Page scaling") + QStringLiteral(": ") + shown);
    screen->cancelClicked();
}

// The slider and the settings screen's choice change one setting over the same steps: a scale
// applied on one is the one the other shows.
void TestStyleScreens::oneScaleForBothScreens()
{
    ScreensWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    StyleScreen *style = w.open<StyleScreen>("DesignStyle");
    QVERIFY(style);
    style->scaleSlider->setValue(4);
    style->applyClicked();
    QCOMPARE(w.controller().prefs.GSF, 1.2);
    QTRY_VERIFY(!w.window->popupWindows().shownWindow());

    SettingsScreen *settings = w.open<SettingsScreen>("Open settings");
    QVERIFY(settings);
    QCOMPARE(settings->scaleCombo->count(), style->scaleSlider->maximum() + 1);
    for (int i = 0; i < settings->scaleCombo->count(); ++i)
        QCOMPARE(settings->scaleCombo->itemData(i).toDouble(), InterfaceScale::kSteps[size_t(i)]);
    QCOMPARE(settings->scaleCombo->currentData().toDouble(), 1.2);
    settings->scaleCombo->setCurrentIndex(settings->scaleCombo->findData(4.0));
    settings->OK->click();
    QCOMPARE(w.controller().prefs.GSF, 4.0);
    QTRY_VERIFY(!w.window->popupWindows().shownWindow());

    style = w.open<StyleScreen>("DesignStyle");
    QVERIFY(style);
    QCOMPARE(style->scaleSlider->value(), 9);
    QCOMPARE(style->chosenScale(), 4.0);
    style->cancelClicked();
}

void TestStyleScreens::introPages_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("lastButton");
    QTest::addColumn<bool>("opensStyle");
    QTest::newRow("one account without a user") << QString() << "intro_text011" << false;
    QTest::newRow("an account set up") << "anna" << "intro_text010" << true;
}

// The button leads through the four pages; the last one's text and what it does depend on
// whether an account is set up.
void TestStyleScreens::introPages()
{
    QFETCH(QString, userName);
    QFETCH(QString, lastButton);
    QFETCH(bool, opensStyle);
    ScreensWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    IntroScreen *intro = nullptr;
    QTRY_VERIFY((intro = w.window->findChild<IntroScreen *>()) && intro->isVisible());
    w.controller().currentAccount()->Username = userName;
    intro->formShow();
    const char *headings[] = {"intro_text001", "intro_text003", "intro_text005", "intro_text007"};
    const char *texts[] = {"intro_text002", "intro_text004", "intro_text006", "intro_text008"};
    for (int page = 1; page <= 4; ++page) {
        QCOMPARE(intro->page(), page);
        QCOMPARE(intro->headingLabel->text(), tr_(headings[page - 1]));
        QCOMPARE(intro->textLabel->text(), tr_(texts[page - 1]));
        QVERIFY(!intro->picture->pixmap().isNull());
        const QString button = page < 4 ? tr_("intro_text009") : tr_(qPrintable(lastButton));
        QCOMPARE(intro->button->text(), QLocale().toUpper(button));
        if (page < 4)
            QTest::keyClick(intro->button, Qt::Key_Space);
    }
    QCOMPARE(w.window->popupWindows().shownWindow(), intro);
    intro->button->click();
    if (opensStyle) {
        StyleScreen *style = nullptr;
        QTRY_VERIFY((style = w.window->findChild<StyleScreen *>()) && style->isVisible());
        QCOMPARE(w.window->popupWindows().shownWindow(), style);
    } else {
        QVERIFY(!w.window->popupWindows().shownWindow());
        QVERIFY(!w.window->findChild<StyleScreen *>());
    }
}

// The introduction comes at the first start and is then marked as seen.
void TestStyleScreens::introAtFirstStartOnly()
{
    {
        ScreensWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        QTRY_VERIFY(qobject_cast<IntroScreen *>(w.window->popupWindows().shownWindow()));
        QCOMPARE(storedSettings().introDone, 1);
        w.window->shutdown();
    }
    ScreensWindow again;
    QVERIFY(QTest::qWaitForWindowExposed(again.window.get()));
    QTest::qWait(100);
    QVERIFY(!again.window->popupWindows().shownWindow());
}

void TestStyleScreens::aboutTexts()
{
    Clock::setNowForTests([] { return QDateTime(QDate(2031, 5, 6), QTime(12, 0)); });
    ScreensWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    // After the window, which takes the account's language.
    loadLanguage(QStringLiteral("de"));
    setCurrentLanguage(QStringLiteral("de"));
    AboutScreen *about = w.open<AboutScreen>("About");
    QVERIFY(about);
    const FileVersion v = getFileVersion();
    QCOMPARE(about->versionLabel->text(), tr_("hovra application for Windows (32bit) version ") +
                                              QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.release));
    QVERIFY(about->versionLabel->text().startsWith(QStringLiteral("hovra-App")));
    QCOMPARE(about->noticeLabel->text(), tr_("AboutNotice").arg(2031));
    QVERIFY(!about->logo->pixmap().isNull());
    QCOMPARE(about->okButton->text(), tr_("OK"));
    QCOMPARE(w.window->popupWindows().shownWindow(), about);
    QTest::keyClick(about, Qt::Key_Escape);
    QTRY_VERIFY(!w.window->popupWindows().shownWindow());
}

void TestStyleScreens::layout_data()
{
    ScreenGeometry::addSizeRows();
}

// Each screen as the window shows it: nothing on top of anything, nothing cut. The grabs are
// kept for a look.
void TestStyleScreens::layout()
{
    QFETCH(int, design);
    QFETCH(QSize, windowSize);
    QFETCH(QString, lang);
    ScreensWindow w(windowSize);
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    QVERIFY(loadLanguage(lang));
    setCurrentLanguage(lang);
    Design::setDesign(design, design ? 4 : 1, false, false);
    const auto stem = [&](const char *name) {
        return ScreenGeometry::grabStem(QStringLiteral(HOVRA_GRAB_DIR), QString::fromLatin1(name), design, windowSize, lang);
    };
    QStringList faults;
    IntroScreen *intro = nullptr;
    QTRY_VERIFY((intro = w.window->findChild<IntroScreen *>()) && intro->isVisible());
    for (int page = 1; page <= 4; ++page) {
        intro->showPage(page);
        faults += ScreenGeometry::grabAndJudge(intro, stem("intro"), QStringLiteral("page%1").arg(page));
    }
    StyleScreen *style = w.open<StyleScreen>("DesignStyle");
    QVERIFY(style);
    faults += ScreenGeometry::grabAndJudge(style, stem("style"), QStringLiteral("open"));
    QVERIFY(style->width() <= windowSize.width() && style->height() <= windowSize.height());
    style->cancelClicked();
    AboutScreen *about = w.open<AboutScreen>("About");
    QVERIFY(about);
    faults += ScreenGeometry::grabAndJudge(about, stem("about"), QStringLiteral("open"));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestStyleScreens)
#include "tst_stylescreens.moc"
