/*
 * Translates fixed texts through one loaded StringsTable held by a shared pointer. loadLanguage
 * checks the code, finds ":/lang/LS<CODE>.strings", builds a complete new table and swaps it in
 * under g_lock. translate takes a snapshot through currentTable, looks the key up without regard
 * to case, gives the result's first letter the case of the key's first letter, and turns
 * backslash-n into line breaks. Translator sends the framework's own lookups down the same path.
 * The label functions map numeric codes to fixed keys.
 */
#include "Translator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <algorithm>
#include <memory>
#include <mutex>

namespace {
// The loaded table is never changed in place: loading makes a new one and swaps the pointer,
// so a worker thread that translates keeps reading the table it took while the main thread
// loads another. The mutex (a plain one, which thread checkers see) guards only the swap.
std::mutex g_lock;
// Starts empty, so translate called before any loadLanguage gives back the key itself, with only
// the case and line-break handling applied.
std::shared_ptr<const StringsTable> g_table = std::make_shared<const StringsTable>();
QString g_loaded; // the code whose table g_table holds
QString g_current = QStringLiteral("en");

// Copying the shared pointer under the lock gives the caller its own reference. The table it holds
// stays alive even if loadLanguage replaces g_table meanwhile.
std::shared_ptr<const StringsTable> currentTable()
{
    std::lock_guard lock(g_lock);
    return g_table;
}
std::unique_ptr<Translator> g_translator;

QList<Language> &languageList()
{
    static QList<Language> list;
    return list;
}

// Identifier-like keys ("intro_text001", "connectTunlHostUnknown") are not words: their
// case says nothing about how the text should start.
bool keyIsIdentifier(const QString &key)
{
    if (key.contains(QLatin1Char('_')))
        return true;
    // Only a lower-case letter followed by an upper-case one counts. "connectTunl" has this at 'T'
    // and starts in lower case, so it is an identifier. "OpenHAB" starts with a capital, so it is
    // still treated as a word. "Send value" has no such pair.
    for (int i = 1; i < key.size(); ++i) {
        if (key.at(i).isUpper() && key.at(i - 1).isLower())
            return !key.at(0).isUpper();
    }
    return false;
}

void installTranslatorOnce()
{
    QCoreApplication *app = QCoreApplication::instance();
    // The translator is installed once per process, and only after an application object exists.
    // Later calls do nothing.
    if (!app || g_translator)
        return;
    g_translator = std::make_unique<Translator>();
    QCoreApplication::installTranslator(g_translator.get());
}
} // namespace

const QList<Language> &languages()
{
    // The list is filled on first use.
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

namespace {
// Calls take(key, value) for each entry of a strings file's text, in file order.
template<typename Take>
void forEachStringsEntry(QStringView all, Take take)
{
    static const QString sep = QStringLiteral("\" = \"");
    bool inComment = false;
    // Lines are looked at in place.
    for (qsizetype start = 0; start <= all.size();) {
        qsizetype end = all.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = all.size();
        QStringView line = all.mid(start, end - start);
        start = end + 1;
        // Trailing CR, spaces and tabs are cut so that the "\";" ending is found in CRLF files
        // too.
        while (!line.isEmpty() && (line.back() == QLatin1Char('\r') || line.back() == QLatin1Char(' ') ||
                                   line.back() == QLatin1Char('\t')))
            line.chop(1);
        const QStringView trimmed = line.trimmed();
        if (inComment) {
            if (trimmed.contains(QLatin1String("*/")))
                inComment = false;
            continue;
        }
        if (trimmed.startsWith(QLatin1String("//")))
            continue;
        if (trimmed.startsWith(QLatin1String("/*"))) {
            inComment = !trimmed.contains(QLatin1String("*/"));
            continue;
        }
        const qsizetype at = line.indexOf(sep);
        // Example: "Yes" = "Ja"; has the separator at 4. The key is mid(1, 3) = Yes. The value
        // runs from 9 to 11 (length 13 minus 2), giving Ja.
        if (at < 1 || !line.startsWith(QLatin1Char('"')) || !line.endsWith(QLatin1String("\";")))
            continue;
        const qsizetype valueStart = at + sep.size();
        const qsizetype valueEnd = line.size() - 2;
        // For "a" = "; the separator starts at 2, so valueStart is 7 but valueEnd is 6, and the
        // line is skipped.
        if (valueEnd < valueStart)
            continue;
        take(line.mid(1, at - 1), line.mid(valueStart, valueEnd - valueStart));
    }
}
} // namespace

QHash<QString, QString> parseStringsTable(const QByteArray &utf8)
{
    QHash<QString, QString> table;
    const QString text = QString::fromUtf8(utf8);
    forEachStringsEntry(text, [&table](QStringView key, QStringView value) {
        // QHash::insert replaces an existing key, so of two equal keys the later one in the file
        // counts.
        table.insert(key.toString().toLower(), value.toString());
    });
    return table;
}

void StringsTable::load(const QByteArray &utf8)
{
    m_text = QString::fromUtf8(utf8);
    m_entries.clear();
    const QStringView all(m_text);
    forEachStringsEntry(all, [this, all](QStringView key, QStringView value) {
        // Offsets into m_text are stored, not copies. They stay valid because m_text changes only
        // in load and clear, and both rebuild m_entries.
        m_entries.push_back({key.data() - all.data(), key.size(), value.data() - all.data(), value.size()});
    });
    // Of equal keys the last in the file counts: a stable sort keeps them in file order.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [this](const Entry &a, const Entry &b) { return compareKeys(key(a), key(b)) < 0; });
}

void StringsTable::clear()
{
    m_text.clear();
    m_entries.clear();
}

const StringsTable::Entry *StringsTable::find(QStringView wanted) const
{
    // upper_bound finds the first key greater than wanted. The entry before it is the last of any
    // equal run, which is the latest in the file after the stable sort.
    auto it = std::upper_bound(m_entries.begin(), m_entries.end(), wanted,
                               [this](QStringView k, const Entry &e) { return compareKeys(k, key(e)) < 0; });
    if (it == m_entries.begin())
        return nullptr;
    --it;
    return compareKeys(key(*it), wanted) == 0 ? &*it : nullptr;
}

std::optional<QString> StringsTable::value(QStringView wanted) const
{
    const Entry *e = find(wanted);
    if (!e)
        return std::nullopt;
    return QStringView(m_text).mid(e->value, e->valueLength).toString();
}

QStringList StringsTable::keys() const
{
    QStringList out;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        // Only the last of each run of equal keys is listed, so each key appears once.
        if (i + 1 < m_entries.size() && compareKeys(key(m_entries[i]), key(m_entries[i + 1])) == 0)
            continue;
        out.append(key(m_entries[i]).toString().toLower());
    }
    return out;
}

QStringView StringsTable::key(const Entry &e) const
{
    return QStringView(m_text).mid(e.key, e.keyLength);
}

int StringsTable::compareKeys(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

QString translate(const QString &key)
{
    QString result = key;
    if (std::optional<QString> found = currentTable()->value(key))
        result = *found;
    // Example: with the table entry yes = "Ja", key "yes" gives "ja" and key "Yes" gives "Ja". An
    // identifier key keeps the table's case.
    if (!key.isEmpty() && !result.isEmpty() && !keyIsIdentifier(key)) {
        const QChar first = key.at(0);
        if (first == first.toUpper())
            result[0] = result.at(0).toUpper();
        else
            result[0] = result.at(0).toLower();
    }
    // A table writes a line break as backslash-n.
    int pos = 0;
    // After a replacement the line break sits at pos, so ++pos moves past it. A backslash that
    // ends the text is left as is.
    while ((pos = result.indexOf(QLatin1Char('\\'), pos)) >= 0 && pos + 1 < result.size()) {
        if (result.at(pos + 1) == QLatin1Char('n') || result.at(pos + 1) == QLatin1Char('N'))
            result.replace(pos, 2, QLatin1Char('\n'));
        ++pos;
    }
    return result;
}

bool loadLanguage(const QString &code)
{
    bool loaded = false;
    {
        std::lock_guard lock(g_lock);
        // The table in use is kept: start-up asks for the same language twice.
        loaded = !g_table->isEmpty() && !code.isEmpty() && g_loaded.compare(code, Qt::CaseInsensitive) == 0;
    }
    // Until the new table is in, texts keep coming from the old one; a language without a
    // table leaves an empty one (texts show their keys).
    const auto none = [] {
        std::lock_guard lock(g_lock);
        g_table = std::make_shared<const StringsTable>();
        g_loaded.clear();
        return false;
    };
    if (loaded) {
        installTranslatorOnce();
        return true;
    }
    // Resource names compare without regard to case; a code is letters only.
    if (code.isEmpty() || code.size() > 8)
        return none();
    for (QChar c : code) {
        if (!c.isLetter() || c.unicode() > 127)
            return none();
    }
    // Example: "de" looks for "LSDE.strings".
    const QString wanted = QStringLiteral("LS") + code.toUpper() + QStringLiteral(".strings");
    const QDir dir(QStringLiteral(":/lang"));
    // The tables are named in capitals; other spellings are looked for in the folder.
    QString found = dir.filePath(wanted);
    // The exact capitalised name is tried first. Otherwise every entry of the folder is compared
    // without regard to case, and the last match listed wins.
    if (!QFile::exists(found)) {
        found.clear();
        for (const QString &entry : dir.entryList(QDir::Files)) {
            if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
                found = dir.filePath(entry);
        }
    }
    if (found.isEmpty())
        return none();
    QFile f(found);
    if (!f.open(QIODevice::ReadOnly))
        return none();
    // The table is built in full before the swap. Threads that took the old pointer keep using it
    // until they drop it.
    auto table = std::make_shared<StringsTable>();
    table->load(f.readAll());
    {
        std::lock_guard lock(g_lock);
        g_table = std::move(table);
        g_loaded = code;
    }
    installTranslatorOnce();
    return true;
}

QString chooseStartLanguage()
{
    // Example: a system locale of "de_CH" gives "de". Without a "de" table, "en" is loaded. The
    // chosen code becomes current even if English has no table.
    QString code = QLocale::system().name().section(QLatin1Char('_'), 0, 0).toLower();
    if (code.isEmpty() || !loadLanguage(code)) {
        code = QStringLiteral("en");
        loadLanguage(code);
    }
    setCurrentLanguage(code);
    return code;
}

QString currentLanguage()
{
    std::lock_guard lock(g_lock);
    return g_current;
}

void setCurrentLanguage(const QString &code)
{
    std::lock_guard lock(g_lock);
    g_current = code;
}

QStringList loadedKeys()
{
    return currentTable()->keys();
}

QString actionTypeLabel(int n)
{
    switch (n) {
    case 0:
        return translate(QStringLiteral("Switch"));
    case 1:
        return translate(QStringLiteral("Dimmer"));
    case 2:
    case 3:
    case 4:
        return translate(QStringLiteral("Send value"));
    case 5:
        return translate(QStringLiteral("Color control"));
    case -1:
        return translate(QStringLiteral("Scenario"));
    case -5:
        return translate(QStringLiteral("Script"));
    case -6:
        return translate(QStringLiteral("Start script"));
    case -7:
        return translate(QStringLiteral("Restart script"));
    case -8:
        return translate(QStringLiteral("Stop script"));
    case 31:
        return translate(QStringLiteral("HVAC mode"));
    case 32:
        return translate(QStringLiteral("Temperature"));
    case 36:
        return translate(QStringLiteral("Shutter"));
    default:
        return {};
    }
}

QString hvacModeLabel(int n)
{
    // Only 0 to 4 have keys, "HVAC mode 0" to "HVAC mode 4". Any other value gives an empty text.
    if (n < 0 || n > 4)
        return {};
    return translate(QStringLiteral("HVAC mode ") + QString::number(n));
}

QString monthLabel(int n)
{
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Months are numbered 1 to 12. Anything else shows "*".
    if (n < 1 || n > 12)
        return QStringLiteral("*");
    return translate(QString::fromLatin1(months[n - 1]));
}

QString weekdayLabel(int n)
{
    static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    if (n < 1 || n > 7)
        return QStringLiteral("*");
    return translate(QString::fromLatin1(days[n - 1]));
}

// n holds a minute offset plus 128. So 128 is no offset, 8 is -120 minutes (-2 hours), 68 is -1
// hour, 188 is +1 hour and 248 is +2 hours. The five whole values get their own texts.
QString offsetLabel(int n)
{
    const QString mins = translate(QStringLiteral("mins"));
    switch (n) {
    case 128:
        return QStringLiteral(" +/- 0 ") + mins;
    case 8:
        return QStringLiteral(" -2 ") + translate(QStringLiteral("hours"));
    case 68:
        return QStringLiteral(" -1 ") + translate(QStringLiteral("hour"));
    case 248:
        return QStringLiteral(" +2 ") + translate(QStringLiteral("hours"));
    case 188:
        return QStringLiteral(" +1 ") + translate(QStringLiteral("hour"));
    default:
        break;
    }
    // Example: 98 gives " -30 mins", with the minus sign coming from the number itself. 158 gives
    // " +30 mins".
    if (n <= 128)
        return QLatin1Char(' ') + QString::number(n - 128) + QLatin1Char(' ') + mins;
    return QStringLiteral(" +") + QString::number(n - 128) + QLatin1Char(' ') + mins;
}

QString Translator::translate(const char *, const char *sourceText, const char *, int) const
{
    if (!sourceText || !*sourceText)
        return {};
    const QString key = QString::fromUtf8(sourceText);
    // An unknown key returns an empty string, so the framework keeps its own source text. The
    // check ignores case, like the lookup in ::translate.
    if (!currentTable()->contains(key))
        return {};
    return ::translate(key);
}
