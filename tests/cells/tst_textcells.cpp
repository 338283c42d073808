// The flex text, icon row and image cells: texts and scrolling, icon rules and buttons, and the
// album picture fetched from its address.

#include "CellTestUtil.h"
#include "hFlexLabel.h"
#include "hovraFlexTextCell.h"

#include <QFontMetricsF>

class tst_TextCells : public QObject
{
    Q_OBJECT

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void flexText_data();
    void flexText();
    void flexLabelScrolling();

private:
    TCellFixture f;
};

// ---- Flex text -----------------------------------------------------------------------------

void tst_TextCells::flexText_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");

    QTest::newRow("description then value") << "desc=Now playing: " << "Blue" << "Now playing: Blue";
    QTest::newRow("comma and equals escapes") << "desc=Rain*comma* wind*eqsign*" << "3" << "Rain, wind=3";
    QTest::newRow("knx fills the placeholder") << "kind=knx,desc=Door [x] (was [x])" << "open" << "Door open (was open)";
    QTest::newRow("kind in other case is no knx") << "kind=KNX,desc=Door [x]" << "open" << "Door [x]open";
    QTest::newRow("zero means nothing known") << "desc=Track: " << "0" << "No information available";
    QTest::newRow("zero is a value for knx") << "kind=knx,desc=Level [x]" << "0" << "Level 0";
    QTest::newRow("empty value shows the description") << "desc=Radio*comma* idle" << "" << "Radio, idle";
    QTest::newRow("empty value, no description") << "" << "" << "No information available";
    QTest::newRow("entities decoded once") << "desc=Artist: " << "Simon &amp; Garfunkel &lt;live&gt;"
                                           << "Artist: Simon & Garfunkel <live>";
    QTest::newRow("double escape stays visible") << "" << "a &amp;amp; b" << "a &amp; b";
}

void tst_TextCells::flexText()
{
    QFETCH(QString, extra);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    std::vector<std::unique_ptr<ThovraPageComponent>> cells;
    cells.push_back(TCellFixture::node("flextext", QStringLiteral("Music"), QStringLiteral("8/0/1"), extra));
    ThovraListPage *p = f.showPage(std::move(cells));
    auto *c = f.cellOf<ThovraFlexTextCell>(p);
    QVERIFY(c);
    f.sent.clear();
    c->RefreshValues();
    QCOMPARE(f.sent, QStringList{"get 8/0/1"});
    c->processStatusString(QStringLiteral("8/0/9"), QStringLiteral("other"), {});
    QCOMPARE(c->FLabel->text(), QString());
    c->processStatusString(QStringLiteral("8/0/1"), value, {});
    QCOMPARE(c->FLabel->text(), shown);
}

void tst_TextCells::flexLabelScrolling()
{
    QWidget host;
    host.resize(400, 50);
    auto *l = new ThFlexLabel(&host);
    l->resize(200, 20);
    host.show();
    // A text that fits stands still at x 0.
    l->setText(QStringLiteral("Short"));
    QVERIFY(!l->isScrolling());
    QCOMPARE(l->textX(), 0.0);
    // A wider text glides from x 5 to its right end and back.
    QString longText = QStringLiteral("A title much longer than the room it has, to make it scroll");
    l->setText(longText);
    QVERIFY(l->FTWidth > 200);
    QVERIFY(l->isScrolling());
    QCOMPARE(l->scrollStart(), 5.0);
    QCOMPARE(l->scrollStop(), -(l->FTWidth - 200));
    // Made 300 wide in 200 of room: between 5 and -100.
    l->resize(int(l->FTWidth) - 100, 20);
    QVERIFY(l->isScrolling());
    QCOMPARE(l->scrollStop(), -100.0 - (l->FTWidth - int(l->FTWidth)));
    // The same text again at the same width does not restart it.
    const int starts = l->scrollStarts();
    l->setText(longText);
    QCOMPARE(l->scrollStarts(), starts);
    // Room enough: it stops and returns to x 0.
    l->resize(int(l->FTWidth) + 50, 20);
    QVERIFY(!l->isScrolling());
    QCOMPARE(l->textX(), 0.0);
}

QTEST_MAIN(tst_TextCells)
#include "tst_textcells.moc"
