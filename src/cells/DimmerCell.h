#pragma once
// The dimmer cell: brightness 0..100 % ("5.001") on a slider, optionally a colour temperature
// (Kelvin, sent by component id) for tunable-white lights. A click switches the light, flips
// to plus/minus buttons or opens the colour-temperature popup, as the options say. Sends while
// dragging go out at most every 500 ms and the final value follows; status values shortly
// after the user's own change are ignored, so the slider does not jump back.

#include "BaseCell.h"

#include <QTimer>

class TrackBar;
class CellButton;
class QLineEdit;

class DimmerCell : public BaseCell
{
    Q_OBJECT
public:
    DimmerCell(QWidget *owner, PageComponent *pc);
    ~DimmerCell() override;

    void setExtra(const QString &e) override;
    void doLayout(QObject *Sender) override;
    void selectCell(QObject *Sender) override;
    void processStatusString(const QString &group, const QString &value, const QString &ttype) override;
    void refreshValues() override;
    void setValue(const QString &id, const QString &eis, const QString &value, int tag) override;
    void updateGrouping() override;
    void setEnabledChanged(bool e) override;
    void statusRouting(QStringList &statusGroups, QStringList &groupAddresses, bool &allStatus,
                       bool &allGroupAddresses) const override;
    // The slider shows the item's value: a light's brightness (and its colour temperature when
    // the item has one), or a command's number within the command's range.
    void setLinkedItem(SceneListItem *item) override;

    // The user moved a slider (of the cell, or of the colour-temperature popup it opened).
    void onSliderChange(QObject *Sender);
    // The 250 ms tick: the final value of a drag, and the first layout.
    void sliderTimerTick();
    // The plus and minus buttons (+1 / -1 steps).
    void stepButton(int direction);
    // The numeric entry changed to this text (as typed).
    void valueEdited(const QString &text);
    // The popup's sliders as the user released them.
    void popupBrightness(double v);
    void popupColorTemp(double position);

    // Colour temperature: slider position (0 = coldest, left) and Kelvin, in this cell's range.
    int kelvinOfPosition(double p) const;
    double positionOfKelvin(double k) const;
    Rgba colorOfKelvin(double k) const;
    // Rounding of sent values: to the nearest integer, ties to even.
    static int roundEven(double v);

    bool extendedShown() const { return m_extView; }
    Rgba dotColor() const { return m_dotColor; }
    QString percentageText() const { return m_percentage; }

    qint64 lastManualSend = 0;
    qint64 lastManualSendCT = 0;
    double lastValueSend = -1;
    int lastValueSendCt = -1;
    QTimer sliderTimer;
    bool sliderChangedManually = false;
    bool sliderchangedmanualCT = false;
    bool onlyOff = false;
    bool noOnOff = false;
    bool old_readonly = false;
    bool doNotSend = false;
    QString bitGroup;
    double previousValue = 0;
    bool textTop = false, TextBottom = false;
    bool firstTime = true;
    int buttonStep = 10;
    bool immediateReturn = false;
    bool hasColorTemp = false;
    int colorTempVariant = 1;
    quint64 colorTempID = 0;
    int ctValue = 3500;
    int ctMinValueK = 2000, CTmaxvalueK = 6500;
    bool extended = false;
    bool onlyExt = false;

    TrackBar *slider = nullptr;
    TrackBar *sliderCT = nullptr;
    CellButton *minButton = nullptr;
    CellButton *plusButton = nullptr;
    QLineEdit *valueEdit = nullptr;

    static constexpr qint64 kSendEveryMs = 500;
    static constexpr qint64 kEchoWindowMs = 1000;
    static constexpr qint64 kEchoWindowCTMs = 30000;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    void sendBrightness(int v);
    void sendColorTemp(int k);
    // Moves a slider from code: nothing is sent.
    void setSliderQuietly(TrackBar *s, double v);
    void showCTpopup();
    void applyLook();
    void updateDot();
    void setPercentage(double v);
    int extraHeight() const;
    bool ctSliderShown() const { return hasColorTemp && colorTempVariant == 2; }
    bool popupIsMine() const;

    // The value as a linked item stores it: whole numbers, or a command's decimal to a tenth.
    void storeLinkedValue(double v);
    bool linkedDecimal() const;

    QWidget *m_controls = nullptr; // the right end: slider, or the plus/minus view
    bool m_extView = false;
    Rgba m_dotColor = 0;
    QString m_percentage;
    QRect m_dotRect;
    int m_baseHeight = 0;
};
