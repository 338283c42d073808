#include "BundledFonts.h"

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>

namespace {

const QString kDisplayFamily = QStringLiteral("Inter Display");
const QString kTextFamily = QStringLiteral("Liberation Sans");

} // namespace

namespace {

QStringList &loadedFamilies()
{
    static QStringList families;
    return families;
}

// Registers the faces whose file names start with prefix, once.
void loadFaces(const QString &prefix)
{
    static QStringList done;
    if (done.contains(prefix))
        return;
    done << prefix;
    QDirIterator it(QStringLiteral(":/fonts"), {prefix + QStringLiteral("*.otf"), prefix + QStringLiteral("*.ttf")},
                    QDir::Files);
    while (it.hasNext()) {
        const QString file = it.next();
        // Registering a face costs start-up time: the pages draw no italics and no medium weight.
        if (file.contains(QLatin1String("Italic")) || file.contains(QLatin1String("Medium")))
            continue;
        const int id = QFontDatabase::addApplicationFont(file);
        if (id < 0)
            continue;
        for (const QString &family : QFontDatabase::applicationFontFamilies(id)) {
            if (!loadedFamilies().contains(family))
                loadedFamilies().append(family);
        }
    }
    loadedFamilies().sort();
    QFont::insertSubstitution(QStringLiteral("SF Pro Display"), kDisplayFamily);
    QFont::insertSubstitution(QStringLiteral("Arial"), kTextFamily);
}

} // namespace

void loadBundledFontsFor(int designType)
{
    if (designType == 1) {
        loadFaces(QStringLiteral("InterDisplay"));
        return;
    }
    // The classic design's text face is often installed on the system already: registering our
    // copy of it again would cost a rescan of the fonts at every start.
    static const bool installed = QFontDatabase::families().contains(kTextFamily);
    if (installed) {
        QFont::insertSubstitution(QStringLiteral("Arial"), kTextFamily);
        if (!loadedFamilies().contains(kTextFamily)) {
            loadedFamilies().append(kTextFamily);
            loadedFamilies().sort();
        }
        return;
    }
    loadFaces(QStringLiteral("LiberationSans"));
}

QStringList loadBundledFonts()
{
    loadFaces(QStringLiteral("InterDisplay"));
    loadFaces(QStringLiteral("LiberationSans"));
    return loadedFamilies();
}

QString bundledFamily(const QString &requested)
{
    if (requested.compare(QLatin1String("SF Pro Display"), Qt::CaseInsensitive) == 0)
        return kDisplayFamily;
    if (requested.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        return kTextFamily;
    return requested;
}
