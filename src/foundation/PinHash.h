#pragma once
#include <QString>

// The setup PIN is never kept in the clear: it is stored as a salted, stretched hash
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>". A stored text in any other form is a
// PIN written by an older version and is compared as it stands until it is replaced.

QString hashPIN(const QString &pin);
bool isPinHash(const QString &stored);
bool pinMatches(const QString &entered, const QString &stored);
// The stored form of a PIN read from a file: a hash stays, a plain PIN is hashed.
QString pinToStoredForm(const QString &stored);
