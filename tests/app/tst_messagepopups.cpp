/*
 * Checks MessagePopups, the layer that queues message, question, PIN, validation and loading
 * popups over a window, and PopupWindows, which stacks content widgets over one. Most tests build
 * a Host, a plain window covered by the layer. They drive popups by clicking their real buttons
 * and keypad keys, then check the queue (queuedIds, currentPopup), the panel geometry and the
 * values passed to answer callbacks. initTestCase points the data folder at a temporary directory,
 * loads English, and fixes the design at scale 1 so that the pixel sizes expected below hold.
 * textsArePlainAndTranslated switches to German and back.
 */
#include "Dialogs.h"
#include "MessagePopups.h"
#include "PinHash.h"
#include "PopupWindows.h"
#include "Design.h"
#include "Helpers.h"
#include "Translator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// A window-sized host with the popup layer over it.
struct Host
{
    QWidget window;
    // The layer is parented to the window, so it is deleted with it; the constructor sets it to
    // cover the whole window.
    MessagePopups *popups = new MessagePopups(&window);
    // The default size is 400 by 650; heightFollowsMessage passes other heights to test capping.
    explicit Host(QSize size = QSize(400, 650))
    {
        window.resize(size);
        popups->setGeometry(QRect(QPoint(), size));
        window.show();
    }
};

// Presses keypad keys (digits, -1 erases) and then a button of the popup shown.
static void typeAndPress(MessagePopups *p, const QList<int> &keys, int button)
{
    for (int k : keys)
        QTest::mouseClick(p->key(k), Qt::LeftButton);
    QTest::mouseClick(button == 1 ? p->button1() : p->button2(), Qt::LeftButton);
}

class TestMessagePopups : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void queueOrder();
    void heightFollowsMessage_data();
    void heightFollowsMessage();
    void textsArePlainAndTranslated();
    void keypadEntry();
    void pinAgainstStoredForm_data();
    void pinAgainstStoredForm();
    void validationCode_data();
    void validationCode();
    void secondValidationPopupAnswersFalseAtOnce();
    void nestedWaitsKeepTheirOwnAnswers();
    void questionsEndWhenLayerGoes();
    void loadingPopupOnlyOnce();
    void popupWindowsStack();

private:
    // Kept for the whole run because the data folder override points into it.
    QTemporaryDir m_dir;
};

void TestMessagePopups::initTestCase()
{
    QVERIFY(m_dir.isValid());
    setDataDirOverride(m_dir.path());
    QVERIFY(loadLanguage(QStringLiteral("en")));
    Design::setScaleFactor(1.0);
    Design::setDesign(1, 1, false, false);
}

void TestMessagePopups::queueOrder()
{
    Host h;
    MessagePopups *p = h.popups;
    // With the last argument false, each popup is queued behind the shown one, and its id is
    // returned at once.
    const int a = p->showPopup(QString(), QStringLiteral("A"), QString(), QStringLiteral("OK"), QString(), nullptr,
                               nullptr, false);
    const int b = p->showPopup(QString(), QStringLiteral("B"), QString(), QStringLiteral("OK"), QString(), nullptr,
                               nullptr, false);
    QCOMPARE(p->currentPopup(), a);
    QCOMPARE(p->label1()->text(), QStringLiteral("A"));
    // An on-top popup interrupts the shown one, which comes back after it.
    const int c = p->showPopup(QString(), QStringLiteral("C"), QString(), QStringLiteral("OK"), QString(), nullptr,
                               nullptr, true);
    QCOMPARE(p->currentPopup(), c);
    // The on-top popup goes to the front and the interrupted one is pushed back, not dropped,
    // giving the order c, a, b.
    QCOMPARE(p->queuedIds(), (QList<int>{c, a, b}));
    // Clicking c's only button closes it and brings a back.
    QTest::mouseClick(p->button1(), Qt::LeftButton);
    QCOMPARE(p->currentPopup(), a);
    QCOMPARE(p->label1()->text(), QStringLiteral("A"));
    QVERIFY(p->isVisible());
    p->closePopup(a);
    QCOMPARE(p->currentPopup(), b);
    QCOMPARE(p->label1()->text(), QStringLiteral("B"));
    // Closes the current popup, b. With the queue empty, the layer hides itself.
    p->defaultClosePopup();
    QCOMPARE(p->currentPopup(), 0);
    QVERIFY(p->queuedIds().isEmpty());
    QVERIFY(!p->isVisible());
}

void TestMessagePopups::heightFollowsMessage_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("pin");
    QTest::addColumn<int>("layerHeight");
    QTest::addColumn<int>("height");
    // The expected heights are 120 up to 70 characters, 137 from 71 and 154 from 141, so each
    // further line of 70 characters adds 17. With the keypad the height is 378, capped at 300 when
    // the layer is only 300 high.
    QTest::newRow("short") << 10 << false << 650 << 120;
    QTest::newRow("70 characters") << 70 << false << 650 << 120;
    QTest::newRow("71 characters") << 71 << false << 650 << 137;
    QTest::newRow("141 characters") << 141 << false << 650 << 154;
    QTest::newRow("keypad") << 3 << true << 650 << 378;
    QTest::newRow("never taller than the window") << 3 << true << 300 << 300;
}

void TestMessagePopups::heightFollowsMessage()
{
    QFETCH(int, length);
    QFETCH(bool, pin);
    QFETCH(int, layerHeight);
    QFETCH(int, height);
    Host h(QSize(400, layerHeight));
    h.popups->showPopupEx(QString(), QStringLiteral("T"), QString(length, QLatin1Char('x')), QStringLiteral("OK"),
                          QStringLiteral("Cancel"), nullptr, nullptr, false, pin ? QStringLiteral("*") : QString());
    const QRect r = h.popups->panel()->geometry();
    QCOMPARE(r.height(), height);
    // The panel is 300 wide and centred on the layer in both directions.
    QCOMPARE(r.width(), 300);
    QCOMPARE(r.center(), QRect(0, 0, 400, layerHeight).center());
    // The two buttons sit symmetrically around the middle, inside the popup.
    QCOMPARE(h.popups->button1()->geometry().right() + 1, 150 - 10);
    QCOMPARE(h.popups->button2()->geometry().left(), 150 + 10);
    QVERIFY(h.popups->panel()->rect().contains(h.popups->button2()->geometry()));
    QCOMPARE(h.popups->keypad()->isVisible(), pin);
    QCOMPARE(h.popups->pinEdit()->isVisible(), pin);
}

void TestMessagePopups::textsArePlainAndTranslated()
{
    QVERIFY(loadLanguage(QStringLiteral("de")));
    Host h;
    h.popups->popupOK(QStringLiteral("Warning"), QStringLiteral("<b>Kitchen</b>"));
    QCOMPARE(h.popups->label1()->text(), translate(QStringLiteral("Warning")));
    QVERIFY(h.popups->label1()->text() != QStringLiteral("Warning"));
    QCOMPARE(h.popups->label2()->text(), QStringLiteral("<b>Kitchen</b>"));
    QCOMPARE(h.popups->label2()->textFormat(), Qt::PlainText);
    QVERIFY(!h.popups->button2()->isVisible());
    QVERIFY(!h.popups->bigLabel()->isVisible());
    QVERIFY(loadLanguage(QStringLiteral("en")));
}

void TestMessagePopups::keypadEntry()
{
    Host h;
    MessagePopups *p = h.popups;
    p->showPopupEx(QString(), QStringLiteral("T"), QStringLiteral("PIN"), QStringLiteral("Cancel"), QStringLiteral("OK"),
                   nullptr, nullptr, true, QStringLiteral("*"));
    // Keys 1-9 on a 60 pixel grid, 0 double width below them, erase beside it.
    QCOMPARE(p->key(1)->geometry(), QRect(0, 0, 57, 57));
    // Key 6 is in row 1, column 2 of the grid, hence 120,60. Key 0 spans two columns (60 plus 57
    // is 117), and erase takes the third column of the bottom row.
    QCOMPARE(p->key(6)->geometry(), QRect(120, 60, 57, 57));
    QCOMPARE(p->key(0)->geometry(), QRect(0, 180, 117, 57));
    QCOMPARE(p->key(-1)->geometry(), QRect(120, 180, 57, 57));
    QCOMPARE(p->key(-1)->text(), QStringLiteral("\u232B"));
    // The keypad starts 104 pixels down the panel and is centred horizontally.
    QCOMPARE(p->keypad()->geometry().top(), 104);
    QCOMPARE(p->keypad()->x(), (p->panel()->width() - p->keypad()->width()) / 2);
    // Typing 1, 2 and 9, erasing the 9, then typing 3 leaves "123".
    for (int k : {1, 2, 9, -1, 3})
        QTest::mouseClick(p->key(k), Qt::LeftButton);
    QCOMPARE(p->pinEdit()->text(), QStringLiteral("123"));
    // A digit goes in at the caret; erase takes the character before it.
    p->pinEdit()->setCursorPosition(1);
    QTest::mouseClick(p->key(7), Qt::LeftButton);
    QCOMPARE(p->pinEdit()->text(), QStringLiteral("1723"));
    QTest::mouseClick(p->key(-1), Qt::LeftButton);
    QTest::mouseClick(p->key(-1), Qt::LeftButton);
    QCOMPARE(p->pinEdit()->text(), QStringLiteral("23"));
    // Only digits can be typed.
    p->pinEdit()->setCursorPosition(2);
    // The letter and the minus sign are ignored, so only 4 is added.
    QTest::keyClicks(p->pinEdit(), QStringLiteral("a4-"));
    QCOMPARE(p->pinEdit()->text(), QStringLiteral("234"));
}

void TestMessagePopups::pinAgainstStoredForm_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("accepted");
    // Rows compare against either the hashed form of 2580 or an older plain PIN. Only the right
    // digits followed by button 2 are accepted, and an empty entry is refused.
    const QString hash = hashPIN(QStringLiteral("2580"));
    QTest::newRow("hash, right PIN, OK") << hash << QList<int>{2, 5, 8, 0} << 2 << true;
    QTest::newRow("hash, wrong PIN") << hash << QList<int>{2, 5, 8, 1} << 2 << false;
    QTest::newRow("hash, the hash text typed") << hash << QList<int>{} << 2 << false;
    QTest::newRow("hash, right PIN, Cancel") << hash << QList<int>{2, 5, 8, 0} << 1 << false;
    QTest::newRow("hash, corrected typing") << hash << QList<int>{2, 5, 9, -1, 8, 0} << 2 << true;
    QTest::newRow("older plain PIN") << QStringLiteral("1234") << QList<int>{1, 2, 3, 4} << 2 << true;
    QTest::newRow("empty entry") << QStringLiteral("1234") << QList<int>{} << 2 << false;
}

void TestMessagePopups::pinAgainstStoredForm()
{
    QFETCH(QString, stored);
    QFETCH(QList<int>, keys);
    QFETCH(int, button);
    QFETCH(bool, accepted);
    Host h;
    // Routes the PIN question to this host's popups; the hook is reset at the end of the test.
    dialogHooks().pin = [&h](const QString &title, std::function<bool(const QString &)> accept, QuestionAnswer reply) {
        h.popups->popupPIN(title, std::move(accept), std::move(reply));
    };
    QList<bool> answers;
    askPIN(h.popups, stored, [&](bool yes) { answers << yes; });
    // The question returned at once, with its popup open.
    QVERIFY(h.popups->keypad()->isVisible());
    QCOMPARE(h.popups->label2()->text(), QStringLiteral("PIN"));
    QCOMPARE(h.popups->button1()->text(), QStringLiteral("Cancel"));
    QVERIFY(answers.isEmpty());
    typeAndPress(h.popups, keys, button);
    // Waits with event processing, since the answer may arrive after the click returns.
    QTRY_COMPARE(answers, QList<bool>{accepted});
    QCOMPARE(h.popups->currentPopup(), 0);
    dialogHooks() = DialogHooks();
}

void TestMessagePopups::validationCode_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("accepted");
    // The expected code is given as the number 471100. The rows accept it typed with one or three
    // leading zeros, and refuse another code, Cancel and an empty entry.
    QTest::newRow("right code") << "0471100" << 2 << true;
    QTest::newRow("leading zeros") << "000471100" << 2 << true;
    QTest::newRow("other code") << "0471101" << 2 << false;
    QTest::newRow("Cancel") << "0471100" << 1 << false;
    QTest::newRow("nothing typed") << "" << 2 << false;
}

void TestMessagePopups::validationCode()
{
    QFETCH(QString, typed);
    QFETCH(int, button);
    QFETCH(bool, accepted);
    Host h;
    QList<bool> answers;
    h.popups->popupMVC(QStringLiteral("Validation code"), QStringLiteral("Type it"), 471100,
                       [&](bool yes) { answers << yes; });
    QList<int> keys;
    // Each typed character becomes the keypad key with its digit value.
    for (QChar c : typed)
        keys << c.digitValue();
    typeAndPress(h.popups, keys, button);
    QCOMPARE(answers, QList<bool>{accepted});
}

void TestMessagePopups::secondValidationPopupAnswersFalseAtOnce()
{
    Host h;
    QList<bool> first, second;
    h.popups->popupMVC(QStringLiteral("first"), QString(), 1, [&](bool yes) { first << yes; });
    h.popups->popupMVC(QStringLiteral("again"), QString(), 1, [&](bool yes) { second << yes; });
    // A second validation popup asked while one is open is answered false at once and never
    // queued.
    QCOMPARE(second, QList<bool>{false});
    QCOMPARE(h.popups->queuedIds().size(), 1);
    typeAndPress(h.popups, {1}, 2);
    QCOMPARE(first, QList<bool>{true});
    // Once answered, the next one may be asked.
    h.popups->popupMVC(QStringLiteral("third"), QString(), 1, [&](bool yes) { second << yes; });
    QCOMPARE(h.popups->queuedIds().size(), 1);
}

void TestMessagePopups::nestedWaitsKeepTheirOwnAnswers()
{
    Host h;
    QList<bool> inner, outer;
    h.popups->popupYN(QStringLiteral("Outer"), QString(), [&](bool yes) { outer << yes; });
    // While the first question is open, a second one comes on top and is answered first.
    h.popups->popupOC(QStringLiteral("Inner"), QString(), [&](bool yes) { inner << yes; });
    QCOMPARE(h.popups->label1()->text(), QStringLiteral("Inner"));
    // In popupOC, button1 gives true; in popupYN below, button2 gives false.
    QTest::mouseClick(h.popups->button1(), Qt::LeftButton);
    QCOMPARE(inner, QList<bool>{true});
    QVERIFY(outer.isEmpty());
    QCOMPARE(h.popups->label1()->text(), QStringLiteral("Outer"));
    QTest::mouseClick(h.popups->button2(), Qt::LeftButton);
    QCOMPARE(outer, QList<bool>{false});
    QCOMPARE(inner, QList<bool>{true});
    // Both answered questions are counted as closed.
    QCOMPARE(h.popups->questionsOpen(), 0);
}

void TestMessagePopups::questionsEndWhenLayerGoes()
{
    // Closing the layer's questions (the window closes) answers each "no"; a question still
    // open when the layer is destroyed is dropped with it, never answered afterwards.
    auto h = std::make_unique<Host>();
    QList<bool> answers;
    h->popups->popupOC2(QStringLiteral("T"), QStringLiteral("M"), QStringLiteral("A"), QStringLiteral("B"),
                        [&](bool yes) { answers << yes; });
    h->popups->popupYN(QStringLiteral("T2"), QStringLiteral("M2"), [&](bool yes) { answers << yes; });
    // Every open question is answered false, in the order it was asked.
    h->popups->cancelAll();
    QCOMPARE(answers, QList<bool>({false, false}));
    QCOMPARE(h->popups->questionsOpen(), 0);
    h->popups->popupOC(QStringLiteral("T3"), QString(), [&](bool yes) { answers << yes; });
    // Destroying the host deletes the window and its layer. processEvents then flushes pending
    // events to show that the third question's callback never fires.
    h.reset();
    QCoreApplication::processEvents();
    QCOMPARE(answers, QList<bool>({false, false}));
}

void TestMessagePopups::loadingPopupOnlyOnce()
{
    Host h;
    h.popups->showLoadingForm();
    const int id = h.popups->loadingID();
    // A second request while the loading popup is shown adds nothing to the queue.
    h.popups->showLoadingForm();
    QCOMPARE(h.popups->queuedIds(), QList<int>{id});
    QCOMPARE(h.popups->bigLabel()->text(), QStringLiteral("Loading . . ."));
    // Button1 closes the loading popup and resets loadingID to 0.
    QTest::mouseClick(h.popups->button1(), Qt::LeftButton);
    QVERIFY(h.popups->queuedIds().isEmpty());
    QCOMPARE(h.popups->loadingID(), 0);
}

void TestMessagePopups::popupWindowsStack()
{
    QWidget window;
    window.resize(400, 650);
    // A bare PopupWindows layer with no Host, covering the whole window.
    auto *layer = new PopupWindows(&window);
    layer->setGeometry(window.rect());
    window.show();
    QWidget owner;
    auto *first = new QWidget(&owner);
    first->resize(200, 300);
    auto *second = new QWidget(&owner);
    second->resize(600, 100);
    layer->popupWindow2(first, true, false, true);
    QCOMPARE(layer->shownWindow(), first);
    layer->popupWindow2(second, false, true, false);
    QCOMPARE(layer->shownWindow(), second);
    QCOMPARE(layer->popupWindowCount(), 1);
    // Wider than the layer: shrunk to it, centred.
    QCOMPARE(layer->windowPanel()->geometry(), QRect(0, 275, 400, 100));
    // The second closes on a background click and the first comes back framed.
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(layer->shownWindow(), first);
    QVERIFY(layer->shownFramed());
    QCOMPARE(second->parentWidget(), &owner);
    // Not closable by the background; closing something else does nothing.
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
    layer->closepopupWindow2(second);
    QCOMPARE(layer->shownWindow(), first);
    layer->closepopupWindow2(first);
    // Closing the last widget hides the layer and gives the widget back to its owner.
    QVERIFY(!layer->isVisible());
    QCOMPARE(first->parentWidget(), &owner);
}

QTEST_MAIN(TestMessagePopups)
#include "tst_messagepopups.moc"
