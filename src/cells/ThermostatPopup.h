#pragma once
// The thermostat popup of design one: a dial for the set point, the mode buttons, the heat/cool
// symbol and the fan buttons. It is made once and reused for every thermostat. A change made
// on it is sent 700 ms after the last touch, or at once when the popup closes or turns to
// another thermostat; either way to the thermostat it was made for, never to the next one.

#include "CellPopup.h"
#include "Thermostat.h"

#include <QPointer>
#include <QTimer>
#include <optional>

class CellButton;
class ThermostatCellBase;
class ThermostatDial;

class ThermostatPopup : public CellPopup
{
    Q_OBJECT
public:
    static ThermostatPopup *instance(QWidget *anchor);
    static ThermostatPopup *existing();
    ~ThermostatPopup() override;

    // Turns to the thermostat of cell (its name, options and status) and shows it.
    void showFor(ThermostatCellBase *cell);
    // The parent cell's thermostat has a new status (or none).
    void statusChanged(ThermostatCellBase *cell);
    // The cell goes away: what is pending is sent, the popup closes.
    void detach(ThermostatCellBase *cell);
    ThermostatCellBase *parentCell() const { return m_cell; }

    // A touch of the dial at a point of the dial widget (press, drag or release).
    void dialInput(QPointF p);
    // The mode button 1-6, the heat/cool symbol, the fan buttons (-1 down, +1 up).
    void pressMode(int n);
    void pressHeatCool();
    void pressFan(int direction);
    // Sends what is pending now.
    void flush();

    // What the popup shows (tests).
    double shownSetPoint() const { return m_shownSetPoint; }
    QString setPointText() const;
    QString fanText() const;
    bool pending() const { return m_pendingSetPoint.has_value() || m_pendingMode.has_value(); }
    int activeMode() const;
    CellButton *modeButton(int n) const { return n >= 1 && n <= 6 ? m_modes[n - 1] : nullptr; }
    QWidget *dial() const;
    CellButton *heatCoolButton() const { return m_heatCool; }

    static constexpr int kSendDelayMs = 700;

protected:
    void applyDesign() override;
    void layoutPanel() override;
    void hideEvent(QHideEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    explicit ThermostatPopup(QWidget *host);
    void refresh();
    void tick();
    void send(const QPointer<ThermostatCellBase> &cell, int id, int command, int argument, std::initializer_list<int> askAgainMs);

    struct PendingSetPoint
    {
        QPointer<ThermostatCellBase> cell;
        int id = 0;
        double reported = -200; // what the thermostat last said
        double target = 0;
        ThermostatOptions options;
        qint64 at = 0;
    };
    struct PendingMode
    {
        QPointer<ThermostatCellBase> cell;
        int id = 0;
        int command = 0, argument = 0;
        qint64 at = 0;
    };

    QPointer<ThermostatCellBase> m_cell;
    int m_id = 0;
    ThermostatOptions m_options;
    std::optional<ThermostatStatus> m_status;
    double m_shownSetPoint = -200;
    int m_shownModeOverride = -1; // a pressed mode, shown until the thermostat answers
    bool m_ignoreNextStatus = false;
    std::optional<PendingSetPoint> m_pendingSetPoint;
    std::optional<PendingMode> m_pendingMode;
    QTimer m_tick;

    ThermostatDial *m_dial = nullptr;
    CellButton *m_modes[6] = {};
    CellButton *m_heatCool = nullptr;
    CellButton *m_fanDown = nullptr;
    CellButton *m_fanUp = nullptr;
    friend class ThermostatDial;
};
