#include "DemoController.h"

#include "Clock.h"
#include "DocumentBuilders.h"
#include "DocumentTree.h"
#include "Controller.h"
#include "Log.h"
#include "DelayedTask.h"
#include "Helpers.h"
#include "Translator.h"
#include "WeatherReportMaker.h"

#include <QFile>
#include <QPointer>
#include <vector>

namespace {

// Opens every document except the statistics answer, which starts directly with <statgroup>.
const QString kDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");

// Wraps value in an element with no escaping, so callers escape text themselves (textOf,
// xmlEscapeText); numbers need none.
QString el(const char *name, const QString &value)
{
    const QLatin1String n(name);
    return QLatin1Char('<') + n + QLatin1Char('>') + value + QLatin1String("</") + n + QLatin1Char('>');
}

QString el(const char *name, int value)
{
    return el(name, QString::number(value));
}

// A name from the language tables, ready for element text.
QString textOf(const QString &key)
{
    // Translation happens on each call, so a document follows the language current when it is
    // built.
    return xmlEscapeText(translate(key));
}

struct Write
{
    // eis and value stay empty when their lines are missing after a "group=" line.
    QString group, eis, value;
};

// The group writes a send request carries, in order: each "group=" line opens one, the "eis="
// and "value=" lines after it fill it.
std::vector<Write> writesOf(const DeviceRequest *r)
{
    std::vector<Write> writes;
    // No body, or an empty one, gives no writes, so a send request is still answered but changes
    // nothing.
    if (!r->postBody || r->postBody->isEmpty())
        return writes;
    // Only the first body part is read, split on CRLF. Lines before the first "group=" are
    // skipped, and a repeated "eis=" or "value=" overwrites the earlier one. Example:
    // "group=4/0/4\r\nvalue=1\r\ngroup=4/0/6" gives two writes, the second with an empty value.
    for (const QString &line : r->postBody->value(0).split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QLatin1String("group=")))
            writes.push_back({line.mid(6), QString(), QString()});
        else if (writes.empty())
            continue;
        else if (line.startsWith(QLatin1String("eis=")))
            writes.back().eis = line.mid(4);
        else if (line.startsWith(QLatin1String("value=")))
            writes.back().value = line.mid(6);
    }
    return writes;
}

// The document a save request carries: the body after its "md5=" line.
QString bodyDocument(const DeviceRequest *r)
{
    if (!r->postBody || r->postBody->isEmpty())
        return QString();
    const QString body = r->postBody->value(0);
    // The document starts at the first "<", so everything before it, the "md5=" line included, is
    // dropped; a body with no "<" gives an empty string.
    const int at = body.indexOf(QLatin1Char('<'));
    return at < 0 ? QString() : body.mid(at);
}

// present tells a missing child apart from one whose text is empty.
QString childText(const DocumentElement &e, const char *name, bool *present = nullptr)
{
    const DocumentElement *c = e.child(QString::fromLatin1(name));
    if (present)
        *present = c != nullptr;
    return c ? c->text : QString();
}

// into keeps its old value when the child is missing or its trimmed text is not an integer, so a
// save overwrites only the fields it carries.
void takeInt(const DocumentElement &e, const char *name, int &into)
{
    bool present = false;
    const QString text = childText(e, name, &present);
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (present && ok)
        into = v;
}

// Each child of the named list becomes one ScheduleElement holding its children's name and text
// pairs in order. A missing list gives an empty vector.
std::vector<ScheduleElement> elementsOf(const DocumentElement &schedule, const char *list)
{
    std::vector<ScheduleElement> out;
    const DocumentElement *l = schedule.child(QString::fromLatin1(list));
    if (!l)
        return out;
    for (const auto &item : l->children) {
        ScheduleElement e;
        for (const auto &f : item->children)
            e.fields.append({f->name, f->text});
        out.push_back(std::move(e));
    }
    return out;
}

// Reverses elementsOf: field names are written as stored, and only the values are escaped.
QString writeElements(const char *list, const char *item, const std::vector<ScheduleElement> &elements)
{
    QString out = QLatin1Char('<') + QLatin1String(list) + QLatin1Char('>');
    for (const ScheduleElement &e : elements) {
        out += QLatin1Char('<') + QLatin1String(item) + QLatin1Char('>');
        for (const auto &[name, value] : e.fields)
            out += QLatin1Char('<') + name + QLatin1Char('>') + xmlEscapeText(value) + QLatin1String("</") + name +
                   QLatin1Char('>');
        out += QLatin1String("</") + QLatin1String(item) + QLatin1Char('>');
    }
    return out + QLatin1String("</") + QLatin1String(list) + QLatin1Char('>');
}

// Demonstration 3 calls its scenes by their KNX scene numbers.
int demo3SceneID(int written)
{
    // Six written values are remapped, for example 3 to scene 47 and 10 to scene 54; any other
    // value passes through unchanged.
    switch (written) {
    case 3:
        return 47;
    case 2:
        return 24;
    case 23:
        return 77;
    case 20:
        return 23;
    case 10:
        return 54;
    case 12:
        return 51;
    default:
        return written;
    }
}

} // namespace

DemoController::DemoController(Controller &controller, QObject *parent) : QObject(parent), m_controller(controller)
{
    // Single-shot: each timer fires once after the first request of a batch and stays idle until
    // that kind's next request starts it again.
    for (QTimer *t : {&sctimer, &scdtimer, &scctimer, &stimer, &schtimer, &scptimer})
        t->setSingleShot(true);
    // Each timer drains its own waiting list; only the single-scene document uses the id stored
    // with a request.
    connect(&sctimer, &QTimer::timeout, this,
            [this] { answerAll(m_scenesWaiting, [this](int) { return scenesDocument(); }); });
    connect(&scdtimer, &QTimer::timeout, this,
            [this] { answerAll(m_sceneWaiting, [this](int id) { return sceneDocument(id); }); });
    connect(&scctimer, &QTimer::timeout, this,
            [this] { answerAll(m_commandsWaiting, [this](int) { return commandsDocument(); }); });
    connect(&schtimer, &QTimer::timeout, this,
            [this] { answerAll(m_schedulesWaiting, [this](int) { return schedulesDocument(); }); });
    connect(&scptimer, &QTimer::timeout, this,
            [this] { answerAll(m_actionsWaiting, [this](int) { return scheduleActionsDocument(); }); });
    connect(&stimer, &QTimer::timeout, this, [this] {
        std::vector<StatusRequest> queued;
        // The swap empties statRequests before answering, so a request added while this loop runs
        // lands in the fresh list and waits for the next timer start.
        queued.swap(statRequests);
        for (const StatusRequest &q : queued) {
            const QString doc = statsDocument(q.sid);
            // An empty document means the series resource could not be opened; the request is
            // released without an answer.
            if (doc.isEmpty())
                m_controller.demoRelease(q.Sender);
            else
                m_controller.demoAnswer(q.Sender, doc);
        }
    });
}

DemoController::~DemoController() = default;

bool DemoController::handleRequest(DeviceRequest *r, int Demo)
{
    // A null request is refused, so the caller drops it.
    if (!r)
        return false;
    switch (r->toDo) {
    case 1:
        // A read passes getDemoValue's result on: false for a group that is neither a slot nor a
        // known thermostat or player group.
        return getDemoValue(r->snid, r, r->tag, Demo);
    case 4:
        // A single write or a batch ("/iphone/msend"): every group, eis and value triple.
        for (const Write &w : writesOf(r))
            setDemoValue(w.value, w.group, w.eis, Demo);
        // A write is answered at once with empty text, whether or not any group matched.
        m_controller.demoAnswer(r, QString());
        return true;
    case 6:
        getScenarios(r);
        return true;
    case 7:
        getScenario(r->nid, r);
        return true;
    case 8:
        // A save is answered at once; a body that does not read as a scene or schedule is only
        // logged.
        saveScenario(bodyDocument(r));
        m_controller.demoAnswer(r, QString());
        return true;
    case 9:
        getSchedules(r);
        return true;
    case 10:
        getScheduleActions(r);
        return true;
    case 11:
        saveSchedule(bodyDocument(r));
        m_controller.demoAnswer(r, QString());
        return true;
    case 17:
        getCommands(r);
        return true;
    case 18:
        getStats(r->nid, r, Demo);
        return true;
    default:
        return false;
    }
}

// ---- Values -----------------------------------------------------------------------------------

bool DemoController::getDemoValue(const QString &group, DeviceRequest *sender, int Tag, int Demo)
{
    Q_UNUSED(Tag)
    Q_UNUSED(Demo)
    bool ok = false;
    // "rtc2" asks for thermostat 2; a number that does not parse, or an unknown one, returns
    // false.
    if (sender && group.startsWith(QLatin1String("rtc"))) {
        // A thermostat answers with its status in Base64, as a device does.
        const int n = group.mid(3).toInt(&ok);
        const auto it = ok ? m_model.thermostats.find(n) : m_model.thermostats.end();
        if (it == m_model.thermostats.end())
            return false;
        m_controller.demoAnswer(sender, QStringLiteral("statusgroup:") + group + QStringLiteral("\nvalue: ") +
                                            it->second.status.toBase64() + QLatin1Char('\n'));
        return true;
    }
    // The weather report is made fresh on each read from the current time.
    if (sender && (m_player.isStatusGroup(group) || group == QLatin1String(DemoPlayer::kWeatherGroup))) {
        // The player's status and the weather report: Base64 JSON, as a device answers them.
        const QString value = group == QLatin1String(DemoPlayer::kWeatherGroup)
                                  ? makeWeatherReport(Clock::now().toSecsSinceEpoch(), WeatherReportKind::Fresh, 7)
                                  : m_player.status(m_player.isExtendedGroup(group), Clock::nowMs());
        m_controller.demoAnswer(sender, QStringLiteral("statusgroup:") + group + QStringLiteral("\nvalue: ") + value +
                                            QLatin1Char('\n'));
        return true;
    }
    // A plain group must be a bare integer from 0 to 100. The trimmed comparison refuses text with
    // surrounding spaces, such as " 5", which toInt would accept.
    const int slot = group.toInt(&ok);
    if (!sender || !ok || slot < 0 || slot > 100 || group.trimmed() != group)
        return false;
    // A slot with type 0 answers an empty value.
    QString value = m_model.statusA[slot].getValue();
    // The clock answers local wall-clock seconds: UTC seconds plus the zone offset. For example,
    // 1000 seconds in a zone 3600 s ahead of UTC gives 4600.
    if (slot == kClockSlot) {
        const QDateTime now = Clock::now();
        value = QString::number(now.toSecsSinceEpoch() + now.offsetFromUtc());
    }
    // The answer a device gives to a status request; the controller routes it to the asker.
    m_controller.demoAnswer(sender, QStringLiteral("statusgroup:") + group + QStringLiteral("\nvalue: ") + value +
                                   QLatin1Char('\n'));
    return true;
}

// Out-of-range slots and slots of type 0 are ignored.
void DemoController::statusUpdate(int slot, const QString &v)
{
    if (slot < 0 || slot > 100)
        return;
    StatusInfo &s = m_model.statusA[slot];
    if (s.t == 0)
        return;
    // The record carries the stored, normalised value. For example, writing "21.6" to integer slot
    // 20 pushes "S 20 I 22".
    s.setValue(v);
    const QString kind = s.t == 1 ? QStringLiteral(" I ") : QStringLiteral(" F ");
    delayStatusData(QStringLiteral("S ") + QString::number(slot) + kind + s.getValue() + QLatin1Char('\n'));
}

void DemoController::setSlots(std::initializer_list<int> numbers, const QString &v)
{
    for (int slot : numbers)
        statusUpdate(slot, v);
}

void DemoController::setDemoValue(const QString &value, const QString &group, const QString &eis, int Demo)
{
    Q_UNUSED(eis)
    const QString zero = QStringLiteral("0");
    // All three numbers must parse and the thermostat must exist, otherwise the command is
    // ignored; value is not used here.
    if (group.startsWith(QLatin1String("rtc"))) {
        // "rtc<number>,<command>,<argument>,0.0": a thermostat's command.
        const QStringList f = group.mid(3).split(QLatin1Char(','));
        bool okN = false, okC = false, okA = false;
        const int n = f.value(0).toInt(&okN), command = f.value(1).toInt(&okC), argument = f.value(2).toInt(&okA);
        const auto it = m_model.thermostats.find(n);
        if (f.size() >= 3 && okN && okC && okA && it != m_model.thermostats.end())
            it->second.apply(command, argument);
        return;
    }
    // Player groups are checked before any address below. When the player takes the write, one
    // delayed status text carries both its groups.
    if (m_player.apply(group, value, Clock::nowMs())) {
        // The player tells its new state as a device does: a status push of both groups.
        const QString udn = QLatin1String(DemoPlayer::kUdn);
        delayStatusData(QStringLiteral("S sonosbas-") + udn + QStringLiteral(" 0 ") +
                        m_player.status(false, Clock::nowMs()) + QLatin1Char('\n') + QStringLiteral("S sonosext-") +
                        udn + QStringLiteral(" 0 ") + m_player.status(true, Clock::nowMs()) + QLatin1Char('\n'));
        return;
    }
    // Each lambda zeroes a fixed set of slots; 4/0/7 runs all three and more.
    const auto groundFloorOff = [&] { setSlots({2, 4, 5, 6, 7, 22, 41, 42, 43, 44, 45, 46, 68}, zero); };
    const auto nightOff = [&] { setSlots({1, 3, 8, 9, 20, 32, 33, 34, 35, 75}, zero); };
    const auto bathroomOff = [&] { setSlots({14, 15, 16, 38}, zero); };
    if (group == QLatin1String("3/1/0") || group == QLatin1String("0/0/0")) {
        // A value that is not a number gives -1. Slot 23 records the called id even when no scene
        // has it, and only a known scene is applied.
        int id = strToIntDef(value, -1);
        if (Demo == 3)
            id = demo3SceneID(id);
        statusUpdate(23, QString::number(id));
        if (const SceneInfo *scene = m_model.scene(id))
            callScenario(*scene);
    } else if (group == QLatin1String("4/0/4")) {
        groundFloorOff();
        // These central functions set slot 78, the slot the heating-mode group 4/0/3 writes, to 3.
        statusUpdate(78, QStringLiteral("3"));
    } else if (group == QLatin1String("4/0/5")) {
        nightOff();
        statusUpdate(78, QStringLiteral("3"));
    } else if (group == QLatin1String("4/0/6")) {
        bathroomOff();
    } else if (group == QLatin1String("4/0/7")) {
        groundFloorOff();
        nightOff();
        bathroomOff();
        setSlots({17, 31, 39, 70, 71}, zero);
        statusUpdate(78, QStringLiteral("3"));
    } else if (group == QLatin1String("4/0/8")) {
        statusUpdate(4, QStringLiteral("50"));
        setSlots({1, 2, 3}, QStringLiteral("30"));
        statusUpdate(78, QStringLiteral("1"));
    } else if (group == QLatin1String("4/0/3")) {
        // Heating mode: the set-point follows the mode.
        static const char *const setPoints[] = {"19.0", "21.0", "18.0", "17.0", "12.0", "16.0"};
        statusUpdate(78, value);
        // The mode is read back from the stored integer, so "2.6" stores 3 and picks "17.0"; a
        // mode outside 0 to 5 changes slot 78 only.
        const int mode = m_model.statusA[78].i;
        if (mode >= 0 && mode <= 5)
            statusUpdate(67, QLatin1String(setPoints[mode]));
    } else if (group == QLatin1String("4/0/2")) {
        statusUpdate(67, value);
    } else {
        // Every other group goes through the built-in table. Unknown groups and "-" entries (which
        // are not in slotOf) change nothing.
        const int slot = DemoAddressTable::builtIn().slotOf.value(group, -1);
        if (slot >= 0)
            statusUpdate(slot, value);
    }
}

void DemoController::previewLines(const QString &lines)
{
    // A line needs at least seven fields and a slot above 0. Type 32 takes the fourth field and
    // types 0 to 99 the third; other types are skipped. Example: "5 1 40 40.0 0 0 0" sets slot 5
    // to "40".
    for (const QString &line : lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() < 7)
            continue;
        bool okId = false, okType = false;
        const int slot = f[0].toInt(&okId), type = f[1].toInt(&okType);
        if (!okId || !okType || slot <= 0)
            continue;
        if (type == 32)
            statusUpdate(slot, f[3]);
        else if (type >= 0 && type < 100)
            statusUpdate(slot, f[2]);
    }
}

void DemoController::callScenario(const SceneInfo &scene)
{
    // Only parts with enabled 1 are switched, each with its integer value, even on a float slot.
    for (const SceneInfoPart &p : scene.parts)
        if (p.enabled == 1)
            statusUpdate(p.sid, QString::number(p.ival));
}

void DemoController::delayStatusData(const QString &S)
{
    // If the controller is destroyed before the delayed task runs, the status text is dropped.
    QPointer<Controller> controller(&m_controller);
    runDelayed(kStatusDelay, false, [controller, S] {
        if (controller)
            controller->processStatusDataDemo(S);
    });
}

// ---- Documents --------------------------------------------------------------------------------

void DemoController::queueAnswer(QTimer &timer, int ms, std::vector<Waiting> &list, DeviceRequest *r, int id)
{
    list.push_back({r, id});
    // The timer starts only for the first request of a batch, so later requests do not push the
    // answer back: the whole batch is answered after the delay counted from the first request.
    if (!timer.isActive())
        timer.start(ms);
}

void DemoController::answerAll(std::vector<Waiting> &list, const std::function<QString(int id)> &document)
{
    std::vector<Waiting> waiting;
    // Swapping first means a request queued while these answers go out waits for the next timer
    // run.
    waiting.swap(list);
    for (const Waiting &w : waiting) {
        const QString doc = document(w.id);
        if (doc.isEmpty())
            m_controller.demoRelease(w.request); // a device does not answer for what it does not know
        else
            m_controller.demoAnswer(w.request, doc);
    }
}

void DemoController::getScenarios(DeviceRequest *Sender)
{
    queueAnswer(sctimer, kScenesDelay, m_scenesWaiting, Sender);
}

void DemoController::getScenario(int SceneID, DeviceRequest *Sender)
{
    // Recorded even when no scene has this id.
    sceneIDsave = SceneID;
    queueAnswer(scdtimer, kDocumentDelay, m_sceneWaiting, Sender, SceneID);
}

void DemoController::getCommands(DeviceRequest *sender)
{
    queueAnswer(scctimer, kDocumentDelay, m_commandsWaiting, sender);
}

void DemoController::getSchedules(DeviceRequest *sender)
{
    queueAnswer(schtimer, kDocumentDelay, m_schedulesWaiting, sender);
}

void DemoController::getScheduleActions(DeviceRequest *sender)
{
    queueAnswer(scptimer, kDocumentDelay, m_actionsWaiting, sender);
}

QString DemoController::scenesDocument() const
{
    QString out = kDeclaration + QStringLiteral("<scenes>\n");
    for (const auto &s : m_model.scenes)
        out += QStringLiteral("<scene>") + el("id", s->sid) + el("name", textOf(s->name)) + QStringLiteral("</scene>\n");
    return out + QStringLiteral("</scenes>");
}

QString DemoController::sceneDocument(int sceneID) const
{
    const SceneInfo *s = m_model.scene(sceneID);
    // An unknown scene gives empty text, so answerAll releases the request.
    if (!s)
        return QString();
    QString out = kDeclaration + QStringLiteral("<scenedetail>") + el("id", s->sid) + QStringLiteral("<components>\n");
    for (const SceneInfoPart &p : s->parts) {
        // The colour values are always written as 0, and fvalue is in dot-decimal form.
        out += QStringLiteral("<component>") + el("id", p.sid) + el("name", textOf(p.name)) + el("type", p.stype) +
               el("enabled", p.enabled) + el("ivalue", p.ival) + el("fvalue", demoDecimalText(p.fval)) +
               QStringLiteral("<rvalue>0</rvalue><gvalue>0</gvalue><bvalue>0</bvalue></component>\n");
    }
    return out + QStringLiteral("</components></scenedetail>");
}

QString DemoController::commandsDocument() const
{
    // The command list is always empty.
    return kDeclaration + QStringLiteral("<COMMANDS></COMMANDS>");
}

QString DemoController::schedulesDocument() const
{
    QString out = kDeclaration + QStringLiteral("<schedules><sun></sun>\n");
    for (const ScheduleInfo &s : m_model.schedules) {
        // Only built-in names, flagged nameIsKey, are translated; names saved by a client are
        // escaped as given.
        out += QStringLiteral("<schedule>") + el("nr", s.sid) + el("type", s.stype) +
               el("name", s.nameIsKey ? textOf(s.name) : xmlEscapeText(s.name)) + el("enabled", s.enabled);
        // A date range is what makes an entry "enabled from ... to ...".
        if (s.enabled == 3)
            out += el("fromdd", s.fromdd) + el("todd", s.todd);
        out += el("enabledComponent", s.enabledComp) + el("enabledComponentOptions", s.enabledCompOpt) +
               el("year", s.year) + el("month", s.month) + el("day", s.day) + el("wday", s.wday) +
               el("hour", s.hour) + el("minute", s.minute) + el("sceneID", s.sceneID) + el("componentID", s.compID) +
               el("ivalue", s.ival) + el("fvalue", demoDecimalText(s.fval)) + el("rvalue", s.rval) +
               el("gvalue", s.gval) + el("bvalue", s.bval) + el("command", xmlEscapeText(s.command));
        // The actions and times lists are written only when they hold entries.
        if (!s.actions.empty())
            out += writeElements("actions", "action", s.actions);
        if (!s.times.empty())
            out += writeElements("times", "time", s.times);
        out += QStringLiteral("</schedule>\n");
    }
    return out + QStringLiteral("</schedules>");
}

QString DemoController::scheduleActionsDocument() const
{
    QString out = kDeclaration + QStringLiteral("<scheduleactions>\n");
    if (!m_model.scenes.empty()) {
        // The actions on offer are the parts of the first scene in the model, which is scene 23 as
        // DemoModel builds it.
        for (const SceneInfoPart &p : m_model.scenes.front()->parts)
            out += QStringLiteral("<action>") + el("id", p.sid) + el("name", textOf(p.name)) + el("type", p.stype) +
                   QStringLiteral("</action>\n");
    }
    return out + QStringLiteral("</scheduleactions>");
}

// ---- Saving -----------------------------------------------------------------------------------

void DemoController::saveScenario(const QString &data)
{
    const std::unique_ptr<DocumentElement> doc = readDocumentTree(data, nullptr);
    // readDocumentTree returns null for text that does not read, and the root must be <scene>.
    if (!doc || doc->name != QLatin1String("scene")) {
        writeLog(QStringLiteral("Demo: a saved scene that does not read was ignored"));
        return;
    }
    const DocumentElement &root = *doc;
    bool ok = false;
    const int id = childText(root, "id").trimmed().toInt(&ok);
    SceneInfo *scene = ok ? m_model.scene(id) : nullptr;
    if (!scene)
        return;
    // Every part is disabled first, so a part the saved scene leaves out stays disabled. This
    // happens even when the components list is missing.
    for (SceneInfoPart &p : scene->parts)
        p.enabled = 0;
    const DocumentElement *list = root.child(u"components");
    if (!list)
        return;
    for (const auto &c : list->children) {
        if (c->name != QLatin1String("component"))
            continue;
        bool idOk = false, valueOk = false;
        // Components are matched to parts by id. Non-numbers and negative values are skipped, and
        // a match enables the part and sets both its integer and float value.
        const int slot = childText(*c, "id").trimmed().toInt(&idOk);
        const int value = childText(*c, "ivalue").trimmed().toInt(&valueOk);
        if (!idOk || !valueOk || value < 0)
            continue;
        for (SceneInfoPart &p : scene->parts) {
            if (p.sid != slot)
                continue;
            p.enabled = 1;
            p.ival = value;
            p.fval = float(value);
        }
    }
}

void DemoController::saveSchedule(const QString &data)
{
    const std::unique_ptr<DocumentElement> doc = readDocumentTree(data, nullptr);
    if (!doc || doc->name != QLatin1String("schedule")) {
        writeLog(QStringLiteral("Demo: a saved schedule that does not read was ignored"));
        return;
    }
    const DocumentElement &root = *doc;
    bool ok = false;
    const int nr = childText(root, "nr").trimmed().toInt(&ok);
    // Without an integer number, nothing changes.
    if (!ok)
        return;
    // A "delete" child removes every entry with that number and ignores the rest of the document.
    if (root.child(u"delete")) {
        std::erase_if(m_model.schedules, [nr](const ScheduleInfo &s) { return s.sid == nr; });
        return;
    }
    ScheduleInfo *s = m_model.schedule(nr);
    if (!s) {
        // The entry keeps the number it was saved with: a new schedule's is one the client made
        // (negative, never 1, which the scheduler keeps for a schedule not yet saved), and the
        // next save of that schedule names the same entry.
        ScheduleInfo fresh;
        fresh.sid = nr;
        m_model.schedules.push_back(std::move(fresh));
        // The pointer into schedules stays valid only until the vector next changes; it is used
        // only within this call.
        s = &m_model.schedules.back();
    }
    bool present = false;
    const QString name = childText(root, "name", &present);
    // A name given in a save is plain text from now on, so it is no longer translated.
    if (present) {
        s->name = name;
        s->nameIsKey = false;
    }
    takeInt(root, "type", s->stype);
    takeInt(root, "enabled", s->enabled);
    takeInt(root, "enabledComponent", s->enabledComp);
    takeInt(root, "enabledComponentOptions", s->enabledCompOpt);
    // "enabledFrom" and "enabledTo" are stored in fromdd and todd, which schedulesDocument writes
    // out as "fromdd" and "todd".
    takeInt(root, "enabledFrom", s->fromdd);
    takeInt(root, "enabledTo", s->todd);
    takeInt(root, "year", s->year);
    takeInt(root, "month", s->month);
    takeInt(root, "day", s->day);
    takeInt(root, "wday", s->wday);
    takeInt(root, "hour", s->hour);
    takeInt(root, "minute", s->minute);
    takeInt(root, "sceneID", s->sceneID);
    takeInt(root, "componentID", s->compID);
    takeInt(root, "ivalue", s->ival);
    const QString fvalue = childText(root, "fvalue", &present);
    bool fok = false;
    // fvalue is read with a dot decimal separator; a missing or unreadable value keeps the old
    // one.
    const double f = strToFloatDot(fvalue.trimmed(), &fok);
    if (present && fok)
        s->fval = float(f);
    takeInt(root, "rvalue", s->rval);
    takeInt(root, "gvalue", s->gval);
    takeInt(root, "bvalue", s->bval);
    const QString command = childText(root, "command", &present);
    if (present)
        s->command = command;
    // Week and day programmes keep what they switch and when.
    s->actions = elementsOf(root, "actions");
    // Both lists are replaced on every save, so a save without them empties them.
    s->times = elementsOf(root, "times");
}

// ---- Configuration documents ------------------------------------------------------------------

QString DemoController::demoDocument(int n, const QString &lang)
{
    // The upper-cased language code is tried first, then "EN"; an empty lang goes straight to
    // English. Example: n 2 and "de" opens ":/Demo2DE".
    for (const QString &code : {lang.toUpper(), QStringLiteral("EN")}) {
        if (code.isEmpty())
            continue;
        QFile f(QStringLiteral(":/Demo%1%2").arg(n).arg(code));
        if (f.open(QIODevice::ReadOnly))
            return QString::fromUtf8(f.readAll());
    }
    return QString();
}

// ---- Statistics -------------------------------------------------------------------------------

void DemoController::getStats(int sid, DeviceRequest *Sender, int demo)
{
    statRequests.push_back({sid, Sender, demo});
    if (!stimer.isActive())
        stimer.start(kStatsDelay);
}

QString DemoController::statsDocument(int sid) const
{
    // Five recorded series: 1 and 2 temperature and humidity per hour, 3 energy per hour,
    // 4 energy per day and 5 temperature per day (the long-period series).
    const int k = sid >= 1 ? (sid - 1) % 5 + 1 : 1;
    QFile f(QStringLiteral(":/demo/demostats%1").arg(k));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const qint64 now = Clock::now().toSecsSinceEpoch();
    // The shift is the start of the current hour minus the recorded end. For example, at 3600·k +
    // 1200 seconds it is 3600·k − kStatsRecordedEnd.
    const qint64 shift = now - now % 3600 - kStatsRecordedEnd;
    return QStringLiteral("<statgroup>\n") + el("id", sid) + QStringLiteral("\n<vid>566</vid>\n<vtype>2</vtype>\n") +
           el("type", k >= 4 ? 30 : 10) + QLatin1Char('\n') + el("timedif", QString::number(shift)) +
           QLatin1Char('\n') + QString::fromUtf8(f.readAll());
}
