#pragma once
// The test-only certificates of the stand-ins (committed under certs/; their keys are
// public, so nothing of the product may ever trust them).

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

namespace devicesim {

enum class CertMode { Device, Replaced, Maker };

QString certModeName(CertMode mode);
bool certModeFromName(const QString &name, CertMode &mode);

// Folders next to the sources; used when no other folder is given.
QString defaultCertsDir();
QString defaultFixturesDir();
// The authority of the stand-in cloud's certificate (the client's --cloud-ca).
QString testCloudCaFile(const QString &certsDir = defaultCertsDir());

struct CertPair
{
    QSslCertificate cert;
    QSslKey key;
    bool isNull() const { return cert.isNull() || key.isNull(); }
};

class SimCerts
{
public:
    bool load(const QString &dir, QString *error);

    const CertPair &pair(CertMode mode) const;
    const CertPair &cloud() const { return m_cloud; }

    // A server configuration presenting the pair (no client certificate asked for).
    static QSslConfiguration serverConfiguration(const CertPair &pair);

private:
    CertPair m_device, m_replaced, m_maker, m_cloud;
};

// SHA-256 fingerprint as lower-case hexadecimal without separators.
QString fingerprintHex(const QSslCertificate &cert);
// The issuer as one line, "/O=.../CN=...".
QString issuerOneLine(const QSslCertificate &cert);

} // namespace devicesim
