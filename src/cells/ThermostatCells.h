#pragma once
// A room thermostat on a page. The classic design shows it in a tall cell with the temperatures,
// minus/plus for the set point, the mode buttons and a fan panel; design one in a cell of normal
// height with the temperatures and the mode's icon, which opens the thermostat popup with its
// dial. Both ask the device for the status of group "rtc" + the component's value (a Base64
// text, kept in the component so a rebuilt cell shows it at once) and send its commands.

#include "BaseCell.h"
#include "Thermostat.h"

#include <QTimer>
#include <optional>

class CellButton;

class ThermostatCellBase : public BaseCell
{
    Q_OBJECT
public:
    ThermostatCellBase(QWidget *owner, PageComponent *pc);

    void setExtra(const QString &e) override;
    void refreshValues() override;
    // The status arrives only as the answer to the cell's own request (asked again after each
    // command and with the page's refresh); records on the status channel are not used for it.
    void setValue(const QString &id, const QString &eis, const QString &value, int tag) override;

    int thermostatId() const { return m_id; }
    const ThermostatOptions &options() const { return m_options; }
    // None until the device answered with a status that reads.
    const std::optional<ThermostatStatus> &status() const { return m_status; }
    bool operable() const { return m_status && m_status->canOperate; }
    // Sends a command to this cell's thermostat and asks for its status again after each of
    // the delays.
    void sendCommand(int command, int argument, std::initializer_list<int> askAgainMs);
    // Asks for the status again after each of the delays.
    void askAgain(std::initializer_list<int> delaysMs);
    // The picture of a special state: the classic set, or design one's.
    static QString stateImageFor(const ThermostatStatus &s, const ThermostatOptions &o, bool designOne);
    // The status text as the device sent it (Base64), applied as an answer is; a value that
    // does not read changes nothing.
    void applyStatusValue(const QString &base64);
    // The status group of the thermostat ("rtc" + its number).
    QString statusGroup() const { return QStringLiteral("rtc%1").arg(m_id); }

protected:
    // Shows the status (or its absence) and the options.
    virtual void updateThermostat() = 0;
    int m_id = 0;
    ThermostatOptions m_options;
    std::optional<ThermostatStatus> m_status;
};

// Design one: the name, the set point (and the measured temperature above it) and the mode's
// icon; a click opens the popup.
class ThermostatSmallCell : public ThermostatCellBase
{
    Q_OBJECT
public:
    ThermostatSmallCell(QWidget *owner, PageComponent *pc);
    ~ThermostatSmallCell() override;
    void selectCell(QObject *Sender) override;
    void doLayout(QObject *Sender) override;
    // The texts shown (tests).
    QString setPointText() const { return rightLabel.text; }
    QString currentText() const { return m_currentText; }
    QString modeImage() const { return m_modeImageName; }

protected:
    void updateThermostat() override;
    void paintEvent(QPaintEvent *e) override;

private:
    CellImage *m_modeIcon = nullptr;
    QString m_currentText;
    QString m_modeImageName;
    Rgba m_modeTint = 0;
};

// The classic design: a tall cell with everything on it.
class ThermostatCell : public ThermostatCellBase
{
    Q_OBJECT
public:
    ThermostatCell(QWidget *owner, PageComponent *pc);
    void doLayout(QObject *Sender) override;
    void selectCell(QObject *Sender) override;

    static constexpr int kFanPanelMs = 10000;
    // Tests: the texts and controls as shown.
    QString valueText() const { return m_valueText; }
    QString fanText() const { return m_fanText; }
    bool fanPanelOpen() const { return m_fanPanel; }
    CellButton *minusButton() const { return m_minus; }
    CellButton *plusButton() const { return m_plus; }
    CellButton *modeButton(int n) const { return n >= 1 && n <= 6 ? m_modes[n - 1] : nullptr; }
    // The background each mode button shows ("KnL0" idle, "KnD1" active, ...).
    QString modeBackground(int n) const { return n >= 1 && n <= 6 ? m_modeBackground[n - 1] : QString(); }
    void toggleFanPanel();
    // The fan panel closes 10 s after its last press (asked every 250 ms).
    void closeFanPanelIfIdle();

protected:
    void updateThermostat() override;
    void paintEvent(QPaintEvent *e) override;

private:
    void press(int button); // 1-6 mode buttons, 7 minus, 8 plus
    void paintButton(int n, const QString &background, const QString &icon);
    CellButton *m_minus = nullptr;
    CellButton *m_plus = nullptr;
    CellButton *m_modes[6] = {};
    QString m_modeBackground[6];
    CellImage *m_stateImage = nullptr;
    CellImage *m_fanImage = nullptr;
    QString m_valueText, m_fanText;
    QRect m_valueRect, m_fanRect;
    bool m_fanPanel = false;
    qint64 m_lastPressAt = 0; // the injected clock's time of the last press
    QTimer m_fanTimer;
};

void registerThermostatCells();
