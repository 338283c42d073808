#include "PinHash.h"

#include <QRandomGenerator>
#include <QStringList>
#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace {
constexpr int kIterations = 100000;
const QString kPrefix = QStringLiteral("pbkdf2-sha256");

QByteArray derive(const QString &pin, const QByteArray &salt, int iterations)
{
    const QByteArray pw = pin.toUtf8();
    QByteArray out(32, '\0');
    if (PKCS5_PBKDF2_HMAC(pw.constData(), pw.size(), reinterpret_cast<const unsigned char *>(salt.constData()),
                          salt.size(), iterations, EVP_sha256(), out.size(),
                          reinterpret_cast<unsigned char *>(out.data())) != 1)
        return {};
    return out;
}
} // namespace

QString hashPIN(const QString &pin)
{
    if (pin.isEmpty())
        return {};
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return QStringList{kPrefix, QString::number(kIterations), QString::fromLatin1(salt.toHex()),
                       QString::fromLatin1(derive(pin, salt, kIterations).toHex())}
        .join(QLatin1Char('$'));
}

bool isPinHash(const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    return parts.size() == 4 && parts[0] == kPrefix && parts[1].toInt() > 0 && parts[3].size() == 64;
}

bool pinMatches(const QString &entered, const QString &stored)
{
    if (stored.isEmpty())
        return false;
    if (!isPinHash(stored))
        return entered == stored;
    const QStringList parts = stored.split(QLatin1Char('$'));
    const int iterations = qBound(1, parts[1].toInt(), 10000000);
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
    const QByteArray got = derive(entered, salt, iterations);
    return got.size() == expected.size() && CRYPTO_memcmp(got.constData(), expected.constData(), got.size()) == 0;
}

QString pinToStoredForm(const QString &stored)
{
    if (stored.isEmpty() || isPinHash(stored))
        return stored;
    return hashPIN(stored);
}
