/*
 * Parses the multi-line answers about firmware into a FirmwareAnswer, turns packed version numbers
 * into text and tidies serial numbers for keeping. readFirmwareAnswer splits the text into lines
 * and gives each recognised numeric value to leadingNumber, which keeps only the signed integer at
 * its start.
 */
#include "FirmwareAnswer.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// The whole number at the start of a value; 0 when there is none (the device's own rule).
int leadingNumber(QStringView value)
{
    // Blanks are dropped first, so " 42abc" gives 42. A sign with no digits after it, as in "-x",
    // gives 0.
    value = value.trimmed();
    qsizetype end = 0;
    if (end < value.size() && (value[end] == QLatin1Char('-') || value[end] == QLatin1Char('+')))
        ++end;
    const qsizetype digitsFrom = end;
    // isDigit also accepts digits from other scripts; the code-point check stops the run at the
    // first non-ASCII one.
    while (end < value.size() && value[end].isDigit() && value[end].unicode() < 128)
        ++end;
    if (end == digitsFrom)
        return 0;
    bool ok = false;
    // A run of digits too long for int makes toInt fail, and that also gives 0.
    const int n = value.left(end).toInt(&ok);
    return ok ? n : 0;
}

} // namespace

FirmwareAnswer readFirmwareAnswer(const QString &text)
{
    FirmwareAnswer out;
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    const QStringList lines = text.split(lineEnd);
    // Text with no line break is a single part and leaves read false. One line ending in a newline
    // splits into two parts and is read.
    if (lines.size() <= 1)
        return out;
    out.read = true;
    for (const QString &line : lines) {
        // Each value starts one character after its key, which skips the separator. "fw status "
        // already ends in its space, so its value starts right after the key. When a key appears
        // twice, the later line wins.
        if (line.startsWith(QLatin1String("SN")))
            out.serialNumber = line.mid(3);
        else if (line.startsWith(QLatin1String("CFWV")))
            out.currentVersion = leadingNumber(QStringView(line).mid(5));
        else if (line.startsWith(QLatin1String("FWVersion")))
            out.availableVersion = leadingNumber(QStringView(line).mid(10));
        else if (line.startsWith(QLatin1String("fw status ")))
            out.progress = leadingNumber(QStringView(line).mid(10));
    }
    return out;
}

QString firmwareVersionText(int version)
{
    // The value is widened before qAbs so that the int minimum still has a magnitude. 1002003
    // gives "1.2.3" and -1002003 gives "-1.2.3"; minor and patch are not zero-padded.
    const qint64 v = qAbs(qint64(version));
    return QStringLiteral("%1%2.%3.%4")
        .arg(version < 0 ? QStringLiteral("-") : QString())
        .arg(v / 1000000)
        .arg((v / 1000) % 1000)
        .arg(v % 1000);
}

QString cleanSerialNumber(const QString &raw)
{
    QString out;
    out.reserve(qMin(raw.size(), qsizetype(kMaxSerialNumberLength)));
    // Control and format characters are removed wherever they occur, not only at the ends.
    for (const QChar c : raw) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            continue;
        out += c;
    }
    out = out.trimmed();
    // The limit counts UTF-16 units, so the cut can fall between the two halves of a surrogate
    // pair.
    if (out.size() > kMaxSerialNumberLength) {
        out.truncate(kMaxSerialNumberLength);
        // Never half of a surrogate pair.
        if (out.back().isHighSurrogate())
            out.chop(1);
        out = out.trimmed();
    }
    return out;
}
