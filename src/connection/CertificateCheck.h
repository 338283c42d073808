#pragma once
// Which device certificates the client trusts: the account's pinned fingerprint of the
// device's own certificate, a validation code the user typed from the device's web
// interface, or (when configured) the maker's certificate pinned by issuer and fingerprint.

#include <QString>

class QSslCertificate;

struct CertificateDecision
{
    bool accept = false;
    bool fetchFromCloud = false; // no fingerprint known yet: ask the maker's cloud for it
    bool trustNow = false;       // the typed validation code matched: pin this fingerprint
    QString fingerprint;         // lower-case hexadecimal without separators
    int validationCode = -1;     // the code of this certificate, for the user to compare
};

struct CertificateExpectation
{
    QString pinned;      // the account's fingerprint, lower-case hex
    int typedCode = -1;  // the validation code the user entered, -1 none
    QString makerIssuer; // one-line issuer of the maker's certificate; empty: maker path off
    QString makerFingerprint;
};

CertificateDecision checkDeviceCertificate(const QByteArray &sha256, const QString &issuerLine,
                                           const CertificateExpectation &expect);

// "/CN=...,O=..." style one-line form of a certificate's issuer.
QString issuerLine(const QSslCertificate &cert);
// Colon-separated upper-case hexadecimal ("AB:CD:...").
QString colonHex(const QByteArray &bytes);

// The maker's certificate: off by default. HOVRA_MAKER_ISSUER and HOVRA_MAKER_FINGERPRINT
// (colon-separated or plain hexadecimal) turn it on; setMakerCertificate overrides both.
void setMakerCertificate(const QString &issuer, const QString &fingerprint);
QString makerIssuer();
QString makerFingerprint();
