#include "Dialogs.h"

#include "PinHash.h"
#include "Translator.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <vector>

namespace {
int g_waiting = 0;
std::vector<std::function<void()>> &heldBack()
{
    static std::vector<std::function<void()>> work;
    return work;
}

// Counts a question while it waits; the work held back runs after the last one, from the
// event loop (not from inside the answer's call stack).
class QuestionScope
{
public:
    QuestionScope() { ++g_waiting; }
    ~QuestionScope()
    {
        if (--g_waiting > 0 || heldBack().empty())
            return;
        auto work = std::make_shared<std::vector<std::function<void()>>>();
        work->swap(heldBack());
        const auto run = [work] {
            for (auto &f : *work)
                f();
        };
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, run, Qt::QueuedConnection);
        else
            run();
    }
    QuestionScope(const QuestionScope &) = delete;
    QuestionScope &operator=(const QuestionScope &) = delete;
};
} // namespace

int questionsWaiting()
{
    return g_waiting;
}

void runAfterQuestions(std::function<void()> f)
{
    if (g_waiting == 0) {
        f();
        return;
    }
    heldBack().push_back(std::move(f));
}

DialogHooks &dialogHooks()
{
    static DialogHooks hooks;
    return hooks;
}

void showWarning(const QString &text)
{
    if (!dialogHooks().ok)
        return;
    const QuestionScope waiting;
    dialogHooks().ok(translate(QStringLiteral("Warning")), translate(text));
}

bool askWarning(const QString &text)
{
    if (!dialogHooks().yesNo)
        return false;
    const QuestionScope waiting;
    return dialogHooks().yesNo(translate(QStringLiteral("Warning")), translate(text));
}

bool askConfirm(const QString &text)
{
    if (!dialogHooks().okCancel)
        return false;
    const QuestionScope waiting;
    return dialogHooks().okCancel(translate(QStringLiteral("Confirm")), translate(text));
}

bool askChoice(const QString &message, const QString &title, const QString &button1, const QString &button2)
{
    if (!dialogHooks().choice)
        return false;
    const QuestionScope waiting;
    return dialogHooks().choice(translate(title), translate(message), translate(button1), translate(button2));
}

bool askPIN(const QString &storedPin)
{
    if (!dialogHooks().pin)
        return false;
    const QuestionScope waiting;
    return dialogHooks().pin(translate(QStringLiteral("Authentication required")),
                             [storedPin](const QString &entered) { return pinMatches(entered, storedPin); });
}
