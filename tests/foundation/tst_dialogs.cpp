/*
 * Tests the dialog layer, whose questions go to replaceable hooks in dialogHooks(); with no hook
 * set, every question answers false. Answers reach the asker through a continuation that runs from
 * the event loop, never inside the asking call. The continuation runs at most once and is dropped
 * if the owner object is gone. It also checks that dialog texts are translated and that askPIN
 * compares typed text against a stored hash or an old clear-text PIN. Finally it checks that both
 * PBKDF2 backends give the same bytes. Each test resets dialogHooks() to {} so later tests start
 * without hooks.
 */
#include "Dialogs.h"
#include "PinHash.h"
#include "Translator.h"

#include <QCoreApplication>
#include <QTest>
#include <memory>

class TestDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void withoutHooksEverythingIsFalse();
    void answersArriveOnceAndOnlyToLivingOwners();
    void textsAreTranslated();
    void pinChecksTheHash_data();
    void pinChecksTheHash();
    void pinStretchingBackendsAgree_data();
    void pinStretchingBackendsAgree();
};

// Collects the answers a question delivered, and whether one came inside the asking call.
struct Answers
{
    QList<bool> got;
    bool asking = false;
    bool cameWhileAsking = false;
    // The continuation captures this, so the Answers object must outlive every delivery. Each test
    // keeps it on the stack past the final wait.
    QuestionAnswer take()
    {
        return [this](bool yes) {
            // The tests set asking just around the ask call, so this flag records any answer
            // delivered synchronously.
            cameWhileAsking = cameWhileAsking || asking;
            got << yes;
        };
    }
};

void TestDialogs::withoutHooksEverythingIsFalse()
{
    // Clears every hook, so each question below takes the no-hook path.
    dialogHooks() = {};
    showWarning(QStringLiteral("x"));
    Answers answers;
    answers.asking = true;
    // A null owner is still answered, since there is no owner whose death could cancel it.
    askWarning(nullptr, QStringLiteral("x"), answers.take());
    askConfirm(nullptr, QStringLiteral("x"), answers.take());
    askChoice(nullptr, QStringLiteral("m"), QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("b"), answers.take());
    askPIN(nullptr, hashPIN(QStringLiteral("1234")), answers.take());
    askValidationCode(nullptr, QStringLiteral("t"), QStringLiteral("m"), 1, answers.take());
    answers.asking = false;
    // QTRY_COMPARE runs the event loop until all five falses have arrived, in call order.
    QTRY_COMPARE(answers.got, QList<bool>({false, false, false, false, false}));
    QVERIFY(!answers.cameWhileAsking);
}

// A popup answers later; a recorder answers inside the hook. Either way the asker hears the
// answer once, from the event loop, and only while its owner lives.
void TestDialogs::answersArriveOnceAndOnlyToLivingOwners()
{
    QuestionAnswer pending;
    int hookCalls = 0;
    // Keeping the reply instead of calling it stands in for a popup still waiting for the user.
    dialogHooks().okCancel = [&](const QString &, const QString &, QuestionAnswer reply) {
        ++hookCalls;
        pending = reply;
    };
    Answers answers;
    auto owner = std::make_unique<QObject>();
    answers.asking = true;
    askConfirm(owner.get(), QStringLiteral("Are you sure?"), answers.take());
    answers.asking = false;
    QCOMPARE(hookCalls, 1);
    QVERIFY(pending);
    // One event pass shows nothing was queued before the user answers.
    QCoreApplication::processEvents();
    QVERIFY(answers.got.isEmpty()); // nothing until the user answers
    pending(true);
    pending(false); // a second press of the same popup is not a second answer
    QTRY_COMPARE(answers.got, QList<bool>({true}));
    // A further event pass confirms the second press did not arrive late.
    QCoreApplication::processEvents();
    QCOMPARE(answers.got, QList<bool>({true}));

    // Answered inside the hook: still not inside the asking call.
    dialogHooks().okCancel = [](const QString &, const QString &, QuestionAnswer reply) { reply(true); };
    answers.got.clear();
    answers.asking = true;
    askConfirm(owner.get(), QStringLiteral("Are you sure?"), answers.take());
    answers.asking = false;
    // The hook replied synchronously, yet nothing has arrived right after the call. The answer was
    // queued for the event loop.
    QVERIFY(answers.got.isEmpty());
    QTRY_COMPARE(answers.got, QList<bool>({true}));
    QVERIFY(!answers.cameWhileAsking);

    // The owner goes before the answer: the continuation is dropped.
    dialogHooks().okCancel = [&](const QString &, const QString &, QuestionAnswer reply) { pending = reply; };
    answers.got.clear();
    askConfirm(owner.get(), QStringLiteral("Are you sure?"), answers.take());
    // The owner is destroyed before the answer is given. Two event passes give any queued delivery
    // a chance to show up, and none does.
    owner.reset();
    pending(true);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY(answers.got.isEmpty());
    dialogHooks() = {};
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
    // Restores English so later tests see untranslated texts.
    loadLanguage(QStringLiteral("en"));
}

void TestDialogs::pinChecksTheHash_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("the PIN") << hashPIN(QStringLiteral("1234")) << QStringLiteral("1234") << true;
    QTest::newRow("another PIN") << hashPIN(QStringLiteral("1234")) << QStringLiteral("4321") << false;
    // A PIN stored without hashing is still accepted when typed as is.
    QTest::newRow("kept in the clear by an older version") << QStringLiteral("1234") << QStringLiteral("1234") << true;
}

void TestDialogs::pinChecksTheHash()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    // The hook answers yes only if askPIN used the expected title and its accept callback takes
    // the typed text.
    dialogHooks().pin = [&](const QString &title, std::function<bool(const QString &)> accept, QuestionAnswer reply) {
        reply(title == QStringLiteral("Authentication required") && accept(typed));
    };
    Answers answers;
    askPIN(nullptr, stored, answers.take());
    QTRY_COMPARE(answers.got, QList<bool>({accepted}));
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
    // There is no known vector for 2000 rounds, so only agreement between the backends is checked.
    QTest::newRow("a PIN, many rounds") << QByteArray("4711") << QByteArray::fromHex("00112233445566778899aabbccddeeff")
                                        << 2000 << QByteArray();
}

void TestDialogs::pinStretchingBackendsAgree()
{
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, salt);
    QFETCH(int, iterations);
    QFETCH(QByteArray, expectedHex);
    // Each backend is forced explicitly, so the comparison exercises both code paths rather than
    // the default one twice.
    const QByteArray toolkit = pbkdf2Sha256(password, salt, iterations, 32, Pbkdf2Backend::Toolkit);
    const QByteArray openssl = pbkdf2Sha256(password, salt, iterations, 32, Pbkdf2Backend::OpenSsl);
    QCOMPARE(toolkit.size(), 32);
    if (!expectedHex.isEmpty())
        QCOMPARE(toolkit.toHex(), expectedHex);
    // OpenSSL is loaded on demand; where it is there, it gives the same bytes.
    if (openssl.isEmpty())
        QSKIP("OpenSSL's library is not loadable here");
    QCOMPARE(openssl, toolkit);
    // Without a backend argument, the result equals the forced ones.
    QCOMPARE(pbkdf2Sha256(password, salt, iterations, 32), toolkit);
}

QTEST_GUILESS_MAIN(TestDialogs)
#include "tst_dialogs.moc"
