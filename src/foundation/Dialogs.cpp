#include "Dialogs.h"

#include "PinHash.h"
#include "hovraLang.h"

DialogHooks &dialogHooks()
{
    static DialogHooks hooks;
    return hooks;
}

void showWarning(const QString &text)
{
    if (dialogHooks().ok)
        dialogHooks().ok(Translate(QStringLiteral("Warning")), Translate(text));
}

bool askWarning(const QString &text)
{
    return dialogHooks().yesNo && dialogHooks().yesNo(Translate(QStringLiteral("Warning")), Translate(text));
}

bool askConfirm(const QString &text)
{
    return dialogHooks().okCancel && dialogHooks().okCancel(Translate(QStringLiteral("Confirm")), Translate(text));
}

bool askChoice(const QString &message, const QString &title, const QString &button1, const QString &button2)
{
    return dialogHooks().choice &&
           dialogHooks().choice(Translate(title), Translate(message), Translate(button1), Translate(button2));
}

bool askPIN(const QString &storedPin)
{
    if (!dialogHooks().pin)
        return false;
    return dialogHooks().pin(Translate(QStringLiteral("Authentication required")),
                             [storedPin](const QString &entered) { return pinMatches(entered, storedPin); });
}
