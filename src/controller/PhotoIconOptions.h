#pragma once
// What a floor-plan icon reads from its node's options and the device's texts, kept apart from
// the widget so the rules can be tested and fuzzed without a window: the kind of icon, the
// "A-B-C" picture codes, the design-one picture table, the thermostat pictures, the date
// pattern of a clock, the unit escapes, the icon-row state rules and the web address.
//
// Every number that feeds a format or a colour is clamped here, so no option text can make a
// format with hundreds of decimals or a colour channel outside 0..255.

#include <QString>

namespace PhotoIconOptions {

enum class Form { Text, Icon, Picture, Widget };

// How an icon of that kind looks: text read-out, on/off picture, a picture by itself, or an
// embedded widget. statusGroup and extra decide for energy elements and players.
Form formOf(const QString &kind, const QString &statusGroup, const QString &extra);
bool isTextKind(const QString &kind);

// A picture code "A-B-C": A the picture number, B 1 for the light form, C an image id. Fewer
// than three parts is no code; parts that are not numbers count as 0.
struct PictureCode
{
    bool valid = false;
    int number = 0;
    bool light = false;
    int imageId = 0;
};
PictureCode parsePictureCode(const QString &text);

// The built-in design-one picture for a kind, its options and a picture number; empty when
// the ordinary numbered picture is used.
QString designOnePicture(const QString &kind, const QString &extra, int number);

// The thermostat picture for an icon state, a heating/cooling state and the economy picture
// type (1 or 2).
QString thermostatPicture(int iconState, int heatCoolState, int ecoType);

// The Qt date-time pattern of a clock icon for its options, and whether it advances by itself.
struct ClockFormat
{
    QString pattern;
    bool tick = true;
};
ClockFormat clockFormat(const QString &extra);
// The text a clock shows for Unix seconds (taken as UTC, as the device counts them).
QString clockText(qint64 unixSeconds, const QString &pattern);

// The escapes of unit texts ("*g;" degree, "*s;" space, ...), all occurrences, in order.
QString unescapeUnits(const QString &text);

// Clamps that keep option numbers sane.
inline int clampDecimals(int d) { return d < 0 ? 0 : d > 9 ? 9 : d; }
inline int clampPercent(int v) { return v < 0 ? 0 : v > 100 ? 100 : v; }
inline int clampChannel(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// One rule of an icon row: "group-eq-reference-type" and a picture code starting with the
// picture number. valid only when both have enough parts and the second part is "eq".
struct IconRowRule
{
    bool valid = false;
    QString group;
    QString reference;
    bool floating = false;
    int pictureNumber = 0;
};
IconRowRule parseIconRowRule(const QString &stat, const QString &picture);
// Whether the rule shows its picture for a value.
bool iconRowMatches(const IconRowRule &rule, const QString &value);

// The address of a web icon: "url" (local connection) or "urlex" (remote) from the options,
// hex-decoded; only http and https addresses, anything else gives an empty text.
QString webAddress(const QString &extra, bool remote);

// The group of an element's charger status, "cid" + (2^50 + 100·N + 99); empty for N < 1.
QString chargerStatusId(const QString &statusGroup);

} // namespace PhotoIconOptions
