#include "Dialogs.h"

#include "PinHash.h"
#include "Translator.h"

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

bool askWarning(const QString &text)
{
    return dialogHooks().yesNo && dialogHooks().yesNo(translate(QStringLiteral("Warning")), translate(text));
}

bool askConfirm(const QString &text)
{
    return dialogHooks().okCancel && dialogHooks().okCancel(translate(QStringLiteral("Confirm")), translate(text));
}

bool askChoice(const QString &message, const QString &title, const QString &button1, const QString &button2)
{
    return dialogHooks().choice &&
           dialogHooks().choice(translate(title), translate(message), translate(button1), translate(button2));
}

bool askPIN(const QString &storedPin)
{
    if (!dialogHooks().pin)
        return false;
    return dialogHooks().pin(translate(QStringLiteral("Authentication required")),
                             [storedPin](const QString &entered) { return pinMatches(entered, storedPin); });
}
