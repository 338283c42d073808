/*
 * Translates fixed texts through one QHash of lower-case keys guarded by a read-write lock.
 * loadLanguage empties the table first, checks the code, scans ":/lang" for "LS<CODE>.strings"
 * without regard to case, parses it with parseStringsTable and moves the result in. Translate
 * looks up the lower-cased key under the read lock, then gives the result's first letter the case
 * of the key's first letter and expands backslash-n. ThovraTranslator, installed once, answers the
 * framework's lookups through Translate.
 */
#include "hovraLang.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QReadWriteLock>
#include <memory>

namespace {
QReadWriteLock g_lock;
// An empty table means no language is loaded, and Translate then gives back the key itself.
QHash<QString, QString> g_table; // keys in lower case
QString g_current = QStringLiteral("en");
std::unique_ptr<ThovraTranslator> g_translator;

QList<TMLang> &languageList()
{
    static QList<TMLang> list;
    return list;
}

// Identifier-like keys ("intro_text001", "connectTunlHostUnknown") are not words: their
// case says nothing about how the text should start.
bool keyIsIdentifier(const QString &key)
{
    if (key.contains(QLatin1Char('_')))
        return true;
    // Only a lower-case letter followed by an upper-case one counts. "connectTunl" starts in lower
    // case and is an identifier. "OpenHAB" starts with a capital and is treated as a word.
    for (int i = 1; i < key.size(); ++i) {
        if (key.at(i).isUpper() && key.at(i - 1).isLower())
            return !key.at(0).isUpper();
    }
    return false;
}

void installTranslatorOnce()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || g_translator)
        return;
    g_translator = std::make_unique<ThovraTranslator>();
    QCoreApplication::installTranslator(g_translator.get());
}
} // namespace

const QList<TMLang> &Languages()
{
    if (languageList().isEmpty())
        fillLanguageList();
    return languageList();
}

void fillLanguageList()
{
    languageList() = {
        {QStringLiteral("en"), QStringLiteral("English")},    {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("fr"), QStringLiteral("Français")},   {QStringLiteral("nl"), QStringLiteral("Nederlands")},
        {QStringLiteral("it"), QStringLiteral("Italiano")},   {QStringLiteral("es"), QStringLiteral("Español")},
        {QStringLiteral("sv"), QStringLiteral("Svenska")},    {QStringLiteral("ru"), QStringLiteral("русский")},
    };
}

QHash<QString, QString> parseStringsTable(const QByteArray &utf8)
{
    static const QString sep = QStringLiteral("\" = \"");
    QHash<QString, QString> table;
    const QString text = QString::fromUtf8(utf8);
    bool inComment = false;
    // A trailing newline makes split add one empty string at the end, which matches nothing.
    for (const QString &rawLine : text.split(QLatin1Char('\n'))) {
        QString line = rawLine;
        // Trailing CR, spaces and tabs are cut so the "\";" ending is found in CRLF files too.
        while (line.endsWith(QLatin1Char('\r')) || line.endsWith(QLatin1Char(' ')) || line.endsWith(QLatin1Char('\t')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (inComment) {
            if (trimmed.contains(QStringLiteral("*/")))
                inComment = false;
            continue;
        }
        if (trimmed.startsWith(QStringLiteral("//")))
            continue;
        if (trimmed.startsWith(QStringLiteral("/*"))) {
            inComment = !trimmed.contains(QStringLiteral("*/"));
            continue;
        }
        const int at = line.indexOf(sep);
        // Example: "No" = "Nein"; has the separator at 3. The key is No, and the value runs from 8
        // to length 15 minus 2, giving Nein.
        if (at < 1 || !line.startsWith(QLatin1Char('"')) || !line.endsWith(QStringLiteral("\";")))
            continue;
        const int valueStart = at + sep.size();
        const int valueEnd = line.size() - 2;
        if (valueEnd < valueStart)
            continue;
        const QString key = line.mid(1, at - 1);
        // insert replaces an existing key, so of two equal keys the later one in the file counts.
        table.insert(key.toLower(), line.mid(valueStart, valueEnd - valueStart));
    }
    return table;
}

QString Translate(const QString &key)
{
    QString result = key;
    {
        QReadLocker lock(&g_lock);
        if (!g_table.isEmpty()) {
            // The key is lower-cased to match the stored keys. The lock is released before the
            // case fix, so it is held only for the lookup.
            const auto it = g_table.constFind(key.toLower());
            if (it != g_table.constEnd())
                result = *it;
        }
    }
    if (!key.isEmpty() && !result.isEmpty() && !keyIsIdentifier(key)) {
        const QChar first = key.at(0);
        // Example: with yes = "Ja" in the table, "Yes" gives "Ja" and "yes" gives "ja".
        if (first == first.toUpper())
            result[0] = result.at(0).toUpper();
        else
            result[0] = result.at(0).toLower();
    }
    // A table writes a line break as backslash-n.
    int pos = 0;
    while ((pos = result.indexOf(QLatin1Char('\\'), pos)) >= 0 && pos + 1 < result.size()) {
        if (result.at(pos + 1) == QLatin1Char('n') || result.at(pos + 1) == QLatin1Char('N'))
            result.replace(pos, 2, QLatin1Char('\n'));
        ++pos;
    }
    return result;
}

bool loadLanguage(const QString &code)
{
    {
        QWriteLocker lock(&g_lock);
        // The table is emptied before anything is checked. Any failed load therefore leaves no
        // table, and readers between this clear and the final move see keys untranslated.
        g_table.clear();
    }
    // Resource names compare without regard to case; a code is letters only.
    if (code.isEmpty() || code.size() > 8)
        return false;
    for (QChar c : code) {
        // Only 1 to 8 ASCII letters are accepted, so the resource name can never contain
        // separators or dots.
        if (!c.isLetter() || c.unicode() > 127)
            return false;
    }
    const QString wanted = QStringLiteral("LS") + code.toUpper() + QStringLiteral(".strings");
    const QDir dir(QStringLiteral(":/lang"));
    QString found;
    // The whole folder is scanned. If several names match without regard to case, the last one
    // listed wins.
    for (const QString &entry : dir.entryList(QDir::Files)) {
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
            found = dir.filePath(entry);
    }
    if (found.isEmpty())
        return false;
    QFile f(found);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The file is parsed outside the lock, so Translate is not blocked while the table is built.
    QHash<QString, QString> table = parseStringsTable(f.readAll());
    {
        QWriteLocker lock(&g_lock);
        g_table = std::move(table);
    }
    installTranslatorOnce();
    return true;
}

QString chooseStartLanguage()
{
    // Example: a system locale of "fr_BE" gives "fr". If there is no "fr" table, "en" is loaded.
    QString code = QLocale::system().name().section(QLatin1Char('_'), 0, 0).toLower();
    if (code.isEmpty() || !loadLanguage(code)) {
        code = QStringLiteral("en");
        loadLanguage(code);
    }
    // Only this function and setCurrentLanguage change g_current. loadLanguage does not.
    setCurrentLanguage(code);
    return code;
}

QString currentLanguage()
{
    QReadLocker lock(&g_lock);
    return g_current;
}

void setCurrentLanguage(const QString &code)
{
    QWriteLocker lock(&g_lock);
    g_current = code;
}

QStringList loadedKeys()
{
    QReadLocker lock(&g_lock);
    return g_table.keys();
}

QString actionTypeLabel(int n)
{
    switch (n) {
    case 0:
        return Translate(QStringLiteral("Switch"));
    case 1:
        return Translate(QStringLiteral("Dimmer"));
    case 2:
    case 3:
    case 4:
        return Translate(QStringLiteral("Send value"));
    case 5:
        return Translate(QStringLiteral("Color control"));
    case -1:
        return Translate(QStringLiteral("Scenario"));
    case -5:
        return Translate(QStringLiteral("Script"));
    case -6:
        return Translate(QStringLiteral("Start script"));
    case -7:
        return Translate(QStringLiteral("Restart script"));
    case -8:
        return Translate(QStringLiteral("Stop script"));
    case 31:
        return Translate(QStringLiteral("HVAC mode"));
    case 32:
        return Translate(QStringLiteral("Temperature"));
    case 36:
        return Translate(QStringLiteral("Shutter"));
    default:
        return {};
    }
}

QString hvacModeLabel(int n)
{
    if (n < 0 || n > 4)
        return {};
    // Keys exist only for 0 to 4. Any other value gives an empty text.
    return Translate(QStringLiteral("HVAC mode ") + QString::number(n));
}

QString monthLabel(int n)
{
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (n < 1 || n > 12)
        return QStringLiteral("*");
    return Translate(QString::fromLatin1(months[n - 1]));
}

QString weekdayLabel(int n)
{
    static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    if (n < 1 || n > 7)
        return QStringLiteral("*");
    return Translate(QString::fromLatin1(days[n - 1]));
}

// n holds a minute offset plus 128. For example, 8 is -2 hours, 188 is +1 hour, and 98 gives " -30
// mins".
QString offsetLabel(int n)
{
    const QString mins = Translate(QStringLiteral("mins"));
    switch (n) {
    case 128:
        return QStringLiteral(" +/- 0 ") + mins;
    case 8:
        return QStringLiteral(" -2 ") + Translate(QStringLiteral("hours"));
    case 68:
        return QStringLiteral(" -1 ") + Translate(QStringLiteral("hour"));
    case 248:
        return QStringLiteral(" +2 ") + Translate(QStringLiteral("hours"));
    case 188:
        return QStringLiteral(" +1 ") + Translate(QStringLiteral("hour"));
    default:
        break;
    }
    if (n <= 128)
        return QLatin1Char(' ') + QString::number(n - 128) + QLatin1Char(' ') + mins;
    return QStringLiteral(" +") + QString::number(n - 128) + QLatin1Char(' ') + mins;
}

QString ThovraTranslator::translate(const char *, const char *sourceText, const char *, int) const
{
    if (!sourceText || !*sourceText)
        return {};
    const QString key = QString::fromUtf8(sourceText);
    {
        QReadLocker lock(&g_lock);
        // A key not in the table returns an empty string, so the framework keeps its own source
        // text.
        if (!g_table.contains(key.toLower()))
            return {};
    }
    return Translate(key);
}
