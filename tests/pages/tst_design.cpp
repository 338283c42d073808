/*
 * Checks the Design functions against fixed values. Design one's colours are checked per scheme,
 * with the classic design 0 having no palette. Also covered: which schemes count as dark, font
 * families and sizes at several scale factors, the cut-corner path text and cell shapes, saving
 * needing an account, and TextLabel's auto width. The design, scale factor, account access and
 * change callback are process-wide, so cleanup resets all four after every test.
 */
#include "Settings.h"
#include "Design.h"
#include "TextLabel.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>

using namespace Design;

class TestDesign : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void palette_data();
    void palette();
    void classicHasNoPalette();
    void darkSchemes_data();
    void darkSchemes();
    void fonts_data();
    void fonts();
    void cutCornerText_data();
    void cutCornerText();
    void shapes();
    void savingNeedsAnAccount();
    void autoWidth();
};

void TestDesign::cleanup()
{
    setDesign(0, 0, false, false);
    setScaleFactor(1.0);
    setAccountAccess({});
    setOnDesignChanged({});
}

void TestDesign::palette_data()
{
    QTest::addColumn<int>("scheme");
    QTest::addColumn<quint32>("accent");
    QTest::addColumn<quint32>("cell");
    QTest::addColumn<quint32>("chart");
    QTest::addColumn<quint32>("cellText");
    QTest::addColumn<quint32>("pageBackground");
    QTest::addColumn<quint32>("separator");
    QTest::addColumn<quint32>("headerBackground");
    QTest::newRow("scheme 1") << 1 << 0xFF2DBECDu << 0xFFFFFFFFu << 0xFF2DBECDu << 0xFF4A4A4Au << 0xFFEFEFF4u
                              << 0xFFEFEFF4u << 0xFFEFEFF4u;
    QTest::newRow("scheme 2") << 2 << 0xFF00AFEDu << 0xFFFFFFFFu << 0xFF00AFEDu << 0xFF4A4A4Au << 0xFFEFEFF4u
                              << 0xFFEFEFF4u << 0xFFEFEFF4u;
    QTest::newRow("scheme 3") << 3 << 0xFFFD687Du << 0xFFFFFFFFu << 0xFFFD687Du << 0xFF4A4A4Au << 0xFFEFEFF4u
                              << 0xFFEFEFF4u << 0xFFEFEFF4u;
    // Schemes 4 to 6 give dark cells with light text, while schemes 1 to 3 share white cells and
    // differ only in accent.
    QTest::newRow("scheme 4") << 4 << 0xFF5F6480u << 0xFF212436u << 0xFFCDC3F4u << 0xFFFFFFFFu << 0xFF10101Cu
                              << 0xFF10101Cu << 0xFF10101Cu;
    QTest::newRow("scheme 5") << 5 << 0xFF4E8C8Cu << 0xFF204B44u << 0xFF4E8C8Cu << 0xFFFBFDFDu << 0xFF0D2726u
                              << 0xFF10101Cu << 0xFF0E2725u;
    QTest::newRow("scheme 6") << 6 << 0xFF98667Eu << 0xFF3E2635u << 0xFFFDF3F4u << 0xFFFDF3F4u << 0xFF1F101Bu
                              << 0xFF10101Cu << 0xFF1F111Cu;
    // Scheme numbers outside 1 to 6, here 0, 7 and -1, fall back to scheme 1's colours.
    QTest::newRow("scheme 0 is scheme 1") << 0 << 0xFF2DBECDu << 0xFFFFFFFFu << 0xFF2DBECDu << 0xFF4A4A4Au
                                          << 0xFFEFEFF4u << 0xFFEFEFF4u << 0xFFEFEFF4u;
    QTest::newRow("scheme 7 is scheme 1") << 7 << 0xFF2DBECDu << 0xFFFFFFFFu << 0xFF2DBECDu << 0xFF4A4A4Au
                                          << 0xFFEFEFF4u << 0xFFEFEFF4u << 0xFFEFEFF4u;
    QTest::newRow("scheme -1 is scheme 1") << -1 << 0xFF2DBECDu << 0xFFFFFFFFu << 0xFF2DBECDu << 0xFF4A4A4Au
                                           << 0xFFEFEFF4u << 0xFFEFEFF4u << 0xFFEFEFF4u;
}

void TestDesign::palette()
{
    QFETCH(int, scheme);
    QFETCH(quint32, accent);
    QFETCH(quint32, cell);
    QFETCH(quint32, chart);
    QFETCH(quint32, cellText);
    QFETCH(quint32, pageBackground);
    QFETCH(quint32, separator);
    QFETCH(quint32, headerBackground);
    setDesign(1, scheme, false, false);
    QCOMPARE(accentColor(), accent);
    QCOMPARE(cellColor(), cell);
    QCOMPARE(chartColor(), chart);
    QCOMPARE(cellTextColor(), cellText);
    QCOMPARE(pageBackgroundColor(), pageBackground);
    QCOMPARE(separatorColor(), separator);
    QCOMPARE(headerBackgroundColor(), headerBackground);
}

void TestDesign::classicHasNoPalette()
{
    // The classic design with scheme 4 gives 0 for every listed colour.
    setDesign(0, 4, false, false);
    for (Rgba c : {accentColor(), cellColor(), pageBackgroundColor(), shadowColor(), photoShadowColor(),
                     headerTextColor(), valueTextColor()})
        QCOMPARE(c, 0u);
    // Only the value 1 selects design one.
    setDesign(2, 4, false, false);
    QCOMPARE(accentColor(), 0u);
}

void TestDesign::darkSchemes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("scheme");
    QTest::addColumn<bool>("dark");
    QTest::newRow("one, 3") << 1 << 3 << false;
    QTest::newRow("one, 4") << 1 << 4 << true;
    QTest::newRow("one, 6") << 1 << 6 << true;
    // Scheme 4 counts as dark under design one but not under the classic design.
    QTest::newRow("classic, 4") << 0 << 4 << false;
}

void TestDesign::darkSchemes()
{
    QFETCH(int, type);
    QFETCH(int, scheme);
    QFETCH(bool, dark);
    setDesign(type, scheme, false, false);
    QCOMPARE(isDarkScheme(), dark);
}

void TestDesign::fonts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("gsf");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("cellSize");
    QTest::addColumn<int>("headerSize");
    QTest::addColumn<bool>("headerBold");
    // The family that draws: the stand-in, unless the system has the design's own.
    QTest::newRow("design one") << 1 << 1.0 << "Inter Display" << 18 << 24 << false;
    QTest::newRow("design one, scale 2") << 1 << 2.0 << "Inter Display" << 36 << 48 << false;
    QTest::newRow("classic") << 0 << 1.0 << "Liberation Sans" << 16 << 16 << true;
    QTest::newRow("classic, scale 1.5") << 0 << 1.5 << "Liberation Sans" << 24 << 24 << true;
}

void TestDesign::fonts()
{
    QFETCH(int, type);
    QFETCH(double, gsf);
    QFETCH(QString, family);
    QFETCH(int, cellSize);
    QFETCH(int, headerSize);
    QFETCH(bool, headerBold);
    // As at start: the scale from the settings, then the account's design (not saved).
    setDesign(type == 1 ? 0 : 1, 1, false, false);
    setScaleFactor(gsf);
    setDesign(type, 1, false, false);
    // The exact family is checked only when the system lacks the design's own font, since that
    // font would be used instead.
    if (!QFontDatabase::families().contains(type == 1 ? QStringLiteral("SF Pro Display") : QStringLiteral("Arial")))
        QCOMPARE(cellFont().family(), family);
    // The family asked for is the family that actually resolves, so no fallback font draws the
    // cells.
    QCOMPARE(QFontInfo(cellFont()).family(), cellFont().family());
    // Sizes follow the scale: design one's 18 and 24 become 36 and 48 at 2.0. Classic's 16 becomes
    // 24 at 1.5.
    QCOMPARE(cellFont().pixelSize(), cellSize);
    QCOMPARE(headerFont().pixelSize(), headerSize);
    QCOMPARE(headerFont().weight() == QFont::Bold, headerBold);
    // For example, 16 * 1.5 + 0.5 = 24.5, which truncates to 24.
    QCOMPARE(sharedCellFont2().pixelSize(), int(16 * gsf + 0.5));
    // The shared cell fonts are the design's, also for a design applied without saving.
    QCOMPARE(sharedCellFont().family(), cellFont().family());
    QCOMPARE(sharedCellFont2().family(), cellFont().family());
    QCOMPARE(sharedCellFont2().weight(), cellFont().weight());
}

void TestDesign::cutCornerText_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("h");
    QTest::addColumn<QString>("text");
    // Tag 1 cuts 24 pixels off the top-right corner, tag 2 cuts 12 off the bottom-left, tag 3 cuts
    // both, and tag 0 gives an empty string. A width of 300.9 gives the same text as 300, so the
    // fraction is dropped.
    QTest::newRow("both") << 3 << 300.0 << 80.0 << "M0,0 L276,0 L300,24 L300,80 L12,80 L0,68 Z";
    QTest::newRow("fraction of width") << 3 << 300.9 << 80.0 << "M0,0 L276,0 L300,24 L300,80 L12,80 L0,68 Z";
    QTest::newRow("top") << 1 << 200.0 << 50.0 << "M0,0 L176,0 L200,24 L200,50 L0,50 Z";
    QTest::newRow("bottom") << 2 << 200.0 << 50.0 << "M0,0 L200,0 L200,50 L12,50 L0,38 Z";
    QTest::newRow("neither") << 0 << 200.0 << 50.0 << "";
}

void TestDesign::cutCornerText()
{
    QFETCH(int, tag);
    QFETCH(double, w);
    QFETCH(double, h);
    QFETCH(QString, text);
    QCOMPARE(cutCornerPathText(tag, w, h), text);
}

void TestDesign::shapes()
{
    setDesign(0, 1, false, false);
    // The classic design gives no cell shape.
    QVERIFY(!createCellShape(true, true));
    setDesign(1, 5, false, false);
    auto s = createCellShape(true, false);
    QVERIFY(s && s->cutCorners && s->tag == 1);
    const QPainterPath cut = cellShapePath(*s, QSizeF(300, 80));
    QVERIFY(!cut.contains(QPointF(299, 1)));  // the cut top-right corner
    QVERIFY(cut.contains(QPointF(1, 79)));     // bottom-left stays square
    setDesign(1, 2, false, false);
    // The shape changes in place to the current design: scheme 2 gives rounded corners with tag 2
    // instead of cut ones.
    updateCellShape(*s, false, true);
    QVERIFY(!s->cutCorners && s->tag == 2);
    const QPainterPath round = cellShapePath(*s, QSizeF(300, 80));
    QVERIFY(round.contains(QPointF(1, 1)));     // square top
    QVERIFY(!round.contains(QPointF(1, 79)));   // rounded bottom
}

void TestDesign::savingNeedsAnAccount()
{
    int changes = 0, saves = 0;
    setOnDesignChanged([&] { ++changes; });
    // When the account getter returns null, the design still takes effect, but neither the change
    // callback nor the save callback runs.
    setAccountAccess({[]() -> Settings * { return nullptr; }, [&] { ++saves; }});
    setDesign(1, 3, true, true);
    QCOMPARE(getDesignType(), 1);
    QCOMPARE(getColorScheme(), 3);
    QCOMPARE(changes, 0);
    QCOMPARE(saves, 0);
    Settings account;
    // The 1004 set here is expected to be overwritten with -2 by the call below.
    account.preferedDesign = 1004;
    setAccountAccess({[&] { return &account; }, [&] { ++saves; }});
    setDesign(1, 6, true, true);
    QCOMPARE(account.designType, 1);
    QCOMPARE(account.designColorScheme, 6);
    // The call with both flags true leaves autoDarkMode set in the account.
    QVERIFY(account.autoDarkMode);
    QCOMPARE(account.preferedDesign, -2);
    QCOMPARE(saves, 1);
    QCOMPARE(changes, 1);
}

void TestDesign::autoWidth()
{
    TextLabel label;
    label.resize(77, 20);
    label.setAutoWidth();
    // With no text, setAutoWidth keeps the label's width of 77.
    QCOMPARE(label.width(), 77);
    label.setText(QStringLiteral("<b>Living room</b>"));
    label.setAutoWidth();
    // The width is the text's advance plus 10, measured on the stored text with its markup
    // included.
    QCOMPARE(label.width(), QFontMetrics(label.font()).horizontalAdvance(label.text()) + 10);
}

QTEST_MAIN(TestDesign)
#include "tst_design.moc"
