#include "SimAlertLog.h"

#include "DeviceModel.h"

#include <QTimeZone>
#include <QXmlStreamReader>

namespace devicesim {

namespace {
const QString kWhenFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
}

bool SimAlertLog::load(const QByteArray &xml)
{
    // Loading replaces any earlier entries, generated ones included.
    m_entries.clear();
    QXmlStreamReader r(xml);
    Entry e;
    bool inAlert = false;
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            const auto name = r.name();
            if (name == QLatin1String("alert")) {
                // Each alert starts from a blank entry, so fields the fixture omits keep their
                // defaults; child elements outside an alert are ignored.
                e = Entry{};
                inAlert = true;
            } else if (inAlert && name == QLatin1String("message")) {
                e.message = r.readElementText();
            } else if (inAlert && name == QLatin1String("when")) {
                // The log's times are UTC.
                const QDateTime written = QDateTime::fromString(r.readElementText(), kWhenFormat);
                // The text is read without a zone, and the same clock reading is then marked as
                // UTC, not converted.
                e.when = QDateTime(written.date(), written.time(), QTimeZone::utc());
            } else if (inAlert && name == QLatin1String("snapshot")) {
                e.snapshot = r.readElementText().toInt();
            } else if (inAlert && name == QLatin1String("snapdevice")) {
                e.snapshotDevice = r.readElementText().toInt();
            } else if (inAlert && name == QLatin1String("snapac")) {
                e.snapac = r.readElementText();
            }
        } else if (t == QXmlStreamReader::EndElement && r.name() == QLatin1String("alert")) {
            m_entries << e;
            inAlert = false;
        }
    }
    // A parse error keeps the entries read before it and returns false.
    return !r.hasError();
}

void SimAlertLog::generate(int count, int snapshotEvery)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < count; ++i) {
        Entry e;
        e.message = QStringLiteral("Generated alert %1").arg(i + 1);
        // Count 3 gives times of now minus 120 s, now minus 60 s, and now.
        e.when = now.addSecs(-60LL * (count - 1 - i));
        // With snapshotEvery 2, the 2nd and 4th entries get snapshots 1001 and 1003.
        if (snapshotEvery > 0 && (i + 1) % snapshotEvery == 0) {
            e.snapshot = 1000 + i;
            e.snapshotDevice = 2;
        }
        m_entries << e;
    }
}

QByteArray SimAlertLog::document(qint64 fromWhere) const
{
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<alertlog>\n");
    for (const Entry &e : m_entries) {
        // Entries at or before the cut-off are skipped; fromWhere 0 and entries without a valid
        // time always pass.
        if (fromWhere > 0 && e.when.isValid() && e.when.toSecsSinceEpoch() <= fromWhere)
            continue;
        out += QStringLiteral("<alert><message>%1</message><when>%2</when>")
                   .arg(xmlEscape(e.message), e.when.toString(kWhenFormat));
        if (e.snapshot > 0)
            out += QStringLiteral("<snapshot>%1</snapshot><snapdevice>%2</snapdevice><snapac>%3</snapac>")
                       .arg(e.snapshot)
                       .arg(e.snapshotDevice)
                       .arg(xmlEscape(e.snapac));
        out += QStringLiteral("</alert>\n");
    }
    out += QStringLiteral("</alertlog>\n");
    return out.toUtf8();
}

} // namespace devicesim
