#pragma once
// What the device and the maker's cloud say about firmware: the device's version and serial
// number, the version the cloud offers and the progress of a running update. The answers are
// lines of "key value" text; a value is read from a line that begins with its key.

#include <QString>
#include <optional>

struct FirmwareAnswer
{
    // The answer had more than one line (a single line is not read at all).
    bool read = false;
    // The serial number as the device gave it (see cleanSerialNumber before using it).
    std::optional<QString> serialNumber;
    // "CFWV": the version installed on the device.
    std::optional<int> currentVersion;
    // "FWVersion": the version the cloud offers.
    std::optional<int> availableVersion;
    // "fw status ": the progress of an update, in percent.
    std::optional<int> progress;
};

// Reads an answer. Lines end at a line feed, a carriage return or both (devices send either).
FirmwareAnswer readFirmwareAnswer(const QString &text);

// A version number (major x 1000000 + minor x 1000 + patch) as "major.minor.patch".
QString firmwareVersionText(int version);

// The longest serial number the client keeps or sends.
constexpr int kMaxSerialNumberLength = 64;
// A serial number from the device as the client keeps it: without surrounding blanks and
// control characters, at most kMaxSerialNumberLength characters.
QString cleanSerialNumber(const QString &raw);
