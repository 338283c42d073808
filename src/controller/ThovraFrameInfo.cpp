/*
 * Reads and writes a tree of layout frame descriptions and finds frames in it by id. Each record
 * holds the frame's strings and six integers, followed by a list of child records; records are
 * always written in the version-2 form. Reading also accepts the older form, which has no version
 * tag and no alignment. Reading goes through readRecord, with limits on depth and count, into a
 * temporary tree that replaces this frame's contents only on success.
 */
#include "ThovraFrameInfo.h"

#include "Log.h"
#include "hovraValueStream.h"

namespace {
// The first string of every record written here; without it the record is of the older layout,
// where that string is the frame type and no alignment follows.
const QLatin1String kVersion2("V002");
// Limits on nesting and on the total frames read, so damaged data cannot recurse or allocate
// without bound.
constexpr int kMaxDepth = 64;
constexpr qsizetype kMaxFrames = 100000;
} // namespace

const ThovraFrameInfo *ThovraFrameInfo::getFrameById(int id) const
{
    const int wanted = id == -2 ? baseframeid : id;
    // Iterative, so a deep tree cannot exhaust the stack.
    std::vector<const ThovraFrameInfo *> stack{this};
    while (!stack.empty()) {
        const ThovraFrameInfo *f = stack.back();
        stack.pop_back();
        if (f->frameId == wanted)
            return f;
        // Children are pushed in reverse so they pop in order: a pre-order walk, parents before
        // children, where the first match wins.
        for (auto it = f->childeren.rbegin(); it != f->childeren.rend(); ++it)
            stack.push_back(it->get());
    }
    return nullptr;
}

qsizetype ThovraFrameInfo::treeSize() const
{
    qsizetype n = 1;
    for (const auto &c : childeren)
        n += c->treeSize();
    return n;
}

QString ThovraFrameInfo::layoutsFileName(int account)
{
    return accountCacheFile(QStringLiteral("layouts"), account);
}

void ThovraFrameInfo::SaveToWriter(TValueWriter &w) const
{
    // Always the version-2 layout; the integer order here matches v[0..5] in readRecord.
    w.writeString(kVersion2);
    w.writeString(frameType);
    w.writeString(framePt);
    w.writeInteger(baseframeid);
    w.writeInteger(framePv);
    w.writeInteger(framePm);
    w.writeInteger(frameId);
    w.writeInteger(frameTarget);
    w.writeInteger(framePage);
    w.writeString(frameAlign);
    w.writeListBegin();
    for (const auto &c : childeren)
        c->SaveToWriter(w);
    w.writeListEnd();
}

bool ThovraFrameInfo::readRecord(TValueReader &r, int depth, qsizetype &count)
{
    // count is shared across the whole read, so the cap holds for the tree, not for each level.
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
    baseframeid = v[0];
    framePv = v[1];
    framePm = v[2];
    frameId = v[3];
    frameTarget = v[4];
    framePage = v[5];
    // Older records carry no alignment and get "d".
    frameAlign = QStringLiteral("d");
    if (v2 && !r.readString(frameAlign))
        return false;
    if (!r.readListBegin())
        return false;
    // Existing children are dropped before reading, so reading into a frame already in use does
    // not append to it.
    childeren.clear();
    while (!r.nextIsEndOfList()) {
        if (r.failed() || r.atEnd()) {
            r.fail(QStringLiteral("unexpected end of data"));
            return false;
        }
        auto child = std::make_unique<ThovraFrameInfo>();
        // A child's failure aborts the whole read; children already attached live only in the
        // temporary tree that LoadFromReader discards.
        if (!child->readRecord(r, depth + 1, count))
            return false;
        childeren.push_back(std::move(child));
    }
    return r.readListEnd();
}

bool ThovraFrameInfo::LoadFromReader(TValueReader &r)
{
    // Reads into a temporary so a failure leaves this frame untouched; the fields are copied and
    // the children moved only after success.
    ThovraFrameInfo loaded;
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
    baseframeid = loaded.baseframeid;
    childeren = std::move(loaded.childeren);
    return true;
}

bool ThovraFrameInfo::SaveToFile(const QString &fn) const
{
    return saveObjectToCacheFile(*this, fn, "Layouts file");
}

bool ThovraFrameInfo::LoadFromFile(const QString &fn, QString *error)
{
    return loadObjectFromCacheFile(*this, fn, error);
}
