// Every picture name the program uses is built in, and the bundled fonts and alert sounds are
// there. The list of names lives beside the pictures (resources/images/names.txt); a cell that
// starts using a new picture adds its name there, and this test then asks for the file.

#include "BundledFonts.h"
#include "ResourceImages.h"

#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QDir>
#include <QtTest>

namespace {

QStringList listedNames()
{
    QFile file(QStringLiteral(HOVRA_RESOURCES_DIR "/images/names.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList names;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            names.append(line);
    }
    return names;
}

} // namespace

class TestPictureNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyListedNameResolves();
    void everyListedPictureDraws();
    void numberedIconsComplete();
    void iconsAreSingleColour();
    void fontsStandInForDesignFamilies_data();
    void fontsStandInForDesignFamilies();
    void alertSoundsArePlayable();

private:
    QStringList m_names;
};

void TestPictureNames::initTestCase()
{
    ResourceImages::instance().setImagesFolder(QString()); // built-in pictures only
    m_names = listedNames();
    QVERIFY2(m_names.size() > 600, "names.txt missing or short");
}

void TestPictureNames::everyListedNameResolves()
{
    QStringList missing;
    for (const QString &name : m_names)
        if (!ResourceImages::instance().pathOf(name).startsWith(QLatin1String(":/images/")))
            missing.append(name);
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not built in: ") + missing.join(QLatin1Char(' '))));
}

void TestPictureNames::everyListedPictureDraws()
{
    auto &images = ResourceImages::instance();
    QStringList broken;
    for (const QString &name : m_names) {
        if (!images.contains(name))
            continue; // reported by everyListedNameResolves
        const QSize natural = images.naturalSize(name);
        const QImage one = images.image(name, QSize(48, 48), 1.0);
        const QImage two = images.image(name, QSize(48, 48), 2.0);
        bool inked = false;
        for (int y = 0; y < two.height() && !inked; y += 2)
            for (int x = 0; x < two.width() && !inked; x += 2)
                inked = qAlpha(two.pixel(x, y)) > 0;
        if (natural.isEmpty() || one.size() != QSize(48, 48) || two.size() != QSize(96, 96)
            || (!inked && name.compare(QLatin1String("IMnone"), Qt::CaseInsensitive) != 0))
            broken.append(name);
        images.clearCache();
    }
    QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("do not draw: ") + broken.join(QLatin1Char(' '))));
}

void TestPictureNames::numberedIconsComplete()
{
    QStringList missing;
    for (int nr = 1; nr <= 486; ++nr) {
        const QString name = QStringLiteral("IM%1").arg(nr, 3, 10, QLatin1Char('0'));
        if (!m_names.contains(name, Qt::CaseInsensitive) || !ResourceImages::instance().contains(name))
            missing.append(name);
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
}

void TestPictureNames::iconsAreSingleColour()
{
    // Icons are tinted and inverted by the program, so they are drawn in one dark colour: after
    // inverting they must read as light on a dark ground.
    auto &images = ResourceImages::instance();
    QStringList coloured;
    for (const QString &name : m_names) {
        static const QRegularExpression iconName(QStringLiteral("^(IM\\d{3}|d1in\\d+)$"),
                                                 QRegularExpression::CaseInsensitiveOption);
        if (!iconName.match(name).hasMatch())
            continue;
        const QImage img = images.image(name, QSize(32, 32), 1.0);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                if (qAlpha(p) > 128 && qRed(p) + qGreen(p) + qBlue(p) > 150) {
                    coloured.append(name);
                    y = img.height();
                    break;
                }
            }
    }
    images.clearCache();
    QVERIFY2(coloured.isEmpty(), qPrintable(coloured.join(QLatin1Char(' '))));
}

void TestPictureNames::fontsStandInForDesignFamilies_data()
{
    QTest::addColumn<QString>("designFamily");
    QTest::addColumn<QString>("shippedFamily");
    QTest::newRow("display face") << "SF Pro Display" << "Inter Display";
    QTest::newRow("text face") << "Arial" << "Liberation Sans";
}

void TestPictureNames::fontsStandInForDesignFamilies()
{
    QFETCH(QString, designFamily);
    QFETCH(QString, shippedFamily);
    const QStringList families = loadBundledFonts();
    QVERIFY2(families.contains(shippedFamily), qPrintable(families.join(QLatin1String(", "))));
    QCOMPARE(bundledFamily(designFamily), shippedFamily);
    QFont font(designFamily, 14);
    QCOMPARE(QFontInfo(font).family(), shippedFamily);
    font.setBold(true);
    QVERIFY(QFontInfo(font).bold());
}

void TestPictureNames::alertSoundsArePlayable()
{
    const QDir dir(QStringLiteral(HOVRA_RESOURCES_DIR "/sounds"));
    const QStringList sounds = dir.entryList({QStringLiteral("*.wav")}, QDir::Files);
    QVERIFY(sounds.size() >= 4);
    for (const QString &name : sounds) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray head = f.read(44);
        QVERIFY2(head.startsWith("RIFF") && head.mid(8, 4) == "WAVE", qPrintable(name));
        // 16-bit PCM, so every player the program may use can play it.
        QCOMPARE(qFromLittleEndian<quint16>(head.constData() + 20), quint16(1));
        QCOMPARE(qFromLittleEndian<quint16>(head.constData() + 34), quint16(16));
        QVERIFY2(f.size() > 4000 && f.size() < 400000, qPrintable(name));
    }
}

QTEST_MAIN(TestPictureNames)
#include "tst_picturenames.moc"
