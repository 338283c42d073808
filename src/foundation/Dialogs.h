#pragma once
// Dialog hooks: the shell installs the popups at start-up; until it does, every function
// does nothing and answers false. Every text passes through Translate first.

#include <QString>
#include <functional>

struct DialogHooks
{
    std::function<void(const QString &title, const QString &text)> ok;
    std::function<bool(const QString &title, const QString &text)> yesNo;
    std::function<bool(const QString &title, const QString &text)> okCancel;
    std::function<bool(const QString &title, const QString &message, const QString &button1, const QString &button2)>
        choice;
    // Asks for a PIN; accept tells whether an entry is the right one.
    std::function<bool(const QString &title, const std::function<bool(const QString &)> &accept)> pin;
    // The device-validation-code popup: true when the user typed the code.
    std::function<bool(const QString &title, const QString &text, int code)> validationCode;
};

DialogHooks &dialogHooks();

// The questions below wait for the user's answer while events keep being delivered. While one
// waits, work that would free what the asker stands on (a new configuration replacing the
// pages) is held back with runAfterQuestions and runs once the last question is answered.
int questionsWaiting();
// Runs f at once when no question waits, else on the main thread after the last one ended.
void runAfterQuestions(std::function<void()> f);

void showWarning(const QString &text);
bool askWarning(const QString &text);
bool askConfirm(const QString &text);
bool askChoice(const QString &message, const QString &title, const QString &button1, const QString &button2);
// True when the user entered the PIN that storedPin holds (a PIN hash, or a plain PIN).
bool askPIN(const QString &storedPin);
