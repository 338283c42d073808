#pragma once
// The alert definitions of a profile, cached in the account's alerts file.

#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

class ValueWriter;
class ValueReader;

class Alert
{
public:
    int serviceId = -1;
    QString Name;
    QString Message;
    int gotoPage = -1;
    QString Action;
    QString Sound;
    int maxEvery = -1;
    QDateTime lastDone; // in memory only

    void saveToWriter(ValueWriter &w) const;
    bool loadFromReader(ValueReader &r);
};

class Alerts
{
public:
    int opt1 = 0;
    std::vector<std::unique_ptr<Alert>> alerts;

    // The first alert with this service id, or none.
    Alert *findAlert(int aid) const;

    // "alerts." + account + ".xcf" in the data folder.
    static QString alertsFileName(int account);
    void saveToWriter(ValueWriter &w) const;
    bool loadFromReader(ValueReader &r);
    bool saveToFile(const QString &fn) const;
    // A missing file leaves the list as it is and answers true; a damaged one answers false
    // with the reason and leaves the list as it was.
    bool loadFromFile(const QString &fn, QString *error = nullptr);
};
