#include "Dialogs.h"
#include "PinHash.h"
#include "hovraLang.h"

#include <QTest>

class TestDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void withoutHooksEverythingIsFalse();
    void textsAreTranslated();
    void pinChecksTheHash();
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
    QCOMPARE(title, Translate(QStringLiteral("Warning")));
    QCOMPARE(text, Translate(QStringLiteral("Password too short.")));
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

QTEST_GUILESS_MAIN(TestDialogs)
#include "tst_dialogs.moc"
