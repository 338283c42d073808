// The controller's own HTTP calls against the stand-in cloud (HTTPS with its own authority):
// the notice at start, the firmware query, alert snapshots, and that each call's owner hears
// of it exactly once, or never after a cancel.
#include "CloudApi.h"
#include "Controller.h"
#include "DeviceSimThread.h"
#include "Dialogs.h"
#include "Helpers.h"
#include "HttpCall.h"
#include "Records.h"
#include "SimCerts.h"
#include "SimCloud.h"
#include "DeviceSim.h"
#include "Settings.h"
#include "Translator.h"

#include <QFile>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>

using devicesim::DeviceSimThread;

namespace {

// What the notice showed: "choice" or "warning" with its texts, and the address opened.
struct Shown
{
    QString kind, title, message, button;
    QStringList opened;
    int count = 0;
};

// A sender that takes answers, as the alert log and the layout do.
class Receiver : public QObject, public IAnswerReceiver
{
public:
    struct Answer
    {
        int toDo;
        bool ok;
        QByteArray data;
        int nid;
    };
    QList<Answer> answers;
    void answerReceived(int toDo, bool ok, int, const QString &, const QByteArray &data, int nid, const QString &) override
    {
        answers.append({toDo, ok, data, nid});
    }
};

QByteArray fixtureBytes(const QString &rel)
{
    QFile f(QStringLiteral(HOVRA_DEVICESIM_FIXTURES "/") + rel);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The requests the stand-in cloud answered on that path.
QList<devicesim::HttpRequest> cloudRequests(DeviceSimThread &sim, const QString &path)
{
    QList<devicesim::HttpRequest> out;
    sim.call([&](devicesim::DeviceSim &s) {
        for (const auto &r : s.cloud().requests())
            if (r.path == path)
                out << r;
    });
    return out;
}

} // namespace

class TestCloudCalls : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void noticeShowsWhatTheCloudSays_data();
    void noticeShowsWhatTheCloudSays();
    void firmwareQueryReachesItsScreenOnce_data();
    void firmwareQueryReachesItsScreenOnce();
    void cloudSnapshotGoesToItsAsker();
    void deviceSnapshotWithoutSenderIsRaised();
    void cancelledCallsNeverAnswer();

private:
    std::unique_ptr<DeviceSimThread> m_sim;
    std::unique_ptr<Controller> m_controller;
    Shown m_shown;
};

void TestCloudCalls::initTestCase()
{
    loadLanguage(QStringLiteral("en"));
}

void TestCloudCalls::init()
{
    m_sim = std::make_unique<DeviceSimThread>();
    QString error;
    QVERIFY2(m_sim->start(&error), qPrintable(error));
    setCloudBaseUrl(m_sim->cloudUrl());
    setCloudCaFile(devicesim::testCloudCaFile());
    m_controller = std::make_unique<Controller>();
    auto a = std::make_unique<Settings>();
    m_sim->fillAccount(*a);
    m_controller->prefs.accounts.push_back(std::move(a));
    m_shown = Shown{};
    dialogHooks().ok = [this](const QString &title, const QString &text) {
        m_shown.kind = QStringLiteral("warning");
        m_shown.title = title;
        m_shown.message = text;
        ++m_shown.count;
    };
    dialogHooks().choice = [this](const QString &title, const QString &message, const QString &b1, const QString &,
                                  QuestionAnswer reply) {
        m_shown.kind = QStringLiteral("choice");
        m_shown.title = title;
        m_shown.message = message;
        m_shown.button = b1;
        ++m_shown.count;
        reply(true); // the user takes the button
    };
    shellHooks().openURL = [this](const QString &link) { m_shown.opened << link; };
}

void TestCloudCalls::cleanup()
{
    m_controller.reset();
    QTRY_COMPARE(HttpCall::threadsAlive(), 0);
    m_sim.reset();
    setCloudBaseUrl({});
    setCloudCaFile({});
    dialogHooks() = DialogHooks{};
    shellHooks().openURL = nullptr;
}

void TestCloudCalls::noticeShowsWhatTheCloudSays_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("button") << "standard" << "choice" << "Test notice" << "A newer version of the app is ready"
                            << QStringList{QStringLiteral("http://127.0.0.1/notice")};
    // Commas and escaped quotes inside the values are part of the text.
    QTest::newRow("commas and escapes") << "commas" << "warning" << "Warning"
                                        << "Heating, lights, blinds: all \"new\"\nSee you" << QStringList();
    QTest::newRow("no button") << "nobutton" << "warning" << "Warning" << "Update ready" << QStringList();
    // A button whose link is no web address shows, and opens nothing.
    QTest::newRow("program as link") << "open" << "choice" << "News" << "Update ready" << QStringList();
    QTest::newRow("10 characters or fewer") << "short" << "" << "" << "" << QStringList();
    QTest::newRow("status 500") << "error" << "" << "" << "" << QStringList();
}

void TestCloudCalls::noticeShowsWhatTheCloudSays()
{
    QFETCH(QString, variant);
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QStringList, opened);
    QCOMPARE(m_sim->execute(QStringLiteral("notice ") + variant), QStringLiteral("OK"));
    m_controller->getWindowsMessageFromServer();
    QCOMPARE(m_controller->httpCallCount(), 1);
    QTRY_COMPARE(m_controller->httpCallCount(), 0);
    QCOMPARE(m_shown.kind, kind);
    QCOMPARE(m_shown.count, kind.isEmpty() ? 0 : 1);
    QCOMPARE(m_shown.message, message);
    if (kind == QLatin1String("choice")) {
        QCOMPARE(m_shown.title, title);
        QCOMPARE(m_shown.button, QStringLiteral("Open"));
    }
    QCOMPARE(m_shown.opened, opened);
    // The query names this version, the platform and the language.
    const auto asked = cloudRequests(*m_sim, QStringLiteral("/iphone/windowscheck.php"));
    QCOMPARE(asked.size(), 1);
    const QUrlQuery q(asked[0].query);
    QCOMPARE(q.queryItemValue(QStringLiteral("cv")), QString::number(applicationVersionNumber()));
    QCOMPARE(q.queryItemValue(QStringLiteral("os")), QStringLiteral("win"));
    QCOMPARE(q.queryItemValue(QStringLiteral("lang")), QStringLiteral("en"));
}

void TestCloudCalls::firmwareQueryReachesItsScreenOnce_data()
{
    QTest::addColumn<QString>("cloud"); // "stand-in", "none" or "closed"
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::newRow("answered") << "stand-in" << 200 << QString::fromUtf8(fixtureBytes(QStringLiteral("cloud/fwavailable.txt")));
    QTest::newRow("no cloud configured") << "none" << 0 << QString();
    QTest::newRow("cloud unreachable") << "closed" << 0 << QString();
}

void TestCloudCalls::firmwareQueryReachesItsScreenOnce()
{
    QFETCH(QString, cloud);
    QFETCH(int, status);
    QFETCH(QString, body);
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    if (cloud == QLatin1String("none"))
        setCloudBaseUrl({});
    else if (cloud == QLatin1String("closed"))
        setCloudBaseUrl(QStringLiteral("https://127.0.0.1:%1").arg(closedPort));
    QList<std::pair<int, QString>> heard;
    m_controller->onFirmwareAvailability = [&](int s, const QString &b) { heard.append({s, b}); };
    // Values with characters that mean something in a form are sent encoded.
    m_controller->getFirmwareUpdateAV(QStringLiteral("HV-0001234"), QStringLiteral("a&b c=d"));
    QTRY_COMPARE(heard.size(), 1);
    QCOMPARE(heard[0].first, status);
    QCOMPARE(heard[0].second, body);
    QTRY_COMPARE(HttpCall::threadsAlive(), 0);
    QCOMPARE(heard.size(), 1);
    QCOMPARE(m_controller->httpCallCount(), 0);
    if (cloud == QLatin1String("stand-in")) {
        const auto asked = cloudRequests(*m_sim, QStringLiteral("/iphone/fwavailable.php"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].method, QStringLiteral("POST"));
        QCOMPARE(asked[0].body, QByteArray("username=a%26b+c%3Dd&SN=HV-0001234&lang=en"));
    }
}

void TestCloudCalls::cloudSnapshotGoesToItsAsker()
{
    const QByteArray png = fixtureBytes(QStringLiteral("images/snapshot.png"));
    QVERIFY(!png.isEmpty());
    // A sender that takes answers hears toDo 52 with the picture's bytes.
    Receiver rx;
    m_controller->getSnapShot(7, 2, QStringLiteral("x+y&z"), &rx);
    QTRY_COMPARE(rx.answers.size(), 1);
    QCOMPARE(rx.answers[0].toDo, 52);
    QVERIFY(rx.answers[0].ok);
    QCOMPARE(rx.answers[0].nid, 7);
    QCOMPARE(rx.answers[0].data, png);
    const auto asked = cloudRequests(*m_sim, QStringLiteral("/iphone/getsnapshot.php"));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].body, QByteArray("snapac=x%2By%26z&version=3&snapshot=7&device=2"));

    // Without a sender the snapshot is raised as an event, with its media type.
    QList<std::tuple<int, QByteArray, QByteArray>> loaded;
    m_controller->onSnapShotLoad = [&](int id, const QByteArray &data, const QByteArray &type) {
        loaded.append({id, data, type});
    };
    m_controller->getSnapShot(8, 1, QStringLiteral("abc"), nullptr);
    QTRY_COMPARE(loaded.size(), 1);
    QCOMPARE(std::get<0>(loaded[0]), 8);
    QCOMPARE(std::get<1>(loaded[0]), png);
    QCOMPARE(std::get<2>(loaded[0]), QByteArray("image/png"));

    // A failed one is raised too, without a picture.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    setCloudBaseUrl(QStringLiteral("https://127.0.0.1:%1").arg(port));
    m_controller->getSnapShot(9, 1, QStringLiteral("abc"), nullptr);
    QTRY_COMPARE(loaded.size(), 2);
    QCOMPARE(std::get<0>(loaded[1]), 9);
    QVERIFY(std::get<1>(loaded[1]).isEmpty());

    // A sender that is gone when the answer comes takes nothing, and nobody else does.
    setCloudBaseUrl(m_sim->cloudUrl());
    auto gone = std::make_unique<Receiver>();
    m_controller->getSnapShot(10, 1, QStringLiteral("abc"), gone.get());
    gone.reset();
    QTRY_COMPARE(m_controller->httpCallCount(), 0);
    QCOMPARE(loaded.size(), 2);
}

// The device's own snapshot answer without an asker reaches the event instead of nowhere.
void TestCloudCalls::deviceSnapshotWithoutSenderIsRaised()
{
    QList<DeviceRequest *> sent;
    m_controller->sendHook = [&](DeviceRequest *r, Controller::Route) { sent.append(r); };
    QList<std::pair<int, QByteArray>> loaded;
    m_controller->onSnapShotLoad = [&](int id, const QByteArray &data, const QByteArray &) { loaded.append({id, data}); };
    m_controller->getSnapShot(5, 1, QString(), nullptr);
    m_controller->getSnapShot(6, 1, QString(), nullptr);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0]->toDo, 52);
    sent[0]->statusCode = 200;
    sent[0]->requestData = QByteArray("\x89PNG bytes", 10);
    m_controller->requestSucceeded(sent[0]);
    sent[1]->errorNr = 104;
    m_controller->requestFailed(sent[1]);
    QCOMPARE(loaded.size(), 2);
    QCOMPARE(loaded[0].first, 5);
    QCOMPARE(loaded[0].second, QByteArray("\x89PNG bytes", 10));
    QCOMPARE(loaded[1].first, 6);
    QVERIFY(loaded[1].second.isEmpty());
}

void TestCloudCalls::cancelledCallsNeverAnswer()
{
    // Two notices that take two seconds each, cancelled while the cloud holds them.
    QCOMPARE(m_sim->execute(QStringLiteral("notice slow")), QStringLiteral("OK"));
    m_controller->getWindowsMessageFromServer();
    m_controller->getWindowsMessageFromServer();
    QCOMPARE(m_controller->httpCallCount(), 2);
    QTRY_COMPARE(cloudRequests(*m_sim, QStringLiteral("/iphone/windowscheck.php")).size(), 2);
    m_controller->cancelAllHTTPcalls();
    QCOMPARE(m_controller->httpCallCount(), 0);
    QTRY_COMPARE(HttpCall::threadsAlive(), 0);
    // Until after the stand-in gave its late answers: still nothing.
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->logLines().join(QLatin1Char('\n')).count(QLatin1String("answered late")), 2, 5000);
    QCoreApplication::processEvents();
    QCOMPARE(m_shown.count, 0);
}

QTEST_GUILESS_MAIN(TestCloudCalls)
#include "tst_cloudcalls.moc"
