// The three demonstrations as a person sees them: each opens in each language with its
// layout, every page of it can be opened and drawn, a write reaches the page, and the
// stop cell's way out returns to the account. Start pages are saved as pictures to look at.
#include "AppWindow.h"
#include "Controller.h"
#include "LayoutFactory.h"
#include "MainWindow.h"
#include "Layout.h"
#include "EmptyStartCell.h"
#include "SendValueCell.h"
#include "DimmerCell.h"
#include "CameraCell.h"
#include "ThermostatCells.h"
#include "CameraFrame.h"
#include "CameraView.h"
#include "TrackBar.h"
#include "Painted.h"
#include "Helpers.h"
#include "Translator.h"

#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Errors and warnings of the program itself while a demonstration is shown (the platform's
// own notes, such as font fallbacks, are not the program's).
QStringList g_problems;
QtMessageHandler g_previous = nullptr;

void recordProblems(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const bool platform = (context.category && QByteArray(context.category).startsWith("qt.")) ||
                          message.startsWith(QLatin1String("This plugin does not support")); // off-screen drawing
    if (type != QtDebugMsg && type != QtInfoMsg && !platform)
        g_problems << message;
    if (g_previous)
        g_previous(type, context, message);
}

} // namespace

class TestDemoHouses : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void everyPageOpens_data();
    void everyPageOpens();
    void languageWithoutDocumentShowsEnglish();
    void startPageToDemoAndBack();
    void camerasMoveOnlyWhileShown_data();
    void camerasMoveOnlyWhileShown();
    void thermostatsAnswer_data();
    void thermostatsAnswer();

private:
    QTemporaryDir m_dir;
};

void TestDemoHouses::initTestCase()
{
    QVERIFY(m_dir.isValid());
    setDataDirOverride(m_dir.path());
    QDir().mkpath(QStringLiteral(HOVRA_GRAB_DIR));
    g_previous = qInstallMessageHandler(recordProblems);
}

void TestDemoHouses::cleanupTestCase()
{
    qInstallMessageHandler(g_previous);
}

void TestDemoHouses::everyPageOpens_data()
{
    QTest::addColumn<int>("demo");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<int>("pages");
    for (int n = 1; n <= 3; ++n)
        for (const Language &l : languages())
            QTest::newRow(qPrintable(QStringLiteral("demo %1 %2").arg(n).arg(l.code))) << n << l.code << (n == 1 ? 10 : 9);
}

void TestDemoHouses::everyPageOpens()
{
    QFETCH(int, demo);
    QFETCH(QString, lang);
    QFETCH(int, pages);
    g_problems.clear();
    MainWindowOptions options;
    options.search = false;
    options.layoutFactory = makeLayoutWidget;
    MainWindow window(options);
    Controller &d = window.controller();
    d.Lang = lang;
    QVERIFY(loadLanguage(lang));
    setCurrentLanguage(lang);
    window.resize(1100, 760); // wide enough for the menu column
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    window.gotoAccount(-demo);
    QCOMPARE(d.demo, demo);
    QTRY_VERIFY(d.layout != nullptr);
    auto *layout = dynamic_cast<Layout *>(d.layout);
    QVERIFY(layout);
    QVERIFY(layout->hasPages());
    QCOMPARE(d.basePage->getSection(0)->children.size(), size_t(pages));
    QTRY_VERIFY(pagesSettled(&window));
    const QImage start = window.grab().toImage();
    QVERIFY(!start.isNull());
    if (lang == QLatin1String("en") || lang == QLatin1String("de"))
        QVERIFY(start.save(QStringLiteral(HOVRA_GRAB_DIR "/demo%1-%2.png").arg(demo).arg(lang)));

    // Each page opens: its stack shows it, under a header with its name.
    const auto pageNr = [&](int p) {
        const auto path = layout->mainPageComponent->findPage(p, 0, 15);
        return path.empty() ? nullptr : path.back();
    };
    for (int p = 1; p <= pages; ++p) {
        PageComponent *target = pageNr(p);
        QVERIFY2(target, qPrintable(QString::number(p)));
        layout->gotoPageNr(p);
        endRunningSlides(&window);
        PageStack *shown = nullptr;
        QTRY_VERIFY2((shown = stackShowingPage(&window, target)), qPrintable(target->Name));
        QCOMPARE(shownTitle(shown), target->Name);
        QVERIFY(!window.grab().toImage().isNull());
    }
    // A write reaches the house and comes back as status, as from a device: the dimmer of
    // the third page shows the value written to its group.
    layout->gotoPageNr(3);
    endRunningSlides(&window);
    PageStack *third = nullptr;
    QTRY_VERIFY((third = stackShowingPage(&window, pageNr(3))));
    DimmerCell *dimmer = nullptr;
    for (DimmerCell *c : third->lastController()->findChildren<DimmerCell *>())
        if (!dimmer && c->isVisible() && c->pageComponent && !c->pageComponent->sendGroup.isEmpty())
            dimmer = c;
    QVERIFY(dimmer);
    // Only the status may bring the value: the reading of all values after the start is
    // behind, and the layout's periodic one waits.
    QTRY_VERIFY(!d.justActive);
    layout->refreshTimer()->stop();
    d.setValueForGroup(QStringLiteral("0/0/8"), QStringLiteral("5.001"), QStringLiteral("40"), nullptr);
    d.setValueForGroup(QStringLiteral("4/0/8"), QStringLiteral("1.001"), QStringLiteral("1"), nullptr);
    d.setValueForGroup(dimmer->pageComponent->sendGroup, QStringLiteral("5.001"), QStringLiteral("55"), nullptr);
    QCOMPARE(d.pendingCount(), 0);
    QTRY_COMPARE(dimmer->valueEdit->text(), QStringLiteral("55"));
    QCOMPARE(dimmer->slider->value(), 55.0);
    QCOMPARE(dimmer->pageComponent->currentFValue(), 55.0);
    layout->refreshTimer()->start();
    QVERIFY2(g_problems.isEmpty(), qPrintable(g_problems.join(QLatin1Char('\n'))));

    // The way out of a demonstration: back to the account.
    window.gotoAccount(d.prefs.accountNumber);
    QCOMPARE(d.demo, 0);
    window.shutdown();
}

void TestDemoHouses::languageWithoutDocumentShowsEnglish()
{
    MainWindowOptions options;
    options.search = false;
    options.layoutFactory = makeLayoutWidget;
    MainWindow window(options);
    Controller &d = window.controller();
    loadLanguage(QStringLiteral("en"));
    setCurrentLanguage(QStringLiteral("pt")); // a language without demonstration documents
    window.gotoAccount(-2);
    QCOMPARE(d.demo, 2);
    QVERIFY(d.basePage);
    QCOMPARE(d.basePage->getSection(0)->children.front()->Name, QStringLiteral("Office"));
    QTRY_VERIFY(d.layout != nullptr);
    setCurrentLanguage(QStringLiteral("en"));
    window.shutdown();
}

// A newcomer's way: the start page's demo button opens the demonstration, and its stop cell
// brings the start page back.
void TestDemoHouses::startPageToDemoAndBack()
{
    QTemporaryDir dir;
    setDataDirOverride(dir.path());
    MainWindowOptions options;
    options.search = false;
    options.layoutFactory = makeLayoutWidget;
    MainWindow window(options);
    Controller &d = window.controller();
    window.resize(1100, 760);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(pagesSettled(&window));

    EmptyStartCell *start = window.findChild<EmptyStartCell *>();
    QVERIFY(start);
    QVERIFY(start->demo1 && start->demo1->isVisible());
    QTRY_VERIFY(!scrolledRecently());
    QTest::mouseClick(start->demo1, Qt::LeftButton, {}, start->demo1->rect().center());
    QTRY_COMPARE(d.demo, 1);
    QTRY_VERIFY(d.layout != nullptr);
    QTRY_VERIFY(pagesSettled(&window));

    SendValueCell *stop = nullptr;
    QTRY_VERIFY((stop = [&]() -> SendValueCell * {
        for (SendValueCell *c : window.findChildren<SendValueCell *>())
            if (c->stopDemo && c->isVisible())
                return c;
        return nullptr;
    }()));
    // A click right after the page settled would count as the end of a scroll.
    QTRY_VERIFY(!scrolledRecently());
    QTest::mouseClick(stop, Qt::LeftButton, {}, QPoint(40, stop->height() / 2));
    QTRY_COMPARE(d.demo, 0);
    QTRY_VERIFY(window.findChild<EmptyStartCell *>());
    window.shutdown();
}

void TestDemoHouses::camerasMoveOnlyWhileShown_data()
{
    QTest::addColumn<int>("demo");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("cameras");
    QTest::newRow("family house, garden") << 1 << 8 << 1;
    QTest::newRow("office, outside: a grid of four") << 2 << 8 << 4;
    QTest::newRow("apartment, balcony") << 3 << 7 << 1;
}

void TestDemoHouses::camerasMoveOnlyWhileShown()
{
    QFETCH(int, demo);
    QFETCH(int, page);
    QFETCH(int, cameras);
    MainWindow window(appTestOptions());
    Controller &d = window.controller();
    QVERIFY(showExposed(window, QSize(1100, 760)));
    window.gotoAccount(-demo);
    PageStack *shown = openLayoutPage(window, d, page);
    QVERIFY(shown);
    CameraCell *cell = nullptr;
    QTRY_VERIFY((cell = shown->findChild<CameraCell *>()) && cell->isVisible());
    QVERIFY(cell->frame());
    QCOMPARE(cell->frame()->cameraCount(), cameras);
    // The demonstration's pictures are drawn here and move; no address is asked.
    CameraView *first = cell->frame()->camera(1);
    QTRY_VERIFY(first->framesShown() > 2);
    const QImage before = first->picture();
    QTRY_VERIFY(first->picture() != before);
    QVERIFY(first->lastStreamUrl().isEmpty());
    for (int c = 1; c <= cameras; ++c)
        QTRY_VERIFY(cell->frame()->camera(c)->streaming());
    // The cell shows the picture, not a black box.
    const QRect picture = first->pictureRect().translated(first->mapTo(cell, QPoint(0, 0)));
    const QImage grab = cell->grab().toImage();
    QVERIFY(grab.pixelColor(picture.center()) != QColor(Qt::black));
    grab.save(QStringLiteral(HOVRA_GRAB_DIR "/demo%1-camera.png").arg(demo));
    // Another page: the cameras stop (or go with their page, which may be freed on the way).
    QList<QPointer<CameraView>> views;
    for (int c = 1; c <= cameras; ++c)
        views << cell->frame()->camera(c);
    auto *layout = dynamic_cast<Layout *>(d.layout);
    QVERIFY(layout);
    layout->gotoPageNr(1);
    endRunningSlides(&window);
    for (const QPointer<CameraView> &v : std::as_const(views))
        QTRY_VERIFY(!v || !v->streaming());
    window.shutdown();
}

void TestDemoHouses::thermostatsAnswer_data()
{
    QTest::addColumn<int>("demo");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("shown");  // the set point (design one) or the value line (classic)
    QTest::addColumn<QString>("raised"); // after one step up
    QTest::newRow("family house, design one") << 1 << "en" << 9 << "21.5 °C" << "22.0 °C";
    QTest::newRow("family house in German") << 1 << "de" << 9 << "21.5 °C" << "22.0 °C";
    QTest::newRow("office, design one") << 2 << "fr" << 7 << "21.5 °C" << "22.0 °C";
    QTest::newRow("apartment, classic, Fahrenheit") << 3 << "ru" << 8 << "76.1 °F / 72.0 °F" << "76.1 °F / 73.0 °F";
}

void TestDemoHouses::thermostatsAnswer()
{
    QFETCH(int, demo);
    QFETCH(QString, lang);
    QFETCH(int, page);
    QFETCH(QString, shown);
    QFETCH(QString, raised);
    MainWindow window(appTestOptions());
    Controller &d = window.controller();
    d.Lang = lang;
    QVERIFY(loadLanguage(lang));
    setCurrentLanguage(lang);
    QVERIFY(showExposed(window, QSize(1100, 760)));
    window.gotoAccount(-demo);
    PageStack *stack = openLayoutPage(window, d, page);
    QVERIFY(stack);
    // The last thermostat of the page: its name is translated, and it answers like a device.
    ThermostatCellBase *cell = nullptr;
    QTRY_VERIFY(!stack->findChildren<ThermostatCellBase *>().isEmpty());
    const auto all = stack->findChildren<ThermostatCellBase *>();
    cell = demo == 3 ? all.last() : all.first();
    QVERIFY(!cell->leftLabel.text.startsWith(QLatin1String("DM ")));
    const auto text = [cell] {
        if (auto *small = dynamic_cast<ThermostatSmallCell *>(cell))
            return small->setPointText();
        return static_cast<ThermostatCell *>(cell)->valueText();
    };
    QTRY_COMPARE(text(), shown);
    cell->sendCommand(ThermostatCommand::SetPointStep, 1, {50});
    QTRY_COMPARE(text(), raised);
    window.grab().save(QStringLiteral(HOVRA_GRAB_DIR "/demo%1-thermostat-%2.png").arg(demo).arg(lang));
    window.gotoAccount(d.prefs.accountNumber);
    window.shutdown();
}

QTEST_MAIN(TestDemoHouses)
#include "tst_demohouses.moc"
