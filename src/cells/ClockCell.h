#pragma once
// Shows a date and/or time the installation sends as seconds since 1970 and advances it every
// second on its own.

#include "BaseCell.h"

class ClockCell : public BaseCell
{
    Q_OBJECT
public:
    ClockCell(QWidget *owner, PageComponent *pc, bool prevHasShadow);

    void setExtra(const QString &e) override;
    void refreshValues() override;
    void processStatusString(const QString &group, const QString &value, const QString &ttype) override;
    void setValue(const QString &id, const QString &eis, const QString &value, int tag) override;
    void updateGrouping() override;

    // One second on (the ticking timer calls it).
    void tick();
    // The text for a moment given in seconds since 1970 (no time-zone conversion).
    QString textFor(qint64 seconds) const;
    bool isTicking() const { return tickTimer.isActive(); }

    QTimer tickTimer;
    bool displaySeconds = true;
    bool display24h = true;
    bool displayDate = true;
    bool displayTime = true;
    bool displayDateUs = false;
    bool tickOn = true;
    bool halfHeight = false;
    qint64 ival = 0;
    QString formatString;

private:
    void applyHeight();
    void show();
    bool m_hasValue = false;
};
