/*
 * Tests the string-table translator. Every language table must parse and cover all English keys,
 * and translate must follow its lookup rules. The label helpers must map codes to English texts,
 * and QCoreApplication::translate must route through the loaded table. loadLanguage switches one
 * global current table, so cleanup restores English after every test, and one test checks that
 * translate stays consistent while another thread switches languages.
 */
#include "Translator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

#include <atomic>

class TestTranslate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void everyTableHasEveryKey_data();
    void everyTableHasEveryKey();
    void translateRules_data();
    void translateRules();
    void missingTableShowsKeys();
    void labels_data();
    void labels();
    void frameworkHookUsesTables();
    void parserIgnoresCommentsAndJunk();
    void languageListOrder();
    void workerTranslatesWhileLanguageChanges();
};

void TestTranslate::cleanup()
{
    // Reset after each test so that a table left loaded, or a failed load, does not change the
    // next test's results.
    loadLanguage(QStringLiteral("en"));
}

void TestTranslate::everyTableHasEveryKey_data()
{
    QTest::addColumn<QString>("code");
    for (const Language &l : languages())
        QTest::newRow(qPrintable(l.code)) << l.code;
}

void TestTranslate::everyTableHasEveryKey()
{
    QFETCH(QString, code);
    QFile en(QStringLiteral(":/lang/LSEN.strings"));
    QVERIFY(en.open(QIODevice::ReadOnly));
    const QHash<QString, QString> english = parseStringsTable(en.readAll());
    // More than 420 entries shows that the English resource was found and parsed, not just opened.
    QVERIFY(english.size() > 420);
    QVERIFY(loadLanguage(code));
    const QStringList keys = loadedKeys();
    for (auto it = english.cbegin(); it != english.cend(); ++it)
        QVERIFY2(keys.contains(it.key()), qPrintable(code + QStringLiteral(": missing ") + it.key()));
    // Each table's langcode entry must give its own code, which ties the file to the language
    // list.
    QCOMPARE(translate(QStringLiteral("langcode")), code);
    if (code != QLatin1String("en")) {
        // A translated table is not English: most texts differ from the English ones.
        int same = 0;
        for (auto it = english.cbegin(); it != english.cend(); ++it)
            same += translate(it.key()) == it.value();
        // Fewer than a fifth may match: with 430 English entries, at most 85 texts may be
        // identical to English.
        QVERIFY2(same < english.size() / 5, qPrintable(QString::number(same)));
    }
}

void TestTranslate::translateRules_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    // Unknown keys come back as given. The case of a key's first letter sets the case of the
    // result's first letter, except for identifier keys, whose text is returned as stored.
    QTest::newRow("unknown key shows itself") << "No such key here" << "No such key here";
    QTest::newRow("capital key keeps capital") << "On" << "On";
    QTest::newRow("lower key found, lower start") << "on" << "on";
    QTest::newRow("lower-case lookup of a capital entry") << "are you sure?" << "are you sure?";
    QTest::newRow("differing English text") << "Config" << "Configuration";
    QTest::newRow("identifier keys keep the text's case") << "intro_text001" << "Welcome to your smart home";
    QTest::newRow("camel-case identifier") << "connectTunlNoToken" << "Could not get token, please try again later.";
    QTest::newRow("empty") << "" << "";
    // The parsed table keeps \n and \N literally (see the parser test), and translate turns them
    // into line breaks.
    QTest::newRow("backslash-n breaks the line") << "first\\nsecond" << "first\nsecond";
    QTest::newRow("upper-case backslash-N too") << "first\\Nsecond" << "first\nsecond";
}

void TestTranslate::translateRules()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QVERIFY(loadLanguage(QStringLiteral("en")));
    QCOMPARE(translate(key), text);
}

void TestTranslate::missingTableShowsKeys()
{
    QVERIFY(!loadLanguage(QStringLiteral("xx")));
    // A code shaped like a path is refused rather than resolving to the English table.
    QVERIFY(!loadLanguage(QStringLiteral("../en")));
    QCOMPARE(translate(QStringLiteral("Config")), QStringLiteral("Config"));
    QVERIFY(loadLanguage(QStringLiteral("De"))); // resource names compare without case
    QCOMPARE(translate(QStringLiteral("Yes")), QStringLiteral("Ja"));
    // Asking again for the table in use keeps it; a failed load still leaves none.
    QVERIFY(loadLanguage(QStringLiteral("de")));
    QCOMPARE(translate(QStringLiteral("Yes")), QStringLiteral("Ja"));
    QVERIFY(!loadLanguage(QStringLiteral("xx")));
    QCOMPARE(translate(QStringLiteral("Yes")), QStringLiteral("Yes"));
    QVERIFY(loadLanguage(QStringLiteral("de")));
    QCOMPARE(translate(QStringLiteral("Yes")), QStringLiteral("Ja"));
    // Loading French replaces the German table rather than adding to it.
    QVERIFY(loadLanguage(QStringLiteral("fr")));
    QVERIFY(translate(QStringLiteral("Yes")) != QStringLiteral("Ja"));
}

void TestTranslate::labels_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("text");
    // Offsets count minutes from 128, so 100 gives 100 - 128 = -28. Whole hours switch the unit,
    // so 188 gives +60 and reads +1 hour.
    QTest::newRow("offset 100") << "offset" << 100 << " -28 mins";
    QTest::newRow("offset 150") << "offset" << 150 << " +22 mins";
    QTest::newRow("offset 128") << "offset" << 128 << " +/- 0 mins";
    QTest::newRow("offset 188") << "offset" << 188 << " +1 hour";
    QTest::newRow("offset 8") << "offset" << 8 << " -2 hours";
    QTest::newRow("offset 68") << "offset" << 68 << " -1 hour";
    QTest::newRow("offset 248") << "offset" << 248 << " +2 hours";
    // Zero means any weekday and shows *, and 1 to 7 run from Sunday to Saturday. Month 13
    // likewise shows *.
    QTest::newRow("weekday 0") << "weekday" << 0 << "*";
    QTest::newRow("weekday 1") << "weekday" << 1 << "Sun";
    QTest::newRow("weekday 7") << "weekday" << 7 << "Sat";
    QTest::newRow("month 13") << "month" << 13 << "*";
    QTest::newRow("month 12") << "month" << 12 << "Dec";
    QTest::newRow("hvac 2") << "hvac" << 2 << "Stand-by";
    // Codes with no label give an empty string rather than a placeholder, and negative action
    // codes such as -6 are valid.
    QTest::newRow("hvac 5") << "hvac" << 5 << "";
    QTest::newRow("action 36") << "action" << 36 << "Blind";
    QTest::newRow("action 3") << "action" << 3 << "Send value";
    QTest::newRow("action -6") << "action" << -6 << "Start script";
    QTest::newRow("action 99") << "action" << 99 << "";
}

void TestTranslate::labels()
{
    QFETCH(QString, kind);
    QFETCH(int, n);
    QFETCH(QString, text);
    QVERIFY(loadLanguage(QStringLiteral("en")));
    QString got;
    if (kind == QLatin1String("offset"))
        got = offsetLabel(n);
    else if (kind == QLatin1String("weekday"))
        got = weekdayLabel(n);
    else if (kind == QLatin1String("month"))
        got = monthLabel(n);
    else if (kind == QLatin1String("hvac"))
        got = hvacModeLabel(n);
    else
        got = actionTypeLabel(n);
    QCOMPARE(got, text);
}

void TestTranslate::frameworkHookUsesTables()
{
    QVERIFY(loadLanguage(QStringLiteral("fr")));
    // The context argument plays no part: any context finds the same entry as translate.
    QCOMPARE(QCoreApplication::translate("any", "Cancel"), translate(QStringLiteral("Cancel")));
    QVERIFY(QCoreApplication::translate("any", "Cancel") != QStringLiteral("Cancel"));
    // Texts without an entry stay as the framework has them.
    QCOMPARE(QCoreApplication::translate("any", "&Open File"), QStringLiteral("&Open File"));
}

void TestTranslate::parserIgnoresCommentsAndJunk()
{
    // Each line exercises one parser rule: line and block comments, a repeated key, junk, an
    // unterminated value, inner quotes, indentation, an empty value with trailing blanks and CRLF,
    // and a last line with no line break.
    const QByteArray data = "// a comment \"x\" = \"y\";\n"
                            "/* block\n\"Hidden\" = \"no\";\n*/\n"
                            "\"Two\" = \"first\\nsecond\";\r\n"
                            "\"Two\" = \"line one\\Nline two\";\n"
                            "garbage line\n"
                            "\"Open\" = \"unterminated\n"
                            "\"Quote\" = \"a \"b\" c\";\n"
                            "  \"Indented\" = \"no\";\n"
                            "\"Empty\" = \"\"; \t \r\n"
                            "\"Last\" = \"no line break\";";
    const QHash<QString, QString> t = parseStringsTable(data);
    // Keys are stored in lower case, so every lookup here uses a lower-case key.
    QVERIFY(!t.contains(QStringLiteral("hidden")));
    QVERIFY(!t.contains(QStringLiteral("x")));
    QVERIFY(!t.contains(QStringLiteral("open")));
    QCOMPARE(t.value(QStringLiteral("two")), QStringLiteral("line one\\Nline two")); // last entry wins
    QCOMPARE(t.value(QStringLiteral("quote")), QStringLiteral("a \"b\" c"));
    QVERIFY(!t.contains(QStringLiteral("indented"))); // an entry starts its line
    QCOMPARE(t.value(QStringLiteral("empty"), QStringLiteral("missing")), QString());
    QCOMPARE(t.value(QStringLiteral("last")), QStringLiteral("no line break"));
    // Only Two, Quote, Empty and Last survive.
    QCOMPARE(t.size(), 4);
}

void TestTranslate::languageListOrder()
{
    QStringList codes;
    for (const Language &l : languages())
        codes << l.code;
    // The order is fixed: English first, then the others in exactly this sequence.
    QCOMPARE(codes, (QStringList{"en", "de", "fr", "nl", "it", "es", "sv", "ru"}));
    // The name is the language's own name, not an English one.
    QCOMPARE(languages().last().name, QStringLiteral("русский"));
}

// Connection threads word their log lines while the user switches the language: every text a
// worker gets is whole and from one table or the other.
void TestTranslate::workerTranslatesWhileLanguageChanges()
{
    QVERIFY(loadLanguage(QStringLiteral("de")));
    const QString german = translate(QStringLiteral("Config"));
    QVERIFY(loadLanguage(QStringLiteral("en")));
    const QString english = translate(QStringLiteral("Config"));
    QVERIFY(german != english);
    std::atomic<bool> stop{false};
    std::atomic<int> odd{0}, done{0};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        while (!stop.load()) {
            const QString t = translate(QStringLiteral("Config"));
            if (t != german && t != english)
                ++odd;
            ++done;
        }
    }));
    worker->start();
    // Switch languages 200 times while the worker reads. Odd i loads English, so the last switch,
    // at i = 199, leaves English loaded.
    for (int i = 0; i < 200; ++i)
        QVERIFY(loadLanguage(i % 2 ? QStringLiteral("en") : QStringLiteral("de")));
    // Waiting for more than 1000 reads makes sure the worker ran often enough for the check to
    // mean something before it is stopped.
    QTRY_VERIFY(done.load() > 1000);
    stop = true;
    worker->wait();
    // Any text that matches neither table fails the test, including the bare key, since Config
    // differs from both texts.
    QCOMPARE(odd.load(), 0);
}

QTEST_GUILESS_MAIN(TestTranslate)
#include "tst_translate.moc"
