#pragma once
// Translation of every fixed text: the code uses English keys and shows what the active
// language table gives for them. Tables are resources "LS" + code in the strings-file format.

#include <QHash>
#include <QList>
#include <QString>
#include <QTranslator>

struct TMLang
{
    QString code;
    QString name;
};

// The offered languages, in the order the settings screen lists them.
const QList<TMLang> &Languages();
void fillLanguageList();

QString Translate(const QString &key);
// Loads the table "LS" + code; false (and an empty table) when there is none.
bool loadLanguage(const QString &code);
// The platform's language when a table exists for it, else English; becomes current.
QString chooseStartLanguage();
QString currentLanguage();
void setCurrentLanguage(const QString &code);
// The keys of the loaded table (tests and tools).
QStringList loadedKeys();

// Reads a strings file: "key" = "value"; lines, "//" and "/* */" comments.
QHash<QString, QString> parseStringsTable(const QByteArray &utf8);

// Label functions.
QString actionTypeLabel(int n);
QString hvacModeLabel(int n);
QString monthLabel(int n);
QString weekdayLabel(int n);
QString offsetLabel(int n);

// Routes the framework's own translations through Translate.
class ThovraTranslator : public QTranslator
{
public:
    using QTranslator::QTranslator;
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};
