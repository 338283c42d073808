// What a floor-plan icon reads from device text: picture codes, the design-one picture table,
// clock patterns, unit escapes, icon-row rules, web addresses, charger ids and the floor-plan
// status records. Lines of the input feed the readers in turn.
#include "PhotoIconOptions.h"
#include "StatusData.h"

#include <QStringList>
#include <QUrl>
#include <cstdint>

using namespace PhotoIconOptions;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QString a = lines.value(0), b = lines.value(1), c = lines.value(2);

    const PictureCode code = parsePictureCode(a);
    designOnePicture(QStringLiteral("switch"), b, code.number);
    designOnePicture(QStringLiteral("dimmer"), b, code.number);
    thermostatPicture(code.number, code.imageId, code.light ? 2 : 1);
    formOf(a, b, c);

    const ClockFormat f = clockFormat(a);
    // The clock's pattern is built from fixed pieces only: device text never becomes a pattern.
    for (QChar ch : f.pattern)
        if (!QStringLiteral("dMyhms :-AP").contains(ch))
            __builtin_trap();
    clockText(qint64(code.number) * 86400 + code.imageId, f.pattern);

    unescapeUnits(a);
    const IconRowRule rule = parseIconRowRule(a, b);
    iconRowMatches(rule, c);

    for (bool remote : {false, true}) {
        const QString address = webAddress(text, remote);
        if (!address.isEmpty()) {
            const QString scheme = QUrl(address).scheme().toLower();
            if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
                __builtin_trap();
        }
    }
    const QString cid = chargerStatusId(a);
    if (!cid.isEmpty() && !cid.startsWith(QLatin1String("cid")))
        __builtin_trap();

    for (const StatusRecord &r : parsePhotoPageStatus(text))
        if (r.kind != 'S' || r.group.contains(QLatin1Char(' ')))
            __builtin_trap();
    return 0;
}
