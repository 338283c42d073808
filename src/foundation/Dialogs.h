#pragma once
// Dialog hooks: the shell installs the popups at start-up; until it does, every question is
// answered "no" at once and a warning is dropped. Every text passes through Translate first.
//
// Questions never block. A question shows its popup and returns; the answer arrives later
// through the continuation, from the event loop, and only while the question's owner lives.
// Whatever the question is about (a schedule's number, a scene, a page) is captured by the
// continuation before asking, never read back from the asker's state when the answer comes:
// device answers, timers and account switches go on while the popup is open.

#include <QString>
#include <functional>

class QObject;

// The user's answer: true for the first button of a confirmation (OK, Yes, the first choice)
// or for a PIN or code that was accepted.
using QuestionAnswer = std::function<void(bool)>;

struct DialogHooks
{
    std::function<void(const QString &title, const QString &text)> ok;
    std::function<void(const QString &title, const QString &text, QuestionAnswer answer)> yesNo;
    std::function<void(const QString &title, const QString &text, QuestionAnswer answer)> okCancel;
    std::function<void(const QString &title, const QString &message, const QString &button1,
                       const QString &button2, QuestionAnswer answer)>
        choice;
    // Asks for a PIN; accept tells whether an entry is the right one.
    std::function<void(const QString &title, std::function<bool(const QString &)> accept, QuestionAnswer answer)> pin;
    // The device-validation-code popup: true when the user typed the code.
    std::function<void(const QString &title, const QString &text, int code, QuestionAnswer answer)> validationCode;
};

DialogHooks &dialogHooks();

void showWarning(const QString &text);

// Each question calls `then` once with the answer, unless `owner` (when not null) is gone by
// then. An answer that a hook gives before returning is still delivered from the event loop,
// so the asker never sees its continuation run inside its own call.
void askWarning(const QObject *owner, const QString &text, QuestionAnswer then);
void askConfirm(const QObject *owner, const QString &text, QuestionAnswer then);
void askChoice(const QObject *owner, const QString &message, const QString &title, const QString &button1,
               const QString &button2, QuestionAnswer then);
// True when the user entered the PIN that storedPin holds (a PIN hash, or a plain PIN).
void askPIN(const QObject *owner, const QString &storedPin, QuestionAnswer then);
// True when the user typed the device's validation code.
void askValidationCode(const QObject *owner, const QString &title, const QString &text, int code, QuestionAnswer then);
