/*
 * Builds a tree of Frame widgets from FrameInfo. Split frames ("h" and "v") share their length
 * among their children, and page frames ("p") own a PageStack. setLayout must run first, because
 * it creates the stacks; initPages then fills them and doLayout sizes the tree from the top down.
 * Broadcast calls walk the tree depth first, handling sub-frames before the frame's own stack.
 */
#include "Frame.h"

#include "DelayedTask.h"
#include "FrameInfo.h"
#include "Layout.h"
#include "PageComponent.h"
#include "PageStack.h"

#include <optional>

Frame::Frame(QWidget *owner) : QWidget(owner)
{
    // Page stacks slide outside their frame; the frame clips them.
    setAttribute(Qt::WA_NoSystemBackground);
}

// Deleting a null pointer does nothing, so a frame that never got a stack is fine here.
Frame::~Frame()
{
    // The stack may sit in the layout's full view, outside this frame: it is still ours.
    delete page.data();
}

Frame *Frame::fromInfo(const FrameInfo &info, QWidget *owner)
{
    auto *f = new Frame(owner);
    // Copies only the FrameFields part of the info. The children are rebuilt as new Frames
    // parented to this frame, recursively.
    static_cast<FrameFields &>(*f) = info;
    for (const auto &c : info.children)
        f->children.push_back(fromInfo(*c, f));
    return f;
}

bool Frame::splits() const
{
    return frameType == QLatin1String("h") || frameType == QLatin1String("v");
}

void Frame::setLayout(Layout *l, QWidget *parent)
{
    layout = l;
    // Reparents only when a parent is given and differs from the current one.
    if (parent && parentWidget() != parent)
        setParent(parent);
    for (Frame *c : children)
        c->setLayout(l, this);
    // A stack is created only once; later calls keep the existing stack and its pages.
    if (frameType == QLatin1String("p") && !page && l) {
        page = new PageStack(this, l, l->getPageComponent(framePage));
        page->setGeometry(rect());
        page->show();
    }
}

void Frame::doLayout()
{
    if (frameType == QLatin1String("p")) {
        // A stack that has moved to the layout's full view is not resized to this frame.
        if (page && page->parentWidget() == this)
            page->setGeometry(rect());
    } else if (splits()) {
        // Lengths are handed out in three passes over the remaining length R: fixed ("x"), then
        // percentage ("p"), then the rest ("r"). For example, with L 1000 and children x 200, p
        // 30, r and r: x gets 200 (R 800), p gets 300 (R 500), the first r gets 500/2 = 250, and
        // the second gets 250/1 = 250.
        const bool h = frameType == QLatin1String("h");
        const int L = h ? width() : height();
        const int cross = h ? height() : width();
        int R = L;
        int C = 0;
        const int total = int(children.size());
        std::vector<std::optional<int>> length(children.size());
        std::vector<bool> handled(children.size(), false);
        auto give = [&](size_t i, std::optional<int> len) {
            Frame *c = children[i];
            handled[i] = true;
            length[i] = len;
            // A child is shown and told willShow only when it was hidden before, and hidden and
            // told willHide only when it was visible; unchanged children get no calls.
            if (len) {
                R -= *len;
                if (c->isHidden()) {
                    c->show();
                    c->willShow();
                }
            } else if (!c->isHidden()) {
                c->hide();
                c->willHide();
            }
        };
        for (size_t i = 0; i < children.size(); ++i) {
            const Frame *c = children[i];
            if (c->framePt != QLatin1String("x"))
                continue;
            ++C;
            // A fixed child needs its minimum to be below what is left, otherwise it is hidden; it
            // gets its value capped at R.
            give(i, c->framePm < R ? std::optional<int>(c->framePv >= R ? R : c->framePv) : std::nullopt);
        }
        for (size_t i = 0; i < children.size(); ++i) {
            const Frame *c = children[i];
            if (c->framePt != QLatin1String("p"))
                continue;
            ++C;
            // Multiplies in 64 bits so a large length times the percentage cannot overflow int.
            const int want = int(qint64(L) * c->framePv / 100);
            give(i, c->framePm < R ? std::optional<int>(want >= R ? R : want) : std::nullopt);
        }
        for (size_t i = 0; i < children.size(); ++i) {
            const Frame *c = children[i];
            if (c->framePt != QLatin1String("r"))
                continue;
            // The share is computed before ++C, so it counts this child among those still waiting
            // for a length.
            const int share = total - C > 0 ? R / (total - C) : R;
            ++C;
            give(i, c->framePm < share ? std::optional<int>(share) : std::nullopt);
        }
        // Docking: the most-left (top) frames first, then the left (top) ones; from the other end
        // the most-right (bottom) frames, then the right (bottom) ones, each group in list order.
        const QString mostStart = h ? QStringLiteral("ml") : QStringLiteral("mt");
        const QString mostEnd = h ? QStringLiteral("mr") : QStringLiteral("mb");
        const QString end = h ? QStringLiteral("r") : QStringLiteral("b");
        int from = 0, to = L;
        auto place = [&](Frame *c, int len, bool atEnd) {
            // Start-side frames advance from the top or left, while end-side frames are stacked
            // backwards from the far end.
            const int pos = atEnd ? (to -= len) : from;
            if (!atEnd)
                from += len;
            c->setGeometry(h ? QRect(pos, 0, len, cross) : QRect(0, pos, cross, len));
        };
        auto lengthOf = [&](size_t i) -> std::optional<int> {
            Frame *c = children[i];
            if (c->isHidden())
                return std::nullopt;
            if (handled[i])
                return length[i];
            // Children that no pass handled keep their current length along the split.
            return h ? c->width() : c->height();
        };
        for (int group = 0; group < 4; ++group)
            for (size_t i = 0; i < children.size(); ++i) {
                Frame *c = children[i];
                const bool isMostStart = c->frameAlign == mostStart;
                const bool isMostEnd = c->frameAlign == mostEnd;
                const bool isEnd = c->frameAlign == end;
                // Any other alignment, including an empty one, is placed from the start, in the
                // second group.
                const bool isStart = !isMostStart && !isMostEnd && !isEnd;
                const bool inGroup = (group == 0 && isMostStart) || (group == 1 && isStart) ||
                                     (group == 2 && isMostEnd) || (group == 3 && isEnd);
                if (const auto len = lengthOf(i); inGroup && len)
                    place(c, *len, group >= 2);
            }
    }
    // Children that were moved elsewhere are taken back, and each child lays itself out only after
    // its own geometry has been set.
    for (Frame *c : children) {
        if (c->parentWidget() != this)
            c->setParent(this);
        c->doLayout();
    }
}

Frame *Frame::getFrameById(int id)
{
    // -2 stands for this frame's baseFrameId.
    if (id == -2)
        id = baseFrameId;
    if (frameId == id)
        return this;
    for (Frame *c : children)
        if (Frame *f = c->getFrameById(id))
            return f;
    return nullptr;
}

Frame *Frame::getFirstVisibleFrame()
{
    // A hidden frame hides its whole subtree from this search.
    if (isHidden())
        return nullptr;
    if (frameType == QLatin1String("p"))
        return this;
    for (Frame *c : children)
        if (Frame *f = c->getFirstVisibleFrame())
            return f;
    return nullptr;
}

PageStack *Frame::findFirstPages()
{
    // Returns the stack of the first page frame in depth-first order, whether it is visible or
    // not, and even if that stack is null.
    if (frameType == QLatin1String("p"))
        return page;
    for (Frame *c : children)
        if (PageStack *p = c->findFirstPages())
            return p;
    return nullptr;
}

bool Frame::hasMultipleFrames() const
{
    if (frameType == QLatin1String("p"))
        return false;
    int shown = 0;
    // Counts only direct children that are not hidden.
    for (const Frame *c : children)
        shown += c->isHidden() ? 0 : 1;
    return shown > 1;
}

bool Frame::isVis() const
{
    if (isHidden() || !parentWidget())
        return false;
    const auto *parentFrame = qobject_cast<const Frame *>(parentWidget());
    // Visible only if every Frame above it is visible; the first parent that is not a Frame ends
    // the walk.
    return !parentFrame || parentFrame->isVis();
}

void Frame::initPages()
{
    if (frameType == QLatin1String("p") && framePage >= 0 && layout && page)
        if (PageComponent *root = layout->mainPageComponent) {
            const auto path = root->findPage(framePage, 0, 20);
            // An empty path means the page was not found, and the stack is then left as it was.
            if (!path.empty())
                page->pushPage(path.back(), true);
        }
    for (Frame *c : children)
        c->initPages();
}

void Frame::gotoPage(PageComponent *pc, PageStack *sender)
{
    // Pending delayed tasks are cancelled before the new page is pushed.
    cancelAllDelayed();
    // The second argument is true unless the request came from this frame's own stack.
    if (page)
        page->pushPage(pc, sender != page);
}

// Depth-first into the sub-frames, then the own stack.
#define HOVRA_BROADCAST(call)                                                                                           \
    for (Frame *c : children)                                                                                   \
        c->call;                                                                                                       \
    if (frameType == QLatin1String("p") && page)                                                                       \
        page->call;

void Frame::processStatusData(const QString &S) { HOVRA_BROADCAST(processStatusData(S)) }
void Frame::refreshValues(QObject *Sender) { HOVRA_BROADCAST(refreshValues(Sender)) }
void Frame::refreshImages() { HOVRA_BROADCAST(refreshImages()) }
void Frame::iconsVisibilityUpdate() { HOVRA_BROADCAST(iconsVisibilityUpdate()) }
void Frame::doLayoutE() { HOVRA_BROADCAST(doLayoutE()) }

#undef HOVRA_BROADCAST

void Frame::rescale()
{
    // Children rescale first; then the own stack rescales, takes this frame's rectangle if it
    // still lives here, and lays itself out again.
    for (Frame *c : children)
        c->rescale();
    if (frameType == QLatin1String("p") && page) {
        page->rescale();
        if (page->parentWidget() == this)
            page->setGeometry(rect());
        page->doLayout();
    }
}

template<typename F> void Frame::toSubOrOwn(F f)
{
    // A split frame reaches every child, hidden ones included; a page frame reaches its stack; any
    // other frame does nothing.
    if (splits()) {
        for (Frame *c : children)
            f(*c);
    } else if (frameType == QLatin1String("p") && page) {
        f(*page);
    }
}

void Frame::willShow()
{
    // Unlike toSubOrOwn, this skips hidden children, so frames that are not shown get no willShow.
    if (splits()) {
        for (Frame *c : children)
            if (!c->isHidden())
                c->willShow();
    } else if (frameType == QLatin1String("p") && page) {
        page->willShow();
    }
}

void Frame::willHide() { toSubOrOwn([](auto &x) { x.willHide(); }); }
void Frame::hideWebsites() { toSubOrOwn([](auto &x) { x.hideWebsites(); }); }
void Frame::showWebsites() { toSubOrOwn([](auto &x) { x.showWebsites(); }); }
void Frame::pauseDemoVideo() { toSubOrOwn([](auto &x) { x.pauseDemoVideo(); }); }
void Frame::showDemoVideo() { toSubOrOwn([](auto &x) { x.showDemoVideo(); }); }
