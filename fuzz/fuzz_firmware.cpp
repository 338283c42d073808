// The device's firmware answers (version, serial number, update status) and the cloud's offer:
// read line by line whatever the line ends; the serial number made fit for a cloud request.
#include "FirmwareAnswer.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    const FirmwareAnswer a = readFirmwareAnswer(text);
    if (!a.read && (a.serialNumber || a.currentVersion || a.availableVersion || a.progress))
        __builtin_trap();
    for (const auto &v : {a.currentVersion, a.availableVersion, a.progress})
        if (v && firmwareVersionText(*v).isEmpty())
            __builtin_trap();
    const QString serial = cleanSerialNumber(a.serialNumber.value_or(text));
    if (serial.size() > kMaxSerialNumberLength || serial != serial.trimmed())
        __builtin_trap();
    for (const QChar c : serial)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            __builtin_trap();
    if (cleanSerialNumber(serial) != serial)
        __builtin_trap();
    return 0;
}
