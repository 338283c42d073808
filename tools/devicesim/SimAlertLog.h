#pragma once
// The alert log the device keeps (served through the cloud proxy): the fixture's entries and
// any generated ones, of which a request gets those after its "Fromwhere" moment (seconds
// since 1970, UTC; 0 for all).

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace devicesim {

class SimAlertLog
{
public:
    struct Entry
    {
        QString message;
        QDateTime when; // UTC
        int snapshot = 0;
        int snapshotDevice = 0;
        QString snapac;
    };

    // Reads the fixture document; false when it does not read.
    bool load(const QByteArray &xml);
    // Adds count entries, one a minute up to now, every snapshotEvery-th with a snapshot
    // (0: none); the oldest first, as the device lists them.
    void generate(int count, int snapshotEvery);
    void clear() { m_entries.clear(); }
    int size() const { return int(m_entries.size()); }

    QByteArray document(qint64 fromWhere) const;
    // The Fromwhere of every request so far.
    QList<qint64> requests() const { return m_requests; }
    void noteRequest(qint64 fromWhere) { m_requests << fromWhere; }

private:
    QList<Entry> m_entries;
    QList<qint64> m_requests;
};

} // namespace devicesim
