// Templates from outside formatted with numbers: the same text as the C library gives for the
// conversions allowed, and a refusal for everything else.
#include "NumberFormat.h"

#include <QTest>
#include <clocale>
#include <cstdio>

namespace {

// The process's LC_NUMERIC set to a locale for a while (the application takes it from the
// desktop), and back afterwards.
class NumericLocale
{
public:
    // setlocale with nullptr only queries the current name. The name is copied into a QByteArray
    // because the C library may reuse the buffer it returned on the next setlocale call.
    explicit NumericLocale(const char *name) : m_previous(std::setlocale(LC_NUMERIC, nullptr))
    {
        // setlocale returns null when the locale is not installed. The locale then stays unchanged
        // and active() reports false.
        m_active = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    // The restore runs when the object leaves scope, so a QCOMPARE that returns early still puts
    // the previous LC_NUMERIC back.
    ~NumericLocale() { std::setlocale(LC_NUMERIC, m_previous.constData()); }
    bool active() const { return m_active; }

private:
    QByteArray m_previous;
    bool m_active = false;
};

} // namespace

class TestNumberFormat : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sameAsTheCLibrary_data();
    void sameAsTheCLibrary();
    void templates_data();
    void templates();
    void refused_data();
    void refused();
    void pointUnderADecimalCommaLocale_data();
    void pointUnderADecimalCommaLocale();
};

void TestNumberFormat::sameAsTheCLibrary_data()
{
    QTest::addColumn<QString>("conversion");
    QTest::addColumn<double>("number");
    // 19 conversions × 7 numbers = 133 rows. The '|' after the left-justified conversions makes
    // their trailing padding part of the compared text.
    const QStringList convs{QStringLiteral("%d"),    QStringLiteral("%5d"),   QStringLiteral("%-5d|"), QStringLiteral("%05d"),
                            QStringLiteral("%+d"),   QStringLiteral("% d"),   QStringLiteral("%.3d"),  QStringLiteral("%i"),
                            QStringLiteral("%f"),    QStringLiteral("%.2f"),  QStringLiteral("%8.3f"), QStringLiteral("%-8.1f|"),
                            QStringLiteral("%+.0f"), QStringLiteral("%#.0f"), QStringLiteral("%g"),    QStringLiteral("%.3g"),
                            QStringLiteral("%e"),    QStringLiteral("%.2e"),  QStringLiteral("%010.2f")};
    // Row names read like "%5d of 3.14159".
    for (const QString &c : convs)
        for (double v : {0.0, 7.0, -12.0, 3.14159, -0.5, 123456.789, 1e-5})
            QTest::newRow(qPrintable(c + QStringLiteral(" of ") + QString::number(v))) << c << v;
}

void TestNumberFormat::sameAsTheCLibrary()
{
    QFETCH(QString, conversion);
    QFETCH(double, number);
    char expected[128];
    const QByteArray f = conversion.toLatin1();
    // The expected text is produced under "C", so it always has a decimal point whatever locale
    // the test process started with.
    const NumericLocale c("C"); // the expectation is the C library's in its own locale
    // For 'd' and 'i' the number is truncated to int first: 3.14159 → 3, -0.5 → 0, 123456.789 →
    // 123456. formatNumbers must give the same text from the double.
    if (f.contains('d') || f.contains('i'))
        std::snprintf(expected, sizeof expected, f.constData(), int(number));
    else
        std::snprintf(expected, sizeof expected, f.constData(), number);
    // The braced list becomes a one-element number list.
    const auto got = formatNumbers(conversion, {number});
    QVERIFY(got);
    QCOMPARE(*got, QString::fromLatin1(expected));
}

void TestNumberFormat::templates_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QList<double>>("numbers");
    QTest::addColumn<QString>("text");
    QTest::newRow("pan and tilt path") << "/cgi-bin/ptz.cgi?pan=%d&tilt=%d&speed=%.1f" << QList<double>{-10, 25, 0.5}
                                       << "/cgi-bin/ptz.cgi?pan=-10&tilt=25&speed=0.5";
    // "%%" yields a single '%', and an empty number list is accepted when no conversion asks for a
    // number.
    QTest::newRow("percent sign and no numbers") << "zoom=100%%" << QList<double>{} << "zoom=100%";
    // Numbers beyond those the template asks for are ignored: 2 and 3 are dropped.
    QTest::newRow("more numbers than asked") << "x=%d" << QList<double>{1, 2, 3} << "x=1";
    QTest::newRow("text outside kept") << "<pos x=\"%g\"/>" << QList<double>{2.5} << "<pos x=\"2.5\"/>";
}

void TestNumberFormat::templates()
{
    QFETCH(QString, format);
    QFETCH(QList<double>, numbers);
    QFETCH(QString, text);
    const auto got = formatNumbers(format, numbers);
    QVERIFY(got);
    QCOMPARE(*got, text);
}

void TestNumberFormat::refused_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QList<double>>("numbers");
    QTest::newRow("string") << "%s" << QList<double>{1};
    QTest::newRow("write count") << "%n" << QList<double>{1};
    QTest::newRow("pointer") << "%p" << QList<double>{1};
    // A length modifier is refused even though "%d" on its own is allowed.
    QTest::newRow("length modifier") << "%ld" << QList<double>{1};
    // '*' would take the width from the number list.
    QTest::newRow("star width") << "%*d" << QList<double>{1, 2};
    QTest::newRow("positional") << "%1$d" << QList<double>{1};
    QTest::newRow("huge width") << "%999999d" << QList<double>{1};
    // Asking for more numbers than the list holds is an error, not a default value.
    QTest::newRow("more asked than given") << "%d,%d" << QList<double>{1};
    QTest::newRow("trailing percent") << "100%" << QList<double>{};
    // NaN is refused even for an allowed conversion.
    QTest::newRow("not a number") << "%f" << QList<double>{qQNaN()};
}

void TestNumberFormat::refused()
{
    QFETCH(QString, format);
    QFETCH(QList<double>, numbers);
    QString error;
    // On refusal the result tests false and the error text must be filled in.
    QVERIFY(!formatNumbers(format, numbers, &error));
    QVERIFY(!error.isEmpty());
}

void TestNumberFormat::pointUnderADecimalCommaLocale_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");
    // Under the comma locale these rows still expect a point, and padding and sign placement are
    // unchanged.
    QTest::newRow("%.1f") << "tilt=%.1f" << 12.5 << "tilt=12.5";
    QTest::newRow("%g") << "zoom=%g" << 0.25 << "zoom=0.25";
    QTest::newRow("%e") << "%.2e" << -1250.0 << "-1.25e+03";
    QTest::newRow("%08.3f") << "%08.3f" << -1.5 << "-001.500";
    // With '#' and precision 0 the point is still written: 3 → "3.".
    QTest::newRow("%#.0f") << "%#.0f" << 3.0 << "3.";
    QTest::newRow("%d has no decimals") << "%d" << 1234567.0 << "1234567";
}

void TestNumberFormat::pointUnderADecimalCommaLocale()
{
    QFETCH(QString, format);
    QFETCH(double, number);
    QFETCH(QString, text);
    // de_DE.UTF-8 writes decimals with a comma.
    const NumericLocale german("de_DE.UTF-8");
    if (!german.active()) {
        // With CI set, a missing locale fails the test. Elsewhere the test is only skipped.
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL("the locale de_DE.UTF-8 is not installed (tools/install-deps)");
        QSKIP("the locale de_DE.UTF-8 is not installed (tools/install-deps)");
    }
    // The locale is in force: the C library itself writes a comma.
    char comma[32];
    // This check proves the switch took effect. A formatNumbers that simply called snprintf would
    // produce "12,5" here.
    std::snprintf(comma, sizeof comma, "%.1f", 12.5);
    QCOMPARE(QByteArray(comma), QByteArray("12,5"));
    const auto got = formatNumbers(format, {number});
    QVERIFY(got);
    QCOMPARE(*got, text);
}

QTEST_GUILESS_MAIN(TestNumberFormat)
#include "tst_numberformat.moc"
