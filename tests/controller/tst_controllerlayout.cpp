// The controller and the configuration: a configuration answer becomes the layout and the
// account's cache, the cache comes back after a restart, page components get their values.
#include "Controller.h"
#include "FrameInfo.h"
#include "Settings.h"
#include "ValueStore.h"
#include "Helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString houseConfig()
{
    QFile f(QString::fromUtf8(HOVRA_DEVICESIM_FIXTURES) + QStringLiteral("/config/1.xml"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

int countNodes(const PageComponent *pc)
{
    int n = 1;
    for (const auto &c : pc->children)
        n += countNodes(c.get());
    return n;
}

PageComponent *findKind(PageComponent *pc, const QString &kind)
{
    if (pc->cType == kind && !pc->statusGroup.isEmpty())
        return pc;
    for (const auto &c : pc->children)
        if (PageComponent *f = findKind(c.get(), kind))
            return f;
    return nullptr;
}

struct Sent
{
    DeviceRequest *r;
    Controller::Route route;
};

std::unique_ptr<Controller> makeController(QList<Sent> &sent)
{
    auto d = std::make_unique<Controller>();
    auto a = std::make_unique<Settings>();
    a->Username = QStringLiteral("demo");
    a->Password = QStringLiteral("demo1234");
    a->LocalHost = QStringLiteral("127.0.0.1");
    a->Profile = 1;
    d->prefs.accounts.push_back(std::move(a));
    d->sendHook = [&sent](DeviceRequest *r, Controller::Route route) { sent.append({r, route}); };
    return d;
}

} // namespace

class TestControllerLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void configurationBecomesLayoutAndCache();
    void badDocumentChangesNothing();
    void componentsGetTheirValues();
    void lateTwinKeepsTheNewPagesRequests();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestControllerLayout::init()
{
    // A fresh data folder of our own for every case, never the user's.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    setDataDirOverride(m_dir->path());
    ValueStore::instance().clear();
    QVERIFY(!houseConfig().isEmpty());
}

void TestControllerLayout::configurationBecomesLayoutAndCache()
{
    QList<Sent> sent;
    int nodes = 0;
    {
        auto d = makeController(sent);
        int changed = 0;
        d->onLayoutChanged = [&] { ++changed; };
        d->reloadConfigProxy();
        QCOMPARE(sent.size(), 2); // local and remote
        // Both endpoints answer: the layout is built once. (Answering sends the device token:
        // walk a copy of what was sent so far.)
        const QList<Sent> configRequests = sent;
        for (const Sent &s : configRequests) {
            s.r->statusCode = 200;
            s.r->requestResultString = houseConfig();
            d->requestSucceeded(s.r);
        }
        QTRY_COMPARE(changed, 1);
        // The device token is registered again with the new layout.
        QVERIFY(std::any_of(sent.cbegin(), sent.cend(), [](const Sent &s) { return s.r->toDo == 14; }));
        QVERIFY(d->basePage);
        QVERIFY(d->layoutFrame);
        nodes = countNodes(d->basePage.get());
        QVERIFY(nodes > 10);
        QVERIFY(QFile::exists(getDataDir() + QStringLiteral("components.0.xcf")));
        QVERIFY(QFile::exists(getDataDir() + QStringLiteral("layouts.0.xcf")));
        QVERIFY(QFile::exists(getDataDir() + QStringLiteral("settings.xcf")));
    }
    // After a restart the cached layout comes back as it was.
    auto d = makeController(sent);
    int changed = 0;
    d->onLayoutChanged = [&] { ++changed; };
    d->loadLayout();
    QCOMPARE(changed, 1);
    QVERIFY(d->basePage);
    QCOMPARE(countNodes(d->basePage.get()), nodes);
}

void TestControllerLayout::badDocumentChangesNothing()
{
    QList<Sent> sent;
    auto d = makeController(sent);
    QVERIFY(d->parseProfileXML(houseConfig()));
    const PageComponent *before = d->basePage.get();
    const QByteArray cacheBefore = [] {
        QFile f(getDataDir() + QStringLiteral("components.0.xcf"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    int failed = 0, changed = 0;
    d->onLoadProfileFailed = [&] { ++failed; };
    d->onLayoutChanged = [&] { ++changed; };
    QCoreApplication::processEvents(); // the first layout's own notice
    changed = 0;
    QVERIFY(!d->parseProfileXML(QStringLiteral("<layout><page><id>x</id>")));
    QCOMPARE(failed, 1);
    QCoreApplication::processEvents();
    QCOMPARE(changed, 0);
    QCOMPARE(d->basePage.get(), before);
    QFile f(getDataDir() + QStringLiteral("components.0.xcf"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), cacheBefore);
}

void TestControllerLayout::componentsGetTheirValues()
{
    QList<Sent> sent;
    auto d = makeController(sent);
    QVERIFY(d->parseProfileXML(houseConfig()));
    PageComponent *sw = findKind(d->basePage.get(), QStringLiteral("switch"));
    QVERIFY(sw);
    sent.clear();
    sw->refreshValues();
    QVERIFY(!sent.isEmpty());
    DeviceRequest *r = sent.first().r;
    QCOMPARE(r->postCommand, QStringLiteral("/iphone/status"));
    r->statusCode = 200;
    r->requestResultString = QStringLiteral("statusgroup:") + sw->statusGroup + QStringLiteral("\nvalue: 1\n");
    d->requestSucceeded(r);
    QCOMPARE(sw->currentIValue(), 1);
    // A new configuration replaces the tree: requests of the old components hear nothing.
    sent.clear();
    sw->refreshValues();
    DeviceRequest *late = sent.first().r;
    QVERIFY(d->parseProfileXML(houseConfig()));
    late->statusCode = 200;
    late->requestResultString = QStringLiteral("statusgroup:x\nvalue: 0\n");
    d->requestSucceeded(late); // must not touch the freed component
}

// The configuration is asked of both endpoints. The first answer builds the pages, whose
// components ask for their values at once; the twin's answer, coming after, must not cut them
// off from those answers.
void TestControllerLayout::lateTwinKeepsTheNewPagesRequests()
{
    QList<Sent> sent;
    auto d = makeController(sent);
    d->reloadConfigProxy();
    QCOMPARE(sent.size(), 2);
    DeviceRequest *first = sent[0].r, *twin = sent[1].r;
    first->statusCode = 200;
    first->requestResultString = houseConfig();
    d->requestSucceeded(first);
    PageComponent *sw = findKind(d->basePage.get(), QStringLiteral("switch"));
    QVERIFY(sw);
    sent.clear();
    sw->refreshValues();
    QVERIFY(!sent.isEmpty());
    DeviceRequest *value = sent.first().r;

    twin->statusCode = 200;
    twin->requestResultString = houseConfig();
    d->requestSucceeded(twin);
    value->statusCode = 200;
    value->requestResultString = QStringLiteral("statusgroup:") + sw->statusGroup + QStringLiteral("\nvalue: 1\n");
    d->requestSucceeded(value);
    QCOMPARE(sw->currentIValue(), 1);
}

QTEST_GUILESS_MAIN(TestControllerLayout)
#include "tst_controllerlayout.moc"
