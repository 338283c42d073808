/*
 * Holds an ordered list of name/value pairs plus a hash from name to list position. Lookups use
 * the hash, and the file is written in the order names were first set. serialize and parse are
 * reverses through escapePart and unescapePart. Each public member takes m_mutex, and setLocked is
 * the inner step for callers that already hold it. The free functions at the end forward to the
 * one instance.
 */
#include "ValueStore.h"

#include "Helpers.h"

#include <QFile>
#include <QSaveFile>

namespace {
const QString kMarker = QStringLiteral("\\~");

QString escapePart(const QString &s, bool isName)
{
    // A string is escaped only when it must be. The value "a=b" stays plain, because parse splits
    // a line at its first "=". The name "a=b" becomes "\~a\eb".
    const bool needs = s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')) || s.startsWith(kMarker) ||
                       (isName && s.contains(QLatin1Char('=')));
    if (!needs)
        return s;
    // Once a string is marked, its backslashes are doubled so unescapePart can tell them from
    // escapes. An unmarked string keeps single backslashes.
    QString out = kMarker;
    out.reserve(s.size() + 8);
    for (QChar c : s) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '=':
            out += isName ? QStringLiteral("\\e") : QStringLiteral("=");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString unescapePart(const QString &s)
{
    if (!s.startsWith(kMarker))
        return s;
    QString out;
    out.reserve(s.size());
    for (int i = kMarker.size(); i < s.size(); ++i) {
        const QChar c = s.at(i);
        // A backslash at the very end is kept as it stands. An unknown pair such as "\x" gives
        // "x".
        if (c != QLatin1Char('\\') || i + 1 >= s.size()) {
            out += c;
            continue;
        }
        const QChar n = s.at(++i);
        switch (n.unicode()) {
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case 'e':
            out += QLatin1Char('=');
            break;
        default:
            out += n;
        }
    }
    return out;
}
} // namespace

ValueStore &ValueStore::instance()
{
    static ValueStore store;
    return store;
}

bool ValueStore::load(const QString &path)
{
    QFile f(path);
    // A missing file is an empty store and counts as success.
    if (!f.exists()) {
        clear();
        return true;
    }
    // A file over kMaxFileSize, or one that cannot be opened, leaves the store empty and returns
    // false.
    if (f.size() > kMaxFileSize || !f.open(QIODevice::ReadOnly)) {
        clear();
        return false;
    }
    parse(f.readAll());
    return true;
}

bool ValueStore::save(const QString &path) const
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(serialize());
    // commit puts the temporary file in place of path only if every write succeeded.
    return f.commit();
}

QByteArray ValueStore::serialize() const
{
    std::lock_guard lock(m_mutex);
    QByteArray out;
    for (const auto &[name, value] : m_items) {
        out += escapePart(name, true).toUtf8();
        out += '=';
        out += escapePart(value, false).toUtf8();
        // Lines end in CRLF. parse accepts both LF and CRLF.
        out += "\r\n";
    }
    return out;
}

void ValueStore::parse(const QByteArray &bytes)
{
    std::lock_guard lock(m_mutex);
    m_items.clear();
    m_index.clear();
    const QString text = QString::fromUtf8(bytes);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        // A line without "=" is a name with an empty value, as a string list reads it.
        const QString name = unescapePart(eq < 0 ? line : line.left(eq));
        const QString value = eq < 0 ? QString() : unescapePart(line.mid(eq + 1));
        // If a name appears twice in a file, the later value replaces the earlier one, and the
        // pair keeps the first one's position.
        setLocked(name, value);
    }
}

QString ValueStore::get(const QString &name) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_index.constFind(name);
    return it == m_index.constEnd() ? QString() : m_items[*it].second;
}

void ValueStore::setLocked(const QString &name, const QString &value)
{
    // m_index holds positions in m_items, so both must always change together.
    const auto it = m_index.constFind(name);
    if (it != m_index.constEnd()) {
        m_items[*it].second = value;
        return;
    }
    m_index.insert(name, int(m_items.size()));
    m_items.emplace_back(name, value);
}

void ValueStore::set(const QString &name, const QString &value)
{
    std::lock_guard lock(m_mutex);
    setLocked(name, value);
}

int ValueStore::getInt(const QString &name) const
{
    // A missing or non-numeric value reads as 0.
    return strToIntDef(get(name), 0);
}

void ValueStore::setInt(const QString &name, int value)
{
    set(name, QString::number(value));
}

double ValueStore::getFloat(const QString &name) const
{
    return strToFloatDef(get(name), 0);
}

void ValueStore::setFloat(const QString &name, double value)
{
    set(name, floatToStrDot(value));
}

void ValueStore::removeAccountValues(int n)
{
    std::lock_guard lock(m_mutex);
    const QString prefix = QString::number(n);
    std::vector<std::pair<QString, QString>> kept;
    kept.reserve(m_items.size());
    for (auto &item : m_items) {
        // Example: for n = 3, "3.abc.x" and "3" are removed. "31.x" has the head "31" and is kept,
        // and so is "x3.y".
        const int dot = item.first.indexOf(QLatin1Char('.'));
        const QString head = dot < 0 ? item.first : item.first.left(dot);
        if (head != prefix)
            kept.push_back(std::move(item));
    }
    m_items = std::move(kept);
    // Removing items shifts positions, so the index is rebuilt from the kept list.
    m_index.clear();
    for (int i = 0; i < int(m_items.size()); ++i)
        m_index.insert(m_items[i].first, i);
}

void ValueStore::clear()
{
    std::lock_guard lock(m_mutex);
    m_items.clear();
    m_index.clear();
}

int ValueStore::count() const
{
    std::lock_guard lock(m_mutex);
    return int(m_items.size());
}

QString getStoredValue(const QString &name) { return ValueStore::instance().get(name); }
void setStoredValue(const QString &name, const QString &value) { ValueStore::instance().set(name, value); }
int getStoredInt(const QString &name) { return ValueStore::instance().getInt(name); }
void setStoredInt(const QString &name, int value) { ValueStore::instance().setInt(name, value); }
double getStoredFloat(const QString &name) { return ValueStore::instance().getFloat(name); }
void setStoredFloat(const QString &name, double value) { ValueStore::instance().setFloat(name, value); }
void removeAccountValues(int n) { ValueStore::instance().removeAccountValues(n); }
