#pragma once
// The message popups of the main window: a dim layer over the pages with one small panel
// (big title, title, message, up to two buttons, optionally a numeric keypad). Popups are
// queued: the first in the queue is shown, the others wait for it to close. The questions
// (OK/Cancel, Yes/No, a choice, a PIN, a validation code) return at once and answer through
// their own continuation when a button is pressed, so queued popups never hand one caller
// another's result. cancelAll answers every open question "no".

#include "Dialogs.h"
#include "Records.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

struct PopupRecord
{
    QString lb; // big title
    QString l1; // title
    QString l2; // message
    QString b1, b2;
    Callback bp1, bp2;
    int id = 0;
    QString pin; // not empty: the keypad is shown
};

class MessagePopups : public QWidget
{
    Q_OBJECT
public:
    explicit MessagePopups(QWidget *parent = nullptr);
    ~MessagePopups() override;

    // Returns the popup's id. ontop puts it first and shows it at once; otherwise it waits in
    // the queue while another popup is shown.
    int showPopup(const QString &bigl, const QString &l1, const QString &l2, const QString &b1, const QString &b2,
                  Callback b1p, Callback b2p, bool ontop);
    int showPopupEx(const QString &bigl, const QString &l1, const QString &l2, const QString &b1, const QString &b2,
                    Callback b1p, Callback b2p, bool ontop, const QString &pin);
    void closePopup(int nr);
    void defaultClosePopup();
    // A popup with `mess` as big title and an "OK" button that closes it.
    int showLoadingWithText(const QString &mess);
    // The loading popup ("Loading . . ." with "OK"), unless it is still queued.
    void showLoadingForm();
    // The same popup without buttons (while an account is being switched).
    void showLoadingNoButtons();
    void hideLoadingForm();

    void popupOK(const QString &title, const QString &mess);
    void popupOC(const QString &title, const QString &mess, QuestionAnswer then);
    void popupYN(const QString &title, const QString &mess, QuestionAnswer then);
    void popupOC2(const QString &title, const QString &mess, const QString &but1, const QString &but2, QuestionAnswer then);
    // Keypad, "Cancel" and "OK": true when "OK" is chosen and accept takes the entry.
    void popupPIN(const QString &title, std::function<bool(const QString &)> accept, QuestionAnswer then);
    // Keypad: true when "OK" is chosen and the entry's digits, read as a number, equal code.
    // While one is open a second call answers false at once.
    void popupMVC(const QString &title, const QString &mess, int code, QuestionAnswer then);

    // Answers every open question "no" and empties the queue (the window closes).
    void cancelAll();
    int questionsOpen() const { return int(m_replies.size()); }

    // A popup appeared or the last one closed: the window hides or shows its web views.
    std::function<void(bool showing)> onShowingChanged;

    // ---- State (the window and tests) ----
    int currentPopup() const { return m_current; }
    int loadingID() const { return m_loadingID; }
    QList<int> queuedIds() const;
    bool isShowing() const;
    const PopupRecord *current() const;
    QWidget *panel() const { return m_panel; }
    QLabel *bigLabel() const { return m_big; }
    QLabel *label1() const { return m_l1; }
    QLabel *label2() const { return m_l2; }
    QPushButton *button1() const { return m_b1; }
    QPushButton *button2() const { return m_b2; }
    QLineEdit *pinEdit();
    QWidget *keypad();
    // The keypad key with that digit, or the erase key for -1.
    QPushButton *key(int digit);
    // The popup's height for a message (before the window's size limits it).
    static int popupHeight(const QString &l2, bool withPin);

protected:
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    // which: 1 or 2 for the button pressed, 0 when the layer cancelled; entry: the keypad's text.
    using Reply = std::function<void(int which, const QString &entry)>;
    // Shows the popup first in the queue with buttons that answer it through reply.
    void ask(const QString &l1, const QString &l2, const QString &b1, const QString &b2, const QString &pin,
             Reply reply);
    void showRec(const PopupRecord &rec, bool arrangeKeypad);
    void closeRecord(int nr);
    void place();
    void buttonClicked(int which);
    void applyDesign();

    std::vector<PopupRecord> m_queue;
    std::map<int, Reply> m_replies; // open questions by popup id
    int m_popupc = 0;
    int m_current = 0;
    int m_loadingID = 0;
    int m_height = 120;
    bool m_mvcpopup = false;
    QWidget *m_panel = nullptr;
    QLabel *m_big = nullptr;
    QLabel *m_l1 = nullptr;
    QLabel *m_l2 = nullptr;
    QPushButton *m_b1 = nullptr;
    QPushButton *m_b2 = nullptr;
    QLineEdit *m_edit = nullptr;
    QWidget *m_keypad = nullptr;
    QPushButton *m_keys[11] = {};
};
