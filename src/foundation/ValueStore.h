#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <mutex>
#include <utility>
#include <vector>

// The name/value store "status.xlf": name=value lines kept in memory and on disk. Page
// components keep their last values across runs here, under names of the account number,
// ".", a key of the component and a suffix.
//
// A name or value holding a line break (or a name holding "=") is written escaped: it starts
// with "\~" and carries "\\", "\n", "\r" and, in names, "\e" for "=". Plain lines read as
// they stand, so files without escapes keep working.
class ValueStore
{
public:
    static ValueStore &instance();

    // Loads the file (a missing or unreadable file leaves the store empty). Returns false
    // when the file exists but could not be read.
    bool load(const QString &path);
    // Writes the file through a temporary file, so a crash mid-write keeps the old copy.
    bool save(const QString &path) const;

    // The file's text and its reverse; parse reads as far as it can and never fails.
    QByteArray serialize() const;
    void parse(const QByteArray &bytes);

    QString get(const QString &name) const;
    void set(const QString &name, const QString &value);
    int getInt(const QString &name) const;
    void setInt(const QString &name, int value);
    double getFloat(const QString &name) const;
    void setFloat(const QString &name, double value);
    // Removes every line whose text before the first "." is the number n.
    void removeAccountValues(int n);
    void clear();
    int count() const;

    // Larger files are not read (a sane store is a few kilobytes).
    static constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

private:
    void setLocked(const QString &name, const QString &value);
    mutable std::mutex m_mutex;
    std::vector<std::pair<QString, QString>> m_items;
    QHash<QString, int> m_index;
};

// The store's functions under their shared names.
QString getStoredValue(const QString &name);
void setStoredValue(const QString &name, const QString &value);
int getStoredInt(const QString &name);
void setStoredInt(const QString &name, int value);
double getStoredFloat(const QString &name);
void setStoredFloat(const QString &name, double value);
void removeAccountValues(int n);
