/*
 * Builds and lays out a tree of frame widgets from a frame description. Split frames ("h" or "v")
 * divide their length among sub-frames and dock them along the axis, while page frames ("p") own
 * one page stack that fills them. setLayout must follow fromInfo, because it records the layout
 * and creates the stacks that InitPages and doLayout rely on. Most other methods walk the tree
 * depth-first, either forwarding a call or returning the first match in list order.
 */
#include "ThovraFrame.h"

#include "TaskDelayed.h"
#include "ThovraFrameInfo.h"
#include "ThovraLayout.h"
#include "ThovraPageComponent.h"
#include "ThovraPages.h"

#include <optional>

ThovraFrame::ThovraFrame(QWidget *owner) : QWidget(owner)
{
    // Page stacks slide outside their frame; the frame clips them.
    setAttribute(Qt::WA_NoSystemBackground);
}

ThovraFrame::~ThovraFrame()
{
    // The stack may sit in the layout's full view, outside this frame: it is still ours.
    delete page.data();
}

// Copies only the ThovraFrameFields part of info onto the new frame. Each described sub-frame is
// then built recursively with this frame as its Qt parent, so childeren keeps description order.
ThovraFrame *ThovraFrame::fromInfo(const ThovraFrameInfo &info, QWidget *owner)
{
    auto *f = new ThovraFrame(owner);
    static_cast<ThovraFrameFields &>(*f) = info;
    for (const auto &c : info.childeren)
        f->childeren.push_back(fromInfo(*c, f));
    return f;
}

bool ThovraFrame::splits() const
{
    return frameType == QLatin1String("h") || frameType == QLatin1String("v");
}

// Records the layout in the whole subtree. A "p" frame creates its stack only once and only with a
// non-null layout, resolving framePage through getPageComponent; a later call keeps the existing
// stack.
void ThovraFrame::setLayout(ThovraLayout *l, QWidget *parent)
{
    layout = l;
    if (parent && parentWidget() != parent)
        setParent(parent);
    for (ThovraFrame *c : childeren)
        c->setLayout(l, this);
    if (frameType == QLatin1String("p") && !page && l) {
        page = new ThovraPages(this, l, l->getPageComponent(framePage));
        page->setGeometry(rect());
        page->show();
    }
}

// For a split frame, three passes take lengths from the remaining R: fixed "x" first, then percent
// "p", then rest "r". A child whose framePm is not below the length it would get from what is left
// is hidden.
void ThovraFrame::doLayout()
{
    if (frameType == QLatin1String("p")) {
        // A stack lifted into the layout's full view keeps its own geometry.
        if (page && page->parentWidget() == this)
            page->setGeometry(rect());
    } else if (splits()) {
        const bool h = frameType == QLatin1String("h");
        const int L = h ? width() : height();
        const int cross = h ? height() : width();
        int R = L;
        int C = 0;
        const int total = int(childeren.size());
        std::vector<std::optional<int>> length(childeren.size());
        std::vector<bool> handled(childeren.size(), false);
        // Sends willShow only on a hidden-to-shown change and willHide only on the reverse, so
        // repeated layouts send no duplicate notices.
        auto give = [&](size_t i, std::optional<int> len) {
            ThovraFrame *c = childeren[i];
            handled[i] = true;
            length[i] = len;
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
        for (size_t i = 0; i < childeren.size(); ++i) {
            const ThovraFrame *c = childeren[i];
            if (c->framePt != QLatin1String("x"))
                continue;
            ++C;
            give(i, c->framePm < R ? std::optional<int>(c->framePv >= R ? R : c->framePv) : std::nullopt);
        }
        for (size_t i = 0; i < childeren.size(); ++i) {
            const ThovraFrame *c = childeren[i];
            if (c->framePt != QLatin1String("p"))
                continue;
            ++C;
            // This is a percentage of the full length L, not of R; the qint64 product keeps L *
            // framePv from overflowing int.
            const int want = int(qint64(L) * c->framePv / 100);
            give(i, c->framePm < R ? std::optional<int>(want >= R ? R : want) : std::nullopt);
        }
        for (size_t i = 0; i < childeren.size(); ++i) {
            const ThovraFrame *c = childeren[i];
            if (c->framePt != QLatin1String("r"))
                continue;
            // The rest is split evenly over the children not yet counted in C. Example: L=1000
            // with x(200), p(30%) and two r. R is 500 after the first two passes, so the first r
            // gets 500/2=250 and the second gets 250/1=250.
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
        auto place = [&](ThovraFrame *c, int len, bool atEnd) {
            const int pos = atEnd ? (to -= len) : from;
            if (!atEnd)
                from += len;
            c->setGeometry(h ? QRect(pos, 0, len, cross) : QRect(0, pos, cross, len));
        };
        // A child of any other kind was never given a length, so it keeps its current width or
        // height.
        auto lengthOf = [&](size_t i) -> std::optional<int> {
            ThovraFrame *c = childeren[i];
            if (c->isHidden())
                return std::nullopt;
            if (handled[i])
                return length[i];
            return h ? c->width() : c->height();
        };
        // Example, horizontal with L=1000: "ml" 100, "l" 200 and "r" 300 land at 0-100, 100-300
        // and 700-1000, and 300-700 stays uncovered. Any align other than this axis's three names,
        // such as "r" in a vertical split, docks from the start.
        for (int group = 0; group < 4; ++group)
            for (size_t i = 0; i < childeren.size(); ++i) {
                ThovraFrame *c = childeren[i];
                const bool isMostStart = c->frameAlign == mostStart;
                const bool isMostEnd = c->frameAlign == mostEnd;
                const bool isEnd = c->frameAlign == end;
                const bool isStart = !isMostStart && !isMostEnd && !isEnd;
                const bool inGroup = (group == 0 && isMostStart) || (group == 1 && isStart) ||
                                     (group == 2 && isMostEnd) || (group == 3 && isEnd);
                if (const auto len = lengthOf(i); inGroup && len)
                    place(c, *len, group >= 2);
            }
    }
    // Runs for every kind of frame. A sub-frame parented elsewhere is taken back before it lays
    // itself out.
    for (ThovraFrame *c : childeren) {
        if (c->parentWidget() != this)
            c->setParent(this);
        c->doLayout();
    }
}

// Preorder search for a matching frameId. -2 becomes this frame's baseframeid before the
// sub-frames are searched with it.
ThovraFrame *ThovraFrame::getFrameById(int id)
{
    if (id == -2)
        id = baseframeid;
    if (frameId == id)
        return this;
    for (ThovraFrame *c : childeren)
        if (ThovraFrame *f = c->getFrameById(id))
            return f;
    return nullptr;
}

// A hidden subtree is skipped as a whole. A "p" frame is returned even when its stack was never
// created.
ThovraFrame *ThovraFrame::getFirstVisibleFrame()
{
    if (isHidden())
        return nullptr;
    if (frameType == QLatin1String("p"))
        return this;
    for (ThovraFrame *c : childeren)
        if (ThovraFrame *f = c->getFirstVisibleFrame())
            return f;
    return nullptr;
}

ThovraPages *ThovraFrame::findFirstPages()
{
    if (frameType == QLatin1String("p"))
        return page;
    for (ThovraFrame *c : childeren)
        if (ThovraPages *p = c->findFirstPages())
            return p;
    return nullptr;
}

// Counts only shown direct sub-frames, so a root with one shown child that itself splits answers
// false.
bool ThovraFrame::hasMultipleFrames() const
{
    if (frameType == QLatin1String("p"))
        return false;
    int shown = 0;
    for (const ThovraFrame *c : childeren)
        shown += c->isHidden() ? 0 : 1;
    return shown > 1;
}

// True only while this frame and every enclosing frame are shown. The climb stops at the first
// parent that is not a frame, and a frame without a parent counts as not visible.
bool ThovraFrame::isVis() const
{
    if (isHidden() || !parentWidget())
        return false;
    const auto *parentFrame = qobject_cast<const ThovraFrame *>(parentWidget());
    return !parentFrame || parentFrame->isVis();
}

void ThovraFrame::InitPages()
{
    if (frameType == QLatin1String("p") && framePage >= 0 && layout && page)
        if (ThovraPageComponent *root = layout->MainPageComponent) {
            const auto path = root->findPage(framePage, 0, 20);
            if (!path.empty())
                page->PushPage(path.back(), true);
        }
    for (ThovraFrame *c : childeren)
        c->InitPages();
}

void ThovraFrame::gotoPage(ThovraPageComponent *pc, ThovraPages *sender)
{
    // Runs before every push, even when there is no stack. The second PushPage argument is true
    // unless the request came from this frame's own stack.
    cancelAllDelayed();
    if (page)
        page->PushPage(pc, sender != page);
}

// Depth-first into the sub-frames, then the own stack.
#define HOVRA_BROADCAST(call)                                                                                           \
    for (ThovraFrame *c : childeren)                                                                                   \
        c->call;                                                                                                       \
    if (frameType == QLatin1String("p") && page)                                                                       \
        page->call;

// Only "p" frames forward to a stack; the sub-frame loop runs for every kind of frame.
void ThovraFrame::processStatusData(const QString &S) { HOVRA_BROADCAST(processStatusData(S)) }
void ThovraFrame::RefreshValues(QObject *Sender) { HOVRA_BROADCAST(RefreshValues(Sender)) }
void ThovraFrame::RefreshImages() { HOVRA_BROADCAST(RefreshImages()) }
void ThovraFrame::iconsVisibilityUpdate() { HOVRA_BROADCAST(iconsVisibilityUpdate()) }
void ThovraFrame::doLayoutE() { HOVRA_BROADCAST(doLayoutE()) }

#undef HOVRA_BROADCAST

// The stack is rescaled and laid out even while lifted, but it gets this frame's rectangle only
// while it is still parented here.
void ThovraFrame::Rescale()
{
    for (ThovraFrame *c : childeren)
        c->Rescale();
    if (frameType == QLatin1String("p") && page) {
        page->rescale();
        if (page->parentWidget() == this)
            page->setGeometry(rect());
        page->doLayout();
    }
}

// Unlike the broadcasts, a split frame reaches only its sub-frames and a "p" frame only its stack;
// any other kind does nothing.
template<typename F> void ThovraFrame::toSubOrOwn(F f)
{
    if (splits()) {
        for (ThovraFrame *c : childeren)
            f(*c);
    } else if (frameType == QLatin1String("p") && page) {
        f(*page);
    }
}

// Skips hidden sub-frames, which get willShow from doLayout when they are shown again; willHide
// visits them all.
void ThovraFrame::willShow()
{
    if (splits()) {
        for (ThovraFrame *c : childeren)
            if (!c->isHidden())
                c->willShow();
    } else if (frameType == QLatin1String("p") && page) {
        page->willShow();
    }
}

void ThovraFrame::willHide() { toSubOrOwn([](auto &x) { x.willHide(); }); }
void ThovraFrame::HideWebsites() { toSubOrOwn([](auto &x) { x.HideWebsites(); }); }
void ThovraFrame::ShowWebsites() { toSubOrOwn([](auto &x) { x.ShowWebsites(); }); }
void ThovraFrame::pauseDemoVideo() { toSubOrOwn([](auto &x) { x.pauseDemoVideo(); }); }
void ThovraFrame::showDemoVideo() { toSubOrOwn([](auto &x) { x.showDemoVideo(); }); }
