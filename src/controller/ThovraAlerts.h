#pragma once
// The alert definitions of a profile, cached in the account's alerts file.

#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

class TValueWriter;
class TValueReader;

class ThovraAlert
{
public:
    int ServiceID = -1;
    QString Name;
    QString Message;
    int gotoPage = -1;
    QString Action;
    QString Sound;
    int maxEvery = -1;
    QDateTime lastDone; // in memory only

    void SaveToWriter(TValueWriter &w) const;
    bool LoadFromReader(TValueReader &r);
};

class ThovraAlerts
{
public:
    int opt1 = 0;
    std::vector<std::unique_ptr<ThovraAlert>> alerts;

    // The first alert with this service id, or none.
    ThovraAlert *FindAlert(int aid) const;

    // "alerts." + account + ".xcf" in the data folder.
    static QString alertsFileName(int account);
    void SaveToWriter(TValueWriter &w) const;
    bool LoadFromReader(TValueReader &r);
    bool SaveToFile(const QString &fn) const;
    // A missing file leaves the list as it is and answers true; a damaged one answers false
    // with the reason and leaves the list as it was.
    bool LoadFromFile(const QString &fn, QString *error = nullptr);
};
