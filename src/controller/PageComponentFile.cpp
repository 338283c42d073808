// The components file: the page tree as a value stream in a zlib file.
#include "Dialogs.h"
#include "Log.h"
#include "PageComponent.h"
#include "ValueStream.h"

#include <QDir>
#include <QFile>

namespace {
// Stored name: the header of the components.N.xcf files.
const QString kHeader = QStringLiteral("hovraComponentFileVersion 2");
const QLatin1String kHeaderStart("hovraComponentFileVersion");
const QLatin1String kBackReference("linkedpage");

// Trees nest a handful of levels (root, section, page, section, cell); deeper files are damaged.
constexpr int kMaxDepth = 64;
// No tree holds more nodes than this; copies made for back-references count too.
constexpr qsizetype kMaxNodes = 500000;
// Back-references may add at most this many nodes beyond the records the file holds, so a
// small file cannot grow into a huge tree by naming one node over and over.
constexpr qsizetype kCopySlack = 4096;
} // namespace

class ComponentFileReader
{
public:
    ComponentFileReader(ValueReader &r, int version) : m_r(r), m_version(version) {}

    // Reads one node record into node (which is not a back-reference); firstText, when set,
    // is the node's name already read.
    bool readNode(PageComponent &node, int depth, const QString *firstText)
    {
        if (depth > kMaxDepth)
            return fail(QStringLiteral("components nested too deeply"));
        QString name;
        if (firstText)
            name = *firstText;
        else if (!m_r.readString(name))
            return false;
        QString type;
        if (!m_r.readString(type))
            return false;
        if (name.isEmpty() && type == kBackReference)
            return fail(QStringLiteral("back-reference where a node must stand"));
        return readRest(node, name, type, depth);
    }

    bool failed() const { return m_r.failed(); }

private:
    bool fail(const QString &why)
    {
        m_r.fail(why);
        return false;
    }

    bool readRest(PageComponent &node, const QString &name, const QString &type, int depth)
    {
        if (++m_records + m_copies > kMaxNodes)
            return fail(QStringLiteral("too many components"));
        const size_t position = m_written.size();
        m_written.push_back(&node);
        m_complete.push_back(false);
        node.Name = name;
        node.cType = type;
        if (!m_r.readString(node.statusGroup) || !m_r.readString(node.sendGroup) || !m_r.readString(node.value) ||
            !m_r.readString(node.extra))
            return false;
        if (m_version >= 2) {
            qint32 iex = 0;
            if (!m_r.readString(node.extraraw) || !m_r.readInteger(iex))
                return false;
            node.iex = iex;
        }
        if (!m_r.readListBegin())
            return false;
        while (!m_r.nextIsEndOfList()) {
            if (m_r.failed() || m_r.atEnd())
                return fail(QStringLiteral("unexpected end of data"));
            std::unique_ptr<PageComponent> child;
            if (!readChild(child, depth + 1))
                return false;
            node.children.push_back(std::move(child));
        }
        if (!m_r.readListEnd())
            return false;
        node.init();
        m_complete[position] = true;
        return true;
    }

    bool readChild(std::unique_ptr<PageComponent> &child, int depth)
    {
        if (depth > kMaxDepth)
            return fail(QStringLiteral("components nested too deeply"));
        QString name, type;
        if (!m_r.readString(name) || !m_r.readString(type))
            return false;
        if (name.isEmpty() && type == kBackReference) {
            qint32 pos = -1;
            if (!m_r.readInteger(pos))
                return false;
            // The node named was written before. It stays where it is; this place gets a
            // copy of its own, so no node is ever owned twice. A node that is not finished
            // yet (an ancestor of this place) would make the tree contain itself.
            if (pos < 0 || size_t(pos) >= m_written.size() || !m_complete[size_t(pos)])
                return fail(QStringLiteral("back-reference to a node that is not complete"));
            const PageComponent *named = m_written[size_t(pos)];
            const qsizetype size = named->treeSize();
            if (m_copies + size > m_records + kCopySlack || m_records + m_copies + size > kMaxNodes)
                return fail(QStringLiteral("too many components"));
            m_copies += size;
            child = named->clone();
            return true;
        }
        child = std::make_unique<PageComponent>();
        return readRest(*child, name, type, depth);
    }

    ValueReader &m_r;
    int m_version;
    std::vector<const PageComponent *> m_written; // in read order, for back-references
    std::vector<bool> m_complete;
    qsizetype m_records = 0;
    qsizetype m_copies = 0;
};

QString PageComponent::componentsFileName(int account)
{
    return accountCacheFile(QStringLiteral("components"), account);
}

namespace {
void writeNode(ValueWriter &w, const PageComponent &n)
{
    w.writeString(n.Name);
    w.writeString(n.cType);
    w.writeString(n.statusGroup);
    w.writeString(n.sendGroup);
    w.writeString(n.value);
    w.writeString(n.extra);
    w.writeString(n.extraraw);
    w.writeInteger(n.iex);
    w.writeListBegin();
    for (const auto &c : n.children)
        writeNode(w, *c);
    w.writeListEnd();
}
} // namespace

void PageComponent::saveToWriter(ValueWriter &w) const
{
    // The tree owns every node once, so no node is written twice and no back-reference
    // is needed; the reader still understands them.
    w.writeString(kHeader);
    writeNode(w, *this);
}

bool PageComponent::loadFromReader(ValueReader &r)
{
    QString first;
    if (!r.readString(first))
        return false;
    int version = 1;
    const bool hasHeader = first.startsWith(kHeaderStart);
    if (hasHeader) {
        bool ok = false;
        version = first.mid(26).trimmed().toInt(&ok);
        if (!ok || version < 1 || version > 2) {
            r.fail(QStringLiteral("unsupported version"));
            return false;
        }
    }
    PageComponent loaded;
    ComponentFileReader reader(r, version);
    if (!reader.readNode(loaded, 0, hasHeader ? nullptr : &first))
        return false;
    copyFrom(loaded);
    children = std::move(loaded.children);
    return true;
}

bool PageComponent::saveToFile(const QString &fn) const
{
    ValueWriter w;
    saveToWriter(w);
    QString why;
    if (!writeCacheFile(fn, w.data(), &why)) {
        writeLog(QStringLiteral("Components file not written: ") + why);
        showWarning(QStringLiteral("Could not write local components file."));
        return false;
    }
    return true;
}

bool PageComponent::loadFromFile(const QString &fn, QString *error)
{
    // A missing file leaves the node as it is (not even re-initialised).
    if (!QFile::exists(fn))
        return true;
    if (!loadObjectFromCacheFile(*this, fn, error))
        return false;
    init();
    return true;
}
