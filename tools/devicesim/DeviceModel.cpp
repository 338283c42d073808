#include "DeviceModel.h"

#include "SimCamera.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <QUrlQuery>

namespace devicesim {

namespace {

const QByteArray kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

QString childText(const QDomElement &e, const QString &name, const QString &def = {})
{
    const QDomElement c = e.firstChildElement(name);
    return c.isNull() ? def : c.text();
}

QString tag(const QString &name, const QString &value)
{
    return QLatin1Char('<') + name + QLatin1Char('>') + xmlEscape(value) + QStringLiteral("</") + name + QLatin1Char('>');
}

bool parseXml(const QString &text, QDomDocument &doc)
{
    return bool(doc.setContent(text));
}

} // namespace

QString xmlEscape(const QString &text)
{
    return text.toHtmlEscaped();
}

Answer Answer::text(const QString &t, int status)
{
    Answer a;
    a.status = status;
    a.body = t.toUtf8();
    return a;
}

Answer Answer::xml(const QByteArray &x)
{
    Answer a;
    a.contentType = "text/xml; charset=utf-8";
    a.body = x;
    return a;
}

QByteArray DeviceModel::readFixture(const QString &rel, bool *ok) const
{
    QFile f(m_dir + QLatin1Char('/') + rel);
    const bool opened = f.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? f.readAll() : QByteArray();
}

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
    for (const QByteArray &raw : device.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('#')) || !line.contains(QLatin1Char('=')))
            continue;
        const QString key = line.section(QLatin1Char('='), 0, 0), value = line.section(QLatin1Char('='), 1);
        if (key == QLatin1String("name")) name = value;
        else if (key == QLatin1String("serial")) serial = value;
        else if (key == QLatin1String("firmware")) firmware = value.toInt();
        else if (key == QLatin1String("username")) username = value;
        else if (key == QLatin1String("password")) password = value;
        else if (key == QLatin1String("sk")) sharedKey = value;
    }

    // Which status groups follow which send groups, from every configuration.
    const QStringList configs = QDir(m_dir + QStringLiteral("/config")).entryList({QStringLiteral("*.xml")}, QDir::Files);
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
    const QList<QByteArray> fw = readFixture(QStringLiteral("cloud/fwavailable.txt")).split('\n');
    for (const QByteArray &l : fw)
        if (l.startsWith("FWVersion"))
            availableFirmware = l.mid(10).trimmed().toInt();
    loadScenes();
    loadSchedules();
    loadSimulation();
    return true;
}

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
        const QString detail = QString::fromUtf8(readFixture(QStringLiteral("scene/%1.xml").arg(id)));
        const qsizetype a = detail.indexOf(QLatin1String("<components>")), b = detail.lastIndexOf(QLatin1String("</components>"));
        if (a >= 0 && b > a)
            s.detail = detail.mid(a + 12, b - a - 12);
        m_scenes.insert(id, s);
    }
}

void DeviceModel::loadSchedules()
{
    const QString text = QString::fromUtf8(readFixture(QStringLiteral("schedules.xml")));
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
        QString s;
        QTextStream ts(&s);
        e.save(ts, -1);
        m_schedules[childText(e, QStringLiteral("nr")).toInt()] = s;
    }
}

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

bool DeviceModel::credentialsMatch(const SimRequest &req) const
{
    return req.username == username && req.password == password && req.sharedKey == sharedKey;
}

QString DeviceModel::setStatus(const QString &group, const QString &vtype, const QString &value)
{
    m_status[group] = {vtype, value};
    return QStringLiteral("S %1 %2 %3").arg(group, vtype, value);
}

QString DeviceModel::statusValue(const QString &group) const
{
    if (const int n = m_thermostats.numberOfStatusGroup(group))
        return m_thermostats.statusValue(n);
    return m_status.value(group).value;
}

QString DeviceModel::thermostatRecord(int n) const
{
    // An ordinary status record; the type field is 0 as the status is no bus value.
    return QStringLiteral("S rtc%1 0 %2").arg(n).arg(m_thermostats.statusValue(n));
}

QString DeviceModel::setGroup(const QString &group, const QString &vtype, const QString &value)
{
    m_groups[group] = {vtype, value};
    return QStringLiteral("G %1 %2 %3").arg(group, vtype, value);
}

QString DeviceModel::documentAfterMd5(const SimRequest &req) const
{
    QStringList rest = req.lines;
    if (!rest.isEmpty() && rest.first().startsWith(QLatin1String("md5=")))
        rest.removeFirst();
    return rest.join(QLatin1Char('\n'));
}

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

QByteArray DeviceModel::sceneDocument(int id) const
{
    return kXmlHead + QStringLiteral("<scenedetail><id>%1</id><components>").arg(id).toUtf8()
         + m_scenes.value(id).detail.toUtf8() + "</components></scenedetail>\n";
}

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

Answer DeviceModel::saveScene(const QString &docText)
{
    QDomDocument doc;
    const qsizetype start = docText.indexOf(QLatin1String("<scene>"));
    if (start < 0 || !parseXml(docText.mid(start), doc))
        return Answer::text(QStringLiteral("scene document is not well-formed"), 406);
    const QDomElement root = doc.documentElement();
    const int id = childText(root, QStringLiteral("id")).toInt();
    if (!m_scenes.contains(id))
        return Answer::text(QStringLiteral("unknown scene"), 404);
    QString detail = QStringLiteral("\n");
    QSet<QString> kept;
    const QDomNodeList cmds = root.elementsByTagName(QStringLiteral("command"));
    for (int i = 0; i < cmds.size(); ++i)
        detail += tag(QStringLiteral("command"), cmds.at(i).toElement().text()) + QLatin1Char('\n');
    static const char *const fields[] = {"ivalue", "fvalue", "rvalue", "gvalue", "bvalue"};
    auto component = [&](const QDomElement &c, const QString &enabled) {
        QString s = QStringLiteral("<component>") + tag(QStringLiteral("id"), childText(c, QStringLiteral("id")))
                  + tag(QStringLiteral("name"), childText(c, QStringLiteral("name")))
                  + tag(QStringLiteral("type"), childText(c, QStringLiteral("type"), QStringLiteral("0")))
                  + tag(QStringLiteral("enabled"), enabled);
        for (const char *f : fields)
            s += tag(QLatin1String(f), childText(c, QLatin1String(f), QStringLiteral("0")));
        return s + QStringLiteral("</component>\n");
    };
    const QDomNodeList comps = root.elementsByTagName(QStringLiteral("component"));
    for (int i = 0; i < comps.size(); ++i) {
        const QDomElement c = comps.at(i).toElement();
        kept.insert(childText(c, QStringLiteral("id")));
        detail += component(c, QStringLiteral("1"));
    }
    // Components the scene no longer holds stay known to it, disabled.
    QDomDocument old;
    if (parseXml(QStringLiteral("<c>") + m_scenes[id].detail + QStringLiteral("</c>"), old)) {
        const QDomNodeList oc = old.documentElement().elementsByTagName(QStringLiteral("component"));
        for (int i = 0; i < oc.size(); ++i) {
            const QDomElement c = oc.at(i).toElement();
            if (!kept.contains(childText(c, QStringLiteral("id"))))
                detail += component(c, QStringLiteral("0"));
        }
    }
    m_scenes[id].detail = detail;
    return Answer::text(QStringLiteral("OK"));
}

Answer DeviceModel::saveSchedule(const QString &docText)
{
    QDomDocument doc;
    const qsizetype start = docText.indexOf(QLatin1String("<schedule>"));
    if (start < 0 || !parseXml(docText.mid(start).trimmed(), doc))
        return Answer::text(QStringLiteral("schedule document is not well-formed"), 406);
    const QDomElement root = doc.documentElement();
    bool ok = false;
    const int nr = childText(root, QStringLiteral("nr")).toInt(&ok);
    if (!ok)
        return Answer::text(QStringLiteral("schedule without nr"), 406);
    if (!root.firstChildElement(QStringLiteral("delete")).isNull()) {
        m_schedules.remove(nr);
        return Answer::text(QStringLiteral("OK"));
    }
    auto v = [&](const char *name, const char *def = "0") {
        return tag(QLatin1String(name), childText(root, QLatin1String(name), QLatin1String(def)));
    };
    QString s = QStringLiteral("<schedule>") + v("nr") + v("type") + v("name", "") + v("enabled")
              + v("enabledComponent", "-1") + v("enabledComponentOptions", "");
    const QString from = childText(root, QStringLiteral("enabledFrom"));
    if (!from.isEmpty() && from != QLatin1String("0"))
        s += tag(QStringLiteral("fromdd"), from) + tag(QStringLiteral("todd"), childText(root, QStringLiteral("enabledTo")));
    for (const char *f : {"year", "month", "day", "wday", "hour", "minute", "sceneID", "componentID", "ivalue", "fvalue",
                          "rvalue", "gvalue", "bvalue"})
        s += v(f);
    s += v("command", "");
    for (const char *list : {"actions", "times"}) {
        const QDomElement e = root.firstChildElement(QLatin1String(list));
        if (!e.isNull()) {
            QString raw;
            QTextStream ts(&raw);
            e.save(ts, -1);
            s += raw;
        }
    }
    s += QStringLiteral("</schedule>");
    m_schedules[nr] = s;
    return Answer::text(QStringLiteral("OK"));
}

Answer DeviceModel::firmwareStatus()
{
    if (m_fwProgress <= 0)
        return Answer::text(QStringLiteral("fw status 0\nidle\n"));
    if (m_fwProgress >= 100) {
        // The device installs the new firmware and reboots: it stops answering normally.
        m_fwProgress = 0;
        firmware = availableFirmware;
        return Answer::text(QStringLiteral("rebooting"), 503);
    }
    m_fwProgress = qMin(100, m_fwProgress + 33);
    return Answer::text(QStringLiteral("fw status %1\nupdating\n").arg(m_fwProgress));
}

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
        const int profile = params.queryItemValue(QStringLiteral("Profile")).toInt();
        const QByteArray xml = readFixture(QStringLiteral("config/%1.xml").arg(profile), &ok);
        return ok ? Answer::xml(withCameraUrl(xml, cameraUrl)) : Answer::notFound();
    }
    if (script == QLatin1String("/iphone/getalertlog.php")) {
        const QByteArray xml = readFixture(QStringLiteral("alertlog.xml"), &ok);
        return ok ? Answer::xml(xml) : Answer::notFound();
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
        } else if (line.startsWith(QLatin1String("value=")) && !group.isEmpty()) {
            const QString value = line.mid(6);
            pushes << setGroup(group, eis, value);
            for (const QString &sg : m_sendToStatus.values(group))
                pushes << setStatus(sg, eis, value);
            group.clear();
        } else if (line.startsWith(QLatin1String("cid="))) {
            // "cid=" id ",type=" i|f|s ",value=" value
            const QString rest = line.mid(4);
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
        a = Answer::text(QStringLiteral("statusgroup:%1\nvalue: %2\n").arg(id, statusValue(id)));
    } else if (p == QLatin1String("/iphone/mstatus")) {
        QString out;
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
        m_scenes[id].name = req.option(QStringLiteral("name"));
        a = Answer::text(QStringLiteral("OK"));
    } else if (p == QLatin1String("/iphone/lscene") || p == QLatin1String("/iphone/previewscenario")
               || p == QLatin1String("/iphone/pageopen") || p == QLatin1String("/iphone/enableremoteaccess")
               || p == QLatin1String("/iphone/disableremoteaccess") || p == QLatin1String("/semset")) {
        a = Answer::text(QStringLiteral("OK"));
    } else if (p == QLatin1String("/iphone/sscene")) {
        a = saveScene(documentAfterMd5(req));
    } else if (p == QLatin1String("/iphone/gcommands")) {
        a = fixtureXml(QStringLiteral("commands.xml"));
    } else if (p == QLatin1String("/iphone/gschactions")) {
        a = fixtureXml(QStringLiteral("scheduleactions.xml"));
    } else if (p == QLatin1String("/iphone/gschedule")) {
        a = Answer::xml(schedulesDocument());
    } else if (p == QLatin1String("/iphone/sschedule")) {
        a = saveSchedule(documentAfterMd5(req));
    } else if (p == QLatin1String("/iphone/gsimulation")) {
        a = Answer::xml(simulationDocument());
    } else if (p == QLatin1String("/iphone/ssimulation")) {
        if (m_simReadonly || simulationNoAccess)
            return Answer::text({}, 408);
        m_simIds.clear();
        static const QRegularExpression idRe(QStringLiteral("<id>\\s*(-?\\d+)\\s*</id>"));
        for (auto it = idRe.globalMatch(documentAfterMd5(req)); it.hasNext();)
            m_simIds << it.next().captured(1).toInt();
        a = Answer::text(QStringLiteral("OK"));
    } else if (p == QLatin1String("/iphone/setsimulationstatus")) {
        const QString st = req.option(QStringLiteral("status"));
        const int v = st.toInt(&ok);
        if (!ok)
            return Answer::text(QStringLiteral("bad status"), 406);
        simulationStatus = v;
        a = Answer::text(QStringLiteral("OK"));
    } else if (p == QLatin1String("/iphone/gstatistic")) {
        a = fixtureXml(QStringLiteral("statistics/%1.xml").arg(req.option(QStringLiteral("sid")).toInt()));
    } else if (p == QLatin1String("/iphone/firmwareversion")) {
        a = Answer::text(QStringLiteral("SN=%1\nCFWV=%2\n").arg(serial).arg(firmware));
    } else if (p == QLatin1String("/iphone/dofirmwareupdate")) {
        m_fwProgress = 1;
        a = Answer::text(QStringLiteral("fw status 1\nstarted\n"));
    } else if (p == QLatin1String("/iphone/firmwareupdatestatus")) {
        a = firmwareStatus();
    } else if (p == QLatin1String("/iphone/getsnapshot")) {
        a = image(QStringLiteral("images/snapshot.png"));
    } else if (p == QLatin1String("/iphone/proxysonosimage")) {
        a = image(QStringLiteral("images/albumcover.png"));
    } else if (p == QLatin1String("/iphone/serialget")) {
        a = Answer::text(QStringLiteral("SN=%1\n").arg(serial));
    } else if (p == QLatin1String("/semcharts")) {
        const QByteArray html = readFixture(QStringLiteral("sem/charts.html"), &ok);
        a = ok ? Answer::text(QString::fromUtf8(html)) : Answer::notFound();
        a.contentType = "text/html; charset=utf-8";
    } else if (p == QLatin1String("/semjson")) {
        const QByteArray json = readFixture(QStringLiteral("sem/%1.json").arg(req.option(QStringLiteral("sid")).toInt()), &ok);
        a = ok ? Answer::text(QString::fromUtf8(json)) : Answer::notFound();
    }

    if (checkMd5 && a.status == 200 && !p.startsWith(QLatin1String("/iphone/proxygeturl"))) {
        const QString md5 = req.option(QStringLiteral("md5"));
        if (!md5.isEmpty() && !m_md5s.contains(md5))
            a.status = 202;
    }
    return a;
}

} // namespace devicesim
