#include "SimCerts.h"

#include <QFile>

#include <openssl/x509.h>
#include <memory>

namespace devicesim {

QString certModeName(CertMode mode)
{
    switch (mode) {
    case CertMode::Device: return QStringLiteral("device");
    case CertMode::Replaced: return QStringLiteral("replaced");
    case CertMode::Maker: return QStringLiteral("maker");
    }
    return {};
}

// Compares against each mode's name, so the only names accepted are the ones certModeName returns;
// mode is left untouched when nothing matches.
bool certModeFromName(const QString &name, CertMode &mode)
{
    for (CertMode m : {CertMode::Device, CertMode::Replaced, CertMode::Maker})
        if (certModeName(m) == name) {
            mode = m;
            return true;
        }
    return false;
}

QString defaultCertsDir()
{
    // HOVRA_DEVICESIM_DIR must expand to a string literal, since it is pasted next to the suffix
    // literal.
    return QStringLiteral(HOVRA_DEVICESIM_DIR "/certs");
}

QString defaultFixturesDir()
{
    return QStringLiteral(HOVRA_DEVICESIM_DIR "/fixtures/house");
}

QString testCloudCaFile(const QString &certsDir)
{
    return certsDir + QStringLiteral("/test-cloud-ca.crt");
}

namespace {

// Reads test-<name>.crt and test-<name>.key, so the name "cloud" means test-cloud.crt and
// test-cloud.key in dir. The key must be a PEM RSA key. If a file won't open, pair is left
// unchanged; if the contents don't parse, pair is overwritten with null values.
bool loadPair(const QString &dir, const QString &name, CertPair &pair, QString *error)
{
    QFile c(dir + QStringLiteral("/test-") + name + QStringLiteral(".crt"));
    QFile k(dir + QStringLiteral("/test-") + name + QStringLiteral(".key"));
    if (!c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read certificate or key \"%1\" in %2").arg(name, dir);
        return false;
    }
    pair.cert = QSslCertificate(c.readAll(), QSsl::Pem);
    pair.key = QSslKey(k.readAll(), QSsl::Rsa, QSsl::Pem);
    if (pair.isNull()) {
        if (error)
            *error = QStringLiteral("certificate or key \"%1\" in %2 is unreadable").arg(name, dir);
        return false;
    }
    return true;
}

} // namespace

bool SimCerts::load(const QString &dir, QString *error)
{
    // Stops at the first pair that fails, so error names that pair and the pairs after it keep
    // their old values.
    return loadPair(dir, QStringLiteral("device"), m_device, error)
        && loadPair(dir, QStringLiteral("device-replaced"), m_replaced, error)
        && loadPair(dir, QStringLiteral("maker-device"), m_maker, error)
        && loadPair(dir, QStringLiteral("cloud"), m_cloud, error);
}

const CertPair &SimCerts::pair(CertMode mode) const
{
    // Device is also the fallback for any value outside the enum.
    switch (mode) {
    case CertMode::Replaced: return m_replaced;
    case CertMode::Maker: return m_maker;
    case CertMode::Device: break;
    }
    return m_device;
}

QSslConfiguration SimCerts::serverConfiguration(const CertPair &pair)
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(pair.cert);
    conf.setPrivateKey(pair.key);
    // VerifyNone means clients present no certificate and none is checked; TLS 1.2 is the lowest
    // version accepted.
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    conf.setProtocol(QSsl::TlsV1_2OrLater);
    return conf;
}

QString fingerprintHex(const QSslCertificate &cert)
{
    return QString::fromLatin1(cert.digest(QCryptographicHash::Sha256).toHex());
}

QString issuerOneLine(const QSslCertificate &cert)
{
    // Qt does not keep the order of the name's parts; OpenSSL's one-line form does.
    const QByteArray der = cert.toDer();
    // d2i_X509 advances the pointer it is given, so a separate pointer is passed. A certificate
    // OpenSSL cannot parse gives an empty string, and X509_NAME_oneline truncates issuer names
    // longer than the 512-byte buffer.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(der.constData());
    std::unique_ptr<X509, decltype(&X509_free)> x(d2i_X509(nullptr, &p, long(der.size())), &X509_free);
    if (!x)
        return {};
    char buf[512];
    return QString::fromUtf8(X509_NAME_oneline(X509_get_issuer_name(x.get()), buf, sizeof buf));
}

} // namespace devicesim
