#pragma once
// Constants the client shares with its peers' stand-ins and with its own files.

#include <QtGlobal>

namespace hovra {

// Default TCP port of the device (and of its relay endpoint).
constexpr int kDefaultPort = 2199;
// UDP port of the device search.
constexpr int kSearchPort = 2198;

// The letter that frames the use counter in the relay token: SHA-256 over
// marker + counter + marker followed by the token base's bytes.
constexpr char kTunnelMarker = 'Q';

// Scrambling of the credential fields of the settings file: a 16-bit running key,
// next key = (kScrambleC1 - (key + output byte) * kScrambleC2) mod 65536.
constexpr quint32 kScrambleC1 = 47819;
constexpr quint32 kScrambleC2 = 28411;
// Starting keys of the six scrambled fields.
enum ScrambledField { ScrUsername, ScrPassword, ScrSharedKey, ScrSN, ScrLocalHost, ScrAppToken };
constexpr quint16 kScrambleKeys[6] = {0x3A5C, 0x71E2, 0x5B19, 0x2C83, 0x66D4, 0x49AF};

// Device validation code: a 7-digit number shown on the device's web interface and computed
// by the client from the SHA-256 fingerprint of the device's certificate:
// ((sum of kMvcWeights[i] * byte[i]) XOR kMvcMix) mod 10000000.
constexpr quint32 kMvcWeights[32] = {3,  7,  11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59, 61,
                                     67, 71, 73, 79, 83, 89, 97, 101, 103, 107, 109, 113, 127, 131, 137, 139};
constexpr quint32 kMvcMix = 0x5EC0DE42u;

} // namespace hovra
