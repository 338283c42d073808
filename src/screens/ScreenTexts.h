#pragma once
// What the management screens share besides their look: the translated fixed texts, the dark
// text of the scene lists on their light rows and the weekdays as the screens show them
// (Monday first).

#include "Records.h"

#include <QString>
#include <array>

// A fixed text of a screen in the user's language.
QString screenText(const char *key);

// Scene lists paint light rows in every design; their text stays dark.
constexpr Rgba kSceneListTextColor = 0xFF303030;

struct ScreenWeekday
{
    int bit;               // in a schedule's weekday mask (1 is Sunday)
    const char *shortName; // text key: "Mon"
    const char *name;      // text key: "Monday"
};
// Monday to Sunday, the order the screens show them in.
extern const std::array<ScreenWeekday, 7> kScreenWeekdays;
