/*
 * Gives the screens their fixed texts in the user's language and the weekdays in Monday-first
 * order, each tied to its bit in a schedule's weekday mask.
 */
#include "ScreenTexts.h"

#include "Translator.h"

QString screenText(const char *key)
{
    // The key is read as Latin-1 and passed to translate unchanged, so the key itself is the text
    // to look up.
    return translate(QString::fromLatin1(key));
}

// The bits go from 2 for Monday up to 64 for Saturday, and Sunday, kept last for display, has bit
// 1. So the rows follow Monday-first order while the mask keeps Sunday as its lowest bit.
const std::array<ScreenWeekday, 7> kScreenWeekdays{{{2, "Mon", "Monday"},
                                                    {4, "Tue", "Tuesday"},
                                                    {8, "Wed", "Wednesday"},
                                                    {16, "Thu", "Thursday"},
                                                    {32, "Fri", "Friday"},
                                                    {64, "Sat", "Saturday"},
                                                    {1, "Sun", "Sunday"}}};

