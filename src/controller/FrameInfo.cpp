/*
 * Finds frames in a FrameInfo tree, and writes and reads the tree as a stream of values for the
 * account's layouts cache file. saveToWriter writes each frame's fields and then its children as a
 * nested list. readRecord reads the same shape back and also accepts records that lack the version
 * marker. loadFromReader reads into a scratch tree and moves the result in only on success. File
 * access goes through the shared cache-file helpers.
 */
#include "FrameInfo.h"

#include "Log.h"
#include "ValueStream.h"

namespace {
// Written first in every saved record. When a record's first string differs from this, the record
// has no marker and that string is its type.
const QLatin1String kVersion2("V002");
constexpr int kMaxDepth = 64;
constexpr qsizetype kMaxFrames = 100000;
} // namespace

const FrameInfo *FrameInfo::getFrameById(int id) const
{
    // -2 is resolved against the frame the search starts from, not against each frame visited.
    const int wanted = id == -2 ? baseFrameId : id;
    // Iterative, so a deep tree cannot exhaust the stack.
    std::vector<const FrameInfo *> stack{this};
    while (!stack.empty()) {
        const FrameInfo *f = stack.back();
        stack.pop_back();
        if (f->frameId == wanted)
            return f;
        // Children are pushed in reverse so the first child is popped next. This gives the same
        // order as a recursive pre-order walk.
        for (auto it = f->children.rbegin(); it != f->children.rend(); ++it)
            stack.push_back(it->get());
    }
    return nullptr;
}

qsizetype FrameInfo::treeSize() const
{
    // Counts this frame and all its descendants by recursion. Unlike getFrameById, this uses the
    // call stack for each level.
    qsizetype n = 1;
    for (const auto &c : children)
        n += c->treeSize();
    return n;
}

QString FrameInfo::layoutsFileName(int account)
{
    return accountCacheFile(QStringLiteral("layouts"), account);
}

void FrameInfo::saveToWriter(ValueWriter &w) const
{
    w.writeString(kVersion2);
    w.writeString(frameType);
    w.writeString(framePt);
    w.writeInteger(baseFrameId);
    w.writeInteger(framePv);
    w.writeInteger(framePm);
    w.writeInteger(frameId);
    w.writeInteger(frameTarget);
    w.writeInteger(framePage);
    w.writeString(frameAlign);
    w.writeListBegin();
    for (const auto &c : children)
        c->saveToWriter(w);
    w.writeListEnd();
}

bool FrameInfo::readRecord(ValueReader &r, int depth, qsizetype &count)
{
    // count is shared by the whole read, so the limit applies to frames in the entire tree, not
    // per level. depth is 0 at the root, so at most 65 levels are read.
    if (depth > kMaxDepth || ++count > kMaxFrames) {
        r.fail(QStringLiteral("layout too large"));
        return false;
    }
    QString first;
    if (!r.readString(first))
        return false;
    const bool v2 = first == kVersion2;
    if (v2) {
        if (!r.readString(frameType))
            return false;
    } else {
        frameType = first;
    }
    qint32 v[6] = {};
    if (!r.readString(framePt))
        return false;
    for (qint32 &x : v)
        if (!r.readInteger(x))
            return false;
    baseFrameId = v[0];
    framePv = v[1];
    framePm = v[2];
    frameId = v[3];
    frameTarget = v[4];
    framePage = v[5];
    // Records without the marker carry no align string and keep this default.
    frameAlign = QStringLiteral("d");
    if (v2 && !r.readString(frameAlign))
        return false;
    if (!r.readListBegin())
        return false;
    children.clear();
    while (!r.nextIsEndOfList()) {
        // Stops the loop when a failed or exhausted reader keeps reporting that no list end
        // follows.
        if (r.failed() || r.atEnd()) {
            r.fail(QStringLiteral("unexpected end of data"));
            return false;
        }
        auto child = std::make_unique<FrameInfo>();
        if (!child->readRecord(r, depth + 1, count))
            return false;
        children.push_back(std::move(child));
    }
    return r.readListEnd();
}

bool FrameInfo::loadFromReader(ValueReader &r)
{
    FrameInfo loaded;
    qsizetype count = 0;
    if (!loaded.readRecord(r, 0, count))
        return false;
    frameAlign = loaded.frameAlign;
    frameType = loaded.frameType;
    framePt = loaded.framePt;
    framePv = loaded.framePv;
    framePm = loaded.framePm;
    frameId = loaded.frameId;
    frameTarget = loaded.frameTarget;
    framePage = loaded.framePage;
    baseFrameId = loaded.baseFrameId;
    children = std::move(loaded.children);
    return true;
}

bool FrameInfo::saveToFile(const QString &fn) const
{
    return saveObjectToCacheFile(*this, fn, "Layouts file");
}

bool FrameInfo::loadFromFile(const QString &fn, QString *error)
{
    return loadObjectFromCacheFile(*this, fn, error);
}
