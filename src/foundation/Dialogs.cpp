/*
 * Routes each question to the popup hook the shell installed, translating every title, text and
 * button label first. Every continuation is wrapped by guarded: it runs at most once, it is posted
 * to the event loop even when the hook answers inside its own call, and it is dropped when a
 * non-null owner has been destroyed. When a hook is missing, the same wrapper answers false at
 * once.
 */
#include "Dialogs.h"

#include "PinHash.h"
#include "Translator.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <memory>

namespace {
// Wraps a continuation so that it runs at most once, from the event loop, and only while its
// owner lives. A hook that answers inside its own call (a test's recorder, a missing layer)
// therefore behaves like a popup answered later.
QuestionAnswer guarded(const QObject *owner, QuestionAnswer then)
{
    // owned records whether an owner was given at all, because a null QPointer cannot tell a
    // destroyed owner from no owner.
    const bool owned = owner != nullptr;
    QPointer<const QObject> guard(owner);
    // The continuation sits in shared storage, so every copy of the returned function sees that it
    // was used; a second call finds it empty and returns.
    auto pending = std::make_shared<QuestionAnswer>(std::move(then));
    return [owned, guard, pending](bool yes) {
        if (!*pending)
            return;
        QuestionAnswer run = std::move(*pending);
        *pending = nullptr;
        auto deliver = [owned, guard, run = std::move(run), yes] {
            if (owned && !guard)
                return;
            if (run)
                run(yes);
        };
        // Without an application object there is no event loop, so the answer is delivered inline.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(deliver), Qt::QueuedConnection);
        else
            deliver();
    };
}
} // namespace

DialogHooks &dialogHooks()
{
    static DialogHooks hooks;
    return hooks;
}

void showWarning(const QString &text)
{
    if (dialogHooks().ok)
        dialogHooks().ok(translate(QStringLiteral("Warning")), translate(text));
}

void askWarning(const QObject *owner, const QString &text, QuestionAnswer then)
{
    QuestionAnswer answer = guarded(owner, std::move(then));
    if (!dialogHooks().yesNo)
        return answer(false);
    dialogHooks().yesNo(translate(QStringLiteral("Warning")), translate(text), std::move(answer));
}

void askConfirm(const QObject *owner, const QString &text, QuestionAnswer then)
{
    QuestionAnswer answer = guarded(owner, std::move(then));
    if (!dialogHooks().okCancel)
        return answer(false);
    dialogHooks().okCancel(translate(QStringLiteral("Confirm")), translate(text), std::move(answer));
}

void askChoice(const QObject *owner, const QString &message, const QString &title, const QString &button1,
               const QString &button2, QuestionAnswer then)
{
    QuestionAnswer answer = guarded(owner, std::move(then));
    if (!dialogHooks().choice)
        return answer(false);
    dialogHooks().choice(translate(title), translate(message), translate(button1), translate(button2),
                         std::move(answer));
}

void askPIN(const QObject *owner, const QString &storedPin, QuestionAnswer then)
{
    QuestionAnswer answer = guarded(owner, std::move(then));
    if (!dialogHooks().pin)
        return answer(false);
    // The hook checks each entry through pinMatches against storedPin, which the lambda captures
    // by value.
    dialogHooks().pin(translate(QStringLiteral("Authentication required")),
                      [storedPin](const QString &entered) { return pinMatches(entered, storedPin); },
                      std::move(answer));
}

void askValidationCode(const QObject *owner, const QString &title, const QString &text, int code, QuestionAnswer then)
{
    QuestionAnswer answer = guarded(owner, std::move(then));
    if (!dialogHooks().validationCode)
        return answer(false);
    dialogHooks().validationCode(translate(title), translate(text), code, std::move(answer));
}
