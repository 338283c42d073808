#pragma once
// A number with minus and plus buttons that step it within limits and send it; optionally a
// second value shown beside it (a measured temperature next to its set point) and a set-point
// shift sent instead of the value.

#include "BaseCell.h"

#include <functional>

// The minus or plus button: a picture in the classic design, a rounded button in design one.
class StepButton : public QWidget
{
    Q_OBJECT
public:
    StepButton(QWidget *parent, bool plus, bool designOne, double sf);
    std::function<void()> onClick;
    bool isPressed() const { return m_pressed; }
    void setButtonEnabled(bool e);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    bool m_plus;
    bool m_d1;
    double m_sf;
    bool m_pressed = false;
    bool m_enabled = true;
};

class FreeControlCell : public BaseCell
{
    Q_OBJECT
public:
    FreeControlCell(QWidget *owner, PageComponent *pc);

    void setExtra(const QString &e) override;
    void doLayout(QObject *Sender) override;
    void updateGrouping() override;
    void refreshValues() override;
    void processStatusString(const QString &group, const QString &value, const QString &ttype) override;
    void setValue(const QString &id, const QString &eis, const QString &value, int tag) override;
    void statusRouting(QStringList &statusGroups, QStringList &groupAddresses, bool &allStatus,
                       bool &allGroupAddresses) const override;
    void setEnabledChanged(bool e) override;

    // One step down (-1) or up (+1), as the buttons do.
    void stepValue(int direction);
    // The texts shown: the main value and, with a second group, the second value.
    QString mainText() const;
    QString secondText() const;
    bool hasSecond() const { return !CTgroup.isEmpty() && CTgroup != QLatin1String("0"); }

    qint64 lastManualSend = -1000000;
    StepButton *minButton = nullptr;
    StepButton *plusButton = nullptr;
    QString preUnits, units;
    double factor = 1;
    int decimals = 2;
    double shift = 0;
    double minval = 0, maxval = 0;
    bool hasMin = false, hasMax = false;
    double step = 1;
    QString CTgroup, shiftReadGroup, shiftGroup;
    QString sendEIS = QStringLiteral("5.001");
    double shiftValue = 0, val = 0, ctval = 0;
    double shiftValueStep = 1;
    QString shiftValueEIS = QStringLiteral("6.010");

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    void showValues();
    void setDesignHeight();
    QRect m_valueRect;
};
