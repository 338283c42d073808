/*
 * Writes the XML and line documents sent back to the device by plain string concatenation. Small
 * helpers emit one element per line, and every user or device text passes through xmlEscapeText()
 * on the way. The scene document splits the enabled items into commands and components. The
 * schedule document first rewrites the client-only component ids into the device's form. The
 * preview and simulation builders only join per-item lines. Numbers go through QString::number()
 * and decimalText(), so the output does not depend on the locale.
 */
#include "DocumentBuilders.h"

#include "Helpers.h"
#include "SceneEditing.h"

#include <QStringList>

#include <cmath>

namespace {

// This is the XML 1.0 character set: tab, LF, CR and the listed ranges. Other C0 controls,
// surrogates, U+FFFE and U+FFFF fall outside it.
bool allowedInXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// "<name>" value "</name>" and a line feed.
void element(QString &out, QLatin1String name, const QString &escapedValue)
{
    // The value is inserted as given, so callers with free text must go through textElement().
    out += QLatin1Char('<') + name + QLatin1Char('>') + escapedValue + QLatin1String("</") + name + QLatin1String(">\n");
}

void element(QString &out, QLatin1String name, int v)
{
    element(out, name, QString::number(v));
}

void textElement(QString &out, QLatin1String name, const QString &text)
{
    element(out, name, xmlEscapeText(text));
}

} // namespace

QString xmlEscapeText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // The loop walks the UTF-16 units itself so that a surrogate pair is combined into one code
    // point and checked against the XML ranges as a whole.
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        // A high surrogate followed by a low one forms a supplementary character, for example D83D
        // DE00 gives U+1F600; the extra ++i consumes the low half.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            c = QChar::surrogateToUcs4(char16_t(c), p[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            continue; // unpaired
        }
        switch (c) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        // CR and LF are written as references so that a value never adds a line to the document
        // and XML line-end normalisation cannot merge CR into LF.
        case '\r': out += QLatin1String("&#13;"); break;
        case '\n': out += QLatin1String("&#10;"); break;
        default:
            // Tab passes, while U+0001 or U+FFFF is dropped without a replacement.
            if (allowedInXml(c))
                out += QString::fromUcs4(&c, 1);
        }
    }
    return out;
}

QString singleLineValue(const QString &text)
{
    return singleLine(text);
}

QString decimalText(double v)
{
    // NaN and the infinities have no plain decimal form, so they are written as 0.
    if (!std::isfinite(v))
        return QStringLiteral("0");
    // QString::number is locale-independent: always "." and no group separators.
    return QString::number(v, 'g', 15);
}

QString commandText(const SceneListItem &item)
{
    // The value follows a comma: rtype 2 with ival 40 gives ",40", and rtype 3 with 21.5 gives
    // ",21.5". sval is appended unescaped; buildSceneDocument() escapes the whole command text.
    switch (item.rtype) {
    case 2: return QLatin1Char(',') + QString::number(item.ival());
    case 3: return QLatin1Char(',') + decimalText(item.fval());
    case 4:
    case 5: return QLatin1Char(',') + item.sval();
    default: return {};
    }
}

QString buildSceneDocument(int sceneId, const QList<SceneListItem *> &enabled)
{
    QList<const SceneListItem *> commands, components;
    // A single pass splits the list, and each group keeps the items' relative order.
    for (const SceneListItem *i : enabled)
        (i->isCommand ? commands : components).append(i);
    QString out = QStringLiteral("<scene>\n");
    element(out, QLatin1String("id"), sceneId);
    // count and ccount are written before any item, taken from the sizes of the split groups.
    element(out, QLatin1String("count"), int(components.size()));
    element(out, QLatin1String("ccount"), int(commands.size()));
    out += QLatin1String("<components>\n");
    for (const SceneListItem *c : commands) {
        // A choice not made yet goes as the bare command id, the form the device sends a
        // command without a value in, never as "cid," (an empty choice).
        textElement(out, QLatin1String("command"), c->command() + (choiceUnset(*c) ? QString() : commandText(*c)));
    }
    // Every component carries all value fields whatever its type.
    for (const SceneListItem *c : components) {
        out += QLatin1String("<component>\n");
        element(out, QLatin1String("id"), c->id);
        textElement(out, QLatin1String("name"), c->name);
        element(out, QLatin1String("type"), c->rtype);
        element(out, QLatin1String("ivalue"), c->ival());
        element(out, QLatin1String("fvalue"), decimalText(c->fval()));
        element(out, QLatin1String("rvalue"), c->rval());
        element(out, QLatin1String("gvalue"), c->gval());
        element(out, QLatin1String("bvalue"), c->bval());
        out += QLatin1String("</component>\n");
    }
    out += QLatin1String("</components>\n</scene>\n");
    return out;
}

QString buildScenePreview(const QList<SceneListItem *> &items)
{
    QString out;
    // The items' preview texts are joined with nothing between them, so each text has to bring its
    // own line end.
    for (const SceneListItem *i : items)
        out += i->previewText();
    return out;
}

namespace {

// "Change action" (-3) is the client's mark for a device command (-10) that the device no
// longer lists; the device knows it by -10 and its command text, which the record still holds
// as the device sent it.
int writtenComponentID(int componentID)
{
    // Only -3 is rewritten; every other id passes unchanged.
    return componentID == -3 ? -10 : componentID;
}

} // namespace

QString buildScheduleDocument(const SchedulerListItem &s)
{
    // The client tells script operations apart by componentID; the device by rvalue.
    int componentID = writtenComponentID(s.componentID), rvalue = s.rvalue;
    // -6, -7 and -8 become -5, with rvalue -5 - componentID: -6 gives 1 and -8 gives 3. The
    // record's own rvalue is replaced.
    if (componentID >= -8 && componentID <= -6) {
        rvalue = -5 - componentID;
        componentID = -5;
    }

    QString out = QStringLiteral("<schedule>\n");
    element(out, QLatin1String("nr"), s.nr);
    element(out, QLatin1String("type"), s.stype);
    textElement(out, QLatin1String("name"), s.name);
    element(out, QLatin1String("enabled"), s.enabled);
    element(out, QLatin1String("enabledComponent"), s.enabledComponent);
    element(out, QLatin1String("enabledComponentOptions"), s.enabledOptions);
    element(out, QLatin1String("enabledFrom"), s.fromdd);
    element(out, QLatin1String("enabledTo"), s.todd);
    element(out, QLatin1String("year"), s.year);
    element(out, QLatin1String("month"), s.month);
    element(out, QLatin1String("day"), s.day);
    element(out, QLatin1String("wday"), s.wday);
    element(out, QLatin1String("hour"), s.hour);
    element(out, QLatin1String("minute"), s.minute);
    element(out, QLatin1String("sceneID"), s.sceneID);
    element(out, QLatin1String("componentID"), componentID);
    element(out, QLatin1String("ivalue"), s.ivalue);
    element(out, QLatin1String("fvalue"), decimalText(s.fvalue));
    element(out, QLatin1String("rvalue"), rvalue);
    element(out, QLatin1String("gvalue"), s.gvalue);
    element(out, QLatin1String("bvalue"), s.bvalue);
    textElement(out, QLatin1String("command"), s.command);
    // Only schedule types 1 and 2 carry action and time lists; other types write neither block.
    if (s.stype == 1 || s.stype == 2) {
        out += QLatin1String("<actions>\n");
        for (const auto &a : s.actions) {
            out += QLatin1String("<action>\n");
            element(out, QLatin1String("nr"), a->nr);
            element(out, QLatin1String("id"), a->aid);
            textElement(out, QLatin1String("name"), a->name);
            textElement(out, QLatin1String("color"), a->color);
            element(out, QLatin1String("sceneID"), a->sceneID);
            // Actions get only the -3 rewrite; their rvalue is written as the record holds it.
            element(out, QLatin1String("componentID"), writtenComponentID(a->componentID));
            element(out, QLatin1String("ivalue"), a->ivalue);
            element(out, QLatin1String("fvalue"), decimalText(a->fvalue));
            element(out, QLatin1String("rvalue"), a->rvalue);
            element(out, QLatin1String("gvalue"), a->gvalue);
            element(out, QLatin1String("bvalue"), a->bvalue);
            textElement(out, QLatin1String("command"), a->command);
            out += QLatin1String("</action>\n");
        }
        out += QLatin1String("</actions>\n<times>\n");
        for (const auto &t : s.times) {
            out += QLatin1String("<time>\n");
            element(out, QLatin1String("sdid"), t->sdid);
            element(out, QLatin1String("action"), t->action);
            element(out, QLatin1String("wday"), t->wday);
            element(out, QLatin1String("hour"), t->hour);
            element(out, QLatin1String("min"), t->min);
            // Sunrise and sunset are empty marker elements. diffmin is written only when one of
            // them is set.
            if (t->sunrise)
                out += QLatin1String("<sunrise></sunrise>\n");
            if (t->sunset)
                out += QLatin1String("<sunset></sunset>\n");
            if (t->sunrise || t->sunset)
                element(out, QLatin1String("diffmin"), t->diffmin);
            out += QLatin1String("</time>\n");
        }
        out += QLatin1String("</times>\n");
    }
    // This closing tag has no line feed after it, unlike the other documents.
    out += QLatin1String("</schedule>");
    return out;
}

QString buildScheduleDeletion(int nr)
{
    // A deletion carries only the number and an empty delete marker.
    return QStringLiteral("<schedule>\n<nr>%1</nr>\n<delete></delete>\n</schedule>\n").arg(nr);
}

QString buildSimulationDocument(const QList<SceneListItem *> &items)
{
    // The device expects the declaration's quotes written with a backslash before each.
    QString out = QStringLiteral("<?xml version=\\\"1.0\\\" encoding=\\\"UTF-8\\\"?>\n<ids>\n");
    for (const SceneListItem *i : items)
        out += QStringLiteral("<id>%1</id>\n").arg(i->id);
    out += QLatin1String("</ids>\n");
    return out;
}
