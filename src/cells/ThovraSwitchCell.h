#pragma once
// The switch cell: a one-bit object (a light, a socket) or, with the blinds options, a shutter.
// Four presentations, chosen by the options: a toggle switch, one state icon, two buttons
// ("off" and "on", pressed long to move and short to stop or step) and a blind's position
// icon that opens the blinds popup. Every value goes out as "1.001" through the controller.

#include "ThovraBaseCell.h"

#include <QImage>
#include <QTimer>

class TToggleSwitch;
class TCellButton;

class ThovraSwitchCell : public ThovraBaseCell
{
    Q_OBJECT
public:
    enum class TPresentation { Toggle, StateIcon, TwoButtons, PositionIcon };

    ThovraSwitchCell(QWidget *owner, ThovraPageComponent *pc);
    ~ThovraSwitchCell() override;

    void SetfgColor(TColor c) override;
    void Setextra(const QString &e) override;
    void SelectCell(QObject *Sender) override;
    void processStatusString(const QString &group, const QString &value, const QString &ttype) override;
    void RefreshValues() override;
    void RefreshImages() override { Setextra(Fextra); }
    void setValue(const QString &id, const QString &eis, const QString &value, int tag) override;
    bool doLongTap(double x, double y) override;
    void setEnabledChanged(bool e) override;
    void doLayout(QObject *Sender) override;
    void statusRouting(QStringList &statusGroups, QStringList &groupAddresses, bool &allStatus,
                       bool &allGroupAddresses) const override;

    // The displayed state (on = the "on" icon or the switch to the right). The component keeps
    // the device's value, so with "Inv" the two differ.
    bool onoff() const { return fonoff; }
    void setOnoff(bool on);
    TPresentation presentation() const;
    // Switching as a click does it (the switch control, or the icons with the stop logic).
    void DoSwitch(QObject *Sender);
    // The two buttons: 1 = the "on" button, 2 = the "off" button.
    void SWMouseDown(int which);
    void SWMouseUp();
    // The long-press timer ran out (the 800 ms hold).
    void longPressExpired();
    // The range (1..5) of the position icon for a position.
    static int positionRange(int pos);
    // The name of the position image shown now (empty without one).
    QString positionImageName() const { return m_posImageName; }
    // The blinds popup took a position or tilt.
    void takePosition(int p);
    void takeTilt(int t);

    bool switchclicked = false;
    bool confirmb = false;
    bool stopJal = false;
    bool twobutton = false;
    bool inverted = false;
    bool old_readonly = false;
    bool fonoff = false;
    bool justStarted = false;
    bool longtap = false;
    bool longpressed = false;
    int longpress1or2 = 0;
    QImage offImage, onImage;
    QString stopJalGroup;
    qint64 lastManual = 0;
    bool isJalz = false;
    bool onlypos = false;
    int positionIcon = 0;
    qint64 posID = 0;
    int pos = 50;
    qint64 tiltID = 0;
    int tilt = 0;
    bool iconsSet = false;

    // Controls (owned by the cell as Qt children).
    TToggleSwitch *switchCtl = nullptr;
    TCellButton *swImage = nullptr;  // state icon, or the "on" icon at the right end
    TCellButton *swImage2 = nullptr; // classic two buttons: the "off" icon at the left end
    TCellButton *swImage3 = nullptr; // classic: state icon under the name; design one: position icon
    TCellButton *bgImage1 = nullptr; // design one two buttons: "off"
    TCellButton *bgImage2 = nullptr; // design one two buttons: "on"
    QWidget *buttonBox = nullptr;    // design one: the box around the buttons at the right end
    QTimer longtimer;

    static constexpr int kLongPressMs = 800;
    static constexpr qint64 kStopWindowMs = 120000;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QString toggleValue(bool on) const { return (on != inverted) ? QStringLiteral("1") : QStringLiteral("0"); }
    void send(const QString &group, const QString &value);
    // Asks "Are you sure?" when the options want it; true when the send may go.
    bool confirmed();
    void loadIcons(const QString &e);
    void updateLayoutMode();
    void updateImages();
    void updatePositionIcon();
    void setButtonLook(TCellButton *b, bool active);
    void ensureIconButtons();
    void showJalzPopup();
    QImage iconImage(int nr) const;
    QImage namedImage(const QString &name, int side) const;
    bool iconsVisible() const;

    TPresentation m_mode = TPresentation::Toggle;
    QString m_posImageName;
    int m_posRange = 0;
    qint64 m_pressAt = 0;
    bool m_pressActive = false;
    bool m_restoreHeight = false;
};
