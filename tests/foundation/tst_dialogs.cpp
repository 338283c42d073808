#include "Dialogs.h"
#include "PinHash.h"
#include "Translator.h"

#include <QTest>

class TestDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void withoutHooksEverythingIsFalse();
    void textsAreTranslated();
    void pinChecksTheHash();
    void pinStretchingBackendsAgree_data();
    void pinStretchingBackendsAgree();
};

void TestDialogs::withoutHooksEverythingIsFalse()
{
    dialogHooks() = {};
    showWarning(QStringLiteral("x"));
    QVERIFY(!askWarning(QStringLiteral("x")));
    QVERIFY(!askConfirm(QStringLiteral("x")));
    QVERIFY(!askChoice(QStringLiteral("m"), QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("b")));
    QVERIFY(!askPIN(hashPIN(QStringLiteral("1234"))));
}

void TestDialogs::textsAreTranslated()
{
    QVERIFY(loadLanguage(QStringLiteral("de")));
    QString title, text;
    dialogHooks().ok = [&](const QString &t, const QString &m) {
        title = t;
        text = m;
    };
    showWarning(QStringLiteral("Password too short."));
    QCOMPARE(title, translate(QStringLiteral("Warning")));
    QCOMPARE(text, translate(QStringLiteral("Password too short.")));
    QVERIFY(text != QStringLiteral("Password too short."));
    dialogHooks() = {};
    loadLanguage(QStringLiteral("en"));
}

void TestDialogs::pinChecksTheHash()
{
    const QString stored = hashPIN(QStringLiteral("1234"));
    QString typed;
    dialogHooks().pin = [&](const QString &title, const std::function<bool(const QString &)> &accept) {
        return title == QStringLiteral("Authentication required") && accept(typed);
    };
    typed = QStringLiteral("1234");
    QVERIFY(askPIN(stored));
    typed = QStringLiteral("4321");
    QVERIFY(!askPIN(stored));
    typed = QStringLiteral("1234");
    QVERIFY(askPIN(QStringLiteral("1234"))); // a PIN kept in the clear by an older version
    dialogHooks() = {};
}

void TestDialogs::pinStretchingBackendsAgree_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<int>("iterations");
    QTest::addColumn<QByteArray>("expectedHex"); // empty: only the two must agree
    // The published PBKDF2-HMAC-SHA256 vector (first 32 bytes).
    QTest::newRow("published vector") << QByteArray("passwd") << QByteArray("salt") << 1
                                      << QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
    QTest::newRow("a PIN, many rounds") << QByteArray("4711") << QByteArray::fromHex("00112233445566778899aabbccddeeff")
                                        << 2000 << QByteArray();
}

void TestDialogs::pinStretchingBackendsAgree()
{
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, salt);
    QFETCH(int, iterations);
    QFETCH(QByteArray, expectedHex);
    const QByteArray toolkit = pbkdf2Sha256(password, salt, iterations, 32, Pbkdf2Backend::Toolkit);
    const QByteArray openssl = pbkdf2Sha256(password, salt, iterations, 32, Pbkdf2Backend::OpenSsl);
    QCOMPARE(toolkit.size(), 32);
    if (!expectedHex.isEmpty())
        QCOMPARE(toolkit.toHex(), expectedHex);
    // OpenSSL is loaded on demand; where it is there, it gives the same bytes.
    if (openssl.isEmpty())
        QSKIP("OpenSSL's library is not loadable here");
    QCOMPARE(openssl, toolkit);
    QCOMPARE(pbkdf2Sha256(password, salt, iterations, 32), toolkit);
}

QTEST_GUILESS_MAIN(TestDialogs)
#include "tst_dialogs.moc"
