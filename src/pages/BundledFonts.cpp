#include "BundledFonts.h"

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QHash>

namespace {

struct Stand
{
    QString designFamily; // the family the design names
    QString family;       // the face the program ships in its place
    QString filePrefix;   // file names of its faces
};

const Stand &displayFace()
{
    static const Stand s{QStringLiteral("SF Pro Display"), QStringLiteral("Inter Display"),
                         QStringLiteral("InterDisplay")};
    return s;
}

const Stand &textFace()
{
    static const Stand s{QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("LiberationSans")};
    return s;
}

QStringList &loadedFamilies()
{
    static QStringList families;
    return families;
}

bool installed(const QString &family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

// Makes the stand-in face available, once: the system's own copy when it has one (registering
// ours again would cost a rescan of the fonts at every start), else the faces we ship.
void loadFaces(const Stand &stand)
{
    static QStringList done;
    if (done.contains(stand.filePrefix))
        return;
    done << stand.filePrefix;
    if (installed(stand.family)) {
        if (!loadedFamilies().contains(stand.family))
            loadedFamilies().append(stand.family);
    } else {
        QDirIterator it(QStringLiteral(":/fonts"),
                        {stand.filePrefix + QStringLiteral("*.otf"), stand.filePrefix + QStringLiteral("*.ttf")},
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
    }
    loadedFamilies().sort();
    QFont::insertSubstitution(stand.designFamily, stand.family);
}

} // namespace

void loadBundledFontsFor(int designType)
{
    loadFaces(designType == 1 ? displayFace() : textFace());
}

QStringList loadBundledFonts()
{
    loadFaces(displayFace());
    loadFaces(textFace());
    return loadedFamilies();
}

QString bundledFamily(const QString &requested)
{
    for (const Stand *stand : {&displayFace(), &textFace()}) {
        if (requested.compare(stand->designFamily, Qt::CaseInsensitive) == 0)
            return stand->family;
    }
    return requested;
}

QString drawingFamily(const QString &requested)
{
    // The design's family where the system has it, else its stand-in. A family that is not
    // there costs a search for fallbacks whenever a font in it is first used, so the fonts are
    // made with the family that will draw.
    static QHash<QString, QString> chosen;
    const auto known = chosen.constFind(requested);
    if (known != chosen.constEnd())
        return *known;
    const QString stand = bundledFamily(requested);
    const QString family = stand == requested || installed(requested) ? requested : stand;
    chosen.insert(requested, family);
    return family;
}
