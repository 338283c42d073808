/*
 * Simulates a home-automation device's HTTP answers from a folder of fixture files. load stores
 * the folder, then reads the device settings, every configuration, status values, thermostats,
 * players, firmware, the alert log, scenes, schedules and the simulation into in-memory state.
 * handle dispatches each request by path, answers from or changes that state, and appends any
 * status or group records it produces to pushes. Send-to-status links taken from the
 * configurations let a write to a send group also update the status groups that show it. Scene,
 * schedule and simulation lists are rebuilt as XML on each read, and with checkMd5 set a 200
 * answer whose md5 option is unknown becomes 202.
 */
#include "DeviceModel.h"

#include "SimCamera.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>
#include <QXmlStreamReader>

namespace devicesim {

namespace {

// Declaration put before the documents this model builds itself: the scene, schedule and
// simulation lists, a scene detail and the addscene answer. Fixture files served by handle are
// sent as read, without it.
const QByteArray kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Text of the first child element with this name. def is used only when no such child exists, so
// an empty child gives an empty string, unlike field below.
QString childText(const QDomElement &e, const QString &name, const QString &def = {})
{
    const QDomElement c = e.firstChildElement(name);
    return c.isNull() ? def : c.text();
}

// Writes <name>value</name> with the value escaped and the name not, so name must already be a
// valid tag name; tag("nr", "3") gives "<nr>3</nr>".
QString tag(const QString &name, const QString &value)
{
    return QLatin1Char('<') + name + QLatin1Char('>') + xmlEscape(value) + QStringLiteral("</") + name + QLatin1Char('>');
}

// Only success or failure reaches the callers; the parser's message and position are dropped.
bool parseXml(const QString &text, QDomDocument &doc)
{
    return bool(doc.setContent(text));
}

// A number or text field of a received document: its trimmed text, def when missing or empty.
QString field(const QDomElement &e, const QString &name, const QString &def = QStringLiteral("0"))
{
    // Example: "<ivalue> 5 </ivalue>" gives "5", while a missing or blank ivalue gives the default
    // "0".
    const QString t = childText(e, name).trimmed();
    return t.isEmpty() ? def : t;
}

// Empty when text is one well-formed XML document, otherwise why it is not.
QString xmlProblem(const QString &text)
{
    QXmlStreamReader r(text);
    while (!r.atEnd())
        r.readNext();
    if (!r.hasError())
        return {};
    return QStringLiteral("%1 (line %2, column %3)").arg(r.errorString()).arg(r.lineNumber()).arg(r.columnNumber());
}

// The simulation set arrives after an empty line and a declaration line whose quotes carry
// backslashes (not XML itself): what follows the declaration is the document.
QString simulationXml(const QString &body)
{
    // Trimming drops the leading empty line. A body starting with "<?xml" loses everything up to
    // the first "?>", and becomes empty when there is no "?>"; any other body is returned trimmed
    // but otherwise unchanged.
    QString t = body.trimmed();
    if (t.startsWith(QLatin1String("<?xml"))) {
        const qsizetype end = t.indexOf(QLatin1String("?>"));
        t = end < 0 ? QString() : t.mid(end + 2);
    }
    return t;
}

// The lines of a preview body up to its "END" line, each ending with "\n".
QString previewLines(const QString &body)
{
    // Example: "a\r\nb\r\nEND\r\nc" gives "a\nb\n". The removed empty item only stands for the
    // final line break, so no extra blank line is added; CR is stripped for CRLF bodies; a body
    // without END keeps all its lines.
    QStringList lines = body.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // after the last line break
    QString out;
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line == QLatin1String("END"))
            break;
        out += line + QLatin1Char('\n');
    }
    return out;
}

// One schedule as the device lists it, from the fixture's element or a saved document (which
// names the period enabledFrom/enabledTo), under the number nr.
QString scheduleElement(const QDomElement &e, int nr)
{
    // Each field goes through field, so it is trimmed and gets its default ("0" unless given) when
    // missing or blank.
    auto v = [&](const char *name, const char *def = "0") {
        return tag(QLatin1String(name), field(e, QLatin1String(name), QLatin1String(def)));
    };
    QString s = QStringLiteral("<schedule>") + tag(QStringLiteral("nr"), QString::number(nr))
              + tag(QStringLiteral("name"), childText(e, QStringLiteral("name"))) + v("type");
    // The fixture form fromdd/todd wins; only when fromdd is blank are the enabledFrom/enabledTo
    // names of a saved document read.
    QString from = field(e, QStringLiteral("fromdd"), {}), to = field(e, QStringLiteral("todd"), {});
    if (from.isEmpty()) {
        from = field(e, QStringLiteral("enabledFrom"), {});
        to = field(e, QStringLiteral("enabledTo"), {});
    }
    // The period is written only for a set, nonzero start; a missing end repeats the start, so
    // fromdd 5 without todd gives <fromdd>5</fromdd><todd>5</todd>.
    if (!from.isEmpty() && from != QLatin1String("0"))
        s += tag(QStringLiteral("fromdd"), from) + tag(QStringLiteral("todd"), to.isEmpty() ? from : to);
    // Fixed order, every field written with "0" when absent, so each stored schedule carries the
    // full field list whatever its source held.
    for (const char *f : {"year", "month", "day", "wday", "hour", "minute", "sceneID", "componentID", "ivalue", "fvalue",
                          "rvalue", "gvalue", "bvalue", "enabled"})
        s += v(f);
    // enabledComponent defaults to -1, not 0; command uses childText and so is neither trimmed nor
    // defaulted.
    s += v("enabledComponent", "-1") + v("enabledComponentOptions") + tag(QStringLiteral("command"), childText(e, QStringLiteral("command")));
    // Times are copied only when the source has a times element. Each time always gets sdid,
    // action, wday, diffmin, hour and min; sunrise is checked before sunset, both are written as
    // empty markers, and a time with neither is left without one.
    const QDomElement times = e.firstChildElement(QStringLiteral("times"));
    if (!times.isNull()) {
        s += QStringLiteral("<times>");
        for (QDomElement t = times.firstChildElement(QStringLiteral("time")); !t.isNull(); t = t.nextSiblingElement(QStringLiteral("time"))) {
            s += QStringLiteral("<time>") + tag(QStringLiteral("sdid"), field(t, QStringLiteral("sdid")))
               + tag(QStringLiteral("action"), field(t, QStringLiteral("action"))) + tag(QStringLiteral("wday"), field(t, QStringLiteral("wday")));
            if (!t.firstChildElement(QStringLiteral("sunrise")).isNull())
                s += QStringLiteral("<sunrise></sunrise>");
            else if (!t.firstChildElement(QStringLiteral("sunset")).isNull())
                s += QStringLiteral("<sunset></sunset>");
            s += tag(QStringLiteral("diffmin"), field(t, QStringLiteral("diffmin"))) + tag(QStringLiteral("hour"), field(t, QStringLiteral("hour")))
               + tag(QStringLiteral("min"), field(t, QStringLiteral("min"))) + QStringLiteral("</time>");
        }
        s += QStringLiteral("</times>");
    }
    // Actions follow the same pattern; color defaults to empty rather than "0", and name and
    // command are taken untrimmed.
    const QDomElement actions = e.firstChildElement(QStringLiteral("actions"));
    if (!actions.isNull()) {
        s += QStringLiteral("<actions>");
        for (QDomElement a = actions.firstChildElement(QStringLiteral("action")); !a.isNull(); a = a.nextSiblingElement(QStringLiteral("action"))) {
            s += QStringLiteral("<action>") + tag(QStringLiteral("nr"), field(a, QStringLiteral("nr"))) + tag(QStringLiteral("id"), field(a, QStringLiteral("id")))
               + tag(QStringLiteral("name"), childText(a, QStringLiteral("name"))) + tag(QStringLiteral("color"), field(a, QStringLiteral("color"), {}));
            for (const char *f : {"sceneID", "componentID", "ivalue", "fvalue", "rvalue", "gvalue", "bvalue"})
                s += tag(QLatin1String(f), field(a, QLatin1String(f)));
            s += tag(QStringLiteral("command"), childText(a, QStringLiteral("command"))) + QStringLiteral("</action>");
        }
        s += QStringLiteral("</actions>");
    }
    return s + QStringLiteral("</schedule>");
}

} // namespace

// toHtmlEscaped replaces &, <, > and the double quote; apostrophes stay as they are, which is
// enough for element text, the only place tag puts values.
QString xmlEscape(const QString &text)
{
    return text.toHtmlEscaped();
}

// Only status and body are set; the content type stays the Answer default. The text is stored as
// UTF-8.
Answer Answer::text(const QString &t, int status)
{
    Answer a;
    a.status = status;
    a.body = t.toUtf8();
    return a;
}

// The bytes are sent as given with the XML content type; the status stays the Answer default.
Answer Answer::xml(const QByteArray &x)
{
    Answer a;
    a.contentType = "text/xml; charset=utf-8";
    a.body = x;
    return a;
}

// The path is relative to the folder stored by load. A file that cannot be opened yields an empty
// array, so a caller that passes no ok treats a missing fixture like an empty one.
QByteArray DeviceModel::readFixture(const QString &rel, bool *ok) const
{
    QFile f(m_dir + QLatin1Char('/') + rel);
    const bool opened = f.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? f.readAll() : QByteArray();
}

// m_dir is set first because every readFixture below resolves against it. Only device.txt, the
// configurations, the thermostat and player data and a present alert log can make loading fail;
// the other fixtures are optional.
bool DeviceModel::load(const QString &fixturesDir, QString *error)
{
    m_dir = fixturesDir;
    bool ok = false;
    const QByteArray device = readFixture(QStringLiteral("device.txt"), &ok);
    if (!ok) {
        if (error)
            *error = QStringLiteral("no device.txt in fixture folder %1").arg(fixturesDir);
        return false;
    }
    // Lines are name=value; "#" lines and lines without "=" are skipped. The value keeps any later
    // "=", so "password=a=b" gives "a=b". Unknown names are ignored, and a firmware value that is
    // no number becomes 0.
    for (const QByteArray &raw : device.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('#')) || !line.contains(QLatin1Char('=')))
            continue;
        const QString key = line.section(QLatin1Char('='), 0, 0), value = line.section(QLatin1Char('='), 1);
        if (key == QLatin1String("name")) name = value;
        else if (key == QLatin1String("serial")) serial = value;
        else if (key == QLatin1String("firmware")) firmware.installed = value.toInt();
        else if (key == QLatin1String("username")) username = value;
        else if (key == QLatin1String("password")) password = value;
        else if (key == QLatin1String("sk")) sharedKey = value;
    }

    // Which status groups follow which send groups, from every configuration.
    const QStringList configs = QDir(m_dir + QStringLiteral("/config")).entryList({QStringLiteral("*.xml")}, QDir::Files);
    // One malformed configuration fails the whole load. Every md5 element of every configuration
    // is collected for handle's md5 check; each distinct (send group, status group) pair is stored
    // once, and a send group may map to several status groups.
    for (const QString &c : configs) {
        QDomDocument doc;
        if (!parseXml(QString::fromUtf8(readFixture(QStringLiteral("config/") + c)), doc)) {
            if (error)
                *error = QStringLiteral("configuration %1 is not well-formed XML").arg(c);
            return false;
        }
        const QDomNodeList md5s = doc.elementsByTagName(QStringLiteral("md5"));
        for (int i = 0; i < md5s.size(); ++i)
            m_md5s << md5s.at(i).toElement().text();
        const QDomNodeList comps = doc.elementsByTagName(QStringLiteral("component"));
        for (int i = 0; i < comps.size(); ++i) {
            const QDomElement e = comps.at(i).toElement();
            const QString sg = childText(e, QStringLiteral("statusgroup")), send = childText(e, QStringLiteral("sendgroup"));
            if (!sg.isEmpty() && !send.isEmpty() && !m_sendToStatus.contains(send, sg))
                m_sendToStatus.insert(send, sg);
        }
    }

    // Lines read "S group vtype value" or "G group vtype value"; the value is rejoined from the
    // fourth field on, so "S 1/2/3 1 21.5 C" stores "21.5 C". Splitting is on single spaces, so
    // doubled spaces produce empty fields. Lines with fewer than four fields, and a missing file,
    // add nothing.
    for (const QByteArray &raw : readFixture(QStringLiteral("status.txt")).split('\n')) {
        const QStringList f = QString::fromUtf8(raw).trimmed().split(QLatin1Char(' '));
        if (f.size() < 4)
            continue;
        const QString value = f.mid(3).join(QLatin1Char(' '));
        if (f[0] == QLatin1String("S"))
            setStatus(f[1], f[2], value);
        else if (f[0] == QLatin1String("G"))
            setGroup(f[1], f[2], value);
    }
    // A house without thermostats has no thermostats.txt.
    if (!m_thermostats.load(QString::fromUtf8(readFixture(QStringLiteral("thermostats.txt"))), error))
        return false;
    // Players read their own fixtures from the folder rather than from text given here.
    if (!m_players.load(m_dir, error))
        return false;
    // The version starts after the tenth character, so "FWVersion=123" gives 123. The last
    // matching line wins; a missing file leaves the available version as it was.
    const QList<QByteArray> fw = readFixture(QStringLiteral("cloud/fwavailable.txt")).split('\n');
    for (const QByteArray &l : fw)
        if (l.startsWith("FWVersion"))
            firmware.available = l.mid(10).trimmed().toInt();
    // The alert log is optional: it is parsed only when the file could be opened, and only then
    // can it fail the load.
    bool hasAlertLog = false;
    const QByteArray alertXml = readFixture(QStringLiteral("alertlog.xml"), &hasAlertLog);
    if (hasAlertLog && !alertLog.load(alertXml)) {
        if (error)
            *error = QStringLiteral("alertlog.xml is not well-formed XML");
        return false;
    }
    // These three never fail the load: missing or malformed fixtures just leave their data empty
    // or partial.
    loadScenes();
    loadSchedules();
    loadSimulation();
    return true;
}

// A missing or malformed scenes.xml leaves no scenes and new scenes disallowed. Each scene's
// details come from scene/<id>.xml; without that file the scene has no commands or components. A
// repeated id replaces the earlier scene.
void DeviceModel::loadScenes()
{
    QDomDocument doc;
    if (!parseXml(QString::fromUtf8(readFixture(QStringLiteral("scenes.xml"))), doc))
        return;
    m_allowNewScenes = !doc.elementsByTagName(QStringLiteral("allownewscenes")).isEmpty();
    const QDomNodeList scenes = doc.elementsByTagName(QStringLiteral("scene"));
    for (int i = 0; i < scenes.size(); ++i) {
        const QDomElement e = scenes.at(i).toElement();
        Scene s;
        const int id = childText(e, QStringLiteral("id")).toInt();
        s.name = childText(e, QStringLiteral("name"));
        s.canDelete = !e.firstChildElement(QStringLiteral("candelete")).isNull();
        QDomDocument detail;
        if (parseXml(QString::fromUtf8(readFixture(QStringLiteral("scene/%1.xml").arg(id))), detail)) {
            const QDomElement list = detail.documentElement().firstChildElement(QStringLiteral("components"));
            // Only direct children of components are read, in order. Component values stay strings
            // defaulting to "0" (the id to empty), and enabled is true only for exactly "1".
            for (QDomElement c = list.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
                if (c.tagName() == QLatin1String("command")) {
                    s.commands << c.text();
                } else if (c.tagName() == QLatin1String("component")) {
                    SceneComponent p;
                    p.id = field(c, QStringLiteral("id"), {});
                    p.name = childText(c, QStringLiteral("name"));
                    p.type = field(c, QStringLiteral("type"));
                    p.options = field(c, QStringLiteral("options"));
                    p.ivalue = field(c, QStringLiteral("ivalue"));
                    p.fvalue = field(c, QStringLiteral("fvalue"));
                    p.rvalue = field(c, QStringLiteral("rvalue"));
                    p.gvalue = field(c, QStringLiteral("gvalue"));
                    p.bvalue = field(c, QStringLiteral("bvalue"));
                    p.enabled = field(c, QStringLiteral("enabled")) == QLatin1String("1");
                    s.components << p;
                }
            }
        }
        m_scenes.insert(id, s);
    }
}

// The schedule list is kept as normalised strings keyed by nr, each rebuilt by scheduleElement; a
// repeated nr keeps the later schedule.
void DeviceModel::loadSchedules()
{
    const QString text = QString::fromUtf8(readFixture(QStringLiteral("schedules.xml")));
    // Whatever stands between <schedules> and the first <schedule> (or the closing tag when there
    // are none) is found by text search and kept raw, to be replayed verbatim by
    // schedulesDocument; 11 is the length of "<schedules>".
    const qsizetype open = text.indexOf(QLatin1String("<schedules>"));
    if (open < 0)
        return;
    const qsizetype first = text.indexOf(QLatin1String("<schedule>"), open);
    const qsizetype close = text.lastIndexOf(QLatin1String("</schedules>"));
    m_scheduleHead = text.mid(open + 11, (first < 0 ? close : first) - open - 11).trimmed();
    QDomDocument doc;
    if (!parseXml(text, doc))
        return;
    const QDomNodeList list = doc.elementsByTagName(QStringLiteral("schedule"));
    for (int i = 0; i < list.size(); ++i) {
        const QDomElement e = list.at(i).toElement();
        const int nr = childText(e, QStringLiteral("nr")).toInt();
        m_schedules[nr] = scheduleElement(e, nr);
    }
}

// The file is scanned with patterns, not parsed: every integer <id> anywhere counts, in document
// order, any "<readonly" marks the set read-only, and only the first <status> is used. Without a
// status the current simulationStatus is kept.
void DeviceModel::loadSimulation()
{
    const QString text = QString::fromUtf8(readFixture(QStringLiteral("simulation.xml")));
    static const QRegularExpression idRe(QStringLiteral("<id>\\s*(-?\\d+)\\s*</id>"));
    for (auto it = idRe.globalMatch(text); it.hasNext();)
        m_simIds << it.next().captured(1).toInt();
    m_simReadonly = text.contains(QLatin1String("<readonly"));
    static const QRegularExpression stRe(QStringLiteral("<status>\\s*(-?\\d+)\\s*</status>"));
    const auto m = stRe.match(text);
    if (m.hasMatch())
        simulationStatus = m.captured(1).toInt();
}

// All three must match exactly, so empty fixture values match only empty request fields.
bool DeviceModel::credentialsMatch(const SimRequest &req) const
{
    return req.username == username && req.password == password && req.sharedKey == sharedKey;
}

// Overwrites the stored status and returns it as a record in the status.txt form, e.g.
// setStatus("1/2/3", "1", "on") gives "S 1/2/3 1 on".
QString DeviceModel::setStatus(const QString &group, const QString &vtype, const QString &value)
{
    m_status[group] = {vtype, value};
    return QStringLiteral("S %1 %2 %3").arg(group, vtype, value);
}

// Thermostats are asked first (a nonzero number means the group is one of theirs), then players,
// then the stored table; an unknown group yields an empty value.
QString DeviceModel::statusValue(const QString &group) const
{
    if (const int n = m_thermostats.numberOfStatusGroup(group))
        return m_thermostats.statusValue(n);
    if (m_players.isStatusGroup(group))
        return m_players.statusValue(group);
    return m_status.value(group).value;
}

// Example: thermostat 2 with status "21" gives "S rtc2 0 21".
QString DeviceModel::thermostatRecord(int n) const
{
    // An ordinary status record; the type field is 0 as the status is no bus value.
    return QStringLiteral("S rtc%1 0 %2").arg(n).arg(m_thermostats.statusValue(n));
}

// Same as setStatus but for the group table, giving a "G" record.
QString DeviceModel::setGroup(const QString &group, const QString &vtype, const QString &value)
{
    m_groups[group] = {vtype, value};
    return QStringLiteral("G %1 %2 %3").arg(group, vtype, value);
}

// Only a first line starting with "md5=" is dropped; the remaining lines are joined with "\n", so
// the document comes back with LF line endings.
QString DeviceModel::documentAfterMd5(const SimRequest &req) const
{
    QStringList rest = req.lines;
    if (!rest.isEmpty() && rest.first().startsWith(QLatin1String("md5=")))
        rest.removeFirst();
    return rest.join(QLatin1Char('\n'));
}

// Scenes are listed in ascending id order; names are escaped through tag.
QByteArray DeviceModel::scenesDocument() const
{
    QString out = QString::fromLatin1(kXmlHead) + QStringLiteral("<scenes>\n");
    if (m_allowNewScenes)
        out += QStringLiteral("<allownewscenes></allownewscenes>\n");
    for (auto it = m_scenes.cbegin(); it != m_scenes.cend(); ++it)
        out += QStringLiteral("<scene>") + tag(QStringLiteral("id"), QString::number(it.key()))
             + tag(QStringLiteral("name"), it->name)
             + (it->canDelete ? QStringLiteral("<candelete></candelete>") : QString()) + QStringLiteral("</scene>\n");
    out += QStringLiteral("</scenes>\n");
    return out.toUtf8();
}

// An unknown id gives an empty scene; handle checks for the id before calling. Commands come
// first, then every component, disabled ones included, with enabled written as 0 or 1.
QByteArray DeviceModel::sceneDocument(int id) const
{
    const Scene scene = m_scenes.value(id);
    QString out = QString::fromLatin1(kXmlHead) + QStringLiteral("<scenedetail><id>%1</id><components>\n").arg(id);
    for (const QString &c : scene.commands)
        out += tag(QStringLiteral("command"), c) + QLatin1Char('\n');
    for (const SceneComponent &p : scene.components)
        out += QStringLiteral("<component>") + tag(QStringLiteral("id"), p.id) + tag(QStringLiteral("name"), p.name)
             + tag(QStringLiteral("type"), p.type) + tag(QStringLiteral("options"), p.options) + tag(QStringLiteral("ivalue"), p.ivalue)
             + tag(QStringLiteral("fvalue"), p.fvalue) + tag(QStringLiteral("rvalue"), p.rvalue) + tag(QStringLiteral("gvalue"), p.gvalue)
             + tag(QStringLiteral("bvalue"), p.bvalue) + tag(QStringLiteral("enabled"), p.enabled ? QStringLiteral("1") : QStringLiteral("0"))
             + QStringLiteral("</component>\n");
    out += QStringLiteral("</components></scenedetail>\n");
    return out.toUtf8();
}

// The kept head is written unescaped as read, then each schedule in ascending nr order.
QByteArray DeviceModel::schedulesDocument() const
{
    QString out = QString::fromLatin1(kXmlHead) + QStringLiteral("<schedules>\n");
    if (!m_scheduleHead.isEmpty())
        out += m_scheduleHead + QLatin1Char('\n');
    for (const QString &s : m_schedules)
        out += s + QLatin1Char('\n');
    out += QStringLiteral("</schedules>\n");
    return out.toUtf8();
}

QByteArray DeviceModel::simulationDocument() const
{
    // Plain text, not XML; handle still wraps it with the XML content type.
    if (simulationNoAccess)
        return "NO ACCESS";
    QString out = QString::fromLatin1(kXmlHead) + QStringLiteral("<simulation>\n");
    if (m_simReadonly)
        out += QStringLiteral("<readonly></readonly>\n");
    out += tag(QStringLiteral("status"), QString::number(simulationStatus)) + QStringLiteral("\n<ids>\n");
    for (int id : m_simIds)
        out += tag(QStringLiteral("id"), QString::number(id)) + QLatin1Char('\n');
    out += QStringLiteral("</ids>\n</simulation>\n");
    return out.toUtf8();
}

// body is the full request document and xml the part that is checked; for a simulation they
// differ. A problem is logged with the path and body (newest 1000 kept) and answered with 400; on
// success answer is left untouched.
bool DeviceModel::wellFormed(const QString &path, const QString &body, const QString &xml, Answer *answer)
{
    const QString problem = xmlProblem(xml);
    if (problem.isEmpty())
        return true;
    m_malformed << path + QStringLiteral(": ") + problem + QLatin1Char('\n') + body;
    while (m_malformed.size() > 1000)
        m_malformed.removeFirst();
    *answer = Answer::text(QStringLiteral("not well-formed: ") + problem, 400);
    return false;
}

// Only existing scenes can be saved: a root other than scene gives 406, an unknown id 404; scenes
// are created by addscene.
Answer DeviceModel::saveScene(const QString &docText)
{
    QDomDocument doc;
    if (!parseXml(docText, doc) || doc.documentElement().tagName() != QLatin1String("scene"))
        return Answer::text(QStringLiteral("no scene document"), 406);
    const QDomElement root = doc.documentElement();
    const int id = childText(root, QStringLiteral("id")).toInt();
    if (!m_scenes.contains(id))
        return Answer::text(QStringLiteral("unknown scene"), 404);
    Scene &scene = m_scenes[id];

    // The saved commands replace the scene's, as written (the device does not check them
    // against its command list).
    QStringList commands;
    // elementsByTagName finds command elements at any depth under the root, in document order.
    const QDomNodeList cmds = root.elementsByTagName(QStringLiteral("command"));
    for (int i = 0; i < cmds.size(); ++i)
        commands << cmds.at(i).toElement().text();

    // The saved components are the enabled ones, with their new values; what the document
    // does not carry (the options) stays as the device knew it.
    QList<SceneComponent> components;
    QSet<QString> saved;
    const QDomNodeList comps = root.elementsByTagName(QStringLiteral("component"));
    for (int i = 0; i < comps.size(); ++i) {
        const QDomElement c = comps.at(i).toElement();
        // A missing id becomes empty. Starting from the old component with that id (the last one
        // if repeated) keeps every field the document lacks; a new id starts default-constructed.
        const QString pid = field(c, QStringLiteral("id"), {});
        SceneComponent p;
        for (const SceneComponent &old : std::as_const(scene.components))
            if (old.id == pid)
                p = old;
        p.id = pid;
        p.enabled = true;
        // The name is replaced whenever a name element is present, even an empty one.
        if (!c.firstChildElement(QStringLiteral("name")).isNull())
            p.name = childText(c, QStringLiteral("name"));
        // Example: old ivalue "3" with no ivalue saved stays "3"; a saved <ivalue>7</ivalue> gives
        // "7". A blank saved value also keeps the old one.
        for (auto [name, value] : {std::pair{"type", &p.type}, std::pair{"options", &p.options}, std::pair{"ivalue", &p.ivalue},
                                   std::pair{"fvalue", &p.fvalue}, std::pair{"rvalue", &p.rvalue}, std::pair{"gvalue", &p.gvalue},
                                   std::pair{"bvalue", &p.bvalue}})
            *value = field(c, QLatin1String(name), *value);
        saved.insert(pid);
        components << p;
    }
    // Components the scene no longer holds stay known to it, disabled, with their values.
    for (SceneComponent old : std::as_const(scene.components)) {
        if (saved.contains(old.id))
            continue;
        old.enabled = false;
        components << old;
    }
    scene.commands = commands;
    scene.components = components;
    return Answer::text(QStringLiteral("OK"));
}

// nr must parse as an integer or the save is refused with 406.
Answer DeviceModel::saveSchedule(const QString &docText)
{
    QDomDocument doc;
    if (!parseXml(docText, doc) || doc.documentElement().tagName() != QLatin1String("schedule"))
        return Answer::text(QStringLiteral("no schedule document"), 406);
    const QDomElement root = doc.documentElement();
    bool ok = false;
    int nr = childText(root, QStringLiteral("nr")).trimmed().toInt(&ok);
    if (!ok)
        return Answer::text(QStringLiteral("schedule without nr"), 406);
    // A delete element removes the schedule and answers OK even when no such schedule exists.
    if (!root.firstChildElement(QStringLiteral("delete")).isNull()) {
        m_schedules.remove(nr);
        return Answer::text(QStringLiteral("OK"));
    }
    // A new schedule comes with a negative number; the device gives it the next free one.
    if (nr < 0)
        nr = m_schedules.isEmpty() ? 1 : qMax(0, m_schedules.lastKey()) + 1;
    m_schedules[nr] = scheduleElement(root, nr);
    return Answer::text(QStringLiteral("OK"));
}

// Every id element at any depth is taken; ids that are no integers are skipped. The list is
// replaced whole, while status and read-only stay as they were.
Answer DeviceModel::saveSimulation(const QString &xml)
{
    QList<int> ids;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("id")) {
            bool ok = false;
            const int id = r.readElementText().trimmed().toInt(&ok);
            if (ok)
                ids << id;
        }
    }
    m_simIds = ids;
    return Answer::text(QStringLiteral("OK"));
}

// The cloud address is the first line starting with /iphone/; an inline query follows "?". With
// withParams the next line, when present, is the query instead, replacing any inline one. Example:
// "/iphone/getconfigproxy.php?Profile=2" serves config/2.xml.
Answer DeviceModel::proxy(const SimRequest &req, bool withParams)
{
    qsizetype at = -1;
    for (qsizetype i = 0; i < req.lines.size(); ++i)
        if (req.lines[i].startsWith(QLatin1String("/iphone/"))) {
            at = i;
            break;
        }
    if (at < 0)
        return Answer::text(QStringLiteral("no cloud address"), 406);
    QString script = req.lines[at];
    QString query;
    if (const qsizetype q = script.indexOf(QLatin1Char('?')); q >= 0) {
        query = script.mid(q + 1);
        script = script.left(q);
    }
    if (withParams && at + 1 < req.lines.size())
        query = req.lines[at + 1];
    const QUrlQuery params(query);
    bool ok = false;
    if (script == QLatin1String("/iphone/getprofilesproxy.php")) {
        const QByteArray list = readFixture(QStringLiteral("profiles.txt"), &ok);
        return ok ? Answer::text(QString::fromUtf8(list)) : Answer::notFound();
    }
    if (script == QLatin1String("/iphone/getconfigproxy.php")) {
        // A missing or non-numeric Profile becomes 0, i.e. config/0.xml; the file is passed
        // through withCameraUrl with cameraUrl before it is sent.
        const int profile = params.queryItemValue(QStringLiteral("Profile")).toInt();
        const QByteArray xml = readFixture(QStringLiteral("config/%1.xml").arg(profile), &ok);
        return ok ? Answer::xml(withCameraUrl(xml, cameraUrl)) : Answer::notFound();
    }
    if (script == QLatin1String("/iphone/getalertlog.php")) {
        // A missing Fromwhere becomes 0; the request is noted before the document is built.
        const qint64 fromWhere = params.queryItemValue(QStringLiteral("Fromwhere")).toLongLong();
        alertLog.noteRequest(fromWhere);
        return Answer::xml(alertLog.document(fromWhere));
    }
    if (script == QLatin1String("/iphone/setDeviceToken.php"))
        return Answer::text(QStringLiteral("OK"));
    if (script == QLatin1String("/iphone/getImage.php")) {
        const int id = params.queryItemValue(QStringLiteral("imageID")).toInt();
        Answer a;
        a.contentType = "image/png";
        a.body = readFixture(QStringLiteral("images/%1.png").arg(id), &ok);
        return ok ? a : Answer::notFound();
    }
    return Answer::notFound();
}

// Lines are read in order. group= sets the current group and clears eis, so an eis line must
// follow its group line; each value= line consumes the group, so a second value without a new
// group= is ignored. Example: "group=1/1/1", "eis=1", "value=1" with 1/1/1 linked to 1/1/2 pushes
// "G 1/1/1 1 1" then "S 1/1/2 1 1".
Answer DeviceModel::send(const SimRequest &req, QStringList &pushes, bool multi)
{
    QString group, eis;
    for (const QString &line : req.lines) {
        if (line.startsWith(QLatin1String("group="))) {
            group = line.mid(6);
            eis.clear();
        } else if (line.startsWith(QLatin1String("eis="))) {
            eis = line.mid(4);
        } else if (line.startsWith(QLatin1String("value=")) && Thermostats::isCommandGroup(group)) {
            // A thermostat command is no group address: the thermostat answers with its status.
            if (const int n = m_thermostats.apply(group))
                pushes << thermostatRecord(n);
            group.clear();
        } else if (line.startsWith(QLatin1String("value=")) && SimPlayers::isCommandGroup(group)) {
            // A player command: the player answers with its status.
            pushes << m_players.apply(group, line.mid(6));
            group.clear();
        } else if (line.startsWith(QLatin1String("value=")) && !group.isEmpty()) {
            const QString value = line.mid(6);
            pushes << setGroup(group, eis, value);
            for (const QString &sg : m_sendToStatus.values(group))
                pushes << setStatus(sg, eis, value);
            group.clear();
        } else if (line.startsWith(QLatin1String("cid="))) {
            // "cid=" id ",type=" i|f|s ",value=" value
            const QString rest = line.mid(4);
            // Example: "cid=12,type=i,value=5,6" stores status "12" with type "i" and value "5,6",
            // everything after ",value=". A bad line answers 406 at once, but pushes and changes
            // from earlier lines stay.
            const QString cid = rest.section(QLatin1Char(','), 0, 0);
            const QString type = rest.section(QStringLiteral(",type="), 1).section(QLatin1Char(','), 0, 0);
            const qsizetype v = rest.indexOf(QLatin1String(",value="));
            if (cid.isEmpty() || v < 0)
                return Answer::text(QStringLiteral("bad cid line"), 406);
            pushes << setStatus(cid, type, rest.mid(v + 7));
        } else if (multi && line == QLatin1String("END")) {
            break;
        }
    }
    return Answer::text(QStringLiteral("OK"));
}

Answer DeviceModel::handle(const SimRequest &req, QStringList &pushes)
{
    const QString &p = req.path;
    // Paths not listed below keep this not-found answer. ok is shared with the two lambdas, which
    // set it through readFixture.
    Answer a = Answer::notFound();
    bool ok = false;
    auto fixtureXml = [&](const QString &rel) {
        const QByteArray x = readFixture(rel, &ok);
        return ok ? Answer::xml(x) : Answer::notFound();
    };
    auto image = [&](const QString &rel) {
        Answer img;
        img.contentType = "image/png";
        img.body = readFixture(rel, &ok);
        return ok ? img : Answer::notFound();
    };

    if (p == QLatin1String("/iphone/status")) {
        const QString id = req.option(QStringLiteral("id"));
        // Example answer: "statusgroup:1/2/3\nvalue: on\n"; an unknown id gets an empty value.
        a = Answer::text(QStringLiteral("statusgroup:%1\nvalue: %2\n").arg(id, statusValue(id)));
    } else if (p == QLatin1String("/iphone/mstatus")) {
        QString out;
        // An id of "0" ends the list, so ids 5, 0, 7 answer only for 5.
        for (const QString &id : req.options(QStringLiteral("id"))) {
            if (id == QLatin1String("0"))
                break;
            out += QStringLiteral("id: %1\nvalue: %2\n").arg(id, statusValue(id));
        }
        a = Answer::text(out);
    } else if (p == QLatin1String("/iphone/send")) {
        a = send(req, pushes, false);
    } else if (p == QLatin1String("/iphone/msend")) {
        a = send(req, pushes, true);
    } else if (p == QLatin1String("/iphone/proxygeturl")) {
        a = proxy(req, false);
    } else if (p == QLatin1String("/iphone/proxygeturlP")) {
        a = proxy(req, true);
    } else if (p == QLatin1String("/iphone/scenes")) {
        a = Answer::xml(scenesDocument());
    } else if (p == QLatin1String("/iphone/gscene")) {
        const int id = req.option(QStringLiteral("sid")).toInt();
        a = m_scenes.contains(id) ? Answer::xml(sceneDocument(id)) : Answer::notFound();
    } else if (p == QLatin1String("/iphone/addscene")) {
        // Without allownewscenes in the fixture the request gets 408. The id is one past the
        // highest, 1 when there are none: scenes 1, 2, 5 give scene 6 named "Scene 6", deletable,
        // with no components.
        if (!m_allowNewScenes)
            return Answer::text({}, 408);
        const int id = m_scenes.isEmpty() ? 1 : m_scenes.lastKey() + 1;
        Scene s;
        s.name = QStringLiteral("Scene %1").arg(id);
        s.canDelete = true;
        m_scenes.insert(id, s);
        a = Answer::xml(kXmlHead + QStringLiteral("<scenedetail><newscene><id>%1</id><name>%2</name></newscene></scenedetail>\n")
                                       .arg(id).arg(xmlEscape(s.name)).toUtf8());
    } else if (p == QLatin1String("/iphone/deletescene")) {
        // Unknown scenes give 404, scenes without candelete 408.
        const int id = req.option(QStringLiteral("sid")).toInt();
        if (!m_scenes.contains(id))
            return Answer::notFound();
        if (!m_scenes[id].canDelete)
            return Answer::text({}, 408);
        m_scenes.remove(id);
        a = Answer::text(QStringLiteral("OK"));
    } else if (p == QLatin1String("/iphone/renamescene")) {
        const int id = req.option(QStringLiteral("sid")).toInt();
        if (!m_scenes.contains(id))
            return Answer::notFound();
        // The name option is stored as given, an empty one included.
        m_scenes[id].name = req.option(QStringLiteral("name"));
        a = Answer::text(QStringLiteral("OK"));
    } else if (p == QLatin1String("/iphone/previewscenario")) {
        // The md5 line is dropped and the lines up to END kept; only the newest 1000 previews are
        // kept.
        m_previews << previewLines(documentAfterMd5(req));
        while (m_previews.size() > 1000)
            m_previews.removeFirst();
        a = Answer::text(QStringLiteral("OK"));
    } else if (p == QLatin1String("/iphone/lscene") || p == QLatin1String("/iphone/pageopen") || p == QLatin1String("/iphone/enableremoteaccess")
               || p == QLatin1String("/iphone/disableremoteaccess") || p == QLatin1String("/semset")) {
        // Accepted and answered OK without changing any state.
        a = Answer::text(QStringLiteral("OK"));
    } else if (p == QLatin1String("/iphone/sscene")) {
        // The whole document after the md5 line must be well-formed before it is saved.
        const QString doc = documentAfterMd5(req);
        if (!wellFormed(p, doc, doc, &a))
            return a;
        a = saveScene(doc);
    } else if (p == QLatin1String("/iphone/gcommands")) {
        a = fixtureXml(QStringLiteral("commands.xml"));
    } else if (p == QLatin1String("/iphone/gschactions")) {
        a = fixtureXml(QStringLiteral("scheduleactions.xml"));
    } else if (p == QLatin1String("/iphone/gschedule")) {
        a = Answer::xml(schedulesDocument());
    } else if (p == QLatin1String("/iphone/sschedule")) {
        const QString doc = documentAfterMd5(req);
        if (!wellFormed(p, doc, doc, &a))
            return a;
        // Refusal is checked after well-formedness, so a malformed schedule is still logged and
        // answered 400.
        if (refuseSchedules)
            return Answer::text(QStringLiteral("refused"), 403);
        a = saveSchedule(doc);
    } else if (p == QLatin1String("/iphone/gsimulation")) {
        a = Answer::xml(simulationDocument());
    } else if (p == QLatin1String("/iphone/ssimulation")) {
        // Only the part after the declaration is checked and saved, while the log keeps the full
        // body; read-only or no access gives 408 after the check.
        const QString doc = documentAfterMd5(req), xml = simulationXml(doc);
        if (!wellFormed(p, doc, xml, &a))
            return a;
        if (m_simReadonly || simulationNoAccess)
            return Answer::text({}, 408);
        a = saveSimulation(xml);
    } else if (p == QLatin1String("/iphone/setsimulationstatus")) {
        // Only read-only is checked here, not simulationNoAccess; a status that is no integer
        // gives 406.
        if (m_simReadonly)
            return Answer::text({}, 408);
        const QString st = req.option(QStringLiteral("status"));
        const int v = st.toInt(&ok);
        if (!ok)
            return Answer::text(QStringLiteral("bad status"), 406);
        simulationStatus = v;
        a = Answer::text(QStringLiteral("OK"));
    } else if (p == QLatin1String("/iphone/gstatistic")) {
        // A missing or non-numeric sid reads statistics/0.xml.
        a = fixtureXml(QStringLiteral("statistics/%1.xml").arg(req.option(QStringLiteral("sid")).toInt()));
    } else if (p == QLatin1String("/iphone/firmwareversion")) {
        a = firmware.versionAnswer(serial);
    } else if (p == QLatin1String("/iphone/dofirmwareupdate")) {
        a = firmware.startUpdate();
    } else if (p == QLatin1String("/iphone/firmwareupdatestatus")) {
        a = firmware.statusAnswer();
    } else if (p == QLatin1String("/iphone/getsnapshot")) {
        a = image(QStringLiteral("images/snapshot.png"));
    } else if (p == QLatin1String("/iphone/proxysonosimage")) {
        // The address is the last line of the body; a player's cover is made by address.
        QString url;
        // The last non-blank line, trimmed, is the address.
        for (const QString &line : req.lines)
            if (!line.trimmed().isEmpty())
                url = line.trimmed();
        // Cover addresses go to coverArtFor, which also sets the status; any other address gets
        // the fixed album cover fixture.
        if (url.contains(QLatin1String("/cover/"))) {
            int status = 200;
            a.body = coverArtFor(url, &status);
            a.status = status;
            a.contentType = "image/png";
        } else {
            a = image(QStringLiteral("images/albumcover.png"));
        }
    } else if (p == QLatin1String("/iphone/serialget")) {
        a = Answer::text(QStringLiteral("SN=%1\n").arg(serial));
    } else if (p == QLatin1String("/semcharts")) {
        // The HTML content type is set even on the not-found answer.
        const QByteArray html = readFixture(QStringLiteral("sem/charts.html"), &ok);
        a = ok ? Answer::text(QString::fromUtf8(html)) : Answer::notFound();
        a.contentType = "text/html; charset=utf-8";
    } else if (p == QLatin1String("/semjson")) {
        const QByteArray json = readFixture(QStringLiteral("sem/%1.json").arg(req.option(QStringLiteral("sid")).toInt()), &ok);
        a = ok ? Answer::text(QString::fromUtf8(json)) : Answer::notFound();
    }

    // Early returns above skip this check. Both proxy paths share this prefix and are exempt; a
    // missing md5 passes, and an unknown one turns the 200 into 202 with the body kept.
    if (checkMd5 && a.status == 200 && !p.startsWith(QLatin1String("/iphone/proxygeturl"))) {
        const QString md5 = req.option(QStringLiteral("md5"));
        if (!md5.isEmpty() && !m_md5s.contains(md5))
            a.status = 202;
    }
    return a;
}

void DeviceModel::setScheduleTime(int nr, int hour, int minute)
{
    // Unknown schedule numbers are ignored.
    if (!m_schedules.contains(nr))
        return;
    // A standard schedule: it has no times of its own, so its hour and minute are the only ones.
    QString &e = m_schedules[nr];
    // The replacement is textual over the stored string, so it hits every hour element, including
    // any inside times; minute only appears as the schedule's own field since time entries use
    // min. setScheduleTime(4, 7, 30) writes <hour>7</hour> and <minute>30</minute>.
    e.replace(QRegularExpression(QStringLiteral("<hour>[^<]*</hour>")), QStringLiteral("<hour>%1</hour>").arg(hour));
    e.replace(QRegularExpression(QStringLiteral("<minute>[^<]*</minute>")),
              QStringLiteral("<minute>%1</minute>").arg(minute));
}

} // namespace devicesim
