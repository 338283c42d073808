#pragma once
// The switch cell: a one-bit object (a light, a socket) or, with the blinds options, a shutter.
// Four presentations, chosen by the options: a toggle switch, one state icon, two buttons
// ("off" and "on", pressed long to move and short to stop or step) and a blind's position
// icon that opens the blinds popup. Every value goes out as "1.001" through the controller.

#include "BaseCell.h"

#include <QImage>
#include <QTimer>

class ToggleSwitch;
class CellButton;

class SwitchCell : public BaseCell
{
    Q_OBJECT
public:
    enum class Presentation { Toggle, StateIcon, TwoButtons, PositionIcon };

    SwitchCell(QWidget *owner, PageComponent *pc);
    ~SwitchCell() override;

    void setFgColor(Rgba c) override;
    void setExtra(const QString &e) override;
    void selectCell(QObject *Sender) override;
    void processStatusString(const QString &group, const QString &value, const QString &ttype) override;
    void refreshValues() override;
    void refreshImages() override { setExtra(m_extra); }
    void setValue(const QString &id, const QString &eis, const QString &value, int tag) override;
    bool doLongTap(double x, double y) override;
    void setEnabledChanged(bool e) override;
    void doLayout(QObject *Sender) override;
    // The switch shows the item's state (integer value other than 0 is on).
    void setLinkedItem(SceneListItem *item) override;
    void statusRouting(QStringList &statusGroups, QStringList &groupAddresses, bool &allStatus,
                       bool &allGroupAddresses) const override;

    // The displayed state (on = the "on" icon or the switch to the right). The component keeps
    // the device's value, so with "Inv" the two differ.
    bool isOn() const { return m_on; }
    void setOnoff(bool on);
    Presentation presentation() const;
    // Switching as a click does it (the switch control, or the icons with the stop logic).
    void doSwitch(QObject *Sender);
    // The two buttons: 1 = the "on" button, 2 = the "off" button.
    void switchMouseDown(int which);
    void switchMouseUp();
    // The long-press timer ran out (the 800 ms hold).
    void longPressExpired();
    // The range (1..5) of the position icon for a position.
    static int positionRange(int pos);
    // The name of the position image shown now (empty without one).
    QString positionImageName() const { return m_posImageName; }
    // The blinds popup took a position or tilt.
    void takePosition(int p);
    void takeTilt(int t);

    bool switchClicked = false;
    bool confirmb = false;
    bool stopJal = false;
    bool twoButton = false;
    bool inverted = false;
    bool old_readonly = false;
    bool m_on = false;
    bool justStarted = false;
    bool longTap = false;
    bool longPressed = false;
    int longPress1or2 = 0;
    QImage offImage, onImage;
    QString stopJalGroup;
    qint64 lastManual = 0;
    bool m_isBlinds = false;
    bool onlyPosition = false;
    int positionIcon = 0;
    qint64 posID = 0;
    int pos = 50;
    qint64 tiltID = 0;
    int tilt = 0;
    bool iconsSet = false;

    // Controls (owned by the cell as Qt children).
    ToggleSwitch *switchCtl = nullptr;
    CellButton *swImage = nullptr;  // state icon, or the "on" icon at the right end
    CellButton *swImage2 = nullptr; // classic two buttons: the "off" icon at the left end
    CellButton *swImage3 = nullptr; // classic: state icon under the name; design one: position icon
    CellButton *bgImage1 = nullptr; // design one two buttons: "off"
    CellButton *bgImage2 = nullptr; // design one two buttons: "on"
    QWidget *buttonBox = nullptr;    // design one: the box around the buttons at the right end
    QTimer longTimer;

    static constexpr int kLongPressMs = 800;
    static constexpr qint64 kStopWindowMs = 120000;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QString toggleValue(bool on) const { return (on != inverted) ? QStringLiteral("1") : QStringLiteral("0"); }
    void send(const QString &group, const QString &value);
    // Asks "Are you sure?" when the options want it; true when the send may go.
    // Runs act at once without a confirmation option, else after the user said yes (never
    // when the cell is gone by then).
    void whenConfirmed(std::function<void()> act);
    void loadIcons(const QString &e);
    void updateLayoutMode();
    void updateImages();
    void updatePositionIcon();
    void setButtonLook(CellButton *b, bool active);
    void ensureIconButtons();
    void showBlindsPopup();
    QImage iconImage(int nr) const;
    QImage namedImage(const QString &name, int side) const;
    bool iconsVisible() const;

    Presentation m_mode = Presentation::Toggle;
    QString m_posImageName;
    int m_posRange = 0;
    qint64 m_pressAt = 0;
    bool m_pressActive = false;
    bool m_restoreHeight = false;
};
