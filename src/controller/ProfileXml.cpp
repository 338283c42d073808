/*
 * Parses a profile's XML configuration document in two stages. walkDocument streams the XML,
 * gathers each recognised element's own text or the text of its named direct children into an
 * Element, and hands the Elements over in start-tag order. ProfileBuilder turns them into numbered
 * pages of cells, a frame tree, alerts, pictures and scalar settings. Only after the whole walk
 * succeeds does finish() link subpage cells and put the pages under a root page, and only then is
 * the caller's result replaced. The file also splits the profile list answer, writes and reads the
 * account's cache files, and copies document settings onto an account.
 */
#include "ProfileXml.h"

#include "Log.h"
#include "ValueStore.h"
#include "Helpers.h"

#include <QXmlStreamReader>
#include <array>
#include <deque>

namespace {

// Page numbers above this are not supported (each missing page below a number becomes a
// placeholder, so an absurd number must not allocate thousands of pages).
constexpr int kMaxPageNumber = 10000;
// Larger documents are refused: the cache reader refuses trees beyond this size too.
constexpr qsizetype kMaxComponents = 400000;
// Cap on frame elements in one document; frame() fails the parse on the first one beyond it.
constexpr qsizetype kMaxFrames = 100000;
// Deepest frame list allowed: a list made by frames() sits one level below the frame it hangs on,
// and frames() refuses any level above this.
constexpr int kMaxFrameDepth = 60;
// Elements whose text is being gathered at one time; only absurd nesting reaches this.
constexpr int kMaxCollectors = 32;

// What a recognised element is taken as; None marks every other tag name, which walkDocument uses
// only as a possible child value or ignores.
enum class Kind : quint8 {
    None,
    Beta,
    SemSetup,
    DisableSem,
    ReturnPage,
    ReturnPageTime,
    StartPage,
    Md5,
    DesignPref,
    Component,
    Frame,
    Frames,
    Alert,
    LImage,
};

struct Named
{
    const char *name;
    Kind kind;
};

// kindOf compares tag names exactly and case-sensitively, scanning these 13 entries in order.
constexpr Named kElements[] = {
    {"component", Kind::Component}, {"frame", Kind::Frame},
    {"frames", Kind::Frames},       {"alert", Kind::Alert},
    {"limage", Kind::LImage},       {"beta", Kind::Beta},
    {"semsetup", Kind::SemSetup},   {"disablesem", Kind::DisableSem},
    {"returnpage", Kind::ReturnPage}, {"returnpagetime", Kind::ReturnPageTime},
    {"startpage", Kind::StartPage}, {"md5", Kind::Md5},
    {"design_pref", Kind::DesignPref},
};

// Child values of the elements whose values sit in child elements.
enum ComponentSlot { CPage, COrder, CType, CDesc, CStatus, CSend, CValue, CExtra, CRawExtra, CIex, CCount };
// Each table lists child tag names in the order of its slot enum, so a name's index is its slot;
// e.g. "desc" is index 3, which is CDesc.
constexpr const char *kComponentChildren[] = {"page",  "order", "type",  "desc",     "statusgroup",
                                              "sendgroup", "value", "extra", "rawextra", "iex"};
enum FrameSlot { FType, FBase, FPt, FPv, FPm, FId, FTarget, FPage, FAlign, FCount };
constexpr const char *kFrameChildren[] = {"type", "baseframeid", "pt", "pv", "pm", "id", "target", "page", "align"};
enum AlertSlot { AService, AName, AMessage, ASound, AConnect, AGoto, AMaxEvery, ACount };
constexpr const char *kAlertChildren[] = {"alertservice", "alertname",     "alertmessage", "alertsound",
                                          "alertconnect", "alertgotopage", "alertmaxevery"};
enum ImageSlot { IId, IVersion, IProfile, IType, ILocalName, IURL, ICount };
constexpr const char *kImageChildren[] = {"limageID",   "limageVersion",  "limageProfile",
                                          "limageType", "limageLocalName", "limageURL"};
// Size of Element::values: it must be at least the largest slot count (CCount, 10) and at most 16,
// because presence bits sit in a quint16.
constexpr int kMaxSlots = 10;

Kind kindOf(QStringView name)
{
    for (const Named &n : kElements)
        if (name == QLatin1String(n.name))
            return n.kind;
    return Kind::None;
}

// Returns the index of name in a child table, or -1 when absent; N comes from the array itself, so
// the loop bound always matches the table.
template <size_t N>
int slotIn(const char *const (&names)[N], QStringView name)
{
    for (size_t i = 0; i < N; ++i)
        if (name == QLatin1String(names[i]))
            return int(i);
    return -1;
}

// Kinds without child values give -1, so no child tag ever gathers text for them.
int slotOf(Kind k, QStringView name)
{
    switch (k) {
    case Kind::Component: return slotIn(kComponentChildren, name);
    case Kind::Frame: return slotIn(kFrameChildren, name);
    case Kind::Alert: return slotIn(kAlertChildren, name);
    case Kind::LImage: return slotIn(kImageChildren, name);
    default: return -1;
    }
}

// The other kinds are either pure flags (beta, semsetup, disablesem, frames) or carry their own
// text.
bool hasChildValues(Kind k)
{
    return k == Kind::Component || k == Kind::Frame || k == Kind::Alert || k == Kind::LImage;
}

// These kinds gather their own text through a collector with slot -1.
bool hasOwnValue(Kind k)
{
    return k == Kind::ReturnPage || k == Kind::ReturnPageTime || k == Kind::StartPage || k == Kind::Md5 ||
           k == Kind::DesignPref;
}

// One recognised element, in document order of its start: what the walk hands to the builder.
struct Element
{
    Kind kind = Kind::None;
    quint16 present = 0; // bit per slot: the child was there
    QString own;         // the element's own text
    // Holds text only for slots whose bit is set in present; the other slots stay empty strings.
    std::array<QString, kMaxSlots> values;
};

// Reads the recognised elements of the document and hands each to handle in the order of
// their start tags, as soon as it and every element started before it are complete (so a
// flat document never holds more than one element). Returns false when the document is not
// well-formed or handle refused an element.
// (No element name is both a child value and a recognised element, so an open tag gathers
// text for at most one purpose.)
template <typename Handler>
bool walkDocument(const QString &xml, Handler &&handle, QString &error)
{
    // readNext moves one token at a time; a malformed document ends the loop with hasError set.
    QXmlStreamReader reader(xml);
    // Elements started but not yet handed over; element k sits at k - base.
    std::deque<Element> pending;
    // Parallel to pending: whether element k's end tag has been seen.
    std::deque<bool> complete;
    // Global index of pending.front(); it grows by one per element handed over, so the indices
    // kept in open and collectors stay valid after pops from the front.
    qsizetype base = 0;
    auto at = [&](int k) -> Element & { return pending[size_t(k - base)]; };
    // One entry per open tag, recognised or not, so EndElement pops exactly what its StartElement
    // pushed.
    struct Open
    {
        int element = -1; // index of the recognised element this tag opened
        bool collects = false;
    };
    std::vector<Open> open;
    struct Collector
    {
        int element;
        int slot; // -1: the element's own text
    };
    // Every collector here receives each run of text, so text inside a deeper tag also lands in an
    // enclosing element's own text or slot.
    std::vector<Collector> collectors;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QStringView name = reader.name();
            Open o;
            const Kind k = kindOf(name);
            if (k != Kind::None) {
                Element e;
                e.kind = k;
                pending.push_back(std::move(e));
                complete.push_back(false);
                // E.g. with base 4 and two pending elements after the push, the new element gets
                // index 5.
                o.element = int(base + qsizetype(pending.size()) - 1);
                if (hasOwnValue(k)) {
                    collectors.push_back({o.element, -1});
                    o.collects = true;
                }
            } else if (!open.empty() && open.back().element >= 0) {
                // A direct child of an element with child values gathers its text into a
                // slot; the first child of a name counts.
                Element &parent = at(open.back().element);
                // The enclosing tag itself must be the element, so a grandchild named like a slot
                // is not taken as a value.
                if (hasChildValues(parent.kind)) {
                    const int slot = slotOf(parent.kind, name);
                    if (slot >= 0 && !(parent.present & (1u << slot))) {
                        parent.present |= quint16(1u << slot);
                        collectors.push_back({open.back().element, slot});
                        o.collects = true;
                    }
                }
            }
            // Checked after the push, so the count includes the new collector; the 33rd
            // simultaneous collector ends the parse.
            if (collectors.size() > size_t(kMaxCollectors)) {
                error = QStringLiteral("elements nested too deeply (line %1)").arg(reader.lineNumber());
                return false;
            }
            open.push_back(o);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.empty()) {
                const Open o = open.back();
                open.pop_back();
                // Collectors are pushed and popped in tag order, so the last one belongs to the
                // tag now closing.
                if (o.collects)
                    collectors.pop_back();
                if (o.element >= 0) {
                    complete[size_t(o.element - base)] = true;
                    // Hands elements over from the front while they are complete. An element that
                    // ended inside a still-open earlier element waits; e.g. frames inside a frame
                    // are handed over only after that frame's end tag, so the handler sees a
                    // parent before its children.
                    while (!pending.empty() && complete.front()) {
                        // A refused element stops the walk with error left empty, and the caller
                        // then takes the builder's reason.
                        if (!handle(pending.front()))
                            return false;
                        pending.pop_front();
                        complete.pop_front();
                        ++base;
                    }
                }
            }
            break;
        // CDATA also arrives as Characters. Whitespace between tags is appended too and is trimmed
        // only where a number is read.
        case QXmlStreamReader::Characters:
            if (!collectors.empty()) {
                const QStringView text = reader.text();
                for (const Collector &c : collectors) {
                    Element &e = at(c.element);
                    (c.slot < 0 ? e.own : e.values[size_t(c.slot)]).append(text);
                }
            }
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        error = QStringLiteral("%1 (line %2, column %3)")
                    .arg(reader.errorString())
                    .arg(reader.lineNumber())
                    .arg(reader.columnNumber());
        return false;
    }
    return true;
}
} // namespace

namespace {

// Turns the recognised elements, in document order, into the result.
class ProfileBuilder
{
public:
    // The result always gets an Alerts object, even when the document has no alert element.
    ProfileBuilder(ParsedConfiguration &c, const ProfileParseOptions &o) : m_c(c), m_options(o)
    {
        m_c.alerts = std::make_unique<Alerts>();
    }

    bool element(const Element &e) { return handle(e); }
    const QString &error() const { return m_error; }

    // Runs once, after a successful walk. Subpage cells need every page to exist, and buildRoot
    // moves the pages out of m_pages, so linkSubpages must run first.
    void finish()
    {
        if (m_ignoredPages > 0)
            writeLog(QStringLiteral("Domus.parseProfileXML: %1 components on pages above %2 ignored")
                    .arg(m_ignoredPages)
                    .arg(kMaxPageNumber));
        linkSubpages();
        buildRoot();
    }

private:
    bool fail(const QString &why)
    {
        m_error = why;
        return false;
    }

    // An integer child: missing (or empty) keeps the default, anything else must be a whole
    // number.
    bool intValue(const Element &e, int slot, int &v, const char *what)
    {
        if (!(e.present & (1u << slot)))
            return true;
        return parseInt(e.values[size_t(slot)], v, what);
    }

    // Empty text after trimming keeps v, so the field's default stays; e.g. " 12 " gives 12, while
    // "12a" fails with the element's name in the message.
    bool parseInt(const QString &text, int &v, const char *what)
    {
        const QString t = text.trimmed();
        if (t.isEmpty())
            return true;
        bool ok = false;
        const int n = t.toInt(&ok);
        if (!ok)
            return fail(QStringLiteral("\"%1\" is not a whole number (%2)").arg(t.left(40), QLatin1String(what)));
        v = n;
        return true;
    }

    // A slot that never appeared yields an empty string.
    static QString text(const Element &e, int slot) { return e.values[size_t(slot)]; }

    // Flag elements set their field whatever they contain; a repeated valued element overwrites
    // earlier ones, so the last returnpage wins.
    bool handle(const Element &e)
    {
        switch (e.kind) {
        case Kind::Beta: m_c.xmlBeta = true; return true;
        case Kind::SemSetup: m_c.xmlDeviceHasSemSetup = true; return true;
        case Kind::DisableSem: m_c.xmlMainConfigSemEnabled = false; return true;
        case Kind::ReturnPage: return parseInt(e.own, m_c.xmlReturnpage, "returnpage");
        case Kind::ReturnPageTime: return parseInt(e.own, m_c.xmlReturnpageTime, "returnpagetime");
        case Kind::StartPage: return parseInt(e.own, m_c.xmlStartpage, "startpage");
        case Kind::DesignPref: return parseInt(e.own, m_c.xmlPreferredProfile, "design_pref");
        case Kind::Md5: m_c.xmlMd5 = e.own; return true;
        case Kind::Component: return component(e);
        case Kind::Frame: return frame(e);
        case Kind::Frames: return frames();
        case Kind::Alert: return alert(e);
        case Kind::LImage: return limage(e);
        case Kind::None: return true;
        }
        return true;
    }

    // A page for a number that has no page element yet: type "page" with one empty section to hold
    // cells.
    static std::unique_ptr<PageComponent> newPage()
    {
        auto page = PageComponent::make(QStringLiteral("page"));
        page->addChildComponent(PageComponent::make(QStringLiteral("section")));
        return page;
    }

    // Builds a cell from the slots in PageComponent::make's argument order; the page and order
    // children are not passed on.
    static std::unique_ptr<PageComponent> fromElement(const Element &e, int iex)
    {
        return PageComponent::make(text(e, CType), text(e, CDesc), text(e, CStatus), text(e, CSend),
                                         text(e, CValue), text(e, CExtra), text(e, CRawExtra), iex);
    }

    // Cells always go into the first section; a page without one gets a new section first.
    static void addToPage(PageComponent &page, std::unique_ptr<PageComponent> pc)
    {
        PageComponent *section = page.getSection(0);
        if (!section) {
            page.addChildComponent(PageComponent::make(QStringLiteral("section")));
            section = page.getSection(0);
        }
        section->addChildComponent(std::move(pc));
    }

    // Page p is stored at p - 1, and missing numbers below p are filled first. E.g. if the first
    // component is a button on page 3, this creates pages 1 and 2 and a page 3 holding the button;
    // a later page element for 3 then takes over that page.
    bool component(const Element &e)
    {
        int p = 0, order = 0, iex = 0;
        if (!intValue(e, CPage, p, "page") || !intValue(e, COrder, order, "order") || !intValue(e, CIex, iex, "iex"))
            return false;
        const QString &type = e.values[CType];
        // Components without a positive page and order, or without a type, are skipped silently;
        // cells keep document order within their page.
        if (p <= 0 || order <= 0 || type.isEmpty())
            return true;
        if (p > kMaxPageNumber) {
            ++m_ignoredPages;
            return true;
        }
        // Only components that passed the checks above count toward the limit.
        if (++m_components > kMaxComponents)
            return fail(QStringLiteral("more than %1 components").arg(kMaxComponents));
        if (type == QLatin1String("subpage"))
            m_c.logLines << QStringLiteral("subpage: ") + text(e, CDesc) + QStringLiteral(" [") + text(e, CValue) +
                                QLatin1Char(']');
        while (int(m_pages.size()) < p - 1)
            m_pages.push_back(newPage());
        const bool isPage = type == QLatin1String("page");
        // p is the next page number: the page is created here, either from the page element itself
        // or as a new page holding this cell.
        if (int(m_pages.size()) == p - 1) {
            if (isPage) {
                auto page = fromElement(e, iex);
                // The page's value becomes its number, whatever its value child held.
                page->value = QString::number(p);
                page->addChildComponent(PageComponent::make(QStringLiteral("section")));
                m_pages.push_back(std::move(page));
            } else {
                auto page = newPage();
                addToPage(*page, fromElement(e, iex));
                m_pages.push_back(std::move(page));
            }
            return true;
        }
        // Here p is at most m_pages.size(), so the index is in range.
        PageComponent &page = *m_pages[size_t(p - 1)];
        if (isPage) {
            // The page element may follow cells of its page: the placeholder becomes the page
            // and keeps those cells.
            page.cType = type;
            page.Name = text(e, CDesc);
            page.statusGroup = text(e, CStatus);
            page.sendGroup = text(e, CSend);
            page.value = QString::number(p);
            page.extra = text(e, CExtra);
            page.extraraw = text(e, CRawExtra);
            page.iex = iex;
        } else {
            addToPage(page, fromElement(e, iex));
        }
        return true;
    }

    // Integer children that are missing keep FrameInfo's defaults; one that is not a whole number
    // fails the whole parse.
    bool frame(const Element &e)
    {
        if (++m_frames > kMaxFrames)
            return fail(QStringLiteral("more than %1 frames").arg(kMaxFrames));
        auto f = std::make_unique<FrameInfo>();
        if (e.present & (1u << FType))
            f->frameType = text(e, FType);
        if (e.present & (1u << FPt))
            f->framePt = text(e, FPt);
        if (e.present & (1u << FAlign))
            f->frameAlign = text(e, FAlign);
        if (!intValue(e, FBase, f->baseFrameId, "baseframeid") || !intValue(e, FPv, f->framePv, "pv") ||
            !intValue(e, FPm, f->framePm, "pm") || !intValue(e, FId, f->frameId, "id") ||
            !intValue(e, FTarget, f->frameTarget, "target") || !intValue(e, FPage, f->framePage, "page"))
            return false;
        // Taken before f is moved, so m_last can point at the frame wherever it ends up; each
        // owner below lives as long as the builder or the result.
        FrameInfo *raw = f.get();
        // The first frame of the document becomes the start frame, even when it sits inside a
        // frames list.
        if (!m_c.xmlStartFrame) {
            m_c.xmlStartFrame = std::move(f);
            m_lastDepth = 0;
        } else if (m_list) {
            m_list->push_back(std::move(f));
            m_lastDepth = m_listDepth;
        } else {
            // Outside any frame list the frame belongs to nothing on screen.
            m_detached.push_back(std::move(f));
            m_lastDepth = 0;
        }
        m_last = raw;
        return true;
    }

    // A frames element makes the list that the following frames join: the children of the frame
    // handled last or, before any frame, a list owned by the builder.
    bool frames()
    {
        // One current list and one current parent at a time; they change only at the next
        // "frames".
        if (m_last) {
            if (m_lastDepth + 1 > kMaxFrameDepth)
                return fail(QStringLiteral("frames nested too deeply"));
            // Earlier children of that frame are dropped, so a second frames element under the
            // same frame replaces the first list.
            m_last->children.clear();
            m_list = &m_last->children;
            m_listDepth = m_lastDepth + 1;
        } else {
            // Each list is held by unique_ptr, so the address kept in m_list survives growth of
            // m_detachedLists.
            m_detachedLists.push_back(std::make_unique<std::vector<std::unique_ptr<FrameInfo>>>());
            m_list = m_detachedLists.back().get();
            m_listDepth = 0;
        }
        return true;
    }

    // Text children are copied as they stand; missing ones stay empty.
    bool alert(const Element &e)
    {
        auto a = std::make_unique<Alert>();
        a->Name = text(e, AName);
        a->Message = text(e, AMessage);
        a->Sound = text(e, ASound);
        a->Action = text(e, AConnect);
        if (!intValue(e, AService, a->serviceId, "alertservice") || !intValue(e, AGoto, a->gotoPage, "alertgotopage") ||
            !intValue(e, AMaxEvery, a->maxEvery, "alertmaxevery"))
            return false;
        m_c.alerts->alerts.push_back(std::move(a));
        return true;
    }

    bool limage(const Element &e)
    {
        ImageInfo i;
        i.localName = text(e, ILocalName);
        i.loadUrl = hexToUTF8Text(text(e, IURL).trimmed());
        if (!intValue(e, IId, i.identifier, "limageID") || !intValue(e, IVersion, i.version, "limageVersion") ||
            !intValue(e, IProfile, i.profile, "limageProfile") || !intValue(e, IType, i.itype, "limageType"))
            return false;
        m_c.images.push_back(std::move(i));
        return true;
    }

    // A sub-page cell on a list page shows the page it opens: its name and options.
    void linkSubpages()
    {
        for (const auto &page : m_pages) {
            // Pages with iex 1 are left alone, and their subpage cells keep their own name and
            // options.
            if (page->iex == 1)
                continue;
            PageComponent *section = page->getSection(0);
            if (!section)
                continue;
            for (const auto &cell : section->children) {
                if (cell->cType != QLatin1String("subpage"))
                    continue;
                // The cell's value names the target page, with 0 as the default. E.g. value "4"
                // with 6 pages copies page 4's name and extra into the cell and appends "," plus
                // page 4's raw extra.
                const int t = strToIntDef(cell->value, 0);
                if (t < 1 || t > int(m_pages.size()))
                    continue;
                const PageComponent &target = *m_pages[size_t(t - 1)];
                cell->extra = target.extra;
                cell->extraraw += QLatin1Char(',') + target.extraraw;
                cell->Name = target.Name;
            }
        }
    }

    // Post-order: every child is initialised before its parent.
    static void initTree(PageComponent &node)
    {
        for (const auto &c : node.children)
            initTree(*c);
        node.init();
    }

    void buildRoot()
    {
        // Every node is initialised as the cache reader does, so a fresh tree and the same
        // tree read back from the cache look alike.
        for (const auto &page : m_pages)
            initTree(*page);
        // start stays valid after its page is moved into the section, because moving a unique_ptr
        // leaves the object where it is.
        PageComponent *start = nullptr;
        if (m_c.xmlStartpage >= 1 && m_c.xmlStartpage <= int(m_pages.size())) {
            start = m_pages[size_t(m_c.xmlStartpage - 1)].get();
            start->linked = true;
        }
        m_c.hasStartPage = start != nullptr;
        // The root is a page described "base" with value "-1", holding one section with every
        // page.
        auto root = PageComponent::make(QStringLiteral("page"), QStringLiteral("base"), {}, {},
                                              QStringLiteral("-1"));
        auto section = PageComponent::make(QStringLiteral("section"));
        // The start page goes first in the section; its slot in m_pages is then null, which the
        // loop below skips, so it is not added twice.
        if (start)
            section->addChildComponent(std::move(m_pages[size_t(m_c.xmlStartpage - 1)]));
        for (auto &page : m_pages)
            if (page)
                section->addChildComponent(std::move(page));
        m_pages.clear();
        section->init();
        root->addChildComponent(std::move(section));
        root->init();
        if (start)
            start->linked = true;
        // The stop cell is added after the tree was initialised, so only initVisEn runs on it; its
        // extra is "stopdemo=1".
        if (m_options.demoMode && start) {
            auto stop = PageComponent::make(QStringLiteral("sendvalue"), m_options.stopDemoName, {}, {}, {},
                                                  QStringLiteral("stopdemo=1"));
            stop->initVisEn();
            addToPage(*start, std::move(stop));
        }
        m_c.basePage = std::move(root);
    }

    ParsedConfiguration &m_c;
    const ProfileParseOptions &m_options;
    QString m_error;
    std::vector<std::unique_ptr<PageComponent>> m_pages; // page n at n - 1
    qsizetype m_components = 0;
    qsizetype m_ignoredPages = 0;
    qsizetype m_frames = 0;
    // The frame handled most recently and its depth; frames() hangs a new list on it.
    FrameInfo *m_last = nullptr;
    int m_lastDepth = 0;
    // The list receiving frames, or null before any frames element; it points into a FrameInfo's
    // children or into m_detachedLists.
    std::vector<std::unique_ptr<FrameInfo>> *m_list = nullptr;
    int m_listDepth = 0;
    // Owners of frames that belong to no list, kept so m_last stays valid.
    std::vector<std::unique_ptr<FrameInfo>> m_detached;
    std::vector<std::unique_ptr<std::vector<std::unique_ptr<FrameInfo>>>> m_detachedLists;
};
} // namespace

// The builder writes into a local result, and out is moved into only at the end, so on failure out
// keeps its old content.
bool parseProfileXML(const QString &xml, ParsedConfiguration &out, QString *error, const ProfileParseOptions &options)
{
    QString why;
    ParsedConfiguration fresh;
    ProfileBuilder builder(fresh, options);
    const bool ok = walkDocument(xml, [&builder](const Element &e) { return builder.element(e); }, why);
    // walkDocument leaves why empty when the handler refused, so the builder's reason is used.
    if (!ok && why.isEmpty())
        why = builder.error();
    if (ok)
        builder.finish();
    if (!ok) {
        writeLog(QStringLiteral("Domus.parseProfileXML: configuration rejected: ") + why);
        if (error)
            *error = why;
        return false;
    }
    out = std::move(fresh);
    return true;
}

// E.g. "12 Living room\r" gives id 12 and name "Living room", and "7" gives id 7 with no name. " 5
// x" is skipped, because the id before the first space is empty.
std::vector<ProfileItem> parseProfileList(const QString &text)
{
    std::vector<ProfileItem> items;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // Only the final empty piece is skipped here; empty lines in between fail toInt below.
        if (i == lines.size() - 1 && line.isEmpty())
            break; // the text ended with a line feed
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        bool ok = false;
        const int id = (space < 0 ? line : line.left(space)).toInt(&ok);
        if (!ok)
            continue;
        QString name = space < 0 ? QString() : line.mid(space + 1);
        name.replace(QStringLiteral("\U0001F4C1"), QStringLiteral("\u2630"));
        items.push_back({id, name});
    }
    return items;
}

// Returns false with no error text when there is nothing to cache.
bool saveConfigurationCache(const ParsedConfiguration &c, int account, QString *error)
{
    if (!c.holdsLayout() || !c.basePage)
        return false;
    // Stored values are removed before any file is written, even if a write then fails.
    removeAccountValues(account);
    bool ok = c.basePage->saveToFile(PageComponent::componentsFileName(account));
    // Each save call sits left of &&, so every file is attempted even after one failed;
    // holdsLayout guarantees xmlStartFrame is set.
    ok = c.xmlStartFrame->saveToFile(FrameInfo::layoutsFileName(account)) && ok;
    if (c.alerts)
        ok = c.alerts->saveToFile(Alerts::alertsFileName(account)) && ok;
    if (!ok && error)
        *error = QStringLiteral("cache files not written");
    return ok;
}

void applyConfigurationToAccount(const ParsedConfiguration &c, Settings &account)
{
    account.MD5 = c.xmlMd5;
    if (account.preferedDesign != -2)
        account.preferedDesign = c.xmlPreferredProfile;
    account.returnToPage = c.xmlReturnpage;
    account.returnToPageTime = c.xmlReturnpageTime;
    account.deviceHasSEMSetup = c.xmlDeviceHasSemSetup;
    account.mainConfigSEMEnabled = c.xmlMainConfigSemEnabled;
    // E.g. a preference of 2005 gives design type 2 and colour scheme 5. With -2 the account's own
    // design stays, and -1 from a document without design_pref changes nothing here.
    if (account.preferedDesign >= 0) {
        account.designType = account.preferedDesign / 1000;
        account.designColorScheme = account.preferedDesign % 1000;
        account.autoDarkMode = true;
    }
}

// Every file is tried, and the reason of the first failing file is the one logged.
CachedConfiguration loadConfigurationCache(int account)
{
    CachedConfiguration c;
    c.basePage = std::make_unique<PageComponent>();
    c.startFrame = std::make_unique<FrameInfo>();
    c.alerts = std::make_unique<Alerts>();
    QString why, frameWhy, alertsWhy;
    bool ok = c.basePage->loadFromFile(PageComponent::componentsFileName(account), &why);
    // A damaged layouts file is replaced by a default frame, so startFrame is never null.
    if (!c.startFrame->loadFromFile(FrameInfo::layoutsFileName(account), &frameWhy)) {
        c.startFrame = std::make_unique<FrameInfo>();
        why = why.isEmpty() ? frameWhy : why;
        ok = false;
    }
    if (!c.alerts->loadFromFile(Alerts::alertsFileName(account), &alertsWhy)) {
        why = why.isEmpty() ? alertsWhy : why;
        ok = false;
    }
    // One damaged file drops both the page tree and the alerts, even if those two loaded.
    if (!ok) {
        writeLog(QStringLiteral("Domus.loadLayout: cached layout of account %1 dropped: %2").arg(account).arg(why));
        c.basePage.reset();
        c.alerts.reset();
    }
    return c;
}
