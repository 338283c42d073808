#pragma once
// The stand-in device's firmware: its version and serial number answer, a firmware update that
// moves on one step with each status request, and the restart that follows it. While the
// device restarts it accepts no connection (SimDevice stops listening); afterwards it answers
// with the new version. Answers can come with other line ends, or as one line, as some
// devices send them.

#include <QHash>
#include <QString>

namespace devicesim {

struct Answer;

class SimFirmware
{
public:
    enum class LineEnds { Lf, CrLf, Cr, OneLine };

    int installed = 2006001;
    int available = 2006002;
    // Progress added by each status request after the update started (percent).
    int step = 25;
    // How long the device is away after the update finished.
    int restartMs = 3000;
    LineEnds lineEnds = LineEnds::Lf;
    // The serial number as the device sends it (tests give it blanks or odd characters).
    QString serialOverride;
    bool useSerialOverride = false;

    Answer versionAnswer(const QString &serial);
    Answer startUpdate();
    Answer statusAnswer();
    int progress() const { return m_progress; }
    // The restart that an answer just started (its length in ms), once; 0 for none.
    int takeRestart();

    static bool lineEndsFromName(const QString &name, LineEnds &out);

private:
    QString lines(const QStringList &items) const;

    int m_progress = 0;
    bool m_updating = false;
    int m_restartDue = 0;
};

} // namespace devicesim
