#pragma once
// The "+/- minutes" field of a time relative to sunrise or sunset: -120 to 120, where a step
// goes only to the offsets the device offers (-120, -60, -30, -15, 0, 15, 30, 60, 120).

#include <QSpinBox>

class SunOffsetSpin : public QSpinBox
{
    Q_OBJECT
public:
    explicit SunOffsetSpin(QWidget *parent = nullptr);
    void stepBy(int steps) override;

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
};
