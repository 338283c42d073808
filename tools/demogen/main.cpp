// hovra-demogen: builds the configuration documents of the built-in demonstrations.
//
// Each demonstration has one source, resources/demo/demo<N>.xml: a configuration document in
// which every text a person reads is written as {{text key}}. For every language table
// resources/lang/LS<CODE>.strings the generator writes Demo<N><CODE>, with each key replaced
// by its translation (English when the table lacks it), XML-escaped; {{opt:text key}} stands
// inside an option list and has its "," and "=" escaped as well. So the eight documents of
// a demonstration never drift apart: only the texts differ.
//
// It also checks every component against the address table (resources/demo/addresses.txt):
// a send group must be in the table, and a component that writes a slot shows that slot
// (its status group is the slot number). Any problem stops the build with a message.
//
// Usage: hovra-demogen --lang-dir DIR --addresses FILE --out-dir DIR demo1.xml [demo2.xml ...]

#include "DemoAddressTable.h"
#include "Translator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "hovra-demogen: %s\n", qPrintable(message));
    return 1;
}

bool readText(const QString &path, QString &out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    out = QString::fromUtf8(f.readAll());
    return true;
}

// "key" = "value"; lines of a strings table; comments with // and /* */.
QString xmlEscape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '"':
            out += QStringLiteral("&quot;");
            break;
        case '\'':
            out += QStringLiteral("&apos;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Replaces every {{key}} by the translation; unknown keys are collected.
QString translate(const QString &source, const QHash<QString, QString> &table, const QHash<QString, QString> &english,
                  QStringList &unknown)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{\\{([^{}]+)\\}\\}"));
    QString out;
    qsizetype last = 0;
    auto it = placeholder.globalMatch(source);
    while (it.hasNext()) {
        const auto m = it.next();
        out += source.mid(last, m.capturedStart() - last);
        // "opt:" marks a text inside an option list: its "," and "=" are written as the
        // escapes the cells read back, so a translation cannot split the options.
        QString key = m.captured(1);
        const bool option = key.startsWith(QLatin1String("opt:"));
        if (option)
            key = key.mid(4);
        // Keys are looked up without regard to case, as the program looks them up.
        QString text = table.value(key.toLower());
        if (text.isEmpty())
            text = english.value(key.toLower());
        if (text.isEmpty())
            unknown << key;
        if (option)
            text.replace(QLatin1Char(','), QStringLiteral("*comma*")).replace(QLatin1Char('='), QStringLiteral("*eqsign*"));
        out += xmlEscape(text);
        last = m.capturedEnd();
    }
    out += source.mid(last);
    return out;
}

// Well-formed, and every component's groups agree with the address table.
bool check(const QString &doc, const DemoAddressTable &addresses, QString &error)
{
    QXmlStreamReader xml(doc);
    QHash<QString, QString> fields;
    bool inComponent = false;
    QString current;
    int components = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("component")) {
                inComponent = true;
                fields.clear();
            } else if (inComponent) {
                current = xml.name().toString();
                fields.insert(current, xml.readElementText());
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("component")) {
            inComponent = false;
            ++components;
            const QString send = fields.value(QStringLiteral("sendgroup"));
            const QString status = fields.value(QStringLiteral("statusgroup"));
            const QString what = QStringLiteral("page %1, \"%2\"").arg(fields.value(QStringLiteral("page")),
                                                                      fields.value(QStringLiteral("desc")));
            if (send.isEmpty())
                continue;
            if (addresses.slotOf.contains(send)) {
                const QString slot = QString::number(addresses.slotOf.value(send));
                if (!status.isEmpty() && status != slot) {
                    error = what + QStringLiteral(": ") + send + QStringLiteral(" writes slot ") + slot +
                            QStringLiteral(" but shows ") + status;
                    return false;
                }
            } else if (!addresses.special.contains(send)) {
                error = what + QStringLiteral(": send group ") + send + QStringLiteral(" is not in the address table");
                return false;
            }
        }
    }
    if (xml.hasError()) {
        error = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
        return false;
    }
    if (components == 0) {
        error = QStringLiteral("no components");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString langDir, addressFile, outDir;
    QStringList sources;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--lang-dir") && !args.isEmpty())
            langDir = args.takeFirst();
        else if (a == QLatin1String("--addresses") && !args.isEmpty())
            addressFile = args.takeFirst();
        else if (a == QLatin1String("--out-dir") && !args.isEmpty())
            outDir = args.takeFirst();
        else
            sources << a;
    }
    if (langDir.isEmpty() || addressFile.isEmpty() || outDir.isEmpty() || sources.isEmpty())
        return fail(QStringLiteral("usage: --lang-dir DIR --addresses FILE --out-dir DIR demo1.xml ..."));

    QString text, error;
    DemoAddressTable addresses;
    if (readText(addressFile, text))
        addresses = DemoAddressTable::parse(text, &error);
    if (addresses.slotOf.isEmpty() && addresses.special.isEmpty())
        return fail(addressFile + QStringLiteral(": ") + (error.isEmpty() ? QStringLiteral("cannot read") : error));

    QHash<QString, QHash<QString, QString>> tables; // by upper-case language code
    const QDir langs(langDir);
    for (const QString &name : langs.entryList({QStringLiteral("LS*.strings")}, QDir::Files)) {
        if (!readText(langs.filePath(name), text))
            return fail(QStringLiteral("cannot read ") + name);
        tables.insert(name.mid(2, name.size() - 10).toUpper(), parseStringsTable(text.toUtf8()));
    }
    if (!tables.contains(QStringLiteral("EN")))
        return fail(QStringLiteral("no English table in ") + langDir);
    const QHash<QString, QString> english = tables.value(QStringLiteral("EN"));

    if (!QDir().mkpath(outDir))
        return fail(QStringLiteral("cannot create ") + outDir);
    for (const QString &source : sources) {
        static const QRegularExpression demoName(QStringLiteral("^demo(\\d+)\\.xml$"));
        const auto m = demoName.match(QFileInfo(source).fileName());
        if (!m.hasMatch())
            return fail(source + QStringLiteral(": the source of demonstration N is named demoN.xml"));
        QString src;
        if (!readText(source, src))
            return fail(QStringLiteral("cannot read ") + source);
        for (auto it = tables.constBegin(); it != tables.constEnd(); ++it) {
            QStringList unknown;
            const QString doc = translate(src, it.value(), english, unknown);
            if (!unknown.isEmpty())
                return fail(source + QStringLiteral(": no English text for ") + unknown.join(QStringLiteral(", ")));
            if (!check(doc, addresses, error))
                return fail(source + QStringLiteral(" (") + it.key() + QStringLiteral("): ") + error);
            QSaveFile out(QDir(outDir).filePath(QStringLiteral("Demo") + m.captured(1) + it.key()));
            if (!out.open(QIODevice::WriteOnly) || out.write(doc.toUtf8()) < 0 || !out.commit())
                return fail(QStringLiteral("cannot write ") + out.fileName());
        }
    }
    return 0;
}
