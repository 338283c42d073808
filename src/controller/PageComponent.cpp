/*
 * Implements the layout's component tree of pages, sections and cells. Each component holds option
 * strings, current values in the shared value store, visibility and enable rules, and grouping
 * flags for display. All components share one controller and one account number, set through
 * static functions. refreshValuesDept asks the controller for values, which come back through
 * setValue with the tag that was passed. Stored values are keyed by account, value key and slot,
 * so components with the same status group read the same values. init derives the camera, colour
 * and rule fields from the options.
 */
#include "PageComponent.h"

#include "Clock.h"
#include "ValueStore.h"
#include "Helpers.h"

#include <cmath>
#include <limits>

namespace {
// Shared by every component. While it is null, value requests and the visibility reset are
// skipped.
IComponentController *g_controller = nullptr;
// The first part of every store key. Changing it switches all components to that account's stored
// values.
int g_account = 0;

// Rounds towards minus infinity; values beyond the integer range stop at its ends and a
// value that is not a number counts as 0.
int floorToInt(double v)
{
    // The range checks work on the double because converting an out-of-range double to int is
    // undefined. For example, -2.5 gives -3 and 3e10 gives the int maximum.
    if (std::isnan(v))
        return 0;
    const double f = std::floor(v);
    if (f <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (f >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(f);
}

double parseNumber(const QString &s)
{
    return strToFloatDef(s.trimmed(), 0);
}

// Only a whole number above zero counts as on: "1" and " 7 " are true, while "0", "-3" and "1.5"
// are false.
bool parsePositive(const QString &s)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    return ok && v > 0;
}

// Options "en"/"vis" are modes 0-3; anything else keeps the default.
quint8 parseMode(const QString &s, quint8 def)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    // Any value from 0 to 255 is kept. watchedAllowed treats modes above 3 like mode 1.
    return ok && v >= 0 && v <= 255 ? quint8(v) : def;
}

// "encid"/"viscid": unsigned 64-bit decimals; "-1" (and anything unreadable) means none.
quint64 parseCid(const QString &s, quint64 def)
{
    bool ok = false;
    const quint64 v = s.trimmed().toULongLong(&ok);
    return ok ? v : def;
}

const QStringList &cellTypes()
{
    // "section" is not in the list, so sections never count as cells.
    static const QStringList types = {
        QStringLiteral("page"),        QStringLiteral("subpage"),     QStringLiteral("switch"),
        QStringLiteral("dimmer"),      QStringLiteral("sendvalue"),   QStringLiteral("freevalue"),
        QStringLiteral("tempc"),       QStringLiteral("inten"),       QStringLiteral("wind"),
        QStringLiteral("press"),       QStringLiteral("humid"),       QStringLiteral("time"),
        QStringLiteral("freecontrol"), QStringLiteral("tempcontrol"), QStringLiteral("camera"),
        QStringLiteral("iconrow"),     QStringLiteral("flextext"),    QStringLiteral("rgb"),
        QStringLiteral("graph"),       QStringLiteral("sonos"),       QStringLiteral("rtc"),
        QStringLiteral("url"),         QStringLiteral("albumcover"),  QStringLiteral("weatherinfo"),
        QStringLiteral("ocppcharger"), QStringLiteral("semelement"),  QStringLiteral("emptystartup"),
        QStringLiteral("groupheader"), QStringLiteral("text")};
    return types;
}

bool isOneOf(const QString &s, std::initializer_list<const char *> list)
{
    for (const char *x : list)
        if (s == QLatin1String(x))
            return true;
    return false;
}

// Seconds on the wall clock (the weather and energy-manager refresh windows).
double nowSeconds()
{
    return double(Clock::now().toSecsSinceEpoch());
}
} // namespace

// ---- Construction ---------------------------------------------------------------------------

std::unique_ptr<PageComponent> PageComponent::make(const QString &cType, const QString &name,
                                                               const QString &statusGroup, const QString &sendGroup,
                                                               const QString &value, const QString &extra,
                                                               const QString &extraraw, int iex)
{
    // Only the given fields are set. init is not run here, so the rule, camera and colour fields
    // keep their defaults until it runs.
    auto pc = std::make_unique<PageComponent>();
    pc->cType = cType;
    pc->Name = name;
    pc->statusGroup = statusGroup;
    pc->sendGroup = sendGroup;
    pc->value = value;
    pc->extra = extra;
    pc->extraraw = extraraw;
    pc->iex = iex;
    return pc;
}

// Children are not copied here; clone adds deep copies of them.
void PageComponent::copyFrom(const PageComponent &o)
{
    topOfGroup = o.topOfGroup;
    bottomOfGroup = o.bottomOfGroup;
    bottomShadowMargin = o.bottomShadowMargin;
    Name = o.Name;
    cType = o.cType;
    statusGroup = o.statusGroup;
    sendGroup = o.sendGroup;
    value = o.value;
    extra = o.extra;
    extraraw = o.extraraw;
    iex = o.iex;
    bgColorSet = o.bgColorSet;
    fgColorSet = o.fgColorSet;
    spColorSet = o.spColorSet;
    bgBarColorSet = o.bgBarColorSet;
    fgBarColorSet = o.fgBarColorSet;
    bgColor = o.bgColor;
    fgColor = o.fgColor;
    spColor = o.spColor;
    bgBarColor = o.bgBarColor;
    fgBarColor = o.fgBarColor;
    bgImageID = o.bgImageID;
    bgImageDisplayType = o.bgImageDisplayType;
    pageIconColor = o.pageIconColor;
    sValue1 = o.sValue1;
    camIv = o.camIv;
    camFv = o.camFv;
    linked = o.linked;
    inPhotoPage = o.inPhotoPage;
    en = o.en;
    vis = o.vis;
    encid = o.encid;
    viscid = o.viscid;
    enval = o.enval;
    visval = o.visval;
}

std::unique_ptr<PageComponent> PageComponent::clone() const
{
    auto c = std::make_unique<PageComponent>();
    c->copyFrom(*this);
    c->children.reserve(children.size());
    for (const auto &child : children)
        c->children.push_back(child->clone());
    return c;
}

void PageComponent::setController(IComponentController *controller)
{
    g_controller = controller;
}

IComponentController *PageComponent::controller()
{
    return g_controller;
}

void PageComponent::setAccountNumber(int account)
{
    g_account = account;
}

int PageComponent::accountNumber()
{
    return g_account;
}

// ---- Current values -------------------------------------------------------------------------

QString PageComponent::valueKey() const
{
    // A status group of "0" means the value key is taken from the RSt option instead.
    if (statusGroup == QLatin1String("0"))
        return findKeyValue(extra, QStringLiteral("RSt")).value;
    return statusGroup;
}

QString PageComponent::storeName(const char *slot) const
{
    // For example, account 3 and status group "12" give "3.12.I1" for the first integer slot.
    return QString::number(g_account) + QLatin1Char('.') + valueKey() + QLatin1Char('.') + QLatin1String(slot);
}

int PageComponent::currentIValue() const { return getStoredInt(storeName("I1")); }
int PageComponent::currentIValue2() const { return getStoredInt(storeName("I2")); }
int PageComponent::currentIValue3() const { return getStoredInt(storeName("I3")); }
double PageComponent::currentFValue() const { return getStoredFloat(storeName("F1")); }
double PageComponent::currentFValue2() const { return getStoredFloat(storeName("F2")); }
double PageComponent::currentFValue3() const { return getStoredFloat(storeName("F3")); }
QString PageComponent::currentSValue() const { return getStoredValue(storeName("S1")); }
void PageComponent::setCurrentIValue(int v) { setStoredInt(storeName("I1"), v); }
void PageComponent::setCurrentIValue2(int v) { setStoredInt(storeName("I2"), v); }
void PageComponent::setCurrentIValue3(int v) { setStoredInt(storeName("I3"), v); }
void PageComponent::setCurrentFValue(double v) { setStoredFloat(storeName("F1"), v); }
void PageComponent::setCurrentFValue2(double v) { setStoredFloat(storeName("F2"), v); }
void PageComponent::setCurrentFValue3(double v) { setStoredFloat(storeName("F3"), v); }
void PageComponent::setCurrentSValue(const QString &v) { setStoredValue(storeName("S1"), v); }

// ---- Tree -----------------------------------------------------------------------------------

void PageComponent::init()
{
    linked = false;
    bgColorSet = fgColorSet = spColorSet = bgBarColorSet = fgBarColorSet = false;
    camIv = 0;
    pageIconColor = 0;
    topOfGroup = bottomOfGroup = false;
    inPhotoPage = false;
    // The current values are not reset here: this runs for every node when the cached tree
    // is loaded at start, and the values saved in the store must survive that. A new
    // profile drops the account's values as a whole.
    camInit();
    // fillColors and initVisEn read the option strings, so extra and extraraw must be set before
    // init runs.
    fillColors();
    initVisEn();
}

void PageComponent::camInit()
{
    if (cType != QLatin1String("camera"))
        return;
    double ratio = 0;
    const KeyValue size = findKeyValue(extra, QStringLiteral("size"));
    if (size.found) {
        const QStringList wh = size.value.split(QLatin1Char('x'));
        if (wh.size() >= 2) {
            const double w = parseNumber(wh.at(0));
            const double h = parseNumber(wh.at(1));
            // For example, "size=16x9" gives 9/16 = 0.5625. A zero side gives 0 and a negative
            // width gives 0.7. A negative height with a positive width gives a negative ratio.
            if (w == 0 || h == 0)
                ratio = 0;
            else if (w > 0)
                ratio = h / w;
            else
                ratio = 0.7;
        }
    }
    camFv = ratio;
    // Otherwise camIv keeps its value, which init has just set to 0.
    if (findKeyValue(extra, QStringLiteral("MoboT24")).found)
        camIv = 90;
}

void PageComponent::addChildComponent(std::unique_ptr<PageComponent> pc)
{
    // A null component is ignored; the tree takes ownership of every other one.
    if (pc)
        children.push_back(std::move(pc));
}

int PageComponent::getNumberOfSections() const
{
    int n = 0;
    for (const auto &c : children)
        if (c->cType == QLatin1String("section"))
            ++n;
    return n;
}

PageComponent *PageComponent::getSection(int secnr) const
{
    int n = 0;
    // secnr counts sections only, starting from 0, and skips cells and other children.
    for (const auto &c : children)
        if (c->cType == QLatin1String("section") && n++ == secnr)
            return c.get();
    return nullptr;
}

bool PageComponent::isCellType(const QString &type)
{
    return cellTypes().contains(type);
}

bool PageComponent::isPageType() const
{
    return cType == QLatin1String("page") || cType == QLatin1String("subpage");
}

bool PageComponent::isSpacer() const
{
    return cType == QLatin1String("time") && extra.contains(QLatin1String("spacer"), Qt::CaseInsensitive);
}

int PageComponent::getNumberOfCells() const
{
    int count = 0;
    const PageComponent *prev = nullptr;
    for (const auto &c : children) {
        // Example: children A, B and C, where B has bottomShadowMargin and C starts a group. A
        // counts 1 and B counts 2. C adds the break and itself, giving 4 for three cells. getCell
        // numbers cells without such breaks.
        if (isCellType(c->cType)) {
            // A group break takes a number of its own.
            if (c->topOfGroup && count > 1 && prev && !prev->isSpacer() && prev->cType != QLatin1String("groupheader") &&
                prev->bottomShadowMargin)
                ++count;
            ++count;
        }
        prev = c.get();
    }
    return count;
}

PageComponent *PageComponent::getCell(int cellnr) const
{
    int n = 0;
    for (const auto &c : children)
        if (isCellType(c->cType) && n++ == cellnr)
            return c.get();
    return nullptr;
}

std::unique_ptr<PageComponent> PageComponent::replaceCell(int cellnr,
                                                                      std::unique_ptr<PageComponent> withpc)
{
    int n = 0;
    for (auto &c : children)
        if (isCellType(c->cType) && n++ == cellnr) {
            // The new component takes the old one's place and the old one is handed back. When
            // cellnr is out of range, nothing changes and the given component is destroyed on
            // return.
            std::swap(c, withpc);
            return withpc;
        }
    return nullptr;
}

std::vector<PageComponent *> PageComponent::findPage(int pageNr, int curdep, int maxdep)
{
    // Only pages are searched, and only through the children of their first section. The path runs
    // from this page down to the found one.
    if (cType != QLatin1String("page"))
        return {};
    if (value == QString::number(pageNr))
        return {this};
    // maxdep bounds the nesting. With curdep 0 and maxdep 1, this page and the pages directly in
    // its first section are checked.
    if (curdep >= maxdep)
        return {};
    if (PageComponent *section = getSection(0))
        for (const auto &c : section->children) {
            std::vector<PageComponent *> path = c->findPage(pageNr, curdep + 1, maxdep);
            if (!path.empty()) {
                path.insert(path.begin(), this);
                return path;
            }
        }
    return {};
}

qsizetype PageComponent::treeSize() const
{
    qsizetype n = 1;
    for (const auto &c : children)
        n += c->treeSize();
    return n;
}

// ---- Options --------------------------------------------------------------------------------

namespace {
bool exactOption(const QString &options, const QString &param, QString &out)
{
    // "a=1,b=2": the value after the first "=" of an item named param, up to a second "=";
    // the last such item counts. Looked at in place: this runs for every component read.
    bool found = false;
    const QStringView all(options);
    // start may equal the size so that a trailing empty item is still visited; the loop ends once
    // start passes it.
    for (qsizetype start = 0; start <= all.size();) {
        qsizetype end = all.indexOf(QLatin1Char(','), start);
        if (end < 0)
            end = all.size();
        const QStringView item = all.mid(start, end - start);
        start = end + 1;
        if (item.size() <= 1)
            continue;
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        // For example, with "a=1,b=2=3,a=4", param "b" gives "2" and param "a" gives "4".
        if (eq < 0 || item.left(eq) != param)
            continue;
        const QStringView rest = item.mid(eq + 1);
        const qsizetype next = rest.indexOf(QLatin1Char('='));
        out = (next < 0 ? rest : rest.left(next)).toString();
        found = true;
    }
    return found;
}
} // namespace

QString PageComponent::getExtraValue(const QString &param, bool preferRaw) const
{
    QString v;
    // extraraw wins only when it holds the option; otherwise extra is used. The result is empty
    // when neither holds it.
    if (preferRaw && exactOption(extraraw, param, v))
        return v;
    exactOption(extra, param, v);
    return v;
}

void PageComponent::fillColors()
{
    if (cType != QLatin1String("page"))
        return;
    // These are reset on every call, so a page without these options goes back to no background
    // image.
    bgImageID = -1;
    bgImageDisplayType = 0;
    struct Channels
    {
        int a, r, g, b;
    };
    // Defaults of the channels that the options do not give.
    Channels bg{255, 255, 255, 255}, fg{255, 0, 0, 0}, sp{0, 255, 255, 255}, bar{255, 0, 0, 150}, fgBar{255, 0, 0, 0};
    struct Target
    {
        const char *prefix;
        Channels *ch;
        bool *set;
    };
    const Target targets[] = {{"bgColor", &bg, &bgColorSet},
                              {"fgColor", &fg, &fgColorSet},
                              {"spColor", &sp, &spColorSet},
                              {"bgBarColor", &bar, &bgBarColorSet},
                              {"fgBarColor", &fgBar, &fgBarColorSet}};
    for (const QString &item : extra.split(QLatin1Char(','))) {
        if (item.size() <= 1)
            continue;
        const QStringList kv = item.split(QLatin1Char('='));
        if (kv.size() < 2)
            continue;
        const QString &key = kv.at(0);
        if (key == QLatin1String("indicolor")) {
            // Any value other than "white" or "black" gives 0.
            pageIconColor = kv.at(1) == QLatin1String("white") ? 1 : kv.at(1) == QLatin1String("black") ? 2 : 0;
            continue;
        }
        // Numbers that do not read as decimal integers are ignored (the option, not the page).
        bool ok = false;
        const int n = kv.at(1).toInt(&ok);
        if (!ok)
            continue;
        if (key == QLatin1String("bgImageID")) {
            bgImageID = n;
            continue;
        }
        if (key == QLatin1String("bgImageDisplayType")) {
            bgImageDisplayType = n;
            continue;
        }
        // Channel values outside 0-255 are skipped. The key without its last letter picks the
        // colour, and the last letter picks the channel.
        if (n < 0 || n > 255 || key.size() < 2)
            continue;
        // For example, "bgColorR=200" sets bg red to 200. "bgBarColorR" cannot match "bgColor"
        // because the whole prefix is compared.
        const QStringView prefix = QStringView(key).left(key.size() - 1);
        const QChar channel = key.back();
        for (const Target &t : targets) {
            if (prefix != QLatin1String(t.prefix))
                continue;
            switch (channel.unicode()) {
            case 'A': t.ch->a = n; break;
            case 'R': t.ch->r = n; break;
            case 'G': t.ch->g = n; break;
            case 'B': t.ch->b = n; break;
            // An unknown channel letter continues the target loop without marking the colour as
            // set.
            default: continue;
            }
            *t.set = true;
        }
    }
    // For example, bgColorA=128 and bgColorR=200, with the other bg defaults, give 0x80C8FFFF.
    auto compose = [](const Channels &c) { return Rgba(quint32(c.a) << 24 | quint32(c.r) << 16 | quint32(c.g) << 8 | quint32(c.b)); };
    // fgColor is reset to opaque black on each call. The other colours keep their previous value
    // unless their options set them.
    fgColor = 0xFF000000u;
    if (bgColorSet)
        bgColor = compose(bg);
    if (fgColorSet)
        fgColor = compose(fg);
    if (spColorSet)
        spColor = compose(sp);
    if (bgBarColorSet)
        bgBarColor = compose(bar);
    if (fgBarColorSet)
        fgBarColor = compose(fgBar);
}

QString PageComponent::getPIN() const
{
    if (cType != QLatin1String("page"))
        return {};
    return findKeyValue(extra, QStringLiteral("PIN")).value;
}

PageImageRef PageComponent::getPageImage() const
{
    PageImageRef r;
    if (cType != QLatin1String("page"))
        return r;
    const KeyValue image = findKeyValue(extra, QStringLiteral("Image"));
    if (!image.found)
        return r;
    r.present = true;
    // The first two characters of the Image value are skipped, so "ab12" gives 12.
    r.number = strToIntDef(image.value.mid(2), 0);
    r.iconId = strToIntDef(findKeyValue(extra, QStringLiteral("IconID")).value, 0);
    r.inverted = findKeyValue(extra, QStringLiteral("IInv")).found;
    return r;
}

// ---- Values ---------------------------------------------------------------------------------

void PageComponent::setValue(const QString &svalue, const QString &EIS, int Tag)
{
    Q_UNUSED(EIS);
    // Enable and visibility answers are stored as 0 or 1 and never reach the value slots.
    if (Tag == kEnableTag) {
        enval = parsePositive(svalue) ? 1 : 0;
        return;
    }
    if (Tag == kVisibilityTag) {
        const quint8 old = visval;
        visval = parsePositive(svalue) ? 1 : 0;
        // Only a change in visibility asks the controller to rebuild the shown components; a
        // repeated answer does not.
        if (old != visval && g_controller)
            g_controller->resetVisiblePageComponents();
        return;
    }
    // The number is parsed for every type. For example, a dimmer given "42.7" stores 42 in I1 and
    // 42.7 in F1. Types not listed below ignore the value.
    const double number = parseNumber(svalue);
    if (isOneOf(cType, {"switch", "time"})) {
        setCurrentIValue(floorToInt(number));
    } else if (cType == QLatin1String("dimmer")) {
        setCurrentIValue(floorToInt(number));
        setCurrentFValue(number);
    } else if (isOneOf(cType, {"tempc", "inten", "wind", "press", "humid", "freevalue"})) {
        setCurrentFValue(number);
    } else if (isOneOf(cType, {"flextext", "albumcover", "weatherinfo", "ocppcharger", "semelement"})) {
        setCurrentSValue(svalue);
    } else if (isOneOf(cType, {"tempcontrol", "freecontrol"})) {
        // Tag 1 carries the value of the "ct" group requested in refreshValuesDept; other tags are
        // ignored.
        if (Tag == 0)
            setCurrentFValue(number);
        else if (Tag == 1)
            setCurrentFValue2(number);
    } else if (cType == QLatin1String("rgb")) {
        // Red, green and blue each keep their own slot (tags 0, 1 and 2).
        if (Tag == 0)
            setCurrentIValue(floorToInt(number));
        else if (Tag == 1)
            setCurrentIValue2(floorToInt(number));
        else if (Tag == 2)
            setCurrentIValue3(floorToInt(number));
    }
}

void PageComponent::refreshValuesDept(int d)
{
    // Sections pass d on unchanged and pages pass d - 1, so d counts page levels. With d 0 a page
    // refreshes only itself. With d 1 it also refreshes the components of its sections, including
    // subpages themselves but not their contents.
    refreshVisEnStatus();
    if (cType == QLatin1String("section")) {
        for (const auto &c : children)
            c->refreshValuesDept(d);
    } else if (isPageType() && d > 0) {
        for (const auto &c : children)
            c->refreshValuesDept(d - 1);
    }
    // A component's own request goes out after its children's requests.
    IComponentController *ctl = g_controller;
    if (!ctl)
        return;
    if (isOneOf(cType, {"switch", "dimmer", "tempc", "inten", "wind", "press", "humid", "freevalue", "time", "flextext",
                        "albumcover"})) {
        ctl->getValueForGroup(statusGroup, this, 0);
    } else if (cType == QLatin1String("rtc")) {
        if (!value.isEmpty())
            ctl->getValueForGroup(QStringLiteral("rtc") + value, this, 0);
    } else if (cType == QLatin1String("weatherinfo")) {
        const double now = nowSeconds();
        // For this type and for semelement, F1 holds the time of the last request, not a value. A
        // new request therefore goes out at most every 1800 seconds. setValue stores their answers
        // in S1.
        if (now - currentFValue() > 1800) {
            setCurrentFValue(now);
            ctl->getValueForGroup(statusGroup, this, 0);
        }
    } else if (cType == QLatin1String("ocppcharger")) {
        bool ok = false;
        const qint64 n = statusGroup.trimmed().toLongLong(&ok);
        // The bound keeps the arithmetic within quint64. For example, 3 gives 2^50 + 3 * 100 + 99
        // = 2^50 + 399.
        if (ok && n > 0 && n < (qint64(1) << 56)) {
            const quint64 cid = (quint64(1) << 50) + quint64(n) * 100 + 99;
            ctl->getValueForGroup(QStringLiteral("cid") + QString::number(cid), this, 0);
        }
    } else if (cType == QLatin1String("semelement")) {
        const double now = nowSeconds();
        if (now - currentFValue() > 1800) {
            setCurrentFValue(now);
            bool ok = false;
            const quint64 s = statusGroup.trimmed().toULongLong(&ok);
            // A status group that does not read as a nonzero unsigned number falls back to a fixed
            // group.
            if (ok && s != 0)
                ctl->getSEMjson(s, this, 0);
            else
                ctl->getValueForGroup(QStringLiteral("cid844424930131972"), this, 0);
        }
    } else if (isOneOf(cType, {"tempcontrol", "freecontrol"})) {
        ctl->getValueForGroup(statusGroup, this, 0);
        const KeyValue ct = findKeyValue(extra, QStringLiteral("ct"));
        if (ct.found)
            ctl->getValueForGroup(ct.value, this, 1);
    } else if (cType == QLatin1String("rgb")) {
        // Tags 0, 1 and 2 match the slots setValue uses for rgb.
        const char *keys[] = {"Rst", "Gst", "Bst"};
        for (int tag = 0; tag < 3; ++tag) {
            const KeyValue kv = findKeyValue(extra, QLatin1String(keys[tag]));
            if (kv.found)
                ctl->getValueForGroup(kv.value, this, tag);
        }
    }
}

void PageComponent::processStatusString(const QString &group, const QString &value, const QString &vtype,
                                              int d)
{
    // Pages always pass the status to their children, and sections only while d > 0. Because pages
    // also pass d - 1, d can go below zero, and then it only stops the descent at sections.
    if (cType == QLatin1String("page") || (cType == QLatin1String("section") && d > 0))
        for (const auto &c : children)
            c->processStatusString(group, value, vtype, d - 1);
    if (group.isEmpty())
        return;
    // The group is matched against the decimal form of the watched identifier. Only modes 2 and 3
    // watch a value.
    if ((vis == 2 || vis == 3) && QString::number(viscid) == group)
        setValue(value, QString(), kVisibilityTag);
    if ((en == 2 || en == 3) && QString::number(encid) == group)
        setValue(value, QString(), kEnableTag);
}

// ---- Visibility and enable rules ------------------------------------------------------------

void PageComponent::initVisEn()
{
    // By default both rules are mode 1 with no watched identifier. Options in extraraw take
    // precedence over those in extra.
    en = vis = 1;
    encid = viscid = 0;
    enval = visval = kWatchUnknown;
    en = parseMode(getExtraValue(QStringLiteral("en"), true), en);
    vis = parseMode(getExtraValue(QStringLiteral("vis"), true), vis);
    encid = parseCid(getExtraValue(QStringLiteral("encid"), true), encid);
    viscid = parseCid(getExtraValue(QStringLiteral("viscid"), true), viscid);
}

bool PageComponent::watchedAllowed(quint8 mode, quint64 id, quint8 &val, int tag)
{
    // The watched value goes from unknown to requested on the first query, then to 0 or 1 when
    // setValue receives the answer. While it is not known, the component counts as hidden or
    // disabled.
    if (mode == 0)
        return false;
    if (mode == 1)
        return true;
    if ((mode == 2 || mode == 3) && val == kWatchUnknown) {
        // With no identifier nothing is requested, but the value is still marked as requested. The
        // component then stays off until resetBaseVisibleEnabled or an answer changes it.
        if (id != 0 && g_controller)
            g_controller->getValueForGroup(QString::number(id), this, tag);
        val = kWatchRequested;
        return false;
    }
    if (val == kWatchRequested)
        return false;
    // Mode 2 allows when the watched value is 1, and mode 3 when it is 0. For example, vis 2 with
    // viscid 77 first asks for "77" and hides. It then shows once setValue receives "1".
    if (mode == 2 && val == 0)
        return false;
    if (mode == 3 && val == 1)
        return false;
    return true;
}

bool PageComponent::isEnabled()
{
    return watchedAllowed(en, encid, enval, kEnableTag);
}

bool PageComponent::isVisible()
{
    return watchedAllowed(vis, viscid, visval, kVisibilityTag);
}

void PageComponent::refreshVisEnStatus()
{
    if (!g_controller)
        return;
    // Asks again without touching the stored answers, which stay in use until new ones arrive.
    if ((en == 2 || en == 3) && encid != 0)
        g_controller->getValueForGroup(QString::number(encid), this, kEnableTag);
    if ((vis == 2 || vis == 3) && viscid != 0)
        g_controller->getValueForGroup(QString::number(viscid), this, kVisibilityTag);
}

void PageComponent::resetBaseVisibleEnabled()
{
    // Only outstanding requests are forgotten, so the next isEnabled or isVisible asks again.
    // Answers already received stay.
    if (enval == kWatchRequested)
        enval = kWatchUnknown;
    if (visval == kWatchRequested)
        visval = kWatchUnknown;
}

void PageComponent::resetVisEnToAppOpenD(int d)
{
    // d 0 resets only this component, d 1 also its direct children, and so on down.
    if (d < 0)
        return;
    if (en == 2 || en == 3)
        enval = kWatchUnknown;
    if (vis == 2 || vis == 3)
        visval = kWatchUnknown;
    for (const auto &c : children)
        c->resetVisEnToAppOpenD(d - 1);
}

// ---- Grouping -------------------------------------------------------------------------------

void PageComponent::setGrouping(bool designOne)
{
    // The flags of all direct children are cleared and sections are grouped first. Hidden children
    // therefore end with no group flags.
    for (const auto &c : children) {
        c->topOfGroup = c->bottomOfGroup = c->bottomShadowMargin = c->inPhotoPage = false;
        if (c->cType == QLatin1String("section"))
            c->setGrouping(designOne);
    }
    if (!designOne)
        return;
    std::vector<PageComponent *> shown;
    // isVisible may send a value request, and it counts an unanswered rule as hidden.
    for (const auto &c : children)
        if (c->isVisible())
            shown.push_back(c.get());
    const size_t n = shown.size();
    for (size_t i = 0; i < n; ++i) {
        PageComponent *c = shown[i];
        PageComponent *p = i > 0 ? shown[i - 1] : nullptr;
        PageComponent *nx = i + 1 < n ? shown[i + 1] : nullptr;
        // Cameras, graphs and url cells stand alone: they close the group before them and open the
        // next one.
        if (isOneOf(c->cType, {"camera", "graph", "url"})) {
            c->topOfGroup = c->bottomOfGroup = c->bottomShadowMargin = true;
            if (p)
                p->bottomOfGroup = p->bottomShadowMargin = true;
            if (nx)
                nx->topOfGroup = true;
        } else if (c->isPageType()) {
            c->topOfGroup = c->bottomOfGroup = c->bottomShadowMargin = true;
            if (p) {
                p->bottomOfGroup = true;
                if (!p->isPageType())
                    p->bottomShadowMargin = true;
            }
            if (nx) {
                nx->topOfGroup = true;
                // Of two adjacent pages, the upper one ends without a bottom shadow. The lower
                // page's own pass does not give the upper one a shadow back.
                if (nx->isPageType())
                    c->bottomShadowMargin = false;
            }
        } else if (c->cType == QLatin1String("groupheader") || c->isSpacer()) {
            if (p)
                p->bottomOfGroup = p->bottomShadowMargin = true;
            if (nx)
                nx->topOfGroup = true;
        }
    }
    if (n > 0) {
        shown.front()->topOfGroup = true;
        // Example: visible [switch A, camera B, switch C]. A is closed with a shadow, B has all
        // three flags and C opens a group. A then also opens and C closes, so each is its own
        // group.
        shown.back()->bottomOfGroup = shown.back()->bottomShadowMargin = true;
    }
    // Headers and spacers only set their neighbours' flags and never keep top or bottom
    // themselves. A bottomShadowMargin set on them stays.
    for (const auto &c : children)
        if (c->cType == QLatin1String("groupheader") || c->isSpacer())
            c->topOfGroup = c->bottomOfGroup = false;
}
