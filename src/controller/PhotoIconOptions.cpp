#include "PhotoIconOptions.h"

#include "Helpers.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QUrl>

namespace PhotoIconOptions {

namespace {

bool isOneOf(const QString &k, std::initializer_list<const char *> kinds)
{
    for (const char *x : kinds)
        if (k == QLatin1String(x))
            return true;
    return false;
}

} // namespace

bool isTextKind(const QString &kind)
{
    return isOneOf(kind, {"tempc", "wind", "inten", "press", "humid", "freevalue", "freecontrol", "tempcontrol", "text",
                          "time", "flextext"});
}

Form formOf(const QString &kind, const QString &statusGroup, const QString &extra)
{
    if (isTextKind(kind))
        return Form::Text;
    if (kind == QLatin1String("semelement") && strToInt64Def(statusGroup, 0) == 0)
        return Form::Widget;
    if (kind == QLatin1String("sonos") && extra.contains(QLatin1String("compactplayer=1")))
        return Form::Widget;
    if (isOneOf(kind, {"camera", "weatherinfo", "graph", "url"}))
        return Form::Widget;
    if (isOneOf(kind, {"albumcover", "staticimage"}))
        return Form::Picture;
    return Form::Icon;
}

PictureCode parsePictureCode(const QString &text)
{
    PictureCode c;
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.size() < 3)
        return c;
    c.valid = true;
    c.number = strToIntDef(parts[0], 0);
    c.light = strToIntDef(parts[1], 0) == 1;
    c.imageId = strToIntDef(parts[2], 0);
    return c;
}

QString designOnePicture(const QString &kind, const QString &extra, int number)
{
    auto pick = [](int n, std::initializer_list<std::pair<int, const char *>> table) -> QString {
        for (const auto &[k, name] : table)
            if (k == n)
                return QLatin1String(name);
        return QString();
    };
    if (kind == QLatin1String("dimmer"))
        return pick(number, {{1, "d1in2168"}, {2, "d1in2095"}});
    if (kind != QLatin1String("switch") || !extra.startsWith(QLatin1String("SW0")))
        return QString();
    // The switch styles with a picture pair of their own come first, as in the table.
    QString name = pick(number, {{1, "d1in2168"}, {2, "d1in2095"}});
    if (!name.isEmpty())
        return name;
    if (extra.startsWith(QLatin1String("SW002")))
        name = pick(number, {{3, "d1in2424"}, {5, "d1in2423"}});
    else if (extra.startsWith(QLatin1String("SW003")))
        name = pick(number, {{3, "d1in2424"}, {4, "d1in2423"}});
    else if (extra.startsWith(QLatin1String("SW004")))
        name = pick(number, {{4, "d1in2424"}, {5, "d1in2423"}});
    else if (extra.startsWith(QLatin1String("SW005")))
        name = pick(number, {{6, "d1in2686"}, {7, "d1in2688"}});
    else if (extra.startsWith(QLatin1String("SW008")))
        name = pick(number, {{9, "d1in2690"}, {0, "d1in2691"}});
    if (!name.isEmpty())
        return name;
    return pick(number, {{25, "d1in1069"}, {26, "d1in1066"}, {27, "d1in2671"}, {28, "d1in2673"}, {34, "d1in2411"},
                         {35, "d1in2410"}, {36, "d1in2317"}, {37, "d1in2304"}});
}

QString thermostatPicture(int iconState, int heatCoolState, int ecoType)
{
    switch (iconState) {
    case 0:
        return heatCoolState < 0 ? QStringLiteral("rtc007") : heatCoolState == 0 ? QStringLiteral("rtc002")
                                                                                : QStringLiteral("rtc009");
    case 2:
        return QStringLiteral("rtc018");
    case 3:
        return QStringLiteral("rtc014");
    case 4:
        return QStringLiteral("IM475");
    case 5:
        return ecoType == 2 ? QStringLiteral("rtc012") : QStringLiteral("rtc011");
    case 6:
        return QStringLiteral("rtc013");
    case 7:
        return QStringLiteral("rtc003");
    case 8:
        return QStringLiteral("rtc005");
    case 9:
        return QStringLiteral("rtc019");
    default:
        return QStringLiteral("rtc006");
    }
}

ClockFormat clockFormat(const QString &extra)
{
    const bool secs = !extra.contains(QLatin1String("secs=0"));
    const bool h24 = !extra.contains(QLatin1String("24h=0"));
    const bool date = !extra.contains(QLatin1String("date=0"));
    const bool time = !extra.contains(QLatin1String("time=0"));
    const bool us = extra.contains(QLatin1String("US=1"));
    ClockFormat f;
    f.tick = !extra.contains(QLatin1String("tick=0"));
    // Qt's letters: MM month, mm minutes, AP the locale's AM/PM designator.
    if (date)
        f.pattern = us ? QStringLiteral("MM-dd-yyyy") : QStringLiteral("dd-MM-yyyy");
    if (time) {
        if (date)
            f.pattern += QStringLiteral("     ");
        f.pattern += h24 ? QStringLiteral("hh:") : QStringLiteral("h:");
        f.pattern += QStringLiteral("mm");
        if (secs)
            f.pattern += QStringLiteral(":ss");
        if (!h24)
            f.pattern += QStringLiteral(" AP");
    }
    return f;
}

QString clockText(qint64 unixSeconds, const QString &pattern)
{
    if (pattern.isEmpty())
        return QString();
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::UTC), pattern);
}

QString unescapeUnits(const QString &text)
{
    static const std::pair<const char *, const char16_t *> escapes[] = {
        {"*e;", u"€"}, {"*s;", u" "}, {"*p;", u"%"}, {"*k;", u","}, {"*i;", u"="},
        {"*n;", u"&"}, {"*g;", u"°"}, {"*2;", u"²"}, {"*3;", u"³"},
    };
    QString s = text;
    for (const auto &[from, to] : escapes)
        s.replace(QLatin1String(from), QString::fromUtf16(to));
    return s;
}

IconRowRule parseIconRowRule(const QString &stat, const QString &picture)
{
    IconRowRule r;
    const QStringList s = stat.split(QLatin1Char('-'));
    const QStringList p = picture.split(QLatin1Char('-'));
    if (s.size() <= 3 || p.size() <= 2 || s[1] != QLatin1String("eq"))
        return r;
    if (s[3] != QLatin1String("i") && s[3] != QLatin1String("f"))
        return r;
    r.valid = true;
    r.group = s[0];
    r.reference = s[2];
    r.floating = s[3] == QLatin1String("f");
    r.pictureNumber = strToIntDef(p[0], 0);
    return r;
}

bool iconRowMatches(const IconRowRule &rule, const QString &value)
{
    if (!rule.valid)
        return false;
    if (rule.floating)
        return strToFloatDef(rule.reference, 0) == strToFloatDef(value, 1);
    return strToIntDef(rule.reference, 0) == strToIntDef(value, 1);
}

QString webAddress(const QString &extra, bool remote)
{
    const KeyValue local = findKeyValue(extra, QStringLiteral("url"));
    const KeyValue outside = findKeyValue(extra, QStringLiteral("urlex"));
    QString hex;
    if (local.found && outside.found)
        hex = remote ? outside.value : local.value;
    else if (local.found)
        hex = local.value;
    else if (outside.found)
        hex = outside.value;
    const QString text = hexToUTF8Text(hex.trimmed()).trimmed();
    if (text.isEmpty() || !isWebAddress(QUrl(text)))
        return QString();
    return text;
}

QString chargerStatusId(const QString &statusGroup)
{
    bool ok = false;
    const qint64 n = statusGroup.trimmed().toLongLong(&ok);
    // Beyond this the sum would leave 64 bits.
    if (!ok || n < 1 || n > (qint64(1) << 55))
        return QString();
    return QStringLiteral("cid") + QString::number((qint64(1) << 50) + 100 * n + 99);
}

} // namespace PhotoIconOptions
