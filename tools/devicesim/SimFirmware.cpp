/*
 * Builds the firmware answers of the simulated device and tracks one update at a time. startUpdate
 * begins an update only when the available version is newer. Each statusAnswer call then adds
 * progress until it reaches 100, installs the available version and records a restart length.
 * takeRestart hands that length out once, so the device can stop listening after the answer is
 * sent. The methods share m_updating, m_progress and m_restartDue, and every answer goes through
 * lines() for its line-end style.
 */
#include "SimFirmware.h"

#include "DeviceModel.h"

namespace devicesim {

QString SimFirmware::lines(const QStringList &items) const
{
    // OneLine keeps only the first item and drops the rest. The other styles end every item,
    // including the last, with the chosen line end.
    switch (lineEnds) {
    case LineEnds::Lf:
        return items.join(QLatin1Char('\n')) + QLatin1Char('\n');
    case LineEnds::CrLf:
        return items.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    case LineEnds::Cr:
        return items.join(QLatin1Char('\r')) + QLatin1Char('\r');
    case LineEnds::OneLine:
        return items.value(0);
    }
    return {};
}

Answer SimFirmware::versionAnswer(const QString &serial)
{
    return Answer::text(lines({QStringLiteral("SN=") + (useSerialOverride ? serialOverride : serial),
                               QStringLiteral("CFWV=%1").arg(installed)}));
}

Answer SimFirmware::startUpdate()
{
    // Equal versions also count as no update; the 404 leaves progress and state untouched.
    if (available <= installed)
        return Answer::text(QStringLiteral("no update"), 404);
    m_updating = true;
    m_progress = 0;
    return Answer::text(lines({QStringLiteral("fw status 0"), QStringLiteral("started")}));
}

Answer SimFirmware::statusAnswer()
{
    if (!m_updating)
        return Answer::text(lines({QStringLiteral("fw status 0"), QStringLiteral("idle")}));
    // qMax(1, step) keeps progress moving even when step is zero or negative. With step 25, the
    // four status requests after the start give 25, 50, 75 and 100.
    m_progress = qMin(100, m_progress + qMax(1, step));
    if (m_progress >= 100) {
        // Installed: the device restarts once this answer is out.
        m_updating = false;
        installed = available;
        // The final answer still reads "updating" at 100; the restart length waits here until
        // takeRestart collects it.
        m_restartDue = restartMs;
    }
    return Answer::text(lines({QStringLiteral("fw status %1").arg(m_progress), QStringLiteral("updating")}));
}

int SimFirmware::takeRestart()
{
    // Reading clears the value, so a second call returns 0 and the restart happens only once.
    const int ms = m_restartDue;
    m_restartDue = 0;
    return ms;
}

bool SimFirmware::lineEndsFromName(const QString &name, LineEnds &out)
{
    // Only these exact lowercase names match; an unknown name returns false and leaves out
    // unchanged.
    if (name == QLatin1String("lf"))
        out = LineEnds::Lf;
    else if (name == QLatin1String("crlf"))
        out = LineEnds::CrLf;
    else if (name == QLatin1String("cr"))
        out = LineEnds::Cr;
    else if (name == QLatin1String("oneline"))
        out = LineEnds::OneLine;
    else
        return false;
    return true;
}

} // namespace devicesim
