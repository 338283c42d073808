#pragma once
#include <QByteArray>
#include <QString>

// The setup PIN is never kept in the clear: it is stored as a salted, stretched hash
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>". A stored text in any other form is a
// PIN written by an older version and is compared as it stands until it is replaced.

QString hashPIN(const QString &pin);
bool isPinHash(const QString &stored);
bool pinMatches(const QString &entered, const QString &stored);
// The stored form of a PIN read from a file: a hash stays, a plain PIN is hashed.
QString pinToStoredForm(const QString &stored);

// PBKDF2 with HMAC-SHA256. Any: OpenSSL when it can be loaded, else the toolkit's (both give
// the same bytes; OpenSSL is faster). The other two pick one (tests); OpenSsl answers empty
// when the library is not there.
enum class Pbkdf2Backend { Any, OpenSsl, Toolkit };
QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length,
                        Pbkdf2Backend backend = Pbkdf2Backend::Any);
