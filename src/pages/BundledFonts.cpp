#include "BundledFonts.h"

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>

namespace {

const QString kDisplayFamily = QStringLiteral("Inter Display");
const QString kTextFamily = QStringLiteral("Liberation Sans");

} // namespace

QStringList loadBundledFonts()
{
    static QStringList families;
    static bool loaded = false;
    if (loaded)
        return families;
    loaded = true;
    QDirIterator it(QStringLiteral(":/fonts"), {QStringLiteral("*.otf"), QStringLiteral("*.ttf")},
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
            if (!families.contains(family))
                families.append(family);
        }
    }
    families.sort();
    QFont::insertSubstitution(QStringLiteral("SF Pro Display"), kDisplayFamily);
    QFont::insertSubstitution(QStringLiteral("Arial"), kTextFamily);
    return families;
}

QString bundledFamily(const QString &requested)
{
    if (requested.compare(QLatin1String("SF Pro Display"), Qt::CaseInsensitive) == 0)
        return kDisplayFamily;
    if (requested.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        return kTextFamily;
    return requested;
}
