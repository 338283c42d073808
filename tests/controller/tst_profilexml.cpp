// The configuration document: the stand-in device's documents, the edge cases of page
// building, rejected documents, the profile list and what an account takes from a document.
#include "Log.h"
#include "RecordingController.h"
#include "ValueStore.h"
#include "ProfileXml.h"

#include <QTemporaryDir>
#include <QTest>

using PC = PageComponent;

namespace {
// Qt tests run parseProfileXML over fixture files and inline XML and check the ParsedConfiguration
// it fills: the page tree under basePage, the start frame tree, alerts, pictures and document
// settings. A rejected document must return false with an error, log exactly one line and leave an
// already parsed configuration unchanged. Other slots cover documents without a layout, the page
// number limit, the demo stop cell, parseProfileList and applyConfigurationToAccount. init()
// clears ValueStore before each slot. fixture, rootPage and cellNames shorten the way to the
// edge-case files, the root pages and the cell names of a page.
QString fixture(const char *name)
{
    return readFixture(QStringLiteral(HOVRA_TEST_FIXTURES "/config/") + QLatin1String(name));
}

// Root pages are the children of the base page's first section, and i indexes them in root order.
// i must be less than the number of root pages.
PC *rootPage(const ParsedConfiguration &c, int i)
{
    return c.basePage->getSection(0)->children[size_t(i)].get();
}

// Returns the cell names of the page's first section, in order.
QStringList cellNames(const PC &page)
{
    QStringList names;
    for (const auto &c : page.getSection(0)->children)
        names << c->Name;
    return names;
}
} // namespace

class TestProfileXml : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // ValueStore is a single shared instance, so it is cleared before each slot to keep one test's
    // values out of the next.
    void init() { ValueStore::instance().clear(); }
    void houseConfiguration();
    void smallConfiguration();
    void pageBuilding_data();
    void pageBuilding();
    void subpageLinking();
    void documentSettings();
    void framesAlertsPictures();
    void rejectedDocuments_data();
    void rejectedDocuments();
    void withoutLayout_data();
    void withoutLayout();
    void pageNumberLimit();
    void demoStopCell();
    void profileList_data();
    void profileList();
    void designPreference_data();
    void designPreference();
};

void TestProfileXml::houseConfiguration()
{
    ParsedConfiguration c;
    QString error;
    // Reads the device simulator's first document; if parsing fails, the error text is printed.
    QVERIFY2(parseProfileXML(readFixture(QStringLiteral(HOVRA_DEVICESIM_FIXTURES "/config/1.xml")), c, &error),
             qPrintable(error));
    QVERIFY(c.holdsLayout());
    QCOMPARE(c.basePage->Name, QStringLiteral("base"));
    // The base page has value -1 and one section holding one page for each root page.
    QCOMPARE(c.basePage->value, QStringLiteral("-1"));
    QCOMPARE(c.basePage->getNumberOfSections(), 1);
    QStringList pages;
    for (const auto &p : c.basePage->getSection(0)->children)
        pages << p->Name + QLatin1Char('=') + p->value;
    QCOMPARE(pages, QStringList({"House=1", "Living room=2", "Kitchen=3", "Climate=4", "Outside=5",
                                     "Music and weather=6"}));
    // The first root page is marked linked.
    QVERIFY(rootPage(c, 0)->linked);
    // Sub-page cells show the page they open.
    const PC *living = rootPage(c, 0)->getSection(0)->getCell(1);
    QCOMPARE(living->Name, QStringLiteral("Living room"));
    QCOMPARE(living->extra, QStringLiteral("icon=12"));
    QCOMPARE(living->extraraw, QStringLiteral(",bg=1"));
    // Page 5's cell before its page element stays, in document order.
    QCOMPARE(cellNames(*rootPage(c, 4)), QStringList({"Brightness", "Front door", "Garden"}));
    QCOMPARE(rootPage(c, 4)->getSection(0)->getCell(1)->camFv, 0.75);
    // The start frame tree is read with its two children; pv and page come through as integers.
    QCOMPARE(c.xmlStartFrame->frameType, QStringLiteral("h"));
    QCOMPARE(c.xmlStartFrame->children.size(), size_t(2));
    QCOMPARE(c.xmlStartFrame->children[0]->framePv, 320);
    QCOMPARE(c.xmlStartFrame->children[1]->framePage, 2);
    QCOMPARE(c.alerts->alerts.size(), size_t(2));
    QCOMPARE(c.alerts->findAlert(13)->maxEvery, 3600);
    QCOMPARE(c.images.size(), size_t(1));
    QCOMPARE(c.images[0].localName, QStringLiteral("living.png"));
    QCOMPARE(c.xmlPreferredProfile, 1004);
    QCOMPARE(c.xmlReturnpageTime, 120);
    // The parser logs four lines for this document, the first for linking the Living room sub-page
    // to page 2.
    QCOMPARE(c.logLines.size(), 4);
    QCOMPARE(c.logLines.first(), QStringLiteral("subpage: Living room [2]"));
}

void TestProfileXml::smallConfiguration()
{
    ParsedConfiguration c;
    QVERIFY(parseProfileXML(readFixture(QStringLiteral(HOVRA_DEVICESIM_FIXTURES "/config/2.xml")), c));
    QVERIFY(c.holdsLayout());
    // One root page with two cells. The start frame and the alerts both exist but are empty, so
    // the test can dereference them.
    QCOMPARE(c.basePage->getSection(0)->children.size(), size_t(1));
    QCOMPARE(cellNames(*rootPage(c, 0)), QStringList({"Worktop lights", "Clock"}));
    QVERIFY(c.xmlStartFrame->children.empty());
    QVERIFY(c.alerts->alerts.empty());
}

void TestProfileXml::pageBuilding_data()
{
    // The edge-case document, page by page in root order (start page 2 first).
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QStringList>("cells");
    // The start page, built from a placeholder, comes first and takes the name, number and options
    // its element gives.
    QTest::newRow("start page first, placeholder made proper")
        << 0 << "Hall" << "2" << "bgColorR=10,indicolor=white" << QStringList{"Cellar", "Lamp"};
    QTest::newRow("page 1 after it") << 1 << "Menu" << "1" << "" << QStringList{};
    // A page known only from a cell has an empty name and value but still holds that cell.
    QTest::newRow("page 3 from its cell alone") << 2 << "" << "" << "" << QStringList{"Porch"};
    QTest::newRow("page 4") << 3 << "Cellar" << "4" << "pagex=4" << QStringList{};
    QTest::newRow("photo page") << 4 << "Plan" << "5" << "" << QStringList{"stays"};
}

void TestProfileXml::pageBuilding()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, extra);
    QFETCH(QStringList, cells);
    ParsedConfiguration c;
    QString error;
    QVERIFY2(parseProfileXML(fixture("edgecases.xml"), c, &error), qPrintable(error));
    QCOMPARE(c.basePage->getSection(0)->children.size(), size_t(5));
    const PC *page = rootPage(c, index);
    QCOMPARE(page->cType, QStringLiteral("page"));
    QCOMPARE(page->Name, name);
    QCOMPARE(page->value, value);
    QCOMPARE(page->extra, extra);
    QCOMPARE(page->getNumberOfSections(), 1);
    QCOMPARE(cellNames(*page), cells);
    // Every root page is a page component with one section, and only index 0, the start page, is
    // linked.
    QCOMPARE(page->linked, index == 0);
}

void TestProfileXml::subpageLinking()
{
    ParsedConfiguration c;
    QVERIFY(parseProfileXML(fixture("edgecases.xml"), c));
    const PC *hall = rootPage(c, 0);
    // The start page keeps its status group, send group and raw options.
    QCOMPARE(hall->statusGroup, QStringLiteral("sg"));
    QCOMPARE(hall->sendGroup, QStringLiteral("dg"));
    QCOMPARE(hall->extraraw, QStringLiteral("hallraw"));
    QVERIFY(hall->bgColorSet); // the tree is initialised
    QCOMPARE(hall->pageIconColor, 1);
    const PC *linkedCell = hall->getSection(0)->getCell(0);
    QCOMPARE(linkedCell->cType, QStringLiteral("subpage"));
    // The sub-page cell takes pagex=4 as its extra, and its extraraw joins r=1 and cellarraw with
    // a comma.
    QCOMPARE(linkedCell->extra, QStringLiteral("pagex=4"));
    QCOMPARE(linkedCell->extraraw, QStringLiteral("r=1,cellarraw"));
    // On a photo page the cell keeps its own name and options.
    const PC *photoCell = rootPage(c, 4)->getSection(0)->getCell(0);
    QCOMPARE(photoCell->extra, QStringLiteral("kept=1"));
    QCOMPARE(photoCell->extraraw, QString());
    // Cells read their rules.
    const PC *porch = rootPage(c, 2)->getSection(0)->getCell(0);
    // en and encid are read as unsigned integers, 2 and 77.
    QCOMPARE(porch->en, quint8(2));
    QCOMPARE(porch->encid, quint64(77));
}

void TestProfileXml::documentSettings()
{
    ParsedConfiguration c;
    QVERIFY(parseProfileXML(fixture("edgecases.xml"), c));
    QCOMPARE(c.xmlStartpage, 2); // nested inside other elements
    QCOMPARE(c.xmlReturnpage, 3);
    QCOMPARE(c.xmlReturnpageTime, 60);
    // designPreference turns 2003 into design 2 and scheme 3.
    QCOMPARE(c.xmlPreferredProfile, 2003);
    QCOMPARE(c.xmlMd5, QStringLiteral("00112233445566778899aabbccddeeff"));
    QVERIFY(c.xmlDeviceHasSemSetup);
    QVERIFY(!c.xmlMainConfigSemEnabled);
    QVERIFY(!c.xmlBeta);
}

void TestProfileXml::framesAlertsPictures()
{
    ParsedConfiguration c;
    QVERIFY(parseProfileXML(fixture("edgecases.xml"), c));
    const FrameInfo &root = *c.xmlStartFrame;
    QCOMPARE(root.frameType, QStringLiteral("v"));
    QCOMPARE(root.framePt, QStringLiteral("r")); // default
    QCOMPARE(root.children.size(), size_t(2));
    const FrameInfo &menu = *root.children[0];
    QCOMPARE(menu.framePt, QStringLiteral("x"));
    QCOMPARE(menu.frameAlign, QStringLiteral("ml"));
    QCOMPARE(menu.frameTarget, 3);
    QCOMPARE(root.children[1]->frameAlign, QStringLiteral("d"));
    // getFrameById returns the root for -2 and the second child for 3.
    QCOMPARE(root.getFrameById(-2), &root);
    QCOMPARE(root.getFrameById(3), root.children[1].get());
    const Alert *a = c.alerts->findAlert(5);
    QVERIFY(a);
    QCOMPARE(a->Message, QStringLiteral("Open [x]"));
    QCOMPARE(a->gotoPage, 3);
    QCOMPARE(a->maxEvery, -1);
    QCOMPARE(c.images.size(), size_t(1));
    QCOMPARE(c.images[0].loadUrl, QStringLiteral("http://example/p.png"));
    QCOMPARE(c.images[0].version, 2);
}

void TestProfileXml::rejectedDocuments_data()
{
    QTest::addColumn<QString>("xml");
    QTest::newRow("integer child not a number") << fixture("bad_integer.xml");
    QTest::newRow("not well-formed") << fixture("not_wellformed.xml");
    QTest::newRow("empty answer") << QString();
    QTest::newRow("start page not a number") << "<c><startpage>first</startpage></c>";
    // 99999999999 is beyond the 32-bit int range, so it does not read as a number.
    QTest::newRow("number too large") << "<c><returnpagetime>99999999999</returnpagetime></c>";
    // 1.5 is not an integer, so the frame's pv is rejected.
    QTest::newRow("frame integer") << "<c><frame><pv>1.5</pv></frame></c>";
    QTest::newRow("alert integer") << "<c><alert><alertservice>x</alertservice></alert></c>";
    QTest::newRow("picture integer") << "<c><limage><limageID>?</limageID></limage></c>";
    // Forty nested md5 elements that are never closed; the document must be rejected, not read.
    QString deep = QStringLiteral("<c>");
    for (int i = 0; i < 40; ++i)
        deep += QStringLiteral("<md5>");
    QTest::newRow("settings nested without end") << deep;
}

void TestProfileXml::rejectedDocuments()
{
    QFETCH(QString, xml);
    QTemporaryDir dir;
    QStringList logged;
    // The listener collects the log lines so the single rejection line can be counted.
    setLogListener([&logged](const QString &line) { logged << line; });
    ParsedConfiguration c;
    // A good document is parsed into c first, so the test can see that the failed parse leaves it
    // unchanged.
    QVERIFY(parseProfileXML(fixture("edgecases.xml"), c));
    const QStringList before = dumpTree(*c.basePage);
    QString error;
    QVERIFY(!parseProfileXML(xml, c, &error));
    // The listener is removed before any assertion can return early and leave it catching other
    // tests' lines.
    setLogListener({});
    QVERIFY(!error.isEmpty());
    // Nothing changed.
    QCOMPARE(dumpTree(*c.basePage), before);
    QCOMPARE(c.xmlStartpage, 2);
    QCOMPARE(c.xmlMd5, QStringLiteral("00112233445566778899aabbccddeeff"));
    // The one alert from edgecases is still there.
    QCOMPARE(c.alerts->alerts.size(), size_t(1));
    QCOMPARE(logged.size(), 1);
    QVERIFY(logged.first().contains(QStringLiteral("configuration rejected")));
}

void TestProfileXml::withoutLayout_data()
{
    QTest::addColumn<QString>("xml");
    QTest::newRow("no frame") << fixture("no_frame.xml");
    // A frame and a page, but no startpage element.
    QTest::newRow("no start page") << "<c><frame/><component><page>1</page><order>1</order><type>page</type></component></c>";
    // startpage 3 names a page the document does not have.
    QTest::newRow("start page missing") << "<c><startpage>3</startpage><frame/>"
                                           "<component><page>1</page><order>1</order><type>page</type></component></c>";
}

void TestProfileXml::withoutLayout()
{
    QFETCH(QString, xml);
    ParsedConfiguration c;
    QVERIFY(parseProfileXML(xml, c));
    // The parse succeeds and basePage exists, but holdsLayout is false. So saveConfigurationCache
    // refuses and writes no components file for 5.
    QVERIFY(!c.holdsLayout());
    QVERIFY(c.basePage);
    QVERIFY(!saveConfigurationCache(c, 5));
    QVERIFY(!QFile::exists(PC::componentsFileName(5)));
}

void TestProfileXml::pageNumberLimit()
{
    ParsedConfiguration c;
    // The document gives three root pages; a page number of 2000000000 does not create a page for
    // every number up to it.
    QVERIFY(parseProfileXML(
        "<c><component><page>2000000000</page><order>1</order><type>switch</type></component>"
        "<component><page>3</page><order>1</order><type>switch</type><desc>kept</desc></component></c>",
        c));
    QCOMPARE(c.basePage->getSection(0)->children.size(), size_t(3));
}

void TestProfileXml::demoStopCell()
{
    ProfileParseOptions demo;
    // With demo mode on, the parser appends the stop cell as the last cell of the start page. Its
    // name comes from the options, not from the document.
    demo.demoMode = true;
    demo.stopDemoName = QStringLiteral("Demo beenden");
    ParsedConfiguration c;
    QVERIFY(parseProfileXML(fixture("edgecases.xml"), c, nullptr, demo));
    const PC *start = rootPage(c, 0);
    const PC *stop = start->getSection(0)->children.back().get();
    QCOMPARE(stop->cType, QStringLiteral("sendvalue"));
    QCOMPARE(stop->Name, QStringLiteral("Demo beenden"));
    QCOMPARE(stop->extra, QStringLiteral("stopdemo=1"));
    QVERIFY(stop->statusGroup.isEmpty() && stop->sendGroup.isEmpty());
}

void TestProfileXml::profileList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    // Each line is an id, a space and a name. U+1F4C1 in a name comes out as U+2630.
    QTest::newRow("two lines") << "1 House\n2 Wall panel \U0001F4C1 kitchen\n"
                               << QStringList{"1:House", "2:Wall panel \u2630 kitchen"};
    // CR LF line ends and a last line without a line feed are both read.
    QTest::newRow("last line without line feed") << "4 A\r\n7 B c" << QStringList{"4:A", "7:B c"};
    // A line whose id is not a number is skipped, and so is an empty line. An id with no name,
    // with or without a trailing space, gives an empty name.
    QTest::newRow("bad lines skipped") << "x y\n\n5\n6 " << QStringList{"5:", "6:"};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestProfileXml::profileList()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QStringList got;
    for (const ProfileItem &i : parseProfileList(text))
        got << QString::number(i.Id) + QLatin1Char(':') + i.Name;
    QCOMPARE(got, items);
}

void TestProfileXml::designPreference_data()
{
    QTest::addColumn<int>("accountPref");
    QTest::addColumn<int>("docPref");
    QTest::addColumn<int>("design");
    QTest::addColumn<int>("scheme");
    QTest::addColumn<bool>("autoDark");
    // Account preference -1 lets the document's 2003 set design 2, scheme 3 and automatic dark
    // mode.
    QTest::newRow("document preference applies") << -1 << 2003 << 2 << 3 << true;
    // With -2 the document's 2003 is not applied, and design and scheme read 1.
    QTest::newRow("account fixed its design") << -2 << 2003 << 1 << 1 << false;
    // With no document preference (-1), an account value of 1002 gives design 1 and scheme 1.
    QTest::newRow("document without preference") << 1002 << -1 << 1 << 1 << false;
}

void TestProfileXml::designPreference()
{
    QFETCH(int, accountPref);
    QFETCH(int, docPref);
    QFETCH(int, design);
    QFETCH(int, scheme);
    QFETCH(bool, autoDark);
    ParsedConfiguration c;
    QVERIFY(parseProfileXML(QStringLiteral("<c><design_pref>%1</design_pref><returnpage>4</returnpage></c>").arg(docPref), c));
    Settings account;
    account.preferedDesign = accountPref;
    applyConfigurationToAccount(c, account);
    QCOMPARE(account.designType, design);
    QCOMPARE(account.designColorScheme, scheme);
    QCOMPARE(account.autoDarkMode, autoDark);
    // In every row, returnpage is copied into returnToPage.
    QCOMPARE(account.returnToPage, 4);
}

QTEST_GUILESS_MAIN(TestProfileXml)
#include "tst_profilexml.moc"
