/*
 * Turns device response texts into owned record documents. load() reads the text into a
 * DocumentElement tree and checks the root name. Each parse function then walks that tree with
 * walkDocumentTree, and its callback builds records for the element names it knows. A FieldReader
 * fills record fields from an element's direct children and keeps the first failure; a callback
 * returns false only after such a failure, which stops the walk. The function then reports that
 * message through reject() and leaves out untouched. Only a fully read document is moved into out.
 */
#include "DocumentParsers.h"

#include "DocumentTree.h"

#include <QLocale>

#include <cmath>

namespace {

// Reads children of one element into record fields and remembers the first failure.
// Element names are matched exactly; an absent optional child leaves the field alone.
class FieldReader
{
public:
    // Stays empty while every read succeeds; after a failure it holds the first message, and later
    // failures never overwrite it.
    QString error;

    bool failed() const { return !error.isEmpty(); }

    // Always returns false, so a read can end with `return fail(...)` and reads can be chained
    // with && and ||.
    bool fail(const QString &why)
    {
        if (error.isEmpty())
            error = why;
        return false;
    }

    static bool has(const DocumentElement &e, QStringView name) { return e.child(name) != nullptr; }

    // An absent child gives true only when the field is optional, and into keeps its default. A
    // present child must parse as a base-10 int, so an empty <id></id> fails the whole document.
    bool integer(const DocumentElement &e, QStringView name, int &into, bool required)
    {
        const DocumentElement *c = e.child(name);
        if (!c)
            return required ? missing(e, name) : true;
        return integerValue(*c, into);
    }

    bool integerValue(const DocumentElement &c, int &into)
    {
        bool ok = false;
        // Surrounding whitespace is allowed: " 42\n" gives 42. "4.2" is not an int and fails.
        const int v = c.text.trimmed().toInt(&ok, 10);
        if (!ok)
            return notANumber(c);
        into = v;
        return true;
    }

    // Decimals are written with "." and read with "." or ",", on any system.
    bool decimal(const DocumentElement &e, QStringView name, double &into, bool required)
    {
        const DocumentElement *c = e.child(name);
        if (!c)
            return required ? missing(e, name) : true;
        return decimalValue(*c, into);
    }

    bool decimalValue(const DocumentElement &c, double &into)
    {
        // A comma is turned into a point before the C-locale parse, so "1,5" and "1.5" both give
        // 1.5 whatever the system locale is.
        QString t = c.text.trimmed();
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double v = QLocale::c().toDouble(t, &ok);
        // An infinite or NaN result is rejected like text that does not parse, so stored decimals
        // stay finite.
        if (!ok || !std::isfinite(v))
            return notANumber(c);
        into = v;
        return true;
    }

    bool text(const DocumentElement &e, QStringView name, QString &into, bool required)
    {
        const DocumentElement *c = e.child(name);
        if (!c)
            return required ? missing(e, name) : true;
        // The text is taken untrimmed, and a present but empty child still succeeds with an empty
        // string.
        into = c->text;
        return true;
    }

private:
    bool missing(const DocumentElement &e, QStringView name)
    {
        return fail(QStringLiteral("<%1> lacks the element <%2>").arg(e.name, name));
    }
    bool notANumber(const DocumentElement &c)
    {
        // Only the first 40 characters of the offending text are quoted, which keeps the message
        // to one short line.
        return fail(QStringLiteral("<%1> is not a number: \"%2\"").arg(c.name, c.text.left(40)));
    }
};

// Loads the text and checks the root element; the handlers then walk the whole tree.
std::unique_ptr<DocumentElement> load(const QString &xml, QStringView rootName, QString *error)
{
    // The reader's own message lands here; a root-name mismatch replaces it with a clearer one.
    QString why;
    auto root = readDocumentTree(xml, &why);
    // An empty rootName skips the check. The simulation and alert log readers pass {} and accept
    // any root element.
    if (root && !rootName.isEmpty() && root->name != rootName) {
        why = QStringLiteral("the root element is <%1>, not <%2>").arg(root->name, rootName);
        root.reset();
    }
    // error is written only on failure and may be null.
    if (!root && error)
        *error = why;
    return root;
}

bool reject(const FieldReader &r, QString *error)
{
    if (error)
        *error = r.error;
    return false;
}

// A freshly read item carries the device's values, not the user's changes.
void markLoaded(SceneListItem &item)
{
    // Loaded items start unchanged, so an editor only treats later edits as changes.
    item.changed = false;
}

} // namespace

// The list has the vector's order. Its pointers stay valid only while the vector still owns the
// unique_ptrs.
QList<SceneListItem *> itemPointers(const SceneItemList &items)
{
    QList<SceneListItem *> l;
    l.reserve(qsizetype(items.size()));
    for (const auto &i : items)
        l.append(i.get());
    return l;
}

QList<SchedulerListItem *> itemPointers(const SchedulerItemList &items)
{
    QList<SchedulerListItem *> l;
    l.reserve(qsizetype(items.size()));
    for (const auto &i : items)
        l.append(i.get());
    return l;
}

QList<AlertLogItem *> itemPointers(const AlertLogList &items)
{
    QList<AlertLogItem *> l;
    l.reserve(qsizetype(items.size()));
    for (const auto &i : items)
        l.append(i.get());
    return l;
}

// ---- Scenes list ------------------------------------------------------------------------

bool parseScenesXML(const QString &xml, ScenesListDocument &out, QString *error)
{
    const auto root = load(xml, u"scenes", error);
    if (!root)
        return false;
    ScenesListDocument doc;
    FieldReader r;
    // The walk visits elements at every depth, so "scene" elements are found wherever they are
    // nested.
    walkDocumentTree(*root, [&](const DocumentElement &e) {
        if (e.name == u"allownewscenes") {
            // Only the element's presence counts; its content is not read.
            doc.canadd = true;
        } else if (e.name == u"scene") {
            auto item = std::make_unique<SceneListItem>();
            // id and name are required. One scene without either rejects the whole list, not just
            // that scene.
            if (!r.integer(e, u"id", item->id, true) || !r.text(e, u"name", item->name, true))
                return false;
            // Deletability is a presence flag: <candelete/> with any content or none gives true.
            item->canDelete = FieldReader::has(e, u"candelete");
            doc.scenes.push_back(std::move(item));
        }
        return true;
    });
    if (r.failed())
        return reject(r, error);
    out = std::move(doc);
    return true;
}

// ---- Scene detail -----------------------------------------------------------------------

bool parseSceneXML(const QString &xml, SceneDetailDocument &out, QString *error)
{
    const auto root = load(xml, u"scenedetail", error);
    if (!root)
        return false;
    SceneDetailDocument doc;
    FieldReader r;
    walkDocumentTree(*root, [&](const DocumentElement &e) {
        // newscene sets the flag even when its id and name are absent; both are optional and keep
        // their defaults of 0 and empty.
        if (e.name == u"newscene") {
            doc.newScene = true;
            return r.integer(e, u"id", doc.newSceneId, false) && r.text(e, u"name", doc.newSceneName, false);
        }
        // enter is also called on the root, which is itself "scenedetail", so this reads the
        // root's id child.
        if (e.name == u"scenedetail")
            return r.integer(e, u"id", doc.sceneId, false);
        if (e.name == u"command") {
            // The whole text: a command id, or a command id, "," and a value. The scenes
            // editor splits it.
            auto item = std::make_unique<SceneListItem>();
            item->isCommand = true;
            // The text is passed whole and untrimmed; the command does not go through FieldReader,
            // so it never fails the document.
            item->setCommand(e.text);
            markLoaded(*item);
            doc.enabled.push_back(std::move(item));
            return true;
        }
        if (e.name == u"component") {
            // A component without an enabled child is skipped without error.
            const DocumentElement *en = e.child(u"enabled");
            if (!en)
                return true; // neither enabled nor disabled: not part of the editor's lists
            int enabled = 0;
            auto item = std::make_unique<SceneListItem>();
            // These locals start at 0, so an absent value reaches the setters as 0, and 0.0 for
            // fvalue.
            int iv = 0, rv = 0, gv = 0, bv = 0;
            double fv = 0;
            // All fields except enabled are optional, but any present field that fails to parse
            // rejects the whole document.
            if (!r.integerValue(*en, enabled) || !r.integer(e, u"id", item->id, false)
                || !r.text(e, u"name", item->name, false) || !r.integer(e, u"type", item->rtype, false)
                || !r.integer(e, u"options", item->options, false) || !r.integer(e, u"ivalue", iv, false)
                || !r.decimal(e, u"fvalue", fv, false) || !r.integer(e, u"rvalue", rv, false)
                || !r.integer(e, u"gvalue", gv, false) || !r.integer(e, u"bvalue", bv, false))
                return false;
            item->setIval(iv);
            item->setFval(fv);
            item->setRval(rv);
            item->setGval(gv);
            item->setBval(bv);
            // An enabled value of exactly 1 puts the item in enabled; any other number, such as 0
            // or 2, puts it in disabled.
            markLoaded(*item);
            (enabled == 1 ? doc.enabled : doc.disabled).push_back(std::move(item));
        }
        return true;
    });
    if (r.failed())
        return reject(r, error);
    out = std::move(doc);
    return true;
}

// ---- Commands ---------------------------------------------------------------------------

bool parseCommandsXML(const QString &xml, CommandsDocument &out, QString *error)
{
    const auto root = load(xml, u"COMMANDS", error);
    if (!root)
        return false;
    CommandsDocument doc;
    FieldReader r;
    // The list new commands go to: the top list, or the subs of the command whose nested
    // "COMMANDS" is open. openCommands follows the "COMMAND" elements being inside.
    std::vector<QList<SceneListItem *> *> lists{&doc.top};
    // lists and listOwners grow and shrink together; index 0 is the top list, which has no owner.
    std::vector<SceneListItem *> listOwners{nullptr}; // the command each list belongs to
    std::vector<SceneListItem *> openCommands;
    std::vector<const DocumentElement *> nestedLists; // "COMMANDS" elements that pushed a list
    // enter runs before an element's children, so a command is already open when its nested
    // COMMANDS is reached.
    auto enter = [&](const DocumentElement &e) {
        if (e.name == u"COMMANDS") {
            // The root COMMANDS pushes nothing because lists already starts with top. A nested
            // COMMANDS outside any COMMAND also pushes nothing, so its commands join the current
            // list.
            if (&e != root.get() && !openCommands.empty()) {
                lists.push_back(&openCommands.back()->subs);
                listOwners.push_back(openCommands.back());
                nestedLists.push_back(&e);
            }
            return true;
        }
        if (e.name != u"COMMAND")
            return true;
        auto item = std::make_unique<SceneListItem>();
        item->isCommand = true;
        // The parent is the owner of the current list, not simply the enclosing COMMAND. For A >
        // COMMANDS > B, B's parent is A; a COMMAND placed directly inside another without COMMANDS
        // joins the same list with the same parent.
        item->parent = listOwners.back();
        // All four fields are optional; TYPE must come first because it decides how VALUE, MIN and
        // MAX are read.
        if (!r.text(e, u"CID", item->cid, false) || !r.text(e, u"DESC", item->name, false)
            || !r.integer(e, u"TYPE", item->rtype, false) || !r.text(e, u"CSV", item->svalcvs, false))
            return false;
        const int type = item->rtype;
        const DocumentElement *value = e.child(u"VALUE");
        // An absent or empty VALUE leaves the item's defaults. TYPE 2 is read as int and 3 as
        // decimal, 4 and 5 are kept as text, and other types ignore VALUE.
        if (value && !value->text.isEmpty()) {
            if (type == 2) {
                int v = 0;
                if (!r.integerValue(*value, v))
                    return false;
                item->setIval(v);
            } else if (type == 3) {
                double v = 0;
                if (!r.decimalValue(*value, v))
                    return false;
                item->setFval(v);
            } else if (type == 4 || type == 5) {
                item->setSval(value->text);
            }
        }
        // MIN and MAX are read only for types 2 and 3; for other types they are skipped without
        // parsing.
        for (auto [name, isMax] : {std::pair{u"MIN", false}, std::pair{u"MAX", true}}) {
            const DocumentElement *bound = e.child(name);
            if (!bound || bound->text.isEmpty())
                continue;
            if (type == 2 && !r.integerValue(*bound, isMax ? item->ivalMax : item->ivalMin))
                return false;
            if (type == 3 && !r.decimalValue(*bound, isMax ? item->fvalMax : item->fvalMin))
                return false;
        }
        // The pointer is taken before the unique_ptr moves into items. It goes into the current
        // list and onto openCommands, so this command's nested COMMANDS attach to it.
        markLoaded(*item);
        lists.back()->append(item.get());
        openCommands.push_back(item.get());
        doc.items.push_back(std::move(item));
        return true;
    };
    // leave only runs for elements whose enter succeeded, because the walk stops at the first
    // false. Each pop therefore matches a push.
    auto leave = [&](const DocumentElement &e) {
        if (e.name == u"COMMAND") {
            openCommands.pop_back();
        } else if (!nestedLists.empty() && nestedLists.back() == &e) {
            nestedLists.pop_back();
            lists.pop_back();
            listOwners.pop_back();
        }
        return true;
    };
    walkDocumentTree(*root, enter, leave);
    if (r.failed())
        return reject(r, error);
    out = std::move(doc);
    return true;
}

// ---- Schedule actions -------------------------------------------------------------------

bool parsePartsXML(const QString &xml, PartsDocument &out, QString *error)
{
    const auto root = load(xml, u"scheduleactions", error);
    if (!root)
        return false;
    PartsDocument doc;
    FieldReader r;
    // Every action field is optional, and an action with none still becomes a record with default
    // values.
    walkDocumentTree(*root, [&](const DocumentElement &e) {
        if (e.name != u"action")
            return true;
        auto item = std::make_unique<SceneListItem>();
        if (!r.integer(e, u"id", item->id, false) || !r.text(e, u"name", item->name, false)
            || !r.integer(e, u"options", item->options, false) || !r.integer(e, u"type", item->rtype, false))
            return false;
        doc.parts.push_back(std::move(item));
        return true;
    });
    if (r.failed())
        return reject(r, error);
    out = std::move(doc);
    return true;
}

// ---- Simulation -------------------------------------------------------------------------

bool parseSimulationXML(const QString &text, SimulationDocument &out, QString *error)
{
    // A "NO ACCESS" prefix resets out to a default document (access false, no items) and counts as
    // success.
    if (text.startsWith(QLatin1String("NO ACCESS"))) {
        out = SimulationDocument(); // access not granted: not an error
        return true;
    }
    // Any root element is accepted, since the root name is not checked.
    const auto root = load(text, {}, error);
    if (!root)
        return false;
    SimulationDocument doc;
    doc.access = true;
    FieldReader r;
    walkDocumentTree(*root, [&](const DocumentElement &e) {
        // The id is the element's own trimmed text, read as an int.
        if (e.name == u"id") {
            auto item = std::make_unique<SceneListItem>();
            if (!r.integerValue(e, item->id))
                return false;
            doc.items.push_back(std::move(item));
        } else if (e.name == u"readonly") {
            doc.readonly = true;
        } else if (e.name == u"status") {
            // Each status element overwrites the previous one, so the last one in document order
            // wins.
            return r.integerValue(e, doc.status);
        }
        return true;
    });
    if (r.failed())
        return reject(r, error);
    out = std::move(doc);
    return true;
}

// ---- Alert log --------------------------------------------------------------------------

bool parseAlertLogXML(const QString &xml, AlertLogDocument &out, QString *error)
{
    const auto root = load(xml, {}, error);
    if (!root)
        return false;
    AlertLogDocument doc;
    FieldReader r;
    walkDocumentTree(*root, [&](const DocumentElement &e) {
        if (e.name != u"alert")
            return true;
        auto item = std::make_unique<AlertLogItem>();
        if (!r.text(e, u"message", item->Message, false) || !r.text(e, u"when", item->When, false)
            || !r.text(e, u"snapac", item->snapac, false) || !r.integer(e, u"snapshot", item->snapshot, false)
            || !r.integer(e, u"snapdevice", item->snapshotDevice, false))
            return false;
        doc.alerts.push_back(std::move(item));
        return true;
    });
    if (r.failed())
        return reject(r, error);
    out = std::move(doc);
    return true;
}

// ---- Schedules --------------------------------------------------------------------------

namespace {

bool readTime(FieldReader &r, const DocumentElement &e, SchedulerTime &t)
{
    // sunrise and sunset are presence flags; sdid, action and wday are required, and the rest keep
    // their defaults.
    t.sunrise = FieldReader::has(e, u"sunrise");
    t.sunset = FieldReader::has(e, u"sunset");
    return r.integer(e, u"sdid", t.sdid, true) && r.integer(e, u"action", t.action, true)
        && r.integer(e, u"wday", t.wday, true) && r.integer(e, u"diffmin", t.diffmin, false)
        && r.integer(e, u"hour", t.hour, false) && r.integer(e, u"min", t.min, false);
}

bool readAction(FieldReader &r, const DocumentElement &e, SchedulerAction &a)
{
    // Every action field except command is required, so one incomplete action rejects the whole
    // document.
    return r.integer(e, u"nr", a.nr, true) && r.integer(e, u"id", a.aid, true) && r.text(e, u"name", a.name, true)
        && r.text(e, u"color", a.color, true) && r.integer(e, u"sceneID", a.sceneID, true)
        && r.integer(e, u"componentID", a.componentID, true) && r.integer(e, u"ivalue", a.ivalue, true)
        && r.decimal(e, u"fvalue", a.fvalue, true) && r.integer(e, u"rvalue", a.rvalue, true)
        && r.integer(e, u"gvalue", a.gvalue, true) && r.integer(e, u"bvalue", a.bvalue, true)
        && r.text(e, u"command", a.command, false);
}

// Reads the fields, then the times and the actions. Afterwards a script's componentID of -5
// becomes -6, -7 or -8 for rvalue 1, 2 or 3, so rvalue 2 gives -7; other rvalues keep -5. Every
// schedule read here gets canDelete true.
bool readSchedule(FieldReader &r, const DocumentElement &e, SchedulerListItem &s)
{
    if (!r.integer(e, u"nr", s.nr, true) || !r.text(e, u"name", s.name, true) || !r.integer(e, u"type", s.stype, false))
        return false;
    // A date range makes the entry depend on the period: enabled 3 whatever "enabled" says.
    if (FieldReader::has(e, u"fromdd")) {
        // With fromdd present, the enabled element is never read and need not exist.
        if (!r.integer(e, u"fromdd", s.fromdd, true))
            return false;
        s.enabled = 3;
    } else if (!r.integer(e, u"enabled", s.enabled, true)) {
        return false;
    }
    // Only todd is optional here, and command is required.
    if (!r.integer(e, u"todd", s.todd, false) || !r.integer(e, u"year", s.year, true)
        || !r.integer(e, u"month", s.month, true) || !r.integer(e, u"day", s.day, true)
        || !r.integer(e, u"wday", s.wday, true) || !r.integer(e, u"hour", s.hour, true)
        || !r.integer(e, u"minute", s.minute, true) || !r.integer(e, u"sceneID", s.sceneID, true)
        || !r.integer(e, u"componentID", s.componentID, true) || !r.integer(e, u"ivalue", s.ivalue, true)
        || !r.decimal(e, u"fvalue", s.fvalue, true) || !r.integer(e, u"rvalue", s.rvalue, true)
        || !r.integer(e, u"gvalue", s.gvalue, true) || !r.integer(e, u"bvalue", s.bvalue, true)
        || !r.integer(e, u"enabledComponent", s.enabledComponent, true)
        || !r.integer(e, u"enabledComponentOptions", s.enabledOptions, true) || !r.text(e, u"command", s.command, true))
        return false;
    if (const DocumentElement *times = e.child(u"times")) {
        // Every direct child of times is read as a time, whatever its name, and must carry sdid,
        // action and wday.
        for (const auto &c : times->children) {
            auto t = std::make_unique<SchedulerTime>();
            if (!readTime(r, *c, *t))
                return false;
            s.times.push_back(std::move(t));
        }
    }
    if (const DocumentElement *actions = e.child(u"actions")) {
        // Every direct child of actions is read as an action, whatever its name.
        for (const auto &c : actions->children) {
            auto a = std::make_unique<SchedulerAction>();
            if (!readAction(r, *c, *a))
                return false;
            s.actions.push_back(std::move(a));
        }
    }
    // Scripts travel as -5 with the operation in rvalue; the client tells them apart.
    if (s.componentID == -5 && s.rvalue >= 1 && s.rvalue <= 3)
        s.componentID = -5 - s.rvalue;
    s.canDelete = true;
    return true;
}

} // namespace

bool parseschedulersXML(const QString &xml, SchedulesDocument &out, QString *error)
{
    const auto root = load(xml, u"schedules", error);
    if (!root)
        return false;
    SchedulesDocument doc;
    FieldReader r;
    walkDocumentTree(*root, [&](const DocumentElement &e) {
        // Both flags come only from this element's presence; its content is not read.
        if (e.name == u"sun") {
            // One element offers both sunrise/sunset times and week-n-day rules.
            doc.sunEnabled = true;
            doc.weeknday = true;
        } else if (e.name == u"sunrisetime") {
            return r.integerValue(e, doc.sunriseTime);
        } else if (e.name == u"sunsettime") {
            return r.integerValue(e, doc.sunsetTime);
        } else if (e.name == u"addnotallowed") {
            doc.addNotAllowed = true;
        } else if (e.name == u"schedule") {
            auto s = std::make_unique<SchedulerListItem>();
            // The document-level values seen so far.
            s->sunEnabled = doc.sunEnabled;
            s->weeknday = doc.weeknday;
            s->sunriseTime = doc.sunriseTime;
            s->sunsetTime = doc.sunsetTime;
            if (!readSchedule(r, e, *s))
                return false;
            doc.schedules.push_back(std::move(s));
        }
        return true;
    });
    if (r.failed())
        return reject(r, error);
    // An empty list still yields one record with stype -1, so a receiver can always read the
    // document-level values.
    if (doc.schedules.empty()) {
        // The scheduler still needs the document-level values: one placeholder carries them.
        auto p = std::make_unique<SchedulerListItem>();
        p->stype = -1;
        p->sunEnabled = doc.sunEnabled;
        p->weeknday = doc.weeknday;
        p->sunriseTime = doc.sunriseTime;
        p->sunsetTime = doc.sunsetTime;
        doc.schedules.push_back(std::move(p));
    }
    // Only the first record carries addNotAllowed, whether it is a real schedule or the
    // placeholder. front() is safe here because the list is never empty at this point.
    doc.schedules.front()->addNotAllowed = doc.addNotAllowed;
    out = std::move(doc);
    return true;
}
