#pragma once
// A short, complete WAV file of silence (16-bit mono PCM at 8 kHz), written byte for byte.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

inline QByteArray silentWav(int milliseconds = 100)
{
    const quint32 dataBytes = quint32(8000 * 2 * milliseconds / 1000);
    QByteArray out;
    const auto u32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    const auto u16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    out += "RIFF";
    u32(36 + dataBytes);
    out += "WAVEfmt ";
    u32(16);      // the format chunk's size
    u16(1);       // PCM
    u16(1);       // mono
    u32(8000);    // samples per second
    u32(16000);   // bytes per second
    u16(2);       // bytes per sample frame
    u16(16);      // bits per sample
    out += "data";
    u32(dataBytes);
    out.append(QByteArray(int(dataBytes), '\0'));
    return out;
}

// Writes the file; true when every byte reached it.
inline bool writeSilentWav(const QString &path, int milliseconds = 100)
{
    const QByteArray bytes = silentWav(milliseconds);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush() && f.size() == bytes.size();
}
