// The compact player and the weather view on a floor plan: the page builds them in their icons,
// hands them their status records, and lets each ask the device for its values with its own
// limits (the weather is not asked for again while its report is current).

#include "CellFixture.h"
#include "Clock.h"
#include "Integrations.h"
#include "PhotoIcon.h"
#include "PhotoPage.h"
#include "PlayerControls.h"
#include "TrackBar.h"
#include "WeatherReportMaker.h"
#include "WeatherView.h"

#include <QJsonDocument>
#include <QJsonObject>

class TestPhotoWidgets : public QObject, public CellFixture
{
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<PageComponent> m_root;

    PhotoPage *showPlan(std::vector<std::unique_ptr<PageComponent>> cells)
    {
        m_window.reset(new QWidget);
        m_root = PageComponent::make(QStringLiteral("page"), QStringLiteral("Plan"), {}, {}, QStringLiteral("1"), {}, {}, 1);
        auto section = PageComponent::make(QStringLiteral("section"));
        for (auto &c : cells) {
            c->init();
            section->addChildComponent(std::move(c));
        }
        m_root->addChildComponent(std::move(section));
        m_root->init();
        m_window->resize(1020, 650);
        auto *stack = new PageStack(m_window.get(), nullptr, m_root.get());
        stack->setGeometry(m_window->rect());
        m_window->show();
        auto *p = dynamic_cast<PhotoPage *>(stack->lastController()->page());
        if (p)
            p->doLayout(p);
        return p;
    }

    static QString playerStatus(const QString &title, int volume)
    {
        const QJsonObject doc{{QStringLiteral("meta"), QJsonObject{{QStringLiteral("tx1"), title},
                                                                   {QStringLiteral("tx2"), QStringLiteral("Artist")},
                                                                   {QStringLiteral("tx3"), QString()},
                                                                   {QStringLiteral("img"), QString()}}},
                              {QStringLiteral("base"), QJsonObject{{QStringLiteral("status"), QStringLiteral("PLAYING")},
                                                                   {QStringLiteral("muted"), false},
                                                                   {QStringLiteral("volume"), volume}}}};
        return QString::fromLatin1(QJsonDocument(doc).toJson(QJsonDocument::Compact).toBase64());
    }

private slots:
    void initTestCase() { registerIntegrations(); }
    void init()
    {
        setUp();
        // The weather's ages are wall-clock seconds: they follow the test's clock too.
        Clock::setNowForTests([this] { return QDateTime::fromMSecsSinceEpoch(1'800'000'000'000 + now, Qt::UTC); });
    }
    void cleanup()
    {
        m_window.reset();
        m_root.reset();
        tearDown();
    }

    void playerAndWeatherLiveInTheirIcons()
    {
        std::vector<std::unique_ptr<PageComponent>> cells;
        cells.push_back(node("sonos", "Music", {}, QStringLiteral("udn=RINCON_1,compactplayer=1,posx=10,posy=10")));
        cells.push_back(node("weatherinfo", "Weather", QStringLiteral("weather"), QStringLiteral("type=2,ifc=1,posx=400,posy=10")));
        sent.clear();
        PhotoPage *p = showPlan(std::move(cells));
        QVERIFY(p);
        PlayerControls *player = nullptr;
        WeatherView *weather = nullptr;
        for (PhotoIcon *icon : p->icons) {
            if (!player)
                player = icon->findChild<PlayerControls *>();
            if (!weather)
                weather = icon->findChild<WeatherView *>();
        }
        QVERIFY(player);
        QVERIFY(weather);

        // The weather view keeps its own pace: without a current report it asks at most once
        // every 180 s, however often the page refreshes; the player is asked every time.
        p->refreshValues(p);
        now += 200 * 1000;
        sent.clear();
        p->refreshValues(p);
        p->refreshValues(p);
        QVERIFY2(sent.filter(QStringLiteral("get weather")).size() == 1, qPrintable(sent.join(QLatin1Char(','))));
        QCOMPARE(sent.filter(QStringLiteral("get sonosext-RINCON_1")).size(), 2);

        // The player takes its own records.
        p->processStatusData(QStringLiteral("S sonosbas-RINCON_1 S ") + playerStatus(QStringLiteral("Song"), 35) +
                             QLatin1Char('\n'));
        QCOMPARE(player->state()->lines[0], QStringLiteral("Song"));
        QCOMPARE(player->volumeBar->value(), 35);
        // Another player's record is not this one's.
        p->processStatusData(QStringLiteral("S sonosbas-RINCON_2 S ") + playerStatus(QStringLiteral("Other"), 80) +
                             QLatin1Char('\n'));
        QCOMPARE(player->state()->lines[0], QStringLiteral("Song"));

        now += 200 * 1000;
        const qint64 nowSeconds = Clock::now().toSecsSinceEpoch();
        p->processStatusData(QStringLiteral("S weather S ") + makeWeatherReport(nowSeconds, WeatherReportKind::Fresh) +
                             QLatin1Char('\n'));
        QVERIFY(!weather->shown().error);
        QVERIFY(!weather->shown().temperature.isEmpty());

        // With a current report the weather is not asked for again; the player is.
        sent.clear();
        p->refreshValues(p);
        QCOMPARE(sent.filter(QStringLiteral("get weather")).size(), 0);
        QCOMPARE(sent.filter(QStringLiteral("get sonos")).size(), 1);
    }
};

QTEST_MAIN(TestPhotoWidgets)
#include "tst_photowidgets.moc"
