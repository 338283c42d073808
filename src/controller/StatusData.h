#pragma once
// The status text the device pushes on the persistent channel: records of status groups
// ("S"), group addresses ("G") and alerts ("A", "A1"), one per line, fields separated by
// single spaces.

#include "StatusRouter.h"

#include <QList>
#include <QString>

// Records as a list page reads them: any line break ends a record; the value is the fourth
// field alone.
QList<StatusRecord> parseListPageStatus(const QString &text);
// Records as a photo page reads them: LF ends a record (one CR before it is dropped); the value is the fourth and every
// following field joined with single spaces; "G" records are not its business.
QList<StatusRecord> parsePhotoPageStatus(const QString &text);

struct AlertRecord
{
    int alertId = 0;
    int diffTime = 0;
    QString Value;
    int snapshotId = -1;
    int snapshotCamera = 0;
};

// The alert records of a status text, in order. An alert whose id, time difference or
// snapshot id is not a whole number ends the handling of that text: ok is then false and
// only the alerts before it are returned.
QList<AlertRecord> parseAlertRecords(const QString &text, bool *ok = nullptr);
