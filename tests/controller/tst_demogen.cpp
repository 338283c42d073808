// hovra-demogen: the documents it writes per language (texts filled in and escaped, English
// where a language lacks a text) and the sources it refuses.
#include "PageComponent.h"
#include "ProfileXml.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Fixture root; every generator run reads its language directory and address table, so the
// expected texts and addresses below come from those fixtures.
const QString kFixtures = QStringLiteral(HOVRA_TEST_FIXTURES "/demogen");

// exitCode stays -1 after a timeout or crash, so tests expecting 0 or 1 fail rather than pass by
// accident.
struct Run
{
    int exitCode = -1;
    QString errors;
};

// Passes the fixture language directory, address table and output directory, then appends the
// sources; after 30 seconds without finishing, a default Run with no errors is returned.
Run runGenerator(const QString &outDir, const QStringList &sources)
{
    QProcess p;
    p.start(QStringLiteral(HOVRA_DEMOGEN),
            QStringList{"--lang-dir", kFixtures + "/lang", "--addresses", kFixtures + "/addresses.txt", "--out-dir", outDir} +
                sources);
    if (!p.waitForFinished(30000))
        return {};
    // An abnormal exit reports -1, because its exit code carries no meaning.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

QString readFile(const QString &path)
{
    QFile f(path);
    // An unreadable file gives an empty string, which then fails the "&amp;" check.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TestDemoGen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writesEveryLanguage();
    void refusesInconsistentSources_data();
    void refusesInconsistentSources();
};

// One source yields one file per fixture language, named from the source's base name plus the
// language code.
void TestDemoGen::writesEveryLanguage()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const Run r = runGenerator(out.path(), {kFixtures + "/demo1.xml"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.errors));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), (QStringList{"Demo1EN", "Demo1NL"}));

    struct Expect
    {
        const char *file, *page, *lamp, *note;
    };
    // The lamp name is the same in both languages, and the note carries *comma* and *eqsign*
    // markers in place of the separators an option list would split on.
    for (const Expect &e : {Expect{"Demo1EN", "Kitchen & dining", "Lamp <1>", "Note: a*comma* b *eqsign* c"},
                            Expect{"Demo1NL", "Keuken & eetkamer", "Lamp <1>", "Let op: a*comma* b *eqsign* c"}}) {
        const QString xml = readFile(out.filePath(QLatin1String(e.file)));
        // The page and lamp names hold & and <, so the written XML must escape them; the parse
        // below must still decode them back.
        QVERIFY(xml.contains(QLatin1String("&amp;")));
        ParsedConfiguration c;
        QString error;
        QVERIFY2(parseProfileXML(xml, c, &error), qPrintable(error));
        QVERIFY(c.holdsLayout());
        // The first child of the base page's first section is the demo page; cell 0 is the lamp
        // and cell 2 holds the note.
        const PageComponent &page = *c.basePage->getSection(0)->children.front();
        QCOMPARE(page.Name, QLatin1String(e.page));
        const auto &cells = page.getSection(0)->children;
        QCOMPARE(cells.at(0)->Name, QLatin1String(e.lamp));
        // A text inside an option list cannot split the options.
        QCOMPARE(cells.at(2)->extra, QStringLiteral("kind=knx,desc=") + QLatin1String(e.note));
    }
}

void TestDemoGen::refusesInconsistentSources_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("error");
    // Each row fills this component with a text key, a status group and a send address; the
    // expected error only has to be a substring of stderr.
    const QString c = QStringLiteral(
        "<component><page>1</page><order>2</order><type>switch</type><desc>%1</desc><statusgroup>%2</statusgroup>"
        "<sendgroup>%3</sendgroup></component>");
    QTest::newRow("shows another slot") << c.arg("{{DM Lamp}}", "6", "1/1/1") << "writes slot 5 but shows 6";
    QTest::newRow("address not in the table") << c.arg("{{DM Lamp}}", "5", "1/1/2") << "not in the address table";
    QTest::newRow("text without English") << c.arg("{{DM Nothing}}", "5", "1/1/1") << "no English text for DM Nothing";
    // An unclosed <b> makes the source fail to parse, and the message starts with the file name
    // and an opening parenthesis.
    QTest::newRow("not well-formed") << c.arg("<b>", "5", "1/1/1") << "demo1.xml (";
}

void TestDemoGen::refusesInconsistentSources()
{
    QFETCH(QString, component);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile src(dir.filePath(QStringLiteral("demo1.xml")));
    QVERIFY(src.open(QIODevice::WriteOnly));
    // Wraps the component in a minimal configuration with one frame, saved as demo1.xml so output
    // names stay predictable.
    src.write(QStringLiteral("<hovraconfig><frame><type>p</type></frame>%1</hovraconfig>").arg(component).toUtf8());
    src.close();
    const QString out = dir.filePath(QStringLiteral("out"));
    const Run r = runGenerator(out, {src.fileName()});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.errors.contains(error), qPrintable(r.errors));
    // A refused source must leave no output file behind.
    QVERIFY(!QFile::exists(out + QStringLiteral("/Demo1EN")));
}

QTEST_GUILESS_MAIN(TestDemoGen)
#include "tst_demogen.moc"
