// The floor-plan page: where the plan and the icons sit (under a decimal-comma locale), which
// icon lies on top, the strip that opens the pressed icon's cell and closes after 10 s, the
// values the icons show from status records (three passes, lines ending in CR LF), the value
// requests, and a rebuild or the page's end while its timers are pending.

#include "CellFixture.h"
#include "DemoController.h"
#include "ProfileXml.h"
#include "PhotoIcon.h"
#include "PhotoPage.h"
#include "SwitchCell.h"
#include "ThermostatCells.h"

#include <QBuffer>
#include <QLocale>

namespace {

// Encodes a w × h image filled with one colour as PNG bytes. It serves as the plan image's data in
// the image cache.
QByteArray pngOf(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// Id under which the plan image is cached and by which each page refers to it through `fgImageID`.
constexpr int kPlanId = 77;
// The plan's fill colour, which the pixel checks look for inside the plan.
const QColor kPlanColor(200, 220, 240);

} // namespace

// The class inherits the fake clock `now`, the outgoing `sent` and `confirms` lists, `m_images`,
// `m_controller`, `node` and `grab` from `CellFixture`.
class TestPhotoPage : public QObject, public CellFixture
{
    Q_OBJECT

private:
    // A floor-plan page of the given cell nodes (page options in pageExtra), its content
    // size page (the header comes on top), with a 1000 x 500 plan in the image cache.
    PhotoPage *showPlan(std::vector<std::unique_ptr<PageComponent>> cells, const QString &pageExtra, QSize page,
                        bool withPlan = true)
    {
        if (withPlan) {
            // The plan's metadata is registered before its data, so the cache holds image
            // `kPlanId` before the page is built.
            ImageInfo e;
            e.identifier = kPlanId;
            e.localName = QStringLiteral("plan.png");
            e.profile = 0;
            e.version = 1;
            m_images->processImageArray({e});
            m_images->parseData(kPlanId, pngOf(1000, 500, kPlanColor));
        }
        // Only the traffic of the page built here is recorded.
        sent.clear();
        m_window.reset(new QWidget);
        // The root page carries `pageExtra` as its options. Each cell is initialised before it
        // joins the single section, and the root after all of them.
        m_root = PageComponent::make(QStringLiteral("page"), QStringLiteral("Plan"), {}, {}, QStringLiteral("1"),
                                     pageExtra, pageExtra, 1);
        auto section = PageComponent::make(QStringLiteral("section"));
        for (auto &c : cells) {
            c->init();
            section->addChildComponent(std::move(c));
        }
        m_root->addChildComponent(std::move(section));
        m_root->init();
        // The header takes `Design::px(50)` on top, so the page's content gets exactly `page`;
        // `placesPlanAndIcons` checks `p->size()` against it.
        m_window->resize(page.width(), page.height() + Design::px(50));
        auto *stack = new PageStack(m_window.get(), nullptr, m_root.get());
        stack->setGeometry(m_window->rect());
        m_window->show();
        // The result is null if the controller's page is not a `PhotoPage`. Layout runs only on a
        // real one, and callers check `QVERIFY(p)`.
        auto *p = dynamic_cast<PhotoPage *>(stack->lastController()->page());
        if (p)
            p->doLayout(p);
        // Clear of any scroll moment an earlier page left (a click right after one is ignored).
        now += 1000;
        return p;
    }

    static std::unique_ptr<PageComponent> placed(const char *type, const QString &name, const QString &group,
                                                 const QString &options, const QString &sendGroup = {},
                                                 const QString &value = {})
    {
        // `node` takes the value before the send group; `placed` swaps them so the send group can
        // come first.
        return node(type, name, group, options, value, sendGroup);
    }

    static PhotoIcon *iconOf(PhotoPage *p, const QString &name)
    {
        // Linear search by name; returns nullptr when no icon has it.
        for (PhotoIcon *i : p->icons)
            if (i->pc->Name == name)
                return i;
        return nullptr;
    }

    static QColor pixelAt(QWidget *w, QPointF pos)
    {
        // Grabs the whole widget and reads one pixel at the rounded point.
        return w->grab().toImage().pixelColor(pos.toPoint());
    }

private slots:
    void init()
    {
        setUp();
        // Under the German locale numbers print with a decimal comma. The option rows check that
        // point decimals still parse.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void cleanup()
    {
        m_window.reset();
        // Removes the busy check a test may have set, so later tests do not see it.
        PhotoPage::setBusyCheck({});
        QLocale::setDefault(QLocale::c());
        tearDown();
    }

    void placesPlanAndIcons_data()
    {
        QTest::addColumn<QString>("pageExtra");
        QTest::addColumn<QString>("iconPos");
        QTest::addColumn<QSize>("page");
        QTest::addColumn<QRectF>("plan");
        QTest::addColumn<QRectF>("icon");
        // A 1000 x 500 plan; with the bottom reserve of the strip (75 + 10) and side margins 10.
        QTest::newRow("border 3") << QString() << "posx=500,posy=500" << QSize(1020, 600)
                                  << QRectF(10, 12.5, 1000, 500) << QRectF(510, 262.5, 66.67, 66.67);
        QTest::newRow("size factor below 10 counts as 100")
            << "poss=5,fontsize=3" << "posx=500,posy=500" << QSize(1020, 600) << QRectF(10, 12.5, 1000, 500)
            << QRectF(510, 262.5, 66.67, 66.67);
        QTest::newRow("border 1: the plan fills the page")
            << "pageborder=1" << "posx=0,posy=0" << QSize(1000, 500) << QRectF(0, 0, 1000, 500)
            << QRectF(0, 0, 66.67, 66.67);
        QTest::newRow("border 2: 40 on every side")
            << "pageborder=2" << "posx=1000,posy=1000" << QSize(1080, 620) << QRectF(40, 60, 1000, 500)
            << QRectF(1040, 560, 66.67, 66.67);
        // The icon size scales with `poss`: 150 gives 1.5 × 66.67 = 100. Also 250.5‰ of 1000 plus
        // 10 gives 260.5, and 100.25‰ of 500 plus 12.5 gives 62.625.
        QTest::newRow("fractions with a point under a comma locale")
            << "poss=150" << "posx=250.5,posy=100.25" << QSize(1020, 600) << QRectF(10, 12.5, 1000, 500)
            << QRectF(260.5, 62.625, 100, 100);
        // A page only 60 high collapses the plan and the icon to a size of 0 instead of going
        // negative.
        QTest::newRow("page shorter than its margins: no negative size")
            << QString() << "posx=500,posy=500" << QSize(1020, 60) << QRectF(510, -7.5, 0, 0)
            << QRectF(510, -7.5, 0, 0);
    }
    void placesPlanAndIcons()
    {
        QFETCH(QString, pageExtra);
        QFETCH(QString, iconPos);
        QFETCH(QSize, page);
        QFETCH(QRectF, plan);
        QFETCH(QRectF, icon);
        // `fgImageID` comes first; any page options are appended after a comma.
        const QString extra = QStringLiteral("fgImageID=%1").arg(kPlanId) + (pageExtra.isEmpty() ? QString() : QLatin1Char(',') + pageExtra);
        std::vector<std::unique_ptr<PageComponent>> cells;
        // A red icon background from the colour options, which the pixel check finds.
        cells.push_back(placed("switch", "Lamp", "5", iconPos + QStringLiteral(",pbgicon=1,bgIconColorR=255,bgIconColorG=0,bgIconColorB=0"), "1/1/1"));
        PhotoPage *p = showPlan(std::move(cells), extra, page);
        QVERIFY(p);
        QVERIFY(p->hasPicture());
        QCOMPARE(p->size(), page);
        const QRectF r = p->pictureRect();
        QVERIFY2(qAbs(r.x() - plan.x()) < 0.01 && qAbs(r.y() - plan.y()) < 0.01 && qAbs(r.width() - plan.width()) < 0.01 &&
                     qAbs(r.height() - plan.height()) < 0.01,
                 qPrintable(QStringLiteral("plan at %1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));
        PhotoIcon *lamp = iconOf(p, QStringLiteral("Lamp"));
        QVERIFY(lamp);
        const QRect g = lamp->geometry();
        QVERIFY2(qAbs(g.x() - icon.x()) <= 1 && qAbs(g.y() - icon.y()) <= 1 && qAbs(g.width() - icon.width()) <= 1 &&
                     qAbs(g.height() - icon.height()) <= 1,
                 qPrintable(QStringLiteral("icon at %1,%2 %3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())));
        // The collapsed row has nothing to look at, so the pixel checks are skipped.
        if (icon.width() < 10)
            return;
        // What the page shows: the plan's colour inside it, the icon's red background on it.
        grab(p, QStringLiteral("photopage-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')).left(24)));
        const QImage shown = p->grab().toImage();
        // A pixel 2 px below the icon's top centre must show its red background.
        const QColor iconPixel = shown.pixelColor(g.topLeft() + QPoint(g.width() / 2, 2));
        QVERIFY2(iconPixel.red() > 150 && iconPixel.green() < 40 && iconPixel.blue() < 40, qPrintable(iconPixel.name()));
        // A point 3 px inside the plan's bottom-left corner. It is checked for the plan colour
        // only when the icon does not cover it.
        const QPoint planPoint = (plan.topLeft() + QPointF(3, plan.height() - 3)).toPoint();
        if (!g.contains(planPoint))
            QCOMPARE(shown.pixelColor(planPoint), kPlanColor);
    }

    void stacksPicturesOverTextsOverWidgets()
    {
        std::vector<std::unique_ptr<PageComponent>> cells;
        // In node order: picture icon first, then a text, then an embedded widget, all at one spot.
        cells.push_back(placed("switch", "Lamp", "5", QStringLiteral("posx=400,posy=400"), "1/1/1"));
        cells.push_back(placed("tempc", "Temp", "6", QStringLiteral("posx=400,posy=400")));
        cells.push_back(placed("graph", "Chart", "", QStringLiteral("posx=400,posy=400,sizex=300,sizey=300")));
        PhotoPage *p = showPlan(std::move(cells), QStringLiteral("fgImageID=%1").arg(kPlanId), QSize(1020, 600));
        QVERIFY(p);
        PhotoIcon *lamp = iconOf(p, QStringLiteral("Lamp"));
        PhotoIcon *chart = iconOf(p, QStringLiteral("Chart"));
        QVERIFY(lamp && chart);
        QVERIFY(chart->embeddedWidget()); // the placeholder of a kind this build lacks
        const QPoint inLamp = lamp->geometry().center();
        QWidget *top = p->childAt(inLamp);
        QCOMPARE(top, static_cast<QWidget *>(lamp));
        // The text lies over the widget where the lamp is not.
        PhotoIcon *temp = iconOf(p, QStringLiteral("Temp"));
        // 5 px right of the lamp, where only the text and the widget overlap.
        const QPoint inText(lamp->geometry().right() + 5, lamp->geometry().center().y());
        QVERIFY(!lamp->geometry().contains(inText));
        QCOMPARE(p->childAt(inText), static_cast<QWidget *>(temp));
    }

    void stripOpensTogglesAndCloses_data()
    {
        QTest::addColumn<int>("design");
        QTest::addColumn<int>("stripHeight");
        QTest::newRow("classic") << 0 << 75;
        QTest::newRow("design one") << 1 << 90;
    }
    void stripOpensTogglesAndCloses()
    {
        QFETCH(int, design);
        QFETCH(int, stripHeight);
        // The design is set before the page is built; the strip is 75 high in the classic design
        // and 90 in design one.
        Design::setDesign(design, 1, false, false);
        std::vector<std::unique_ptr<PageComponent>> cells;
        cells.push_back(placed("switch", "Lamp", "5", QStringLiteral("SW001,posx=100,posy=100"), "1/1/1"));
        PhotoPage *p = showPlan(std::move(cells), QStringLiteral("fgImageID=%1").arg(kPlanId), QSize(1020, 600));
        QVERIFY(p);
        PhotoIcon *lamp = iconOf(p, QStringLiteral("Lamp"));
        QCOMPARE(p->strip()->height(), 0);
        // A click opens the lamp's cell in the strip and also toggles it, sending 1 as 1.001.
        QTest::mouseClick(lamp, Qt::LeftButton);
        auto *cell = dynamic_cast<SwitchCell *>(p->openCell());
        QVERIFY(cell);
        QCOMPARE(p->strip()->height(), stripHeight);
        // The strip sits on the page's bottom edge.
        QCOMPARE(p->strip()->geometry().bottom(), p->height() - 1);
        QVERIFY(cell->isVisible());
        // The send may arrive on a later pass of the event loop, so the check polls.
        QTRY_COMPARE(sent.filter(QStringLiteral("send 1/1/1")), QStringList{QStringLiteral("send 1/1/1 1.001 1")});
        // Again: the same cell toggles back, nothing reopens.
        now += 5000;
        QTest::mouseClick(lamp, Qt::LeftButton);
        QCOMPARE(p->openCell(), static_cast<BaseCell *>(cell));
        QTRY_COMPARE(sent.filter(QStringLiteral("send 1/1/1")).size(), 2);
        QCOMPARE(sent.filter(QStringLiteral("send 1/1/1")).last(), QStringLiteral("send 1/1/1 1.001 0"));
        // 10 s without activity close it.
        now += 10000;
        p->tick();
        QVERIFY(p->openCell());
        now += 1;
        p->tick();
        QVERIFY(!p->openCell());
        QCOMPARE(p->strip()->height(), 0);
    }

    void stripStaysWhileACellPopupIsOpen()
    {
        // Captured by reference, so flipping it changes what the page's busy check returns.
        bool popupOpen = true;
        std::vector<std::unique_ptr<PageComponent>> cells;
        cells.push_back(placed("switch", "Lamp", "5", QStringLiteral("SW001,posx=100,posy=100"), "1/1/1"));
        PhotoPage *p = showPlan(std::move(cells), QStringLiteral("fgImageID=%1").arg(kPlanId), QSize(1020, 600));
        PhotoPage::setBusyCheck([&popupOpen] { return popupOpen; });
        QTest::mouseClick(iconOf(p, QStringLiteral("Lamp")), Qt::LeftButton);
        QVERIFY(p->openCell());
        // While the busy check returns true, even 60 s leave the strip open.
        now += 60000;
        p->tick();
        QVERIFY(p->openCell());
        // Closed: the 10 s count from the popup's last moment.
        popupOpen = false;
        // From the last tick that saw the popup open, 9 s keep the strip and 10.001 s close it.
        now += 9000;
        p->tick();
        QVERIFY(p->openCell());
        now += 1001;
        p->tick();
        QVERIFY(!p->openCell());
    }

    void thermostatStripTakesTheCellsHeight_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<int>("height");
        // A thermostat with a fan button is 140 high and 110 without. The strip takes the cell's
        // height, and the cell fills it from the top across the page's width.
        QTest::newRow("with a fan button") << "FANbutton=1,posx=100,posy=100" << 140;
        QTest::newRow("without") << "posx=100,posy=100" << 110;
    }
    void thermostatStripTakesTheCellsHeight()
    {
        QFETCH(QString, options);
        QFETCH(int, height);
        std::vector<std::unique_ptr<PageComponent>> cells;
        cells.push_back(placed("rtc", "Thermostat", "", options, {}, QStringLiteral("1")));
        PhotoPage *p = showPlan(std::move(cells), QStringLiteral("fgImageID=%1").arg(kPlanId), QSize(1020, 600));
        QTest::mouseClick(iconOf(p, QStringLiteral("Thermostat")), Qt::LeftButton);
        auto *cell = dynamic_cast<ThermostatCell *>(p->openCell());
        QVERIFY(cell);
        QCOMPARE(cell->height(), height);
        QCOMPARE(p->strip()->height(), height);
        QCOMPARE(cell->geometry(), QRect(0, 0, p->width(), height));
    }

    void showsStatusValues_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("shown");
        // A status line reads "S group type value". With decimals=1, 21.46 shows as "21,5 °C"
        // under the comma locale, and humidity 45.26 rounds to "45,3 %".
        QTest::newRow("temperature, comma locale") << "tempc" << "decimals=1" << "S 6 F 21.46\n" << "21,5 °C";
        QTest::newRow("humidity") << "humid" << "" << "S 6 F 45.26\n" << "45,3 %";
        QTest::newRow("free value with units")
            << "freevalue" << "units=*g;C,factor=0.1,decimals=1" << "S 6 F 215\n" << "21,5°C";
        // A decimals value of 400 is held at nine places, so 1.5 shows as "1,500000000 °C".
        QTest::newRow("decimals clamped") << "tempc" << "decimals=400" << "S 6 F 1.5\n" << "1,500000000 °C";
        // Records ending in CR LF still parse: 19.5 shows without a stray "\r".
        QTest::newRow("status lines ending in CR LF") << "tempc" << "decimals=1" << "S 6 F 19.5\r\nS 7 F 3\r\n" << "19,5 °C";
        // "*comma*" in the description becomes a comma, followed by the value. A value of 0 shows
        // the no-information text instead.
        QTest::newRow("flex text with a comma") << "flextext" << "desc=A*comma*B" << "S 6 S 7\n" << "A,B7";
        QTest::newRow("flex text zero") << "flextext" << "desc=A" << "S 6 S 0\n" << "No information available";
        QTest::newRow("flex text, device markup stays text")
            << "flextext" << "kind=knx,desc=[x]" << "S 6 S <b>hi</b>\n" << "<b>hi</b>";
        // 49500 s is 13:45, which shows as "1:45 PM" on a 12-hour US clock. 86400 s is one day
        // after the epoch in UTC.
        QTest::newRow("clock, 12 hours without date or seconds")
            << "time" << "date=0,secs=0,24h=0,tick=0" << "S 6 I 49500\n" << "1:45 PM";
        QTest::newRow("clock, date and time in UTC")
            << "time" << "secs=0,tick=0" << "S 6 I 86400\n" << "02-01-1970     00:00";
    }
    void showsStatusValues()
    {
        QFETCH(QString, kind);
        QFETCH(QString, options);
        QFETCH(QString, status);
        QFETCH(QString, shown);
        // Clock rows use the US English locale for AM/PM; the other rows use German.
        QLocale::setDefault(kind == QLatin1String("time") ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                          : QLocale(QLocale::German, QLocale::Germany));
        std::vector<std::unique_ptr<PageComponent>> cells;
        cells.push_back(placed(kind.toLatin1().constData(), "Value", "6", options + QStringLiteral(",posx=10,posy=10")));
        PhotoPage *p = showPlan(std::move(cells), QStringLiteral("fgImageID=%1").arg(kPlanId), QSize(1020, 600));
        p->processStatusData(status);
        QCOMPARE(iconOf(p, QStringLiteral("Value"))->text(), shown);
    }

    void switchesColoursAndThermostatsFollowTheirRecords()
    {
        std::vector<std::unique_ptr<PageComponent>> cells;
        cells.push_back(placed("switch", "Lamp", "5", QStringLiteral("posx=10,posy=10"), "1/1/1"));
        cells.push_back(placed("dimmer", "Dimmer", "8", QStringLiteral("posx=100,posy=10"), "1/1/2"));
        cells.push_back(placed("rgb", "Colour", "", QStringLiteral("RSt=21,GSt=22,BSt=23,pbgicon=1,posx=200,posy=10")));
        cells.push_back(placed("rtc", "Thermostat", "", QStringLiteral("ECObutton=2,posx=300,posy=10"), {}, QStringLiteral("4")));
        PhotoPage *p = showPlan(std::move(cells), QStringLiteral("fgImageID=%1").arg(kPlanId), QSize(1020, 600));
        PhotoIcon *lamp = iconOf(p, QStringLiteral("Lamp"));
        PhotoIcon *dimmer = iconOf(p, QStringLiteral("Dimmer"));
        PhotoIcon *colour = iconOf(p, QStringLiteral("Colour"));
        PhotoIcon *rtc = iconOf(p, QStringLiteral("Thermostat"));
        // Colour channels 10, 200 and 30 give 0xFF0AC81E: 0x0A = 10, 0xC8 = 200, 0x1E = 30. A
        // dimmer status of 140 is held at 100.
        p->processStatusData(QStringLiteral("S 5 I 1\r\nS 8 I 140\nS 21 I 10\nS 22 I 200\nS 23 I 30\n"));
        QVERIFY(lamp->onOff()); // "1\r" would not have matched
        QVERIFY(dimmer->onOff());
        QCOMPARE(dimmer->dimStatus(), 100); // clamped
        QCOMPARE(colour->backgroundColor(), Rgba(0xFF0AC81E));
        // The green channel's group changes only green (pass 1).
        p->processStatusData(QStringLiteral("S 22 I 100\n"));
        // Only the green byte changes, to 0x64 = 100.
        QCOMPARE(colour->backgroundColor(), Rgba(0xFF0A641E));
        p->processStatusData(QStringLiteral("S 5 I 0\n"));
        QVERIFY(!lamp->onOff());
        // Thermostat states arrive as Base64 text.
        p->processStatusData(QStringLiteral("S rtc4 S ") + QString::fromLatin1(QByteArray("iconState=5,heatCoolState=0").toBase64()) +
                             QLatin1Char('\n'));
        QCOMPARE(rtc->rtcIconState(), 5);
        QCOMPARE(rtc->shownPictureName(), QStringLiteral("rtc012"));
        p->processStatusData(QStringLiteral("S rtc4 S ") + QString::fromLatin1(QByteArray("iconState=0,heatCoolState=-1").toBase64()) +
                             QLatin1Char('\n'));
        QCOMPARE(rtc->shownPictureName(), QStringLiteral("rtc007"));
    }

    void asksForTheIconsValues()
    {
        std::vector<std::unique_ptr<PageComponent>> cells;
        cells.push_back(placed("switch", "Lamp", "5", QStringLiteral("posx=10,posy=10"), "1/1/1"));
        cells.push_back(placed("rgb", "Colour", "", QStringLiteral("RSt=21,GSt=0,BSt=23,posx=200,posy=10")));
        cells.push_back(placed("rtc", "Thermostat", "", QStringLiteral("posx=300,posy=10"), {}, QStringLiteral("4")));
        cells.push_back(placed("ocppcharger", "Charger", "3", QStringLiteral("posx=400,posy=10")));
        cells.push_back(placed("ocppcharger", "Charger 0", "x", QStringLiteral("posx=500,posy=10")));
        cells.push_back(placed("freecontrol", "Set-point", "9", QStringLiteral("ct=10,posx=600,posy=10")));
        PhotoPage *p = showPlan(std::move(cells), QStringLiteral("fgImageID=%1").arg(kPlanId), QSize(1020, 600));
        sent.clear();
        // `refreshValues` asks for the value of each icon. The loop checks that each listed
        // request is among the gets, not that no other request is made.
        p->refreshValues(p);
        const QStringList gets = sent.filter(QStringLiteral("get "));
        for (const char *g : {"get 5", "get 21", "get 23", "get rtc4", "get cid1125899906843023", "get 9", "get 10"})
            QVERIFY2(gets.contains(QLatin1String(g)), qPrintable(gets.join(QLatin1Char(','))));
    }

    void energyElementAsksOnlyOnItsOwnIdOnceWhileConnected()
    {
        std::vector<std::unique_ptr<PageComponent>> cells;
        cells.push_back(placed("semelement", "Heat pump", "12", QStringLiteral("posx=10,posy=10")));
        PhotoPage *p = showPlan(std::move(cells), QStringLiteral("fgImageID=%1").arg(kPlanId), QSize(1020, 600));
        QCoreApplication::processEvents();
        sent.clear();
        QString burst;
        // The burst holds 600 lines: 300 for other groups, interleaved with 300 for the element's
        // own group 12.
        for (int i = 0; i < 300; ++i)
            burst += QStringLiteral("S %1 I 1\nS 12 I 1\n").arg(i + 100);
        // Disconnected: nothing.
        m_controller->connected = false;
        // Disconnected, the burst sends nothing.
        p->processStatusData(burst);
        QCOMPARE(sent.size(), 0);
        m_controller->connected = true;
        // Connected, 300 records for group 12 still cause exactly one request.
        p->processStatusData(burst);
        QCOMPARE(sent.size(), 1);
        // In a demonstration: nothing either.
        sent.clear();
        // After a rebuild, with demo mode set, the same burst sends nothing.
        p->rebuildPage();
        m_controller->demo = 1;
        p->processStatusData(burst);
        QCOMPARE(sent.size(), 0);
        // The controller flags go back to normal so later tests are not affected.
        m_controller->demo = 0;
        m_controller->connected = false;
    }

    void longPressOnASceneAsksToLearnIt()
    {
        std::vector<std::unique_ptr<PageComponent>> cells;
        // With `sceneID=7`, a short press sends 7 as 5.010 to 0/0/0; `scenelearn=1` allows the
        // long press.
        cells.push_back(placed("sendvalue", "Scene", "", QStringLiteral("5.010,sceneID=7,scenelearn=1,posx=10,posy=10"), "0/0/0"));
        PhotoPage *p = showPlan(std::move(cells), QStringLiteral("fgImageID=%1").arg(kPlanId), QSize(1020, 600));
        PhotoIcon *scene = iconOf(p, QStringLiteral("Scene"));
        // A short press: the scene runs.
        QTest::mouseClick(scene, Qt::LeftButton);
        now += 300; // the scene runs a moment after the press
        QTRY_VERIFY2(sent.contains(QStringLiteral("send 0/0/0 5.010 7")), qPrintable(sent.join(QLatin1Char(','))));
        QVERIFY(confirms.isEmpty());
        // Held for a second: the learn question.
        QTest::mousePress(scene, Qt::LeftButton);
        QTRY_COMPARE(confirms.size(), 1);
        QTest::mouseRelease(scene, Qt::LeftButton);
        QCOMPARE(confirms.first(), QStringLiteral("Please confirm learn scenario."));
        QVERIFY(sent.contains(QStringLiteral("learn 7")));
    }

    void rebuildAndEndWhileTimersArePending()
    {
        std::vector<std::unique_ptr<PageComponent>> cells;
        cells.push_back(placed("switch", "Lamp", "5", QStringLiteral("SW001,posx=100,posy=100"), "1/1/1"));
        cells.push_back(placed("time", "Clock", "99", QStringLiteral("posx=300,posy=100")));
        PhotoPage *p = showPlan(std::move(cells), QStringLiteral("fgImageID=%1").arg(kPlanId), QSize(1020, 600));
        // Building the page leaves a relayout pending.
        QVERIFY(p->relayoutPending());
        QTest::mouseClick(iconOf(p, QStringLiteral("Lamp")), Qt::LeftButton);
        QPointer<BaseCell> cell = p->openCell();
        QVERIFY(cell);
        // A rebuild closes the strip and replaces every icon.
        QPointer<PhotoIcon> oldIcon = iconOf(p, QStringLiteral("Lamp"));
        // A rebuild closes the strip and deletes every icon. The old cell goes later, so its
        // pointer is polled, while the old icon is already gone.
        p->rebuildPage();
        QVERIFY(!p->openCell());
        QCOMPARE(p->strip()->height(), 0);
        QTRY_VERIFY(!cell);
        QVERIFY(!oldIcon);
        QVERIFY(iconOf(p, QStringLiteral("Clock"))->clockRunning());
        // The page goes while its relayouts and clock are due: nothing runs on it afterwards
        // (AddressSanitizer builds catch a use after free here).
        QTest::mouseClick(iconOf(p, QStringLiteral("Lamp")), Qt::LeftButton);
        QVERIFY(p->openCell());
        QVERIFY(p->relayoutPending());
        QPointer<PhotoPage> page = p;
        // Deleting the window deletes the page, which the guarded pointer confirms. Waiting 1400
        // ms lets any timer due by then fire after the page is gone.
        m_window.reset();
        QVERIFY(!page);
        bool later = false;
        QTimer::singleShot(1400, [&later] { later = true; });
        QTRY_VERIFY(later);
    }

    void demoHousesShowTheirPlans_data()
    {
        QTest::addColumn<int>("demo");
        QTest::newRow("family house") << 1;
        QTest::newRow("office") << 2;
        QTest::newRow("apartment") << 3;
    }
    void demoHousesShowTheirPlans()
    {
        QFETCH(int, demo);
        // The controller's demo flag is set before the demo profile is parsed in demo mode.
        m_controller->demo = demo;
        ParsedConfiguration c;
        ProfileParseOptions options;
        options.demoMode = true;
        QString error;
        QVERIFY2(parseProfileXML(DemoController::demoDocument(demo, QStringLiteral("en")), c, &error, options), qPrintable(error));
        PageComponent *plan = nullptr;
        // The plan page is the one in the first section whose `iex` is 1.
        for (const auto &page : c.basePage->getSection(0)->children)
            if (page->iex == 1)
                plan = page.get();
        QVERIFY(plan);
        QCOMPARE(plan->Name, QStringLiteral("Floor plan"));
        m_window.reset(new QWidget);
        m_window->resize(1280, 800);
        auto *stack = new PageStack(m_window.get(), nullptr, plan);
        stack->setGeometry(m_window->rect());
        m_window->show();
        auto *p = dynamic_cast<PhotoPage *>(stack->lastController()->page());
        QVERIFY(p);
        QVERIFY(p->hasPicture());
        QVERIFY(p->icons.size() >= 10);
        // Every icon lies on the plan.
        const QRectF planRect = p->pictureRect();
        for (PhotoIcon *i : p->icons) {
            // Texts start on the plan; their room may reach beyond it.
            const QRectF g = i->istext ? QRectF(i->geometry().topLeft(), QSizeF(1, 1)) : QRectF(i->geometry());
            // The plan rectangle is widened by 1 px on each side for rounding.
            QVERIFY2(planRect.adjusted(-1, -1, 1, 1).contains(g), qPrintable(i->pc->Name));
        }
        grab(m_window.get(), QStringLiteral("photopage-demo%1").arg(demo));
        m_window.reset();
        // Demo mode is turned off again for the tests that follow.
        m_controller->demo = 0;
    }
};

QTEST_MAIN(TestPhotoPage)
#include "tst_photopage.moc"
