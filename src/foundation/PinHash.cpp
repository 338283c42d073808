/*
 * Hashes setup PINs with PBKDF2-HMAC-SHA256 and checks entered PINs against the stored text.
 * hashPIN draws a 16-byte salt and joins the prefix, the iteration count, the salt and a 32-byte
 * digest with "$", the last two as hex. pinMatches reads the same four fields back and recomputes
 * the digest. Both go through pbkdf2Sha256, which uses the crypto library's function when that
 * library can be loaded at run time and the toolkit's digestor otherwise. The library is looked up
 * once per process, on the first hash or check.
 */
#include "PinHash.h"

#include <QLibrary>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {
// Written into each new hash; pinMatches reads the count from the stored text, so changing this
// affects only hashes made afterwards.
constexpr int kIterations = 100000;
const QString kPrefix = QStringLiteral("pbkdf2-sha256");

// OpenSSL's key stretching is several times faster than the toolkit's, but linking the
// library would load it at every start for a PIN that is asked now and then: it is loaded
// when a PIN is first hashed or checked.
struct CryptoLibrary
{
    using Pbkdf2 = int (*)(const char *, int, const unsigned char *, int, int, const void *, int, unsigned char *);
    using Digest = const void *(*)();
    Pbkdf2 pbkdf2 = nullptr;
    Digest sha256 = nullptr;

    static const CryptoLibrary &instance()
    {
        // A function-local static is initialised once, and the language makes that initialisation
        // thread-safe.
        static const CryptoLibrary lib = [] {
            CryptoLibrary l;
            // Tried in order until one loads and exports both symbols. A version of 3 asks for
            // that major version; -1 uses the plain name.
            const std::pair<const char *, int> names[] = {
                {"crypto", 3}, {"libcrypto-3-x64", -1}, {"libcrypto-3", -1}, {"crypto", -1}};
            for (const auto &[name, version] : names) {
                QLibrary q;
                if (version >= 0)
                    q.setFileNameAndVersion(QLatin1String(name), version);
                else
                    q.setFileName(QLatin1String(name));
                if (!q.load())
                    continue;
                l.pbkdf2 = reinterpret_cast<Pbkdf2>(q.resolve("PKCS5_PBKDF2_HMAC"));
                l.sha256 = reinterpret_cast<Digest>(q.resolve("EVP_sha256"));
                if (l.pbkdf2 && l.sha256)
                    break; // the library stays loaded for the rest of the run
                // Reset so that a library exporting only one of the two symbols leaves both
                // pointers null.
                l = CryptoLibrary();
            }
            return l;
        }();
        return lib;
    }
};

QByteArray derive(const QString &pin, const QByteArray &salt, int iterations)
{
    // 32 bytes is the SHA-256 output length, which gives the 64 hex characters isPinHash requires.
    return pbkdf2Sha256(pin.toUtf8(), salt, iterations, 32, Pbkdf2Backend::Any);
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // ORs the XOR of every byte pair, so all bytes are read instead of stopping at the first
    // difference.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
} // namespace

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length,
                        Pbkdf2Backend backend)
{
    // A non-positive count or length gives an empty array, which pinMatches treats as no match.
    if (iterations < 1 || length < 1)
        return {};
    const CryptoLibrary &lib = CryptoLibrary::instance();
    // Toolkit skips the library. OpenSsl without a loaded library returns empty in the else
    // branch.
    if (backend != Pbkdf2Backend::Toolkit && lib.pbkdf2) {
        QByteArray out(length, '\0');
        // A return of 1 is success. Any other result returns empty for OpenSsl and falls through
        // to the toolkit for Any.
        if (lib.pbkdf2(password.constData(), int(password.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                       int(salt.size()), iterations, lib.sha256(), length,
                       reinterpret_cast<unsigned char *>(out.data())) == 1)
            return out;
        if (backend == Pbkdf2Backend::OpenSsl)
            return {};
    } else if (backend == Pbkdf2Backend::OpenSsl) {
        return {};
    }
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password, salt, iterations, quint64(length));
}

QString hashPIN(const QString &pin)
{
    if (pin.isEmpty())
        return {};
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    // Produces "pbkdf2-sha256$100000$" followed by 32 hex characters of salt, a "$" and 64 hex
    // characters of hash.
    return QStringList{kPrefix, QString::number(kIterations), QString::fromLatin1(salt.toHex()),
                       QString::fromLatin1(derive(pin, salt, kIterations).toHex())}
        .join(QLatin1Char('$'));
}

bool isPinHash(const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    // Only the prefix, a positive count and the hash length are checked; the salt field is not
    // examined.
    return parts.size() == 4 && parts[0] == kPrefix && parts[1].toInt() > 0 && parts[3].size() == 64;
}

bool pinMatches(const QString &entered, const QString &stored)
{
    if (stored.isEmpty())
        return false;
    // Text that is not in hash form is compared as plain text.
    if (!isPinHash(stored))
        return entered == stored;
    const QStringList parts = stored.split(QLatin1Char('$'));
    // The count read from the file is bounded to 1 through 10,000,000 before any work is done.
    const int iterations = qBound(1, parts[1].toInt(), 10000000);
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
    const QByteArray got = derive(entered, salt, iterations);
    // An empty derivation never counts as a match, even against an empty decoded hash.
    return !got.isEmpty() && sameBytes(got, expected);
}

QString pinToStoredForm(const QString &stored)
{
    // Calling this twice hashes only once, and an empty text stays empty.
    if (stored.isEmpty() || isPinHash(stored))
        return stored;
    return hashPIN(stored);
}
