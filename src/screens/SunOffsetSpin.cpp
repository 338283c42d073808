/*
 * A spin box for sun offsets in minutes whose arrows and typed input keep to sunOffsets(). stepBy
 * makes one stepSunOffset call per step, validate holds values outside the list as Intermediate,
 * and fixup moves them to the nearest listed value.
 */
#include "SunOffsetSpin.h"

#include "ScheduleEditing.h"

SunOffsetSpin::SunOffsetSpin(QWidget *parent) : QSpinBox(parent)
{
    setRange(-120, 120);
    setSingleStep(15);
}

void SunOffsetSpin::stepBy(int steps)
{
    int v = value();
    for (int i = 0; i < std::abs(steps); ++i)
        v = stepSunOffset(v, steps > 0 ? v + 1 : v - 1);
    setValue(v);
}

QValidator::State SunOffsetSpin::validate(QString &input, int &pos) const
{
    const QValidator::State state = QSpinBox::validate(input, pos);
    if (state == QValidator::Acceptable && !sunOffsets().contains(valueFromText(input)))
        return QValidator::Intermediate;
    return state;
}

void SunOffsetSpin::fixup(QString &input) const
{
    // A typed offset the device does not offer becomes the nearest one it does.
    const int typed = input.toInt();
    // A tie keeps the earlier nearest value; input that does not read as a number counts as 0.
    int best = 0;
    for (int o : sunOffsets())
        if (std::abs(o - typed) < std::abs(best - typed))
            best = o;
    input = QString::number(best);
}
