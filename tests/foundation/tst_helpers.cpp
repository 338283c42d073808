/*
 * Tests the shared helper functions: locale-independent number conversion, key=value lookup, URL
 * encoding, text slicing and hex. It also covers colour brightness and colour temperature, and the
 * scroll-moment window driven through Clock's replaceable monotonic source. Then the data folder,
 * installation id and device validation code. Finally, how the module and data folders are found
 * from the program's folder in a build tree versus an installed tree, built under a temporary
 * root.
 */
#include "Clock.h"
#include "Helpers.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

class TestHelpers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void conversions_data();
    void conversions();
    void conversionsIgnoreLocale();
    void floatToStrDotReadsBack();
    void findKeyValue_data();
    void findKeyValue();
    void urlEncode_data();
    void urlEncode();
    void textHelpers();
    void hex();
    void colours_data();
    void colours();
    void colourTemperatureEqualBounds();
    void scrollMark();
    void dataDirFollowsEnvironment();
    void installedLayout_data();
    void installedLayout();
    void validationCode();
};

void TestHelpers::conversions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("intValue");
    QTest::addColumn<double>("floatValue");
    // -1 is the default, so it marks a failed parse. The int conversion rejects decimals, while
    // the float conversion accepts both "3,5" and "3.5". A text with two different separators
    // fails both.
    QTest::newRow("padded int") << " 12 " << 12 << 12.0;
    QTest::newRow("comma decimal") << "3,5" << -1 << 3.5;
    QTest::newRow("dot decimal") << "3.5" << -1 << 3.5;
    QTest::newRow("negative") << "-7" << -7 << -7.0;
    QTest::newRow("empty") << "" << -1 << -1.0;
    QTest::newRow("garbage") << "12a" << -1 << -1.0;
    QTest::newRow("two separators") << "1,000.5" << -1 << -1.0;
}

void TestHelpers::conversions()
{
    QFETCH(QString, text);
    QFETCH(int, intValue);
    QFETCH(double, floatValue);
    QCOMPARE(strToIntDef(text, -1), intValue);
    QCOMPARE(strToFloatDef(text, -1), floatValue);
    // strToFloatSafe gives 0 where strToFloatDef falls back to its default.
    QCOMPARE(strToFloatSafe(text), floatValue == -1.0 ? 0.0 : floatValue);
    QCOMPARE(strToInt64Def(text, -1), qint64(intValue));
}

void TestHelpers::conversionsIgnoreLocale()
{
    // A default-constructed QLocale copies the current default, so it can be restored afterwards.
    const QLocale old;
    // German formats with a decimal comma, which floatToStrDot must not follow.
    QLocale::setDefault(QLocale(QLocale::German));
    QCOMPARE(floatToStrDot(2.25), QStringLiteral("2.25"));
    QCOMPARE(strToFloatDef(QStringLiteral("2.25"), 0), 2.25);
    QLocale::setDefault(old);
}

void TestHelpers::floatToStrDotReadsBack()
{
    // Values with long fractions, a tiny negative and a large exponent must all print with a dot
    // and read back equal. 12345 is not among them, so a failed parse would show.
    for (double v : {0.1, 1.0 / 3.0, 21.3, -0.0005, 1e20, 6500.0}) {
        const QString s = floatToStrDot(v);
        QVERIFY2(!s.contains(QLatin1Char(',')), qPrintable(s));
        QCOMPARE(strToFloatDef(s, 12345), v);
    }
    QCOMPARE(floatToStrDot(21.5), QStringLiteral("21.5"));
}

void TestHelpers::findKeyValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");
    // The last matching key wins and keys match in any case. A value ends at the next "=", and a
    // leading space belongs to the name, so " a" is not "a".
    QTest::newRow("last wins, any case") << "a=1,b=2,A=3" << "a" << true << "3";
    QTest::newRow("missing") << "a=1,b=2" << "c" << false << "";
    QTest::newRow("no value piece") << "a,b=2" << "a" << false << "";
    QTest::newRow("empty value") << "a=,b=2" << "a" << true << "";
    QTest::newRow("value cut at separator") << "url=x=y" << "url" << true << "x";
    QTest::newRow("spaces are part of the name") << " a=1" << "a" << false << "";
}

void TestHelpers::findKeyValue()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(bool, found);
    QFETCH(QString, value);
    const KeyValue kv = ::findKeyValue(text, key);
    QCOMPARE(kv.found, found);
    QCOMPARE(kv.value, value);
}

void TestHelpers::urlEncode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    // A space becomes "+", and non-ASCII is percent-encoded from its UTF-8 bytes. "&" and "=" are
    // escaped, so a value cannot inject another parameter.
    QTest::newRow("space, ampersand, accent") << QStringLiteral("a b&é") << "a+b%26%C3%A9";
    QTest::newRow("unreserved stay") << "-_.!~*'()" << "-_.!~*'()";
    QTest::newRow("parameters cannot be added") << "x&lang=de=1" << "x%26lang%3Dde%3D1";
    QTest::newRow("line break") << "a\r\nb" << "a%0D%0Ab";
}

void TestHelpers::urlEncode()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QCOMPARE(::urlEncode(text), encoded);
}

void TestHelpers::textHelpers()
{
    QCOMPARE(textBetween(QStringLiteral("a<b>c</b>d"), QStringLiteral("<b>"), QStringLiteral("</b>")),
             QStringLiteral("c"));
    QCOMPARE(textBetween(QStringLiteral("a<b>c"), QStringLiteral("<b>"), QStringLiteral("</b>")), QString());
    QCOMPARE(textAfter(QStringLiteral("OK abc"), QStringLiteral("OK ")), QStringLiteral("abc"));
    QCOMPARE(textAfter(QStringLiteral("abc"), QStringLiteral("X")), QString());
    // Unescaping is one pass, so "&amp;lt;" becomes "&lt;", not "<".
    QCOMPARE(xmlUnescape(QStringLiteral("&amp;lt;&quot;&apos;&gt;")), QStringLiteral("&lt;\"'>"));
    // Only values inside fvalue elements get a decimal comma; the x element keeps its dot.
    QCOMPARE(fvalueDecimalComma(QStringLiteral("<fvalue>21.5</fvalue><x>1.5</x><fvalue>3.25</fvalue>")),
             QStringLiteral("<fvalue>21,5</fvalue><x>1.5</x><fvalue>3,25</fvalue>"));
    QStringList list{QStringLiteral("old")};
    // The previous contents are replaced, and spaces and empty pieces are kept as they are.
    splitText(QLatin1Char(';'), QStringLiteral("a; b;;c"), list);
    QCOMPARE(list, (QStringList{"a", " b", "", "c"}));
    QCOMPARE(newStringList(QStringLiteral("a\nb")), QStringList{QStringLiteral("a\nb")});
    const QString letters = randomLetters(16);
    QCOMPARE(letters.size(), 16);
    // Letters must be ASCII only, not any Unicode letter.
    for (QChar c : letters)
        QVERIFY(c.isLetter() && c.unicode() < 128);
}

void TestHelpers::hex()
{
    QCOMPARE(byteToHexPair(0xAB), QStringLiteral("AB"));
    QCOMPARE(hexPairToByte(QLatin1Char('0'), QLatin1Char('F')), quint8(15));
    QCOMPARE(hexToUTF8Text(QStringLiteral("68747470C3A9")), QStringLiteral("httpé"));
    // The standard SHA-256 digest of "abc".
    QCOMPARE(sha256Hex("abc"), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

void TestHelpers::colours_data()
{
    QTest::addColumn<quint32>("colour");
    QTest::addColumn<bool>("light");
    // Each pair of rows sits either side of a threshold. A red channel of 154 against 153 flips
    // the result, and so do the two greys named by their sums.
    QTest::newRow("white") << 0xFFFFFFFFu << true;
    QTest::newRow("black") << 0xFF000000u << false;
    QTest::newRow("red 154") << 0xFF9A0000u << true;
    QTest::newRow("red 153") << 0xFF990000u << false;
    QTest::newRow("sum 385") << 0xFF818180u << true;
    QTest::newRow("sum 384") << 0xFF808080u << false;
}

void TestHelpers::colours()
{
    QFETCH(quint32, colour);
    QFETCH(bool, light);
    QCOMPARE(isLightColor(colour), light);
}

void TestHelpers::colourTemperatureEqualBounds()
{
    // Warm end: d = 1 → red 0.996, green 0.839, blue 0.467.
    QCOMPARE(colorTemperatureToColorDefault(2100), 0xFFFFD778u);
    // Cold end: d = 0 → 0.722, 0.912, 0.992.
    QCOMPARE(colorTemperatureToColorDefault(6500), 0xFFB9E9FEu);
    // When both bounds are equal, a value at the bound gives the warm end and a value above it
    // gives the cold end.
    QCOMPARE(colorTemperatureToColor(3000, 3000, 3000), colorTemperatureToColorDefault(2100));
    QCOMPARE(colorTemperatureToColor(4000, 3000, 3000), colorTemperatureToColorDefault(6500));
    // A value far outside the range still yields a fully opaque colour.
    QCOMPARE(colorTemperatureToColor(100000, 2100, 6500) >> 24, 0xFFu);
}

void TestHelpers::scrollMark()
{
    qint64 now = 5000;
    // The monotonic source now reads the local counter, so the test moves time by hand.
    Clock::setMonotonicForTests([&now] { return now; });
    markScrollMoment();
    // 399 after the mark still counts as recent; 400 no longer does.
    now += 399;
    QVERIFY(scrolledRecently());
    now += 1;
    QVERIFY(!scrolledRecently());
    // An empty function hands the clock back to its normal source.
    Clock::setMonotonicForTests({});
}

void TestHelpers::dataDirFollowsEnvironment()
{
    const QString dir = getDataDir();
    QVERIFY(dir.endsWith(QLatin1Char('/')));
    // The data folder follows HOVRA_DATA_DIR, so the test expects that variable to be set. The
    // folder must exist and end with "/".
    QCOMPARE(QDir::cleanPath(dir), QDir::cleanPath(qEnvironmentVariable("HOVRA_DATA_DIR")));
    QVERIFY(QDir(dir).exists());
    const QString id = getInstallationID();
    QVERIFY(!id.isEmpty());
    // A second call returns the same installation id.
    QCOMPARE(getInstallationID(), id);
    QVERIFY(getDeviceName().contains(QStringLiteral(" - ")));
}

void TestHelpers::validationCode()
{
    // The fingerprint must be 32 bytes; 31 gives -1.
    QCOMPARE(deviceValidationCode(QByteArray(31, 'a')), -1);
    const QByteArray zeros(32, '\0');
    QCOMPARE(deviceValidationCode(zeros), int(0x5EC0DE42u % 10000000u));
    QByteArray fp = QByteArray::fromHex("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    const int code = deviceValidationCode(fp);
    // The code is at most seven digits: 0 to 9999999.
    QVERIFY(code >= 0 && code < 10000000);
    fp[31] = char(fp[31] ^ 1); // one bit of the fingerprint changes the code
    QVERIFY(deviceValidationCode(fp) != code);
}

// Folders are relative to a temporary root; the package puts the program in usr/bin, the
// modules in usr/<module folder> and the sounds in usr/<data folder> (both as the install
// rules write them).
void TestHelpers::installedLayout_data()
{
    // The install folder names come from the build, so each row is written relative to the usr
    // prefix the packages use.
    const QString modules = QStringLiteral("usr/" HOVRA_INSTALL_MODULEDIR);
    const QString data = QStringLiteral("usr/" HOVRA_INSTALL_DATADIR);
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("moduleDir");
    QTest::addColumn<QString>("dataDir");
    QTest::addColumn<bool>("installed");
    // Without the installed folders, both lookups fall back to the program folder itself, with a
    // closing "/".
    QTest::newRow("build tree") << "build/src/app" << QStringList{"build/src/app/Sounds"} << QStringList()
                                << "build/src/app/" << "build/src/app/" << false;
    QTest::newRow("installed") << "usr/bin" << QStringList{modules, data} << QStringList()
                               << modules + "/" << data + "/" << true;
    QTest::newRow("installed under /usr/local") << "usr/local/bin"
                                                << QStringList{"usr/local/" HOVRA_INSTALL_MODULEDIR,
                                                               "usr/local/" HOVRA_INSTALL_DATADIR}
                                                << QStringList() << "usr/local/" HOVRA_INSTALL_MODULEDIR "/"
                                                << "usr/local/" HOVRA_INSTALL_DATADIR "/" << true;
    // Each folder is found on its own: data is found here, while modules fall back to the program
    // folder and the layout does not count as installed.
    QTest::newRow("data installed, modules not") << "usr/bin" << QStringList{data} << QStringList()
                                                 << "usr/bin/" << data + "/" << false;
    // A plain file at the module path does not count as the module folder.
    QTest::newRow("a file where the module folder goes") << "usr/bin" << QStringList{"usr/lib"}
                                                         << QStringList{modules} << "usr/bin/" << "usr/bin/" << false;
    QTest::newRow("no program folder: nothing") << "" << QStringList() << QStringList() << "" << "" << false;
}

void TestHelpers::installedLayout()
{
    QFETCH(QString, program);
    QFETCH(QStringList, folders);
    QFETCH(QStringList, files);
    QFETCH(QString, moduleDir);
    QFETCH(QString, dataDir);
    QFETCH(bool, installed);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString base = root.path() + QLatin1Char('/');
    // An empty relative path stays empty, so the last row passes empty texts to the functions
    // under test.
    const auto inRoot = [&](const QString &relative) { return relative.isEmpty() ? QString() : base + relative; };
    if (!program.isEmpty())
        QVERIFY(QDir().mkpath(inRoot(program)));
    for (const QString &folder : std::as_const(folders))
        QVERIFY(QDir().mkpath(inRoot(folder)));
    for (const QString &file : std::as_const(files)) {
        // The parent folders are created first, then an empty file is opened for writing.
        QVERIFY(QDir().mkpath(QFileInfo(inRoot(file)).path()));
        QFile f(inRoot(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QCOMPARE(moduleDirFor(inRoot(program)), inRoot(moduleDir));
    QCOMPARE(programDataDirFor(inRoot(program)), inRoot(dataDir));
    // With or without the closing "/" of the program folder.
    if (!program.isEmpty())
        QCOMPARE(moduleDirFor(inRoot(program) + QLatin1Char('/')), inRoot(moduleDir));
    // The layout counts as installed only in the rows where both folders exist.
    QCOMPARE(isInstalledLayout(inRoot(program)), installed);
}

QTEST_GUILESS_MAIN(TestHelpers)
#include "tst_helpers.moc"
