/*
 * Reads a pan/tilt/zoom position from a camera's text answer by trying each dialect in turn and
 * stopping at the first that yields anything. "name=value" lines come first, then the
 * "status.Postion[2]" zoom line, then "status.AbsPosition[n]" lines, then an XML "<AbsoluteHigh>"
 * block. Only the last three pass through finish().
 */
#include "PtzPosition.h"

#include <QStringList>
#include <cmath>

namespace {

// Text that does not parse, and infinite or NaN values, give 0, so a garbled value still counts as
// found.
double numberOf(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// The value of "prefix...=" lines: the text after the "=".
std::optional<double> valueAfter(const QStringList &lines, const QString &prefix)
{
    // Only the first line whose trimmed text starts with the prefix directly followed by "="
    // counts.
    for (const QString &line : lines)
        if (line.trimmed().startsWith(prefix + QLatin1Char('='))) {
            const QString t = line.trimmed();
            return numberOf(t.mid(t.indexOf(QLatin1Char('=')) + 1));
        }
    return std::nullopt;
}

std::optional<double> element(const QString &xml, const QString &name)
{
    const QString open = QLatin1Char('<') + name + QLatin1Char('>');
    const qsizetype a = xml.indexOf(open);
    if (a < 0)
        return std::nullopt;
    // The value runs up to the next "<", normally its closing tag; with no later "<" it takes the
    // rest of the text.
    const qsizetype b = xml.indexOf(QLatin1Char('<'), a + open.size());
    return numberOf(xml.mid(a + open.size(), b < 0 ? -1 : b - a - open.size()));
}

void finish(PtzPosition &p, const PtzRanges &r)
{
    // Mirrors tilt within its range: with range -100..100, 30 becomes -30; zoom is clamped with
    // qMin/qMax so swapped bounds still work.
    if (p.tilt && r.tiltInverted)
        p.tilt = r.tiltMax - *p.tilt + r.tiltMin;
    if (p.zoom)
        p.zoom = qBound(qMin(r.zoomMin, r.zoomMax), *p.zoom, qMax(r.zoomMin, r.zoomMax));
}

} // namespace

PtzPosition readPtzPosition(const QString &answer, const PtzRanges &ranges)
{
    PtzPosition p;
    const QStringList lines = answer.split(QLatin1Char('\n'));
    // "name=value" lines.
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // A later line with the same name overwrites an earlier one.
        const QString name = line.left(eq).trimmed().toLower();
        if (name == QLatin1String("pan"))
            p.pan = numberOf(line.mid(eq + 1));
        else if (name == QLatin1String("tilt"))
            p.tilt = numberOf(line.mid(eq + 1));
        else if (name == QLatin1String("zoom"))
            p.zoom = numberOf(line.mid(eq + 1));
    }
    if (p.found())
        return p;
    // The camera's own zoom steps, or its absolute position in hundredths and tenths.
    if (auto z = valueAfter(lines, QStringLiteral("status.Postion[2]"))) {
        // For example, a value of 64 gives (64/32 - 1) * 43 = 43, then finish() clamps it to the
        // zoom range.
        p.zoom = (*z / 32 - 1) * 43;
        finish(p, ranges);
        return p;
    }
    const auto absPan = valueAfter(lines, QStringLiteral("status.AbsPosition[0]"));
    const auto absTilt = valueAfter(lines, QStringLiteral("status.AbsPosition[1]"));
    const auto absZoom = valueAfter(lines, QStringLiteral("status.AbsPosition[2]"));
    // For example, AbsPosition[0]=1500 gives a pan of 15.
    if (absPan || absTilt || absZoom) {
        if (absPan)
            p.pan = *absPan / 100;
        if (absTilt)
            p.tilt = *absTilt / 100;
        if (absZoom)
            p.zoom = *absZoom / 10;
        finish(p, ranges);
        return p;
    }
    const qsizetype high = answer.indexOf(QLatin1String("<AbsoluteHigh>"));
    if (high >= 0) {
        // Without a closing tag, the rest of the answer is searched.
        const qsizetype end = answer.indexOf(QLatin1String("</AbsoluteHigh>"), high);
        const QString xml = answer.mid(high, end < 0 ? -1 : end - high);
        p.pan = element(xml, QStringLiteral("azimuth"));
        p.tilt = element(xml, QStringLiteral("elevation"));
        p.zoom = element(xml, QStringLiteral("absoluteZoom"));
        finish(p, ranges);
    }
    // With no dialect matched, all three stay empty and found() is false.
    return p;
}
