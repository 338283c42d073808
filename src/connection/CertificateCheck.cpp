/*
 * Decides whether a device's certificate is accepted, from its SHA-256 digest and its issuer line,
 * and keeps the maker's certificate settings behind one mutex. Fingerprints are compared as
 * lower-case hexadecimal without colons, so "AB:CD" matches "abcd".
 */
#include "CertificateCheck.h"

#include "Helpers.h"

#include <QSslCertificate>
#include <mutex>

namespace {
std::mutex g_mutex;
bool g_set = false;
QString g_issuer, g_fingerprint;

QString normaliseFingerprint(QString fp)
{
    // Colons are removed and the case is lowered, so both separated and plain forms compare equal.
    fp.remove(QLatin1Char(':'));
    return fp.trimmed().toLower();
}
} // namespace

QString colonHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(':').toUpper());
}

QString issuerLine(const QSslCertificate &cert)
{
    QStringList parts;
    for (const QByteArray &attr : cert.issuerInfoAttributes()) {
        for (const QString &v : cert.issuerInfo(attr))
            parts << QString::fromLatin1(attr) + QLatin1Char('=') + v;
    }
    // Issuer attributes CN and O with values x and y give "/CN=x/O=y".
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

CertificateDecision checkDeviceCertificate(const QByteArray &sha256, const QString &issuer,
                                           const CertificateExpectation &expect)
{
    CertificateDecision d;
    d.fingerprint = QString::fromLatin1(sha256.toHex());
    // On the maker path validationCode stays -1 and no typed code is checked.
    if (!expect.makerIssuer.isEmpty() && issuer == expect.makerIssuer) {
        // The maker's certificate: only its pinned fingerprint, nothing stored.
        d.accept = !expect.makerFingerprint.isEmpty() &&
                   normaliseFingerprint(expect.makerFingerprint) == d.fingerprint;
        return d;
    }
    // A pin shorter than three characters counts as no pin: the fingerprint is to be fetched from
    // the cloud.
    if (expect.pinned.size() < 3) {
        d.fetchFromCloud = true;
    } else {
        d.accept = normaliseFingerprint(expect.pinned) == d.fingerprint;
    }
    d.validationCode = deviceValidationCode(sha256);
    // A typed code of -1 never matches. A matching code overrides a missing or different pin and
    // asks the caller to pin this fingerprint.
    if (!d.accept && expect.typedCode >= 0 && expect.typedCode == d.validationCode) {
        d.trustNow = true;
        d.accept = true;
        d.fetchFromCloud = false;
    }
    return d;
}

void setMakerCertificate(const QString &issuer, const QString &fingerprint)
{
    std::lock_guard lock(g_mutex);
    g_set = true;
    g_issuer = issuer;
    g_fingerprint = fingerprint;
}

QString makerIssuer()
{
    std::lock_guard lock(g_mutex);
    // Once setMakerCertificate has been called, its values win over the environment, even when
    // they are empty.
    return g_set ? g_issuer : qEnvironmentVariable("HOVRA_MAKER_ISSUER");
}

QString makerFingerprint()
{
    std::lock_guard lock(g_mutex);
    return g_set ? g_fingerprint : qEnvironmentVariable("HOVRA_MAKER_FINGERPRINT");
}
