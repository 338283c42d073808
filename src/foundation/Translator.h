#pragma once
// Translation of every fixed text: the code uses English keys and shows what the active
// language table gives for them. Tables are resources "LS" + code in the strings-file format.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <QTranslator>

#include <optional>
#include <vector>

struct Language
{
    QString code;
    QString name;
};

// The offered languages, in the order the settings screen lists them.
const QList<Language> &languages();
void fillLanguageList();

QString translate(const QString &key);
// Loads the table "LS" + code; false (and an empty table) when there is none.
bool loadLanguage(const QString &code);
// The platform's language when a table exists for it, else English; becomes current.
QString chooseStartLanguage();
QString currentLanguage();
void setCurrentLanguage(const QString &code);
// The keys of the loaded table (tests and tools).
QStringList loadedKeys();

// Reads a strings file: "key" = "value"; lines, "//" and "/* */" comments. Keys in lower case;
// of two equal keys the later one counts.
QHash<QString, QString> parseStringsTable(const QByteArray &utf8);

// The loaded language: the same entries as parseStringsTable, kept as places in the file's
// text and found by binary search (keys without regard to case), so loading copies no keys
// or values.
class StringsTable
{
public:
    void load(const QByteArray &utf8);
    void clear();
    bool isEmpty() const { return m_entries.empty(); }
    std::optional<QString> value(QStringView key) const;
    bool contains(QStringView key) const { return find(key) != nullptr; }
    QStringList keys() const; // in lower case

private:
    struct Entry
    {
        qsizetype key, keyLength, value, valueLength;
    };
    const Entry *find(QStringView key) const;
    QStringView key(const Entry &e) const;
    static int compareKeys(QStringView a, QStringView b);
    QString m_text;
    std::vector<Entry> m_entries; // sorted by key
};

// Label functions.
QString actionTypeLabel(int n);
QString hvacModeLabel(int n);
QString monthLabel(int n);
QString weekdayLabel(int n);
QString offsetLabel(int n);

// Routes the framework's own translations through Translate.
class Translator : public QTranslator
{
public:
    using QTranslator::QTranslator;
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};
