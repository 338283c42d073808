#pragma once
// Shows a date and/or time the installation sends as seconds since 1970 and advances it every
// second on its own.

#include "ThovraBaseCell.h"

class ThovraClockCell : public ThovraBaseCell
{
    Q_OBJECT
public:
    ThovraClockCell(QWidget *owner, ThovraPageComponent *pc, bool prevHasShadow);

    void Setextra(const QString &e) override;
    void RefreshValues() override;
    void processStatusString(const QString &group, const QString &value, const QString &ttype) override;
    void setValue(const QString &id, const QString &eis, const QString &value, int tag) override;
    void updategrouping() override;

    // One second on (the ticking timer calls it).
    void tick();
    // The text for a moment given in seconds since 1970 (no time-zone conversion).
    QString textFor(qint64 seconds) const;
    bool isTicking() const { return ticktimer.isActive(); }

    QTimer ticktimer;
    bool DispSecs = true;
    bool Disp24h = true;
    bool DispDate = true;
    bool DispTime = true;
    bool DispDateUS = false;
    bool tickOn = true;
    bool halfHeight = false;
    qint64 ival = 0;
    QString formatstring;

private:
    void applyHeight();
    void show();
    bool m_hasValue = false;
};
